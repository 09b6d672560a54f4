#pragma once
// Sensor intake and auto-reconnect: what the window shell calls and reads. The
// operations are hooks until the intake lands.

#include <string>

#include "mainform/FormPart.h"

class TMyBluetoothManager;
class TRider;

class SensorIntake : public mainform::FormPart {
public:
    explicit SensorIntake(TPedalzonF& form);

    mainform::Hook<void()> createBluetoothManager;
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

    // ---- Read by the question panel
    // The Bluetooth LE manager (not owned); null until it is created.
    TMyBluetoothManager* bluetoothManager = nullptr;
};
