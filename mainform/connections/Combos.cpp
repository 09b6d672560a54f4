// The slot combos, the found-devices combo, the slot rows and removing a known device.

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/connections/Connections.h"
#include "mainform/connections/Layout.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "model/UpdateLists.h"
#include "sensors/Device.h"

namespace {

// Keeps the ten slot combos, the found-devices combo and the slot rows of the rider page in step
// with the device list, and removes a known device from it. FillConnectionsCombosImpl clears every
// slot combo and refills it with each device of the matching type. It then either refits the rider
// panels or calls arrangeSlotRows, which shows, hides and places each row's controls by its item
// count and by the More buttons. fillSearchFoundsComboImpl lists the devices of the chosen search
// target. btConnectionsRemoveDeviceClick blanks every slot and rider field that names the chosen
// device before dropping it from the device list and the combo.
struct ComboKind {
    const char* combo;
    TDeviceType kind;
};

// Each combo with the device type it lists. Each rider has two RPM combos, so one RPM device is
// added to four combos: RPM1, RPM1II, RPM2 and RPM2II.
const ComboKind kSlotCombos[] = {
    {"eConnectionsBPM1", TDeviceType::HEARTBEAT},   {"eConnectionsBPM2", TDeviceType::HEARTBEAT},
    {"eConnectionsRPM1", TDeviceType::RPM},         {"eConnectionsRPM1II", TDeviceType::RPM},
    {"eConnectionsRPM2", TDeviceType::RPM},         {"eConnectionsRPM2II", TDeviceType::RPM},
    {"eConnectionsPower1", TDeviceType::POWER},     {"eConnectionsPower2", TDeviceType::POWER},
    {"eConnectionsTrainer1", TDeviceType::TRAINER}, {"eConnectionsTrainer2", TDeviceType::TRAINER},
};

// A slot row: rider, combo, remove and Search New buttons, status and identifier labels.
struct SlotRow {
    // 1 or 2: picks which More button, and which RPM-II check box, decide whether the row is
    // shown.
    int rider;
    // Trainer rows are always shown; BPM, RPM and Power rows only while the rider's More button is
    // hidden; RPMII rows also need their check box visible.
    const char* kind;  // "Trainer", "RPM", "RPMII", "BPM", "Power"
    const char* combo;
    const char* remove;
    // The slot's Reconnect button, which stands in for Search New when the combo is empty.
    const char* search;
    const char* status;
    const char* label;
};

// The Power-II labels have no row here; arrangeSlotRows handles them after this table.
const SlotRow kRows[] = {
    {1, "Trainer", "eConnectionsTrainer1", "btConnectionsTrainer1Remove", "btConnectionsTrainer1Reconnect",
     "lConnectionsTrainer1Status", "lConnectionsTrainer1"},
    {2, "Trainer", "eConnectionsTrainer2", "btConnectionsTrainer2Remove", "btConnectionsTrainer2Reconnect",
     "lConnectionsTrainer2Status", "lConnectionsTrainer2"},
    {1, "RPM", "eConnectionsRPM1", "btConnectionsRPM1Remove", "btConnectionsRPM1Reconnect", "lConnectionsRPM1Status",
     "lConnectionsRPM1"},
    {2, "RPM", "eConnectionsRPM2", "btConnectionsRPM2Remove", "btConnectionsRPM2Reconnect", "lConnectionsRPM2Status",
     "lConnectionsRPM2"},
    {1, "RPMII", "eConnectionsRPM1II", "btConnectionsRPM1IIRemove", "btConnectionsRPM1IIReconnect",
     "lConnectionsRPM1IIStatus", "lConnectionsRPM1II"},
    {2, "RPMII", "eConnectionsRPM2II", "btConnectionsRPM2IIRemove", "btConnectionsRPM2IIReconnect",
     "lConnectionsRPM2IIStatus", "lConnectionsRPM2II"},
    {1, "BPM", "eConnectionsBPM1", "btConnectionsBPM1Remove", "btConnectionsBPM1Reconnect", "lConnectionsBPM1Status",
     "lConnectionsBPM1"},
    {2, "BPM", "eConnectionsBPM2", "btConnectionsBPM2Remove", "btConnectionsBPM2Reconnect", "lConnectionsBPM2Status",
     "lConnectionsBPM2"},
    {1, "Power", "eConnectionsPower1", "btConnectionsPower1Remove", "btConnectionsPower1Reconnect",
     "lConnectionsPower1Status", "lConnectionsPower1"},
    {2, "Power", "eConnectionsPower2", "btConnectionsPower2Remove", "btConnectionsPower2Reconnect",
     "lConnectionsPower2Status", "lConnectionsPower2"},
};

// Turns an index of cbConnectionsSearchFor into a device type. -1 (nothing chosen) or an index
// past the table gives UNKNOWN.
TDeviceType targetKind(int target) {
    if (target < 0 || target >= static_cast<int>(mainform::searchTargets().size())) return TDeviceType::UNKNOWN;
    return mainform::searchTargets()[target].kind;
}

// A missing control counts as hidden.
bool visibleOf(const ui::Control* c) { return c && c->visible; }

}  // namespace

