// Reads the input as a settings file, takes its entries through the typed
// getters, and checks that the file the list writes reads back to the same
// entries. The input is also read as a profile line of "|"-separated items.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/ConfigUtils.h"
#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "fuzz/FuzzFile.h"

namespace {

// Entries taken through the typed getters per list: each getter that refuses
// a value throws, and a few hundred throws would make up most of a run.
constexpr int kMaxTypedReads = 16;

void readTyped(const TConfigList& list, const std::string& key, const TFormatSettings& fs) {
    try {
        list.getIntValue(key, 0);
    } catch (const EConvertError&) {
    }
    try {
        list.getInt64Value(key, 0);
    } catch (const EConvertError&) {
    }
    try {
        list.getFloatValue(key, 0);
    } catch (const EConvertError&) {
    }
    try {
        list.getDateValue(key, 0, fs);
    } catch (const EConvertError&) {
    }
    try {
        list.getDatetimeValue(key, 0, fs);
    } catch (const EConvertError&) {
    }
    try {
        list.getIntValueX(key.substr(0, key.size() / 2), 0);
    } catch (const EConvertError&) {
    }
    list.getBooleanValue(key, false);
    list.getStringValue(key, "", false);
}

void readTypedAll(const TConfigList& list, const TFormatSettings& fs) {
    int read = 0;
    for (const auto& entry : list) {
        if (++read > kMaxTypedReads) break;
        readTyped(list, entry->key, fs);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TFormatSettings fs = core::fileFormatSettings();
    {
        TConfigList line;
        line.readFromString(std::string(reinterpret_cast<const char*>(data), size));
        readTypedAll(line, fs);
    }

    fuzz::clearFolder();
    const std::string file = fuzz::writeInput(data, size, "settings.pdzc");
    TConfigList list;
    try {
        list.read(file);
    } catch (const EConfigFileError&) {
        return 0;
    }
    readTypedAll(list, fs);

    // What the list writes reads back unchanged.
    const std::string copy = fuzz::TempFolder::path() + "copy.pdzc";
    list.saveAs(copy, nullptr, nullptr, fs);
    TConfigList again;
    again.read(copy);
    if (again.count() != list.count()) {
        std::fprintf(stderr, "written %d entries, read back %d\n", list.count(), again.count());
        std::abort();
    }
    for (int i = 0; i < list.count(); ++i) {
        const TConfigEntry* a = list.items(i);
        const TConfigEntry* b = again.items(i);
        if (a->key != b->key || a->value != b->value) {
            std::fprintf(stderr, "entry %d written as [%s]=[%s], read back as [%s]=[%s]\n", i, a->key.c_str(),
                         a->value.c_str(), b->key.c_str(), b->value.c_str());
            std::abort();
        }
    }
    return 0;
}
