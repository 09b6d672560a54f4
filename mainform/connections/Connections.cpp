/*
 * Holds the rider page's fixed tables and the plumbing the rest of Connections depends on. It
 * provides the search targets in the order of cbConnectionsSearchFor, the twelve-slot table, and
 * the service UUID getters. The constructor points each public Hook at its Impl method.
 * bindControls then wires the page's controls to those hooks, so a click reaches the Impl method
 * through the hook and can be swapped out there. currentText and currentChecked read queued values
 * from the form's update lists before the controls themselves, so code reading a slot sees pending
 * changes.
 */
#include "mainform/connections/Connections.h"

#include "core/MyLog.h"
#include "forms/SensorSelector.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/StartPageRiders.h"
#include "model/UpdateLists.h"
#include "sensors/Device.h"

namespace mainform {

namespace services {
namespace {
// Each getter parses its constant again on every call; nothing is cached.
ble::Uuid make(const char* text) { return *ble::Uuid::parse(text); }
}  // namespace
ble::Uuid heartRate() { return make(sensors::kServiceHeartRate); }
ble::Uuid speedCadence() { return make(sensors::kServiceCyclingSpeedCadence); }
ble::Uuid cyclingPower() { return make(sensors::kServiceCyclingPower); }
ble::Uuid fitnessMachine() { return make(sensors::kServiceFitnessMachine); }
ble::Uuid tacx() { return make(sensors::kServiceTacx); }
ble::Uuid cycleOps() { return make(sensors::kServiceCycleOps); }
ble::Uuid bkool() { return make(sensors::kServiceBkool); }
ble::Uuid nordicUart() { return make(sensors::kServiceNordicUart); }
ble::Uuid core() { return make(sensors::kServiceCoreTemperature); }
ble::Uuid shimano() { return make(sensors::kServiceShimano); }
ble::Uuid trainRed() { return make(sensors::kServiceTrainRed); }
ble::Uuid moxy() { return make(sensors::kServiceMoxy); }
}  // namespace services

// The position in this vector is the item index of cbConnectionsSearchFor, used directly by
// searchTarget and targetKind. For example, index 4 is "Power (Watt) 1" with combo
// eConnectionsPower1. Inserting or reordering entries shifts every target after it. The two
// "(2nd)" power targets share the first power button and have no combo; the speed targets sit at
// the end (10 and 11), away from the cadence ones.
const std::vector<SearchTarget>& searchTargets() {
    static const std::vector<SearchTarget> targets = {
        {"Heartbeat (BPM) 1", "btConnectionsBPM1Reconnect", 7235, "eConnectionsBPM1", TDeviceType::HEARTBEAT},
        {"Heartbeat (BPM) 2", "btConnectionsBPM2Reconnect", 7235, "eConnectionsBPM2", TDeviceType::HEARTBEAT},
        {"Cadence (RPM) 1", "btConnectionsRPM1Reconnect", 7234, "eConnectionsRPM1", TDeviceType::RPM},
        {"Cadence (RPM) 2", "btConnectionsRPM2Reconnect", 7234, "eConnectionsRPM2", TDeviceType::RPM},
        {"Power (Watt) 1", "btConnectionsPower1Reconnect", 7233, "eConnectionsPower1", TDeviceType::POWER},
        {"Power (Watt) 1 (2nd)", "btConnectionsPower1Reconnect", 7233, nullptr, TDeviceType::POWER},
        {"Power (Watt) 2", "btConnectionsPower2Reconnect", 7233, "eConnectionsPower2", TDeviceType::POWER},
        {"Power (Watt) 2 (2nd)", "btConnectionsPower2Reconnect", 7233, nullptr, TDeviceType::POWER},
        {"Trainer (Bike) 1", "btConnectionsTrainer1Reconnect", 7232, "eConnectionsTrainer1", TDeviceType::TRAINER},
        {"Trainer (Bike) 2", "btConnectionsTrainer2Reconnect", 7232, "eConnectionsTrainer2", TDeviceType::TRAINER},
        {"Speed (RPM) 1 (2nd)", "btConnectionsRPM1IIReconnect", 7234, "eConnectionsRPM1II", TDeviceType::RPM},
        {"Speed (RPM) 2 (2nd)", "btConnectionsRPM2IIReconnect", 7234, "eConnectionsRPM2II", TDeviceType::RPM},
    };
    return targets;
}

}  // namespace mainform

using mainform::ConnectionSlot;

