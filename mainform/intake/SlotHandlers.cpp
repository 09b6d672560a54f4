// The rider page's slot handlers: slot check boxes, Remove buttons with the question that
// offers to forget the device, Delete All Devices, the rider check boxes with the shared
// sport rule, sport type, the power and trainer Search New buttons and PowerMatch.

#include <string>

#include "core/Clock.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/connections/Connections.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"

namespace {

using mainform::isCheckedBox;
using mainform::setTextOf;

// Maps a control's kind to a class-name string used only in log lines and in restartPreBLESearch
// reasons. A null control gives "nil", Button and CornerButton both give "TCornerButton", and any
// kind not listed gives "TControl".
std::string className(const ui::Control* c) {
    if (!c) return "nil";
    switch (c->kind()) {
        case ui::Kind::CheckBox: return "TCheckBox";
        case ui::Kind::Button:
        case ui::Kind::CornerButton: return "TCornerButton";
        case ui::Kind::ComboBox: return "TComboBox";
        case ui::Kind::ComboEdit: return "TComboEdit";
        case ui::Kind::Panel: return "TPanel";
        case ui::Kind::Image: return "TImage";
        default: return "TControl";
    }
}

// One Remove button's slot.
struct RemoveSlot {
    // Matched against removeSlotClick's slotName and appended to "lConnections", "eConnections",
    // "cbConnections" and "btConnections" to find the slot's controls.
    const char* slot;    // "Power1" ... "BPM2"
    // Either 1 or 2; it selects the first or second rider's sensor pointers, rider object and
    // per-rider button names.
    int rider;
    TDeviceType kind;
    // Labels of the other rider whose current text is compared with the removed device's text;
    // nullptr entries are skipped. RPM rows list two labels because each rider has two RPM slots.
    const char* others[2];  // the other rider's labels of the same kind
    // Number written into the "ModalResultObject (n)" log line just before the question is shown.
    int logNo;
    // Both the translation id of the question and the selector between kQ3080 and kQ3081 as its
    // default text.
    int questionId;
    const char* boxCaption;  // none
    // Translation id used with boxCaption; it is read only when boxCaption is non-null.
    int captionId;
};

// kQ3080 and kQ3081 differ only in the parenthesised remark of their second part; removeSlotClick
// picks one by questionId.
const char* const kQ3080 =
    "I have released the device from rider (so it´s still selectable). Should I remove it at all from "
    "configuration?|If you remove at all you can search and connect for it.";
const char* const kQ3081 =
    "I have released the device from rider (so it´s still selectable). Should I remove it at all from "
    "configuration?|If you remove at all you can search and connect (also with a different configuration) for it.";

// Ten rows, one per Remove button; lookup is a linear scan by slot name. Delete All walks the same
// ten names in its own order.
const RemoveSlot kRemoveSlots[] = {
    {"Power1", 1, TDeviceType::POWER, {"lConnectionsPower2", nullptr}, 4, 3081, nullptr, 0},
    {"Power2", 2, TDeviceType::POWER, {"lConnectionsPower1", nullptr}, 5, 3081, nullptr, 0},
    {"RPM1", 1, TDeviceType::RPM, {"lConnectionsRPM2", "lConnectionsRPM2II"}, 6, 3080, "Additional Sensor", 1737},
    {"RPM2", 2, TDeviceType::RPM, {"lConnectionsRPM1", "lConnectionsRPM1II"}, 7, 3080, "Additional Sensor", 1737},
    {"RPM1II", 1, TDeviceType::RPM, {"lConnectionsRPM2", "lConnectionsRPM2II"}, 8, 3080, "Cadence/Speed", 1163},
    {"RPM2II", 2, TDeviceType::RPM, {"lConnectionsRPM1", "lConnectionsRPM1II"}, 9, 3080, "Cadence/Speed", 1163},
    {"BPM1", 1, TDeviceType::HEARTBEAT, {"lConnectionsBPM2", nullptr}, 10, 3080, nullptr, 0},
    {"BPM2", 2, TDeviceType::HEARTBEAT, {"lConnectionsBPM1", nullptr}, 11, 3081, nullptr, 0},
    {"Trainer1", 1, TDeviceType::TRAINER, {"lConnectionsTrainer2", nullptr}, 12, 3081, nullptr, 0},
    {"Trainer2", 2, TDeviceType::TRAINER, {"lConnectionsTrainer1", nullptr}, 13, 3081, nullptr, 0},
};

// The enum's integer value goes into the question context and is parsed back by
// removeDeviceAnswer, which accepts only 0 up to UNKNOWN.
int kindNumber(TDeviceType t) { return static_cast<int>(t); }

template <class Sensor>
void releaseSensor(std::atomic<std::shared_ptr<Sensor>>& slot, const TMyBluetoothLE* keepConnectedWith) {
    auto sensor = slot.exchange(nullptr);
    if (!sensor) return;
    if (sensor->finishedInitialisation) sensor->EnableMonitorize(false);
    if (!keepConnectedWith || !sensor->isSameDevice(keepConnectedWith)) sensor->disconnect("Remove");
}

}  // namespace

