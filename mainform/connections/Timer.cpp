// The connection timer: the step clock of searches and reconnect runs, and the small
// progress and naming helpers the runs share.

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/PerformanceInfo.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "model/UpdateLists.h"
#include "sensors/AntPlusConnector.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"

namespace {

namespace sv = mainform::services;

// Linear membership test over a short list of service UUIDs.
bool isOneOf(const ble::Uuid& uuid, std::initializer_list<ble::Uuid> list) {
    for (const ble::Uuid& u : list)
        if (u == uuid) return true;
    return false;
}

// Reads the text of a text control or combo edit; any other control, or null, yields an empty
// string.
std::string ownText(const ui::Control* c) {
    if (const auto* t = dynamic_cast<const ui::TextControl*>(c)) return t->text;
    if (const auto* e = dynamic_cast<const ui::ComboEdit*>(c)) return e->text;
    return {};
}

// Strips only space characters at both ends.
std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

}  // namespace

// One tick of the connection timer, doing nothing unless the timer flag is set. With an ANT+
// search active it registers new straps and either assigns the last new one to a free BPM slot or
// restarts ANT+ after 30 quiet seconds. Otherwise it advances reconnect-all or, after the retry
// limit, asks whether missing devices should be skipped. The tick's duration is recorded.
void Connections::bleTimerTimerImpl(ui::Control*) {
    if (!form.bleTimerEnabled) return;
    TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get();
    const TDateTime begin = core::Clock::now();
    // Each tick advances the progress bar by 10.
    addConnectionProgress(10, "");
    if (antPlusSearchActivated && form.antPlusConnector) {
        TAntPlusConnector& ant = *form.antPlusConnector;
        // The reported count is clamped to the ID array size, so at() stays in range and a
        // negative count gives no iterations.
        const int count = std::clamp<int>(ant.hrmCount, 0, static_cast<int>(ant.hrmID.size()));
        mlog::connectionsInfo("Found " + std::to_string(count) + " ANT+ devices");
        std::string lastNew;
        for (int i = 0; i < count; ++i) {
            const std::string number = std::to_string(ant.hrmID.at(i).load());
            bool known = false;
            if (form.deviceList) {
                for (int d = 0; d < form.deviceList->count(); ++d) {
                    const TDevice* device = form.deviceList->items(d);
                    // The strap is known only by the same number, not by a longer one.
                    if (device->isAntPlus && device->deviceID == "ANT+ " + number) known = true;
                }
            }
            if (known) {
                mlog::connectionsInfo("ANT+ " + number + " known yet");
                continue;
            }
            if (form.deviceList) form.deviceList->add(new TDevice(TDeviceType::HEARTBEAT, "ANT+ " + number, ""));
            if (auto* status = dynamic_cast<ui::TextControl*>(find("lConnectionsStatus")))
                status->setText(status->text + " " + number);
            form.sensorIntake.enableConnectionsSave();
            lastNew = number;
        }
        // Only the last newly found strap is assigned to a slot.
        if (!lastNew.empty()) {
            FillConnectionsCombos();
            // Slot 1 is preferred when its reconnect button is enabled; slot 2 is used only
            // otherwise.
            const bool first = find("btConnectionsBPM1Reconnect") && find("btConnectionsBPM1Reconnect")->enabled;
            const bool second = !first && find("btConnectionsBPM2Reconnect") && find("btConnectionsBPM2Reconnect")->enabled;
            if (first || second) {
                const char* n = first ? "1" : "2";
                const std::string id = "ANT+ " + lastNew;
                if (auto* label = dynamic_cast<ui::TextControl*>(find(std::string("lConnectionsBPM") + n)))
                    label->setText(id);
                if (auto* status = dynamic_cast<ui::TextControl*>(find(std::string("lConnectionsBPM") + n + "Status"))) {
                    status->textSettings.fontColor = bleConnectedColor;
                    status->styledSettings &= ~ui::StyledFontColor;
                    status->setText(translation::get(1174, "connected"));
                }
                auto* combo = dynamic_cast<ui::ComboEdit*>(find(std::string("eConnectionsBPM") + n));
                auto* box = dynamic_cast<ui::CheckBox*>(find(std::string("cbConnectionsBPM") + n));
                if (combo) {
                    // The change handlers are detached while the last combo item is selected and
                    // the box is ticked, so these programmatic changes do not run the selection
                    // logic; they are restored afterwards.
                    auto saved = std::move(combo->onChange);
                    combo->onChange = nullptr;
                    if (combo->count() > 0) combo->selectItem(combo->count() - 1);
                    combo->onChange = std::move(saved);
                }
                if (box) {
                    auto saved = std::move(box->onChange);
                    box->onChange = nullptr;
                    box->setChecked(true);
                    box->onChange = std::move(saved);
                }
                if (first)
                    ant.setHRMRider1ID(id);
                else
                    ant.setHRMRider2ID(id);
                form.rideDisplay.riderGridDisplayEnabled = true;
                btConnectionsBPM1ReconnectClick(find(std::string("btConnectionsBPM") + n + "Reconnect"));
            }
        } else if (std::llround((core::Clock::now() - ant.lastInit) * 86400000.0) / 1000 > 30) {
            const bool h1 = ant.hasHRMRider1ID();
            const bool h2 = ant.hasHRMRider2ID();
            auto beat = [this](TDateTime t) { return core::formatDateTime(form.timeFormatSettings.longTimeFormat, t, form.timeFormatSettings); };
            if (h1 && h2)
                mlog::connectionsInfo("Last HRM-Info " + beat(ant.getHRMRiderLastBeat1()) + "/" +
                                      beat(ant.getHRMRiderLastBeat2()) + " -> startOrResetAntPlus (2a)");
            else if (h1)
                mlog::connectionsInfo("Last HRM-Info " + beat(ant.getHRMRiderLastBeat1()) + " -> startOrResetAntPlus (2b)");
            else if (h2)
                mlog::connectionsInfo("Last HRM-Info " + beat(ant.getHRMRiderLastBeat2()) + " -> startOrResetAntPlus (2c)");
            form.sensorIntake.startOrResetAntPlus();
        }
        if (form.performanceInfo) form.performanceInfo->addEntry("ANT-Timer", begin, core::Clock::now());
        return;
    }
    // Without a Bluetooth manager the BLE part is skipped and no timing entry is recorded.
    if (!manager) return;
    ui::Control* reconnectAll = find("btConnectionsReconnectAll");
    if (!reconnectAll || !reconnectAll->enabled) {
        continueReconnectAll();
    } else {
        // Retries are counted only outside the pre-search.
        if (!form.sensorIntake.inPreBLESearch) ++manager->reconnectAllRetries;
        const bool emptyList = manager->withLists([](TBleManagerLists& l) { return l.bluetoothLEDeviceTypeList.empty(); });
        const bool strapSought =
            form.antPlusConnector && (form.antPlusConnector->searchHRM1 || form.antPlusConnector->searchHRM2);
        // Keeps reconnecting while under the retry limit, or indefinitely when no service UUIDs
        // are pending and no strap is sought.
        if (manager->reconnectAllRetries < manager->maxReconnectAllRetries || (emptyList && !strapSought)) {
            continueReconnectAll();
        } else {
            form.sensorIntake.disableBLETimer();
            int count = 0;
            // Past the limit the timer stops; if no slot is missing anything after all,
            // reconnecting simply continues.
            const std::string names = collectMissingDevices(count);
            if (names.empty()) {
                continueReconnectAll();
            } else {
                // Discovery is cancelled and already known IDs are pruned from the skipped list
                // before the question is worded. The wording depends on whether other IDs were
                // found in this search.
                manager->cancelDiscovery(false);
                removeKnownFromSkipped();
                const bool noneSkipped =
                    manager->withLists([](TBleManagerLists& l) { return l.skippedInThisSearch.empty(); });
                // The singular wording is used for zero or one device.
                std::string question = count < 2 ? translation::get(3043, "Should I skip the following device")
                                                 : translation::get(3005, "Should I skip the following devices");
                question += " " + names + " ";
                const int followUp = noneSkipped ? 2 : 94;
                question += noneSkipped
                                ? translation::get(3006, "?")
                                : translation::get(3110, "? We found other Bluetooth-IDs, should we use this??");
                form.showQuestion(question, followUp, followUp);
                addConnectionProgress(100, translation::get(2136, "Can´t find") + " " + names + " " +
                                               translation::get(2137, "."));
            }
        }
    }
    if (form.performanceInfo) form.performanceInfo->addEntry("BLE-Timer", begin, core::Clock::now());
}

