#include "core/StartUp.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/ConfigUtils.h"
#include "core/FileLists.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "platform/Folders.h"

namespace fs = std::filesystem;

namespace core {

namespace {

std::atomic<bool> skiaSwitch{true};
std::atomic<bool> vulkanSwitch{false};

const char* const kDefaultLoggingConfig = "1010";

std::string lowerAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string withSeparator(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

bool isLoggingConfig(const std::string& value) {
    if (value.size() < 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if (value[i] < '0' || value[i] > '9') return false;
    }
    return true;
}

}  // namespace

bool skiaCanvas() { return skiaSwitch.load(); }
void setSkiaCanvas(bool on) { skiaSwitch = on; }
bool vulkanCanvas() { return vulkanSwitch.load(); }
void setVulkanCanvas(bool on) { vulkanSwitch = on; }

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

std::string StartUp::programDataFolder(const TConfigList& config, const StartFolders& folders) {
    std::string dir = config.getStringValue("ProgramDataDirectory", folders.documents + "Pedalzon/");
    return withSeparator(dir);
}

StartResult StartUp::prepareFoldersAndLog(const StartFolders& folders, TDateTime startTime) {
    StartResult result;
    // Problems met before the log exists; written once it does.
    std::vector<std::string> errors;

    TConfigList config;
    const std::string cfgFile = withSeparator(folders.configPath) + "Pedalzon.cfg";
    std::error_code ec;
    if (fs::exists(cfgFile, ec)) {
        try {
            config.read(cfgFile);
        } catch (const std::exception& e) {
            errors.push_back("Invalid " + cfgFile + ": " + e.what());
        }
    }

    result.appPathRef = programDataFolder(config, folders);
    const std::string logsDir = result.appPathRef + "logs/";
    fs::create_directories(logsDir, ec);
    if (!fs::is_directory(logsDir, ec)) {
        result.problem = "The app can't find the program-directory: " + result.appPathRef;
        return result;
    }
    result.logFile = logsDir + logFileNameFor(startTime);

    TFileUtils::removeFilesButX(withSeparator(folders.appPath) + "logs", "20*_Pedalzon.log", 100);
    try {
        mlog::deleteOld(logsDir, 200);
    } catch (const std::exception& e) {
        errors.push_back(std::string("deleteOld - ignore error: ") + e.what());
    }

    std::string logConfig = config.getStringValue("LoggingConfig", kDefaultLoggingConfig);
    bool deactivated = config.getBooleanValue("DeactivateLogging", false);
    if (!isLoggingConfig(logConfig)) {
        errors.push_back("Invalid LoggingConfig \"" + logConfig + "\", using " + kDefaultLoggingConfig);
        logConfig = kDefaultLoggingConfig;
    }
    mlog::init(fileFormatSettings(), result.logFile, logConfig, deactivated);
    for (const std::string& e : errors) mlog::error(e);
    result.ok = true;
    return result;
}

void StartUp::applyCommandLine(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    setSkiaCanvas(skiaFromCommandLine(args));
    setVulkanCanvas(false);
}

int StartUp::run(int argc, char** argv) {
    applyCommandLine(argc, argv);

    StartResult start = prepareFoldersAndLog(platformFolders(), Clock::now());
    if (!start.ok) {
        std::fprintf(stderr, "%s\n", start.problem.c_str());
        return 1;
    }
    return 0;
}

}  // namespace core
