/*
 * Drives the main window's start sequence over the fixture's temporary folders and checks what it
 * leaves behind. Each test prepares the start result, often writes a settings file, builds the
 * form, then runs FormActivate, initTool, finishInit or one start helper. It checks the log,
 * pending questions and notices, control states and the files on disk. lineWith chains searches
 * forward so log lines must come in order. Looping tests drop the form and reset the app after
 * each case, so every initTool meets a fresh window. The time zone, UTC difference and program
 * folders outlive the form, so their tests put them back at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>

#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "mainform/shell/StatusForm.h"
#include "model/Rider.h"
#include "tests/mainform/shell/StartUpFixture.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;
using testsupport::EnvVar;
using testsupport::LogCapture;

namespace {

// Position of the first line holding `part` at or after `from`; npos when none.
std::size_t lineWith(const std::vector<std::string>& lines, const std::string& part, std::size_t from = 0) {
    // The search includes `from` itself, so when a chain passes the previous hit, one log line
    // holding two expected parts satisfies both.
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(part) != std::string::npos) return i;
    // Passing npos back in as `from` yields npos again, because the loop never runs; a failed link
    // in a chain makes the rest fail too.
    return std::string::npos;
}

// Reads a file as written by a save, so assertions see the disk and not the form's in-memory list.
TConfigList readSettings(const std::string& file) {
    TConfigList list;
    list.read(file);
    return list;
}

TEST_F(StartUpFixture, FirstStartRunsInOrderAsksForTheFolderAndSavesTheSettings) {
    // The first-start mark makes the start ask for the program-data folder, checked below.
    prepareStart(true);
    LogCapture log;
    TPedalzonF& f = makeForm();
    f.FormActivate();
    const std::vector<std::string> lines = log.lines();

    // Each search starts at the previous hit, so a listed line logged before its predecessor fails
    // the test.
    std::size_t at = 0;
    for (const char* expected : {"Started Pedalzon 2.3.48b", "Init-Tool", "Diff to Zulu-Time: ", "Tool initialised",
                                 "Initial FormActivate", "0 - Initialize Pedalzon", "100 - Initialized Pedalzon",
                                 "Finished FormActivate (0)", "Need to save config", "set doFinishInit"}) {
        at = lineWith(lines, expected, at);
        ASSERT_NE(at, std::string::npos) << expected;
    }
    EXPECT_TRUE(f.finishedFormActivated);
    EXPECT_TRUE(f.doFinishInit);
    EXPECT_TRUE(f.riderDisplayEnabled);
    EXPECT_TRUE(f.layout->visible);
    // The program-data question of the first start waits for the display step.
    const auto question = f.questions.takeQuestion();
    // Both answers carry the same follow-up value 15.
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->yes, 15);
    EXPECT_EQ(question->no, 15);
    // The question text holds the proposed data folder between bars.
    EXPECT_NE(question->text.find("|" + data + "|"), std::string::npos) << question->text;
    EXPECT_NE(f.getFormCaption().find("Choose program-directory"), std::string::npos);

    // The settings marked changed during the start are written, privately.
    struct stat st {};
    // The start itself saved the settings file; mode 0600 gives read and write to the owner only.
    ASSERT_EQ(::stat((data + "Pedalzon.pdzc").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    TConfigList saved = readSettings(data + "Pedalzon.pdzc");
    EXPECT_TRUE(saved.getBooleanValue("CDNMigrate1", false));
    EXPECT_EQ(saved.getIntValue("LastRatingQuestionEvents", -1), 1);
    // Both media renames found nothing to do on the fresh folders and are marked done.
    EXPECT_EQ(saved.getStringValue("FileMigration2210", ""), "true");
    EXPECT_EQ(saved.getStringValue("FileMigration2301", ""), "true");
    // Once everything marked was written, nothing is left to save and the button is off.
    EXPECT_FALSE(control<ui::Control>("btConfigSave").enabled);

    // A later activation does nothing.
    f.FormActivate();
    // lines() returns only what was logged since its previous call, so this sees just the second
    // activation.
    EXPECT_EQ(lineWith(log.lines(), "Init-Tool"), std::string::npos);
}

TEST_F(StartUpFixture, SecondStepFollowsOnTheNextTurnOfTheEventLoopOnce) {
    prepareStart();
    LogCapture log;
    TPedalzonF& f = makeForm();
    f.FormActivate();
    // Not within the first activation itself.
    const std::vector<std::string> activation = log.lines();
    // The first activation only sets the flag; the second step must not run inside it.
    EXPECT_NE(lineWith(activation, "set doFinishInit"), std::string::npos);
    EXPECT_EQ(lineWith(activation, "Start 2n Part of Init"), std::string::npos);
    EXPECT_TRUE(f.doFinishInit);
    // The next turn of the loop runs it, without waiting for the ride display tick.
    ui::App::instance().processMessages();
    EXPECT_FALSE(f.doFinishInit);
    const std::vector<std::string> next = log.lines();
    const std::size_t start = lineWith(next, "Start 2n Part of Init");
    ASSERT_NE(start, std::string::npos);
    EXPECT_NE(lineWith(next, "Finished 2n Part of Init", start), std::string::npos);
    EXPECT_TRUE(f.workoutLibrary.firstReadExercisesDone);
    // The ride display tick finds it done.
    f.rideDisplay.riderDisplayTimer(nullptr);
    // A later timer tick finds the flag cleared and does not start the step again.
    EXPECT_EQ(lineWith(log.lines(), "Start 2n Part of Init"), std::string::npos);
}

// The setting is compared case-sensitively: only "Top" and "Bottom" move the tabs, while "top",
// "bottom" and an empty value keep the designed position.
TEST_F(StartUpFixture, TabPositionActsOnlyForTopAndBottom) {
    const struct {
        const char* setting;
        ui::TabPosition designed;
        ui::TabPosition expected;
    } cases[] = {
        {"top", ui::TabPosition::Bottom, ui::TabPosition::Bottom},
        {"Top", ui::TabPosition::Bottom, ui::TabPosition::Top},
        {"Bottom", ui::TabPosition::Top, ui::TabPosition::Bottom},
        {"bottom", ui::TabPosition::Top, ui::TabPosition::Top},
        {"", ui::TabPosition::Bottom, ui::TabPosition::Bottom},
    };
    prepareStart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        writeSettings({{"TabPosition", c.setting}});
        TPedalzonF& f = makeForm();
        // The designed position is set opposite to the setting, so any change shows initTool
        // acted.
        f.TabControl->tabPosition = c.designed;
        f.initTool();
        EXPECT_EQ(f.TabControl->tabPosition, c.expected);
        // Drop the window and the app state so the next case starts again from a fresh form.
        form.reset();
        ui::App::instance().reset();
    }
}

TEST_F(StartUpFixture, SideMenuShowsItsPageAfterTheStartHidTheTabs) {
    prepareStart();
    TPedalzonF& f = makeForm();
    f.FormActivate();
    // After the start every tab is hidden, so the menus must make their pages visible themselves.
    for (int i = 0; i < f.TabControl->tabCount(); ++i) EXPECT_FALSE(f.TabControl->tab(i)->visible) << i;
    // A known rider: the profile page opens as a page, not as the first-profile input.
    if (!f.riderList) f.riderList = std::make_unique<TRiderList>();
    // A known rider means the profile menu opens as a page.
    f.riderList->add(new TRider());
    control<ui::Control>("lConnectionsInfo").visible = false;
    const struct {
        const char* menu;
        const char* tab;
    } cases[] = {{"menuSetup", "tiPreferences"}, {"menuProfile", "tiConnections"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        // Each menu shows the tab control, hides the wizard panel and makes its tab visible and
        // active.
        control<ui::Control>(c.menu).click();
        auto& tab = control<ui::TabItem>(c.tab);
        EXPECT_TRUE(f.TabControl->visible);
        EXPECT_FALSE(f.pWizard->visible);
        EXPECT_TRUE(tab.visible);
        EXPECT_EQ(f.TabControl->activeTab(), &tab);
    }
}

// The scale follows the work area's larger side divided by the system scale: 1920 at 1.5 is 1280
// logical and gives 90, like 1366 at 1.0.
TEST(StartUpScale, DefaultScaleFollowsTheLogicalSizeOfTheWorkArea) {
    const struct {
        float largerSide;
        float osScale;
        int expected;
    } cases[] = {
        {1366, 1.0f, 90}, {1920, 1.5f, 90}, {1152, 1.0f, 80}, {1024, 1.0f, 70},
        {799, 1.0f, 60},  {800, 1.0f, 70},  {2560, 1.0f, 100}, {1199.6f, 1.0f, 90},
    };
    // Thresholds in the cases: 799 gives 60 and 800 gives 70; 1024 gives 70; 1152 gives 80, yet
    // 1199.6 already gives 90; 2560 gives 100.
    for (const auto& c : cases)
        EXPECT_EQ(TPedalzonF::defaultDisplayScale(c.largerSide, c.osScale), c.expected)
            << c.largerSide << " at " << c.osScale;
}

// In POSIX TZ strings the offset is subtracted from local time: "XXX-2" runs two hours ahead of
// UTC, so UTC minus local is -120 minutes; "XXX5" runs five hours behind, giving 300.
TEST_F(StartUpFixture, DifferenceToUtcIsUtcMinusLocalTime) {
    const struct {
        const char* zone;
        int minutes;
    } cases[] = {{"XXX-2", -120}, {"XXX5", 300}, {"UTC0", 0}};
    prepareStart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        EnvVar zone("TZ", std::string(c.zone));
        // tzset makes the C library read the changed TZ before the start computes the difference.
        tzset();
        // A seed that no zone gives, so the check proves initTool recomputed the value.
        core::setZuluTimeDifference(12345);
        TPedalzonF& f = makeForm();
        f.initTool();
        EXPECT_EQ(core::zuluTimeDifference(), c.minutes);
        form.reset();
        ui::App::instance().reset();
    }
    // EnvVar has restored TZ by now; reload it and clear the global difference, which outlives the
    // form.
    tzset();
    core::setZuluTimeDifference(0);
}

// A damaged settings or riders file is kept under a name no save writes and replaced by
// its good backup, or left out; the window says once which file it was and where it is kept.
TEST_F(StartUpFixture, DamagedFilesAreKeptAsideAndNamedOnce) {
    // A good riders file serves both as valid content and as a backup.
    const std::string twoRiders = testsupport::readFile(std::string(PEDALZON_TEST_DATA) + "/riders/two-riders.pzcc");
    const struct {
        const char* name;
        const char* file;
        std::string text;
        std::optional<std::string> backup;
        const char* told;  // nullptr: nothing was damaged, nothing is told
        int riders;
    } cases[] = {
        {"riders, good", "Pedalzon.pzcc", twoRiders, std::nullopt, nullptr, 2},
        {"riders, not XML", "Pedalzon.pzcc", "this is not XML", std::nullopt, "no usable backup", 0},
        {"riders, a workout with a good backup", "Pedalzon.pzcc", "<Pedalzon><PedalzonExercise/></Pedalzon>",
         twoRiders, "restored from its backup", 2},
        {"settings, cut short", "Pedalzon.pdzc", "<Pedalzon><PedalzonConfig><ConfigEntry key=\"Lang", std::nullopt,
         "no usable backup", 0},
        {"settings, another root", "Pedalzon.pdzc", "<TrainingCenterDatabase/>", std::nullopt, "no usable backup", 0},
    };
    prepareStart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers of the previous case are removed so only this case's file and backup exist.
        for (const char* left : {"Pedalzon.pzcc", "Pedalzon.pzcc.bak", "Pedalzon.pzcc.crash", "Pedalzon.pdzc.crash"})
            fs::remove(data + left);
        const std::string file = data + c.file;
        testsupport::writeFile(file, c.text);
        // The backup sits beside the file under the ".bak" suffix.
        if (c.backup) testsupport::writeFile(file + ".bak", *c.backup);
        TPedalzonF& f = makeForm();
        f.initTool();
        if (c.told) {
            // Exactly one notice, even though the loader both set the file aside and replaced or
            // dropped it.
            EXPECT_EQ(f.questions.noticeCount(), 1);
            const auto notice = f.questions.takeNotice();
            ASSERT_TRUE(notice.has_value());
            // The notice names the damaged file between bars, the outcome and the ".crash" path
            // where it is kept.
            EXPECT_NE(notice->find("|" + file + "|"), std::string::npos) << *notice;
            EXPECT_NE(notice->find(c.told), std::string::npos) << *notice;
            EXPECT_NE(notice->find("|" + file + ".crash"), std::string::npos) << *notice;
            // The kept copy holds the damaged text unchanged.
            EXPECT_EQ(testsupport::readFile(file + ".crash"), c.text);
            // The file exists again only when its backup was copied back; otherwise it is left
            // out.
            EXPECT_EQ(fs::exists(file), c.backup.has_value());
        } else {
            EXPECT_EQ(f.questions.noticeCount(), 0);
            EXPECT_FALSE(fs::exists(file + ".crash"));
            // A good file is read in place, neither moved nor rewritten.
            EXPECT_EQ(testsupport::readFile(file), c.text);
        }
        // No info message comes with the notice.
        EXPECT_FALSE(f.questions.takeInfo().has_value());
        ASSERT_NE(f.riderList, nullptr);
        // Two riders when the file was good or restored, none when it was dropped or the damaged
        // file was the settings one.
        EXPECT_EQ(f.riderList->count(), c.riders);
        form.reset();
        ui::App::instance().reset();
    }
}

TEST_F(StartUpFixture, FirstPhoneModeStartStoresTheDisplayOptionsOnce) {
    const struct {
        const char* name;
        std::map<std::string, std::string> settings;
        bool marked;
    } cases[] = {
        {"first phone-mode start", {{"PhoneMode", "true"}}, true},
        {"later start", {{"PhoneMode", "true"}, {"PhoneModeNew", "true"}}, false},
        {"desktop", {}, false},
    };
    prepareStart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.settings);
        TPedalzonF& f = makeForm();
        f.initTool();
        // Settings file 1 is marked changed only on the first phone-mode start, which stores
        // PhoneModeNew so later starts skip this.
        EXPECT_EQ(f.configChanged.count(1), c.marked ? 1u : 0u);
        if (c.marked) {
            // That start turns the three display options off in the stored settings.
            EXPECT_TRUE(f.configList.getBooleanValue("PhoneModeNew", false));
            for (const char* key : {"ShowAllControls", "ShowVideos", "ShowEditor"})
                EXPECT_FALSE(f.configList.getBooleanValue(key, true)) << key;
        }
        // Phone mode follows the mere presence of the setting here.
        EXPECT_EQ(f.settingsHelp.isPhoneMode, c.settings.count("PhoneMode") > 0);
        // The check boxes follow "ShowVideos2" and "ShowEditor2".
        EXPECT_TRUE(control<ui::CheckBox>("cbConfigShowVideos").isChecked());
        EXPECT_TRUE(control<ui::CheckBox>("cbConfigShowEditor").isChecked());
        form.reset();
        ui::App::instance().reset();
    }
}

// The leg-end alarm and the course video's speed follow their settings; the run and the
// course step read these values where they are kept.
TEST_F(StartUpFixture, AlarmAndDynamicVideoComeFromTheSettings) {
    const struct {
        const char* name;
        std::map<std::string, std::string> settings;
        bool alarmOn;
        bool dynamicVideo;
    } cases[] = {
        {"defaults", {}, false, true},
        {"alarm on, fixed video speed", {{"AlarmOn", "true"}, {"DynamicVideo", "false"}}, true, false},
    };
    prepareStart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(c.settings);
        TPedalzonF& f = makeForm();
        f.initTool();
        // Without stored settings the alarm stays off and video speed is dynamic; stored values
        // override both.
        EXPECT_EQ(f.alarmOn, c.alarmOn);
        EXPECT_EQ(f.media.useDynamicVideoSpeed, c.dynamicVideo);
        form.reset();
        ui::App::instance().reset();
    }
}

// Downloads may write to the download devices' folders: the start registers them beside the
// program's own.
TEST_F(StartUpFixture, DownloadDevicesCountAsProgramFolders) {
    prepareStart();
    testsupport::TempDir stick("pdz-stick");
    // A download path on another device, given without a trailing slash.
    writeSettings({{"AltDownloadPath1", stick.dir() + "Pedalzon"}});
    TPedalzonF& f = makeForm();
    f.initTool();
    // The start stores the path with a trailing slash added.
    EXPECT_EQ(f.externalDevice1, stick.dir() + "Pedalzon/");
    // Paths under the device folder and under the data folder both count as program folders; a
    // sibling folder on the device does not.
    EXPECT_TRUE(TFileUtils::isInsideProgramFolders(stick.dir() + "Pedalzon/media/v.mp4"));
    EXPECT_TRUE(TFileUtils::isInsideProgramFolders(f.appPathRef + "downloads/x"));
    EXPECT_FALSE(TFileUtils::isInsideProgramFolders(stick.dir() + "other/x"));
    form.reset();
    ui::App::instance().reset();
    // The program-folder registry is global and outlives the form, so clear it for later tests.
    TFileUtils::setProgramFolders("", "");
}

TEST_F(StartUpFixture, LanguageFromTheSettingElseTheSystem) {
    const struct {
        std::optional<std::string> stored;
        const char* lang;
        const char* selected;
    } cases[] = {
        {std::nullopt, "de_DE.UTF-8", "DE"},
        {std::nullopt, "fr_FR.UTF-8", "EN"},
        {std::string("DE"), "en_GB.UTF-8", "DE"},
        {std::string("EN"), "de_AT.UTF-8", "EN"},
        {std::string("XX"), "de_DE.UTF-8", "EN"},  // no such item: English
    };
    prepareStart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        // Clearing LC_ALL and LC_MESSAGES leaves LANG to decide the system language.
        EnvVar all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt), lang("LANG", std::string(c.lang));
        std::map<std::string, std::string> settings;
        if (c.stored) settings["Language"] = *c.stored;
        writeSettings(settings);
        TPedalzonF& f = makeForm();
        int changes = 0;
        // Counting onChange shows the start selects the language without firing the change
        // handler.
        control<ui::ComboBox>("cbConfigLanguage").onChange = [&changes](ui::Control*) { ++changes; };
        f.FormActivate();
        // A stored setting wins over the system: stored "EN" beats a German locale. Without one,
        // German locales give DE and French falls back to EN; an unknown stored "XX" also gives
        // EN.
        EXPECT_EQ(control<ui::ComboBox>("cbConfigLanguage").selectedText(), c.selected);
        EXPECT_EQ(changes, 0);
        // The start's save rebuilds the settings: they hold the language chosen.
        EXPECT_EQ(f.configList.getStringValue("Language", "none"), c.selected);
        form.reset();
        ui::App::instance().reset();
    }
}

TEST_F(StartUpFixture, SecondStepBuildsTheLibraryBehindTheStatusDisplay) {
    const struct {
        const char* name;
        bool storeTokens;
        bool libraryThrows;
    } cases[] = {{"plain", false, false}, {"tokens from the cloud", true, false}, {"library fails", false, true}};
    prepareStart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPedalzonF& f = makeForm();
        LogCapture log;
        // The token option is set before finishInit, which reads cloud tokens only when it is
        // checked.
        control<ui::CheckBox>("cbConfigStoreTokens").setChecked(c.storeTokens);
        int tokenReads = 0;
        bool coveredWhileReading = false;
        // Both readers are replaced by probes that count calls and record the window's state.
        f.contentCloud.readCloudPlatformTokens = [&] { ++tokenReads; };
        f.workoutLibrary.readAllExercises = [&](TStatusF* status) {
            // During the library read, the status form must be passed in, the layout disabled and
            // the progress bar present.
            coveredWhileReading = status != nullptr && !f.layout->enabled && f.findChild("pbStatus") != nullptr;
            // The failing case throws from inside the read to test that finishInit recovers.
            if (c.libraryThrows) throw std::runtime_error("broken workout");
        };
        f.finishInit();
        const std::vector<std::string> lines = log.lines();
        EXPECT_TRUE(coveredWhileReading);
        EXPECT_EQ(tokenReads, c.storeTokens ? 1 : 0);
        // Even after a throw the first read counts as done, the window is enabled and the status
        // display removed.
        EXPECT_TRUE(f.workoutLibrary.firstReadExercisesDone);
        // The window takes input again and the status display is gone.
        EXPECT_TRUE(f.layout->enabled);
        EXPECT_EQ(f.findChild("pbStatus"), nullptr);
        // The progress lines at 0 and 100 percent must come between the start and finish lines.
        std::size_t at = lineWith(lines, "Start 2n Part of Init");
        for (const char* expected : {"0 - 0% Build Workout-List", "100 - 100% Build Workout-List",
                                     "Finished 2n Part of Init"}) {
            at = lineWith(lines, expected, at);
            EXPECT_NE(at, std::string::npos) << expected;
        }
        // The error line appears only when the library read threw.
        EXPECT_EQ(lineWith(lines, "finishInit error: broken workout") != std::string::npos, c.libraryThrows);
        form.reset();
    }
}

// The limit is 2,000,000,000 bytes: one byte less is deleted, exactly that size is kept, and an
// empty file is deleted.
TEST_F(StartUpFixture, CutShortCourseVideoIsDeleted) {
    const struct {
        std::uintmax_t size;
        bool deleted;
    } cases[] = {{1999999999ULL, true}, {2000000000ULL, false}, {0, true}};
    prepareStart();
    TPedalzonF& f = makeForm();
    const std::string video = data + "downloads/media/freeMedia/gpx/Climb/Teneriffa - El Teide.mp4";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        testsupport::writeFileMakingFolders(video, "");
        // The file is grown without data being written, so large sizes cost no disk space.
        fs::resize_file(video, c.size);  // sparse
        f.removeAbortedCourseVideo();
        EXPECT_EQ(fs::exists(video), !c.deleted);
        const auto info = f.questions.takeInfo();
        // An info message comes only with a deletion.
        ASSERT_EQ(info.has_value(), c.deleted);
        if (info) {
            EXPECT_NE(info->text.find("was aborted in the past"), std::string::npos);
        }
    }
    fs::remove(video);
    // With the file absent the check deletes nothing and tells nothing.
    f.removeAbortedCourseVideo();  // no file: nothing to tell
    EXPECT_FALSE(f.questions.takeInfo().has_value());
}

// The text is split on slashes and the first field skipped; the next three become test1 to test3,
// and the fifth is test4's number.
TEST_F(StartUpFixture, TestValuesFromTheSetting) {
    const struct {
        const char* text;
        bool t1, t2, t3;
        int t4;
    } cases[] = {
        {"", false, false, false, 5},
        {"x/true/false/TRUE/12", true, false, true, 12},
        {"x/True/yes/1/abc", true, false, false, 5},
        {"x/false/true", false, true, false, 5},
    };
    prepareStart();
    TPedalzonF& f = makeForm();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // test4 is reset before each parse so an unchanged value shows as 5.
        f.test4 = 5;
        f.initTestValues(c.text);
        EXPECT_EQ(f.test1, c.t1);
        EXPECT_EQ(f.test2, c.t2);
        EXPECT_EQ(f.test3, c.t3);
        EXPECT_EQ(f.test4, c.t4);
    }
}

// The dialogue returns whether it asked, leaves the follow-up answer value in the question, and
// keeps the background only while it is asking.
TEST_F(StartUpFixture, StartUpDialogueAsksPhoneModeThenTheFirstRider) {
    const struct {
        const char* name;
        int mode;
        bool phone;
        bool rider;
        bool asked;
        int followUp;  // 0: none pending
        bool backgroundAfter;
    } cases[] = {
        {"phone mode", 0, true, false, true, 99, true},
        {"phone mode skipped", 1, true, false, true, 16, true},
        {"no rider", 0, false, false, true, 16, true},
        {"rider known", 0, false, true, false, 0, false},
    };
    prepareStart();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPedalzonF& f = makeForm();
        f.riderList = std::make_unique<TRiderList>();
        if (c.rider) f.riderList->add(new TRider());
        f.settingsHelp.isPhoneMode = c.phone;
        // The background is shown first so the check can see whether the dialogue hid it.
        f.rBackground->visible = true;
        EXPECT_EQ(f.checkPhoneModeAndFirstRider(c.mode), c.asked);
        const auto question = f.questions.takeQuestion();
        EXPECT_EQ(question ? question->yes : 0, c.followUp);
        EXPECT_EQ(f.rBackground->visible, c.backgroundAfter);
        form.reset();
    }
}

TEST_F(StartUpFixture, SaveConfigWritesTheMarkedFiles) {
    prepareStart();
    TPedalzonF& f = makeForm();
    // Stored straight into the list, not into the key table that saves rebuild from.
    f.configList.storeStringValue("Theme", "Dark");
    f.lastRatingQuestionDate = static_cast<int>(core::encodeDate(2026, 2, 1));
    f.lastRatingQuestionEvents = 4;
    f.lastRatingQuestionAnswer = 2;
    f.doneFileMigration = true;

    // Before the first activation finished nothing is written.
    f.settingsHelp.configSaveEnabled(1);
    f.settingsHelp.configSaveEnabled(2);
    EXPECT_TRUE(control<ui::Control>("btConfigSave").enabled);
    f.settingsHelp.btConfigSaveClick(nullptr);
    EXPECT_FALSE(fs::exists(data + "Pedalzon.pdzc"));

    f.finishedFormActivated = true;
    control<ui::CheckBox>("cbConfigDeactivateLogging").setChecked(true);
    control<ui::ComboBox>("cbConfigLogging").setItemIndex(2);
    f.settingsHelp.btConfigSaveClick(nullptr);
    TConfigList saved = readSettings(data + "Pedalzon.pdzc");
    // The file is rebuilt from the key table: a key the table does not hold is gone.
    EXPECT_EQ(saved.getStringValue("Theme", ""), "");
    // The encoded date comes back as year-month-day text.
    EXPECT_EQ(saved.getStringValue("LastRatingQuestionDate", ""), "2026-02-01");
    EXPECT_EQ(saved.getIntValue("LastRatingQuestionEvents", 0), 4);
    EXPECT_EQ(saved.getIntValue("LastRatingQuestionAnswer", 0), 2);
    // doneFileMigration sets only the first of the two migration keys.
    EXPECT_TRUE(saved.getBooleanValue("FileMigration2210", false));
    EXPECT_FALSE(saved.getBooleanValue("FileMigration2301", true));
    TConfigList startConfig = readSettings(config + "Pedalzon.cfg");
    // The start configuration holds just three keys: the data folder, the logging choice and the
    // deactivate flag.
    EXPECT_EQ(startConfig.count(), 3);
    EXPECT_EQ(startConfig.getStringValue("ProgramDataDirectory", ""), data);
    EXPECT_EQ(startConfig.getStringValue("LoggingConfig", ""), "1020");
    EXPECT_TRUE(startConfig.getBooleanValue("DeactivateLogging", false));
    for (const std::string& file : {data + "Pedalzon.pdzc", config + "Pedalzon.cfg"}) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // Both files are written readable by the owner only.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
    // A finished save clears every mark and disables the button.
    EXPECT_TRUE(f.configChanged.empty());
    EXPECT_FALSE(control<ui::Control>("btConfigSave").enabled);

    // Only the settings file when only it is marked.
    fs::remove(config + "Pedalzon.cfg");
    // Marking only file 1 writes only the settings file; the removed start configuration stays
    // absent.
    f.settingsHelp.configSaveEnabled(1);
    f.settingsHelp.btConfigSaveClick(nullptr);
    EXPECT_FALSE(fs::exists(config + "Pedalzon.cfg"));
}

TEST_F(StartUpFixture, SaveConfigWaitsForAConcurrentSave) {
    prepareStart();
    TPedalzonF& f = makeForm();
    f.finishedFormActivated = true;
    f.settingsHelp.configSaveEnabled(1);
    LogCapture log;
    // The flag makes sure the other thread holds the save mutex before the click starts.
    std::atomic<bool> held{false};
    std::thread other([&] {
        std::lock_guard lock(f.configSaveMutex);
        held = true;
        // The mutex is held long enough for the click to find it taken and wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    while (!held) std::this_thread::yield();
    // The click blocks until the other thread releases the mutex, logs that it waited, then writes
    // the file.
    f.settingsHelp.btConfigSaveClick(nullptr);
    other.join();
    EXPECT_TRUE(log.contains("Wait for other save config"));
    EXPECT_TRUE(fs::exists(data + "Pedalzon.pdzc"));
}

TEST_F(StartUpFixture, SaveOpenSettingsSavesConnectionsBeforeTheSettings) {
    prepareStart();
    TPedalzonF& f = makeForm();
    std::vector<std::string> order;
    // Both save handlers are replaced by recorders so only call order is observed.
    f.connections.btConnectionsSaveClick = [&](ui::Control*) { order.push_back("connections"); };
    f.settingsHelp.btConfigSaveClick = [&](ui::Control*) {
        order.push_back("settings");
        return true;
    };
    const struct {
        bool connections, settings;
        std::vector<std::string> expected;
    } cases[] = {
        {true, true, {"connections", "settings"}},
        {false, true, {"settings"}},
        {true, false, {"connections"}},
        {false, false, {}},
    };
    for (const auto& c : cases) {
        order.clear();
        control<ui::Control>("btConnectionsSave").enabled = c.connections;
        control<ui::Control>("btConfigSave").enabled = c.settings;
        // Only sections whose save button is enabled are saved, connections before settings; with
        // none enabled nothing is called.
        f.settingsHelp.saveOpenSettings(nullptr);
        EXPECT_EQ(order, c.expected);
    }
}

}  // namespace
