// Hands the input to every workout reader: as ZWO lines and as the JSON text of
// each platform form. A reader either reads legs or fails; it never reads past
// the text, loops or leaves a workout without legs behind a success.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzLines.h"
#include "fuzz/FuzzWorkout.h"
#include "model/Exercises.h"
#include "model/WorkoutReaders.h"

namespace {

void check(const TExercise& e, const TWorkoutReadResult& r) {
    if (r.result == 0 && e.getLegCount() == 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool run = size > 0 && (data[0] & 1);
    TWorkoutReadContext context;
    context.myExerciseDirectory = "/data/my/";
    context.sportType = run ? "Run" : "Road";
    context.now = 45000;

    const std::vector<std::string> lines = fuzz::lines(data, size);
    {
        TExercise e;
        TZwoReadOptions options;
        options.flattenWarmupCooldown = run;
        check(e, importZwoWorkout(e, "", lines, options, context));
    }
    using Reader = TWorkoutReadResult (*)(TExercise&, const std::string&, const std::string&, const TRider*,
                                          const TWorkoutReadContext&);
    for (Reader reader : {importGarminJson, importFinalSurgeJson, importHumangoJson, importXertJson,
                          importTrainerDayJson}) {
        TExercise e;
        check(e, reader(e, "/data/my/w.pdzx", text, &fuzz::rider(run), context));
    }
    return 0;
}