// Twelve slots: two BPM, four RPM, four Power and two Trainer. The Power-II rows reuse the first
// power slot's check box, combo and button and differ only in their label and status. The rider
// box is shared by all slots of one rider.
const std::vector<ConnectionSlot>& Connections::slotTable() {
    using T = TDeviceType;
    static const std::vector<ConnectionSlot> table = {
        {"1", 1, T::HEARTBEAT, "cbConnectionsRider1", "cbConnectionsBPM1", "lConnectionsBPM1", "eConnectionsBPM1",
         "btConnectionsBPM1Reconnect", "lConnectionsBPM1Status", false},
        {"2", 2, T::HEARTBEAT, "cbConnectionsRider2", "cbConnectionsBPM2", "lConnectionsBPM2", "eConnectionsBPM2",
         "btConnectionsBPM2Reconnect", "lConnectionsBPM2Status", false},
        {"1", 1, T::RPM, "cbConnectionsRider1", "cbConnectionsRPM1", "lConnectionsRPM1", "eConnectionsRPM1",
         "btConnectionsRPM1Reconnect", "lConnectionsRPM1Status", false},
        {"1II", 1, T::RPM, "cbConnectionsRider1", "cbConnectionsRPM1II", "lConnectionsRPM1II", "eConnectionsRPM1II",
         "btConnectionsRPM1IIReconnect", "lConnectionsRPM1IIStatus", true},
        {"2", 2, T::RPM, "cbConnectionsRider2", "cbConnectionsRPM2", "lConnectionsRPM2", "eConnectionsRPM2",
         "btConnectionsRPM2Reconnect", "lConnectionsRPM2Status", false},
        {"2II", 2, T::RPM, "cbConnectionsRider2", "cbConnectionsRPM2II", "lConnectionsRPM2II", "eConnectionsRPM2II",
         "btConnectionsRPM2IIReconnect", "lConnectionsRPM2IIStatus", true},
        {"1", 1, T::POWER, "cbConnectionsRider1", "cbConnectionsPower1", "lConnectionsPower1", "eConnectionsPower1",
         "btConnectionsPower1Reconnect", "lConnectionsPower1Status", false},
        {"2", 2, T::POWER, "cbConnectionsRider2", "cbConnectionsPower2", "lConnectionsPower2", "eConnectionsPower2",
         "btConnectionsPower2Reconnect", "lConnectionsPower2Status", false},
        {"1II", 1, T::POWER, "cbConnectionsRider1", "cbConnectionsPower1", "lConnectionsPower1II",
         "eConnectionsPower1", "btConnectionsPower1Reconnect", "lConnectionsPower1IIStatus", true},
        {"2II", 2, T::POWER, "cbConnectionsRider2", "cbConnectionsPower2", "lConnectionsPower2II",
         "eConnectionsPower2", "btConnectionsPower2Reconnect", "lConnectionsPower2IIStatus", true},
        {"1", 1, T::TRAINER, "cbConnectionsRider1", "cbConnectionsTrainer1", "lConnectionsTrainer1",
         "eConnectionsTrainer1", "btConnectionsTrainer1Reconnect", "lConnectionsTrainer1Status", false},
        {"2", 2, T::TRAINER, "cbConnectionsRider2", "cbConnectionsTrainer2", "lConnectionsTrainer2",
         "eConnectionsTrainer2", "btConnectionsTrainer2Reconnect", "lConnectionsTrainer2Status", false},
    };
    return table;
}

// Labels are unique in the table, so the first match is the only one. The pointer refers into the
// static table and stays valid for the program run. nullptr means the name is no slot label.
const ConnectionSlot* Connections::slotByLabel(std::string_view label) {
    for (const ConnectionSlot& s : slotTable())
        if (label == s.label) return &s;
    return nullptr;
}

