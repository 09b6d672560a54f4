#pragma once
// Control frames of the trainer protocol families, built as plain functions of
// the trainer's settings so that they can be checked without a device.

#include <cstdint>
#include <vector>

#include "platform/ble/Central.h"
#include "sensors/MyBluetoothLE.h"

namespace sensors {

// What a frame depends on besides its target value.
struct TrainerFrameSettings {
    TProvider family = TProvider::STANDARD;
    bool isTreadmill = false;
    bool useLevelResistanceERG = false;
    bool useLevelResistanceSIM = false;
    bool virtShift = false;
    bool isXplova = false;           // TACX with the add-on on the UART service
    std::int32_t riderWeight = 700;  // 0.1 kg; 0 counts as 70.0 kg
    std::int32_t maxSlope = 100;     // 0.1 %; 0 or less counts as 10.0 %
    double treadmillFix = -1.0;      // divisor of treadmill values when > 0
};

// XOR of all bytes (0 for none).
std::uint8_t xorChecksum(const ble::Bytes& value);

// Rider weight in 0.1 kg with 0 replaced by 70.0 kg.
std::int32_t effectiveRiderWeight(std::int32_t riderWeight);
// Grade in 0.1 % that maps to the top resistance level.
std::int32_t effectiveMaxSlope(std::int32_t maxSlope);

// Treadmill speed in 0.01 km/h for a pace in s/km (at least 1.00 km/h before the fix).
std::int32_t treadmillSpeed(std::int32_t pace, double treadmillFix);
// Treadmill inclination in 0.1 % for a grade in 0.1 % (negative grades give 0).
std::int32_t treadmillInclination(std::int32_t grade10, double treadmillFix);
// Resistance level 0..255 for a power between low and high watts.
std::int32_t levelForWatt(std::int32_t watt, std::int32_t low, std::int32_t high);
// Resistance level 0..255 for a grade (0.1 %) up to maxSlope.
std::int32_t levelForGrade(std::int32_t grade10, std::int32_t maxSlope);

// Grade (0.1 %) after virtual gears; settings holds A, B, C (fewer than three:
// the grade is returned unchanged).
std::int32_t virtualGearGrade(const std::vector<std::int32_t>& settings, std::int32_t gear,
                              std::int32_t grade10);

// ERG target (or treadmill pace in s/km); level is used for level-ERG emulation.
ble::Bytes wattFrame(const TrainerFrameSettings& s, std::int32_t watt, std::int32_t level);
// SIM target: grade after virtual gears (or treadmill inclination), 0.1 %.
ble::Bytes gradeFrame(const TrainerFrameSettings& s, std::int32_t grade10);
// Frames sent once on the switch from ERG to SIM, in order.
std::vector<ble::Bytes> simSwitchFrames(const TrainerFrameSettings& s);
// Initialisation frames, in order; for TACX they go to the add-on's characteristic.
std::vector<ble::Bytes> initFrames(const TrainerFrameSettings& s);
std::vector<ble::Bytes> startFrames(const TrainerFrameSettings& s);
std::vector<ble::Bytes> stopFrames(const TrainerFrameSettings& s);
std::vector<ble::Bytes> pauseFrames(const TrainerFrameSettings& s);
std::vector<ble::Bytes> resumeFrames(const TrainerFrameSettings& s);

}  // namespace sensors
