// Reads the input as a workout file, then takes every workout read through
// what the library does with it: load figures from the stored structure, the
// ride order, the structure text, the durations and the queries. A workout the
// editor stores must read back with the same name, legs and duration.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "fuzz/FuzzFile.h"
#include "model/Exercises.h"

namespace {

// The legs a workout expands to, counted without building the ride order.
std::int64_t expandedLegs(const TExercise& ex) {
    std::int64_t legs = 0;
    for (const TSequence* seq : ex.sequenceList)
        legs += static_cast<std::int64_t>(seq->legList.count()) * (seq->loops > 1 ? seq->loops : 1);
    return legs;
}

// Ride orders longer than a week of one-second legs are left to the reader's
// own limit; until it has one they are not built here.
constexpr std::int64_t kMaxRideOrder = 7 * 24 * 3600;

// Stores the workout alone in a new file and reads it back.
void storeAndReadBack(TExercise& ex) {
    if (ex.incomplete) return;
    const std::string name = ex.name;
    const std::int32_t legs = ex.getLegCount();
    const std::int32_t duration = ex.getDuration();
    ex.filename = fuzz::TempFolder::path() + "stored.pdzx";
    ex.nrInFile = 0;
    ex.saveAs("", "", "", "");
    TExerciseList again(true);
    again.read(ex.filename, "en", "", "", "", "", "All");
    if (again.count() != 1 || again[0]->name != name || again[0]->getLegCount() != legs ||
        again[0]->getDuration() != duration) {
        std::fprintf(stderr, "stored [%s] with %d legs, %d s; read back %d workouts\n", name.c_str(), legs,
                     duration, again.count());
        if (again.count() > 0)
            std::fprintf(stderr, "first [%s] with %d legs, %d s\n", again[0]->name.c_str(),
                         again[0]->getLegCount(), again[0]->getDuration());
        std::abort();
    }
    std::remove(ex.filename.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::clearFolder();
    const std::string file = fuzz::writeInput(data, size, "workout.pdzx");
    TExerciseList list(true);
    try {
        list.read(file, "en", "", "", "", "", "All");
    } catch (const std::exception&) {
        // The workouts read before the failure stay in the list.
    }
    list.workGroup(fuzz::TempFolder::path());
    for (TExercise* ex : list) {
        ex->calcNP(200);
        ex->calcTSS(200);
        ex->getDurationExt();
        ex->getLegCount();
        ex->isEmpty();
        ex->containsLoops();
        ex->containsGPXParts();
        ex->containsTargetDistance();
        ex->hasRPMInfos();
        ex->getMaxRPM();
        ex->getMaxLevelRatio();
        ex->getMaxWatt(200, 220, 210);
        ex->getMaxBPM(180);
        ex->getMaxLegCommentRows();
        ex->autoSetExerciseType();
        if (expandedLegs(*ex) > kMaxRideOrder) continue;
        ex->getDuration();
        ex->getAllLegsReverse();
        ex->setWorkoutStruct();
        ex->calcNP(250);
        ex->calcTSS(250);
        ex->isK3possible();
        ex->toDebugString();
        storeAndReadBack(*ex);
    }
    return 0;
}
