/*
 * Runs the start-up: command-line switches are kept in atomics, then prepareFoldersAndLog resolves
 * the program, configuration and program-data folders, reads "Pedalzon.cfg", prunes old logs and
 * starts the day log. Problems met before the log exists are collected and written right after
 * mlog::init. A program-data or logs folder that cannot be created ends the steps with ok false
 * and a problem text. run feeds it the platform folders and the current time, and current keeps a
 * function-static result that is not ok until setCurrent replaces it.
 */
#include "core/StartUp.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <mutex>
#include <system_error>

#include "core/FileLists.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/StringUtilsSystem.h"
#include "platform/Folders.h"

namespace fs = std::filesystem;

namespace core {

namespace {

std::atomic<bool> skiaSwitch{true};
std::atomic<bool> vulkanSwitch{false};

const char* const kDefaultLoggingConfig = "1010";

// Only A to Z change, so "NoSkia" becomes "noskia" and bytes outside ASCII stay as they are.
std::string lowerAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// An empty folder stays empty, which lets an empty configuration folder fall back to the default
// later.
std::string withSeparator(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// Only the first four characters must be digits; "1010x" passes, "101" and "10a0" fail.
bool isLoggingConfig(const std::string& value) {
    if (value.size() < 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if (value[i] < '0' || value[i] > '9') return false;
    }
    return true;
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Creates the folder with its parents; the error's text when it is not a folder afterwards.
std::string makeFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // An existing folder counts as success whatever create_directories reported; when nothing was
    // reported but the path is still no folder, not_a_directory gives the text.
    if (isFolder(path)) return {};
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    return ec.message();
}

StartResult& currentResult() {
    static StartResult result;
    return result;
}

}  // namespace

bool skiaCanvas() { return skiaSwitch.load(); }
void setSkiaCanvas(bool on) { skiaSwitch = on; }
bool vulkanCanvas() { return vulkanSwitch.load(); }
void setVulkanCanvas(bool on) { vulkanSwitch = on; }

// The first matching argument wins, so "skia noskia" gives true.
bool skiaFromCommandLine(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        std::string lower = lowerAscii(arg);
        if (lower == "noskia") return false;
        if (lower == "skia") return true;
    }
    return true;
}

StartFolders StartUp::platformFolders() {
    StartFolders f;
    f.appPath = platform::programFolder();
    f.configPath = platform::configFolder();
    f.documents = platform::documentsFolder();
    return f;
}

std::string StartUp::logFileNameFor(TDateTime startTime) {
    return formatDateTime("yyyymmdd_hhnn", startTime, fileFormatSettings()) + "_Pedalzon.log";
}

bool StartUp::isDriveRoot(const std::string& dir) {
    if (dir.empty()) return false;
    // Trailing slashes are removed but one character is kept, so "/mnt/usb/" becomes "/mnt/usb"
    // and "///" becomes "/".
    std::string path = dir;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == "/") return true;
    struct stat self {};
    struct stat parent {};
    // A path that cannot be examined, such as a missing folder, is not a root.
    if (::stat(path.c_str(), &self) != 0) return false;
    const std::string up = fs::path(path).parent_path().string();
    // A relative name without a parent is compared with "/".
    if (::stat((up.empty() ? "/" : up).c_str(), &parent) != 0) return false;
    return self.st_dev != parent.st_dev;
}

std::string StartUp::programDataFolder(TConfigList& config, const StartFolders& folders) {
    std::string dir = withSeparator(config.getStringValue("ProgramDataDirectory", folders.documents + "Pedalzon/"));
    // A root such as "/media/usb/" becomes "/media/usb/Pedalzon/", and the entry of that name gets
    // the adjusted path.
    if (isDriveRoot(dir)) {
        dir += "Pedalzon/";
        config.getEntry("ProgramDataDirectory", true)->value = dir;
    }
    return dir;
}

std::string StartUp::programDataProblem(const std::string& folder, const std::string& message) {
    const std::string crlf = "\r\n";
    return "The app can't find the program-directory:" + crlf + folder + crlf + crlf + message + crlf + crlf +
           "Is this drive mounted? The app needs to be restarted after this is done.";
}