// ---- Slot check boxes

void SensorIntake::cbConnectionsBPM1Change(ui::Control* sender) {
    // Shared handler for every slot check box of both riders. A null sender skips the search
    // restart and the save enabling but mirrors all cbRS boxes.
    mlog::info("cbConnectionsBPM1Change " + className(sender));
    enableReconnectRemoveButtonsImpl();
    Connections& con = form.connections;
    if (sender) {
        // The pre-search restarts only when the sender is one of rider n's own BPM, RPM, Power or
        // Trainer boxes and that rider's box is checked. The RPM II boxes match none of these
        // names, so they never restart it here.
        for (const char* n : {"1", "2"}) {
            const std::string ns = n;
            bool own = false;
            for (const char* k : {"cbConnectionsBPM", "cbConnectionsRPM", "cbConnectionsPower", "cbConnectionsTrainer"})
                if (sender->name == k + ns) own = true;
            if (own && con.currentChecked(("cbConnectionsRider" + ns).c_str()))
                con.restartPreBLESearch("cbConnectionsBPM1Change " + className(sender));
        }
    }
    // Reconnect attempts stop before devices of unchecked boxes are disconnected. An exception
    // from the disconnect is only logged, so the save enabling and the mirroring below still run.
    con.stopReconnectAll();
    try {
        con.disconnectUncheckedDevices(sender);
    } catch (const std::exception& e) {
        mlog::error(std::string("cbConnectionsBPM1Change: ") + e.what());
    }
    if (sender) enableConnectionsSave();
    // Sets the matching cbRS box without running its handler. The handler is moved out and
    // cleared, the box is set, and then the handler is put back; if there was none, cbRSBPM1Change
    // is installed.
    auto mirror = [&](const std::string& selector, bool on) {
        if (auto* box = form.findChildAs<ui::CheckBox>(selector)) {
            ui::NotifyEvent handler = std::move(box->onChange);
            box->onChange = nullptr;
            box->setChecked(on);
            box->onChange = handler ? std::move(handler) : [this](ui::Control* s) { cbRSBPM1Change(s); };
        }
    };
    for (const char* n : {"1", "2"}) {
        const std::string ns = n;
        // With a null sender every name matches, so all eight mirrors are synchronised.
        auto is = [&](const std::string& name) { return !sender || sender->name == name; };
        if (is("cbConnectionsBPM" + ns)) mirror("cbRSBPM" + ns, con.currentChecked(("cbConnectionsBPM" + ns).c_str()));
        if (is("cbConnectionsPower" + ns))
            mirror("cbRSPower" + ns, con.currentChecked(("cbConnectionsPower" + ns).c_str()));
        if (is("cbConnectionsTrainer" + ns))
            mirror("cbRSTrainer" + ns, con.currentChecked(("cbConnectionsTrainer" + ns).c_str()));
        // The single cbRSRPM box reflects both RPM slots. For example, RPM1 unchecked and RPM1II
        // checked leaves cbRSRPM1 checked.
        if (is("cbConnectionsRPM" + ns) || is("cbConnectionsRPM" + ns + "II"))
            mirror("cbRSRPM" + ns, con.currentChecked(("cbConnectionsRPM" + ns).c_str()) ||
                                       con.currentChecked(("cbConnectionsRPM" + ns + "II").c_str()));
    }
}

// ---- Remove buttons

