// Saving the loaded ride again from the result page, releasing a loaded ride, and counting
// stored rides into the riders' yearly achievements.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/FormatSettings.h"
#include "mainform/history/RideStorage.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "ride/TrainingUpload.h"
#include "tests/mainform/run/RunFixture.h"
#include "tests/ride/FitRideBuilder.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace runtest {
namespace {

// Tests what happens after a ride is saved from the result page, when the loaded ride is released,
// and how a stored ride is counted into a rider's yearly achievements. SetUp gives the fixture a
// temporary home with a Rides folder, one drive, a fixed clock and one rider, Anna, in the form's
// rider list. It also swaps the rider-save and profile-send actions for counters. rideOf builds a
// finished bike ride for that rider. The tests then drive RideStorage and the form's ride history
// and check the files, flags and counters that result.
class RideResave : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        // The trailing slash matters because the tests build file paths as rides + base + suffix.
        rides = (home.path() / "Rides").string() + "/";
        form->appPathRef = home.path().string() + "/";
        form->myFormatSettings = core::fileFormatSettings();
        control<ui::Edit>("eConfigMyTrainingsDirectory").text = rides;
        // With a single drive listed, any drive lookup during a save sees only "/".
        storage().listDrives = [] { return std::vector<std::string>{"/"}; };
        // The fixed time appears as "_20250312_1804_" in the proposed file name and makes 2025 the
        // achievement year.
        clock->set(core::encodeDateTime(2025, 3, 12, 18, 4, 30, 0));
        riders[0].name = "Anna";
        riders[0].useTrainingDataPlatform = 1;
        riders[0].achievementList = std::make_unique<TRiderAchievementList>();
        form->riderList = std::make_unique<TRiderList>(false);
        form->riderList->add(&riders[0]);
        // These hooks only count calls, so the tests can check whether the rider was saved and the
        // profile was sent.
        form->connections.btConnectionsSaveClick = [this](ui::Control*) { ++riderSaves; };
        form->contentCloud.sendRiderXML = [this](ui::Control*) { ++profileSends; };
    }
    void TearDown() override {
        // The loaded ride and the rider list are released before the base teardown. The keyboard
        // modifiers are reset because the Ctrl case sets them on the global app instance.
        form->rideHistory.loadedTraining.reset();
        form->riderList.reset();
        ui::App::instance().setKeyboardModifiers(ui::ShiftState{});
        RunFixture::TearDown();
    }
    RideStorage& storage() { return *form->rideHistory.storage; }
    // Adds one 180 W, 7 m sample per whole second to a single lap. For example, 60000 ms gives 60
    // samples.
    std::shared_ptr<TTraining> rideOf(std::int64_t ms) {
        std::shared_ptr<TTraining> r = fitride::makeRide("BIKE");
        TLap& lap = fitride::addLap(*r, 0, ms);
        // The condition t + 1000 <= ms drops a trailing partial second, so 2500 ms gives only two
        // samples.
        for (std::int64_t t = 0; t + 1000 <= ms; t += 1000) {
            fitride::Entry e;
            e.start = static_cast<std::int32_t>(t);
            e.end = static_cast<std::int32_t>(t + 1000);
            e.watt = 180;
            e.distance = 7;
            fitride::addCounted(*r, lap, e);
        }
        r->durationBrutto = ms;
        r->durationNetto = ms;
        // Giving the ride Anna's riderID ties it to the rider set up in SetUp.
        r->riderID = riders[0].riderID;
        r->exercise = "Sweet Spot";
        r->isStarted = true;
        r->isStopped = true;
        r->lastTick = core::Clock::now();
        return r;
    }
    bool exists(const std::string& base, const char* suffix) { return fs::exists(rides + base + suffix); }
    // Only the export files are deleted. The .pdzt file stays, so a later save counts as a resave.
    void removeExports(const std::string& base) {
        fs::remove(rides + base + ".tcx");
        fs::remove(rides + base + ".fit");
    }

    testsupport::TempDir home;
    std::string rides;
    int riderSaves = 0;
    int profileSends = 0;
};

