// Downloaded ZWO texts on the real main window: naming with prefix and planned day, the
// file name in the own-workouts folder, the editor's name field, the media selector and
// the messages by call mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/PerformanceInfo.h"
#include "mainform/editor/WorkoutSave.h"
#include "model/Exercises.h"
#include "online/GroupSessionInfo.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// One line, as a platform sends it.
const std::string kTempo =
    "<workout_file><name>Tempo</name><sportType>bike</sportType><workout>"
    "<Warmup Duration=\"300\" PowerLow=\"0.4\" PowerHigh=\"0.7\"/>"
    "<SteadyState Duration=\"600\" Power=\"0.85\"/><SteadyState Duration=\"120\" Power=\"0.5\"/>"
    "</workout></workout_file>";

// ZWO text is imported straight through workoutImport on the main window. The import date is fixed
// so that names and file names are predictable. The media selector and the UI sleep are counted
// instead of run.
class ZwoTextTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->performanceInfo = std::make_unique<TPerformanceInfo>();
        form->gs = std::make_unique<TGroupSessionInfo>();
        form->appPathRef = root.dir();
        form->configList.storeStringValue("MyExerciseDirectory", root.file("my"));
        // The fixed date shows up as "2025-03-01" in workout names and as "20250301" in file
        // names.
        form->workoutImport.importExerciseDate = core::encodeDate(2025, 3, 1);
        form->workoutImport.showMediaSelector = [this] { ++selectors; };
        form->uiSleep = [this](std::int64_t ms) { slept += ms; };
    }

    int selectors = 0;
    std::int64_t slept = 0;
    testsupport::TempDir root{"pedalzon-zwotext"};
    testsupport::EnvVar home{"HOME", root.dir()};
};

TEST_F(ZwoTextTest, OneLineTextBecomesTheNamedEditorWorkout) {
    form->workoutLibrary.exercise = std::make_shared<TExercise>();
    TExercise& workout = *form->workoutLibrary.exercise;
    // A result of 0 means success. The prefix, the fixed date and the ZWO name join into the
    // workout name.
    ASSERT_EQ(form->workoutImport.importZwoXmlPretty(workout, "PU ", kTempo, false, true, 2, 250), 0);
    EXPECT_EQ(workout.name, "PU 2025-03-01 Tempo");
    // In the file name the spaces become underscores and the date loses its dashes, giving
    // PU_20250301_Tempo.
    EXPECT_EQ(workout.filename, root.file("my") + "/PU_20250301_Tempo.pdzx");
    EXPECT_EQ(workout.getLegCount(), 3);
    // The three steps last 300, 600 and 120 seconds, which adds up to 1020.
    EXPECT_EQ(workout.getDuration(), 1020);
    // The editor's name field changes because this workout is the library's current exercise.
    EXPECT_EQ(control<ui::Edit>("eEditorName").text, "PU 2025-03-01 Tempo");
    EXPECT_EQ(selectors, 1);
    EXPECT_EQ(slept, 1000);
    EXPECT_FALSE(std::filesystem::exists(workout.filename));  // the caller saves
}

TEST_F(ZwoTextTest, NamingAndMessagesByCase) {
    struct Case {
        const char* name;
        std::string text;
        bool editorWorkout;
        bool bulk;
        bool showMessages;
        int mode;
        int result;
        std::string workoutName;
        int selectors;
        bool shown;
    };
    const std::string broken = "<workout_file><name>Broken</name><workout>";
    const std::string noPower = "<workout_file><name>Flat</name><workout><SteadyState Duration=\"60\"/>"
                                "</workout></workout_file>";
    const std::vector<Case> cases = {
        {"workout of the day: named, nothing shown", kTempo, false, false, true, 2, 0, "AT 2025-03-01 Tempo", 0,
         false},
        {"bulk keeps the name and offers no selector", kTempo, true, true, true, 0, 0, "Tempo", 0, false},
        {"unloadable text shown below mode 2", broken, true, false, true, 1, -1, "", 0, true},
        {"unloadable text silent in mode 2", broken, false, false, true, 2, -1, "", 0, false},
        {"no power silent without showMessages", noPower, true, false, false, 0, -1, "", 0, false},
        {"no power shown in mode 0", noPower, true, false, true, 0, -1, "", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectors = 0;
        // Any message left by the previous case is drained, so each case sees only its own.
        form->questions.takeInfo();
        // The field starts as "before" so the check below can tell whether the import rewrote it.
        control<ui::Edit>("eEditorName").setText("before");
        form->workoutEditor.workoutSave->inTrainingPeaksBulk = c.bulk;
        // A fresh workout is used in every case. It becomes the library's current exercise only
        // when editorWorkout is true.
        auto own = std::make_shared<TExercise>();
        if (c.editorWorkout) form->workoutLibrary.exercise = own;
        else form->workoutLibrary.exercise.reset();
        EXPECT_EQ(form->workoutImport.importZwoXmlPretty(*own, "AT ", c.text, false, c.showMessages, c.mode, 250),
                  c.result);
        if (c.result == 0) {
            EXPECT_EQ(own->name, c.workoutName);
        }
        EXPECT_EQ(selectors, c.selectors);
        // The editor field changes only when the import succeeds and the imported workout is the
        // editor's own.
        EXPECT_EQ(control<ui::Edit>("eEditorName").text,
                  c.result == 0 && c.editorWorkout ? c.workoutName : std::string("before"));
        const auto info = form->questions.takeInfo();
        // Whether a message appears depends on showMessages and the mode. Broken text shows one in
        // mode 1 but not in mode 2. A missing power shows one in mode 0 only when showMessages is
        // true.
        EXPECT_EQ(static_cast<bool>(info), c.shown);
    }
    // The bulk flag lives on the shared save object and is cleared after the loop.
    form->workoutEditor.workoutSave->inTrainingPeaksBulk = false;
}

TEST_F(ZwoTextTest, LinesAreReadAsGiven) {
    // Laid out over several lines already: read as they are.
    std::vector<std::string> lines = {"<workout_file>", "<name>Tempo &amp; more</name>", "<workout>",
                                      "<SteadyState Duration=\"60\" Power=\"1.0\"/>", "</workout>",
                                      "</workout_file>"};
    TExercise workout;
    // Here the lines are imported as given, without the pretty step that the one-line texts go
    // through.
    ASSERT_EQ(form->workoutImport.importZwoText(workout, "TD ", lines, false, true, 3, 250), 0);
    // The entity &amp; is read back as a plain '&' in the name.
    EXPECT_EQ(workout.name, "TD 2025-03-01 Tempo & more");
    // The file name turns "Tempo & more" into "Tempo__more": the '&' is dropped and the two spaces
    // around it become underscores.
    EXPECT_EQ(workout.filename, root.file("my") + "/TD_20250301_Tempo__more.pdzx");
}

}  // namespace
