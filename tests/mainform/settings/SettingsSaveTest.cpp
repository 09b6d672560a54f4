/*
 * Covers the settings save from end to end, mostly on a window started for real on the fixture's
 * prepared folders. A save is requested by setting change bit 1 (the settings file under
 * appPathRef) or bit 2 (the start-up file under appPathRefInit) and then calling
 * btConfigSaveClick. The main test fills every kind of value, compares the written file byte for
 * byte with a golden file, then starts a second window and checks that the same values come back.
 * Other tests cover the key table's defaults, keys written only off their default, kept and
 * hand-set keys, scrambled keys, unwritable folders and the workout list filters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/ConfigUtils.h"
#include "core/Crypt.h"
#include "core/FileUtilsPaths.h"
#include "core/StringUtilsText.h"
#include "mainform/settings/SettingsSave.h"
#include "mainform/shell/ShellControls.h"
#include "tests/mainform/shell/StartUpFixture.h"
#include "BuildPaths.h"

namespace fs = std::filesystem;
using testsupport::LogCapture;

namespace {

// Returns only the permission bits, so 0600 compares directly; a file that stat cannot find gives
// 0, and the 0600 checks then fail instead of reading an unset struct.
unsigned modeOf(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// A fresh list read straight from disk, so the checks see what the save wrote rather than the
// form's in-memory configList.
TConfigList readList(const std::string& file) {
    TConfigList list;
    list.read(file);
    return list;
}

class SettingsSaveTest : public StartUpFixture {
protected:
    // The window after a real start on the prepared folders.
    TPedalzonF& started() {
        // prepareStart has to run before makeForm so the new window starts on the prepared
        // folders; FormActivate then runs the real start-up, which reads any settings file already
        // there. The fixture owns the form, and the main test resets it to start a second window.
        prepareStart();
        TPedalzonF& f = makeForm();
        f.FormActivate();
        return f;
    }

    // These helpers use the quiet setters, so filling the model runs no page handler and sets no
    // change bit before the save the test requests.
    void check(const char* name, bool on) { mainform::setCheckedQuietly(&control<ui::Control>(name), on); }
    void choose(const char* name, int index) { mainform::setItemIndexQuietly(&control<ui::Control>(name), index); }
    void text(const char* name, const std::string& value) { mainform::setTextOf(&control<ui::Control>(name), value); }

    // Every kind of value the save takes: controls, fields, kept values, lists and filters.
    void fillModel(TPedalzonF& f) {
        // Kept values and keys the save does not write.
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"NoMigrationToWorkoutVersion5", "true"}, {"HelpVersion", "7"}, {"InitBrowserFavorits", "true"},
                 {"AllowedForVideoChat", "false"}, {"TrainingLeftFold", "false"}, {"HideReconnectInfo", "true"},
                 {"GPXWorkoutName", "Alpine <loop>"}, {"GPXWorkoutSeq", "3"}, {"ExerciseName", "Hill & Valley"},
                 {"LastCloudKey", "0A0B0C"}, {"DownloadFilter", "2"}, {"DisplayTrainingInfo", "1|0|1"},
                 {"Theme", "Dark"}, {"TabPosition", "Top"}})
            f.configList.storeStringValue(key, value);
        // The GPX workout path lies under the data folder, so the golden file fixes how a path
        // inside that folder is written.
        f.configList.storeStringValue("GPXWorkout", data + "myExercises/Alpine.gpx");
        f.externalDevice1 = "/media/usb1/Pedalzon/";
        f.externalDevice2.clear();
        f.downloadDeviceE = 1;
        f.downloadDeviceM = 0;
        f.skipConfigureRiderQuestion = 2;
        f.activeEventInfo = "Winter Cup";
        f.syncRiderInfo = true;
        f.test1 = true;
        f.test2 = f.test3 = false;
        f.test4 = 50;
        f.displayedNewDownloadInfo = true;
        f.lastRiderWriteMonth = 11;
        f.alarmOn = true;
        f.showDownloadDetails = 10000;
        f.media.useDynamicVideoSpeed = false;
        f.cloudKey = "123456789";  // nine characters: the stored key stays
        f.adminKey = "admin";
        f.doneFileMigration = true;
        f.doneFileMigration2 = false;
        f.lastRatingQuestionDate = static_cast<int>(core::encodeDate(2026, 2, 1));
        f.lastRatingQuestionEvents = 3;
        f.lastRatingQuestionAnswer = 1;
        f.remoteOn = false;
        f.currentDisplay = 0;
        // Left at 0 on purpose: the box below is unchecked, and after the restart askForStop reads
        // 2, so that value can only come from the box through the save.
        f.workoutRun.askForStop = 0;

        choose("cbConfigVideoChecks", 1);
        choose("cbConfigBLEWait", 3);
        check("cbConfigTcxByMail", true);
        check("cbConfigAskForStop", false);
        check("cbConfigStoreTokens", false);
        check("cbConfigDisableEditorHeight", false);
        check("cbConfigSplitToDown", false);
        check("cbConfigShowTime", true);
        check("cbConfigVideoH265", f.defaultH265);
        check("cbConfigSmallUpdates", false);
        check("cbConfigShowAllControls", true);
        check("cbConfigShowVideos", false);
        check("cbConfigShowEditor", true);
        check("cbConfigLessButtonOnStartPage", true);
        check("cbWizardActiveAllFunctionalities", true);
        check("cbConfigActivateFullScreen", false);
        check("cbConfigOSFullscreen", false);
        check("cbConfigUseVulkan", f.defaultUseVulkan);
        check("cbConfigAutomatedSendLogs", true);
        check("cbConfigDownloadInThread", true);
        check("cbConfigAllowRemote", true);
        check("cbConfigDisablePreBLESearch", false);
        choose("cbConfigDownloadURL", 0);
        choose("cbConfigUnits", 1);
        check("cbConfigMicroEnabled", false);
        check("cbConfigSlowHardware", false);
        check("cbConfigVideoHardwareAccelerated", true);
        check("cbConfigTrainingDisplay", true);
        check("cbConfigDeactivateNewAutoPause", true);
        // Follows isPhoneMode, so this box's state matches whichever mode the started window is
        // in.
        check("cbConfigShowCompressedView", f.settingsHelp.isPhoneMode);
        control<ui::TrackBar>("tbConfigScale").setValue(90);
        choose("cbConfigWidthFix", 2);
        choose("cbConfigVideoPlayer", 1);
        check("cbConfigVideoFullscreenWithOverlay", false);
        // Re-enabled by hand: the page disables the overlay box when a player without overlays is
        // chosen, and its enabled state may matter to what is saved.
        control<ui::Control>("cbConfigVideoFullscreenWithOverlay").enabled = true;
        check("cbConfigUseFFMPEGAudioPlayer", f.useFFMPEGAudioPlayerStandardVal);
        fs::create_directories(data + "myExercises");
        // The workout file is actually written, so the exercise file field names a file that
        // exists when the save and the second start read it.
        TFileUtils::writeFile(data + "myExercises/Hill.pdzw", "workout");
        text("eConfigExerciseFile", data + "myExercises/Hill.pdzw");
        text("eConfigMyExerciseDirectory", data + "myExercises/");
        text("eConfigMyMediaDirectory", "/srv/music/");
        text("eConfigMyTrainingsDirectory", data + "myTrainings/");
        auto& language = control<ui::ComboBox>("cbConfigLanguage");
        // Looked up with indexOf, so the chosen language does not depend on the order of the
        // combo's items.
        choose("cbConfigLanguage", language.indexOf("EN"));
        text("eConfigGMapsKey", "osm");
        text("eConfigHttpProxy", "proxy.example:3128");
        choose("cbConfigBrowser", 1);
        check("cbConfigDisplayMediaInfo", true);
        check("cbConfigPhoneMode", false);
        // The comma operator empties the styles list and deselects it in one statement, and only
        // if that combo exists in this window.
        if (auto* styles = f.findChildAs<ui::ComboBox>("cbConfigStyles")) styles->items.clear(), choose("cbConfigStyles", -1);

        // Favourites with a repeated address, history with one equal to a favourite.
        auto& favourites = control<ui::Grid>("sgBrowserFavorits");
        const char* urls[] = {"https://a.example/", "https://b.example/?x=1&y=2", "https://a.example/",
                              "https://c.example/"};
        // The rows are counted after fixedRows, so the four addresses go into data rows; the first
        // and third are equal on purpose.
        favourites.setRowCount(favourites.fixedRows + 4);
        for (int i = 0; i < 4; ++i) favourites.cell(0, favourites.fixedRows + i).text = urls[i];
        f.settingsHelp.browserUrlHistory = {"https://h1.example/", "https://c.example/", "https://h3.example/"};

        // Workout list: "1:Free" left out, the duration and type buttons pressed.
        auto& grid = control<ui::Grid>("sgExercises");
        // Each condition pairs a column number with a text; the comment above says the save leaves
        // "1:Free" out.
        grid.filter = {{1, "Free"}, {3, "<=1:00:00"}, {6, "Hill*"}};
        // Every filter button gets the first colour, then the four listed below get the second;
        // the save reads that second colour as pressed.
        for (const char* name : {"btExercisesAllMin", "btExercises45min", "btExercises60min", "btExercises80min",
                                 "btExercises100min", "btExercises120min", "btExercisesWithAll", "btExercisesWithVideo",
                                 "btExercisesWithMusic", "btExercisesAll", "btExercisesOpenMy", "btExercisesOpenFTP",
                                 "btExercisesOpenSimple", "btExercisesOpenStruct", "btExercisesOpenGPX",
                                 "btExercisesOpenWeek", "btExercisesOpenRace"})
            control<ui::TextControl>(name).textSettings.fontColor = 0xFFFFFFFF;
        for (const char* name : {"btExercises60min", "btExercisesWithVideo", "btExercisesWithMusic", "btExercisesOpenGPX"})
            control<ui::TextControl>(name).textSettings.fontColor = 0xFF000000;
    }
};

TEST_F(SettingsSaveTest, FilledModelSavesTheGoldenFileAndTheStartReadsItBack) {
    TPedalzonF& f = started();
    fillModel(f);
    // Bit 1 alone requests the settings file. The click returns an optional that holds true after
    // a successful save.
    f.settingsHelp.configSaveEnabled(1);
    EXPECT_EQ(f.settingsHelp.btConfigSaveClick(nullptr), std::optional<bool>(true));
    const std::string saved = data + "Pedalzon.pdzc";
    const std::string golden = std::string(PEDALZON_TEST_DATA) + "/config/save-golden.pdzc";
    EXPECT_EQ(testsupport::readFile(saved), testsupport::readFile(golden));
    // A differing file stays beside the build for a look.
    if (testsupport::readFile(saved) != testsupport::readFile(golden))
        fs::copy_file(saved, std::string(PEDALZON_BINARY_DIR) + "/save-golden.actual.pdzc",
                      fs::copy_options::overwrite_existing);
    // The file has to be readable only by its owner, and a successful save clears every change
    // bit.
    EXPECT_EQ(modeOf(saved), 0600u);
    EXPECT_TRUE(f.configChanged.empty());

    // A second save keeps the first file as ".bak".
    f.settingsHelp.configSaveEnabled(1);
    // The content is unchanged, so the ".bak" kept from the first file equals the new one byte for
    // byte and also carries mode 0600.
    f.settingsHelp.btConfigSaveClick(nullptr);
    EXPECT_EQ(testsupport::readFile(saved + ".bak"), testsupport::readFile(saved));
    EXPECT_EQ(modeOf(saved + ".bak"), 0600u);

    // The real start-up puts the values back into the same controls and fields.
    const char* boxes[] = {"cbConfigTcxByMail", "cbConfigAskForStop", "cbConfigShowTime", "cbConfigSmallUpdates",
                           "cbConfigShowVideos", "cbConfigShowEditor", "cbWizardActiveAllFunctionalities",
                           "cbConfigDeactivateNewAutoPause", "cbConfigVideoFullscreenWithOverlay",
                           "cbConfigAllowRemote", "cbConfigLessButtonOnStartPage"};
    const char* combos[] = {"cbConfigVideoChecks", "cbConfigBLEWait", "cbConfigUnits", "cbConfigWidthFix",
                            "cbConfigVideoPlayer", "cbConfigLanguage", "cbConfigBrowser"};
    const char* edits[] = {"eConfigGMapsKey", "eConfigHttpProxy", "eConfigMyExerciseDirectory", "eConfigMyMediaDirectory",
                           "eConfigMyTrainingsDirectory", "eConfigExerciseFile"};
    // A snapshot of the first window's controls as text ("on"/"off", index, field text), taken
    // before form.reset destroys that window.
    std::map<std::string, std::string> before;
    for (const char* name : boxes) before[name] = mainform::isCheckedBox(&control<ui::Control>(name)) ? "on" : "off";
    for (const char* name : combos) before[name] = std::to_string(control<ui::ComboBox>(name).itemIndex());
    for (const char* name : edits) before[name] = mainform::textOf(&control<ui::Control>(name));
    before["scale"] = std::to_string(control<ui::TrackBar>("tbConfigScale").value());
    form.reset();

    // The second window starts on the same folders, so everything it shows comes from the file
    // written above.
    TPedalzonF& again = started();
    for (const char* name : boxes)
        EXPECT_EQ(mainform::isCheckedBox(&control<ui::Control>(name)) ? "on" : "off", before[name]) << name;
    for (const char* name : combos) EXPECT_EQ(std::to_string(control<ui::ComboBox>(name).itemIndex()), before[name]) << name;
    for (const char* name : edits) EXPECT_EQ(mainform::textOf(&control<ui::Control>(name)), before[name]) << name;
    EXPECT_EQ(std::to_string(control<ui::TrackBar>("tbConfigScale").value()), before["scale"]);
    EXPECT_EQ(again.externalDevice1, "/media/usb1/Pedalzon/");
    EXPECT_EQ(again.downloadDeviceE, 1);
    EXPECT_EQ(again.skipConfigureRiderQuestion, 2);
    EXPECT_EQ(again.activeEventInfo, "Winter Cup");
    EXPECT_TRUE(again.syncRiderInfo);
    EXPECT_TRUE(again.test1);
    EXPECT_EQ(again.test4, 50);
    EXPECT_EQ(again.showDownloadDetails, 10000);
    EXPECT_FALSE(again.media.useDynamicVideoSpeed);
    // Comes back as 2 because the box was unchecked in fillModel, even though the field itself was
    // 0 before the save.
    EXPECT_EQ(again.workoutRun.askForStop, 2);
    EXPECT_EQ(again.adminKey, "admin");
    // Reads false because the save writes firstStartAfterInstallation as "false".
    EXPECT_FALSE(again.firstStartAfterInstallation);
}

// A start without a settings file leaves every key of the table at the table's default: what
// the save would write for it is that default, or nothing (a key written only off its default).
TEST_F(SettingsSaveTest, AStartWithoutSettingsHoldsTheTablesDefaults) {
    TPedalzonF& f = started();
    // Written differently on purpose: the save marks the first start done, folders are stored
    // with placeholders and a closing separator.
    const std::map<std::string, std::string> differing = {
        {"firstStartAfterInstallation", "false"},
        {"MyExerciseDirectory", mainform::settings::folderWithPlaceholders(f, f.programDataDirectory + "myExercises/")},
        {"MyTrainingsDirectory", mainform::settings::folderWithPlaceholders(f, f.appPathRef + "myTrainings/")},
    };
    // Changed by the start itself: the one-time migrations are done, the default favourites are
    // added, the start is counted, the date is today's.
    const std::set<std::string> changedByTheStart = {"CDNMigrate1", "FileMigration2210", "FileMigration2301",
                                                     "InitBrowserFavorits", "LastRatingQuestionEvents",
                                                     "LastRatingQuestionDate"};
    // The KeptValues come from an empty list, so no kept value feeds what a key writes.
    // StoredSettings reads the started form's own configList.
    const TConfigList empty;
    const mainform::settings::KeptValues kept{empty};
    const mainform::settings::StoredSettings stored{f};
    for (const mainform::settings::SettingsKey& key : mainform::settings::settingsKeys()) {
        // Keys without a value function are skipped, and so are keys the start itself changes, as
        // listed above.
        if (!key.value || changedByTheStart.count(key.key)) continue;
        // An empty optional means the save would leave this key out of the file.
        const std::optional<std::string> written = key.value(f, kept);
        const std::string def = key.defaultValue(f);
        if (const auto other = differing.find(key.key); other != differing.end()) {
            // value_or puts "(none)" in the failure message when the key would not be written at
            // all.
            EXPECT_EQ(written.value_or("(none)"), other->second) << key.key;
            continue;
        }
        if (written) {
            EXPECT_EQ(*written, def) << key.key;
        }
        // The start reads an absent key as the table's default.
        switch (key.kind) {
            case mainform::settings::KeyKind::Boolean: EXPECT_EQ(stored.boolean(key.key) ? "true" : "false", def) << key.key; break;
            case mainform::settings::KeyKind::Integer: EXPECT_EQ(std::to_string(stored.integer(key.key)), def) << key.key; break;
            case mainform::settings::KeyKind::Text: EXPECT_EQ(stored.text(key.key), def) << key.key; break;
        }
    }
    // A stored value wins; a key outside the table is the caller's fault.
    f.configList.storeStringValue("BLEMaxWait", "3");
    // A stored "3" wins over the default; a stored "x" that does not parse yields 1.
    EXPECT_EQ(stored.integer("BLEMaxWait"), 3);
    f.configList.storeStringValue("BLEMaxWait", "x");
    EXPECT_EQ(stored.integer("BLEMaxWait"), 1);
    // Asking for a key that is not in the table throws std::logic_error rather than returning a
    // value.
    EXPECT_THROW(stored.boolean("NoSuchKey"), std::logic_error);
}

// The condition of a key decides between writing it and leaving it to its default.
TEST_F(SettingsSaveTest, KeysAreWrittenOnlyOffTheirDefaultOrAlways) {
    TPedalzonF& f = started();
    const struct {
        const char* box;
        bool on;
        const char* key;
        // An empty expected text stands both for a key the save does not write and for a key
        // absent from the list.
        const char* expected;  // "" = not written
    } cases[] = {
        {"cbConfigSmallUpdates", true, "SmallUpdates", ""},
        {"cbConfigSmallUpdates", false, "SmallUpdates", "false"},
        {"cbConfigTcxByMail", false, "TCXByMail", ""},
        {"cbConfigTcxByMail", true, "TCXByMail", "true"},
        {"cbConfigAskForStop", true, "AskForStop", ""},
        {"cbConfigAskForStop", false, "AskForStop", "2"},
        {"cbConfigTrainingDisplay", false, "TrainingDisplay", "false"},
        {"cbConfigFullScreen", true, "FullScreen", ""},
        {"cbConfigActivateFullScreen", true, "FullScreen", "true"},
        {"cbConfigMicroEnabled", false, "MicroEnabled", "false"},
        {"cbConfigLessButtonOnStartPage", true, "StartPageLessButtons", "true"},
    };
    for (const auto& c : cases) {
        // The box is looked up without ASSERT: if a name does not exist in this window, the case
        // saves with the other controls as they are.
        if (ui::Control* box = f.findChild(c.box)) mainform::setCheckedQuietly(box, c.on);
        f.settingsHelp.configSaveEnabled(1);
        ASSERT_EQ(f.settingsHelp.btConfigSaveClick(nullptr), std::optional<bool>(true));
        const TConfigList saved = readList(data + "Pedalzon.pdzc");
        EXPECT_EQ(saved.getStringValue(c.key, ""), c.expected) << c.box << " " << c.on;
        // The save stores the same value in the form's configList as in the file, so a key it does
        // not write is gone from both. Example: SmallUpdates on writes nothing, off writes
        // "false"; AskForStop off writes "2".
        EXPECT_EQ(f.configList.getStringValue(c.key, ""), c.expected) << c.key;
        // The box is set back to the opposite state, so the next case with the same box starts
        // from where the previous case's check began.
        if (ui::Control* box = f.findChild(c.box)) mainform::setCheckedQuietly(box, !c.on);
    }
    // Versions never go down, kept values come back, "firstStartAfterInstallation" is over.
    f.configList.storeIntValue("HelpVersion", 12);
    f.settingsHelp.configSaveEnabled(1);
    f.settingsHelp.btConfigSaveClick(nullptr);
    TConfigList saved = readList(data + "Pedalzon.pdzc");
    // A help version stored as 12 is still 12 after the save.
    EXPECT_EQ(saved.getIntValue("HelpVersion", 0), 12);
    EXPECT_EQ(saved.getStringValue("firstStartAfterInstallation", ""), "false");

    // Keys our own layers read with defaults (map tiles, platform hosts) keep a value set for them;
    // a key nobody reads goes.
    f.configList.storeStringValue("MapTileUrl", "http://127.0.0.1:8080/{z}/{x}/{y}.png");
    f.configList.storeStringValue("trainingpeaksapihost", "http://127.0.0.1:8081");
    f.configList.storeStringValue("NoSuchKeyAnywhere", "x");
    // The time server and a shared cloud store set by hand survive a save.
    f.configList.storeStringValue("TimeServer", "127.0.0.1:3737");
    f.configList.storeStringValue("CloudStore", "postgresql");
    f.configList.storeStringValue("CloudHost", "/tmp/pg");
    f.configList.storeIntValue("CloudPort", 6543);
    f.configList.storeStringValue("CloudUser", "alice");
    f.settingsHelp.configSaveEnabled(1);
    f.settingsHelp.btConfigSaveClick(nullptr);
    saved = readList(data + "Pedalzon.pdzc");
    EXPECT_EQ(saved.getStringValue("MapTileUrl", ""), "http://127.0.0.1:8080/{z}/{x}/{y}.png");
    // The host key was stored in lower case and is read back here under a mixed-case spelling.
    EXPECT_EQ(saved.getStringValue("TrainingPeaksApiHost", ""), "http://127.0.0.1:8081");
    EXPECT_EQ(saved.getStringValue("NoSuchKeyAnywhere", ""), "");
    // Setting only the tile address does not add MapAttribution to the file.
    EXPECT_EQ(saved.getStringValue("MapAttribution", "unset"), "unset");
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"TimeServer", "127.0.0.1:3737"}, {"CloudStore", "postgresql"}, {"CloudHost", "/tmp/pg"},
             {"CloudPort", "6543"}, {"CloudUser", "alice"}}) {
        EXPECT_EQ(saved.getStringValue(key, ""), value) << key;
        EXPECT_EQ(f.configList.getStringValue(key, ""), value) << key;
    }
    // Only the cloud keys set by hand come back; CloudDatabase was never set and stays absent.
    EXPECT_EQ(saved.getStringValue("CloudDatabase", "unset"), "unset");

    // A cloud key of ten characters is stored scrambled; an admin key too; neither in the log.
    LogCapture log;
    // With ten characters the cloud key is stored scrambled; the nine-character key in fillModel
    // left the stored key as it was.
    f.cloudKey = "0123456789";
    f.adminKey = "secret-admin";
    f.settingsHelp.configSaveEnabled(1);
    f.settingsHelp.btConfigSaveClick(nullptr);
    saved = readList(data + "Pedalzon.pdzc");
    // Decrypting with the same constant gives back both keys exactly.
    EXPECT_EQ(Crypt::decrypt(saved.getStringValue("LastCloudKey", ""), Crypt::kCloudKeysKey), "0123456789");
    EXPECT_EQ(Crypt::decrypt(saved.getStringValue("LastAdminKey", ""), Crypt::kCloudKeysKey), "secret-admin");
    const std::string lines = log.text();
    // The save's log still has its "Saved Config" line, but neither key appears anywhere in the
    // log text.
    EXPECT_NE(lines.find("Saved Config"), std::string::npos);
    EXPECT_EQ(lines.find("0123456789"), std::string::npos);
    EXPECT_EQ(lines.find("secret-admin"), std::string::npos);
}

TEST_F(SettingsSaveTest, ChangeBitsDecideWhichFilesAreWritten) {
    TPedalzonF& f = started();
    fs::remove(data + "Pedalzon.pdzc");
    fs::remove(config + "Pedalzon.cfg");
    LogCapture log;

    // No bit: nothing written, both log lines.
    f.configChanged.clear();
    // With no bit set the save still returns true and logs both lines, yet writes neither file.
    EXPECT_EQ(f.settingsHelp.btConfigSaveClick(nullptr), std::optional<bool>(true));
    EXPECT_FALSE(fs::exists(data + "Pedalzon.pdzc"));
    EXPECT_FALSE(fs::exists(config + "Pedalzon.cfg"));
    const std::string lines = log.text();
    EXPECT_NE(lines.find("Save Config"), std::string::npos);
    EXPECT_NE(lines.find("Saved Config"), std::string::npos);

    // Bit 2 alone: only the start-up configuration file, with only the folder at the defaults.
    mainform::setItemIndexQuietly(f.findChild("cbConfigLogging"), 0);
    mainform::setCheckedQuietly(f.findChild("cbConfigDeactivateLogging"), false);
    // Bit 2 alone writes the start-up file, and the settings file stays absent.
    f.settingsHelp.configSaveEnabled(2);
    f.settingsHelp.btConfigSaveClick(nullptr);
    EXPECT_FALSE(fs::exists(data + "Pedalzon.pdzc"));
    TConfigList cfg = readList(config + "Pedalzon.cfg");
    ASSERT_EQ(cfg.count(), 1);
    EXPECT_EQ(cfg.items(0)->key, "ProgramDataDirectory");
    EXPECT_EQ(cfg.items(0)->value, data);
    EXPECT_EQ(modeOf(config + "Pedalzon.cfg"), 0600u);

    // A logging choice and logging switched off join the folder.
    mainform::setCheckedQuietly(f.findChild("cbConfigDeactivateLogging"), true);
    auto* logging = f.findChildAs<ui::ComboBox>("cbConfigLogging");
    ASSERT_NE(logging, nullptr);
    ASSERT_GT(logging->count(), 1);
    mainform::setItemIndexQuietly(logging, 1);
    f.settingsHelp.configSaveEnabled(2);
    f.settingsHelp.btConfigSaveClick(nullptr);
    cfg = readList(config + "Pedalzon.cfg");
    const std::string entry = logging->selectedText();
    // The stored logging config is the four characters right after the "(" in the chosen entry's
    // text.
    EXPECT_EQ(cfg.getStringValue("LoggingConfig", ""), entry.substr(entry.find('(') + 1, 4));
    EXPECT_TRUE(cfg.getBooleanValue("DeactivateLogging", false));

    // Before the start-up's end nothing is written and the bits stay.
    f.finishedFormActivated = false;
    fs::remove(config + "Pedalzon.cfg");
    f.settingsHelp.configSaveEnabled(1);
    f.settingsHelp.configSaveEnabled(2);
    f.settingsHelp.btConfigSaveClick(nullptr);
    EXPECT_FALSE(fs::exists(data + "Pedalzon.pdzc"));
    EXPECT_FALSE(fs::exists(config + "Pedalzon.cfg"));
    EXPECT_EQ(f.configChanged, (std::set<int>{1, 2}));
}

TEST_F(SettingsSaveTest, AFolderThatCannotBeWrittenKeepsTheBitsAndReportsIt) {
    TPedalzonF& f = started();
    const struct {
        bool settingsFolderBroken;
        const char* file;
    } cases[] = {{true, "Pedalzon.pdzc"}, {false, "Pedalzon.cfg"}};
    for (const auto& c : cases) {
        // A regular file where the folder should be: no write succeeds there, not even as root.
        const std::string blocker = data + "blocker";
        TFileUtils::writeFile(blocker, "x");
        const std::string keepRef = f.appPathRef, keepInit = f.appPathRefInit;
        (c.settingsFolderBroken ? f.appPathRef : f.appPathRefInit) = blocker + "/";
        LogCapture log;
        f.settingsHelp.configSaveEnabled(1);
        f.settingsHelp.configSaveEnabled(2);
        // Either failure makes the click return false, leaves out "Saved Config", keeps both bits,
        // disables the save button and shows an info that names the failing path.
        EXPECT_EQ(f.settingsHelp.btConfigSaveClick(nullptr), std::optional<bool>(false)) << c.file;
        const std::string lines = log.text();
        EXPECT_NE(lines.find("can´t write config: "), std::string::npos) << c.file;
        EXPECT_EQ(lines.find("Saved Config"), std::string::npos) << c.file;
        EXPECT_EQ(f.configChanged, (std::set<int>{1, 2})) << c.file;
        EXPECT_FALSE(control<ui::Control>("btConfigSave").enabled) << c.file;
        const auto info = f.questions.takeInfo();
        ASSERT_TRUE(info.has_value()) << c.file;
        EXPECT_NE(info->text.find(blocker + "/" + c.file), std::string::npos) << info->text;
        // Both paths and the bits are put back after each case, so the next case starts from a
        // working save.
        f.appPathRef = keepRef;
        f.appPathRefInit = keepInit;
        fs::remove(blocker);
        f.configChanged.clear();
    }
}

TEST_F(SettingsSaveTest, WorkoutListFiltersAreStoredAsEntriesAndButtons) {
    TPedalzonF& f = started();
    auto& grid = control<ui::Grid>("sgExercises");
    // paint gives every filter button the first colour and then the listed ones the second, just
    // as fillModel does.
    const auto paint = [&](std::initializer_list<const char*> black) {
        for (const char* name : {"btExercisesAllMin", "btExercises45min", "btExercises60min", "btExercises80min",
                                 "btExercises100min", "btExercises120min", "btExercisesWithAll", "btExercisesWithVideo",
                                 "btExercisesWithMusic", "btExercisesAll", "btExercisesOpenMy", "btExercisesOpenFTP",
                                 "btExercisesOpenSimple", "btExercisesOpenStruct", "btExercisesOpenGPX",
                                 "btExercisesOpenWeek", "btExercisesOpenRace"})
            control<ui::TextControl>(name).textSettings.fontColor = 0xFFFFFFFF;
        for (const char* name : black) control<ui::TextControl>(name).textSettings.fontColor = 0xFF000000;
    };
    const struct {
        std::vector<ui::FilterCondition> filter;
        std::initializer_list<const char*> pressed;
        const char* entries;
        const char* buttons;
    } cases[] = {
        {{}, {}, "", ""},
        {{{1, "Free"}}, {"btExercisesAllMin"}, "", "btExercisesAllMin|"},
        {{{1, "Free"}, {2, "Ride & Run"}}, {"btExercisesWithVideo"}, "^2:Ride & Run", "btExercisesWithVideo|"},
        {{{4, "x"}, {1, "Free"}}, {"btExercisesWithVideo", "btExercisesWithMusic", "btExercisesOpenRace"}, "4:x",
         "btExercisesWithVideoAndMusic|btExercisesOpenRace|"},
        {{}, {"btExercisesAllMin", "btExercises45min", "btExercisesWithAll", "btExercisesWithMusic", "btExercisesOpenMy"},
         "", "btExercisesAllMin|btExercisesWithAll|btExercisesOpenMy|"},
    };
    for (const auto& c : cases) {
        grid.filter = c.filter;
        paint(c.pressed);
        // The filter is stored only in the form's configList; no file is written here.
        f.settingsHelp.storeExerciseFilterConfig();
        // Both keys are stored, also when empty.
        for (const auto& [key, expected] : {std::pair{"ExercisesFilter2", c.entries}, {"ExercisesFilterBt", c.buttons}}) {
            TConfigEntry* entry = f.configList.getEntry(key);
            ASSERT_NE(entry, nullptr) << key;
            // The expected text is passed through the same XML escaping, so an "&" in a filter
            // compares in its stored form.
            EXPECT_EQ(entry->value, TStringUtils::replaceSpecialCharactersFromXML(expected)) << key;
        }
    }
}

}  // namespace