// Requires a Bluetooth manager, because it is dereferenced unchecked. The lists are copied under
// the manager's lock and read from the copies. Only the first pending service UUID decides which
// slot kinds are checked, while the strap slots are added whenever their ANT+ search flag is set.
// count receives the number of names appended.
std::string Connections::collectMissingDevices(int& count) {
    TMyBluetoothManager& manager = *form.sensorIntake.bluetoothManager;
    const auto [uuids, reconnect] = manager.withLists(
        [](TBleManagerLists& l) { return std::pair(l.bluetoothLEDeviceTypeList, l.bleReconnectList); });
    std::string names;
    count = 0;
    // Matches when an entry contains the label, or, unless containsOnly, when the label contains a
    // non-empty entry. For label "HRM 12", entry "HRM 123" matches either way, but entry "HRM"
    // matches only without containsOnly. An empty label never matches.
    auto listed = [&](const std::string& label, bool containsOnly) {
        if (label.empty()) return false;
        for (const std::string& entry : reconnect) {
            if (entry.find(label) != std::string::npos) return true;
            if (!containsOnly && label.find(entry) != std::string::npos && !entry.empty()) return true;
        }
        return false;
    };
    // Each name from getSlotDeviceName already ends in a space, so names concatenate without
    // separators.
    auto add = [&](const char* combo, const char* label) {
        names += getSlotDeviceName(find(combo), find(label));
        ++count;
    };
    const bool strap1 = form.antPlusConnector && form.antPlusConnector->searchHRM1;
    const bool strap2 = form.antPlusConnector && form.antPlusConnector->searchHRM2;
    if (strap1) add("eConnectionsBPM1", "lConnectionsBPM1");
    if (strap2) add("eConnectionsBPM2", "lConnectionsBPM2");
    if (uuids.empty()) return names;
    const ble::Uuid& first = uuids.front();
    if (first == sv::heartRate()) {
        for (const char* n : {"1", "2"}) {
            const std::string label = std::string("lConnectionsBPM") + n;
            if (listed(currentText(label.c_str()), false)) add((std::string("eConnectionsBPM") + n).c_str(), label.c_str());
        }
    }
    if (isOneOf(first, {sv::speedCadence(), sv::core()})) {
        for (const char* n : {"1", "2", "1II", "2II"}) {
            const std::string label = std::string("lConnectionsRPM") + n;
            if (listed(currentText(label.c_str()), false)) add((std::string("eConnectionsRPM") + n).c_str(), label.c_str());
        }
    }
    if (isOneOf(first, {sv::cyclingPower(), sv::fitnessMachine()})) {
        struct P { const char* label; const char* combo; int rider; bool second; };
        // The second power slots take their name from the rider's first power combo; only rider
        // 2's second slot uses the strict contains-only match.
        for (const P& p : {P{"lConnectionsPower1", "eConnectionsPower1", 1, false},
                           P{"lConnectionsPower2", "eConnectionsPower2", 2, false},
                           P{"lConnectionsPower1II", "eConnectionsPower1", 1, true},
                           P{"lConnectionsPower2II", "eConnectionsPower2", 2, true}}) {
            const std::string text = currentText(p.label);
            if (!listed(text, p.rider == 2 && p.second)) continue;
            auto& trainerAsPower = p.rider == 1 ? form.sensorIntake.newPower1DeviceTrainer
                                                : form.sensorIntake.newPower2DeviceTrainer;
            // When the trainer-as-power callable returns true, the slot is not reported. Instead,
            // matching entries are erased from the manager's live reconnect list, and for a first
            // slot those of the rider's second power label too.
            if (trainerAsPower(true, true).value_or(false)) {
                const std::string secondLabel = currentText(p.rider == 1 ? "lConnectionsPower1II" : "lConnectionsPower2II");
                manager.withLists([&](TBleManagerLists& l) {
                    auto drop = [&](const std::string& t) {
                        if (t.empty()) return;
                        std::erase_if(l.bleReconnectList, [&](const std::string& e) {
                            return e.find(t) != std::string::npos || t.find(e) != std::string::npos;
                        });
                    };
                    drop(text);
                    if (!p.second) drop(secondLabel);
                });
                continue;
            }
            add(p.combo, p.label);
        }
    }
    if (isOneOf(first, {sv::fitnessMachine(), sv::tacx(), sv::cyclingPower(), sv::cycleOps(), sv::bkool()})) {
        for (const char* n : {"1", "2"}) {
            const std::string label = std::string("lConnectionsTrainer") + n;
            if (!listed(currentText(label.c_str()), false)) continue;
            const std::string name = getSlotDeviceName(find(std::string("eConnectionsTrainer") + n), find(label));
            // Trainer names already listed, even inside a longer name, are not added or counted
            // again.
            if (names.find(name) != std::string::npos) continue;
            names += name;
            ++count;
        }
    }
    return names;
}

