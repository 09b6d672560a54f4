/*
 * Tests cover choosing and changing the program data folder: how a chosen path becomes the folder,
 * when two paths count as one directory, what a change moves and asks, how copying or moving
 * transfers the remaining files, and the folder chooser with its empty-field reset. Each test
 * works below the fixture's temporary root, which holds its data/ and config/ folders. started()
 * builds an activated form and then clears the recorded config changes and every pending question,
 * so each test sees only what its own steps cause.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/ConfigUtils.h"
#include "core/FileUtilsPaths.h"
#include "core/StartUp.h"
#include "mainform/settings/SettingsSave.h"
#include "mainform/shell/ShellControls.h"
#include "tests/mainform/shell/StartUpFixture.h"

namespace fs = std::filesystem;
using testsupport::LogCapture;

namespace {

// Creates any missing parent folders first, then writes the text in binary mode.
void put(const std::string& file, const std::string& text) {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A mount point sits on another device than its parent; if either stat fails, the folder is not
// treated as one.
bool isMountPoint(const std::string& dir) {
    struct stat self {}, parent {};
    return ::stat(dir.c_str(), &self) == 0 && ::stat(fs::path(dir).parent_path().c_str(), &parent) == 0 &&
           self.st_dev != parent.st_dev;
}

class DataFolderTest : public StartUpFixture {
protected:
    // The test's temporary root, holding data/ and config/.
    std::string tmp() const { return fs::path(data).parent_path().parent_path().string() + "/"; }

    TPedalzonF& started() {
        // Start-up is prepared before the form is made and activated; clearing the changes and
        // draining the questions afterwards hides what start-up itself caused.
        prepareStart();
        TPedalzonF& f = makeForm();
        f.FormActivate();
        f.configChanged.clear();
        while (f.questions.takeQuestion()) {
        }
        return f;
    }
};

TEST_F(DataFolderTest, ChosenPathBecomesTheProgramDataFolder) {
    const std::string plain = data + "Training";
    // A drive root always gets Pedalzon/ appended. A plain folder is used as it is with a trailing
    // slash, but on a first start it also gets Pedalzon/, unless the name is like "MyPEDALZON",
    // which is kept as it is.
    const struct {
        std::string chosen;
        bool firstStart;
        std::string expected;
    } cases[] = {
        {"/", false, "/Pedalzon/"},
        {"/", true, "/Pedalzon/"},
        {plain, false, plain + "/"},
        {plain + "/", false, plain + "/"},
        {plain, true, plain + "/Pedalzon/"},
        {data + "MyPEDALZON", true, data + "MyPEDALZON/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mainform::settings::chosenProgramDataFolder(c.chosen, c.firstStart), c.expected) << c.chosen;

    // A mount point is a drive root too; a folder inside it is not.
    EXPECT_TRUE(core::StartUp::isDriveRoot("/"));
    EXPECT_FALSE(core::StartUp::isDriveRoot(data));
    // Each of these folders is checked only where it really is a mount point in the test
    // environment.
    for (const char* mount : {"/dev/shm", "/proc", "/sys"}) {
        if (!isMountPoint(mount)) continue;
        EXPECT_TRUE(core::StartUp::isDriveRoot(mount)) << mount;
        EXPECT_TRUE(core::StartUp::isDriveRoot(std::string(mount) + "/")) << mount;
        EXPECT_EQ(mainform::settings::chosenProgramDataFolder(mount, false), std::string(mount) + "/Pedalzon/");
    }
}

TEST_F(DataFolderTest, FoldersDifferUnlessTheyAreTheSameDirectory) {
    fs::create_directories(data + "Data");
    fs::create_directories(data + "data");
    fs::create_directory_symlink(data + "data", data + "link");
    // Names that differ only in letter case are different folders, a trailing slash is ignored,
    // and a symlink equals its target. Folders that do not exist are compared by their text.
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {data + "Data/", data + "data/", false},
        {data + "data", data + "data/", true},
        {data + "link/", data + "data/", true},
        {data + "missing/", data + "missing", true},
        {data + "missing/", data + "Missing/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(mainform::settings::sameFolder(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST_F(DataFolderTest, ChangeMovesTheSettingsAsksToCopyAndSavesTheNewFolder) {
    TPedalzonF& f = started();
    // "Data" beside "data" is another folder, though the names differ only in case.
    const std::string target = tmp() + "Data/";
    fs::create_directories(target);
    put(data + "Pedalzon.pdzc.bak", "backup");
    put(data + "downloads/Pedalzon.dlst.zip", "list");
    put(data + "logs/old/kept.txt", "old log");
    mainform::setTextOf(f.findChild("eConfigMyExerciseDirectory"), data + "myExercises/");
    const std::string outside = tmp() + "ownWorkouts/";
    fs::create_directories(outside);
    mainform::setTextOf(f.findChild("eConfigMyTrainingsDirectory"), outside);
    // The settings text is taken before the change, so the file in the new folder can be compared
    // with it byte for byte.
    const std::string settingsBefore = testsupport::readFile(data + "Pedalzon.pdzc");

    LogCapture log;
    f.settingsHelp.changeProgramDataDirectory(target);
    EXPECT_TRUE(log.contains("changeProgramDataDirectory from " + data + " to " + target + "."));
    EXPECT_EQ(f.appPathRef, target);
    EXPECT_EQ(mainform::textOf(f.findChild("eConfigProgramDataDirectory")), target);
    EXPECT_EQ(testsupport::readFile(target + "Pedalzon.pdzc"), settingsBefore);
    // The settings file is moved, not copied: it is gone from the old folder.
    EXPECT_FALSE(fs::exists(data + "Pedalzon.pdzc"));
    EXPECT_TRUE(fs::exists(target + "Pedalzon.pdzc.bak"));
    EXPECT_TRUE(fs::exists(target + "downloads/Pedalzon.dlst.zip"));
    // The emptied downloads folder is removed, while logs/ stays because a file is left below it.
    EXPECT_FALSE(fs::exists(data + "downloads"));
    // A file left below the old logs keeps that folder.
    EXPECT_EQ(testsupport::readFile(data + "logs/old/kept.txt"), "old log");
    // The exercise folder lay inside the old data folder and follows it, while the trainings
    // folder outside it stays unchanged.
    EXPECT_EQ(mainform::textOf(f.findChild("eConfigMyExerciseDirectory")), target + "myExercises/");
    EXPECT_EQ(mainform::textOf(f.findChild("eConfigMyTrainingsDirectory")), outside);
    TConfigList cfg;
    cfg.read(config + "Pedalzon.cfg");
    // The new folder is written to the config file in the config folder, not just kept in the
    // form.
    EXPECT_EQ(cfg.getStringValue("ProgramDataDirectory", ""), target);
    const auto question = f.questions.takeQuestion();
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->yes, 39);
    EXPECT_NE(question->text.find("Copy/Move all existing files"), std::string::npos);

    // The same folder again changes nothing and asks nothing.
    LogCapture again;
    // Changing to the folder already in use neither logs a change nor raises a question.
    f.settingsHelp.changeProgramDataDirectory(target);
    EXPECT_FALSE(again.contains("changeProgramDataDirectory from"));
    EXPECT_FALSE(f.questions.takeQuestion().has_value());
}

TEST_F(DataFolderTest, ANewFolderWithSettingsKeepsThemAndAsksToRestart) {
    TPedalzonF& f = started();
    const std::string target = tmp() + "other/";
    // The target already holds its own settings: they are kept as they are, and the old settings
    // file stays in the old folder.
    put(target + "Pedalzon.pdzc", "<Pedalzon><Entry key=\"Units\">1</Entry></Pedalzon>");
    const std::string theirs = testsupport::readFile(target + "Pedalzon.pdzc");
    f.emptyCfgListAtStart = true;
    f.settingsHelp.changeProgramDataDirectory(target);
    EXPECT_EQ(testsupport::readFile(target + "Pedalzon.pdzc"), theirs);
    EXPECT_TRUE(fs::exists(data + "Pedalzon.pdzc"));
    std::vector<int> asked;
    while (auto q = f.questions.takeQuestion()) asked.push_back(q->yes);
    EXPECT_NE(std::find(asked.begin(), asked.end(), 89), asked.end());
}

TEST_F(DataFolderTest, CopyAndMoveTransferTheRestWithoutOverwriting) {
    const struct {
        bool move;
    } cases[] = {{false}, {true}};
    // The same layout is tried once with copy and once with move, each with a new form and its own
    // source and target.
    for (const auto& c : cases) {
        TPedalzonF& f = started();
        const std::string source = tmp() + (c.move ? "srcMove/" : "srcCopy/");
        const std::string target = tmp() + (c.move ? "dstMove/" : "dstCopy/");
        fs::create_directories(target);
        // Of the top-level files, the .pzcc is transferred but not the .cfg or notes.txt, and
        // "other" is not one of the transferred folders; myExercises, myTrainings, logs and
        // downloads are transferred with all levels below them.
        put(source + "Pedalzon.pzcc", "riders");
        put(source + "Pedalzon.cfg", "cfg");
        put(source + "notes.txt", "notes");
        put(source + "other/skipped.txt", "not one of the folders");
        put(source + "myExercises/a/w1.pdzw", "w1");
        put(source + "myTrainings/r1.pdzt", "r1");
        put(source + "logs/x.log", "log");
        put(source + "downloads/d/e/f.bin", "deep");
        put(target + "notes.txt", "theirs");
        // A file where a folder must go: that one transfer fails, the others go on.
        put(target + "myTrainings", "in the way");
        // The modal result string gives the source folder; the form's data folder is set to the
        // target before transferring.
        f.questions.setModalResultString(source);
        f.programDataDirectory = target;
        LogCapture log;
        f.settingsHelp.moveProgramDataFiles(c.move);
        // Running it a second time must neither overwrite what the first run placed nor fail on
        // it.
        f.settingsHelp.moveProgramDataFiles(c.move);
        EXPECT_EQ(testsupport::readFile(target + "Pedalzon.pzcc"), "riders");
        EXPECT_FALSE(fs::exists(target + "Pedalzon.cfg"));
        EXPECT_EQ(testsupport::readFile(target + "notes.txt"), "theirs");
        EXPECT_FALSE(fs::exists(target + "other/skipped.txt"));
        EXPECT_EQ(testsupport::readFile(target + "myExercises/a/w1.pdzw"), "w1");
        EXPECT_EQ(testsupport::readFile(target + "downloads/d/e/f.bin"), "deep");
        EXPECT_EQ(testsupport::readFile(target + "logs/x.log"), "log");
        // Only the file blocked by "myTrainings" is logged as failed, and it stays in the source;
        // the exercise file leaves the source only when moving, and the .cfg always stays.
        EXPECT_TRUE(log.contains(std::string(c.move ? "Can´t move " : "Can´t copy ") + source + "myTrainings/r1.pdzt"));
        EXPECT_TRUE(fs::exists(source + "myTrainings/r1.pdzt"));
        EXPECT_EQ(fs::exists(source + "myExercises/a/w1.pdzw"), !c.move);
        EXPECT_TRUE(fs::exists(source + "Pedalzon.cfg"));
        EXPECT_EQ(mainform::textOf(f.findChild("lConfigCopyMove")), "");
        // Releasing the form lets started() build a fresh one for the next case.
        form.reset();
    }
}

TEST_F(DataFolderTest, ChooserCreatesTheFolderAndAnEmptyFieldIsRefilled) {
    TPedalzonF& f = started();
    const std::string chosen = tmp() + "chosen/deeper";
    // The dialog hook checks the title and answers with a nested folder that does not exist yet.
    ui::App::instance().hooks.folderDialog = [&](const ui::FileDialogOptions& options) -> std::optional<std::string> {
        EXPECT_EQ(options.title, "Choose a folder for the program to store all information");
        return chosen;
    };
    f.settingsHelp.btConfigProgramDataDirectoryClick(f.findChild("btConfigProgramDataDirectory"));
    EXPECT_TRUE(fs::is_directory(chosen));
    EXPECT_EQ(f.appPathRef, chosen + "/");
    EXPECT_EQ(mainform::textOf(f.findChild("eConfigProgramDataDirectory")), chosen + "/");

    auto& field = control<ui::Edit>("eConfigProgramDataDirectory");
    LogCapture log;
    field.setText("   ");
    // The change handler is called directly, guarded in case the field has none. Text of spaces
    // only counts as empty and is replaced with the folder in use.
    if (field.onChange) field.onChange(&field);
    EXPECT_TRUE(log.contains("Empty setting not allow programData-Directory, so reset to default"));
    EXPECT_EQ(field.text, chosen + "/");
}

}  // namespace
