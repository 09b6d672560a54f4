/*
 * Picks the newer of two copies of the content server's version file, pulls its tagged values out
 * line by line and keeps them: the four text values in public fields, the three numbers in private
 * fields behind mutex_. read passes the chosen lines to extractVersionInfo, which returns a
 * TConfigList keyed by the stored names, and copies from it; a result without a program version
 * leaves every field as it was. getVersionString and hasNewerVersion read the text fields. The
 * macro-made getters and setters let other threads read and raise the numbers under the same lock.
 */
#include "online/content/ProgramVersion.h"

#include <filesystem>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/VersionCompare.h"

namespace {

// Strips spaces, tabs, CR and LF at both ends; a text made only of these gives an empty string,
// which callers treat as a missing value.
std::string trimmed(const std::string& text) {
    const std::size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    return text.substr(a, text.find_last_not_of(" \t\r\n") - a + 1);
}

// Erases only the first occurrence of part; a text without it comes back unchanged.
std::string removeFirst(std::string text, const std::string& part) {
    const std::size_t pos = text.find(part);
    if (pos != std::string::npos) text.erase(pos, part.size());
    return text;
}

// An empty name or any filesystem error counts as absent, because the error_code overload reports
// failure as false instead of throwing.
bool fileExists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(TFileUtils::adjustFilenameToOS(name), ec);
}

}  // namespace

std::unique_ptr<TConfigList> TProgramVersion::extractVersionInfo(const std::vector<std::string>& list,
                                                                 const std::string& language) {
    // Pairs of the tag searched for in the file and the key it is stored under. Only the help tag
    // carries the language, so with language "EN" the line tagged helpVersion_EN is stored as
    // helpVersion.
    const std::vector<std::pair<std::string, std::string>> tags{
        {"programVersion", "programVersion"},   {"programDate", "programDate"},
        {"betaProgramVersion", "betaProgramVersion"}, {"betaProgramDate", "betaProgramDate"},
        {"helpVersion_" + language, "helpVersion"},   {"downloadVersion", "downloadVersion"},
        {"startPageVersion", "startPageVersion"}};
    // Defaults by position: the four text values start as "Unknown" and the three numbers as "0",
    // so a tag missing from the file is still stored.
    std::vector<std::string> values{"Unknown", "Unknown", "Unknown", "Unknown", "0", "0", "0"};
    for (const std::string& line : list) {
        // Each line sets at most one value, the first tag whose opening form it contains; a tag
        // repeated on a later line overwrites the earlier one, so the last one wins.
        for (std::size_t k = 0; k < tags.size(); ++k) {
            const std::string open = "<" + tags[k].first + ">";
            if (line.find(open) == std::string::npos) continue;
            // Example: "  <programVersion>5.2.1</programVersion>" loses both tags and the blanks
            // and gives "5.2.1"; any text outside the tags would stay.
            values[k] = trimmed(removeFirst(removeFirst(line, open), "</" + tags[k].first + ">"));
            break;
        }
    }
    auto config = std::make_unique<TConfigList>();
    for (std::size_t k = 0; k < tags.size(); ++k) config->storeStringValue(tags[k].second, values[k]);
    return config;
}

