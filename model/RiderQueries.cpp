// Rider queries and info texts.
#include "model/RiderQueries.h"

#include <string>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"

namespace {

// The bike types, compared exactly.
bool isBikeTypeExact(const std::string& typeStr) {
    // Exact, case-sensitive comparison against three names; isReadyForTest and
    // hasDifferentTypeOfRider use it.
    return typeStr == "Road" || typeStr == "Triathlon" || typeStr == "MTB";
}

int currentYear() {
    int year = 0;
    int month = 0;
    int day = 0;
    // decodeDate fills all three parts, but only the year is used.
    core::decodeDate(core::Clock::now(), year, month, day);
    return year;
}

}  // namespace

// ---- TRider -----------------------------------------------------------------

bool TRider::isBike() const { return TStringUtils::isBike(typeStr); }

bool TRider::isSameSportType(const TRider* rider) const {
    // A null rider counts as the same sport. Two bike riders match even when their typeStr
    // differs.
    if (!rider) return true;
    if (isBike() && rider->isBike()) return true;
    return typeStr == rider->typeStr;
}

std::string TRider::getTypeStrInfo(const std::string& typeStr) {
    struct Entry {
        const char* type;
        std::int32_t id;
        const char* text;
    };
    // Each known type maps to a translation id and a fallback text. An unknown type is returned as
    // given.
    static constexpr Entry kTexts[] = {
        {"MTB", 1230, "MTB"},     {"Road", 1231, "Road"},  {"Triathlon", 1232, "Triathlon"},
        {"Rower", 1479, "Rower"}, {"Swim", 1480, "Swim"},  {"Kayak", 1481, "Kayak"},
        {"Ski", 1482, "Ski"},     {"Run", 1758, "Runner"},
    };
    for (const Entry& entry : kTexts)
        if (typeStr == entry.type) return translation::get(entry.id, entry.text);
    return typeStr;
}

std::string TRider::getShortInfo(const TFormatSettings& myFormatSettings) {
    std::string info = getTypeStrInfo(typeStr) + " " + levelStr + " " + distStr;
    if (!achievementList) return info;
    const int year = currentYear();
    const TRiderAchievement* a = achievementList->getRiderAchievement(year);
    // Each stored value and its *Add part are summed in 64 bits.
    const std::int64_t workouts = std::int64_t(a->workouts) + a->workoutsAdd;
    const std::int64_t duration = std::int64_t(a->duration) + a->durationAdd;
    const std::int64_t meter = std::int64_t(a->meter) + a->meterAdd;
    // The second line appears only when workouts, duration and distance are all positive. The
    // distance is meters divided by 1000.
    if (workouts > 0 && duration > 0 && meter > 0) {
        info += "\r\n";
        info += core::floatToStrNumber(static_cast<double>(meter) / 1000.0, 15, 1, myFormatSettings);
        info += " " + translation::get(1615, "km in");
        info += " " + TStringUtils::IntToStrFormated(workouts);
        info += " " + translation::get(1616, "workouts");
        info += " " + translation::get(1617, "(duration:");
        info += " " + TStringUtils::getDurationStr(static_cast<double>(duration), true);
        info += " " + translation::get(1618, "workouts");
        info += " in " + std::to_string(year);
    }
    return info;
}

bool TRider::isEmptyDevice() const { return name.empty() && !hasAnyDevice(); }

bool TRider::isEmpty() const {
    // A rider is empty when it has no name, no device id, no details entry and no positive
    // dateOfBirth.
    return isEmptyDevice() && (!riderDetailsList || riderDetailsList->count() == 0) && !(dateOfBirth > 0);
}

bool TRider::hasAnyDevice() const {
    return !bpmDeviceID.empty() || !rpmDeviceID.empty() || !rpm2ndDeviceID.empty() ||
           !powerDeviceID.empty() || !power2ndDeviceID.empty() || !trainerDeviceID.empty();
}

void TRider::removeDevices() {
    bpmDeviceID.clear();
    rpmDeviceID.clear();
    rpm2ndDeviceID.clear();
    powerDeviceID.clear();
    power2ndDeviceID.clear();
    trainerDeviceID.clear();
}

