// The controls of play, pause, stop and laps with their events, and the answers to the
// questions the start and the stop ask.

#include "core/MyLog.h"
#include "mainform/remote/GroupSessions.h"
#include "mainform/settings/SettingsHelp.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "online/GroupSessionInfo.h"
#include "sensors/BluetoothLEPower.h"

// A function-local static: the list is built on the first call and the same reference is returned
// on every later call. It holds control names only, so it stays valid however the controls
// themselves come and go.
const std::vector<const char*>& WorkoutRun::lockedWhileRiding() {
    static const std::vector<const char*> names = {
        "iWizardRider1Check",       "iWizardRider2Check",       "btWizardCreateNewRider1",
        "btWizardCreateNewRider2",  "cbConnectionsRider1",      "cbConnectionsRider2",
        "cbConnectionsTrainer1",    "cbConnectionsTrainer2",    "cbConnectionsPower1",
        "cbConnectionsPower2",      "eConnectionsTrainer1",     "eConnectionsTrainer2",
        "eConnectionsPower1",       "eConnectionsPower2",       "btConnectionsTrainer1Remove",
        "btConnectionsTrainer2Remove", "btConnectionsPower1Remove", "btConnectionsPower2Remove",
        "btConnectionsDeleteRider", "btConnectionsNewRider",    "cbRSRider1",
        "cbRSRider2",               "cbRSTrainer1",             "cbRSTrainer2",
        "cbRSPower1",               "cbRSPower2",               "btExerciseNew",
        "btLegClear",               "iEditorW1",                "iEditorW2",
        "iEditorW3",                "btSEFTP2Watt"};
    return names;
}

