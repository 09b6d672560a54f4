/*
 * Saves the program's settings from a table of key entries into the form's config list and its
 * file. Each SettingsKey pairs a key with a value function and a default function. The value
 * function computes what to write from the form's controls and fields or from the values the list
 * held before the save (KeptValues), and returns nothing to leave the key out. StoredSettings and
 * settingsDefault use the default function when a key is absent. configSaveEnabled records change
 * flags and enables the save button. btConfigSaveClick then runs on the UI thread under
 * configSaveMutex: with flag 1 it rebuilds the list in table order, adds kept keys from the
 * resource defaults files and the exercise filter, and writes the main file; with flag 2 it writes
 * the separate start file.
 */
#include "mainform/settings/SettingsSave.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <initializer_list>
#include <thread>
#include <utility>

#include "core/ConfigUtils.h"
#include "core/Crypt.h"
#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsSystem.h"
#include "core/Utf16.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "mainform/shell/ShellControls.h"
#include "media/MediaCenter.h"
#include "online/oauth/PlatformSettings.h"
#include "platform/Locale.h"
#include "platform/Registry.h"
#include "ui/App.h"

namespace mainform::settings {

namespace {

using Value = std::optional<std::string>;

// The exact spellings matter, since StoredSettings::boolean counts only a default of exactly
// "true" as true.
std::string boolText(bool b) { return b ? "true" : "false"; }

bool checked(const TPedalzonF& f, const char* name) { return isCheckedBox(f.findChild(name)); }

// Gives -1 both for a missing box and for no selection, so callers test index <= 0 to leave a key
// out.
int comboIndex(const TPedalzonF& f, const char* name) {
    const auto* box = f.findChildAs<ui::ComboBox>(name);
    return box ? box->itemIndex() : -1;
}

// Empty when the box is missing or nothing is selected, so selectedText is only asked with a
// selection.
std::string comboText(const TPedalzonF& f, const char* name) {
    const auto* box = f.findChildAs<ui::ComboBox>(name);
    return box && box->itemIndex() >= 0 ? box->selectedText() : std::string();
}

// Strips spaces, tabs and line breaks from both ends; all-blank input gives an empty string, e.g.
// "  ab \n" gives "ab".
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Written on every save.
SettingsKey always(const char* key, KeyKind kind, std::function<std::string(TPedalzonF&, const KeptValues&)> value,
                   std::function<std::string(const TPedalzonF&)> def) {
    // Wraps a string-returning function so the entry always yields a value and the key is written
    // on every save.
    return {key, kind, [value](TPedalzonF& f, const KeptValues& k) -> Value { return value(f, k); }, std::move(def)};
}

// A default function that ignores the form and returns the captured text.
std::function<std::string(const TPedalzonF&)> fixed(std::string text) {
    return [text](const TPedalzonF&) { return text; };
}

// A check box written only when it differs from its default.
SettingsKey checkOffDefault(const char* key, const char* box, bool def) {
    // Writes !def only when the box's state differs from def. For example, with def true an
    // unchecked box writes "false" and a checked one writes nothing, so readers fall back to the
    // default.
    return {key, KeyKind::Boolean,
            [box, def](TPedalzonF& f, const KeptValues&) -> Value {
                if (checked(f, box) == def) return std::nullopt;
                return boolText(!def);
            },
            fixed(boolText(def))};
}

// A kept Boolean written only when it differs from its default.
SettingsKey keptOffDefault(const char* key, bool def) {
    // Same rule as checkOffDefault, but it compares the value the list held before the save, so a
    // flag stored elsewhere survives the rebuilt list only while it is off its default.
    return {key, KeyKind::Boolean,
            [key, def](TPedalzonF&, const KeptValues& k) -> Value {
                if (k.boolean(key, def) == def) return std::nullopt;
                return boolText(!def);
            },
            fixed(boolText(def))};
}

// Writes the kept Boolean, or def when it was absent, so the key is present in every saved file.
SettingsKey keptAlways(const char* key, bool def) {
    return always(key, KeyKind::Boolean, [key, def](TPedalzonF&, const KeptValues& k) { return boolText(k.boolean(key, def)); },
                  fixed(boolText(def)));
}

// A text kept as stored, written only when set; `def` is what a reader takes without it.
SettingsKey keptTextWhenSet(const char* key, const char* def) {
    // An empty kept text and an absent one are treated alike, and the key is dropped.
    return {key, KeyKind::Text,
            [key](TPedalzonF&, const KeptValues& k) -> Value {
                std::string text = k.text(key, "");
                if (text.empty()) return std::nullopt;
                return text;
            },
            fixed(def)};
}

// The installed version of the content cloud's record; a value stored in the settings since
// (the help update stores its own) is not lost.
SettingsKey keptVersion(const char* key, int (TProgramVersion::*current)() const) {
    // Writes the largest of the installed version, the kept value and 0. For example, installed 3
    // and kept 5 write 5; installed -1 and an absent kept value write 0.
    return always(key, KeyKind::Integer,
                  [key, current](TPedalzonF& f, const KeptValues& k) {
                      return std::to_string(std::max({(f.contentCloud.programVersion.*current)(), k.integer(key, 0), 0}));
                  },
                  fixed("0"));
}

// Always writes the box's current state; def serves readers only.
SettingsKey checkAlways(const char* key, const char* box, std::function<std::string(const TPedalzonF&)> def) {
    return always(key, KeyKind::Boolean, [box](TPedalzonF& f, const KeptValues&) { return boolText(checked(f, box)); },
                  std::move(def));
}

// A combo box written with its index when that is above 0.
SettingsKey indexAboveZero(const char* key, const char* box) {
    return {key, KeyKind::Integer,
            [box](TPedalzonF& f, const KeptValues&) -> Value {
                const int index = comboIndex(f, box);
                if (index <= 0) return std::nullopt;
                return std::to_string(index);
            },
            fixed("0")};
}

// Writes the selected entry's text when its index is above 0; entry 0 and no selection leave the
// key out, so readers get def.
SettingsKey textAboveZero(const char* key, const char* box, std::function<std::string(const TPedalzonF&)> def) {
    return {key, KeyKind::Text,
            [box](TPedalzonF& f, const KeptValues&) -> Value {
                if (comboIndex(f, box) <= 0) return std::nullopt;
                return comboText(f, box);
            },
            std::move(def)};
}

// Turns a file path into its stored form through getSaveFilename, given both program paths and
// both external device paths.
std::string saveFilename(const TPedalzonF& f, const std::string& file) {
    return TStringUtils::getSaveFilename(file, f.appPath, f.appPathRef, f.externalDevice1, f.externalDevice2);
}

// Kept only while "GPXWorkout" is written.
SettingsKey gpxPart(const char* key, KeyKind kind, int def) {
    // The name, sequence, GPX and smooth parts follow GPXWorkout: with no kept GPXWorkout text
    // they are all dropped. A text part writes its kept text, and an integer part writes its kept
    // number or def.
    return {key, kind,
            [key, kind, def](TPedalzonF&, const KeptValues& k) -> Value {
                if (k.text("GPXWorkout", "").empty()) return std::nullopt;
                return kind == KeyKind::Text ? k.text(key, "") : std::to_string(k.integer(key, def));
            },
            fixed(kind == KeyKind::Text ? std::string() : std::to_string(def))};
}

// Without a media centre, the OS default for the open-block mode is taken as true.
bool openBlockDefault(const TPedalzonF& f) {
    const media::IMediaCenter* center = f.media.MyMediaCenter.get();
    return center ? center->openMovieBlockOSDefault : true;
}

// Builds the table. Its order is the order in which btConfigSaveClick writes the keys, and
// InternetURLFavorit comes before InternetURLHistory so favourites claim an address shared with
// the history.
std::vector<SettingsKey> makeKeys() {
    using K = KeyKind;
    using F = TPedalzonF;
    using Kept = KeptValues;
    std::vector<SettingsKey> keys;
    keys.push_back(always("AltDownloadPath1", K::Text, [](F& f, const Kept&) { return f.externalDevice1; }, fixed("")));
    keys.push_back(always("AltDownloadPath2", K::Text, [](F& f, const Kept&) { return f.externalDevice2; }, fixed("")));
    keys.push_back(always("DownloadDeviceE", K::Integer, [](F& f, const Kept&) { return std::to_string(f.downloadDeviceE); }, fixed("0")));
    keys.push_back(always("DownloadDeviceM", K::Integer, [](F& f, const Kept&) { return std::to_string(f.downloadDeviceM); }, fixed("0")));
    keys.push_back(keptOffDefault("NoMigrationToWorkoutVersion5", false));
    // The default is the text of the video-check box's first entry, or empty when the box is
    // missing or has no entries.
    keys.push_back(textAboveZero("VideoSpeedCheck", "cbConfigVideoChecks", [](const F& f) {
        const auto* box = f.findChildAs<ui::ComboBox>("cbConfigVideoChecks");
        return box && box->count() > 0 ? box->items[0].text : std::string();
    }));
    keys.push_back(keptVersion("HelpVersion", &TProgramVersion::currentHelpVersion));
    keys.push_back(keptVersion("DownloadVersion", &TProgramVersion::currentDownloadVersion));
    keys.push_back(keptVersion("StartPageVersion", &TProgramVersion::currentStartPageVersion));
    keys.push_back(keptAlways("InitBrowserFavorits", false));
    keys.push_back(keptAlways("FirstFeedback", false));
    // An unselected box (-1) is written as 0.
    keys.push_back(always("BLEMaxWait", K::Integer, [](F& f, const Kept&) { return std::to_string(std::max(comboIndex(f, "cbConfigBLEWait"), 0)); },
                          fixed("1")));
    keys.push_back(checkOffDefault("TCXByMail", "cbConfigTcxByMail", false));
    keys.push_back({"AskForStop", K::Integer,
                    [](F& f, const Kept&) -> Value {
                        // Writes "2" when the run state already holds 2 or the ask box is
                        // unchecked; otherwise the key is left out and readers get 0.
                        if (f.workoutRun.askForStop == 2 || !checked(f, "cbConfigAskForStop")) return "2";
                        return std::nullopt;
                    },
                    fixed("0")});
    keys.push_back(keptAlways("AllowedForVideoChat", true));
    keys.push_back(keptAlways("LastVideoChat", true));
    // The group session's time server and the cloud store a rider configured by hand.
    keys.push_back(keptTextWhenSet("TimeServer", "time.nist.gov"));
    // Each of these keys keeps a value set by hand; the paired text is only what readers take when
    // the key is absent.
    for (const auto& [key, def] : std::initializer_list<std::pair<const char*, const char*>>{
             {"CloudStore", "sqlite"}, {"CloudSQLiteFile", ""}, {"CloudHost", ""}, {"CloudPort", "5432"},
             {"CloudDatabase", "pedalzon"}, {"CloudUser", ""}, {"CloudPassword", ""}, {"CloudSSLMode", "verify-full"},
             {"CloudSSLRootCert", ""}})
        keys.push_back(keptTextWhenSet(key, def));
    keys.push_back(always("skipConfigureRiderQuestion", K::Integer,
                          [](F& f, const Kept&) { return std::to_string(f.skipConfigureRiderQuestion); }, fixed("0")));
    // Always written as false, so only a file without this key reads as a first start, through the
    // default true.
    keys.push_back(always("firstStartAfterInstallation", K::Boolean, [](F&, const Kept&) { return boolText(false); },
                          fixed("true")));
    keys.push_back(keptOffDefault("TrainingLeftFold", true));
    keys.push_back(keptOffDefault("TrainingRightFold", true));
    keys.push_back({"ActiveEventInfo", K::Text,
                    [](F& f, const Kept&) -> Value {
                        if (f.activeEventInfo.empty()) return std::nullopt;
                        return f.activeEventInfo;
                    },
                    fixed("")});
    keys.push_back(keptOffDefault("CDNMigrate1", false));
    // Written only when set; an absent key reads as false.
    keys.push_back({"SyncRiderInfo", K::Boolean,
                    [](F& f, const Kept&) -> Value { return f.syncRiderInfo ? Value("true") : std::nullopt; }, fixed("false")});
    keys.push_back({"TestValue", K::Text,
                    [](F& f, const Kept&) -> Value {
                        // Written only when one of the three test flags is on. The value joins the
                        // test word, the three flags and the number with slashes, e.g.
                        // word/true/false/false/4.
                        if (!f.test1 && !f.test2 && !f.test3) return std::nullopt;
                        return std::string(kTestSettingsWord) + "/" + boolText(f.test1) + "/" + boolText(f.test2) + "/" +
                               boolText(f.test3) + "/" + std::to_string(f.test4);
                    },
                    fixed("")});
    keys.push_back(checkOffDefault("StoreTokens", "cbConfigStoreTokens", false));
    keys.push_back(checkOffDefault("DisableEditorHeight", "cbConfigDisableEditorHeight", false));
    keys.push_back(checkOffDefault("SplitToDown", "cbConfigSplitToDown", false));
    keys.push_back(checkOffDefault("ShowTime", "cbConfigShowTime", false));
    // Compares with the form's own H265 default rather than a fixed value, and readers get that
    // same default.
    keys.push_back({"VideoH265", K::Boolean,
                    [](F& f, const Kept&) -> Value {
                        const bool on = checked(f, "cbConfigVideoH265");
                        if (on == f.defaultH265) return std::nullopt;
                        return boolText(on);
                    },
                    [](const F& f) { return boolText(f.defaultH265); }});
    keys.push_back(checkOffDefault("SmallUpdates", "cbConfigSmallUpdates", true));
    keys.push_back(checkOffDefault("ShowAllControls", "cbConfigShowAllControls", true));
    keys.push_back(checkOffDefault("ShowVideos2", "cbConfigShowVideos", true));
    keys.push_back(checkOffDefault("ShowEditor2", "cbConfigShowEditor", true));
    keys.push_back(keptOffDefault("PhoneModeNew", false));
    keys.push_back(checkAlways("StartPageLessButtons", "cbConfigLessButtonOnStartPage", fixed("true")));
    keys.push_back(checkAlways("ActiveAllFunctionalities2", "cbWizardActiveAllFunctionalities", fixed("false")));
    keys.push_back(checkOffDefault("FullScreen", "cbConfigActivateFullScreen", false));
    keys.push_back(checkOffDefault("OSFullScreen", "cbConfigOSFullscreen", false));
    keys.push_back({"UseVulkan", K::Boolean,
                    [](F& f, const Kept&) -> Value {
                        const bool on = checked(f, "cbConfigUseVulkan");
                        if (on == f.defaultUseVulkan) return std::nullopt;
                        return boolText(on);
                    },
                    [](const F& f) { return boolText(f.defaultUseVulkan); }});
    keys.push_back(checkAlways("AutomatedSendLogs", "cbConfigAutomatedSendLogs", fixed("true")));
    keys.push_back(checkAlways("DownloadInThread", "cbConfigDownloadInThread", fixed("true")));
    // In phone mode the default follows the RemoteOn value of the current list; otherwise it is
    // true.
    keys.push_back(checkAlways("AllowRemote", "cbConfigAllowRemote", [](const F& f) {
        return boolText(f.settingsHelp.isPhoneMode ? f.configList.getBooleanValue("RemoteOn", false) : true);
    }));
    keys.push_back(checkAlways("DisablePreBLESearch", "cbConfigDisablePreBLESearch",
                               [](const F&) { return boolText(TStringUtils::isFireOS()); }));
    keys.push_back(always("DisplayedNewDownloadInfo", K::Boolean,
                          [](F& f, const Kept&) { return boolText(f.displayedNewDownloadInfo); }, fixed("false")));
    keys.push_back(textAboveZero("DownloadURLY", "cbConfigDownloadURL", fixed("")));
    keys.push_back(indexAboveZero("Units", "cbConfigUnits"));
    keys.push_back(checkAlways("MicroEnabled", "cbConfigMicroEnabled", fixed("false")));
    keys.push_back(checkAlways("SlowHardware", "cbConfigSlowHardware", fixed("false")));
    keys.push_back(always("LastRiderWriteMonth", K::Integer, [](F& f, const Kept&) { return std::to_string(f.lastRiderWriteMonth); },
                          fixed("-1")));
    // Carries the kept value over and falls back to the value under DisplayTrainingInfo when this
    // key is absent, so a file holding only the other key gains this one.
    keys.push_back(always("DisplayTrainingInfoX", K::Text,
                          [](F&, const Kept& k) { return k.text("DisplayTrainingInfoX", k.text("DisplayTrainingInfo", "")); },
                          [](const F& f) { return f.configList.getStringValue("DisplayTrainingInfo", ""); }));
    keys.push_back({"VideoOpenBlockMode", K::Boolean,
                    [](F& f, const Kept& k) -> Value {
                        // With a media centre the key is written only when the current choice
                        // differs from the OS default. Without one, a stored value is kept and
                        // normalised to true or false.
                        if (const media::IMediaCenter* center = f.media.MyMediaCenter.get()) {
                            if (center->openMovieBlock == center->openMovieBlockOSDefault) return std::nullopt;
                            return boolText(center->openMovieBlock);
                        }
                        const std::string stored = k.text("VideoOpenBlockMode", "");
                        if (stored.empty()) return std::nullopt;
                        return boolText(k.boolean("VideoOpenBlockMode", true));
                    },
                    [](const F& f) { return boolText(openBlockDefault(f)); }});
    keys.push_back(checkAlways("VideoHardwareAccelerated", "cbConfigVideoHardwareAccelerated", fixed("true")));
    keys.push_back(keptOffDefault("HideReconnectInfo", false));
    keys.push_back(checkOffDefault("TrainingDisplay", "cbConfigTrainingDisplay", true));
    keys.push_back(checkOffDefault("DeactivateNewAutoPause", "cbConfigDeactivateNewAutoPause", false));
    keys.push_back({"ShowCompressedView", K::Boolean,
                    [](F& f, const Kept&) -> Value {
                        const bool on = checked(f, "cbConfigShowCompressedView");
                        if (on == f.settingsHelp.isPhoneMode) return std::nullopt;
                        return boolText(on);
                    },
                    [](const F& f) { return boolText(f.settingsHelp.isPhoneMode); }});
    keys.push_back(always("AlarmOn", K::Boolean, [](F& f, const Kept&) { return boolText(f.alarmOn); }, fixed("false")));
    // Writes the scale bar's value rounded to an integer; without the bar, the display-based
    // default is written.
    keys.push_back(always("DisplayScale", K::Integer,
                          [](F& f, const Kept&) {
                              const auto* scale = f.findChildAs<ui::TrackBar>("tbConfigScale");
                              return std::to_string(scale ? static_cast<int>(std::lround(scale->value())) : displayScaleDefault(f));
                          },
                          [](const F& f) { return std::to_string(displayScaleDefault(f)); }));
    keys.push_back(indexAboveZero("DisplayWidth", "cbConfigWidthFix"));
    keys.push_back(always("VideoPlayer", K::Text,
                          [](F& f, const Kept&) {
                              // Entries 1 to 3 map to named players; entry 0, any other index and
                              // no selection write "Standard+".
                              switch (comboIndex(f, "cbConfigVideoPlayer")) {
                                  case 1: return std::string("Standard-");
                                  case 2: return std::string("OpenGL");
                                  case 3: return std::string("SDL");
                                  default: return std::string("Standard+");
                              }
                          },
                          fixed("Standard+")));
    keys.push_back({"VideoFullscreenWithOverlay", K::Boolean,
                    [](F& f, const Kept&) -> Value {
                        // Indexes 2 and 3 leave the key out, so it is written only for the first
                        // two entries and for no selection. A disabled overlay box counts as on.
                        if (comboIndex(f, "cbConfigVideoPlayer") > 1) return std::nullopt;
                        const ui::Control* overlay = f.findChild("cbConfigVideoFullscreenWithOverlay");
                        return boolText(isCheckedBox(overlay) || (overlay && !overlay->enabled));
                    },
                    fixed("true")});
    keys.push_back({"FFMPEGAudioPlayer", K::Boolean,
                    [](F& f, const Kept&) -> Value {
                        const bool on = checked(f, "cbConfigUseFFMPEGAudioPlayer");
                        if (on == f.useFFMPEGAudioPlayerStandardVal) return std::nullopt;
                        return boolText(on);
                    },
                    [](const F& f) { return boolText(f.useFFMPEGAudioPlayerStandardVal); }});
    keys.push_back({"GPXWorkout", K::Text,
                    [](F& f, const Kept& k) -> Value {
                        // An empty or absent kept path drops the key and, through gpxPart, all its
                        // parts; otherwise the path goes through saveFilename.
                        const std::string file = k.text("GPXWorkout", "");
                        if (file.empty()) return std::nullopt;
                        return saveFilename(f, file);
                    },
                    fixed("")});
    keys.push_back(gpxPart("GPXWorkoutName", K::Text, 0));
    keys.push_back(gpxPart("GPXWorkoutSeq", K::Integer, -1));
    keys.push_back(gpxPart("GPXWorkoutGPX", K::Integer, -1));
    keys.push_back(gpxPart("GPXWorkoutSmooth", K::Integer, -1));
    keys.push_back(always("ExerciseFile", K::Text,
                          [](F& f, const Kept&) {
                              // The exercise field is converted only when it is non-empty, so an
                              // empty field writes an empty value.
                              const std::string file = textOf(f.findChild("eConfigExerciseFile"));
                              return file.empty() ? file : saveFilename(f, file);
                          },
                          fixed("")));
    keys.push_back(always("ExerciseName", K::Text, [](F&, const Kept& k) { return k.text("ExerciseName", ""); }, fixed("")));
    // The folder fields are written with the program paths replaced by placeholders through
    // folderWithPlaceholders.
    keys.push_back(always("MyExerciseDirectory", K::Text,
                          [](F& f, const Kept&) { return folderWithPlaceholders(f, textOf(f.findChild("eConfigMyExerciseDirectory"))); },
                          [](const F& f) { return f.programDataDirectory + "myExercises"; }));
    keys.push_back(always("MyMediaDirectory", K::Text,
                          [](F& f, const Kept&) { return folderWithPlaceholders(f, textOf(f.findChild("eConfigMyMediaDirectory"))); },
                          fixed("")));
    keys.push_back(always("MyTrainingsDirectory", K::Text,
                          [](F& f, const Kept&) { return folderWithPlaceholders(f, textOf(f.findChild("eConfigMyTrainingsDirectory"))); },
                          [](const F& f) { return f.appPathRef + "myTrainings"; }));
    keys.push_back(always("Language", K::Text,
                          [](F& f, const Kept&) {
                              // No selection writes "EN"; readers without the key get the system
                              // language mapped by languageDefault.
                              const std::string code = comboText(f, "cbConfigLanguage");
                              return code.empty() ? std::string("EN") : code;
                          },
                          [](const F&) { return languageDefault(platform::Locale::language()); }));
    // Has no value function: btConfigSaveClick calls storeBrowserLists for this entry and for
    // InternetURLHistory, and that writes numbered keys instead of this key itself.
    keys.push_back({"InternetURLFavorit", K::Text, nullptr, fixed("")});
    keys.push_back({"GMapsKey", K::Text,
                    [](F& f, const Kept&) -> Value {
                        // A whitespace-only key is dropped; any other key is written untrimmed.
                        const std::string key = textOf(f.findChild("eConfigGMapsKey"));
                        if (trimmed(key).empty()) return std::nullopt;
                        return key;
                    },
                    fixed("")});
    keys.push_back({"InternetURLHistory", K::Text, nullptr, fixed("")});
    keys.push_back(always("HttpProxy", K::Text, [](F& f, const Kept&) { return textOf(f.findChild("eConfigHttpProxy")); }, fixed("")));
    keys.push_back({"Browser", K::Integer,
                    [](F& f, const Kept&) -> Value {
                        // A zero or negative index, which includes no selection, is left out, so
                        // readers get 0.
                        const int index = comboIndex(f, "cbConfigBrowser");
                        if (index == 0 || index < 0) return std::nullopt;
                        return std::to_string(index);
                    },
                    fixed("0")});
    keys.push_back({"DownloadFilter", K::Integer,
                    [](F&, const Kept& k) -> Value {
                        // An absent kept value reads as -1 and, like any negative one, is left
                        // out, so readers get 1.
                        const int kept = k.integer("DownloadFilter", -1);
                        if (kept < 0) return std::nullopt;
                        return std::to_string(kept);
                    },
                    fixed("1")});
    keys.push_back({"ShowDownloadDetails", K::Integer,
                    [](F& f, const Kept&) -> Value {
                        // The default 5000 is never written.
                        if (f.showDownloadDetails == 5000) return std::nullopt;
                        return std::to_string(f.showDownloadDetails);
                    },
                    fixed("5000")});
    keys.push_back(checkAlways("DisplayMediaInfo", "cbConfigDisplayMediaInfo", fixed("true")));
    keys.push_back(checkAlways("PhoneMode", "cbConfigPhoneMode", fixed("false")));
    keys.push_back({"DynamicVideo", K::Boolean,
                    [](F& f, const Kept&) -> Value {
                        // Written only as false; with dynamic video speed on, readers get the
                        // default true.
                        if (f.media.useDynamicVideoSpeed) return std::nullopt;
                        return boolText(false);
                    },
                    fixed("true")});
    // Addresses set by hand in the settings file: kept as they are.
    for (const char* address : {"DefaultContentServer", "UpdatePageURL", "VendorWebServer"})
        keys.push_back({address, K::Text,
                        [address](F&, const Kept& k) -> Value {
                            const std::string kept = k.text(address, "");
                            if (kept.empty()) return std::nullopt;
                            return kept;
                        },
                        fixed("")});
    keys.push_back({"LastCloudKey", K::Text,
                    [](F& f, const Kept& k) -> Value {
                        // A cloud key of at least 10 UTF-16 units is written encrypted. A shorter
                        // or empty key keeps the value the file held before, so it never
                        // overwrites a stored key.
                        if (core::utf16Length(f.cloudKey) >= 10) return Crypt::encrypt(f.cloudKey, Crypt::kCloudKeysKey);
                        const std::string kept = k.text("LastCloudKey", "");
                        if (kept.empty()) return std::nullopt;
                        return kept;
                    },
                    fixed("")});
    keys.push_back({"LastAdminKey", K::Text,
                    [](F& f, const Kept&) -> Value {
                        // Unlike LastCloudKey, an empty admin key leaves the key out of the
                        // rebuilt file.
                        if (f.adminKey.empty()) return std::nullopt;
                        return Crypt::encrypt(f.adminKey, Crypt::kCloudKeysKey);
                    },
                    fixed("")});
    keys.push_back(always("FileMigration2210", K::Boolean, [](F& f, const Kept&) { return boolText(f.doneFileMigration); }, fixed("false")));
    keys.push_back(always("FileMigration2301", K::Boolean, [](F& f, const Kept&) { return boolText(f.doneFileMigration2); }, fixed("false")));
    keys.push_back(always("LastRatingQuestionDate", K::Text,
                          [](F& f, const Kept&) {
                              // Formatted as year-month-day with the form's format settings.
                              return core::formatDateTime("yyyy-mm-dd", f.lastRatingQuestionDate, f.myFormatSettings);
                          },
                          fixed("")));
    keys.push_back(always("LastRatingQuestionEvents", K::Integer,
                          [](F& f, const Kept&) { return std::to_string(f.lastRatingQuestionEvents); }, fixed("0")));
    keys.push_back(always("LastRatingQuestionAnswer", K::Integer,
                          [](F& f, const Kept&) { return std::to_string(f.lastRatingQuestionAnswer); }, fixed("0")));
    keys.push_back(always("RemoteOn", K::Boolean, [](F& f, const Kept&) { return boolText(f.remoteOn); }, fixed("false")));
    // The remote control's port (0: any free one), its network switch, the installation's
    // pairing code and the browser origin allowed to connect: kept as the remote control stored
    // them, written when off their defaults.
    keys.push_back({"RemotePort", K::Integer,
                    [](F&, const Kept& k) -> Value {
                        // An absent port reads as 5050 and, like an explicit 5050, is left out.
                        const int port = k.integer("RemotePort", 5050);
                        if (port == 5050) return std::nullopt;
                        return std::to_string(port);
                    },
                    fixed("5050")});
    keys.push_back(keptOffDefault("RemoteAllowNetwork", false));
    for (const char* key : {"RemotePairingCode", "RemoteAllowedOrigin"}) {
        keys.push_back({key, K::Text,
                        [key](F&, const Kept& k) -> Value {
                            std::string kept = k.text(key, "");
                            if (kept.empty()) return std::nullopt;
                            return kept;
                        },
                        fixed("")});
    }
    keys.push_back({"UIStyle", K::Text,
                    [](F& f, const Kept&) -> Value {
                        // Dark, which is the default, and no selection are left out.
                        const std::string style = comboText(f, "cbConfigStyles");
                        if (style.empty() || style == "Dark") return std::nullopt;
                        return style;
                    },
                    fixed("Dark")});
    // Always writes the current display index; readers default to the display holding the window's
    // top-left corner.
    keys.push_back(always("ScreenDisplay", K::Integer, [](F& f, const Kept&) { return std::to_string(f.currentDisplay); },
                          [](const F& f) { return std::to_string(screenDisplayDefault(f)); }));
    return keys;
}

// Favourites (the grid's rows below its header) and history entries, each text once over
// both; favourites numbered without gaps, history entries by their place in the list.
void storeBrowserLists(TPedalzonF& f, bool history, std::string& written) {
    // `written` holds "|" followed by each stored URL and a "|", so a search for "|url|" matches
    // whole entries only. Favourites are numbered 1, 2, … over the stored rows, while history
    // keeps its list position. For example, favourites a,b and history b,c store
    // InternetURLHistory2=c and no entry 1.
    if (!history) {
        const auto* grid = f.findChildAs<ui::Grid>("sgBrowserFavorits");
        if (!grid) return;
        int number = 0;
        // Rows from fixedRows on are data rows; the header rows are skipped.
        for (int row = grid->fixedRows; row < grid->rowCount(); ++row) {
            const std::string url = grid->cellText(0, row);
            if (url.empty() || written.find("|" + url + "|") != std::string::npos) continue;
            written += url + "|";
            f.configList.storeStringValue("InternetURLFavorit" + std::to_string(++number), url);
        }
        return;
    }
    const std::vector<std::string>& entries = f.settingsHelp.browserUrlHistory;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& url = entries[i];
        if (url.empty() || written.find("|" + url + "|") != std::string::npos) continue;
        written += url + "|";
        f.configList.storeStringValue("InternetURLHistory" + std::to_string(i + 1), url);
    }
}

void storeLoggingFile(TPedalzonF& f) {
    // Builds a separate start file rather than touching configList. It holds only the data folder,
    // the logging choice and the deactivate flag when that is off its default.
    TConfigList startConfig;
    // The field before the start filled it: the folder in use.
    std::string folder = textOf(f.findChild("eConfigProgramDataDirectory"));
    // A field that is empty or holds only spaces and tabs falls back to appPathRef.
    if (folder.find_first_not_of(" \t") == std::string::npos) folder = f.appPathRef;
    startConfig.storeStringValue("ProgramDataDirectory", folder);
    // Entry 0 and no selection store no LoggingConfig. Otherwise up to four characters after the
    // first "(" are taken, e.g. "Level (1234)" gives "1234"; an entry without "(" stores nothing.
    if (auto* logging = f.findChildAs<ui::ComboBox>("cbConfigLogging"); logging && logging->itemIndex() > 0) {
        const std::string entry = logging->selectedText();
        const auto open = entry.find('(');
        if (open != std::string::npos) startConfig.storeStringValue("LoggingConfig", entry.substr(open + 1, 4));
    }
    if (const bool off = checked(f, "cbConfigDeactivateLogging"); off != kDeactivateLoggingDefault)
        startConfig.storeBooleanValue("DeactivateLogging", off);
    // Errors of create_directories go into ec and are not thrown, so an existing or uncreatable
    // folder doesn't stop the write attempt that follows.
    std::error_code ec;
    std::filesystem::create_directories(f.appPathRefInit, ec);
    startConfig.saveAs(f.appPathRefInit + "Pedalzon.cfg", nullptr, nullptr, f.myFormatSettings);
}

}  // namespace