void SensorIntake::removeSlotClick(const std::string& slotName, ui::Control* sender) {
    // An unknown slot name returns before any control or sensor is touched.
    const RemoveSlot* s = nullptr;
    for (const RemoveSlot& r : kRemoveSlots)
        if (slotName == r.slot) s = &r;
    if (!s) return;
    waitForProcessNewDevice("RemoveClick", false);
    const std::string ns = std::to_string(s->rider);
    const bool power = s->kind == TDeviceType::POWER;
    auto find = [this](const std::string& name) { return form.findChild(name); };
    ui::Control* label = find("lConnections" + slotName);
    // The label text is read before the labels are emptied below; it is needed later to find the
    // device for the forget question.
    const std::string remembered = form.connections.currentText(("lConnections" + slotName).c_str());
    auto empty = [&](const std::string& name) {
        ui::Control* c = find(name);
        // Each emptied label is also recorded in updateLabelList when that list exists.
        if (form.updateLabelList) form.updateLabelList->addNewElement(c, "");
        setTextOf(c, "");
    };
    empty("lConnections" + slotName);
    empty("lConnections" + slotName + "Status");
    // A power slot owns a second label pair and a second sensor (power II), so both are cleared
    // and released together.
    if (power) {
        empty("lConnections" + slotName + "II");
        empty("lConnections" + slotName + "IIStatus");
    }
    // The change handler is detached while the index is reset to -1 and the text cleared, so
    // resetting does not fire it. Afterwards eConnectionsBPM1Change is attached whatever handler
    // was there before.
    if (auto* combo = form.findChildAs<ui::ComboEdit>("eConnections" + slotName)) {
        combo->onChange = nullptr;
        combo->setItemIndex(-1);
        combo->text.clear();
        combo->onChange = [this](ui::Control* c) { form.connections.eConnectionsBPM1Change(c); };
    }
    // Turns the Reconnect button into a search button. The tagString "Search New" is what the
    // power and trainer reconnect handlers test to start a new search instead of a reconnect.
    if (ui::Control* button = find("btConnections" + slotName + "Reconnect")) {
        // Hint ids by kind: trainer 7232, power 7233, RPM 7234, and anything else (heartbeat)
        // 7235.
        const int hintId = s->kind == TDeviceType::TRAINER ? 7232 : power ? 7233 : s->kind == TDeviceType::RPM ? 7234 : 7235;
        const char* hint = s->kind == TDeviceType::TRAINER ? "Search a new smart turbo trainer/indoor trainer"
                           : power ? "Search for a new powermeter (this can be also a non smart turbo traineras Elite "
                                     "Turno or Elite Turbo Muin)"
                           : s->kind == TDeviceType::RPM ? "Search for a new cadence/speed sensor"
                                                         : "Search for a new heart rate sensor";
        if (form.updateLabelList) form.updateLabelList->addNewElementAndHint(button, translation::get(1164, "Search New"), translation::get(hintId, hint));
        setTextOf(button, translation::get(1164, "Search New"));
        button->hint = translation::get(hintId, hint);
        button->enabled = true;
        button->tagString = "Search New";
    }
    const bool first = s->rider == 1;
    // Trainer and power are both loaded before any release, so each can be passed as
    // keepConnectedWith when the other is released.
    auto trainer = (first ? trainer1BLEDevice : trainer2BLEDevice).load();
    auto powerSensor = (first ? power1BLEDevice : power2BLEDevice).load();
    switch (s->kind) {
        case TDeviceType::POWER:
            // The power sensor stays connected if it is the same device as this rider's trainer.
            // The power II sensor is always released without that exception.
            releaseSensor(first ? power1BLEDevice : power2BLEDevice, trainer.get());
            releaseSensor(first ? power1IIBLEDevice : power2IIBLEDevice, nullptr);
            break;
        case TDeviceType::TRAINER: releaseSensor(first ? trainer1BLEDevice : trainer2BLEDevice, powerSensor.get()); break;
        case TDeviceType::HEARTBEAT: releaseSensor(first ? bpm1BLEDevice : bpm2BLEDevice, nullptr); break;
        case TDeviceType::RPM:
            // A slot name containing "II" (RPM1II, RPM2II) releases the second RPM pointer; RPM1
            // and RPM2 release the first.
            if (slotName.find("II") != std::string::npos) releaseSensor(first ? rpm1IIBLEDevice : rpm2IIBLEDevice, nullptr);
            else releaseSensor(first ? rpm1BLEDevice : rpm2BLEDevice, nullptr);
            break;
        default: break;
    }
    // Only the two RPM rows carry a caption, so only those check boxes get their text reset.
    if (s->boxCaption) setTextOf(find("cbConnections" + slotName), translation::get(s->captionId, s->boxCaption));
    ui::Control* box = find("cbConnections" + slotName);
    if (form.enableCheckBoxList) form.enableCheckBoxList->addNewElementUnchecked(box);
    // A checked box is unchecked, which goes through its change handler. For a box that is already
    // unchecked, cbConnectionsBPM1Change is called directly, so the disconnect and mirroring run
    // in both cases.
    if (auto* cb = dynamic_cast<ui::CheckBox*>(box)) {
        if (cb->isChecked()) cb->setChecked(false);
        else cbConnectionsBPM1Change(cb);
    }
    // Combos are refilled after the sensors are released.
    form.connections.FillConnectionsCombos();
    enableConnectionsSave();
    TRider* rider = first ? form.connections.rider1 : form.connections.rider2;
    // The Setup and Cloud buttons are updated only for power or trainer slots, and only when the
    // rider object exists.
    if ((power || s->kind == TDeviceType::TRAINER) && rider) {
        if (form.deviceList)
            if (ui::Control* c = find("btConnections" + ns + "DevicesSetup")) {
                sensors::DeviceListLookup lookup(*form.deviceList);
                // Setup visibility is whatever calcSetupDetails returns using a lookup over the
                // form's device list.
                c->visible = rider->calcSetupDetails(&lookup);
            }
        // Cloud is shown only when the rider has a non-empty email.
        if (ui::Control* c = find("btConnections" + ns + "Cloud")) c->visible = !rider->email.empty();
    }
    (void)label;
    // The question is asked only for a real click with a remembered device. Delete All passes a
    // null sender, so it never asks per slot.
    if (!sender || remembered.empty()) return;
    // If the other rider's slot of the same kind shows the same text, the device is still in use
    // and no question is shown.
    for (const char* other : s->others)
        if (other && form.connections.currentText(other) == remembered) return;
    mlog::info("ModalResultObject (" + std::to_string(s->logNo) + ")");
    // The device is looked up by kind and the remembered label text. If it is not found, the
    // removal stays a plain release with no question.
    const TDevice* device = form.deviceList ? form.deviceList->getDevice(s->kind, remembered, true) : nullptr;
    if (!device) return;
    // The answer finds the device again by kind and identifier, never by a reference.
    form.showQuestion(translation::get(s->questionId, s->questionId == 3080 ? kQ3080 : kQ3081), 67, 67,
                      TModalContext{{}, std::to_string(kindNumber(s->kind)) + "|" + device->deviceID});
}

