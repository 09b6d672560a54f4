// The start page's rider tiles and greeting, and its buttons that open the rider page.

#include <string>
#include <vector>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/settings/SettingsHelp.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/StartPageRiders.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "model/UpdateLists.h"

namespace {

// Without leading and trailing blanks and control characters.
std::string trim(const std::string& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

}  // namespace

namespace mainform::startpage {

void bindControls(TPedalzonF& form) {
    for (const char* name : {"btWizardConfigureRider1", "btWizardConfigureRider2", "btWizardCreateNewRider1",
                             "btWizardCreateNewRider2", "iWizardCreateFirstRider"})
        if (ui::Control* c = form.findChild(name))
            c->onClick = [&form](ui::Control* s) { form.settingsHelp.btWizardConfigureRiderClick(s); };
    form.settingsHelp.btActivateRiderClick = [&form](ui::Control* s) { btActivateRiderClick(form, s); };
    for (const char* name : {"iWizardRider1Check", "lWizardRider1", "iWizardRider2Check", "lWizardRider2"})
        if (ui::Control* c = form.findChild(name))
            c->onClick = [&form](ui::Control* s) { form.settingsHelp.btActivateRiderClick(s); };
}

void btActivateRiderClick(TPedalzonF& form, ui::Control* sender) {
    form.showHourglass();
    const std::string name = sender ? sender->name : std::string();
    const bool profileSync = sender && sender->name == "TFProfileSync";
    auto* reconnect1 = dynamic_cast<ui::CheckBox*>(form.findChild("cbRSRider1"));
    auto* reconnect2 = dynamic_cast<ui::CheckBox*>(form.findChild("cbRSRider2"));
    const auto checked = [](const ui::CheckBox* box) { return box && box->isChecked(); };
    // The reconnect panel's boxes change quietly here: the activation runs once, below.
    const auto setQuietly = [](ui::CheckBox* box, bool on) {
        if (box) mainform::setCheckedQuietly(box, on);
    };
    // They mirror the riders' activation, queued changes included.
    setQuietly(reconnect1, form.connections.currentChecked("cbConnectionsRider1"));
    setQuietly(reconnect2, form.connections.currentChecked("cbConnectionsRider2"));
    for (int n = 1; n <= 2; ++n) {
        const std::string ns = std::to_string(n);
        const bool mine = name == "iWizardRider" + ns + "Check" || name == "lWizardRider" + ns || (n == 1 && profileSync);
        if (!mine) continue;
        ui::Control* check = form.findChild("iWizardRider" + ns + "Check");
        const std::string own = "RIDER" + ns;
        // A tile that offers a stored rider outside the slots puts that rider into the slot first.
        if (check && check->tagString != own && form.riderList) {
            if (TRider* proposed = form.riderList->getRider(check->tagString)) {
                form.sensorIntake.displayRider(proposed, n - 1);
                if (!profileSync || n == 2) form.contentCloud.updateWizardPlatformDownload(proposed, n == 1);
            }
            check->tagString = own;
        }
        ui::CheckBox* mineBox = n == 1 ? reconnect1 : reconnect2;
        ui::CheckBox* otherBox = n == 1 ? reconnect2 : reconnect1;
        setQuietly(mineBox, !checked(mineBox));
        if (checked(mineBox) && !WorkoutRun::isSameSportType(form.workoutRun.rider1, form.workoutRun.rider2))
            setQuietly(otherBox, false);
    }
    if (form.enableCheckBoxList) {
        form.enableCheckBoxList->addNewElementStatus(form.findChild("cbConnectionsRider2"), checked(reconnect2));
        form.enableCheckBoxList->addNewElementStatus(form.findChild("cbConnectionsRider1"), checked(reconnect1));
    } else {
        mainform::setCheckedQuietly(form.findChild("cbConnectionsRider2"), checked(reconnect2));
        mainform::setCheckedQuietly(form.findChild("cbConnectionsRider1"), checked(reconnect1));
    }
    form.sensorIntake.cbConnectionsRider1Change(sender);
    form.sensorIntake.enableConnectionsSave();
    displayRiderHello(form, sender);
    WorkoutLibrary& library = form.workoutLibrary;
    if (library.lastRiderCount >= 0 && library.exercise) {
        if (library.getVisibleRiderCount() != library.lastRiderCount) {
            form.workoutRun.skipCurSeqNr = -1;
            form.workoutRun.skipCurGPXZoom = -1;
            form.workoutRun.skipCurGPXTime = 0;
            library.readExercise("", true, false, false, false, true);
        }
    }
    if (form.groupRemote.isGroupSession) form.groupRemote.prepareGroupSessionX(false);
    form.hideHourglass();
}

void btWizardConfigureRiderClick(TPedalzonF& form, ui::Control* sender) {
    const std::string name = sender ? sender->name : std::string();
    ui::Control* save = form.findChild("btConnectionsSave");
    const bool saveEnabled = save && save->enabled;
    // A tile that proposes a stored rider puts that rider into its slot first.
    for (int n = 1; n <= 2; ++n) {
        const std::string ns = std::to_string(n);
        if (name != "btWizardConfigureRider" + ns) continue;
        ui::Control* check = form.findChild("iWizardRider" + ns + "Check");
        const std::string own = "RIDER" + ns;
        if (check && check->tagString != own && form.riderList) {
            // Only a stored rider is put in: a tile never filled keeps the slot's rider.
            if (TRider* proposed = form.riderList->getRider(check->tagString))
                form.sensorIntake.displayRider(proposed, n - 1);
            check->tagString = own;
        }
    }
    form.connections.connectionAction = 0;
    for (int n = 1; n <= 2; ++n) {
        const std::string ns = std::to_string(n);
        if (name != "btWizardConfigureRider" + ns) continue;
        form.sensorIntake.displayConnectionsMore(n, false, nullptr);
        form.sensorIntake.cbConnectionsRiderType1Change(form.findChild("cbConnectionsRiderType" + ns));
    }
    if (TMyMenuItemList* menu = form.sideMenu()) menu->selectProfile();
    if (save) save->enabled = saveEnabled;
    form.showTabControl("connections", "connections", false);
    if (name == "btWizardCreateNewRider1" || name == "iWizardCreateFirstRider")
        form.connections.btConnectionsNewRiderClick(form.findChild("pConnections1"));
    else if (name == "btWizardCreateNewRider2")
        form.connections.btConnectionsNewRiderClick(form.findChild("pConnections2"));
    form.tiConnectionsClick(sender);
}

void displayRiderHello(TPedalzonF& form, ui::Control* sender) {
    if (!form.riderList) return;
    mlog::info("DisplayRiderHello");
    form.showHourglass();
    form.doDisplayRiderHello = false;
    TRiderList& riders = *form.riderList;
    auto find = [&form](const std::string& name) { return form.findChild(name); };
    for (int n = 1; n <= 2; ++n)
        for (const char* base : {"iWizardWorkoutRider", "iWizardWorkoutChoose"})
            if (ui::Control* c = find(base + std::to_string(n))) c->visible = false;
    for (const char* name : {"iWizardWorkoutRider1X", "iWizardWorkoutRider2X"})
        if (ui::Control* c = find(name)) c->visible = false;
    ui::Control* hello = find("lWizardHelloActiveRider");
    if (riders.countNotEmpty() == 0) setTextOf(hello, translation::get(1255, "Create Rider") + ":");

    auto active = [&](int n) {
        const ui::Control* box = find("cbConnectionsRider" + std::to_string(n));
        if (!box) return false;
        if (form.enableCheckBoxList) return form.enableCheckBoxList->getCurrentState(box);
        const auto* b = dynamic_cast<const ui::CheckBox*>(box);
        return b && b->isChecked();
    };
    auto fillTile = [&](int n, TRider& rider) {
        const std::string ns = std::to_string(n);
        setTextOf(find("lWizardRider" + ns), rider.name);
        setTextOf(find("lWizardRider" + ns + "Info"), rider.getShortInfo(form.myFormatSettings));
    };
    std::vector<std::string> shown;
    for (int n = 1; n <= 2; ++n) {
        const std::string ns = std::to_string(n);
        TRider* rider = n == 1 ? form.workoutRun.rider1 : form.workoutRun.rider2;
        ui::Control* tile = find("rWizardRider" + ns);
        auto* check = dynamic_cast<ui::CheckBox*>(find("iWizardRider" + ns + "Check"));
        if (!rider || rider->isEmpty()) {
            if (tile) tile->visible = false;
            if (ui::Control* c = find("btWizardDownloadRider" + ns + "TP")) c->visible = false;
            continue;
        }
        if (!rider->name.empty()) {
            setTextOf(find("rbTrainingRider" + ns), rider->name);
        } else {
            rider->name = model::kNamelessRider;
            setTextOf(find("eConnectionsRider" + ns), rider->name);
        }
        shown.push_back(rider->riderID);
        fillTile(n, *rider);
        if (check) {
            check->tagString = "RIDER" + ns;
            if (sender != check) check->setChecked(active(n));
        }
        if (tile) {
            const bool on = active(n);
            if (auto* shape = dynamic_cast<ui::Shape*>(tile)) shape->stroke.thickness = on ? 1.0f : 0.0f;
            tile->opacity = on ? 0.9f : 0.7f;
            tile->visible = true;
        }
        // The platform download button and the rider's workout of the day.
        form.contentCloud.updateWizardPlatformDownload(rider, n == 1);
    }
    // An empty tile offers a stored rider outside the slots (tile 2 not in phone mode).
    for (int n = 1; n <= 2; ++n) {
        const std::string ns = std::to_string(n);
        ui::Control* tile = find("rWizardRider" + ns);
        if (!tile || tile->visible || (n == 2 && form.settingsHelp.isPhoneMode)) continue;
        TRider* offered = riders.getNotContains(shown);
        if (!offered) continue;
        auto* check = dynamic_cast<ui::CheckBox*>(find("iWizardRider" + ns + "Check"));
        if (check) {
            check->setChecked(false);
            check->tagString = offered->riderID;
        }
        shown.push_back(offered->riderID);
        tile->visible = true;
        fillTile(n, *offered);
    }
    // The only rider cannot be switched off.
    const ui::Control* tile2 = find("rWizardRider2");
    const auto* check1 = dynamic_cast<const ui::CheckBox*>(find("iWizardRider1Check"));
    const bool locked = (!tile2 || !tile2->visible) && check1 && check1->isChecked();
    for (const char* name : {"iWizardRider1Check", "lWizardRider1"})
        if (ui::Control* c = find(name)) c->hitTest = !locked;
    for (const char* name : {"iWizardRider2Check", "lWizardRider2"})
        if (ui::Control* c = find(name)) c->hitTest = true;
    if (ui::Control* first = find("iWizardCreateFirstRider")) {
        const ui::Control* tile1 = find("rWizardRider1");
        first->visible = (!tile1 || !tile1->visible) && (!tile2 || !tile2->visible);
        if (form.pWizard) first->x = (form.pWizard->width - first->width) / 2;
    }

    // The greeting.
    const bool a1 = active(1);
    const bool a2 = active(2);
    const std::string n1 = textOf(find("eConnectionsRider1"));
    const std::string n2 = textOf(find("eConnectionsRider2"));
    const std::string hi = translation::get(1217, "Hello");
    const std::string next = translation::get(1218, "what is your next step?");
    if (a1 && a2)
        setTextOf(hello, trim(hi + " " + n1) + " " + translation::get(1219, "and") + " " + n2 + ", " +
                             translation::get(1254, "what is your next step?"));
    else if (a1 || a2)
        setTextOf(hello, trim(hi + " " + (a1 ? n1 : n2)) + ", " + next);
    else if (riders.countNotEmpty() > 0)
        setTextOf(hello, trim(hi + " " + translation::get(1220, "Pal")) + ", " + next);
    form.hideHourglass();
}

}  // namespace mainform::startpage