// Each accessor reads the list as it was before the save, not the list being built.
std::string KeptValues::text(const std::string& key, const std::string& def) const {
    return list.getStringValue(key, def);
}

// Integer reads go through intSetting with the given default.
int KeptValues::integer(const std::string& key, int def) const { return intSetting(list, key, def); }

bool KeptValues::boolean(const std::string& key, bool def) const { return list.getBooleanValue(key, def); }

// Built on the first call and shared afterwards; a function-local static is initialised once, even
// with concurrent callers.
const std::vector<SettingsKey>& settingsKeys() {
    static const std::vector<SettingsKey> keys = makeKeys();
    return keys;
}

namespace {

// Linear search by exact, case-sensitive key; gives nullptr for a key not in the table.
const SettingsKey* tableKey(const std::string& key) {
    for (const SettingsKey& entry : settingsKeys()) {
        if (key == entry.key) return &entry;
    }
    return nullptr;
}

// Reading a key that isn't in the table through StoredSettings throws logic_error.
const SettingsKey& knownKey(const std::string& key) {
    const SettingsKey* entry = tableKey(key);
    if (!entry) throw std::logic_error("no settings key " + key);
    return *entry;
}

}  // namespace

// Unknown keys give an empty default instead of throwing.
std::string settingsDefault(const TPedalzonF& form, const std::string& key) {
    const SettingsKey* entry = tableKey(key);
    return entry ? entry->defaultValue(form) : std::string();
}