void Connections::FillConnectionsCombosImpl() {
    mlog::info("FillConnectionsCombos");
    // Stays set for the whole rebuild and is cleared at the end, so code that reads it can tell
    // that the combos are being refilled.
    doFillConnectionCombos = true;
    for (const ComboKind& c : kSlotCombos)
        if (auto* combo = dynamic_cast<ui::ComboBox*>(find(c.combo))) combo->clear();
    // Without a device list every combo stays empty and is disabled below.
    if (form.deviceList) {
        for (int i = 0; i < form.deviceList->count(); ++i) {
            TDevice* device = form.deviceList->items(i);
            // Devices whose identifier parses to an empty string go into no combo.
            if (TDeviceList::parseDeviceIdentifier(device->deviceID).empty()) continue;
            for (const ComboKind& c : kSlotCombos) {
                // A device is offered in every combo of its type, for both riders, not just in one
                // slot.
                if (c.kind != device->deviceType) continue;
                // The item keeps the device pointer, so a later choice can read the device back
                // from the combo.
                if (auto* combo = dynamic_cast<ui::ComboBox*>(find(c.combo))) combo->addItem(device->myToString2(), device);
            }
        }
    }
    // A rider shown alone whose combos would cut a name: the panels are fitted again, the
    // rider kept.
    const ui::Control* panel1 = find("pConnections1");
    const ui::Control* panel2 = find("pConnections2");
    // True only when both panels exist and exactly one of them is visible.
    const bool alone = panel1 && panel2 && panel1->visible != panel2->visible;
    // 0 when panel 1 is the visible one; otherwise 1, which also holds when panel 1 is missing.
    const int shown = panel1 && panel1->visible ? 0 : 1;
    const ui::Control* combo = find(shown == 0 ? "eConnectionsBPM1" : "eConnectionsBPM2");
    // The half pixel is a tolerance. With a combo 180 wide, text 180.4 wide keeps the normal
    // layout; text 181 wide refits the panels from that rider's configure button. Otherwise only
    // the rows are rearranged.
    if (alone && combo && mainform::widestSlotText(*this, shown) > combo->width + 0.5f)
        arrangeRiderPanels(find(shown == 0 ? "btWizardConfigureRider1" : "btWizardConfigureRider2"));
    else
        arrangeSlotRows();
    // Runs after the layout. A combo with no devices is disabled, so an empty slot cannot be
    // opened.
    for (const ComboKind& c : kSlotCombos) {
        auto* combo = dynamic_cast<ui::ComboBox*>(find(c.combo));
        if (combo) combo->enabled = combo->count() > 0;
    }
    doFillConnectionCombos = false;
}

