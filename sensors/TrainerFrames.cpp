/*
 * Builds the byte frames sent to trainers and treadmills for target power, grade, mode switches
 * and session control, with one encoding per provider family plus the shared conversions.
 * wattFrame and gradeFrame use the family's own layout first and fall through to the standard
 * layout for STANDARD, which then chooses a treadmill, level or direct-target frame from the
 * settings. Multi-byte fields are little-endian and clamped to 16 bits first. Tacx frames start
 * with an ANT header and end with an XOR checksum. The frame-list functions return an empty vector
 * when a family sends nothing.
 */
#include "sensors/TrainerFrames.h"

#include <algorithm>
#include <cmath>

#include "core/Numbers.h"

namespace sensors {

namespace {

// Low byte first. Bits above 16 are dropped, so every caller clamps the value beforehand.
void addLe16(ble::Bytes& out, std::int32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

std::int32_t clampU16(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, 0xFFFF));
}
std::int32_t clampS16(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, -0x8000, 0x7FFF));
}

// Appends the XOR of all bytes already in the frame, so the header is covered too.
ble::Bytes withChecksum(ble::Bytes frame) {
    frame.push_back(xorChecksum(frame));
    return frame;
}

// ANT acknowledged-data message header for channel 5.
ble::Bytes tacxHeader(std::uint8_t page) { return {0xA4, 0x09, 0x4F, 0x05, page}; }

// Only standard-family treadmills get start, stop, pause and resume frames.
bool standardWithFrames(const TrainerFrameSettings& s) {
    return s.family == TProvider::STANDARD && s.isTreadmill;
}

}  // namespace

// Returns 0 for an empty input.
std::uint8_t xorChecksum(const ble::Bytes& value) {
    std::uint8_t sum = 0;
    for (auto b : value) sum ^= b;
    return sum;
}

// A weight of 0 counts as unset and becomes 700. Bkool divides this by 10, giving 70.
std::int32_t effectiveRiderWeight(std::int32_t riderWeight) { return riderWeight == 0 ? 700 : riderWeight; }

// A non-positive slope becomes 100, in the same tenths units as grade10.
std::int32_t effectiveMaxSlope(std::int32_t maxSlope) { return maxSlope <= 0 ? 100 : maxSlope; }

// Pace 360 gives 3600/360*100 = 1000. A pace of 0 or below gives 100, and the speed never drops
// below 100 before the fix is applied. With treadmillFix 2.0, 1000 becomes 500.
std::int32_t treadmillSpeed(std::int32_t pace, double treadmillFix) {
    std::int64_t speed = pace > 0 ? core::roundHalfEven(3600.0 / pace * 100.0) : 100;
    speed = std::max<std::int64_t>(speed, 100);
    if (treadmillFix > 0) speed = core::roundHalfEven(static_cast<double>(speed) / treadmillFix);
    return clampU16(speed);
}

// Negative grades give 0. grade10 25 with fix 2.0 gives 12.5, which half-even rounding makes 12.
std::int32_t treadmillInclination(std::int32_t grade10, double treadmillFix) {
    if (grade10 < 0) return 0;
    if (treadmillFix > 0) return clampU16(core::roundHalfEven(grade10 / treadmillFix));
    return clampU16(grade10);
}

// Maps watt linearly onto 0..255. For example, low 100, high 300 and watt 200 give 127.5, which
// rounds to 128. A high that is not above low yields 255 for any watt from low up.
std::int32_t levelForWatt(std::int32_t watt, std::int32_t low, std::int32_t high) {
    if (watt < low) return 0;
    if (watt > high || high <= low) return 255;
    const double level = static_cast<double>(watt - low) / static_cast<double>(high - low) * 255.0;
    return static_cast<std::int32_t>(std::min<std::int64_t>(core::roundHalfEven(level), 255));
}

