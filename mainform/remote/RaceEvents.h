#pragma once
// Race events in the main window: the event panel (TEventF) with its cloud answers, the
// race run's preparation (openRaceRun) and the race view on the player page. Fills the
// event and race hooks of GroupRemote.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/EventForm.h"
#include "mainform/remote/RaceCloud.h"
#include "mainform/remote/RaceView.h"
#include "mainform/shell/Hook.h"

class TPedalzonF;

// The rider a race run needs, from the profiles on this computer.
struct TRaceRiderChoice {
    enum class Action { AlreadyActive, ActivateRider1, ActivateRider2, FromSelector, None };
    Action action = Action::None;
    // Index in the riders list (FromSelector).
    int profileIndex = -1;
};
// `types` are the profiles' sport types in list order; rider 1 and 2 are the first two.
TRaceRiderChoice chooseRaceRider(const std::string& raceCode, const std::vector<std::string>& types,
                                 bool rider1Active, const std::string& rider1Type, bool rider2Active,
                                 const std::string& rider2Type);
// "kayak" for codes beginning with "k", else empty.
std::string raceSportType(const std::string& raceCode);

class RaceEvents;
// Makes the window's race events and fills GroupRemote's event and race hooks; the hooks
// keep it alive as long as the window's GroupRemote.
void bindRaceEvents(TPedalzonF& form);
// The window's race events; null before bindRaceEvents.
RaceEvents* raceEventsOf(const TPedalzonF& form);

class RaceEvents : public TEventFHost, public TRaceEventSink {
public:
    explicit RaceEvents(TPedalzonF& form);
    ~RaceEvents() override;

    TPedalzonF& form;
    std::unique_ptr<TRaceCloud> raceCloud;
    std::unique_ptr<TEventF> eventForm;
    TRaceView raceView;

    // ---- Calls into the group sessions
    // Creates the race's group session with the code (qcode) at the current time, without
    // video chat, progress display, inviting name "Race-Organizer".
    mainform::Hook<void(const std::string& code)> createGroupSessionX;
    // The group-session grid's rows as the race view reads them.
    mainform::Hook<std::vector<RaceGridRow>()> raceGridRows;
    // The plain group-session table (no race view).
    mainform::Hook<void()> displayPlainLanes;
    // Ends this computer's group session.
    mainform::Hook<void()> endGroupSession;
    // The session's host row reports status 5 (stopped) and this computer is not the host.
    mainform::Hook<bool()> hostStopped;

    // Fills GroupRemote's event and race hooks; each hook holds `self`.
    void bindHooks(const std::shared_ptr<RaceEvents>& self);
    TRaceCloud& cloud();

    void showEventForm();
    void leaveEvent();
    std::string openRaceRun(const std::string& raceCode);
    void displayRaceBackground(bool firstDisplay);
    void resizeRaceBackground();
    void displayRaceLanes();
    // The race view's lanes from rows (also used by displayRaceLanes).
    void displayRaceLanesFrom(const std::vector<RaceGridRow>& rows);

    // ---- TEventFHost
    void getCloudRaceEvents(const std::string& passcode) override;
    std::unique_ptr<TRaceEvent> openCloudRaceEvent(const std::string& id) override;
    void setEventTmp(int role, bool fromRefresh, TDateTime when) override;
    int eventTmpRole() const override;
    bool eventTmpFromRefresh() const override;
    void getNextRunID() override;
    void resetNextRaceID(std::int64_t eventId) override;
    void preparePrepareRace() override;
    void refreshStartPage() override;
    void eventRidingScreen() override;
    void showHourglass() override;
    void hideHourglass() override;
    void displayBackground() override;
    void hideBackground() override;
    float backgroundWidth() const override;
    float backgroundHeight() const override;
    void saveActiveEventInfo(const std::string& info) override;
    void setWizardEventCaption(const std::string& caption) override;
    void showWizardEventButtons() override;
    void organizerChosen() override;
    void hidePlayPanel() override;
    void createRaceSession(const std::string& code) override;
    bool inEventDownloadFiles() const override;
    void setDoDisplayRaceBackground() override;
    std::string loadedExerciseCode() const override;
    void displayRaceBackground() override { displayRaceBackground(true); }
    void backToStartPage() override;
    void organizerPlayOff() override;
    ui::BitmapPtr chooseBitmap() override;
    void eventStateChanged() override;

    // ---- TRaceEventSink
    void displayEventQueryResult(const std::vector<std::string>* list) override;
    void openEventStep2() override;
    void errorOpenEventStep2(const std::string& detail) override;
    void processNextRunIDResponse(const std::string& text) override;
    void prepareRace(bool success) override;
    TRaceEvent* openRaceEvent() override;
    std::int64_t openEventID() const override;

private:
    std::optional<RaceEventLanes> eventLanes() const;
    void setVisible(const char* name, bool on);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
