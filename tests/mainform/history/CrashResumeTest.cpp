// Crash resume on the real main window: a ride journalled while it rides, the window dropped
// without storing, a new window that finds the journal on the start page and rebuilds the ride
// paused at the recorded workout position.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "core/FormatSettings.h"
#include "tests/mainform/history/CrashResumeFixture.h"
#include "tests/ride/FitRideBuilder.h"
#include "mainform/shell/ShellControls.h"
#include "model/RiderList.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace runtest;

TEST_F(CrashResumeTest, TheStartPageOffersTheJournalOfAnActiveRiderOnly) {
    rideAndCrash(kPlan, 70);
    restart();
    startCheck(1).setChecked(false);
    CrashResume(*form).checkForCrashFiles();
    EXPECT_EQ(openLast().text, "Last workout");
    EXPECT_TRUE(openLast().tagString.empty());

    // Rider 1 active: the greeting (it needs the riders' list) ticks the tile's box and then
    // looks for journals.
    if (!form->riderList) form->riderList = std::make_unique<TRiderList>();
    startCheck(1).setChecked(true);
    mainform::setCheckedQuietly(form->findChild("cbConnectionsRider1"), true);
    form->settingsHelp.displayRiderHello(nullptr);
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

// At start, a journal whose ride file was stored while its TCX and FIT were not gets them
// written and goes, so that the ride is neither stored twice nor offered again (a ride without
// values has none to write). A journal
// without a stored ride is offered; one that cannot be read, or whose ride file cannot, stays.
TEST_F(CrashResumeTest, StoredRidesGetTheirExportsAndAreNotOfferedAgain) {
    enum class Journal { Marked, Unmarked, WithoutValues, NotStored, RideFileDamaged, Unreadable };
    struct Case {
        const char* name;
        Journal journal;
        bool exportsWritten, journalKept, offered;
        const char* notice;  // the start of the one notice, or none
        const char* logLine;
    };
    const std::vector<Case> cases = {
        {"journal marked with its ride file", Journal::Marked, true, false, false,
         "A ride was stored before the program ended, but not all its files. They are written now:",
         "belongs to the stored ride"},
        {"ride file found by rider and start", Journal::Unmarked, true, false, false,
         "A ride was stored before the program ended, but not all its files. They are written now:",
         "belongs to the stored ride"},
        // Nothing to export: the journal goes, and no file is named.
        {"stored ride without values", Journal::WithoutValues, false, false, false, nullptr,
         "belongs to the stored ride"},
        {"no stored ride", Journal::NotStored, false, true, true, nullptr, "checkedForCrashFiles for {rider-1}"},
        {"stored ride file unreadable", Journal::RideFileDamaged, false, true, false,
         "A stored ride still misses these files:", "Can´t finish the exports of "},
        {"journal unreadable", Journal::Unreadable, false, true, false, nullptr, "Can´t read the journal "},
    };
    const std::string folder = ridesFolder.dir();
    // Journals are deleted only inside the program's folders.
    testsupport::ProgramFolders programFolders(folder, folder);
    const std::string rideFile = folder + "ride.pdzt";
    const std::vector<std::string> exports = {folder + "ride.tcx", folder + "ride.fit"};
    startCheck(1).setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
        log.clear();
        if (c.journal == Journal::Unreadable) {
            ASSERT_EQ(::mkfifo(journalOf(1).c_str(), 0600), 0);
        } else {
            // A minute journalled, of power, cadence, heart rate and distance unless the case has none.
            std::shared_ptr<TTraining> ride = fitride::makeRide("BIKE");
            ride->riderID = riders[0].riderID;
            ride->myFormatSettings = core::fileFormatSettings();  // as the run gives its rides
            TLap& lap = fitride::addLap(*ride, 0, 60000);
            const bool values = c.journal != Journal::WithoutValues;
            for (std::int32_t t = 0; t < 60000; t += 1000)
                fitride::addCounted(*ride, lap,
                                    values ? fitride::Entry{.start = t, .end = t + 1000, .distance = 8, .watt = 200,
                                                            .rpm = 90, .bpm = 130}
                                           : fitride::Entry{.start = t, .end = t + 1000});
            ride->durationBrutto = ride->durationNetto = 60000;
            ride->isStarted = ride->isStopped = true;
            ASSERT_TRUE(ride->initCrashFile(true, true, folder, 0, nullptr, form->appPath, form->appPathRef, "", ""));
            ASSERT_EQ(ride->getCrashFilename(), journalOf(1));
            if (c.journal != Journal::NotStored) {
                // The ride file stored, the program gone before the exports.
                ride->crashFilename.clear();
                ASSERT_FALSE(ride->save(rideFile, core::fileFormatSettings(), false, false, 1, 2, 0, form->appPath,
                                        form->appPathRef, "", ""));
                ASSERT_TRUE(std::filesystem::exists(rideFile));
                ride->crashFilename = journalOf(1);
                if (c.journal != Journal::Unmarked) ride->markStoredInCrashFile(rideFile);
                if (c.journal == Journal::RideFileDamaged) std::ofstream(rideFile, std::ios::trunc) << "<Training";
            }
            ride->crashFilename.clear();
        }

        CrashResume(*form).finishStoredRides();
        for (const std::string& file : exports)
            EXPECT_EQ(std::filesystem::exists(file) && std::filesystem::file_size(file) > 0, c.exportsWritten) << file;
        EXPECT_EQ(std::filesystem::exists(journalOf(1)), c.journalKept);
        std::vector<std::string> notices;
        while (const std::optional<std::string> notice = form->questions.takeNotice()) {
            notices.push_back(*notice);
            form->questions.noticeClosed();
        }
        if (c.notice) {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].rfind(c.notice, 0), 0u) << notices[0];
            const std::vector<std::string>& named = c.exportsWritten ? exports : std::vector<std::string>{};
            for (const std::string& file : named) EXPECT_NE(notices[0].find("|" + file), std::string::npos) << file;
        } else {
            EXPECT_TRUE(notices.empty()) << notices.front();
        }

        // Once finished, a journal of a stored ride is not offered again.
        CrashResume(*form).checkForCrashFiles();
        EXPECT_EQ(openLast().text, c.offered ? "Continue last workout" : "Last workout");
        EXPECT_EQ(openLast().tagString, c.offered ? "CRASH" : "");
        EXPECT_TRUE(log.has(c.logLine));
        CrashResume(*form).resetWizardOpenLast();
    }
}

}  // namespace

