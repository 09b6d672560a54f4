// Storing the riders' rides after a run: the Save Result prompts and their names, what OK
// writes and records, declining, the threshold question between the prompts, storing
// without the panel, the fallback name and the course position.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "ride/TrainingUpload.h"
#include "tests/mainform/run/RunFixture.h"
#include "tests/ride/FitReader.h"
#include "tests/ride/FitRideBuilder.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace runtest {
namespace {

// Fixture for the store flow. It builds a data folder whose Rides subfolder is left for the store
// to create, and fixes the clock so every proposed name carries 20250312_1804. It names the riders
// Anna and Ben and swaps the display, rider-save and log-mail hooks for recorders the tests read
// back.
class RideStoring : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        // Both paths end in "/" because the tests build file names by plain string concatenation,
        // as in rides + name.
        programData = (home.path() / "data").string() + "/";
        rides = programData + "Rides/";
        // Only the data folder is created here, so the is_directory check after the first prompt
        // shows that opening the prompt creates the rides folder.
        fs::create_directories(programData);
        form->appPathRef = programData;
        form->myFormatSettings = core::fileFormatSettings();
        control<ui::Edit>("eConfigMyTrainingsDirectory").text = rides;
        // Pins the drive list to the single root so the result does not depend on the drives of
        // the machine running the tests.
        form->rideHistory.storage->listDrives = [] { return std::vector<std::string>{"/"}; };
        // The seconds are dropped from the names: 18:04:30 appears as 1804 in every proposal.
        clock->set(core::encodeDateTime(2025, 3, 12, 18, 4, 30, 0));
        riders[0].name = "Anna";
        riders[1].name = "Ben";
        // Records each display call as tag, then "+" or "-" for the third flag, then the rider id;
        // a stored Anna ride shown with tag R gives "R+{rider-1}", and a null ride gives just the
        // tag and sign.
        form->rideHistory.displayTraining = [this](const std::shared_ptr<TTraining>& ride, bool, bool c, bool,
                                                   const std::string& tag) {
            shown.push_back(tag + (c ? "+" : "-") + (ride ? ride->riderID : ""));
        };
        // Counts rider saves instead of running them; one stored ride per rider gives the two
        // counted in the first test.
        form->connections.btConnectionsSaveClick = [this](ui::Control*) { ++riderSaves; };
        // Counts log mails; only the fallback test with every name taken expects one.
        form->settingsHelp.btDownloadSendLogsClickInner = [this](ui::Control*, bool) { ++logMails; };
    }
    void TearDown() override {
        // The loaded ride is dropped first so it does not stay held across the base fixture's
        // teardown.
        form->rideHistory.loadedTraining.reset();
        RunFixture::TearDown();
    }

    // A stopped ride of `ms` with power, cadence, heart rate and distance every second.
    std::shared_ptr<TTraining> ride(int rider, std::int64_t ms, const std::string& workout = "Sweet Spot") {
        // Builds one lap of `ms` with an entry for each whole second only: 60000 ms gives 60
        // entries, and 10001 ms gives 10, leaving the last millisecond without an entry.
        std::shared_ptr<TTraining> r = fitride::makeRide("BIKE");
        TLap& lap = fitride::addLap(*r, 0, ms);
        for (std::int64_t t = 0; t + 1000 <= ms; t += 1000) {
            fitride::Entry e;
            e.start = static_cast<std::int32_t>(t);
            e.end = static_cast<std::int32_t>(t + 1000);
            e.watt = 200;
            e.rpm = 90;
            e.bpm = 130;
            // Eight metres per second, so a 20-minute ride adds up to 1200 × 8 = 9600 m, the meter
            // total the first test expects.
            e.distance = 8;
            fitride::addCounted(*r, lap, e);
        }
        // Gross and net time are both set to `ms`, so the storable-length cases compare exactly
        // these numbers, e.g. 10000 against 10001.
        r->durationBrutto = ms;
        r->durationNetto = ms;
        r->riderID = riders[rider - 1].riderID;
        r->exercise = workout;
        // Marked started and stopped, the ride counts as a finished ride when the store looks at
        // it.
        r->isStarted = true;
        r->isStopped = true;
        r->lastTick = core::Clock::now();
        (rider == 1 ? run().trainingRider1 : run().trainingRider2).store(r);
        (rider == 1 ? run().trainingRider1Set : run().trainingRider2Set) = true;
        return r;
    }
    // The helpers read the Save Result panel through its controls, so each check sees exactly what
    // the prompt displays.
    bool panelOpen() { return control<ui::Control>("pSaveOpen").visible; }
    std::string proposed() { return control<ui::Edit>("eSaveOpenFilename").text; }
    std::string info() { return control<ui::Label>("lSaveOpenInfo").text; }
    // OK and Cancel are driven with a null sender; the store does not need to know which control
    // was pressed.
    void ok() { form->rideHistory.btSaveOpenOKClick(nullptr); }
    void cancel() { form->rideHistory.storage->btSaveOpenCancelClick(nullptr); }
    // Year 2025 matches the fixed clock. The test must first set achievementList, because the
    // entry is dereferenced without a check.
    TRiderAchievement& thisYear(int rider) {
        return *riders[rider - 1].achievementList->getRiderAchievement(2025);
    }
    // With no upload list yet the count is 0, so tests without uploads need not create one.
    std::size_t queued() { return form->trainingUploadList ? form->trainingUploadList->count() : 0; }

    testsupport::TempDir home;
    std::string programData;
    std::string rides;
    std::vector<std::string> shown;
    int riderSaves = 0;
    int logMails = 0;
};

