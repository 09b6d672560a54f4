// "Save Config" as the shell needs it until the settings page brings its own: the settings
// file and the start-up configuration file, written when marked changed, one save at a time.

#include <filesystem>
#include <mutex>

#include "core/ConfigUtils.h"
#include "core/Crypt.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Utf16.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"

namespace {

// Joins the four log levels as decimal digits in a fixed order (info, debug, connections info,
// connections debug); for example levels 2, 0, 1 and 0 give "2010".
std::string currentLoggingCode() {
    return std::to_string(mlog::infoLevel.load()) + std::to_string(mlog::debugLevel.load()) +
           std::to_string(mlog::connectionsInfoLevel.load()) + std::to_string(mlog::connectionsDebugLevel.load());
}

}  // namespace

// Records a change bit. The set keeps one copy of each bit, so marking the same file twice still
// saves it once. It also enables the save button so that a save can be started.
void TPedalzonF::configSaveEnabledStandIn(int flag) {
    configChanged.insert(flag);
    if (ui::Control* save = findChild("btConfigSave")) save->enabled = true;
}

// Does nothing before the first activation has finished. A second caller waits for the running
// save instead of skipping its own. The wait is logged only when the lock was taken.
void TPedalzonF::btConfigSaveClickStandIn(ui::Control*) {
    if (!finishedFormActivated) return;
    std::unique_lock lock(configSaveMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        mlog::info("Wait for other save config");
        lock.lock();
    }
    // Returns before anything is written, so the change bits and the enabled button stay set for a
    // later save.
    if (appPathRef.empty()) {
        mlog::info("Save Config: no program-data folder");
        return;
    }
    try {
        if (configChanged.count(1)) {
            configList.storeStringValue("LastRatingQuestionDate",
                                        core::formatDateTime("yyyy-mm-dd", lastRatingQuestionDate, myFormatSettings));
            configList.storeIntValue("LastRatingQuestionEvents", lastRatingQuestionEvents);
            configList.storeIntValue("LastRatingQuestionAnswer", lastRatingQuestionAnswer);
            configList.storeBooleanValue("FileMigration2210", doneFileMigration);
            configList.storeBooleanValue("FileMigration2301", doneFileMigration2);
            // A cloud key shorter than 10 UTF-16 units is not stored, and any value already in the
            // list for that key stays as it was.
            if (core::utf16Length(cloudKey) >= 10)
                configList.storeStringValue("LastCloudKey", Crypt::encrypt(cloudKey, Crypt::kCloudKeysKey));
            if (!adminKey.empty())
                configList.storeStringValue("LastAdminKey", Crypt::encrypt(adminKey, Crypt::kCloudKeysKey));
            configList.saveAs(appPathRef + "Pedalzon.pdzc", nullptr, nullptr, myFormatSettings);
        }
        // The start-up file is built from a new list, so it holds only these three entries. It is
        // skipped when there is no configuration folder, yet bit 2 is still cleared below.
        if (configChanged.count(2) && !appPathRefInit.empty()) {
            TConfigList startConfig;
            startConfig.storeStringValue("ProgramDataDirectory", appPathRef);
            startConfig.storeStringValue("LoggingConfig", currentLoggingCode());
            startConfig.storeBooleanValue("DeactivateLogging",
                                          mainform::isCheckedBox(findChild("cbConfigDeactivateLogging")));
            std::error_code ec;
            // The error code is taken instead of an exception, so an existing folder or a failed
            // creation does not stop the save from being tried.
            std::filesystem::create_directories(appPathRefInit, ec);
            startConfig.saveAs(appPathRefInit + "Pedalzon.cfg", nullptr, nullptr, myFormatSettings);
        }
    } catch (const std::exception& e) {
        // The bits and the enabled button are kept on failure, so the user can save again.
        mlog::error(std::string("Save Config error: ") + e.what());
        showNotice(translation::get(9816, "Pedalzon can´t write its settings file:") + "|" + e.what());
        return;
    }
    // Reached only when every marked file was written without an exception.
    configChanged.clear();
    if (ui::Control* save = findChild("btConfigSave")) save->enabled = false;
}

// Each page's save runs only while its save button is enabled, that is, while it has pending
// changes; connections are saved first.
void TPedalzonF::saveOpenSettingsStandIn(ui::Control* sender) {
    if (const ui::Control* save = findChild("btConnectionsSave"); save && save->enabled)
        connections.btConnectionsSaveClick(sender);
    if (const ui::Control* save = findChild("btConfigSave"); save && save->enabled)
        settingsHelp.btConfigSaveClick(sender);
}