void Connections::arrangeSlotRows() {
    // Decides below whether a slot that has devices also shows its Search New button.
    const bool bothPanels = visibleOf(find("pConnections1")) && visibleOf(find("pConnections2"));
    for (const SlotRow& r : kRows) {
        const std::string kind = r.kind;
        const bool moreHidden = !visibleOf(find(r.rider == 1 ? "btConnectionsMore1" : "btConnectionsMore2"));
        bool shown = true;
        if (kind == "BPM" || kind == "RPM" || kind == "Power") shown = moreHidden;
        if (kind == "RPMII") shown = moreHidden && visibleOf(find(r.rider == 1 ? "cbConnectionsRPM1II" : "cbConnectionsRPM2II"));
        auto* combo = dynamic_cast<ui::ComboBox*>(find(r.combo));
        ui::Control* remove = find(r.remove);
        ui::Control* search = find(r.search);
        ui::Control* status = find(r.status);
        ui::Control* label = find(r.label);
        // The combo's parent sets the right edge for right-aligned controls. Without a combo the
        // width is 0.
        ui::Control* panel = combo ? combo->parent() : nullptr;
        const float panelWidth = panel ? panel->width : 0;
        const bool hasItems = combo && combo->count() > 0;
        // A slot with devices shows its combo, remove button and status. Its identifier label also
        // needs showConnectionLabels.
        if (hasItems) {
            combo->visible = shown;
            if (remove) remove->visible = shown;
            if (label) label->visible = shown && showConnectionLabels;
            if (status) status->visible = shown;
            if (search) {
                // With both riders' panels on screen, a filled slot hides Search New to save room.
                if (bothPanels) {
                    search->visible = false;
                } else {
                    // Right-aligned 10 px from the panel's edge. For example, panel 400 wide and
                    // button 80 wide gives x = 310.
                    search->setPosition(panelWidth - search->width - 10, search->y);
                    search->visible = shown;
                }
            }
        } else {
            // An empty slot hides everything but Search New.
            for (ui::Control* c : {static_cast<ui::Control*>(combo), remove, label, status})
                if (c) c->visible = false;
            // Search New moves to the combo's x and takes its place. Without a combo there is no x
            // to take, so the button is left as it is.
            if (search && combo) {
                search->setPosition(combo->x, search->y);
                search->visible = shown;
            }
        }
        // The status label is right-aligned the same way in both cases.
        if (status) status->setPosition(panelWidth - status->width - 10, status->y);
    }
    // The Power-II label shows only while its status and the rider's Power remove button are
    // visible and labels are on. Its status is placed under the first power status.
    for (const char* n : {"1", "2"}) {
        const std::string rider = n;
        ui::Control* label = find("lConnectionsPower" + rider + "II");
        ui::Control* status = find("lConnectionsPower" + rider + "IIStatus");
        ui::Control* firstStatus = find("lConnectionsPower" + rider + "Status");
        if (label)
            label->visible = visibleOf(status) && visibleOf(find("btConnectionsPower" + rider + "Remove")) &&
                             showConnectionLabels;
        if (status && firstStatus) status->setPosition(firstStatus->x, status->y);
    }
}

// Lists the known devices for the search target chosen in cbConnectionsSearchFor, and enables Use
// only when there is a target and something to use.
void Connections::fillSearchFoundsComboImpl() {
    auto* founds = dynamic_cast<ui::ComboBox*>(find("cbConnectionsSearchFounds"));
    if (!founds) return;
    const int target = searchTarget();
    // With no target this is UNKNOWN, and the filter below is skipped.
    const TDeviceType kind = targetKind(target);
    founds->clear();
    if (form.deviceList) {
        for (int i = 0; i < form.deviceList->count(); ++i) {
            TDevice* device = form.deviceList->items(i);
            // A negative target lists every device of every type.
            if (target >= 0 && device->deviceType != kind) continue;
            founds->addItem(device->myToString(true), device);
            // Below 1400 layout width the items use size 9, otherwise 12.
            founds->items.back().fontSize = form.getLayoutWidth() < 1400 ? 9 : 12;
        }
    }
    if (ui::Control* use = find("btConnectionsSearchUse")) use->enabled = target >= 0 && founds->count() > 0;
}