TEST_F(RideStoring, BothRidersStoredOneAfterTheOther) {
    Log log;
    riders[0].achievementList = std::make_unique<TRiderAchievementList>();
    riders[1].achievementList = std::make_unique<TRiderAchievementList>();
    riders[1].useTrainingDataPlatform = 8;  // hand-over file, no product id
    auto anna = ride(1, 20 * 60000);
    auto ben = ride(2, 20 * 60000);
    // Both riders rode, so rider 1 is prompted first; follow-up 7 is set for both OK and Cancel.
    form->rideHistory.storeTraining();

    ASSERT_TRUE(panelOpen());
    EXPECT_EQ(info(), "Save Training for Anna");
    // The proposal reads rider_date_time_workout_Training.pdzt, with the blank in "Sweet Spot"
    // turned into "_".
    EXPECT_EQ(proposed(), "Anna_20250312_1804_Sweet_Spot_Training.pdzt");
    EXPECT_EQ(control<ui::CornerButton>("btSaveOpenOK").text, "Save Result");
    EXPECT_EQ(form->rideHistory.saveOpenFollowUpOK, 7);
    EXPECT_EQ(form->rideHistory.saveOpenFollowUpCancel, 7);
    EXPECT_TRUE(fs::is_directory(rides));
    ok();

    const std::string annaFile = rides + "Anna_20250312_1804_Sweet_Spot_Training.pdzt";
    for (const char* suffix : {"", ".tcx", ".fit"}) {
        // An empty suffix checks the ride file itself; otherwise the 5 characters of ".pdzt" are
        // cut and the export suffix appended.
        const std::string f = suffix[0] ? annaFile.substr(0, annaFile.size() - 5) + suffix : annaFile;
        EXPECT_TRUE(fs::exists(f)) << f;
    }
    const auto annaFit = fittest::readFit(fittest::readBytes(TTraining::getFitFilename(annaFile, false)));
    EXPECT_TRUE(annaFit.fileCrcOk);
    // A valid file CRC alone could still mean an empty export, so this also checks that data
    // messages of number 20 were written.
    EXPECT_FALSE(annaFit.data(20).empty());
    EXPECT_TRUE(log.has("Stored for Rider 1: " + annaFile));
    EXPECT_FALSE(form->inStoreProcess);
    EXPECT_EQ(form->rideHistory.loadedTraining, anna);
    EXPECT_EQ(thisYear(1).workouts, 1);
    // 20 × 60000 ms counts as 1200 s, and one workout is added.
    EXPECT_EQ(thisYear(1).duration, 1200);
    EXPECT_EQ(thisYear(1).meter, 9600);
    // Still false, because Ben's prompt comes next.
    EXPECT_FALSE(form->rideHistory.finishStoreTrainings);

    // Ben's prompt proposes his name beside Anna's ride, and OK stores it under that very name.
    ASSERT_TRUE(panelOpen());
    EXPECT_EQ(info(), "Save Training for Ben");
    EXPECT_EQ(proposed(), "Ben_20250312_1804_Sweet_Spot_Training.pdzt");
    // Rider 2's prompt uses follow-up 8 instead of 7.
    EXPECT_EQ(form->rideHistory.saveOpenFollowUpOK, 8);
    ok();
    const std::string benFile = rides + "Ben_20250312_1804_Sweet_Spot_Training.pdzt";
    EXPECT_TRUE(fs::exists(benFile));
    EXPECT_TRUE(fs::exists(rides + "Ben_20250312_1804_Sweet_Spot_Training.tcx"));
    const auto benFit = fittest::readFit(fittest::readBytes(TTraining::getFitFilename(benFile, true)));
    EXPECT_TRUE(benFit.fileCrcOk);
    EXPECT_TRUE(form->rideHistory.finishStoreTrainings);
    EXPECT_EQ(form->rideHistory.loadedTraining, ben);
    // Anna's ride is shown with tag R and Ben's with tag S, both with the third flag set.
    EXPECT_EQ(shown, (std::vector<std::string>{"R+{rider-1}", "S+{rider-2}"}));
    EXPECT_EQ(queued(), 1u);  // Ben chose a platform, Anna none
    EXPECT_EQ(riderSaves, 2);

    // The ride file reads back.
    TTraining back(benFile);
    EXPECT_EQ(back.read(form->myFormatSettings, false, "", "", "", ""), "");
    EXPECT_EQ(back.riderID, "{rider-2}");
    EXPECT_EQ(back.durationNetto, 20 * 60000);
}

