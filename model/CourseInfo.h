#pragma once
// Course info texts shared by a single course (TGPXList::infoStr) and a whole
// course workout (TExercise::getGPXInfoStr).

#include <string>

#include "core/FormatSettings.h"

struct TCourseFacts {
    double startHeight = 0;  // metres, absolute
    double dist = 0;         // metres
    double duration = 0;     // seconds
    double hmAsc = 0;
    double hmDesc = 0;
    double minHeight = 0;
    double maxHeight = 0;
};

class TCourseInfo {
public:
    // "Starts on ...|Altitude difference ..." in German for "DE", else English.
    static std::string infoStr(const TCourseFacts& facts, const TFormatSettings& myFormatSettings,
                               const std::string& language);
    // Kilometres, truncated to one decimal, 4 significant digits.
    static std::string kmText(double dist, const TFormatSettings& myFormatSettings);
    // Heights, ascent and descent: one decimal, 4 significant digits.
    static std::string heightText(double value, const TFormatSettings& myFormatSettings);
    // round(seconds) as m:ss or h:mm:ss.
    static std::string durationText(double seconds);
};
