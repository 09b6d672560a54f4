#pragma once
// Path placeholders, path texts and file text of TFileUtils.
//
// Stored file names keep "\" and the placeholders "{appPath}\", "{programData}\"
// and "{programDataPath}\"; adjustFilenameToOS turns such a text into a real
// path. A string list is a std::vector<std::string>.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"

namespace TStringUtils {

// The stored form of a real file name, XML-escaped: the first occurrence of an
// alternative storage folder, else of appPath and then of appPathRef, becomes
// its placeholder; every "/" becomes "\". An already stored name may be passed.
std::string getSaveFilename(const std::string& filename, const std::string& appPath,
                            const std::string& appPathRef, const std::string& externalDevice1,
                            const std::string& externalDevice2);

}  // namespace TStringUtils

// A file written under a temporary name beside its target and renamed into
// place by commit(), so that the target never holds half a file. Without a
// commit the temporary file is removed. Failures throw std::runtime_error.
class TAtomicFileWriter {
public:
    explicit TAtomicFileWriter(std::string target);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    // Overwrites bytes already written, from `offset` on.
    void writeAt(std::uint64_t offset, std::string_view bytes);
    // Closes the file and puts it in place of the target, keeping the mode of
    // a file it replaces; with `sync` the data reaches the disk first.
    void commit(bool sync = false);

private:
    std::string target_;
    std::string tempName_;
    int fd_ = -1;
};

