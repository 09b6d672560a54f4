#pragma once
// Power sensor: Cycling Power meters and fitness machines (indoor bikes,
// rowers and other ergometers, treadmills) read as power, cadence, balance,
// speed, inclination and heart rate. The decoding lives in
// TBluetoothLEPowerDecoder, which needs no device.

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/Clock.h"
#include "model/SpeedCalculator.h"
#include "platform/ble/Central.h"
#include "sensors/BluetoothLEService.h"
#include "sensors/MyBluetoothLE.h"

// Unthrottled, detailed decoder log lines of the power module ("Log details").
inline std::atomic<bool> powerLogDetails{false};

class TBluetoothLEPowerDecoder {
public:
    TBluetoothLEPowerDecoder();
    virtual ~TBluetoothLEPowerDecoder() = default;
    TBluetoothLEPowerDecoder(const TBluetoothLEPowerDecoder&) = delete;
    TBluetoothLEPowerDecoder& operator=(const TBluetoothLEPowerDecoder&) = delete;

    // Support test mode (all power sensors): the power reading gives testBaseWatt plus a
    // random 0..testWattSpread-1, the cadence testBaseRPM plus 0..testRPMSpread-1, in place
    // of the measured values.
    static inline std::atomic<bool> testMode{false};
    static inline std::atomic<std::int32_t> testBaseWatt{136};
    static inline std::atomic<std::int32_t> testWattSpread{20};
    static inline std::atomic<std::int32_t> testBaseRPM{70};
    static inline std::atomic<std::int32_t> testRPMSpread{10};
    // Test mode off, the four values at their defaults.
    static void resetTestMode();

    // Power in W; -1 unusable, -2 not carried.
    std::int32_t getWatt(TDateTime dataTime, const ble::Bytes& data);
    // Pedal power balance byte, -1; the first Cycling Power measurement decides halfPowerValue.
    std::int32_t getBalance(const ble::Bytes& data);
    // Cadence in rpm (strokes per minute for rowers); -1 unusable, -2 not carried.
    std::int32_t getRPM(TDateTime dataTime, const ble::Bytes& data, bool forceCP);

private:
    std::int32_t decodeWatt(TDateTime dataTime, const ble::Bytes& data);
    std::int32_t decodeRPM(TDateTime dataTime, const ble::Bytes& data, bool forceCP);

public:
    // Cadence from a Cycling Speed and Cadence measurement; -2 without crank data, -1 truncated.
    std::int32_t getRPMForCSP(const ble::Bytes& data);
    // Heart rate from indoor bike or rower data; -1 unusable, -2 not carried.
    std::int32_t getBPM(const ble::Bytes& data);
    std::unique_ptr<TMySpeed> getSpeedForTreadmill(TDateTime newDate, const ble::Bytes& data);
    // Inclination in %, -1.
    float getClimbForTreadmill(const ble::Bytes& data);
    std::int32_t getBPMForTreadmill(const ble::Bytes& data);
    std::unique_ptr<TMySpeed> getSpeedForRower(TDateTime newDate, const ble::Bytes& data);
    std::int32_t getTotalDistanceForRower(const ble::Bytes& data);
    std::int32_t getInstaneousPaceForRower(const ble::Bytes& data);
    // Name of a Sensor Location code; a pedal location marks the meter as a possible one-leg meter.
    std::string getSensorLocation(std::int32_t index);
    // Sets isBkool from the manufacturer name.
    void decodeManufacturer(const std::string& manufacturer);

    // The decoding state of a fresh set-up.
    void resetDecoder();

    // The speed that a power gives on the current slope, since the previous sample of
    // either power slot of the rider (lastSpeedTimeExt); none for the first or P < 0.
    std::unique_ptr<TMySpeed> getSpeedForWattRPM(TDateTime newDate, std::int32_t P, std::int32_t rpm);
    // The speed model's slope and rider; other threads call these while the intake runs.
    void setGradeHeight(double grade, double height);
    void setSpeedCalculatorRider(std::int32_t weight, std::int32_t height, bool isRoad, bool isTri, bool isMTB,
                                 std::int32_t ftp);
    // Guards speedCalculator.
    std::mutex speedCalculatorMutex;

