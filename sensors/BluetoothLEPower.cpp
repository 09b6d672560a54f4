/*
 * Decodes the notifications of power meters and fitness machines into watts, cadence, pedal
 * balance, heart rate, speed and incline, and sets such a device up over Bluetooth LE.
 * GetServiceAndCharacteristics resets the decoder, chooses Fitness Machine (FTMS) or Cycling Power
 * data from the services found, stores the measurement characteristic plus an optional second one
 * for cadence, and notes which trainer control services exist. The decoder keeps state between
 * calls (last crank count and time, repeat counters, rower distance windows, last speed time), so
 * notifications must arrive in order. The watt, cadence and heart-rate getters return -1 for a bad
 * or short value and -2 for an absent field; log lines are throttled per kind.
 */
#include "sensors/BluetoothLEPower.h"

#include "sensors/CrankCadence.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <mutex>
#include <random>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/PerformanceInfo.h"
#include "core/StringUtils.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/MyBluetoothManager.h"

namespace {

constexpr double kLogPause = 30000.0 / 86400000.0;  // 30 s in days
constexpr double kMsPerDay = 86400000.0;

void connLog(const std::string& text) { mlog::connectionsInfo(text, true); }

// A throttled decoder line may be written: detailed logging is on or the decoder's next-log time passed.
bool mayLog(TDateTime& nextLog) {
    // Without detailed logging and with the info level at 0 nothing is written and nextLog is left
    // alone; with detailed logging every call passes, yet still pushes nextLog 30 s ahead.
    // Example: a pass at 12:00:00 blocks that kind until after 12:00:30.
    if (!powerLogDetails && mlog::connectionsInfoLevel == 0) return false;
    const TDateTime now = core::Clock::now();
    if (!powerLogDetails && now <= nextLog) return false;
    nextLog = now + kLogPause;
    return true;
}

std::string bytesText(const ble::Bytes& data) { return TStringUtils::BytesToString(data); }
std::string num(std::int64_t v) { return std::to_string(v); }
std::string flt(double v) { return core::floatToStr(v, core::fileFormatSettings()); }

// Little-endian reads with no bounds check, so callers test the length first: bytes 0x2C 0x01 give
// 300, and s16 turns 0xF6 0xFF into -10.
std::int32_t u16(const ble::Bytes& d, std::size_t off) { return d[off] | (d[off + 1] << 8); }
std::int32_t s16(const ble::Bytes& d, std::size_t off) { return static_cast<std::int16_t>(u16(d, off)); }
std::int32_t u24(const ble::Bytes& d, std::size_t off) {
    return d[off] | (d[off + 1] << 8) | (d[off + 2] << 16);
}

std::int64_t msBetween(TDateTime a, TDateTime b) { return TPerformanceInfo::millisecondsBetween(a, b); }

// Sizes of the fitness-machine data fields, by flag bit. Field 0 is present
// when bit 0 (More Data) is clear, every other field when its bit is set.
constexpr std::uint8_t kBikeFields[] = {2, 2, 2, 2, 3, 2, 2, 2, 5, 1};
constexpr std::uint8_t kRowerFields[] = {3, 1, 3, 2, 2, 2, 2, 2, 5, 1};
constexpr std::uint8_t kTreadmillFields[] = {2, 2, 3, 4, 4, 1, 1, 5, 1};

// Flag-bit numbers of the fields read here; each is also the index into its size table.
constexpr int kBikeCadence = 2, kBikePower = 6, kBikeHeartRate = 9;
constexpr int kRowerStrokeRate = 0, kRowerDistance = 2, kRowerPace = 3, kRowerPower = 5, kRowerHeartRate = 9;
constexpr int kTreadSpeed = 0, kTreadDistance = 2, kTreadInclination = 3, kTreadHeartRate = 8;

bool hasField(std::uint32_t flags, int field) {
    return field == 0 ? (flags & 1u) == 0 : ((flags >> field) & 1u) != 0;
}

// Starts after the two flag bytes and adds the size of every present field before the wanted one.
// Example: indoor-bike flags 0x0044 (bit 0 clear, bits 2 and 6 set) give the power offset 2 + 2
// (field 0) + 2 (field 2) = 6. The offset says nothing about whether the field itself is present
// or fits; callers check hasField and fits.
int offsetOf(std::uint32_t flags, const std::uint8_t* sizes, int field) {
    int offset = 2;
    for (int i = 0; i < field; ++i)
        if (hasField(flags, i)) offset += sizes[i];
    return offset;
}

// True when offset + width bytes are all inside the payload, e.g. offset 6 and width 2 need at
// least 8 bytes.
bool fits(const ble::Bytes& d, int offset, int width) {
    return d.size() >= static_cast<std::size_t>(offset + width);
}

std::string lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

// ---------------------------------------------------------------- state

TBluetoothLEPowerDecoder::TBluetoothLEPowerDecoder()
    : speedCalculator(std::make_unique<TMySpeedCalculator>()) {
    // Until the rider is set: the road defaults on the flat.
    speedCalculator->setGradeHeight(0, 0);
}

// -1 in rpmFlag, speedFlag, halfPowerValue, lastRPMTime and speedFix means not yet known, and
// zeroed next-log times let the first line of each kind through. lastResultRPM, its repeat count,
// lastSpeedTimeExt and the rower distance checks keep their values across a reset.
void TBluetoothLEPowerDecoder::resetDecoder() {
    rpmFlag = -1;
    speedFlag = -1;
    halfPowerValue = -1;
    useFitnessMachineForRPM = false;
    useCSPForRPM = false;
    isRower = false;
    isSwim = false;
    isRun = false;
    hasBPM = false;
    lastRPMTime = -1;
    lastRPMCrank = 0;
    nextLogwatt = nextLogRPM = nextLogBPM = nextLogSpeed = nextLogClimb = 0;
    lastRPMDataTime = 0;
    speedFix = -1;
}

void TBluetoothLEPowerDecoder::decodeManufacturer(const std::string& manufacturer) {
    // Matches the substring in any letter case anywhere in the name.
    isBkool = lower(manufacturer).find("bkool") != std::string::npos;
    connLog("Power-Manufacturer: " + manufacturer);
}

std::string TBluetoothLEPowerDecoder::getSensorLocation(std::int32_t index) {
    const std::string name = bleservices::sensorLocationName(index);
    // A location code of 7 or 8 while the half-power state is still unknown (-1) marks it
    // suspected (-2); getBalance settles it on its next notification. Every other case only logs.
    if ((index == 7 || index == 8) && halfPowerValue == -1) {
        halfPowerValue = -2;
        connLog("HalfPowerValue? " + num(index) + " " + name);
    } else {
        connLog("No HalfPowerValue " + num(index) + "/" + num(halfPowerValue) + " " + name);
    }
    return name;
}

// ---------------------------------------------------------------- power and balance

bool TBluetoothLEPowerDecoder::rowerStopped(TDateTime dataTime, const ble::Bytes& data,
                                            std::int32_t& lastDistance, TDateTime& lastTime,
                                            const char* logPrefix) {
    // Stopped means distance and pace are both positive, the distance equals the last moving one,
    // and more time passed than pace/500 s plus 0.5 s. Example: pace 120 with an unchanged
    // distance 800 ms after lastTime exceeds 240 + 500 = 740 ms, so the result is true.
    const std::int32_t d = getTotalDistanceForRower(data);
    const std::int32_t p = getInstaneousPaceForRower(data);
    const std::int64_t ms = msBetween(dataTime, lastTime);
    if (d > 0 && p > 0 && d == lastDistance && ms > p / 500.0 * 1000.0 + 500.0) {
        TDateTime& nextLog = logPrefix[4] == 'W' ? nextLogwatt : nextLogRPM;
        if (mayLog(nextLog))
            connLog(std::string(logPrefix) + " 0 as no last distance movement since " + num(ms) + "ms/" +
                    num(lastDistance) + "m: " + bytesText(data));
        // While stopped, lastTime is not advanced, so the gap keeps growing and each later
        // unchanged notification also counts as stopped.
        return true;
    }
    // Any other notification, including one without distance or pace (giving -1), becomes the new
    // reference.
    lastDistance = d;
    lastTime = dataTime;
    return false;
}

namespace {

// A random whole number from 0 to spread - 1 (0 for a spread below 1).
std::int32_t testSpread(std::int32_t spread) {
    if (spread < 1) return 0;
    // One generator per thread, seeded once, so threads never share its state.
    thread_local std::minstd_rand random{std::random_device{}()};
    return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(spread));
}

}  // namespace

