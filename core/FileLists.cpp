/*
 * Lists, counts and deletes files in folders, and matches names against masks. Masks come either
 * as ';' lists or as description|pattern pairs, which splitFileMask turns into single patterns.
 * fileMaskMatches then applies each pattern with case-insensitive '*' and '?'. Folder walks go
 * through readFolder, which sorts each folder's entries by name ignoring case, and recursive walks
 * do not enter subfolders that are symbolic links. The public listers return quietly for a path
 * that is no folder, but the folder reads raise filesystem errors that only some callers catch.
 */
#include "core/FileLists.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/FileUtilsPaths.h"
#include "core/Utf16.h"

namespace fs = std::filesystem;

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerText(std::string s) {
    for (char& c : s) c = lowerAscii(c);
    return s;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Bytes of the UTF-8 character starting at i (1 for a stray byte).
std::size_t charLength(const std::string& s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    if (c >= 0xF0 && c < 0xF8) {
        n = 4;
    } else if (c >= 0xE0) {
        n = 3;
    } else if (c >= 0xC0) {
        n = 2;
    }
    // Bytes 0xF8 and above count as stray. The final min stops a sequence cut short at the end of
    // the text from reaching past it.
    if (c >= 0xF8) n = 1;
    return std::min(n, s.size() - i);
}

// Folder text with a trailing "/" (none added to an empty or blank text).
std::string withSeparator(const std::string& dir) {
    // A blank text, the empty one included, is returned unchanged; this check also keeps back()
    // from running on an empty text.
    if (dir.find_first_not_of(" \t\r\n") == std::string::npos) return dir;
    if (dir.back() == '/' || dir.back() == '\\') return dir;
    return dir + "/";
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

int compareIgnoringCase(const std::string& a, const std::string& b) {
    int c = lowerText(a).compare(lowerText(b));
    if (c != 0) return c;
    // Names that are equal ignoring case fall back to a byte compare, so "A" sorts before "a" and
    // the order is total.
    return a.compare(b);
}

struct FolderEntry {
    std::string name;
    bool folder = false;   // a folder (symbolic links to folders included)
    bool symlink = false;  // the entry itself is a symbolic link
};

// The entries of one folder, sorted by name ignoring case. Throws
// fs::filesystem_error when the folder cannot be read.
std::vector<FolderEntry> readFolder(const std::string& dir) {
    std::vector<FolderEntry> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        std::error_code ec;
        FolderEntry fe;
        fe.name = e.path().filename().string();
        // The error_code forms report false instead of throwing when the status of an entry cannot
        // be read.
        fe.folder = e.is_directory(ec);
        fe.symlink = e.is_symlink(ec);
        entries.push_back(std::move(fe));
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return compareIgnoringCase(a.name, b.name) < 0;
    });
    return entries;
}

// Appends the files of dir (a folder text ending in "/") that `accept` takes,
// then those of its subfolders unless topDirOnly. Links to folders are not
// followed.
template <class Accept>
void collectFiles(TFileInfoList& result, const std::string& dir, bool topDirOnly, const Accept& accept) {
    // Each folder is read once and walked twice: its files are added first, then each subfolder in
    // sorted order, depth first.
    std::vector<FolderEntry> entries = readFolder(dir);
    for (const FolderEntry& e : entries) {
        if (!e.folder && accept(e.name, dir)) result.add(new TFileInfo(e.name, dir));
    }
    if (topDirOnly) return;
    for (const FolderEntry& e : entries) {
        if (e.folder && !e.symlink) collectFiles(result, dir + e.name + "/", false, accept);
    }
}

std::int32_t countMatchingFiles(const std::string& dir, const std::string& pattern, bool recursive) {
    std::int32_t count = 0;
    for (const FolderEntry& e : readFolder(dir)) {
        if (e.folder) {
            if (recursive && !e.symlink) count += countMatchingFiles(dir + e.name + "/", pattern, true);
        } else if (core::fileSystemMaskMatches(e.name, pattern)) {
            ++count;
        }
    }
    return count;
}

std::int32_t countTree(const std::string& dir) {
    std::vector<FolderEntry> entries = readFolder(dir);
    // "." and "..", which the folder listing reports besides the entries.
    std::int32_t count = 2 + static_cast<std::int32_t>(entries.size());
    for (const FolderEntry& e : entries) {
        // Each subfolder adds one more plus its own count. A folder with one file and one empty
        // subfolder gives 2+2, then 2+1, so 7.
        if (e.folder && !e.symlink) count += countTree(dir + e.name + "/") + 1;
    }
    return count;
}

