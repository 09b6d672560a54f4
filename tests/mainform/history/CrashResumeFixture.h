#pragma once
// Crash resume on the real main window: rides journalled while they ride, the window dropped
// without storing, and a new window with the same riders, active on the start page.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/FileUtilsPaths.h"
#include "mainform/history/CrashResume.h"
#include "ride/WorkoutInfo.h"
#include "tests/mainform/run/RunFixture.h"
#include "BuildPaths.h"

namespace runtest {

inline const std::string kPlan = std::string(PEDALZON_TEST_DATA) + "/run/run-plan.pdzx";
inline const std::string kSteady = std::string(PEDALZON_TEST_DATA) + "/run/run-steady.pdzx";

struct Position {
    std::int32_t seq = -1, loop = -1, leg = -1;
    double gone = -1;
};

class CrashResumeTest : public RunFixture {
protected:
    ui::CheckBox& startCheck(int rider) {
        return control<ui::CheckBox>(rider == 1 ? "iWizardRider1Check" : "iWizardRider2Check");
    }
    ui::TextControl& openLast() { return control<ui::TextControl>("btWizardOpenLast"); }
    std::string journalOf(int rider) { return ridesFolder.dir() + "rider-" + std::to_string(rider) + ".pdzt.tmp"; }

    // Rides the workout for the given seconds with rider 1 (and 2), a journal entry every
    // minute; returns the position of the last entry.
    Position rideAndCrash(const std::string& file, int seconds, bool both = false) {
        TExerciseList list(true);
        EXPECT_TRUE(list.read(file, "en", "", "", "", "", "All"));
        load(std::unique_ptr<TExercise>(list.extract(0)));
        activate(1);
        if (both) activate(2);
        start();
        for (int r = 1; r <= (both ? 2 : 1); ++r)
            EXPECT_TRUE(run().ride(r)->initCrashFile(true, false, ridesFolder.dir(), run().useOfGPXData,
                                                     run().getWorkoutInfo(), form->appPath, form->appPathRef, "", ""));
        run().doWriteCrashFile = true;
        for (int s = 1; s <= seconds; ++s) {
            tick(1000);
            if (s % 60 == 0) run().writeCrashFileEntry();
        }
        // The journal's last position entry (leg changes write one too).
        Position p;
        for (const std::string& line : TFileUtils::readFileUTF8(journalOf(1)))
            if (line.rfind("I|", 0) == 0) {
                TWorkoutInfo info;
                info.parseWorkoutInfoLine(line, core::fileFormatSettings());
                p = {info.curSeqNr, info.curLoopNr, info.curLegNr, info.exerciseDurationGonePlanned};
            }
        // The crash: the window goes without storing.
        release();
        form.reset();
        return p;
    }
    // The program started again: a new window with the same riders, active on the start page.
    void restart(bool both = false) {
        form = std::make_unique<TPedalzonF>();
        form->setClientSize(1280, 800);
        control<ui::Edit>("eConfigMyTrainingsDirectory").setText(ridesFolder.dir());
        run().rider1 = &riders[0];
        run().rider2 = &riders[1];
        run().ftp1 = run().ftp2 = 250;
        run().maxBPM1 = run().maxBPM2 = 190;
        startCheck(1).setChecked(true);
        activate(1);
        if (both) {
            startCheck(2).setChecked(true);
            activate(2);
        }
    }
    void rewriteLastPosition(const std::string& path, const std::string& position) {
        std::vector<std::string> lines = TFileUtils::readFileUTF8(path);
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->rfind("I|", 0) == 0) {
                *it = position;
                break;
            }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const std::string& l : lines) out << l << "\r\n";
    }

    Log log;
};

}  // namespace runtest
