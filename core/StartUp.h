#pragma once
// The program's main block: command-line switches, then the start-up steps of
// the main window that set up folders and the log.

#include <functional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/ConfigUtils.h"

namespace core {

// Rendering switches for the UI layer (hints for a toolkit without those engines).
bool skiaCanvas();
void setSkiaCanvas(bool on);
bool vulkanCanvas();
void setVulkanCanvas(bool on);

// The Skia switch from the arguments (program name excluded): the first one
// that equals "noskia" or "skia", ignoring case, decides; on when neither occurs.
bool skiaFromCommandLine(const std::vector<std::string>& args);

struct StartFolders {
    std::string appPath;     // program folder, ending with "/"
    std::string configPath;  // folder of "Pedalzon.cfg" (an existing "iniPath", else the default), ending with "/"
    std::string documents;   // the user's documents folder, ending with "/"
    // Store layout (marker file "windows.store" in the program folder): copies the program's
    // data from the program folder into the program-data folder; log lines go to `log`.
    std::function<void(const std::string& appPath, const std::string& appPathRef,
                       const std::function<void(const std::string&)>& log)>
        copyNewerProgramData;
};

struct StartResult {
    bool ok = false;             // false: the program-data folder cannot be used
    std::string appPath;         // the program's files (the program-data folder in the store layout)
    std::string appPathOrg;      // the program folder as found
    std::string appPathRef;      // program-data folder, ending with "/"
    std::string appPathRefInit;  // configuration folder, ending with "/"
    bool windowsStore = false;   // store layout
    // "Pedalzon.cfg" gave no entries or "Pedalzon.pdzc" is missing in the program-data folder.
    bool emptyCfgListAtStart = false;
    TConfigList config;          // the entries of "Pedalzon.cfg"
    std::string createNote;      // "Create AppPathRef: ..." when the default folder was created
    std::string logFile;         // full path of the log file
    std::string problem;         // why the start stopped (when not ok)
};

class StartUp {
public:
    // Marker file of the store layout in the program folder.
    static constexpr const char* kStoreMarker = "windows.store";
    // Logs kept: day logs of the program folder, day and group-session logs of the
    // program-data folder.
    static constexpr int kAppLogsKept = 10;
    static constexpr int kDataLogsKept = 20;

    // The folders as the platform gives them.
    static StartFolders platformFolders();

    // "<yyyymmdd>_<hhnn>_Pedalzon.log" for the start time.
    static std::string logFileNameFor(TDateTime startTime);

    // A drive root: "/" or a mount point (its device differs from its parent's).
    static bool isDriveRoot(const std::string& dir);

    // Program-data folder: setting "ProgramDataDirectory" of the configuration, default the
    // documents folder + "Pedalzon/", ending with "/". A drive root gets "Pedalzon/"
    // appended, also in the list (the file is not written here).
    static std::string programDataFolder(TConfigList& config, const StartFolders& folders);

    // The text shown when the program-data folder cannot be used.
    static std::string programDataProblem(const std::string& folder, const std::string& message);

    // The main window's creation steps up to the log: the default program-data folder, the
    // store layout, "Pedalzon.cfg" of the configuration folder, the program-data folder,
    // log pruning and the day log with "LoggingConfig" (default "1010", a malformed value
    // falls back to it) and "DeactivateLogging".
    static StartResult prepareFoldersAndLog(const StartFolders& folders, TDateTime startTime);

    // The result of the last start (read by the main window's creation); not ok before.
    static const StartResult& current();
    static void setCurrent(StartResult result);

    // Steps 1 to 3 of the main block: the Skia switch from the arguments, Vulkan off.
    static void applyCommandLine(int argc, char** argv);

    // The main block after the single-instance guard; returns the exit code.
    static int run(int argc, char** argv);
};

}  // namespace core
