/*
 * Decodes notifications from cycling sensors into cadence, speed samples, body temperature, gear
 * positions, button presses and muscle oxygen. It keeps per-device counters in
 * TBluetoothLERPMDecoder fields between calls. It sets up a device by finding which of six service
 * kinds it offers. GetServiceAndCharacteristics must run first: it calls resetDecoder, clears
 * every sensor-kind flag and then sets at most one, and those flags decide which decoder applies
 * and whether setWheel may change the wheel. Each decoder compares a new message with the counters
 * or positions kept from the previous one. Each also throttles its log lines through mayLog with
 * its own next-log time, so one busy decoder does not silence another.
 */
#include "sensors/BluetoothLERPM.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/PerformanceInfo.h"
#include "core/StringUtils.h"
#include "sensors/CrankCadence.h"
#include "sensors/BluetoothLEHeartbeat.h"

namespace {

// TDateTime counts days, so 30000 ms divided by 86400000 ms per day is about 0.000347 days between
// throttled lines.
constexpr double kLogPause = 30000.0 / 86400000.0;  // 30 s in days

void connLog(const std::string& text) { mlog::connectionsInfo(text, true); }

// A throttled line may be written: detailed logging is on or the decoder's next-log time passed.
bool mayLog(TDateTime& nextLog, bool infoLog = false) {
    // Without detailed logging, the line is dropped at once when the chosen level (info when
    // infoLog is set, connections otherwise) is zero, and the next-log time is left unchanged.
    if (!rpmLogDetails && (infoLog ? mlog::infoLevel : mlog::connectionsInfoLevel) == 0) return false;
    const TDateTime now = core::Clock::now();
    // Only a passed next-log time lets a line through, and writing one moves the next chance 30 s
    // ahead, so each decoder writes at most one line per 30 s unless rpmLogDetails is set.
    if (!rpmLogDetails && now <= nextLog) return false;
    nextLog = now + kLogPause;
    return true;
}

std::string bytesText(const ble::Bytes& data) { return TStringUtils::BytesToString(data); }
std::string num(std::int64_t v) { return std::to_string(v); }
std::string flt(double v) { return core::floatToStr(v, core::fileFormatSettings()); }
std::string hex2(std::int32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(v) & 0xFFu);
    return buf;
}

