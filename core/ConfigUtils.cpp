/*
 * Holds settings as key/value entries in insertion order, each owned by entries_, with index_
 * mapping every key to its entries in that order, so duplicate keys survive and lookups take the
 * first. read fills the list from the "ConfigEntry" elements of an XML file, falling back on a
 * ".bak" copy; saveAs writes all entries back, first copying the old file to ".bak" and then
 * replacing it through a temporary file. readFromString adds entries from one "|"-separated
 * profile line.
 */
#include "core/ConfigUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtilsText.h"
#include "core/XMLUtils.h"

namespace {

// ---- text helpers -------------------------------------------------------------

// Attribute text as written to a settings file: the escaped form, plus control
// characters as references, which attribute reading would otherwise turn into
// blanks.
std::string attributeText(const std::string& s) {
    std::string escaped = TStringUtils::replaceSpecialCharactersForXML(s);
    if (std::none_of(escaped.begin(), escaped.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return escaped;
    std::string out;
    for (char c : escaped) {
        // E.g. a tab (9) becomes "&#9;"; every other byte, including those of 0x80 and above, is
        // copied.
        if (static_cast<unsigned char>(c) < 0x20)
            out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
        else
            out += c;
    }
    return out;
}

bool sameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// True for the blank and every control byte; bytes of 0x80 and above count as text.
bool isBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// ---- file helpers -------------------------------------------------------------

bool writeAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    // write may take only part of the buffer or be interrupted by a signal, so the loop resumes at
    // the first unwritten byte and retries on EINTR.
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes `data` to `path` through a temporary name in the same folder, mode 0600.
void replaceFile(const std::string& path, const std::string& data) {
    // rename within one folder replaces the target in one step, so a reader sees either the old
    // file or the new one; the process id keeps two running processes from sharing a temporary.
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    // A nonzero result of TFileUtils::writeFaultFor is taken as an errno value and fails the write
    // before any file is touched; it is asked again below with the data size.
    if (const int fault = TFileUtils::writeFaultFor(path, 0))
        throw EConfigFileError("Can´t write " + path + ": " + std::strerror(fault));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw EConfigFileError("Can´t write " + tmp + ": " + std::strerror(errno));
    ::fchmod(fd, 0600);
    const int fault = TFileUtils::writeFaultFor(path, data.size());
    if (fault) errno = fault;
    bool ok = fault == 0 && writeAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
    // errno is saved here because close and rename may overwrite it before the message is built.
    int err = errno;
    // A failing close counts as a failed write too, and close runs even when writing already
    // failed.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    // On any failure the temporary is removed and the target keeps its old content.
    if (!ok) {
        ::unlink(tmp.c_str());
        throw EConfigFileError("Can´t write " + path + ": " + std::strerror(err));
    }
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Throws when the file cannot be opened or reading fails midway; an empty file gives an empty
    // string.
    if (!in) throw EConfigFileError("Can´t read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw EConfigFileError("Can´t read " + path);
    return ss.str();
}

// Going through replaceFile makes every copy a one-step replacement with mode 0600, and failures
// throw EConfigFileError.
void copyFile(const std::string& from, const std::string& to) { replaceFile(to, readWholeFile(from)); }

bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Appends the entries of every "PedalzonConfig" section of the document.
void collectEntries(const TXMLUtils& xml, std::vector<std::pair<std::string, std::string>>& out) {
    // Entries of all sections come in document order; a missing attribute reads as empty.
    for (const TMyXMLNode& section : xml.documentElement->findNodes("PedalzonConfig"))
        for (const TMyXMLNode& entry : section.findNodes("ConfigEntry"))
            out.emplace_back(entry.findStringAttr("key", ""), entry.findStringAttr("value", ""));
}

}  // namespace

// ---- list and lookups ---------------------------------------------------------

void TConfigList::clear() {
    index_.clear();
    entries_.clear();
}

const TConfigEntry* TConfigList::find(std::string_view key) const {
    auto it = index_.find(key);
    // No vector is ever left empty (deleteValue erases the key with its last entry), so front() is
    // the earliest entry of that key.
    return it == index_.end() ? nullptr : it->second.front();
}

TConfigEntry* TConfigList::append(std::string key, std::string value) {
    entries_.push_back(std::make_unique<TConfigEntry>(std::move(key), std::move(value)));
    TConfigEntry* entry = entries_.back().get();
    auto it = index_.find(std::string_view(entry->key));
    // A repeated key joins the existing vector, so find keeps returning the first.
    if (it == index_.end()) it = index_.emplace(entry->key, std::vector<TConfigEntry*>{}).first;
    it->second.push_back(entry);
    return entry;
}

TConfigEntry* TConfigList::getEntry(std::string_view key, bool createNotExisting) {
    if (const TConfigEntry* entry = find(key)) return const_cast<TConfigEntry*>(entry);
    return createNotExisting ? append(std::string(key), std::string()) : nullptr;
}

void TConfigList::storeIntValue(std::string_view key, std::int32_t value) {
    getEntry(key, true)->value = std::to_string(value);
}

void TConfigList::storeFloatValue(std::string_view key, double value) {
    getEntry(key, true)->value = core::floatToStr(value, core::fileFormatSettings());
}

void TConfigList::storeBooleanValue(std::string_view key, bool value) {
    getEntry(key, true)->value = value ? "true" : "false";
}

void TConfigList::storeStringValue(std::string_view key, const std::string& value) {
    getEntry(key, true)->value = TStringUtils::replaceSpecialCharactersFromXML(value);
}

void TConfigList::deleteValue(std::string_view key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    // Only the first entry of the key goes; a later duplicate then becomes the one find returns.
    TConfigEntry* entry = it->second.front();
    it->second.erase(it->second.begin());
    if (it->second.empty()) index_.erase(it);
    auto pos =
        std::find_if(entries_.begin(), entries_.end(), [entry](const auto& e) { return e.get() == entry; });
    // entries_ is searched linearly by pointer; erasing the unique_ptr frees the entry once the
    // index no longer refers to it.
    entries_.erase(pos);
}

std::int32_t TConfigList::getIntValue(std::string_view key, std::int32_t defaultValue) const {
    const TConfigEntry* entry = find(key);
    return entry ? core::strToInt(entry->value) : defaultValue;
}

std::int64_t TConfigList::getInt64Value(std::string_view key, std::int64_t defaultValue) const {
    const TConfigEntry* entry = find(key);
    return entry ? core::strToInt64(entry->value) : defaultValue;
}

double TConfigList::getFloatValue(std::string_view key, double defaultValue) const {
    const TConfigEntry* entry = find(key);
    if (!entry) return defaultValue;
    std::string text = entry->value;
    // Every comma becomes a dot before parsing, so "1,5" is parsed as "1.5".
    std::replace(text.begin(), text.end(), ',', '.');
    return core::strToFloat(text, core::fileFormatSettings());
}

bool TConfigList::getBooleanValue(std::string_view key, bool defaultValue) const {
    const TConfigEntry* entry = find(key);
    if (!entry) return defaultValue;
    // "1" or "true" in any case is true; any other stored text, "yes" included, is false.
    return entry->value == "1" || sameTextAscii(entry->value, "true");
}

// The number comes from the key, not the value: the first entry whose key starts with key decides,
// e.g. key "Zoom" and an entry "Zoom12" give 12. If that first match has a non-digit remainder,
// such as "ZoomLevel", the default is returned without looking at later entries.
std::int32_t TConfigList::getIntValueX(std::string_view key, std::int32_t defaultValue) const {
    for (const auto& entry : entries_) {
        std::string_view k = entry->key;
        if (k.substr(0, key.size()) != key) continue;
        std::string_view rest = k.substr(key.size());
        if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos)
            return defaultValue;
        return core::strToInt(rest);
    }
    return defaultValue;
}

TDateTime TConfigList::getDateValue(std::string_view key, TDateTime defaultValue,
                                    const TFormatSettings& myFormatSettings) const {
    const TConfigEntry* entry = find(key);
    if (!entry) return defaultValue;
    // An entry that is present but empty reads as 0, the not-set date, not as the default.
    if (entry->value.empty()) return 0;
    return core::strToDate(entry->value, myFormatSettings);
}

TDateTime TConfigList::getDatetimeValue(std::string_view key, TDateTime defaultValue,
                                        const TFormatSettings& myFormatSettings) const {
    const TConfigEntry* entry = find(key);
    if (!entry) return defaultValue;
    if (entry->value.empty()) return 0;
    return core::strToDateTime(entry->value, myFormatSettings);
}

std::string TConfigList::getStringValue(std::string_view key, const std::string& defaultValue,
                                        bool allowEmptyString) const {
    const TConfigEntry* entry = find(key);
    if (!entry) return defaultValue;
    // Without allowEmptyString, an empty value or one of only blanks and control bytes gives the
    // default.
    if (!allowEmptyString && std::all_of(entry->value.begin(), entry->value.end(), isBlankOrControl))
        return defaultValue;
    return entry->value;
}

// ---- profile lines --------------------------------------------------------------

void TConfigList::readFromString(const std::string& value) {
    // A non-empty line gives one entry per "|"-separated part, so a trailing "|" adds an entry
    // with an empty key.
    if (value.empty()) return;
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t bar = value.find('|', start);
        parts.push_back(value.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    // First value of every key (ignoring case) among the parts with "="; a "|" inside
    // a value travels as "&#124;".
    std::unordered_map<std::string, std::string> firstValue;
    for (const std::string& part : parts) {
        size_t eq = part.find('=');
        if (eq == std::string::npos) continue;
        std::string text = part.substr(eq + 1);
        for (size_t pos = text.find("&#124;"); pos != std::string::npos; pos = text.find("&#124;", pos + 1))
            text.replace(pos, 6, "|");
        // emplace keeps the first value seen, so for "a=1|A=3" both appended keys read "1".
        firstValue.emplace(lowerAscii(part.substr(0, eq)), std::move(text));
    }
    for (const std::string& part : parts) {
        // A part without "=" is wholly the key and takes the first value given for that key
        // elsewhere in the line, or an empty one.
        std::string key = part.substr(0, part.find('='));
        auto it = firstValue.find(lowerAscii(key));
        append(std::move(key), it == firstValue.end() ? std::string() : it->second);
    }
}

// ---- files --------------------------------------------------------------------------

namespace {

// Why a loaded document is no settings file; empty when it is one.
std::string otherKindOf(const TXMLUtils& xml) {
    const TMyXMLNode& root = *xml.documentElement;
    // The root name is compared ignoring case; a root holding exercise or training data marks
    // another kind of file.
    if (lowerAscii(root.getName()) != "pedalzon") return "its root element is " + root.getName();
    for (const char* other : {"PedalzonExercise", "PedalzonTraining"})
        if (root.hasNode(other)) return std::string("it holds ") + other;
    return {};
}

// Loads a settings document; raises EXMLLoadError for a file that does not
// load or, with `ownKind`, holds a document of another kind.
void loadSettingsDocument(TXMLUtils& xml, const std::string& path, bool ownKind) {
    // Loading into a local document leaves xml unchanged when loading or the kind check throws.
    TXMLUtils loaded;
    loaded.loadFromFile(path);
    if (const std::string other = ownKind ? otherKindOf(loaded) : std::string(); !other.empty())
        throw EXMLLoadError(path + " is no settings file (" + other + ")");
    xml = std::move(loaded);
}

// Moves a damaged file to its kept name; the kept name, or empty when it could
// not be moved (logged).
std::string moveAside(const std::string& path) {
    const std::string kept = TConfigList::keptName(path);
    std::error_code ec;
    std::filesystem::rename(path, kept, ec);
    if (ec) {
        mlog::error("Can´t keep " + path + " as " + kept + ": " + ec.message());
        return {};
    }
    return kept;
}

}  // namespace

std::string TConfigList::keptName(const std::string& filename) {
    std::string name = filename + ".crash";
    // Tries ".crash", then ".crash2", ".crash3" and so on, stopping at the first name that does
    // not exist or after ".crash9999".
    for (int n = 2; std::filesystem::exists(name) && n < 10000; ++n) name = filename + ".crash" + std::to_string(n);
    return name;
}

// Passing repair turns on the kind check and receives what was done; entries are appended, as the
// list is not cleared first.
void TConfigList::read(const std::string& filename, Repair* repair) {
    Repair done;
    const bool repairing = repair != nullptr;
    TXMLUtils xml;
    try {
        loadSettingsDocument(xml, filename, repairing);
    } catch (const EXMLLoadError& e) {
        // Every load failure lands here; damaged is set only when the file exists, so a missing
        // file with a good backup is still restored.
        const bool present = fileExists(filename);
        if (present) done.damaged = filename;
        const std::string backup = filename + ".bak";
        std::string backupError;
        bool backupLoads = false;
        if (fileExists(backup)) {
            try {
                loadSettingsDocument(xml, backup, repairing);
                backupLoads = true;
            } catch (const EXMLLoadError& eb) {
                backupError = eb.what();
            }
        }
        // With a loadable backup, xml now holds the backup's document, whose entries are read
        // below even if copying fails; the damaged file is copied, not moved, to its kept name
        // before the backup is copied over it.
        if (backupLoads) {
            mlog::error("Restore " + filename + " from backup: " + e.what());
            try {
                if (present) {
                    done.keptAs = keptName(filename);
                    copyFile(filename, done.keptAs);
                }
                copyFile(backup, filename);
                done.restoredFromBackup = true;
            } catch (const std::exception& ec) {
                mlog::error(std::string("Can´t restore backup: ") + ec.what());
            }
        } else {
            // Nothing to restore from: when repairing, the damaged files go aside, so
            // that no save writes over them, and the caller starts without them.
            if (repairing && present) {
                done.keptAs = moveAside(filename);
                if (!done.keptAs.empty()) mlog::error("Damaged " + filename + " kept as " + done.keptAs);
            }
            if (repairing && !backupError.empty()) {
                done.backupKeptAs = moveAside(backup);
                if (!done.backupKeptAs.empty()) mlog::error("Damaged " + backup + " kept as " + done.backupKeptAs);
            }
            if (repair) *repair = done;
            // The message joins both load errors when the backup failed too; repair was filled in
            // just before.
            throw EConfigFileError(backupError.empty() ? std::string(e.what())
                                                       : std::string(e.what()) + "; " + backupError);
        }
    }
    if (repair) *repair = done;
    std::vector<std::pair<std::string, std::string>> entries;
    collectEntries(xml, entries);
    entries_.reserve(entries_.size() + entries.size());
    for (auto& [key, value] : entries) append(std::move(key), std::move(value));
}

std::vector<std::string> TConfigList::buildLines(TConfigFileSection* deviceList,
                                                 TConfigFileSection* riderList,
                                                 const TFormatSettings& myFormatSettings) const {
    std::vector<std::string> lines;
    lines.reserve(entries_.size() + 8);
    lines.emplace_back("<?xml version=\"1.0\" ?>");
    lines.emplace_back("<Pedalzon>");
    lines.emplace_back("  <PedalzonConfig>");
    // Every entry is written, duplicates included, in insertion order, so reading the file back
    // restores the same list.
    for (const auto& entry : entries_)
        lines.push_back("    <ConfigEntry key=\"" + attributeText(entry->key) + "\" value=\"" +
                        attributeText(entry->value) + "\"/>");
    lines.emplace_back("  </PedalzonConfig>");
    if (deviceList) deviceList->save(lines, myFormatSettings);
    if (riderList) riderList->save(lines, myFormatSettings);
    lines.emplace_back("</Pedalzon>");
    return lines;
}

void TConfigList::checkWritableOver(const std::string& filename) {
    if (!fileExists(filename)) return;
    TXMLUtils xml;
    try {
        xml.loadFromFile(filename);
    } catch (const EXMLLoadError&) {
        return;  // too damaged to load: the backup rules repair it
    }
    // A loadable file of another kind throws here, which stops saveAs before it backs up or
    // replaces anything.
    if (const std::string other = otherKindOf(xml); !other.empty())
        throw EConfigFileError(filename + " is no settings file (" + other + "), not written");
}

void TConfigList::saveAs(const std::string& filename, TConfigFileSection* deviceList,
                         TConfigFileSection* riderList, const TFormatSettings& myFormatSettings) const {
    mlog::info("Save Config: " + filename);
    std::vector<std::string> lines = buildLines(deviceList, riderList, myFormatSettings);
    // The text starts with a UTF-8 byte order mark and every line ends in CR LF; size counts both,
    // so the string is allocated once.
    std::string data = "\xEF\xBB\xBF";
    size_t size = data.size();
    for (const auto& line : lines) size += line.size() + 2;
    data.reserve(size);
    for (const auto& line : lines) {
        data += line;
        data += "\r\n";
    }
    if (fileExists(filename)) {
        checkWritableOver(filename);
        // The previous file becomes ".bak" before it is replaced, and that copy is the one read
        // falls back on when the file later fails to load.
        copyFile(filename, filename + ".bak");
    }
    replaceFile(filename, data);
}
