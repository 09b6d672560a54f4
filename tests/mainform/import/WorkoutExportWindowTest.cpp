// The export button of the workout list's info rows on the real main window, and the pause,
// media selector and busy indicator after a platform workout import.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/PerformanceInfo.h"
#include "mainform/editor/WorkoutSave.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "online/GroupSessionInfo.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;

namespace {

// Every test runs on the real main window from ShellFormFixture. The window gets its performance
// and group session objects and a temporary app, data and own-workouts folder tree holding a copy
// of the bundled exercises. The save and open file dialogs are replaced by hooks that return
// answers the test sets.
class WorkoutExportWindowTest : public ShellFormFixture {
protected:
    // The base SetUp must run first, because every later step writes into the form it creates.
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->performanceInfo = std::make_unique<TPerformanceInfo>();
        form->gs = std::make_unique<TGroupSessionInfo>();
        // The recursive copy creates app/exercises itself, but its parent folder app has to exist
        // already.
        for (const char* dir : {"app", "data", "my"}) fs::create_directories(root.file(dir));
        fs::copy(std::string(PEDALZON_TEST_DATA) + "/../../resources/exercises", root.file("app/exercises"),
                 fs::copy_options::recursive);
        form->appPath = root.file("app") + "/";
        form->programDataDirectory = root.file("data");
        form->appPathRef = root.file("data") + "/";
        form->configList.storeStringValue("MyExerciseDirectory", root.file("my"));
        // The hook records the options of the last save dialog and how often it opened. It returns
        // saveAnswer, where nullopt acts as a cancelled dialog.
        ui::App::instance().hooks.saveDialog = [this](const ui::FileDialogOptions& o) {
            saveDialog = o;
            ++saveDialogs;
            return saveAnswer;
        };
        // It ignores the dialog options and hands back openAnswer as the chosen files, or nullopt
        // for a cancel.
        ui::App::instance().hooks.openDialog = [this](const ui::FileDialogOptions&) { return openAnswer; };
    }

    ui::Grid& grid() { return control<ui::Grid>("sgExercises"); }
    // The search starts at row 1, so row 0 is never matched. It returns -1 when no row's first
    // cell equals the name.
    int rowOf(const std::string& name) {
        for (int r = 1; r < grid().rowCount(); ++r)
            if (grid().cellText(0, r) == name) return r;
        return -1;
    }
    // Opens the info rows of a workout of the list.
    void openInfoRows(const std::string& name) {
        const int row = rowOf(name);
        ASSERT_NE(row, -1) << name;
        // The timer tick is run by hand after the click, so the info rows that the tests then
        // check are shown.
        grid().onCellClick(&grid(), 0, row);
        form->toolTimerTimer(nullptr);
    }

    // root is declared before home because members are built in declaration order, and home reads
    // root.dir(). Both exist before SetUp runs.
    testsupport::TempDir root{"pedalzon-export-window"};
    testsupport::EnvVar home{"HOME", root.dir()};
    std::optional<std::string> saveAnswer;
    std::optional<std::vector<std::string>> openAnswer;
    ui::FileDialogOptions saveDialog;
    int saveDialogs = 0;
};

TEST_F(WorkoutExportWindowTest, ExportButtonWritesTheRowsWorkout) {
    // The list is read from the copy under app/exercises, which is where "Ramp Test" comes from.
    form->workoutLibrary.readAllExercises(nullptr);
    openInfoRows("Ramp Test");
    ui::Control& zwo = control<ui::Control>("sgExercisesZWO");
    ASSERT_TRUE(zwo.visible);
    // tagString holds the key of the row the button belongs to. It is cleared at the end to show
    // the empty case.
    ASSERT_FALSE(zwo.tagString.empty());

    // Cancelled: nothing written, but the row's workout became the current one.
    zwo.click();
    // The dialog still opens once when it is cancelled.
    EXPECT_EQ(saveDialogs, 1);
    ASSERT_TRUE(form->workoutLibrary.exercise);
    EXPECT_EQ(form->workoutLibrary.exercise->name, "Ramp Test");
    // The kind of workout picks both the format and the title. A ratio workout goes out as zwo and
    // any other as erg.
    const bool ratio = form->workoutLibrary.exercise->isRatioExercise();
    const std::string ext = ratio ? ".zwo" : ".erg";
    EXPECT_EQ(saveDialog.title, ratio ? "Store the zwo-File" : "Store the erg-File");
    EXPECT_EQ(saveDialog.fileName.substr(saveDialog.fileName.size() - 4), ext);
    // HOME points at root, so the proposed folder is root/Downloads with a trailing slash.
    EXPECT_EQ(saveDialog.initialDir, root.file("Downloads") + "/");

    // Chosen: the file holds the export lines with their byte order mark and CR LF.
    saveAnswer = root.file("out/ramp" + ext);
    // The folder is made before the click, so the test does not depend on the export creating it.
    fs::create_directories(root.file("out"));
    zwo.click();
    const std::string text = testsupport::readFile(root.file("out/ramp" + ext));
    // rfind with position 0 only matches at the start, so this checks that the file begins with
    // the mark.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
    if (ratio)
        EXPECT_NE(text.find("<workout_file>\r\n"), std::string::npos) << text;
    else
        EXPECT_NE(text.find("[COURSE DATA]\r\n"), std::string::npos) << text;
    // A successful write shows no message.
    EXPECT_FALSE(form->questions.takeInfo());

    // A target that cannot be written shows the error with the path.
    saveAnswer = root.file("out");
    zwo.click();
    auto info = form->questions.takeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, mtError);
    EXPECT_NE(info->text.find(root.file("out")), std::string::npos) << info->text;

    // A button without a row key does nothing.
    const int before = saveDialogs;
    // With an empty key the click returns before any dialog, so the count stays the same.
    zwo.tagString.clear();
    zwo.click();
    EXPECT_EQ(saveDialogs, before);
}