// Each StoredSettings read takes its default from the table, so readers and the saver agree on
// what an absent key means.
std::string StoredSettings::text(const std::string& key) const {
    return form.configList.getStringValue(key, knownKey(key).defaultValue(form));
}

int StoredSettings::integer(const std::string& key) const {
    // A default that doesn't parse as an integer, such as an empty text, leaves 0.
    std::int32_t def = 0;
    core::tryStrToInt(knownKey(key).defaultValue(form), def);
    return intSetting(form.configList, key, def);
}

bool StoredSettings::boolean(const std::string& key) const {
    // Only a default of exactly "true" counts as true.
    return form.configList.getBooleanValue(key, knownKey(key).defaultValue(form) == "true");
}

// Takes the larger side of the current display's work area. When the display lookup throws, the
// window's client width times the OS scale is used instead.
float largerDisplaySide(const TPedalzonF& form) {
    try {
        const ui::RectF area = ui::App::instance().display(form.currentDisplay).workArea;
        return std::max(area.width(), area.height());
    } catch (const std::exception&) {
        // No such display: the window's own width.
        return form.clientWidth() * form.osScale;
    }
}

int displayScaleDefault(const TPedalzonF& form) { return TPedalzonF::defaultDisplayScale(largerDisplaySide(form), form.osScale); }

