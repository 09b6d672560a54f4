#include "model/LibraryFilters.h"

#include <algorithm>

namespace library {

std::string durationClass(int seconds) {
    if (seconds <= 0) return "-";
    static const std::pair<int, const char*> limits[] = {{1800, "<=030 min"}, {2400, "<=040 min"}, {3000, "<=050 min"},
                                                         {3600, "<=060 min"}, {4800, "<=080 min"}, {6000, "<=100 min"},
                                                         {7200, "<=120 min"}, {9000, "<=150 min"}, {10800, "<=180 min"}};
    for (const auto& [limit, text] : limits)
        if (seconds <= limit) return text;
    return {};
}

std::string scoreClass(int score) {
    if (score <= 0) return "-";
    for (int limit : {20, 40, 60, 80, 100})
        if (score <= limit) return "<=" + std::to_string(limit);
    return ">100";
}

namespace {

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
    static const std::pair<const char*, const char*> map[] = {
        {"<=40", ">20&<=40"}, {"<=60", ">40&<=60"}, {"<=80", ">60&<=80"}, {"<=100", ">80&<=100"}};
    for (const auto& [from, to] : map)
        if (value == from) return to;
    return value;
}

}  // namespace library
