#pragma once
// The event panel: a computer joins a race event by its pass code and takes a role, the
// organizer or one lane. The organizer picks the next run and prepares it; a lane waits for
// the organizer's run and then opens it. The main window embeds the panel rEvent.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "forms/RaceEvent.h"
#include "ui/Control.h"

// What the panel needs of the main window and its cloud component.
class TEventFHost {
public:
    virtual ~TEventFHost() = default;
    // ---- Cloud component
    virtual void getCloudRaceEvents(const std::string& passcode) = 0;
    virtual std::unique_ptr<TRaceEvent> openCloudRaceEvent(const std::string& id) = 0;
    // The role, refresh flag and time the next event read is made with.
    virtual void setEventTmp(int role, bool fromRefresh, TDateTime when) = 0;
    virtual int eventTmpRole() const = 0;
    virtual bool eventTmpFromRefresh() const = 0;
    // Asks the event row for the next run; may be called from any thread.
    virtual void getNextRunID() = 0;
    virtual void resetNextRaceID(std::int64_t eventId) = 0;
    virtual void preparePrepareRace() = 0;
    // ---- Main window
    virtual void refreshStartPage() = 0;
    virtual void eventRidingScreen() = 0;
    virtual void showHourglass() = 0;
    virtual void hideHourglass() = 0;
    virtual void displayBackground() = 0;
    virtual void hideBackground() = 0;
    virtual float backgroundWidth() const = 0;
    virtual float backgroundHeight() const = 0;
    virtual void saveActiveEventInfo(const std::string& info) = 0;
    virtual void setWizardEventCaption(const std::string& caption) = 0;
    virtual void showWizardEventButtons() = 0;
    // The organizer's role: no sensor pre-search, no rider type labels.
    virtual void organizerChosen() = 0;
    virtual void hidePlayPanel() = 0;
    // Creates the race's group session with this code.
    virtual void createRaceSession(const std::string& code) = 0;
    // Prepares rider and workout for the run; a text to show when it cannot.
    virtual std::string openRaceRun(const std::string& raceCode) = 0;
    virtual bool inEventDownloadFiles() const = 0;
    virtual void setDoDisplayRaceBackground() = 0;
    virtual std::string loadedExerciseCode() const = 0;
    virtual void displayRaceBackground() = 0;
    // Back from a waiting lane to the start page.
    virtual void backToStartPage() = 0;
    // Back from the organizer's prepared run: Play off, Stop on.
    virtual void organizerPlayOff() = 0;
    virtual void leaveEvent() = 0;
    virtual ui::BitmapPtr chooseBitmap() = 0;
    // The panel's event, role or race code changed.
    virtual void eventStateChanged() = 0;
};

class TEventF : public ui::Form {
public:
    explicit TEventF(const std::string& formFile);
    ~TEventF() override;

    TEventFHost* mainForm = nullptr;
    float maxHeight = 0;
    std::unique_ptr<TRaceEvent> raceEvent;
    bool isOrganizer = false;
    std::atomic<bool> closedYet{false};
    std::atomic<bool> laneWaitThreadIsRunning{false};
    int myRole = -99;
    int myRun = 0;
    std::int64_t eventID = 0;
    std::int64_t myRunID = 0;
    std::int64_t athleteID = 0;
    std::string nextRunStr;
    std::string eventRaceCode;
    // Pause of the lane-wait thread between two polls.
    int laneWaitIntervalMs = 3000;

    ui::Rectangle* rEvent = nullptr;
    ui::TextControl* lEventPassCode = nullptr;
    ui::Edit* eEventPassCode = nullptr;
    ui::Button* btEventOpen = nullptr;
    ui::Button* btEventBack = nullptr;
    ui::Button* btEventReload = nullptr;
    ui::TextControl* lEventInfo = nullptr;
    ui::Grid* sgEvent = nullptr;

    void init(TEventFHost* host);
    void FormCreate();
    void translation(float xwidth, float xheight);
    void myResize();
    void reset();

    void eEventPassCodeKeyDown(std::uint16_t& key, char32_t& keyChar);
    void btEventOpenClick();
    void btEventBackClick();
    void btEventReloadClick();
    void sgEventCellClick(int col, int row);

    void displayEventQueryResult(const std::vector<std::string>* list);
    void openEvent(const std::string& id, int pRole, bool fromRefresh);
    void openEventStep2();
    void errorOpenEventStep2(const std::string& detail);
    void selectRole(int pRole, bool saveIt);
    void selectRun(int run);
    bool myRunHasLane(int lane) const;
    void laneWaitTimer();
    void stopLaneWait();
    void processNextRunIDResponse(const std::string& myNextRunStr);
    void prepareRace(bool success);
    void displayCreateSessionError(const std::string& str);

    // The characters a pass code may hold.
    static bool passCodeChar(char32_t c);

private:
    void enableButtons(bool on);
    void setInfo(const std::string& text);
    void styleGrid();
    void laneRaceStart(int runIndex);
    void startOrFinishRun(int runIndex, bool organizer);

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::thread laneWaitThread_;
    std::mutex waitMutex_;
    std::condition_variable waitCv_;
};
