/*
 * Finds or makes the program's storage folder on a drive, picks out the files a clean-up may
 * offer, builds the rows of the clean-up and copy grids, and copies, moves or deletes the files a
 * user ticked. Clean-up runs listStorageFiles, then filterCandidates (dropping own files by name,
 * the user's folders, the program folders and files in use), then cleanUpRows and cleanUpSummary.
 * Copying runs copyCandidates, then copyListing, whose ticked rows go through buildWorkList into
 * processWorkList. Move and delete touch only names inside the given storage roots, and copy and
 * move never overwrite an existing file.
 */
#include "mainform/history/StorageFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "core/FileLists.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsText.h"
#include "model/FileUsage.h"

namespace fs = std::filesystem;

namespace storage {

namespace {

// Each byte goes through unsigned char so that bytes above 127 reach tolower as valid non-negative
// values.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The size check comes first so the compare offset cannot wrap around; an empty tail always
// matches.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// An empty head never matches, so an unset folder setting in filterCandidates drops no file.
bool startsWith(const std::string& text, const std::string& head) {
    return !head.empty() && text.compare(0, head.size(), head) == 0;
}

// An empty part never matches, so an unset device or root path in shortenFolder and
// checkStoragePath changes nothing.
bool contains(const std::string& text, const std::string& part) {
    return !part.empty() && text.find(part) != std::string::npos;
}

// An empty folder stays empty rather than turning into the root "/".
std::string withSlash(const std::string& dir) {
    if (dir.empty() || dir.back() == '/') return dir;
    return dir + "/";
}

// The error_code overload turns missing or unreadable paths into false instead of an exception; an
// empty path is never a folder.
bool isDir(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// symlink_status makes a dangling link count as existing, so a copy never writes through it; a
// failed lookup counts as absent.
bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Only the first occurrence is replaced: "/a/b/a/" with "/a/" replaced by "X" gives "Xb/a/"; an
// empty or missing pattern returns the text unchanged.
std::string replaceFirst(const std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    const auto at = text.find(from);
    if (at == std::string::npos) return text;
    return text.substr(0, at) + to + text.substr(at + from.size());
}

// Base name up to the last "." (the whole name without one) and the text after it.
void splitName(const std::string& name, std::string& base, std::string& ext) {
    // "track.01.mp3" splits into "track.01" and "mp3"; ".hidden" gives an empty base and "hidden".
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) {
        base = name;
        ext.clear();
    } else {
        base = name.substr(0, dot);
        ext = name.substr(dot + 1);
    }
}

// The files in full-path order (plain character order), each full name built once.
std::vector<const TFileInfo*> inFullPathOrder(const TFileInfoList& files) {
    // Each full name is built once into the key, not again at every comparison; stable_sort keeps
    // equal names in list order, and the pointers stay owned by the list.
    std::vector<std::pair<std::string, const TFileInfo*>> keyed;
    keyed.reserve(static_cast<std::size_t>(files.count()));
    for (const TFileInfo* file : files) keyed.emplace_back(file->getFilename(), file);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const TFileInfo*> ordered;
    ordered.reserve(keyed.size());
    for (const auto& entry : keyed) ordered.push_back(entry.second);
    return ordered;
}

// Reports only positions 0, 10, 20 and so on: with 25 items the callback sees 0, 10 and 20, never
// the end.
void progressAt(const std::function<void(int, int)>& progress, int position, int total) {
    if (progress && position % 10 == 0) progress(position, total);
}

}  // namespace

// ---- Storage paths

std::string checkStoragePath(const std::string& path) {
    // An empty path gives an empty result and makes no folder. "/mnt/sd" becomes
    // "/mnt/sd/Pedalzon/", while a path already holding "pedalzon" in any case, such as
    // "/mnt/sd/PEDALZON", is kept and only gets a trailing slash.
    if (path.empty()) return {};
    std::string folder = path;
    if (!contains(lower(path), "pedalzon")) folder = withSlash(path) + "Pedalzon";
    folder = withSlash(folder);
    // create_directory makes only the last level; a failure is only logged, and the folder is
    // returned anyway.
    if (!isDir(folder)) {
        std::error_code ec;
        const bool made = fs::create_directory(folder, ec);
        mlog::info("CheckStoragePath-CreateDir: " + folder + "(" + (made ? "true" : "false"));
    }
    return folder;
}

std::string searchStorageDrive(const std::vector<std::string>& mountPoints, const std::string& externalDevice1,
                               const std::string& externalDevice2) {
    // Mount points are tried in order and the first existing Pedalzon folder wins; an empty result
    // means none was found.
    for (const std::string& mount : mountPoints) {
        const std::string candidate = withSlash(mount) + "Pedalzon/";
        // The folders already used as external device 1 or 2 are skipped; the text must match
        // exactly, trailing slash included.
        if (candidate == externalDevice1 || candidate == externalDevice2) continue;
        const bool found = isDir(candidate);
        mlog::info("Search for " + candidate + " " + (found ? "true" : "false"));
        if (found) return candidate;
    }
    return {};
}

// ---- Clean-up check

bool keptByName(const std::string& name) {
    static const char* const kEnds[] = {
        "dlst.zip", ".dlst", ".gpx", ".tcx", ".version", ".next", ".pdzx", ".pdzp", ".pdzf", ".txt",
        ".dwlt", ".log", ".pdzt", ".pdzc", ".pzcc", ".bak", ".pdf", ".cfg", ".csv", ".style",
        // Own files beyond the list above: backups, crash copies, browser cookies, the H.265
        // marker, rider plans, the log archive, and the ride files and pictures.
        ".bak2", ".crash", ".bck", ".h265", ".pzrp", "logfiles.zip", ".fit", ".jpeg"};
    // Endings are checked on the lowercased name, while the ".lang." test and the start-page mask
    // see the name as given.
    const std::string low = lower(name);
    for (const char* end : kEnds)
        if (endsWith(low, end)) return true;
    if (contains(name, ".lang.")) return true;
    return core::fileMaskMatches(name, "startPage_*.zip");
}

std::string shortenFolder(const std::string& folder, const StorageFolders& f) {
    // The first root found in this order wins and only its first occurrence is shortened: with
    // appPath "/app/" and an appPathRef not in the folder, "/app/media/" becomes
    // "{appPath}/media/".
    if (contains(folder, f.appPathRef)) return replaceFirst(folder, f.appPathRef, "{appRef}/");
    if (contains(folder, f.appPath)) return replaceFirst(folder, f.appPath, "{appPath}/");
    if (contains(folder, f.externalDevice1)) return replaceFirst(folder, f.externalDevice1, "{ext1}/");
    if (contains(folder, f.externalDevice2)) return replaceFirst(folder, f.externalDevice2, "{ext2}/");
    return folder;
}

void listStorageFiles(TFileInfoList& files, const StorageFolders& f) {
    // Files are appended to the list, which is not cleared; a root that is not a folder is
    // skipped, and each entry found is added as a new copy in full-path order.
    for (const std::string* root : {&f.appPathRef, &f.externalDevice1, &f.externalDevice2}) {
        if (!isDir(*root)) continue;
        TFileInfoList tree;
        TFileUtils::getFileList(tree, *root, "*.*", false);
        for (const TFileInfo* file : inFullPathOrder(tree)) files.add(new TFileInfo(*file));
    }
}

void filterCandidates(TFileInfoList& candidates, const TFileUsageList& usage, const StorageFolders& f,
                      bool onlyDownloads) {
    // The downloads folder is taken under appPathRef, whatever appPath is.
    const std::string downloads = f.appPathRef + "downloads/";
    TFileInfoList kept;
    for (int i = 0; i < candidates.count(); ++i) {
        const TFileInfo* file = candidates.items(i);
        const std::string& dir = file->directory;
        // Files under the user's media, exercise and ride folders are kept by prefix; the program
        // folder and its media and images folders are kept only as exact folders, not their
        // subfolders. With onlyDownloads, any file outside the downloads folder is kept, as is any
        // file the usage list reports as used.
        const bool drop =
            keptByName(file->name) || startsWith(dir, f.myMedia) || startsWith(dir, f.myExercises) ||
            startsWith(dir, f.myTrainings) ||
            (!f.appPath.empty() && (dir == f.appPath || dir == f.appPath + "media/" || dir == f.appPath + "images/")) ||
            (onlyDownloads && !contains(dir, downloads)) || usage.isFileUsed(file->getFilename());
        if (!drop) kept.add(new TFileInfo(*file));
    }
    // The list is replaced by the copies of the files left over, which become the offer.
    candidates = std::move(kept);
}

std::vector<CleanUpRow> cleanUpRows(const TFileInfoList& candidates, const TFileUsageList& usage, int downloadDeviceE,
                                    int downloadDeviceM, const std::function<void(int, int)>& progress) {
    std::vector<CleanUpRow> rows;
    // Progress counts usage entries rather than rows, since one entry can give several rows.
    const int total = candidates.count() + usage.count();
    int position = 0;
    for (const TFileInfo* file : candidates) {
        progressAt(progress, position++, total);
        CleanUpRow row;
        row.folder = file->directory;
        row.name = file->name;
        row.size = TFileUtils::getFileSize(file->getFilename());
        rows.push_back(std::move(row));
    }
    // Each duplicate folder of an entry gives one row, and an entry without duplicates gives none.
    // Names holding ".pdzp" or ".pdzx" look up duplicates on downloadDeviceE, all others on
    // downloadDeviceM.
    for (const TFileUsage* entry : usage) {
        progressAt(progress, position++, total);
        const bool workout = contains(entry->originalFilename, ".pdzp") || contains(entry->originalFilename, ".pdzx");
        const std::string name = TFileUtils::removePath(TFileUtils::adjustFilenameToOS(entry->originalFilename));
        for (const std::string& dir : entry->getDuplicateDirs(workout ? downloadDeviceE : downloadDeviceM)) {
            CleanUpRow row;
            row.folder = dir;
            row.name = name;
            // A negative counter marks a file not found: its row carries where it was found and no
            // size. Otherwise the row is a duplicate sized from the copy in that folder.
            if (entry->useageCounter < 0) {
                row.reason = Reason::NotFound;
                row.foundIn = entry->foundIn;
            } else {
                row.reason = Reason::Duplicate;
                row.size = TFileUtils::getFileSize(dir + name);
            }
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::string cleanUpSummary(const std::vector<CleanUpRow>& rows, const std::string& entriesWord) {
    std::int64_t counts[3] = {0, 0, 0};
    // The reason's value indexes the three counters, so Reason must stay within 0 to 2.
    for (const CleanUpRow& row : rows) ++counts[static_cast<int>(row.reason)];
    using TStringUtils::IntToStrFormated;
    // Gives the row total and the word, then the counts of reasons 0, 1 and 2 in that order,
    // separated by slashes.
    return IntToStrFormated(static_cast<std::int64_t>(rows.size())) + " " + entriesWord + " (" +
           IntToStrFormated(counts[0]) + "/" + IntToStrFormated(counts[1]) + "/" + IntToStrFormated(counts[2]) + ")";
}

// ---- Copy listing

bool leftOutOfCopy(const std::string& fullName, const std::string& language) {
    static const char* const kEnds[] = {".pdzf", ".txt", ".dwlt", ".log", ".pdzt", ".pdzc", ".pzcc", ".bak", ".bak2",
                                        ".crash", ".cfg", ".pdf", ".csv", ".bck", ".version.next", ".h265", ".pzrp",
                                        ".dlst.zip", "startpage_en.zip", "startpage_de.zip", "logfiles.zip"};
    static const char* const kFolders[] = {"import", "logs", "mdownloads", "xdownloads", "ydownloads",
                                           "mytrainings", "metronome", "styles"};
    // Name and folder are lowercased, so matches ignore case; the folder words match anywhere in
    // the folder path.
    const std::string name = lower(TFileUtils::removePath(fullName));
    const std::string folder = lower(TFileUtils::getPath(fullName));
    for (const char* end : kEnds)
        if (endsWith(name, end)) return true;
    for (const char* part : kFolders)
        if (contains(folder, part)) return true;
    // Only the language file of the given language is left out; other languages are copied, and an
    // empty language leaves none out by this rule.
    return !language.empty() && endsWith(name, ".lang." + lower(language));
}

std::string targetName(const std::string& name, const std::string& source, const std::string& target) {
    // Maps a source path into the target tree by swapping the first occurrence of the source
    // folder; a name outside the source comes back unchanged.
    return replaceFirst(name, source, target);
}

std::vector<std::string> copyCandidates(const std::string& source, const std::string& target,
                                        const std::string& language) {
    TFileInfoList tree;
    // A missing source gives an empty list.
    if (isDir(source)) TFileUtils::getFileList(tree, source, "*.*", false);
    std::vector<std::string> files;
    for (const TFileInfo* file : inFullPathOrder(tree)) {
        const std::string full = file->getFilename();
        // Files already present at their target are skipped, so a copy only adds files the target
        // lacks.
        if (leftOutOfCopy(full, language) || exists(targetName(full, source, target))) continue;
        files.push_back(full);
    }
    return files;
}

std::vector<CopyRow> copyListing(const std::vector<std::string>& files, const std::string& source,
                                 const std::function<void(int, int)>& progress) {
    std::vector<CopyRow> rows;
    const int n = static_cast<int>(files.size());
    auto relative = [&source](const std::string& folder) { return replaceFirst(folder, source, ""); };
    auto groupRow = [&rows, &source](const std::string& rel, const std::string& caption) {
        CopyRow row;
        row.folder = rel;
        row.name = caption;
        row.size = TFileUtils::getDirSize(source + rel, true);
        rows.push_back(std::move(row));
    };
    // An "All" row sized by the whole source heads the listing only when there are at least two
    // files.
    if (n >= 2) {
        CopyRow all;
        all.folder = ".";
        all.name = "All";
        all.size = TFileUtils::getDirSize(source, true);
        rows.push_back(std::move(all));
    }
    bool downloadsDone = false, exercisesDone = false, mediaDone = false;
    std::string previousFolder, previousBase, previousExt;
    for (int i = 0; i < n; ++i) {
        progressAt(progress, i, n);
        const std::string folder = TFileUtils::getPath(files[i]);
        std::string base, ext;
        splitName(TFileUtils::removePath(files[i]), base, ext);
        // At each change of folder, the downloads, exercises and media groups each get their
        // single row the first time they appear. A folder then gets its own "All in Dir" row
        // unless its file is the last one or the next file goes back to the folder before.
        if (i == 0 || folder != previousFolder) {
            if (!downloadsDone && contains(folder, "/downloads/")) {
                groupRow("downloads/", "downloads");
                downloadsDone = true;
            }
            if (!exercisesDone && contains(folder, "/downloads/exercises/")) {
                groupRow("downloads/exercises/", "All in Dir");
                exercisesDone = true;
            }
            if (!mediaDone && contains(folder, "/downloads/media/")) {
                groupRow("downloads/media/", "All in Dir");
                mediaDone = true;
            }
            const bool last = i == n - 1;
            // Example with a/x, b/y, b/z: at i 0 the previous folder is empty, so a gets a group;
            // at i 1 the next file stays in b, so b gets one too.
            const bool nextBackToPrevious = !last && TFileUtils::getPath(files[i + 1]) == previousFolder && i > 0;
            if (!last && !nextBackToPrevious) groupRow(relative(folder), "All in Dir");
        }
        // A .pdzx right after the .pdzp of the same base in the same folder joins that file row as
        // type "pdzx+pdzp" and keeps the .pdzp full name, the form buildWorkList expands again.
        if (i > 0 && folder == previousFolder && base == previousBase && ext == "pdzx" && previousExt == "pdzp" &&
            !rows.empty() && !rows.back().isGroup()) {
            rows.back().type = "pdzx+" + rows.back().type;
        } else {
            CopyRow row;
            row.folder = relative(folder);
            row.name = base;
            row.type = ext;
            row.size = TFileUtils::getFileSize(files[i]);
            row.fullName = files[i];
            rows.push_back(std::move(row));
        }
        previousFolder = folder;
        previousBase = base;
        previousExt = ext;
    }
    return rows;
}

// ---- Work list and processing

namespace {

// Lyrics of a file: the files of its folder matching its name (a leading track number
// " - " dropped) up to its last "." followed by "*.txt".
void addLyrics(std::vector<std::string>& list, const std::string& full) {
    std::string name = TFileUtils::removePath(full);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return;
    const auto dash = name.find(" - ");
    // A leading track number is dropped: "03 - Song.mp3" gives the pattern "Song.*.txt". A name
    // without any dot has no lyrics.
    if (dash != std::string::npos && TStringUtils::isIntNumber(name.substr(0, dash))) name = name.substr(dash + 3);
    const std::string pattern = name.substr(0, name.rfind('.') + 1) + "*.txt";
    TFileInfoList found;
    const std::string folder = TFileUtils::getPath(full);
    if (isDir(folder)) TFileUtils::getFileList(found, folder, pattern, true);
    for (const TFileInfo* file : inFullPathOrder(found)) TStringUtils::addNew(list, file->getFilename());
}

// The known-media lists of a media file's folder, else of its parent folder.
void addKnownMedia(std::vector<std::string>& list, const std::string& full) {
    std::string folder = TFileUtils::getPath(full);
    // At most two levels are looked at: "/m/media/album/x.mp3" tries "/m/media/album/" and then
    // "/m/media/". The first level holding .pdzf files ends the search.
    for (int level = 0; level < 2 && !folder.empty(); ++level) {
        TFileInfoList found;
        if (isDir(folder)) TFileUtils::getFileList(found, folder, "*.pdzf", true);
        if (!found.empty()) {
            for (const TFileInfo* file : inFullPathOrder(found)) TStringUtils::addNew(list, file->getFilename());
            return;
        }
        const std::string trimmed = folder.substr(0, folder.size() - 1);
        const auto slash = trimmed.rfind('/');
        // Stops before climbing to the root folder or when the folder has no parent.
        if (slash == std::string::npos || slash < 1) return;
        folder = trimmed.substr(0, slash + 1);
    }
}

bool insideAny(const std::string& path, const std::vector<std::string>& roots) {
    for (const std::string& root : roots)
        if (!root.empty() && TFileUtils::isInsideFolder(path, root)) return true;
    return false;
}

// Copies without overwriting; false with the message on failure.
bool copyFile(const std::string& from, const std::string& to, std::string& message) {
    std::error_code ec;
    // copy_options::none makes an existing target an error, so nothing is overwritten; a false
    // result without an error code still gets a message.
    if (!fs::copy_file(from, to, fs::copy_options::none, ec)) {
        message = ec ? ec.message() : "not copied";
        return false;
    }
    return true;
}

bool moveFile(const std::string& from, const std::string& to, std::string& message) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    // Only a cross-device rename falls back to copying; any other rename error ends the move.
    if (ec.value() != EXDEV) {
        message = ec.message();
        return false;
    }
    // Another drive: copy, and remove the source only once the copy is there.
    if (!copyFile(from, to, message)) return false;
    // When removing the source fails after the copy, both files remain and the move reports
    // failure.
    if (!fs::remove(from, ec)) {
        message = ec ? ec.message() : "not removed";
        return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> buildWorkList(const std::vector<ListedRow>& rows, bool copyOrMove) {
    std::vector<std::string> list;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const ListedRow& row = rows[r];
        // Only ticked rows with a full name go in; group rows from copyListing set no full name.
        if (!row.ticked || row.fullName.empty()) continue;
        list.push_back(row.fullName);
        // A merged "pdzx+pdzp" row also brings its .pdzx sibling when copying or moving, made by
        // swapping the extension after the last dot.
        if (copyOrMove && row.type == "pdzx+pdzp") {
            const auto dot = row.fullName.rfind('.');
            list.push_back(row.fullName.substr(0, dot + 1) + "pdzx");
        }
        // Lyrics are added for every operation, delete included.
        addLyrics(list, row.fullName);
        // rows[0] is grid row 1; the row two above in the grid is rows[r - 2], the header for r < 2.
        if (copyOrMove && contains(row.fullName, "/media/") && (r == 0 || r < 2 || rows[r - 2].folder != row.folder))
            addKnownMedia(list, row.fullName);
    }
    return list;
}

ProcessOutcome processWorkList(const std::vector<std::string>& names, Operation operation, const std::string& source,
                               const std::string& target, const std::vector<std::string>& roots,
                               const std::function<void(int, int)>& progress) {
    ProcessOutcome outcome;
    const int n = static_cast<int>(names.size());
    for (int i = 0; i < n; ++i) {
        progressAt(progress, i, n);
        const std::string& name = names[i];
        // Move and delete refuse names outside the storage roots and count them as skipped, while
        // copy may read from anywhere.
        if (operation != Operation::Copy && !insideAny(name, roots)) {
            mlog::info("Refused, outside the storage folders: " + name);
            ++outcome.skipped;
            continue;
        }
        std::string message;
        if (operation == Operation::Delete) {
            mlog::info("Delete file: " + name);
            std::error_code ec;
            // The first failed delete ends the run; outcome keeps the name and message, and later
            // names stay untouched.
            if (!fs::remove(name, ec)) {
                message = ec ? ec.message() : std::string("No such file or directory");
                mlog::info("Error while delete: " + message);
                outcome.failedName = name;
                outcome.message = message;
                break;
            }
            ++outcome.done;
            continue;
        }
        const std::string to = targetName(name, source, target);
        // A target that falls outside the target folder, for example when the name did not contain
        // the source, is refused.
        if (!TFileUtils::isInsideFolder(to, target)) {
            mlog::info("Refused, target outside the storage folder: " + to);
            ++outcome.skipped;
            continue;
        }
        // An existing target is skipped and counted, never overwritten.
        if (exists(to)) {
            ++outcome.skipped;
            continue;
        }
        // The target's folders are made before the copy or move.
        TFileUtils::checkDirSequence(TFileUtils::getPath(to));
        const bool copy = operation == Operation::Copy;
        mlog::info(std::string(copy ? "Copy " : "Move ") + name + " -> " + to);
        // The first failure ends the run with the source, target and message recorded; done counts
        // only the files handled before it.
        if (!(copy ? copyFile(name, to, message) : moveFile(name, to, message))) {
            mlog::info(std::string(copy ? "Error while copy: " : "Error while move: ") + message);
            outcome.failedName = name;
            outcome.target = to;
            outcome.message = message;
            break;
        }
        ++outcome.done;
    }
    return outcome;
}

int deleteInside(const TFileInfoList& files, const std::vector<std::string>& roots) {
    int deleted = 0;
    // Unlike processWorkList, a failed delete is only logged and the loop goes on; the result
    // counts only the files removed.
    for (const TFileInfo* file : files) {
        const std::string name = file->getFilename();
        if (!insideAny(name, roots)) {
            mlog::info("Not deleted, outside the storage folders: " + name);
            continue;
        }
        std::error_code ec;
        if (fs::remove(name, ec)) ++deleted;
        else mlog::info("Can´t delete " + name + (ec ? ": " + ec.message() : std::string()));
    }
    return deleted;
}

}  // namespace storage
