#pragma once
// Stores a ride file as the program does, in the process's folder, and checks
// that it reads back with the same laps: a ride the program stores must never
// be lost. The exports are left out: they read no outside file.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/FormatSettings.h"
#include "fuzz/FuzzFile.h"
#include "ride/Training.h"

namespace fuzz {

inline void storeAndReadBack(TTraining& ride) {
    const TFormatSettings fs = core::fileFormatSettings();
    const std::string stored = TempFolder::path() + "stored.pdzt";
    ride.isStored = false;
    ride.save(stored, fs, false, false, 1, 0, 0, "", "", "", "");
    if (!ride.isStored) {
        std::fprintf(stderr, "the ride file was not written\n");
        std::abort();
    }
    const int laps = ride.lapList ? ride.lapList->count() : 0;
    TTraining again(stored);
    std::string error;
    try {
        error = again.read(fs, false, "", "", "", "");
    } catch (const std::exception& e) {
        error = e.what();
    }
    const int lapsAgain = again.lapList ? again.lapList->count() : 0;
    if (!error.empty() || lapsAgain != laps) {
        std::fprintf(stderr, "stored ride with %d laps reads back with %d: %s\n", laps, lapsAgain,
                     error.c_str());
        std::abort();
    }
}

}  // namespace fuzz
