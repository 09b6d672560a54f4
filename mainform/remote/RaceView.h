#pragma once
// The race view: the course seen from above on the player page, one lane per participant
// with lines, buoys, an animated boat, the name, the gap to the leader and at the end the
// rank and finish time. Built from the group-session grid's rows (plain data here) and, in
// an event race, from the event's athletes of the chosen run.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/Control.h"

// One cell of a group-session grid row as the view reads it.
struct RaceGridCell {
    std::string text;
    ui::Color color = 0xFFFFFFFF;
    // Metres covered (-2: finished; other negative values: no distance yet).
    double value = 0;
    // Finished: the time for the race distance in ms; before: the paddle period in 1/10 s.
    double value2 = 0;
};

// One row of the group-session grid: participants, then a separator and a status row.
struct RaceGridRow {
    std::vector<RaceGridCell> cells;
    int userStatus = 0;
};

// An athlete of the event's chosen run.
struct RaceLaneAthlete {
    std::int64_t id = 0;
    int lane = 0;
    std::string gridName, displayName, weight;
};

// What an event race adds to the view.
struct RaceEventLanes {
    int maxLanes = 0;
    // This computer's role: 0 organizer, 1 and up a lane.
    int myRole = 0;
    std::vector<RaceLaneAthlete> athletes;
    bool hasLane(int lane) const;
};

// Sizes of the view for an area and a lane count.
struct RaceGeometry {
    float H = 0, R = 0, B = 0, W = 0, raceWidth = 0;
    static RaceGeometry of(float areaWidth, float areaHeight, int lanes);
    float lineY(int n) const { return H * n + H / 2; }
    float buoyDiameter(int i) const { return i == 10 ? 0.15f * H : 0.1f * H; }
    float buoyCentreX(int i) const { return W + (R - W) * i / 10; }
    float buoyY(int n, int i) const { return H * n + 5 - buoyDiameter(i) / 2 + H / 2; }
    float boatY(int lane) const { return H * (lane - 1) + 4 + 0.12f * H + H / 2; }
};

// The colour of buoy i on lane line n.
ui::Color buoyColor(int n, int i, bool marked);

class TRaceView {
public:
    // One paddle animation per boat: 8 frames, looping, stopped when built.
    struct KayakAnimation {
        std::string tag;
        ui::Image* boat = nullptr;
        std::vector<ui::BitmapPtr> frames;
        bool running = false;
        double durationS = 5;
        std::int64_t startedMs = 0;
    };

    ui::Rectangle* raceBackgroundRect = nullptr;
    std::vector<ui::Control*> raceControlList;
    std::vector<ui::Control*> kayakControlList;
    std::vector<KayakAnimation> kayakAnimationList;
    int currentRaceLaneNumber = 0;
    float raceWidth = 0;
    float boatWidth = 0;
    RaceGeometry geometry;

    // Where the boat strips "Kayak_nn.png" are looked for, in this order (empty: not set).
    std::vector<std::string> kayakFolders;
    // The event race; none: a group race.
    std::optional<RaceEventLanes> event;
    // Target distance of the current leg in metres; none when there is no current leg.
    std::optional<double> targetMeter;

    // This computer's athlete found by the last first build of an event race.
    std::optional<RaceLaneAthlete> ownAthlete;
    // Builds the view in `player` from scratch. `table` is the group-session table.
    void build(ui::Control& player, ui::Grid* table, const std::vector<RaceGridRow>& rows, bool firstDisplay);
    // Fits the view to the player's new size.
    void resize(ui::Control& player);

    struct LanesResult {
        // A group race whose lanes have all finished.
        bool allFinished = false;
        // A participant came or went: rebuild at the next tick.
        bool rebuild = false;
        // Rank texts of this computer's lane that changed (for the riding screen).
        std::vector<std::string> ownRankTexts;
    };
    // Moves boats and labels and fills the table from the grid's rows.
    LanesResult displayLanes(ui::Grid* table, const std::vector<RaceGridRow>& rows);
    // The frame each running boat shows at this time.
    void animate(std::int64_t nowMs);

    ui::Control* byTag(const std::string& tag) const;
    const KayakAnimation* animation(const std::string& tag) const;
    // The eight frames of a lane's boat from the first folder of `kayakFolders` holding its
    // strip; none when no folder holds it.
    std::vector<ui::BitmapPtr> kayakFrames(int lane) const;

private:
    KayakAnimation* findAnimation(const std::string& tag);
    void clear();
    template <class T>
    T* addControl(const std::string& tag);
};

// Lane of a grid row in an event race: the digits of cell 0 (none: -1).
int eventRowLane(const std::string& cell0);