// A table of which rider is prompted first. A ride must be longer than 10 s to be stored: exactly
// 10000 ms is refused and 10001 ms is accepted.
TEST_F(RideStoring, WhoIsPromptedFirstAndWhenNothingIsStorable) {
    struct Case {
        const char* name;
        std::int64_t ms1;  // 0: rider 1 did not ride
        std::int64_t ms2;
        int followUp;      // 0: no prompt
        const char* proposal;
        const char* log;
    };
    // When rider 1 is too short, the prompt goes to rider 2 with follow-up 8; when neither
    // qualifies, no prompt opens.
    const Case cases[] = {
        {"both ride", 60000, 60000, 7, "Anna_20250312_1804_Sweet_Spot_Training.pdzt", "store for trainingRider1: 60000/60000"},
        {"only rider 2", 0, 60000, 8, "Ben_20250312_1804_Sweet_Spot_Training.pdzt", "store for trainingRider2: 60000/60000"},
        {"rider 1 too short", 8000, 60000, 8, "Ben_20250312_1804_Sweet_Spot_Training.pdzt", "store for trainingRider2: "},
        {"both 8 s", 8000, 8000, 0, "", "nothing to store for trainingRider2: 8000/8000"},
        {"exactly 10 s is not storable", 10000, 0, 0, "", "nothing to store for trainingRider2: not active"},
        {"10.001 s is", 10001, 0, 7, "Anna_20250312_1804_Sweet_Spot_Training.pdzt", "store for trainingRider1: 10001/10001"},
    };
    for (const Case& c : cases) {
        Log log;
        release();
        // Each case resets the panel and the finish flag so one case's prompt cannot carry into
        // the next.
        control<ui::Control>("pSaveOpen").visible = false;
        form->rideHistory.finishStoreTrainings = false;
        // Set to 4 so the checks can tell the two outcomes apart: a prompt keeps it, and storing
        // nothing clears it to -1.
        run().storeCurSeqNr = 4;
        if (c.ms1) ride(1, c.ms1);
        if (c.ms2) ride(2, c.ms2);
        form->rideHistory.storeTraining();
        EXPECT_EQ(panelOpen(), c.followUp != 0) << c.name;
        EXPECT_TRUE(log.has(c.log)) << c.name;
        EXPECT_FALSE(form->rideHistory.finishStoreTrainings) << c.name;
        if (c.followUp) {
            EXPECT_EQ(form->rideHistory.saveOpenFollowUpOK, c.followUp) << c.name;
            EXPECT_EQ(form->rideHistory.saveOpenFollowUpCancel, c.followUp) << c.name;
            EXPECT_EQ(proposed(), c.proposal) << c.name;
            EXPECT_EQ(run().storeCurSeqNr, 4) << c.name;
        } else {
            EXPECT_EQ(run().storeCurSeqNr, -1) << c.name;
        }
    }
}