// Answering Yes to question 67 only clears modal result object 69; the device stays in the device
// list and remains selectable.
void SensorIntake::releaseOnlyAnswer() { form.questions.clearModalResultObject(69); }

void SensorIntake::removeDeviceAnswer(const std::string& context) {
    // The context has the form "kind|deviceID". Only the first '|' splits it, so an identifier
    // that itself contains '|' is kept whole.
    const auto bar = context.find('|');
    if (bar != std::string::npos && form.deviceList) {
        // -1 is the fallback argument. Any parsed kind outside 0 up to UNKNOWN, or an empty
        // identifier, removes nothing.
        const int kind = TStringUtils::myStrToInt(context.substr(0, bar), -1);
        const std::string id = context.substr(bar + 1);
        if (kind >= 0 && kind <= static_cast<int>(TDeviceType::UNKNOWN) && !id.empty()) {
            const auto type = static_cast<TDeviceType>(kind);
            // Only a device that is still known, with exactly that identifier.
            if (const TDevice* d = form.deviceList->getDevice(type, id, true); d && d->deviceID == id)
                form.deviceList->removeDevice(type, id);
        }
    }
    mlog::info("ModalResultObject (43)");
    // Refilling, save enabling and the direct save run even when nothing was removed, for example
    // when the context has no '|'.
    form.connections.FillConnectionsCombos();
    enableConnectionsSave();
    form.connections.btConnectionsSaveClick(nullptr);
}

