/*
 * Builds and tears down the main window. The constructor loads the form file and binds the named
 * top-level areas. It then lets each part bind its controls, attaches remote control, crash
 * resume, group sessions, the question panel and workout import, and wires the window events to
 * member handlers. After the pages, display handlers and start page are bound, FormCreate runs
 * last. The destructor stops background threads, releases group sessions and downloads, runs
 * FormDestroy and clears the event handlers.
 */
#include "mainform/shell/PedalzonF.h"
#include "mainform/cloud/ContentDownloads.h"
#include "mainform/history/CrashResume.h"
#include "mainform/history/RideStorage.h"
#include "mainform/remote/RemoteControl.h"

#include <initializer_list>

#include "core/MyLog.h"
#include "core/PerformanceInfo.h"
#include "mainform/questions/DialogueInternal.h"
#include "mainform/shell/PedalzonBleForm.h"
#include "mainform/shell/Resources.h"
#include "mainform/shell/ToolTimer.h"
#include "model/Rider.h"
#include "model/RiderGrid.h"
#include "model/UpdateLists.h"
#include "online/GroupSessionInfo.h"
#include "ride/TrainingUpload.h"
#include "sensors/AntPlusConnector.h"
#include "sensors/Device.h"
#include "mainform/shell/StartPage.h"
#include "mainform/remote/GroupSessions.h"
#include "ui/App.h"
#include "ui/FormLoader.h"

// Delegates to the file constructor with the form file for this class.
TPedalzonF::TPedalzonF() : TPedalzonF(mainform::formFile("PedalzonF")) {}

TPedalzonF::TPedalzonF(const std::string& formFile) : ui::Form("TPedalzonF") {
    ui::FormLoader::loadInto(*this, formFile);
    // Keeps a copy of the caption that the loaded form file set.
    captionCopy_ = caption;
    // Each chained call sets the member to the child control of that name.
    ui::Binder (*this)(layout, "layout")(pMenu, "pMenu")(pWizard, "pWizard")(TabControl, "TabControl")(
        pWorkouts, "pWorkouts")(tiDownload, "tiDownload")(pDebug, "pDebug")(pExercise, "pExercise")(
        pQuestion, "pQuestion")(rBackground, "rBackground");
    // The parts bind in this order. The ride history storage binds right after all of them.
    for (mainform::FormPart* part : std::initializer_list<mainform::FormPart*>{
             &workoutRun, &sensorIntake, &rideDisplay, &connections, &workoutLibrary, &rideHistory, &media,
             &uploads, &planDownloads, &contentCloud, &groupRemote, &zones, &settingsHelp, &workoutEditor}) {
        part->bindControls();
    }
    rideHistory.storage->bindControls();
    mainform::remote::attachRemoteControl(*this);
    // ---- Crash resume
    CrashResume::bind(*this);
    groupsession::bind(*this);
    mainform::dialogue::setUpQuestionPanel(*this);
    // ---- Workout import (binds answer rows too: after the question panel)
    workoutImport.bindControls();
    // These handlers capture this, which is why the destructor clears them.
    onResize = [this](ui::Control*) { FormResize(); };
    onActivate = [this](ui::Control*) { FormActivate(); };
    onKeyUp = [this](ui::Control* sender, std::uint16_t& key, char32_t& keyChar, ui::ShiftState shift) {
        FormKeyUp(sender, key, keyChar, shift);
    };
    onMouseWheel = [this](ui::Control* sender, ui::ShiftState shift, int delta, bool& handled) {
        FormMouseWheel(sender, shift, delta, handled);
    };
    if (ui::Control* memo = findChild("mMediaInfo"))
        memo->onApplyStyleLookup = [this](ui::Control* sender) { mMediaInfoApplyStyleLookup(sender); };
    // Both next-info boxes share one click handler; a box that is not found is skipped.
    for (const char* box : {"mNextInfo", "mNextInfoT"}) {
        if (ui::Control* c = findChild(box)) c->onClick = [this](ui::Control* sender) { mNextInfoClick(sender); };
    }
    onCloseQuery = [this](ui::Control* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    onClose = [this](ui::Control* sender, ui::CloseAction& action) {
        FormClose(sender, action);
        // Closing the main window ends the program.
        action = ui::CloseAction::Free;
        mlog::info("Main window closed");
        // Hidden first: ending the loop closes the windows still shown, and this one is done.
        hide();
        // Ends the application loop after the window has logged and hidden itself.
        ui::App::instance().terminate();
    };
    bindPages();
    bindDisplayHandlers();
    mainform::startpage::bindStartPage(*this);
    FormCreate();
}

TPedalzonF::~TPedalzonF() {
    // The sensor intake's binding thread is joined and the workout-of-the-day threads are stopped
    // before the releases and FormDestroy.
    sensorIntake.joinBindingThread();
    contentCloud.stopWorkoutOfTheDayThreads();
    groupsession::release(*this);
    ContentDownloads::release(*this);
    FormDestroy();
    // The base class raises its events after this part is gone.
    onResize = nullptr;
    onActivate = nullptr;
    onKeyUp = nullptr;
    onMouseWheel = nullptr;
    onCloseQuery = nullptr;
    onClose = nullptr;
}