std::string TProgramVersion::read(const std::string& filename1, const std::string& filename2,
                                  const std::string& language) {
    const bool has1 = fileExists(filename1), has2 = fileExists(filename2);
    std::vector<std::string> chosen;
    if (has1 && has2) {
        const std::vector<std::string> l1 = TFileUtils::readFileUTF8Safe(filename1);
        const std::vector<std::string> l2 = TFileUtils::readFileUTF8Safe(filename2);
        // The comparison needs each file's third line, so with fewer than three lines in either
        // copy nothing is read and the previous state is reported.
        if (l1.size() < 3 || l2.size() < 3) return getVersionString();
        // Compares the third lines with the build character counted. When the call on (second
        // copy, first copy) returns true the first copy is used, otherwise the second.
        if (hasNewerOrEqualVersionX(l2[2], l1[2], true)) {
            mlog::info("Read program version from " + filename1 + " as newer/equal");
            chosen = l1;
        } else {
            mlog::info("Read program version from " + filename2 + " as newer");
            chosen = l2;
        }
    } else if (has1 || has2) {
        const std::string& name = has1 ? filename1 : filename2;
        mlog::info("Read program version from " + name);
        chosen = TFileUtils::readFileUTF8Safe(name);
    } else {
        return getVersionString();
    }
    const std::unique_ptr<TConfigList> info = extractVersionInfo(chosen, language);
    // Blank values count as missing, so a tag with nothing between its brackets reads as
    // "Unknown", just like an absent one.
    const auto text = [&info](const char* key) {
        const std::string v = info->getStringValue(key, "Unknown");
        return trimmed(v).empty() ? std::string("Unknown") : v;
    };
    // Without a program version nothing is stored, so all fields keep the values of an earlier
    // read.
    if (text("programVersion") == "Unknown") return getVersionString();
    programVersion = text("programVersion");
    programDate = text("programDate");
    betaProgramVersion = text("betaProgramVersion");
    betaProgramDate = text("betaProgramDate");
    // Only the three numbers are guarded; the string fields above are written without the lock.
    std::lock_guard lock(mutex_);
    for (auto [key, field] : {std::pair{"helpVersion", &helpVersion_}, std::pair{"downloadVersion", &downloadVersion_},
                              std::pair{"startPageVersion", &startPageVersion_}}) {
        std::string v = info->getStringValue(key, "0");
        if (trimmed(v).empty()) v = "0";
        std::int32_t number = 0;
        // A value that is not an integer stops the loop. Fields before it keep their new numbers,
        // while it and the ones after keep their old values. Example: a downloadVersion of "x"
        // leaves both downloadVersion_ and startPageVersion_ unchanged.
        if (!core::tryStrToInt(v, number)) break;
        *field = number;
    }
    return getVersionString();
}

bool TProgramVersion::hasNewerVersion(bool compareBuildCharacter) const {
    return core::isNewerVersion(currentVersion, programVersion, compareBuildCharacter);
}

bool TProgramVersion::hasNewerOrEqualVersionX(const std::string& filename1Version, const std::string& filename2Version,
                                              bool compareBuildCharacter) {
    return core::hasNewerOrEqualVersionX(filename1Version, filename2Version, compareBuildCharacter);
}

std::string TProgramVersion::getVersionString() const {
    // An empty program version means no read has stored one yet.
    if (programVersion.empty()) return "...";
    // The translated form adds a beta line, indented 37 spaces below the first; the plain form
    // shows only the program version and its date.
    if (translationsLoaded)
        return "  " + translation::get(1115, "Newest program version:") + " v" + programVersion + " (" + programDate +
               ") \r\n" + std::string(37, ' ') + "Beta: v" + betaProgramVersion + " (" + betaProgramDate + ")";
    return "Newest program version: v" + programVersion + "\r\n(" + programDate + ")";
}

// Each use defines one getter and one setter, and both take mutex_, so reads and writes of that
// number from different threads are serialized.
#define PDZ_VERSION_FIELD(Getter, Setter, field)        \
    int TProgramVersion::Getter() const {               \
        std::lock_guard lock(mutex_);                   \
        return field;                                   \
    }                                                   \
    void TProgramVersion::Setter(int value) {           \
        std::lock_guard lock(mutex_);                   \
        field = value;                                  \
    }

PDZ_VERSION_FIELD(helpVersion, setHelpVersion, helpVersion_)
PDZ_VERSION_FIELD(currentHelpVersion, setCurrentHelpVersion, currentHelpVersion_)
PDZ_VERSION_FIELD(downloadVersion, setDownloadVersion, downloadVersion_)
PDZ_VERSION_FIELD(currentDownloadVersion, setCurrentDownloadVersion, currentDownloadVersion_)
PDZ_VERSION_FIELD(startPageVersion, setStartPageVersion, startPageVersion_)
PDZ_VERSION_FIELD(currentStartPageVersion, setCurrentStartPageVersion, currentStartPageVersion_)

#undef PDZ_VERSION_FIELD

bool TProgramVersion::downloadVersionsEqual() const {
    // Both numbers are read under one lock, so the comparison never mixes a value from before a
    // concurrent setter with one from after it.
    std::lock_guard lock(mutex_);
    return downloadVersion_ == currentDownloadVersion_;
}
