// Reads the input as the crash journal of a ride, rebuilds the ride from it as
// the program does after a crash, resumes it (writing on in the journal),
// stops and stores it, and computes the statistics of the ride.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FileUtils.h"
#include "core/FormatSettings.h"
#include "fuzz/FuzzFile.h"
#include "fuzz/RideStats.h"
#include "fuzz/RideStore.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"
#include "ride/WorkoutInfo.h"

namespace {

std::unique_ptr<TWorkoutInfo> position(const TWorkoutInfo& at) { return std::make_unique<TWorkoutInfo>(at); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static core::FakeClock clock;
    clock.set(45000.5);
    fuzz::clearFolder();
    const std::string journal = fuzz::writeInput(data, size, "rider.pdzt.tmp");
    const std::vector<std::string> lines = TFileUtils::readFileUTF8(journal);

    const TFormatSettings fs = core::fileFormatSettings();
    TTraining ride("rider", "Rider", "", "", "", "", "Workout", 190, 250, 750, 180, nullptr, true, nullptr);
    ride.myFormatSettings = fs;
    ride.exerciseDoneList = std::make_unique<TDoubleList>();
    TWorkoutInfo info;
    TIntegerList firstTimes;
    std::vector<std::string> startTimes;
    TTrainingGPXValueListList parts("parts", true);
    std::string lastGpxInfo;
    try {
        ride.initTrainingFromCrashFile(lines, fs, info, firstTimes, startTimes, parts, lastGpxInfo, 1,
                                       journal);
        if (!lastGpxInfo.empty() && parts.count() > 0) parts.last()->setValuesFromString(lastGpxInfo, fs);
    } catch (const std::exception&) {
        // A journal that cannot be read is reported; the ride is not resumed.
        return 0;
    }
    clock.advanceMs(1000);
    ride.addEmptyLineCrashFile();
    ride.resume(position(info), ride.isCrashed);
    clock.advanceMs(1000);
    ride.combineValues(true, 0);
    ride.appendToCrashFile(&info);
    ride.stop(position(info));
    fuzz::rideStatistics(ride);
    fuzz::storeAndReadBack(ride);
    return 0;
}
