/*
 * Turns workout durations, scores and group paths into the values of the workout grid's header
 * drop-downs, and a chosen value into a filter condition. durationDropDown and scoreDropDown
 * classify each value, then dropDown sorts, removes duplicates and puts "(All)" first;
 * groupDropDown adds folder entries derived from each path and sorts without regard to case.
 */
#include "model/LibraryFilters.h"

#include <algorithm>
#include <cctype>

#include "core/StringUtilsText.h"

namespace library {

std::string durationClass(int seconds) {
    if (seconds <= 0) return "-";
    // Limits are in seconds and ascending, so the first limit not below the value wins: 2500 s
    // passes 1800 and 2400 and gives "<=050 min". The three-digit padding makes the texts sort by
    // characters in the same order as by minutes.
    static const std::pair<int, const char*> limits[] = {{1800, "<=030 min"}, {2400, "<=040 min"}, {3000, "<=050 min"},
                                                         {3600, "<=060 min"}, {4800, "<=080 min"}, {6000, "<=100 min"},
                                                         {7200, "<=120 min"}, {9000, "<=150 min"}, {10800, "<=180 min"}};
    for (const auto& [limit, text] : limits)
        if (seconds <= limit) return text;
    // Above 10800 s no class fits; durationDropDown reads the empty text as ">180 min".
    return {};
}

std::string scoreClass(int score) {
    if (score <= 0) return "-";
    for (int limit : {20, 40, 60, 80, 100})
        if (score <= limit) return "<=" + std::to_string(limit);
    return ">100";
}

namespace {

// Sorting is by characters: score "<=100" lands before "<=20", and "-" before every "<=" text.
// ">180 min" is added after sorting so it stays last.
std::vector<std::string> dropDown(std::vector<std::string> classes, bool above) {
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    classes.insert(classes.begin(), "(All)");
    if (above) classes.push_back(">180 min");
    return classes;
}

}  // namespace

std::vector<std::string> durationDropDown(const std::vector<int>& seconds) {
    std::vector<std::string> classes;
    bool above = false;
    for (int s : seconds) {
        const std::string c = durationClass(s);
        if (c.empty()) above = true;
        else classes.push_back(c);
    }
    return dropDown(classes, above);
}

std::vector<std::string> scoreDropDown(const std::vector<int>& scores) {
    std::vector<std::string> classes;
    for (int s : scores) classes.push_back(scoreClass(s));
    return dropDown(classes, false);
}

std::string filterConditionFor(int column, const std::string& value) {
    if (column == 1) return "*" + value + "*";
    if (column != 5 && column != 6) return value;
    if (value == "*") return value;
    if (value == "-") return "=";
    if (column == 5) {
        // Duration values arrive quoted; each class becomes the range between its limit and the
        // one below, written as h:mm:ss. A value outside the map is returned unchanged.
        static const std::pair<const char*, const char*> map[] = {
            {"\"<=030 min\"", "<=0:30:00"},           {"\"<=040 min\"", ">0:30:00&<=0:40:00"},
            {"\"<=050 min\"", ">0:40:00&<=0:50:00"},  {"\"<=060 min\"", ">0:50:00&<=1:00:00"},
            {"\"<=080 min\"", ">1:00:00&<=1:20:00"},  {"\"<=100 min\"", ">1:20:00&<=1:40:00"},
            {"\"<=120 min\"", ">1:40:00&<=2:00:00"},  {"\"<=150 min\"", ">2:00:00&<=2:30:00"},
            {"\"<=180 min\"", ">2:30:00&<=3:00:00"},  {"\">180 min\"", ">3:00:00"}};
        for (const auto& [from, to] : map)
            if (value == from) return to;
        return value;
    }
    // Score classes become ranges the same way; "<=20" and ">100" have no entry and pass
    // unchanged.
    static const std::pair<const char*, const char*> map[] = {
        {"<=40", ">20&<=40"}, {"<=60", ">40&<=60"}, {"<=80", ">60&<=80"}, {"<=100", ">80&<=100"}};
    for (const auto& [from, to] : map)
        if (value == from) return to;
    return value;
}

std::vector<std::string> groupDropDown(const std::vector<std::string>& groups) {
    static const char* const media[] = {"freeAudio", "freeMedia", "freeVideo", "noMedia"};
    static const char* const sports[] = {"Triathlon", "Road", "MTB", "Kayak", "Rower", "Swim", "Ski"};
    std::vector<std::string> list;
    for (const std::string& t : groups) {
        if (t.rfind("My", 0) == 0) TStringUtils::addNew(list, "My");
        // Only a "\Week_" found after the first character counts.
        if (const std::size_t at = t.find("\\Week_"); at != std::string::npos && at > 0) TStringUtils::addNew(list, "Week");
        for (const char* word : media) {
            const std::string prefix = std::string(word) + "\\";
            if (t.rfind(prefix, 0) != 0) continue;
            TStringUtils::addNew(list, word);
            for (const char* sport : sports)
                if (t.rfind(prefix + sport, 0) == 0) TStringUtils::addNew(list, prefix + sport);
        }
        list.push_back(t);
    }
    const auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // Case is compared on lowered copies; stable_sort keeps entries that differ only in case in
    // their order of adding, and "(All)" is put in front after sorting.
    std::stable_sort(list.begin(), list.end(),
                     [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    list.insert(list.begin(), "(All)");
    return list;
}

}  // namespace library
