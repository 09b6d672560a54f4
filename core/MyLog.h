#pragma once
// The program log. Class operations only; no logging call ever throws.
//
// File lines read "hh:mm:ss.zzz <thread id>-<Level> <text>" and end in CR LF.
// Lines can also be copied into three on-screen lists that the UI thread takes
// with the drain... operations. Levels and switches may be read and written
// from any thread.

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/StringLists.h"

// One log file found on disk.
class TFileInfoLog {
public:
    TFileInfoLog() = default;
    TFileInfoLog(std::string pname, std::string pdirectory)
        : name(std::move(pname)), directory(std::move(pdirectory)) {}

    std::string name;       // without folder
    std::string directory;  // the folder as found, normally ending with "/"

    // Directory and name joined, with "/" between them unless the directory
    // already ends with "/" or "\".
    std::string getFilename() const;
};

class TFileInfoListLog : public core::ObjectList<TFileInfoLog> {
public:
    explicit TFileInfoListLog(bool ownsObjects = true) : core::ObjectList<TFileInfoLog>(ownsObjects) {}

    // Directory, then name, both ascending by plain character codes: with
    // date-stamped names the oldest come first.
    static int ComparerASC(const TFileInfoLog* a, const TFileInfoLog* b);
};

class mlog {
public:
    // The four digits of the logging configuration: 0 off, 1 into the file,
    // 2 into the file and the on-screen lists.
    static inline std::atomic<std::int32_t> infoLevel{0};
    static inline std::atomic<std::int32_t> debugLevel{0};
    static inline std::atomic<std::int32_t> connectionsInfoLevel{0};
    static inline std::atomic<std::int32_t> connectionsDebugLevel{0};

    // info, infoForce, debug, error and exception also go to the memo lines.
    static inline std::atomic<bool> memoCapture{false};
    // Set by the Connections page while its log view is shown.
    static inline std::atomic<bool> connectionsMemoCapture{false};
    static inline std::atomic<bool> connectionsPageShown{false};
    static inline std::atomic<bool> debugPanelShown{false};
    // remoteInfo writes nothing while off.
    static inline std::atomic<bool> remoteLogging{false};
    // Long texts are kept whole (except in connectionsInfo).
    static inline std::atomic<bool> noCut{false};

    // Longest text kept whole; a longer one becomes its first kMaxTextLength
    // characters (UTF-16 code units) followed by "...".
    static constexpr std::size_t kMaxTextLength = 20000;

    // Sets up the lists, the logger and the file output for `filename` (lines
    // are appended), then applies logConfig. A logConfig that is not four
    // digits raises EConvertError after everything else is set up.
    static void init(const TFormatSettings& myFormatSettings, const std::string& filename,
                     const std::string& logConfig, bool logDeactivated);
    // Applies the four digits of logConfig; raises EConvertError (levels
    // unchanged) for a shorter text or a character that is not a digit.
    static void setLoggingConfig(const std::string& logConfig);
    // Toggles the logger between active and inactive.
    static void activateLogging();
    static bool loggingActive();
    // Moves the current log file into the folder newPath and goes on writing
    // there. Raises std::filesystem::filesystem_error when the file cannot be
    // moved (the output then stays on the old file).
    static void moveLogfile(const std::string& newPath);
    // Keeps the newest remainingCount files "20*_Pedalzon.log" of path and the
    // newest min(remainingCount, 10) files "20*_PedalzonRemoteBase.log".
    // Raises std::filesystem::filesystem_error when a file cannot be deleted.
    static void deleteOld(const std::string& path, int remainingCount);
    // Appends one entry per file of Directory (and its subfolders unless
    // topDirOnly) whose name matches Mask ("*" and "?", ignoring case).
    static void getFileList(TFileInfoListLog& result, const std::string& Directory, const std::string& Mask,
                            bool topDirOnly);
    // Empties the lists and closes the file output.
    static void prepareFree();

    // The bare name of the current log file.
    static std::string logFileName();
    // The full path of the current log file; empty before init.
    static std::string logFilePath();
    // The full path of the remote log file.
    static std::string remoteLogFileName();
    static TFormatSettings logFormatSettings();

    static void info(const std::string& str);
    static void infoForce(const std::string& str);
    static void debug(const std::string& str);
    static void error(const std::string& str);
    static void exception(const std::string& str, const std::exception& e);
    static void remoteInfo(const std::string& str);
    static void connectionsInfo(const std::string& str, bool forceTabInfo = false);
    static void connectionsDebug(const std::string& str, bool forceTabInfo = false);
    static void connectionsError(const std::string& str, bool forceTabInfo = false);
    static void connectionsException(const std::string& str, const std::exception& e,
                                     bool forceTabInfo = false);

    static void addMemoString(const std::string& str);
    static void addConnectionsMemoString(const std::string& str);
    static void addRemoteMemoString(const std::string& str);

    // Consumer side (UI thread): takes all pending lines of a list, oldest first,
    // and leaves it empty.
    static std::vector<std::string> drainMemoLines();
    static std::vector<std::string> drainConnectionsMemoLines();
    static std::vector<std::string> drainRemoteMemoLines();
};