// With these defaults test mode gives 136 to 155 W and 70 to 79 rpm.
void TBluetoothLEPowerDecoder::resetTestMode() {
    testMode = false;
    testBaseWatt = 136;
    testWattSpread = 20;
    testBaseRPM = 70;
    testRPMSpread = 10;
}

std::int32_t TBluetoothLEPowerDecoder::getWatt(TDateTime dataTime, const ble::Bytes& data) {
    const std::int32_t measured = decodeWatt(dataTime, data);
    // An absent field (-2) passes through in test mode too; every other result, -1 included, is
    // replaced by a test value.
    if (!testMode || measured == -2) return measured;
    return testBaseWatt + testSpread(testWattSpread);
}

std::int32_t TBluetoothLEPowerDecoder::getRPM(TDateTime dataTime, const ble::Bytes& data, bool forceCP) {
    const std::int32_t measured = decodeRPM(dataTime, data, forceCP);
    if (!testMode || measured == -2) return measured;
    return testBaseRPM + testSpread(testRPMSpread);
}

std::int32_t TBluetoothLEPowerDecoder::decodeWatt(TDateTime dataTime, const ble::Bytes& data) {
    // Cycling Power Measurement: two flag bytes, then the power at offset 2, so 4 bytes suffice. A
    // value above 10000 becomes -1 and is logged without throttling.
    if (!useFitnessMachine) {
        if (data.size() < 4) {
            if (mayLog(nextLogShort_)) connLog("getWatt(CP): short notification " + bytesText(data));
            return -1;
        }
        const std::int32_t value = u16(data, 2);
        std::int32_t result = value;
        if (value > 10000) {
            result = -1;
            connLog("ResetWatt to -1: " + num(value) + "/" + num(data[2]) + " " + num(data[3]));
        }
        if (powerLogDetails)
            connLog("getWatt(CP): " + num(result) + "/" + num(data.size()) + " " + bytesText(data));
        return result;
    }
    if (data.size() < 2) {
        if (mayLog(nextLogShort_)) connLog("getWatt: short notification " + bytesText(data));
        return -1;
    }
    const std::uint32_t flags = static_cast<std::uint32_t>(u16(data, 0));
    if (isRower) {
        // A stopped rower reports 0 W before the power flag is even checked.
        if (rowerStopped(dataTime, data, lastDistancePowerCheck, lastDistancePowerCheckTime, "getWatt-Rower"))
            return 0;
        if (!hasField(flags, kRowerPower)) {
            if (powerLogDetails) connLog("getWatt-Rower not set " + bytesText(data));
            return -2;
        }
        const int powerOffset = offsetOf(flags, kRowerFields, kRowerPower);
        const int paceOffset = offsetOf(flags, kRowerFields, kRowerPace);
        const bool pacePresent = hasField(flags, kRowerPace);
        // Power must fit, and the pace must fit too when its flag is set, because the FF FF test
        // below reads it.
        if (!fits(data, powerOffset, 2) || (pacePresent && !fits(data, paceOffset, 2))) {
            if (mayLog(nextLogShort_)) connLog("getWatt-Rower: short notification " + bytesText(data));
            return -1;
        }
        // The throttle is asked once; the long line is built only when it allows a log.
        const bool prepared = mayLog(nextLogwatt);
        const std::string line = prepared
                                     ? "getWatt-Rower with flag " + num(powerOffset) + "/" + num(paceOffset) +
                                           "/" + num(data.size()) + " " + bytesText(data)
                                     : std::string();
        // A pace of FF FF means no value and gives -1; the short line "getWatt: -1" is written
        // even when the throttle said no.
        if (pacePresent && data[paceOffset] == 0xFF && data[paceOffset + 1] == 0xFF) {
            if (prepared)
                connLog(line + "/-1/FF FF-overwrite");
            else
                connLog("getWatt: -1");
            return -1;
        }
        const std::int32_t value = u16(data, powerOffset);
        const std::int32_t result = value > 10000 ? -1 : value;
        if (prepared) connLog(line + "/" + num(result));
        return result;
    }
    // Bike path: -2 when bit 6 is clear, -1 when the two power bytes do not fit or exceed 10000.
    if (!hasField(flags, kBikePower)) {
        if (powerLogDetails) connLog("getWatt-Bike not set " + bytesText(data));
        return -2;
    }
    const int offset = offsetOf(flags, kBikeFields, kBikePower);
    if (!fits(data, offset, 2)) {
        if (mayLog(nextLogShort_)) connLog("getWatt-Bike: short notification " + bytesText(data));
        return -1;
    }
    const std::int32_t value = u16(data, offset);
    std::int32_t result = value;
    if (value > 10000) {
        result = -1;
        connLog("ResetWatt to -1: " + num(value) + " " + num(data[offset]) + " " + num(data[offset + 1]));
    }
    if (mayLog(nextLogwatt))
        connLog("getWatt-Bike with flag " + num(offset) + "/-1/" + num(data.size()) + " " + bytesText(data) +
                "/" + num(result));
    return result;
}

