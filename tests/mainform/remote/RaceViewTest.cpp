// The race view from grid-row fixtures: lanes and boats of an event run, the geometry at
// 1280x720, buoy colours, leaders, name labels, gaps, finishers and ranks, the half-distance
// label, a resize and a late participant.

#include "mainform/remote/RaceView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/StringUtilsDate.h"
#include "tests/support/TestSupport.h"
#include "ui/Bitmap.h"

namespace {

// The font colours the view gives to the leading and the finished riders' grid cells, compared as
// raw values.
constexpr ui::Color kLeader = 0xFF7FFF00;
constexpr ui::Color kFinished = 0xFF00FFFF;

// Builds a five-cell row whose fourth cell carries the metres and a second number. metres -2 marks
// a finisher: its cell shows "1:52.3", and second holds the time in thousandths, so 112300 gives
// 112.3 s in the rank label. metres -1 gives a row with no distance yet.
RaceGridRow row(const std::string& name, double metres, double second = 20, int status = 3, ui::Color colour = 0xFFFFFFFF) {
    RaceGridRow r;
    r.userStatus = status;
    r.cells = {{name, colour, 0, 0}, {"1:00", colour, 0, 0}, {"120 W", colour, 0, 0},
               {metres == -2 ? "1:52.3" : "", colour, metres, second}, {"34", colour, 0, 0}};
    return r;
}

// Participants, then the worker's separator and status rows.
std::vector<RaceGridRow> grid(std::vector<RaceGridRow> participants) {
    participants.push_back(row("", -1, 0, 0));
    participants.push_back(row("Status", -1, 0, 0));
    return participants;
}

class RaceView : public ::testing::Test {
protected:
    // The player area is 1280 × 720 and the grid has five columns. A target of 500 m scales the
    // positions, so 300 m lands at raceWidth × 300 / 500.
    void SetUp() override {
        player.setBounds(0, 0, 1280, 720);
        table = player.add<ui::Grid>("sgGroupSession");
        table->setBounds(0, 0, 300, 400);
        table->setColCount(5);
        view.targetMeter = 500;
    }
    float x(const std::string& tag) const { return view.byTag(tag)->x; }
    std::string text(const std::string& tag) const {
        auto* l = dynamic_cast<ui::TextControl*>(view.byTag(tag));
        return l ? l->text : "<none>";
    }
    // Returns 0 when the cell has no font colour set.
    ui::Color fontColour(int col, int r) { return table->cell(col, r).style.fontColor.value_or(0); }
    // An event race of lanes 1, 2 and 4 of 6 watched from lane `role`.
    void eventRace(int role) {
        RaceEventLanes e;
        e.maxLanes = 6;
        e.myRole = role;
        e.athletes = {{101, 1, "Tom Berg", "Tom Berg", "80"},
                      {102, 2, "Eva Lind\r\n(Women)", "Eva Lind", ""},
                      {103, 4, "Ana Sol", "Ana Sol", "61"}};
        view.event = e;
    }
    ui::Rectangle player{"rPlayer"};
    ui::Grid* table = nullptr;
    TRaceView view;
};

// The lane count runs up to the highest lane that has an athlete, 4, even though maxLanes is 6.
// Lane 3 gets a label and a line but no boat, and nothing is drawn for lanes 5 and 6. Passing true
// makes the athlete on myRole's lane 2 the view's own athlete.
TEST_F(RaceView, AnEventRunOfLanesOneTwoAndFourDrawsFourLanes) {
    eventRace(2);
    view.build(player, table, {}, true);
    EXPECT_EQ(view.currentRaceLaneNumber, 4);
    for (const char* tag : {"KAYAK1", "KAYAK2", "KAYAK4", "LANELABEL3", "LANELINE4", "BUOY4-10"})
        EXPECT_NE(view.byTag(tag), nullptr) << tag;
    for (const char* tag : {"KAYAK3", "KAYAK5", "LANELABEL5", "LANELINE5"}) EXPECT_EQ(view.byTag(tag), nullptr) << tag;
    EXPECT_EQ(view.kayakAnimationList.size(), 3u);
    EXPECT_EQ(table->rowCount(), 5);
    EXPECT_EQ(table->cellText(0, 2), "Eva Lind\r\n(Women)");
    EXPECT_EQ(text("LANENAME4"), "Ana Sol");
    ASSERT_TRUE(view.ownAthlete);
    EXPECT_EQ(view.ownAthlete->id, 102);

    // Geometry at 1280 x 720.
    const float H = (720.0f - 13) / 4.6f;
    const float W = 1.6f * H;
    EXPECT_FLOAT_EQ(view.geometry.H, H);
    EXPECT_FLOAT_EQ(view.boatWidth, W);
    EXPECT_FLOAT_EQ(view.raceWidth, 1270 - W);
    const ui::Control* buoy = view.byTag("BUOY1-5");
    EXPECT_FLOAT_EQ(buoy->x + buoy->width / 2, W + (1270 - W) / 2);
    EXPECT_FLOAT_EQ(buoy->width, 0.1f * H);
    EXPECT_FLOAT_EQ(view.byTag("BUOY1-10")->width, 0.15f * H);
    EXPECT_FLOAT_EQ(view.byTag("LANELINE2")->y, 2.5f * H);
    EXPECT_FLOAT_EQ(view.byTag("FINISHLINE")->x, 1270);
    EXPECT_FLOAT_EQ(view.byTag("STARTLINE")->height, 4 * H);
    EXPECT_FLOAT_EQ(view.byTag("KAYAK4")->y, 3 * H + 4 + 0.12f * H + H / 2);
}

TEST_F(RaceView, BuoysAroundTheOwnLaneAreBlueOthersRedAndWhite) {
    eventRace(2);
    view.build(player, table, {}, false);
    // Passing false leaves ownAthlete unset, yet the buoy colours still follow myRole.
    EXPECT_FALSE(view.ownAthlete);
    const auto colour = [&](int n, int i) { return dynamic_cast<ui::Ellipse*>(view.byTag("BUOY" + std::to_string(n) + "-" + std::to_string(i)))->fill.color; };
    struct Case {
        int n, i;
        ui::Color c;
    };
    for (const Case c : {Case{1, 5, 0xFF0026FF}, Case{1, 3, 0xFF0094FF}, Case{2, 5, 0xFF0026FF}, Case{2, 10, 0xFF0094FF},
                         Case{0, 5, 0xFF9B0000}, Case{0, 1, 0xFFFF0000}, Case{3, 5, 0xFF808080}, Case{3, 2, 0xFFFFFFFF},
                         Case{4, 7, 0xFFFF0000}}) {
        EXPECT_EQ(colour(c.n, c.i), c.c) << c.n << "-" << c.i;
    }
    EXPECT_EQ(dynamic_cast<ui::Line*>(view.byTag("LANELINE1"))->stroke.color, 0xFFFF0000u);
    EXPECT_EQ(dynamic_cast<ui::Line*>(view.byTag("LANELINE3"))->stroke.color, 0xFFFFFFFFu);

    // A group race marks the lines around this computer's riders (¹ or ²).
    TRaceView group;
    group.targetMeter = 500;
    group.build(player, nullptr, grid({row("Ann", 0), row("Bob¹", 0), row("Cid", 0)}), false);
    EXPECT_EQ(dynamic_cast<ui::Ellipse*>(group.byTag("BUOY1-5"))->fill.color, 0xFF0026FFu);
    EXPECT_EQ(dynamic_cast<ui::Ellipse*>(group.byTag("BUOY2-4"))->fill.color, 0xFF0094FFu);
    EXPECT_EQ(dynamic_cast<ui::Ellipse*>(group.byTag("BUOY3-4"))->fill.color, 0xFFFFFFFFu);
}

TEST_F(RaceView, LeadersGapsAndNameLabels) {
    // Ann and Cid share the lead at 300 m, and Bob is 300 − 120 = 180 m behind. Dan has status 2
    // and no distance, so he shows no metres.
    auto rows = grid({row("Ann", 300), row("Bob", 120), row("Cid", 300), row("Dan", -1, 0, 2)});
    view.build(player, table, rows, false);
    view.displayLanes(table, rows);
    EXPECT_EQ(fontColour(0, 1), kLeader);
    EXPECT_EQ(fontColour(4, 3), kLeader);  // level with the leader
    EXPECT_EQ(fontColour(0, 2), 0xFFFFFFFFu);
    EXPECT_EQ(table->cellText(3, 1), "300m");
    EXPECT_EQ(table->cellText(3, 2), "-180m");
    EXPECT_EQ(table->cellText(3, 4), "");  // no distance yet
    EXPECT_EQ(table->cellText(1, 2), "1:00");
    // Past half the course the name goes behind the boat, aligned right; before it, in front.
    const float rw = view.raceWidth;
    // Ann, at 300 of 500 m, is past half the course, so her label ends 5 px left of her boat. Bob,
    // at 120 m, has his label start 5 px after the end of his boat.
    EXPECT_FLOAT_EQ(x("KAYAK1"), rw * 300 / 500);
    auto* ann = dynamic_cast<ui::Label*>(view.byTag("LANENAME1"));
    EXPECT_FLOAT_EQ(ann->x, x("KAYAK1") - 5 - ann->width);
    EXPECT_EQ(ann->textSettings.hAlign, ui::TextAlign::Trailing);
    auto* bob = dynamic_cast<ui::Label*>(view.byTag("LANENAME2"));
    EXPECT_FLOAT_EQ(bob->x, x("KAYAK2") + view.boatWidth + 5);
    EXPECT_EQ(bob->textSettings.hAlign, ui::TextAlign::Leading);
    EXPECT_EQ(bob->text, "Bob (-180m)");
    ASSERT_NE(view.animation("KAYAK2"), nullptr);
    EXPECT_TRUE(view.animation("KAYAK2")->running);
    EXPECT_DOUBLE_EQ(view.animation("KAYAK2")->durationS, 2);
    // The next refresh replaces the gap in the label.
    rows[1] = row("Bob", 310);
    view.displayLanes(table, rows);
    EXPECT_EQ(bob->text, "Bob (310m)");
    EXPECT_EQ(text("LANENAME1"), "Ann (-10m)");
    EXPECT_EQ(fontColour(0, 2), kLeader);

    // At the start everyone at 0 m with status 3 or more leads.
    auto start = grid({row("Ann", 0), row("Bob", 0), row("Cid", 0, 20, 1)});
    TRaceView fresh;
    fresh.targetMeter = 500;
    fresh.build(player, table, start, false);
    fresh.displayLanes(table, start);
    EXPECT_EQ(fontColour(0, 1), kLeader);
    EXPECT_EQ(fontColour(0, 2), kLeader);
    EXPECT_EQ(fontColour(0, 3), 0xFFFFFFFFu);
    EXPECT_EQ(table->cellText(3, 1), "0m");
}

TEST_F(RaceView, FinishersAreRankedByTheirTimes) {
    // Cid's 112300 ranks ahead of Bob's 118000, while Ann and Dan are still racing. A finished
    // boat stops at raceWidth plus a tenth of the boat width. Its label loses the "(x)" and the
    // gap and ends 5 px before the race width, and its time cell is emptied.
    auto rows = grid({row("Ann", 400), row("Bob (x)", -2, 118000), row("Cid", -2, 112300), row("Dan", 350)});
    view.build(player, table, rows, false);
    auto r = view.displayLanes(table, rows);
    EXPECT_FALSE(r.allFinished);
    EXPECT_EQ(text("LANEPOS3"), "1. in " + TStringUtils::getDurationStrX(112.3));
    EXPECT_EQ(text("LANEPOS2").substr(0, 6), "2. in ");
    EXPECT_EQ(table->cellText(4, 3), "1.");
    EXPECT_EQ(table->cellText(4, 2), "2.");
    EXPECT_EQ(table->cellText(1, 2), "");
    EXPECT_EQ(fontColour(0, 2), kFinished);
    EXPECT_FLOAT_EQ(x("KAYAK2"), view.raceWidth + 0.1f * view.boatWidth);
    auto* bob = dynamic_cast<ui::Label*>(view.byTag("LANENAME2"));
    EXPECT_EQ(bob->text, "Bob");
    EXPECT_FLOAT_EQ(bob->x, view.raceWidth - 5 - bob->width);
    EXPECT_FALSE(view.animation("KAYAK2")->running);
    // Dan arrives later with a better time than both: the ranks follow the times.
    rows[3] = row("Dan", -2, 110000);
    view.displayLanes(table, rows);
    EXPECT_EQ(text("LANEPOS4").substr(0, 6), "1. in ");
    EXPECT_EQ(text("LANEPOS3").substr(0, 6), "2. in ");
    EXPECT_EQ(text("LANEPOS2").substr(0, 6), "3. in ");
    EXPECT_EQ(table->cellText(4, 2), "3.");
    rows[0] = row("Ann", -2, 130000);
    r = view.displayLanes(table, rows);
    EXPECT_TRUE(r.allFinished);
    EXPECT_EQ(text("LANEPOS1").substr(0, 6), "4. in ");
}

TEST_F(RaceView, TheHalfLabelFollowsTheLegAndBoatsStayWithoutOne) {
    struct Case {
        std::optional<double> target;
        std::string label;
    };
    // The halfway label shows half the target: 500 gives 250 and 1000 gives 500. It is empty when
    // the target is missing or 0. In those two cases the boats stay at x 5 and the names carry no
    // gap.
    for (const Case& c : {Case{500, "250"}, Case{1000, "500"}, Case{std::nullopt, ""}, Case{0, ""}}) {
        TRaceView v;
        v.targetMeter = c.target;
        auto rows = grid({row("Ann", 200), row("Bob", 100)});
        v.build(player, nullptr, rows, false);
        EXPECT_EQ(dynamic_cast<ui::Label*>(v.byTag("BUOYLABEL5"))->text, c.label);
        EXPECT_EQ(dynamic_cast<ui::Label*>(v.byTag("BUOYLABEL10"))->text, "Finish");
        for (const char* tag : {"BUOYLABEL5", "BUOYLABEL10"}) EXPECT_FLOAT_EQ(v.byTag(tag)->rotationAngle, 45) << tag;
        v.displayLanes(nullptr, rows);
        if (!c.target || *c.target <= 0) {
            EXPECT_FLOAT_EQ(v.byTag("KAYAK1")->x, 5);
            EXPECT_EQ(dynamic_cast<ui::Label*>(v.byTag("LANENAME1"))->text, "Ann");
        } else {
            EXPECT_FLOAT_EQ(v.byTag("KAYAK1")->x, v.raceWidth * 200 / static_cast<float>(*c.target));
        }
    }
}

TEST_F(RaceView, AResizeKeepsRelativePositions) {
    auto rows = grid({row("Ann", 250), row("Bob", 100), row("Cid", 50)});
    view.build(player, table, rows, false);
    view.displayLanes(table, rows);
    // Boat and label positions are taken as fractions of the width, so after the resize they must
    // sit at the same fractions of 1920.
    const float boat = x("KAYAK1") / player.width;
    const float name = x("LANENAME2") / player.width;
    player.setBounds(0, 0, 1920, 1080);
    view.resize(player);
    EXPECT_FLOAT_EQ(x("KAYAK1") / 1920, boat);
    EXPECT_FLOAT_EQ(x("LANENAME2") / 1920, name);
    // With three lanes, H is (1080 − 13) / 3.6 ≈ 296.4, and the race now ends at 1910.
    const float H = (1080.0f - 13) / 3.6f;
    EXPECT_FLOAT_EQ(view.geometry.H, H);
    EXPECT_FLOAT_EQ(view.byTag("LANELINE3")->y, 3.5f * H);
    EXPECT_FLOAT_EQ(view.byTag("BUOY0-10")->width, 0.15f * H);
    EXPECT_FLOAT_EQ(view.byTag("BUOY0-4")->width, 0.1f * H);
    // Buoys stay centred on their tenth, as when built.
    const ui::Control* b = view.byTag("BUOY2-3");
    EXPECT_FLOAT_EQ(b->x + b->width / 2, view.boatWidth + (1910 - view.boatWidth) * 0.3f);
    EXPECT_FLOAT_EQ(view.byTag("FINISHLINE")->x, 1910);
    EXPECT_FLOAT_EQ(view.byTag("KAYAK3")->height, 0.8f * H);
}

TEST_F(RaceView, ALateParticipantAsksForARebuild) {
    auto rows = grid({row("Ann", 10), row("Bob", 10)});
    view.build(player, table, rows, false);
    EXPECT_FALSE(view.displayLanes(table, rows).rebuild);
    // Cid inserted before the two trailing rows gives three participants where the view was built
    // for two, so displayLanes asks for a rebuild. After building again with three lanes it no
    // longer asks.
    rows.insert(rows.begin() + 2, row("Cid", 0));
    EXPECT_TRUE(view.displayLanes(table, rows).rebuild);
    view.build(player, table, rows, false);
    EXPECT_EQ(view.currentRaceLaneNumber, 3);
    EXPECT_NE(view.byTag("KAYAK3"), nullptr);
    EXPECT_FALSE(view.displayLanes(table, rows).rebuild);
    // Too few cells: nothing is drawn.
    std::vector<RaceGridRow> thin{RaceGridRow{{{"Ann"}, {"x"}}, 3}};
    EXPECT_FALSE(view.displayLanes(table, thin).rebuild);
}

TEST_F(RaceView, BoatFramesFromTheFirstFolderThatHoldsThem) {
    // An 80 × 12 strip in the third folder splits into eight 10 × 12 frames, and the empty middle
    // entry is passed over. For a missing picture, the message is logged only when none of the
    // three folder entries is empty.
    testsupport::TempDir data("pdz-kayak"), device("pdz-kayak-dev");
    // A strip of eight 10-pixel frames on the second folder only.
    ui::Bitmap(80, 12, 0xFF112233).savePng(device.file("Kayak_03.png"));
    testsupport::LogCapture log;
    view.kayakFolders = {data.dir(), "", device.dir()};
    const auto frames = view.kayakFrames(3);
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames[0]->width(), 10);
    EXPECT_EQ(frames[0]->height(), 12);
    // A missing picture: logged only when all three folders were set and tried.
    EXPECT_TRUE(view.kayakFrames(4).empty());
    EXPECT_EQ(log.text().find("can´t find Kayak bitmap"), std::string::npos);
    view.kayakFolders = {data.dir(), data.dir(), device.dir()};
    EXPECT_TRUE(view.kayakFrames(4).empty());
    EXPECT_NE(log.text().find("can´t find Kayak bitmap"), std::string::npos);
}

// The lane is read from the leading digits of the first cell, and marks after the digits are
// ignored. A cell that does not start with a digit gives −1.
TEST(RaceEventRows, LanesComeFromTheDigitsOfTheFirstCell) {
    EXPECT_EQ(eventRowLane("3¹"), 3);
    EXPECT_EQ(eventRowLane("12*"), 12);
    EXPECT_EQ(eventRowLane("0"), 0);
    EXPECT_EQ(eventRowLane("Status"), -1);
}

}  // namespace
