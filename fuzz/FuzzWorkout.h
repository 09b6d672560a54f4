#pragma once
// What the workout readers get beside the text in the fuzz targets: a rider (FTP 250 W,
// 185 bpm, 75 kg, 1.80 m) of sport "Road" or "Run", made once per sport, and an import
// context for a road rider that drops its errors.

#include <memory>
#include <string>

#include "model/Rider.h"
#include "model/RiderDetails.h"
#include "model/WorkoutImport.h"

namespace fuzz {

inline TRider& rider(bool run = false) {
    static TRider riders[2];
    TRider& r = riders[run ? 1 : 0];
    if (!r.riderDetailsList) {
        r.riderDetailsList = std::make_unique<TRiderDetailsList>();
        auto* d = new TRiderDetails();
        d->ftp = 250;
        d->maxBPM = 185;
        d->weight = 750;
        d->height = 1800;
        r.riderDetailsList->add(d);
        r.typeStr = run ? "Run" : "Road";
    }
    return r;
}

inline TWorkoutImportContext importContext() {
    TWorkoutImportContext context;
    context.myExerciseDirectory = "/data/my/";
    context.sportType = "Road";
    context.showError = [](const std::string&) {};
    return context;
}

}  // namespace fuzz
