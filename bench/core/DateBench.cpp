/*
 * Times the date and time helpers used for file text and log stamps: formatting a time stamp, a
 * full date and time, a Zulu time, and parsing a date-time back. All but the Zulu case share one
 * file format settings object, and each formatting loop moves its value on every round so that no
 * two consecutive rounds format the same instant.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/FormatSettings.h"
#include "core/StringUtilsDate.h"

namespace {

// Built on first use and then kept, so the timed loops measure formatting only and not the
// building of the settings.
const TFormatSettings& fileSettings() {
    static const TFormatSettings fs = core::fileFormatSettings();
    return fs;
}

// The log's time stamp: "hh:mm:ss.zzz" of a changing time.
void BM_FormatTimeStamp(benchmark::State& state) {
    const TFormatSettings& fs = fileSettings();
    TDateTime value = core::encodeDateTime(2024, 5, 1, 6, 30, 0, 250);
    // One kMSecsPerDay-th of a day, times 7: each round moves the value 7 ms on, so the seconds
    // and milliseconds fields change.
    const double step = 1.0 / core::kMSecsPerDay * 7.0;
    for (auto _ : state) {
        std::string text = core::formatDateTime("hh:mm:ss.zzz", value, fs);
        benchmark::DoNotOptimize(text);
        value += step;
    }
}
BENCHMARK(BM_FormatTimeStamp);

void BM_FormatDateAndTime(benchmark::State& state) {
    const TFormatSettings& fs = fileSettings();
    TDateTime value = core::encodeDateTime(2024, 5, 1, 6, 30, 0, 250);
    for (auto _ : state) {
        std::string text = TStringUtils::myDatetimeToStr(value, fs);
        benchmark::DoNotOptimize(text);
        // 0.37 of a day per round moves both the date and the time of day, so over the rounds most
        // fields of the text change.
        value += 0.37;
    }
}
BENCHMARK(BM_FormatDateAndTime);

void BM_ZuluTime(benchmark::State& state) {
    TDateTime value = core::encodeDateTime(2024, 5, 1, 6, 30, 0, 250);
    for (auto _ : state) {
        std::string text = TStringUtils::getZuluTime(value, true);
        benchmark::DoNotOptimize(text);
        // A thousandth of a day per round, a little under 90 s.
        value += 0.001;
    }
}
BENCHMARK(BM_ZuluTime);

void BM_ReadDateTime(benchmark::State& state) {
    const TFormatSettings& fs = fileSettings();
    const std::string text = "2024-05-01 06:30:00.250";
    for (auto _ : state) {
        // Reset each round, so a parse that fails leaves a known value rather than the previous
        // round's result.
        TDateTime value = 0;
        // Both the success flag and the parsed value are kept alive, so the parse itself cannot be
        // optimised away.
        benchmark::DoNotOptimize(core::tryStrToDateTime(text, fs, value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ReadDateTime);

}  // namespace
