#pragma once
// "Save Config": the settings file "Pedalzon.pdzc" rebuilt from the window's controls and
// fields in the order of one key table, and the start-up configuration file "Pedalzon.cfg".

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TPedalzonF;
class TConfigList;
namespace ui {
class Control;
}

namespace mainform::settings {

// Support command words of the maps-key field.
inline constexpr const char* kTestOffWord = "nofake";
inline constexpr const char* kTestOnWord = "fake";
inline constexpr const char* kTestSettingsWord = "tick";
inline constexpr const char* kCloudIdResetWord = "cloudid";
// Logging is on unless the start-up configuration file switches it off.
inline constexpr bool kDeactivateLoggingDefault = false;

enum class KeyKind { Text, Integer, Boolean };

// What the save reads from the settings list before it empties it.
struct KeptValues {
    const TConfigList& list;
    std::string text(const std::string& key, const std::string& def) const;
    int integer(const std::string& key, int def) const;
    bool boolean(const std::string& key, bool def) const;
};

// One key of the settings file. `value` gives the stored text, or nothing when the key is
// not written; `defaultValue` is what a reader takes when the key is absent.
struct SettingsKey {
    const char* key;
    KeyKind kind;
    std::function<std::optional<std::string>(TPedalzonF& form, const KeptValues& kept)> value;
    std::function<std::string(const TPedalzonF& form)> defaultValue;
};

// The keys of "Pedalzon.pdzc" in the order the save writes them; the favourites and the
// history stand as "InternetURLFavorit" and "InternetURLHistory" (numbered when written),
// the workout-list filter keys follow the table.
const std::vector<SettingsKey>& settingsKeys();
// The default of a key of the table as text; empty for a key the table does not hold.
std::string settingsDefault(const TPedalzonF& form, const std::string& key);

// The settings as the start-up reads them: the stored value, else the key table's default.
// A key the table does not hold is a fault of the caller (std::logic_error).
struct StoredSettings {
    const TPedalzonF& form;
    std::string text(const std::string& key) const;
    int integer(const std::string& key) const;
    bool boolean(const std::string& key) const;
};
// Defaults that follow the screen: the scale for the window's display, the display the
// window stands on.
float largerDisplaySide(const TPedalzonF& form);
int displayScaleDefault(const TPedalzonF& form);
int screenDisplayDefault(const TPedalzonF& form);

// "DE" when the system's language name holds "de" in any letter case, else "EN".
std::string languageDefault(const std::string& systemLanguage);

// Marks change bit 1 (settings file) or 2 (start-up configuration file) and enables Save.
void configSaveEnabled(TPedalzonF& form, int flag);
// Writes what the change bits ask for; false when a write failed (the bits stay).
bool btConfigSaveClick(TPedalzonF& form, ui::Control* sender);
// On closing and at a workout's start: the connections, then the settings, when changed.
void saveOpenSettings(TPedalzonF& form, ui::Control* sender);
// "ExercisesFilter2" and "ExercisesFilterBt" from the workout grid's filters and buttons.
void storeExerciseFilterConfig(TPedalzonF& form);
// The registry value "iniPath"; empty when it cannot be read.
std::string readIniPath();
bool writeIniPath(const std::string& path);

// The maps-key field left or Enter pressed: the support commands, else the map provider.
// Without a sender (the start-up) nothing is marked changed.
void eConfigGMapsKeyExit(TPedalzonF& form, ui::Control* sender);
// The power sensors' and trainers' test modes together.
void switchSensorTestMode(bool on);

// ---- The program-data folder
// Folders differ unless they are the same directory (or, where one is missing, the same text).
bool sameFolder(const std::string& a, const std::string& b);
// The folder a chosen path stands for: a drive root, and at the first start a path not naming
// the program, get "Pedalzon/".
std::string chosenProgramDataFolder(const std::string& chosen, bool firstStart);
// The folder chooser; without a sender it is the first start's choice.
void btConfigProgramDataDirectoryClick(TPedalzonF& form, ui::Control* sender);
void changeProgramDataDirectory(TPedalzonF& form, const std::string& folder);
// The settings, the running log and the download list go to the new folder at once.
void miniMoveNewAppPathRef(TPedalzonF& form, const std::string& oldPath, const std::string& newPath);
// The rest of the old folder (the question's folder) copied, or moved, into the new one;
// existing targets are kept.
void moveProgramDataFiles(TPedalzonF& form, bool move);
// An emptied field takes the folder in use again.
void eConfigProgramDataDirectoryChange(TPedalzonF& form, ui::Control* field);

// A folder in its stored form: the program-data folder and the program folder as placeholders.
std::string folderWithPlaceholders(const TPedalzonF& form, const std::string& folder);

}  // namespace mainform::settings
