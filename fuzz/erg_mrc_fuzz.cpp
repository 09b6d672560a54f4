// The ERG and MRC reader on the input's lines, read as watts and as per cent:
// it reads legs or reports an error, never reads past a line, and never leaves
// a workout without legs behind a success.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzLines.h"
#include "fuzz/FuzzWorkout.h"
#include "model/Exercises.h"
#include "model/WorkoutImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = fuzz::lines(data, size);
    TWorkoutImportContext context = fuzz::importContext();
    for (bool percent : {false, true}) {
        TExercise workout;
        if (importErgMrc(workout, "/in/w.erg", lines, percent, context) == 0 && workout.getLegCount() == 0)
            std::abort();
    }
    return 0;
}
