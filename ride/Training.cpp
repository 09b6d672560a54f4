/*
 * Builds, copies and wires the parts of a ride. Each lap owns its value list, and the ride holds a
 * lap list whose `currentLap` points at one of its elements, plus power stores, zone counters and
 * the list of ridden workout stretches. The live-ride constructor takes its defaults from the
 * rider and the exercise, opens the first lap at ride time 0 and fills the zone lists; the file
 * constructor leaves most state for a reader. Both `deepCopy` methods build an independent copy
 * while holding the source's locks. The device accessors read and replace the shared sensor
 * pointers under the ride's lock.
 */
#include "ride/Training.h"

#include <utility>

#include "model/Exercises.h"
#include "model/Rider.h"
#include "ride/BestPowerWindows.h"

// ---- TLap -------------------------------------------------------------------

TLap::TLap(std::int32_t lastDistanceCheck, std::int64_t trainingDuration) {
    // `deepCopy` passes -1 here, so a copied lap keeps -1 as its start and in the list's
    // `lapStarted`.
    started = trainingDuration;
    trainingValueList = std::make_unique<TTrainingValueList>(lastDistanceCheck, true);
    // The list keeps the start as a 32-bit millisecond value.
    trainingValueList->lapStarted = static_cast<std::int32_t>(trainingDuration);
    // Merging of samples begins at the list's first entry.
    trainingValueList->nextToCombineIndex = 0;
}

TLap::~TLap() = default;

std::unique_ptr<TLap> TLap::deepCopy() const {
    // A lap without a value list gives a copy whose distance bookkeeping starts at 0.
    const std::int32_t distanceStart = trainingValueList ? trainingValueList->millisecondsDistanceStart : 0;
    auto copy = std::make_unique<TLap>(distanceStart, -1);
    copy->durationNetto = durationNetto;
    copy->durationBrutto = durationBrutto;
    copy->speedDuration = speedDuration;
    copy->bpm = bpm;
    copy->watt = watt;
    copy->wattEnd = wattEnd;
    copy->rpm = rpm;
    copy->bpmCount = bpmCount;
    copy->wattCount = wattCount;
    copy->rpmCount = rpmCount;
    copy->balance = balance;
    copy->balanceCount = balanceCount;
    copy->core = core;
    copy->coreCount = coreCount;
    copy->coreHSI = coreHSI;
    copy->coreHSICount = coreHSICount;
    copy->smo2 = smo2;
    copy->smo2Count = smo2Count;
    copy->climb = climb;
    copy->climbCount = climbCount;
    copy->targetBPM = targetBPM;
    copy->targetWatt = targetWatt;
    copy->targetResistance = targetResistance;
    copy->targetWattRamp = targetWattRamp;
    copy->targetWattAverage = targetWattAverage;
    copy->targetRPM = targetRPM;
    copy->lapBPM = lapBPM;
    copy->lapWatt = lapWatt;
    copy->lapRPM = lapRPM;
    copy->lapBalance = lapBalance;
    copy->lapCore = lapCore;
    copy->lapCoreHSI = lapCoreHSI;
    copy->lapSmo2 = lapSmo2;
    copy->lapClimb = lapClimb;
    copy->distance = distance;
    copy->distanceTarget = distanceTarget;
    // Without a source list, the copy keeps the empty list its constructor made.
    if (!trainingValueList) return copy;

    // The source list stays locked while it is walked, so entries cannot be added or removed
    // during the copy.
    auto guard = trainingValueList->lock();
    TTrainingValueList& dest = *copy->trainingValueList;
    // The merge position and last stored time are carried over, so merging in the copy resumes
    // where the source stood.
    dest.nextToCombineIndex = trainingValueList->nextToCombineIndex;
    dest.lastStoredMilliseconds = trainingValueList->lastStoredMilliseconds;
    for (const TTrainingValue* src : *trainingValueList) {
        if (!src) continue;
        auto value = std::make_unique<TTrainingValue>();
        value->bpm = src->bpm;
        value->rpm = src->rpm;
        value->watt = src->watt;
        value->balance = src->balance;
        value->core = src->core;
        value->coreHsi = src->coreHsi;
        value->smo2 = src->smo2;
        value->climb = src->climb;
        value->wattEnd = src->wattEnd;
        value->isPause = src->isPause;
        value->isTarget = src->isTarget;
        value->toDisplay = src->toDisplay;
        value->milliseconds = src->milliseconds;
        // End, distance and kind too: the statistics of a copy need them.
        value->millisecondsEnd = src->millisecondsEnd;
        value->distance = src->distance;
        value->reason = src->reason;
        value->durationPlanned = src->durationPlanned;
        value->rawValue = src->rawValue;
        // `release` hands the new entry to `dest` without freeing it here.
        dest.add(value.release());
    }
    return copy;
}