std::int32_t TBluetoothLEPowerDecoder::getBalance(const ble::Bytes& data) {
    // FTMS data carries no balance, so it is always -1 there.
    if (useFitnessMachine) return -1;
    // CP needs 4 bytes, and 5 when bit 0 says a balance byte follows the power at offsets 2 and 3.
    if (data.size() < 4 || ((data[0] & 0x01) && data.size() < 5)) {
        if (mayLog(nextLogShort_)) connLog("getBalance: short notification " + bytesText(data));
        return -1;
    }
    const std::int32_t result = (data[0] & 0x01) ? data[4] : -1;
    const std::int32_t old = halfPowerValue;
    // Runs only while unsettled (below 0): a suspected half-power meter (-2) that sends no balance
    // becomes 1, anything else 0. Once 0 or 1, nothing here changes it again.
    if (old < 0) {
        if (old == -2 && result == -1) {
            halfPowerValue = 1;
            connLog("HalfPowerValue send for " + decoderIdentifier() + " (" + num(old) + "/" + num(result) +
                    ") " + bytesText(data));
        } else {
            halfPowerValue = 0;
            connLog("FullPowerValue send for " + decoderIdentifier() + " (" + num(old) + "/" + num(result) +
                    ") " + bytesText(data));
        }
    }
    return result;
}

// ---------------------------------------------------------------- cadence

std::int32_t TBluetoothLEPowerDecoder::cadenceFromCrank(TDateTime dataTime, const ble::Bytes& data) {
    if (data.size() < 2) {
        if (mayLog(nextLogShort_)) connLog("getRPM(CP): short notification " + bytesText(data));
        return -1;
    }
    const std::uint32_t flags = static_cast<std::uint32_t>(u16(data, 0));
    // Bit 5 of the CP flags says crank revolution data is present; without it the field is absent
    // (-2).
    if ((flags & 0x20) == 0) {
        if (powerLogDetails) connLog("getRPM(CP) no " + bytesText(data));
        return -2;
    }
    // 15 is the offset of the crank event time when balance (1 byte), torque (2) and wheel data
    // (6) are all present; each missing one moves it back. Example: none present gives 15 - 1 - 2
    // - 6 = 6, revolutions at 4, time at 6.
    std::int32_t flag = 15;
    const bool debug = mlog::connectionsDebugLevel > 0;
    if ((flags & 0x01) == 0) {
        flag -= 1;
        if (debug) mlog::connectionsDebug("Init-RPM-Flag: no pedal power balance", true);
    }
    if ((flags & 0x04) == 0) {
        flag -= 2;
        if (debug) mlog::connectionsDebug("Init-RPM-Flag: no accumulated torque", true);
    }
    if ((flags & 0x10) == 0) {
        flag -= 6;
        if (debug) mlog::connectionsDebug("Init-RPM-Flag: no wheel revolution data", true);
    }
    if (debug) mlog::connectionsDebug("Init-RPM-Flag: " + num(flag), true);
    rpmFlag = flag;
    const bool bkool = isBkool;
    // The isBkool path reads fixed offsets 4 and 8 and passes 2.4 instead of 60 to crankCadence.
    const int revolutionsOffset = bkool ? 4 : flag - 2;
    const int timeOffset = bkool ? 8 : flag;
    if (!fits(data, std::max(revolutionsOffset, timeOffset), 2)) {
        if (mayLog(nextLogShort_)) connLog("getRPM(CP): short notification " + bytesText(data));
        return -1;
    }
    const std::int32_t r = u16(data, revolutionsOffset);
    const std::int32_t t = u16(data, timeOffset);
    std::int32_t result;
    // A repeated event time repeats the last cadence four times; after that, once 3000 ms or more
    // passed since the last new data, it gives 0 and stores 0.
    if (t == lastRPMTime) {
        if (lastResultRPMCount > 3 && msBetween(dataTime, lastRPMDataTime) >= 3000) {
            result = 0;
            lastResultRPM = 0;
        } else {
            ++lastResultRPMCount;
            result = lastResultRPM;
        }
        if (powerLogDetails)
            connLog("getRPM(CP) same " + num(rpmFlag) + " " + num(r) + " " + num(t) + " " +
                    num(lastRPMCrank) + " " + num(lastRPMTime) + " " + bytesText(data) + " " + num(result));
        return result;
    }
    // The 16-bit time wraps: t = 10 after 65530 gives dt = 16.
    const std::int32_t dt = (t - lastRPMTime) & 0xFFFF;
    // The first reading after a reset (lastRPMTime -1) has no earlier time and gives -1.
    if (lastRPMTime < 1 || dt < 1)
        result = -1;
    else
        result = sensors::crankCadence(r, lastRPMCrank, t, lastRPMTime, bkool ? 2.4 : 60.0);
    if (powerLogDetails)
        connLog("getRPM(CP) with " + num(rpmFlag) + " " + num(r) + " " + num(t) + " " + num(lastRPMCrank) +
                " " + num(lastRPMTime) + " " + bytesText(data) + " " + num(result));
    // Crank count and time are stored before the 300 check, so the next delta starts from this
    // reading even when it is rejected.
    lastRPMCrank = r;
    lastRPMTime = t;
    lastRPMDataTime = dataTime;
    // An over-300 result gives -1 and leaves lastResultRPM and its count as they were.
    if (result > 300) return -1;
    lastResultRPM = result;
    lastResultRPMCount = 0;
    return result;
}

