/*
 * Links the sensor and Bluetooth side to the main window. Calls from the event thread that change
 * controls are queued to the UI thread and never waited for. Reads of control state go through
 * onUiThread, which runs the reading in place on the UI thread and otherwise waits for it through
 * synchronize. The remaining calls forward to the form's sensorIntake, connections, device list or
 * info objects. The status label, reconnect button and connections tab are looked up once, at
 * construction.
 */
#include "mainform/shell/PedalzonBleForm.h"

#include "mainform/shell/PedalzonF.h"
#include "sensors/Device.h"
#include "ui/App.h"

namespace {

// Runs the reading on the UI thread (controls are touched only there); nothing at shut-down.
template <class R, class F>
R onUiThread(F&& read) {
    ui::App& app = ui::App::instance();
    if (app.isUiThread()) return read();
    // The result starts value-initialized (false or an empty string), and that is what the caller
    // gets if the reading never runs.
    R result{};
    // Capturing result by reference relies on synchronize returning only after the reading has
    // run.
    app.synchronize([&] { result = read(); });
    return result;
}

// Returns the text of a text control or a combo edit. Any other control, or null, gives an empty
// string.
std::string ownText(const ui::Control* control) {
    if (const auto* text = dynamic_cast<const ui::TextControl*>(control)) return text->text;
    if (const auto* edit = dynamic_cast<const ui::ComboEdit*>(control)) return edit->text;
    return {};
}

// Only check boxes and radio buttons report a state; anything else, or null, counts as unchecked.
bool checkedState(const ui::Control* control) {
    if (const auto* box = dynamic_cast<const ui::CheckBox*>(control)) return box->isChecked();
    if (const auto* radio = dynamic_cast<const ui::RadioButton*>(control)) return radio->isChecked();
    return false;
}

}  // namespace

// connectionsPageShown checks the tab for null before using it.
TPedalzonBleForm::TPedalzonBleForm(TPedalzonF& form)
    : form_(form),
      statusLabel_(form.findChild("lConnectionsStatus")),
      reconnectButton_(form.findChild("btReconnectSome")),
      connectionsTab_(form.findChildAs<ui::TabItem>("tiConnections")) {}

void TPedalzonBleForm::processBLECharacteristicRead(TDateTime date, const std::string& sender,
                                                    const std::string& identifier, const std::string& serviceUUID,
                                                    const std::string& serviceUUIDName, const std::string& status,
                                                    const ble::Bytes& value, bool success) {
    form_.sensorIntake.processBLECharacteristicRead(date, sender, identifier, serviceUUID, serviceUUIDName, status,
                                                    value, success);
}

void TPedalzonBleForm::setCurrentGPXStep(TDateTime beginTime) { form_.sensorIntake.setCurrentGPXStep(beginTime); }

void TPedalzonBleForm::processNewDevice(const std::string& identifier, const std::string& deviceName,
                                        int deviceIndex) {
    // The event thread hands the device over; the intake changes controls of the rider page.
    TPedalzonF* form = &form_;
    // Everything is captured by value because the call runs later on the UI thread, after this
    // function has returned.
    ui::App::instance().queue([form, identifier, deviceName, deviceIndex] {
        form->connections.processNewDevice(identifier, deviceName, deviceIndex);
    });
}

void TPedalzonBleForm::checkLastCon(TDateTime step, const std::string& device) {
    // The event thread never waits: the rule runs later on the UI thread.
    TPedalzonF* form = &form_;
    ui::App::instance().queue([form, step, device] { form->sensorIntake.checkLastCon(step, device); });
}

void TPedalzonBleForm::showInfo(const std::string& info, int infoType) {
    // Any infoType other than 1 is shown as information.
    form_.showInfo(info, infoType == 1 ? mtError : mtInformation);
}

std::array<std::shared_ptr<TMyBluetoothLE>, 4> TPedalzonBleForm::writeTargets() {
    // When the intake's hook is empty, four empty pointers are returned.
    return form_.sensorIntake.writeTargets().value_or(std::array<std::shared_ptr<TMyBluetoothLE>, 4>{});
}

bool TPedalzonBleForm::connectionsPageShown() {
    return onUiThread<bool>([this] {
        // True only when the tab exists and is active and the form's tab control is visible.
        return connectionsTab_ && connectionsTab_->isActive() && form_.TabControl && form_.TabControl->visible;
    });
}

bool TPedalzonBleForm::hasKnownDevice(TDeviceType deviceType, const std::string& bareIdentifier,
                                      bool onlyForThisType) {
    // The list's own lock serves the look-up on the calling thread.
    return form_.deviceList && form_.deviceList->getDeviceCopy(deviceType, bareIdentifier, onlyForThisType);
}

TUpdateLabelList* TPedalzonBleForm::updateLabelList() { return form_.updateLabelList.get(); }

TPerformanceInfo* TPedalzonBleForm::performanceInfo() { return form_.performanceInfo.get(); }

std::string TPedalzonBleForm::controlText(const ui::Control* control) {
    return onUiThread<std::string>([control] { return ownText(control); });
}

bool TPedalzonBleForm::isChecked(const ui::Control* checkBox) {
    return onUiThread<bool>([checkBox] { return checkedState(checkBox); });
}

ui::Control* TPedalzonBleForm::connectionsStatusLabel() { return statusLabel_; }

ui::Control* TPedalzonBleForm::reconnectSomeButton() { return reconnectButton_; }

// The const overloads perform the same readings as the non-const ones above.
std::string TPedalzonBleForm::controlText(const ui::Control* control) const {
    return onUiThread<std::string>([control] { return ownText(control); });
}

bool TPedalzonBleForm::isChecked(const ui::Control* checkBox) const {
    return onUiThread<bool>([checkBox] { return checkedState(checkBox); });
}

bool TPedalzonBleForm::isEnabled(const ui::Control* control) const {
    // A null control counts as disabled.
    return onUiThread<bool>([control] { return control && control->enabled; });
}

void TPedalzonBleForm::setEnabled(ui::Control* control, bool enabled) {
    // The flag is written on the calling thread itself, with no hand-over to the UI thread. A null
    // control is ignored.
    if (control) control->enabled = enabled;
}