// Full paths of the entries of Path (one level, any kind) matching Filter.
std::vector<std::string> matchingEntries(const std::string& dir, const std::string& filter) {
    std::vector<std::string> paths;
    for (const FolderEntry& e : readFolder(dir)) {
        // Folders are included whenever their names match.
        if (core::fileSystemMaskMatches(e.name, filter)) paths.push_back(dir + e.name);
    }
    return paths;
}

const char* const kAudioOrVideoPattern = "*.mp3;*.wav;*.mp4;*.avi";
const char* const kAudioPattern = "*.mp3;*.wav";
const char* const kVideoPattern = "*.mp4;*.avi";
const char* const kImagePattern = "*.jpeg;*.jpg;*.png;*.bmp;*.gif";

// The extension from the last "." (the whole name without one), lower case,
// found inside the pattern text.
bool extensionIn(const std::string& filename, const std::string& pattern) {
    std::size_t dot = filename.rfind('.');
    // The extension keeps its dot and is searched for as a substring of the pattern text:
    // "Song.MP3" gives ".mp3", which is found in the audio pattern.
    std::string ext = lowerText(dot == std::string::npos ? filename : filename.substr(dot));
    return !ext.empty() && pattern.find(ext) != std::string::npos;
}

bool isVideoSiteAddress(const std::string& filename) {
    static const char* const kPrefixes[] = {
        "https://www.youtube.com/", "http://www.youtube.com/", "https://youtube.com/", "http://youtube.com/",
        "https://m.youtube.com/",   "http://m.youtube.com/",   "https://youtu.be/",    "http://youtu.be/",
    };
    std::string lower = lowerText(filename);
    for (const char* prefix : kPrefixes) {
        // rfind from position 0 only tests whether the lower-cased text starts with the prefix.
        if (lower.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------

std::string TFileInfo::getFilename() const { return TFileUtils::adjustDir(directory) + name; }

int TFileInfoList::ComparerASC(const TFileInfo* a, const TFileInfo* b) {
    // Both comparers order by directory first; only the direction of the name order differs.
    int c = core::utf16Compare(a->directory, b->directory);
    if (c != 0) return c;
    return core::utf16Compare(a->name, b->name);
}

int TFileInfoList::ComparerDESC(const TFileInfo* a, const TFileInfo* b) {
    int c = core::utf16Compare(a->directory, b->directory);
    if (c != 0) return c;
    return -core::utf16Compare(a->name, b->name);
}

int TFileInfoList::ComparerDESCDate(const TFileInfo* a, const TFileInfo* b) {
    int c = core::utf16Compare(a->directory, b->directory);
    if (c != 0) return c;
    // Finds the first "_202", or else the first "-202"; the compare then starts at the character
    // after that separator.
    auto datePart = [](const std::string& name) {
        std::size_t p = name.find("_202");
        if (p == std::string::npos) p = name.find("-202");
        return p;
    };
    std::size_t pa = datePart(a->name);
    std::size_t pb = datePart(b->name);
    // Unless both names hold the marker, this falls back to a plain descending name compare, as in
    // ComparerDESC.
    if (pa == std::string::npos || pb == std::string::npos) return -core::utf16Compare(a->name, b->name);
    return -core::utf16Compare(std::string_view(a->name).substr(pa + 1),
                               std::string_view(b->name).substr(pb + 1));
}

int TDirInfoList::Comparer(const TDirInfo* a, const TDirInfo* b) {
    return core::utf16Compare(a->name, b->name);
}

namespace core {

std::vector<std::string> splitFileMask(const std::string& mask) {
    auto splitAt = [](const std::string& text, char sep) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (true) {
            std::size_t p = text.find(sep, start);
            parts.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
            if (p == std::string::npos) break;
            start = p + 1;
        }
        return parts;
    };
    std::vector<std::string> patterns;
    // Without '|' the whole mask is a ';' list, and empty items, as from "*.a;;*.b" or a trailing
    // ';', are dropped.
    if (mask.find('|') == std::string::npos) {
        if (mask.empty()) return patterns;
        for (std::string& p : splitAt(mask, ';')) {
            if (!p.empty()) patterns.push_back(std::move(p));
        }
        return patterns;
    }
    std::vector<std::string> parts = splitAt(mask, '|');
    // With '|' the mask is description|pattern pairs, and only odd-indexed parts are patterns.
    // Duplicates are kept once: "Images|*.png;*.jpg|All|*.png" gives *.png and *.jpg.
    for (std::size_t i = 1; i < parts.size(); i += 2) {
        for (std::string& p : splitAt(parts[i], ';')) {
            if (!p.empty() && std::find(patterns.begin(), patterns.end(), p) == patterns.end()) {
                patterns.push_back(std::move(p));
            }
        }
    }
    return patterns;
}

bool fileMaskMatches(const std::string& text, const std::string& mask) {
    std::size_t t = 0, m = 0;
    std::size_t starMask = std::string::npos, starText = 0;
    while (t < text.size()) {
        // A '*' records where matching resumes in both mask and text. On a later mismatch, the
        // star takes one more character of text and matching retries from that point.
        if (m < mask.size() && mask[m] == '*') {
            starMask = ++m;
            starText = t;
        } else if (m < mask.size() && mask[m] == '?') {
            // '?' consumes one whole UTF-8 character, not one byte.
            t += charLength(text, t);
            ++m;
        } else if (m < mask.size() && lowerAscii(mask[m]) == lowerAscii(text[t])) {
            ++t;
            ++m;
        } else if (starMask != std::string::npos) {
            starText += charLength(text, starText);
            t = starText;
            m = starMask;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

bool fileSystemMaskMatches(const std::string& name, const std::string& mask) {
    // "*.*" matches every name, names with no dot included.
    if (mask == "*.*") return true;
    if (fileMaskMatches(name, mask)) return true;
    std::size_t maskDot = mask.rfind('.');
    // Only a mask ending in a dot and exactly three literal characters gets this second try.
    // "*.pdz" then matches "ride.pdzt", because the name is cut to "ride.pdz" first.
    if (maskDot == std::string::npos || mask.size() - maskDot - 1 != 3) return false;
    if (mask.find_first_of("*?", maskDot) != std::string::npos) return false;
    std::size_t nameDot = name.rfind('.');
    if (nameDot == std::string::npos || name.size() - nameDot - 1 <= 3) return false;
    return fileMaskMatches(name.substr(0, nameDot + 4), mask);
}

}  // namespace core

namespace TFileUtils {

void getFileList(TFileInfoList& result, const std::string& Directory, const std::string& Mask,
                 bool topDirOnly) {
    if (!isFolder(Directory)) return;
    getFileListExt(result, Directory, core::splitFileMask(Mask), topDirOnly);
}

void getFileListExt(TFileInfoList& result, const std::string& Directory,
                    const std::vector<std::string>& maskList, bool topDirOnly) {
    // Each mask does its own walk of the tree, so results are grouped by mask and a file matching
    // two masks is added twice.
    if (!isFolder(Directory)) return;
    const std::string dir = withSeparator(Directory);
    for (const std::string& mask : maskList) {
        collectFiles(result, dir, topDirOnly, [&mask](const std::string& name, const std::string&) {
            return core::fileSystemMaskMatches(name, mask);
        });
    }
}

void getFileListLongMask(TFileInfoList& result, const std::string& Directory, const std::string& Mask,
                         bool topDirOnly) {
    if (!isFolder(Directory)) return;
    getFileListExtLongMask(result, Directory, core::splitFileMask(Mask), topDirOnly);
}

void getFileListExtLongMask(TFileInfoList& result, const std::string& Directory,
                            const std::vector<std::string>& maskList, bool topDirOnly) {
    if (!isFolder(Directory)) return;
    // The tree is walked once, and each mask is tried against directory plus name, so a mask can
    // also constrain the folder part. The three-letter extension rule of fileSystemMaskMatches
    // does not apply here.
    TFileInfoList all;
    collectFiles(all, withSeparator(Directory), topDirOnly,
                 [](const std::string&, const std::string&) { return true; });
    for (const std::string& mask : maskList) {
        for (const TFileInfo* f : all) {
            if (core::fileMaskMatches(f->directory + f->name, mask)) {
                result.add(new TFileInfo(f->name, f->directory));
            }
        }
    }
}

TDirInfoList getDirectories(const std::string& path, const std::string& mask) {
    // Roots are "/" and drive-style paths. They get no ".." entry and no patterns, so all their
    // counts are -1.
    const bool root = path == "/" || endsWith(path, ":\\") || endsWith(path, ":/") || endsWith(path, ":");
    const std::vector<std::string> patterns = root ? std::vector<std::string>{} : core::splitFileMask(mask);
    const std::string dir = withSeparator(path);

    auto count = [&patterns](const std::string& folder, bool recursive) -> std::int32_t {
        // -1 marks a folder whose files were not counted because no mask was given.
        if (patterns.empty()) return -1;
        std::int32_t n = 0;
        for (const std::string& p : patterns) n += countMatchingFiles(folder, p, recursive);
        return n;
    };

    TDirInfoList list;
    // The listed folder counts only its own matching files, while each subfolder below counts its
    // whole tree.
    list.add(new TDirInfo(".", count(dir, false)));
    if (!root) list.add(new TDirInfo("..", -1));

    static const char* const kSkippedSuffixes[] = {".pdzt", ".pdzx", ".pdzp", ".tcx", ".gpx"};
    std::vector<std::string> folders;
    // readFolder raises for an unreadable folder, and nothing here catches it, so the caller
    // receives the filesystem error.
    for (const FolderEntry& e : readFolder(dir)) {
        // Entries are full paths. Subfolders whose names end in a listed document suffix are left
        // out, along with the system volume folder.
        if (!e.folder || e.name == "System Volume Information") continue;
        std::string full = dir + e.name;
        bool skipped = false;
        for (const char* suffix : kSkippedSuffixes) skipped = skipped || endsWith(full, suffix);
        if (!skipped) folders.push_back(std::move(full));
    }
    std::stable_sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        return compareIgnoringCase(a, b) < 0;
    });
    for (const std::string& folder : folders) list.add(new TDirInfo(folder, count(folder + "/", true)));
    return list;
}

std::int32_t getFileCount(const std::string& dir) {
    // Any error while reading yields 0, so an unreadable folder looks like an empty one;
    // subfolders are not counted.
    try {
        if (!isFolder(dir)) return 0;
        std::int32_t count = 0;
        for (const FolderEntry& e : readFolder(withSeparator(dir))) {
            if (!e.folder) ++count;
        }
        return count;
    } catch (const std::exception&) {
        return 0;
    }
}

std::int32_t getFileCountRecursive(const std::string& Path) {
    if (!isFolder(Path)) return 0;
    // Unlike getFileCount, this also counts folders and the two dot entries at each level, and a
    // read error is not caught.
    return countTree(withSeparator(Path));
}

bool removeFilesButX(const std::string& Path, const std::string& Filter, int remainFiles) {
    if (!isFolder(Path)) return false;
    try {
        std::vector<std::string> paths = matchingEntries(withSeparator(Path), Filter);
        std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
            return compareIgnoringCase(a, b) < 0;
        });
        // The entries that sort first are removed and the last remainFiles are kept; a negative
        // count keeps none. With 5 matches and remainFiles 2, the first 3 go.
        const std::ptrdiff_t surplus = static_cast<std::ptrdiff_t>(paths.size()) - std::max(remainFiles, 0);
        for (std::ptrdiff_t i = 0; i < surplus; ++i) {
            // A folder or a file that cannot be removed stays.
            (void)::unlink(paths[static_cast<std::size_t>(i)].c_str());
        }
        // True once listing succeeded, whatever the unlink results were.
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool removeFiles(const std::string& Path, const std::string& Filter) {
    if (!isFolder(Path)) return false;
    try {
        bool allRemoved = true;
        for (const std::string& path : matchingEntries(withSeparator(Path), Filter)) {
            // unlink fails on a matching folder, so such a folder turns the result false.
            if (::unlink(path.c_str()) != 0) allRemoved = false;
        }
        return allRemoved;
    } catch (const std::exception&) {
        return false;
    }
}

bool isAudioOrVideo(const std::string& filename) { return extensionIn(filename, kAudioOrVideoPattern); }

bool isAudio(const std::string& filename) { return extensionIn(filename, kAudioPattern); }

bool isVideo(const std::string& filename) {
    // Web video addresses count as video with no extension check.
    return extensionIn(filename, kVideoPattern) || isVideoSiteAddress(filename);
}

bool isImage(const std::string& filename) { return extensionIn(filename, kImagePattern); }

std::string getImageExtensions() { return kImagePattern; }

std::string getImageExtensionsForOpenDlg() {
    // Builds the description|patterns form that splitFileMask reads.
    return std::string("Image-Files (") + kImagePattern + ")|" + kImagePattern;
}

}  // namespace TFileUtils