    std::int32_t rpmFlag = -1;
    std::int32_t speedFlag = -1;
    std::int32_t lastRPMCrank = 0;
    std::int32_t lastRPMTime = -1;
    std::int32_t lastResultRPM = 0;
    std::int32_t lastResultRPMCount = 0;
    std::atomic<std::int32_t> halfPowerValue{-1};
    std::atomic<std::int32_t> hasCPRPM{-1};
    std::int32_t lastDistancePowerCheck = 0;
    std::int32_t lastDistanceRPMCheck = 0;
    std::atomic<double> speedFix{-1};
    std::string sportType;
    // Written by the decoders (service thread) and by the ride (UI thread).
    std::atomic<TDateTime> lastSpeedTimeExt{0};
    TDateTime lastRPMDataTime = 0;
    TDateTime lastDistancePowerCheckTime = 0;
    TDateTime lastDistanceRPMCheckTime = 0;
    std::atomic<bool> useFitnessMachine{false};
    std::atomic<bool> useFitnessMachineForRPM{false};
    std::atomic<bool> useCSPForRPM{false};
    bool useRower500m = false;
    std::unique_ptr<TMySpeedCalculator> speedCalculator;
    TDateTime nextLogwatt = 0;
    TDateTime nextLogRPM = 0;
    TDateTime nextLogBPM = 0;
    TDateTime nextLogSpeed = 0;
    TDateTime nextLogClimb = 0;
    std::int32_t lastDistanceSumRower = 0;
    std::int32_t lastDistanceRower10 = 0;
    std::int32_t lastMillisRower10 = 0;
    std::unique_ptr<std::deque<std::int32_t>> lastDistanceRower;
    std::unique_ptr<std::deque<std::int32_t>> lastMillisRower;
    std::atomic<bool> isRower{false};
    std::atomic<bool> isSwim{false};
    std::atomic<bool> isRun{false};
    std::atomic<bool> isBkool{false};
    std::atomic<bool> hasBPM{false};

protected:
    // Identifier of the device for log lines.
    virtual std::string decoderIdentifier() const { return {}; }
    // Shows a decoding error in the sensor's status label.
    virtual void decoderError(const std::exception&) {}

private:
    std::int32_t cadenceFromCrank(TDateTime dataTime, const ble::Bytes& data);
    // Rower stop detection: true when the distance stood still for longer than the pace allows.
    bool rowerStopped(TDateTime dataTime, const ble::Bytes& data, std::int32_t& lastDistance,
                      TDateTime& lastTime, const char* logPrefix);
    TDateTime nextLogShort_ = 0;
};

class TBluetoothLEPower : public TMyBluetoothLE, public TBluetoothLEPowerDecoder, public IBluetoothLETrainer {
public:
    using TMyBluetoothLE::TMyBluetoothLE;

    bool GetServiceAndCharacteristics() override;
    // manufacturer := m, isBkool from it, logged.
    void setManufacturer(const std::string& manufacturer) override;
    std::string getManufacturer() const { return TMyBluetoothLE::getManufacturer(); }
    // Queue request control and start for the fitness machine.
    bool initFTMSRower();
    // Queue stop and start again as a keep-alive.
    bool keepAlive();

    // IBluetoothLETrainer
    bool isBLETrainer() const override { return false; }
    std::optional<ble::Characteristic> writeCharacteristic() const override {
        return FMeasurementGattCharactWrite.get();
    }
    void writeValue(const ble::Bytes& value) override;

    std::atomic<TDateTime> nextKeepAlive{0};
    std::atomic<bool> noTrainerConfigured{false};
    std::atomic<bool> hasPowerServiceCP{false};
    std::atomic<bool> hasPowerServiceFTMS{false};
    std::atomic<bool> hasTrainerServiceStandard{false};
    std::atomic<bool> hasTrainerServiceTacx{false};
    std::atomic<bool> hasTrainerServiceWahoo{false};
    std::atomic<bool> hasTrainerServiceCycleOps{false};
    std::atomic<bool> hasTrainerServiceBKool{false};

protected:
    std::string decoderIdentifier() const override { return bleDevice; }
    void decoderError(const std::exception& e) override { checkError(e); }

private:
    void queueWrite(const ble::Bytes& value);
};