void WorkoutRun::bindRunControls() {
    // Controls are looked up by name per rider, with r = 0 giving the suffix "1" (for example
    // "btRider1Play") and r = 1 giving "2". A name that is not found leaves its slot null, and
    // every handler below is attached only when its control exists.
    for (int r = 0; r < 2; ++r) {
        const std::string n = std::to_string(r + 1);
        c.btRiderPlay[r] = control<ui::TextControl>("btRider" + n + "Play");
        c.btRiderPause[r] = control<ui::Image>("btRider" + n + "Pause");
        c.pRider[r] = control<ui::Control>("pRider" + n);
        c.rRider[r] = control<ui::Control>("rRider" + n);
        c.btLap[r] = control<ui::Control>("btLap" + n);
        c.iWizardRiderCheck[r] = control<ui::CheckBox>("iWizardRider" + n + "Check");
        // The play caption starts as "||". The pause image's hover handlers in Captions.cpp show
        // the pause look for any caption other than ">>", so this start value gives the pause
        // look.
        if (c.btRiderPlay[r]) c.btRiderPlay[r]->setText("||");
    }
    c.btTrainingLap = control<ui::Control>("btTrainingLap");
    c.pPlay = control<ui::Control>("pPlay");
    c.rCountdown = control<ui::Control>("rCountdown");
    c.lCountdown = control<ui::TextControl>("lCountdown");
    // The five next-info labels fill c.lNextInfo[0..4] in this fixed order.
    const char* nextInfo[5] = {"lNextInfo", "lNextLegInfo", "lNextLegType", "lNextWattType", "lNextWattLeg"};
    for (int k = 0; k < 5; ++k) c.lNextInfo[k] = control<ui::TextControl>(nextInfo[k]);
    c.cbPlayDynamicVideoSpeed = control<ui::Control>("cbPlayDynamicVideoSpeed");
    c.cbConfigAskForStop = control<ui::CheckBox>("cbConfigAskForStop");
    c.sgGroupSession = control<ui::Control>("sgGroupSession");
    c.btPlayerPlay = control<ui::Control>("btPlayerPlay");
    c.btPlayerPause = control<ui::Control>("btPlayerPause");
    c.ImageControl = control<ui::Control>("ImageControl");

    // Run buttons and the rectangles around them.
    if (c.btPlay) c.btPlay->onClick = [this](ui::Control* sender) { btPlayClick(sender); };
    // Each rectangle forwards to the same handler as its button and passes the button as sender,
    // so the handler sees the same sender whichever of the two was clicked.
    if (c.rPlay) c.rPlay->onClick = [this](ui::Control*) { btPlayClick(c.btPlay); };
    if (c.btPause) c.btPause->onClick = [this](ui::Control* sender) { btPauseClick(sender); };
    if (c.rPause) c.rPause->onClick = [this](ui::Control*) { btPauseClick(c.btPause); };
    if (c.btStop) c.btStop->onClick = [this](ui::Control* sender) { btStopClick(sender); };
    if (c.rStop) c.rStop->onClick = [this](ui::Control*) { btStopClick(c.btStop); };
    // Image names a button shows on mouse down, enter, leave and up. leaveOnlyEnabled keeps a
    // disabled button's image when the mouse leaves.
    struct Looks {
        ui::Image* image;
        const char* down;
        const char* enter;
        const char* leave;
        const char* up;
        bool leaveOnlyEnabled;
    };
    // Pause returns to "PauseRound" on mouse up. Stop has no mouse-up image, and its leave image
    // is applied only while it is enabled, so the "StopD" set by the 48 No answer is not
    // overwritten on leave.
    for (const Looks& l : {Looks{c.btPause, "PauseRoundF", "PauseRoundH", "PauseRound", "PauseRound", false},
                           Looks{c.btStop, "StopF", "StopH", "StopA", nullptr, true}}) {
        ui::Image* image = l.image;
        if (!image) continue;
        // The names are copied into strings that each lambda captures by value. A null up name
        // becomes empty, and an empty up name skips the mouse-up handler below.
        const std::string down = l.down, enter = l.enter, leave = l.leave, up = l.up ? l.up : "";
        const bool onlyEnabled = l.leaveOnlyEnabled;
        image->onMouseDown = [this, image, down](ui::Control*, ui::MouseButton, ui::ShiftState, float, float) {
            setImage(image, down);
        };
        image->onMouseEnter = [this, image, enter](ui::Control*) { setImage(image, enter); };
        image->onMouseLeave = [this, image, leave, onlyEnabled](ui::Control*) {
            if (!onlyEnabled || image->enabled) setImage(image, leave);
        };
        if (!up.empty())
            image->onMouseUp = [this, image, up](ui::Control*, ui::MouseButton, ui::ShiftState, float, float) {
                setImage(image, up);
            };
    }
    for (int r = 0; r < 2; ++r) {
        // One click lambda per rider, with r captured by value, serves both the rider's play
        // caption and pause image. Both therefore reach the same rider's play/pause handler.
        auto click = [this, r](ui::Control* sender) {
            if (r == 0)
                btRider1PlayClick(sender);
            else
                btRider2PlayClick(sender);
        };
        if (c.btRiderPlay[r]) c.btRiderPlay[r]->onClick = click;
        if (c.btRiderPause[r]) c.btRiderPause[r]->onClick = click;
        if (c.btLap[r])
            c.btLap[r]->onClick = [this, r](ui::Control* sender) {
                if (r == 0)
                    btLap1Click(sender);
                else
                    btLap2Click(sender);
            };
    }
    if (c.btTrainingLap) c.btTrainingLap->onClick = [this](ui::Control* sender) { btTrainingLapClick(sender); };
    if (c.rExercise) c.rExercise->onClick = [this](ui::Control* sender) { rExerciseClick(sender); };
    // The answers to the run's and the start check's questions are registered once the controls
    // are bound.
    registerRunAnswers();
    registerStartCheckAnswers();
}

