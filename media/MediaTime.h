#pragma once
// Media times: positions in 100-nanosecond units (10,000 per millisecond), the speed
// factor of the course video in hundredths and its presentation-time filter text.

#include <cstdint>
#include <string>

namespace media {

inline constexpr std::int64_t kMediaTimePerMs = 10000;
inline constexpr std::int64_t kMediaTimePerSecond = 10000000;

// Seconds as media time: whole milliseconds (halves to even) times 10,000.
std::int64_t toMediaTime(double seconds);
double mediaTimeToSeconds(std::int64_t mediaTime);
// The seconds times 1000, rounded (halves to even), as decimal text.
std::string toMillisecondsStr(double seconds);

// A speed factor in hundredths (halves to even); 0 for a factor that is no number.
int speedHundredths(double factor);
// "setpts=" + hundredths/100 as a reduced fraction + "*PTS" ("setpts=17/20*PTS" for 85).
std::string speedFilterText(int hundredths);
// Whether a factor of `wanted` hundredths replaces `current`: more than 0.01 apart.
bool speedChangeWanted(int current, int wanted);

}  // namespace media