TEST_F(RideStoring, DecliningRider1KeepsTheRideShownAndOffersBen) {
    riders[0].achievementList = std::make_unique<TRiderAchievementList>();
    // The slash is removed and each blank becomes "_", so "Anna / Lee" turns into "Anna__Lee".
    riders[0].name = "Anna / Lee";
    auto anna = ride(1, 60000, "Sweet Spot");
    ride(2, 60000, "Sweet Spot");
    run().storeCurSeqNr = 2;
    form->rideHistory.storeTraining();
    // Disabled first so the checks can show that declining enables it again.
    control<ui::Control>("btTrainingsSave").enabled = false;
    // Declining leaves Anna's ride loaded, with its target name set but no file written.
    cancel();

    EXPECT_EQ(form->rideHistory.loadedTraining, anna);
    EXPECT_EQ(anna->filename, rides + "Anna__Lee_20250312_1804_Sweet_Spot_Training.pdzt");
    EXPECT_FALSE(fs::exists(anna->filename));
    EXPECT_TRUE(control<ui::Control>("btTrainingsSave").enabled);
    EXPECT_TRUE(control<ui::Control>("btTrainingsUpload").enabled);
    EXPECT_EQ(run().storeCurSeqNr, -1);
    // The declined ride still counts one workout in the achievements.
    EXPECT_EQ(thisYear(1).workouts, 1);
    // Only one display, tagged P with the third flag unset, for the declined ride.
    EXPECT_EQ(shown, std::vector<std::string>{"P-{rider-1}"});
    // Ben's prompt: raw names, blanks made "_", in the rides folder.
    ASSERT_TRUE(panelOpen());
    EXPECT_EQ(proposed(), "Ben_20250312_1804_Sweet_Spot_Training.pdzt");
    EXPECT_EQ(control<ui::Label>("lSaveOpenDir").text, rides);
    EXPECT_EQ(form->rideHistory.saveOpenFollowUpOK, 8);
    EXPECT_EQ(form->rideHistory.saveOpenFollowUpCancel, 8);
    // Declining Ben too ends the sequence.
    cancel();
    EXPECT_TRUE(form->rideHistory.finishStoreTrainings);
    EXPECT_FALSE(panelOpen());
    // After both declines the rides folder exists but holds nothing.
    EXPECT_TRUE(fs::is_empty(rides));
}

TEST_F(RideStoring, RawNamesLoseTheirFolderSeparatorsAfterADecline) {
    // After a decline the proposed name drops slashes and backslashes but keeps dots, so "../x\\y"
    // becomes "..xy" and "a/b c" becomes "ab_c".
    riders[1].name = "../x\\y";
    ride(1, 60000);
    ride(2, 60000, "a/b c");
    form->rideHistory.storeTraining();
    cancel();
    EXPECT_EQ(proposed(), "..xy_20250312_1804_ab_c_Training.pdzt");
    ok();
    EXPECT_TRUE(fs::exists(rides + "..xy_20250312_1804_ab_c_Training.pdzt"));
}

