/*
 * Path texts, file reading and writing, and small text helpers behind TFileUtils. A read first
 * resolves the name: the file itself, else a single copy under another numeric prefix.
 * readAllBytes then loads it, and the bytes are decoded as UTF-8, or as Windows-1252 when they are
 * not valid UTF-8. A write builds the whole byte text and hands it to TAtomicFileWriter, which
 * writes a temporary file beside the target and renames it into place on commit, so the target
 * holds either the old or the new content. Placeholder folders such as "{appPath}\" are swapped in
 * and out by getSaveFilename and candidates. Two pieces of shared, mutex-guarded state exist: the
 * disk-fault settings, consulted by each temp-file creation and by TAtomicFileWriter::write, and
 * the program-folder list, which limits what readFileUTF8Safe may delete.
 */
#include "core/FileUtilsPaths.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "core/MyLog.h"
#include "core/StringUtilsText.h"
#include "core/Utf16.h"
#include "platform/Folders.h"

namespace fs = std::filesystem;

namespace {

// Each placeholder includes its trailing backslash, so the text put in its place also takes the
// place of that separator.
const std::string kAppPath = "{appPath}\\";
const std::string kProgramData = "{programData}\\";
const std::string kProgramDataPath = "{programDataPath}\\";
// kCrLf ends each line that is written; kBom leads the texts written by writeFile and writeFile2
// and is dropped again on reading.
const char* const kCrLf = "\r\n";
const char* const kBom = "\xEF\xBB\xBF";

// Replaces the first occurrence of `from` (case-sensitive); an empty `from` changes nothing.
std::string replaceFirst(const std::string& text, const std::string& from, const std::string& to) {
    // find("") would return 0 and the replace would insert `to` before the text, so an empty
    // `from` is returned unchanged.
    if (from.empty()) return text;
    const size_t pos = text.find(from);
    if (pos == std::string::npos) return text;
    std::string out = text;
    out.replace(pos, from.size(), to);
    return out;
}

std::string replaceAll(std::string text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
    return text;
}

// Both separators count, so Windows-style and POSIX paths are split alike.
bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Every byte at or below the space character counts as blank, so tabs, CR, LF and other control
// bytes are cut. Bytes of 0x80 and above survive because they are compared as unsigned char.
std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// Folds case byte by byte with std::tolower, so multi-byte UTF-8 letters only match when their
// bytes are identical.
bool equalsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool endsWithIgnoreCase(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && equalsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

// A file, not a folder.
bool fileExists(const std::string& path) {
    // stat follows symbolic links, so a link to a file counts as a file. Anything that is not a
    // directory, such as a pipe or a device, also counts.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool directoryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The message reads "what path: error text", for example "Cannot open file /x.txt: " followed by
// the system's text for ENOENT.
std::runtime_error fileError(const std::string& what, const std::string& path, int err) {
    return std::runtime_error(what + " " + path + ": " + std::strerror(err));
}

std::string readAllBytes(const std::string& path) {
    // Without blocking on a pipe: only regular files are read (a folder or a
    // device would fail late or never end).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw fileError("Cannot open file", path, errno);
    struct stat st {};
    // fstat checks the very object that was opened. If fstat itself fails, st stays zero-filled,
    // S_ISDIR is false, and the "not a regular file" message is thrown.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        if (err == EISDIR) throw fileError("Cannot read file", path, err);
        throw std::runtime_error("Cannot read file " + path + ": not a regular file");
    }
    std::string bytes;
    // Read once into its final size: growing by appends copies the text again and again.
    if (st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size) + 1);
    char buffer[65536];
    // The size from fstat is only a hint. The loop reads until read returns 0, so a file that
    // grows meanwhile is still read whole.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A read interrupted by a signal is retried. Any other error closes the descriptor
            // before throwing, so no descriptor is left open.
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw fileError("Cannot read file", path, err);
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

std::string stripBom(const std::string& bytes) {
    // For a text shorter than three bytes, compare checks only the shorter prefix and reports a
    // difference, so the text is returned unchanged.
    return bytes.compare(0, 3, kBom) == 0 ? bytes.substr(3) : bytes;
}

// A temporary file next to `target`, created exclusively.
int createTempBeside(const std::string& target, std::string& tempName) {
    // The fault check asks for 0 bytes. The budget is never drawn below zero, so here only a
    // locked folder can fail, with EACCES, and that happens before any file is created.
    if (const int fault = TFileUtils::writeFaultFor(target, 0)) throw fileError("Cannot create file", target, fault);
    // The counter is shared by all threads, so two writers in one process never build the same
    // name.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The name is, for example, "a.txt.tmp4321_0"; tempFileOwner reads the pid back from it.
        // O_EXCL makes an existing name fail with EEXIST instead of being reused, and the loop
        // then takes the next counter. After 100 clashes it gives up with EEXIST.
        tempName = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) throw fileError("Cannot create file", tempName, errno);
    }
    throw fileError("Cannot create file", target, EEXIST);
}