void WorkoutRun::registerRunAnswers() {
    using mainform::Answer;
    // 100: the stop question; No (follow-up 0) leaves the run paused.
    form.registerAnswer({100}, Answer::Yes, [this](ui::Control*, int) { stopQuestionAnswer(1); });
    // Yes passes 1 and OK passes 2 to stopQuestionAnswer.
    form.registerAnswer({100}, Answer::OK, [this](ui::Control*, int) { stopQuestionAnswer(2); });
    // 102, 103: no active rider.
    auto activateAndStart = [this](int rider) {
        // rider is 1-based. For example, 103 answered OK gives rider 2, so c.iWizardRiderCheck[1]
        // is ticked and activated. Whether or not that box exists, modalResultGiven is reset to -1
        // and the start runs again without a sender.
        if (ui::CheckBox* box = c.iWizardRiderCheck[rider - 1]) {
            box->setChecked(true);
            form.settingsHelp.btActivateRiderClick(box);
        }
        form.modalResultGiven = -1;
        btPlayClickInner(nullptr);
    };
    // Yes to either question activates rider 1; only question 103 offers OK for rider 2.
    form.registerAnswer({102, 103}, Answer::Yes, [activateAndStart](ui::Control*, int) { activateAndStart(1); });
    form.registerAnswer({103}, Answer::OK, [activateAndStart](ui::Control*, int) { activateAndStart(2); });
    // No starts again without activating any rider.
    form.registerAnswer({102, 103}, Answer::No, [this](ui::Control*, int) {
        form.modalResultGiven = -1;
        btPlayClickInner(nullptr);
    });
    // 24, 25: course durations.
    auto fixed = [this](ui::Control*, int) {
        // Setting 0 selects the slope captions in Captions.cpp, because useOfGPXData >= 0 is their
        // first case. It also keeps auto pause possible, since auto pause only stops when the
        // value is above 0.
        useOfGPXData = 0;
        mlog::info("Use of GPX-Data: 0");
        hideNextLegInfo();
        form.rideDisplay.setDisplayIntervals(form.media.playlistHasVideo().value_or(false));
        form.media.activateImageForSpeedChanges(false);
        if (c.cbPlayDynamicVideoSpeed) c.cbPlayDynamicVideoSpeed->visible = false;
        btPlayClickInner(nullptr);
    };
    auto dynamic = [this](int value) {
        // value is 1 or 2. Any value above 0 switches off auto pause detection and resume.
        useOfGPXData = value;
        form.media.activateImageForSpeedChanges(form.media.useDynamicVideoSpeed);
        // The shuffle button counts as hidden when it is not found or not visible. The
        // dynamic-speed box is shown only when shuffle is hidden, the second playlist has at least
        // one entry (an unknown count counts as 0), displayRight is set and the box exists.
        const bool shuffleHidden = !form.findChild("btPlayShuffle") || !form.findChild("btPlayShuffle")->visible;
        if (shuffleHidden && form.media.playList2Count().value_or(0) > 0 && form.media.displayRight &&
            c.cbPlayDynamicVideoSpeed) {
            c.cbPlayDynamicVideoSpeed->visible = true;
            form.media.updatePlayerControls();
        }
        mlog::info("Use of GPX-Data: " + std::to_string(value));
        form.rideDisplay.setDisplayIntervals(form.media.playlistHasVideo().value_or(false));
        btPlayClickInner(nullptr);
    };
    form.registerAnswer({24, 25}, Answer::Yes, fixed);
    form.registerAnswer({24}, Answer::No, [this, dynamic](ui::Control*, int) {
        const auto p2 = form.sensorIntake.power2BLEDevice.load();
        // 24 No gives 2 when a second power device is present and connected, otherwise 1.
        dynamic(p2 && p2->isConnected() ? 2 : 1);
    });
    form.registerAnswer({25}, Answer::OK, [dynamic](ui::Control*, int) { dynamic(1); });
    form.registerAnswer({25}, Answer::No, [dynamic](ui::Control*, int) { dynamic(2); });
    // 48: the host is ready; the group countdown starts the run.
    form.registerAnswer({48}, Answer::Yes, [this](ui::Control*, int) {
        // The host is told it is ready only when form.gs is set; both log lines are written either
        // way.
        mlog::info("begin: Prepare start for GroupSession");
        if (form.gs) groupsession::of(form).hostReady();
        mlog::info("end: Prepare start for GroupSession");
    });
    form.registerAnswer({48}, Answer::No, [this](ui::Control*, int) {
        // Declining restores the idle look: stop is disabled and shows "StopD", the play button
        // and rectangle show, the pause rectangle hides and both rider play captions are enabled
        // again.
        if (c.btStop) c.btStop->enabled = false;
        if (c.rStop) c.rStop->enabled = false;
        setImage(c.btStop, "StopD");
        setPlayButtons(true);
        if (c.btPlay) c.btPlay->visible = true;
        if (c.rPlay) c.rPlay->visible = true;
        if (c.rPause) c.rPause->visible = false;
        for (ui::TextControl* b : c.btRiderPlay)
            if (b) b->enabled = true;
        mlog::info("enabledPlay (modalFollowUpNo=48)");
    });
}