// Only asks question 62; the clearing itself happens in the Yes handler registered in
// bindRiderPage.
void SensorIntake::btConnectionsClearAllClick(ui::Control*) {
    form.showQuestion(translation::get(3076, "Should I clear all BLE-Device to allow you to search them again?|This is "
                                             "sometimes necessary if the IDs of this devices was changed after an "
                                             "OS-Update."),
                      62, 0);
}

// ---- Rider check boxes and sport type

void SensorIntake::cbConnectionsRider1ChangeImpl(ui::Control* sender) {
    Connections& con = form.connections;
    // Calls that come from the two connection panels skip waiting for new-device processing.
    const bool fromPanel = sender && (sender->name == "pConnections1" || sender->name == "pConnections2");
    if (!fromPanel) waitForProcessNewDevice(sender ? "cbConnectionsChange " + className(sender) : "cbConnectionsChange", false);
    auto find = [this](const std::string& name) { return form.findChild(name); };
    // Enables each slot combo of rider n when the combo already has items or the slot label shows
    // a device. The RPM II combo is enabled by the first RPM combo's items or the II label, and
    // the Power combo by either power label.
    auto riderSide = [&](int n) {
        const std::string ns = std::to_string(n);
        if (ui::Control* c = find("eConnectionsRider" + ns)) c->enabled = true;
        auto items = [&](const std::string& combo) {
            const auto* c = form.findChildAs<ui::ComboBox>(combo);
            return c && c->count() > 0;
        };
        auto label = [&](const std::string& l) { return !con.currentText(l.c_str()).empty(); };
        auto enable = [&](const std::string& name, bool on) {
            if (ui::Control* c = find(name)) c->enabled = on;
        };
        enable("eConnectionsBPM" + ns, items("eConnectionsBPM" + ns) || label("lConnectionsBPM" + ns));
        enable("eConnectionsRPM" + ns, items("eConnectionsRPM" + ns) || label("lConnectionsRPM" + ns));
        enable("eConnectionsRPM" + ns + "II", items("eConnectionsRPM" + ns) || label("lConnectionsRPM" + ns + "II"));
        enable("eConnectionsPower" + ns, items("eConnectionsPower" + ns) || label("lConnectionsPower" + ns) ||
                                             label("lConnectionsPower" + ns + "II"));
        enable("eConnectionsTrainer" + ns, items("eConnectionsTrainer" + ns) || label("lConnectionsTrainer" + ns));
        // Device uniqueness is checked only while rider n's box is checked.
        if (con.currentChecked(("cbConnectionsRider" + ns).c_str())) checkRiderDevicesUnique(n == 1, true);
        mainform::setCheckedQuietly(find("cbRSRider" + ns), con.currentChecked(("cbConnectionsRider" + ns).c_str()));
    };
    const std::string name = sender ? sender->name : std::string();
    // Only the rider boxes and the wizard checks choose a side; panels, cbRSRider1 and a null
    // sender update neither side.
    const bool one = name == "cbConnectionsRider1" || name == "iWizardRider1Check";
    const bool two = name == "cbConnectionsRider2" || name == "iWizardRider2Check";
    if (one) riderSide(1);
    if (two) {
        // For rider 2 the page is rearranged before that side's controls are enabled.
        con.arrangeConnectionsPage(sender, false);
        riderSide(2);
    }
    TRider* r1 = con.rider1;
    TRider* r2 = con.rider2;
    if (con.currentChecked("cbConnectionsRider1") && con.currentChecked("cbConnectionsRider2") && r1 && r2) {
        // Two checked riders conflict when exactly one is a bike, when both are non-bike with
        // different typeStr, or always in phone mode.
        const bool conflict = r1->isBike() != r2->isBike() || (!r1->isBike() && !r2->isBike() && r1->typeStr != r2->typeStr) ||
                              form.settingsHelp.isPhoneMode;
        if (conflict) {
            // The sender's rider stays and the other is unchecked. Any sender other than rider 1
            // gives "1"; for example, a change on cbConnectionsRider2 unchecks rider 1.
            const std::string other = one ? "2" : "1";
            if (form.enableCheckBoxList) {
                // With enableCheckBoxList present, both boxes are queued unchecked, and the cbRS
                // box is also unchecked quietly right away.
                form.enableCheckBoxList->addNewElementUnchecked(find("cbConnectionsRider" + other));
                form.enableCheckBoxList->addNewElementUnchecked(find("cbRSRider" + other));
            } else {
                mainform::setCheckedQuietly(find("cbConnectionsRider" + other), false);
            }
            mainform::setCheckedQuietly(find("cbRSRider" + other), false);
            // The recursive call passes cbRSRider1, whose name selects no side. Since one rider is
            // now unchecked, the conflict test fails there and the recursion stops after one
            // level.
            cbConnectionsRider1ChangeImpl(find("cbRSRider1"));
            enableConnectionsSave();
        }
    }
    enableReconnectRemoveButtonsImpl();
    const bool anyRS = isCheckedBox(find("cbRSRider1")) || isCheckedBox(find("cbRSRider2"));
    // 0.0 when any cbRS rider is checked; otherwise the current clock time is stored.
    form.rideDisplay.startPreBLESearchEmpty = anyRS ? 0.0 : core::Clock::now();
    clearFitnessTestGrid();
    const bool wizardImage = name == "btWizardConfigureRider1" || name == "btWizardConfigureRider2";
    // The search restarts only for a real sender that is neither a wizard configure button nor
    // tiConnections, and only after the form finished activating and outside displayRider.
    if (sender && !wizardImage && name != "tiConnections" && form.finishedFormActivated && !inDisplayRider) {
        form.connections.restartPreBLESearch("cbConnectionsRider1Change " + className(sender));
        enableConnectionsSave();
    }
    form.rideDisplay.configureRiderDisplay();
}

