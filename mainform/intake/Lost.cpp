// Lost connections: the slots a disconnect leaves without their device, and the start of
// the automatic reconnection.

#include <algorithm>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/intake/Slots.h"
#include "mainform/shell/PedalzonF.h"
#include "model/RiderGrid.h"
#include "model/UpdateLists.h"
#include "ride/Training.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"

namespace {

// Turns a stale or disconnected sensor into a lost slot and starts its recovery. checkLastCon
// walks a table of both riders' sensor slots, blanks the grid cells each lost slot fed, and files
// its label once in the manager's reconnect list together with a per-kind counter. It then either
// shows the Reconnect Some button with the pending counts or clicks it on the UI thread through
// startAutoReconnect. The button and panel helpers below share resizeDiagram, which shrinks the
// workout diagram to make room for whichever of them is visible.
constexpr TAlphaColor kLostColor = 0xFFD3D3D3;
// Used for the lost slot's status text and for the Reconnect Some button's font.
constexpr TAlphaColor kAttentionColor = 0xFFA95DE4;

// Marks the grid's row-0 cell in column as lost with the text "-", value 0 and the lost color,
// then flags row 0 so the grid redraws it.
void blank(TRiderGrid& grid, int column) {
    TRiderGridCell cell = grid.getCell(column, 0);
    cell.color = kLostColor;
    cell.textX = "-";
    cell.value = 0;
    grid.setCell(column, 0, cell);
    grid.hasRow0Changes = true;
}

}  // namespace