// Little-endian readers that check no bounds, so every caller checks the length first; u16 of the
// bytes 0x34 0x12 gives 0x1234.
std::uint32_t u16(const ble::Bytes& d, std::size_t off) { return d[off] | (d[off + 1] << 8); }
std::uint32_t u32(const ble::Bytes& d, std::size_t off) {
    return static_cast<std::uint32_t>(d[off]) | (static_cast<std::uint32_t>(d[off + 1]) << 8) |
           (static_cast<std::uint32_t>(d[off + 2]) << 16) | (static_cast<std::uint32_t>(d[off + 3]) << 24);
}
// Copies the four little-endian bytes into a float with memcpy rather than a pointer cast, so the
// bits are reinterpreted without breaking aliasing rules.
float f32(const ble::Bytes& d, std::size_t off) {
    const std::uint32_t bits = u32(d, off);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Logs a notification too short for its fields (throttled) before it is dropped.
void logShort(TDateTime& nextLog, const char* decoder, const ble::Bytes& data) {
    if (mayLog(nextLog))
        connLog(std::string(decoder) + ": short notification " + num(data.size()) + " " + bytesText(data));
}

// Letters and digits count as part of a word, so setWheel skips any four-digit run that touches
// one.
bool isIdentChar(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// Parses each fixed UUID text once and returns a reference into the map; std::map nodes never
// move, so the reference stays valid after later insertions, and the parse result is dereferenced
// unchecked, so every text passed here must parse.
const ble::Uuid& uuid(const char* text) {
    // Only called with the fixed texts below; each parsed once.
    static std::mutex mutex;
    static std::map<std::string, ble::Uuid> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(text);
    if (it == cache.end()) it = cache.emplace(text, *ble::Uuid::parse(text)).first;
    return it->second;
}

}  // namespace

// ---------------------------------------------------------------- state

void TBluetoothLERPMDecoder::resetDecoder() {
    // The -1 times mean that no previous message exists, so getRPM and getSpeed seed their
    // counters from the next message instead of computing a rate against stale values.
    rpmFlag = -1;
    lastRPMTime = -1;
    wheelFlag = -1;
    lastWheelTime = -1;
    lastFdPos = -1;
    lastRdPos = -1;
    lastRPMCrank = 0;
    lastWheelRevolution = 0;
    lastResultSpeed.reset();
    // lastClick starts at now, so a long click message arriving within 300 ms of set-up counts as
    // too fast.
    lastClick = core::Clock::now();
    wheel = 2.125;
}

void TBluetoothLERPMDecoder::setWheel(const std::string& str) {
    // The special sensor kinds keep their wheel unchanged; for the others the wheel falls back to
    // 2.12 m when no size is found, not to the 2.125 set by resetDecoder.
    if (isCoreSensor || isShimanoSensor || isZwiftClickSensor || isTrainRedSensor || isMoxySensor) return;
    wheel = 2.12;
    const std::size_t n = str.size();
    // Takes the first run of exactly four digits with no letter or digit on either side and reads
    // it as millimetres: '700x25 2105' gives 2.105 m, while '2105mm' and '12345' match nothing and
    // leave 2.12.
    for (std::size_t i = 0; i + 4 <= n; ++i) {
        bool digits = true;
        for (std::size_t k = i; k < i + 4; ++k)
            if (str[k] < '0' || str[k] > '9') digits = false;
        if (!digits) continue;
        if (i > 0 && isIdentChar(str[i - 1])) continue;
        if (i + 4 < n && isIdentChar(str[i + 4])) continue;
        wheel = std::stoi(str.substr(i, 4)) / 1000.0;
        connLog("set Wheel: " + flt(wheel));
        return;
    }
}

std::string TBluetoothLERPMDecoder::getSensorLocation(std::int32_t index) {
    return bleservices::sensorLocationName(index);
}

// ---------------------------------------------------------------- crank and wheel

std::int32_t TBluetoothLERPMDecoder::getRPM(const ble::Bytes& data) {
    // Bit 1 of the flags byte marks crank data, and -2 tells the caller that this message has
    // none, as distinct from -1 for a truncated one.
    if (data.empty() || (data[0] & 0x02) == 0) {
        if (rpmLogDetails) connLog("getRPM not set (1) " + bytesText(data));
        return -2;
    }
    // rpmFlag is the offset of the 16-bit crank event time. With bit 0 set, six bytes of wheel
    // data come first, so revolutions sit at 7 and time at 9; otherwise they sit at 1 and 3. The
    // message then needs flag + 2 bytes, 11 or 5.
    const std::int32_t flag = (data[0] & 0x01) ? 9 : 3;
    if (data.size() < static_cast<std::size_t>(flag) + 2) {
        logShort(nextLogRPM, "getRPM", data);
        return -1;
    }
    rpmFlag = flag;
    const std::int32_t revolutions = static_cast<std::int32_t>(u16(data, rpmFlag - 2));
    const std::int32_t time = static_cast<std::int32_t>(u16(data, rpmFlag));
    // The first crank message only seeds the counters, and the equal-time branch below then
    // returns the previous result.
    if (lastRPMTime == -1) {
        lastRPMTime = time;
        lastRPMCrank = revolutions;
    }
    // A repeated event time means no new revolution was timed, so the last cadence is repeated
    // rather than computed from a zero interval.
    if (time == lastRPMTime) {
        const std::int32_t result = lastResultRPM;
        if (mayLog(nextLogRPM))
            connLog("getRPM with flag (3) " + num(rpmFlag) + "/" + num(data.size()) + " " + num(result) +
                    " " + bytesText(data));
        return result;
    }
    // The deltas, masked to 16 bits, are only logged; the mask keeps a wrap positive, so
    // revolutions going from 65535 to 2 give dr 3.
    const std::int32_t dr = (revolutions - lastRPMCrank) & 0xFFFF;
    const std::int32_t dt = (time - lastRPMTime) & 0xFFFF;
    const std::int32_t cadence = sensors::crankCadence(revolutions, lastRPMCrank, time, lastRPMTime);
    lastRPMCrank = revolutions;
    lastRPMTime = time;
    lastResultRPM = cadence;
    if (mayLog(nextLogRPM))
        connLog("getRPM with flag " + num(rpmFlag) + "/" + num(data.size()) + " " + num(dr) + "/" + num(dt) +
                "/" + num(cadence) + " " + bytesText(data));
    return cadence;
}

std::unique_ptr<TMySpeed> TBluetoothLERPMDecoder::getSpeed(const ble::Bytes& data) {
    // Bit 0 marks wheel data: a 32-bit revolution count at byte 1 and a 16-bit event time at byte
    // 5, so seven bytes are needed.
    if (data.empty() || (data[0] & 0x01) == 0) return nullptr;
    if (data.size() < 7) {
        logShort(nextLogSpeed, "getSpeed", data);
        return nullptr;
    }
    wheelFlag = 5;
    const std::int64_t revolutions = u32(data, 1);
    const std::int32_t time = static_cast<std::int32_t>(u16(data, 5));
    // The first wheel message only seeds the counters and returns an empty sample.
    if (lastWheelTime == -1) {
        lastWheelTime = time;
        lastWheelRevolution = revolutions;
        return std::make_unique<TMySpeed>();
    }
    // On a repeated event time the stored sample is handed out once and replaced by a default
    // TMySpeed; right after resetDecoder it is still empty, so null comes back.
    if (time == lastWheelTime) {
        auto pending = std::move(lastResultSpeed);
        lastResultSpeed = std::make_unique<TMySpeed>();
        return pending;
    }
    // Revolutions wrap at 32 bits and time at 16 bits, and masking keeps both deltas positive
    // across a wrap.
    const std::int64_t dr = (revolutions - lastWheelRevolution) & 0xFFFFFFFFLL;
    const std::int32_t dt = (time - lastWheelTime) & 0xFFFF;
    lastWheelRevolution = revolutions;
    lastWheelTime = time;
    auto sample = std::make_unique<TMySpeed>();
    // Time counts 1/1024 s. Example: dr 3 with wheel 2.125 gives 6.375 m, and dt 1024 gives 1000
    // ms, so the speed is 6.375 × 3600 / 1000 = 22.95 km/h. dt is at least 1 here, so millis is at
    // least 1 and the division stays finite.
    sample->lastDistance = static_cast<double>(dr) * wheel;
    sample->millis = core::roundHalfEvenInt(dt / 1024.0 * 1000.0);
    sample->curKmH = sample->lastDistance * (3600000.0 / sample->millis) / 1000.0;
    // Only the speed is kept for a repeated event time, not the distance, so a repeated message
    // adds no distance.
    lastResultSpeed = std::make_unique<TMySpeed>();
    lastResultSpeed->curKmH = sample->curKmH;
    if (mayLog(nextLogSpeed, true))
        mlog::info("getSpeed " + num(revolutions) + " " + num(lastWheelRevolution) + " " + num(time) + " " +
                   num(lastWheelTime) + " " + flt(sample->lastDistance) + " " + num(sample->millis) + " " +
                   flt(sample->curKmH));
    return sample;
}

// ---------------------------------------------------------------- special sensors

std::vector<std::int32_t> TBluetoothLERPMDecoder::getCore(const ble::Bytes& data) {
    // A flags byte and a 16-bit temperature are needed, and -1 in both slots marks a dropped
    // message.
    if (data.size() < 3) {
        logShort(nextLogCore, "getCore", data);
        return {-1, -1};
    }
    const std::int32_t raw = static_cast<std::int32_t>(u16(data, 1));
    // With flag bit 3 the raw value is converted from hundredths of °F: raw 9800 gives (9800 -
    // 3200) / 1.8 = 3666.7, rounded to 3667, which is 36.67 °C. Any result above 4999 becomes -1.
    const std::int32_t temperature = (data[0] & 0x08) ? core::roundHalfEvenInt((raw - 3200) / 1.8) : raw;
    const std::int32_t first = temperature > 4999 ? -1 : temperature;
    // The second value is byte 9, used only when the message reaches it and flag bit 5 is set.
    const std::int32_t second = (data.size() >= 10 && (data[0] & 0x20)) ? data[9] : -1;
    if (mayLog(nextLogCore))
        connLog("getCore with " + num(data.size()) + " " + num(first) + "/" + num(second) + ": " +
                bytesText(data));
    return {first, second};
}

void TBluetoothLERPMDecoder::initChainRingPatterns() {
    // Maps a side name plus pattern code to tooth counts; getShimanoGear builds the map on first
    // use, and entry 0 belongs to the highest position.
    shimanoChainRingPattern = std::make_unique<std::map<std::string, std::vector<std::int32_t>>>(
        std::map<std::string, std::vector<std::int32_t>>{
            {"FD0", {38, 28}},
            {"FD1", {36, 26}},
            {"FD2", {34, 24}},
            {"FD3", {40, 30, 22}},
            {"FD4", {52, 39}},
            {"FD5", {52, 36}},
            {"FD6", {50, 34}},
            {"FD7", {54, 42}},
            {"FD8", {55, 42}},
            {"FD9", {53, 39}},
            {"FD10", {52, 38}},
            {"FD11", {46, 36}},
            {"FD12", {48, 31}},
            {"FD13", {46, 30}},
            {"FD14", {54, 40}},
            {"RD0", {11, 13, 15, 17, 19, 21, 24, 27, 31, 35, 40}},
            {"RD1", {11, 13, 15, 17, 19, 21, 24, 28, 32, 37, 42}},
            {"RD2", {11, 12, 13, 14, 15, 16, 17, 19, 21, 23, 25}},
            {"RD3", {11, 12, 13, 14, 15, 17, 19, 21, 23, 25, 28}},
            {"RD4", {11, 12, 13, 14, 15, 17, 19, 21, 24, 27, 30}},
            {"RD5", {12, 13, 14, 15, 16, 17, 18, 19, 21, 23, 25}},
            {"RD6", {12, 13, 14, 15, 16, 17, 19, 21, 23, 25, 28}},
            {"RD7", {11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 23}},
            {"RD8", {11, 12, 13, 14, 16, 18, 20, 22, 25, 28, 32}},
            {"RD9", {14, 15, 16, 17, 18, 19, 20, 21, 23, 25, 28}},
            {"RD10", {11, 13, 15, 17, 19, 21, 24, 28, 32, 37, 46}},
            {"RD11", {11, 13, 15, 17, 19, 21, 23, 25, 27, 30, 34}},
            {"RD12", {11, 13, 15, 17, 20, 23, 26, 30, 36, 43, 50}},
            {"RD16", {11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 24, 28}},
            {"RD17", {11, 12, 13, 14, 15, 16, 17, 19, 21, 24, 27, 30}},
            {"RD18", {11, 12, 13, 14, 15, 17, 19, 21, 24, 27, 30, 34}},
            {"RD19", {14, 15, 16, 17, 18, 19, 20, 22, 24, 27, 30, 34}},
            {"RD20", {11, 12, 13, 14, 15, 17, 19, 21, 24, 28, 32, 36}},
            {"RD21", {10, 12, 14, 16, 18, 21, 24, 28, 33, 39, 45, 51}},
            {"RD32", {11, 13, 15, 17, 20, 23, 26, 30, 36}},
        });
}

std::optional<std::vector<std::int32_t>> TBluetoothLERPMDecoder::getShimanoGear(const ble::Bytes& data,
                                                                                bool ignoreLast) {
    // A message needs 17 bytes and a zero first byte. Bytes 3 to 6 give the front position, the
    // front position count, the rear position and the rear count, and the 16-bit pattern codes sit
    // at 13 and 15.
    if (data.size() < 17 || data[0] != 0) return std::nullopt;
    const std::int32_t F = data[3], NF = data[4], R = data[5], NR = data[6];
    const std::int32_t PF = static_cast<std::int32_t>(u16(data, 13));
    const std::int32_t PR = static_cast<std::int32_t>(u16(data, 15));
    // Unless ignoreLast is set, a message with unchanged positions yields nothing. The positions
    // are stored before the tooth lookup, so an unknown pattern is logged only once per change.
    if (!ignoreLast && F == lastFdPos && R == lastRdPos) return std::nullopt;
    lastFdPos = F;
    lastRdPos = R;
    auto teeth = [this](const char* side, std::int32_t pattern, std::int32_t pos, std::int32_t positions) {
        // Pattern 0xFFFF gives -1, an unknown pattern gives -2, and a position out of range gives
        // -1.
        if (pattern == 0xFFFF) return -1;
        if (!shimanoChainRingPattern) initChainRingPatterns();
        const auto it = shimanoChainRingPattern->find(side + std::to_string(pattern));
        if (it == shimanoChainRingPattern->end()) {
            connLog(std::string("TBluetoothLERPM.getShimanoGear: unknown ") + side +
                    "-pattern: " + num(pattern));
            return -2;
        }
        const auto& list = it->second;
        // Position 1 maps to the last entry: with FD0 {38, 28} and 2 positions, position 1 gives
        // index 1 and so 28, and position 2 gives index 0 and so 38.
        const std::int32_t index = positions - pos;
        if (pos < 1 || pos > static_cast<std::int32_t>(list.size()) || index < 0 ||
            index >= static_cast<std::int32_t>(list.size())) {
            connLog(std::string("TBluetoothLERPM.getShimanoGear: unknown ") + side + "-Pos: " + num(pattern) +
                    " " + num(pos));
            return -1;
        }
        return list[static_cast<std::size_t>(index)];
    };
    std::vector<std::int32_t> result{F, NF, R, NR, teeth("FD", PF, F, NF), teeth("RD", PR, R, NR)};
    if (mayLog(nextLogShimanoGear))
        connLog("getShimanoGear with " + num(data.size()) + " " + num(F) + "-" + num(NF) + "/" + num(R) +
                "-" + num(NR) + "/" + num(PF) + "/" + num(PR) + " " + bytesText(data));
    return result;
}

std::int32_t TBluetoothLERPMDecoder::getShimanoAction(const ble::Bytes& data) {
    // Every message is logged without throttling. Bytes 1 and 2 are tick counters, and a change on
    // the left wins over one on the right. Both counters are stored whatever the result, so each
    // press is reported once.
    connLog("getShimanoAction " + num(data.size()) + " " + bytesText(data));
    if (data.size() < 3) return -1;
    const std::int32_t left = data[1], right = data[2];
    std::int32_t result = -1;
    if (left != lastTickLeft)
        result = 1;
    else if (right != lastTickRight)
        result = 2;
    lastTickLeft = left;
    lastTickRight = right;
    return result;
}

std::int32_t TBluetoothLERPMDecoder::getZwiftClick(TDateTime date, const ble::Bytes& data) {
    // Messages shorter than 11 bytes carry a code in byte 0: code 1 gives 2 and code 4 gives 1,
    // swapped when switchGear is set. Any other code, an empty message included, gives 0.
    const std::string tail = num(data.size()) + ": " + bytesText(data);
    if (data.size() < 11) {
        const std::int32_t code = data.empty() ? -1 : data[0];
        std::int32_t result = 0;
        std::string prefix = "getZwiftClick(-)    ";
        if (code == 1) {
            result = switchGear ? 1 : 2;
            prefix = switchGear ? "getZwiftClick(down²) " : "getZwiftClick(up)    ";
        } else if (code == 4) {
            result = switchGear ? 2 : 1;
            prefix = switchGear ? "getZwiftClick(up²)  " : "getZwiftClick(down) ";
        }
        connLog(prefix + tail + "/" + num(result));
        return result;
    }
    const std::int32_t left = data[8], right = data[9];
    const std::string counters =
        " " + hex2(left) + "/" + hex2(lastTickLeft) + " " + hex2(right) + "/" + hex2(lastTickRight);
    // Long messages carry tick counters in bytes 8 and 9. Within 300 ms of the last accepted click
    // the message is dropped without updating lastClick or the counters, so the next message after
    // the pause still sees the change.
    if (TPerformanceInfo::millisecondsBetween(date, lastClick) <= 300) {
        connLog("toFastZwiftClick(-³) " + tail + "/0" + counters);
        return 0;
    }
    lastClick = date;
    std::int32_t result = 0;
    std::string prefix = "getZwiftClick(-³)    ";
    // A left change gives 2 and a right change gives 1, whatever switchGear says. The counters are
    // stored only when one of them changed.
    if (left != lastTickLeft) {
        result = 2;
        prefix = "getZwiftClick(up³)   ";
    } else if (right != lastTickRight) {
        result = 1;
        prefix = "getZwiftClick(down³) ";
    }
    if (result != 0) {
        lastTickLeft = left;
        lastTickRight = right;
    }
    connLog(prefix + tail + "/" + num(result) + counters);
    return result;
}

std::int32_t TBluetoothLERPMDecoder::getMuscleOxygen(const ble::Bytes& data) {
    // These messages hold three little-endian floats at 0, 4 and 8, a byte at 12 and a 32-bit
    // value at 13, hence 17 bytes. Only the first float becomes the result, 100 times it and
    // rounded, so 42.5 gives 4250.
    if (isTrainRedSensor) {
        if (data.size() < 17) {
            logShort(nextLogSMO2, "getMuscleOxygen", data);
            return -1;
        }
        const float smo2 = f32(data, 0), second = f32(data, 4), third = f32(data, 8);
        std::int32_t result = -1;
        try {
            result = core::roundHalfEvenInt(100.0 * smo2);
        } catch (const std::exception&) {
            // not a number or out of range: no usable value
            result = -1;
        }
        if (mayLog(nextLogSMO2))
            connLog("getMuscleOxygen " + num(data.size()) + " " + bytesText(data) + "/" + flt(100.0 * smo2) +
                    "/" + flt(100.0 * second) + "/" + flt(100.0 * third) + "/" + num(data[12]) + "/" +
                    num(u32(data, 13)));
        return result;
    }
    if (isMoxySensor) {
        if (data.size() < 4) {
            logShort(nextLogSMO2, "getMuscleOxygen", data);
            return -1;
        }
        // The 16-bit value at byte 2 is scaled by 10, so 654 gives 6540. Sensors of neither kind
        // get -1.
        const std::int32_t result = 10 * static_cast<std::int32_t>(u16(data, 2));
        if (mayLog(nextLogSMO2))
            connLog("getMuscleOxygen " + num(data.size()) + " " + bytesText(data) + "/" + num(result));
        return result;
    }
    return -1;
}

// ---------------------------------------------------------------- set-up

bool TBluetoothLERPM::GetServiceAndCharacteristics() {
    using namespace bleservices;
    // Resetting first makes every decoder start from fresh counters on each set-up.
    resetDecoder();
    if (!discoverServicesOnce("RPM/Core/Shimano/ZwiftClick/Train.Red", 1, "RPM-Device")) return false;
    ble::Central* c = central();
    std::vector<ble::Service> services;
    if (c) services = c->services(bleDevice);
    connLog("RPM/Core/Shimano/ZwiftClick/Train.Red-Device: " + getDeviceName());
    if (services.empty()) {
        connLog("No services found!");
        return false;
    }
    // The device is recorded as discovered, and every kind flag is cleared before one is chosen,
    // so flags from an earlier set-up don't carry over.
    servicesDiscoveredIds.add(bleDevice);
    FMeasurementGattCharact.clear();
    FBatteryLevelGattCharact.clear();
    isCoreSensor = isShimanoSensor = isZwiftClickSensor = isTrainRedSensor = isMoxySensor = false;

    struct Kind {
        ble::Uuid service, measurement;
        const char* name;
        const char* charName;
    };
    // Kinds are checked in this order and the first service found wins. Index 0 sets no flag, so
    // such a device stays a plain cadence/speed sensor and setWheel still applies to it.
    const Kind kinds[] = {
        {shortUuid(0x1816), shortUuid(0x2A5B), "RPM", "RPM-Characteristic found"},
        {uuid("6404D801-4CB9-11E8-B566-0800200C9A66"), uuid("6404D804-4CB9-11E8-B566-0800200C9A66"), "Moxy",
         "Moxy-Characteristic found"},
        {uuid("00002200-D578-4741-9B5B-7C64E958CFC6"), uuid("00002201-D578-4741-9B5B-7C64E958CFC6"),
         "Train.Red", "Train.Red-Characteristic found"},
        {uuid("00002100-5B1E-4347-B07C-97B514DAE121"), uuid("00002101-5B1E-4347-B07C-97B514DAE121"), "Core",
         "Core-Characteristic found"},
        {uuid("000018EF-5348-494D-414E-4F5F424C4500"), uuid("00002AC1-5348-494D-414E-4F5F424C4500"),
         "Shimano", "Shimano-Di2-Gear found"},
        {uuid("6E400001-B5A3-F393-E0A9-E50E24DCCA9E"), uuid("6E400003-B5A3-F393-E0A9-E50E24DCCA9E"),
         "ZwiftClick", "ZwiftClick-Characteristic found"},
    };
    const ble::Service* found = nullptr;
    int kindIndex = -1;
    for (int i = 0; i < 6 && !found; ++i)
        if ((found = findService(services, kinds[i].service))) kindIndex = i;
    if (!found) {
        connLog("RPM-Service not found");
    } else {
        const Kind& kind = kinds[kindIndex];
        switch (kindIndex) {
            case 1:
                isMoxySensor = true;
                break;
            case 2:
                isTrainRedSensor = true;
                break;
            case 3:
                isCoreSensor = true;
                break;
            case 4:
                isShimanoSensor = true;
                // Seed values for the tick counters that getShimanoAction and getZwiftClick
                // compare the first message against.
                lastTickLeft = lastTickRight = 240;
                break;
            case 5:
                isZwiftClickSensor = true;
                lastTickLeft = lastTickRight = 0;
                break;
            default:
                break;
        }
        connLog(std::string(kind.name) + "-Service found");
        if (const ble::Characteristic* m = found->find(kind.measurement)) {
            FMeasurementGattCharact.set(*m);
            connLog(kind.charName);
        }
        // Only the gear kind gets a second characteristic.
        if (isShimanoSensor)
            if (const ble::Characteristic* b = found->find(uuid("00002AC2-5348-494D-414E-4F5F424C4500"))) {
                FMeasurementGattCharact2nd.set(*b);
                connLog("Shimano-Di2-DFly found");
            }
        EnableMonitorize(true);
        requestSensorLocation(c, bleDevice, *found);
    }
    // Manufacturer and battery are requested even when no known service was found, and the set-up
    // returns true in that case too.
    requestManufacturerAndBattery(*this, c, services,
                                  [this](const std::string& m) { TMyBluetoothLE::setManufacturer(m); });
    return true;
}
