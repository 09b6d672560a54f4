#pragma once
// Group sessions of the main window: creating and joining a session through the session
// table, the clock offset to the time server, the worker that keeps this computer's rows
// and the group grid current, the host's row writes, the host takeover and the plain group
// grid. One per window, held by GroupRemote; its state belongs to the UI thread unless noted.

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "mainform/cloud/MyCloudHelper.h"
#include "mainform/shell/Hook.h"
#include "online/GroupSessionInfo.h"
#include "online/cloud/CloudStore.h"

class TPedalzonF;
class TTraining;

namespace groupsession {

// One pending row update of the session table.
struct TUpdateEntry {
    TCSSessionTable sessionEntryType = TCSSessionTable::UNKNOWN_SESSION;
    std::int64_t id = -1;
    std::vector<std::string> valueList;
};
using TUpdateList = std::deque<TUpdateEntry>;

// What one worker cycle waits for: the end of its row updates and the rows of its query.
struct CycleWait {
    std::mutex mutex;
    std::condition_variable cv;
    bool updatesDone = false;
    bool queryDone = false;
    bool querySucceeded = false;
    // The cycle is asked to end (the waits end at once).
    bool stop = false;
    std::vector<online::cloud::CloudRow> rows;
};

// What the UI thread hands to one worker cycle.
struct CycleInput {
    std::string sessionCode;
    std::vector<online::cloud::CloudFilter> filter;
    std::vector<online::cloud::CloudSort> sort;
    // The riders' value texts for `userInfo` (four texts and colours each); empty: no grid.
    std::vector<std::pair<std::string, std::int64_t>> values1, values2;
    bool trainingRider1Set = false, trainingRider2Set = false;
    // 5 stopped, 4 paused, 3 started, 2 ready, per ride.
    int rideState1 = 2, rideState2 = 2;
    double exerciseDurationGonePlanned = 0;
    std::int64_t syncTimeDiff = 0;
    bool pauseEnabled = false, stopEnabled = false, exerciseTimerEnabled = false;
    TFormatSettings formatSettings;
};

class TGroupSessionWorkingThread;

class GroupSessions {
public:
    explicit GroupSessions(TPedalzonF& form);
    ~GroupSessions();
    GroupSessions(const GroupSessions&) = delete;
    GroupSessions& operator=(const GroupSessions&) = delete;

    TPedalzonF& form;
    // False once the window's sessions are gone (calls queued by a worker then do nothing).
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // ---- Join state (the cloud component's session fields)
    TDateTime sessionRqBeginTime = 0;
    bool sessionCheckDifferentComputerName = false;
    bool sessionRider1Necessary = false, sessionRider2Necessary = false;
    bool sessionRider1Found = false, sessionRider2Found = false;
    std::string sessionRider1Name, sessionRider2Name;
    bool sessionHostQuestion = false;
    TUpdateList sessionUpdateList;
    // The rows of the join's query.
    std::vector<online::cloud::CloudRow> joinRows;
    // ---- Create state
    TDateTime sessionTmpDt = 0;
    bool sessionTmpdisplayProgress = false;
    std::string sessionTmpInvitor;
    // The code of the session being created.
    std::string qcode;
    // The clock offset was measured in this run.
    bool synctimeDiffSet = false;
    // Read time-out of the time server (ms).
    int timeServerTimeoutMs = 2500;
    // Longest wait of a worker cycle for one answer of the session table.
    std::chrono::milliseconds cycleWaitBound{10000};
    // The cycle waiting for answers (UI thread).
    std::shared_ptr<CycleWait> pendingCycle;

    // ---- The event form (filled by it)
    // Errors of creating a race's session (codes "RACE-...").
    mainform::Hook<void(const std::string& text)> raceCreateError;
    // A race's session row exists: the event records the run and frees its buttons.
    mainform::Hook<void()> raceSessionCreated;