// Drops the device chosen in the found-devices combo from everything that names it: slot labels,
// slot check boxes, slot buttons, the riders' device identifiers, the device list and the combo
// itself. It ends by enabling Save.
void Connections::btConnectionsRemoveDeviceClick(ui::Control*) {
    auto* founds = dynamic_cast<ui::ComboBox*>(find("cbConnectionsSearchFounds"));
    // Nothing happens without a selection or a device list.
    if (!founds || founds->itemIndex() < 0 || !form.deviceList) return;
    const int index = founds->itemIndex();
    // The pointer form of any_cast gives null instead of throwing when the item holds something
    // other than a TDevice pointer, so such an item is skipped by the next check.
    TDevice* const* held = std::any_cast<TDevice*>(&founds->items[index].object);
    TDevice* device = held ? *held : nullptr;
    if (!device) return;
    struct Slot {
        TDeviceType kind;
        const char* label;
        const char* box;
        const char* button;
    };
    static const Slot kSlots[] = {
        {TDeviceType::HEARTBEAT, "lConnectionsBPM1", "cbConnectionsBPM1", "btConnectionsBPM1Reconnect"},
        {TDeviceType::HEARTBEAT, "lConnectionsBPM2", "cbConnectionsBPM2", "btConnectionsBPM2Reconnect"},
        {TDeviceType::RPM, "lConnectionsRPM1", "cbConnectionsRPM1", "btConnectionsRPM1Reconnect"},
        {TDeviceType::RPM, "lConnectionsRPM2", "cbConnectionsRPM2", "btConnectionsRPM2Reconnect"},
        {TDeviceType::RPM, "lConnectionsRPM1II", "cbConnectionsRPM1II", "btConnectionsRPM1IIReconnect"},
        {TDeviceType::RPM, "lConnectionsRPM2II", "cbConnectionsRPM2II", "btConnectionsRPM2IIReconnect"},
        {TDeviceType::POWER, "lConnectionsPower1", "cbConnectionsPower1", "btConnectionsPower1Reconnect"},
        {TDeviceType::POWER, "lConnectionsPower2", "cbConnectionsPower2", "btConnectionsPower2Reconnect"},
        {TDeviceType::TRAINER, "lConnectionsTrainer1", "cbConnectionsTrainer1", "btConnectionsTrainer1Reconnect"},
        {TDeviceType::TRAINER, "lConnectionsTrainer2", "cbConnectionsTrainer2", "btConnectionsTrainer2Reconnect"},
    };
    // Every slot of the device's type whose current label (queued value first) names this device
    // is reset. That can be more than one slot, for example the same heart strap in BPM1 and BPM2.
    // The label is queued empty, the check box queued unticked, and the button turned back to
    // Search New with the untranslated text in tagString.
    for (const Slot& s : kSlots) {
        if (s.kind != device->deviceType || !device->isSameDevice(currentText(s.label))) continue;
        if (form.updateLabelList) form.updateLabelList->addNewElement(find(s.label), "");
        if (form.enableCheckBoxList) form.enableCheckBoxList->addNewElementStatus(find(s.box), false);
        if (auto* button = dynamic_cast<ui::TextControl*>(find(s.button))) {
            button->setText(translation::get(1164, "Search New"));
            button->tagString = "Search New";
        }
    }
    if (device->deviceType == TDeviceType::POWER && form.updateLabelList) {
        // The second power slot named the same meter: the next save would write it back.
        for (const char* label : {"lConnectionsPower1II", "lConnectionsPower2II"})
            if (device->isSameDevice(currentText(label))) form.updateLabelList->addNewElement(find(label), "");
    }
    // Rider fields are cleared by comparison, not by position. RPM and power clear both the first
    // and the second identifier when they match.
    if (form.riderList) {
        for (int i = 0; i < form.riderList->count(); ++i) {
            TRider* rider = form.riderList->items(i);
            auto clear = [&](std::string& id) {
                if (device->isSameDevice(id)) id.clear();
            };
            switch (device->deviceType) {
            case TDeviceType::HEARTBEAT: clear(rider->bpmDeviceID); break;
            case TDeviceType::RPM: clear(rider->rpmDeviceID), clear(rider->rpm2ndDeviceID); break;
            case TDeviceType::POWER: clear(rider->powerDeviceID), clear(rider->power2ndDeviceID); break;
            case TDeviceType::TRAINER: clear(rider->trainerDeviceID); break;
            default: break;
            }
        }
    }
    // The identifier and type are taken as values before the device is removed from the list.
    const std::string id = device->deviceID;
    const TDeviceType kind = device->deviceType;
    form.deviceList->removeDevice(kind, id);
    // Uses the index read at the start, then leaves the combo with nothing selected.
    founds->items.erase(founds->items.begin() + index);
    founds->setItemIndex(-1);
    // The removal only changes queued and in-memory state; enabling Save lets the user store it.
    form.sensorIntake.enableConnectionsSave();
}
