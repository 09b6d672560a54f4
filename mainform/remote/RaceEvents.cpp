/*
 * Joins the main window to the race events: the event panel, the cloud's race operations and the
 * race view on the player. bindRaceEvents makes a shared instance that the GroupRemote hooks keep
 * alive and that a per-form registry finds. The cloud part is built on first use, with this object
 * as its answer sink. Cloud answers pass through to the event form and are dropped when it is not
 * there. openRaceRun picks a rider profile of the race's sport and opens the race's exercise, and
 * the display methods draw the lanes of the own run.
 */
#include "mainform/remote/RaceEvents.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/library/Sort.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/StartPageState.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "model/UpdateLists.h"
#include "ui/App.h"

namespace {

// Each byte goes through unsigned char before std::tolower, because passing tolower a negative
// char is undefined.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// The sport a race code needs is "kayak" for a code starting with 'k' and empty for any other
// code, including an empty one; e.g. "k12" gives "kayak" and "r5" gives "".
std::string raceSportType(const std::string& raceCode) {
    return !raceCode.empty() && raceCode[0] == 'k' ? "kayak" : "";
}

// Checks in this order: an active rider already of the sport, then the rider 1 or rider 2 slot
// when there are one or two profiles, then the first matching profile in the list. When nothing
// matches, a default-constructed choice is returned. E.g. need "kayak", types {"Bike","Kayak"},
// both riders inactive, rider2Type "Kayak": size 2, rider 1 fails, so ActivateRider2 with index 1.
TRaceRiderChoice chooseRaceRider(const std::string& raceCode, const std::vector<std::string>& types, bool rider1Active,
                                 const std::string& rider1Type, bool rider2Active, const std::string& rider2Type) {
    using A = TRaceRiderChoice::Action;
    // need is already lower case, so only the profile types are lowered before comparing; with an
    // empty need, a profile whose type is empty matches.
    const std::string need = raceSportType(raceCode);
    if ((rider1Active && lower(rider1Type) == need) || (rider2Active && lower(rider2Type) == need))
        return {A::AlreadyActive, -1};
    if (types.size() == 1 || types.size() == 2) {
        if (lower(rider1Type) == need) return {A::ActivateRider1, 0};
        if (types.size() == 2 && lower(rider2Type) == need) return {A::ActivateRider2, 1};
        // A profile of the sport that is neither rider 1 nor rider 2 (rider 2 unset) is taken
        // from the selector, as with more profiles.
    }
    for (std::size_t i = 0; i < types.size(); ++i)
        if (lower(types[i]) == need) return {A::FromSelector, static_cast<int>(i)};
    return {};
}

namespace {

// Guards the registry map; the constructor, the destructor and raceEventsOf each take it.
std::mutex registryMutex;
// A function-local static is built on first use, so no other static initializer can see it
// unbuilt. It holds at most one entry per form, and a later instance for the same form overwrites
// the earlier pointer.
std::map<const TPedalzonF*, RaceEvents*>& registry() {
    static std::map<const TPedalzonF*, RaceEvents*> r;
    return r;
}

}  // namespace

// The local shared_ptr ends with this function, so the copies captured by the hook lambdas own the
// instance from then on.
void bindRaceEvents(TPedalzonF& form) {
    auto race = std::make_shared<RaceEvents>(form);
    race->bindHooks(race);
}

// Returns a pointer that does not own the instance, or null when no instance is registered for the
// form.
RaceEvents* raceEventsOf(const TPedalzonF& form) {
    std::lock_guard lock(registryMutex);
    const auto it = registry().find(&form);
    return it == registry().end() ? nullptr : it->second;
}

RaceEvents::RaceEvents(TPedalzonF& f) : form(f) {
    std::lock_guard lock(registryMutex);
    registry()[&f] = this;
}

// The entry is erased only while it still points to this instance, so a newer instance registered
// for the same form keeps its entry.
RaceEvents::~RaceEvents() {
    {
        std::lock_guard lock(registryMutex);
        auto it = registry().find(&form);
        if (it != registry().end() && it->second == this) registry().erase(it);
    }
    *alive_ = false;
    // Answers still on their way find no handler.
    if (raceCloud) raceCloud->unbindHandlers();
}

// Built on the first call, on the content cloud's store helper. The sink and the handlers are set
// before the first request, so every answer reaches this object. Later calls return the same part.
TRaceCloud& RaceEvents::cloud() {
    if (!raceCloud) {
        CloudStorePart& part = cloudStore(form.contentCloud);
        raceCloud = std::make_unique<TRaceCloud>(*part.myCloudHelper, form);
        raceCloud->sink = this;
        raceCloud->bindHandlers();
    }
    return *raceCloud;
}

// Every lambda captures the shared pointer, so the instance lives as long as GroupRemote keeps any
// of these hooks.
void RaceEvents::bindHooks(const std::shared_ptr<RaceEvents>& self) {
    // The window is being built: GroupRemote's members are there, the others are reached later.
    GroupRemote& g = form.groupRemote;
    g.showEventForm = [self] { self->showEventForm(); };
    g.leaveEvent = [self] { self->leaveEvent(); };
    // False when there is no event form or the role is 0 or below; only then is the form asked
    // about its own run's lane.
    g.myRunHasLane = [self] {
        const int role = self->form.groupRemote.myRole;
        return self->eventForm && role > 0 && self->eventForm->myRunHasLane(role);
    };
    g.isOrganizer = [self] { return self->eventForm && self->eventForm->isOrganizer; };
    g.displayRaceBackground = [self](bool first) { self->displayRaceBackground(first); };
    g.resizeRaceBackground = [self] { self->resizeRaceBackground(); };
    g.displayRaceLanes = [self] { self->displayRaceLanes(); };
}

// A control that is not found is skipped.
void RaceEvents::setVisible(const char* name, bool on) {
    if (ui::Control* c = form.findChild(name)) c->visible = on;
}

// ---- The panel

void RaceEvents::showEventForm() {
    // When the event connection is not up, this call only starts connecting and shows nothing.
    TRaceCloud& c = cloud();
    if (!c.helper.connectedZivoderEvents) {
        c.connect();
        return;
    }
    mlog::info("Show EventForm");
    if (eventForm) {
        eventForm->closedYet = false;
    } else {
        mlog::info("Create EventForm");
        eventForm = std::make_unique<TEventF>(mainform::formFile("FEvent"));
        eventForm->init(this);
        if (form.rBackground) ui::Form::embedForm(form.rBackground, eventForm.get());
        form.groupRemote.eventFormCreated = true;
        // With no saved event the new panel starts empty; otherwise the saved event is opened.
        if (form.activeEventInfo.empty()) {
            eventForm->reset();
        } else {
            // The saved text is "id-role". E.g. "42-2" opens id "42" as role 2, while "42" and
            // "42-x" keep role -1, the value that asks for the role. "42-x" is logged when stoi
            // throws.
            const std::string& info = form.activeEventInfo;
            const auto dash = info.find('-');
            const std::string id = info.substr(0, dash);
            int role = -1;
            if (dash != std::string::npos) {
                try {
                    role = std::stoi(info.substr(dash + 1));
                } catch (const std::exception&) {
                    mlog::info("Show EventForm: unreadable role in " + info);
                }
            }
            eventForm->openEvent(id, role, false);
            form.displayBackground();
            eventForm->translation(backgroundWidth(), backgroundHeight());
            // Returns early after opening the saved event, skipping the lane-wait restart and the
            // connections move below.
            return;
        }
    }
    // When the panel comes back showing the run list, the lane-wait timer is started again.
    if (eventForm->sgEvent && eventForm->sgEvent->tagString == "SHOWRUNS" && !eventForm->closedYet)
        eventForm->laneWaitTimer();
    if (eventForm->closedYet) return;
    // When the connections panel was moved onto the background, it goes back to its own page
    // before the background is shown.
    ui::Control* connections = form.findChild("pConnections");
    if (connections && form.rBackground && connections->parent() == form.rBackground)
        if (ui::Control* page = form.findChild("tiConnections")) connections->setParent(page);
    form.displayBackground();
    eventForm->translation(backgroundWidth(), backgroundHeight());
}

// The saved event text is cleared and the config saved at once, so showEventForm opens no event
// from it later.
void RaceEvents::leaveEvent() {
    mlog::info("Leave Event");
    form.activeEventInfo.clear();
    form.settingsHelp.configSaveEnabled(1);
    form.settingsHelp.btConfigSaveClick(nullptr);
    setVisible("btWizardEvent", false);
    setVisible("btWizardEventLeave", false);
    const auto shownOf = [&](const char* name) {
        const ui::Control* c = form.findChild(name);
        return c && c->visible;
    };
    // lWizardOther1 is set first, because lWizardOther2 and lWizardOther3 then follow its new
    // visibility.
    setVisible("lWizardOther1", shownOf("btWizardInvite"));
    setVisible("lWizardOther2", shownOf("lWizardOther1"));
    setVisible("lWizardOther3", shownOf("lWizardOther1"));
    if (auto* b = dynamic_cast<ui::TextControl*>(form.findChild("btWizardEvent")))
        b->setText(translation::get(1856, "Enter Event"));
    for (const char* n : {"rExercise", "lResTimeExercise", "lGoneTimeExercise", "lResTimeLeg", "lRider1Type1",
                          "lRider2Type1", "rRider1Watt", "rRider2Watt", "pPlay"})
        setVisible(n, true);
    if (eventForm) eventForm->reset();
    form.settingsHelp.cbConfigShowEditorClick(nullptr);
    form.settingsHelp.rearrangeWizardButtons();
    if (auto* t = dynamic_cast<ui::TextControl*>(form.findChild("tiPlayer"))) t->setText("MP3/Videos/...");
    // Clears the role, race code and event that eventStateChanged copied into GroupRemote.
    form.groupRemote.myRole = 0;
    form.groupRemote.eventRaceCode.clear();
    form.groupRemote.raceEvent.reset();
}

// Copies the panel's role, race code and event name and date into GroupRemote for the rest of the
// window; does nothing without a panel.
void RaceEvents::eventStateChanged() {
    GroupRemote& g = form.groupRemote;
    if (!eventForm) return;
    g.myRole = eventForm->myRole;
    g.eventRaceCode = eventForm->eventRaceCode;
    if (eventForm->raceEvent)
        g.raceEvent = GroupRemote::TRaceEvent{eventForm->raceEvent->eventName, eventForm->raceEvent->eventDate};
    else
        g.raceEvent.reset();
}

// ---- Host of the panel

void RaceEvents::getCloudRaceEvents(const std::string& p) { cloud().getCloudRaceEvents(p); }
std::unique_ptr<TRaceEvent> RaceEvents::openCloudRaceEvent(const std::string& id) {
    return cloud().openCloudRaceEvent(id);
}
// Calling this builds the cloud part if needed, because the values are kept on it.
void RaceEvents::setEventTmp(int role, bool fromRefresh, TDateTime when) {
    TRaceCloud& c = cloud();
    c.eventTmpRole = role;
    c.eventTmpFromRefresh = fromRefresh;
    c.eventTmpRefreshDate = when;
}
// These getters do not build the cloud part; without it they give -1 and false.
int RaceEvents::eventTmpRole() const { return raceCloud ? raceCloud->eventTmpRole : -1; }
bool RaceEvents::eventTmpFromRefresh() const { return raceCloud && raceCloud->eventTmpFromRefresh; }

void RaceEvents::getNextRunID() {
    // The poll comes from the lane-wait thread: the request is made on the window's thread.
    std::weak_ptr<bool> alive = alive_;
    // The weak pointer expires once the instance is gone, so a queued poll that runs after
    // destruction makes no request.
    ui::App::instance().queue([this, alive] {
        // A poll queued just before the wait stopped is dropped: the event may be read meanwhile.
        if (!alive.expired() && eventForm && eventForm->laneWaitThreadIsRunning) cloud().getNextRunID();
    });
}

// Both only pass the request on to the cloud part, building it on first use.
void RaceEvents::resetNextRaceID(std::int64_t id) { cloud().resetNextRaceID(id); }
void RaceEvents::preparePrepareRace() { cloud().preparePrepareRace(); }

// Calls the same pair of settings steps that leaveEvent calls at its end.
void RaceEvents::refreshStartPage() {
    form.settingsHelp.cbConfigShowEditorClick(nullptr);
    form.settingsHelp.rearrangeWizardButtons();
}

// Hides the watt and FTP panels during a race ride and gives the leg time label the progress bar's
// width.
void RaceEvents::eventRidingScreen() {
    for (const char* n : {"rRider1Watt", "rRider2Watt", "pRider1FTP", "pRider2FTP"}) setVisible(n, false);
    ui::Control* leg = form.findChild("lGoneTimeLeg");
    const ui::Control* progress = form.findChild("rProgress");
    if (leg && progress) leg->width = progress->width;
}

void RaceEvents::showHourglass() { form.showHourglass(); }
void RaceEvents::hideHourglass() { form.hideHourglass(); }
void RaceEvents::displayBackground() { form.displayBackground(); }
void RaceEvents::hideBackground() {
    if (form.rBackground) form.rBackground->visible = false;
}
// Without a background control, the form's own size stands in.
float RaceEvents::backgroundWidth() const { return form.rBackground ? form.rBackground->width : form.xwidth; }
float RaceEvents::backgroundHeight() const { return form.rBackground ? form.rBackground->height : form.xheight; }

// The text is saved straight away; showEventForm reads it back as "id-role" when the panel is next
// created.
void RaceEvents::saveActiveEventInfo(const std::string& info) {
    form.activeEventInfo = info;
    form.settingsHelp.configSaveEnabled(1);
    form.settingsHelp.btConfigSaveClick(nullptr);
}

void RaceEvents::setWizardEventCaption(const std::string& caption) {
    if (auto* b = dynamic_cast<ui::TextControl*>(form.findChild("btWizardEvent"))) b->setText(caption);
}

void RaceEvents::showWizardEventButtons() {
    setVisible("btWizardEvent", true);
    setVisible("btWizardEventLeave", true);
}

void RaceEvents::organizerChosen() {
    form.sensorIntake.stopPreBLESearch();
    setVisible("lRider1Type1", false);
    setVisible("lRider2Type1", false);
}

void RaceEvents::hidePlayPanel() { setVisible("pPlay", false); }

// A false result is logged and reported to the panel with an empty detail.
void RaceEvents::createRaceSession(const std::string& code) {
    if (!createGroupSessionX(code)) {
        mlog::info("create Event-GroupSession: group sessions are not there");
        if (eventForm) eventForm->displayCreateSessionError("");
    }
}

bool RaceEvents::inEventDownloadFiles() const { return form.contentCloud.inEventDownloadFiles; }
void RaceEvents::setDoDisplayRaceBackground() { form.rideDisplay.doDisplayRaceBackground = true; }

// Empty when no exercise is loaded.
std::string RaceEvents::loadedExerciseCode() const {
    const auto& ex = form.workoutLibrary.exercise;
    return ex ? ex->code : std::string();
}

// Returns to the wizard page and hides the race background.
void RaceEvents::backToStartPage() {
    if (TMyMenuItemList* menu = form.sideMenu()) {
        menu->checkForShowAction(false);
        menu->unfoldMenu();
    }
    form.showPanel(form.findChild("pWizard"));
    hideBackground();
}

// Play is disabled and stop enabled, each with its matching bitmap.
void RaceEvents::organizerPlayOff() {
    for (const char* n : {"btPlay", "rPlay"})
        if (ui::Control* c = form.findChild(n)) c->enabled = false;
    if (auto* play = dynamic_cast<ui::Image*>(form.findChild("btPlay"))) play->setBitmapName("PlayRoundG");
    for (const char* n : {"btStop", "rStop"})
        if (ui::Control* c = form.findChild(n)) c->enabled = true;
    if (auto* stop = dynamic_cast<ui::Image*>(form.findChild("btStop"))) stop->setBitmapName("StopA");
}

ui::BitmapPtr RaceEvents::chooseBitmap() { return form.getFNCBitmap("Choose"); }

// ---- Cloud answers to the panel

void RaceEvents::displayEventQueryResult(const std::vector<std::string>* list) {
    // Each answer forwarder drops its answer while no panel exists.
    if (eventForm) eventForm->displayEventQueryResult(list);
}
void RaceEvents::openEventStep2() {
    if (eventForm) eventForm->openEventStep2();
    // Runs after the panel's step, so GroupRemote gets the role and event that step set.
    eventStateChanged();
}
void RaceEvents::errorOpenEventStep2(const std::string& d) {
    if (eventForm) eventForm->errorOpenEventStep2(d);
}
void RaceEvents::processNextRunIDResponse(const std::string& t) {
    if (eventForm) eventForm->processNextRunIDResponse(t);
}
void RaceEvents::prepareRace(bool s) {
    if (eventForm) eventForm->prepareRace(s);
}
// Null when there is no panel; per the sink's contract, the cloud then drops the event's answers.
TRaceEvent* RaceEvents::openRaceEvent() { return eventForm ? eventForm->raceEvent.get() : nullptr; }
std::int64_t RaceEvents::openEventID() const { return eventForm ? eventForm->eventID : 0; }

// ---- Race run

std::string RaceEvents::openRaceRun(const std::string& raceCode) {
    // A workout that is running is stopped first, which the enabled stop button shows.
    if (const ui::Control* stop = form.findChild("btStop"); stop && stop->enabled) form.workoutRun.btStopClick(nullptr);
    const std::string need = raceSportType(raceCode);
    std::vector<std::string> types;
    if (form.riderList)
        for (int i = 0; i < form.riderList->count(); ++i)
            if (TRider* r = form.riderList->items(i)) types.push_back(r->typeStr);
    TRider* r1 = form.workoutRun.rider1;
    TRider* r2 = form.workoutRun.rider2;
    const bool a1 = mainform::isCheckedBox(form.findChild("iWizardRider1Check"));
    const bool a2 = mainform::isCheckedBox(form.findChild("iWizardRider2Check"));
    // A rider counts as active only when its wizard checkbox is checked and the rider object is
    // set.
    const TRaceRiderChoice choice =
        chooseRaceRider(raceCode, types, a1 && r1, r1 ? r1->typeStr : std::string(), a2 && r2,
                        r2 ? r2->typeStr : std::string());
    using A = TRaceRiderChoice::Action;
    switch (choice.action) {
    case A::None:
        // Returns the message with the needed sport added; every other path returns an empty
        // string.
        return translation::get(2744, "Unfortunately there is not user profile with the following sport type on this "
                                      "device:") +
               " " + need;
    case A::AlreadyActive:
        break;
    case A::ActivateRider1:
    case A::ActivateRider2: {
        // Both checkboxes are set so that only the chosen one is checked, then that rider's
        // activation is triggered.
        const bool one = choice.action == A::ActivateRider1;
        mainform::setCheckedQuietly(form.findChild("iWizardRider1Check"), one);
        mainform::setCheckedQuietly(form.findChild("iWizardRider2Check"), !one);
        form.settingsHelp.btActivateRiderClick(form.findChild(one ? "iWizardRider1Check" : "iWizardRider2Check"));
        form.workoutLibrary.updateExerciseList = true;
        break;
    }
    case A::FromSelector: {
        // The selector's tags number the riders list ("1-" and the index); its row is only
        // built while shown, so the profile's own index stands in for a missing one.
        const auto& items = mainform::startpage::state(form).riderSelector1.items;
        // E.g. tag "1-3" gives processProfile(3, -1). When the tag has no dash, find returns npos
        // and npos + 1 wraps to 0, so the whole tag is parsed; unreadable text is only logged.
        const std::size_t at = static_cast<std::size_t>(choice.profileIndex);
        const std::string tag = at < items.size() && items[at] ? items[at]->tagString
                                                               : "1-" + std::to_string(choice.profileIndex);
        mlog::info("chooseRiderFromSelector " + tag);
        if (!tag.empty()) {
            const auto dash = tag.find('-');
            try {
                form.workoutRun.processProfile(std::stoi(tag.substr(dash + 1)), -1);
            } catch (const std::exception&) {
                mlog::info("chooseRiderFromSelector: unreadable tag " + tag);
            }
            // The activation toggles: a profile that comes back active stays so.
            if (!form.connections.currentChecked("cbConnectionsRider1"))
                form.settingsHelp.btActivateRiderClick(form.findChild("iWizardRider1Check"));
            form.workoutLibrary.updateExerciseList = true;
        }
        break;
    }
    }
    // The exercise list is reloaded only when a profile was activated here, or when the flag was
    // already set.
    if (form.workoutLibrary.updateExerciseList) {
        form.showHourglass();
        form.workoutLibrary.readAllExercises(nullptr);
        form.hideHourglass();
    }
    auto* grid = dynamic_cast<ui::Grid*>(form.findChild("sgExercises"));
    if (!grid) return {};
    grid->removeFilter();
    grid->filter.clear();
    ui::FilterCondition f;
    // The second-to-last column must equal the race code exactly, which leaves only the race's
    // exercises showing.
    f.column = grid->colCount() - 2;
    f.condition = raceCode;
    f.exact = true;
    grid->filter.push_back(f);
    grid->unhideAllRows();
    grid->applyFilter();
    // Row 0 is the header, so fewer than two visible rows means no exercise has the code. The loop
    // then picks the last visible data row, stopping before row 0.
    if (grid->visibleRowCount() < 2) {
        mlog::info("sgExercises is empty for code " + raceCode);
    } else {
        mlog::info("check for Exercise: " + raceCode);
        form.rideDisplay.showDownloadCode = raceCode;
        for (int r = grid->rowCount() - 1; r > 0; --r)
            if (!grid->isRowHidden(r)) {
                grid->selectRow(r);
                break;
            }
        // Opened for the race, not only selected: the library's opening joins the race's session.
        workoutlibrary::sgExercisesDblClickInner(form.workoutLibrary, nullptr, false, false);
        form.settingsHelp.configSaveEnabled(1);
    }
    // With a role other than 0, play is disabled and shown with the grey bitmap; role 0 enables
    // it.
    const bool lane = eventForm && eventForm->myRole != 0;
    for (const char* n : {"btPlay", "rPlay"})
        if (ui::Control* c = form.findChild(n)) c->enabled = !lane;
    if (auto* play = dynamic_cast<ui::Image*>(form.findChild("btPlay")))
        play->setBitmapName(lane ? "PlayRoundG" : "PlayRound");
    return {};
}

// ---- Race view

std::optional<RaceEventLanes> RaceEvents::eventLanes() const {
    // No lanes without a panel, a race code or a read event.
    if (!eventForm || eventForm->eventRaceCode.empty() || !eventForm->raceEvent) return std::nullopt;
    RaceEventLanes e;
    e.maxLanes = eventForm->raceEvent->maxLanes;
    e.myRole = eventForm->myRole;
    // Only athletes of the own run go in, i.e. those whose runID equals myRunID.
    for (const TRaceAthlete& a : eventForm->raceEvent->raceAthleteList)
        if (a.runID == eventForm->myRunID) e.athletes.push_back({a.id, a.lane, a.getGridDisplayName(), a.getDisplayName(), a.weight});
    return e;
}

void RaceEvents::displayRaceBackground(bool firstDisplay) {
    mlog::info("DisplayRaceBackground");
    ui::Control* player = form.findChild("rPlayer");
    if (!player) return;
    raceView.event = eventLanes();
    if (raceView.event)
        if (TMyMenuItemList* menu = form.sideMenu()) menu->switchToFullscreen();
    setVisible("iPlayPlayListFold", false);
    setVisible("cbGroupSessionDisplay", false);
    // The boats' pictures: program data, else the two download devices' folders.
    const std::string boats = "downloads/media/freeMedia/Images/kayakRace/";
    // The list always has three entries: the program's folder, then one per download device, with
    // an empty string for an unset device.
    raceView.kayakFolders = {form.appPathRef + boats};
    for (const std::string& device : {form.externalDevice1, form.externalDevice2})
        raceView.kayakFolders.push_back(device.empty() ? std::string() : device + boats);
    raceView.targetMeter.reset();
    // The target distance is left unset when there is no current leg.
    if (form.workoutRun.curLeg) raceView.targetMeter = form.workoutRun.curLeg->targetMeter;
    const std::vector<RaceGridRow> rows = raceGridRows().value_or(std::vector<RaceGridRow>{});
    auto* table = dynamic_cast<ui::Grid*>(form.findChild("sgGroupSession"));
    raceView.build(*player, table, rows, firstDisplay);
    // The own athlete's id goes to the panel. The countdown shows the athlete's name with the
    // weight when one is set, e.g. "Anna (62)".
    if (raceView.ownAthlete && eventForm) {
        const RaceLaneAthlete& a = *raceView.ownAthlete;
        eventForm->athleteID = a.id;
        if (auto* c = dynamic_cast<ui::TextControl*>(form.findChild("lCountdown")))
            c->setText(a.displayName + (a.weight.empty() ? "" : " (" + a.weight + ")"));
        // Wide enough for the athlete's name in the countdown's large font.
        if (const ui::Control* panel = form.findChild("pExercise"))
            form.workoutRun.showCountdown(panel->width * 0.8f);
    }
    form.rideDisplay.arrangeExerciseArea();
    if (ui::Control* cd = form.findChild("rCountdown"); cd && cd->visible) cd->bringToFront();
    setVisible("ImageControl", false);
    // Only a group ride without event lanes opens the player's action area.
    if (!raceView.event) form.showActionArea("player");
    mlog::info("Finished Display");
}

void RaceEvents::resizeRaceBackground() {
    if (ui::Control* player = form.findChild("rPlayer")) raceView.resize(*player);
}

void RaceEvents::displayRaceLanes() {
    // Nothing is drawn while the app shuts down.
    if (ui::App::instance().isShuttingDown()) return;
    if (!form.groupRemote.isDisplayRaceBackground) {
        displayPlainLanes();
        // A group race of a kayak race workout without a course video switches to the race
        // view at the next tick.
        const TExercise* ex = form.workoutLibrary.exercise.get();
        std::string sport = form.sportType;
        std::transform(sport.begin(), sport.end(), sport.begin(), [](unsigned char c) { return std::tolower(c); });
        // Only when the loaded workout is a race, the sport type lowercases to "kayak" and the
        // second playlist is empty or unknown.
        if (ex && ex->exerciseType == TExerciseType::RACE && sport == "kayak" && form.media.playList2Count().value_or(0) == 0)
            form.rideDisplay.doDisplayRaceBackground = true;
        return;
    }
    const std::vector<RaceGridRow> rows = raceGridRows().value_or(std::vector<RaceGridRow>{});
    displayRaceLanesFrom(rows);
}

void RaceEvents::displayRaceLanesFrom(const std::vector<RaceGridRow>& rows) {
    raceView.event = eventLanes();
    // When the host has stopped during an event, the session ends and the event panel comes back
    // instead of drawing lanes.
    if (raceView.event && hostStopped().value_or(false)) {
        endGroupSession();
        showEventForm();
        return;
    }
    raceView.targetMeter.reset();
    if (form.workoutRun.curLeg) raceView.targetMeter = form.workoutRun.curLeg->targetMeter;
    auto* table = dynamic_cast<ui::Grid*>(form.findChild("sgGroupSession"));
    // The table's updates are bracketed, so the lane rows are redrawn once.
    if (table) table->beginUpdate();
    const TRaceView::LanesResult r = raceView.displayLanes(table, rows);
    if (table) table->endUpdate();
    // When every lane has finished the session ends, and a rebuild request redraws the race view
    // on the next tick.
    if (r.allFinished) endGroupSession();
    if (r.rebuild) form.rideDisplay.doDisplayRaceBackground = true;
    // The own lane's rank also goes to the riding screen's leg time.
    ui::Control* legTime = form.findChild("lGoneTimeLeg");
    // Each rank text is logged and, when the label and the update list exist, queued for the leg
    // time label.
    for (const std::string& t : r.ownRankTexts) {
        mlog::info("Race rank: " + t);
        if (legTime && form.updateLabelList) form.updateLabelList->addNewElement(legTime, t);
    }
}
