// Services of the sensor intake that the rider page's searches and runs use: the
// connection timer flag, the changed mark of riders and devices, the slot buttons' idle
// states, pending shows of the Reconnect Some controls and the identifier of a slot text.

#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/connections/Connections.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "sensors/AntPlusConnector.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"

namespace {

// The ten slot Search New buttons with their labels, check boxes and hint.
struct SlotButton {
    // Control names are resolved with form.findChild at use; disableConnectionsButtons reads only
    // the button field of each entry.
    const char* button;
    const char* remove;
    const char* label;
    const char* label2;  // the second power label, else none
    const char* riderBox;
    const char* slotBox;
    int hintId;
    const char* hint;
};

// Ten entries, trainer, power, RPM, RPM II and heart rate for riders 1 and 2; each entry's rider
// box carries the same digit as its slot names, so rider 2's trainer pairs cbConnectionsRider2
// with cbConnectionsTrainer2.
const SlotButton kSlotButtons[] = {
    {"btConnectionsTrainer1Reconnect", "btConnectionsTrainer1Remove", "lConnectionsTrainer1", nullptr,
     "cbConnectionsRider1", "cbConnectionsTrainer1", 7232, "Search a new smart turbo trainer/indoor trainer"},
    {"btConnectionsTrainer2Reconnect", "btConnectionsTrainer2Remove", "lConnectionsTrainer2", nullptr,
     "cbConnectionsRider2", "cbConnectionsTrainer2", 7232, "Search a new smart turbo trainer/indoor trainer"},
    {"btConnectionsPower1Reconnect", "btConnectionsPower1Remove", "lConnectionsPower1", "lConnectionsPower1II",
     "cbConnectionsRider1", "cbConnectionsPower1", 7233,
     "Search for a new powermeter (this can be also a non smart turbo traineras Elite Turno or Elite Turbo Muin)"},
    {"btConnectionsPower2Reconnect", "btConnectionsPower2Remove", "lConnectionsPower2", "lConnectionsPower2II",
     "cbConnectionsRider2", "cbConnectionsPower2", 7233,
     "Search for a new powermeter (this can be also a non smart turbo traineras Elite Turno or Elite Turbo Muin)"},
    {"btConnectionsRPM1Reconnect", "btConnectionsRPM1Remove", "lConnectionsRPM1", nullptr, "cbConnectionsRider1",
     "cbConnectionsRPM1", 7234, "Search for a new cadence/speed sensor"},
    {"btConnectionsRPM2Reconnect", "btConnectionsRPM2Remove", "lConnectionsRPM2", nullptr, "cbConnectionsRider2",
     "cbConnectionsRPM2", 7234, "Search for a new cadence/speed sensor"},
    {"btConnectionsRPM1IIReconnect", "btConnectionsRPM1IIRemove", "lConnectionsRPM1II", nullptr,
     "cbConnectionsRider1", "cbConnectionsRPM1II", 7234, "Search for a new cadence/speed sensor"},
    {"btConnectionsRPM2IIReconnect", "btConnectionsRPM2IIRemove", "lConnectionsRPM2II", nullptr,
     "cbConnectionsRider2", "cbConnectionsRPM2II", 7234, "Search for a new cadence/speed sensor"},
    {"btConnectionsBPM1Reconnect", "btConnectionsBPM1Remove", "lConnectionsBPM1", nullptr, "cbConnectionsRider1",
     "cbConnectionsBPM1", 7235, "Search for a new heart rate sensor"},
    {"btConnectionsBPM2Reconnect", "btConnectionsBPM2Remove", "lConnectionsBPM2", nullptr, "cbConnectionsRider2",
     "cbConnectionsBPM2", 7235, "Search for a new heart rate sensor"},
};

}  // namespace