// Each Hook is set to call its Impl method, so bindControls and other parts can call through the
// hook.
Connections::Connections(TPedalzonF& owner) : FormPart(owner) {
    bleTimerTimer = [this](ui::Control* sender) { bleTimerTimerImpl(sender); };
    btConnectionsReconnectAllClick = [this](ui::Control* sender) { btConnectionsReconnectAllClickImpl(sender); };
    btConnectionsSaveClick = [this](ui::Control* sender) { btConnectionsSaveClickImpl(sender); };
    btConnectionsSearchNewClick = [this](ui::Control* sender) { btConnectionsSearchNewClickImpl(sender); };
    // Opening a slot combo's choice first stops a running Reconnect All, then applies the choice
    // as coming from the popup.
    eConnectionsBPM1ClosePopup = [this](ui::Control* combo) {
        stopReconnectAll();
        eConnectionsBPM1ChangeProc(combo, true);
    };
    continueReconnectAll = [this] { continueReconnectAllImpl(); };
    disconnectDevices = [this](ui::Control* label) { disconnectDevicesImpl(label); };
    FillConnectionsCombos = [this] { FillConnectionsCombosImpl(); };
    fillSearchFoundsCombo = [this] { fillSearchFoundsComboImpl(); };
    fillDevicesGrid = [this] { fillDevicesGridImpl(); };
    fillProfilesGrid = [this] { fillProfilesGridImpl(); };
    btConnectionsBPM1ReconnectClick = [this](ui::Control* sender) { btConnectionsBPM1ReconnectClickImpl(sender); };
    btConnectionsNewRiderClick = [this](ui::Control* sender) { btConnectionsNewRiderClickImpl(sender); };
    inputFirstUserProfile = [this](ui::Control* sender) { inputFirstUserProfileImpl(sender); };
    btConnectionsDeleteRiderClick = [this](ui::Control* sender) { btConnectionsDeleteRiderClickImpl(sender); };
    btConnectionsMore1Click = [this](ui::Control* sender) { btConnectionsMore1ClickImpl(sender); };
    setDefaultRiderZones = [this](TRider* rider, bool isRider1, int scope) {
        setDefaultRiderZonesImpl(rider, isRider1, scope);
    };
    btConnectionsSetupBackClick = [this](ui::Control* sender) { btConnectionsSetupBackClickImpl(sender); };
    // The bool argument is dropped; the Impl takes only the sender.
    arrangeConnectionsPage = [this](ui::Control* sender, bool) { arrangeConnectionsPageImpl(sender); };
    myResizeConnections = [this](ui::Control* sender) { myResizeConnectionsImpl(sender); };
    // The sensor intake's rider page and binding services are bound as soon as the part exists.
    form.sensorIntake.bindRiderPageServices();
    form.sensorIntake.bindBindingServices();
}

// Searches the form's children by name; the view is copied into a std::string for the lookup.
ui::Control* Connections::find(std::string_view name) const { return form.findChild(std::string(name)); }

// A missing control reads as unticked. When the queue list exists, its state wins over the check
// box.
bool Connections::currentChecked(const char* name) const {
    const ui::Control* box = find(name);
    if (!box) return false;
    // The queue list answers for any control once it exists; the check box itself is read only
    // when there is no list.
    if (form.enableCheckBoxList) return form.enableCheckBoxList->getCurrentState(box);
    if (const auto* b = dynamic_cast<const ui::CheckBox*>(box)) return b->isChecked();
    return false;
}

// Same precedence as currentChecked. A missing control, or one that is neither text nor combo
// edit, gives an empty string.
std::string Connections::currentText(const char* name) const {
    const ui::Control* c = find(name);
    if (!c) return {};
    if (form.updateLabelList) return form.updateLabelList->getCurrentText(c);
    if (const auto* t = dynamic_cast<const ui::TextControl*>(c)) return t->text;
    if (const auto* e = dynamic_cast<const ui::ComboEdit*>(c)) return e->text;
    return {};
}

// The selected item index, which indexes searchTargets; -1 when nothing is chosen or the combo is
// missing.
int Connections::searchTarget() const {
    const auto* combo = dynamic_cast<const ui::ComboBox*>(find("cbConnectionsSearchFor"));
    return combo ? combo->itemIndex() : -1;
}

