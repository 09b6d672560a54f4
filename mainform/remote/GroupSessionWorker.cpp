// The group-session worker (one cycle per thread), the run's status writes to the session
// rows, the host takeover and the plain group grid.

#include <cmath>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/PerformanceInfo.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsSystem.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/remote/GroupSessionStatus.h"
#include "mainform/remote/GroupSessions.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "online/GroupSessionRebuild.h"
#include "ride/Training.h"
#include "ui/App.h"

namespace oc = online::cloud;
using S = TCSSessionTable;

namespace groupsession {

namespace {

// Seconds to whole milliseconds as text, rounded half away from zero; hostReady's -10.0 becomes
// "-10000".
std::string msText(double seconds) { return std::to_string(static_cast<std::int64_t>(std::llround(seconds * 1000.0))); }

// Status code of a rider's ride: 2 without a ride or before start, 3 started, 4 paused, 5 stopped.
// Stopped is tested first, so a ride both stopped and paused reports 5.
int rideState(const std::shared_ptr<TTraining>& ride) {
    if (!ride) return 2;
    if (ride->isStopped) return 5;
    if (ride->isPause) return 4;
    if (ride->isStarted) return 3;
    return 2;
}

// When the window has an enable-checkbox list and the control exists, the list's state wins;
// otherwise the box itself is read, possibly null.
bool checked(TPedalzonF& form, const char* name) {
    const ui::Control* box = form.findChild(name);
    if (form.enableCheckBoxList && box) return form.enableCheckBoxList->getCurrentState(box);
    return mainform::isCheckedBox(box);
}

// Sets `inUpdate` of the grid for its lifetime.
struct UpdateScope {
    // The flag is a plain bool, not a count: when an inner scope ends it clears the flag while an
    // outer scope is still alive.
    explicit UpdateScope(TGroupSessionInfo& gs) : gs(gs) { gs.gsGrid.inUpdate = true; }
    ~UpdateScope() { gs.gsGrid.inUpdate = false; }
    TGroupSessionInfo& gs;
};

}  // namespace

// ---- The cycle

CycleInput GroupSessions::cycleInput() {
    // Built before the worker starts, so the thread reads these copies rather than the window's
    // grids, buttons and settings.
    CycleInput in;
    TMyCloudHelper& h = helper();
    in.sessionCode = joinSessionCode();
    // The worker's query selects only rows of this session code.
    in.filter = {{"sessionCode", in.sessionCode}};
    in.sort = h.csSessionSort;
    WorkoutRun& run = form.workoutRun;
    for (int r = 1; r <= 2; ++r) {
        TRiderGrid& grid = r == 1 ? run.riderGrid1 : run.riderGrid2;
        auto& values = r == 1 ? in.values1 : in.values2;
        // Only row 0 of each rider grid is sent, one value per column.
        for (int c = 0; c < TRiderGrid::kColumns; ++c) {
            const TRiderGridCell cell = grid.getCell(c, 0);
            // White is the colour -1 of the value table, sent as the row-colour marker.
            values.emplace_back(cell.textX, cell.color == 0xFFFFFFFFu ? std::int64_t{-1} : std::int64_t{cell.color});
        }
        // Whether a ride exists later decides if the ride state or the ready flag gives
        // userStatus.
        const auto ride = run.ride(r);
        (r == 1 ? in.trainingRider1Set : in.trainingRider2Set) = ride != nullptr;
        (r == 1 ? in.rideState1 : in.rideState2) = rideState(ride);
    }
    in.exerciseDurationGonePlanned = run.exerciseDurationGonePlanned;
    in.syncTimeDiff = form.groupRemote.syncTimeDiff;
    // A missing button counts as disabled.
    in.pauseEnabled = run.c.btPause && run.c.btPause->enabled;
    in.stopEnabled = run.c.btStop && run.c.btStop->enabled;
    in.exerciseTimerEnabled = form.exerciseTimerEnabled;
    in.formatSettings = form.myFormatSettings;
    return in;
}

// Any running worker is stopped and joined first; then the display index, rider flags and
// distances are stored in the session info, and only then is a new worker built with a fresh
// snapshot and started. Each worker runs a single cycle.
void GroupSessions::startGroupSessionThread() {
    if (!form.gs) return;
    TGroupSessionInfo& gs = *form.gs;
    if (worker_ && worker_->isGroupSessionWorking()) {
        mlog::info("GroupSessionThreadTerminate");
        if (form.performanceInfo) form.performanceInfo->addEntryDur("GroupSessionThreadTerminate", 0);
    }
    // Joining here means the old thread has left process before the shared fields below are
    // rewritten.
    stopWorker();
    auto* box = form.findChildAs<ui::ComboBox>("cbGroupSessionDisplay");
    // A race background or a missing combo box gives index 0.
    gs.cbGroupSessionDisplayItemIndex = form.groupRemote.isDisplayRaceBackground || !box ? 0 : box->itemIndex();
    gs.trainingRider1Set = form.workoutRun.ride(1) != nullptr;
    gs.trainingRider2Set = form.workoutRun.ride(2) != nullptr;
    // Writes the distance values that process sends when the session rides to a distance.
    GroupSessionStatus(form).setGroupSessionDistances();
    worker_ = std::make_unique<TGroupSessionWorkingThread>(*this, gs, cycleInput());
    worker_->start();
}

void GroupSessions::stopWorker() {
    // Nothing running: nothing to join.
    if (!worker_) return;
    worker_->join();
    worker_.reset();
}

// The wait block is shared, so posted callbacks and pendingCycle can still reach it after this
// thread object is gone.
TGroupSessionWorkingThread::TGroupSessionWorkingThread(GroupSessions& sessions, TGroupSessionInfo& gs, CycleInput input)
    : sessions_(sessions), gs_(gs), input_(std::move(input)), wait_(std::make_shared<CycleWait>()) {}

// Destroying the object blocks until process has returned.
TGroupSessionWorkingThread::~TGroupSessionWorkingThread() { join(); }

void TGroupSessionWorkingThread::start() {
    // Set before the thread runs so isGroupSessionWorking reports true at once.
    working_ = true;
    thread_ = std::thread([this] { process(); });
}

// Sets stop under the mutex and wakes every waiter, so a waitFor in progress returns false and
// process ends early; once joined, the thread is no longer joinable and a second call only sets
// the flag.
void TGroupSessionWorkingThread::join() {
    {
        std::lock_guard lock(wait_->mutex);
        wait_->stop = true;
    }
    wait_->cv.notify_all();
    if (thread_.joinable()) thread_.join();
}

namespace {

// The `userInfo` text of a rider.
std::string userInfoText(const std::vector<std::pair<std::string, std::int64_t>>& values, int displayIndex) {
    // Each cell adds its text and a colour, each followed by a bar; the -1 marker is replaced by a
    // fixed colour number. Cells ("Anna",-1) and ("12",255) with display 1 give
    // "Anna|9474192|12|255|1".
    std::string s;
    for (const auto& [text, color] : values) s += text + "|" + (color == -1 ? std::string("9474192") : std::to_string(color)) + "|";
    return s + std::to_string(displayIndex);
}

}  // namespace

// Waits up to cycleWaitBound for the chosen flag. Stop wins over a set flag and returns false with
// no further work; a timeout logs, posts a failure to the UI queue and returns false.
bool TGroupSessionWorkingThread::waitFor(bool CycleWait::*flag, const char* what) {
    std::unique_lock lock(wait_->mutex);
    // flag is a pointer to a CycleWait member, so one routine serves both updatesDone and
    // queryDone.
    const bool done = wait_->cv.wait_for(lock, sessions_.cycleWaitBound, [&] { return (*wait_).*flag || wait_->stop; });
    if (wait_->stop) return false;
    if (done) return true;
    // Unlocked before logging and posting, so the UI-side handlers that lock this mutex are not
    // held up.
    lock.unlock();
    mlog::info(std::string("GroupSession: no answer of the session table (") + what + ")");
    // A silent store counts as a failed request and ends the cycle.
    post([wait = wait_](GroupSessions& g) {
        // A newer cycle may have replaced pendingCycle; only the wait that timed out is cleared
        // and counted.
        if (g.pendingCycle != wait) return;
        g.pendingCycle.reset();
        g.helper().curSessionTable = S::GROUP_SESSION_QUERY_STATE_ERROR;
        g.countWorkerFailure("Can´t connect to Pedalzon-Cloud (");
    });
    return false;
}

// Queues fn on the app's main queue. The weak alive flag lets it run only while the GroupSessions
// object exists and its destructor has not set the flag false, so the raw pointer g is used only
// then.
void TGroupSessionWorkingThread::post(std::function<void(GroupSessions&)> fn) {
    std::weak_ptr<bool> alive = sessions_.alive;
    GroupSessions* g = &sessions_;
    ui::App::instance().queue([alive, g, fn = std::move(fn)] {
        if (auto a = alive.lock(); a && *a) fn(*g);
    });
}

// One cycle: write the rider rows, wait for their answers, wait until the grid is not painting,
// query the session rows, wait, rebuild. Every exit leaves working_ false, and once inQuery is set
// it is cleared on each path.
void TGroupSessionWorkingThread::process() {
    working_ = true;
    try {
        const int display = gs_.cbGroupSessionDisplayItemIndex;
        std::vector<TUpdateEntry> entries;
        {
            // The rider records are read and updated under the session mutex, the same one
            // rebuildFrom takes to swap them.
            std::lock_guard lock(gs_.mutex);
            for (int r = 1; r <= 2; ++r) {
                const TGroupSessionEntityPtr& record = r == 1 ? gs_.groupSessionRider1Entity : gs_.groupSessionRider2Entity;
                // A rider without a record is not written.
                if (!record) continue;
                try {
                    std::vector<std::string> values;
                    record->userInfo = userInfoText(r == 1 ? input_.values1 : input_.values2, display);
                    values.push_back("userInfo=" + record->userInfo);
                    const bool set = r == 1 ? input_.trainingRider1Set : input_.trainingRider2Set;
                    // With a ride the ride state is sent; without one, 2 when the user is ready,
                    // else 1.
                    record->userStatus = set ? (r == 1 ? input_.rideState1 : input_.rideState2)
                                             : (gs_.isGroupSessionUserReady ? 2 : 1);
                    values.push_back("userStatus=" + std::to_string(record->userStatus));
                    // Now plus the clock offset; syncTimeDiff is in milliseconds and is turned
                    // into days by dividing by kMSecsPerDay.
                    const std::string zulu = TStringUtils::getZuluTime(
                        core::Clock::now() + input_.syncTimeDiff / core::kMSecsPerDay, true);
                    // Only the host's own row carries the duration, and not while its
                    // sessionStatus is 2, the value hostReady writes; in that case neither
                    // duration nor timestamp is sent. Other rows always get the timestamp.
                    if (gs_.isGroupSessionHost && record == gs_.groupSessionHostEntity) {
                        if (record->sessionStatus != 2) {
                            record->currentDuration = input_.exerciseDurationGonePlanned;
                            record->currentTimeStampZulu = zulu;
                            values.push_back("currentDuration=" + msText(record->currentDuration));
                            values.push_back("currentTimeStampZulu=" + zulu);
                        }
                    } else {
                        record->currentTimeStampZulu = zulu;
                        values.push_back("currentTimeStampZulu=" + zulu);
                    }
                    if (gs_.hasTargetDistance) {
                        // Values set by setGroupSessionDistances when the thread was started.
                        values.push_back("distance=" + std::to_string((r == 1 ? gs_.distanceRider1 : gs_.distanceRider2).load()));
                        values.push_back("distanceTime=" +
                                         std::to_string((r == 1 ? gs_.distanceTimeRider1 : gs_.distanceTimeRider2).load()));
                    }
                    entries.push_back({S::GROUP_SESSION_UPDATE_RIDER, record->ID, std::move(values)});
                } catch (const std::exception& e) {
                    // A failing rider is logged and left out; the other rider's entry still goes
                    // out.
                    mlog::info(std::string(r == 1 ? "Can´t update groupSessionRider1-Entity-Info: "
                                                  : "Can´t update groupSessionRider2-Entity-Info: ") +
                               e.what());
                }
            }
        }

        if (!entries.empty()) {
            // On the UI thread: pendingCycle marks this wait as the one the answers signal, the
            // entries join sessionUpdateList and the first is sent; csSessionTableDelete sends the
            // rest, one per answer, and sets updatesDone once the list is empty.
            post([wait = wait_, entries](GroupSessions& g) {
                g.pendingCycle = wait;
                for (const TUpdateEntry& e : entries) g.sessionUpdateList.push_back(e);
                g.dbSessionUpdateEntry(0);
            });
            // A timeout or stop ends the cycle without a query.
            if (!waitFor(&CycleWait::updatesDone, "updates")) {
                working_ = false;
                return;
            }
        }

        while (gs_.gsGrid.inPaint) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Set only after no paint is seen, marking the grid busy until the cycle ends.
        gs_.gsGrid.inQuery = true;
        // The state GROUP_SESSION_QUERY_STATE routes the answer to csSessionTableQuery, which
        // stores the rows and sets querySucceeded and queryDone.
        post([wait = wait_, filter = input_.filter, sort = input_.sort](GroupSessions& g) {
            g.pendingCycle = wait;
            TMyCloudHelper& h = g.helper();
            h.curSessionTable = S::GROUP_SESSION_QUERY_STATE;
            g.sessionTable().Query(filter, sort);
        });
        const bool answered = waitFor(&CycleWait::queryDone, "query");
        std::vector<oc::CloudRow> rows;
        bool ok = false;
        {
            std::lock_guard lock(wait_->mutex);
            // Rows are moved out only on a successful answer; otherwise nothing is rebuilt and the
            // grid keeps its previous rows.
            ok = answered && wait_->querySucceeded;
            if (ok) rows = std::move(wait_->rows);
        }
        if (ok) rebuildFrom(rows);
        gs_.gsGrid.inQuery = false;
    } catch (const std::exception& e) {
        mlog::info(std::string("GroupSession cycle: ") + e.what());
        gs_.gsGrid.inQuery = false;
    }
    working_ = false;
}

// Copies the cycle input and the current records into RebuildInput, runs rebuild without holding
// the mutex, then swaps rows and records back in under it. A missing record gives id -1.
void TGroupSessionWorkingThread::rebuildFrom(const std::vector<oc::CloudRow>& rows) {
    RebuildInput in;
    in.now = core::Clock::now();
    in.syncTimeDiff = input_.syncTimeDiff;
    in.sessionCode = input_.sessionCode;
    in.isHost = gs_.isGroupSessionHost;
    in.hasTargetDistance = gs_.hasTargetDistance;
    {
        std::lock_guard lock(gs_.mutex);
        in.rider1 = gs_.groupSessionRider1Entity;
        in.rider2 = gs_.groupSessionRider2Entity;
        in.host = gs_.groupSessionHostEntity;
    }
    in.rider1Id = in.rider1 ? in.rider1->ID : -1;
    in.rider2Id = in.rider2 ? in.rider2->ID : -1;
    in.deleteOldHostFalseEntries = gs_.deleteOldHostFalseEntries;
    in.groupSessionStartAt = gs_.groupSessionStartAt;
    in.pauseEnabled = input_.pauseEnabled;
    in.stopEnabled = input_.stopEnabled;
    in.exerciseTimerEnabled = input_.exerciseTimerEnabled;
    in.inPause = gs_.inPause;
    in.exerciseDurationGonePlanned = input_.exerciseDurationGonePlanned;
    in.formatSettings = input_.formatSettings;
    RebuildResult out = rebuild(rows, in);

    // Cleared while rows and flags change and set again at the end.
    gs_.gsGrid.readyToPaint = false;
    {
        std::lock_guard lock(gs_.mutex);
        gs_.gsGrid.rows = std::move(out.rows);
        gs_.groupSessionRider1Entity = out.rider1;
        gs_.groupSessionRider2Entity = out.rider2;
        gs_.groupSessionHostEntity = out.host;
        gs_.groupSessionHostID = out.hostId;
    }
    // Optional results change the session info only when rebuild supplies them.
    if (out.deleteFlagCleared) gs_.deleteOldHostFalseEntries = false;
    if (out.startAt) gs_.groupSessionStartAt = *out.startAt;
    // A new time step also restarts its clock at now.
    if (out.timeStep) {
        gs_.nextGroupSessionTimeStepAt = core::Clock::now();
        gs_.nextGroupSessionTimeStep = *out.timeStep;
    }
    if (out.inPause) gs_.inPause = *out.inPause;
    if (out.todo != 0) gs_.nextGroupSessionTodo = out.todo;
    // Both steps use the window or the session table, so they are posted to the UI queue.
    if (out.hostOverwritten || out.deleteOldId) {
        post([overwritten = out.hostOverwritten, id = out.deleteOldId](GroupSessions& g) {
            if (overwritten) {
                // Another row now holds the host role: this computer leaves it and its ward
                // buttons are disabled.
                g.form.groupRemote.setGroupSession(g.form.groupRemote.isGroupSession, false);
                g.form.workoutRun.enabledWardButtons(false);
            }
            if (id) {
                // The answer reaches csSessionTableDelete under GROUP_SESSION_DELETE_OLD.
                g.helper().curSessionTable = S::GROUP_SESSION_DELETE_OLD;
                g.helper().dbDeleteCS(g.sessionTable(), std::to_string(*id));
            }
        });
    }
    gs_.gsGrid.readyToPaint = true;
}

// ---- The plain grid

void GroupSessions::paintGroupGrid() {
    // Paints the session rows into the grid; inPaint holds back the worker's query while rows are
    // read and written.
    if (!form.gs) return;
    auto* grid = dynamic_cast<ui::Grid*>(form.findChild("sgGroupSession"));
    if (!grid) return;
    TGroupSessionInfo& gs = *form.gs;
    gs.gsGrid.inPaint = true;
    // Held by value, so painting works on its own rows while the worker may swap the stored ones.
    const TGroupGridRows rows = gs.gridRows();
    grid->beginUpdate();
    // One grid row per session row after the fixed header rows.
    grid->setRowCount(grid->fixedRows + static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int row = grid->fixedRows + static_cast<int>(r);
        const TGroupGridRow& src = rows[r];
        // Colour given to kRowColor cells; a row with no cells uses white.
        const TAlphaColor first = src.cells.empty() ? groupgrid::kWhite : src.cells[0].color;
        for (int col = 0; col < grid->colCount(); ++col) {
            ui::GridCell& cell = grid->cell(col, row);
            // Columns past the row's cells are blanked so leftovers of a longer earlier row
            // vanish.
            if (static_cast<std::size_t>(col) >= src.cells.size()) {
                cell.text.clear();
                cell.style.fontColor.reset();
                continue;
            }
            const TRiderGridCell& c = src.cells[static_cast<std::size_t>(col)];
            cell.text = c.textX;
            cell.style.fontColor = c.color == groupgrid::kRowColor ? first : c.color;
        }
        // A line with one text after its name (the session status) uses the columns after it.
        bool restEmpty = src.cells.size() >= 2;
        // E.g. cells "Anna", "waiting", "", "": cells 2 and 3 are empty, so column 1 merges to the
        // last column; a row with fewer than two cells or with later text keeps a span of one.
        for (std::size_t k = 2; k < src.cells.size(); ++k) restEmpty = restEmpty && src.cells[k].textX.empty();
        grid->mergeCells(1, row, restEmpty ? ui::Grid::kToLastColumn : 1, 1);
    }
    grid->endUpdate();
    grid->repaint();
    gs.gsGrid.inPaint = false;
}

// ---- Status writes of the run

void GroupSessions::writeRow(const TGroupSessionEntityPtr& record, const std::vector<std::string>& values) {
    // Rows without a record or with a negative ID are not written.
    if (!record || record->ID < 0) return;
    helper().dbUpdateX(record->ID, values);
}

// Updates the local record under the session mutex, then writes the same values to its row. A
// negative sessionStatus leaves that field untouched and unsent; distance pairs are added only for
// a given ride in a distance session.
void GroupSessions::writeStatus(const TGroupSessionEntityPtr& record, int userStatus, int sessionStatus, double duration,
                                const std::shared_ptr<TTraining>& ride) {
    if (!record) return;
    // Callers have checked form.gs before calling.
    TGroupSessionInfo& gs = *form.gs;
    const std::string zulu = zuluNow();
    std::vector<std::string> values;
    {
        std::lock_guard lock(gs.mutex);
        if (sessionStatus >= 0) record->sessionStatus = sessionStatus;
        record->userStatus = userStatus;
        record->currentDuration = duration;
        record->currentTimeStampZulu = zulu;
    }
    if (sessionStatus >= 0) values.push_back("sessionStatus=" + std::to_string(sessionStatus));
    values.push_back("userStatus=" + std::to_string(userStatus));
    values.push_back("currentDuration=" + msText(duration));
    values.push_back("currentTimeStampZulu=" + zulu);
    GroupSessionStatus::Pairs pairs;
    // May also set the ride's distance to its target, as addDistanceResultPairs does on a reached
    // target.
    GroupSessionStatus(form).addDistanceResultPairs(ride, pairs);
    for (const auto& [k, v] : pairs) values.push_back(k + "=" + v);
    writeRow(record, values);
}

namespace {

struct Records {
    TGroupSessionEntityPtr rider1, rider2, host;
};

// Copies the three record pointers under the mutex, so the writes that follow keep using the same
// records even if the worker swaps them.
Records records(TGroupSessionInfo& gs) {
    std::lock_guard lock(gs.mutex);
    return {gs.groupSessionRider1Entity, gs.groupSessionRider2Entity, gs.groupSessionHostEntity};
}

}  // namespace

// Marks the host ready with userStatus and sessionStatus 2 and a duration of -10 s, and schedules
// the start 10 s after the call began.
void GroupSessions::hostReady() {
    if (!form.gs) return;
    TGroupSessionInfo& gs = *form.gs;
    const TDateTime began = core::Clock::now();
    {
        UpdateScope scope(gs);
        const Records r = records(gs);
        writeStatus(r.host, 2, 2, -10.0, nullptr);
    }
    gs.isGroupSessionHostReady = true;
    gs.isGroupSessionStarted = false;
    // Time the write took, in milliseconds.
    const double took = (core::Clock::now() - began) * core::kMSecsPerDay;
    // E.g. a write of 300 ms puts the start 9.7 s from now, 10 s after began.
    gs.groupSessionStartAt = core::Clock::now() + (10000.0 - took) / core::kMSecsPerDay;
}

// No ride is passed, so no distance pairs are written.
void GroupSessions::hostStarted() {
    if (!form.gs) return;
    TGroupSessionInfo& gs = *form.gs;
    UpdateScope scope(gs);
    const Records r = records(gs);
    writeStatus(r.host, 3, 3, form.workoutRun.exerciseDurationGonePlanned, nullptr);
}

void GroupSessions::hostPaused() {
    if (!form.gs) return;
    TGroupSessionInfo& gs = *form.gs;
    UpdateScope scope(gs);
    const Records r = records(gs);
    // The ride belongs to whichever rider's record is the host record; with neither, no ride and
    // no distance pairs.
    const auto ride = r.host && r.host == r.rider1 ? form.workoutRun.ride(1)
                      : r.host && r.host == r.rider2 ? form.workoutRun.ride(2)
                                                     : nullptr;
    writeStatus(r.host, 4, 4, form.workoutRun.exerciseDurationGonePlanned, ride);
}

void GroupSessions::hostResumed() { hostStarted(); }

// Sets userStatus 2 on each rider record and its row; sessionStatus is not touched. On a race
// background, distance and time are reset to -1 and 0.
void GroupSessions::participantWaits() {
    if (!form.gs) return;
    TGroupSessionInfo& gs = *form.gs;
    UpdateScope scope(gs);
    const Records r = records(gs);
    const std::string zulu = zuluNow();
    const double gone = form.workoutRun.exerciseDurationGonePlanned;
    for (const TGroupSessionEntityPtr& rec : {r.rider1, r.rider2}) {
        if (!rec) continue;
        {
            std::lock_guard lock(gs.mutex);
            rec->userStatus = 2;
            rec->currentDuration = gone;
            rec->currentTimeStampZulu = zulu;
        }
        std::vector<std::string> values = {"userStatus=2", "currentDuration=" + msText(gone), "currentTimeStampZulu=" + zulu};
        if (form.groupRemote.isDisplayRaceBackground) {
            values.push_back("distance=-1");
            values.push_back("distanceTime=0");
        }
        writeRow(rec, values);
    }
}

// Back to userStatus 1 for each rider row, with sessionStatus unchanged.
void GroupSessions::participantStopsWaiting() {
    if (!form.gs) return;
    TGroupSessionInfo& gs = *form.gs;
    UpdateScope scope(gs);
    const Records r = records(gs);
    const double gone = form.workoutRun.exerciseDurationGonePlanned;
    if (r.rider1) writeStatus(r.rider1, 1, -1, gone, form.workoutRun.ride(1));
    if (r.rider2) writeStatus(r.rider2, 1, -1, gone, form.workoutRun.ride(2));
}

// The host row gets 5/5 only on the host's computer; other rider rows get userStatus 5 and keep
// their sessionStatus. A rider record that is the host record is not written twice.
void GroupSessions::stopped(double position) {
    if (!form.gs) return;
    TGroupSessionInfo& gs = *form.gs;
    UpdateScope scope(gs);
    const Records r = records(gs);
    if (form.groupRemote.isGroupSessionHost) {
        const auto ride = r.host && r.host == r.rider1 ? form.workoutRun.ride(1)
                          : r.host && r.host == r.rider2 ? form.workoutRun.ride(2)
                                                         : nullptr;
        writeStatus(r.host, 5, 5, position, ride);
    }
    if (r.rider1 && r.rider1 != r.host) writeStatus(r.rider1, 5, -1, position, form.workoutRun.ride(1));
    if (r.rider2 && r.rider2 != r.host) writeStatus(r.rider2, 5, -1, position, form.workoutRun.ride(2));
}

// Any rider number other than 1 selects rider 2.
void GroupSessions::riderStatus(int rider, int status) {
    if (!form.gs) return;
    TGroupSessionInfo& gs = *form.gs;
    UpdateScope scope(gs);
    const Records r = records(gs);
    writeStatus(rider == 1 ? r.rider1 : r.rider2, status, -1, form.workoutRun.exerciseDurationGonePlanned,
                form.workoutRun.ride(rider));
}

// A duration of -1 or less skips that part. Records are read once, so both parts use the same host
// and rider records.
void GroupSessions::reportExerciseFinished(double hostDuration, double memberDuration) {
    if (!form.gs) return;
    TGroupSessionInfo& gs = *form.gs;
    const Records r = records(gs);
    if (hostDuration > -1) {
        mlog::info("begin: finishExercise");
        {
            UpdateScope scope(gs);
            const auto ride = r.host && r.host == r.rider1 ? form.workoutRun.ride(1)
                              : r.host && r.host == r.rider2 ? form.workoutRun.ride(2)
                                                             : nullptr;
            writeStatus(r.host, 6, 6, hostDuration, ride);
        }
        // Once the host row is written, the host is no longer ready or started.
        gs.isGroupSessionHostReady = false;
        gs.isGroupSessionStarted = false;
        mlog::info("end: finishExercise");
    }
    if (memberDuration > -1) {
        mlog::info("begin: Stop for GroupSession");
        {
            UpdateScope scope(gs);
            // Riders who are the host were already written in the host part.
            if (r.rider1 && r.rider1 != r.host) writeStatus(r.rider1, 6, 6, memberDuration, form.workoutRun.ride(1));
            if (r.rider2 && r.rider2 != r.host) writeStatus(r.rider2, 6, 6, memberDuration, form.workoutRun.ride(2));
        }
        mlog::info("end: Stop for GroupSession");
    }
}

// ---- Host takeover

void GroupSessions::cbGroupSessionDisplayChange() {
    // Item 3 of the display box only asks for the host role: the box returns to the stored index,
    // and only a non-host gets question 112, whose Yes calls takeHostControl.
    if (!form.gs) return;
    auto* box = form.findChildAs<ui::ComboBox>("cbGroupSessionDisplay");
    if (!box || box->itemIndex() != 3) return;
    box->setItemIndex(form.gs->cbGroupSessionDisplayItemIndex);
    if (form.groupRemote.isGroupSessionHost) return;
    form.showQuestion(translation::get(3134, "Do you want to take over the host role and thus the workout control from "
                                             "the previous host?"),
                      112, 0);
}

// Moves the host role to this computer: local records first, then the host role and ward buttons,
// then two update entries, the former host's first.
void GroupSessions::takeHostControl() {
    if (!form.gs) return;
    TGroupSessionInfo& gs = *form.gs;
    const std::string me = TStringUtils::getComputerName();
    const bool one = checked(form, "cbConnectionsRider1");
    // Rider 1 wins when both boxes are checked.
    const bool two = !one && checked(form, "cbConnectionsRider2");
    TRider* rider = one ? form.workoutRun.rider1 : two ? form.workoutRun.rider2 : nullptr;
    std::string hostName;
    // Host name: the rider's email, else the tool email, else the rider's name.
    if (rider)
        hostName = !rider->email.empty() ? rider->email
                   : !form.settingsHelp.toolEmailAddress.empty() ? form.settingsHelp.toolEmailAddress
                                                                 : rider->name;
    TGroupSessionEntityPtr formerHost, mine;
    {
        std::lock_guard lock(gs.mutex);
        formerHost = gs.groupSessionHostEntity;
        mine = one ? gs.groupSessionRider1Entity : two ? gs.groupSessionRider2Entity : nullptr;
        // The former host record keeps its row but is marked as on this computer.
        if (formerHost) formerHost->computerName = me;
        if (mine) {
            mine->hostName = hostName;
            mine->isHost = true;
        }
        // Set only when a rider was chosen.
        if (formerHost && rider) formerHost->hostName = hostName;
    }
    form.groupRemote.setGroupSession(form.groupRemote.isGroupSession, true);
    form.workoutRun.enabledWardButtons(true);
    if (formerHost) {
        // isHost=false for the former host is queued before isHost=true for this computer's
        // record.
        sessionUpdateList.push_back({S::GROUP_SESSION_UPDATE_HOST, formerHost->ID, {"hostName=" + hostName, "isHost=false"}});
        mlog::info("GROUP_SESSION_UPDATE_RIDER " + std::to_string(formerHost->ID) + "->false");
    }
    if (mine) {
        sessionUpdateList.push_back({S::GROUP_SESSION_UPDATE_HOST, mine->ID, {"hostName=" + hostName, "isHost=true"}});
        mlog::info("GROUP_SESSION_UPDATE_RIDER " + std::to_string(mine->ID) + "->true");
        std::lock_guard lock(gs.mutex);
        gs.groupSessionHostEntity = mine;
        gs.groupSessionHostID = mine->ID;
    }
    // Sends the first entry, including any already waiting; csSessionTableDelete under
    // GROUP_SESSION_UPDATE_HOST sends the rest, one per answer.
    if (!sessionUpdateList.empty()) {
        mlog::info("GROUP_SESSION_UPDATE_HOST: request");
        dbSessionUpdateEntry(0);
    }
}

}  // namespace groupsession