std::int32_t TBluetoothLEPowerDecoder::decodeRPM(TDateTime dataTime, const ble::Bytes& data, bool forceCP) {
    // forceCP, or CP data without the FTMS cadence route, goes to the crank-revolution decoder.
    if ((!useFitnessMachine && !useFitnessMachineForRPM) || forceCP) return cadenceFromCrank(dataTime, data);
    if (data.size() < 2) {
        if (mayLog(nextLogShort_)) connLog("getRPM: short notification " + bytesText(data));
        return -1;
    }
    const std::uint32_t flags = static_cast<std::uint32_t>(u16(data, 0));
    if (isRower) {
        // A stopped rower reports 0 before the stroke-rate flag is checked.
        if (rowerStopped(dataTime, data, lastDistanceRPMCheck, lastDistanceRPMCheckTime, "getRPM-Rower"))
            return 0;
        if (!hasField(flags, kRowerStrokeRate)) {
            if (powerLogDetails) connLog("getRPM-Rower not set " + bytesText(data));
            return -2;
        }
        const int rateOffset = offsetOf(flags, kRowerFields, kRowerStrokeRate);
        const int paceOffset = offsetOf(flags, kRowerFields, kRowerPace);
        const bool pacePresent = hasField(flags, kRowerPace);
        if (!fits(data, rateOffset, 1) || (pacePresent && !fits(data, paceOffset, 2))) {
            if (mayLog(nextLogShort_)) connLog("getRPM-Rower: short notification " + bytesText(data));
            return -1;
        }
        std::int32_t result;
        // Stroke rate is in half units: byte 45 gives 22.5, rounded half to even to 22. A pace of
        // FF FF gives -1.
        if (pacePresent && data[paceOffset] == 0xFF && data[paceOffset + 1] == 0xFF)
            result = -1;
        else
            result = core::roundHalfEvenInt(data[rateOffset] / 2.0);
        if (mayLog(nextLogRPM))
            connLog("getRPM-Rower with flag " + num(rateOffset) + "/" + num(paceOffset) + "/" +
                    num(data.size()) + " " + bytesText(data) + "/" + num(result));
        return result;
    }
    if (!hasField(flags, kBikeCadence)) {
        if (powerLogDetails) connLog("getRPM-Bike not set " + bytesText(data));
        return -2;
    }
    const int offset = offsetOf(flags, kBikeFields, kBikeCadence);
    if (!fits(data, offset, 2)) {
        if (mayLog(nextLogShort_)) connLog("getRPM-Bike: short notification " + bytesText(data));
        return -1;
    }
    // Cadence is in half units: 181 gives 90.5, rounded half to even to 90.
    std::int32_t result = core::roundHalfEvenInt(u16(data, offset) / 2.0);
    if (result > 10000) result = -1;
    if (mayLog(nextLogRPM))
        connLog("getRPM-Bike with flag " + num(offset) + "/" + num(data.size()) + " " + bytesText(data) +
                "/" + num(result));
    return result;
}

std::int32_t TBluetoothLEPowerDecoder::getRPMForCSP(const ble::Bytes& data) {
    // CSC Measurement: bit 1 says crank data is present; without it, or with no bytes, the field
    // is absent (-2).
    if (data.empty() || (data[0] & 0x02) == 0) {
        if (powerLogDetails) connLog("getRPM not set (1) " + bytesText(data));
        return -2;
    }
    // Wheel data (bit 0) takes 6 bytes, so crank revolutions sit at 7 and time at 9; without it at
    // 1 and 3.
    const std::int32_t flag = (data[0] & 0x01) ? 9 : 3;
    if (!fits(data, flag, 2)) {
        if (mayLog(nextLogShort_)) connLog("getRPMCSP: short notification " + bytesText(data));
        return -1;
    }
    rpmFlag = flag;
    const std::int32_t r = u16(data, flag - 2);
    const std::int32_t t = u16(data, flag);
    // The first reading after a reset only seeds crank and time, then falls into the repeat branch
    // and returns the last stored cadence.
    if (lastRPMTime == -1) {
        lastRPMCrank = r;
        lastRPMTime = t;
    }
    // Unlike the CP path there is no time check: more than four repeats give 0 at once.
    if (t == lastRPMTime) {
        std::int32_t result;
        if (lastResultRPMCount > 3) {
            result = 0;
            lastResultRPM = 0;
        } else {
            ++lastResultRPMCount;
            result = lastResultRPM;
        }
        if (mayLog(nextLogRPM))
            connLog("getRPMCSP with flag (3) " + num(rpmFlag) + "/" + num(data.size()) + " " + num(result) +
                    " " + bytesText(data));
        return result;
    }
    // Both deltas, masked to 16 bits, serve only the log line.
    const std::int32_t dr = (r - lastRPMCrank) & 0xFFFF;
    const std::int32_t dt = (t - lastRPMTime) & 0xFFFF;
    const std::int32_t result = sensors::crankCadence(r, lastRPMCrank, t, lastRPMTime);
    lastRPMCrank = r;
    lastRPMTime = t;
    lastResultRPM = result;
    lastResultRPMCount = 0;
    if (mayLog(nextLogRPM))
        connLog("getRPMCSP with flag " + num(rpmFlag) + "/" + num(data.size()) + " " + num(dr) + "/" +
                num(dt) + "/" + num(result) + " " + bytesText(data));
    return result;
}

// ---------------------------------------------------------------- heart rate

