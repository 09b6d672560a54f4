// The course step through the real service thread: the tick queues the step, the service
// thread runs it and the trainers' slope writes reach the simulated trainers; the start ramp
// continues on the tick.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "mainform/courses/Courses.h"
#include "tests/mainform/intake/IntakeRig.h"

using namespace intaketest;

namespace {

class CourseServiceThreadTest : public IntakeFixture {
protected:
    void SetUp() override {
        IntakeFixture::SetUp();
        bleServiceInterval = 5;
        simulator->setCommandLog([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            commands_.push_back(line);
        });
        ASSERT_NE(form->rideDisplay.c.btPause, nullptr);
        form->rideDisplay.c.btPause->enabled = true;
    }
    void TearDown() override {
        if (service) endServiceThread();
        bleServiceInterval = 50;
        IntakeFixture::TearDown();
    }
    // A trainer in the rider's slot, initialised in slope mode before the thread runs.
    std::shared_ptr<TBluetoothLETrainer> slopeTrainer(int rider, const std::string& id) {
        auto t = trainerIn(rider, id);
        EXPECT_TRUE(t->GetServiceAndCharacteristics());
        t->riderWeight = 750;
        t->init();
        for (int i = 0; i < 20 && queue->count() > 0; ++i) {
            service->drainQueue();
            simulator->flush();
        }
        t->inWattMode = false;
        return t;
    }
    // A course ridden by distance: 100 m per point at these gradients.
    void setCourse(const std::vector<double>& gradients) {
        auto ex = runtest::workout({{{{600, 0}}}});
        TSequence* seq = ex->sequenceList[0];
        seq->gpxList = std::make_unique<TGPXList>();
        for (double g : gradients) {
            auto* p = new TGPXData();
            p->dist = 100;
            p->sec = 20;
            p->gradient = g;
            seq->gpxList->add(p);
        }
        load(std::move(ex));
        Courses::publishCourseSeq(*form, form->workoutLibrary.exercise, seq);
        run().useOfGPXData = 1;
        run().curGpxData = 0;
        run().curGpxData2 = 0;
        run().curGpxGradient = -1000;
        run().curGPXZoomIndex = -1;
        // The pause check stays away.
        run().nextAutoPauseCheck = core::Clock::now() + 1;
    }
    std::shared_ptr<TTraining> ride(int rider) {
        auto r = recordedRide(rider, nullptr);
        r->gpxRatio = 100;
        return r;
    }
    // The grade commands of a trainer since the last call ("SIM Trainer: grade 2.5 %" → "2.5").
    std::vector<std::string> grades(const std::string& device) {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        const std::string head = device + ": grade ";
        for (const std::string& line : commands_)
            if (line.rfind(head, 0) == 0) out.push_back(line.substr(head.size(), line.size() - head.size() - 2));
        return out;
    }
    void clearCommands() {
        std::lock_guard lock(mutex_);
        commands_.clear();
    }
    // Waits, serving the simulator and this thread's queue, until the trainer applied n grades.
    bool waitForGrades(const std::string& device, std::size_t n) {
        for (int i = 0; i < 500; ++i) {
            simulator->flush();
            ui::App::instance().processMessages();
            if (grades(device).size() >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // One course step as the tick queues it, at the ridden distance d.
    void stepAt(std::shared_ptr<TTraining>& r, double d) {
        r->distanceInSeq = d;
        form->rideDisplay.courses->serveCourseStep();
    }
    // The service thread may wait for this thread: keep serving it while it ends.
    void endServiceThread() {
        std::atomic<bool> stopped{false};
        std::thread stopper([&] {
            service->terminate();
            stopped = true;
        });
        while (!stopped) {
            simulator->flush();
            ui::App::instance().processMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stopper.join();
    }
    const std::string kTrainer1 = "SIM Trainer";
    const std::string kTrainer2 = "SIM Trainer 2";

private:
    std::mutex mutex_;
    std::vector<std::string> commands_;
};

TEST_F(CourseServiceThreadTest, DistanceModeCourseWritesItsSlopeSequence) {
    auto trainer = slopeTrainer(1, sim::kTrainerId);
    auto r = ride(1);
    setCourse({1, 2.5, -1, 0, 1.5});
    clearCommands();
    service->startWork();
    std::size_t n = 0;
    for (double d : {50.0, 150.0, 250.0, 350.0, 450.0}) {
        stepAt(r, d);
        ASSERT_TRUE(waitForGrades(kTrainer1, ++n)) << "step at " << d;
    }
    // The same point again writes nothing.
    stepAt(r, 460);
    stepAt(r, 470);
    for (int i = 0; i < 20; ++i) {
        simulator->flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(grades(kTrainer1), (std::vector<std::string>{"1", "2.5", "-1", "0", "1.5"}));
    EXPECT_EQ(run().curResistance1, 15);
    EXPECT_EQ(trainer->currentResistance, 15);
}

TEST_F(CourseServiceThreadTest, StartRampAndSmallStepsOfTwoTrainers) {
    auto trainer1 = slopeTrainer(1, sim::kTrainerId);
    auto trainer2 = slopeTrainer(2, kTrainer2Id);
    auto r1 = ride(1);
    auto r2 = ride(2);
    setCourse({1, 6, 5, 0});
    clearCommands();
    service->startWork();
    // 0 → 1 %: at once.
    stepAt(r1, 50);
    ASSERT_TRUE(waitForGrades(kTrainer1, 1));
    ASSERT_TRUE(waitForGrades(kTrainer2, 1));
    EXPECT_EQ(grades(kTrainer1), std::vector<std::string>{"1"});
    // 1 → 6 %: a flat step of 2 %, then the tick's ramp of 2 % a second.
    clearCommands();
    stepAt(r1, 150);
    ASSERT_TRUE(waitForGrades(kTrainer1, 1));
    ASSERT_TRUE(waitForGrades(kTrainer2, 1));
    EXPECT_TRUE(run().startWithResistance);
    for (int s = 0; s < 4; ++s) {
        clock->advanceMs(1000);
        form->rideDisplay.stepStartRamp(core::Clock::now());
    }
    ASSERT_TRUE(waitForGrades(kTrainer1, 3));
    ASSERT_TRUE(waitForGrades(kTrainer2, 3));
    EXPECT_EQ(grades(kTrainer1), (std::vector<std::string>{"3", "5", "6"}));
    EXPECT_EQ(grades(kTrainer2), (std::vector<std::string>{"3", "5", "6"}));
    // Both reached the goal together: the ramp is over.
    EXPECT_FALSE(run().startWithResistance);
    EXPECT_EQ(run().nextResistance1, 60);
    EXPECT_EQ(run().nextResistance2, 60);
}

TEST_F(CourseServiceThreadTest, RampFromZeroToFiveByTwo) {
    auto trainer = slopeTrainer(1, sim::kTrainerId);
    auto r = ride(1);
    setCourse({0, 5});
    run().curGpxGradient = 0;
    run().curResistance1 = 0;
    clearCommands();
    service->startWork();
    stepAt(r, 150);
    ASSERT_TRUE(waitForGrades(kTrainer1, 1));
    for (int s = 0; s < 3; ++s) {
        clock->advanceMs(1000);
        form->rideDisplay.stepStartRamp(core::Clock::now());
    }
    ASSERT_TRUE(waitForGrades(kTrainer1, 3));
    EXPECT_EQ(grades(kTrainer1), (std::vector<std::string>{"2", "4", "5"}));
    EXPECT_FALSE(run().startWithResistance);
}

// The tick's ramp steps run while the service thread takes course steps for the same
// trainer: the two never write at once, and once the course stays on its last point the
// ramp ends at that point's slope.
TEST_F(CourseServiceThreadTest, RampStepsOnTheTickWhileCourseStepsArrive) {
    auto trainer = slopeTrainer(1, sim::kTrainerId);
    auto r = ride(1);
    setCourse({0, 6, -2, 8, 3, 9});
    clearCommands();
    service->startWork();
    for (double d : {50.0, 150.0, 250.0, 350.0, 450.0, 550.0}) {
        stepAt(r, d);
        for (int s = 0; s < 3; ++s) {
            clock->advanceMs(400);
            form->rideDisplay.stepStartRamp(core::Clock::now());
            simulator->flush();
        }
    }
    for (int s = 0; s < 200 && (run().startWithResistance || trainer->currentResistance != 90); ++s) {
        clock->advanceMs(1000);
        form->rideDisplay.stepStartRamp(core::Clock::now());
        simulator->flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(run().startWithResistance);
    EXPECT_EQ(run().curResistance1, 90);
    EXPECT_EQ(run().nextResistance1, 90);
    EXPECT_EQ(trainer->currentResistance, 90);
    // The last write reaches the trainer.
    for (int i = 0; i < 500 && (grades(kTrainer1).empty() || grades(kTrainer1).back() != "9"); ++i) {
        simulator->flush();
        ui::App::instance().processMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(grades(kTrainer1).empty());
    EXPECT_EQ(grades(kTrainer1).back(), "9");
}

}  // namespace