// Rider 2's prompt proposes the name the panel stores, whichever way it opens: names with
// dashes and quotes, which the panel's cleaning drops, must not change on OK.
TEST_F(RideStoring, Rider2IsStoredUnderTheProposedName) {
    // The three ways rider 2's prompt can open: after rider 1 was stored, after rider 1 was
    // declined, or after the threshold question.
    enum class Path { AfterStore, AfterDecline, AfterThresholdQuestion };
    struct Case {
        const char* name;
        Path path;
        const char* rider;
        const char* workout;
        const char* expected;
    };
    // Dashes and apostrophes are dropped and blanks become "_", so "Jean-Luc O'Neil" becomes
    // "JeanLuc_ONeil".
    const Case cases[] = {
        {"after rider 1 stored", Path::AfterStore, "Jean-Luc", "Over-Unders 3x10",
         "JeanLuc_20250312_1804_OverUnders_3x10_Training.pdzt"},
        {"after rider 1 declined", Path::AfterDecline, "Jean-Luc O'Neil", "Over-Unders 3x10",
         "JeanLuc_ONeil_20250312_1804_OverUnders_3x10_Training.pdzt"},
        {"after the threshold question", Path::AfterThresholdQuestion, "Ben", "Sweet-Spot",
         "Ben_20250312_1804_SweetSpot_Training.pdzt"},
    };
    for (const Case& c : cases) {
        release();
        fs::remove_all(rides);
        control<ui::Control>("pSaveOpen").visible = false;
        form->rideHistory.finishStoreTrainings = false;
        riders[1].name = c.rider;
        ride(1, 60000, c.workout);
        ride(2, 60000, c.workout);
        form->rideHistory.storeTraining();
        switch (c.path) {
            case Path::AfterStore: ok(); break;
            case Path::AfterDecline: cancel(); break;
            case Path::AfterThresholdQuestion:
                // An offer is placed before OK, so storing Anna raises the threshold question;
                // answering No then leads on to Ben's prompt.
                form->rideHistory.storage->modalResultOffer = RideStorage::ThresholdOffer{260, false};
                ok();
                answer(mainform::Answer::No);
                break;
        }
        ASSERT_TRUE(panelOpen()) << c.name;
        ASSERT_EQ(form->rideHistory.saveOpenFollowUpOK, 8) << c.name;
        const std::string name = proposed();
        EXPECT_EQ(name, c.expected) << c.name;
        ok();
        // OK must not rewrite the proposal: the file exists under the very name that was shown.
        EXPECT_EQ(proposed(), name) << c.name;
        EXPECT_TRUE(fs::exists(rides + name)) << c.name;
        EXPECT_TRUE(form->rideHistory.finishStoreTrainings) << c.name;
    }
}

TEST_F(RideStoring, ThresholdQuestionComesBetweenThePrompts) {
    struct Case {
        const char* name;
        bool list;
        mainform::Answer answer;
        int followUp;
        std::int32_t ftpAfter;
    };
    // A list offer gets follow-up 34 and, answered No, leaves the FTP at 250; a plain value gets
    // follow-up 27 and, answered Yes, sets it to 260.
    for (const Case& c : {Case{"list, No", true, mainform::Answer::No, 34, 250},
                          Case{"value, Yes", false, mainform::Answer::Yes, 27, 260}}) {
        release();
        form->rideHistory.finishStoreTrainings = false;
        ride(1, 60000);
        ride(2, 60000);
        form->rideHistory.storeTraining();
        form->rideHistory.storage->modalResultOffer = RideStorage::ThresholdOffer{260, c.list};
        ok();
        // While the question waits, the panel stays hidden.
        EXPECT_FALSE(panelOpen()) << c.name;
        const auto question = answer(c.answer);
        EXPECT_EQ(question.text, "Anna, you personal FTP is 260. Should I add this info in your profile?") << c.name;
        EXPECT_EQ(question.yes, c.followUp) << c.name;
        EXPECT_EQ(riders[0].getFTP(0), c.ftpAfter) << c.name;
        // The offer is used up by the answer, so it cannot be asked twice.
        EXPECT_FALSE(form->rideHistory.storage->modalResultOffer.has_value()) << c.name;
        ASSERT_TRUE(panelOpen()) << c.name;
        EXPECT_EQ(proposed(), "Ben_20250312_1804_Sweet_Spot_Training.pdzt") << c.name;
        EXPECT_EQ(form->rideHistory.saveOpenFollowUpOK, 8) << c.name;
        cancel();
    }
}

