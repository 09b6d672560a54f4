// Hands the input to every workout reader: as ZWO lines and as the JSON text of
// each platform form. A reader either reads legs or fails; it never reads past
// the text, loops or leaves a workout without legs behind a success.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderDetails.h"
#include "model/WorkoutReaders.h"

namespace {

void check(const TExercise& e, const TWorkoutReadResult& r) {
    if (r.result == 0 && e.getLegCount() == 0) std::abort();
}

TRider& rider(bool run) {
    static TRider riders[2];
    TRider& r = riders[run ? 1 : 0];
    if (!r.riderDetailsList) {
        r.riderDetailsList = std::make_unique<TRiderDetailsList>();
        auto* d = new TRiderDetails();
        d->ftp = 250;
        d->maxBPM = 185;
        d->weight = 750;
        d->height = 1800;
        r.riderDetailsList->add(d);
        r.typeStr = run ? "Run" : "Road";
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool run = size > 0 && (data[0] & 1);
    TWorkoutReadContext context;
    context.myExerciseDirectory = "/data/my/";
    context.sportType = run ? "Run" : "Road";
    context.now = 45000;

    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t pos = text.find('\n'); pos != std::string::npos; pos = text.find('\n', start)) {
        lines.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    lines.push_back(text.substr(start));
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
        check(e, reader(e, "/data/my/w.pdzx", text, &rider(run), context));
    }
    return 0;
}
