#pragma once
// File lists, folder browsing, deletion by mask and media-type tests of
// TFileUtils.
//
// Masks use "*" (any run of characters) and "?" (one character) and ignore
// letter case. A folder listing follows the file system's habit of letting a
// pattern with a three-letter extension also match longer extensions ("*.pdz"
// finds ".pdzx" files); the "LongMask" forms match exactly.

#include <cstdint>
#include <string>
#include <vector>

#include "core/StringLists.h"

// One file found on disk.
class TFileInfo {
public:
    TFileInfo() = default;
    TFileInfo(std::string pname, std::string pdirectory)
        : name(std::move(pname)), directory(std::move(pdirectory)) {}

    std::string name;       // without folder
    std::string directory;  // the folder as found, normally ending with "/"

    // The directory (with a separator added when it has none) followed by the name.
    std::string getFilename() const;
};

// Owning list of found files. The comparers give <0, 0 or >0 and compare texts
// by plain character codes.
class TFileInfoList : public core::ObjectList<TFileInfo> {
public:
    explicit TFileInfoList(bool ownsObjects = true) : core::ObjectList<TFileInfo>(ownsObjects) {}

    // Directory ascending, then name ascending.
    static int ComparerASC(const TFileInfo* a, const TFileInfo* b);
    // Directory ascending, then name descending.
    static int ComparerDESC(const TFileInfo* a, const TFileInfo* b);
    // Directory ascending, then the date part of the names (from the first
    // "_202", else "-202") newest first; names without one descending as a whole.
    static int ComparerDESCDate(const TFileInfo* a, const TFileInfo* b);
};

// One row of the folder browser.
class TDirInfo {
public:
    TDirInfo() = default;
    TDirInfo(std::string pname, std::int32_t pfileCount) : name(std::move(pname)), fileCount(pfileCount) {}

    std::string name;             // ".", "..", or the subfolder's full path
    std::int32_t fileCount = -1;  // files matching the browser's mask; -1 when not counted
};

class TDirInfoList : public core::ObjectList<TDirInfo> {
public:
    explicit TDirInfoList(bool ownsObjects = true) : core::ObjectList<TDirInfo>(ownsObjects) {}

    // Name ascending, plain character codes.
    static int Comparer(const TDirInfo* a, const TDirInfo* b);
};

namespace TFileUtils {

// Appends every file of Directory (and its subfolders unless topDirOnly) that
// matches Mask: a ";"-separated list ("*.pdzx;*.zwo") or a dialog filter of
// descriptions and pattern lists ("FIT-Files (*.fit)|*.fit").
void getFileList(TFileInfoList& result, const std::string& Directory, const std::string& Mask,
                 bool topDirOnly);
// Per mask in order, every file the folder listing matches (a file matching
// two masks is appended twice; nothing is sorted).
void getFileListExt(TFileInfoList& result, const std::string& Directory,
                    const std::vector<std::string>& maskList, bool topDirOnly);
// As getFileList, but the whole full path must match the mask exactly.
void getFileListLongMask(TFileInfoList& result, const std::string& Directory, const std::string& Mask,
                         bool topDirOnly);
// Lists the tree once; then per mask in order appends each file whose full
// path matches ("*" also covers "/").
void getFileListExtLongMask(TFileInfoList& result, const std::string& Directory,
                            const std::vector<std::string>& maskList, bool topDirOnly);

// Rows for the folder browser: ".", ".." (not for a root), then the subfolders.
TDirInfoList getDirectories(const std::string& path, const std::string& mask);

// Files (not folders) directly in dir; 0 when it does not exist.
std::int32_t getFileCount(const std::string& dir);
// Entries of the whole tree (the "." and ".." of each folder included), plus one
// per subfolder; 0 when Path does not exist.
std::int32_t getFileCountRecursive(const std::string& Path);

// Deletes all but the last remainFiles entries of Path matching Filter, in
// case-insensitive sorted order. Entries that cannot be deleted are skipped.
// False when Path does not exist or the listing fails.
bool removeFilesButX(const std::string& Path, const std::string& Filter, int remainFiles);
// Deletes every entry of Path matching Filter; false when Path does not exist
// or a deletion fails.
bool removeFiles(const std::string& Path, const std::string& Filter);

bool isAudioOrVideo(const std::string& filename);
bool isAudio(const std::string& filename);
bool isVideo(const std::string& filename);
bool isImage(const std::string& filename);
std::string getImageExtensions();
std::string getImageExtensionsForOpenDlg();

}  // namespace TFileUtils

namespace core {

// The patterns of a mask text: split at ";", or for a dialog filter (with "|")
// every second part split at ";" with each non-empty pattern taken once.
std::vector<std::string> splitFileMask(const std::string& mask);
// Whole-text wildcard match ignoring ASCII letter case; "?" is one character.
bool fileMaskMatches(const std::string& text, const std::string& mask);
// As fileMaskMatches, plus the folder listing's habit: a mask ending in a
// three-character extension also matches a name whose extension is longer and
// begins with those three characters; "*.*" matches every name.
bool fileSystemMaskMatches(const std::string& name, const std::string& mask);

}  // namespace core
