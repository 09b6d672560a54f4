// The TrainingPeaks workout reader on the input as JSON text, with and without
// a rider and with both warm-up forms: it reads or fails without reading past
// the text, looping or leaking (an empty structure is a success without legs).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzLines.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderDetails.h"
#include "model/WorkoutImport.h"

namespace {

TRider& rider() {
    static TRider r;
    if (!r.riderDetailsList) {
        r.riderDetailsList = std::make_unique<TRiderDetailsList>();
        auto* d = new TRiderDetails();
        d->ftp = 250;
        d->maxBPM = 185;
        d->weight = 750;
        d->height = 1800;
        r.riderDetailsList->add(d);
        r.typeStr = "Road";
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> lines = fuzz::lines(data, size);
    const bool steady = size > 0 && (data[0] & 1);
    TWorkoutImportContext context;
    context.myExerciseDirectory = "/data/my/";
    context.sportType = "Road";
    context.ftp1 = 250;
    context.showError = [](const std::string&) {};
    for (TRider* r : {static_cast<TRider*>(nullptr), &rider()}) {
        TExercise workout;
        importTrainingPeaksJson(workout, "/data/my/tp.pdzx", "TP", lines, steady, false, 0, r, context);
    }
    return 0;
}