// Gives the new file the mode of the file it replaces, then renames it into place.
void moveIntoPlace(int fd, const std::string& tempName, const std::string& target) {
    struct stat st {};
    // The mode is copied only when the target already exists; a new file keeps 0666 as reduced by
    // the umask. The result of fchmod is not checked.
    if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    // A failing close counts as a failed write. The temp file is unlinked and the target is left
    // untouched.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tempName.c_str());
        throw fileError("Cannot write file", target, err);
    }
    // rename swaps the finished temp file for the target in one step, since both lie in the same
    // folder. On failure the temp file is removed and the old target stays.
    if (::rename(tempName.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tempName.c_str());
        throw fileError("Cannot write file", target, err);
    }
}

// If write throws, the writer's destructor closes and unlinks the temp file, so the target keeps
// its previous content.
void writeBytesAtomically(const std::string& target, const std::string& bytes) {
    TAtomicFileWriter file(target);
    file.write(bytes);
    file.commit();
}

// Decoded text: UTF-8 (BOM skipped), or Windows-1252 when it is not UTF-8.
std::string decodeUtf8OrAnsi(std::string text) {
    if (text.compare(0, 3, kBom) == 0) text.erase(0, 3);
    // Pure ASCII is valid UTF-8, so only texts with invalid high bytes take the Windows-1252 path.
    if (core::isValidUtf8(text)) return text;
    return core::windows1252ToUtf8(text);
}

// Text of a byte buffer by its byte-order mark (UTF-8, UTF-16 LE/BE), else UTF-8 or Windows-1252.
std::string decodeByBom(const std::string& bytes) {
    // The bytes after the two-byte mark are taken in pairs; an odd final byte is dropped by the i
    // + 1 < size test. Example: FF FE 41 00 gives unit 0x0041, "A", and FE FF 00 41 gives the same
    // unit.
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
        const bool le = b0 == 0xFF && b1 == 0xFE, be = b0 == 0xFE && b1 == 0xFF;
        if (le || be) {
            std::u16string units;
            for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
                const auto lo = static_cast<unsigned char>(bytes[le ? i : i + 1]);
                const auto hi = static_cast<unsigned char>(bytes[le ? i + 1 : i]);
                units.push_back(static_cast<char16_t>(lo | (hi << 8)));
            }
            return core::toUtf8(units);
        }
    }
    return decodeUtf8OrAnsi(bytes);
}

// The single file below the missing file's folder that carries another numeric
// prefix before "-" with the same rest of the name; empty when none or several.
std::string findUnderOtherPrefix(const std::string& filename) {
    // Searches the missing file's folder and every folder below it. `rest` is the trimmed text
    // after the first '-', for example "12-Sky.txt" gives "Sky.txt"; a name without '-' uses the
    // whole name.
    const std::string folder = TFileUtils::getPath(filename);
    if (folder.empty() || !directoryExists(folder)) return {};
    const std::string name = TFileUtils::removePath(filename);
    const size_t dash = name.find('-');
    const std::string rest = trim(dash == std::string::npos ? name : name.substr(dash + 1));
    if (rest.empty()) return {};

    std::string found;
    int matches = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        const size_t cdash = candidate.find('-');
        // A candidate needs at least one character before its first '-', and every such character
        // must be a digit. "07-Sky.txt" qualifies; "-Sky.txt" and "a7-Sky.txt" do not. The rest is
        // compared trimmed and ignoring case.
        if (cdash == 0 || cdash == std::string::npos) continue;
        bool numeric = true;
        for (size_t i = 0; i < cdash; ++i)
            numeric = numeric && std::isdigit(static_cast<unsigned char>(candidate[i]));
        if (!numeric || !equalsIgnoreCase(trim(candidate.substr(cdash + 1)), rest)) continue;
        std::error_code fec;
        // The file type is only asked for name matches, and folders are skipped.
        if (!it->is_regular_file(fec)) continue;
        found = it->path().string();
        // A second match makes the choice ambiguous, so the search stops and returns empty.
        if (++matches > 1) return {};
    }
    return matches == 1 ? found : std::string();
}

// The file to read: the name itself, or its copy under another prefix; empty when neither.
std::string resolveForReading(const std::string& filename) {
    if (fileExists(filename)) return filename;
    return findUnderOtherPrefix(filename);
}

// The mutex guards gProgramFolders, which setProgramFolders replaces and isInsideProgramFolders
// reads.
std::mutex gFoldersMutex;
std::vector<fs::path> gProgramFolders;

fs::path resolved(const std::string& path) {
    std::error_code ec;
    // weakly_canonical resolves ".", ".." and the symbolic links of existing parts, so "/a/b/../c"
    // and "/a/c" compare equal. An error gives an empty path, which callers treat as no match.
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return {};
    return p;
}

