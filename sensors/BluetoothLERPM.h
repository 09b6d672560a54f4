#pragma once
// Cadence/speed sensors and the special sensors that share their slots: core
// body temperature, Di2 gears and buttons, the click remote, muscle oxygen.
// The decoding lives in TBluetoothLERPMDecoder, which needs no device.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "model/SpeedCalculator.h"
#include "platform/ble/Central.h"
#include "sensors/MyBluetoothLE.h"

// Unthrottled, detailed decoder log lines of the cadence module ("Log details").
inline std::atomic<bool> rpmLogDetails{false};

class TBluetoothLERPMDecoder {
public:
    // Sets the wheel circumference from the slot's wheel-size text (cadence/speed sensors only).
    void setWheel(const std::string& str);
    bool isRPMDevice() const { return lastRPMTime > 0; }
    bool isSpeedDevice() const { return lastWheelTime > 0; }
    // Name of a Sensor Location code, or "Unknown (" + code + ")".
    static std::string getSensorLocation(std::int32_t index);

    // Cadence (rpm) from a CSC measurement; -2 without crank data, -1 when truncated.
    std::int32_t getRPM(const ble::Bytes& data);
    // Speed sample from a CSC measurement, or null.
    std::unique_ptr<TMySpeed> getSpeed(const ble::Bytes& data);
    // Temperature in 0.01 °C (or -1) and heat-strain index (or -1).
    std::vector<std::int32_t> getCore(const ble::Bytes& data);
    void initChainRingPatterns();
    // F, NF, R, NR, front teeth, rear teeth; none for an unchanged or malformed message.
    std::optional<std::vector<std::int32_t>> getShimanoGear(const ble::Bytes& data, bool ignoreLast);
    // 1 left button, 2 right button, -1 nothing.
    std::int32_t getShimanoAction(const ble::Bytes& data);
    // 0 nothing, 1 or 2 for the two buttons.
    std::int32_t getZwiftClick(TDateTime date, const ble::Bytes& data);
    // Saturation in 0.01 %, or -1.
    std::int32_t getMuscleOxygen(const ble::Bytes& data);

    // Starts the counters afresh (the first step of the set-up).
    void resetDecoder();

    std::int32_t rpmFlag = -1;
    std::int32_t lastRPMCrank = 0;
    std::int32_t lastRPMTime = -1;
    std::int32_t lastResultRPM = 0;
    std::int32_t lastTickLeft = 0;
    std::int32_t lastTickRight = 0;
    std::int32_t lastFdPos = -1;
    std::int32_t lastRdPos = -1;
    TDateTime lastClick = 0;
    std::int32_t wheelFlag = -1;
    std::int32_t lastWheelTime = -1;
    std::unique_ptr<TMySpeed> lastResultSpeed;
    std::int64_t lastWheelRevolution = 0;
    double wheel = 2.125;
    bool isCoreSensor = false;
    bool isShimanoSensor = false;
    bool isZwiftClickSensor = false;
    bool isTrainRedSensor = false;
    bool isMoxySensor = false;
    std::atomic<bool> virtShifterUsage{false};
    TDateTime nextLogRPM = 0;
    TDateTime nextLogCore = 0;
    TDateTime nextLogShimanoGear = 0;
    TDateTime nextLogSpeed = 0;
    TDateTime nextLogSMO2 = 0;
    std::unique_ptr<std::map<std::string, std::vector<std::int32_t>>> shimanoChainRingPattern;
    bool switchGear = false;
};

class TBluetoothLERPM : public TMyBluetoothLE, public TBluetoothLERPMDecoder {
public:
    using TMyBluetoothLE::TMyBluetoothLE;
    bool GetServiceAndCharacteristics() override;
};