    // ---- Operations
    void prepareGroupSessionX(bool checkDifferentComputerName);
    void prepareGroupSessionX_Query();
    void prepareGroupSessionX_Step1();
    void prepareGroupSessionX_Step2();
    void prepareGroupSessionX_Step3();
    void prepareGroupSessionX_Step4();
    void updateGroupSessionHostEntry();
    void syncTime();
    void createGroupSessionX(TDateTime dt, bool withVideoChat, bool displayProgress, const std::string& invitor);
    void createGroupSessionX_Step1();
    void createGroupSessionX_Step2();
    // A new group code ("q" and four characters).
    static std::string newGroupCode();
    // Draws a code and checks that no shared workout uses it; a free one opens the invitation.
    void btExercisesCreateGroupSessionClick();
    void showGroupSessionInvite();
    // An error of the creation on the form that started it.
    void displayGroupSessionError(const std::string& text);
    // Takes the first queued update off the list and issues it.
    void dbSessionUpdateEntry(int index);
    // Starts the next worker cycle (ends the previous one first).
    void startGroupSessionThread();
    // Waits for the running cycle to end (shut-down, tests).
    void stopWorker();
    // The host takeover of the display choice (answer Yes to 112).
    void takeHostControl();
    void cbGroupSessionDisplayChange();
    // Paints the group grid from the worker's rows.
    void paintGroupGrid();
    // The status writes of the run.
    void hostReady();
    void hostStarted();
    void hostPaused();
    void hostResumed();
    void participantWaits();
    void participantStopsWaiting();
    void stopped(double position);
    // A rider paused (4) or resumed (3) alone.
    void riderStatus(int rider, int status);
    void reportExerciseFinished(double hostDuration, double memberDuration);

    // ---- Session-table answers
    void csSessionTableConnected(online::cloud::TCloudDataStore& sender);
    void csSessionTableGetMetaData(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csSessionTableQuery(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csSessionTableInsert(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csSessionTableDelete(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);
    void csSessionTableFailed(online::cloud::TCloudDataStore& sender, const online::cloud::CloudResult& result);

    // The failure count rule of worker requests.
    void countWorkerFailure(const std::string& line);

    TMyCloudHelper& helper();
    online::cloud::TCloudDataStore& sessionTable();
    // "now plus offset" as UTC text.
    std::string zuluNow() const;
    // The session code of a join.
    std::string joinSessionCode() const;
    // Fills a cycle's input on the UI thread.
    CycleInput cycleInput();

private:
    // Writes name=value pairs to a row (direct update, state 12).
    void writeRow(const TGroupSessionEntityPtr& record, const std::vector<std::string>& values);
    void writeStatus(const TGroupSessionEntityPtr& record, int userStatus, int sessionStatus, double duration,
                     const std::shared_ptr<TTraining>& ride);
    void databaseMessage(const online::cloud::CloudResult& result);
    std::unique_ptr<TGroupSessionWorkingThread> worker_;
};

// One worker cycle on a thread of its own.
class TGroupSessionWorkingThread {
public:
    TGroupSessionWorkingThread(GroupSessions& sessions, TGroupSessionInfo& gs, CycleInput input);
    ~TGroupSessionWorkingThread();
    void start();
    void join();
    bool isGroupSessionWorking() const { return working_; }
    // Runs one cycle on the calling thread.
    void process();

private:
    // Waits for a flag of the cycle's answers, at most the bound; false when it did not come.
    bool waitFor(bool CycleWait::*flag, const char* what);
    // Runs `fn` on the UI thread while the sessions live.
    void post(std::function<void(GroupSessions&)> fn);
    void rebuildFrom(const std::vector<online::cloud::CloudRow>& rows);

    GroupSessions& sessions_;
    TGroupSessionInfo& gs_;
    CycleInput input_;
    std::shared_ptr<CycleWait> wait_;
    std::atomic<bool> working_{false};
    std::thread thread_;
};

// Fills the window's group-session hooks.
void bind(TPedalzonF& form);
// The window's group sessions (made on first use).
GroupSessions& of(TPedalzonF& form);
// Ends the window's worker and lets its group sessions go (the window's destruction).
void release(TPedalzonF& form);

}  // namespace groupsession