// Gives the index of the first display whose bounds contain the window's top-left corner, or 0
// when none does.
int screenDisplayDefault(const TPedalzonF& form) {
    const std::vector<ui::Display> displays = ui::App::instance().displays();
    for (std::size_t i = 0; i < displays.size(); ++i) {
        if (displays[i].bounds.contains({form.left, form.top})) return static_cast<int>(i);
    }
    return 0;
}

// Lowercases the system language and looks for "de" anywhere in it, e.g. "de_DE" or "Deutsch"
// gives "DE" and "fr-FR" gives "EN".
std::string languageDefault(const std::string& systemLanguage) {
    std::string lower = systemLanguage;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("de") != std::string::npos ? "DE" : "EN";
}

// Replaces the first occurrence of appPathRef, then of appPath. The order matters when appPathRef
// contains appPath: with appPath "C:\P\" and appPathRef "C:\P\Data\", "C:\P\Data\x" becomes
// "{programData}\x", where the reverse order would give "{appPath}\Data\x". Empty paths are
// skipped.
std::string folderWithPlaceholders(const TPedalzonF& form, const std::string& folder) {
    std::string text = folder;
    const auto replaceOnce = [&text](const std::string& from, const std::string& to) {
        if (from.empty()) return;
        const auto at = text.find(from);
        if (at != std::string::npos) text.replace(at, from.size(), to);
    };
    replaceOnce(form.appPathRef, "{programData}\\");
    replaceOnce(form.appPath, "{appPath}\\");
    return text;
}