void SensorIntake::cbConnectionsRiderType1Change(ui::Control* sender) {
    // Both workoutRun calls also run for a null sender or for a combo other than the two rider
    // type combos.
    form.workoutRun.eConnectionsRider1Change(sender);
    form.workoutRun.setSpeedCalculatorRider();
    if (!sender) return;
    const bool first = sender->name == "cbConnectionsRiderType1";
    // The Level and Dist combos share this handler and return here after the workoutRun updates.
    if (!first && sender->name != "cbConnectionsRiderType2") return;
    const std::string ns = first ? "1" : "2";
    const auto* combo = dynamic_cast<const ui::ComboBox*>(sender);
    // A sender that is not a ComboBox is treated as index 1, which takes the early-return branch
    // below.
    const int index = combo ? combo->itemIndex() : 1;
    setRunLabels(index == 7, first);
    ui::Control* power = form.findChild("btConnectionsPower" + ns + "Reconnect");
    auto style = [](ui::Control* c, const char* lookup, bool bold) {
        if (!c) return;
        c->setStyleLookup(lookup);
        if (auto* t = dynamic_cast<ui::TextControl*>(c)) t->textSettings.font.bold = bold;
    };
    // Indexes 0 to 2 and 7 re-enable the buttons and give the power button the black, non-bold
    // style. Other indexes update the auto-lap text and, when the More button is visible, click it
    // and mark power pink and bold and trainer black.
    if (index < 3 || index == 7) {
        enableReconnectRemoveButtonsImpl();
        style(power, "ButtonCStyle_Black", false);
        return;
    }
    updateAutoLapText(first);
    ui::Control* more = form.findChild("btConnectionsMore" + ns);
    if (more && more->visible) {
        form.connections.btConnectionsMore1Click(more);
        style(power, "ButtonCStyle_Pink", true);
        style(form.findChild("btConnectionsTrainer" + ns + "Reconnect"), "ButtonCStyle_Black", false);
    }
}

// ---- Power and trainer Search New

void SensorIntake::btConnectionsPowerReconnectClick(int r, ui::Control* sender) {
    // Any sender without the "Search New" tag, including null, gets the ordinary reconnect.
    if (!sender || sender->tagString != "Search New") {
        form.connections.btConnectionsBPM1ReconnectClick(sender);
        return;
    }
    const ui::Control* save = form.findChild("btConnectionsSave");
    // Unsaved changes are saved before a new search starts.
    if (save && save->enabled) form.connections.btConnectionsSaveClick(nullptr);
    const auto* type = form.findChildAs<ui::ComboBox>("cbConnectionsRiderType" + std::to_string(r));
    // For type indexes below 3, a sensor selector in mode 2 opens instead of a Bluetooth search.
    if (type && type->itemIndex() < 3) {
        form.connections.showSensorSelector(2, false, r == 1);
        return;
    }
    // Only the fitness-machine power meter search is switched on; the other four search flags are
    // cleared before the reconnect handler starts the search.
    if (bluetoothManager) {
        bluetoothManager->searchWahooTrainer = false;
        bluetoothManager->searchFitnessMachinePowerMeter = true;
        bluetoothManager->searchCyclingPWPowerMeter = false;
        bluetoothManager->searchFTMSTrainer = false;
        bluetoothManager->searchOtherTrainer = false;
    }
    form.connections.btConnectionsBPM1ReconnectClick(sender);
}

