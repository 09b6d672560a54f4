/*
 * Writes the program's log. Each line goes to an append-only file as one write() made under a
 * mutex, and may also go to in-memory "memo" lists that the UI empties with the drain functions.
 * init must run first: it stores the format settings, clears the lists, resets the flags, opens
 * the file and parses the four-digit level configuration. prepareFree ends logging. All state sits
 * in heap objects that are never freed, so logging stays usable during exit. The public log calls
 * catch every exception, so a caller never sees one.
 */
#include "core/MyLog.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/Clock.h"
#include "core/FileLists.h"
#include "core/Numbers.h"
#include "core/Utf16.h"

namespace fs = std::filesystem;

namespace {

// The masks match only names that begin with "20" and end in the suffix; deleteOld uses them.
const char* const kLogSuffix = "_Pedalzon.log";
const char* const kRemoteLogSuffix = "_PedalzonRemoteBase.log";
const char* const kLogMask = "20*_Pedalzon.log";
const char* const kRemoteLogMask = "20*_PedalzonRemoteBase.log";
// Remote log files are capped at this many, however many deleteOld is told to keep.
constexpr int kMaxRemoteLogs = 10;

// The appending file writer: one write() per line, so lines of different
// threads never interleave.
struct FileOutput {
    // Guards fd and path together. fd is -1 while no file is open, and writeLine then drops lines.
    std::mutex m;
    int fd = -1;
    std::string path;
};

// The log's state is never destroyed, so that code running at exit may still log.
FileOutput& output() {
    static FileOutput& o = *new FileOutput;
    return o;
}

// Checked at the start of every file line with a relaxed load, so a line that is already being
// built while logging is switched off may still be written.
std::atomic<bool> loggerActive{false};

struct Texts {
    std::mutex m;
    TFormatSettings formatSettings;
    std::string logFileName;
    std::string remoteLogFileName;
};

Texts& texts() {
    static Texts& t = *new Texts;
    return t;
}

// memoLines and connectionsMemoLines share one lock; the remote list has its own.
struct MemoLists {
    std::mutex m;
    std::vector<std::string> memoLines;
    std::vector<std::string> connectionsMemoLines;
    std::mutex remoteM;
    std::vector<std::string> remoteMemoLines;
};

MemoLists& memo() {
    static MemoLists& l = *new MemoLists;
    return l;
}

// O_APPEND places every write at the current end of the file. Returns -1 on failure, which leaves
// the output closed.
int openAppend(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

// Loops because write() may accept only part of the data, and retries after EINTR. On any other
// error it returns false with part of the line already written.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Closes the current output (caller holds the output lock).
void closeOutput(FileOutput& o) {
    if (o.fd >= 0) {
        ::close(o.fd);
        o.fd = -1;
    }
}

// The kernel thread id, worked out once per thread and reused for each line.
const std::string& threadIdText() {
    thread_local const std::string id = std::to_string(static_cast<long>(::syscall(SYS_gettid)));
    return id;
}

// Expects v in 0..99.
void appendTwoDigits(std::string& out, int v) {
    out += static_cast<char>('0' + v / 10);
    out += static_cast<char>('0' + v % 10);
}

// "hh:mm:ss.zzz" of the current local time.
void appendTimeOfDay(std::string& out) {
    TDateTime now = core::Clock::now();
    // Example: a fraction of 0.5 gives 43200000 ms, printed as 12:00:00.000. Rounding near
    // midnight can give exactly 86400000, which wraps to 00:00:00.000.
    long long ms = std::llround((now - std::floor(now)) * 86400000.0);
    if (ms >= 86400000LL) ms -= 86400000LL;
    if (ms < 0) ms = 0;
    int msec = static_cast<int>(ms % 1000);
    long long secs = ms / 1000;
    appendTwoDigits(out, static_cast<int>(secs / 3600));
    out += ':';
    appendTwoDigits(out, static_cast<int>(secs / 60 % 60));
    out += ':';
    appendTwoDigits(out, static_cast<int>(secs % 60));
    out += '.';
    // The hundreds digit of the milliseconds, then the last two digits, so 7 ms prints as "007".
    out += static_cast<char>('0' + msec / 100);
    appendTwoDigits(out, msec % 100);
}

// Writes one file line; nothing while the logger is inactive or there is no output.
void writeLine(const char* level, std::string_view text) {
    if (!loggerActive.load(std::memory_order_relaxed)) return;
    // A buffer per thread, so the line is built outside the lock and the lock only covers the
    // write.
    thread_local std::string line;
    line.clear();
    appendTimeOfDay(line);
    line += ' ';
    line += threadIdText();
    line += '-';
    line += level;
    line += ' ';
    line += text;
    line += "\r\n";
    FileOutput& o = output();
    std::lock_guard<std::mutex> g(o.m);
    // A write error is ignored; the line is lost.
    if (o.fd >= 0) writeAll(o.fd, line);
}

// The text to log: cut to kMaxTextLength code units plus "..." when allowed.
std::string_view cutText(const std::string& str, bool allowCut, std::string& storage) {
    // The byte size is a quick first test: a UTF-8 string never has more UTF-16 code units than
    // bytes, so a string that fits in bytes fits in units too.
    if (!allowCut || str.size() <= mlog::kMaxTextLength) return str;
    if (core::utf16Length(str) <= mlog::kMaxTextLength) return str;
    // The returned view points into storage, so each caller keeps storage alive in a local for as
    // long as it uses the text.
    storage.assign(str, 0, core::utf16IndexToByte(str, mlog::kMaxTextLength));
    storage += "...";
    return storage;
}

bool mayCut() { return !mlog::noCut.load(std::memory_order_relaxed); }

// Short date, a blank, the long time, in the log's format settings.
std::string listTimeStamp() {
    // Copies the settings under the lock and formats outside it.
    TFormatSettings fs;
    {
        std::lock_guard<std::mutex> g(texts().m);
        fs = texts().formatSettings;
    }
    return core::formatDateTime(fs.shortDateFormat + " " + fs.longTimeFormat, core::Clock::now(), fs);
}

// The tag brings its own blanks, for example " INFO ", which gives "stamp INFO text".
std::string listLine(const char* tag, std::string_view text) {
    std::string line = listTimeStamp();
    line += tag;
    line += text;
    return line;
}

void addMemo(std::string line) {
    MemoLists& l = memo();
    std::lock_guard<std::mutex> g(l.m);
    l.memoLines.push_back(std::move(line));
}

void addConnectionsMemo(std::string line) {
    MemoLists& l = memo();
    std::lock_guard<std::mutex> g(l.m);
    l.connectionsMemoLines.push_back(std::move(line));
}

// Connection lines go to their memo only while capture is on and either the connections page is
// shown or the caller forces it.
bool connectionsListWanted(bool forceTabInfo) {
    return mlog::connectionsMemoCapture.load(std::memory_order_relaxed) &&
           (mlog::connectionsPageShown.load(std::memory_order_relaxed) || forceTabInfo);
}

// Plain, memo or connections line after the level test.
void logLine(const char* level, const char* tag, const std::string& str, bool allowCut, bool toMemo) {
    std::string storage;
    std::string_view text = cutText(str, allowCut, storage);
    writeLine(level, text);
    if (toMemo) addMemo(listLine(tag, text));
}

void logConnectionsLine(const char* level, const char* tag, const std::string& str, bool allowCut,
                        bool forceTabInfo) {
    std::string storage;
    std::string_view text = cutText(str, allowCut, storage);
    writeLine(level, text);
    if (connectionsListWanted(forceTabInfo)) addConnectionsMemo(listLine(tag, text));
}

// Error line "text: message <stack trace>", then a line with the stack
// information alone (no stack information is available here, so both stay empty).
std::string_view writeExceptionLines(const std::string& str, const std::exception& e, std::string& storage) {
    std::string_view text = cutText(str, mayCut(), storage);
    std::string first(text);
    first += ": ";
    first += e.what();
    first += ' ';
    writeLine("Error", first);
    // The second line carries the stack information. None is available here, so it stays empty.
    writeLine("Error", "");
    return text;
}

// Opens and closes the file for each line, so no remote descriptor stays open. An empty path or a
// failed open returns false.
bool appendRemoteLine(const std::string& path, const std::string& line) {
    if (path.empty()) return false;
    int fd = openAppend(path);
    if (fd < 0) return false;
    bool ok = writeAll(fd, line);
    ::close(fd);
    return ok;
}

std::string withSeparator(const std::string& dir) {
    if (dir.empty() || dir.back() == '/' || dir.back() == '\\') return dir;
    return dir + "/";
}

// Deletes the oldest files of the list beyond `keep`.
void deleteOldest(TFileInfoListLog& list, int keep) {
    // Sorted ascending by directory, then name, and the first surplus entries are deleted. With 12
    // files and keep 10, the first two go. fs::remove throws on failure.
    if (list.count() <= keep) return;
    list.sort(TFileInfoListLog::ComparerASC);
    const int surplus = list.count() - std::max(keep, 0);
    for (int i = 0; i < surplus; ++i) fs::remove(list[i]->getFilename());
}

}  // namespace

// ---------------------------------------------------------------------------

std::string TFileInfoLog::getFilename() const {
    // Adds "/" unless the directory already ends in either separator.
    if (!directory.empty() && (directory.back() == '/' || directory.back() == '\\')) return directory + name;
    return directory + "/" + name;
}

int TFileInfoListLog::ComparerASC(const TFileInfoLog* a, const TFileInfoLog* b) {
    int c = core::utf16Compare(a->directory, b->directory);
    if (c != 0) return c;
    return core::utf16Compare(a->name, b->name);
}

// The steps run in order: settings, lists, flags, file, names, then the configuration.
// setLoggingConfig runs last and may throw EConvertError after the file has already been opened.
void mlog::init(const TFormatSettings& myFormatSettings, const std::string& filename,
                const std::string& logConfig, bool logDeactivated) {
    {
        std::lock_guard<std::mutex> g(texts().m);
        texts().formatSettings = myFormatSettings;
    }
    {
        MemoLists& l = memo();
        std::scoped_lock g(l.m, l.remoteM);
        l.memoLines.clear();
        l.connectionsMemoLines.clear();
        l.remoteMemoLines.clear();
    }
    debugPanelShown = false;
    connectionsPageShown = false;
    memoCapture = false;
    connectionsMemoCapture = false;
    noCut = false;
    loggerActive = !logDeactivated;
    {
        FileOutput& o = output();
        std::lock_guard<std::mutex> g(o.m);
        closeOutput(o);
        o.path = filename;
        o.fd = openAppend(filename);
    }
    {
        std::lock_guard<std::mutex> g(texts().m);
        // The log name is the part after the last separator. The remote name is the full path with
        // the first "_Pedalzon.log" replaced, so "logs/A_Pedalzon.log" becomes
        // "logs/A_PedalzonRemoteBase.log". Without that suffix the remote name equals the log
        // path.
        std::size_t slash = filename.find_last_of("/\\");
        texts().logFileName = slash == std::string::npos ? filename : filename.substr(slash + 1);
        std::string remote = filename;
        std::size_t p = remote.find(kLogSuffix);
        if (p != std::string::npos) remote.replace(p, std::string_view(kLogSuffix).size(), kRemoteLogSuffix);
        texts().remoteLogFileName = remote;
    }
    setLoggingConfig(logConfig);
}

void mlog::setLoggingConfig(const std::string& logConfig) {
    // Only the first four characters are read, and each must be a digit. Example: "1200" sets info
    // 1, debug 2 and both connection levels to 0. It also turns memo capture on, because debug is
    // above 1. The callers test only for 0, so any other digit enables that level.
    if (logConfig.size() < 4) throw EConvertError("'" + logConfig + "' is not a valid logging configuration");
    std::int32_t digits[4];
    for (int i = 0; i < 4; ++i) {
        char c = logConfig[static_cast<std::size_t>(i)];
        if (c < '0' || c > '9')
            throw EConvertError("'" + logConfig + "' is not a valid logging configuration");
        digits[i] = c - '0';
    }
    infoLevel = digits[0];
    debugLevel = digits[1];
    connectionsInfoLevel = digits[2];
    connectionsDebugLevel = digits[3];
    memoCapture = digits[0] > 1 || digits[1] > 1;
}

// Flips the active flag rather than setting it. A failed compare_exchange_weak reloads was, and
// the loop retries until the flip succeeds.
void mlog::activateLogging() {
    bool was = loggerActive.load();
    while (!loggerActive.compare_exchange_weak(was, !was)) {
    }
}

bool mlog::loggingActive() { return loggerActive.load(); }

// Holds the output lock throughout, so lines from other threads wait until the move ends. Example:
// "/a/x.log" moved to "/b" targets "/b/x.log".
void mlog::moveLogfile(const std::string& newPath) {
    FileOutput& o = output();
    std::lock_guard<std::mutex> g(o.m);
    const std::string current = o.path;
    if (current.empty()) return;  // no log file yet
    closeOutput(o);
    std::string target = current;
    std::size_t slash = current.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string() : current.substr(0, slash + 1);
    std::string dest = withSeparator(newPath);
    if (folder.empty()) {
        target = dest + current;
    } else {
        target.replace(target.find(folder), folder.size(), dest);
    }
    try {
        std::error_code ec;
        if (fs::exists(current, ec) && current != target) {
            fs::rename(current, target, ec);
            // rename cannot cross file systems, so in that case the file is copied and the
            // original removed.
            if (ec == std::errc::cross_device_link) {
                fs::copy_file(current, target, fs::copy_options::overwrite_existing);
                fs::remove(current);
            } else if (ec) {
                throw fs::filesystem_error("moveLogfile", current, target, ec);
            }
        }
    } catch (...) {
        o.fd = openAppend(current);
        throw;
    }
    // If the old file no longer exists, nothing is moved and a new file is simply opened at the
    // target.
    o.path = target;
    o.fd = openAppend(target);
}

void mlog::deleteOld(const std::string& path, int remainingCount) {
    TFileInfoListLog list;
    getFileList(list, path, kLogMask, true);
    deleteOldest(list, remainingCount);
    list.clear();
    getFileList(list, path, kRemoteLogMask, true);
    // Remote logs keep the smaller of remainingCount and kMaxRemoteLogs.
    deleteOldest(list, std::min(remainingCount, kMaxRemoteLogs));
}

// Appends to result without clearing it, copying each name and directory into a new TFileInfoLog.
void mlog::getFileList(TFileInfoListLog& result, const std::string& Directory, const std::string& Mask,
                       bool topDirOnly) {
    TFileInfoList found;
    TFileUtils::getFileListExt(found, Directory, {Mask}, topDirOnly);
    for (const TFileInfo* f : found) result.add(new TFileInfoLog(f->name, f->directory));
}

// Swapping with empty vectors releases their memory as well. Clearing the path makes a later
// moveLogfile return at once, and only init opens a file again.
void mlog::prepareFree() {
    {
        MemoLists& l = memo();
        std::scoped_lock g(l.m, l.remoteM);
        std::vector<std::string>().swap(l.memoLines);
        std::vector<std::string>().swap(l.connectionsMemoLines);
        std::vector<std::string>().swap(l.remoteMemoLines);
    }
    loggerActive = false;
    FileOutput& o = output();
    std::lock_guard<std::mutex> g(o.m);
    closeOutput(o);
    o.path.clear();
}

std::string mlog::logFileName() {
    std::lock_guard<std::mutex> g(texts().m);
    return texts().logFileName;
}

std::string mlog::logFilePath() {
    FileOutput& o = output();
    std::lock_guard<std::mutex> g(o.m);
    return o.path;
}

std::string mlog::remoteLogFileName() {
    std::lock_guard<std::mutex> g(texts().m);
    return texts().remoteLogFileName;
}

TFormatSettings mlog::logFormatSettings() {
    std::lock_guard<std::mutex> g(texts().m);
    return texts().formatSettings;
}

void mlog::info(const std::string& str) {
    try {
        // Level 0 turns the line off completely, for the file and the memo alike.
        if (infoLevel.load(std::memory_order_relaxed) == 0) return;
        logLine("Info", " INFO ", str, mayCut(), memoCapture.load(std::memory_order_relaxed));
    } catch (...) {
    }
}

// Same as info, except the text is never cut, whatever noCut says.
void mlog::infoForce(const std::string& str) {
    try {
        if (infoLevel.load(std::memory_order_relaxed) == 0) return;
        logLine("Info", " INFO ", str, false, memoCapture.load(std::memory_order_relaxed));
    } catch (...) {
    }
}

void mlog::debug(const std::string& str) {
    try {
        if (debugLevel.load(std::memory_order_relaxed) == 0) return;
        logLine("Debug", " DEBUG ", str, mayCut(), memoCapture.load(std::memory_order_relaxed));
    } catch (...) {
    }
}

// Errors have no level check and are always logged.
void mlog::error(const std::string& str) {
    try {
        logLine("Error", " ERROR ", str, mayCut(), memoCapture.load(std::memory_order_relaxed));
    } catch (...) {
    }
}

void mlog::exception(const std::string& str, const std::exception& e) {
    try {
        std::string storage;
        std::string_view text = writeExceptionLines(str, e, storage);
        if (memoCapture.load(std::memory_order_relaxed)) addMemo(listLine(" ERROR ", text));
    } catch (...) {
    }
}

// Needs both a nonzero info level and remote logging. The line goes to the log file, then to the
// remote file with one retry after 2 ms, then to the remote memo. It reaches the remote memo even
// when both writes failed.
void mlog::remoteInfo(const std::string& str) {
    try {
        if (infoLevel.load(std::memory_order_relaxed) == 0 ||
            !remoteLogging.load(std::memory_order_relaxed)) {
            return;
        }
        std::string storage;
        std::string_view text = cutText(str, mayCut(), storage);
        writeLine("Info", text);
        std::string line = listLine(" INFO ", text);
        const std::string path = remoteLogFileName();
        if (!appendRemoteLine(path, line + "\r\n")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            appendRemoteLine(path, line + "\r\n");
        }
        addRemoteMemoString(line);
    } catch (...) {
    }
}

void mlog::connectionsInfo(const std::string& str, bool forceTabInfo) {
    try {
        if (connectionsInfoLevel.load(std::memory_order_relaxed) == 0) return;
        logConnectionsLine("Info", " INFO ", str, true, forceTabInfo);
    } catch (...) {
    }
}

void mlog::connectionsDebug(const std::string& str, bool forceTabInfo) {
    try {
        if (connectionsDebugLevel.load(std::memory_order_relaxed) == 0) return;
        logConnectionsLine("Debug", " DEBUG ", str, mayCut(), forceTabInfo);
    } catch (...) {
    }
}

void mlog::connectionsError(const std::string& str, bool forceTabInfo) {
    try {
        logConnectionsLine("Error", " ERROR ", str, mayCut(), forceTabInfo);
    } catch (...) {
    }
}

void mlog::connectionsException(const std::string& str, const std::exception& e, bool forceTabInfo) {
    try {
        std::string storage;
        std::string_view text = writeExceptionLines(str, e, storage);
        if (connectionsListWanted(forceTabInfo)) addConnectionsMemo(listLine(" ERROR ", text));
    } catch (...) {
    }
}

void mlog::addMemoString(const std::string& str) {
    try {
        addMemo(str);
    } catch (...) {
    }
}

void mlog::addConnectionsMemoString(const std::string& str) {
    try {
        addConnectionsMemo(str);
    } catch (...) {
    }
}

void mlog::addRemoteMemoString(const std::string& str) {
    try {
        MemoLists& l = memo();
        std::lock_guard<std::mutex> g(l.remoteM);
        l.remoteMemoLines.push_back(str);
    } catch (...) {
    }
}

// Swapping hands over every pending line and leaves the list empty, so each line is delivered
// once. This list shares its lock with the connections list.
std::vector<std::string> mlog::drainMemoLines() {
    std::vector<std::string> lines;
    MemoLists& l = memo();
    std::lock_guard<std::mutex> g(l.m);
    lines.swap(l.memoLines);
    return lines;
}

std::vector<std::string> mlog::drainConnectionsMemoLines() {
    std::vector<std::string> lines;
    MemoLists& l = memo();
    std::lock_guard<std::mutex> g(l.m);
    lines.swap(l.connectionsMemoLines);
    return lines;
}

// Uses the remote list's own lock, so draining it never waits on the other two lists.
std::vector<std::string> mlog::drainRemoteMemoLines() {
    std::vector<std::string> lines;
    MemoLists& l = memo();
    std::lock_guard<std::mutex> g(l.remoteM);
    lines.swap(l.remoteMemoLines);
    return lines;
}
