// FIT activity export of a ride: the target path, the device identity and sport
// pair, and the fixed messages around the record stream and the summaries.

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "core/MyLog.h"
#include "ride/FITWriter.h"
#include "ride/FitExport.h"
#include "ride/OutputNames.h"
#include "ride/Training.h"

namespace {

// Serial number of the device the hand-over file names; any fixed non-zero value.
constexpr std::uint32_t kHandOverSerialNumber = 3958241061u;

// Identity of the writing device, spread over file_id, file_creator and device_info;
// withFileCreator decides whether the optional file_creator message is set at all.
struct TDeviceIdentity {
    std::int64_t manufacturer = 0;
    std::int64_t product = 0;
    std::int64_t softwareVersion = 0;
    std::int64_t hardwareVersion = 0;
    std::int64_t deviceType = 0;
    std::int64_t sourceType = 0;
    std::int64_t serialNumber = 0;
    std::string productName;
    bool withFileCreator = false;
};

// Picks one of three identities by the low 16 bits of riderFitProductId. Any value other than 0 or
// 0xFFFF is a rider's own product number, e.g. 0x10002 gives product 2. Without one, isGarmin
// takes a fixed hand-over identity with no file_creator. Otherwise the last branch applies, with
// product still 0 or 0xFFFF, the latter being the UInt16 field's invalid value.
TDeviceIdentity chooseIdentity(bool isGarmin, std::int32_t majorVersion, std::int32_t minorVersion,
                               std::int32_t riderFitProductId) {
    const auto product = static_cast<std::uint16_t>(riderFitProductId);
    // Version as major*100+minor, e.g. 3 and 12 give 312.
    const std::int64_t software = static_cast<std::int64_t>(majorVersion) * 100 + minorVersion;
    if (product != 0 && product != 0xFFFF) return {1, product, software, 255, 17, 255, 0, "", true};
    if (isGarmin) return {1, 1036, 330, 4, 17, 255, kHandOverSerialNumber, "", false};
    return {328, product, software, 255, 27, 3, 0, "Pedalzon", true};
}

// The cast to unsigned char keeps chars above 127 out of the negative values toupper does not
// accept.
std::string upperAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// FIT sport and sub_sport of a sport type.
std::pair<int, int> sportPair(const std::string& sportType) {
    // Matching ignores case; any other type, the empty one included, falls back to indoor cycling.
    const std::string type = upperAscii(sportType);
    if (type == "SWIM") return {5, 0};
    if (type == "ROWER") return {15, 14};
    if (type == "KAYAK") return {41, 14};
    if (type == "SKI") return {12, 25};
    if (type == "RUN") return {1, 45};
    return {fitexport::kSportCycling, fitexport::kSubSportIndoorCycling};
}

// The size check comes first so that substr never gets a start past the end; "RIDE.TCX" ends with
// ".tcx".
bool endsWithIgnoringCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    return upperAscii(text.substr(text.size() - suffix.size())) == upperAscii(suffix);
}

// Whole seconds from the FIT epoch to `dateTime`, both as wall-clock times.
double localFitSeconds(TDateTime dateTime) {
    // Works in the local date-time's own scale, unlike TFITTool::convertDatetime, which shifts to
    // UTC. The 3e6-day bound keeps the millisecond product inside int64. A date before the epoch
    // also gives a positive count. The -1 for a bad value is below 0, so the activity's UInt32
    // field stores its invalid value instead.
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 3e6) return -1;
    const auto ms = static_cast<std::int64_t>(std::nearbyint(dateTime * fitexport::kMsPerDay));
    const auto epochMs = static_cast<std::int64_t>(TFITTool::fitEpoch) * 86400000;
    const std::int64_t diff = ms >= epochMs ? ms - epochMs : epochMs - ms;
    return static_cast<double>(diff / 1000);
}

}  // namespace