TEST_F(WorkoutExportWindowTest, PlatformImportPausesBeforeTheMediaSelectorWhileBusy) {
    TRider rider;
    rider.typeStr = "Road";
    // The rider lives on the stack, so rider1 is set back to nullptr before the test ends.
    rider.checkForNewRiderDetails(0, 250, 0, 0);
    form->workoutRun.rider1 = &rider;
    std::vector<std::string> steps;
    // Each wait is logged with its length and whether the hourglass was on at that moment. This
    // captures that the pause happens while busy.
    form->uiSleep = [&](std::int64_t ms) {
        steps.push_back("wait " + std::to_string(ms) + (form->doShowHourGlass ? " busy" : ""));
    };
    form->workoutImport.showMediaSelector = [&] { steps.push_back("media selector"); };
    control<ui::Control>("btWizardGPXRead").visible = true;
    const std::string garmin = root.file("in/garmin.json");
    fs::create_directories(root.file("in"));
    // The import reads a copy inside the temporary folder, not the shared test data.
    fs::copy_file(std::string(PEDALZON_TEST_DATA) + "/workouts/json/garmin.json", garmin);
    openAnswer = std::vector<std::string>{garmin};
    control<ui::Control>("btExerciseImport").click();
    ASSERT_TRUE(form->workoutLibrary.exercise);
    EXPECT_GT(form->workoutLibrary.exercise->getLegCount(), 0);
    // A platform JSON import waits 1000 ms while busy, then offers the selector, and leaves the
    // hourglass off.
    EXPECT_EQ(steps, (std::vector<std::string>{"wait 1000 busy", "media selector"}));
    EXPECT_FALSE(form->doShowHourGlass);

    // A bulk download of planned workouts neither waits nor offers media.
    steps.clear();
    // The flag sits on the shared save object, so it is cleared again before the ERG case, which
    // needs normal behaviour.
    form->workoutEditor.workoutSave->inTrainingPeaksBulk = true;
    control<ui::Control>("btExerciseImport").click();
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(form->doShowHourGlass);
    form->workoutEditor.workoutSave->inTrainingPeaksBulk = false;

    // An ERG file offers the media selector at once.
    steps.clear();
    // root.write returns the path of the file it wrote, which becomes the dialog's answer.
    openAnswer = std::vector<std::string>{root.write("in/short.erg",
                                                     "[COURSE HEADER]\nMINUTES WATTS\n[END COURSE HEADER]\n"
                                                     "[COURSE DATA]\n0 100\n5 100\n[END COURSE DATA]\n")};
    control<ui::Control>("btExerciseImport").click();
    // No wait is logged for ERG: the selector comes straight away.
    EXPECT_EQ(steps, (std::vector<std::string>{"media selector"}));
    form->workoutRun.rider1 = nullptr;
}

TEST_F(WorkoutExportWindowTest, PlannedTrainingPeaksWorkoutTakesItsListedDescription) {
    TRider rider;
    rider.typeStr = "Road";
    rider.checkForNewRiderDetails(0, 250, 0, 0);
    form->workoutRun.rider1 = &rider;
    // The selector and the sleep are no-ops, so the import runs through without pausing.
    form->workoutImport.showMediaSelector = [] {};
    form->uiSleep = [](std::int64_t) {};
    // The ID matches the second entry of the list, not the first. This shows the description is
    // found by ID rather than by position.
    form->workoutImport.lastWorkoutImportID = "42";
    form->workoutImport.tpEntryList = std::make_shared<std::vector<TTrainingPeaksExercise>>(
        std::vector<TTrainingPeaksExercise>{{"41", "other"}, {"42", "Hold the tempo."}});
    // The JSON has one active step, which becomes the single leg checked below.
    openAnswer = std::vector<std::string>{root.write(
        "in/trainingpeaks.json",
        R"({"Title":"Tempo","Type":"Bike","Structure":[{"IntensityClass":"Active",)"
        R"("Length":{"Unit":"Second","Value":600},"IntensityTarget":{"Unit":"PercentOfFtp","Value":80}}]})")};
    control<ui::Control>("btExerciseImport").click();
    ASSERT_TRUE(form->workoutLibrary.exercise);
    EXPECT_EQ(form->workoutLibrary.exercise->getLegCount(), 1);
    EXPECT_EQ(form->workoutLibrary.exercise->description, "Hold the tempo.");
    form->workoutRun.rider1 = nullptr;
}

}  // namespace
