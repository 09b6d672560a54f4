#pragma once
// The values the workout grid's header drop-downs offer for durations and scores, and the
// filter condition a chosen value becomes.

#include <string>
#include <vector>

namespace library {

// "<=030 min" ... "<=180 min", "-" for 0 or less; empty above 10800 seconds.
std::string durationClass(int seconds);
// "-", "<=20" ... "<=100", ">100".
std::string scoreClass(int score);
// The offered values of the duration column: "(All)", the sorted classes, then ">180 min"
// when a duration lies above it.
std::vector<std::string> durationDropDown(const std::vector<int>& seconds);
std::vector<std::string> scoreDropDown(const std::vector<int>& scores);
// The condition a chosen drop-down value becomes for the column (duration classes arrive
// enclosed in double quotes); "*" stays "*" (the caller removes the column's filter).
std::string filterConditionFor(int column, const std::string& value);

}  // namespace library