// True when `inner` lies strictly below `outer` (both resolved); empty elements (a trailing
// separator) do not count.
bool isBelow(const fs::path& inner, const fs::path& outer) {
    // Paths are compared element by element rather than as text, so "/data2/x" is not below
    // "/data". Requiring more elements excludes the folder itself. Dropping empty elements makes
    // "/data/" and "/data" equal as the outer folder.
    std::vector<fs::path> in, out;
    for (const fs::path& e : inner)
        if (!e.empty()) in.push_back(e);
    for (const fs::path& e : outer)
        if (!e.empty()) out.push_back(e);
    return in.size() > out.size() && std::equal(out.begin(), out.end(), in.begin());
}

}  // namespace

// ---- Placeholders -------------------------------------------------------------------

namespace TStringUtils {

std::string getSaveFilename(const std::string& filename, const std::string& appPath,
                            const std::string& appPathRef, const std::string& externalDevice1,
                            const std::string& externalDevice2) {
    // XML escapes are decoded first so the folders compare on plain text, and they are re-encoded
    // at the end. A device match takes priority, and only the first occurrence is replaced.
    // Example: with device1 "/mnt/sd/", "/mnt/sd/x/y.fit" becomes "{programData}\x/y.fit" and then
    // "{programData}\x\y.fit".
    std::string name = replaceSpecialCharactersFromXML(filename);
    if (!externalDevice1.empty() && name.find(externalDevice1) != std::string::npos) {
        name = replaceFirst(name, externalDevice1, kProgramData);
    } else if (!externalDevice2.empty() && name.find(externalDevice2) != std::string::npos) {
        name = replaceFirst(name, externalDevice2, kProgramData);
    } else {
        // appPath is replaced before appPathRef. Each replacement works on the text as it stands
        // after the previous one.
        name = replaceFirst(name, appPath, kAppPath);
        name = replaceFirst(name, appPathRef, kProgramData);
    }
    return replaceAll(replaceSpecialCharactersForXML(name), '/', '\\');
}

}  // namespace TStringUtils

namespace TFileUtils {

// ---- A full or locked disk (test seam) -----------------------------------------------

namespace {

// `space`, when set, is a byte budget that writeFaultFor draws down. A non-empty lockedFolder
// makes every path strictly below it fail. The mutex guards both fields.
struct DiskFaults {
    std::mutex mutex;
    std::optional<std::int64_t> space;
    std::string lockedFolder;  // absolute, without a final separator
};

DiskFaults& diskFaults() {
    // A function-local static is built on first use, so it does not depend on the order in which
    // static objects are initialised.
    static DiskFaults faults;
    return faults;
}

std::string absoluteText(const std::string& path) {
    std::error_code ec;
    // The normalisation is purely lexical and resolves no links. Example: "/tmp/a/../b/" becomes
    // "/tmp/b". A lone "/" is kept by the size > 1 test.
    std::string text = fs::absolute(fs::path(path), ec).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

void setDiskSpaceForTests(std::optional<std::int64_t> bytes) {
    DiskFaults& faults = diskFaults();
    std::lock_guard lock(faults.mutex);
    faults.space = bytes;
}

void setLockedFolderForTests(const std::string& folder) {
    DiskFaults& faults = diskFaults();
    std::lock_guard lock(faults.mutex);
    // An empty folder clears the lock.
    faults.lockedFolder = folder.empty() ? std::string() : absoluteText(folder);
}

int writeFaultFor(const std::string& path, std::size_t bytes) {
    DiskFaults& faults = diskFaults();
    std::lock_guard lock(faults.mutex);
    if (!faults.lockedFolder.empty()) {
        const std::string target = absoluteText(path);
        // The byte after the folder text must be '/', so "/tmp/lock2/x" is not inside "/tmp/lock",
        // and the folder itself is not locked. The lock is checked first, so a locked write does
        // not spend budget.
        if (target.size() > faults.lockedFolder.size() && target.compare(0, faults.lockedFolder.size(), faults.lockedFolder) == 0 &&
            target[faults.lockedFolder.size()] == '/')
            return EACCES;
    }
    if (faults.space) {
        // A request larger than what remains fails whole and leaves the budget unchanged. Example:
        // with a budget of 100, a write of 60 leaves 40, then a write of 50 gets ENOSPC and 40
        // stays.
        if (static_cast<std::int64_t>(bytes) > *faults.space) return ENOSPC;
        *faults.space -= static_cast<std::int64_t>(bytes);
    }
    return 0;
}

// ---- Temporary files of interrupted writes --------------------------------------------

namespace {

// The process id of a temporary file's name ("x.tmp1234" or "x.tmp1234_7"), or 0.
long tempFileOwner(const std::string& name) {
    // Traced on "a.txt.tmp4321_7": the last ".tmp" is found, "4321" is read, then "_7" must be all
    // digits, giving 4321. "x.tmp", "x.tmp12_" and "x.tmp12a" give 0, and at == 0 rejects names
    // that start with ".tmp". At most 10 digits are read, so an 11th digit fails the '_' test and
    // gives 0.
    const std::size_t at = name.rfind(".tmp");
    if (at == std::string::npos || at == 0) return 0;
    std::size_t i = at + 4;
    const std::size_t digits = i;
    long pid = 0;
    for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])) && i - digits < 10; ++i)
        pid = pid * 10 + (name[i] - '0');
    if (i == digits) return 0;
    if (i < name.size()) {
        if (name[i] != '_' || i + 1 == name.size()) return 0;
        for (++i; i < name.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    }
    return pid;
}

// The own pid counts as running without asking. kill with signal 0 only tests whether the process
// exists, and EPERM means it exists under another user. errno is read only when kill failed,
// because || short-circuits.
bool processRuns(long pid) { return pid == static_cast<long>(::getpid()) || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

}  // namespace

// Walks the whole tree and skips unreadable folders. A file is removed only when its name yields a
// pid and no process with that pid runs, so a reused pid keeps the file. Returns the removed
// paths.
std::vector<std::string> removeStaleTempFiles(const std::string& folder) {
    std::vector<std::string> removed;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return removed;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const long pid = tempFileOwner(it->path().filename().string());
        if (pid <= 0 || processRuns(pid)) continue;
        std::error_code removeError;
        // remove returns false without an error when the file is already gone, so only a real
        // error is logged.
        if (fs::remove(it->path(), removeError)) {
            removed.push_back(it->path().string());
            mlog::info("Removed the temporary file of an interrupted write: " + it->path().string());
        } else if (removeError) {
            mlog::info("Can´t remove " + it->path().string() + ": " + removeError.message());
        }
    }
    return removed;
}