// A value of 100 fills the bar, and an increment that would pass 100 restarts it at n. For
// example, 95 plus 10 gives 10. Any non-empty text is queued for the status label.
void Connections::addConnectionProgress(int n, const std::string& text) {
    if (TMyProgressHandler* bar = form.myConnectionsProgressHandler.get()) {
        if (n == 100)
            bar->setValue(100);
        else if (bar->value() + n > 100)
            bar->setValue(n);
        else
            bar->setValue(bar->value() + n);
    }
    if (!text.empty() && form.updateLabelList) form.updateLabelList->addNewElement(find("lConnectionsStatus"), text);
}

void Connections::animateButtonDots(ui::Control* button, const std::string& base) {
    if (!button || !button->visible) return;
    // The queued label text is used when available, so the cycle follows the pending caption, not
    // the one on screen.
    const std::string caption =
        form.updateLabelList ? form.updateLabelList->getCurrentText(button) : ownText(button);
    std::string next;
    // Checked longest first because "..." also contains ".." and ".". The caption cycles base " ."
    // -> " .." -> " ..." -> base.
    if (caption.find("...") != std::string::npos)
        next = base;
    else if (caption.find("..") != std::string::npos)
        next = base + " ...";
    else if (caption.find('.') != std::string::npos)
        next = base + " ..";
    else
        next = base + " .";
    if (form.updateLabelList) form.updateLabelList->addNewElement(button, next);
}

