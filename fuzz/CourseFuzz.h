#pragma once
// Reads the input as a course file of the given name, as a workout sequence
// does, and takes the course through the figures shown for it.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "core/FormatSettings.h"
#include "fuzz/FuzzFile.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/SpeedCalculator.h"

namespace fuzz {

inline void readCourse(const std::uint8_t* data, std::size_t size, std::string_view name) {
    clearFolder();
    // The sport decides whether heights are kept; the input's length picks one.
    static const char* const kSports[] = {"Road", "Rower", "Run"};
    const std::string sport = kSports[size % 3];

    TMySpeedCalculator speed;
    speed.setRider(750, 0, sport == "Road", false, false, 250);
    speed.setGradeHeight(0, 0);
    TSequence seq;
    seq.legList.add(new TLeg());
    seq.gpxFilename = writeInput(data, size, name);
    try {
        if (!seq.readGPX(0, 0, true, &speed, sport, false, 0)) return;
    } catch (const std::exception&) {
        return;
    }
    if (!seq.gpxList) return;
    const TFormatSettings fs = core::fileFormatSettings();
    seq.gpxList->info(fs);
    seq.gpxList->infoStr(fs, "DE");
    for (const TGPXData* d : *seq.gpxList) {
        d->calcKmH();
        d->getGradientColor();
        d->getPaceColor(static_cast<float>(seq.gpxList->diffPace));
    }
}

}  // namespace fuzz