std::int32_t TBluetoothLEPowerDecoder::getBPM(const ble::Bytes& data) {
    // Heart rate is read only from FTMS data; CP data always gives -2.
    if (!useFitnessMachine) return -2;
    if (data.size() < 2) {
        if (mayLog(nextLogShort_)) connLog("getBPM: short notification " + bytesText(data));
        return -1;
    }
    const bool rower = isRower;
    const std::string prefix = rower ? "getBPM-Rower" : "getBPM-Bike";
    const std::uint32_t flags = static_cast<std::uint32_t>(u16(data, 0));
    // Both size tables put heart rate at bit 9, so one flag test serves bike and rower.
    if (!hasField(flags, kBikeHeartRate)) {
        if (mayLog(nextLogBPM)) connLog(prefix + " not set " + bytesText(data) + "/-2");
        return -2;
    }
    const int offset =
        rower ? offsetOf(flags, kRowerFields, kRowerHeartRate) : offsetOf(flags, kBikeFields, kBikeHeartRate);
    if (!fits(data, offset, 1)) {
        if (mayLog(nextLogShort_)) connLog(prefix + ": short notification " + bytesText(data));
        return -1;
    }
    const std::int32_t value = data[offset];
    const std::int32_t result = value > 250 ? -1 : value;
    // hasBPM stays true once any positive rate was seen, until resetDecoder clears it.
    if (result > 0) hasBPM = true;
    if (mayLog(nextLogBPM))
        connLog(prefix + " with flag " + num(offset) + "/" + num(data.size()) + " " + bytesText(data));
    return result;
}

// ---------------------------------------------------------------- treadmill

float TBluetoothLEPowerDecoder::getClimbForTreadmill(const ble::Bytes& data) {
    try {
        if (data.size() < 2) return -1;
        const std::uint32_t flags = static_cast<std::uint32_t>(u16(data, 0));
        if (!hasField(flags, kTreadInclination)) return -1;
        const int offset = offsetOf(flags, kTreadmillFields, kTreadInclination);
        if (!fits(data, offset, 2)) {
            if (mayLog(nextLogClimb)) connLog("getClimbForTreadmill: short notification " + bytesText(data));
            return -1;
        }
        // Signed tenths: bytes 0x19 0x00 give 2.5, and 0xF6 0xFF give -1.0.
        const float value = static_cast<float>(s16(data, offset)) / 10.0f;
        if (mayLog(nextLogClimb))
            connLog("getClimbForTreadmill " + flt(value) + " " + num(offset) + " " + bytesText(data));
        return value;
    } catch (const std::exception& e) {
        mlog::connectionsError(std::string("getClimbForTreadmillError: ") + e.what(), true);
        decoderError(e);
        return -1;
    }
}

std::int32_t TBluetoothLEPowerDecoder::getBPMForTreadmill(const ble::Bytes& data) {
    try {
        // Unlike getBPM there is no upper limit and no -2; an absent field gives -1.
        if (data.size() < 2) return -1;
        const std::uint32_t flags = static_cast<std::uint32_t>(u16(data, 0));
        if (!hasField(flags, kTreadHeartRate)) return -1;
        const int offset = offsetOf(flags, kTreadmillFields, kTreadHeartRate);
        if (!fits(data, offset, 1)) {
            if (mayLog(nextLogBPM)) connLog("getBPMForTreadmill: short notification " + bytesText(data));
            return -1;
        }
        const std::int32_t result = data[offset];
        if (mayLog(nextLogBPM))
            connLog("getBPMForTreadmill " + num(offset) + " " + bytesText(data) + "/" + num(result));
        return result;
    } catch (const std::exception& e) {
        mlog::connectionsError(std::string("getBPMForTreadmillError: ") + e.what(), true);
        decoderError(e);
        return -1;
    }
}

std::unique_ptr<TMySpeed> TBluetoothLEPowerDecoder::getSpeedForTreadmill(TDateTime newDate,
                                                                         const ble::Bytes& data) {
    try {
        if (data.size() < 2) return nullptr;
        const std::uint32_t flags = static_cast<std::uint32_t>(u16(data, 0));
        // The speed field is carried only without More Data.
        if (!hasField(flags, kTreadSpeed)) return nullptr;
        const int offset = offsetOf(flags, kTreadmillFields, kTreadSpeed);
        if (!fits(data, offset, 2)) {
            if (mayLog(nextLogSpeed)) connLog("getSpeedForTreadmill: short notification " + bytesText(data));
            return nullptr;
        }
        // Hundredths of km/h: 1000 gives 10.00.
        const double speed = u16(data, offset) / 100.0;
        auto sample = std::make_unique<TMySpeed>();
        sample->curKmH = speed;
        // A zero lastSpeedTimeExt means no earlier sample: this one carries the speed but no time
        // or distance, and becomes the reference.
        if (lastSpeedTimeExt == 0) {
            lastSpeedTimeExt = newDate;
            lastDistanceSumRower = 0;
            return sample;
        }
        sample->millis = static_cast<std::int32_t>(msBetween(newDate, lastSpeedTimeExt));
        // km/h divided by 3600 times ms gives metres: 10 km/h over 1000 ms is about 2.78 m.
        sample->lastDistance = sample->curKmH / 3600.0 * sample->millis;
        lastSpeedTimeExt = newDate;
        if (mayLog(nextLogSpeed)) {
            const int distanceOffset = offsetOf(flags, kTreadmillFields, kTreadDistance);
            const std::int32_t distance = hasField(flags, kTreadDistance) && fits(data, distanceOffset, 3)
                                              ? u24(data, distanceOffset)
                                              : -1;
            connLog("getSpeedForTreadmill " + num(distance) + " " + num(sample->millis) + " " +
                    flt(sample->lastDistance) + " " + flt(sample->curKmH) + " " + num(offset) + "/" +
                    num(distanceOffset) + " " + bytesText(data));
        }
        return sample;
    } catch (const std::exception& e) {
        // The reference time still moves on after an error, so the next sample does not span the
        // failed one.
        lastSpeedTimeExt = newDate;
        mlog::connectionsError(std::string("getSpeedForTreadmillError: ") + e.what(), true);
        decoderError(e);
        return nullptr;
    }
}

// ---------------------------------------------------------------- rower

std::int32_t TBluetoothLEPowerDecoder::getTotalDistanceForRower(const ble::Bytes& data) {
    // -1 when the payload is shorter than the flags, the distance flag is clear or its three bytes
    // do not fit.
    std::int32_t result = -1;
    if (data.size() >= 2) {
        const std::uint32_t flags = static_cast<std::uint32_t>(u16(data, 0));
        const int offset = offsetOf(flags, kRowerFields, kRowerDistance);
        if (hasField(flags, kRowerDistance) && fits(data, offset, 3)) result = u24(data, offset);
    }
    if (powerLogDetails) connLog("TotalDistanceForRower: " + num(result));
    return result;
}

