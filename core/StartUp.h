#pragma once
// The program's main block: command-line switches, then the start-up steps of
// the main window that set up folders and the log.

#include <string>
#include <vector>

#include "core/Clock.h"

class TConfigList;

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
    std::string configPath;  // folder of "Pedalzon.cfg", ending with "/"
    std::string documents;   // the user's documents folder, ending with "/"
};

struct StartResult {
    bool ok = false;         // false: the program-data folder cannot be used
    std::string appPathRef;  // program-data folder, ending with "/"
    std::string logFile;     // full path of the log file
    std::string problem;     // why the start stopped (when not ok)
};

class StartUp {
public:
    // The folders as the platform gives them.
    static StartFolders platformFolders();

    // "<yyyymmdd>_<hhnn>_Pedalzon.log" for the start time.
    static std::string logFileNameFor(TDateTime startTime);

    // Program-data folder: setting "ProgramDataDirectory" of the configuration,
    // default the documents folder + "Pedalzon/".
    static std::string programDataFolder(const TConfigList& config, const StartFolders& folders);

    // The main window's creation steps for the log: reads "Pedalzon.cfg" of the
    // configuration folder, creates the program-data "logs" folder, prunes old
    // logs and starts the log with "LoggingConfig" (default "1010", a malformed
    // value falls back to it) and "DeactivateLogging".
    static StartResult prepareFoldersAndLog(const StartFolders& folders, TDateTime startTime);

    // Steps 1 to 3 of the main block: the Skia switch from the arguments, Vulkan off.
    static void applyCommandLine(int argc, char** argv);

    // The main block after the single-instance guard; returns the exit code.
    static int run(int argc, char** argv);
};

}  // namespace core
