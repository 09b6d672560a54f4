// The settings page's handlers: what each change marks for "Save Config" and applies at
// once, the scale buttons at the bar's ends, the emptied folder fields, the video player
// choice, the auto-pause rule and the audio output list.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/settings/SettingsPage.h"
#include "mainform/shell/ShellControls.h"
#include "tests/mainform/media/FakeMediaCenter.h"
#include "tests/mainform/shell/PagesFixture.h"

namespace {

using mainform::settingspage::audioDeviceEntries;
using mainform::settingspage::audioDeviceSelection;

// Output devices as the test sets them.
class DeviceCenter : public FakeMediaCenter {
public:
    std::vector<std::string> names;
    // -1 stands for "no current device"; audioDeviceSelection takes -1 the same way.
    int current = -1;
    std::vector<std::string> getAudioDeviceNameList() override { return names; }
    int audioDeviceIndex() const override { return current; }
    bool setAudioDevice(int index) override {
        current = index;
        // The index is recorded first, then the call goes on to the base.
        // ChoosingAnOutputMovesTheSoundThere looks for "setAudioDevice 1" in the base's calls
        // list.
        return FakeMediaCenter::setAudioDevice(index);
    }
};

class SettingsPageTest : public PagesFixture {
protected:
    void SetUp() override {
        // Translations are set up from the temp folder before the base builds the form, and set up
        // the same way again in TearDown, so a language chosen in one test does not carry into the
        // next.
        translation::init(dataFolder.dir() + "none.lang.EN");
        PagesFixture::SetUp();
        // Both paths point at the temp folder, so any settings or start-up file a handler saves
        // lands there; the language case reads its file back from appPathRef.
        form->appPathRef = dataFolder.dir();
        form->appPathRefInit = dataFolder.dir();
        record(form->workoutLibrary.readAllExercises, "readAllExercises");
        auto center = std::make_unique<DeviceCenter>();
        // The fixture keeps a raw pointer, while the media module owns the centre through the
        // unique_ptr; the pointer stays valid only as long as that centre is not replaced.
        devices = center.get();
        form->media.setMediaCenter(std::move(center));
        // Marks left over from building the form are cleared, so each test sees only the marks of
        // its own steps.
        form->configChanged.clear();
        // The logging levels are process-wide and one case changes them, so they are saved here
        // and put back in TearDown.
        savedLogging = currentLogging();
    }
    void TearDown() override {
        mlog::setLoggingConfig(savedLogging);
        PagesFixture::TearDown();
        translation::init(dataFolder.dir() + "none.lang.EN");
    }

    static std::string currentLogging() {
        // Joins the four levels in the order info, debug, connections info, connections debug;
        // levels 1, 0, 1, 0 give "1010", the same text setLoggingConfig takes back, as long as
        // every level is a single digit.
        return std::to_string(mlog::infoLevel.load()) + std::to_string(mlog::debugLevel.load()) +
               std::to_string(mlog::connectionsInfoLevel.load()) + std::to_string(mlog::connectionsDebugLevel.load());
    }

    // The settings file's changes and the start-up file's, as marked.
    std::set<int> marked() const { return form->configChanged; }