// btConfigSaveClick reads flag 1 for the main settings file and flag 2 for the start file with the
// logging choice. A repeated flag is harmless, since the set keeps it once.
void configSaveEnabled(TPedalzonF& form, int flag) {
    form.configChanged.insert(flag);
    if (ui::Control* save = form.findChild("btConfigSave")) save->enabled = true;
}

namespace {

// Keys our own layers read with their defaults from resources/defaults (map tiles, platform hosts
// and registrations, web addresses) are not in the key table: a value the settings hold for one is
// kept as read, so a save never drops what the user or a set-up put there.
bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    // Compares byte by byte through tolower on unsigned chars; texts of different lengths never
    // match.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

void keepOwnDefaultsKeys(TConfigList& saved, const TConfigList& kept) {
    // The key names are read once, from the five defaults files on the first call, and later saves
    // reuse them.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> all;
        for (const char* file : {"map.json", "platforms.json", "urls.json", "share.json", "downloads.json"}) {
            for (const auto& entry : online::oauth::PlatformSettings::readDefaults(resourcesDir() + "/defaults/" + file))
                all.push_back(entry.first);
        }
        return all;
    }();
    // A key the table already wrote wins. Otherwise the first kept entry whose key matches
    // ignoring case is copied under the defaults file's spelling.
    for (const std::string& key : keys) {
        if (saved.getEntry(key)) continue;
        for (const auto& entry : kept) {
            if (equalsIgnoreCase(entry->key, key)) {
                saved.storeStringValue(key, entry->value);
                break;
            }
        }
    }
}

}  // namespace