void SensorIntake::bindRiderPageServices() {
    // Does nothing when the flag is already set, so repeated calls log once; the log names the ANT
    // timer when an ANT+ search is active, else the BLE timer.
    enableBLETimer = [this] {
        if (form.bleTimerEnabled) return;
        form.bleTimerEnabled = true;
        mlog::connectionsInfo(form.connections.antPlusSearchActivated ? "enable ANT-Timer" : "enable BLE-Timer");
    };
    // A successful start or reset shows nothing; with no connector or a failed start, a status
    // message is queued, then a stick hint under each rider's heart-rate status.
    startOrResetAntPlus = [this] {
        if (form.antPlusConnector && form.antPlusConnector->startOrResetAntPlus()) return;
        // Without the label list nothing can be queued, so the per-rider hints are skipped too.
        if (!form.updateLabelList) return;
        form.updateLabelList->addNewElement(
            form.findChild("lConnectionsStatus"),
            translation::get(2194, "Connection to ANT+ not successful. Is the ANT+ USB-stick installed?"));
        for (const char* n : {"1", "2"}) {
            const std::string rider = n;
            Connections& c = form.connections;
            // The hint is only for a rider whose rider and heart-rate boxes are checked and whose
            // heart-rate label text contains "ANT+"; failing any of the three skips that rider.
            if (!c.currentChecked(("cbConnectionsRider" + rider).c_str()) ||
                !c.currentChecked(("cbConnectionsBPM" + rider).c_str()) ||
                c.currentText(("lConnectionsBPM" + rider).c_str()).find("ANT+") == std::string::npos)
                continue;
            form.updateLabelList->addNewElement(form.findChild("lConnectionsBPM" + rider + "Status"),
                                                translation::get(2195, "Check USB ANT+ Stick"));
        }
    };
    showReconnectSomePanel = [this](bool show) { showReconnectSomePanelImpl(show); };
    showReconnectSomeButton = [this](bool show) { showReconnectSomeButtonImpl(show); };
    // Leaves the panel alone and only records a request in doShowReconnectInfo, 1 to show and 2 to
    // hide, and only when the visibility would change; a missing panel or no change keeps the
    // previous value.
    requestReconnectSomePanel = [this](bool show) {
        ui::Control* panel = form.findChild("pReconnectSome");
        if (!panel) return;
        if (show && !panel->visible) form.rideDisplay.doShowReconnectInfo = 1;
        else if (!show && panel->visible) form.rideDisplay.doShowReconnectInfo = 2;
    };
}

// Counterpart of enableBLETimer: a no-op when the flag is already clear, so the log line appears
// once per change.
void SensorIntake::disableBLETimer() {
    if (!form.bleTimerEnabled) return;
    form.bleTimerEnabled = false;
    mlog::connectionsInfo(form.connections.antPlusSearchActivated ? "disable BLE and ANT-Timer" : "disable BLE-Timer");
}

// Keeps the text inside the first parentheses, then inside the first square brackets of what
// remains; an unclosed bracket keeps everything after it, and text without brackets comes back
// unchanged.
std::string SensorIntake::parseIdentifier(const std::string& text) {
    if (text.empty()) return {};
    std::string result = text;
    // Example: "HRM (Belt [AB12])" gives "Belt [AB12]" here and "AB12" after the bracket step;
    // "HRM (AB12" gives "AB12".
    if (const auto open = result.find('('); open != std::string::npos) {
        const auto close = result.find(')', open + 1);
        result = result.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    if (const auto open = result.find('['); open != std::string::npos) {
        const auto close = result.find(']', open + 1);
        result = result.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    mlog::connectionsInfo("ParsedIdentifier:" + text + "-> " + result);
    return result;
}

// Only disables; nothing here enables the controls again. The Reconnect Some button goes through
// requestReconnectSomeButton rather than its enabled flag, and Reconnect All is disabled only when
// asked.
void SensorIntake::disableConnectionsButtons(bool withReconnectAll) {
    for (const char* name : {"btConnectionsSearchNew", "cbConnectionsSearchFor", "btConnectionsBatteryStatusY",
                             "btConnectionsClearAll"})
        if (ui::Control* c = form.findChild(name)) c->enabled = false;
    for (const SlotButton& s : kSlotButtons)
        if (ui::Control* c = form.findChild(s.button)) c->enabled = false;
    requestReconnectSomeButton(false);
    if (withReconnectAll)
        if (ui::Control* c = form.findChild("btConnectionsReconnectAll")) c->enabled = false;
}

// Any control that is not a memo, and a null pointer, which dynamic_cast turns into null, is
// ignored.
void SensorIntake::scrollConnectionsLog(ui::Control* memo) {
    if (auto* m = dynamic_cast<ui::Memo*>(memo)) m->scrollToEnd();
}
