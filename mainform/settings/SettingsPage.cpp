/*
 * Implements the settings page's handlers. A static table drives the controls whose handling is an
 * optional effect plus a change mark, and named functions cover the controls that need more logic.
 * bindControls attaches both kinds to their controls by name. fillHooks exposes some handlers as
 * SettingsHelp hooks so other parts can call them, and several controls are bound through those
 * hooks rather than to the functions directly. A mark passes bit 1 or 2 to the configSaveEnabled
 * hook. Most handlers treat a null sender as a call from code, not from the user, and then skip
 * marking and follow-up work. myResizeConfig lays the page out only while one of its tabs is
 * visible.
 */
#include "mainform/settings/SettingsPage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsSystem.h"
#include "mainform/courses/Courses.h"
#include "mainform/display/DisplayUnits.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/StartPage.h"
#include "media/MediaCenter.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLEService.h"

namespace mainform::settingspage {

namespace fs = std::filesystem;

namespace {

ui::Control* find(TPedalzonF& form, const char* name) { return form.findChild(name); }

// Reads the named box's checked state; the box is looked up on every call.
bool checked(TPedalzonF& form, const char* name) { return isCheckedBox(form.findChild(name)); }

// Every change mark in this file goes through the configSaveEnabled hook.
void mark(TPedalzonF& form, int bit) { form.settingsHelp.configSaveEnabled(bit); }

// When the handler marks its bit: always, with a sender, or with a sender after the start-up.
enum class When { Always, User, UserAfterStart, Never };

// Decides whether a table entry marks its bit. For example, UserAfterStart with a sender while
// finishedFormActivated is still false gives false, so events raised before the form has finished
// activating do not mark.
bool marks(const TPedalzonF& form, When when, const ui::Control* sender) {
    switch (when) {
        case When::Always: return true;
        case When::User: return sender != nullptr;
        case When::UserAfterStart: return sender != nullptr && form.finishedFormActivated;
        case When::Never: return false;
    }
    // Reached only if when holds a value outside the four enumerators.
    return false;
}

// Selects which callback of a control an entry is attached to; onEvent resolves it.
enum class Event { Click, Change, Exit };

// A handler of the simple table: its effect, then its mark.
struct Simple {
    // Looked up by name when bindControls runs; a missing control leaves the entry unbound.
    const char* control;
    Event event;
    // May be null for entries that only mark.
    std::function<void(TPedalzonF&, ui::Control*)> effect;
    // 0 or below never marks, whatever when says.
    int bit;
    When when;
};

// Null when no media centre exists, and every caller below checks for that.
media::IMediaCenter* center(TPedalzonF& form) { return form.media.MyMediaCenter.get(); }

// Only sets the flag; nothing is rebuilt here.
void setUpdateExerciseList(TPedalzonF& form, ui::Control*) { form.workoutLibrary.updateExerciseList = true; }

// Built once on first call, as a function-local static. bindControls captures its entries by
// reference in the installed handlers, which is valid only because a static table lives until
// program end.
const std::vector<Simple>& simpleHandlers() {
    static const std::vector<Simple> table = {
        {"cbConfigAskForStop", Event::Click,
         [](TPedalzonF& f, ui::Control*) { f.workoutRun.askForStop = checked(f, "cbConfigAskForStop") ? 0 : 2; }, 1,
         When::User},
        {"cbConfigAutomatedSendLogs", Event::Change, nullptr, 1, When::User},
        {"cbConfigBLEWait", Event::Change,
         [](TPedalzonF& f, ui::Control*) {
             // Each entry allows 20 more of the service's 50-ms waits for a write's result.
             const auto* box = f.findChildAs<ui::ComboBox>("cbConfigBLEWait");
             // For example, entry 3 gives 60 steps. A missing box or no selection (index -1) gives
             // 0.
             bleMaxWaitSteps = std::max(box ? box->itemIndex() : 0, 0) * 20;
         },
         1, When::User},
        {"cbConfigBrowser", Event::Change, nullptr, 1, When::UserAfterStart},
        {"cbConfigDownloadInThread", Event::Change, nullptr, 1, When::User},
        {"cbConfigDownloadURL", Event::Change, setUpdateExerciseList, 1, When::UserAfterStart},
        {"cbConfigLessButtonOnStartPage", Event::Click, [](TPedalzonF& f, ui::Control*) { f.needResizeWizard = true; },
         1, When::User},
        {"cbConfigDisableEditorHeight", Event::Change, nullptr, 1, When::User},
        {"cbConfigDisablePreBLESearch", Event::Change, nullptr, 1, When::UserAfterStart},
        {"cbConfigOSFullscreen", Event::Click, nullptr, 1, When::Always},
        {"cbConfigShowVideos", Event::Click, setUpdateExerciseList, 1, When::User},
        {"cbConfigSmallUpdates", Event::Click, setUpdateExerciseList, 1, When::User},
        {"cbConfigSplitToDown", Event::Click, nullptr, 1, When::User},
        {"cbConfigTcxByMail", Event::Click, nullptr, 1, When::Always},
        {"cbConfigVideoFullscreenWithOverlay", Event::Click, nullptr, 1, When::Always},
        {"cbConfigSlowHardware", Event::Change, nullptr, 0, When::Never},
        {"cbConfigVideoBlockMode", Event::Click,
         [](TPedalzonF& f, ui::Control*) {
             // Toggles rather than reading the box, so the flag flips on every click.
             if (media::IMediaCenter* c = center(f)) c->openMovieBlock = !c->openMovieBlock;
         },
         1, When::User},
        {"cbConfigVideoHardwareAccelerated", Event::Click,
         [](TPedalzonF& f, ui::Control*) {
             if (media::IMediaCenter* c = center(f)) c->setVideoHWAccelerated(checked(f, "cbConfigVideoHardwareAccelerated"));
         },
         1, When::Always},
        {"cbConfigUseFFMPEGAudioPlayer", Event::Click,
         [](TPedalzonF& f, ui::Control*) {
             if (media::IMediaCenter* c = center(f)) c->useFFMPEGAudioPlayer = checked(f, "cbConfigUseFFMPEGAudioPlayer");
         },
         1, When::User},
        {"cbConfigTrainingDisplay", Event::Click,
         [](TPedalzonF& f, ui::Control*) { f.trainingLineImprovement = checked(f, "cbConfigTrainingDisplay"); }, 1,
         When::Always},
        {"cbConfigShowDownloadDetails", Event::Change,
         [](TPedalzonF& f, ui::Control*) {
             const auto* box = f.findChildAs<ui::ComboBox>("cbConfigShowDownloadDetails");
             // Maps the entry index to a delay through downloadDetailsMs. A missing box counts as
             // index 0, which gives -1.
             f.showDownloadDetails = downloadDetailsMs(box ? box->itemIndex() : 0);
         },
         1, When::UserAfterStart},
        {"cbConfigVideoChecks", Event::Change,
         [](TPedalzonF& f, ui::Control*) {
             const auto* box = f.findChildAs<ui::ComboBox>("cbConfigVideoChecks");
             // Entry 0, no selection or a missing box restores both steps to 20.
             if (!box || box->itemIndex() <= 0) {
                 defaultVideoCheckSettings(f);
                 return;
             }
             // Parses the entry's text: for example, "30/10" gives a first step of 30 and a next
             // step of 10.
             const auto [first, next] = videoCheckSteps(box->selectedText(), box->itemIndex());
             f.rideDisplay.firstVideoCheckStep = first;
             // The next step lives on the courses object. When that object does not exist, only
             // the first step is set.
             if (f.rideDisplay.courses) f.rideDisplay.courses->nextVideoCheckStep = next;
         },
         1, When::UserAfterStart},
        {"cbConfigDisplayMediaInfo", Event::Change, cbConfigSimplePlayModusChange, 0, When::Never},
        {"eConfigExerciseFile", Event::Exit, nullptr, 1, When::Always},
        {"eConfigMyMediaDirectory", Event::Exit, nullptr, 1, When::Always},
        {"eConfigHttpProxy", Event::Exit, nullptr, 1, When::Always},
    };
    // The same vector is returned on every call, so entry addresses stay stable.
    return table;
}

// The effect runs first, then the mark. An entry with bit 0 only runs its effect, and an entry
// with a null effect only marks.
void runSimple(TPedalzonF& form, const Simple& s, ui::Control* sender) {
    if (s.effect) s.effect(form, sender);
    if (s.bit > 0 && marks(form, s.when, sender)) mark(form, s.bit);
}

// Attaches fn to one callback of the named control; a missing control is skipped. The handler
// captures the form by reference, so the form must outlive the control's callbacks.
void onEvent(TPedalzonF& form, const char* name, Event event, std::function<void(TPedalzonF&, ui::Control*)> fn) {
    ui::Control* c = form.findChild(name);
    if (!c) return;
    auto handler = [&form, fn = std::move(fn)](ui::Control* sender) { fn(form, sender); };
    if (event == Event::Click) {
        c->onClick = std::move(handler);
        return;
    }
    if (event == Event::Exit) {
        c->onExit = std::move(handler);
        return;
    }
    // Change is set through the concrete control type. A control of any other type gets no Change
    // handler.
    if (auto* box = dynamic_cast<ui::CheckBox*>(c))
        box->onChange = std::move(handler);
    else if (auto* combo = dynamic_cast<ui::ComboBox*>(c))
        combo->onChange = std::move(handler);
    else if (auto* bar = dynamic_cast<ui::TrackBar*>(c))
        bar->onChange = std::move(handler);
    else if (auto* edit = dynamic_cast<ui::Edit*>(c))
        edit->onChange = std::move(handler);
}

// A folder with a trailing separator.
std::string withSlash(std::string folder) {
    // An empty folder stays empty. "a/b" becomes "a/b/", and "a/b/" is unchanged.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// The chooser of one folder field: start at the field's folder, else the program-data folder;
// a cancelled dialog gives the start folder back.
void chooseFolder(TPedalzonF& form, const char* field, int textId, const char* title) {
    auto* edit = form.findChildAs<ui::TextControl>(field);
    if (!edit) return;
    std::string start = edit->text;
    if (start.empty()) start = form.appPathRef;
    // The dialog's result is always written back, and bit 1 is marked even when the folder did not
    // change.
    edit->setText(form.selectDirectory(translation::get(textId, title), start, true));
    mark(form, 1);
}

void emptyFolderExit(TPedalzonF& form, ui::Control* sender, const char* logText, const std::string& base,
                     const char* sub) {
    // A sender that is not a text control is ignored. After trimming spaces and tabs, a non-empty
    // value marks bit 1. An empty value is replaced by base plus sub with a trailing slash,
    // adjusted for the OS, and then nothing is marked.
    auto* edit = dynamic_cast<ui::TextControl*>(sender);
    if (!edit) return;
    std::string text = edit->text;
    text.erase(0, text.find_first_not_of(" \t"));
    // For an all-blank text, the first erase has already cleared the string. find_last_not_of then
    // gives npos, and npos + 1 wraps to 0, so the text stays empty.
    text.erase(text.find_last_not_of(" \t") + 1);
    if (!text.empty()) {
        mark(form, 1);
        return;
    }
    mlog::info(logText);
    edit->setText(TFileUtils::adjustFilenameToOS(withSlash(base + sub)));
}

void setY(TPedalzonF& form, const char* name, float y) {
    if (ui::Control* c = form.findChild(name)) c->setPosition(c->x, y);
}

}  // namespace

// ---- Small operations

std::vector<std::string> audioDeviceEntries(const std::vector<std::string>& names, int defaultIndex) {
    // Appends " *" to the default device's name. For example, names {A, B} with defaultIndex 1
    // give {A, B *}. A default outside the list marks no entry.
    std::vector<std::string> out;
    out.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        out.push_back(static_cast<int>(i) == defaultIndex ? names[i] + " *" : names[i]);
    return out;
}

// Prefers the current index, else the default. An out-of-range choice falls back to 0, or to -1
// for an empty list. For example, current -1, default 5 and count 3 give 0.
int audioDeviceSelection(int current, int defaultIndex, int count) {
    const int wanted = current >= 0 ? current : defaultIndex;
    return wanted >= 0 && wanted < count ? wanted : (count > 0 ? 0 : -1);
}

// Expects an entry of the form "first/next". Index 0 or below, no slash, or a part that is not
// positive all give {20, 20}. atoi yields 0 for text that is not a number, so "x/5" also falls
// back.
std::pair<int, int> videoCheckSteps(const std::string& entry, int index) {
    const std::size_t slash = entry.find('/');
    if (index <= 0 || slash == std::string::npos) return {20, 20};
    const int first = std::atoi(entry.substr(0, slash).c_str());
    const int next = std::atoi(entry.substr(slash + 1).c_str());
    if (first <= 0 || next <= 0) return {20, 20};
    return {first, next};
}

// Index 0 and any index outside 0..7 give -1. Indexes 1..7 give the table value, for example 2
// gives 3000.
int downloadDetailsMs(int index) {
    static const int values[] = {-1, 1000, 3000, 5000, 10000, 20000, 30000, 60000};
    if (index < 0 || index > 7) return -1;
    return values[index];
}

void defaultVideoCheckSettings(TPedalzonF& form) {
    form.rideDisplay.firstVideoCheckStep = 20;
    // Only the first step is reset when no courses object exists.
    if (form.rideDisplay.courses) form.rideDisplay.courses->nextVideoCheckStep = 20;
}

void applyLoggingVisibility(TPedalzonF& form) {
    ui::Control* list = find(form, "mConnections");
    ui::Control* box = find(form, "cbConnectionsLogging");
    // The page counts as quiet when both connection log levels are 1 or below. Then the
    // connections list hides, and the logging box shows only when not quiet and the
    // all-functionalities box is checked.
    const bool quiet = mlog::connectionsInfoLevel.load() <= 1 && mlog::connectionsDebugLevel.load() <= 1;
    if (list) list->visible = !quiet;
    if (box) box->visible = !quiet && checked(form, "cbWizardActiveAllFunctionalities");
}

// Only sets visibility. The phone-mode box always shows, and the media-info box shows only outside
// phone mode.
void setConfigPanelPosY(TPedalzonF& form) {
    if (ui::Control* phone = find(form, "cbConfigPhoneMode")) phone->visible = true;
    if (ui::Control* info = find(form, "cbConfigDisplayMediaInfo")) info->visible = !form.settingsHelp.isPhoneMode;
}

// ---- Preferences

void cbConfigLoggingChange(TPedalzonF& form, ui::Control* sender) {
    // Uses bit 2, unlike most handlers here, and marks before the new level is applied.
    if (sender) mark(form, 2);
    const auto* box = form.findChildAs<ui::ComboBox>("cbConfigLogging");
    if (box && box->itemIndex() >= 0) {
        const std::string text = box->selectedText();
        const std::size_t open = text.find('(');
        if (open != std::string::npos) {
            try {
                // Takes the four characters after the entry's first '('. An exception is logged
                // and the remaining steps still run.
                mlog::setLoggingConfig(text.substr(open + 1, 4));
            } catch (const std::exception& e) {
                mlog::exception("setLoggingConfig", e);
            }
        }
    }
    if (TMyMenuItemList* menu = form.sideMenu()) {
        // Level 2 in either log shows the side menu's debug item; any other level hides it.
        if (mlog::infoLevel.load() == 2 || mlog::debugLevel.load() == 2)
            menu->showDebug();
        else
            menu->hideDebug();
    }
    applyLoggingVisibility(form);
}

void cbConfigLanguageChange(TPedalzonF& form, ui::Control* sender) {
    // Ignored until the form has finished activating, so both start-up loading and early events do
    // nothing.
    if (!form.finishedFormActivated) return;
    const auto* box = form.findChildAs<ui::ComboBox>("cbConfigLanguage");
    if (!box || box->itemIndex() < 0) return;
    form.showHourglass();
    try {
        // A failed load is logged, and the steps below still run.
        translation::init(translation::languageFileName(form.appPath, box->selectedText()));
    } catch (const std::exception& e) {
        mlog::exception("translation.init", e);
    }
    form.setDisplayTranslations();
    if (TMyMenuItemList* menu = form.sideMenu()) menu->changeLanguage();
    // After the switch, the downloads filter, both riders' workouts of the day, the exercises and
    // the downloads grid are cleared or read again.
    setItemIndexQuietly(find(form, "btDownloadsUpdateFilter"), -1);
    form.planDownloads.freeDownloadedWorkoutOfTheDay(0, form.connections.rider1);
    form.planDownloads.freeDownloadedWorkoutOfTheDay(1, form.connections.rider2);
    form.workoutLibrary.readAllExercises(nullptr);
    form.planDownloads.clearDownloadsGrid();
    form.hideHourglass();
    if (!sender) return;
    // Runs only for a user change. It resets the help version to 0, marks bit 1, and then saves at
    // once through the save hook.
    form.configList.storeIntValue("HelpVersion", 0);
    form.contentCloud.programVersion.setCurrentHelpVersion(0);
    mark(form, 1);
    form.settingsHelp.btConfigSaveClick(find(form, "btConfigSave"));
}

void cbConfigUnitsChange(TPedalzonF& form, ui::Control* sender) {
    if (sender) form.showHourglass();
    const auto* box = form.findChildAs<ui::ComboBox>("cbConfigUnits");
    // Index 0 or a missing box means metric.
    form.metricSystem = !box || box->itemIndex() == 0;
    const bool metric = form.metricSystem;
    for (int r = 1; r <= 2; ++r) {
        const std::string n = std::to_string(r);
        if (auto* unit = form.findChildAs<ui::TextControl>("lRider" + n + "Type4")) {
            // Rewrites the label only when it shows the other system's speed unit; any other text
            // in it is kept.
            if ((unit->text == "km/h" && !metric) || (unit->text == "mph" && metric))
                unit->setText(translation::getUnit(1259, metric));
        }
        setTextOf(form.findChild("lConnectionsHeight" + n), translation::getUnit(1155, metric));
        TRider* rider = r == 1 ? form.connections.rider1 : form.connections.rider2;
        auto* height = form.findChildAs<ui::TextControl>("eConnectionsHeight" + n);
        // The height field is reformatted from the rider's stored height, and only when the field
        // already has text.
        if (rider && height && !height->text.empty())
            height->setText(getLengthValue(static_cast<float>(rider->getHeight(0)), metric, form.myFormatSettings));
    }
    if (form.workoutLibrary.exercise && form.containsGPXParts)
        form.rideDisplay.displayExercise(form.workoutLibrary.exercise.get(), true);
    // Without a sender, both the mark and hideHourglass are skipped. The hourglass was also only
    // shown with a sender, so the two stay paired.
    if (!sender) return;
    mark(form, 1);
    form.hideHourglass();
}

void cbConfigPhoneModeChange(TPedalzonF& form, ui::Control* sender) {
    const bool on = checked(form, "cbConfigPhoneMode");
    form.settingsHelp.isPhoneMode = on;
    if (TMyMenuItemList* menu = form.sideMenu()) menu->phoneMode = on;
    ui::Control* rider2 = find(form, "rbTrainingRider2");
    ui::Control* loaded = find(form, "rbTrainingLoaded");
    if (on) {
        setVisible(form, {"lConfigGMapsKey", "eConfigGMapsKey"}, false);
        if (rider2) rider2->visible = false;
        // The loaded button takes the hidden rider-2 button's x position.
        if (loaded && rider2) loaded->setPosition(rider2->x, loaded->y);
        // Checked quietly and applied without a sender: the start-up calls this too.
        if (auto* info = form.findChildAs<ui::CheckBox>("cbConfigDisplayMediaInfo"); info && !info->isChecked()) {
            setCheckedQuietly(info, true);
            cbConfigSimplePlayModusChange(form, nullptr);
        }
    } else {
        setConfigPanelPosY(form);
        if (rider2) rider2->visible = true;
        if (loaded) loaded->setPosition(672, loaded->y);
    }
    if (!sender) return;
    // Runs only for a user change: the greeting and the start page layout are refreshed, and the
    // mark waits until the form has finished activating.
    form.settingsHelp.displayRiderHello(sender);
    form.settingsHelp.myResizeWizard(false);
    if (form.finishedFormActivated) mark(form, 1);
}

void cbConfigShowAllControlsClick(TPedalzonF& form, ui::Control* sender) {
    // The box has turned before its click: its state is the coming one.
    const bool on = checked(form, "cbConfigShowAllControls");
    for (int r = 1; r <= 2; ++r) {
        // A rider's up and down buttons stay visible while that rider's virtual shift is on, even
        // with the box off.
        const bool shift = r == 1 ? form.workoutRun.virtShift1 : form.workoutRun.virtShift2;
        const std::string n = std::to_string(r);
        ui::Control* up = form.findChild("rRider" + n + "Up");
        ui::Control* down = form.findChild("rRider" + n + "Down");
        if (up) up->visible = on || shift;
        // Down follows up; when up is missing, down keeps its current state.
        if (down && up) down->visible = up->visible;
    }
    if (!sender) return;
    form.arrangePlayButtons(on);
    form.rideDisplay.arrangeRiderUpDownButtons(true);
    form.rideDisplay.arrangeRiderUpDownButtons(false);
    mark(form, 1);
}

void cbConfigShowEditorClick(TPedalzonF& form, ui::Control* sender) {
    const bool on = checked(form, "cbConfigShowEditor");
    bool show = on;
    // With a sender, the box state is applied as chosen. Without one, while an event is active,
    // the New buttons hide unless btEventOpen is tagged "OPEN".
    if (!sender && !form.activeEventInfo.empty()) {
        // An event is taking place: its form keeps the New buttons away.
        const ui::Control* open = find(form, "btEventOpen");
        if (open && open->tagString != "OPEN") show = false;
    }
    setVisible(form, {"btExerciseNew", "btWizardOpenNew"}, show);
    if (!sender) return;
    mark(form, 1);
    form.settingsHelp.rearrangeWizardButtons();
}

void cbConfigActivateFullScreenClick(TPedalzonF& form, ui::Control* sender) {
    // Only user clicks act; calls without a sender change nothing.
    if (!sender) return;
    TMyMenuItemList* menu = form.sideMenu();
    ui::Control* osFull = find(form, "cbConfigOSFullscreen");
    if (!checked(form, "cbConfigActivateFullScreen")) {
        mlog::info("Self.fullScreen=false");
        form.osMenuHeight = 0;
        form.borderStyle = ui::BorderStyle::Sizeable;
        form.setWindowState(ui::WindowState::Maximized);
        if (menu) menu->hideExit();
        if (osFull) osFull->visible = true;
    } else {
        const float before = form.clientHeight();
        mlog::info("Self.fullScreen=true");
        form.setWindowState(ui::WindowState::FullScreen);
        // The full-screen gain in client height plus 7. For example, a height of 1000 before and
        // 1040 after gives 47.
        form.osMenuHeight = form.clientHeight() - before + 7;
        if (menu) menu->showExit(true);
        if (osFull && osFull->visible) osFull->visible = false;
    }
    mark(form, 1);
}

void cbConfigAllowRemoteChange(TPedalzonF& form, ui::Control* sender) {
    // Marks only for a user change after start-up, and before anything else runs.
    if (sender && form.finishedFormActivated) mark(form, 1);
    // Remote control is re-activated only while it is already on.
    if (form.remoteOn) form.groupRemote.activateRemoteControl(sender);
    const bool allowed = checked(form, "cbConfigAllowRemote");
    ui::Control* button = find(form, "btWizardRemote");
    ui::Control* help = find(form, "btWizardRemoteHelp");
    ui::Control* info = find(form, "lWizardIPInfo");
    if (button) button->visible = allowed;
    // The help button needs remote on and a visible remote button. The IP label follows the help
    // button and, when shown, is filled with the local address.
    if (help) help->visible = form.remoteOn && button && button->visible;
    if (info) {
        info->visible = help && help->visible;
        if (info->visible) setTextOf(info, TStringUtils::getLocalIPAddress());
    }
    if (ui::Control* other = find(form, "lWizardOther3")) other->visible = button && button->visible;
    mainform::startpage::arrangeWizardOthers(form);
}

void cbConfigVideoPlayerChange(TPedalzonF& form, ui::Control* sender) {
    if (!sender) return;
    // The stored player is read before and after a save so the two can be compared, which is why
    // the save must sit between the reads. Both reads fall back to "Standard+".
    const std::string before = form.configList.getStringValue("VideoPlayer", "Standard+");
    mark(form, 1);
    form.settingsHelp.btConfigSaveClick(find(form, "btConfigSave"));
    const std::string after = form.configList.getStringValue("VideoPlayer", "Standard+");
    const auto standard = [](const std::string& s) { return s.find("Standard") != std::string::npos; };
    auto* overlay = form.findChildAs<ui::CheckBox>("cbConfigVideoFullscreenWithOverlay");
    const std::string restart = translation::get(2497, "Please restart the app to apply this change.");
    // When both names contain "Standard", only interpolation changes (it is off for "Standard-").
    // The settings are saved again and no restart notice is shown.
    if (standard(before) && standard(after)) {
        if (media::IMediaCenter* c = center(form)) c->interpolation = after != "Standard-";
        mlog::info("Video interpolation: " + std::string(after != "Standard-" ? "on" : "off"));
        mark(form, 1);
        form.settingsHelp.btConfigSaveClick(find(form, "btConfigSave"));
        return;
    }
    // Leaving the Standard family disables the overlay box. If the box was checked, it is cleared,
    // and the single notice shown includes the overlay note.
    if (!standard(after)) {
        if (overlay) {
            overlay->enabled = false;
            if (overlay->isChecked()) {
                setCheckedQuietly(overlay, false);
                form.showInfo(restart + "|" +
                                  translation::get(2498, "Info: OpenGL- and SDL-Video-Player is not able to use overlays."),
                              mtInformation);
                return;
            }
        }
    } else if (overlay) {
        // Returning to a Standard player enables the overlay box and checks it again.
        overlay->enabled = true;
        setCheckedQuietly(overlay, true);
    }
    form.showInfo(restart, mtInformation);
}

void cbConfigVideoH265Click(TPedalzonF& form, ui::Control* sender) {
    if (!sender) return;
    mark(form, 1);
    auto* url = form.findChildAs<ui::ComboBox>("cbConfigDownloadURL");
    // Checked: the download source becomes choosable. Unchecked: the source is forced to entry 0
    // and locked, and the user is asked about re-downloading when the marker file exists under
    // appPathRef.
    if (checked(form, "cbConfigVideoH265")) {
        if (url) url->enabled = true;
        return;
    }
    if (url) {
        if (url->itemIndex() != 0) url->setItemIndex(0);
        url->enabled = false;
    }
    std::error_code ec;
    // The error_code overload turns a filesystem error into false instead of throwing.
    if (fs::exists(form.appPathRef + "download.h265", ec))
        form.showQuestion(translation::get(3125, "Should I delete all videos downloaded in h.265 codec (HEVC) so that "
                                                 "they are re-downloaded with h.264 codec?"),
                          106, 0);
}

void cbConfigStoreTokensClick(TPedalzonF& form, ui::Control* sender) {
    if (!sender) return;
    mark(form, 1);
    form.sensorIntake.enableConnectionsSave();
    if (form.riderList) form.riderList->changedPlatformToken = true;
    // The stored value turns at once; the next save writes the box again.
    form.configList.storeBooleanValue("StoreTokens", !form.configList.getBooleanValue("StoreTokens", false));
    // The cloud tokens are read again with the toggled value.
    form.contentCloud.readCloudPlatformTokens();
}

void cbConfigDeactivateNewAutoPauseClick(TPedalzonF& form, ui::Control*) {
    // Marks even when no exercise is loaded. The auto-pause check is recomputed only for riders
    // that are set in the training, using whether each rider's power device has finished
    // initialising.
    mark(form, 1);
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    if (!exercise) return;
    const bool deactivated = checked(form, "cbConfigDeactivateNewAutoPause");
    for (int r = 1; r <= 2; ++r) {
        const bool set = r == 1 ? form.workoutRun.trainingRider1Set.load() : form.workoutRun.trainingRider2Set.load();
        if (!set) continue;
        const auto power =
            r == 1 ? form.sensorIntake.power1BLEDevice.load() : form.sensorIntake.power2BLEDevice.load();
        const bool rule = WorkoutRun::autoPauseRule(power && power->finishedInitialisation, deactivated,
                                                    exercise->sportType, form.groupRemote.isGroupSession);
        (r == 1 ? form.workoutRun.autoPauseCheck1 : form.workoutRun.autoPauseCheck2) = rule;
    }
}

void cbConfigSimplePlayModusChange(TPedalzonF& form, ui::Control* sender) {
    setVisible(form, {"btPlayListAddPause"}, false);
    // A missing count counts as 0. The image radio is chosen when list 2 has at least 2 entries
    // and list 1 at most 1, for example counts 1 and 3; otherwise the video radio is chosen.
    const int list1 = form.media.playListCount().value_or(0);
    const int list2 = form.media.playList2Count().value_or(0);
    const bool image = list2 >= 2 && list1 <= 1;
    if (auto* radio = form.findChildAs<ui::RadioButton>(image ? "rbPlayImage" : "rbPlayVideo")) radio->setChecked(true);
    setVisible(form, {"rbPlayVideo", "rbPlayImage"}, false);
    setCheckedQuietly(find(form, "cbPlayEdit"), false);
    setVisible(form, {"cbPlayEdit"}, false);
    // Hides the pause, mode and edit controls and gives the sync box a fixed size before the
    // player panel is laid out again.
    if (ui::Control* sync = find(form, "cbSync")) sync->setSize(70, 48);
    form.media.layoutPlayerPanel();
    if (sender) mark(form, 1);
}

void cbConfigShowTimeClick(TPedalzonF& form, ui::Control* sender) {
    const bool on = checked(form, "cbConfigShowTime");
    if (TMyMenuItemList* menu = form.sideMenu()) {
        // The menu is resized only when the flag actually changes.
        const bool changed = menu->showTime != on;
        menu->showTime = on;
        if (changed) menu->resizeMenu();
    }
    if (sender) mark(form, 1);
}

void cbConfigStylesChange(TPedalzonF& form, ui::Control*) {
    // Stores the style in use before initStyle applies it.
    form.configList.storeStringValue("UIStyle", form.getUsedStyle());
    form.initStyle(false);
    // The texts that carry their own colours are set again for the new scheme.
    if (form.formActivated) form.setDisplayTranslations();
    // Marks on every call, with or without a sender.
    mark(form, 1);
}

void cbConfigWidthFixChange(TPedalzonF& form, ui::Control* sender) {
    // Only sets the flag; no layout happens here.
    form.processFormResize = true;
    if (sender) mark(form, 1);
}

void cbConfigUseVulkanChange(TPedalzonF& form, ui::Control* sender) {
    // Acts only for a user change after start-up, then marks and saves at once.
    if (!sender || !form.finishedFormActivated) return;
    const bool on = checked(form, "cbConfigUseVulkan");
    // Stored and logged; the start reads it again.
    mlog::info(std::string("SKIA: Use Vulkan: ") + (on ? "true" : "false"));
    mark(form, 1);
    form.settingsHelp.btConfigSaveClick(find(form, "btConfigSave"));
}

void cbConfigDeactivateLoggingChange(TPedalzonF& form, ui::Control* sender) {
    if (!sender) return;
    mlog::activateLogging();
    // Uses bit 2 and then saves at once.
    mark(form, 2);
    form.settingsHelp.btConfigSaveClick(find(form, "btConfigSave"));
}

// ---- Audio: the media centre's output and recording devices

void tbConfigMicroVolumeChange(TPedalzonF& form, ui::Control* sender) {
    const auto* bar = form.findChildAs<ui::TrackBar>("tbConfigMicroVolume");
    if (!bar) return;
    // The level of the pass-through's recorded sound.
    if (media::IMediaCenter* c = center(form)) {
        // Sends the bar's value divided by 100, so 75 gives 0.75. A false result is logged with
        // the value truncated to an integer.
        if (!c->setRecordingLevel(bar->value() / 100.0))
            mlog::error("Micro volume not set: " + std::to_string(static_cast<int>(bar->value())));
    }
    if (sender) mark(form, 1);
}

void btConfigInitMicroClick(TPedalzonF& form, ui::Control*) {
    // The media part fills the recording devices when its Audio page opens.
    const bool ok = center(form) && form.media.tiAudioClick(nullptr);
    const auto* source = form.findChildAs<ui::ComboBox>("cbConfigMicroSource");
    // Found when the Audio page opened and, only for a TMyMediaCenter, the source list has
    // entries; any other centre type counts as found.
    const bool found = ok && (!dynamic_cast<media::TMyMediaCenter*>(center(form)) || (source && source->count() > 0));
    if (TMyMenuItemList* menu = form.sideMenu()) {
        if (found)
            menu->showMicro();
        else
            menu->hideMicro();
    }
}

void cbConfigMicroEnabledChange(TPedalzonF& form, ui::Control* sender) {
    TMyMenuItemList* menu = form.sideMenu();
    if (checked(form, "cbConfigMicroEnabled")) {
        form.showHourglass();
        // The pass-through itself starts from the side menu's Micro item.
        if (center(form)) btConfigInitMicroClick(form, nullptr);
        form.hideHourglass();
    } else if (menu && menu->isMicroVisible()) {
        menu->hideMicro();
        if (form.playMicro) form.media.btMicroClick(nullptr);
        if (media::IMediaCenter* c = center(form)) c->stopPassThrough();
    }
    if (sender) mark(form, 1);
}

void cbConfigMicroSourceChange(TPedalzonF& form, ui::Control* sender) {
    TMyMenuItemList* menu = form.sideMenu();
    // Nothing is restarted while the micro item is hidden.
    if (!menu || !menu->isMicroVisible()) return;
    form.showHourglass();
    const bool wasPlaying = form.playMicro;
    // Off, then on again with the chosen source.
    if (wasPlaying) form.media.btMicroClick(nullptr);
    if (media::IMediaCenter* c = center(form)) c->stopPassThrough();
    if (wasPlaying) form.media.btMicroClick(nullptr);
    form.hideHourglass();
    if (sender) mark(form, 1);
}

void btConfigAudioDeviceRefreshClick(TPedalzonF& form, ui::Control*) {
    ui::Control* button = find(form, "btConfigAudioDeviceRefresh");
    auto* box = form.findChildAs<ui::ComboBox>("cbConfigAudioDevice");
    media::IMediaCenter* c = center(form);
    // A hidden refresh button blocks the refresh, but a missing one does not.
    if (!box || !c || (button && !button->visible)) return;
    const std::vector<std::string> names = c->getAudioDeviceNameList();
    const int current = c->audioDeviceIndex();
    // The first device stands for the default when the sound system names none.
    const int defaultIndex = std::max(0, c->defaultAudioDeviceIndex());
    // The change handler is detached while the list is rebuilt, so clear and setItemIndex do not
    // trigger cbConfigAudioDeviceChange, which itself calls this refresh. The handler is restored
    // at the end.
    ui::NotifyEvent handler = std::move(box->onChange);
    box->onChange = nullptr;
    box->clear();
    for (const std::string& entry : audioDeviceEntries(names, defaultIndex)) box->addItem(entry);
    box->setItemIndex(audioDeviceSelection(current, defaultIndex, box->count()));
    box->onChange = std::move(handler);
}

void cbConfigAudioDeviceChange(TPedalzonF& form, ui::Control*) {
    media::IMediaCenter* c = center(form);
    if (!c) return;
    // A player state of 2 shows the error instead of switching the device.
    if (c->videoPlayerInitialised() == 2) {
        form.showInfo(translation::get(2499, "Can't load Audio-/Video-Player (e.g. MacOS < 10.15 Catalina)"), mtError);
    } else {
        const auto* box = form.findChildAs<ui::ComboBox>("cbConfigAudioDevice");
        if (box && box->itemIndex() >= 0) c->setAudioDevice(box->itemIndex());
    }
    // Afterwards the micro is restarted if its item shows, and the device list is rebuilt.
    cbConfigMicroSourceChange(form, nullptr);
    btConfigAudioDeviceRefreshClick(form, nullptr);
}

// ---- Config

void btConfigClearPlayFileCacheClick(TPedalzonF& form, ui::Control*) {
    ui::Control* button = find(form, "btConfigClearPlayFileCache");
    // The button stays disabled while the cache is rebuilt.
    if (button) button->enabled = false;
    // The known-media file goes; reading it again leaves the list and the lengths empty.
    std::error_code ec;
    // An empty appPathRef skips the removal. A failed removal is only logged, and the steps below
    // still run.
    if (!form.appPathRef.empty()) fs::remove(form.appPathRef + "Pedalzon.pdzf", ec);
    if (ec) mlog::info("Clear Cache: " + ec.message());
    form.media.readKnownMediaFiles();
    // Writing stores the emptied state back to the file.
    form.media.writeKnownMediaFiles();
    if (button) button->enabled = true;
}

void btConfigExerciseFileClick(TPedalzonF& form, ui::Control*) {
    const std::vector<std::string> files =
        form.getOpenFileNames(translation::get(4006, "Choose Exercise-File"), form.appPathRef,
                              "Workouts|*.pdzx", false);
    // A cancelled chooser gives an empty list. Only the first chosen file is used.
    if (files.empty()) return;
    setTextOf(find(form, "eConfigExerciseFile"), files.front());
    mark(form, 1);
}

void btConfigExerciseFileCurClick(TPedalzonF& form, ui::Control*) {
    // Without a loaded exercise, only the mark happens.
    if (const TExercise* exercise = form.workoutLibrary.exercise.get()) {
        setTextOf(find(form, "eConfigExerciseFile"), exercise->filename);
        form.configList.storeStringValue("ExerciseName", exercise->name);
    }
    mark(form, 1);
}

void btConfigMyExerciseDirectoryClick(TPedalzonF& form, ui::Control*) {
    chooseFolder(form, "eConfigMyExerciseDirectory", 4009, "Choose a folder to store your own workouts");
}

void btConfigMyTrainingsDirectoryClick(TPedalzonF& form, ui::Control*) {
    chooseFolder(form, "eConfigMyTrainingsDirectory", 4010, "Choose a folder to store trainings");
}

void btConfigMyMediaDirectoryClick(TPedalzonF& form, ui::Control* sender) {
    chooseFolder(form, "eConfigMyMediaDirectory", 4011, "Choose a folder to read your media files");
    // The play files are read again even when the dialog was cancelled.
    form.media.readPlayFiles(sender);
}

void eConfigMyExerciseDirectoryExit(TPedalzonF& form, ui::Control* sender) {
    emptyFolderExit(form, sender, "Empty setting not allow for myExercise-Directory, so reset to default",
                    form.appPathRef, "myExercises");
}

void eConfigMyTrainingsDirectoryExit(TPedalzonF& form, ui::Control* sender) {
    emptyFolderExit(form, sender, "Empty setting not allow myTraining-Directory, so reset to default",
                    form.appPathRef, "myTrainings");
}

// ---- Layout

void myResizeConfig(TPedalzonF& form) {
    // Lays the page out only when one of the four config tabs is active. Otherwise it sets
    // needResizeConfig and leaves the controls as they are.
    const ui::TabItem* active = form.TabControl ? form.TabControl->activeTab() : nullptr;
    const bool shown = form.TabControl && form.TabControl->visible && active &&
                       (active->name == "tiConfig" || active->name == "tiBrowserConfig" ||
                        active->name == "tiPreferences" || active->name == "tiAudio");
    if (!shown) {
        form.needResizeConfig = true;
        return;
    }
    const float w = form.TabControl->width;
    for (const char* panel : {"pConfigMicro", "pConfigGeneral", "pConfigPreferences"})
        if (ui::Control* p = find(form, panel)) p->setSize(w - 16, p->height);
    ui::Control* browserPage = find(form, "pConfigBrowser");
    if (browserPage) browserPage->setSize(w, form.getTabHeight());

    ui::Control* field = find(form, "eConfigProgramDataDirectory");
    ui::Control* choose = find(form, "btConfigProgramDataDirectory");
    ui::Control* cur = find(form, "btConfigExerciseFileCur");
    if (field && choose) {
        // Layouts narrower than 1100 use a margin of 30; wider ones use 70.
        const float margin = form.getLayoutWidth() < 1100 ? 30 : 70;
        // The folder field takes the width left after its x, both buttons and the margin, with a
        // minimum of 100. For example, w 1200, x 200, buttons of 40 each and margin 70 give 850.
        field->setSize(std::max(w - field->x - choose->width - (cur ? cur->width : 0) - margin, 100.0f), field->height);
        choose->setPosition(field->x + field->width + 3, choose->y);
        if (ui::Control* copy = find(form, "lConfigCopyMove")) {
            const float x = choose->x + choose->width + 5;
            copy->setBounds(x, copy->y, std::max(w - 3 - x, 0.0f), copy->height);
        }
        // These fields take the folder field's width, and their buttons take the choose button's
        // x.
        for (const char* name : {"eConfigExerciseFile", "cbConfigDownloadURL", "cbConfigShowDownloadDetails",
                                 "eConfigMyExerciseDirectory", "eConfigMyMediaDirectory",
                                 "eConfigMyTrainingsDirectory"})
            if (ui::Control* c = find(form, name)) c->setSize(field->width, c->height);
        for (const char* name : {"btConfigExerciseFile", "btConfigMyExerciseDirectory", "btConfigMyMediaDirectory",
                                 "btConfigMyTrainingsDirectory"})
            if (ui::Control* c = find(form, name)) c->setPosition(choose->x, c->y);
        // The current-file button sits 5 to the right of the exercise-file button.
        if (ui::Control* file = find(form, "btConfigExerciseFile"); file && cur)
            cur->setPosition(file->x + file->width + 5, cur->y);
    }

    if (browserPage) {
        const float b = browserPage->width;
        ui::Control* back = find(form, "btConfigBrowserBack");
        ui::Control* cookies = find(form, "btConfigBrowserClearCookies");
        ui::Control* history = find(form, "btConfigBrowserClearHistory");
        if (cookies && back) {
            // Lays the buttons out right to left. Clear-cookies goes first. Clear-history sits 10
            // to its left, or takes its place when clear-cookies is hidden. Back sits 30 to the
            // left of whichever of the two shows.
            cookies->setPosition(b - back->width - 30, cookies->y);
            if (history)
                history->setPosition(cookies->visible ? cookies->x - 10 - history->width : cookies->x, history->y);
            back->setPosition((history && history->visible ? history->x : cookies->x) - 30 - back->width, back->y);
        }
        if (auto* grid = form.findChildAs<ui::Grid>("sgBrowserFavorits")) {
            grid->setBounds(grid->x, grid->y, std::max(b - 30 - grid->x, 100.0f),
                            std::max(browserPage->height - 30 - grid->y, 60.0f));
            // The first column fills what the 60-wide second column and the scroll bar leave, with
            // a minimum of 10.
            grid->setColumnWidth(0, std::max(grid->width - 60 - form.getScrollBarWidth(), 10.0f));
            grid->setColumnWidth(1, 60);
        }
        if (ui::Control* key = find(form, "eConfigGMapsKey")) key->setSize(std::max(b - 30 - key->x, 100.0f), key->height);
    }

    ui::Control* save = find(form, "btConfigSave");
    // Save aligns its right edge with the current-file button, and the cache button aligns its
    // right edge with save.
    if (save && cur) save->setPosition(cur->x + cur->width - save->width, save->y);
    if (ui::Control* cache = find(form, "btConfigClearPlayFileCache"); cache && save)
        cache->setPosition(save->x + save->width - cache->width, cache->y);
    // Cleared only after a full layout; the early return above leaves the flag set.
    form.needResizeConfig = false;
}

// ---- Hooks and binding

void fillHooks(TPedalzonF& form) {
    SettingsHelp& h = form.settingsHelp;
    // Adapts a plain handler to the hook signature by binding the form. The form is captured by
    // reference, so it must outlive the hooks.
    const auto with = [&form](void (*fn)(TPedalzonF&, ui::Control*)) {
        return [&form, fn](ui::Control* sender) { fn(form, sender); };
    };
    h.applyLoggingVisibility = [&form] { applyLoggingVisibility(form); };
    h.defaultVideoCheckSettings = [&form] { defaultVideoCheckSettings(form); };
    h.myResizeConfig = [&form] { myResizeConfig(form); };
    h.cbConfigDeactivateLoggingChange = with(cbConfigDeactivateLoggingChange);
    h.cbConfigLoggingChange = with(cbConfigLoggingChange);
    h.cbConfigMicroEnabledChange = with(cbConfigMicroEnabledChange);
    h.cbConfigPhoneModeChange = with(cbConfigPhoneModeChange);
    h.cbConfigShowAllControlsClick = with(cbConfigShowAllControlsClick);
    h.cbConfigShowEditorClick = with(cbConfigShowEditorClick);
    h.cbConfigShowTimeClick = with(cbConfigShowTimeClick);
    h.cbConfigSimplePlayModusChange = with(cbConfigSimplePlayModusChange);
    h.cbConfigStylesChange = with(cbConfigStylesChange);
    h.cbConfigVideoPlayerChange = with(cbConfigVideoPlayerChange);
    h.cbConfigWidthFixChange = with(cbConfigWidthFixChange);
}

void bindControls(TPedalzonF& form) {
    // Each entry is captured by reference, which relies on the table being static.
    for (const Simple& s : simpleHandlers())
        onEvent(form, s.control, s.event, [&s](TPedalzonF& f, ui::Control* sender) { runSimple(f, s, sender); });
    SettingsHelp& h = form.settingsHelp;
    // Handlers that other parts call through the hooks run through them here too.
    const auto hook = [](mainform::Hook<void(ui::Control*)> SettingsHelp::*member) {
        // Calls the hook member when the event fires, so a hook replaced after binding also
        // changes what the control runs.
        return [member](TPedalzonF& f, ui::Control* sender) { (f.settingsHelp.*member)(sender); };
    };
    (void)h;
    onEvent(form, "cbConfigLogging", Event::Change, hook(&SettingsHelp::cbConfigLoggingChange));
    onEvent(form, "cbConfigLanguage", Event::Change, cbConfigLanguageChange);
    onEvent(form, "cbConfigUnits", Event::Change, cbConfigUnitsChange);
    onEvent(form, "cbConfigPhoneMode", Event::Change, hook(&SettingsHelp::cbConfigPhoneModeChange));
    onEvent(form, "cbConfigShowAllControls", Event::Click, hook(&SettingsHelp::cbConfigShowAllControlsClick));
    onEvent(form, "cbConfigShowEditor", Event::Click, hook(&SettingsHelp::cbConfigShowEditorClick));
    onEvent(form, "cbConfigActivateFullScreen", Event::Click, cbConfigActivateFullScreenClick);
    onEvent(form, "cbConfigAllowRemote", Event::Change, cbConfigAllowRemoteChange);
    onEvent(form, "cbConfigVideoPlayer", Event::Change, hook(&SettingsHelp::cbConfigVideoPlayerChange));
    onEvent(form, "cbConfigVideoH265", Event::Click, cbConfigVideoH265Click);
    onEvent(form, "cbConfigMicroEnabled", Event::Change, hook(&SettingsHelp::cbConfigMicroEnabledChange));
    onEvent(form, "cbConfigMicroSource", Event::Change, cbConfigMicroSourceChange);
    onEvent(form, "cbConfigAudioDevice", Event::Change, cbConfigAudioDeviceChange);
    onEvent(form, "btConfigAudioDeviceRefresh", Event::Click, btConfigAudioDeviceRefreshClick);
    onEvent(form, "btConfigClearPlayFileCache", Event::Click, btConfigClearPlayFileCacheClick);
    onEvent(form, "cbConfigStoreTokens", Event::Click, cbConfigStoreTokensClick);
    onEvent(form, "cbConfigDeactivateNewAutoPause", Event::Click, cbConfigDeactivateNewAutoPauseClick);
    onEvent(form, "cbConfigShowCompressedView", Event::Click, cbConfigDeactivateNewAutoPauseClick);
    onEvent(form, "cbConfigShowTime", Event::Click, hook(&SettingsHelp::cbConfigShowTimeClick));
    onEvent(form, "cbConfigWidthFix", Event::Change, hook(&SettingsHelp::cbConfigWidthFixChange));
    onEvent(form, "cbConfigUseVulkan", Event::Change, cbConfigUseVulkanChange);
    onEvent(form, "cbConfigDeactivateLogging", Event::Change, hook(&SettingsHelp::cbConfigDeactivateLoggingChange));
    onEvent(form, "tbConfigMicroVolume", Event::Change, tbConfigMicroVolumeChange);
    onEvent(form, "btConfigInitMicro", Event::Click, btConfigInitMicroClick);
    // The minus and plus buttons step the volume bar by 1 in each direction.
    onEvent(form, "btConfigMicroMinus", Event::Click, [](TPedalzonF& f, ui::Control*) {
        if (auto* bar = f.findChildAs<ui::TrackBar>("tbConfigMicroVolume")) bar->setValue(bar->value() - 1);
    });
    onEvent(form, "btConfigMicroPlus", Event::Click, [](TPedalzonF& f, ui::Control*) {
        if (auto* bar = f.findChildAs<ui::TrackBar>("tbConfigMicroVolume")) bar->setValue(bar->value() + 1);
    });
    onEvent(form, "btConfigExerciseFile", Event::Click, btConfigExerciseFileClick);
    onEvent(form, "btConfigExerciseFileCur", Event::Click, btConfigExerciseFileCurClick);
    onEvent(form, "btConfigMyExerciseDirectory", Event::Click, btConfigMyExerciseDirectoryClick);
    onEvent(form, "btConfigMyTrainingsDirectory", Event::Click, btConfigMyTrainingsDirectoryClick);
    onEvent(form, "btConfigMyMediaDirectory", Event::Click, btConfigMyMediaDirectoryClick);
    onEvent(form, "eConfigMyExerciseDirectory", Event::Exit, eConfigMyExerciseDirectoryExit);
    onEvent(form, "eConfigMyTrainingsDirectory", Event::Exit, eConfigMyTrainingsDirectoryExit);
    // Save goes through the hook when clicked, so the button always runs the current save hook.
    onEvent(form, "btConfigSave", Event::Click, [](TPedalzonF& f, ui::Control* sender) {
        f.settingsHelp.btConfigSaveClick(sender);
    });
    // The browser's cookies and history belong to the browser; the buttons ask it.
    onEvent(form, "btConfigBrowserClearCookies", Event::Click,
            [](TPedalzonF& f, ui::Control* sender) { f.settingsHelp.btConfigBrowserClearCookiesClick(sender); });
    onEvent(form, "btConfigBrowserClearHistory", Event::Click,
            [](TPedalzonF& f, ui::Control* sender) { f.settingsHelp.btConfigBrowserClearHistoryClick(sender); });
    // Styles is bound directly rather than through onEvent, and it still calls the hook when the
    // selection changes.
    if (auto* styles = form.findChildAs<ui::ComboBox>("cbConfigStyles"))
        styles->onChange = [&form](ui::Control* sender) { form.settingsHelp.cbConfigStylesChange(sender); };
}

}  // namespace mainform::settingspage
