/*
 * Tests how the main window lists style files from a program folder and a program-data folder,
 * picks one by the stored "UIStyle" setting, makes it the window-wide style book and applies a
 * dark or light colour scheme to named controls. Each test gets its own temporary tree:
 * PEDALZON_RESOURCES points at its "app" folder, and every window gets its "data" folder as
 * appPathRef, so the two style folders stay apart. Log capture at info level lets a test read what
 * the style code reported. logTexts drains the captured lines, so each read sees only lines logged
 * since the one before. TearDown clears the current style book, so no test inherits another's.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <any>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/MyLog.h"
#include "mainform/shell/MainWindow.h"
#include "mainform/shell/PedalzonF.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"
#include "ui/Style.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;

namespace {

// Every window loads its form layout from the build's resource directory, not from the temporary
// tree; only style files come from the tree.
const std::string kFormFile = std::string(PEDALZON_RESOURCES_DIR) + "/forms/PedalzonF.json";

// A program folder and a program-data folder, each with a "styles" folder, and the
// main window reading its style files from them.
class Styles : public ::testing::Test {
protected:
    void SetUp() override {
        // The calling thread is attached as the UI thread before any window in the test is built.
        ui::App::instance().attachUiThread();
        // The process id plus the test's name keeps separate runs and separate tests in separate
        // trees, for example "pedalzon-styles-4242-ListsTheStyleFilesOfBothFolders".
        root_ = fs::temp_directory_path() / ("pedalzon-styles-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears a tree left behind by an earlier run that ended before its TearDown, so stale
        // style files cannot show up in the lists.
        fs::remove_all(root_);
        fs::create_directories(appStyles());
        fs::create_directories(refStyles());
        // The last argument 1 replaces any value the process inherited; the program folder is
        // root_/app, and appStyles() is its "styles" subfolder.
        setenv("PEDALZON_RESOURCES", (root_ / "app").c_str(), 1);
        // Info level 1 with memo capture keeps the style code's info lines for logTexts; the drain
        // drops whatever was logged before the test body.
        mlog::infoLevel = 1;
        mlog::memoCapture = true;
        mlog::drainMemoLines();
    }
    void TearDown() override {
        unsetenv("PEDALZON_RESOURCES");
        // Without this reset, a style book chosen in one test would still be current in the next.
        ui::StyleBook::setCurrent(nullptr);
        mlog::memoCapture = false;
        mlog::infoLevel = 0;
        mlog::drainMemoLines();
        fs::remove_all(root_);
    }

    // Both folders live under root_, so the remove_all in TearDown deletes every file a test
    // wrote.
    fs::path appStyles() const { return root_ / "app" / "styles"; }
    fs::path refStyles() const { return root_ / "data" / "styles"; }

    // Binary mode writes the text byte for byte, and an existing file is replaced, which lets one
    // folder be refilled between cases.
    static void write(const fs::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    // A style book without a name: it takes the file's name.
    static void writeStyle(const fs::path& folder, const std::string& fileName) {
        // Every style file gets this same content, "dark": true included, so any difference in
        // darkMode between cases comes from the chosen name, not from the file.
        write(folder / fileName,
              R"({"dark": true, "styles": {"labelstyle": {"text": {"fontColor": "#FF123456"}}}})");
    }

    // The optional setting is stored before initStyle runs, and the log is drained last, so lines
    // logged while the window was built never reach a test's checks.
    std::unique_ptr<TPedalzonF> window(std::optional<std::string> uiStyle = std::nullopt) {
        auto f = std::make_unique<TPedalzonF>(kFormFile);
        // The trailing separator is part of the value; refStyles() is the "styles" subfolder of
        // this folder.
        f->appPathRef = (root_ / "data").string() + "/";
        if (uiStyle) f->configList.storeStringValue("UIStyle", *uiStyle);
        mlog::drainMemoLines();
        return f;
    }
    static ui::ComboBox* styles(TPedalzonF& f) {
        // Callers dereference the result directly, so the form file must define cbConfigStyles as
        // a combo box.
        return dynamic_cast<ui::ComboBox*>(f.findChild("cbConfigStyles"));
    }
    // The texts of the log lines since the last call.
    static std::vector<std::string> logTexts() {
        std::vector<std::string> out;
        for (const std::string& line : mlog::drainMemoLines()) {
            // Cuts each line after " INFO " (six characters), so "x INFO Inited style" becomes
            // "Inited style"; a line without the marker is kept whole.
            const auto at = line.find(" INFO ");
            out.push_back(at == std::string::npos ? line : line.substr(at + 6));
        }
        return out;
    }
    // Needs an exact match of the whole text; a line that only contains the text does not count.
    static bool logged(const std::vector<std::string>& lines, const std::string& text) {
        for (const auto& l : lines)
            if (l == text) return true;
        return false;
    }
    static ui::Color fillOf(TPedalzonF& f, const std::string& name) {
        // Reads the colour of the fill brush of the named shape; the name must exist and be a
        // ui::Shape.
        return dynamic_cast<ui::Shape*>(f.findChild(name))->fill.color;
    }
    static ui::TextSettings& textOf(TPedalzonF& f, const std::string& name) {
        return dynamic_cast<ui::TextControl*>(f.findChild(name))->textSettings;
    }

    fs::path root_;
};

// Returns the displayed texts in list order, so an EXPECT_EQ also checks the order and that each
// name appears only once.
std::vector<std::string> itemTexts(const ui::ComboBox& box) {
    std::vector<std::string> out;
    for (const auto& i : box.items) out.push_back(i.text);
    return out;
}

}  // namespace

TEST_F(Styles, ListsTheStyleFilesOfBothFolders) {
    // Sport.STYLE checks that the extension is matched regardless of case; readme.txt and
    // Old.style.bak must be left out.
    writeStyle(appStyles(), "Dark.style");
    writeStyle(appStyles(), "Light.style");
    writeStyle(appStyles(), "Sport.STYLE");
    write(appStyles() / "readme.txt", "not a style");
    write(appStyles() / "Old.style.bak", "not a style");
    // Light.style exists in both folders, so only one entry may come of it.
    writeStyle(refStyles(), "Light.style");
    writeStyle(refStyles(), "Blue.style");
    const auto files = TPedalzonF::listStyleFiles(appStyles().string(), refStyles().string());
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.name);
    // The program folder's files come first, then only the data folder's files whose names are
    // new; the names drop the extension.
    EXPECT_EQ(names, (std::vector<std::string>{"Dark", "Light", "Sport", "Blue"}));
    // The program folder's file wins over the program-data folder's of the same name.
    EXPECT_EQ(files[1].path, (appStyles() / "Light.style").string());
    // Blue exists only in the data folder, so its path points there.
    EXPECT_EQ(files[3].path, (refStyles() / "Blue.style").string());

    // One folder given twice, or a missing one, adds nothing.
    EXPECT_EQ(TPedalzonF::listStyleFiles(appStyles().string(), appStyles().string()).size(), 3u);
    // A folder that does not exist adds nothing and raises no error; the program folder's three
    // files remain.
    EXPECT_EQ(TPedalzonF::listStyleFiles(appStyles().string(), (root_ / "gone").string()).size(), 3u);
    // An empty folder path contributes nothing; only the data folder's two files are listed.
    EXPECT_EQ(TPedalzonF::listStyleFiles("", refStyles().string()).size(), 2u);
}

TEST_F(Styles, ChoosesTheSettingAndItsScheme) {
    struct Case {
        const char* title;
        std::vector<std::string> appFiles;
        std::vector<std::string> refFiles;
        std::optional<std::string> setting;
        std::vector<std::string> items;
        int index;
        std::string used;
        bool dark;
        const char* logLine;
    };
    // Each case sets the files of both folders and the stored setting, then gives the expected
    // list, the selected index, the style in use, the scheme and one line that must appear in the
    // log.
    const Case cases[] = {
        {"duplicate listed once",
         {"Dark.style", "Light.style"},
         {"Light.style", "Blue.style"},
         std::nullopt,
         {"Dark", "Light", "Blue"},
         0,
         "Dark",
         true,
         "Inited style"},
        {"LIGHT is light",
         {"Dark.style", "LIGHT.style"},
         {},
         "LIGHT",
         {"Dark", "LIGHT"},
         1,
         "LIGHT",
         false,
         "Inited style"},
        {"Blue is dark", {}, {"Blue.style"}, "Blue", {"Blue"}, 0, "Blue", true, "Inited style"},
        {"unknown setting keeps item 0",
         {"Alpha.style", "Beta.style"},
         {},
         "UIStyle",
         {"Alpha", "Beta"},
         0,
         "Alpha",
         true,
         "Inited style"},
        {"the setting is case-sensitive",
         {"Light.style", "Night.style"},
         {},
         "night",
         {"Light", "Night"},
         0,
         "Light",
         false,
         "Inited style"},
        {"no style files", {}, {}, "Dark", {}, -1, "", false, "Init style: use default"},
    };
    // Both folders are rebuilt empty for every case, so no file from an earlier case ends up in a
    // later list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove_all(appStyles());
        fs::remove_all(refStyles());
        fs::create_directories(appStyles());
        fs::create_directories(refStyles());
        for (const auto& f : c.appFiles) writeStyle(appStyles(), f);
        for (const auto& f : c.refFiles) writeStyle(refStyles(), f);
        auto form = window(c.setting);
        // With true the combo is rebuilt from both folders before the choice is applied; the last
        // case shows that an empty list ends in "Init style: use default".
        form->initStyle(true);
        const auto lines = logTexts();
        ui::ComboBox* box = styles(*form);
        EXPECT_EQ(itemTexts(*box), c.items);
        // The setting is matched to an item text exactly: "UIStyle" and "night" match nothing, so
        // item 0 stays selected, and an empty list leaves -1.
        EXPECT_EQ(box->itemIndex(), c.index);
        EXPECT_EQ(form->getUsedStyle(), c.used);
        // Only the name decides the scheme: "Light" and "LIGHT" are light, while "Dark", "Blue"
        // and "Alpha" are dark, although every file says "dark": true.
        EXPECT_EQ(form->darkMode, c.dark);
        EXPECT_TRUE(logged(lines, c.logLine));
        // With no style file the scheme is light, so pWizard gets the light fill 0xFFE0E0E0.
        EXPECT_EQ(fillOf(*form, "pWizard"), c.dark ? 0xFF272727u : 0xFFE0E0E0u);
        EXPECT_EQ(form->bitmapSuffix, c.dark ? "_Dark" : "");
        // Only a chosen file becomes the current style book; with no list there is nothing to
        // check.
        if (!c.used.empty()) {
            // The chosen file is the style book of the whole window.
            ASSERT_NE(ui::StyleBook::current(), nullptr);
            EXPECT_EQ(ui::StyleBook::current()->name, c.used);
            // Each listed item carries its file path as a std::string; any_cast throws
            // std::bad_any_cast if it holds another type.
            const std::any& file = box->items[static_cast<std::size_t>(c.index)].object;
            ASSERT_TRUE(file.has_value());
            EXPECT_EQ(fs::path(std::any_cast<std::string>(file)).filename(), c.used + ".style");
        }
        // Reset inside the loop, so the next case cannot pass on a style book chosen by this one.
        ui::StyleBook::setCurrent(nullptr);
    }
}

TEST_F(Styles, PlaceholdersBeforeTheListAreNoStyles) {
    auto form = window();
    // The designed items carry no file: no style is in use before the list is built.
    ASSERT_GT(styles(*form)->count(), 0);
    // Before any selection the used style is empty; once an item is selected, its text is reported
    // whether or not it carries a file.
    EXPECT_EQ(form->getUsedStyle(), "");
    styles(*form)->setItemIndex(1);
    EXPECT_EQ(form->getUsedStyle(), styles(*form)->items[1].text);
}

TEST_F(Styles, FailuresKeepTheStyleAndStillApplyTheScheme) {
    // The file exists and is listed, but it is not valid JSON, so choosing it must fail while
    // parsing.
    write(appStyles() / "Broken.style", "{ not json");
    writeStyle(appStyles(), "Light.style");
    auto form = window("Broken");
    // A book marked with its own name shows whether a failed load replaced the current style book.
    auto marker = std::make_shared<ui::StyleBook>();
    marker->name = "marker";
    ui::StyleBook::setCurrent(marker);
    // The setting selects "Broken", the first item; the load fails, yet "Inited style" is still
    // logged.
    form->initStyle(true);
    auto lines = logTexts();
    ASSERT_FALSE(lines.empty());
    bool reported = false;
    // rfind at position 0 is a prefix test: only the start of the message is fixed, and the
    // backtick is part of the expected text.
    for (const auto& l : lines) reported = reported || l.rfind("Can`t init style: ", 0) == 0;
    EXPECT_TRUE(reported);
    EXPECT_TRUE(logged(lines, "Inited style"));
    EXPECT_EQ(ui::StyleBook::current()->name, "marker");
    // The scheme follows the chosen name even when the file could not be read, so "Broken" gives
    // the dark scheme.
    EXPECT_TRUE(form->darkMode);  // "Broken" is not "Light"
    EXPECT_EQ(fillOf(*form, "pWizard"), 0xFF272727u);

    // A listed file that is gone by the time it is chosen.
    fs::remove(appStyles() / "Light.style");
    ui::ComboBox* box = styles(*form);
    // With no handler, setItemIndex only moves the selection, so the initStyle(false) below is the
    // one attempt to load the file.
    box->onChange = nullptr;
    box->setItemIndex(1);
    // With false the list is not rebuilt, so the stale item and its path are still used.
    form->initStyle(false);
    lines = logTexts();
    // This message uses "´" where the parse failure uses "`"; both must match byte for byte.
    EXPECT_TRUE(logged(lines, "Can´t find style: " + (appStyles() / "Light.style").string()));
    // The name "Light" still switches the scheme to light, although the book stays "marker".
    EXPECT_FALSE(form->darkMode);
    EXPECT_EQ(ui::StyleBook::current()->name, "marker");
}

TEST_F(Styles, WithoutAChoiceTheStyleComboFallsBackToThePlatformDefault) {
    auto form = window();
    // With both folders empty, initStyle(true) lists nothing and selects nothing.
    form->initStyle(true);  // nothing to list
    ASSERT_TRUE(logged(logTexts(), "Init style: use default"));
    // A second call with no selection falls back by name to "Default" and installs the platform's
    // default style book.
    form->initStyle(false);
    const auto lines = logTexts();
    EXPECT_TRUE(logged(lines, "Init style: Default"));
    EXPECT_TRUE(logged(lines, "Inited style"));
    EXPECT_EQ(ui::StyleBook::current(), platformDefaultStyles());
}

TEST_F(Styles, TheStyleComboAppliesItsChoiceAtOnce) {
    writeStyle(appStyles(), "Dark.style");
    writeStyle(appStyles(), "Light.style");
    auto form = window();
    form->initStyle(true);
    ASSERT_TRUE(form->darkMode);
    // The combo's change handler installs the book, switches the scheme and stores the name under
    // "UIStyle" in one step.
    styles(*form)->setItemIndex(1);  // the user picks "Light"
    EXPECT_FALSE(form->darkMode);
    EXPECT_EQ(ui::StyleBook::current()->name, "Light");
    EXPECT_EQ(form->configList.getStringValue("UIStyle", ""), "Light");
    EXPECT_EQ(fillOf(*form, "pWizard"), 0xFFE0E0E0u);
}

// Checks the fixed colours that applyColorScheme gives each named control for dark and for light;
// no style file is involved.
TEST_F(Styles, SchemeColoursTheNamedControls) {
    auto form = window();
    struct Expect {
        const char* control;
        ui::Color dark;
        ui::Color light;
    };
    // Font colours set by the scheme.
    const Expect fonts[] = {
        {"lWizardExercises", 0xFFFFFFFF, 0xFF000000},
        {"lWizardOther1", 0xFFFFFFFF, 0xFF000000},
        {"lWizardCode", 0xFFFFFFFF, 0xFF000000},
        {"lWizardHelloActiveRider", 0xFFFFFFFF, 0xFFFFFFFF},
        {"lConnectionsFTP1", 0xFF969696, 0xFF0000FF},
        {"lConnectionsMaxBPM2", 0xFF969696, 0xFF0000FF},
        {"lEditorSeqLeg", 0xFFDF2D8E, 0xFF0000FF},
        {"sgExercisesGroup", 0xFFFFFFFF, 0xFFEA4FA3},
        {"btExerciseImport", 0xFFFFFFFF, 0xFFEA4FA3},
        {"cbConfigShowTime", 0xFFFFFFFF, 0xFF000000},
        {"cbConnectionsStravaX18", 0xFFFFFFFF, 0xFF000000},
        {"lResTimeLeg", 0xFFFFFFFF, 0xFF000000},
        {"lRider2Value4Lap", 0xFFFFFFFF, 0xFF000000},
        {"lNextWattLeg", 0xFFFFFFFF, 0xFF000000},
    };
    const Expect fills[] = {
        {"pWizard", 0xFF272727, 0xFFE0E0E0},          {"pMenu", 0xFF272727, 0xFFE0E0E0},
        {"pExercise", 0xFF272727, 0xFFE0E0E0},        {"pConnections", 0xFF272727, 0xFFE0E0E0},
        {"rRider2", 0xFF272727, 0xFFE0E0E0},          {"rRider1Setup", 0xFF404040, 0xFF404040},
        {"sgExercisesPanel", 0xFF313131, 0xFF313131}, {"rGroupSessionTime", 0xFF272727, 0xFFE0E0E0},
    };
    // Going back to dark after light checks that every dark value is set again, not merely left
    // over from the first pass.
    for (bool dark : {true, false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        form->applyColorScheme(dark);
        for (const auto& e : fonts)
            EXPECT_EQ(textOf(*form, e.control).fontColor, dark ? e.dark : e.light) << e.control;
        for (const auto& e : fills) EXPECT_EQ(fillOf(*form, e.control), dark ? e.dark : e.light) << e.control;
        // pageColor gets the same two values as the panel fills.
        EXPECT_EQ(form->pageColor, dark ? 0xFF272727u : 0xFFE0E0E0u);
        // The reference check box keeps its colour in the dark style and leaves it to the style in the light
        // one.
        auto* ref = dynamic_cast<ui::CheckBox*>(form->findChild("cbConfigMicroEnabled"));
        // The StyledFontColor bit is clear in dark, so the box keeps its own font colour, and set
        // in light, so the style decides it.
        EXPECT_EQ((ref->styledSettings & ui::StyledFontColor) != 0, !dark);
        auto* box = dynamic_cast<ui::CheckBox*>(form->findChild("cbConfigPhoneMode"));
        // cbConfigPhoneMode takes the reference box's styled settings exactly in both schemes.
        EXPECT_EQ(box->styledSettings, ref->styledSettings);
        EXPECT_EQ(dynamic_cast<ui::Grid*>(form->findChild("sgPlayList2"))->background.color,
                  dark ? 0xFF272727u : 0xFFFFFFFFu);
        EXPECT_EQ(form->gridAlternateColor, dark ? 0xFF343638u : 0xFFF0FFF0u);
        EXPECT_EQ(form->gridHeaderColor, dark ? 0xFF272727u : 0xFF41484Fu);
        EXPECT_EQ(form->gridSelectionColor, dark ? 0xFF41484Fu : 0xFFA0A0A0u);
        // These Bluetooth colours are atomics read with load(); the error colour is the same in
        // both schemes.
        EXPECT_EQ(bleConnectColor.load(), dark ? 0xFFADD8E6u : 0xFF008000u);
        EXPECT_EQ(bleConnectedColor.load(), dark ? 0xFF90EE90u : 0xFF006400u);
        EXPECT_EQ(bleErrorColor.load(), 0xFFA95DE4u);
        // The side menu's icons follow the style and keep the selected entry.
        auto* home = dynamic_cast<ui::Image*>(form->findChild("menuHomeImage"));
        auto* setup = dynamic_cast<ui::Image*>(form->findChild("menuSetupImage"));
        ASSERT_NE(home, nullptr);
        // Home stays the selected entry, so its icon keeps "Selected" in both schemes while Setup
        // gets the plain icon.
        EXPECT_EQ(home->bitmapName, dark ? "HomeSelectedDark" : "HomeSelectedLight");
        EXPECT_EQ(setup->bitmapName, dark ? "SetupDark" : "SetupLight");
    }
}
