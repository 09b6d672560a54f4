#pragma once
// Where a workout run stands, and its one-line text form kept in the crash journal.

#include <cstdint>
#include <string>

#include "core/FormatSettings.h"

class TWorkoutInfo {
public:
    TWorkoutInfo() = default;
    virtual ~TWorkoutInfo() = default;

    // "I|" and the fourteen values joined by "|".
    std::string getWorkoutInfoLine(const TFormatSettings& myFormatSettings) const;
    // Reads a line of 15 fields, or the older form of 14 (without legDurationGoneReal).
    // A field that is no number, or a line of fewer than 14 fields, raises EConvertError.
    void parseWorkoutInfoLine(const std::string& line, const TFormatSettings& myFormatSettings);

    std::int32_t curLegNr = 0;
    std::int32_t curSeqNr = 0;
    std::int32_t curLoopNr = 0;
    std::int32_t nextLegNr = 0;
    std::int32_t nextSeqNr = 0;
    std::int32_t nextLoopNr = 0;
    double legDurationGone = 0;
    double legDurationGoneReal = 0;
    double legDurationRest = 0;
    double legDuration = 0;
    double exerciseDurationGonePlanned = 0;
    double exerciseDurationReal = 0;
    double exerciseDurationGoneReal = 0;
    double exerciseDurationRest = 0;
};
