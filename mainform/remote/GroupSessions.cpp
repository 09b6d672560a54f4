// Group sessions: joining and creating through the session table, its answers, the clock
// offset, and the hooks of the window they fill.

#include "mainform/remote/GroupSessions.h"

#include <map>
#include <mutex>
#include <cmath>
#include <random>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsSystem.h"
#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/cloud/SharedWorkouts.h"
#include "mainform/remote/GroupRaceResult.h"
#include "mainform/remote/InvitePart.h"
#include "mainform/remote/RaceEvents.h"
#include "mainform/remote/VideoChatRoom.h"
#include "forms/Invite.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "online/GroupSessionRebuild.h"
#include "online/time/TimeProtocol.h"
#include "ui/App.h"

namespace oc = online::cloud;
using Sender = oc::TCloudDataStore;
using Result = oc::CloudResult;
using S = TCSSessionTable;

namespace groupsession {

namespace {

// Same rule as in the worker: the enable list's state when present, else the box.
bool checked(TPedalzonF& form, const char* name) {
    const ui::Control* box = form.findChild(name);
    if (form.enableCheckBoxList && box) return form.enableCheckBoxList->getCurrentState(box);
    return mainform::isCheckedBox(box);
}

// A field holding the text "null" is read as empty; any other text is kept.
std::string nullAsEmpty(const std::string& v) { return v == "null" ? std::string() : v; }

// Only these five spellings count as true; "yes", "TRUE " or an empty field are false.
bool isTrueText(const std::string& v) { return v == "1" || v == "true" || v == "True" || v == "TRUE" || v == "t"; }

// A missing control is ignored.
void setEnabled(ui::Control* c, bool on) {
    if (c) c->enabled = on;
}

}  // namespace

GroupSessions::GroupSessions(TPedalzonF& owner) : form(owner) {}

// alive is cleared first, so callbacks the worker has already queued return without touching this
// object; then the worker is joined.
GroupSessions::~GroupSessions() {
    *alive = false;
    stopWorker();
}

// Both come from the content cloud's store part; the helper holds curSessionTable, which routes
// every session-table answer.
TMyCloudHelper& GroupSessions::helper() { return *cloudStore(form.contentCloud).myCloudHelper; }
Sender& GroupSessions::sessionTable() { return *cloudStore(form.contentCloud).csSessionTable; }

// Zulu time of now shifted by the clock offset in milliseconds, so stamps follow the time server
// rather than the local clock once a sync has succeeded.
std::string GroupSessions::zuluNow() const {
    return TStringUtils::getZuluTime(core::Clock::now() + form.groupRemote.syncTimeDiff / core::kMSecsPerDay, true);
}

// A race code wins over the exercise code; with neither, the code is empty.
std::string GroupSessions::joinSessionCode() const {
    if (!form.groupRemote.eventRaceCode.empty()) return form.groupRemote.eventRaceCode;
    const auto& ex = form.workoutLibrary.exercise;
    return ex ? ex->code : std::string();
}

// "q" plus four of 36 symbols, e.g. "q7k0z"; 36^4 gives 1,679,616 codes. The thread-local
// generator is seeded once per thread. Whether a code is free is checked by
// btExercisesCreateGroupSessionClick.
std::string GroupSessions::newGroupCode() {
    static const char symbols[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    thread_local std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, 35);
    std::string code = "q";
    for (int k = 0; k < 4; ++k) code += symbols[pick(gen)];
    return code;
}

void GroupSessions::databaseMessage(const Result& result) {
    form.showInfo(translation::get(2753, "Can´t connect to session database") + ": " + result.resultString, mtError);
}

// ---- Joining

void GroupSessions::prepareGroupSessionX(bool checkDifferentComputerName) {
    // Starts the join chain: query the session rows, Step1 claims rider rows, Step2 finds the
    // host, Step3 inserts missing rider rows, Step4 shows the session. Play stays disabled and
    // checkForGroupSession stays set until Step4, or until Step2 finds no host.
    if (!form.gs) return;
    mlog::info("begin: prepareGroupSession");
    form.showHourglass();
    form.gs->checkForGroupSession = true;
    auto& c = form.workoutRun.c;
    setEnabled(c.btPlay, false);
    setEnabled(c.rPlay, false);
    form.workoutRun.setImage(c.btPlay, "PlayRoundG");
    sessionRqBeginTime = core::Clock::now();
    TMyCloudHelper& h = helper();
    h.curSessionTable = S::PREPARE_GROUP_SESSION_QUERY;
    // Read by Step1 for the clock sync and by Step2 for the host question.
    sessionCheckDifferentComputerName = checkDifferentComputerName;
    // The query runs either through this callback or, after connecting and reading metadata,
    // through csSessionTableGetMetaData under the same PREPARE_GROUP_SESSION_QUERY state.
    h.requestCycle(sessionTable(), h.connectedZivoderSession, "cloudGroupSession", [this] { prepareGroupSessionX_Query(); });
}

// The filter is rebuilt each time; the answer arrives in csSessionTableQuery.
void GroupSessions::prepareGroupSessionX_Query() {
    TMyCloudHelper& h = helper();
    h.csSessionFilter.clear();
    h.csSessionFilter.push_back({"sessionCode", joinSessionCode()});
    h.curSessionTable = S::PREPARE_GROUP_SESSION_QUERY;
    sessionTable().Query(h.csSessionFilter, h.csSessionSort);
}

// Sets up the grid header and distance mode, picks the rider rows made on this computer (or, in a
// race, by role), queues status resets for them and hands on to Step2, either directly or through
// the update answers.
void GroupSessions::prepareGroupSessionX_Step1() {
    if (!form.gs) return;
    mlog::info("prepareGroupSessionX_Step1: start");
    form.changeIdleMode(true);
    // The clock is synced only when the host question is possible or on a race background;
    // syncTime itself runs once per object.
    if (sessionCheckDifferentComputerName || form.groupRemote.isDisplayRaceBackground) syncTime();
    TGroupSessionInfo& gs = *form.gs;
    gs.nextGroupSessionTimeStep = 0;
    gs.inPause = false;

    const auto& ex = form.workoutLibrary.exercise;
    // With fewer than five columns the header is left alone, but the else branch still sets the
    // flags.
    if (auto* grid = dynamic_cast<ui::Grid*>(form.findChild("sgGroupSession")); grid && grid->colCount() >= 5) {
        grid->beginUpdate();
        if (ex && ex->containsTargetDistance()) {
            gs.hasTargetDistance = true;
            // diffNextInfo is 1 for distance sessions and 3 otherwise.
            gs.diffNextInfo = 1;
            grid->setCellText(3, 0, "Dist");
            setGroupGridCorner(form, *grid, true);
        } else {
            gs.hasTargetDistance = false;
            gs.diffNextInfo = 3;
            grid->setCellText(3, 0, translation::get(1081, "BPM"));
            setGroupGridCorner(form, *grid, false);
        }
        std::string sport = ex ? ex->sportType : std::string();
        // Lowercased first, so "Kayak" and "KAYAK" both show 500m.
        for (char& ch : sport) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        grid->setCellText(4, 0, sport == "kayak" ? "500m" : "km/h");
        grid->endUpdate();
    } else {
        gs.hasTargetDistance = ex && ex->containsTargetDistance();
        gs.diffNextInfo = gs.hasTargetDistance ? 1 : 3;
    }

    // Rider records whose box is off are dropped, and the found flags restart for this join.
    sessionRider1Necessary = checked(form, "cbConnectionsRider1");
    sessionRider2Necessary = checked(form, "cbConnectionsRider2");
    sessionRider1Found = sessionRider2Found = false;
    {
        std::lock_guard lock(gs.mutex);
        if (!sessionRider1Necessary) gs.groupSessionRider1Entity.reset();
        if (!sessionRider2Necessary) gs.groupSessionRider2Entity.reset();
    }
    // In a race both riders join under the role number as user name, and rows are matched whatever
    // their computer name.
    const bool race = !form.groupRemote.eventRaceCode.empty();
    TRider* r1 = form.workoutRun.rider1;
    TRider* r2 = form.workoutRun.rider2;
    sessionRider1Name = race ? std::to_string(form.groupRemote.myRole) : (r1 ? r1->name : std::string());
    sessionRider2Name = race ? std::to_string(form.groupRemote.myRole) : (r2 ? r2->name : std::string());

    const std::string me = TStringUtils::getComputerName();
    for (const oc::CloudRow& row : joinRows) {
        for (int rider = 1; rider <= 2; ++rider) {
            const bool needed = rider == 1 ? sessionRider1Necessary : sessionRider2Necessary;
            bool& found = rider == 1 ? sessionRider1Found : sessionRider2Found;
            const std::string& name = rider == 1 ? sessionRider1Name : sessionRider2Name;
            // A row is taken for a rider only when that rider is needed and not yet found, the
            // computer name matches (outside a race) and the user name matches; the first such row
            // wins.
            if (!needed || found || (!race && row.value("computerName") != me) || row.value("userName") != name) continue;
            found = true;
            {
                std::lock_guard lock(gs.mutex);
                (rider == 1 ? gs.groupSessionRider1Entity : gs.groupSessionRider2Entity) =
                    TGroupSessionEntity::create(row, form.myFormatSettings);
            }
            (rider == 1 ? gs.distanceRider1 : gs.distanceRider2) = 0;
            (rider == 1 ? gs.distanceTimeRider1 : gs.distanceTimeRider2) = 0;
            mlog::info(std::string(rider == 1 ? "groupSessionRider1: " : "groupSessionRider2: ") + std::to_string(row.id));
            // Rows still at userStatus 0, and every race row, are reset to joined with no
            // distance; a race row made on another computer is also moved to this one.
            std::vector<std::string> values;
            if (row.value("userStatus") == "0" || race) {
                values = {"userStatus=1", "currentTimeStampZulu=" + zuluNow(), "distance=-1", "distanceTime=0"};
                if (race && row.value("computerName") != me) values.push_back("computerName=" + me);
            }
            // Entries carry the STEP1 state, so their answers come back to csSessionTableDelete
            // under that case.
            if (!values.empty()) sessionUpdateList.push_back({S::PREPARE_GROUP_SESSION_STEP1, row.id, values});
        }
    }
    mlog::info("prepareGroupSessionX_Step1: finished (" + std::to_string(sessionUpdateList.size()) + ")");
    // No updates: Step2 runs at once; otherwise the first entry is sent and csSessionTableDelete
    // sends the rest, then calls Step2.
    if (sessionUpdateList.empty()) prepareGroupSessionX_Step2();
    else dbSessionUpdateEntry(0);
}

// Goes over the host rows: takes the video-chat data, claims a host row on this computer as a
// rider's record when just one rider is needed and unmatched, sets the host record and queues host
// resets. The host question is raised when another computer's host row names one of this
// computer's riders.
void GroupSessions::prepareGroupSessionX_Step2() {
    if (!form.gs) return;
    mlog::info("prepareGroupSessionX_Step2: start");
    sessionHostQuestion = false;
    TGroupSessionInfo& gs = *form.gs;
    const std::string me = TStringUtils::getComputerName();
    TRider* r1 = form.workoutRun.rider1;
    TRider* r2 = form.workoutRun.rider2;
    const std::string startEmail = form.settingsHelp.toolEmailAddress;
    bool hostHere = false;
    for (const oc::CloudRow& row : joinRows) {
        // Only rows whose isHost reads true are host rows.
        if (!isTrueText(row.value("isHost"))) continue;
        // With several host rows, the last one's video chat, host ID and record are kept.
        gs.videoChatUrl = nullAsEmpty(row.value("videoChat"));
        gs.videoChatUrlRaw = gs.videoChatUrl;
        gs.videoChatModeratorCode = nullAsEmpty(row.value("videoChatModeratorCode"));
        const bool mine = row.value("computerName") == me;
        const std::vector<std::string> hostValues = {"userStatus=1", "sessionStatus=1", "currentTimeStampZulu=" + zuluNow()};
        // The lock stays held until this row's handling ends.
        std::lock_guard lock(gs.mutex);
        if (mine) {
            for (int rider = 1; rider <= 2; ++rider) {
                const bool needed = rider == 1 ? sessionRider1Necessary : sessionRider2Necessary;
                const bool otherNeeded = rider == 1 ? sessionRider2Necessary : sessionRider1Necessary;
                bool& found = rider == 1 ? sessionRider1Found : sessionRider2Found;
                // The host row becomes a rider record only when exactly one rider is needed and
                // not yet found, and only once; with both riders needed, hostHere is still set
                // further down.
                if (!needed || found || otherNeeded || hostHere) continue;
                found = true;
                hostHere = true;
                (rider == 1 ? gs.groupSessionRider1Entity : gs.groupSessionRider2Entity) =
                    TGroupSessionEntity::create(row, form.myFormatSettings);
                mlog::info(std::string(rider == 1 ? "groupSessionRider1*: " : "groupSessionRider2*: ") + std::to_string(row.id));
                // The rider's user name goes first, then the host reset values.
                std::vector<std::string> values = {"userName=" + (rider == 1 ? sessionRider1Name : sessionRider2Name)};
                values.insert(values.end(), hostValues.begin(), hostValues.end());
                sessionUpdateList.push_back({S::PREPARE_GROUP_SESSION_STEP2, row.id, values});
            }
        }
        gs.groupSessionHostID = row.id;
        // The host record shares the rider's record when their IDs match, so changes to one show
        // in the other.
        if (gs.groupSessionRider1Entity && gs.groupSessionRider1Entity->ID == row.id)
            gs.groupSessionHostEntity = gs.groupSessionRider1Entity;
        else if (gs.groupSessionRider2Entity && gs.groupSessionRider2Entity->ID == row.id)
            gs.groupSessionHostEntity = gs.groupSessionRider2Entity;
        else
            gs.groupSessionHostEntity = TGroupSessionEntity::create(row, form.myFormatSettings);
        mlog::info("groupSessionHostID " + std::to_string(row.id));
        // A host row of this computer not taken by a rider still gets the host reset values.
        if (mine && !hostHere) {
            hostHere = true;
            sessionUpdateList.push_back({S::PREPARE_GROUP_SESSION_STEP2, row.id, hostValues});
        }
        const std::string hostName = row.value("hostName");
        // The question is raised when a host row made on another computer carries a needed rider's
        // email or join name, or the tool email.
        if (!mine && sessionCheckDifferentComputerName && !hostName.empty()) {
            auto matches = [&](TRider* r, const std::string& joinName) {
                return hostName == (r ? r->email : std::string()) || hostName == joinName || hostName == startEmail;
            };
            if ((sessionRider1Necessary && matches(r1, sessionRider1Name)) ||
                (sessionRider2Necessary && matches(r2, sessionRider2Name)))
                sessionHostQuestion = true;
        }
    }
    // The host role is set in one place, for the run and the tick alike.
    form.groupRemote.setGroupSession(form.groupRemote.isGroupSession, hostHere);
    // Without a host row the join ends: an error is shown, checking is cleared and play stays
    // disabled.
    if (!gs.groupSessionHostEntity) {
        // Rows without a host row: the session cannot be ridden.
        mlog::info("no host row");
        form.showInfo(translation::get(2068, "Can´t connect to Pedalzon-Cloud"), mtError);
        form.gs->checkForGroupSession = false;
        form.hideHourglass();
        return;
    }
    mlog::info("prepareGroupSessionX_Step2: finished (" + std::to_string(sessionUpdateList.size()) + "/" +
               (sessionHostQuestion ? "True" : "False") + ")");
    // Pending updates go first; their answers then ask the question or run Step3, so the order is
    // the same either way.
    if (!sessionUpdateList.empty()) dbSessionUpdateEntry(0);
    else if (sessionHostQuestion) form.showQuestion(translation::get(3054, "Are you the host of the group-workout?"), 47, 47);
    else prepareGroupSessionX_Step3();
}

// Inserts one row per call for a needed rider not found yet, rider 1 first. The rider is marked
// found before the insert, so the re-call from csSessionTableInsert moves on; with none left,
// Step4 runs.
void GroupSessions::prepareGroupSessionX_Step3() {
    if (!form.gs) return;
    mlog::info("prepareGroupSessionX_Step3: start");
    TMyCloudHelper& h = helper();
    int rider = 0;
    if (sessionRider1Necessary && !sessionRider1Found) rider = 1;
    else if (sessionRider2Necessary && !sessionRider2Found) rider = 2;
    if (rider == 0) {
        prepareGroupSessionX_Step4();
        return;
    }
    (rider == 1 ? sessionRider1Found : sessionRider2Found) = true;
    h.curSessionTable = rider == 1 ? S::PREPARE_GROUP_SESSION_STEP3_1 : S::PREPARE_GROUP_SESSION_STEP3_2;
    mlog::info(rider == 1 ? "prepareGroupSessionX_Step3-1: start" : "prepareGroupSessionX_Step3-2: start");
    TGroupSessionInfo& gs = *form.gs;
    // A default record is used when no host record exists.
    TGroupSessionEntity host;
    {
        std::lock_guard lock(gs.mutex);
        if (gs.groupSessionHostEntity) host = *gs.groupSessionHostEntity;
    }
    // For a session already running or paused (3 or 4) the new row starts now; otherwise it takes
    // the host's start time.
    const TDateTime start = host.sessionStatus == 3 || host.sessionStatus == 4 ? core::Clock::now() : host.startTime;
    const std::string startText = core::formatDateTime(form.myFormatSettings.shortDateFormat + " " +
                                                           form.myFormatSettings.longTimeFormat,
                                                       start, form.myFormatSettings);
    // The new row copies the host's host name, duration (in ms, truncated), session status and
    // video-chat data.
    sessionTable().Insert({"sessionCode=" + joinSessionCode(), "isHost=false", "startTime=" + startText,
                           "computerName=" + TStringUtils::getComputerName(), "hostName=" + host.hostName,
                           "userName=" + (rider == 1 ? sessionRider1Name : sessionRider2Name), "userInfo=",
                           "userStatus=1", "currentTimeStampZulu=" + zuluNow(),
                           "currentDuration=" + std::to_string(static_cast<std::int64_t>(host.currentDuration * 1000)),
                           "sessionStatus=" + std::to_string(host.sessionStatus), "videoChat=" + gs.videoChatUrlRaw,
                           "videoChatModeratorCode=" + gs.videoChatModeratorCode, "distance=-1", "distanceTime=0"});
}

// Shows the session grid and either the player or the video chat, then presses play or re-enables
// it; clears checkForGroupSession and the hourglass.
void GroupSessions::prepareGroupSessionX_Step4() {
    if (!form.gs) return;
    mlog::info("prepareGroupSessionX_Step4: start");
    TGroupSessionInfo& gs = *form.gs;
    form.rideDisplay.nextGroupSessionInfo = core::Clock::now();
    // Turns group session on and keeps the host role chosen in Step2.
    form.groupRemote.setGroupSession(true, form.groupRemote.isGroupSessionHost);
    gs.isGroupSessionUserReady = false;
    gs.isGroupSessionWaitForStart = false;
    // Reset to 0; hostReady and rebuildFrom set it later.
    gs.groupSessionStartAt = 0;
    auto show = [this](const char* name, bool on) {
        if (ui::Control* c = form.findChild(name)) c->visible = on;
    };
    show("sgGroupSession", true);
    show("cbGroupSessionDisplay", !form.groupRemote.isDisplayRaceBackground);
    show("rGroupSessionTime", true);
    form.connections.groupSessionGridShown = true;
    if (gs.videoChatUrl.empty()) {
        form.showActionArea("player");
        // An action area shown before (the download's open) keeps its tab: the player comes forward.
        if (auto* player = form.findChildAs<ui::TabItem>("tiPlayer"); player && form.TabControl) {
            if (form.TabControl->activeTab() != player) form.TabControl->setActiveTab(player);
            if (form.media.tiPlayerClick) form.media.tiPlayerClick(player);
        }
        form.media.placeGroupSessionPanel();
    } else {
        mlog::info("Video-Chat-URL: " + gs.videoChatUrl);
        // The player is not brought forward on this path; the video chat area is shown instead.
        form.groupRemote.waitForVideoChat = true;
        form.showActionArea("videochat");
    }
    auto& c = form.workoutRun.c;
    // A race role 0 gets the stop button.
    if (!form.groupRemote.eventRaceCode.empty() && form.groupRemote.myRole == 0) {
        setEnabled(c.btStop, true);
        setEnabled(c.rStop, true);
        form.workoutRun.setImage(c.btStop, "StopA");
    }
    gs.checkForGroupSession = false;
    // Play is pressed automatically when requested or for a race participant who is not host;
    // otherwise it is re-enabled for the user.
    if (gs.doPlayClick || (!form.groupRemote.isGroupSessionHost && !form.groupRemote.eventRaceCode.empty())) {
        gs.doPlayClick = false;
        form.workoutRun.btPlayClick(c.btPlay);
    } else {
        setEnabled(c.btPlay, true);
        setEnabled(c.rPlay, true);
        form.workoutRun.setImage(c.btPlay, "PlayRound");
    }
    mlog::info("prepareGroupSessionX_Step4: finished");
    form.hideHourglass();
}

// Claims the host row for this computer and its rider, writes computer and user name, and sets
// deleteOldHostFalseEntries, which the worker's next rebuildFrom passes on to rebuild.
void GroupSessions::updateGroupSessionHostEntry() {
    if (!form.gs) return;
    TGroupSessionInfo& gs = *form.gs;
    TGroupSessionEntityPtr host;
    {
        std::lock_guard lock(gs.mutex);
        host = gs.groupSessionHostEntity;
        if (!host) return;
        host->computerName = TStringUtils::getComputerName();
        // Race role 0 uses "0", as createGroupSessionX_Step2 does; otherwise the first checked
        // rider's name, or the old name when no rider fits.
        if (!form.groupRemote.eventRaceCode.empty() && form.groupRemote.myRole == 0) host->userName = "0";
        else if (checked(form, "cbConnectionsRider1") && form.workoutRun.rider1) host->userName = form.workoutRun.rider1->name;
        else if (checked(form, "cbConnectionsRider2") && form.workoutRun.rider2) host->userName = form.workoutRun.rider2->name;
    }
    // Written after the lock is released; host is a shared pointer, so the record stays valid.
    writeRow(host, {"computerName=" + host->computerName, "userName=" + host->userName});
    mlog::info("gs.deleteOldHostFalseEntries:=true");
    gs.deleteOldHostFalseEntries = true;
}

// Asks the time server once per object; later calls return at once. Up to three tries; success
// stores the offset and shows it as the clock's hint, failure leaves the offset at 0.
void GroupSessions::syncTime() {
    if (synctimeDiffSet) return;
    form.showHourglass();
    std::string host;
    int port = timeproto::kDefaultPort;
    // Server text from the configuration, parsed into host and port.
    const std::string server = form.configList.getStringValue("TimeServer", "time.nist.gov");
    std::int64_t offset = 0;
    if (!timeproto::parseServer(server, host, port)) {
        mlog::info("syncTime: not possible");
    } else {
        const TDateTime t0 = core::Clock::now();
        TDateTime s = timeproto::askTime(host, port, timeServerTimeoutMs);
        // A non-positive answer counts as no answer and is retried.
        if (s <= 0) {
            mlog::info("syncTime: retry 1");
            s = timeproto::askTime(host, port, timeServerTimeoutMs);
        }
        if (s <= 0) {
            mlog::info("syncTime: retry 2");
            s = timeproto::askTime(host, port, timeServerTimeoutMs);
        }
        const TDateTime t1 = core::Clock::now();
        mlog::info("syncTime (Windows): " + TStringUtils::myDatetimeToStr(t0, form.myFormatSettings) + "/" +
                   TStringUtils::myDatetimeToStr(t1, form.myFormatSettings) + " vs " +
                   TStringUtils::myDatetimeToStr(s, form.myFormatSettings));
        if (s > 0) {
            // Offset from the two local times around the request and the server's time.
            offset = timeproto::offsetMs(t0, t1, s);
            synctimeDiffSet = true;
            // Milliseconds shown as seconds with three decimals, e.g. 1234 as 1.234.
            const std::string secs = core::floatToStrFixed(offset / 1000.0, 15, 3, form.myFormatSettings);
            if (ui::Control* l = form.findChild("lGroupSessionTime")) l->hint = "Sync-Time: " + secs + "s";
            mlog::info("syncTime: " + secs + "s");
        } else {
            mlog::info("syncTime: not possible²");
        }
    }
    // Written even when the sync fails, as 0.
    form.groupRemote.syncTimeDiff = offset;
    form.hideHourglass();
}

// ---- Creating

void GroupSessions::createGroupSessionX(TDateTime dt, bool, bool displayProgress, const std::string& invitor) {
    // Stores the start time, progress flag and inviter for the steps, then connects; the second
    // parameter is not used. Step1 runs through this callback or through csSessionTableGetMetaData
    // under CREATE_GROUP_SESSION.
    sessionRqBeginTime = core::Clock::now();
    sessionTmpDt = dt;
    sessionTmpdisplayProgress = displayProgress;
    sessionTmpInvitor = invitor;
    TMyCloudHelper& h = helper();
    h.curSessionTable = S::CREATE_GROUP_SESSION;
    h.requestCycle(sessionTable(), h.connectedZivoderSession, "cloudGroupSession", [this] { createGroupSessionX_Step1(); });
}

void GroupSessions::createGroupSessionX_Step1() {
    const auto progress = [this](int value, const std::string& text) {
        cloudStore(form.contentCloud).setDownloadStep(value, text);
        // Processes pending messages so the progress bar repaints while the chain runs.
        ui::App::instance().processMessages();
    };
    if (sessionTmpdisplayProgress) {
        form.planDownloads.enabledDownloadButtons(false);
        if (form.myDownloadAllHandler) form.myDownloadAllHandler->setValue(0);
        progress(0, "Create Group-Session");
    }
    // The video-chat choice is kept for the next invitation.
    if (TFInvite* invite = mainform::invite::existingInviteForm(form)) {
        const ui::CheckBox* box = invite->cbInviteWithVideoChat;
        // Saved only when the box is visible and differs from the stored choice.
        if (box && box->visible && box->isChecked() != form.configList.getBooleanValue("LastVideoChat", true)) {
            form.configList.storeBooleanValue("LastVideoChat", box->isChecked());
            form.settingsHelp.btConfigSaveClick(form.findChild("btConfigSave"));
        }
    }
    if (sessionTmpdisplayProgress) {
        progress(20, "Create Group-Session (20%)");
        progress(60, "Create Group-Session (60%)");
    }
    // Race codes start with RACE-: rows left from an earlier run of the same code are queried
    // first, then reset or deleted in csSessionTableQuery before Step2.
    if (qcode.rfind("RACE-", 0) == 0) {
        mlog::info("Create Group-Session for Event-Race: " + qcode);
        TMyCloudHelper& h = helper();
        h.csSessionFilter.clear();
        h.csSessionFilter.push_back({"sessionCode", qcode});
        h.curSessionTable = S::CREATE_GROUP_SESSION_QUERY;
        sessionTable().Query(h.csSessionFilter, {});
        return;
    }
    createGroupSessionX_Step2();
}

// Builds and inserts the host row; in a race, host and user name are "0".
void GroupSessions::createGroupSessionX_Step2() {
    mlog::info("createGroupSessionX_Step2");
    const bool race = qcode.rfind("RACE-", 0) == 0;
    std::string hostName, userName;
    TRider* r1 = form.workoutRun.rider1;
    TRider* r2 = form.workoutRun.rider2;
    if (race) {
        hostName = userName = "0";
    } else if (checked(form, "cbConnectionsRider1") && r1) {
        hostName = !r1->email.empty() ? r1->email : !form.settingsHelp.toolEmailAddress.empty() ? form.settingsHelp.toolEmailAddress : r1->name;
        userName = r1->name;
    } else if (checked(form, "cbConnectionsRider2") && r2) {
        // For rider 2 the host name is its email, else its name.
        hostName = !r2->email.empty() ? r2->email : r2->name;
        userName = r2->name;
    }
    const std::string startText = core::formatDateTime(form.myFormatSettings.shortDateFormat + " " +
                                                           form.myFormatSettings.longTimeFormat,
                                                       sessionTmpDt, form.myFormatSettings);
    std::vector<std::string> lines = {"sessionCode=" + qcode, "isHost=true", "startTime=" + startText,
                                      "computerName=" + TStringUtils::getComputerName()};
    // An empty host name is left out, except in a race, where "0" is sent.
    if (!hostName.empty() || race) lines.push_back("hostName=" + hostName);
    // A room for the session's video chat when the invitation asks for one.
    std::string room, moderatorCode;
    TFInvite* invite = mainform::invite::existingInviteForm(form);
    // The room needs an answer of exactly two entries, room and moderator code; anything else
    // reports the error, showing the single entry if there is one, and nothing is inserted.
    if (invite && invite->cbInviteWithVideoChat && invite->cbInviteWithVideoChat->isChecked()) {
        TExercise* exercise = form.workoutLibrary.exercise.get();
        const std::vector<std::string> answer =
            createVideoChatRoom(form, sessionTmpDt, qcode, exercise ? exercise->name : std::string(),
                                sessionTmpInvitor, exercise ? exercise->getDuration() : 0);
        if (answer.size() != 2) {
            invite->messageStr = translation::get(2354, "Error creating the video-chat") +
                                 (answer.size() == 1 ? " (" + answer[0] + ")" : std::string());
            mlog::info(invite->messageStr);
            displayGroupSessionError(invite->messageStr);
            return;
        }
        room = answer[0];
        moderatorCode = answer[1];
    }
    // Unlike zuluNow, this stamp has no clock offset.
    const std::string zulu = TStringUtils::getZuluTime(core::Clock::now(), true);
    for (const std::string& l : std::vector<std::string>{"userName=" + userName, "userInfo=", "userStatus=0",
                                                         "currentTimeStampZulu=" + zulu, "currentDuration=0",
                                                         "sessionStatus=0", "distance=-1", "distanceTime=0",
                                                         "videoChat=" + room, "videoChatModeratorCode=" + moderatorCode})
        lines.push_back(l);
    helper().curSessionTable = S::CREATE_GROUP_SESSION_INSERT;
    std::string joined;
    // Log line of values only: "sessionCode=qabcd" contributes "qabcd".
    for (const std::string& l : lines) joined += (joined.empty() ? "" : "|") + l.substr(l.find('=') + 1);
    mlog::info("GroupSessionEntity (" + std::to_string(sessionTable().MetaData.size()) + "): " + joined);
    // The answer arrives in csSessionTableInsert under CREATE_GROUP_SESSION_INSERT.
    sessionTable().Insert(lines);
    mlog::info("createGroupSessionX_Step2: finished");
}

// Makes a new code and asks the exercises table whether it is free; the answer goes to that
// table's handler under CHECK_UNIQUE_QCODE. When the request cannot start, the hourglass is
// hidden.
void GroupSessions::btExercisesCreateGroupSessionClick() {
    form.showHourglass();
    qcode = newGroupCode();
    mlog::info("Check for free qcode first: " + qcode);
    CloudStorePart& cloud = cloudStore(form.contentCloud);
    TMyCloudHelper& h = helper();
    h.curZivoderDSTable = TCSZivoderDSTable::CHECK_UNIQUE_QCODE;
    h.setQCodeFilter(qcode);
    const bool ok = h.requestCycle(*cloud.csZivoderDS, h.connectedZivoderDS, "cloudExercises",
                                   [&cloud, &h] { cloud.csZivoderDS->Query(h.csZivoderDSFilter, {}); });
    if (!ok) {
        mlog::info("Can´t connect to cloudExercises database");
        form.hideHourglass();
    }
}

void GroupSessions::showGroupSessionInvite() {
    mlog::info("Activate tab");
    // The workouts page becomes the tab to return to.
    form.lastActiveTab = form.pWorkouts;
    form.hideHourglass();
    mainform::invite::showInvitePanel(form, qcode);
}

void GroupSessions::displayGroupSessionError(const std::string& text) {
    // Race codes report to the event form, others to the invite display.
    if (qcode.rfind("RACE-", 0) == 0)
        raceCreateError(text);
    else
        mainform::invite::displayGroupSessionError(form, text, sessionTmpdisplayProgress);
}

// ---- Session-table answers

void GroupSessions::csSessionTableConnected(Sender& sender) {
    mlog::info("Connected csSessionTable: done");
    TMyCloudHelper& h = helper();
    h.connectedZivoderSession = true;
    sender.Table = "cloudGroupSession";
    // A negative table ID means the table is not available: an error is shown and no metadata is
    // asked for.
    if (sender.TableId() < 0) {
        mlog::info("Can´t connect to session database");
        form.showInfo(translation::get(2753, "Can´t connect to session database."), mtError);
        return;
    }
    sender.GetMetaData();
}

// The metadata answer continues whichever chain set curSessionTable; other states only log.
void GroupSessions::csSessionTableGetMetaData(Sender&, const Result& result) {
    TMyCloudHelper& h = helper();
    if (h.curSessionTable == S::CREATE_GROUP_SESSION) {
        if (result.success) {
            mlog::info("MetaData for csSessionTable");
            createGroupSessionX_Step1();
        } else {
            mlog::info("Can´t get MetaData for CREATE_GROUP_SESSION: " + result.resultString);
            databaseMessage(result);
            displayGroupSessionError(result.resultString);
        }
    } else if (h.curSessionTable == S::PREPARE_GROUP_SESSION_QUERY) {
        if (result.success) {
            mlog::info("MetaData for csSessionTable");
            prepareGroupSessionX_Query();
        } else {
            mlog::info("Can´t connect to Pedalzon-Cloud: breaks prepareGroupSession");
            form.showInfo(translation::get(2068, "Can´t connect to Pedalzon-Cloud"), mtError);
        }
    } else {
        mlog::info("MetaData for csSessionTable");
    }
}

// For worker states the failure is counted and the pending wait is released with both flags set
// and no success, so process stops waiting at once instead of at the bound.
void GroupSessions::csSessionTableFailed(Sender&, const Result& result) {
    TMyCloudHelper& h = helper();
    mlog::info("csSessionTableRequestTestTokensResult not successful: " + result.resultString);
    switch (h.curSessionTable) {
    case S::CREATE_GROUP_SESSION:
        displayGroupSessionError(
            translation::get(2753, "Can´t connect to session database") + ": " + result.resultString);
        break;
    case S::PREPARE_GROUP_SESSION_QUERY:
        mlog::info("Can´t connect to Pedalzon-Cloud");
        form.showInfo(translation::get(2068, "Can´t connect to Pedalzon-Cloud"), mtError);
        mlog::info("exit: prepareGroupSession");
        break;
    case S::GROUP_SESSION_UPDATE_RIDER:
    case S::GROUP_SESSION_QUERY_STATE:
        h.curSessionTable = S::GROUP_SESSION_QUERY_STATE_ERROR;
        countWorkerFailure("Can´t connect to Pedalzon-Cloud (");
        if (pendingCycle) {
            std::lock_guard lock(pendingCycle->mutex);
            pendingCycle->updatesDone = pendingCycle->queryDone = true;
            pendingCycle->querySucceeded = false;
            pendingCycle->cv.notify_all();
        }
        break;
    default:
        break;
    }
}

// Counts worker failures; a successful query or update resets the count. A message box appears
// only above 8 failures and at least 360 s after the last one shown, e.g. the 9th failure shows it
// if six minutes have passed.
void GroupSessions::countWorkerFailure(const std::string& line) {
    TMyCloudHelper& h = helper();
    ++h.groupSessionQueryStateErrors;
    // Lines with this prefix get the count and a closing bracket appended.
    if (line.rfind("Can´t connect to Pedalzon-Cloud (", 0) == 0)
        mlog::info(line + std::to_string(h.groupSessionQueryStateErrors) + ")");
    else
        mlog::info(line);
    const TDateTime now = core::Clock::now();
    if (h.groupSessionQueryStateErrors > 8 && (now - h.groupSessionQueryStateLastErrorInfo) * core::kSecsPerDay >= 360.0) {
        h.groupSessionQueryStateLastErrorInfo = now;
        form.showInfo(translation::get(2753, "Can´t connect to session database"), mtError);
    }
}

void GroupSessions::csSessionTableQuery(Sender& sender, const Result& result) {
    TMyCloudHelper& h = helper();
    switch (h.curSessionTable) {
    case S::PREPARE_GROUP_SESSION_QUERY:
        if (!result.success) {
            mlog::info("Can´t connect to Pedalzon-Cloud: breaks prepareGroupSession");
            databaseMessage(result);
            return;
        }
        mlog::info("Query csSessionTable: done");
        // The rows are kept for Step1 and Step2; none means no session of that code, and the join
        // stops here.
        joinRows = sender.Entities;
        if (joinRows.empty()) {
            mlog::info("Group Session-Database not found");
            return;
        }
        prepareGroupSessionX_Step1();
        return;
    case S::CREATE_GROUP_SESSION_QUERY: {
        if (!result.success) {
            mlog::info("Can´t query for CREATE_GROUP_SESSION_QUERY: " + result.resultString);
            databaseMessage(result);
            return;
        }
        mlog::info("Query csSessionTable: done");
        // Race create: member rows are reset first and host rows deleted after; with no members,
        // host rows are deleted directly; with neither, Step2 runs.
        std::vector<std::string> members, hosts;
        for (const oc::CloudRow& r : sender.Entities)
            (isTrueText(r.value("isHost")) ? hosts : members).push_back(std::to_string(r.id));
        auto joinIds = [](const std::vector<std::string>& ids) {
            std::string s;
            for (const auto& i : ids) s += (s.empty() ? "" : ",") + i;
            return s;
        };
        if (!members.empty()) {
            mlog::info("Query csSessionTable: reset " + std::to_string(members.size()) + " participants entries (" +
                       joinIds(members) + ")");
            h.curSessionTable = S::CREATE_GROUP_SESSION_UPDATE;
            // The update answer arrives in csSessionTableDelete, which then looks for host rows to
            // delete.
            h.dbUpdateAllCS(sender, members,
                            {"sessionStatus=0", "userInfo=", "currentDuration=0", "distance=-1", "distanceTime=0"});
        } else if (!hosts.empty()) {
            mlog::info("Query csSessionTable: delete " + std::to_string(hosts.size()) + " organizer entries (" +
                       joinIds(hosts) + ")");
            h.curSessionTable = S::CREATE_GROUP_SESSION_DELETE;
            h.dbDeleteAllCS(sender, hosts);
        } else {
            mlog::info("Session: Nothing found to delete/update");
            createGroupSessionX_Step2();
        }
        return;
    }
    case S::GROUP_SESSION_QUERY_STATE: {
        // Success clears the failure count; either way the pending wait gets its answer and, on
        // success, the rows.
        if (result.success) {
            h.groupSessionQueryStateErrors = 0;
            h.curSessionTable = S::GROUP_SESSION_QUERY_STATE_DONE;
        } else {
            countWorkerFailure("Can´t connect to Pedalzon-Cloud (");
            h.curSessionTable = S::GROUP_SESSION_QUERY_STATE_ERROR;
        }
        if (pendingCycle) {
            std::lock_guard lock(pendingCycle->mutex);
            pendingCycle->queryDone = true;
            pendingCycle->querySucceeded = result.success;
            if (result.success) pendingCycle->rows = sender.Entities;
            pendingCycle->cv.notify_all();
        }
        return;
    }
    default:
        return;
    }
}

// Insert answers of create (the host row) and of join Step3 (rider rows).
void GroupSessions::csSessionTableInsert(Sender& sender, const Result& result) {
    TMyCloudHelper& h = helper();
    if (result.success) mlog::info("Insert csSessionTable: done");
    const S state = h.curSessionTable;
    if (state == S::CREATE_GROUP_SESSION_INSERT) {
        if (!result.success) {
            mlog::info("Can´t create new group-session-entry in Pedalzon-Cloud (group-session): " + result.resultString);
            displayGroupSessionError(result.resultString);
            return;
        }
        // Race sessions report to the race instead of sending invitations.
        if (qcode.rfind("RACE-", 0) == 0) {
            mlog::info("create Event-GroupSession: finished");
            raceSessionCreated();
            return;
        }
        const std::string done = translation::get(2075, "Created Group-Session") + " (" +
                                 TStringUtils::getDiffInSecs(sessionRqBeginTime, core::Clock::now()) + ")";
        mlog::info(done);
        if (sessionTmpdisplayProgress) {
            if (form.myDownloadAllHandler) form.myDownloadAllHandler->setToMaxValue();
            if (form.myDownloadStepHandler) form.myDownloadStepHandler->setToMaxValue();
            cloudStore(form.contentCloud).setDownloadStep(100, done);
            form.planDownloads.enabledDownloadButtons(true);
        }
        // Invitations go out once the host row exists.
        if (TFInvite* invite = mainform::invite::existingInviteForm(form)) invite->processInvitationMails();
        return;
    }
    if (state == S::PREPARE_GROUP_SESSION_STEP3_1 || state == S::PREPARE_GROUP_SESSION_STEP3_2) {
        const bool one = state == S::PREPARE_GROUP_SESSION_STEP3_1;
        TGroupSessionInfo& gs = *form.gs;
        {
            std::lock_guard lock(gs.mutex);
            auto& record = one ? gs.groupSessionRider1Entity : gs.groupSessionRider2Entity;
            // A failed insert leaves the rider without a record; Step3 still moves on, because the
            // rider was marked found.
            if (result.success) {
                record = TGroupSessionEntity::create(sender.InsertedRow, form.myFormatSettings);
                mlog::info(std::string(one ? "groupSessionRider1 (new): " : "groupSessionRider2 (new): ") +
                           std::to_string(sender.InsertedRow.id));
            } else {
                record.reset();
                mlog::info(std::string("prepare Group-Session: Can´t inserte Rider-") + (one ? "1" : "2") +
                           "-Entity for groupSession");
            }
        }
        prepareGroupSessionX_Step3();
    }
}

// Handles the answers of delete, delete-all, update and update-all alike (see bind), routed by
// curSessionTable.
void GroupSessions::csSessionTableDelete(Sender& sender, const Result& result) {
    TMyCloudHelper& h = helper();
    switch (h.curSessionTable) {
    case S::CREATE_GROUP_SESSION_UPDATE: {
        if (!result.success) {
            mlog::info("Can´t update CREATE_GROUP_SESSION_QUERY_UPDATE: " + result.resultString);
            databaseMessage(result);
            return;
        }
        mlog::info("Update createGroupSessionUpdate: done");
        // Host rows come from the sender's entities; with none, Step2 runs at once.
        std::vector<std::string> hosts;
        for (const oc::CloudRow& r : sender.Entities)
            if (isTrueText(r.value("isHost"))) hosts.push_back(std::to_string(r.id));
        if (hosts.empty()) {
            createGroupSessionX_Step2();
            return;
        }
        h.curSessionTable = S::CREATE_GROUP_SESSION_DELETE;
        h.dbDeleteAllCS(sender, hosts);
        return;
    }
    case S::CREATE_GROUP_SESSION_DELETE:
        if (!result.success) {
            mlog::info("Can´t update CREATE_GROUP_SESSION_QUERY_DELETE: " + result.resultString);
            databaseMessage(result);
            return;
        }
        mlog::info("Delete createGroupSessionDelete: done");
        createGroupSessionX_Step2();
        return;
    // Failures are shown, but the chain goes on with the next entry or Step2.
    case S::PREPARE_GROUP_SESSION_STEP1:
        if (result.success) mlog::info("Update/DeleteAll csSessionTable: done");
        else {
            mlog::info("Can´t update one entry for prepareGroupSession (Step 1): " + result.resultString);
            databaseMessage(result);
        }
        if (sessionUpdateList.empty()) prepareGroupSessionX_Step2();
        else dbSessionUpdateEntry(0);
        return;
    case S::PREPARE_GROUP_SESSION_STEP2:
        if (result.success) mlog::info("Update/DeleteAll csSessionTable: done");
        else {
            mlog::info("Can´t update one entry for prepareGroupSession (Step 2): " + result.resultString);
            databaseMessage(result);
        }
        if (!sessionUpdateList.empty()) dbSessionUpdateEntry(0);
        else if (sessionHostQuestion)
            form.showQuestion(translation::get(3054, "Are you the host of the group-workout?"), 47, 47);
        else prepareGroupSessionX_Step3();
        return;
    // Worker updates are sent one per answer; once the list is empty the pending wait's
    // updatesDone is set. A failed update still lets the chain continue.
    case S::GROUP_SESSION_UPDATE_RIDER:
        if (result.success) h.groupSessionQueryStateErrors = 0;
        else {
            countWorkerFailure("Can´t update group session Rider-Infos: " + result.resultString);
            h.curSessionTable = S::GROUP_SESSION_QUERY_STATE_ERROR;
        }
        if (!sessionUpdateList.empty()) dbSessionUpdateEntry(0);
        else if (pendingCycle) {
            std::lock_guard lock(pendingCycle->mutex);
            pendingCycle->updatesDone = true;
            pendingCycle->cv.notify_all();
        }
        return;
    case S::GROUP_SESSION_UPDATE_WORKOUT:
        if (result.success) mlog::info("Updated group session Workout-Infos");
        else {
            mlog::info("Can´t update group session Workout-Infos: " + result.resultString);
            databaseMessage(result);
        }
        return;
    case S::GROUP_SESSION_DELETE_OLD:
        if (result.success) mlog::info("Deleted old entry for group session.isHost=false");
        else {
            mlog::info("Can´t delete old group session entry: " + result.resultString);
            databaseMessage(result);
        }
        return;
    // Host takeover updates; further entries are sent one per answer.
    case S::GROUP_SESSION_UPDATE_HOST:
        if (result.success) mlog::info("GROUP_SESSION_UPDATE_HOST: done");
        else {
            mlog::info("GROUP_SESSION_UPDATE_HOST: error " + result.resultString);
            databaseMessage(result);
        }
        if (!sessionUpdateList.empty()) {
            mlog::info("GROUP_SESSION_UPDATE_HOST: request");
            dbSessionUpdateEntry(0);
        }
        return;
    default:
        return;
    }
}

// Sends one entry and removes it from the list first, so each answer sends what remains from index
// 0. curSessionTable takes the entry's type, which picks the case its answer reaches; an
// out-of-range index sends nothing.
void GroupSessions::dbSessionUpdateEntry(int index) {
    if (sessionUpdateList.empty() || index < 0 || static_cast<std::size_t>(index) >= sessionUpdateList.size()) return;
    TUpdateEntry entry = std::move(sessionUpdateList[static_cast<std::size_t>(index)]);
    sessionUpdateList.erase(sessionUpdateList.begin() + index);
    TMyCloudHelper& h = helper();
    h.curSessionTable = entry.sessionEntryType;
    h.dbUpdateCS(sessionTable(), entry.id, entry.valueList);
}

// ---- Binding

namespace {

// One GroupSessions per window, created by of and removed by release.
std::mutex registryMutex;
std::map<const TPedalzonF*, std::shared_ptr<GroupSessions>>& registry() {
    static std::map<const TPedalzonF*, std::shared_ptr<GroupSessions>> forms;
    return forms;
}

}  // namespace

GroupSessions& of(TPedalzonF& form) {
    std::lock_guard lock(registryMutex);
    auto& slot = registry()[&form];
    // Created on first use.
    if (!slot) slot = std::make_shared<GroupSessions>(form);
    return *slot;
}

// The entry is removed under the mutex, but the object is destroyed after the mutex is released,
// so its destructor's worker join does not hold the registry.
void release(TPedalzonF& form) {
    std::shared_ptr<GroupSessions> gone;
    {
        std::lock_guard lock(registryMutex);
        auto it = registry().find(&form);
        if (it == registry().end()) return;
        gone = std::move(it->second);
        registry().erase(it);
    }
    gone.reset();
}



// Wires the window's hooks, the race hooks, the cloud store and the session table's handlers to
// this window's GroupSessions. The lambdas hold g by reference; it lives in the registry until
// release.
void bind(TPedalzonF& form) {
    GroupSessions& g = of(form);
    GroupRemote& gr = form.groupRemote;
    gr.prepareGroupSessionX = [&g](bool check) { g.prepareGroupSessionX(check); };
    gr.updateGroupSessionHostEntry = [&g] { g.updateGroupSessionHostEntry(); };
    gr.reportExerciseFinished = [&g](double host, double member) { g.reportExerciseFinished(host, member); };
    // An existing displayRaceLanes is kept.
    if (!gr.displayRaceLanes) gr.displayRaceLanes = [&g] { g.paintGroupGrid(); };
    form.workoutRun.startGroupSessionThread = [&g] { g.startGroupSessionThread(); };
    form.contentCloud.dbSessionUpdateEntry = [&g](int index) { g.dbSessionUpdateEntry(index); };

    // A race is a group session: the race view reads the worker's rows.
    if (RaceEvents* race = raceEventsOf(form)) {
        // A race sets qcode to its code and creates a session at once, without progress, as
        // Race-Organizer.
        race->createGroupSessionX = [&g](const std::string& code) {
            g.qcode = code;
            g.createGroupSessionX(core::Clock::now(), false, false, "Race-Organizer");
        };
        // Race rows are converted from the worker's grid rows; without session info there are
        // none.
        race->raceGridRows = [&form] {
            std::vector<RaceGridRow> rows;
            if (!form.gs) return rows;
            for (const TGroupGridRow& row : form.gs->gridRows()) {
                RaceGridRow& out = rows.emplace_back();
                out.userStatus = row.userStatus;
                for (const TRiderGridCell& c : row.cells) out.cells.push_back({c.textX, c.color, double(c.value), double(c.value2)});
            }
            return rows;
        };
        race->displayPlainLanes = [&g] { g.paintGroupGrid(); };
        race->endGroupSession = [&form] { form.groupRemote.setGroupSession(false, form.groupRemote.isGroupSessionHost); };
        race->hostStopped = [&form] {
            // True for a non-host once the host's session status is 5.
            return form.gs && !form.groupRemote.isGroupSessionHost && form.gs->hostSessionStatus() == 5;
        };
        // After the race session is stored, the event's next run ID is written and its buttons are
        // re-enabled.
        g.raceSessionCreated = [race] {
            if (TEventF* f = race->eventForm.get()) {
                race->cloud().writeNextRunID(f->eventID, f->myRunID);
                for (ui::Control* c : {static_cast<ui::Control*>(f->btEventOpen), static_cast<ui::Control*>(f->btEventBack),
                                       static_cast<ui::Control*>(f->btEventReload)})
                    if (c) c->enabled = true;
            }
        };
        g.raceCreateError = [race](const std::string& text) {
            if (race->eventForm) race->eventForm->displayCreateSessionError(text);
        };
    }
    CloudStorePart& cloud = cloudStore(form.contentCloud);
    cloud.showGroupSessionInvite = [&g] { g.showGroupSessionInvite(); };
    // The invitation's share, once stored, creates the session.
    sharedWorkouts(form).createGroupSessionX = [&g](TDateTime when, bool video, bool progress,
                                                    const std::string& inviter) {
        g.createGroupSessionX(when, video, progress, inviter);
    };
    cloud.displayGroupSessionError = [&g](const std::string& text) { g.displayGroupSessionError(text); };
    // A click handler already present is kept.
    for (const char* name : {"btEditorGroupSession", "iEditorGroupSession"})
        if (ui::Control* c = form.findChild(name); c && !c->onClick)
            c->onClick = [&g](ui::Control*) { g.btExercisesCreateGroupSessionClick(); };
    // Also stores the code as qcode for the create chain.
    cloud.nextGroupSessionCode = [&g] {
        g.qcode = GroupSessions::newGroupCode();
        return g.qcode;
    };
    Sender& s = *cloud.csSessionTable;
    s.OnAccessDenied = [](Sender&, const Result& r) { mlog::info("csSessionTables accessDenied: " + r.resultString); };
    s.OnRequestTestTokensResult = [&g](Sender& x, const Result& r) { g.csSessionTableFailed(x, r); };
    s.OnConnected = [&g](Sender& x) { g.csSessionTableConnected(x); };
    s.OnGetMetaData = [&g](Sender& x, const Result& r) { g.csSessionTableGetMetaData(x, r); };
    s.OnInsert = [&g](Sender& x, const Result& r) { g.csSessionTableInsert(x, r); };
    s.OnQuery = [&g](Sender& x, const Result& r) { g.csSessionTableQuery(x, r); };
    s.OnDelete = [&g](Sender& x, const Result& r) { g.csSessionTableDelete(x, r); };
    // All four answers share csSessionTableDelete, which chooses by curSessionTable.
    s.OnDeleteAll = s.OnDelete;
    s.OnUpdate = s.OnDelete;
    s.OnUpdateAll = s.OnDelete;

    // 46: join the group or ride alone.
    form.registerAnswer({46}, mainform::Answer::Yes, [&g](ui::Control*, int) { g.prepareGroupSessionX(true); });
    // No: if the grid is showing, it and its controls are hidden and the player list is folded.
    form.registerAnswer({46}, mainform::Answer::No, [&form](ui::Control*, int) {
        ui::Control* grid = form.findChild("sgGroupSession");
        if (!grid || !grid->visible) return;
        for (const char* name : {"sgGroupSession", "cbGroupSessionDisplay", "rGroupSessionTime"})
            if (ui::Control* c = form.findChild(name)) c->visible = false;
        if (form.media.btPlayerOpenListFoldClick) form.media.btPlayerOpenListFoldClick(nullptr);
    });
    // 47: the host question.
    form.registerAnswer({47}, mainform::Answer::Yes, [&g](ui::Control*, int) {
        // Yes: this computer claims the host row, then joins without asking again.
        g.updateGroupSessionHostEntry();
        g.prepareGroupSessionX(false);
    });
    form.registerAnswer({47}, mainform::Answer::No, [&g](ui::Control*, int) { g.prepareGroupSessionX(false); });
    // 112: take the host role.
    form.registerAnswer({112}, mainform::Answer::Yes, [&g](ui::Control*, int) { g.takeHostControl(); });
    // The session clock shows the clock offset once clicked.
    if (auto* clock = form.findChildAs<ui::TextControl>("lGroupSessionTime"))
        clock->onClick = [&form, clock](ui::Control*) {
            // Clicking the clock enlarges its font and turns on the sync-time display.
            clock->textSettings.font.size = 12;
            form.displaySyncTime = true;
        };
    if (auto* box = form.findChildAs<ui::ComboBox>("cbGroupSessionDisplay"))
        box->onChange = [&g](ui::Control*) { g.cbGroupSessionDisplayChange(); };
    bindGroupGrid(form);
}

}  // namespace groupsession
