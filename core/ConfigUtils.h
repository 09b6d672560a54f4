#pragma once
// The settings store: an ordered list of key/value texts with typed getters and
// setters, read from and written to the program's settings files.
//
// Values are held as plain text; saveAs escapes keys and values as it writes
// them, so no value can break the file. Keys are compared exactly; every lookup
// takes the first entry with the key.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"

class TConfigEntry {
public:
    TConfigEntry(std::string pkey, std::string pvalue) : key(std::move(pkey)), value(std::move(pvalue)) {}

    const std::string key;
    std::string value;
};

// A section that a settings file carries after its configuration section (the
// device list, the rider list): appends its own lines to the file's line list.
class TConfigFileSection {
public:
    virtual ~TConfigFileSection() = default;
    virtual void save(std::vector<std::string>& myFile, const TFormatSettings& myFormatSettings) = 0;
};

// A settings file that cannot be loaded (missing, unreadable, not well-formed),
// or a write that failed.
class EConfigFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TConfigList {
public:
    TConfigList() = default;
    TConfigList(const TConfigList&) = delete;
    TConfigList& operator=(const TConfigList&) = delete;
    TConfigList(TConfigList&&) = default;
    TConfigList& operator=(TConfigList&&) = default;

    // The entries in list order.
    int count() const { return static_cast<int>(entries_.size()); }
    TConfigEntry* items(int index) const { return entries_.at(static_cast<size_t>(index)).get(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    void clear();

    // The first entry with exactly this key; with createNotExisting a new entry
    // with an empty value is appended when none exists. Else none.
    TConfigEntry* getEntry(std::string_view key, bool createNotExisting = false);

    void storeIntValue(std::string_view key, std::int32_t value);
    // Written with "." as decimal separator, up to 15 significant digits.
    void storeFloatValue(std::string_view key, double value);
    void storeBooleanValue(std::string_view key, bool value);
    // Decodes an escaped text first, so an escaped and a plain text store the same.
    void storeStringValue(std::string_view key, const std::string& value);
    void deleteValue(std::string_view key);

    // The default when no entry has the key; else the value converted, a text that
    // does not convert raising a conversion error.
    std::int32_t getIntValue(std::string_view key, std::int32_t defaultValue) const;
    std::int64_t getInt64Value(std::string_view key, std::int64_t defaultValue) const;
    // Reads "." or "," as decimal separator.
    double getFloatValue(std::string_view key, double defaultValue) const;
    // True for "1" and "true" in any letter case; the default only for a missing key.
    bool getBooleanValue(std::string_view key, bool defaultValue) const;
    // The value of the first entry whose key starts with `key` when the rest of
    // that key is digits only, else the default.
    std::int32_t getIntValueX(std::string_view key, std::int32_t defaultValue) const;
    // The zero date for an empty value.
    TDateTime getDateValue(std::string_view key, TDateTime defaultValue,
                           const TFormatSettings& myFormatSettings) const;
    TDateTime getDatetimeValue(std::string_view key, TDateTime defaultValue,
                               const TFormatSettings& myFormatSettings) const;
    // The default also for a blank value unless allowEmptyString.
    std::string getStringValue(std::string_view key, const std::string& defaultValue,
                               bool allowEmptyString = false) const;

    // Appends the items of a "|"-separated line of key=value items.
    void readFromString(const std::string& value);

    // What a read did with a damaged file (one that does not load or holds a
    // document of another kind).
    struct Repair {
        std::string damaged;           // the damaged file; empty when none was
        std::string keptAs;            // where it is kept, under a name no save writes
        bool restoredFromBackup = false;
        std::string backupKeptAs;      // a damaged ".bak", kept the same way
    };

    // Appends the entries of a settings file. A file that does not load is
    // replaced by its ".bak" when that loads (a missing file too), the damaged
    // file kept under a name no save overwrites (keptName); otherwise the read
    // raises EConfigFileError and leaves the list unchanged. With `repair` (the
    // program's own files at start) a document of another kind counts as damaged
    // as well, a damaged file without a usable backup is moved to its kept name,
    // and `repair` tells what was done; without, such files stay where they are.
    void read(const std::string& filename, Repair* repair = nullptr);

    // A free name beside `filename` for a damaged copy: ".crash", else ".crash2",
    // ".crash3" ...
    static std::string keptName(const std::string& filename);

    // Writes the list, then the sections given, as a settings file; an existing
    // file is copied to ".bak" first. Raises EConfigFileError on failure.
    void saveAs(const std::string& filename, TConfigFileSection* deviceList, TConfigFileSection* riderList,
                const TFormatSettings& myFormatSettings) const;

    // Raises EConfigFileError when `filename` is a well-formed document of
    // another kind (a course, an activity, a workout or a ride), which saveAs
    // does not write over; a missing or damaged file passes.
    static void checkWritableOver(const std::string& filename);

    // The lines saveAs writes (without line ends).
    std::vector<std::string> buildLines(TConfigFileSection* deviceList, TConfigFileSection* riderList,
                                        const TFormatSettings& myFormatSettings) const;

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    const TConfigEntry* find(std::string_view key) const;
    TConfigEntry* append(std::string key, std::string value);

    std::vector<std::unique_ptr<TConfigEntry>> entries_;
    // Entries of each key in list order; the front one is the first match.
    std::unordered_map<std::string, std::vector<TConfigEntry*>, KeyHash, std::equal_to<>> index_;
};