// ---- TTraining ----------------------------------------------------------------

TTraining::TTraining(const std::string& priderID, const std::string& priderName,
                     const std::string& pbpmDeviceID, const std::string& pwattDeviceID,
                     const std::string& prpmDeviceID, const std::string& ptrainerDeviceID,
                     const std::string& exerciseName, std::int32_t pmaxBPM, std::int32_t pftp,
                     std::int32_t pweight, std::int32_t pheight, const TExercise* pexercise,
                     bool pcanUseERGMode, const TRider* rider) {
    // A rider in watt-adjust mode starts with an absolute ratio of 0; otherwise the ratio starts
    // at 100 in percent.
    if (rider && rider->wattAdjustMode) {
        wattRatio = 0;
        isWattRatioInPercent = false;
    } else {
        wattRatio = 100;
        isWattRatioInPercent = true;
    }
    gpxRatio = 100;
    xtimesLower15 = 0;
    maxBPM = pmaxBPM;
    ftp = pftp;
    height = pheight;
    weight = pweight;

    riderID = priderID;
    riderName = priderName;
    bpmDeviceID = pbpmDeviceID;
    wattDeviceID = pwattDeviceID;
    rpmDeviceID = prpmDeviceID;
    trainerDeviceID = ptrainerDeviceID;
    forceSimMode = false;
    isCrashed = false;
    finishedGPX = false;
    // -1 marks a course-ratio bound that has not been set.
    minGPXRatio = -1;
    maxGPXRatio = -1;

    // Without a rider the sport is "BIKE", so `setIsBike` sets `isBike` to true.
    sportType = rider ? rider->typeStr : "BIKE";
    setIsBike();
    // Only the exact text "Run" counts; the comparison is case sensitive.
    isRun = sportType == "Run";

    exercise = exerciseName;
    if (pexercise) {
        exerciseFilename = pexercise->filename;
        exerciseOriginalFilename = pexercise->originalFilename;
        exerciseCode = pexercise->code;
        // An empty original code falls back to the current code.
        exerciseOriginalCode = pexercise->originalCode.empty() ? pexercise->code : pexercise->originalCode;
        // The done list exists only with an exercise; without it, `addExerciseDoneSeconds` records
        // nothing.
        exerciseDoneList = std::make_unique<TDoubleList>();
    }

    canUseERGMode = pcanUseERGMode;
    storeAthleteResultID = -1;
    storeAthleteResultTime = -1;

    // -1 marks a best power that has not been computed yet; the getters fill these fields later.
    max5SecondsWatt = max1MinWatt = max5MinWatt = max10MinWatt = max20MinWatt = -1;
    max10SecondsWatt = max20SecondsWatt = max30SecondsWatt = -1;
    max2MinWatt = max3MinWatt = max4MinWatt = max8MinWatt = max60MinWatt = max90MinWatt = -1;

    lapList = std::make_unique<TLapList>();
    // The first lap starts at distance 0 and ride time 0. `currentLap` points at the same lap that
    // `lapList` holds.
    currentLap = new TLap(0, 0);
    lapList->add(currentLap);

    distanceToAdd = std::make_unique<TDoubleList>();
    nextWattCheck = -1.0;
    nextMaxWattCheck = 0;

    powerValueList = std::make_unique<TPowerValueList>();
    powerAllValueList = std::make_unique<TPowerValueList>();
    // Runs after the lap and power lists exist; it does nothing when `pexercise` is null.
    createTargetLevelLists(pexercise, rider);
}