TEST_F(RideStoring, RunnersThresholdIsOfferedAsPaceAndRider2EndsTheSequence) {
    auto ben = ride(2, 60000);
    // For a run the threshold is offered as a pace: 270 s per unit is shown as 4:30.
    ben->sportType = "Run";
    form->rideHistory.storeTraining();
    form->rideHistory.storage->modalResultOffer = RideStorage::ThresholdOffer{270, false};
    ok();
    const auto question = answer(mainform::Answer::No);
    EXPECT_EQ(question.text, "Ben, you personal FTPa is 4:30. Should I add this info in your profile?");
    EXPECT_EQ(question.yes, 28);
    // Only rider 2 rode, so this one store finishes the sequence, even though the answer was No.
    EXPECT_TRUE(form->rideHistory.finishStoreTrainings);
    EXPECT_FALSE(panelOpen());
}

// Storing without the panel: the name parts are joined with "-" while a blank inside the workout
// name still becomes "_", and the 5 s ride is below the storable length.
TEST_F(RideStoring, StoringWithoutThePanelKeepsDashesAndDropsShortRides) {
    Log log;
    riders[0].achievementList = std::make_unique<TRiderAchievementList>();
    auto anna = ride(1, 30000);
    auto ben = ride(2, 5000);
    // Both rides are marked still running, which this path needs before it stops and stores them.
    anna->isStopped = false;
    ben->isStopped = false;
    form->rideHistory.storage->storeTrainingsOnExit(true, true, false);
    EXPECT_TRUE(fs::exists(rides + "Anna-20250312_1804-Sweet_Spot-Training.pdzt"));
    EXPECT_TRUE(fs::exists(rides + "Anna-20250312_1804-Sweet_Spot-Training.tcx"));
    EXPECT_TRUE(log.has("Store training Rider 1 because of Pedalzon-shutdown"));
    EXPECT_FALSE(log.has("Store training Rider 2"));
    // The ride file, its TCX and one more export give exactly three entries.
    EXPECT_EQ(std::distance(fs::directory_iterator(rides), fs::directory_iterator()), 3);
    // No plan, achievement, upload or question on this path.
    EXPECT_EQ(thisYear(1).workouts, 0);
    EXPECT_EQ(queued(), 0u);
    EXPECT_FALSE(form->questions.takeQuestion().has_value());
    // The stop flag ends Anna's ride.
    EXPECT_TRUE(anna->isStopped);
}

TEST_F(RideStoring, StoringWithoutThePanelTable) {
    struct Case {
        const char* name;
        bool store, stop, race;
        bool stopped;  // the ride was stopped before
        bool written;
    };
    // Closing without storing writes nothing; a ride already stopped is not stored on a stop; the
    // race end stores a stopped ride and loads it.
    for (const Case& c : {Case{"drop on closing", false, true, false, false, false},
                          Case{"a stopped ride is not running", true, true, false, true, false},
                          Case{"race end stores a stopped ride", true, false, true, true, true}}) {
        release();
        fs::remove_all(rides);
        auto anna = ride(1, 30000);
        anna->isStopped = c.stopped;
        form->rideHistory.storage->storeTrainingsOnExit(c.store, c.stop, c.race);
        EXPECT_EQ(fs::exists(rides + "Anna-20250312_1804-Sweet_Spot-Training.pdzt"), c.written) << c.name;
        if (c.race) {
            EXPECT_EQ(form->rideHistory.loadedTraining, anna) << c.name;
        }
    }
}