// Returns false only when a file can't be written; then configChanged keeps its flags and the save
// button stays disabled. Before the form is activated nothing is saved and the result is true.
bool btConfigSaveClick(TPedalzonF& form, ui::Control* sender) {
    if (!form.finishedFormActivated) return true;
    ui::App& app = ui::App::instance();
    // Off the UI thread, the same call is queued on the UI thread and true is returned at once,
    // before anything is written.
    if (!app.isUiThread()) {
        app.queue([&form, sender] { btConfigSaveClick(form, sender); });
        return true;
    }
    // Polls the lock every 50 ms instead of blocking, and logs each wait.
    std::unique_lock lock(form.configSaveMutex, std::try_to_lock);
    while (!lock.owns_lock()) {
        mlog::info("Wait for other save config");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        lock.try_lock();
    }
    mlog::info("Save Config");
    if (ui::Control* save = form.findChild("btConfigSave")) save->enabled = false;

    if (form.configChanged.count(1)) {
        // The previous list is moved aside as the kept values and configList is replaced by an
        // empty one. Only table keys, browser lists, kept defaults-file keys and the exercise
        // filter reach the file, and any other key the file held is dropped.
        const TConfigList keptList = std::move(form.configList);
        form.configList = TConfigList();
        const KeptValues kept{keptList};
        // Starts with "|" so that the first URL can be found as "|url|".
        std::string written = "|";
        for (const SettingsKey& entry : settingsKeys()) {
            if (!entry.value) {
                storeBrowserLists(form, std::string(entry.key) == "InternetURLHistory", written);
                continue;
            }
            if (const Value value = entry.value(form, kept)) form.configList.storeStringValue(entry.key, *value);
        }
        // Runs after the table so that keys the table wrote are not overwritten.
        keepOwnDefaultsKeys(form.configList, keptList);
        storeExerciseFilterConfig(form);
        const std::string file = form.appPathRef + "Pedalzon.pdzc";
        try {
            form.configList.saveAs(file, nullptr, nullptr, form.myFormatSettings);
        } catch (const std::exception& e) {
            mlog::info(std::string("can´t write config: ") + e.what());
            form.showInfo(translation::get(2240, "Pedalzon can´t write configuration file. Please check permissions for:") +
                              "|" + file + "|" + e.what(),
                          mtError);
            return false;
        }
    }
    // A failure of the main file above returns before the start file is written.
    if (form.configChanged.count(2)) {
        try {
            storeLoggingFile(form);
        } catch (const std::exception& e) {
            const std::string file = form.appPathRefInit + "Pedalzon.cfg";
            mlog::info(std::string("can´t write config: ") + e.what());
            form.showInfo(translation::get(2240, "Pedalzon can´t write configuration file. Please check permissions for:") +
                              "|" + file + "|" + e.what(),
                          mtError);
            return false;
        }
    }
    // Cleared only after every requested file was written.
    form.configChanged.clear();
    mlog::info("Saved Config");
    return true;
}

