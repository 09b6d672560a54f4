// Rider profiles on the rider page: Create New, the first-profile mode, Delete Profile,
// More Sensors, zones taken over from a platform, the e-mail choice and the small buttons.

#include <cmath>
#include <memory>

#include "core/Clock.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtils.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsIds.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "model/PlatformZones.h"
#include "model/Rider.h"
#include "model/RiderDetails.h"
#include "model/RiderList.h"
#include "model/RiderZones.h"
#include "model/UpdateLists.h"
#include "platform/Shell.h"

namespace {

std::string lower(std::string text) {
    // Each char is cast to unsigned char first, as std::tolower needs for values above 127.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// std::nearbyint rounds in the current mode, which by default sends ties to even: 62.5 gives 62.
std::int32_t roundPercent(double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

// Platform zones into the rider's own zone list; max is the percentage of the reference.
std::unique_ptr<TRiderZoneList> zonesFrom(const TPlatformZoneList& platform, const std::string& source,
                                          double reference, bool isRunDisplay) {
    auto zones = std::make_unique<TRiderZoneList>(true);
    zones->isRunDisplay = isRunDisplay;
    zones->source = source + " (" + platform.source + ")";
    // Non-pace example: reference 250 and platform max 200 give 80. Pace example: reference 300
    // and max 250 give 120. Both callers keep reference above 0.
    for (const TPlatformZone* p : platform) {
        auto* zone = new TRiderZone;
        zone->name = p->name;
        // maxAbs keeps the platform's absolute value next to the percentage.
        zone->maxAbs = p->max;
        // A platform maximum of 0 or less on a pace display has no percentage: max 0.
        if (isRunDisplay)
            zone->max = p->max > 0 ? roundPercent(reference / p->max * 100.0) : 0;
        else
            zone->max = roundPercent(p->max / reference * 100.0);
        zones->add(zone);
    }
    zones->setMinValue();
    return zones;
}

}  // namespace

TRider* Connections::createRider(bool withEmail) {
    // The rider gets a new GUID, an empty details list and the current time. With withEmail, its
    // email is the tool address.
    auto* rider = new TRider;
    rider->riderID = TStringUtils::newGUIDString();
    rider->riderDetailsList = std::make_unique<TRiderDetailsList>();
    rider->creationDate = core::Clock::now();
    rider->syncPlatformTokens = true;
    rider->gender.clear();
    if (withEmail) rider->email = form.settingsHelp.toolEmailAddress;
    // The list is created on first use, and the new rider is appended to it.
    if (!form.riderList) form.riderList = std::make_unique<TRiderList>();
    form.riderList->add(rider);
    return rider;
}

void Connections::btConnectionsNewRiderClickImpl(ui::Control* sender) {
    form.sensorIntake.stopPreBLESearch();
    ui::Control* panel1 = find("pConnections1");
    ui::Control* panel2 = find("pConnections2");
    // The second slot is chosen in three cases: panel 2 sent the click, only panel 2 shows, or
    // exactly one non-empty rider exists outside phone mode.
    const bool second = (sender && sender == panel2) || (panel1 && !panel1->visible && panel2 && panel2->visible) ||
                        (form.riderList && form.riderList->countNotEmpty() == 1 && !form.settingsHelp.isPhoneMode);
    if (second) {
        btConnectionsNewRider2Click();
        return;
    }
    // An empty rider1 is reused instead of adding another blank rider.
    if (!rider1 || !rider1->isEmpty()) {
        TRider* rider = createRider(true);
        rider1 = rider;
        form.sensorIntake.displayRider(rider, 0);
    }
    // The combos are refilled even when no rider was created.
    FillConnectionsCombos();
    form.sensorIntake.enableReconnectRemoveButtons();
    ui::Control* box = find("cbConnectionsRider1");
    // The checkbox is registered as a new element before it is checked.
    if (form.enableCheckBoxList && box) form.enableCheckBoxList->addNewElementStatus(box, true);
    if (auto* b = dynamic_cast<ui::CheckBox*>(box)) b->setChecked(true);
    if (auto* lap = dynamic_cast<ui::CheckBox*>(find("cbConnectionsAutoLap1"))) lap->setChecked(true);
    form.sensorIntake.enableConnectionsSave();
    if (ui::Control* name = find("eConnectionsRider1")) name->setFocus();
    // Ends in the first-profile mode with panel 1.
    inputFirstUserProfile(panel1);
}

void Connections::btConnectionsNewRider2Click() {
    form.sensorIntake.stopPreBLESearch();
    // Unlike slot 1, an empty rider2 is not reused and no email is filled in.
    TRider* rider = createRider(false);
    rider2 = rider;
    form.sensorIntake.displayRider(rider, 1);
    form.sensorIntake.enableReconnectRemoveButtons();
    if (auto* lap = dynamic_cast<ui::CheckBox*>(find("cbConnectionsAutoLap2"))) lap->setChecked(true);
    ui::Control* box = find("cbConnectionsRider2");
    if (form.enableCheckBoxList && box) form.enableCheckBoxList->addNewElementStatus(box, true);
    if (auto* b = dynamic_cast<ui::CheckBox*>(box)) b->setChecked(true);
    form.sensorIntake.enableConnectionsSave();
    if (ui::Control* name = find("eConnectionsRider2")) name->setFocus();
    inputFirstUserProfile(find("pConnections2"));
}

void Connections::inputFirstUserProfileImpl(ui::Control* sender) {
    form.displayBackground();
    // connectionAction 1 and connectionsOnBackground mark the first-profile mode. The start page
    // and tutorial buttons clear the background flag when rBackground shows.
    connectionAction = 1;
    form.connectionsOnBackground = true;
    form.setFormCaption(" Pedalzon v" + form.currentVersion + ": " +
                        translation::get(1694, "Input first user profile"));
    if (TMyMenuItemList* menu = form.sideMenu()) menu->selectProfile();
    // Resizing of the connections page is ignored only while the tab control is shown; the page is
    // arranged explicitly at the end.
    form.ignoreConnectionResizing = true;
    form.showTabControl("connections", "connections", false);
    form.ignoreConnectionResizing = false;
    if (form.TabControl) form.TabControl->visible = false;
    arrangeConnectionsPage(sender, false);
}

void Connections::btConnectionsStartPageClick(ui::Control*) {
    // Saves first, then leaves the background mode only if rBackground is showing.
    btConnectionsSaveClick(find("btConnectionsSave"));
    if (form.rBackground && form.rBackground->visible) {
        form.rBackground->visible = false;
        form.connectionsOnBackground = false;
        myResizeConnections(nullptr);
        form.settingsHelp.myResizeWizard(true);
    }
    form.rideDisplay.configureRiderDisplay();
    form.showPanel(find("pWizard"));
}

void Connections::btConnectionsTutorialClick(ui::Control* sender) {
    // No save here, unlike the start page button.
    if (form.rBackground && form.rBackground->visible) {
        form.rBackground->visible = false;
        form.connectionsOnBackground = false;
        myResizeConnections(nullptr);
    }
    form.rideDisplay.configureRiderDisplay();
    form.showPanel(find("pWizard"));
    btWizardTutorialClick(sender);
}

void Connections::btConnectionsDeleteRiderClickImpl(ui::Control*) {
    const ui::Control* panel1 = find("pConnections1");
    const ui::Control* panel2 = find("pConnections2");
    // Panel 1 wins when both are visible; with neither visible, nothing is asked.
    TRider* rider = panel1 && panel1->visible ? rider1 : panel2 && panel2->visible ? rider2 : nullptr;
    if (!rider) return;
    mlog::info("ModalResultObject (22)");
    // This only asks; the rider goes with the question as its context.
    form.showQuestion(translation::get(3008, "Should I delete rider") + " " + rider->name + " " +
                          translation::get(3009, "?"),
                      7, 7, TModalContext{rider, {}});
}

void Connections::btConnectionsMore1ClickImpl(ui::Control* sender) {
    // Pending edits are saved only when the save button is enabled.
    if (ui::Control* save = find("btConnectionsSave"); save && save->enabled) btConnectionsSaveClick(save);
    // A null sender counts as rider 1.
    const bool first = !sender || sender->name == "btConnectionsMore1";
    form.sensorIntake.displayConnectionsMore(first ? 1 : 2, true, nullptr);
    form.sensorIntake.arrangeConnectionsButtons();
    form.arrangeReconnectProgress();
    TRider* rider = first ? rider1 : rider2;
    // The power checkbox is touched only when that rider has a power device.
    if (!rider || !rider->powerDevice) return;
    if (auto* box = dynamic_cast<ui::CheckBox*>(find(first ? "cbConnectionsPower1" : "cbConnectionsPower2"))) {
        // The handler is moved out, so the uncheck-then-check toggle runs without it. The box ends
        // checked and gets its handler back.
        auto handler = std::move(box->onChange);
        box->onChange = nullptr;
        box->setChecked(false);
        box->setChecked(true);
        box->onChange = std::move(handler);
    }
}

void Connections::setDefaultRiderZonesImpl(TRider* rider, bool isRider1, int scope) {
    // Scope 0 takes power and heart rate, 1 only power, 2 only heart rate. Any other value changes
    // nothing but still saves.
    if (!rider || !rider->platformZones.get()) return;
    const TPlatformZones& platform = *rider->platformZones.get();
    const std::string n = isRider1 ? "1" : "2";
    const bool run = lower(rider->typeStr) == "run";
    auto setText = [&](const std::string& name, const std::string& text) {
        if (auto* t = dynamic_cast<ui::TextControl*>(find(name))) t->setText(text);
    };
    if ((scope == 0 || scope == 1) && platform.ftp > 0) {
        setText("eConnectionsFTP" + n, std::to_string(platform.ftp));
        // The FTP is divided by 86400, the seconds of a day, before it is formatted as a duration.
        if (run) setText("eConnectionsTPace" + n, TStringUtils::getDurationStr(platform.ftp / 86400.0));
        (isRider1 ? form.workoutRun.ftp1 : form.workoutRun.ftp2) = platform.ftp;
    }
    if ((scope == 0 || scope == 2) && platform.maxBPM > 0) {
        setText("eConnectionsMaxBPM" + n, std::to_string(platform.maxBPM));
        (isRider1 ? form.workoutRun.maxBPM1 : form.workoutRun.maxBPM2) = platform.maxBPM;
    }
    // No count check here: a present but empty platform list still replaces the rider's zones with
    // an empty list.
    if (platform.wattZoneList && (scope == 0 || scope == 1)) {
        // The reference falls back to the rider's getFTP(0), then to 300 for runners or 100, so
        // zonesFrom never divides by 0.
        double reference = platform.ftp > 0 ? platform.ftp : rider->getFTP(0);
        if (reference <= 0) reference = run ? 300 : 100;
        rider->pwrZones = zonesFrom(*platform.wattZoneList, platform.source, reference, run);
    }
    if (platform.bpmZoneList && (scope == 0 || scope == 2)) {
        double reference = platform.maxBPM > 0 ? platform.maxBPM : rider->getMaxBPM(0);
        // Heart rate uses the same fallback, with 180 last.
        if (reference <= 0) reference = 180;
        rider->bpmZones = zonesFrom(*platform.bpmZoneList, platform.source, reference, false);
    }
    btConnectionsSaveClick(find("btConnectionsSave"));
}

std::string Connections::getRider1OrDefaultEmail() {
    // A rider's address counts only when its checkbox is checked and the address is valid; rider 1
    // is tried first.
    if (currentChecked("cbConnectionsRider1") && rider1 && TStringUtils::isValidEmailAddress(rider1->email))
        return rider1->email;
    if (currentChecked("cbConnectionsRider2") && rider2 && TStringUtils::isValidEmailAddress(rider2->email))
        return rider2->email;
    return getDefaultEmail();
}

std::string Connections::getDefaultEmail() {
    // The order is the tool address, then the first rider in the list with a valid address. Last
    // comes the tool address, even if invalid or empty.
    if (TStringUtils::isValidEmailAddress(form.settingsHelp.toolEmailAddress)) return form.settingsHelp.toolEmailAddress;
    if (form.riderList)
        for (const TRider* rider : *form.riderList)
            if (TStringUtils::isValidEmailAddress(rider->email)) return rider->email;
    return form.settingsHelp.toolEmailAddress;
}

std::string Connections::thresholdsHelpPage() { return mainform::resourcesDir() + "/docs/help/thresholds.html"; }

void Connections::lConnectionsFTP1Click(ui::Control*) {
    // The help page path is the default text for key 1550, so a translation can point to another
    // page.
    const std::string target = translation::get(1550, thresholdsHelpPage());
    // Each line the shell call reports goes to the info log.
    platform::Shell::open(target, [](const std::string& line) { mlog::info(line); });
}

void Connections::btConnectionsBirthdayCleanClick(ui::Control* sender) {
    const bool first = !sender || sender->name == "btConnectionsBirthdayClean1";
    ui::Control* edit = find(first ? "eConnectionsBirthday1" : "eConnectionsBirthday2");
    // setDate(0) clears the date. A control that is not a DateEdit is left alone, yet save is
    // still enabled.
    if (auto* date = dynamic_cast<ui::DateEdit*>(edit)) date->setDate(0);
    form.sensorIntake.enableConnectionsSave();
}

void Connections::btConnectionsTip2Click(ui::Control*) { form.showInfo(form.getBLESearchTips(), mtConfirmation); }

void Connections::btConnections1CloudClick(ui::Control* sender) {
    // Only a sender named btConnections2Cloud picks rider2; a null sender or any other sender
    // picks rider1.
    TRider* rider = sender && sender->name == "btConnections2Cloud" ? rider2 : rider1;
    // An empty slot opens the panel to take profiles over from the cloud.
    form.contentCloud.showProfileSync(rider, false);
}
