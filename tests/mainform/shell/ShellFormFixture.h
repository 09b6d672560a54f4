#pragma once
// The main window, headless, from the program's form file; the UI thread is the test's.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "mainform/shell/PedalzonF.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"

class ShellFormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
        form = std::make_unique<TPedalzonF>();
        // The log's pending lines stay for the tests' log captures.
        form->rideDisplay.takeDebugMemoLines = nullptr;
        form->rideDisplay.takeConnectionsMemoLines = nullptr;
        form->setClientSize(1280, 800);
        // Rides keep their journals here, never in the working folder.
        if (auto* folder = form->findChildAs<ui::Edit>("eConfigMyTrainingsDirectory"))
            folder->setText(ridesFolder.dir());
    }
    void TearDown() override {
        form.reset();
        ui::App::instance().reset();
    }

    // The start page's workout of the day for rider 1 on its worker thread, its window steps
    // served until it ends.
    void readWorkoutOfTheDayAndWait(TRider* rider) {
        form->contentCloud.readWorkoutOfTheDay(true, rider);
        for (int i = 0; i < 20000 && form->contentCloud.workoutOfTheDayRunning(); ++i) {
            ui::App::instance().runSynchronized();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(form->contentCloud.workoutOfTheDayRunning());
        form->contentCloud.reapWorkoutOfTheDayThreads();
    }

    template <class T>
    T& control(const char* name) {
        T* c = form->findChildAs<T>(name);
        if (!c) throw std::runtime_error(std::string("no control ") + name);
        return *c;
    }

    // Names of the visible tabs in tab order, joined by ",".
    std::string visibleTabs() const {
        std::string out;
        for (int i = 0; i < form->TabControl->tabCount(); ++i) {
            const ui::TabItem* t = form->TabControl->tab(i);
            if (!t->visible) continue;
            if (!out.empty()) out += ",";
            out += t->name;
        }
        return out;
    }

    testsupport::TempDir ridesFolder{"pedalzon-rides"};
    std::unique_ptr<TPedalzonF> form;
};
