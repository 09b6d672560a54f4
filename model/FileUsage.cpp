/*
 * Records each file that workouts and playlists refer to, with its reference count and the storage
 * folders holding a copy of it. countEntry and addNotExistingFile build the entries and index them
 * by stored name and by bare file name, and isFileUsed looks files up through the bare-name index.
 * removeNonDuplicates then prunes the list to missing files and files copied in two or more
 * places, and must rebuild both indexes afterwards. getDuplicateDirs tells, per entry, which
 * copies to delete for a chosen download target.
 */
#include "model/FileUsage.h"

#include <filesystem>

#include "core/FileUtilsPaths.h"
#include "core/StringUtilsText.h"

namespace {

const std::string kAppPathTag = "{appPath}\\";
const std::string kProgramDataTag = "{programData}\\";
const std::string kProgramDataPathTag = "{programDataPath}\\";

bool startsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

// The folder of `root` + `rest` when that file exists, else empty.
std::string folderOfCopy(const std::string& root, const std::string& rest) {
    if (root.empty()) return {};
    const std::string file = TFileUtils::adjustDir(root) + TFileUtils::adjustFilenameToOS(rest);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return {};
    return TFileUtils::getPath(file);
}

std::string bareName(const TFileUsage& entry) {
    return TFileUtils::removePath(TFileUtils::adjustFilenameToOS(entry.originalFilename));
}

}  // namespace

std::vector<std::string> TFileUsage::getDuplicateDirs(int target) const {
    std::vector<std::string> dirs;
    // A missing file has no copies, so its own folder is returned so that the caller can deal with
    // that folder.
    if (useageCounter < 0) {
        dirs.push_back(TFileUtils::getPath(TFileUtils::adjustFilenameToOS(originalFilename)));
        return dirs;
    }
    // Target 0 keeps the program-folder or program-data copy. Without one it keeps the
    // externalDevice1 copy and drops only externalDevice2. For example, with appPathRef
    // "D:\Data\", externalDevice1 "E:\" and no externalDevice2, target 0 gives ["E:\"].
    const bool own = !appPath.empty() || !appPathRef.empty();
    auto push = [&dirs](const std::string& d) {
        if (!d.empty()) dirs.push_back(d);
    };
    switch (target) {
        case 0:
            if (own) {
                push(externalDevice1);
                push(externalDevice2);
            } else if (!externalDevice1.empty() && !externalDevice2.empty()) {
                push(externalDevice2);
            }
            break;
        case 1:
            // Target 1 keeps the externalDevice1 copy, so the program-data and externalDevice2
            // copies are listed. Without that copy, the program copy stays and only
            // externalDevice2 goes.
            if (!externalDevice1.empty()) {
                push(appPathRef);
                push(externalDevice2);
            } else if (own && !externalDevice2.empty()) {
                push(externalDevice2);
            }
            break;
        case 2:
            if (!externalDevice2.empty()) {
                push(appPathRef);
                push(externalDevice1);
            } else if (own && !externalDevice1.empty()) {
                push(externalDevice1);
            }
            break;
        default:
            break;
    }
    return dirs;
}

TFileUsage* TFileUsageList::find(const std::string& originalFilename) const {
    const auto it = byName_.find(originalFilename);
    return it == byName_.end() ? nullptr : it->second;
}

void TFileUsageList::index(TFileUsage* entry) {
    byName_.emplace(entry->originalFilename, entry);
    byBareName_.emplace(bareName(*entry), entry);
}

void TFileUsageList::rebuildIndex() {
    byName_.clear();
    byBareName_.clear();
    for (TFileUsage* entry : *this) index(entry);
}

void TFileUsageList::countEntry(const std::string& filename, const std::string& appPath,
                                const std::string& appPathRef, const std::string& externalDevice1,
                                const std::string& externalDevice2) {
    // Placeholders and XML escaping make the key match the form in which the workout files store
    // names, so repeated references hit the same entry.
    const std::string stored = TStringUtils::replaceSpecialCharactersFromXML(
        TStringUtils::getSaveFilename(filename, appPath, appPathRef, externalDevice1, externalDevice2));
    if (TFileUsage* known = find(stored)) {
        ++known->useageCounter;
        return;
    }
    auto* entry = new TFileUsage;
    entry->originalFilename = stored;
    entry->useageCounter = 1;
    if (startsWith(stored, kAppPathTag)) {
        entry->appPath = folderOfCopy(appPath, stored.substr(kAppPathTag.size()));
    } else {
        std::string rest;
        if (startsWith(stored, kProgramDataTag)) rest = stored.substr(kProgramDataTag.size());
        else if (startsWith(stored, kProgramDataPathTag)) rest = stored.substr(kProgramDataPathTag.size());
        if (!rest.empty()) {
            entry->appPathRef = folderOfCopy(appPathRef, rest);
            entry->externalDevice1 = folderOfCopy(externalDevice1, rest);
            entry->externalDevice2 = folderOfCopy(externalDevice2, rest);
        }
    }
    add(entry);
    index(entry);
}

void TFileUsageList::addNotExistingFile(const std::string& filename, const std::string& foundIn) {
    // The lookup uses the name as given, not the stored form, and lowers the counter of any entry
    // already known under that name.
    if (TFileUsage* known = find(filename)) {
        --known->useageCounter;
        return;
    }
    auto* entry = new TFileUsage;
    entry->originalFilename = filename;
    entry->foundIn = foundIn;
    entry->useageCounter = -1;
    add(entry);
    index(entry);
}

bool TFileUsageList::isFileUsed(const std::string& fullFilename) const {
    const std::string name = TFileUtils::removePath(fullFilename);
    const std::string folder = TFileUtils::getPath(fullFilename);
    const auto range = byBareName_.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        const TFileUsage* e = it->second;
        // Only files with a positive count are used. The folder must equal a recorded folder
        // character for character.
        if (e->useageCounter <= 0) continue;
        if (folder == e->appPath || folder == e->appPathRef || folder == e->externalDevice1 ||
            folder == e->externalDevice2)
            return true;
    }
    return false;
}

void TFileUsageList::removeNonDuplicates() {
    // Walking backwards keeps the indexes of entries not yet visited valid while entries are
    // deleted. For example, an entry with appPathRef and externalDevice1 counts 2 copies and
    // stays.
    for (int i = count() - 1; i >= 0; --i) {
        const TFileUsage* e = items(i);
        const int copies = !e->appPath.empty() + !e->appPathRef.empty() + !e->externalDevice1.empty() +
                           !e->externalDevice2.empty();
        if (e->useageCounter >= 0 && copies < 2) deleteAt(i);
    }
    // The maps still point at deleted entries until they are rebuilt from the remaining list.
    rebuildIndex();
}

void TFileUsageList::sortByName() {
    // The comparer returns std::string::compare's sign, giving plain character order.
    sort([](const TFileUsage* a, const TFileUsage* b) { return a->originalFilename.compare(b->originalFilename); });
}
