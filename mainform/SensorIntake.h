#pragma once
// Sensor intake and auto-reconnect: what the window shell calls and reads. The
// operations are hooks until the intake lands.

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "core/Clock.h"
#include "mainform/FormPart.h"
#include "platform/ble/Central.h"
#include "sensors/MyBluetoothManager.h"

class TMyBluetoothLE;
class TMyBluetoothManager;
class TRider;
class TBluetoothLEHeartbeat;
class TBluetoothLERPM;
class TBluetoothLEPower;
class TBluetoothLETrainer;

class SensorIntake : public mainform::FormPart {
public:
    explicit SensorIntake(TPedalzonF& form);

    // Creates the Bluetooth LE manager on bleCentral and fills its manufacturer table from
    // "ManufacturerList" of the riders-and-devices settings.
    void createBluetoothManager();
    // Fills the rider page and the riding screen for rider slot 0 or 1 (none: empty).
    mainform::Hook<void(TRider* rider, int riderIndex)> displayRider;
    mainform::Hook<void()> enableBLETimer;
    // Marks riders and devices as changed and enables "Save Connections".
    mainform::Hook<void()> enableConnectionsSave;
    mainform::Hook<void()> enableReconnectRemoveButtons;
    // Records a pending show or hide of the Reconnect Some panel.
    mainform::Hook<void(bool show)> requestReconnectSomePanel;
    mainform::Hook<void(bool rider1, bool rider2)> showConnectionsInfo;
    mainform::Hook<void()> startOrResetAntPlus;
    // Stops the Bluetooth pre-search before a start.
    mainform::Hook<void()> stopPreBLESearch;
    // Waits, processing messages, until a newly found device has been processed.
    mainform::Hook<void(const std::string& caller, bool flag)> waitForProcessNewDevice;
    mainform::Hook<void(ui::Control* sender)> cbConnectionsAutoLap1Change;
    mainform::Hook<void(ui::Control* sender)> cbConnectionsAutoLap2Change;
    mainform::Hook<void(ui::Control* sender)> cbConnectionsRider1Change;

    // ---- State the shell reads
    bool inReconnectAll = false;
    bool inPreBLESearch = false;

    // ---- Bluetooth LE manager and the sensor calls of the service thread
    // The platform's Bluetooth LE backend, handed over by the window's start; the manager
    // takes it.
    std::unique_ptr<ble::Central> bleCentral;
    std::unique_ptr<TMyBluetoothManager> bluetoothManager;
    mainform::Hook<void()> showSecondPowerDeviceControls;
    mainform::Hook<void(ui::Control* sender)> cbConnectionsOverwriteDTChange;
    // Sensor intake on the service thread.
    mainform::Hook<void(TDateTime date, const std::string& sender, const std::string& identifier,
                        const std::string& serviceUUID, const std::string& serviceUUIDName,
                        const std::string& status, const ble::Bytes& value, bool success)>
        processBLECharacteristicRead;
    mainform::Hook<void(TDateTime beginTime)> setCurrentGPXStep;
    mainform::Hook<void(TDateTime step, const std::string& device)> checkLastCon;
    mainform::Hook<std::array<std::shared_ptr<TMyBluetoothLE>, 4>()> writeTargets;

    // ---- Device slots
    // Each slot owns its sensor object or is empty; the service thread reads a slot by
    // taking one copy of it, so a slot is replaced whole.
    std::atomic<std::shared_ptr<TBluetoothLEHeartbeat>> bpm1BLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLEHeartbeat>> bpm2BLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLERPM>> rpm1BLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLERPM>> rpm2BLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLERPM>> rpm1IIBLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLERPM>> rpm2IIBLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLEPower>> power1BLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLEPower>> power1IIBLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLEPower>> power2BLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLEPower>> power2IIBLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLETrainer>> trainer1BLEDevice;
    std::atomic<std::shared_ptr<TBluetoothLETrainer>> trainer2BLEDevice;

    // ---- Services of the rider page's runs (SensorIntakeConnections.cpp)
    // Fills the hooks above that these services build.
    void bindRiderPageServices();
    void disableBLETimer();
    // The bare device identifier of a slot or combo text; empty for an empty text.
    static std::string parseIdentifier(const std::string& text);
    // Pending show (1) or hide (2) of the Reconnect Some button and of its panel, applied by
    // the ride display tick.
    void requestReconnectSomeButton(bool show);
    std::atomic<int> doShowReconnectSome{0};
    std::atomic<int> doShowReconnectInfo{0};
    void disableConnectionsButtons(bool withReconnectAll);
    void scrollConnectionsLog(ui::Control* memo);
    mainform::Hook<bool(bool forceFirst, bool force)> newPower1DeviceTrainer;
    mainform::Hook<bool(bool forceFirst, bool force)> newPower2DeviceTrainer;
};