// grade10 is capped at the effective max slope. grade10 50 with maxSlope 100 gives 127.5, which
// rounds to 128.
std::int32_t levelForGrade(std::int32_t grade10, std::int32_t maxSlope) {
    if (grade10 <= 0) return 0;
    const std::int32_t top = effectiveMaxSlope(maxSlope);
    return static_cast<std::int32_t>(
        core::roundHalfEven(static_cast<double>(std::min(grade10, top)) / static_cast<double>(top) * 255.0));
}

// The settings hold a, b and c in hundredths, and fewer than three entries return the grade
// unchanged. k falls from 32 to 26 as grade10 passes each limit, and is 25 from 70 up. Negative
// grades count as 0. Example: settings {100,50,110}, gear 3, grade10 15 give k 31 and 15 +
// 46*0.5*1.1 = 40.3, so 40.
std::int32_t virtualGearGrade(const std::vector<std::int32_t>& settings, std::int32_t gear,
                              std::int32_t grade10) {
    if (settings.size() < 3) return grade10;
    const double a = settings[0] / 100.0;
    const double b = settings[1] / 100.0;
    const double c = settings[2] / 100.0;
    std::int32_t k = 25;
    static constexpr std::int32_t kLimits[] = {10, 20, 30, 40, 50, 60, 70};
    for (std::int32_t i = 0; i < 7; ++i) {
        if (grade10 < kLimits[i]) {
            k = 32 - i;
            break;
        }
    }
    const double cur = std::max(grade10, 0);
    double result = cur * a;
    if (gear >= 2) result += (cur + k) * b * std::pow(c, gear - 2);
    return core::roundHalfEvenInt(result);
}

// Negative watts clamp to 0. Tacx and Bkool send 4*watt. level is read only by the standard
// ERG-level frame, clamped to 0..255. For treadmills, watt is passed to treadmillSpeed as the
// pace.
ble::Bytes wattFrame(const TrainerFrameSettings& s, std::int32_t watt, std::int32_t level) {
    ble::Bytes f;
    switch (s.family) {
        case TProvider::TACX:
            f = tacxHeader(0x31);
            f.insert(f.end(), 5, 0xFF);
            addLe16(f, clampU16(4LL * watt));
            return withChecksum(std::move(f));
        case TProvider::CYCLEOPS:
            f = {0x00, 0x10, 0x01};
            addLe16(f, clampU16(watt));
            f.insert(f.end(), 5, 0x00);
            return f;
        case TProvider::BKOOL:
            f = {0x31, 0x2D, 0x00, 0x00, 0x00, 0x00};
            addLe16(f, clampU16(4LL * watt));
            return f;
        case TProvider::WAHOO:
            f = {0x42};
            addLe16(f, clampU16(watt));
            return f;
        case TProvider::STANDARD:
            break;
    }
    // Only STANDARD reaches this point, because every other family returns inside the switch.
    if (s.isTreadmill) {
        f = {0x02};
        addLe16(f, treadmillSpeed(watt, s.treadmillFix));
    } else if (s.useLevelResistanceERG) {
        f = {0x04, static_cast<std::uint8_t>(std::clamp(level, 0, 255))};
    } else {
        f = {0x05};
        addLe16(f, clampU16(watt));
    }
    return f;
}