// Bound to a file only: the laps, the power lists and `currentLap` stay null until a reader fills
// them.
TTraining::TTraining(const std::string& pfilename) {
    filename = pfilename;
    nextWattCheck = -1.0;
    nextMaxWattCheck = 0;
    max5SecondsWatt = max1MinWatt = max5MinWatt = max10MinWatt = max20MinWatt = -1;
    minGPXRatio = -1;
    maxGPXRatio = -1;
    wattRatio = 100;
    isWattRatioInPercent = true;
    gpxRatio = 100;
    sportType = "BIKE";
    setIsBike();
    exerciseDoneList = std::make_unique<TDoubleList>();
    xtimesLower15 = 0;
    storeAthleteResultID = -1;
    storeAthleteResultTime = -1;
}

// `currentLap` is cleared before `lapList` is reset, so it never points at a freed lap.
TTraining::~TTraining() {
    exerciseDoneList.reset();
    distanceToAdd.reset();
    powerValueList.reset();
    powerAllValueList.reset();
    targetBPMLevelCounterList.reset();
    targetWattLevelCounterList.reset();
    gpxValueListList.reset();
    currentLap = nullptr;
    lapList.reset();
    lastSpeed.reset();
}

void TTraining::setIsBike() {
    // An empty sport type counts as a bike.
    isBike = sportType.empty() || sportType == "BIKE" || sportType == "MTB" || sportType == "Triathlon" ||
             sportType == "Road";
}

void TTraining::addExerciseDoneSeconds(double startValue, double endValue) {
    auto guard = lock();
    // A stretch is kept only if it starts no lower than -0.05 and lasts more than 5 s. For
    // example, 10→14 is dropped and 10→16 is kept as two consecutive values.
    if (exerciseDoneList && startValue > -0.05 && endValue - startValue > 5) {
        exerciseDoneList->addValue(startValue);
        exerciseDoneList->addValue(endValue);
    }
}

