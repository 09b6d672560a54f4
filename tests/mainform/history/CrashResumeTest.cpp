// Crash resume on the real main window: a ride journalled while it rides, the window dropped
// without storing, a new window that finds the journal on the start page and rebuilds the ride
// paused at the recorded workout position.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/mainform/history/CrashResumeFixture.h"

namespace {

using namespace runtest;

TEST_F(CrashResumeTest, TheStartPageOffersTheJournalOfAnActiveRiderOnly) {
    rideAndCrash(kPlan, 70);
    restart();
    startCheck(1).setChecked(false);
    CrashResume(*form).checkForCrashFiles();
    EXPECT_EQ(openLast().text, "Last workout");
    EXPECT_TRUE(openLast().tagString.empty());

    startCheck(1).setChecked(true);
    form->settingsHelp.displayRiderHello(nullptr);  // the greeting looks for journals
    EXPECT_EQ(openLast().text, "Continue last workout");
    EXPECT_EQ(openLast().tagString, "CRASH");
    EXPECT_EQ(openLast().styleLookup(), "ButtonCStyle_Pink");
    EXPECT_TRUE(log.has("checkedForCrashFiles for {rider-1}"));

    CrashResume(*form).resetWizardOpenLast();
    EXPECT_EQ(openLast().text, "Last workout");
    EXPECT_TRUE(openLast().tagString.empty());
    EXPECT_EQ(openLast().styleLookup(), "ButtonCStyle_OutlinePink");
}

TEST_F(CrashResumeTest, BracesLeaveTheNameWithoutReplacingAnotherJournal) {
    const std::string braced = ridesFolder.write("{rider-1}.pdzt.tmp", "braced\n");
    EXPECT_EQ(CrashResume::unbracedJournal(braced), journalOf(1));
    EXPECT_FALSE(std::filesystem::exists(braced));
    EXPECT_EQ(TFileUtils::readFileUTF8(journalOf(1)).at(0), "braced");

    // A twin: both stay, the brace-less one is used.
    ridesFolder.write("{rider-1}.pdzt.tmp", "second\n");
    EXPECT_EQ(CrashResume::unbracedJournal(braced), journalOf(1));
    EXPECT_TRUE(std::filesystem::exists(braced));
    EXPECT_EQ(TFileUtils::readFileUTF8(journalOf(1)).at(0), "braced");
    EXPECT_TRUE(log.has("exists, " + braced + " kept"));
}

TEST_F(CrashResumeTest, TheRideIsRebuiltPausedAtTheLastJournalEntry) {
    const Position p = rideAndCrash(kPlan, 150);
    ASSERT_GE(p.seq, 0);
    EXPECT_GE(p.gone, 120.0) << "the journal holds the entry of the second minute";
    restart();
    CrashResume(*form).checkForCrashFiles();
    openLast().onClick(&openLast());  // the button in its crash state rebuilds

    auto ride = run().ride(1);
    ASSERT_TRUE(ride);
    EXPECT_TRUE(ride->isPause);
    EXPECT_TRUE(ride->isCrashed);
    EXPECT_EQ(ride->getCrashFilename(), std::filesystem::weakly_canonical(journalOf(1)).string());
    EXPECT_EQ(run().curSeqNr, p.seq);
    EXPECT_EQ(run().curLoopNr, p.loop);
    EXPECT_EQ(run().curLegNr, p.leg);
    EXPECT_DOUBLE_EQ(run().exerciseDurationGonePlanned, p.gone);
    EXPECT_DOUBLE_EQ(run().exerciseDoneStart1, p.gone);
    EXPECT_TRUE(run().c.btPlay->enabled);
    EXPECT_TRUE(run().c.btStop->enabled);
    EXPECT_EQ(openLast().text, "Last workout") << "back to normal";
    EXPECT_FALSE(log.has("crash file moved"));
    EXPECT_TRUE(log.has("Finished init crash-files"));
}

TEST_F(CrashResumeTest, ARecordOlderThanAnHourCanOnlyBeStopped) {
    rideAndCrash(kPlan, 70);
    clock->advanceMs(61 * 60 * 1000);
    restart();
    CrashResume(*form).openCrashFiles();
    ASSERT_TRUE(run().ride(1));
    EXPECT_FALSE(run().c.btPlay->enabled);
    EXPECT_EQ(run().c.btPlay->bitmapName, "PlayRoundG");
    EXPECT_TRUE(run().c.btStop->enabled);
    EXPECT_EQ(run().c.btStop->bitmapName, "StopA");
}

TEST_F(CrashResumeTest, AMovedJournalIsKeptWhereItWasFound) {
    rideAndCrash(kPlan, 70);
    std::filesystem::create_directories(ridesFolder.dir() + "moved");
    const std::string moved = ridesFolder.dir() + "moved/rider-1.pdzt.tmp";
    std::filesystem::rename(journalOf(1), moved);
    restart();
    CrashResume(*form).openCrashFiles();
    ASSERT_TRUE(run().ride(1));
    EXPECT_EQ(run().ride(1)->getCrashFilename(), std::filesystem::weakly_canonical(moved).string());
    EXPECT_TRUE(log.has("crash file moved: "));
}

TEST_F(CrashResumeTest, RecordedPositionsAreCorrectedOrRefused) {
    struct Case {
        const char* name;
        const std::string* file;
        std::string position;
        bool rebuilt;
        Position expected;
        std::int32_t nextSeq, nextLoop, nextLeg;
    };
    const Case cases[] = {
        // One sequence ridden to its end: finish at the end of its last leg.
        {"single sequence", &kSteady, "I|0|1|0|0|1|0|0|0|0|300|300|300|300|0", true, {0, 0, 0, 300}, 1, 0, 0},
        // Beyond the last sequence: its last leg, and no resume.
        {"beyond", &kPlan, "I|0|5|0|0|6|0|0|0|0|30|200|200|200|10", true, {2, 0, 0, 200}, 3, 0, 0},
        {"bad leg", &kPlan, "I|9|0|0|0|1|0|0|0|0|60|10|10|10|200", false, {}, 0, 0, 0},
        {"bad loop", &kPlan, "I|0|1|4|1|1|0|0|0|0|30|70|70|70|140", false, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        rideAndCrash(*c.file, 70);
        rewriteLastPosition(journalOf(1), c.position);
        restart();
        CrashResume(*form).openCrashFiles();
        if (c.rebuilt) {
            EXPECT_EQ(run().curSeqNr, c.expected.seq);
            EXPECT_EQ(run().curLoopNr, c.expected.loop);
            EXPECT_EQ(run().curLegNr, c.expected.leg);
            EXPECT_EQ(run().nextSeqNr, c.nextSeq);
            EXPECT_EQ(run().nextLoopNr, c.nextLoop);
            EXPECT_EQ(run().nextLegNr, c.nextLeg);
            EXPECT_DOUBLE_EQ(run().exerciseDurationGonePlanned, c.expected.gone);
            EXPECT_EQ(run().c.btPlay->enabled, std::string(c.name) != "beyond");
        } else {
            EXPECT_TRUE(log.has("can`t init crash file: recorded "));
            auto info = form->questions.takeInfo();
            ASSERT_TRUE(info.has_value());
            EXPECT_NE(info->text.find("Can`t open crash-file unfortunately:"), std::string::npos);
        }
        release();
        form.reset();
        std::filesystem::remove(journalOf(1));
        form = std::make_unique<TPedalzonF>();
        control<ui::Edit>("eConfigMyTrainingsDirectory").setText(ridesFolder.dir());
        run().rider1 = &riders[0];
        run().rider2 = &riders[1];
    }
}

TEST_F(CrashResumeTest, ShortJournalsAndDifferentWorkoutsOfTwoRiders) {
    // A journal of its head lines only: the rider goes off, nothing to continue.
    ridesFolder.write("rider-1.pdzt.tmp", journalOf(1) + "\n" + kPlan + "\nS|45000.5|-1\n");
    restart();
    CrashResume(*form).openCrashFiles();
    EXPECT_FALSE(run().ride(1));
    auto info = form->questions.takeInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->text, "Can´t continue the workout");
    std::filesystem::remove(journalOf(1));
    form.reset();

    // Two riders on different workouts: only rider 1 continues.
    form = std::make_unique<TPedalzonF>();
    control<ui::Edit>("eConfigMyTrainingsDirectory").setText(ridesFolder.dir());
    run().rider1 = &riders[0];
    run().rider2 = &riders[1];
    rideAndCrash(kPlan, 70, true);
    std::vector<std::string> lines = TFileUtils::readFileUTF8(journalOf(2));
    lines[1] = kSteady;
    std::ofstream(journalOf(2), std::ios::binary | std::ios::trunc) << [&] {
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        return text;
    }();
    restart(true);
    int deactivated = 0;
    form->settingsHelp.btActivateRiderClick = [&](ui::Control* sender) {
        if (sender == &startCheck(2)) ++deactivated;
    };
    CrashResume(*form).openCrashFiles();
    EXPECT_EQ(deactivated, 1);
    EXPECT_TRUE(run().ride(1) && run().ride(1)->isCrashed);
}

}  // namespace
