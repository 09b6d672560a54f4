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
// The offered values of the group column: for each group, in order, "My", "Week", the media
// folder word and the media-sport combination it begins with (each only when no value holds it
// or lies in it), then the group itself; sorted without regard to case, "(All)" first.
std::vector<std::string> groupDropDown(const std::vector<std::string>& groups);
// The condition a chosen drop-down value becomes for the column (duration classes arrive
// enclosed in double quotes); "*" stays "*" (the caller removes the column's filter).
std::string filterConditionFor(int column, const std::string& value);

}  // namespace library