void SensorIntake::btConnectionsTrainerReconnectClick(int r, ui::Control* sender) {
    if (!sender || sender->tagString != "Search New") {
        form.connections.btConnectionsBPM1ReconnectClick(sender);
        return;
    }
    const ui::Control* save = form.findChild("btConnectionsSave");
    if (save && save->enabled) form.connections.btConnectionsSaveClick(nullptr);
    const auto* type = form.findChildAs<ui::ComboBox>("cbConnectionsRiderType" + std::to_string(r));
    // Type index 7 opens the selector in mode 6; every other index, or a missing combo, uses mode
    // 1.
    form.connections.showSensorSelector(type && type->itemIndex() == 7 ? 6 : 1, false, r == 1);
}

void SensorIntake::cbConnectionsRenewWattChange(ui::Control* sender) {
    if (!sender) return;
    // Only checking the box asks question 91; its No handler unchecks the box again. Unchecking
    // asks nothing.
    if (isCheckedBox(sender))
        form.showQuestion(
            translation::get(3109,
                             "You can connect some trainer (e.g. Elite Suito or all Wahoo-Trainer) with the powermeter by "
                             "ANT+ in the provider-app.|This means there is a hardware powermatch taken place.|This is "
                             "much more accurate as a software powermatch by the app.|Should we really activate the "
                             "Software-PowerMatch?"),
            91, 91);
    enableConnectionsSave();
}

// ---- Binding

