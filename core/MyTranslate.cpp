#include "core/MyTranslate.h"

#include <charconv>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/StringUtilsDate.h"

namespace {

struct Table {
    // First line per id; its text may be empty (then the default is used).
    std::unordered_map<std::int32_t, std::string> texts;
    std::size_t lines = 0;
    bool idMode = false;
};

// The published table. The lock is held only to copy or swap the pointer, never
// while a table is built or searched, so a lookup finishes in the table it took.
struct Published {
    std::mutex mutex;
    std::shared_ptr<const Table> table = std::make_shared<const Table>();
};

Published& published() {
    static Published p;
    return p;
}

std::shared_ptr<const Table> loadTable() {
    Published& p = published();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.table;
}

void publishTable(std::shared_ptr<const Table> table) {
    Published& p = published();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.table.swap(table);
    // The old table is released here or by its last reader.
}

// The id of a line "<decimal id>=text": the part before the first "=" must be
// exactly the decimal text of the id (no blanks, no leading zeros or sign "+").
bool lineId(const std::string& line, std::size_t eq, std::int32_t& id) {
    if (eq == 0) return false;
    const char* first = line.data();
    const char* last = line.data() + eq;
    auto [ptr, ec] = std::from_chars(first, last, id);
    if (ec != std::errc() || ptr != last) return false;
    return std::to_string(id) == line.substr(0, eq);
}

std::shared_ptr<const Table> buildTable(const std::vector<std::string>& lines) {
    auto table = std::make_shared<Table>();
    table->lines = lines.size();
    for (const std::string& line : lines) {
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::int32_t id = 0;
        if (lineId(line, eq, id)) table->texts.try_emplace(id, line.substr(eq + 1));
    }
    return table;
}

struct UnitCaption {
    std::int32_t metricId;
    const char* metricDefault;
    std::int32_t imperialId;
    const char* imperialDefault;
};

constexpr UnitCaption kUnitCaptions[] = {
    {1155, "Height (cm)", 1708, "Height (in)"}, {1259, "km/h", 1703, "mph"}, {1260, "km", 1704, "mi"},
    {1270, "Speed km/h", 1705, "Speed mph"},    {1706, "m", 1707, "ft"},     {1762, "min/km", 1763, "min/mi"},
};

}  // namespace

void translation::init(const std::string& filename) {
    std::shared_ptr<const Table> table;
    if (filename.find("lang.XX") != std::string::npos) {
        auto idTable = std::make_shared<Table>();
        idTable->idMode = true;
        table = idTable;
    } else {
        table = buildTable(TFileUtils::readFileUTF8(filename));
    }
    std::size_t lines = table->lines;
    publishTable(std::move(table));
    mlog::info("Read translations " + filename + " " +
               TStringUtils::IntToStrFormated(static_cast<std::int64_t>(lines)));
}

std::string translation::get(std::int32_t id, const std::string& defaultStr) {
    std::shared_ptr<const Table> table = loadTable();
    if (table->idMode) return std::to_string(id);
    auto it = table->texts.find(id);
    if (it == table->texts.end() || it->second.empty()) return defaultStr;
    return it->second;
}

std::string translation::getX(std::int32_t id, const std::string& defaultStr) {
    std::string text = get(id, defaultStr);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '|')
            out += "\r\n";
        else
            out.push_back(c);
    }
    return out;
}

std::string translation::getUnit(std::int32_t id, bool metricSystem) {
    for (const UnitCaption& u : kUnitCaptions) {
        if (u.metricId != id) continue;
        return metricSystem ? get(u.metricId, u.metricDefault) : get(u.imperialId, u.imperialDefault);
    }
    return "UNK";
}

bool translation::idMode() { return loadTable()->idMode; }

std::size_t translation::lineCount() { return loadTable()->lines; }

std::string translation::defaultLanguageCode(const std::string& osLanguageName) {
    std::string lower = osLanguageName;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.find("de") != std::string::npos ? "DE" : "EN";
}

std::string translation::chooseLanguageCode(const std::string& storedLanguage,
                                            const std::string& defaultCode) {
    if (storedLanguage == "DE" || storedLanguage == "EN") return storedLanguage;
    return defaultCode;
}

std::string translation::languageFileName(const std::string& appPath, const std::string& code) {
    return appPath + "docs/Pedalzon.lang." + code;
}
