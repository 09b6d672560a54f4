// The import command on the real main window: the start page's question, the file dialog
// (faked), one file left open, several files stored and listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/PerformanceInfo.h"
#include "model/Exercises.h"
#include "online/GroupSessionInfo.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;

namespace {

// The trailing slash lets file names be appended directly.
const std::string kGc = std::string(PEDALZON_TEST_DATA) + "/workouts/import/goldencheetah/";

// The main window imports through a hooked open dialog. The hook records the dialog's options and
// count and returns chosen, with nullopt meaning a cancel. Workouts are stored in the my folder
// under the temporary root.
class WorkoutImportTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->performanceInfo = std::make_unique<TPerformanceInfo>();
        form->gs = std::make_unique<TGroupSessionInfo>();
        form->appPathRef = root.dir();
        form->configList.storeStringValue("MyExerciseDirectory", root.file("my"));
        ui::App::instance().hooks.openDialog = [this](const ui::FileDialogOptions& o) {
            dialog = o;
            ++dialogs;
            return chosen;
        };
    }

    std::optional<std::vector<std::string>> chosen;
    ui::FileDialogOptions dialog;
    int dialogs = 0;
    testsupport::TempDir root{"pedalzon-import"};
    // Declared after root, so root.dir() is already valid when HOME is set.
    testsupport::EnvVar home{"HOME", root.dir()};
};

TEST_F(WorkoutImportTest, StartPageAsksThenYesOpensTheDialogAndSeveralFilesAreStored) {
    control<ui::Control>("btWizardGPXRead").visible = false;
    // The start page's import button asks the question below first. No dialog has opened at this
    // point.
    control<ui::Control>("btWizardImportERG").click();
    auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text, "Would you to import a real course (GPX) or|a structured workout (ZWO/ERG/MRC)?");
    // Both answers carry the same follow-up code, so either one leads to the same next step.
    EXPECT_EQ(question->yes, 107);
    EXPECT_EQ(question->no, 107);
    EXPECT_EQ(dialogs, 0);

    // "0 x" has a non-numeric value and the END markers are missing, so this file must fail while
    // the other two succeed.
    const std::string broken = root.write("in/broken.erg", "[COURSE HEADER]\nMINUTES WATTS\n[COURSE DATA]\n0 x\n1 1\n");
    chosen = std::vector<std::string>{kGc + "WarmUp.erg", broken, kGc + "TRwithTextCues.mrc"};
    // The Yes answer is simulated by setting the follow-up code the question carried and calling
    // processAnswerYes directly.
    form->modalFollowUpYes = 107;
    form->processAnswerYes(nullptr);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(dialog.title, "Choose a erg/mrc/zwo/json-file");
    EXPECT_EQ(dialog.initialDir, root.file("my") + "/");
    EXPECT_TRUE(dialog.multiSelect);
    EXPECT_EQ(dialog.filters, (std::vector<std::string>{"ERG-Files (*.txt;*.erg;*.mrc;*.zwo;*.json)|*.txt;*.erg;*.mrc;*.zwo;*.json"}));

    // Each imported file is stored in the my folder as its file name plus ".pdzx". The broken file
    // leaves nothing behind.
    EXPECT_TRUE(fs::exists(root.file("my/WarmUp.erg.pdzx")));
    EXPECT_TRUE(fs::exists(root.file("my/TRwithTextCues.mrc.pdzx")));
    EXPECT_FALSE(fs::exists(root.file("my/broken.erg.pdzx")));
    auto info = form->questions.takeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->text,
              "Following workouts was imported:|260WFTPRider_WarmUp.erg (WarmUp.erg)|blah.mrc (TRwithTextCues.mrc)");
    // The stored workout reads back with its legs.
    TExerciseList list(true);
    // The stored file is read back as a list of exactly one workout to confirm what was written.
    ASSERT_TRUE(list.read(root.file("my/WarmUp.erg.pdzx"), "en", "", "", "", "", "All"));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list[0]->getLegCount(), 4);
    EXPECT_EQ(list[0]->getDuration(), 600);
}

TEST_F(WorkoutImportTest, OneFileStaysCurrentShownAndStoredInTheLibrary) {
    control<ui::Control>("btWizardGPXRead").visible = true;
    chosen = std::vector<std::string>{kGc + "TRwithTextCues.mrc"};
    // With a single file, the import keeps the workout current instead of listing it in an info
    // message.
    control<ui::Control>("btExerciseImport").click();
    // The one question: whether to fill the music playlist for the imported workout.
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    EXPECT_NE(question->text.find("auto-fill the Music-Playlist"), std::string::npos) << question->text;
    // Exactly one question is asked.
    EXPECT_FALSE(form->questions.takeQuestion());
    ASSERT_TRUE(form->workoutLibrary.exercise);
    EXPECT_EQ(form->workoutLibrary.exercise->name, "blah.mrc");
    EXPECT_EQ(form->workoutLibrary.exercise->getLegCount(), 9);
    // Even a single import is stored in the my folder under the source name plus ".pdzx".
    EXPECT_EQ(form->workoutLibrary.exercise->filename, root.file("my") + "/TRwithTextCues.mrc.pdzx");
    EXPECT_EQ(control<ui::ComboBox>("cbEditorMaxRatio").itemIndex(), 3);  // 200
    EXPECT_TRUE(fs::exists(root.file("my/TRwithTextCues.mrc.pdzx")));
    EXPECT_FALSE(form->questions.takeInfo());

    // Cancelling the dialog changes nothing.
    chosen = std::nullopt;
    control<ui::Control>("btExerciseImport").click();
    EXPECT_EQ(form->workoutLibrary.exercise->name, "blah.mrc");
}

TEST_F(WorkoutImportTest, ErrorsOfOneFile) {
    control<ui::Control>("btWizardGPXRead").visible = true;
    const std::string text = root.write("in/notes.txt", "hello\n");
    // A .txt file is accepted by the filter, but its content matches no known format.
    chosen = std::vector<std::string>{text};
    control<ui::Control>("btExerciseImport").click();
    auto info = form->questions.takeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->text, "Unknown Import-Format in " + text);
    EXPECT_EQ(info->type, mtError);

    // A running ride refuses the import before any dialog.
    control<ui::Control>("btStop").enabled = true;
    const int before = dialogs;
    control<ui::Control>("btExerciseImport").click();
    // The dialog count is unchanged, because the refusal happens before the open hook is reached.
    EXPECT_EQ(dialogs, before);
    info = form->questions.takeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->text, "Please stop the running trainings first");
}

}  // namespace