TEST_F(RideResave, DeclinedRideIsSavedLaterWithItsExportsOnceThenAloneUnlessCtrl) {
    auto ride = rideOf(60000);
    run().trainingRider1.store(ride);
    run().trainingRider1Set = true;
    // storeTraining opens the save prompt, and Cancel declines it, which leaves the ride loaded in
    // the history.
    form->rideHistory.storeTraining();
    form->findChild("btSaveOpenCancel")->onClick(nullptr);
    ASSERT_EQ(form->rideHistory.loadedTraining, ride);
    // The expected name joins the rider name, the clock's date and time, the exercise name with
    // its space turned into an underscore, and "Training".
    const std::string base = "Anna_20250312_1804_Sweet_Spot_Training";

    // Save proposes the declined prompt's name in the rides folder.
    storage().btTrainingsSaveClick(form->findChild("btTrainingsSave"));
    ASSERT_TRUE(control<ui::Control>("pSaveOpen").visible);
    EXPECT_EQ(control<ui::Edit>("eSaveOpenFilename").text, base + ".pdzt");
    EXPECT_EQ(form->rideHistory.saveOpenFollowUpOK, 21);
    // Confirming writes the ride together with its TCX and FIT exports, marks it stored, and
    // queues one upload.
    form->rideHistory.btSaveOpenOKClick(nullptr);
    for (const char* suffix : {".pdzt", ".tcx", ".fit"}) EXPECT_TRUE(exists(base, suffix)) << suffix;
    EXPECT_TRUE(ride->isStored);
    ASSERT_NE(form->trainingUploadList, nullptr);
    EXPECT_EQ(form->trainingUploadList->count(), 1);
    // After a save, the Save button shows the disabled state until something changes.
    EXPECT_FALSE(control<ui::Control>("btTrainingsSave").enabled);
    EXPECT_EQ(control<ui::Image>("iTrainingsSave").bitmapName, "SaveD");

    struct Case {
        const char* name;
        bool ctrl;
        bool exports;
    };
    for (const Case& c : {Case{"plain Save", false, false}, Case{"Ctrl+Save", true, true}}) {
        // The exports are removed before each case, so their presence afterwards shows whether
        // that save wrote them.
        removeExports(base);
        // Ctrl is read from the global keyboard modifiers, not from the click.
        ui::App::instance().setKeyboardModifiers(c.ctrl ? ui::CtrlKey : ui::ShiftState{});
        storage().btTrainingsSaveClick(form->findChild("btTrainingsSave"));
        EXPECT_FALSE(control<ui::Control>("pSaveOpen").visible) << c.name;
        EXPECT_TRUE(exists(base, ".pdzt")) << c.name;
        EXPECT_EQ(exists(base, ".tcx"), c.exports) << c.name;
        EXPECT_EQ(exists(base, ".fit"), c.exports) << c.name;
        // A resave, with or without exports, never queues a second upload.
        EXPECT_EQ(form->trainingUploadList->count(), 1) << c.name;
    }
}

TEST_F(RideResave, UploadButtonWritesTheDeclinedRideInPlaceWithoutThePanel) {
    auto ride = rideOf(60000);
    ride->filename = rides + "Anna-x-Training.pdzt";
    // The folder is created here because no earlier save did it.
    fs::create_directories(rides);
    form->rideHistory.loadedTraining = ride;
    // Using the upload button as the sender writes straight to the ride's own filename and skips
    // the panel.
    storage().btTrainingsSaveClick(form->findChild("btTrainingsUpload"));
    EXPECT_FALSE(control<ui::Control>("pSaveOpen").visible);
    for (const char* suffix : {".pdzt", ".tcx", ".fit"}) EXPECT_TRUE(exists("Anna-x-Training", suffix)) << suffix;
}

TEST_F(RideResave, ResultPageEditsGoIntoTheShownRide) {
    auto* bpm = &control<ui::Edit>("eTrainingsMaxBPM");
    auto* ftp = &control<ui::Edit>("eTrainingsFTP");
    struct Case {
        const char* bpm;
        const char* ftp;
        std::int32_t maxBPM;
        std::int32_t ftpValue;
        const char* log;  // the line for a pasted text that is no number, or ""
    };
    // The ride holds max BPM 190 and FTP 250 before each save.
    for (const Case& c : {Case{"182", "4:30", 182, 270, ""}, Case{"", "", -1, -1, ""}, Case{"175", "240", 175, 240, ""},
                          Case{"18x", "240", 190, 240, "max BPM \"18x\" is no number, kept 190"},
                          Case{"175", "4:3x", 175, 250, "FTP \"4:3x\" is no number, kept 250"},
                          Case{"175", "4:", 175, 250, "FTP \"4:\" is no number, kept 250"},
                          Case{"175", "two hundred", 175, 250, "FTP \"two hundred\" is no number, kept 250"}}) {
        // Each case gets its own capture, so a log line found here came from that case's save.
        // Example: the FTP text "4:30" is read as 4 × 60 + 30 = 270.
        testsupport::LogCapture log;
        auto ride = rideOf(60000);
        ride->filename = rides + "r.pdzt";
        ride->isStored = true;
        ride->maxBPM = 190;
        ride->ftp = 250;
        form->rideHistory.loadedTraining = ride;
        control<ui::Edit>("eTrainingsExercise").text = "Renamed";
        bpm->text = c.bpm;
        ftp->text = c.ftp;
        // The save reads the exercise, max BPM and FTP fields into the loaded ride. Empty fields
        // give -1, and text that is no number keeps the old value and logs a line.
        storage().btTrainingsSaveClick(nullptr);
        EXPECT_EQ(ride->exercise, "Renamed") << c.ftp;
        EXPECT_EQ(ride->maxBPM, c.maxBPM) << c.ftp;
        EXPECT_EQ(ride->ftp, c.ftpValue) << c.ftp;
        const std::string lines = log.text();
        // When a case expects no log line, the test checks that no "is no number" line appears at
        // all.
        if (*c.log)
            EXPECT_NE(lines.find(std::string("btTrainingsSaveClick: ") + c.log), std::string::npos) << lines;
        else
            EXPECT_EQ(lines.find("is no number"), std::string::npos) << lines;
    }
}

