// Settings store: reading a 2000-entry settings file and looking keys up in a
// 2000-entry list.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/ConfigUtils.h"
#include "core/FormatSettings.h"

namespace {

constexpr int kEntries = 2000;

std::string keyOf(int i) { return "SettingNumber" + std::to_string(i); }

void fill(TConfigList& list) {
    for (int i = 0; i < kEntries; ++i) {
        if (i % 4 == 0)
            list.storeStringValue(keyOf(i), "Text value & more " + std::to_string(i));
        else
            list.storeIntValue(keyOf(i), i * 7);
    }
}

std::string settingsFile() {
    static const std::string path = [] {
        std::string p =
            (std::filesystem::temp_directory_path() / ("pdz_bench_" + std::to_string(::getpid()) + ".pdzc"))
                .string();
        TConfigList list;
        fill(list);
        list.saveAs(p, nullptr, nullptr, core::fileFormatSettings());
        return p;
    }();
    return path;
}

void BM_ReadSettingsFile2000(benchmark::State& state) {
    const std::string file = settingsFile();
    for (auto _ : state) {
        TConfigList list;
        list.read(file);
        benchmark::DoNotOptimize(list.count());
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_ReadSettingsFile2000)->Unit(benchmark::kMillisecond);

void BM_SaveSettingsFile2000(benchmark::State& state) {
    TConfigList list;
    fill(list);
    const std::string file = settingsFile() + ".save";
    for (auto _ : state) list.saveAs(file, nullptr, nullptr, core::fileFormatSettings());
    std::filesystem::remove(file);
    std::filesystem::remove(file + ".bak");
}
BENCHMARK(BM_SaveSettingsFile2000)->Unit(benchmark::kMillisecond);

// Keys spread over the whole list, the last ones included; a second entry with
// the same key follows each looked-up key, so the first match has to be found.
void BM_GetIntValue2000(benchmark::State& state) {
    TConfigList list;
    for (int i = 0; i < kEntries; ++i) list.storeIntValue(keyOf(i), i);
    for (int i = 0; i < kEntries; i += 100) list.readFromString(keyOf(i + 1) + "=-1");
    std::vector<std::string> keys;
    for (int i = 1; i < kEntries; i += 37) keys.push_back(keyOf(i));
    keys.push_back(keyOf(kEntries - 1));
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.getIntValue(keys[k], 0));
        if (++k == keys.size()) k = 0;
    }
}
BENCHMARK(BM_GetIntValue2000);

// The same with a string literal key, as callers write it.
void BM_GetIntValueLiteral2000(benchmark::State& state) {
    TConfigList list;
    for (int i = 0; i < kEntries; ++i) list.storeIntValue(keyOf(i), i);
    for (auto _ : state) benchmark::DoNotOptimize(list.getIntValue("SettingNumber1999", 0));
}
BENCHMARK(BM_GetIntValueLiteral2000);

void BM_Cleanup(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
    std::filesystem::remove(settingsFile());
}
BENCHMARK(BM_Cleanup)->Iterations(1);

}  // namespace