// An empty name makes OK fall back to XXXX_n, using the first free n from 0 to 999 and never
// touching a taken one.
TEST_F(RideStoring, FallbackNameNeverOverwritesAnotherRide) {
    struct Case {
        const char* name;
        int taken;  // XXXX_0 ... XXXX_(taken-1) hold other rides
        int logMails;
    };
    for (const Case& c : {Case{"half taken", 500, 0}, Case{"all taken", 1000, 1}}) {
        fs::remove_all(rides);
        fs::create_directories(rides);
        // Each occupied slot holds "old", so the scan below can tell kept files from the newly
        // written ride.
        for (int n = 0; n < c.taken; ++n) std::ofstream(rides + "XXXX_" + std::to_string(n) + ".pdzt") << "old";
        release();
        ride(1, 60000);
        form->rideHistory.storeTraining();
        control<ui::Edit>("eSaveOpenFilename").setText("");
        ok();
        int kept = 0, written = 0;
        for (int n = 0; n < 1000; ++n) {
            std::ifstream in(rides + "XXXX_" + std::to_string(n) + ".pdzt");
            if (!in) continue;
            std::string text;
            in >> text;
            (text == "old" ? kept : written) += 1;
        }
        EXPECT_EQ(kept, c.taken) << c.name;
        EXPECT_EQ(written, c.taken == 1000 ? 0 : 1) << c.name;
        EXPECT_EQ(logMails, c.logMails) << c.name;
        // When all 1000 slots are taken, nothing is written; instead one log mail goes out with
        // this add-on text.
        EXPECT_EQ(form->rideHistory.storage->sendLogsAddOn, c.logMails ? "(Store Training-Results(7))" : "") << c.name;
    }
}

TEST_F(RideStoring, CourseStopIsRememberedInTheSettings) {
    struct Case {
        const char* name;
        const char* original;
        const char* workout;
        int seq;
    };
    // Without an original, the course file and step 5 are recorded; with an imported original, its
    // name is recorded with step 4.
    for (const Case& c : {Case{"same workout", "", "course.pdzx", 5}, Case{"imported original", "orig.gpx", "orig.gpx", 4}}) {
        release();
        auto anna = ride(1, 60000);
        anna->exerciseFilename = "course.pdzx";
        anna->exerciseOriginalFilename = c.original;
        run().storeCurSeqNr = 5;
        run().storeCurGPXZoom = 3;
        auto exercise = std::make_shared<TExercise>();
        exercise->smoothFactor = 7;
        form->workoutLibrary.exercise = exercise;
        // Unchanged in the editor: the stored ride keeps its workout file.
        control<ui::Control>("btEditorSave").enabled = false;
        form->rideHistory.storeTraining();
        ok();
        EXPECT_EQ(form->configList.getStringValue("GPXWorkout", ""), c.workout) << c.name;
        EXPECT_EQ(form->configList.getStringValue("GPXWorkoutName", ""), "Sweet Spot") << c.name;
        EXPECT_EQ(form->configList.getIntValue("GPXWorkoutSeq", -9), c.seq) << c.name;
        EXPECT_EQ(form->configList.getIntValue("GPXWorkoutGPX", -9), 3) << c.name;
        EXPECT_EQ(form->configList.getIntValue("GPXWorkoutSmooth", -9), 7) << c.name;
        // Storing clears the course step and asks for the rider hello.
        EXPECT_EQ(run().storeCurSeqNr, -1) << c.name;
        EXPECT_TRUE(form->doDisplayRiderHello) << c.name;
    }
}

