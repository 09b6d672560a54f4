#pragma once
// The headless main window with a workout run: its own clock, workouts built leg by leg,
// two rider profiles, the program's log lines and, where a test needs one, simulated
// trainers and power meters on the Bluetooth LE simulator.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/MyLog.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/Rider.h"
#include "model/RiderDetails.h"
#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLEService.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/MyBluetoothManager.h"
#include "tests/mainform/run/RunSimRig.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/ride/RideLinksFake.h"
#include "tests/ride/WorkoutBuilder.h"

namespace runtest {

using ridetest::LegValues;

constexpr TDateTime kStart = 45000.5;

// The info and connection log lines while it lives.
class Log {
public:
    Log() {
        mlog::infoLevel = 2;
        mlog::connectionsInfoLevel = 2;
        mlog::memoCapture = true;
        mlog::connectionsMemoCapture = true;
        mlog::drainMemoLines();
        mlog::drainConnectionsMemoLines();
    }
    ~Log() {
        mlog::memoCapture = false;
        mlog::connectionsMemoCapture = false;
        mlog::infoLevel = 0;
        mlog::connectionsInfoLevel = 0;
        mlog::drainMemoLines();
        mlog::drainConnectionsMemoLines();
    }
    std::vector<std::string> lines() {
        for (auto& l : mlog::drainConnectionsMemoLines()) lines_.push_back(l);
        for (auto& l : mlog::drainMemoLines()) lines_.push_back(l);
        return lines_;
    }
    int count(const std::string& text) {
        const auto all = lines();
        return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        }));
    }
    bool has(const std::string& text) { return count(text) > 0; }
    void clear() {
        lines();
        lines_.clear();
    }

private:
    std::vector<std::string> lines_;
};

// A workout of these sequences (legs and loops).
struct Seq {
    std::vector<LegValues> legs;
    std::int32_t loops = 1;
};

inline std::unique_ptr<TExercise> workout(const std::vector<Seq>& sequences, bool ratio = true) {
    auto ex = std::make_unique<TExercise>();
    ex->name = "Test workout";
    ex->sportType = "Road";
    ex->ratioExercise = ratio;
    for (const Seq& s : sequences) ridetest::addSequence(*ex, s.legs, s.loops);
    return ex;
}

// A course of points of (metres, seconds), each at the given height.
inline std::unique_ptr<TGPXList> course(const std::vector<std::pair<double, double>>& points, double height = 0) {
    auto list = std::make_unique<TGPXList>();
    for (const auto& [dist, sec] : points) {
        auto* p = new TGPXData();
        p->dist = dist;
        p->sec = sec;
        p->height = height;
        list->add(p);
        list->dist += dist;
        list->duration += sec;
    }
    return list;
}

class RunFixture : public ShellFormFixture {
protected:
    // The pending question, answered.
    mainform::PendingQuestion answer(mainform::Answer answer) {
        auto question = form->questions.takeQuestion();
        EXPECT_TRUE(question.has_value());
        if (!question) return {};
        form->modalFollowUpYes = question->yes;
        form->modalFollowUpNo = question->no;
        if (answer == mainform::Answer::Yes) form->processAnswerYes(nullptr);
        if (answer == mainform::Answer::No) form->processAnswerNo(nullptr);
        if (answer == mainform::Answer::OK) form->processAnswerOK(nullptr);
        return *question;
    }
    void SetUp() override {
        clock = std::make_unique<core::FakeClock>(kStart);
        ShellFormFixture::SetUp();
        for (int i = 0; i < 2; ++i) {
            TRider& r = riders[i];
            r.riderID = "{rider-" + std::to_string(i + 1) + "}";
            r.name = "Rider " + std::to_string(i + 1);
            r.typeStr = "Road";
            r.riderDetailsList = std::make_unique<TRiderDetailsList>();
            r.checkForNewRiderDetails(190, 250, 750, 1800);
        }
        run().rider1 = &riders[0];
        run().rider2 = &riders[1];
        run().ftp1 = run().ftp2 = 250;
        run().maxBPM1 = run().maxBPM2 = 190;
    }
    void TearDown() override {
        release();
        ShellFormFixture::TearDown();
        rig.reset();
        clock.reset();
    }
    // Rides and device slots are let go before the devices' simulator.
    void release() {
        if (!form) return;
        for (auto* slot : {&form->sensorIntake.trainer1BLEDevice, &form->sensorIntake.trainer2BLEDevice})
            slot->store(nullptr);
        for (auto* slot : {&form->sensorIntake.power1BLEDevice, &form->sensorIntake.power2BLEDevice})
            slot->store(nullptr);
        run().trainingRider1Set = false;
        run().trainingRider2Set = false;
        run().trainingRider1.store(nullptr);
        run().trainingRider2.store(nullptr);
    }

    WorkoutRun& run() { return form->workoutRun; }
    SimRig& simRig() {
        if (!rig) rig = std::make_unique<SimRig>();
        return *rig;
    }
    TExercise& load(std::unique_ptr<TExercise> exercise) {
        run().ratioExercise = exercise->ratioExercise;
        // The run's pointers into the workout it replaces go with it.
        run().curSeq = nullptr;
        run().curLeg = nullptr;
        form->workoutLibrary.exercise = std::move(exercise);
        return *form->workoutLibrary.exercise;
    }
    void activate(int rider) { run().c.cbConnectionsRider[rider - 1]->setChecked(true); }
    // Loads the workout, creates the rides of the active riders, starts them and the clock.
    void start() {
        run().InitExercise();
        run().initTrainings(nullptr);
        const TDateTime now = core::Clock::now();
        for (int r = 1; r <= 2; ++r)
            if (auto ride = run().ride(r)) ride->start(now, false);
        if (run().c.btPause) run().c.btPause->enabled = true;
        run().lastStepTimer = now;
        run().form.exerciseTimerEnabled = true;
    }
    // One clock tick after ms milliseconds.
    void tick(std::int64_t ms) {
        clock->advanceMs(ms);
        run().timerTimer(nullptr);
    }
    // A ride of its own with a recording trainer, set as the rider's ride.
    std::shared_ptr<TTraining> recordedRide(int rider, std::shared_ptr<RecordingTrainer> trainer, bool started = true) {
        auto ride = std::make_shared<TTraining>("r", "Rider", "", "", "", "", "", 190, 250, 750, 1800, nullptr,
                                                true, nullptr);
        ride->trainerLink = std::move(trainer);
        if (started) ride->start(core::Clock::now(), false);
        (rider == 1 ? run().trainingRider1 : run().trainingRider2).store(ride);
        (rider == 1 ? run().trainingRider1Set : run().trainingRider2Set) = true;
        return ride;
    }

    TRider riders[2];
    std::unique_ptr<core::FakeClock> clock;
    std::unique_ptr<SimRig> rig;
};

}  // namespace runtest