StartResult StartUp::prepareFoldersAndLog(const StartFolders& folders, TDateTime startTime) {
    StartResult result;
    // Lines met before the log exists; written once it does.
    std::vector<std::string> errors;
    std::vector<std::string> notes;

    result.appPath = withSeparator(folders.appPath);
    result.appPathOrg = result.appPath;
    result.appPathRefInit = withSeparator(folders.configPath);

    // The default program-data folder; created below when it is the one in use.
    const std::string defaultRef = withSeparator(folders.documents) + "Pedalzon/";
    // Checked before any step can create it, so createNote reports only a creation made by this
    // run.
    const bool defaultExisted = isFolder(defaultRef);
    result.appPathRef = defaultRef;

    std::error_code ec;
    if (fs::exists(result.appPath + kStoreMarker, ec)) {
        // Store layout: a throwing copy callback only adds an error line, and appPath is
        // redirected to the default program-data folder while appPathOrg keeps the program folder.
        result.windowsStore = true;
        if (folders.copyNewerProgramData) {
            try {
                folders.copyNewerProgramData(result.appPath, defaultRef,
                                             [&notes](const std::string& line) { notes.push_back(line); });
            } catch (const std::exception& e) {
                errors.push_back(std::string("copyNewerProgramData - ignore error: ") + e.what());
            }
        }
        result.appPath = defaultRef;
    }
    if (result.appPathRefInit.empty()) result.appPathRefInit = defaultRef;
    if (!isFolder(result.appPathRefInit)) {
        const std::string problem = makeFolder(result.appPathRefInit);
        if (!problem.empty()) errors.push_back("Can´t create " + result.appPathRefInit + ": " + problem);
    }

    const std::string cfgFile = result.appPathRefInit + "Pedalzon.cfg";
    if (fs::exists(cfgFile, ec)) {
        try {
            result.config.read(cfgFile);
        } catch (const std::exception& e) {
            errors.push_back("Invalid " + cfgFile + ": " + e.what());
        }
    }
    // Counted before programDataFolder can add the "ProgramDataDirectory" entry, which would make
    // an empty file look filled.
    result.emptyCfgListAtStart = result.config.count() == 0;

    result.appPathRef = programDataFolder(result.config, folders);
    if (const std::string problem = makeFolder(result.appPathRef); !problem.empty()) {
        result.problem = programDataProblem(result.appPathRef, problem);
        // Returns before the log is started, so the collected errors and notes are not written.
        return result;
    }
    if (result.appPathRef == defaultRef && !defaultExisted)
        result.createNote = "Create AppPathRef: " + defaultRef + " " + (isFolder(defaultRef) ? "true" : "false");
    if (!fs::exists(result.appPathRef + "Pedalzon.pdzc", ec)) result.emptyCfgListAtStart = true;

    // Prunes day logs in the logs folder under appPath, which in the store layout lies in the
    // default program-data folder.
    TFileUtils::removeFilesButX(result.appPath + "logs", "20*_Pedalzon.log", kAppLogsKept);
    const std::string logsDir = result.appPathRef + "logs/";
    if (const std::string problem = makeFolder(logsDir); !problem.empty()) {
        result.problem = programDataProblem(result.appPathRef, problem);
        return result;
    }
    try {
        mlog::deleteOld(logsDir, kDataLogsKept);
    } catch (const std::exception& e) {
        errors.push_back(std::string("deleteOld - ignore error: ") + e.what());
    }
    result.logFile = logsDir + logFileNameFor(startTime);

    std::string logConfig = result.config.getStringValue("LoggingConfig", kDefaultLoggingConfig);
    bool deactivated = result.config.getBooleanValue("DeactivateLogging", false);
    if (!isLoggingConfig(logConfig)) {
        errors.push_back("Invalid LoggingConfig \"" + logConfig + "\", using " + kDefaultLoggingConfig);
        logConfig = kDefaultLoggingConfig;
    }
    mlog::init(fileFormatSettings(), result.logFile, logConfig, deactivated);
    // Errors first, then the copy callback's notes, each in the order met.
    for (const std::string& e : errors) mlog::error(e);
    for (const std::string& n : notes) mlog::info(n);
    result.ok = true;
    return result;
}

const StartResult& StartUp::current() { return currentResult(); }

void StartUp::setCurrent(StartResult result) { currentResult() = std::move(result); }

void StartUp::applyCommandLine(int argc, char** argv) {
    std::vector<std::string> args;
    // argv[0] is skipped; Vulkan is switched off whatever the arguments say.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    setSkiaCanvas(skiaFromCommandLine(args));
    setVulkanCanvas(false);
}

int StartUp::run(int argc, char** argv) {
    applyCommandLine(argc, argv);

    StartResult start = prepareFoldersAndLog(platformFolders(), Clock::now());
    // The problem text goes to standard error and the exit code is 1.
    if (!start.ok) {
        std::fprintf(stderr, "%s\n", start.problem.c_str());
        return 1;
    }
    return 0;
}

}  // namespace core