TEST_F(RideResave, ReleasingKeepsRidersRidesAndDropsRidesFromFiles) {
    auto own = rideOf(60000);
    // Rider 1's slot holds its own reference to this ride, so releasing the loaded ride must not
    // free it.
    run().trainingRider1.store(own);
    run().trainingRider1Set = true;
    std::weak_ptr<TTraining> fromFile;
    {
        // The file ride lives only in loadedTraining once this scope ends, so the weak_ptr shows
        // whether releasing freed it.
        auto file = rideOf(60000);
        fromFile = file;
        form->rideHistory.loadedTraining = file;
    }
    form->rideHistory.freeLoadTraining();
    EXPECT_EQ(form->rideHistory.loadedTraining, nullptr);
    EXPECT_TRUE(fromFile.expired());
    form->rideHistory.loadedTraining = own;
    form->rideHistory.freeLoadTraining();
    EXPECT_EQ(form->rideHistory.loadedTraining, nullptr);
    // The weak_ptr check above proves the file ride was freed. This count of 2 proves the rider's
    // ride survived.
    EXPECT_EQ(own.use_count(), 2);  // the test's and the rider's
}

TEST_F(RideResave, AchievementsOfAStoredRide) {
    struct Case {
        const char* name;
        double distance;
        const char* wattDevice;
        std::int64_t netMs;
        bool checkDistance;
        bool testMode;
        bool counted;
        std::int32_t seconds;
    };
    // The 0 m power-meter ride is skipped only when the distance is checked. A ride without a
    // power device is counted even at 0 m.
    const Case cases[] = {
        {"0 m with a power meter, checked", 0, "pm-1", 60000, true, false, false, 0},
        {"0 m with a power meter, unchecked", 0, "pm-1", 60000, false, false, true, 60},
        {"0 m without a power device", 0, "", 60000, true, false, true, 60},
        {"2 500 ms", 1234.5, "pm-1", 2500, true, false, true, 2},
        {"3 500 ms", 1235.5, "pm-1", 3500, true, false, true, 4},
        {"power test mode", 5000, "pm-1", 60000, false, true, false, 0},
    };
    for (const Case& c : cases) {
        // A fresh list and zeroed counters keep each case's effect separate from the others.
        riders[0].achievementList = std::make_unique<TRiderAchievementList>();
        riderSaves = 0;
        profileSends = 0;
        mainform::powerTestMode = c.testMode;
        TTraining ride(std::string("r.pdzt"));
        ride.distance = c.distance;
        ride.wattDeviceID = c.wattDevice;
        ride.durationNetto = c.netMs;
        // The last argument is true, so a counted ride saves the rider and sends the profile once.
        storage().addRideToAchievements(&riders[0], ride, c.checkDistance, true);
        // The mode is switched off straight after the call, so later cases and tests do not see
        // it.
        mainform::powerTestMode = false;
        if (!c.counted) {
            EXPECT_EQ(riders[0].achievementList->count(), 0) << c.name;
            EXPECT_EQ(riderSaves, 0) << c.name;
            EXPECT_EQ(profileSends, 0) << c.name;
            continue;
        }
        // A new record of the current year holding exactly this ride.
        ASSERT_EQ(riders[0].achievementList->count(), 1) << c.name;
        const TRiderAchievement& year = *riders[0].achievementList->items(0);
        EXPECT_EQ(year.year, 2025) << c.name;
        EXPECT_EQ(year.workouts, 1) << c.name;
        EXPECT_EQ(year.duration, c.seconds) << c.name;
        EXPECT_EQ(year.meter, static_cast<std::int32_t>(core::roundHalfEven(c.distance))) << c.name;
        EXPECT_EQ(riderSaves, 1) << c.name;
        EXPECT_EQ(profileSends, 1) << c.name;
    }
}

TEST_F(RideResave, AchievementsCountIntoTheYearOfTheStoringDay) {
    TTraining ride(std::string("r.pdzt"));
    ride.durationNetto = 60000;
    ride.distance = 100;
    // Both rides are stored just after midnight on the first day of 2026, so they count into 2026
    // and not into the previous year.
    clock->set(core::encodeDateTime(2026, 1, 1, 0, 0, 5, 0));
    // With the last argument false, nothing is sent, and the two rides add up to 2 workouts, 200 m
    // and 120 s.
    storage().addRideToAchievements(&riders[0], ride, false, false);
    clock->set(core::encodeDateTime(2026, 1, 1, 0, 1, 5, 0));
    storage().addRideToAchievements(&riders[0], ride, false, false);
    const TRiderAchievement* year = riders[0].achievementList->getRiderAchievement(2026);
    EXPECT_EQ(year->workouts, 2);
    EXPECT_EQ(year->meter, 200);
    EXPECT_EQ(year->duration, 120);
    EXPECT_EQ(profileSends, 0);
}

}  // namespace
}  // namespace runtest
