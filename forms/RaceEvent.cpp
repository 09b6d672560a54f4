/*
 * Derives display data for a race event by linear scans of its lists: athlete display names,
 * category names by id, the athlete count of each run and the index of a run by id.
 */
#include "forms/RaceEvent.h"

namespace {

// Cuts spaces, tabs and line breaks at both ends; a string of only these gives an empty result.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

std::string TRaceCategoryList::getCategoryName(std::int64_t id) const {
    if (id <= 0) return {};
    for (const TRaceCategory& c : *this)
        if (c.id == id) return c.categoryName;
    return "not found";
}

// Trimming drops the joining space when either name is empty.
std::string TRaceAthlete::getDisplayName() const { return trimmed(firstName + " " + lastName); }

std::string TRaceAthlete::getGridDisplayName() const {
    std::string s = getDisplayName();
    if (!displayCategoryStr.empty()) s += "\r\n(" + displayCategoryStr + ")";
    return s;
}

void TRaceEvent::linkAthletes() {
    for (TRaceRun& run : raceRunList)
        for (TRaceAthlete& a : raceAthleteList) {
            if (a.runID != run.id) continue;
            ++run.athleteCount;
            // A run with category 0 holds athletes of several categories, so only athletes of such
            // runs get a category name to show.
            if (run.categoryID != 0) continue;
            for (const TRaceCategory& c : raceCategoryList)
                if (c.id == a.categoryID) {
                    a.displayCategoryStr = c.categoryName;
                    break;
                }
        }
}

int TRaceEvent::runIndex(std::int64_t runId) const {
    for (std::size_t i = 0; i < raceRunList.size(); ++i)
        if (raceRunList[i].id == runId) return static_cast<int>(i);
    return -1;
}
