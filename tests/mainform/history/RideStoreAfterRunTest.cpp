// A rider rides a workout on a simulated trainer with the settable clock, stops after 30 s
// and stores the ride through the Save Result prompt: the ride file, its TCX and its FIT
// export land in the rides folder, and the ride becomes the loaded ride.

#include <gtest/gtest.h>

#include <filesystem>

#include "mainform/history/RideStorage.h"
#include "tests/mainform/run/RunFixture.h"
#include "tests/ride/FitReader.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace runtest;
using mainform::Answer;
namespace fs = std::filesystem;

class StoreAfterRun : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        rides = (home.path() / "Rides").string() + "/";
        form->appPathRef = home.path().string() + "/";
        form->myFormatSettings = core::fileFormatSettings();
        control<ui::Edit>("eConfigMyTrainingsDirectory").text = rides;
        form->rideHistory.storage->listDrives = [] { return std::vector<std::string>{"/"}; };
        riders[0].name = "Anna";
    }
    void press(ui::Control* control) {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->enabled) << control->name;
        control->onClick(control);
    }
    testsupport::TempDir home;
    std::string rides;
};

TEST_F(StoreAfterRun, PlayRideStopAndSaveWritesTheRideAndItsExports) {
    auto exercise = workout({{{{600, 60}}}});
    exercise->name = "Sweet Spot";
    load(std::move(exercise));
    activate(1);
    run().c.cbConnectionsTrainer[0]->setChecked(true);
    riders[0].trainerDeviceID = ble::sim::kTrainerId;
    form->sensorIntake.trainer1BLEDevice.store(simRig().trainer(ble::sim::kTrainerId, TProvider::STANDARD));
    run().InitExercise();
    press(run().c.btPlay);
    auto ride = run().ride(1);
    ASSERT_NE(ride, nullptr);
    // 30 s with the power and cadence the sensor intake hands over each second.
    for (int s = 0; s < 30; ++s) {
        tick(1000);
        ride->addWatt(core::Clock::now(), 150, -1);
        ride->addRPM(core::Clock::now(), 88);
    }
    press(run().c.btStop);
    answer(Answer::Yes);
    ASSERT_TRUE(ride->isStopped);

    // The Save Result prompt stands over the pages.
    const std::string name = "Anna_" + form->rideHistory.storage->fileStamp() + "_Sweet_Spot_Training.pdzt";
    EXPECT_TRUE(control<ui::Control>("pSaveOpen").visible);
    EXPECT_EQ(control<ui::CornerButton>("btSaveOpenOK").text, "Save Result");
    EXPECT_EQ(control<ui::Label>("lSaveOpenInfo").text, "Save Training for Anna");
    EXPECT_EQ(control<ui::Edit>("eSaveOpenFilename").text, name);
    EXPECT_FALSE(form->TabControl->visible);
    EXPECT_FALSE(form->rideHistory.finishStoreTrainings);

    form->rideHistory.btSaveOpenOKClick(control<ui::Control>("btSaveOpenOK").parent());
    const std::string base = rides + name.substr(0, name.size() - 5);
    EXPECT_TRUE(fs::exists(base + ".pdzt"));
    EXPECT_TRUE(fs::exists(base + ".tcx"));
    const auto fit = fittest::readFit(fittest::readBytes(base + ".fit"));
    EXPECT_TRUE(fit.fileCrcOk);
    EXPECT_FALSE(control<ui::Control>("pSaveOpen").visible);
    EXPECT_TRUE(form->rideHistory.finishStoreTrainings);
    EXPECT_EQ(form->rideHistory.loadedTraining, ride);
    EXPECT_FALSE(form->inStoreProcess);

    TTraining back(base + ".pdzt");
    EXPECT_EQ(back.read(form->myFormatSettings, false, "", "", "", ""), "");
    EXPECT_EQ(back.exercise, "Sweet Spot");
    EXPECT_EQ(back.durationBrutto, ride->durationBrutto);
    EXPECT_EQ(back.durationNetto, ride->durationNetto);
    EXPECT_GT(back.durationNetto, 10000);
    // Stop pauses the ride while it asks: the question's time is not ridden.
    EXPECT_EQ(back.durationBrutto, 30000);
    EXPECT_EQ(back.durationNetto, 30000);
    form->rideHistory.loadedTraining.reset();
}

}  // namespace
