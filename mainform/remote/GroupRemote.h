#pragma once
// Group sessions, race events and remote control, with the run's distance results for a
// group session (GroupSessionStatus). It owns no controls yet; what the run, the ride display
// and the connections part call of it are hooks until they are built; the event, invitation
// and second-screen forms are absent until then.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "core/Clock.h"
#include "mainform/shell/FormPart.h"

class GroupRemote : public mainform::FormPart {
public:
    explicit GroupRemote(TPedalzonF& form);

    // Starts or stops the remote control by the program-wide remote flag.
    mainform::Hook<void(ui::Control* sender)> activateRemoteControl;
    mainform::Hook<void()> myResizeVideoChat;
    mainform::Hook<void(bool checkDifferentComputerName)> prepareGroupSessionX;
    mainform::Hook<void()> resizeRaceBackground;
    mainform::Hook<void()> startGroupSessionFromCode;
    mainform::Hook<void()> updateGroupSessionHostEntry;
    // Lays the invitation form's content out for an area.
    mainform::Hook<void(float width, float height, float left, float top)> inviteMyResizeTab;

    // ---- State the shell reads and sets
    // The video chat's page is loading in the in-window browser; the code capture clears it
    // when the page has loaded and asks the ride display tick for a reload.
    std::atomic<bool> waitForVideoChat{false};
    // The race view is shown beside the workout diagram.
    bool isDisplayRaceBackground = false;
    // ---- The event form has been opened once (the per-rider play buttons stay hidden)
    bool eventFormCreated = false;
    bool sendRemoteInfo = false;
    TDateTime lastRemoteInfo = 0;
    // Difference to the session's time server in milliseconds.
    std::int64_t syncTimeDiff = 0;
    // "RACE-" + code while an event race is set.
    std::string eventRaceCode;

    // ---- Read and called by the pages
    struct TRaceEvent {
        std::string eventName;
        std::string eventDate;
    };
    // The event form's race event; none while the form or its event does not exist.
    std::optional<TRaceEvent> raceEvent;
    // The embedded panel of the invitation form; none while that form does not exist.
    ui::Control* pInvite = nullptr;
    // The video-chat view; none until it is created.
    ui::NativeView* videoChat = nullptr;
    // The panel of the profile-sync form; none while that form does not exist.
    ui::Control* pProfileSync = nullptr;
    mainform::Hook<void(ui::Control* sender)> btSyncCloseClick;

    // ---- The second-screen window as the player's layout sees it
    struct SecondScreenGeometry {
        float width = 0;
        float height = 0;
        float clientWidth = 0;
        float clientHeight = 0;
        float left = 0;
        float top = 0;
    };
    // None while that window does not exist.
    mainform::Hook<SecondScreenGeometry()> secondScreenGeometry;

    // ---- Group session and race as the workout run sees them
    // The one place that sets these two flags and those of the window's session state (gs).
    void setGroupSession(bool on, bool host);
    bool isGroupSession = false;
    bool isGroupSessionHost = false;
    // This computer's race role; 0 or less: no lane here.
    std::int32_t myRole = 0;
    // The finished workout's report to the session rows (durations -1: none).
    mainform::Hook<void(double hostDuration, double memberDuration)> reportExerciseFinished;
    // ---- Called by the ride display tick
    mainform::Hook<void(bool show)> displayRaceBackground;
    mainform::Hook<void()> doSendRemoteInfo;
    mainform::Hook<void()> displayRaceLanes;

    // ---- Called by the run's stop in a race
    mainform::Hook<void()> showEventForm;
    // Leaves the event this computer takes part in.
    mainform::Hook<void()> leaveEvent;
    // This computer has a lane in the race's current run.
    mainform::Hook<bool()> myRunHasLane;
    // This computer organises the race.
    mainform::Hook<bool()> isOrganizer;
};