std::int32_t TBluetoothLEPowerDecoder::getInstaneousPaceForRower(const ble::Bytes& data) {
    std::int32_t result = -1;
    if (data.size() >= 2) {
        const std::uint32_t flags = static_cast<std::uint32_t>(u16(data, 0));
        const int offset = offsetOf(flags, kRowerFields, kRowerPace);
        if (hasField(flags, kRowerPace) && fits(data, offset, 2)) result = u16(data, offset);
    }
    if (powerLogDetails) connLog("InstaneousPaceForRower: " + num(result));
    return result;
}

std::unique_ptr<TMySpeed> TBluetoothLEPowerDecoder::getSpeedForRower(TDateTime newDate,
                                                                     const ble::Bytes& data) {
    try {
        // Only FTMS rower data is handled; everything else gives no sample.
        if (!useFitnessMachine || !isRower || data.size() < 2) return nullptr;
        const std::uint32_t flags = static_cast<std::uint32_t>(u16(data, 0));
        const bool pacePresent = hasField(flags, kRowerPace);
        if (!hasField(flags, kRowerDistance) && !pacePresent) return nullptr;
        const int paceOffset = offsetOf(flags, kRowerFields, kRowerPace);
        if (pacePresent && !fits(data, paceOffset, 2)) {
            if (mayLog(nextLogSpeed)) connLog("getSpeedForRower: short notification " + bytesText(data));
            return nullptr;
        }
        // The first notification only seeds: with a pace field the 500 m mode is chosen, otherwise
        // the distance and time queues are created or emptied for the sliding window.
        if (lastSpeedTimeExt == 0) {
            lastSpeedTimeExt = newDate;
            lastDistanceSumRower = 0;
            if (pacePresent) {
                useRower500m = true;
            } else {
                useRower500m = false;
                if (!lastDistanceRower) lastDistanceRower = std::make_unique<std::deque<std::int32_t>>();
                if (!lastMillisRower) lastMillisRower = std::make_unique<std::deque<std::int32_t>>();
                lastDistanceRower->clear();
                lastMillisRower->clear();
            }
            lastMillisRower10 = 0;
            lastDistanceRower10 = 0;
            return nullptr;
        }
        auto sample = std::make_unique<TMySpeed>();
        sample->millis = static_cast<std::int32_t>(msBetween(newDate, lastSpeedTimeExt));
        lastSpeedTimeExt = newDate;
        if (useRower500m || !lastDistanceRower || !lastMillisRower) {
            // 500 m mode: the pace counts as the time in seconds for 500 m, scaled by speedFix
            // when positive (1.1 gives 550 m). Pace 120 over a 1000 ms gap gives 500 × 1000 /
            // 120000 ≈ 4.17 m.
            std::int32_t pace = pacePresent ? u16(data, paceOffset) : 0;
            if (pace == 0xFFFF) pace = 0;
            lastMillisRower10 = pace * 1000;
            const double fix = speedFix;
            lastDistanceRower10 = fix > 0 ? core::roundHalfEvenInt(fix * 500.0) : 500;
            if (sample->millis > 0 && lastMillisRower10 > 0) {
                // getWatt here also runs the power-side stopped check and updates its reference
                // distance and time; a 0 from it zeroes distance, speed and the window time.
                if (getWatt(newDate, data) == 0) {
                    sample->lastDistance = 0;
                    sample->curKmH = 0;
                    lastMillisRower10 = 0;
                } else {
                    sample->lastDistance =
                        static_cast<double>(lastDistanceRower10) * sample->millis / lastMillisRower10;
                }
            }
        } else {
            const std::int32_t metres = core::roundHalfEvenInt(sample->lastDistance);
            lastDistanceRower->push_back(metres);
            lastMillisRower->push_back(sample->millis);
            // Window mode: once the summed time passes 15000 ms, each new sample replaces the
            // oldest, e.g. 15500 - 1000 + 1000 keeps 15500 ms.
            if (lastMillisRower10 > 15000 && !lastDistanceRower->empty() && !lastMillisRower->empty()) {
                lastMillisRower10 = lastMillisRower10 - lastMillisRower->front() + sample->millis;
                lastDistanceRower10 = lastDistanceRower10 - lastDistanceRower->front() + metres;
                lastMillisRower->pop_front();
                lastDistanceRower->pop_front();
            } else {
                lastMillisRower10 += sample->millis;
                lastDistanceRower10 += metres;
            }
        }
        // Example in 500 m mode: 120000 ms over 500 gives 120000 / 50000 × 10 = 24, rounded to 24,
        // so curKmH is 2.4.
        if (lastDistanceRower10 < 1 || lastMillisRower10 < 1)
            sample->curKmH = 0;
        else
            sample->curKmH = core::roundHalfEven(static_cast<double>(lastMillisRower10) /
                                                 (lastDistanceRower10 * 100.0) * 10.0) /
                             10.0;
        if (mayLog(nextLogSpeed)) {
            const int distanceOffset = offsetOf(flags, kRowerFields, kRowerDistance);
            connLog("getSpeedForRower " + num(getTotalDistanceForRower(data)) + " " +
                    num(lastDistanceSumRower) + " " + num(sample->millis) + " " + flt(sample->lastDistance) +
                    " " + flt(sample->curKmH) + " " + num(lastDistanceRower10) + "/" +
                    num(lastMillisRower10) + " " + num(distanceOffset) + "/" + num(paceOffset) + " " +
                    bytesText(data));
        }
        return sample;
    } catch (const std::exception& e) {
        lastSpeedTimeExt = newDate;
        mlog::connectionsError(std::string("getSpeedForRowerError: ") + e.what(), true);
        decoderError(e);
        return nullptr;
    }
}

// ---------------------------------------------------------------- device