// A time below zero skips the age test, so every initialised non-trainer slot that matches device
// counts as lost; an empty device matches every non-trainer slot.
void SensorIntake::checkLastCon(TDateTime time, const std::string& device) {
    if (form.startClose) return;
    TMyBluetoothManager* m = bluetoothManager.get();
    if (!m) return;
    enum class Kind { BPM, RPM, Power, Trainer };
    struct Slot {
        const char* name;
        int rider;
        Kind kind;
        std::shared_ptr<TMyBluetoothLE> sensor;
        // Null for trainer slots, which is why trainers are matched only by device and never by
        // age.
        std::atomic<TDateTime>* lastCon;
        const char* label;
        // For power: the rider's other power slot.
        std::shared_ptr<TMyBluetoothLE> otherPower;
    };
    // Each power slot names the rider's other power slot, so losing one power meter blanks the
    // watt column only when no second meter is set.
    const Slot slots[] = {
        {"BPM1", 1, Kind::BPM, bpm1BLEDevice.load(), &m->bpm1LastCon, "lConnectionsBPM1", nullptr},
        {"BPM2", 2, Kind::BPM, bpm2BLEDevice.load(), &m->bpm2LastCon, "lConnectionsBPM2", nullptr},
        {"RPM1", 1, Kind::RPM, rpm1BLEDevice.load(), &m->rpm1LastCon, "lConnectionsRPM1", nullptr},
        {"RPM1-II", 1, Kind::RPM, rpm1IIBLEDevice.load(), &m->rpm1IILastCon, "lConnectionsRPM1II", nullptr},
        {"RPM2", 2, Kind::RPM, rpm2BLEDevice.load(), &m->rpm2LastCon, "lConnectionsRPM2", nullptr},
        {"RPM2-II", 2, Kind::RPM, rpm2IIBLEDevice.load(), &m->rpm2IILastCon, "lConnectionsRPM2II", nullptr},
        {"Power1", 1, Kind::Power, power1BLEDevice.load(), &m->power1LastCon, "lConnectionsPower1",
         power1IIBLEDevice.load()},
        {"Power1II", 1, Kind::Power, power1IIBLEDevice.load(), &m->power1IILastCon, "lConnectionsPower1II",
         power1BLEDevice.load()},
        {"Power2", 2, Kind::Power, power2BLEDevice.load(), &m->power2LastCon, "lConnectionsPower2",
         power2IIBLEDevice.load()},
        {"Power2II", 2, Kind::Power, power2IIBLEDevice.load(), &m->power2IILastCon, "lConnectionsPower2II",
         power2BLEDevice.load()},
        {"Trainer1", 1, Kind::Trainer, trainer1BLEDevice.load(), nullptr, "lConnectionsTrainer1", nullptr},
        {"Trainer2", 2, Kind::Trainer, trainer2BLEDevice.load(), nullptr, "lConnectionsTrainer2", nullptr},
    };
    bool newlyLost = false;
    for (const Slot& s : slots) {
        const auto& sensor = s.sensor;
        // Empty or still initialising slots are never reported.
        if (!sensor || !sensor->finishedInitialisation) continue;
        if (s.kind == Kind::Trainer) {
            // A trainer counts as lost only when device names it.
            if (device.empty() || !sensor->isDevice(device)) continue;
        } else {
            if (!device.empty() && !sensor->isDevice(device)) continue;
            // time and lastCon are day fractions, so the difference times ms per day is
            // milliseconds. Example: a last sample 6 s before time gives 6000 > 5000 and the slot
            // is lost; 3 s gives 3000 and the slot is kept.
            if (!(time < 0) && !((time - s.lastCon->load()) * core::kMSecsPerDay > 5000)) continue;
        }
        TRiderGrid& grid = s.rider == 1 ? form.workoutRun.riderGrid1 : form.workoutRun.riderGrid2;
        switch (s.kind) {
        case Kind::BPM:
            blank(grid, 2);
            break;
        case Kind::RPM: {
            // An RPM sensor can feed cadence, speed or both, and only the columns it feeds are
            // blanked.
            const auto* rpm = dynamic_cast<const TBluetoothLERPM*>(sensor.get());
            if (rpm && rpm->isRPMDevice()) blank(grid, 1);
            if (rpm && rpm->isSpeedDevice()) blank(grid, 3);
            break;
        }
        case Kind::Power:
            if (!s.otherPower) {
                blank(grid, 0);
                // Column 1 is also blanked when the rider has no first RPM sensor; the rider's
                // second RPM slot is not checked here.
                if (!(s.rider == 1 ? rpm1BLEDevice : rpm2BLEDevice).load()) blank(grid, 1);
            }
            break;
        case Kind::Trainer:
            break;
        }
        mlog::connectionsInfo(std::string("lost connection to ") + s.name +
                              (s.kind == Kind::BPM && s.rider == 1 ? (sensor->isConnected() ? " true" : " false") : ""));
        const std::string labelText = binding::text(form, s.label);
        // The entry and its counter change together.
        const bool added = m->withLists([&](TBleManagerLists& l) {
            for (const std::string& e : l.bleUpdateConnectList)
                if (e.find(labelText) != std::string::npos || labelText.find(e) != std::string::npos) return false;
            l.bleUpdateConnectList.push_back(labelText);
            switch (s.kind) {
            case Kind::BPM: ++m->updateConnectBPMDevices; break;
            case Kind::RPM: ++m->updateConnectRPMDevices; break;
            case Kind::Power: ++m->updateConnectPowerDevices; break;
            case Kind::Trainer: ++m->updateConnectTrainerDevices; break;
            }
            return true;
        });
        // A slot already waiting for reconnection keeps its status text and does not set
        // newlyLost.
        if (!added) continue;
        binding::queueTextColor(form, std::string(s.label) + "Status", translation::get(1177, "disconnected"),
                                kAttentionColor);
        newlyLost = true;
    }
    // Nothing further happens unless at least one slot was newly added in this call.
    if (!newlyLost) return;
    ui::Control* play = form.findChild("btPlay");
    // With btPlay enabled the user gets the button showing the pending counts from
    // getUpdateNumbersAsString; otherwise reconnection starts at once.
    if (play && play->enabled) {
        mlog::info("AutoReconnect inactive true");
        requestReconnectSomeButton(true);
        binding::queueText(form, "btReconnectSome",
                           translation::get(1338, "Click for reconnect some") + " (" + m->getUpdateNumbersAsString() +
                               ")");
        form.rideDisplay.doResizeConnectionsProgressBar = true;
    } else {
        startAutoReconnect();
    }
}

