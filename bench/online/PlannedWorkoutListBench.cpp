// Reading a planned-workout list of the TrainingPeaks format: 1000 entries, about 2 MB (long
// descriptions with escaped quotes), as one answer. Asked: under 50 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "online/downloads/PlannedWorkoutList.h"

namespace {

std::string bigList() {
    // The sentence is appended until the text reaches at least 1900 characters, so each entry
    // carries a description of about 1.9 KB whose backslash-escaped quotes the reader must
    // unescape.
    std::string description;
    while (description.size() < 1900) description += "Hold \\\"steady\\\" at 90 percent of FTP. ";
    std::string out = "[";
    for (int i = 0; i < 1000; ++i) {
        // A comma goes only between entries, so the array stays well-formed whatever the count.
        if (i) out += ",";
        out += R"({"Id":)" + std::to_string(7000 + i) + R"(,"AthleteId":42,"Title":"Workout )" + std::to_string(i) +
               R"(","WorkoutType":"Bike","Description":")" + description +
               R"(","WorkoutDay":"2025-03-12T00:00:00","Completed":false,"TotalTimePlanned":1.5,)"
               R"("LastModifiedDate":"2025-03-01T10:20:30.123"})";
    }
    return out + "]";
}

void BM_TrainingPeaksList1000(benchmark::State& state) {
    // Built once outside the timed loop, so the timing covers only reading the list.
    const std::string answer = bigList();
    for (auto _ : state) {
        online::downloads::TTrainingPeaksExerciseList list(answer, online::downloads::kFormatTrainingPeaks);
        benchmark::DoNotOptimize(list.items.data());
        // A short or failed read marks the run as an error instead of reporting a time for a
        // partial list.
        if (list.size() != 1000 || list.hasError) state.SkipWithError("list not read whole");
    }
    // Throughput is the iteration count times the answer's size, which the bytes counter also
    // reports.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
    state.counters["bytes"] = static_cast<double>(answer.size());
}
BENCHMARK(BM_TrainingPeaksList1000)->Unit(benchmark::kMillisecond);

}  // namespace