// e is the combo text and l the label text. If they are equal after trimming e, l is used; if one
// contains the other, e is used; otherwise "l-e" is used. Every result ends with a space, e.g. l
// "HRM" and e "HRM Pro" give "HRM Pro ".
std::string Connections::getSlotDeviceName(ui::Control* combo, ui::Control* label) {
    const std::string e = form.updateLabelList ? form.updateLabelList->getCurrentText(combo) : ownText(combo);
    const std::string l = form.updateLabelList ? form.updateLabelList->getCurrentText(label) : ownText(label);
    if (trim(e) == l) return l + " ";
    if (!l.empty() && e.find(l) != std::string::npos) return e + " ";
    if (!e.empty() && l.find(e) != std::string::npos) return e + " ";
    return l + "-" + e + " ";
}

std::string Connections::getSlotDeviceText(int kind, ui::Control* combo, ui::Control* label) {
    const std::string e = form.updateLabelList ? form.updateLabelList->getCurrentText(combo) : ownText(combo);
    const std::string l = form.updateLabelList ? form.updateLabelList->getCurrentText(label) : ownText(label);
    std::string text;
    if (trim(e) == l || (!l.empty() && e.find(l) != std::string::npos) ||
        (!e.empty() && l.find(e) != std::string::npos)) {
        text = getSlotDeviceName(combo, label);
    } else {
        // A treadmill advertises its maker in front of the name the combo shows.
        std::string shortened = l;
        static const std::string kPrefix = "ChangYow ADIDAS ";
        if (const auto pos = shortened.find(kPrefix); pos != std::string::npos) shortened.erase(pos, kPrefix.size());
        text = e.find(shortened) != std::string::npos ? e : shortened + "-" + e + " ";
    }
    static const TDeviceType kKinds[] = {TDeviceType::HEARTBEAT, TDeviceType::RPM, TDeviceType::POWER,
                                         TDeviceType::TRAINER};
    // kind 0..3 selects heartbeat, RPM, power or trainer; when the device list holds a device of
    // that kind under the label, its type display is prefixed. Other kinds or an empty label add
    // nothing.
    if (form.deviceList && kind >= 0 && kind < 4 && !l.empty())
        if (const auto known = form.deviceList->getDeviceCopy(kKinds[kind], l, true))
            text = known->getDeviceTypeDisplay() + " " + text;
    return text;
}

// Works on a copy of the skipped list. It erases IDs the device list already contains, walking
// backwards so that erasing does not shift unvisited indices. The pruned copy replaces the whole
// list.
void Connections::removeKnownFromSkipped() {
    TMyBluetoothManager* manager = form.sensorIntake.bluetoothManager.get();
    if (!manager || !form.deviceList) return;
    auto skipped = manager->withLists([](TBleManagerLists& l) { return l.skippedInThisSearch; });
    for (int i = static_cast<int>(skipped.size()) - 1; i >= 0; --i)
        if (form.deviceList->containsID(skipped[i])) skipped.erase(skipped.begin() + i);
    manager->withLists([&](TBleManagerLists& l) { l.skippedInThisSearch = skipped; });
}
