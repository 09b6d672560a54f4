#pragma once
// A race event as read from the cloud store: the event row with its categories, race runs
// and athletes. Plain records; each list owns its items.

#include <cstdint>
#include <string>
#include <vector>

struct TRaceCategory {
    std::int64_t id = 0;
    std::string categoryName;
};

class TRaceCategoryList : public std::vector<TRaceCategory> {
public:
    // Empty for ids of 0 or less; "not found" when no category has the id.
    std::string getCategoryName(std::int64_t id) const;
};

struct TRaceRun {
    std::int64_t id = 0;
    std::int32_t categoryID = 0;
    // Athletes whose run is this one.
    std::int32_t athleteCount = 0;
    std::string raceID, raceCode, startTime;
};
using TRaceRunList = std::vector<TRaceRun>;

struct TRaceAthlete {
    std::int64_t id = 0;
    std::int32_t runID = 0, categoryID = 0, lane = 0;
    std::string firstName, lastName, club, gender, bib, weight;
    // The athlete's category name when its run mixes categories.
    std::string displayCategoryStr;

    std::string getDisplayName() const;
    // The display name, and "(category)" on a second line when the run mixes categories.
    std::string getGridDisplayName() const;
};
using TRaceAthleteList = std::vector<TRaceAthlete>;

struct TRaceEvent {
    std::int64_t id = 0;
    std::string eventName, eventDate, lastRefresh;
    std::int32_t maxLanes = 0;
    TRaceCategoryList raceCategoryList;
    TRaceRunList raceRunList;
    TRaceAthleteList raceAthleteList;

    // Counts each run's athletes and names the category of athletes in mixed runs.
    void linkAthletes();
    // Index of the run with this id, -1 when none.
    int runIndex(std::int64_t runId) const;
};