    testsupport::TempDir dataFolder{"pedalzon-settings-page"};
    DeviceCenter* devices = nullptr;
    std::string savedLogging;
};

// One user action on the page: what it marks and what it leaves behind.
struct PageCase {
    const char* name;
    // prepare is optional and runs before the marks are cleared, so its own side effects are never
    // counted.
    std::function<void(TPedalzonF&)> prepare;
    std::function<void(TPedalzonF&)> act;
    // The exact set of change bits the action must leave; in these cases 1 is the settings file
    // and 2 the start-up file.
    std::set<int> marks;
    std::function<void(TPedalzonF&)> check;
};

class SettingsPageTable : public SettingsPageTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(SettingsPageTable, MarksAndApplies) {
    const PageCase& c = GetParam();
    if (c.prepare) c.prepare(*form);
    // Clearing after prepare means only act's marks are compared with c.marks.
    form->configChanged.clear();
    c.act(*form);
    EXPECT_EQ(marked(), c.marks);
    if (c.check) c.check(*form);
}

void leaveField(TPedalzonF& f, const char* name, const std::string& text) {
    auto* edit = f.findChildAs<ui::Edit>(name);
    // ASSERT in a void helper returns only from the helper; the test itself goes on and fails
    // later.
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
    // onExit is fired by hand because the folder handlers run when the field is left, not on each
    // change of its text.
    edit->onExit(edit);
}

// Unlike the quiet setters used in prepare steps, setItemIndex here is the change the cases expect
// to reach the page's handler.
void choose(TPedalzonF& f, const char* combo, int index) { f.findChildAs<ui::ComboBox>(combo)->setItemIndex(index); }

void click(TPedalzonF& f, const char* name) { f.findChild(name)->click(); }

float scaleBar(TPedalzonF& f) { return f.findChildAs<ui::TrackBar>("tbConfigScale")->value(); }

void setScaleBar(TPedalzonF& f, float value) { f.findChildAs<ui::TrackBar>("tbConfigScale")->setValue(value); }

std::string takeInfoText(TPedalzonF& f) {
    // takeInfo hands back an optional; without a pending info the result is "", so "no info" and
    // an empty text compare the same.
    const auto info = f.questions.takeInfo();
    return info ? info->text : std::string();
}

const PageCase kPageCases[] = {
    {"LoggingMarksOnlyTheStartUpFile", nullptr,
     [](TPedalzonF& f) { choose(f, "cbConfigLogging", 2); }, {2},
     [](TPedalzonF&) {
         // Logging index 2 sets info level 1 and connections info level 2, and marks only bit 2.
         EXPECT_EQ(mlog::infoLevel.load(), 1);
         EXPECT_EQ(mlog::connectionsInfoLevel.load(), 2);
     }},
    {"LanguageSavesHelpVersionZeroAtOnce",
     [](TPedalzonF& f) {
         f.configList.storeIntValue("HelpVersion", 7);
         f.contentCloud.programVersion.setCurrentHelpVersion(7);
         // The language combo is set to 1 quietly, so choosing 0 below is a real change.
         mainform::setItemIndexQuietly(f.findChild("cbConfigLanguage"), 1);
     },
     [](TPedalzonF& f) { choose(f, "cbConfigLanguage", 0); },
     // The save ran at once and left nothing marked.
     {},
     [](TPedalzonF& f) {
         // After the language change the help version is 0 both in memory and in the file saved at
         // once; index 0 is stored as "DE".
         EXPECT_EQ(f.contentCloud.programVersion.currentHelpVersion(), 0);
         TConfigList saved;
         saved.read(f.appPathRef + "Pedalzon.pdzc");
         EXPECT_EQ(saved.getIntValue("HelpVersion", -1), 0);
         EXPECT_EQ(saved.getStringValue("Language", ""), "DE");
     }},
    {"OpenGLWithTheOverlayUnchecksAndDisablesIt",
     [](TPedalzonF& f) {
         f.configList.storeStringValue("VideoPlayer", "Standard+");
         // Standard+ with the overlay on is where choosing OpenGL has something to take away.
         mainform::setCheckedQuietly(f.findChild("cbConfigVideoFullscreenWithOverlay"), true);
     },
     [](TPedalzonF& f) { choose(f, "cbConfigVideoPlayer", 2); }, {},
     [](TPedalzonF& f) {
         const auto* overlay = f.findChildAs<ui::CheckBox>("cbConfigVideoFullscreenWithOverlay");
         EXPECT_FALSE(overlay->isChecked());
         EXPECT_FALSE(overlay->enabled);
         // The restart request and the overlay note come in one info text, joined by "|".
         EXPECT_EQ(takeInfoText(f), "Please restart the app to apply this change.|"
                                    "Info: OpenGL- and SDL-Video-Player is not able to use overlays.");
         EXPECT_EQ(f.configList.getStringValue("VideoPlayer", ""), "OpenGL");
     }},
    {"StandardPlusToMinusSwitchesInterpolationWithoutRestart",
     [](TPedalzonF& f) {
         f.configList.storeStringValue("VideoPlayer", "Standard+");
         // Interpolation is on, so choosing index 1 below has to turn it off; no info is given
         // because no restart is needed.
         f.media.MyMediaCenter->interpolation = true;
     },
     [](TPedalzonF& f) { choose(f, "cbConfigVideoPlayer", 1); }, {},
     [](TPedalzonF& f) {
         EXPECT_FALSE(f.media.MyMediaCenter->interpolation);
         EXPECT_EQ(takeInfoText(f), "");
     }},
    {"SDLAfterOpenGLOnlyAsksForTheRestart",
     [](TPedalzonF& f) {
         f.configList.storeStringValue("VideoPlayer", "OpenGL");
         // The combo already shows OpenGL at index 2, so index 3 is a switch between two
         // restart-needing players and gives only the restart text.
         mainform::setItemIndexQuietly(f.findChild("cbConfigVideoPlayer"), 2);
     },
     [](TPedalzonF& f) { choose(f, "cbConfigVideoPlayer", 3); }, {},
     [](TPedalzonF& f) { EXPECT_EQ(takeInfoText(f), "Please restart the app to apply this change."); }},
    {"EmptiedTrainingsFolderGetsItsDefaultUnmarked", nullptr,
     [](TPedalzonF& f) { leaveField(f, "eConfigMyTrainingsDirectory", "  "); }, {},
     [](TPedalzonF& f) {
         // Whitespace alone counts as empty: the field gets appPathRef + "myTrainings/" and
         // nothing is marked.
         EXPECT_EQ(mainform::textOf(f.findChild("eConfigMyTrainingsDirectory")), f.appPathRef + "myTrainings/");
     }},
    {"EmptiedWorkoutsFolderGetsItsDefaultUnmarked", nullptr,
     [](TPedalzonF& f) { leaveField(f, "eConfigMyExerciseDirectory", ""); }, {},
     [](TPedalzonF& f) {
         EXPECT_EQ(mainform::textOf(f.findChild("eConfigMyExerciseDirectory")), f.appPathRef + "myExercises/");
     }},
    {"ATrainingsFolderLeftMarks", nullptr,
     [](TPedalzonF& f) { leaveField(f, "eConfigMyTrainingsDirectory", "/srv/rides/"); }, {1},
     nullptr},
    {"ScaleMinusAtFiftyDoesNothing", [](TPedalzonF& f) { setScaleBar(f, 50); },
     [](TPedalzonF& f) { click(f, "btConfigScaleMinus"); }, {},
     [](TPedalzonF& f) { EXPECT_EQ(scaleBar(f), 50); }},
    {"ScalePlusAtHundredFiftyDoesNothing", [](TPedalzonF& f) { setScaleBar(f, 150); },
     [](TPedalzonF& f) { click(f, "btConfigScalePlus"); }, {},
     [](TPedalzonF& f) { EXPECT_EQ(scaleBar(f), 150); }},
    {"ScalePlusNearTheEndStopsAtTheEnd", [](TPedalzonF& f) { setScaleBar(f, 145); },
     [](TPedalzonF& f) { click(f, "btConfigScalePlus"); }, {1},
     [](TPedalzonF& f) { EXPECT_EQ(scaleBar(f), 150); }},
    {"ScaleMinusMovesTenAndMarks", [](TPedalzonF& f) { setScaleBar(f, 100); },
     [](TPedalzonF& f) { click(f, "btConfigScaleMinus"); }, {1},
     [](TPedalzonF& f) { EXPECT_EQ(scaleBar(f), 90); }},
    {"AskForStopUncheckedStoresTwo", nullptr,
     [](TPedalzonF& f) {
         mainform::setCheckedQuietly(f.findChild("cbConfigAskForStop"), true);
         // The box is checked quietly first, so the click unchecks it; unchecked is stored as
         // askForStop 2.
         click(f, "cbConfigAskForStop");
     },
     {1}, [](TPedalzonF& f) { EXPECT_EQ(f.workoutRun.askForStop, 2); }},
    {"SlowHardwareMarksNothing", nullptr,
     [](TPedalzonF& f) { f.findChildAs<ui::CheckBox>("cbConfigSlowHardware")->setChecked(true); }, {},
     nullptr},
    {"ShowTimeTakesTheBoxsNewState", nullptr,
     [](TPedalzonF& f) {
         mainform::setCheckedQuietly(f.findChild("cbConfigShowTime"), false);
         // Quietly unchecked first, so the click checks it, and showTime takes the box's new
         // state, true.
         click(f, "cbConfigShowTime");
     },
     {1}, [](TPedalzonF& f) { EXPECT_TRUE(f.sideMenu()->showTime); }},
    {"DownloadDetailsTakeTheirMilliseconds", nullptr,
     [](TPedalzonF& f) { choose(f, "cbConfigShowDownloadDetails", 0); }, {1},
     [](TPedalzonF& f) { EXPECT_EQ(f.showDownloadDetails, -1); }},
    {"VideoChecksTakeBothNumbers", nullptr,
     [](TPedalzonF& f) { choose(f, "cbConfigVideoChecks", 5); }, {1},
     [](TPedalzonF& f) { EXPECT_EQ(f.rideDisplay.firstVideoCheckStep, 10); }},
    {"UncheckingH265AsksToDeleteTheListedVideos",
     [](TPedalzonF& f) {
         // download.h265 lists one video path, so unchecking H265 has videos to ask about; without
         // the file no question comes.
         std::ofstream(f.appPathRef + "download.h265") << f.appPathRef + "v.mp4\n";
         mainform::setCheckedQuietly(f.findChild("cbConfigVideoH265"), true);
         mainform::setItemIndexQuietly(f.findChild("cbConfigDownloadURL"), 0);
     },
     [](TPedalzonF& f) { click(f, "cbConfigVideoH265"); }, {1},
     [](TPedalzonF& f) {
         const auto question = f.questions.takeQuestion();
         ASSERT_TRUE(question);
         // The question's yes answer is 106, and the download address combo is disabled once the
         // box is unchecked.
         EXPECT_EQ(question->yes, 106);
         EXPECT_FALSE(f.findChild("cbConfigDownloadURL")->enabled);
     }},
    {"UncheckingH265WithoutListAsksNothing",
     [](TPedalzonF& f) { mainform::setCheckedQuietly(f.findChild("cbConfigVideoH265"), true); },
     [](TPedalzonF& f) { click(f, "cbConfigVideoH265"); }, {1},
     [](TPedalzonF& f) { EXPECT_FALSE(f.questions.takeQuestion()); }},
    {"ImperialUnitsLeaveTheMetricSystem", nullptr, [](TPedalzonF& f) { choose(f, "cbConfigUnits", 1); }, {1},
     [](TPedalzonF& f) { EXPECT_FALSE(f.metricSystem); }},
    {"StoreTokensTurnsTheStoredValueAtOnce",
     [](TPedalzonF& f) { f.configList.storeBooleanValue("StoreTokens", false); },
     [](TPedalzonF& f) { click(f, "cbConfigStoreTokens"); }, {1},
     [](TPedalzonF& f) { EXPECT_TRUE(f.configList.getBooleanValue("StoreTokens", false)); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, SettingsPageTable, ::testing::ValuesIn(kPageCases),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsPageTest, StartUpCallsWithoutSenderMarkNothing) {
    // A nullptr sender marks a call from start-up: none of these six handlers sets a bit.
    form->settingsHelp.cbConfigShowTimeClick(nullptr);
    form->settingsHelp.cbConfigShowEditorClick(nullptr);
    form->settingsHelp.cbConfigShowAllControlsClick(nullptr);
    form->settingsHelp.cbConfigPhoneModeChange(nullptr);
    form->settingsHelp.cbConfigLoggingChange(nullptr);
    form->settingsHelp.cbConfigMicroEnabledChange(nullptr);
    EXPECT_TRUE(marked().empty());
}

// ---- The auto-pause rule of the run start and of the settings boxes

struct AutoPauseCase {
    bool powerReady;
    bool deactivated;
    const char* sport;
    bool groupSession;
    bool expected;
};

class AutoPauseRule : public ::testing::TestWithParam<AutoPauseCase> {};

TEST_P(AutoPauseRule, FollowsSensorBoxSportAndGroupSession) {
    const AutoPauseCase& c = GetParam();
    EXPECT_EQ(WorkoutRun::autoPauseRule(c.powerReady, c.deactivated, c.sport, c.groupSession), c.expected);
}

// Only the first row is true; each other row changes one field of it. An empty sport counts like
// "Road", and "run" in lower case blocks auto-pause like "Run".
INSTANTIATE_TEST_SUITE_P(Cases, AutoPauseRule,
                         ::testing::Values(AutoPauseCase{true, false, "Road", false, true},
                                           AutoPauseCase{true, false, "", false, true},
                                           AutoPauseCase{true, false, "Run", false, false},
                                           AutoPauseCase{true, false, "run", false, false},
                                           AutoPauseCase{true, true, "Road", false, false},
                                           AutoPauseCase{true, false, "Road", true, false},
                                           AutoPauseCase{false, false, "Road", false, false}));

TEST_F(SettingsPageTest, AutoPauseBoxAppliesTheRuleToRidersWithARide) {
    // Only rider 1 is marked as having a ride, and both auto-pause checks start on.
    loadWorkout(false);
    form->workoutLibrary.exercise->sportType = "Road";
    form->workoutRun.trainingRider1Set = true;
    form->workoutRun.autoPauseCheck1 = true;
    form->workoutRun.autoPauseCheck2 = true;
    // No power sensor is ready: the check goes off for the rider with a ride only.
    control<ui::Control>("cbConfigShowCompressedView").click();
    EXPECT_FALSE(form->workoutRun.autoPauseCheck1.load());
    EXPECT_TRUE(form->workoutRun.autoPauseCheck2.load());
    EXPECT_EQ(marked(), std::set<int>{1});
}

// ---- The output device list

TEST(AudioDeviceList, MarksTheDefaultAndSelectsItWithoutACurrentDevice) {
    const std::vector<std::string> names{"Speakers", "Headset", "HDMI"};
    // The default's entry gets " *"; a default of -1 leaves the names unchanged.
    EXPECT_EQ(audioDeviceEntries(names, 1), (std::vector<std::string>{"Speakers", "Headset *", "HDMI"}));
    EXPECT_EQ(audioDeviceEntries(names, -1), names);
    // The current device wins over the default; without a current one the default is chosen. A
    // default out of range (7 of 3) gives 0, and an empty list gives -1.
    EXPECT_EQ(audioDeviceSelection(-1, 1, 3), 1);
    EXPECT_EQ(audioDeviceSelection(2, 1, 3), 2);
    EXPECT_EQ(audioDeviceSelection(-1, 7, 3), 0);
    EXPECT_EQ(audioDeviceSelection(-1, 0, 0), -1);
}

TEST_F(SettingsPageTest, RefreshFillsTheListWithoutRunningItsHandler) {
    devices->names = {"Speakers", "Headset"};
    devices->current = -1;
    auto& box = control<ui::ComboBox>("cbConfigAudioDevice");
    int changes = 0;
    // The counter shows whether the refresh runs onChange; it must stay 0 through all three
    // refreshes.
    box.onChange = [&](ui::Control*) { ++changes; };
    control<ui::Control>("btConfigAudioDeviceRefresh").click();
    ASSERT_EQ(box.count(), 2);
    // Without a default named by the output, the first device stands for it.
    EXPECT_EQ(box.items[0].text, "Speakers *");
    EXPECT_EQ(box.items[1].text, "Headset");
    EXPECT_EQ(box.itemIndex(), 0);
    // A current device at 1 is selected even though the first entry carries the mark.
    devices->current = 1;
    control<ui::Control>("btConfigAudioDeviceRefresh").click();
    EXPECT_EQ(box.itemIndex(), 1);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(marked().empty());
    // A default named by the sound system is marked and chosen while no device is current.
    devices->current = -1;
    // A default reported by the centre moves the mark and the selection to its entry when no
    // device is current.
    devices->defaultDevice = 1;
    control<ui::Control>("btConfigAudioDeviceRefresh").click();
    EXPECT_EQ(box.items[0].text, "Speakers");
    EXPECT_EQ(box.items[1].text, "Headset *");
    EXPECT_EQ(box.itemIndex(), 1);
}

TEST_F(SettingsPageTest, ChoosingAnOutputMovesTheSoundThere) {
    devices->names = {"Speakers", "Headset"};
    control<ui::Control>("btConfigAudioDeviceRefresh").click();
    // setItemIndex runs the handler, which calls setAudioDevice with the same index.
    control<ui::ComboBox>("cbConfigAudioDevice").setItemIndex(1);
    EXPECT_NE(std::find(devices->calls.begin(), devices->calls.end(), "setAudioDevice 1"), devices->calls.end());
    EXPECT_EQ(control<ui::ComboBox>("cbConfigAudioDevice").itemIndex(), 1);
    // The output is no stored setting.
    EXPECT_TRUE(marked().empty());
}

TEST_F(SettingsPageTest, MicroButtonsMoveTheVolumeBarByOne) {
    auto& bar = control<ui::TrackBar>("tbConfigMicroVolume");
    bar.setValue(50);
    form->configChanged.clear();
    control<ui::Control>("btConfigMicroPlus").click();
    // Each click moves the bar by exactly 1: 50 to 51, then two clicks down to 49, and bit 1 is
    // marked.
    EXPECT_EQ(bar.value(), 51);
    control<ui::Control>("btConfigMicroMinus").click();
    control<ui::Control>("btConfigMicroMinus").click();
    EXPECT_EQ(bar.value(), 49);
    EXPECT_EQ(marked(), std::set<int>{1});
    // Each step sets the pass-through's level to the bar's per cent.
    const auto& calls = devices->calls;
    // The level sent is the bar value divided by 100: 51 gives 0.51 and the last step, 49, gives
    // 0.49.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setRecordingLevel 0.51"), calls.end());
    EXPECT_EQ(calls.back(), "setRecordingLevel 0.49");
}

// ---- Small shared operations

TEST_F(SettingsPageTest, SelectComboItemByObjectLeavesTheHandlerAlone) {
    ui::ComboBox box;
    box.addItem("a", std::string("A"));
    box.addItem("b", std::string("B"));
    int changes = 0;
    box.onChange = [&](ui::Control*) { ++changes; };
    // Items are matched by their attached object, not by their text; "B" selects index 1.
    mainform::settingspage::selectComboItemByObject(box, std::string("B"));
    EXPECT_EQ(box.itemIndex(), 1);
    mainform::settingspage::selectComboItemByObject(box, std::string("none"));
    // An object that no item holds clears the selection to -1.
    EXPECT_EQ(box.itemIndex(), -1);
    EXPECT_EQ(changes, 0);
    // The handler never ran, and it is still attached after both selections.
    ASSERT_TRUE(box.onChange);
}

TEST_F(SettingsPageTest, LayoutWaitsForItsPageAndPlacesTheChoosers) {
    form->showTabControl("preferences;config", "preferences", false);
    form->TabControl->visible = false;
    form->needResizeConfig = false;
    // With the tab control hidden the layout is only put off: needResizeConfig is set and nothing
    // is placed.
    form->settingsHelp.myResizeConfig();
    EXPECT_TRUE(form->needResizeConfig);
    form->showTabControl("preferences;config", "config", false);
    form->TabControl->visible = true;
    // Once the tab control is visible, the same call lays the page out and clears the flag.
    form->settingsHelp.myResizeConfig();
    EXPECT_FALSE(form->needResizeConfig);
    const ui::Control& field = control<ui::Control>("eConfigProgramDataDirectory");
    const ui::Control& choose = control<ui::Control>("btConfigProgramDataDirectory");
    // The choosers stand 3 after the field's right edge, and the "Cur" button 5 after the chooser;
    // both are checked against TabControl's width.
    EXPECT_EQ(choose.x, field.x + field.width + 3);
    for (const char* name : {"btConfigExerciseFile", "btConfigMyMediaDirectory", "btConfigMyExerciseDirectory",
                             "btConfigMyTrainingsDirectory"})
        EXPECT_EQ(control<ui::Control>(name).x, choose.x) << name;
    EXPECT_EQ(control<ui::Control>("btConfigExerciseFileCur").x, choose.x + choose.width + 5);
    EXPECT_EQ(control<ui::Control>("eConfigMyTrainingsDirectory").width, field.width);
    const ui::Control& cur = control<ui::Control>("btConfigExerciseFileCur");
    EXPECT_LE(cur.x + cur.width, form->TabControl->width);
}

TEST_F(SettingsPageTest, ConnectionLogListFollowsTheLevels) {
    mlog::setLoggingConfig("1010");
    // With "1010" both the connections list and its checkbox are hidden.
    form->settingsHelp.applyLoggingVisibility();
    EXPECT_FALSE(control<ui::Control>("mConnections").visible);
    EXPECT_FALSE(control<ui::Control>("cbConnectionsLogging").visible);
    mlog::setLoggingConfig("2121");
    mainform::setCheckedQuietly(&control<ui::Control>("cbWizardActiveAllFunctionalities"), false);
    // With "2121" the list shows, but its checkbox shows only when the full-functions box is
    // checked.
    form->settingsHelp.applyLoggingVisibility();
    EXPECT_TRUE(control<ui::Control>("mConnections").visible);
    EXPECT_FALSE(control<ui::Control>("cbConnectionsLogging").visible);
    mainform::setCheckedQuietly(&control<ui::Control>("cbWizardActiveAllFunctionalities"), true);
    form->settingsHelp.applyLoggingVisibility();
    EXPECT_TRUE(control<ui::Control>("cbConnectionsLogging").visible);
}

}  // namespace
