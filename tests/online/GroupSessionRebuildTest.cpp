// The group grid rebuilt from session rows: colours by status and age, the display choice,
// distances, the host row's orders to a participant (start time, clock step, pause, resume,
// stop), the host role and the records a cycle keeps.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/StringUtilsDate.h"
#include "online/GroupSessionRebuild.h"

namespace {

namespace oc = online::cloud;
using groupsession::RebuildInput;
using groupsession::RebuildResult;

// kNow is a fixed time in days, and kMs is one millisecond in days.
constexpr TDateTime kNow = 46000.5;
constexpr double kMs = 1.0 / 86400000.0;

// Gives the Zulu text of a moment the given number of seconds before kNow.
std::string zuluAgo(double seconds) { return TStringUtils::getZuluTime(kNow - seconds * 1000 * kMs, true); }

// Builds a session row with every field as text. By default the session status is 1, there is no
// user info, the distance is -1, and distanceTime is always "-1" unless set afterwards.
oc::CloudRow row(std::int64_t id, const std::string& name, int userStatus, double ageSeconds, bool host = false,
                 int sessionStatus = 1, const std::string& info = "", int distance = -1) {
    oc::CloudRow r;
    r.id = id;
    r.values = {{"sessionCode", "qab12"},
                {"isHost", host ? "true" : "false"},
                {"computerName", host ? "alice-pc" : "bob-pc"},
                {"hostName", "alice@example.org"},
                {"userName", name},
                {"userInfo", info},
                {"userStatus", std::to_string(userStatus)},
                {"currentTimeStampZulu", zuluAgo(ageSeconds)},
                {"currentDuration", "0"},
                {"sessionStatus", std::to_string(sessionStatus)},
                {"distance", std::to_string(distance)},
                {"distanceTime", "-1"}};
    return r;
}

// rider1Id 2 makes the row with id 2 the own one in the tests that add it.
RebuildInput input() {
    RebuildInput in;
    in.now = kNow;
    in.sessionCode = "qab12";
    in.rider1Id = 2;
    in.formatSettings = core::fileFormatSettings();
    return in;
}

// The name cell's colour follows userStatus while the row is under a minute old. At 61 seconds any
// status gets the colour of status 0, at 59 it keeps its own, and unknown status 9 gets
// 0xFFFFFFFF.
TEST(GroupSessionRebuild, NameColourFollowsStatusUntilTheRowIsAMinuteOld) {
    struct Case {
        int status;
        double age;
        TAlphaColor color;
    } cases[] = {{1, 10, 0xFF90EE90}, {2, 10, 0xFF00FF00}, {3, 10, 0xFFFFFFE0}, {4, 10, 0xFFE0FFFF},
                 {5, 10, 0xFFF08080}, {0, 10, 0xFFC0C0C0}, {3, 59, 0xFFFFFFE0}, {3, 61, 0xFFC0C0C0},
                 {1, 61, 0xFFC0C0C0}, {9, 10, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        const RebuildResult out = groupsession::rebuild({row(7, "Carl", c.status, c.age)}, input());
        // One participant row, followed by the separator and status rows.
        ASSERT_EQ(out.rows.size(), 3u);
        EXPECT_EQ(out.rows[0].cells[0].color, c.color) << "status " << c.status << " age " << c.age;
        EXPECT_EQ(out.rows[0].userStatus, c.status);
    }
    // Riding rows alternate by position.
    const RebuildResult two = groupsession::rebuild({row(7, "Carl", 3, 1), row(8, "Dora", 3, 1)}, input());
    EXPECT_EQ(two.rows[0].cells[0].color, 0xFFFFFFE0u);
    EXPECT_EQ(two.rows[1].cells[0].color, 0xFFFFFFFFu);
}

TEST(GroupSessionRebuild, DisplayChoiceDecidesWhoSeesTheValues) {
    // Four text|colour pairs, followed by the display choice. 0 shows the values to all, 1 to the
    // host only with "*" for others, 2 to no one. Empty or short info gives "-". Hidden or missing
    // values take 0xFF909090.
    const std::string values = "210|4278255360|90|4294967295|150|9474192|32.5|4294967295|";
    struct Case {
        std::string info;
        bool isHost;
        std::vector<std::string> texts;
        TAlphaColor color;
    } cases[] = {
        {values + "0", false, {"210", "90", "150", "32.5"}, 4278255360u},
        {values + "1", true, {"210", "90", "150", "32.5"}, 4278255360u},
        {values + "1", false, {"*", "*", "*", "*"}, 0xFF909090},
        {values + "2", true, {"*", "*", "*", "*"}, 0xFF909090},
        {"", false, {"-", "-", "-", "-"}, 0xFF909090},
        {"210|1|90", false, {"-", "-", "-", "-"}, 0xFF909090},
    };
    for (const Case& c : cases) {
        RebuildInput in = input();
        in.isHost = c.isHost;
        const RebuildResult out = groupsession::rebuild({row(7, "Carl", 3, 1, false, 3, c.info)}, in);
        const auto& cells = out.rows[0].cells;
        ASSERT_EQ(cells.size(), 5u);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(cells[k + 1].textX, c.texts[k]) << c.info;
        EXPECT_EQ(cells[1].color, c.color) << c.info;
    }
    // The heart-rate cell of the shown values keeps the row colour marker for the painter.
    const RebuildResult shown = groupsession::rebuild({row(7, "Carl", 3, 1, false, 3, values + "0")}, input());
    EXPECT_EQ(shown.rows[0].cells[3].color, 9474192u);
}

// 1234567 divided by 1000 and truncated gives 1234, shown as "1.234m". value2 8 is the pace class
// of "2:05". The finished row (-2) shows its distanceTime of 125400 ms as the duration text of
// 125.4 s.
TEST(GroupSessionRebuild, DistancesShowMetresOrTheTimeNeeded) {
    oc::CloudRow riding = row(7, "Carl", 3, 1, false, 3, "210|1|90|1|150|1|2:05|1|0", 1234567);
    oc::CloudRow done = row(8, "Dora", 3, 1, false, 3, "", -2);
    done.setValue("distanceTime", "125400");
    RebuildInput in = input();
    const RebuildResult out = groupsession::rebuild({riding, done}, in);
    EXPECT_EQ(out.rows[0].cells[3].textX, "1.234m");
    EXPECT_EQ(out.rows[0].cells[3].value, 1234);
    EXPECT_EQ(out.rows[0].cells[3].color, 0xFF87CEFAu);
    EXPECT_EQ(out.rows[0].cells[3].value2, 8);  // 125 s per 500 m
    EXPECT_EQ(out.rows[1].cells[3].value, -2);
    EXPECT_EQ(out.rows[1].cells[3].value2, 125400);
    EXPECT_EQ(out.rows[1].cells[3].color, 0xFF90EE90u);
    EXPECT_EQ(out.rows[1].cells[3].textX, TStringUtils::getDurationStrX(125.4));
}

// The expected classes fit seconds / 50 + 6 with whole-number division: 99 gives 7, 100 gives 8,
// 550 gives 17. "0:00", a status other than 3, or a text without a colon gives 50.
TEST(GroupSessionRebuild, PaceClassBands) {
    struct Case {
        std::string pace;
        int status;
        int expected;
    } cases[] = {{"0:00", 3, 50}, {"1:39", 3, 7}, {"1:40", 3, 8}, {"2:29", 3, 8}, {"2:30", 3, 9},
                 {"9:09", 3, 16}, {"9:10", 3, 17}, {"2:00", 1, 50}, {"120", 3, 50}};
    for (const Case& c : cases) EXPECT_EQ(groupsession::paceClass(c.pace, c.status), c.expected) << c.pace;
}

// Before the start, Carl, already riding, is left out and Bob's distance shows "0m". The host name
// gets "*" and the own row gets a suffix. With the session code "RACE-7" all three are shown.
TEST(GroupSessionRebuild, WithADistanceTargetBeforeTheStartOthersRidingAreHiddenAndOwnDistanceIsZero) {
    RebuildInput in = input();
    in.hasTargetDistance = true;
    const std::vector<oc::CloudRow> rows = {row(1, "Alice", 1, 1, true, 1), row(2, "Bob", 2, 1, false, 1, "", 5000),
                                            row(3, "Carl", 3, 1, false, 1, "", 9000)};
    const RebuildResult out = groupsession::rebuild(rows, in);
    ASSERT_EQ(out.rows.size(), 4u);  // Alice, Bob, separator, status
    EXPECT_EQ(out.rows[0].cells[0].textX, "Alice*");
    EXPECT_EQ(out.rows[1].cells[0].textX, "Bob\xC2\xB9");
    EXPECT_EQ(out.rows[1].cells[3].textX, "0m");
    // A race shows everyone.
    in.sessionCode = "RACE-7";
    EXPECT_EQ(groupsession::rebuild(rows, in).rows.size(), 5u);
}

// Starts-soon host: -10000 ms remaining on a row 4 s old puts the start at kNow + 10 s - 4 s = 6
// s.
TEST(GroupSessionRebuild, StartsSoonGivesTheCommonStartTime) {
    oc::CloudRow host = row(1, "Alice", 2, 4, true, 2);
    host.setValue("currentDuration", "-10000");
    RebuildInput in = input();
    const RebuildResult out = groupsession::rebuild({host, row(2, "Bob", 1, 1)}, in);
    ASSERT_TRUE(out.startAt);
    EXPECT_NEAR((*out.startAt - kNow) / kMs, 6000.0, 1.0);
    // Known already: kept.
    in.groupSessionStartAt = kNow + 0.5;
    // A start time already known is not given again.
    EXPECT_FALSE(groupsession::rebuild({host}, in).startAt);
}

// The host is at 100000 ms = 100 s. Within 3 s nothing happens; beyond that the step is 100 minus
// the own time, so 96.9 gives 3.1.
TEST(GroupSessionRebuild, HostClockPullsAParticipantOnlyBeyondThreeSeconds) {
    struct Case {
        double own;
        bool jumps;
    } cases[] = {{97.1, false}, {102.9, false}, {96.9, true}, {103.1, true}};
    for (const Case& c : cases) {
        oc::CloudRow host = row(1, "Alice", 3, 0, true, 3);
        host.setValue("currentDuration", "100000");
        RebuildInput in = input();
        in.pauseEnabled = true;
        in.exerciseDurationGonePlanned = c.own;
        const RebuildResult out = groupsession::rebuild({host}, in);
        EXPECT_EQ(out.timeStep.has_value(), c.jumps) << c.own;
        if (out.timeStep) {
            EXPECT_NEAR(*out.timeStep, 100.0 - c.own, 0.01);
        }
    }
}

TEST(GroupSessionRebuild, HostOrdersPauseResumeAndStop) {
    struct Case {
        int sessionStatus;
        bool timerRuns, inPause, stopEnabled;
        double gone;
        int todo;
        std::optional<bool> pause;
    } cases[] = {
        {4, true, false, false, 10, 4, true},   // pause while the clock runs
        {4, false, false, false, 10, 0, {}},    // already stopped clock: nothing
        {3, false, true, false, 10, 3, false},  // resume a participant paused by the host
        {3, false, false, false, 10, 0, {}},    // paused alone: not resumed
        {5, false, false, true, 10, 5, {}},     // stop
        {5, false, false, true, 0, 0, {}},      // never ridden: no stop
        {5, false, false, false, 10, 0, {}},    // Stop not offered: no stop
    };
    for (const Case& c : cases) {
        RebuildInput in = input();
        in.exerciseTimerEnabled = c.timerRuns;
        in.inPause = c.inPause;
        in.stopEnabled = c.stopEnabled;
        in.exerciseDurationGonePlanned = c.gone;
        const RebuildResult out = groupsession::rebuild({row(1, "Alice", 3, 0, true, c.sessionStatus)}, in);
        EXPECT_EQ(out.todo, c.todo) << c.sessionStatus;
        EXPECT_EQ(out.inPause, c.pause) << c.sessionStatus;
    }
}

// While isHost is set, another computer's host row takes the role away, and its hostId is
// reported.
TEST(GroupSessionRebuild, AnotherHostRowEndsTheHostRoleAndTheHostObeysNoOrders) {
    RebuildInput in = input();
    in.isHost = true;
    in.exerciseTimerEnabled = true;
    const RebuildResult out = groupsession::rebuild({row(1, "Alice", 4, 0, true, 4), row(2, "Bob", 3, 0)}, in);
    EXPECT_TRUE(out.hostOverwritten);
    EXPECT_EQ(out.hostId, 1);
    // Once the role is lost the host row's pause reaches this computer too.
    EXPECT_EQ(out.todo, 4);

    // Own host row: no overwrite, no order.
    RebuildInput own = input();
    own.isHost = true;
    own.rider1Id = 1;
    own.exerciseTimerEnabled = true;
    const RebuildResult mine = groupsession::rebuild({row(1, "Alice", 4, 0, true, 4)}, own);
    EXPECT_FALSE(mine.hostOverwritten);
    EXPECT_EQ(mine.todo, 0);
    EXPECT_EQ(mine.host, mine.rider1);
    EXPECT_EQ(mine.rows[0].cells[0].textX, "Alice\xC2\xB9*");
}

// No own or host row this cycle, so the previous records come back as the same pointers, and the
// status row shows the kept status 3.
TEST(GroupSessionRebuild, CycleWithoutOwnOrHostRowKeepsThePreviousRecords) {
    RebuildInput in = input();
    in.rider1 = std::make_shared<TGroupSessionEntity>();
    in.rider1->ID = 2;
    in.host = std::make_shared<TGroupSessionEntity>();
    in.host->ID = 1;
    in.host->sessionStatus = 3;
    const RebuildResult out = groupsession::rebuild({row(9, "Eve", 1, 0)}, in);
    EXPECT_EQ(out.rider1, in.rider1);
    EXPECT_EQ(out.host, in.host);
    EXPECT_EQ(out.hostId, 1);
    // The status row follows the kept host record.
    EXPECT_EQ(out.rows.back().cells[1].textX, "started");
    // Found again: new records.
    const RebuildResult found = groupsession::rebuild({row(1, "Alice", 3, 0, true, 4), row(2, "Bob", 3, 0)}, in);
    EXPECT_NE(found.rider1, in.rider1);
    EXPECT_EQ(found.rider1->ID, 2);
    EXPECT_EQ(found.rows.back().cells[1].textX, "pause");
}

// The host record names "bob-pc" and Bob, so the non-host row 4 with the same names is marked for
// deletion and left out. That leaves the host row plus the separator and status rows. The delete
// flag is reported cleared.
TEST(GroupSessionRebuild, FormerParticipantRowOfTheNewHostIsDeletedAndLeftOut) {
    RebuildInput in = input();
    in.host = std::make_shared<TGroupSessionEntity>();
    in.host->ID = 1;
    in.host->computerName = "bob-pc";
    in.host->userName = "Bob";
    in.deleteOldHostFalseEntries = true;
    in.rider1Id = 1;
    const RebuildResult out = groupsession::rebuild({row(1, "Bob", 1, 0, true, 1), row(4, "Bob", 1, 0)}, in);
    EXPECT_TRUE(out.deleteFlagCleared);
    ASSERT_TRUE(out.deleteOldId);
    EXPECT_EQ(*out.deleteOldId, 4);
    EXPECT_EQ(out.rows.size(), 3u);
}

// Statuses 0 to 6 give five cells with the texts listed here. Any other status gives no cells.
TEST(GroupSessionRebuild, StatusRowTexts) {
    const char* texts[] = {"planned", "connected", "starts soon", "started", "pause", "stopped", "finished"};
    for (int s = 0; s <= 6; ++s) {
        const TGroupGridRow r = groupsession::statusRow(s);
        ASSERT_EQ(r.cells.size(), 5u);
        EXPECT_EQ(r.cells[0].textX, "Status");
        EXPECT_EQ(r.cells[1].textX, texts[s]);
    }
    EXPECT_TRUE(groupsession::statusRow(7).cells.empty());
    EXPECT_TRUE(groupsession::statusRow(-1).cells.empty());
}

// A valid text needs the 'T', the trailing 'Z' and a real month. Milliseconds may be left out.
TEST(GroupSessionRebuild, ZuluTexts) {
    TDateTime t = 0;
    EXPECT_TRUE(groupsession::parseZulu("2026-12-17T01:02:03.456Z", t));
    EXPECT_NEAR(t, core::encodeDateTime(2026, 12, 17, 1, 2, 3, 456), 1e-9);
    EXPECT_TRUE(groupsession::parseZulu("2026-12-17T01:02:03Z", t));
    for (const char* bad : {"", "2026-12-17 01:02:03Z", "2026-12-17T01:02:03", "2026-13-17T01:02:03Z", "x"})
        EXPECT_FALSE(groupsession::parseZulu(bad, t)) << bad;
}

}  // namespace