void setProgramFolders(const std::string& appPath, const std::string& appPathRef, const std::string& device1,
                       const std::string& device2) {
    std::vector<fs::path> folders;
    // Blank entries are skipped, and backslashes become '/' before resolving. Folders that cannot
    // be resolved are dropped, and the list is replaced as a whole under the lock.
    for (const std::string& folder : {appPath, appPathRef, device1, device2}) {
        if (trim(folder).empty()) continue;
        const fs::path p = resolved(adjustFilenameToOS(folder));
        if (!p.empty()) folders.push_back(p);
    }
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    gProgramFolders = std::move(folders);
}

bool isInsideProgramFolders(const std::string& path) {
    if (path.empty()) return false;
    // The path is resolved before the lock is taken, so disk access stays outside the locked
    // section.
    const fs::path p = resolved(path);
    if (p.empty()) return false;
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    for (const fs::path& folder : gProgramFolders)
        if (isBelow(p, folder)) return true;
    return false;
}

bool isInsideFolder(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    const fs::path p = resolved(path);
    const fs::path f = resolved(folder);
    return !p.empty() && !f.empty() && isBelow(p, f);
}

namespace {

// The candidates in the order they are tried; the second only when `withMoved`.
std::vector<std::string> candidates(const std::string& filename, const std::string& appPath,
                                    const std::string& appPathRef, const std::string& externalDevice1,
                                    const std::string& externalDevice2, bool withMoved) {
    // The first candidate maps "{appPath}\" to appPath and both programData placeholders to
    // appPathRef. The optional second maps "{appPath}\" to appPathRef. Each non-empty device then
    // gets its own candidate. Example: "{programData}\x\y.fit" with appPathRef "/u/ref/" becomes
    // "/u/ref/x/y.fit" after the separator change.
    std::vector<std::string> out;
    out.push_back(
        replaceFirst(replaceFirst(replaceFirst(filename, kAppPath, appPath), kProgramData, appPathRef),
                     kProgramDataPath, appPathRef));
    if (withMoved) out.push_back(replaceFirst(filename, kAppPath, appPathRef));
    for (const std::string* device : {&externalDevice1, &externalDevice2}) {
        if (device->empty()) continue;
        out.push_back(replaceFirst(replaceFirst(filename, kProgramData, *device), kProgramDataPath, *device));
    }
    for (std::string& c : out) c = adjustFilenameToOS(c);
    return out;
}

}  // namespace

std::string searchFilenameElseEmpty(const std::string& filename, const std::string& appPath,
                                    const std::string& appPathRef, const std::string& externalDevice1,
                                    const std::string& externalDevice2) {
    // A name without placeholders yields only itself, with '/' separators, as its candidates.
    if (filename.empty()) return {};
    for (const std::string& c :
         candidates(filename, appPath, appPathRef, externalDevice1, externalDevice2, true))
        if (fileExists(c)) return c;
    return {};
}