namespace {

// Parses each UUID text once; the returned reference stays valid because std::map never moves its
// elements on later inserts, and the mutex covers calls from several threads.
const ble::Uuid& parsed(const char* text) {
    static std::mutex mutex;
    static std::map<std::string, ble::Uuid> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(text);
    if (it == cache.end()) it = cache.emplace(text, *ble::Uuid::parse(text)).first;
    return it->second;
}

constexpr std::uint16_t kFtmsService = 0x1826, kCyclingPowerService = 0x1818, kCscService = 0x1816;
constexpr std::uint16_t kTreadmillData = 0x2ACD, kRowerData = 0x2AD1, kIndoorBikeData = 0x2AD2;
constexpr std::uint16_t kControlPoint = 0x2AD9, kPowerMeasurement = 0x2A63, kCscMeasurement = 0x2A5B;
constexpr const char* kWahooCharacteristic = "A026E005-0A7D-4AB3-97FA-F1500F9FEB8B";
constexpr const char* kCycleOpsService = "C0F4013A-A837-4165-BAB9-654EF70747C6";
constexpr const char* kBkoolService = "F03EEE01-4910-473C-BE46-960948C2F59C";
constexpr const char* kTacxService = "6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E";

}  // namespace

void TBluetoothLEPower::setManufacturer(const std::string& manufacturer) {
    TMyBluetoothLE::setManufacturer(manufacturer);
    decodeManufacturer(manufacturer);
}

bool TBluetoothLEPower::GetServiceAndCharacteristics() {
    using namespace bleservices;
    // Every set-up starts from a reset decoder and cleared trainer and power flags, so nothing
    // from an earlier device survives.
    nextWritePossible = true;
    resetDecoder();
    hasTrainerServiceStandard = hasTrainerServiceTacx = hasTrainerServiceWahoo = false;
    hasTrainerServiceCycleOps = hasTrainerServiceBKool = false;
    hasPowerServiceCP = hasPowerServiceFTMS = false;

    const bool skipped = skipDiscoverServices;
    if (!skipped && !discoverServicesOnce("PW", 1, "PW-Device")) return false;
    ble::Central* c = central();
    std::vector<ble::Service> services;
    if (c) services = c->services(bleDevice);
    const ble::Service* ftms = findService(services, shortUuid(kFtmsService));
    const ble::Service* cp = findService(services, shortUuid(kCyclingPowerService));
    hasPowerServiceCP = cp != nullptr;
    hasPowerServiceFTMS = ftms != nullptr;
    const std::string prefix = skipped ? "skipped discover Service" : "discover Service";
    // Only one of the two services present decides the data source; with both or neither, the
    // earlier useFitnessMachine value is kept.
    if (ftms && !cp) {
        useFitnessMachine = true;
        connLog(prefix + ": use FTMS for Power");
    } else if (cp && !ftms) {
        useFitnessMachine = false;
        connLog(prefix + ": use CyclingPower for Power");
    } else {
        connLog(prefix + " (useFitnessMachine): " + TStringUtils::BoolToStr(useFitnessMachine));
    }
    // With skipDiscoverServices the count is taken as 1, so set-up goes on even if the service
    // list is empty.
    const std::size_t serviceCount = skipped ? 1 : services.size();
    connLog("PW-Device: " + getDeviceName());
    if (serviceCount == 0) {
        connLog("No services found!");
        return false;
    }
    // The first keep-alive is due 60 s after set-up (60000 ms as a fraction of a day).
    nextKeepAlive = core::Clock::now() + 60000.0 / kMsPerDay;
    servicesDiscoveredIds.add(bleDevice);
    FMeasurementGattCharact.clear();
    FBatteryLevelGattCharact.clear();

    if (useFitnessMachine) {
        if (!ftms) {
            connLog("Power-Service (FTMS) not found");
        } else {
            const std::string sport = lower(sportType);
            const ble::Characteristic* treadmill = ftms->find(shortUuid(kTreadmillData));
            const ble::Characteristic* rower = ftms->find(shortUuid(kRowerData));
            const ble::Characteristic* bike = ftms->find(shortUuid(kIndoorBikeData));
            // Each lambda dereferences its characteristic and is called only after that pointer
            // tested non-null.
            auto useTreadmill = [&] {
                FMeasurementGattCharact.set(*treadmill);
                isRun = true;
                connLog("isTreadmill");
            };
            auto useRower = [&] {
                FMeasurementGattCharact.set(*rower);
                isRower = true;
                connLog("isRower");
            };
            auto useBike = [&] {
                FMeasurementGattCharact.set(*bike);
                connLog("isBike");
            };
            // The sport, compared in lower case, orders the choice: run prefers treadmill, then
            // rower, then bike; rower, kayak, swim and ski prefer rower, then treadmill, then
            // bike; any other sport prefers bike, then rower, then treadmill.
            if (sport == "run") {
                connLog("Power-Service (FTMS) found² (" + sportType + ")");
                if (treadmill)
                    useTreadmill();
                else if (rower)
                    useRower();
                else if (bike)
                    useBike();
            } else if (sport == "rower" || sport == "kayak" || sport == "swim" || sport == "ski") {
                connLog("Power-Service (FTMS) found³ (" + sportType + ")");
                if (rower) {
                    useRower();
                    const ble::Characteristic* control = ftms->find(shortUuid(kControlPoint));
                    if (control) {
                        FMeasurementGattCharactWrite.set(*control);
                        connLog("Trainer-Service/Characteristic found² (" + rower->uuid.toString() + ")");
                        connLog("Write Characteristic found (send init)");
                        // The init writes are sent only when no separate trainer is configured.
                        if (noTrainerConfigured) initFTMSRower();
                    } else {
                        FMeasurementGattCharactWrite.clear();
                        connLog("Write Characteristic not found");
                    }
                } else if (treadmill) {
                    useTreadmill();
                } else if (bike) {
                    useBike();
                }
            } else {
                connLog("Power-Service (FTMS) found (" + sportType + ")");
                if (bike) {
                    useBike();
                    if (noTrainerConfigured) {
                        // Without a trainer this object starts the machine: it needs the control point.
                        if (const ble::Characteristic* control = ftms->find(shortUuid(kControlPoint)))
                            FMeasurementGattCharactWrite.set(*control);
                        initFTMSRower();
                    }
                } else if (rower) {
                    useRower();
                } else if (treadmill) {
                    useTreadmill();
                }
            }
            EnableMonitorize(true);
            requestSensorLocation(c, bleDevice, *ftms);
        }
    } else if (!cp) {
        connLog("Power-Service not found");
    } else {
        connLog("Power-Service (CP) found (" + num(hasCPRPM) + ")");
        if (const ble::Characteristic* m = cp->find(shortUuid(kPowerMeasurement)))
            FMeasurementGattCharact.set(*m);
        // A hasCPRPM other than 0 or -1 keeps cadence on the CP measurement; otherwise the FTMS
        // indoor-bike data, or failing that the CSC measurement, becomes the second characteristic
        // and sets useFitnessMachineForRPM or useCSPForRPM.
        if (hasCPRPM != 0 && hasCPRPM != -1) {
            connLog("Use RPM from CP");
        } else if (ftms) {
            if (const ble::Characteristic* bike = ftms->find(shortUuid(kIndoorBikeData))) {
                FMeasurementGattCharact2nd.set(*bike);
                useFitnessMachineForRPM = true;
                connLog("Use FTMS Protocol for RPM");
            } else {
                connLog("Can´t find FTMS for RPM");
            }
        } else if (const ble::Service* csc = findService(services, shortUuid(kCscService))) {
            if (const ble::Characteristic* m = csc->find(shortUuid(kCscMeasurement))) {
                FMeasurementGattCharact2nd.set(*m);
                useCSPForRPM = true;
                connLog("Use Cycling Speed Protocol for RPM");
            } else {
                connLog("Can´t find Cycling Speed Protocol for RPM");
            }
        }
        EnableMonitorize(true);
        requestSensorLocation(c, bleDevice, *cp);
        // A vendor trainer characteristic inside the Cycling Power service sets its flag here; the
        // service checks below may clear it again.
        if (cp->find(parsed(kWahooCharacteristic))) {
            hasTrainerServiceWahoo = true;
            connLog("Trainer-Service(Wahoo) found");
        }
    }

    const bool ftmsData = useFitnessMachine;
    // In FTMS mode only the base setManufacturer runs, so isBkool keeps its value; in CP mode the
    // override also runs decodeManufacturer.
    requestManufacturerAndBattery(*this, c, services, [this, ftmsData](const std::string& m) {
        if (ftmsData)
            TMyBluetoothLE::setManufacturer(m);
        else
            setManufacturer(m);
    });

    // Trainer services are checked only for CP data, first match wins in this order, and the first
    // two vendor matches clear the other vendor flags.
    if (!useFitnessMachine) {
        if (findService(services, parsed(kCycleOpsService))) {
            hasTrainerServiceCycleOps = true;
            hasTrainerServiceWahoo = false;
            hasTrainerServiceBKool = false;
            connLog("Trainer-Service(CycleOps) found");
        } else if (findService(services, parsed(kBkoolService))) {
            hasTrainerServiceBKool = true;
            hasTrainerServiceCycleOps = false;
            hasTrainerServiceWahoo = false;
            connLog("Trainer-Service(BKool) found");
        } else if (hasTrainerServiceWahoo) {
            connLog("Trainer-Service(Wahoo) found");
        } else if (ftms) {
            hasTrainerServiceStandard = true;
            connLog("Trainer-Service found");
        } else if (findService(services, parsed(kTacxService))) {
            hasTrainerServiceTacx = true;
            connLog("Trainer-Service(Tacx) found");
        }
    }
    return true;
}

