// The TrainingPeaks workout reader on the input as JSON text, with and without
// a rider and with both warm-up forms: it reads or fails without reading past
// the text, looping or leaking (an empty structure is a success without legs).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzLines.h"
#include "fuzz/FuzzWorkout.h"
#include "model/Exercises.h"
#include "model/WorkoutImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = fuzz::lines(data, size);
    const bool steady = size > 0 && (data[0] & 1);
    TWorkoutImportContext context = fuzz::importContext();
    context.ftp1 = 250;
    for (TRider* r : {static_cast<TRider*>(nullptr), &fuzz::rider()}) {
        TExercise workout;
        importTrainingPeaksJson(workout, "/data/my/tp.pdzx", "TP", lines, steady, false, 0, r, context);
    }
    return 0;
}
