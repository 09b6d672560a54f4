// Importing a large Garmin-style workout JSON: 10,000 steps (plain steps and
// repeats of two steps) in about 2 MB of text, read into one workout. The
// figure to keep: one import well under 100 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderDetails.h"
#include "model/WorkoutReaders.h"

namespace {

// The number of steps written, and also the leg count the import must produce.
constexpr int kSteps = 10000;

std::string step(int i) {
    // Power runs from 100 to 349 W and durationValue from 30 to 329, so the steps differ from one
    // another.
    const int watts = 100 + (i * 37) % 250;
    return R"({"type": "WorkoutStep", "intensity": "ACTIVE", "description": "Step )" + std::to_string(i) +
           R"( steady", "durationType": "TIME", "durationValue": )" +
           std::to_string(30 + i % 300) + R"(, "extraValueCadence": 90, "targetType": "POWER", "targetValue": )" +
           std::to_string(watts) + R"(, "targetValueType": "WATT"})";
}

// In each run of ten step numbers, numbers 5 and 6 go into one repeat block and the rest are plain
// steps. Since a repeat only starts when written % 10 == 5, the last one holds 9995 and 9996, and
// exactly kSteps steps are written.
std::string makeJson() {
    std::string json = R"({"workoutName": "Big workout", "description": "Generated for the benchmark", "steps": [)";
    int written = 0;
    bool first = true;
    while (written < kSteps) {
        // Commas go between the top-level items only; the two steps inside a repeat get their own
        // comma.
        if (!first) json += ",";
        first = false;
        if (written % 10 == 5) {
            json += R"({"type": "WorkoutRepeatStep", "repeatType": "REPEAT_UNTIL_STEPS_CMPLT", "repeatValue": 3, "steps": [)" +
                    step(written) + "," + step(written + 1) + "]}";
            written += 2;
        } else {
            json += step(written);
            ++written;
        }
    }
    return json + "]}";
}

void BM_ImportGarminJson10000Steps(benchmark::State& state) {
    // The text is built once, outside the timing, and reused by every iteration.
    const std::string json = makeJson();
    TRider rider;
    rider.riderDetailsList = std::make_unique<TRiderDetailsList>();
    // The rider's details list owns the added entry.
    auto* details = new TRiderDetails();
    details->ftp = 250;
    details->maxBPM = 185;
    details->weight = 750;
    details->height = 1800;
    rider.riderDetailsList->add(details);
    rider.typeStr = "Road";
    TWorkoutReadContext context;
    context.myExerciseDirectory = "/data/myExercises/";
    context.sportType = "Road";
    for (auto _ : state) {
        TExercise exercise;
        const TWorkoutReadResult result =
            importGarminJson(exercise, "/data/myExercises/big.pdzx", json, &rider, context);
        // The check expects one leg per step written, so the repeatValue of 3 must not multiply
        // the legs.
        if (result.result != 0 || exercise.getLegCount() != kSteps) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(exercise.sequenceList.count());
    }
    state.counters["bytes"] = static_cast<double>(json.size());
    // Throughput is reported as the bytes of JSON read over all iterations.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(json.size()));
}
BENCHMARK(BM_ImportGarminJson10000Steps)->Unit(benchmark::kMillisecond);

}  // namespace