void TBluetoothLEPower::queueWrite(const ble::Bytes& value) {
    try {
        // shared_from_this needs the object to be owned by a std::shared_ptr; otherwise
        // std::bad_weak_ptr is thrown, logged here, and the write dropped.
        auto self = std::dynamic_pointer_cast<TBluetoothLEPower>(shared_from_this());
        TBluetoothLEService::writeValue(value, true, self);
    } catch (const std::exception& e) {
        mlog::connectionsError(std::string("WriteError a: ") + e.what(), true);
    }
}

bool TBluetoothLEPower::initFTMSRower() {
    connLog("Init FTMS-Bike/Rower");
    // Two separate writes, queued in this order.
    queueWrite({0x00});
    queueWrite({0x07});
    return true;
}

bool TBluetoothLEPower::keepAlive() {
    connLog("Keep-Alive FTMS-Bike/Rower");
    const TDateTime now = core::Clock::now();
    lastKeepAlive = now;
    // Pushes the next keep-alive 60 s ahead, the same spacing set during service set-up.
    nextKeepAlive = now + 60000.0 / kMsPerDay;
    queueWrite({0x08});
    queueWrite({0x07});
    return true;
}

void TBluetoothLEPower::writeValue(const ble::Bytes& value) {
    try {
        if (mlog::connectionsInfoLevel > 0) connLog("Write Power-Init: " + bytesText(value));
        const auto charact = FMeasurementGattCharactWrite.get();
        ble::Central* c = central();
        // Without a control-point characteristic or a central the write is silently skipped.
        if (!charact || !c) return;
        // The last argument is true only when the characteristic has the Write property.
        c->write(bleDevice, charact->serviceUuid, charact->uuid, value,
                 ble::hasProperty(charact->properties, ble::Property::Write));
    } catch (const std::exception& e) {
        mlog::connectionsError(std::string("WriteError a: ") + e.what(), true);
    }
}

std::unique_ptr<TMySpeed> TBluetoothLEPowerDecoder::getSpeedForWattRPM(TDateTime newDate, std::int32_t P,
                                                                       std::int32_t rpm) {
    std::lock_guard<std::mutex> lock(speedCalculatorMutex);
    // lastSpeedTimeExt goes through a local copy that speedSampleForPower may advance and is
    // written back, all under speedCalculatorMutex, so a rider or grade change cannot alter the
    // calculator mid-sample.
    TDateTime last = lastSpeedTimeExt;
    auto speed = speedSampleForPower(*speedCalculator, last, newDate, P, rpm);
    lastSpeedTimeExt = last;
    return speed;
}

void TBluetoothLEPowerDecoder::setGradeHeight(double grade, double height) {
    // Same mutex as the speed samples, so a grade change never lands halfway through one.
    std::lock_guard<std::mutex> lock(speedCalculatorMutex);
    speedCalculator->setGradeHeight(grade, height);
}

void TBluetoothLEPowerDecoder::setSpeedCalculatorRider(std::int32_t weight, std::int32_t height, bool isRoad,
                                                       bool isTri, bool isMTB, std::int32_t ftp) {
    std::lock_guard<std::mutex> lock(speedCalculatorMutex);
    speedCalculator->setRider(weight, height, isRoad, isTri, isMTB, ftp);
}