void saveOpenSettings(TPedalzonF& form, ui::Control* sender) {
    // An enabled save button means pending changes: the connections page is saved first, then the
    // settings.
    if (const ui::Control* save = form.findChild("btConnectionsSave"); save && save->enabled)
        form.connections.btConnectionsSaveClick(sender);
    if (const ui::Control* save = form.findChild("btConfigSave"); save && save->enabled)
        form.settingsHelp.btConfigSaveClick(sender);
}

void storeExerciseFilterConfig(TPedalzonF& form) {
    // Joins the grid's filters as "column:condition" separated by "^" and leaves out "1:Free",
    // e.g. filters (2,A),(1,Free),(4,B) give "2:A^4:B".
    std::string filter;
    if (const auto* grid = form.findChildAs<ui::Grid>("sgExercises")) {
        for (std::size_t i = 0; i < grid->filter.size(); ++i) {
            const std::string entry = std::to_string(grid->filter[i].column) + ":" + grid->filter[i].condition;
            if (entry == "1:Free") continue;
            if (i > 0) filter += "^";
            filter += entry;
        }
    }
    form.configList.storeStringValue("ExercisesFilter2", filter);

    // A button counts as pressed when its font colour equals 0xFF000000; a missing button counts
    // as not pressed.
    const auto pressed = [&form](const char* name) {
        const auto* button = form.findChildAs<ui::TextControl>(name);
        return button && button->textSettings.fontColor == 0xFF000000u;
    };
    // Records the first pressed duration button, then one media choice, then the first pressed
    // category, each followed by "|". For example, 60 min with video and music pressed gives
    // "btExercises60min|btExercisesWithVideoAndMusic|".
    std::string buttons;
    for (const char* name : {"btExercisesAllMin", "btExercises45min", "btExercises60min", "btExercises80min",
                             "btExercises100min", "btExercises120min"}) {
        if (pressed(name)) {
            buttons += std::string(name) + "|";
            break;
        }
    }
    // WithAll takes precedence, and video and music pressed together are stored as one combined
    // name.
    if (pressed("btExercisesWithAll"))
        buttons += "btExercisesWithAll|";
    else if (pressed("btExercisesWithVideo") && pressed("btExercisesWithMusic"))
        buttons += "btExercisesWithVideoAndMusic|";
    else if (pressed("btExercisesWithVideo"))
        buttons += "btExercisesWithVideo|";
    else if (pressed("btExercisesWithMusic"))
        buttons += "btExercisesWithMusic|";
    for (const char* name : {"btExercisesAll", "btExercisesOpenMy", "btExercisesOpenFTP", "btExercisesOpenSimple",
                             "btExercisesOpenStruct", "btExercisesOpenGPX", "btExercisesOpenWeek", "btExercisesOpenRace"}) {
        if (pressed(name)) {
            buttons += std::string(name) + "|";
            break;
        }
    }
    form.configList.storeStringValue("ExercisesFilterBt", buttons);
}

// Gives an empty path when the registry read throws, after logging the error.
std::string readIniPath() {
    try {
        return platform::Registry().readString("iniPath");
    } catch (const std::exception& e) {
        mlog::info(std::string("iniPath not readable: ") + e.what());
        return {};
    }
}

// Returns the result of the registry write.
bool writeIniPath(const std::string& path) { return platform::Registry().writeString("iniPath", path); }

}  // namespace mainform::settings
