#pragma once
// The file work of the storage page, without controls: the folder of a storage path, the
// drive search, the clean-up check's rules and rows, the copy listing, the work list of the
// ticked rows and its copying, moving and deleting. Folders end with "/".

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TFileInfoList;
class TFileUsageList;

namespace storage {

// ---- Storage paths

// The storage folder made of a chosen folder: "Pedalzon/" appended unless the text holds
// "pedalzon" in any letter case; created (one level) when missing; empty for an empty text.
std::string checkStoragePath(const std::string& path);
// The first mount point + "Pedalzon/" that exists and is neither alternate path; empty for none.
std::string searchStorageDrive(const std::vector<std::string>& mountPoints, const std::string& externalDevice1,
                               const std::string& externalDevice2);

// ---- Clean-up check

struct StorageFolders {
    std::string appPath;     // program folder
    std::string appPathRef;  // standard path
    std::string externalDevice1;
    std::string externalDevice2;
    std::string myMedia;      // the user's own media folder (may be empty)
    std::string myExercises;  // the user's own workout folder (may be empty)
    std::string myTrainings;  // the rides folder
};

// Names never offered as "not used" (own file kinds, lists, exports, settings).
bool keptByName(const std::string& name);
// The folder shown with its storage root as "{appRef}/", "{appPath}/", "{ext1}/" or "{ext2}/".
std::string shortenFolder(const std::string& folder, const StorageFolders& folders);
// Every file of the standard path and the set alternate paths, each tree in full-path order.
void listStorageFiles(TFileInfoList& files, const StorageFolders& folders);
// Drops every candidate that is kept by name, lies in an own or program folder, lies outside
// the standard path's downloads (with onlyDownloads), or is used.
void filterCandidates(TFileInfoList& candidates, const TFileUsageList& usage, const StorageFolders& folders,
                      bool onlyDownloads);

enum class Reason { NotUsed, Duplicate, NotFound };

struct CleanUpRow {
    Reason reason = Reason::NotUsed;
    std::string folder;  // full folder
    std::string name;    // without folder
    std::int64_t size = -1;
    std::string foundIn;  // NotFound only
    std::string fullName() const { return folder + name; }
};

// The rows of the check: the unused candidates, then per usage entry its duplicate copies
// outside the download target, or its missing file. `progress(position, total)` is called at
// every tenth entry over both lists.
std::vector<CleanUpRow> cleanUpRows(const TFileInfoList& candidates, const TFileUsageList& usage,
                                    int downloadDeviceE, int downloadDeviceM,
                                    const std::function<void(int, int)>& progress = {});
// "N entries (a/b/c)" with thousands separators.
std::string cleanUpSummary(const std::vector<CleanUpRow>& rows, const std::string& entriesWord);

// ---- Copy listing

struct CopyRow {
    std::string folder;  // relative to the source ("." for the all row)
    std::string name;    // base name, or "All" / "All in Dir" / "downloads" on group rows
    std::string type;    // extension, "pdzx+pdzp" for a merged workout
    std::int64_t size = 0;
    std::string fullName;  // empty on group rows
    bool isGroup() const { return fullName.empty(); }
};

// Left out of a copy listing: own files, logs, settings, imports, the chosen language's file.
bool leftOutOfCopy(const std::string& fullName, const std::string& language);
// `name` with the first occurrence of `source` replaced by `target`.
std::string targetName(const std::string& name, const std::string& source, const std::string& target);
// The files of `source` that `target` lacks, in full-path order, after the left-out rules.
std::vector<std::string> copyCandidates(const std::string& source, const std::string& target,
                                        const std::string& language);
// The rows of the copy listing for those files (group rows, merged workouts).
std::vector<CopyRow> copyListing(const std::vector<std::string>& files, const std::string& source,
                                 const std::function<void(int, int)>& progress = {});

// ---- Work list and processing

struct ListedRow {
    bool ticked = false;
    std::string folder;    // column 1
    std::string type;      // column 3
    std::string fullName;  // the last column; empty on group rows
};

// The names to process for the ticked rows: the files, the workout beside a merged
// playlist, the lyrics files and (copy or move) the media folder's known-media lists.
std::vector<std::string> buildWorkList(const std::vector<ListedRow>& rows, bool copyOrMove);

enum class Operation { Copy, Move, Delete };

struct ProcessOutcome {
    int done = 0;          // names processed (copied, moved or deleted)
    int skipped = 0;       // target present, or refused as outside the folders
    std::string failedName;  // the name that ended the run; empty when none did
    std::string target;      // its target (copy, move)
    std::string message;     // the system's message
};

// Copies, moves or deletes the names in order; the first failure ends the run. A name
// outside `roots` (delete, move) or a target outside `target` (copy, move) is skipped and
// logged. A target that exists is skipped. `progress(i, n)` at every tenth name.
ProcessOutcome processWorkList(const std::vector<std::string>& names, Operation operation, const std::string& source,
                               const std::string& target, const std::vector<std::string>& roots,
                               const std::function<void(int, int)>& progress = {});
// Deletes the files of a list (answer to the removable-files question) that lie inside
// `roots`; the others are logged and kept. The number deleted.
int deleteInside(const TFileInfoList& files, const std::vector<std::string>& roots);

}  // namespace storage