std::unique_ptr<TTraining> TTraining::deepCopy() const {
    // The private default constructor leaves every field zero, false, empty or null. The source's
    // lock is taken after that, for the rest of the copy.
    std::unique_ptr<TTraining> copy(new TTraining());
    auto guard = lock();

    copy->maxBPM = maxBPM;
    copy->ftp = ftp;
    copy->height = height;
    copy->weight = weight;
    copy->riderID = riderID;
    copy->bpmDeviceID = bpmDeviceID;
    copy->wattDeviceID = wattDeviceID;
    copy->rpmDeviceID = rpmDeviceID;
    copy->trainerDeviceID = trainerDeviceID;
    copy->exercise = exercise;
    copy->exerciseFilename = exerciseFilename;
    copy->exerciseCode = exerciseCode;
    copy->exerciseOriginalCode = exerciseOriginalCode;
    copy->filename = filename;
    copy->durationNetto = durationNetto;
    copy->durationBrutto = durationBrutto;
    copy->speedDuration = speedDuration;
    copy->bpm = bpm;
    copy->watt = watt;
    copy->rpm = rpm;
    copy->bpmCount = bpmCount;
    copy->wattCount = wattCount;
    copy->rpmCount = rpmCount;
    copy->balance = balance;
    copy->balanceCount = balanceCount;
    copy->core = core;
    copy->coreCount = coreCount;
    copy->coreHsi = coreHsi;
    copy->coreHsiCount = coreHsiCount;
    copy->smo2 = smo2;
    copy->smo2Count = smo2Count;
    copy->climb = climb;
    copy->climbCount = climbCount;
    copy->started = started;
    copy->ended = ended;
    // Each atomic flag is read once and stored as a plain value in the copy.
    copy->isStarted = isStarted.load();
    copy->isPause = isPause.load();
    copy->isStopped = isStopped.load();
    copy->isStored = isStored.load();
    copy->finishedGPX = finishedGPX.load();
    copy->leaderboard = leaderboard;
    copy->sendResultTo = sendResultTo;
    copy->minGPXRatio = minGPXRatio;
    copy->maxGPXRatio = maxGPXRatio;
    copy->nextMaxWattCheck = nextMaxWattCheck.load();
    copy->inMaxWattCheck = inMaxWattCheck.load();
    copy->max5SecondsWatt = max5SecondsWatt;
    copy->max1MinWatt = max1MinWatt;
    copy->max5MinWatt = max5MinWatt;
    copy->max10MinWatt = max10MinWatt;
    copy->max20MinWatt = max20MinWatt;
    copy->max10SecondsWatt = max10SecondsWatt;
    copy->max20SecondsWatt = max20SecondsWatt;
    copy->max30SecondsWatt = max30SecondsWatt;
    copy->max2MinWatt = max2MinWatt;
    copy->max3MinWatt = max3MinWatt;
    copy->max4MinWatt = max4MinWatt;
    copy->max8MinWatt = max8MinWatt;
    copy->max60MinWatt = max60MinWatt;
    copy->max90MinWatt = max90MinWatt;
    copy->uploadedToPlatform = uploadedToPlatform;
    copy->gpxRatio = gpxRatio;
    copy->wattRatio = wattRatio;
    copy->sportType = sportType;
    copy->isBike = isBike;
    copy->isRun = isRun;
    copy->forceSimMode = forceSimMode;

    if (lapList) {
        copy->lapList = std::make_unique<TLapList>();
        // Null laps are skipped. `currentLap` of the copy is rebound to the copy of the same lap,
        // and stays null if the source's current lap is not in the list.
        for (const TLap* lap : *lapList) {
            if (!lap) continue;
            TLap* lapCopy = lap->deepCopy().release();
            copy->lapList->add(lapCopy);
            if (lap == currentLap) copy->currentLap = lapCopy;
        }
    }
    if (powerValueList) copy->powerValueList = powerValueList->deepCopy();
    if (powerAllValueList) copy->powerAllValueList = powerAllValueList->deepCopy();
    if (targetBPMLevelCounterList) copy->targetBPMLevelCounterList = targetBPMLevelCounterList->deepCopy();
    if (targetWattLevelCounterList) copy->targetWattLevelCounterList = targetWattLevelCounterList->deepCopy();
    if (exerciseDoneList) {
        copy->exerciseDoneList = std::make_unique<TDoubleList>();
        // Only the values are copied, in order, so the start/end pairs stay aligned unless a null
        // entry is skipped.
        for (const TDouble* d : *exerciseDoneList) {
            if (d) copy->exerciseDoneList->addValue(d->value);
        }
    }
    return copy;
}

std::shared_ptr<TBluetoothLETrainer> TTraining::getTrainerDevice() const {
    auto guard = lock();
    // The caller gets its own shared pointer, so the device stays alive even if `setTrainerDevice`
    // replaces it meanwhile.
    return trainerDevice;
}

void TTraining::setTrainerDevice(std::shared_ptr<TBluetoothLETrainer> device) {
    auto guard = lock();
    // Moving the argument avoids a second reference-count change while the lock is held.
    trainerDevice = std::move(device);
}

std::shared_ptr<TBluetoothLEPower> TTraining::getPowerDevice() const {
    auto guard = lock();
    // As for the trainer, the returned pointer keeps the power device alive after a later
    // replacement.
    return powerDevice;
}

void TTraining::setPowerDevice(std::shared_ptr<TBluetoothLEPower> device) {
    auto guard = lock();
    powerDevice = std::move(device);
}