TEST_F(RideStoring, QueuedUploadsOfAnEarlierRideAreDropped) {
    form->trainingUploadList = std::make_unique<TTrainingUploadList>();
    auto old = ride(2, 60000);
    riders[1].useTrainingDataPlatform = 1;
    form->trainingUploadList->addTraining(old, &riders[1]);
    ASSERT_GT(queued(), 0u);
    release();
    ride(1, 60000);
    // Starting a new store empties uploads still queued from the earlier ride.
    form->rideHistory.storeTraining();
    EXPECT_EQ(queued(), 0u);
}

}  // namespace
}  // namespace runtest

namespace runtest {
namespace {

TEST_F(RideStoring, UnwritableRideIsToldAndTheSequenceGoesOnWithoutUpload) {
    riders[0].useTrainingDataPlatform = 1;
    fs::create_directories(programData);
    // A plain file stands where a folder is needed, so nothing can be created below it.
    std::ofstream(programData + "blocker") << "a file, not a folder";
    ride(1, 60000);
    form->rideHistory.storeTraining();
    control<ui::Label>("lSaveOpenDir").setText(programData + "blocker/inside");
    // Stores rider 1 directly, with the panel's folder pointing under the blocking file.
    form->rideHistory.storage->storeRiderTraining(1);
    // Every file the store could not write is named, in a notice nothing replaces.
    const auto notice = form->questions.takeNotice();
    ASSERT_TRUE(notice.has_value());
    for (const char* name : {"Anna_20250312_1804_Sweet_Spot_Training.pdzt", "Anna_20250312_1804_Sweet_Spot_Training.tcx",
                             "Anna_20250312_1804_Sweet_Spot_Training.fit"})
        EXPECT_NE(notice->find("|" + programData + "blocker/inside/" + name), std::string::npos) << *notice;
    // A rider with a platform gets nothing queued when the write fails.
    EXPECT_EQ(queued(), 0u);
    EXPECT_TRUE(form->rideHistory.finishStoreTrainings);
    // The ride stays open to be stored again under its name; closing asks for it.
    const auto ride = form->rideHistory.loadedTraining;
    ASSERT_NE(ride, nullptr);
    EXPECT_FALSE(ride->isStored);
    // The ride keeps its intended target path while unstored, so closing reports unsaved rides.
    EXPECT_EQ(ride->filename, programData + "blocker/inside/Anna_20250312_1804_Sweet_Spot_Training.pdzt");
    EXPECT_TRUE(form->rideHistory.storage->hasUnsavedRides());
    EXPECT_TRUE(control<ui::Control>("btTrainingsSave").enabled);
}

TEST_F(RideStoring, ClosingDuringARideStoresOrDropsAndCloses) {
    struct Case {
        int followUp;
        mainform::Answer answer;
        bool store;
    };
    // Follow-up 53 answered Yes stores and stops; 53 answered OK only stops; follow-up 54 answered
    // Yes only stops.
    for (const Case& c : {Case{53, mainform::Answer::Yes, true}, Case{53, mainform::Answer::OK, false},
                          Case{54, mainform::Answer::Yes, false}}) {
        std::vector<std::string> calls;
        // The on-exit store is replaced by a recorder that writes each call as "store" or "-",
        // followed by " stop" and " race" when those flags are set.
        form->rideHistory.storeTrainingsOnExit = [&](bool store, bool stop, bool race) {
            calls.push_back(std::string(store ? "store" : "-") + (stop ? " stop" : "") + (race ? " race" : ""));
        };
        ride(1, 60000);
        form->showQuestion("Your training is running", c.followUp, c.followUp);
        answer(c.answer);
        EXPECT_EQ(calls, std::vector<std::string>{c.store ? "store stop" : "- stop"}) << c.followUp;
        // Every answer leaves rider 1's ride slot unset.
        EXPECT_FALSE(run().trainingRider1Set) << c.followUp;
    }
}

}  // namespace
}  // namespace runtest