bool TRider::isReadyForTest() const {
    if (name.empty()) return false;
    // Non-bike types need only powerDeviceID. The exact bike types need either power device plus a
    // trainer, so Road with power but no trainer gives false.
    if (!isBikeTypeExact(typeStr)) return !powerDeviceID.empty();
    return (!powerDeviceID.empty() || !power2ndDeviceID.empty()) && !trainerDeviceID.empty();
}

bool TRider::calcSetupDetails(const model::DeviceLookup* deviceList) {
    bool result = false;
    // A trainer on a bike type is enough. Otherwise the power device must be found in deviceList
    // and report both power services. The result is also stored in hasSetupDetails.
    if (!trainerDeviceID.empty() && isBike()) {
        result = true;
    } else if (!powerDeviceID.empty() && isBike() && deviceList) {
        const auto device = deviceList->getPowerDevice(powerDeviceID);
        result = device && device->hasPowerReadServiceCP && device->hasPowerReadServiceFTMS;
    }
    hasSetupDetails = result;
    return result;
}

std::int32_t TRider::getDownloadTrainingDataPlatform() const {
    const std::int64_t download = downloadTrainingDataPlatform;
    // The chosen download platform is kept if it is positive and is either the own-plan value or
    // has all its bits inside useTrainingDataPlatform. Otherwise the first bit of
    // kDownloadPlatformOrder that is set in use is returned, or 0.
    if (download > 0 &&
        (download == model::kOwnPlanPlatform || (download & useTrainingDataPlatform) == download))
        return static_cast<std::int32_t>(download);
    for (std::int64_t bit : model::kDownloadPlatformOrder)
        if (useTrainingDataPlatform & bit) return static_cast<std::int32_t>(bit);
    return 0;
}

// ---- TRiderList -----------------------------------------------------------

int TRiderList::countNotEmpty() const {
    int n = 0;
    for (const TRider* rider : *this)
        if (!rider->isEmpty()) ++n;
    return n;
}

int TRiderList::countNotEmptyDevice() const {
    // Counts riders with any device id, whether or not they have a name.
    int n = 0;
    for (const TRider* rider : *this)
        if (rider->hasAnyDevice()) ++n;
    return n;
}

TRider* TRiderList::getNotContains(const std::vector<std::string>& list) const {
    for (TRider* rider : *this) {
        // Empty riders are skipped, so the result is the first non-empty rider whose id is missing
        // from list, or null.
        if (rider->isEmpty()) continue;
        if (!TStringUtils::listContains(list, rider->riderID)) return rider;
    }
    return nullptr;
}

bool TRiderList::hasDifferentTypeOfRider() const {
    // If the first type is non-empty and not an exact bike type, any rider with a different type
    // counts. Otherwise a later non-empty, non-bike type counts. [Road, MTB] gives false, [Run,
    // Road] gives true, and [Road, Run] gives true.
    if (count() < 2) return false;
    const std::string& first = items(0)->typeStr;
    const bool firstIsOther = !first.empty() && !isBikeTypeExact(first);
    for (int i = 1; i < count(); ++i) {
        const std::string& type = items(i)->typeStr;
        if (firstIsOther ? type != first : (!type.empty() && !isBikeTypeExact(type))) return true;
    }
    return false;
}

void TRiderList::logRiderWorkouts() const {
    using TStringUtils::IntToStrFormated;
    mlog::info("");
    mlog::info("Rider-Info:");
    mlog::info("===========");
    std::int64_t workoutsSum = 0;
    std::int64_t meterSum = 0;
    std::int64_t durationSum = 0;
    for (const TRider* rider : *this) {
        if (!rider->achievementList) continue;
        for (const TRiderAchievement* a : *rider->achievementList) {
            // Years with no positive counter are left out. The sums use stored values only,
            // without the *Add parts.
            if (a->workouts <= 0 && a->meter <= 0 && a->duration <= 0) continue;
            mlog::info("Rider " + rider->name + " " + rider->dbID + " " + rider->riderID + " " +
                       std::to_string(a->year) + " " + std::to_string(a->workouts) + " " +
                       IntToStrFormated(a->meter) + "/" + IntToStrFormated(a->duration));
            workoutsSum += a->workouts;
            meterSum += a->meter;
            durationSum += a->duration;
        }
    }
    mlog::info("Sum: " + std::to_string(workoutsSum) + " " + IntToStrFormated(meterSum) + "/" +
               IntToStrFormated(durationSum));
    mlog::info("");
}