void SensorIntake::startAutoReconnect() {
    mlog::info("AutoReconnect active");
    // The click is posted through binding::onUi so the Reconnect Some handler runs on the UI
    // thread, with a null sender.
    binding::onUi([this] { form.connections.btReconnectSomeClick(nullptr); });
}

// ---- Reconnect Some button and panel on the riding screen

namespace {

// The workout diagram's area gives room to the button or the panel below it, whichever is
// shown (never both overlapping it), and is redrawn.
void resizeDiagram(TPedalzonF& form, ui::Control* button, ui::Control* panel) {
    // The height starts from the full rExerciseHeight on each call, so repeated calls do not
    // shrink it further. Example: 300 with a 30 button and a 60 panel gives an area of 210, the
    // button at the area's bottom and the panel 30 below that; negative heights clamp to 0.
    const bool withButton = button && button->visible;
    const bool withPanel = panel && panel->visible;
    float height = form.rExerciseHeight;
    if (withButton) height -= button->height;
    if (withPanel) height -= panel->height;
    if (ui::Control* area = form.findChild("rExercise")) {
        area->setSize(area->width, std::max(height, 0.0f));
        const float bottom = area->y + area->height;
        if (withButton) button->setPosition(button->x, bottom);
        if (withPanel) panel->setPosition(panel->x, withButton ? bottom + button->height : bottom);
    }
    form.rideDisplay.displayExercise(form.workoutLibrary.exercise.get(), true);
}

// The ridden stretches of the ride chosen on the results page, marked under the diagram.
void drawDoneMarks(TPedalzonF& form) {
    WorkoutRun& run = form.workoutRun;
    // Rider 1 is tried first and the loop stops at the first rider whose radio is checked and
    // whose ride has done marks, so at most one ride is marked.
    for (int r = 1; r <= 2; ++r) {
        auto* choice = dynamic_cast<ui::RadioButton*>(form.findChild(r == 1 ? "rbTrainingRider1X" : "rbTrainingRider2X"));
        auto ride = run.ride(r);
        if (!ride || !choice || !choice->isChecked() || !ride->exerciseDoneList) continue;
        run.drawExerciseDoneMarks(ride);
        return;
    }
}

}  // namespace

void SensorIntake::showReconnectSomeButtonImpl(bool show) {
    ui::Control* button = c.btReconnectSome;
    if (!button) return;
    if (show && !button->visible) {
        // Clearing these styled flags lets the explicit color and bold take effect instead of the
        // style's.
        if (auto* text = dynamic_cast<ui::TextControl*>(button)) {
            text->styledSettings &= ~(ui::StyledFontColor | ui::StyledStyle);
            text->textSettings.fontColor = kAttentionColor;
            text->textSettings.font.bold = true;
        }
        button->visible = true;
        // reconnectSomeVisible follows the button's visible flag on each change made here.
        reconnectSomeVisible = true;
        resizeDiagram(form, button, form.findChild("pReconnectSome"));
        button->bringToFront();
        form.rideDisplay.arrangeProgressMarkers();
        return;
    }
    // Hiding gives the diagram its space back; a call that changes nothing only rearranges the
    // progress markers.
    if (!show && button->visible) {
        button->visible = false;
        reconnectSomeVisible = false;
        resizeDiagram(form, button, form.findChild("pReconnectSome"));
    }
    form.rideDisplay.arrangeProgressMarkers();
}

void SensorIntake::showReconnectSomePanelImpl(bool show) {
    ui::Control* panel = form.findChild("pReconnectSome");
    if (!panel) return;
    if (show && !panel->visible) {
        // The button is requested hidden before the panel appears, so the two are not shown
        // together from here.
        requestReconnectSomeButton(false);
        panel->visible = true;
        resizeDiagram(form, c.btReconnectSome, panel);
        // Done marks are drawn again after each resize and redraw of the diagram.
        drawDoneMarks(form);
        panel->bringToFront();
    } else if (!show && panel->visible) {
        panel->visible = false;
        resizeDiagram(form, c.btReconnectSome, panel);
        drawDoneMarks(form);
    }
}