std::string searchFilename(const std::string& filename, const std::string& appPath,
                           const std::string& appPathRef, const std::string& externalDevice1,
                           const std::string& externalDevice2) {
    if (filename.empty()) return {};
    const std::string found =
        searchFilenameElseEmpty(filename, appPath, appPathRef, externalDevice1, externalDevice2);
    // When nothing exists, the input is returned as given, with its original separators.
    return found.empty() ? filename : found;
}

// isKnown stands in for the disk test, and the second appPathRef candidate is not tried. Without a
// match the input is returned unchanged.
std::string searchFilenameIn(const std::string& filename, const std::string& appPath,
                             const std::string& appPathRef, const std::string& externalDevice1,
                             const std::string& externalDevice2,
                             const std::function<bool(const std::string&)>& isKnown) {
    if (filename.empty()) return {};
    for (const std::string& c :
         candidates(filename, appPath, appPathRef, externalDevice1, externalDevice2, false))
        if (isKnown(c)) return c;
    return filename;
}

// ---- Path texts ------------------------------------------------------------------------

std::string adjustDir(const std::string& dir) {
    // A blank text is returned as is, so "" never turns into the root "/". A text already ending
    // in either separator is unchanged.
    if (trim(dir).empty() || isSeparator(dir.back())) return dir;
    return dir + "/";
}

std::string adjustFilenameToOS(const std::string& filename) { return replaceAll(filename, '\\', '/'); }

std::string getPath(const std::string& filename) {
    // The folder keeps its final separator: "a/b/c.txt" gives "a/b/", and a name without one gives
    // "".
    const size_t pos = filename.find_last_of("\\/");
    return pos == std::string::npos ? std::string() : filename.substr(0, pos + 1);
}

std::string removePath(const std::string& filename) {
    const size_t pos = filename.find_last_of("\\/");
    return pos == std::string::npos ? filename : filename.substr(pos + 1);
}

std::string getSuffix(const std::string& filename) {
    // Without a dot the whole name is returned, so "README" gives "README".
    const size_t pos = filename.rfind('.');
    return pos == std::string::npos ? filename : filename.substr(pos + 1);
}

std::string removeSuffix(const std::string& filename) {
    // "a.b.c" gives "a.b"; a name without a dot gives "".
    const size_t pos = filename.rfind('.');
    return pos == std::string::npos ? std::string() : filename.substr(0, pos);
}

std::string removeOneDir(const std::string& dir) {
    // One trailing separator is dropped, then the text is cut at the last backslash if it has any,
    // else at the last '/'. When only one such separator remains it is kept, so a root stays:
    // "/a/b/" gives "/a", "/data/" gives "/", "C:\x" gives "C:\".
    if (dir.find_first_of("\\/") == std::string::npos) return {};
    std::string text = dir;
    if (isSeparator(text.back())) text.pop_back();
    for (const char sep : {'\\', '/'}) {
        const size_t count = static_cast<size_t>(std::count(text.begin(), text.end(), sep));
        if (count == 0 && sep == '\\') continue;
        const size_t last = text.rfind(sep);
        // Reached when the only separator was the trailing one just removed, for example "abc/".
        if (last == std::string::npos) return {};
        return count == 1 ? text.substr(0, last + 1) : text.substr(0, last);
    }
    return {};
}

std::string removeLeadingTrailingDelimiter(const std::string& directory) {
    std::string text = directory;
    if (!text.empty() && isSeparator(text.front())) text.erase(0, 1);
    if (!text.empty() && isSeparator(text.back())) text.pop_back();
    return text;
}

