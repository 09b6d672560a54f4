// Ranking and cutting a Xert workout library of 1000 workouts (scores spread, some unscored,
// a few selected) to the 50 the downloads grid shows. Asked: under 20 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "online/downloads/PlannedWorkoutList.h"

namespace {

std::string bigLibrary() {
    std::string out = R"({"success":true,"workouts":[)";
    for (int i = 0; i < 1000; ++i) {
        if (i) out += ",";
        const std::string n = std::to_string(i);
        // Every 13th workout (i = 0, 13, ..., 988, so 77 of them) has no advisorScore; the rest
        // get (i * 7919) % 997 plus ".4", e.g. i = 1 gives 940.4, which scatters scores between 0
        // and 996.
        const std::string score = i % 13 == 0 ? "" : R"("advisorScore":)" + std::to_string((i * 7919) % 997) + ".4,";
        // Every 97th workout, 11 in all from i = 0 to 970, is marked selected; i = 0 is both
        // selected and unscored.
        out += R"({"_id":"id)" + n + R"(","path":"workout-)" + n + R"(","name":"Workout )" + n +
               R"(","focus":"Endurance","workout":"SMART","rating":"Moderate","adu":3600,)"
               R"("description":"Two long \"steady\" blocks at tempo with short recoveries in between",)" +
               (i % 97 == 0 ? std::string(R"("selected":true,)") : std::string()) + score +
               R"("updated_at":"2024-05-01T07:00:00Z"})";
    }
    return out + "]}";
}

void BM_XertRankAndCut1000(benchmark::State& state) {
    const std::string answer = bigLibrary();
    for (auto _ : state) {
        // Ranking and cutting happen while the list is built, so each iteration times parse,
        // ranking and cut together.
        online::downloads::TTrainingPeaksExerciseList list(answer, online::downloads::kFormatXert);
        benchmark::DoNotOptimize(list.items.data());
        // Exactly 50 items must remain, or the run reports an error.
        if (list.size() != 50 || list.hasError) state.SkipWithError("library not ranked and cut");
    }
    state.counters["bytes"] = static_cast<double>(answer.size());
}
BENCHMARK(BM_XertRankAndCut1000)->Unit(benchmark::kMillisecond);

}  // namespace