// Only a trailing ".tcx", in any case, is replaced as such; every other name is treated as ending
// in ".pdzt".
std::string TTraining::getFitFilename(const std::string& filename, bool isGarmin) {
    const char* extension = endsWithIgnoringCase(filename, ".tcx") ? ".tcx" : ".pdzt";
    return ride::replaceTrailingExtension(filename, extension, isGarmin ? "_garmin.fit" : ".fit");
}

bool TTraining::writeFitFile(const std::string& pfilename, bool isGarmin, bool ignoreRoute,
                             std::int32_t majorVersion, std::int32_t minorVersion,
                             std::int32_t riderFitProductId, const std::string& gpxEle) {
    // The ride stays locked for the whole export, record stream and file writing included.
    auto guard = lock();
    const std::string target = getFitFilename(pfilename, isGarmin);
    mlog::info("Save training (fit) to " + target);

    TFITFile file(target);
    const auto [sport, subSport] = sportPair(sportType);
    fitexport::TFitRecordStream stream(*this, file, ignoreRoute, gpxEle, sport, subSport);
    // Both scans must run before the first lap's records: writeHeartCoreSmo2 reads muscleOxygen,
    // and newRecord flushes the timer events scanPauses collects.
    stream.scanMuscleOxygen();
    stream.scanPauses();

    const TDeviceIdentity id = chooseIdentity(isGarmin, majorVersion, minorVersion, riderFitProductId);
    // Serial 0 and number 65535 are the invalid values of their UInt32z and UInt16 fields.
    file.fitFileIdMesg =
        std::make_unique<TFITFileIdMesg>(0, started, id.productName, id.manufacturer, id.product, 65535, 4);
    // The stream holds the file, and takeCoursePoint can still change this message's subSport to
    // virtual activity, because it is set before any lap's records are made.
    file.fitSportMesg = std::make_unique<TFITSportMesg>(sport, subSport);
    if (id.withFileCreator)
        file.fitFileCreatorMesg = std::make_unique<TFITFileCreatorMesg>(id.softwareVersion, 255);
    file.fitDeviceInfoMesg =
        std::make_unique<TFITDeviceInfoMesg>(started, id.manufacturer, id.softwareVersion, id.hardwareVersion,
                                             id.deviceType, id.sourceType, id.product, id.serialNumber);

    // Timer start at the ride's start; the matching stop at the end is written after the session.
    file.fitMessages.add(std::make_unique<TFITEventMesg>(started, 0, 0, 1, 1));
    const int lapCount = lapList ? lapList->count() : 0;
    std::int64_t lapStartMs = 0;  // the laps' gross durations, not their own start fields
    for (int i = 0; i < lapCount; ++i) {
        // The order matters: records first, then the timer events up to the lap's gross end, then
        // the lap message. makeLapMesg reads the stream's lap values, and the next addLapRecords
        // resets them.
        stream.addLapRecords(i);
        TLap* lap = lapList->items(i);
        // A null lap gets no lap message and does not move lapStartMs.
        if (!lap) continue;
        stream.flushTimerEvents(lapStartMs + lap->durationBrutto);
        file.fitMessages.add(fitexport::makeLapMesg(*this, *lap, i, i == lapCount - 1, lapStartMs, stream));
        lapStartMs += lap->durationBrutto;
    }
    // Writes whatever timer events are left, including those after the last lap's end.
    stream.flushTimerEvents(std::numeric_limits<std::int64_t>::max());
    file.fitMessages.add(fitexport::makeSessionMesg(*this, stream));
    file.fitMessages.add(std::make_unique<TFITEventMesg>(ended, 0, 4, 1, 1));

    auto& activity = file.fitMessages.add(std::make_unique<TFITActivityMesg>(ended, 0, 26, 1, 0));
    // durationNetto is the timer time; totalTimerTime gets it as whole seconds in ms.
    activity.totalTimerTime = fitexport::wholeSecondsMs(durationNetto);
    activity.localTimestamp = localFitSeconds(ended);
    activity.numSessions = 1;

    mlog::info("Write fit-file");
    // A write error escapes as std::runtime_error, so true comes back only after the file was
    // written.
    file.writeFile();
    mlog::info("Written fit-file");
    return true;
}
