#pragma once
// The main window as the sensor layer sees it: the shell answers the messages, page, label,
// list and performance queries; the sensor calls go to the sensor intake part.

#include "model/UpdateLists.h"
#include "sensors/BluetoothLEService.h"
#include "ui/Control.h"

class TPedalzonF;

class TPedalzonBleForm : public TBleMainForm, public model::ControlAccess {
public:
    // UI thread: finds the controls it reports on.
    explicit TPedalzonBleForm(TPedalzonF& form);

    // TBleMainForm
    void processBLECharacteristicRead(TDateTime date, const std::string& sender, const std::string& identifier,
                                      const std::string& serviceUUID, const std::string& serviceUUIDName,
                                      const std::string& status, const ble::Bytes& value, bool success) override;
    void setCurrentGPXStep(TDateTime beginTime) override;
    void processNewDevice(const std::string& identifier, const std::string& deviceName, int deviceIndex) override;
    void checkLastCon(TDateTime step, const std::string& device) override;
    void showInfo(const std::string& info, int infoType) override;
    std::array<std::shared_ptr<TMyBluetoothLE>, 4> writeTargets() override;
    bool connectionsPageShown() override;
    bool hasKnownDevice(TDeviceType deviceType, const std::string& bareIdentifier, bool onlyForThisType) override;
    TUpdateLabelList* updateLabelList() override;
    TPerformanceInfo* performanceInfo() override;
    std::string controlText(const ui::Control* control) override;
    bool isChecked(const ui::Control* checkBox) override;
    ui::Control* connectionsStatusLabel() override;
    ui::Control* reconnectSomeButton() override;

    // model::ControlAccess (the pending-update lists)
    std::string controlText(const ui::Control* control) const override;
    bool isChecked(const ui::Control* checkBox) const override;
    bool isEnabled(const ui::Control* control) const override;
    void setEnabled(ui::Control* control, bool enabled) override;

private:
    TPedalzonF& form_;
    ui::Control* statusLabel_ = nullptr;
    ui::Control* reconnectButton_ = nullptr;
    ui::TabItem* connectionsTab_ = nullptr;
};
