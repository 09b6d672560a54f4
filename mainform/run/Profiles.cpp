// The profiles grid of the Extra tab: a click records use-as-rider-1, use-as-rider-2 or
// delete for the ride display tick, which runs it; deleting asks first.

#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/connections/Connections.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/run/WorkoutRun.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"

// Only data rows below the header react, and only in the three columns before the last. The last
// column holds the rider's list index, and text that cannot be read gives -1. The grid stays
// disabled until processProfileImpl handles the recorded row and column.
void WorkoutRun::sgProfilesCellClick(ui::Control* sender, int col, int row) {
    auto* grid = dynamic_cast<ui::Grid*>(sender);
    if (!grid || row < 1 || row >= grid->rowCount()) return;
    const int cols = grid->colCount();
    if (col != cols - 4 && col != cols - 3 && col != cols - 2) return;
    // A running ride holds its riders: the grid must not swap or delete them under it.
    if (form.disableDuringTraining && form.disableDuringTraining->count() > 0) return;
    form.rideDisplay.doProcessProfileRow = TStringUtils::myStrToInt(grid->cellText(cols - 1, row), -1);
    form.rideDisplay.doProcessProfileCol = col;
    grid->enabled = false;
    form.rideDisplay.doProcessProfile = true;
}

// Column 3 makes the rider rider 2, columns 2 and -1 make it rider 1, and column 4 asks before
// deleting. Every return path enables the grid again.
void WorkoutRun::processProfileImpl(std::int32_t index, std::int32_t col) {
    ui::Control* grid = form.findChild("sgProfiles");
    auto enableGrid = [grid] {
        if (grid) grid->enabled = true;
    };
    Connections& con = form.connections;
    SensorIntake& in = form.sensorIntake;
    if (!form.riderList || index < 0 || index >= form.riderList->count()) {
        enableGrid();
        return;
    }
    TRider* r = form.riderList->items(index);
    auto box = [this](const char* name) { return form.findChild(name); };
    auto state = [&](const char* name) { return con.currentChecked(name); };
    auto setBox = [&](const char* name, bool on) {
        ui::Control* b = box(name);
        if (auto* cb = dynamic_cast<ui::CheckBox*>(b)) cb->setChecked(on);
        if (form.enableCheckBoxList) form.enableCheckBoxList->addNewElementStatus(b, on);
    };
    auto mirror = [&](int n) {
        const bool on = state(n == 1 ? "cbConnectionsRider1" : "cbConnectionsRider2");
        mainform::setCheckedQuietly(box(n == 1 ? "cbRSRider1" : "cbRSRider2"), on);
        setWizardRiderCheck(n, on);
    };
    // The activation states are saved before the riders move, so a swap can restore them.
    if (con.rider1) con.rider1->lastCheckedState = state("cbConnectionsRider1");
    if (con.rider2) con.rider2->lastCheckedState = state("cbConnectionsRider2");

    if (col == 3) {
        // Choosing the current rider again changes nothing.
        if (r == con.rider2) {
            enableGrid();
            return;
        }
        // Device usage checks stay off while the riders move. They come back on after a swap, or
        // after the uniqueness check when both riders are activated.
        skipCheckDeviceUsage = true;
        form.doDisplayRiderHello = false;
        TRider* old = con.rider2;
        // Choosing the current rider 1 swaps the two, and the old rider 2 moves to the first slot.
        const bool swap = r == con.rider1;
        if (swap) in.displayRider(old, 0);
        in.displayRider(r, 1);
        setBox("cbConnectionsRider2", true);
        mirror(2);
        if (swap) {
            mirror(1);
            skipCheckDeviceUsage = false;
        } else if (state("cbConnectionsRider2") && con.rider1 && state("cbConnectionsRider1")) {
            skipCheckDeviceUsage = false;
            in.checkRiderDevicesUnique(true, false);
        }
    } else if (col == 2 || col == -1) {
        if (r == con.rider1) {
            enableGrid();
            return;
        }
        skipCheckDeviceUsage = true;
        form.doDisplayRiderHello = false;
        TRider* old = con.rider1;
        const bool swap = r == con.rider2;
        if (swap) in.displayRider(old, 1);
        in.displayRider(r, 0);
        // Column 2 activates rider 1, and a swap from column -1 restores both saved states.
        // Otherwise rider 1 is activated only when rider 2 is absent or shares its sport type, and
        // only if it was active before or phone mode is on.
        if (col == 2) {
            setBox("cbConnectionsRider1", true);
        } else if (swap) {
            setBox("cbConnectionsRider1", con.rider1 && con.rider1->lastCheckedState);
            setBox("cbConnectionsRider2", con.rider2 && con.rider2->lastCheckedState);
        } else {
            const bool together = !con.rider2 || con.rider1->isSameSportType(con.rider2);
            setBox("cbConnectionsRider1",
                   together && (con.rider1->lastCheckedState || form.settingsHelp.isPhoneMode));
        }
        mirror(1);
        if (swap) {
            mirror(2);
            skipCheckDeviceUsage = false;
        } else if (state("cbConnectionsRider1") && con.rider2 && state("cbConnectionsRider2")) {
            skipCheckDeviceUsage = false;
            in.checkRiderDevicesUnique(false, false);
        }
    } else if (col == 4) {
        mlog::info("ModalResultObject (18)");
        // The question carries the rider ID, which deleteProfileAnswer uses to find the rider
        // again.
        form.showQuestion(translation::get(3008, "Should I delete rider") + " " + r->name + " " +
                              translation::get(3009, "?"),
                          7, 7, TModalContext{{}, r->riderID});
    }
    in.enableReconnectRemoveButtonsImpl();
    in.enableConnectionsSave();
    // Column -1 only refreshes the wizard greeting when the wizard is visible. All other columns
    // refill the grid and turn the greeting back on.
    if (col == -1) {
        if (form.pWizard && form.pWizard->visible) form.settingsHelp.displayRiderHello(nullptr);
    } else {
        con.fillProfilesGrid();
        form.doDisplayRiderHello = true;
    }
    form.rideDisplay.configureRiderDisplay();
    enableGrid();
}

void WorkoutRun::deleteProfileAnswer(bool yes) {
    if (!yes) {
        mlog::info("ModalResultObject (31)");
        return;
    }
    Connections& con = form.connections;
    // The rider is found again by its ID: one deleted meanwhile is never freed twice.
    const std::string riderID = form.questions.modalResultString();
    TRider* r = form.riderList ? form.riderList->getRider(riderID) : nullptr;
    if (!r || riderID.empty()) return;
    if (!r->dbID.empty()) processDeleteRider(r->dbID);
    const bool wasRider1 = r == con.rider1;
    const bool wasRider2 = r == con.rider2;
    const int at = form.riderList->indexOf(r);
    // When rider 1 is deleted, rider 2 moves into the first slot and the second slot is cleared.
    // When rider 2 is deleted, only its slot is cleared.
    if (wasRider1) {
        if (con.rider2) {
            TRider* second = con.rider2;
            form.sensorIntake.displayRider(second, 0);
            form.sensorIntake.displayRider(nullptr, 1);
        } else {
            form.sensorIntake.displayRider(nullptr, 0);
        }
    } else if (wasRider2) {
        form.sensorIntake.displayRider(nullptr, 1);
    }
    // The rider leaves the list only if it is still there.
    if (at >= 0) form.riderList->deleteAt(at);
    mlog::info("ModalResultObject (53)");
    form.sensorIntake.enableConnectionsSave();
    con.arrangeConnectionsPage(nullptr, false);
    con.fillProfilesGrid();
}