// grade10 is in tenths of a percent. Tacx and Bkool send 10*grade10+20000, so 25 gives 20250.
// Wahoo sends round(grade10*32.76)+32768, so -10 gives 32440.
ble::Bytes gradeFrame(const TrainerFrameSettings& s, std::int32_t grade10) {
    ble::Bytes f;
    switch (s.family) {
        case TProvider::TACX:
            f = tacxHeader(0x33);
            f.insert(f.end(), 4, 0xFF);
            addLe16(f, clampU16(10LL * grade10 + 20000));
            f.push_back(s.isXplova ? 0x14 : 0x53);
            return withChecksum(std::move(f));
        case TProvider::CYCLEOPS:
            f = {0x00, 0x10, 0x02, 0x60, 0x22, static_cast<std::uint8_t>(std::clamp(grade10, 0, 255))};
            f.insert(f.end(), 4, 0x00);
            return f;
        case TProvider::BKOOL:
            f = {0x33, 0x2D, 0x00, 0x00, 0x00};
            addLe16(f, clampU16(10LL * grade10 + 20000));
            f.push_back(static_cast<std::uint8_t>(std::clamp<std::int64_t>(
                core::roundHalfEven(effectiveRiderWeight(s.riderWeight) / 10.0), 0, 255)));
            return f;
        case TProvider::WAHOO:
            f = {0x46};
            addLe16(f, clampU16(core::roundHalfEven(grade10 * 32.76) + 32768));
            return f;
        case TProvider::STANDARD:
            break;
    }
    if (s.isTreadmill) {
        f = {0x03};
        addLe16(f, treadmillInclination(grade10, s.treadmillFix));
    } else if (s.useLevelResistanceSIM) {
        f = {0x04, static_cast<std::uint8_t>(levelForGrade(grade10, s.maxSlope))};
    } else {
        // The signed field holds 10*grade10, clamped to the int16 range, so negative grades
        // survive here, unlike on treadmills.
        f = {0x11, 0x00, 0x00};
        addLe16(f, clampS16(10LL * grade10));
        f.push_back(s.virtShift ? 0x1E : 0x28);
        f.push_back(0x34);
    }
    return f;
}

// Treadmills get nothing. Tacx, unless Xplova, gets one checksummed frame. Wahoo gets its weight
// frame followed by a second fixed frame.
std::vector<ble::Bytes> simSwitchFrames(const TrainerFrameSettings& s) {
    if (s.isTreadmill) return {};
    const std::int32_t weight = effectiveRiderWeight(s.riderWeight);
    if (s.family == TProvider::TACX && !s.isXplova) {
        // User configuration: rider weight (0.01 kg), bicycle weight and wheel,
        // gear ratio 0 (not given).
        ble::Bytes f = tacxHeader(0x37);
        addLe16(f, clampU16(10LL * weight));
        f.insert(f.end(), {0xFF, 0x08, 0x0A, 0x43, 0x00});
        return {withChecksum(std::move(f))};
    }
    if (s.family == TProvider::WAHOO) {
        ble::Bytes f = {0x43};
        addLe16(f, clampU16(10LL * weight));
        f.insert(f.end(), {0x21, 0x00, 0x58, 0x02});
        return {f, {0x47, 0x00, 0x80}};
    }
    return {};
}

// A standard bike gets {0x00} then {0x07}, and a treadmill gets {0x00} alone. An Xplova Tacx gets
// ASCII text plus its checksum.
std::vector<ble::Bytes> initFrames(const TrainerFrameSettings& s) {
    switch (s.family) {
        case TProvider::STANDARD:
            if (s.isTreadmill) return {{0x00}};
            return {{0x00}, {0x07}};
        case TProvider::TACX:
            if (s.isXplova) return {withChecksum({'E', 'r', 'g', '_', 'M', 'o', 'd', 'e'})};
            return {};
        default:
            return {};
    }
}

std::vector<ble::Bytes> startFrames(const TrainerFrameSettings& s) {
    if (standardWithFrames(s)) return {{0x07}};
    // Wahoo's start frame is identical to its stop frame.
    if (s.family == TProvider::WAHOO) return {{0x41, 0x03}};
    if (s.family == TProvider::CYCLEOPS)
        return {{0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
    return {};
}

std::vector<ble::Bytes> stopFrames(const TrainerFrameSettings& s) {
    if (standardWithFrames(s)) return {{0x08, 0x01}};
    if (s.family == TProvider::WAHOO) return {{0x41, 0x03}};
    return {};
}

std::vector<ble::Bytes> pauseFrames(const TrainerFrameSettings& s) {
    if (standardWithFrames(s)) return {{0x08, 0x02}};
    return {};
}

std::vector<ble::Bytes> resumeFrames(const TrainerFrameSettings& s) {
    if (standardWithFrames(s)) return {{0x07}};
    return {};
}

}  // namespace sensors