void SensorIntake::bindRiderPage() {
    // Assigns the form's handler slots to this object's methods. Controls not found by name at
    // this point are left unbound, so this must run after the rider page's controls exist.
    displayRider = [this](TRider* rider, int index) { displayRiderImpl(rider, index); };
    enableReconnectRemoveButtons = [this] { enableReconnectRemoveButtonsImpl(); };
    showConnectionsInfo = [this](bool show, bool force) { showConnectionsInfoImpl(show, force); };
    cbConnectionsRider1Change = [this](ui::Control* s) { cbConnectionsRider1ChangeImpl(s); };
    cbConnectionsAutoLap1Change = [this](ui::Control* s) { cbConnectionsAutoLapChange(1, s); };
    cbConnectionsAutoLap2Change = [this](ui::Control* s) { cbConnectionsAutoLapChange(2, s); };
    form.connections.btConnectionsSearchUseClickProc = [this](ui::Control* s, bool assignOnly) {
        btConnectionsSearchUseClickProc(s, assignOnly);
    };
    // Only CheckBox and ComboBox controls get an onChange; a missing control or any other kind is
    // skipped.
    auto onChange = [this](const std::string& name, ui::NotifyEvent handler) {
        ui::Control* c = form.findChild(name);
        if (auto* box = dynamic_cast<ui::CheckBox*>(c)) box->onChange = std::move(handler);
        else if (auto* combo = dynamic_cast<ui::ComboBox*>(c)) combo->onChange = std::move(handler);
    };
    auto onClick = [this](const std::string& name, ui::NotifyEvent handler) {
        if (ui::Control* c = form.findChild(name)) c->onClick = std::move(handler);
    };
    for (const char* n : {"1", "2"}) {
        const std::string ns = n;
        const int r = ns == "1" ? 1 : 2;
        for (const char* k : {"cbConnectionsBPM", "cbConnectionsRPM", "cbConnectionsPower", "cbConnectionsTrainer"})
            onChange(k + ns, [this](ui::Control* s) { cbConnectionsBPM1Change(s); });
        onChange("cbConnectionsRPM" + ns + "II", [this](ui::Control* s) { cbConnectionsBPM1Change(s); });
        onChange("cbConnectionsRider" + ns, [this](ui::Control* s) { cbConnectionsRider1ChangeImpl(s); });
        onChange("cbConnectionsAutoLap" + ns, [this, r](ui::Control* s) { cbConnectionsAutoLapChange(r, s); });
        onChange("cbConnectionsGender" + ns, [this](ui::Control*) { enableConnectionsSave(); });
        for (const char* k : {"cbConnectionsRiderType", "cbConnectionsRiderLevel", "cbConnectionsRiderDist"})
            onChange(k + ns, [this](ui::Control* s) { cbConnectionsRiderType1Change(s); });
        for (const char* k : {"cbRSBPM", "cbRSRPM", "cbRSPower", "cbRSTrainer"})
            onChange(k + ns, [this](ui::Control* s) { cbRSBPM1Change(s); });
        onChange("cbRSRider" + ns, [this](ui::Control* s) { cbRSRider1Change(s); });
        // '%' marks where the rider number goes: "RPM%II" becomes "RPM1II", while the other names
        // get the number appended, such as "Power1". The slot name is captured by value.
        for (const char* k : {"Power", "RPM", "RPM%II", "BPM", "Trainer"}) {
            std::string slot = k;
            if (const auto p = slot.find('%'); p != std::string::npos) slot.replace(p, 1, ns);
            else slot += ns;
            onClick("btConnections" + slot + "Remove", [this, slot](ui::Control* s) { removeSlotClick(slot, s); });
        }
        onClick("btConnectionsPower" + ns + "Reconnect", [this, r](ui::Control* s) { btConnectionsPowerReconnectClick(r, s); });
        onClick("btConnectionsTrainer" + ns + "Reconnect",
                [this, r](ui::Control* s) { btConnectionsTrainerReconnectClick(r, s); });
        // BPM and RPM reconnect buttons always use the shared reconnect handler; they have no
        // Search New branch of their own.
        for (const char* k : {"BPM", "RPM", "RPM%II"}) {
            std::string slot = k;
            if (const auto p = slot.find('%'); p != std::string::npos) slot.replace(p, 1, ns);
            else slot += ns;
            onClick("btConnections" + slot + "Reconnect",
                    [this](ui::Control* s) { form.connections.btConnectionsBPM1ReconnectClick(s); });
        }
    }
    onClick("btConnectionsClearAll", [this](ui::Control* s) { btConnectionsClearAllClick(s); });
    onClick("btConnectionsSearchUse", [this](ui::Control* s) { btConnectionsSearchUseClick(s); });
    onChange("cbConnectionsRenewWatt", [this](ui::Control* s) { cbConnectionsRenewWattChange(s); });
    bindOptions();
    if (ui::Control* memo = form.findChild("mConnections"))
        memo->onDblClick = [this](ui::Control* s) { mConnectionsDblClick(s); };

    using mainform::Answer;
    form.registerAnswer({67}, Answer::Yes, [this](ui::Control*, int) {
        releaseOnlyAnswer();
    });
    form.registerAnswer({67}, Answer::No, [this](ui::Control*, int) {
        // The No answer reads back the "kind|deviceID" context that removeSlotClick attached to
        // the question.
        removeDeviceAnswer(form.questions.modalResultString());
    });
    form.registerAnswer({62}, Answer::Yes, [this](ui::Control*, int) {
        // Each enabled Remove button is pressed with a null sender, so sensors are released
        // without per-device questions, trainer before power for each rider. Afterwards the device
        // list, every rider's devices and the found-devices combo are cleared.
        for (const char* slot : {"Trainer1", "Power1", "RPM1", "RPM1II", "BPM1", "Trainer2", "Power2", "RPM2", "RPM2II",
                                 "BPM2"}) {
            const ui::Control* button = form.findChild(std::string("btConnections") + slot + "Remove");
            if (button && button->enabled) removeSlotClick(slot, nullptr);
        }
        if (form.deviceList) form.deviceList->clear();
        if (form.riderList)
            for (int i = 0; i < form.riderList->count(); ++i) form.riderList->items(i)->removeDevices();
        if (auto* founds = form.findChildAs<ui::ComboBox>("cbConnectionsSearchFounds")) founds->clear();
        form.connections.FillConnectionsCombos();
        enableConnectionsSave();
    });
    form.registerAnswer({91}, Answer::No, [this](ui::Control*, int) {
        // The box is unchecked quietly, so its change handler does not ask question 91 again.
        mainform::setCheckedQuietly(form.findChild("cbConnectionsRenewWatt"), false);
        enableConnectionsSave();
    });
}