namespace TFileUtils {

// ---- A full or locked disk (test seam) -----------------------------------------------
// The program's file writers (atomic writes, journal appends, settings files) ask here
// before they create or write a file. With a space set, a write fails as on a full disk
// (ENOSPC) once it would pass that many bytes; below a locked folder, creating or
// appending a file fails (EACCES). Both are off unless a test sets them.
void setDiskSpaceForTests(std::optional<std::int64_t> bytes);
void setLockedFolderForTests(const std::string& folder);
// 0 when `bytes` may be written to `path` (they are counted), else the errno of the failure.
int writeFaultFor(const std::string& path, std::size_t bytes);

// ---- Temporary files of interrupted writes --------------------------------------------
// Removes the temporary files that writes of processes no longer running left in `folder`
// and its subfolders (names ending in ".tmp" + process id, optionally "_" + a number);
// those of a running process stay. The paths removed.
std::vector<std::string> removeStaleTempFiles(const std::string& folder);

// ---- The program's own folders ---------------------------------------------------

// Registers the program folder, the program-data folder and the download devices' folders
// (at start-up; an empty name registers nothing).
void setProgramFolders(const std::string& appPath, const std::string& appPathRef, const std::string& device1 = {},
                       const std::string& device2 = {});
// True when `path`, resolved (".." and links), lies below one of the registered
// folders. Files named by outside input are deleted or overwritten only then.
bool isInsideProgramFolders(const std::string& path);
// True when `path`, resolved (".." and links), lies below `folder` (resolved); false for
// an empty folder.
bool isInsideFolder(const std::string& path, const std::string& folder);

// ---- Placeholders -------------------------------------------------------------------

// The real file name for a stored one, tried in the program folder, the
// program-data folder and the two alternative storage folders; the stored text
// itself when no candidate exists.
std::string searchFilename(const std::string& filename, const std::string& appPath,
                           const std::string& appPathRef, const std::string& externalDevice1,
                           const std::string& externalDevice2);
// As searchFilename; the empty text when no candidate exists.
std::string searchFilenameElseEmpty(const std::string& filename, const std::string& appPath,
                                    const std::string& appPathRef, const std::string& externalDevice1,
                                    const std::string& externalDevice2);
// As searchFilename without the program-folder-moved candidate; a candidate
// exists when `isKnown` says so.
std::string searchFilenameIn(const std::string& filename, const std::string& appPath,
                             const std::string& appPathRef, const std::string& externalDevice1,
                             const std::string& externalDevice2,
                             const std::function<bool(const std::string&)>& isKnown);
// The same with a dictionary of known file names (any container with find()).
template <class Dictionary>
std::string searchFilenameX(const std::string& filename, const std::string& appPath,
                            const std::string& appPathRef, const std::string& externalDevice1,
                            const std::string& externalDevice2, const Dictionary& filelist) {
    return searchFilenameIn(
        filename, appPath, appPathRef, externalDevice1, externalDevice2,
        [&filelist](const std::string& name) { return filelist.find(name) != filelist.end(); });
}

// ---- Path texts (no file-system access) ----------------------------------------------

// `dir` with "/" appended unless it is blank or ends with "\" or "/".
std::string adjustDir(const std::string& dir);
// Every "\" replaced by "/".
std::string adjustFilenameToOS(const std::string& filename);
// Up to and including the last "\" or "/"; empty when there is none.
std::string getPath(const std::string& filename);
// After the last "\" or "/"; the whole text when there is none.
std::string removePath(const std::string& filename);
// After the last "."; the whole text when there is none.
std::string getSuffix(const std::string& filename);
// Before the last "."; empty when there is none.
std::string removeSuffix(const std::string& filename);
// The parent folder: C:\a\b\ gives C:\a, C:\a gives C:\, C:\ gives "".
std::string removeOneDir(const std::string& dir);
// Without one leading and one trailing "\" or "/".
std::string removeLeadingTrailingDelimiter(const std::string& directory);
// The parts of getPath(filename) split at each separator; the last part is
// empty; an empty list for a name without folder.
std::vector<std::string> splitPathParts(const std::string& filename);
// True for "." and "..".
bool isDirectoryNotation(const std::string& Dir);
// The user's downloads folder, without a trailing separator (appPathRef unused).
std::string getAppSharedDownloadsPath(const std::string& appPathRef);

// ---- Folders and file facts -------------------------------------------------------------

// Creates every missing folder of the path, one level at a time, and logs the steps.
void checkDirSequence(const std::string& completeDir);
// Sum of the file sizes in `dir` (and, when `subdir`, in its subfolders whose
// names do not start with "."); 0 for an empty name.
std::int64_t getDirSize(const std::string& dir, bool subdir);
// Free bytes of the file system of `path`; -1 when it is not an existing
// folder; 0 on a network file system.
std::int64_t getDiskFree(const std::string& path);
// Size in bytes; -1 when the file is not found.
std::int64_t getFileSize(const std::string& filename);
std::int64_t getFileSizeX(const std::string& filename, bool skipIfNecessary);
// Last-write time as local TDateTime; 0 when not found.
TDateTime getFileChangeDate(const std::string& filename);
// Nothing to do on this platform.
void listSDUSB();

// ---- File text ----------------------------------------------------------------------------

// The file's lines (UTF-8, a byte-order mark skipped, lines end at CR LF, LF or
// CR; text that is not UTF-8 is read as Windows-1252). A missing file may be
// found under another numeric prefix in its folder tree ("12-Ramp.pdzx" finds
// a single "07-Ramp.pdzx"). Empty when not found; a read failure throws.
std::vector<std::string> readFileUTF8(const std::string& filename);
// As readFileUTF8 but strictly UTF-8: on any failure the single line
// "Can´t open file: " + name, and the file is deleted when it lies inside the
// program's folders.
std::vector<std::string> readFileUTF8Safe(const std::string& filename);
// For a ".zip" name the lines of the archive's first entry; no list when the
// archive cannot be opened (logged); an archive without entries throws. Other
// names: readFileUTF8.
std::optional<std::vector<std::string>> readFileUTF8FromZip(const std::string& filename);
// The text readFileUTF8 and readFileUTF8FromZip split into lines, whole (for readers that
// take their lines as views of it: core::splitTextLineViews).
std::string readFileTextUTF8(const std::string& filename);
std::optional<std::string> readFileTextUTF8FromZip(const std::string& filename);
// The lines of readFileUTF8 joined with CR LF.
std::string readFileToString(const std::string& filename);
// Writes `line` + CR LF as the whole file, UTF-8 with a byte-order mark,
// through a temporary file; throws on failure.
void writeFile(const std::string& filename, const std::string& line);
// Writes each line + CR LF, UTF-8 with a byte-order mark; throws on failure.
void writeFile2(const std::string& filename, const std::vector<std::string>& lines);
// Writes the bytes unchanged as the whole file, through a temporary file;
// throws on failure.
void writeFileBytes(const std::string& filename, const std::string& bytes);
// Writes filename + ".gz" (gzip) unless it exists; false when the source is
// missing; throws on a read or write failure.
bool gzFile(const std::string& filename);
// Base64 (MIME lines) of the file's text as readFileToString gives it; empty
// when the file does not exist.
std::string getBase64(const std::string& filename);
// Base64 (MIME lines) of the file's bytes; empty when the file does not exist.
std::string getBase64BinaryFile(const std::string& filename);
// Writes getBase64BinaryFile(filename) to newFilename with writeFile.
void encodeFileBase64(const std::string& filename, const std::string& newFilename);

}  // namespace TFileUtils

namespace core {

// Standard Base64 with "=" padding in lines of 76 characters separated by CR LF.
std::string base64Mime(const std::string& bytes);
// True when the bytes are well-formed UTF-8.
bool isValidUtf8(const std::string& bytes);
// Windows-1252 bytes as UTF-8.
std::string windows1252ToUtf8(const std::string& bytes);
// Splits decoded text into lines at CR LF, LF or CR; a final break adds no empty line.
std::vector<std::string> splitTextLines(const std::string& text);
// The same lines as views of `text` (valid while it lives unchanged).
std::vector<std::string_view> splitTextLineViews(std::string_view text);
// True for the type numbers (statfs f_type) of network file systems.
bool isNetworkFileSystemType(std::int64_t fsType);

}  // namespace core
