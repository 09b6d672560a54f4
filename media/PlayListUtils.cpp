/*
 * Reads and writes bar-separated text files of media lengths and beats, and keeps one beat table
 * for the whole process. splitBar cuts a line into fields, toInt checks each number, resolve turns
 * a stored name into a path, and store turns a path back into a stored name for writing.
 * readBeatEntries replaces the whole table under its mutex, while beatOf, setBeat and
 * clearBeatEntries each lock it for a single lookup or change. Both writers build the whole text
 * first, then hand it to TAtomicFileWriter with write followed by commit.
 */
#include "media/PlayListUtils.h"

#include <algorithm>
#include <mutex>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/StringUtilsText.h"

namespace TPlayListUtils {

namespace {

// Empty fields are kept: "a||b" gives three parts, and a line with no bar gives one part, the
// whole line.
std::vector<std::string> splitBar(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = line.find('|', start);
        parts.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return parts;
        start = bar + 1;
    }
}

// Fails on trailing text ("12s"), on empty or non-numeric text (stol throws) and on values outside
// the 32-bit range; value is left untouched on failure. Example: "90" gives 90.
bool toInt(const std::string& text, std::int32_t& value) {
    try {
        std::size_t used = 0;
        const long v = std::stol(text, &used);
        if (used != text.size() || v < INT32_MIN || v > INT32_MAX) return false;
        value = static_cast<std::int32_t>(v);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The folders are passed in the fixed order appPath, programData, externalDevice1,
// externalDevice2; store uses the same order, so the two stay paired.
std::string resolve(const std::string& stored, const Folders& f) {
    return TFileUtils::searchFilename(stored, f.appPath, f.programData, f.externalDevice1, f.externalDevice2);
}

std::string store(const std::string& file, const Folders& f) {
    return TStringUtils::getSaveFilename(file, f.appPath, f.programData, f.externalDevice1, f.externalDevice2);
}

// Held in a function-local static, so the table and its mutex are built on first use by any of the
// functions below.
struct Beats {
    std::mutex mutex;
    std::unordered_map<std::string, std::int32_t> bpm;
};

Beats& beats() {
    static Beats b;
    return b;
}

}  // namespace

std::vector<TKnownMedia> readKnownMedia(const std::string& path, const Folders& folders) {
    std::vector<TKnownMedia> list;
    std::unordered_map<std::string, std::size_t> index;
    for (const std::string& line : TFileUtils::readFileUTF8(path)) {
        const std::vector<std::string> parts = splitBar(line);
        TKnownMedia m;
        // A line needs a non-empty name and a whole-number length, or it is dropped; a bad beat
        // field only sets the beat to 0 and keeps the line.
        if (parts.size() < 2 || parts[0].empty() || !toInt(parts[1], m.seconds)) continue;
        if (parts.size() >= 3 && !toInt(parts[2], m.bpm)) m.bpm = 0;
        if (parts.size() >= 4) {
            // A title may hold the separator itself.
            m.title = parts[3];
            for (std::size_t i = 4; i < parts.size(); ++i) m.title += "|" + parts[i];
        }
        // index maps each resolved path to its slot, so a repeated name overwrites the earlier
        // entry in place. Example: lines "a|10", "b|20", "a|30" give [a 30, b 20].
        m.file = resolve(TStringUtils::replaceSpecialCharactersFromXML(parts[0]), folders);
        const auto [at, added] = index.emplace(m.file, list.size());
        if (added)
            list.push_back(std::move(m));
        else
            list[at->second] = std::move(m);
    }
    return list;
}

void writeKnownMedia(const std::string& path, const std::vector<TKnownMedia>& media, const Folders& folders) {
    std::string text;
    for (const TKnownMedia& m : media) {
        text += store(m.file, folders) + "|" + std::to_string(m.seconds);
        // The beat and title fields are written only when one has content, so a plain
        // "name|seconds" line is written back in the same form. A title that holds bars is written
        // as is; readKnownMedia joins those parts again.
        if (m.bpm > 0 || !m.title.empty()) text += "|" + std::to_string(m.bpm) + "|" + m.title;
        text += "\r\n";
    }
    TAtomicFileWriter writer(TFileUtils::adjustFilenameToOS(path));
    writer.write(text);
    writer.commit();
}

int readBeatEntries(const std::string& path, const Folders& folders) {
    std::unordered_map<std::string, std::int32_t> read;
    try {
        for (const std::string& line : TFileUtils::readFileUTF8(path)) {
            const std::vector<std::string> parts = splitBar(line);
            std::int32_t bpm = 0;
            // Lines with a beat of 0 or below are skipped; for a path listed twice, the later line
            // wins.
            if (parts.size() < 2 || parts[0].empty() || !toInt(parts[1], bpm) || bpm <= 0) continue;
            read[resolve(TStringUtils::replaceSpecialCharactersFromXML(parts[0]), folders)] = bpm;
        }
    } catch (const std::exception& e) {
        mlog::error("readBeatEntries " + path + ": " + e.what());
    }
    Beats& b = beats();
    std::lock_guard<std::mutex> lock(b.mutex);
    // swap replaces the table in one step under the lock; the old entries leave with read when the
    // function returns.
    b.bpm.swap(read);
    return static_cast<int>(b.bpm.size());
}

std::int32_t beatOf(const std::string& file) {
    Beats& b = beats();
    std::lock_guard<std::mutex> lock(b.mutex);
    const auto it = b.bpm.find(file);
    return it == b.bpm.end() ? 0 : it->second;
}

void clearBeatEntries() {
    Beats& b = beats();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.bpm.clear();
}

void setBeat(const std::string& file, std::int32_t bpm) {
    Beats& b = beats();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (bpm > 0)
        b.bpm[file] = bpm;
    else
        b.bpm.erase(file);
}

void writeBeatEntries(const std::string& path, const Folders& folders) {
    std::vector<std::pair<std::string, std::int32_t>> sorted;
    {
        Beats& b = beats();
        std::lock_guard<std::mutex> lock(b.mutex);
        // The table is copied under the lock, so the sort and the file write run without holding
        // it, and a concurrent setBeat cannot change the data being written.
        sorted.assign(b.bpm.begin(), b.bpm.end());
    }
    // Pairs sort by path and then by beat, so the file lists entries in a stable order rather than
    // hash order.
    std::sort(sorted.begin(), sorted.end());
    std::string text;
    for (const auto& [file, bpm] : sorted) text += store(file, folders) + "|" + std::to_string(bpm) + "\r\n";
    TAtomicFileWriter writer(TFileUtils::adjustFilenameToOS(path));
    writer.write(text);
    writer.commit();
}

}  // namespace TPlayListUtils
