/*
 * Converts between seconds and media time via whole milliseconds, and turns the course video's
 * speed factor into hundredths and into a setpts filter text.
 */
#include "media/MediaTime.h"

#include <cstdlib>
#include <numeric>

#include "core/Numbers.h"

namespace media {

// For example, 1.2345 s is 1234.5 ms, which rounds half to even to 1234 and then becomes 12340000.
std::int64_t toMediaTime(double seconds) { return core::roundHalfEven(seconds * 1000.0) * kMediaTimePerMs; }

double mediaTimeToSeconds(std::int64_t mediaTime) {
    return static_cast<double>(mediaTime) / static_cast<double>(kMediaTimePerSecond);
}

std::string toMillisecondsStr(double seconds) { return std::to_string(core::roundHalfEven(seconds * 1000.0)); }

int speedHundredths(double factor) { return core::roundHalfEvenIntOr(factor * 100.0, 0); }

std::string speedFilterText(int hundredths) {
    const int g = std::gcd(hundredths, 100);
    // Dividing by the gcd reduces the fraction: 85 gives 17/20, 100 gives 1/1 and 0 gives 0/1.
    const int num = g == 0 ? hundredths : hundredths / g;
    const int den = g == 0 ? 100 : 100 / g;
    return "setpts=" + std::to_string(num) + "/" + std::to_string(den) + "*PTS";
}

// A difference of one hundredth is ignored: 100 to 101 is no change, while 100 to 102 is one.
bool speedChangeWanted(int current, int wanted) { return std::abs(wanted - current) > 1; }

}  // namespace media