void Connections::bindControls() {
    // Controls that do not exist are skipped. An existing onClick is replaced, not chained.
    auto bind = [this](const char* name, std::function<void(ui::Control*)> handler) {
        if (ui::Control* c = find(name)) c->onClick = std::move(handler);
    };
    bind("btConnectionsSearchNew", [this](ui::Control* s) { btConnectionsSearchNewClick(s); });
    bind("btConnectionsReconnectAll", [this](ui::Control* s) { btConnectionsReconnectAllClick(s); });
    bind("btConnectionsSave", [this](ui::Control* s) { btConnectionsSaveClick(s); });
    // The power and trainer buttons have handlers of their own that end here.
    for (const mainform::SlotButtonInfo& b : mainform::slotButtons())
        if (b.kind == TDeviceType::HEARTBEAT || b.kind == TDeviceType::RPM)
            bind(b.button, [this](ui::Control* s) { btConnectionsBPM1ReconnectClick(s); });
    bind("btReconnectSome", [this](ui::Control* s) { btReconnectSomeClick(s); });
    bind("btConnectionsNewRider", [this](ui::Control* s) { btConnectionsNewRiderClick(s); });
    // The start page's rider tiles open the rider page.
    mainform::startpage::bindControls(form);
    bind("btConnectionsDeleteRider", [this](ui::Control* s) { btConnectionsDeleteRiderClick(s); });
    bind("btConnectionsMore1", [this](ui::Control* s) { btConnectionsMore1Click(s); });
    // Both More buttons share one handler, which receives the clicked button as sender.
    bind("btConnectionsMore2", [this](ui::Control* s) { btConnectionsMore1Click(s); });
    // The FTP and max BPM labels of both riders share one handler.
    for (const char* name : {"lConnectionsFTP1", "lConnectionsFTP2", "lConnectionsMaxBPM1", "lConnectionsMaxBPM2"})
        bind(name, [this](ui::Control* s) { lConnectionsFTP1Click(s); });
    bind("btConnectionsBirthdayClean1", [this](ui::Control* s) { btConnectionsBirthdayCleanClick(s); });
    bind("btConnectionsBirthdayClean2", [this](ui::Control* s) { btConnectionsBirthdayCleanClick(s); });
    bind("btConnectionsStartPage", [this](ui::Control* s) { btConnectionsStartPageClick(s); });
    bind("btConnectionsTip", [this](ui::Control* s) { btConnectionsTip2Click(s); });
    bind("btConnectionsTutorial", [this](ui::Control* s) { btConnectionsTutorialClick(s); });
    // The cloud images swap between the UploadCloudH bitmap on hover and UploadCloudA on leave.
    for (const char* name : {"btConnections1Cloud", "btConnections2Cloud"}) {
        bind(name, [this](ui::Control* s) { btConnections1CloudClick(s); });
        if (ui::Control* c = find(name)) {
            c->onMouseEnter = [this](ui::Control* s) {
                if (auto* image = dynamic_cast<ui::Image*>(s)) image->bitmap = form.getBitmap("UploadCloudH");
            };
            c->onMouseLeave = [this](ui::Control* s) {
                if (auto* image = dynamic_cast<ui::Image*>(s)) image->bitmap = form.getBitmap("UploadCloudA");
            };
        }
    }
    // Same hover swap, between SetupH and SetupA.
    for (const char* name : {"btConnections1DevicesSetup", "btConnections2DevicesSetup"}) {
        bind(name, [this](ui::Control* s) { btConnections1DevicesSetupClick(s); });
        if (ui::Control* c = find(name)) {
            c->onMouseEnter = [this](ui::Control* s) {
                if (auto* image = dynamic_cast<ui::Image*>(s)) image->bitmap = form.getBitmap("SetupH");
            };
            c->onMouseLeave = [this](ui::Control* s) {
                if (auto* image = dynamic_cast<ui::Image*>(s)) image->bitmap = form.getBitmap("SetupA");
            };
        }
    }
    bind("btConnectionsSetupBack", [this](ui::Control* s) { btConnectionsSetupBackClick(s); });
    // "New Search" to the offer of the devices found before: the search starts anyway,
    // from the button that asked.
    form.registerAnswer({26}, mainform::Answer::Yes, [this](ui::Control*, int) {
        // The held control is taken and cleared before the search runs, so the search can set it
        // again for a question of its own.
        ui::Control* asking = modalResultObject;
        modalResultObject = nullptr;
        // The question is answered: this one search skips it.
        searchNewQuestion = 1;
        btConnectionsSearchNewClick(asking ? asking : find("btConnectionsSearchNew"));
        // Reset right away, so only this one search skips the question.
        searchNewQuestion = 0;
    });
    // Runs the slot button that asked, with the question skipped. Without a held control there is
    // nothing to run. Afterwards the question panel drops its held object for question 64.
    form.registerAnswer({51}, mainform::Answer::Yes, [this](ui::Control*, int) {
        ui::Control* asking = modalResultObject;
        modalResultObject = nullptr;
        if (!asking) return;
        searchNewQuestion = 1;
        btConnectionsBPM1ReconnectClick(asking);
        searchNewQuestion = 0;
        form.questions.clearModalResultObject(64);
    });
    bind("btConnectionsBatteryStatusY", [this](ui::Control* s) { btConnectionsBatteryStatusXClick(s); });
    if (auto* grid = dynamic_cast<ui::Grid*>(find("sgDevices")))
        grid->onCellClick = [this](ui::Grid* g, int col, int row) { sgDevicesCellClick(g, col, row); };
    if (auto* searchFor = dynamic_cast<ui::ComboBox*>(find("cbConnectionsSearchFor")))
        searchFor->onChange = [this](ui::Control* s) { form.sensorIntake.cbConnectionsSearchForChange(s); };
    // All ten slot combos share one change handler and one popup handler; the popup handler logs
    // which combo closed.
    for (const char* name : {"eConnectionsBPM1", "eConnectionsBPM2", "eConnectionsRPM1", "eConnectionsRPM2",
                             "eConnectionsRPM1II", "eConnectionsRPM2II", "eConnectionsPower1", "eConnectionsPower2",
                             "eConnectionsTrainer1", "eConnectionsTrainer2"}) {
        auto* combo = dynamic_cast<ui::ComboBox*>(find(name));
        if (!combo) continue;
        combo->onChange = [this](ui::Control* s) { eConnectionsBPM1Change(s); };
        combo->onClosePopup = [this](ui::Control* s) {
            mlog::info("eConnectionsBPM1ClosePopup for " + s->name);
            eConnectionsBPM1ClosePopup(s);
        };
    }
}