std::vector<std::string> splitPathParts(const std::string& filename) {
    // The folder part ends with a separator, so the last part is always empty. "/a/b/c.txt" gives
    // "", "a", "b", "". A name without a folder gives an empty list.
    const std::string path = getPath(filename);
    std::vector<std::string> parts;
    if (path.empty()) return parts;
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        if (isSeparator(path[i])) {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(path.substr(start));
    return parts;
}

bool isDirectoryNotation(const std::string& Dir) { return Dir == "." || Dir == ".."; }

std::string getAppSharedDownloadsPath(const std::string& /*appPathRef*/) {
    std::string folder = platform::downloadsFolder();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// ---- Folders and file facts ---------------------------------------------------------------

void checkDirSequence(const std::string& completeDir) {
    // An existing folder returns at once without logging.
    if (directoryExists(completeDir)) return;
    mlog::info("CheckDirSequence: " + completeDir);

    std::vector<std::string> parts = TStringUtils::getTStringList(replaceAll(completeDir, '\\', '/'), '/');
    std::string running;
    // An empty first part stands for a leading separator, so building starts at "/", or at "//"
    // when the text began with two backslashes. Example: "/a/b" builds "/a/" and then "/a/b/",
    // creating each missing level. mkdir failures are only logged.
    if (!parts.empty() && parts.front().empty()) {
        running = completeDir.rfind("\\\\", 0) == 0 ? "//" : "/";
        parts.erase(parts.begin());
    }
    std::string notes;
    for (const std::string& part : parts) {
        running = adjustDir(running + part);
        if (!notes.empty()) notes += kCrLf;
        if (directoryExists(running)) {
            notes += "Dir exists: " + running;
        } else {
            const bool created = ::mkdir(running.c_str(), 0777) == 0;
            notes += "Created Dir: " + running + " (" + (created ? "true" : "false") + ")";
        }
    }
    mlog::info("CheckedDirSequence: " + notes);
}

std::int64_t getDirSize(const std::string& dir, bool subdir) {
    if (dir.empty()) return 0;
    std::int64_t sum = 0;
    std::error_code ec;
    // Entries that cannot be read are skipped and unreadable folders add 0, so the sum covers what
    // could be reached.
    for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        // symlink_status keeps links to folders from being followed. The second test uses status,
        // so a link to a file adds its target's size. Subfolders whose names start with '.' are
        // skipped.
        const fs::file_status st = it->symlink_status(sec);
        if (sec) continue;
        if (fs::is_directory(st)) {
            const std::string name = it->path().filename().string();
            if (subdir && !name.empty() && name[0] != '.') sum += getDirSize(it->path().string(), true);
        } else if (fs::is_regular_file(it->status(sec)) && !sec) {
            const auto size = it->file_size(sec);
            if (!sec) sum += static_cast<std::int64_t>(size);
        }
    }
    return sum;
}

std::int64_t getDiskFree(const std::string& path) {
    // Gives -1 for a missing folder or a failing statvfs, and 0 on a network file system.
    // Otherwise it is the blocks available to unprivileged users times the fragment size, for
    // example 1000 × 4096 = 4096000 bytes.
    if (!directoryExists(path)) return -1;
    struct statfs fsInfo {};
    if (::statfs(path.c_str(), &fsInfo) == 0 && core::isNetworkFileSystemType(fsInfo.f_type)) return 0;
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) return -1;
    return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

std::int64_t getFileSize(const std::string& filename) {
    struct stat st {};
    // -1 for an empty name, a missing entry or a folder.
    if (filename.empty() || ::stat(filename.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::int64_t getFileSizeX(const std::string& filename, bool /*skipIfNecessary*/) {
    return getFileSize(filename);
}

TDateTime getFileChangeDate(const std::string& filename) {
    struct stat st {};
    // 0 on failure. The modification time, nanoseconds included, is converted as seconds into a
    // local TDateTime.
    if (filename.empty() || ::stat(filename.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    return core::unixToLocalDateTime(static_cast<double>(st.st_mtim.tv_sec) +
                                     static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
}

void listSDUSB() {}

// ---- File text ----------------------------------------------------------------------------

std::string readFileTextUTF8(const std::string& filename) {
    // A file that is missing and has no copy under another prefix gives an empty text instead of
    // an exception; read errors still throw.
    const std::string path = resolveForReading(filename);
    if (path.empty()) return {};
    return decodeUtf8OrAnsi(readAllBytes(path));
}

std::vector<std::string> readFileUTF8(const std::string& filename) {
    // CRLF, a lone CR and a lone LF each end a line.
    return core::splitTextLines(readFileTextUTF8(filename));
}

std::vector<std::string> readFileUTF8Safe(const std::string& filename) {
    // Missing file: an empty list. Only valid UTF-8 is accepted here, with no Windows-1252
    // fallback. On any failure the file is deleted when it lies in the program folders, and the
    // result is the single line "Can´t open file: " followed by the path.
    const std::string path = resolveForReading(filename);
    if (path.empty()) return {};
    try {
        const std::string text = stripBom(readAllBytes(path));
        if (!core::isValidUtf8(text)) throw std::runtime_error("No mapping for the Unicode character");
        return core::splitTextLines(text);
    } catch (const std::exception& e) {
        mlog::info("readFileUTF8Safe " + path + ": " + e.what());
    }
    if (isInsideProgramFolders(path)) {
        std::error_code ec;
        fs::remove(path, ec);
        if (ec) mlog::info("Can´t delete " + path + ": " + ec.message());
    } else {
        mlog::info("Not deleted, outside the program folders: " + path);
    }
    return {"Can´t open file: " + path};
}

std::optional<std::vector<std::string>> readFileUTF8FromZip(const std::string& filename) {
    std::optional<std::string> text = readFileTextUTF8FromZip(filename);
    if (!text) return std::nullopt;
    return core::splitTextLines(*text);
}

std::optional<std::string> readFileTextUTF8FromZip(const std::string& filename) {
    // Names not ending in ".zip" are read as plain text. For an archive only the first entry is
    // read. An archive that cannot be opened gives nullopt, while an empty archive or a read error
    // throws.
    if (!endsWithIgnoreCase(filename, ".zip")) return readFileTextUTF8(filename);
    int errorCode = 0;
    zip_t* archive = zip_open(filename.c_str(), ZIP_RDONLY, &errorCode);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, errorCode);
        mlog::info("Can´t read info from " + filename + ": " + zip_error_strerror(&error));
        zip_error_fini(&error);
        return std::nullopt;
    }
    std::string bytes;
    std::string failure;
    if (zip_get_num_entries(archive, 0) <= 0) {
        failure = "The archive " + filename + " has no entries";
    } else if (zip_file_t* entry = zip_fopen_index(archive, 0, 0); entry == nullptr) {
        failure = "Cannot open the first entry of " + filename + ": " + zip_strerror(archive);
    } else {
        char buffer[65536];
        zip_int64_t n;
        while ((n = zip_fread(entry, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<size_t>(n));
        if (n < 0) failure = "Cannot read " + filename + ": " + zip_file_strerror(entry);
        zip_fclose(entry);
    }
    // zip_discard closes the archive without writing anything, since it was opened read-only.
    zip_discard(archive);
    // The error is thrown only after the archive is released, so nothing stays open.
    if (!failure.empty()) throw std::runtime_error(failure);
    return decodeByBom(bytes);
}

std::string readFileToString(const std::string& filename) {
    // Line endings become CRLF, and the last line gets none.
    return TStringUtils::listToString(readFileUTF8(filename), kCrLf);
}

void writeFile(const std::string& filename, const std::string& line) {
    // Writes the BOM, the text and one CRLF.
    writeBytesAtomically(filename, kBom + line + kCrLf);
}

void writeFile2(const std::string& filename, const std::vector<std::string>& lines) {
    std::string bytes = kBom;
    // Every line gets a CRLF, the last one too, and an empty list writes only the BOM.
    for (const std::string& line : lines) bytes += line + kCrLf;
    writeBytesAtomically(filename, bytes);
}

void writeFileBytes(const std::string& filename, const std::string& bytes) {
    writeBytesAtomically(filename, bytes);
}

bool gzFile(const std::string& filename) {
    const std::string target = filename + ".gz";
    // An existing ".gz" counts as done and is not rewritten. A missing source gives false.
    if (fileExists(target)) return true;
    if (!fileExists(filename)) return false;

    const int in = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw fileError("Cannot open file", filename, errno);
    std::string tempName;
    int fd;
    try {
        fd = createTempBeside(target, tempName);
    } catch (...) {
        ::close(in);
        throw;
    }
    std::string failure;
    // gzclose closes its own duplicate, so fd stays open for the mode copy and the close in
    // moveIntoPlace.
    const int gzFd = ::dup(fd);
    gzFile_s* gz = gzFd >= 0 ? gzdopen(gzFd, "wb") : nullptr;
    if (gz == nullptr) {
        if (gzFd >= 0) ::close(gzFd);
        failure = "Cannot write file " + target;
    }
    std::vector<char> block(1048576);
    while (failure.empty()) {
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = "Cannot read file " + filename + ": " + std::strerror(errno);
        } else if (gzwrite(gz, block.data(), static_cast<unsigned>(n)) != static_cast<int>(n)) {
            failure = "Cannot write file " + target;
        }
    }
    ::close(in);
    // gzclose flushes the compressed tail, and its failure is recorded only when nothing failed
    // earlier.
    if (gz != nullptr && gzclose(gz) != Z_OK && failure.empty()) failure = "Cannot write file " + target;
    // On failure the temp file is removed, so no partial ".gz" appears.
    if (!failure.empty()) {
        ::close(fd);
        ::unlink(tempName.c_str());
        throw std::runtime_error(failure);
    }
    moveIntoPlace(fd, tempName, target);
    return true;
}

std::string getBase64(const std::string& filename) {
    if (!fileExists(filename)) return {};
    // Encodes the decoded text with its lines joined by CRLF, whereas getBase64BinaryFile encodes
    // the raw bytes.
    return core::base64Mime(readFileToString(filename));
}

std::string getBase64BinaryFile(const std::string& filename) {
    if (!fileExists(filename)) return {};
    return core::base64Mime(readAllBytes(filename));
}

void encodeFileBase64(const std::string& filename, const std::string& newFilename) {
    // The Base64 text is written with a leading BOM and a final CRLF.
    writeFile(newFilename, getBase64BinaryFile(filename));
}

}  // namespace TFileUtils

// ---- Helpers ------------------------------------------------------------------------------

namespace core {

// Each 3 bytes become 4 characters, with '=' for a missing byte. Example: "Ma" gives v = 0x4D6100,
// which yields "TWE=".
std::string base64Mime(const std::string& bytes) {
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve(bytes.size() * 4 / 3 + bytes.size() / 38 + 8);
    size_t lineLength = 0;
    auto put = [&](char c) {
        // The break is inserted before the 77th character of a line, so the output never ends with
        // CRLF.
        if (lineLength == 76) {
            out += kCrLf;
            lineLength = 0;
        }
        out += c;
        ++lineLength;
    };
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        const unsigned b0 = static_cast<unsigned char>(bytes[i]);
        const unsigned b1 = left > 1 ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const unsigned b2 = left > 2 ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        const unsigned v = (b0 << 16) | (b1 << 8) | b2;
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(left > 1 ? kAlphabet[(v >> 6) & 63] : '=');
        put(left > 2 ? kAlphabet[v & 63] : '=');
    }
    return out;
}

bool isValidUtf8(const std::string& bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        // Runs of ASCII eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            // The mask tests the high bit of all 8 bytes at once. memcpy avoids an unaligned read.
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned cp;
        // Lead bytes C0, C1 and F5 and above, and continuation bytes used as leads, are rejected.
        if (c >= 0xC2 && c <= 0xDF)
            len = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            len = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            len = 4, cp = c & 0x07;
        else
            return false;
        // A sequence cut off by the end of the text is invalid.
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Rejects overlong forms, surrogates and values beyond 0x10FFFF. Example: E0 80 80 decodes
        // to 0, below 0x800, so it is false; ED A0 80 gives 0xD800, also false.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string windows1252ToUtf8(const std::string& bytes) {
    // 0x80..0x9F; the five unassigned bytes map to the C1 control of the same value.
    static const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    // Bytes below 0x80 are copied. 0x80..0x9F go through the table, and 0xA0..0xFF keep their
    // value as the code point, so 0xE9 becomes C3 A9.
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else
            out += codePointToUtf8(c < 0xA0 ? kHigh[c - 0x80] : c);
    }
    return out;
}

std::vector<std::string_view> splitTextLineViews(std::string_view text) {
    // "a\r\nb\n" gives "a", "b", and "a\n\nb" gives "a", "", "b". A trailing break adds no empty
    // line. The views point into `text` and are valid only while it lives.
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = text.find_first_of("\r\n"); i != std::string_view::npos; i = text.find_first_of("\r\n", i + 1)) {
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string> splitTextLines(const std::string& text) {
    // Copying the views into strings lets the result outlive the input.
    const std::vector<std::string_view> views = splitTextLineViews(text);
    return std::vector<std::string>(views.begin(), views.end());
}

bool isNetworkFileSystemType(std::int64_t fsType) {
    // Comparing as unsigned 32 bits matches the values with the high bit set whatever the
    // signedness of f_type.
    switch (static_cast<std::uint32_t>(fsType)) {
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x564C:      // NCP
        case 0x73757245:  // CODA
        case 0x5346414F:  // AFS
        case 0x6B414653:  // kAFS
        case 0x01021997:  // 9P
        case 0x00C36400:  // Ceph
            return true;
        default:
            return false;
    }
}

}  // namespace core

// ---- TAtomicFileWriter ---------------------------------------------------------------

TAtomicFileWriter::TAtomicFileWriter(std::string target) : target_(std::move(target)) {
    // The temp file is created right away; if creation fails the constructor throws and no writer
    // exists.
    fd_ = createTempBeside(target_, tempName_);
}

TAtomicFileWriter::~TAtomicFileWriter() {
    // A writer that was never committed removes its temp file. After commit fd_ is -1 and nothing
    // happens.
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(tempName_.c_str());
}

void TAtomicFileWriter::write(std::string_view bytes) {
    if (fd_ < 0) throw fileError("Cannot write file", target_, EBADF);
    // The budget is checked for the whole chunk before writing. Short writes are continued from
    // `done`.
    if (const int fault = TFileUtils::writeFaultFor(target_, bytes.size())) throw fileError("Cannot write file", target_, fault);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw fileError("Cannot write file", target_, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

void TAtomicFileWriter::writeAt(std::uint64_t offset, std::string_view bytes) {
    if (fd_ < 0) throw fileError("Cannot write file", target_, EBADF);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pwrite writes at an absolute offset and leaves the file position used by write
        // unchanged; offset + done resumes a short write.
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw fileError("Cannot write file", target_, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

void TAtomicFileWriter::commit(bool sync) {
    if (fd_ < 0) throw fileError("Cannot write file", target_, EBADF);
    // fsync before the rename puts the data on disk before the name points to it.
    if (sync && ::fsync(fd_) != 0) throw fileError("Cannot write file", target_, errno);
    const int fd = fd_;
    // fd_ is cleared before moveIntoPlace, so even if that throws, having unlinked the temp file
    // itself, the destructor neither closes nor unlinks again.
    fd_ = -1;
    moveIntoPlace(fd, tempName_, target_);
}
