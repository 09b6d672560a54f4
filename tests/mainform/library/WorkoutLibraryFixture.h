#pragma once
// The real main window with a library of workouts: the bundled ones in the program folder,
// test workouts in the data and own-workouts folders.
#include <filesystem>
#include <string>
#include <vector>

#include "core/PerformanceInfo.h"
#include "online/GroupSessionInfo.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

class WorkoutLibraryTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->performanceInfo = std::make_unique<TPerformanceInfo>();
        form->gs = std::make_unique<TGroupSessionInfo>();
        for (const char* dir : {"app", "data"}) std::filesystem::create_directories(root.file(dir));
        // The program folder holds the bundled workouts, the data folder the downloaded ones.
        std::filesystem::copy(std::string(PEDALZON_TEST_DATA) + "/../../resources/exercises", root.file("app/exercises"),
                 std::filesystem::copy_options::recursive);
        const std::string library = std::string(PEDALZON_TEST_DATA) + "/workouts/library";
        std::filesystem::copy(library + "/downloads", root.file("data/downloads"), std::filesystem::copy_options::recursive);
        std::filesystem::copy(library + "/my", root.file("my"), std::filesystem::copy_options::recursive);
        form->appPath = root.file("app") + "/";
        form->programDataDirectory = root.file("data");
        form->appPathRef = root.file("data") + "/";
        form->configList.storeStringValue("MyExerciseDirectory", root.file("my"));
    }

    ui::Grid& grid() { return control<ui::Grid>("sgExercises"); }
    WorkoutLibrary& lib() { return form->workoutLibrary; }

    int rowOf(const std::string& name) {
        for (int r = 1; r < grid().rowCount(); ++r)
            if (grid().cellText(0, r) == name) return r;
        return -1;
    }

    std::vector<std::string> column(int col) {
        std::vector<std::string> out;
        for (int r = 1; r < grid().rowCount(); ++r) out.push_back(grid().cellText(col, r));
        return out;
    }

    void tick() { form->toolTimerTimer(nullptr); }

    testsupport::TempDir root{"pedalzon-library"};
    testsupport::EnvVar home{"HOME", root.dir()};
    // The workout the riding screen shows (its name in the editor field).
    std::string shown() { return control<ui::Edit>("eEditorName").text; }
};

