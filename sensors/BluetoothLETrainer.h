#pragma once
// The sensor object of a controlled smart trainer or treadmill: chooses the
// protocol family's characteristics and turns ERG, SIM, level and treadmill
// targets into control frames that go through the BLE service queue.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/IntegerUtils.h"
#include "sensors/BluetoothLEService.h"
#include "sensors/MyBluetoothLE.h"
#include "sensors/TrainerFrames.h"

class TPerformanceInfo;

// Support test mode of the trainers: the heart-rate reading reports 120 plus a random 0..19.
inline std::atomic<bool> trainerTestMode{false};

// What the keep-alive needs to know of the running ride.
class TTrainerRideState {
public:
    virtual ~TTrainerRideState() = default;
    virtual bool isStarted() const = 0;
    virtual bool isPause() const = 0;
    virtual bool isStopped() const = 0;
};

// Names of the sensor-location codes 0..16 (translated texts may replace them).
std::array<std::string, 17> sensorLocationNames();
void setSensorLocationNames(const std::array<std::string, 17>& names);

class TBluetoothLETrainer : public TMyBluetoothLE, public IBluetoothLETrainer {
public:
    using TMyBluetoothLE::TMyBluetoothLE;
    ~TBluetoothLETrainer() override;

    bool GetServiceAndCharacteristics() override;
    bool isTrainer() const override { return true; }
    // Sends the current target power again after a reconnection.
    void renewTargetAfterReconnect() override;

    ble::Uuid getTrainerServiceUUID() const;
    ble::Uuid getPowerWriteUUID(bool write) const;
    static ble::Uuid serviceUUIDOf(TProvider family);
    static ble::Uuid characteristicUUIDOf(TProvider family, bool write);

    bool setWatt(std::int32_t wattValue, bool setWritePossible, bool isPmlValue, bool isKeepAlive,
                 bool isForceValue, bool isForceSimMode);
    bool setResistance(std::int32_t percent10, bool setWritePossible, bool isForceSimMode);
    bool renewWatt(std::int32_t value, bool isPmlValue);
    bool addWatt(std::int32_t wattValue, bool forceSIMMode, bool recalcLevelResistance);
    bool addResistance(std::int32_t addValue, bool forceSIMMode);
    void calcLevelResistanceForWatt(std::int32_t watt);
    static std::int32_t calcVirtResistance(const TIntegerList* virtGearSetting, std::int32_t virtGear,
                                           std::int32_t curPercent10);
    std::int32_t getVirtResistance(std::int32_t curPercent10) const;
    std::int32_t shift(std::int32_t change, bool isForceSimMode);
    bool init();
    bool start();
    bool stop();
    bool pause();
    bool resume();
    bool reset() { return true; }
    void keepAlive(const TTrainerRideState* obj, std::int32_t watt, std::int32_t resistance10,
                   bool isForceValue, bool forceSIMMode);
    static std::uint8_t getChecksum(const ble::Bytes& aValue) { return sensors::xorChecksum(aValue); }

    std::string readPowerRange(const ble::Bytes& data);
    std::string readSpeedRange(const ble::Bytes& data);
    std::string readResistanceRange(const ble::Bytes& data);
    std::string readInclinationRange(const ble::Bytes& data);
    std::int32_t getBPM(const ble::Bytes& data);
    static std::string getSensorLocation(std::int32_t index);
    void setManufacturer(const std::string& manufacturer) override;

    // The settings the frames depend on, as they stand now.
    sensors::TrainerFrameSettings frameSettings() const;

    // IBluetoothLETrainer
    bool isBLETrainer() const override { return true; }
    std::optional<ble::Characteristic> writeCharacteristic() const override {
        return FMeasurementGattCharactWrite.get();
    }
    std::optional<ble::Characteristic> writeCharacteristicInit() const override {
        return FMeasurementGattCharactWriteInit.get();
    }
    void setLastWriteStr(const std::string& text) override;
    std::string getLastWriteStr() const override;
    void writeValue(const ble::Bytes& value) override;
    void writeValueInit(const ble::Bytes& value) override;

    std::atomic<std::int32_t> minWatt{-1};
    std::atomic<std::int32_t> maxWatt{-1};
    std::atomic<std::int32_t> maxSlope{100};
    std::atomic<std::int32_t> wattSteps{-1};
    std::atomic<std::int32_t> currentWatt{-1};
    std::atomic<std::int32_t> pmlWatt{-1};
    std::atomic<std::int32_t> currentResistance{-990};
    std::atomic<std::int32_t> minResistance{-1};
    std::atomic<std::int32_t> maxResistance{-1};
    std::atomic<std::int32_t> minWattLevel{-1};
    std::atomic<std::int32_t> maxWattLevel{-1};
    std::atomic<bool> targetWattSupported{false};
    std::atomic<bool> isTreadmill{false};
    std::atomic<bool> noWriteServiceFound{false};
    std::atomic<bool> useFTMSBPM{false};
    std::atomic<bool> hasPowerReadService{false};
    std::atomic<bool> hasPowerReadServiceFTMS{false};
    std::atomic<bool> inWattMode{false};
    std::atomic<bool> lastWasForceValue{false};
    std::atomic<bool> isXplova{false};
    std::atomic<bool> useLevelResistanceERG{false};
    std::atomic<bool> useLevelResistanceSIM{false};
    std::string sportType;
    std::atomic<std::int32_t> riderWeight{700};
    std::atomic<std::int32_t> virtGear{11};
    std::atomic<double> treadmillFix{-1.0};
    std::atomic<TDateTime> nextLogBPM{0};
    std::atomic<std::int32_t> levelResistance{-1};
    // The gear setting (p1, p2, p3); refilled on the UI thread, read by the slope writes of
    // the service thread, both under virtGearMutex.
    std::unique_ptr<TIntegerList> virtGearSetting;
    mutable std::mutex virtGearMutex;
    // Replaces the gear setting (none: cleared) and returns a copy of it; under the mutex.
    void setVirtGearValues(const std::vector<std::int32_t>* values);
    std::vector<std::int32_t> virtGearValues() const;
    std::atomic<bool> virtShift{false};
    TPerformanceInfo* performanceInfo = nullptr;
    TGattCharactRef FMeasurementGattCharactWriteInit;

private:
    std::shared_ptr<IBluetoothLETrainer> self();
    void queueFrame(const ble::Bytes& frame, bool setWritePossible, bool init);
    void logFrameText(const std::string& text);
    void waitForWritePossible(const std::string& tag);
    void doWrite(const TGattCharactRef& target, const ble::Bytes& value, bool init);
    bool sendAll(const std::vector<ble::Bytes>& frames, const std::string& text);

    mutable std::mutex lastWriteMutex_;
    std::string lastWriteStr_;
};
