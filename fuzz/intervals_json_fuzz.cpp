// The Intervals workout reader on the input as JSON text: it reads or fails
// without reading past the text, looping or leaking (a document without steps
// is a success without legs).

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzWorkout.h"
#include "model/Exercises.h"
#include "model/WorkoutImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TWorkoutImportContext context = fuzz::importContext();
    TExercise workout;
    // An empty input would make the reader open the target path: it always gets text.
    importIntervalsJson(workout, "/data/my/it.pdzx", "IT", text.empty() ? " " : text, context);
    return 0;
}
