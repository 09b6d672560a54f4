// Closing the main window: the close query that may refuse, the close that stores and
// switches the hardware off, and the destruction that stops the threads and frees the
// window's objects; and the keep-awake switch.

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/PerformanceInfo.h"
#include "core/SystemCriticalUtils.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/PedalzonBleForm.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ToolTimer.h"
#include "model/Rider.h"
#include "model/RiderGrid.h"
#include "model/UpdateLists.h"
#include "online/GroupSessionInfo.h"
#include "ride/Training.h"
#include "ride/TrainingUpload.h"
#include "sensors/AntPlusConnector.h"
#include "sensors/BluetoothLEService.h"
#include "sensors/Device.h"
#include "ui/App.h"

// Refuses closing in three cases, checked in order: a running ride of either rider, rides still
// unsaved, or a running download. Each case asks a question and sets canClose to false. Only the
// path that allows closing sets willCloseApp, and on that path the hourglass stays on. Every path
// ends by waiting for device processing.
void TPedalzonF::FormCloseQuery(ui::Control*, bool& canClose) {
    if (infoLogOn()) mlog::info("FormCloseQuery");
    showHourglass();
    // A rider's training is read only while its Set flag is on. The local shared_ptr keeps it
    // alive through the checks below.
    const std::shared_ptr<TTraining> ride1 = workoutRun.trainingRider1Set ? workoutRun.trainingRider1.load() : nullptr;
    const std::shared_ptr<TTraining> ride2 = workoutRun.trainingRider2Set ? workoutRun.trainingRider2.load() : nullptr;
    if ((ride1 && ride1->isStarted) || (ride2 && ride2->isStarted)) {
        // If either running ride has a durationBrutto below 10000, the question gets follow-up 54
        // instead of 53.
        const bool shortRide = (ride1 && ride1->durationBrutto < 10000) || (ride2 && ride2->durationBrutto < 10000);
        const int followUp = shortRide ? 54 : 53;
        showQuestion(translation::get(3061, "Your training is running, should I finished Pedalzon anyway?"), followUp,
                     followUp);
        canClose = false;
        hideHourglass();
    } else if (rideHistory.storage && rideHistory.storage->hasUnsavedRides()) {
        // A ride a store could not write is asked for as a running one.
        showQuestion(translation::get(9810, "Your training is not stored yet, should I finished Pedalzon anyway?"), 53,
                     53);
        canClose = false;
        hideHourglass();
    } else if (contentCloud.inDownloadFiles) {
        showQuestion(translation::get(3136, "There is a download running at the moment. Do you really want to close "
                                            "the app?"),
                     114, 114);
        canClose = false;
        hideHourglass();
    } else {
        canClose = true;
        willCloseApp = true;
    }
    sensorIntake.waitForProcessNewDevice("FormCloseQuery", true);
}

// startClose is set before anything else. When FormActivate never reached its hand-over, only the
// logging runs.
void TPedalzonF::FormClose(ui::Control* sender, ui::CloseAction&) {
    startClose = true;
    if (performanceInfo) mlog::info(performanceInfo->getOutput(myFormatSettings));
    if (infoLogOn()) mlog::info("FormClose");
    if (!finishedFormActivated) return;
    if (ui::Control* setup = findChild("pConnectionsSetup"); setup && setup->visible)
        connections.btConnectionsSetupBackClick(findChild("btConnectionsSetupBack"));
    // Settings and rides are stored before the devices are disconnected. Each hardware shutdown
    // catches its own exceptions, so one failure never skips the later steps.
    settingsHelp.saveOpenSettings(sender);
    rideHistory.storeTrainingsOnExit(true, true, false);
    try {
        connections.disconnectDevices(sender);
    } catch (const std::exception& e) {
        mlog::error(std::string("FormDestroy: error while disconnect devices: ") + e.what());
    }
    if (sensorIntake.bluetoothManager) {
        try {
            sensorIntake.bluetoothManager->disableLE();
        } catch (const std::exception& e) {
            mlog::error(std::string("Ignore exception for bluetoothManager.disableLE: ") + e.what());
        }
    }
    if (antPlusConnector) {
        try {
            antPlusConnector->closeAntPlusConnector();
        } catch (const std::exception& e) {
            mlog::error(std::string("Ignore exception for AntPlusConnector.closeAntPlusConnector: ") + e.what());
        }
    }
    media.writeKnownMediaFiles();
    if (playMicro) media.btMicroClick(sender);
}

void TPedalzonF::FormDestroy() {
    // Runs at most once. It returns at once when activation never finished and neither thread
    // exists.
    if (formDestroyReached) return;
    const bool threads = toolTimer || bluetoothLEService();
    if (!finishedFormActivated && !threads) return;
    if (finishedFormActivated && infoLogOn()) mlog::info("FormDestroy");

    // Stop the periodic work and wait for both threads before anything they reach is freed.
    formDestroyReached = true;
    // Both threads are told to stop before either is waited for.
    if (toolTimer) toolTimer->finished = true;
    // The service is held in a local shared_ptr, so it stays alive through terminate.
    const std::shared_ptr<TBluetoothLEService> service = bluetoothLEService();
    if (service) service->forceTerminate = true;
    ui::App::instance().beginShutdown();
    if (toolTimer) toolTimer->waitFor();
    if (service) service->terminate();
    // With threads but no finished activation, only the Bluetooth service and queue are released.
    // The window's other objects are left to the destructor of their owners.
    if (!finishedFormActivated) {
        setBluetoothLEService(nullptr);
        setBleQueue(nullptr);
        return;
    }

    rideDisplay.freeMap(true);
    riderDisplayEnabled = false;
    bleTimerEnabled = false;
    playerTimerEnabled = false;
    exerciseTimerEnabled = false;
    try {
        destroyAllElements();
    } catch (...) {
        // The program ends anyway.
    }
}

void TPedalzonF::destroyAllElements() {
    mlog::info("destroyAllElements");
    workoutRun.hideGearRect(true);
    riderList.reset();
    enableCheckBoxList.reset();
    updateLabelList.reset();
    rideHistory.loadedTraining.reset();
    // The Set flags are cleared before the trainings are released, so readers that check the flag
    // first, as FormCloseQuery does, no longer load them.
    workoutRun.trainingRider1Set = false;
    workoutRun.trainingRider2Set = false;
    workoutRun.trainingRider1.store(nullptr);
    workoutRun.trainingRider2.store(nullptr);
    workoutLibrary.exercise.reset();

    // Bluetooth: the service thread and its queue, then the manager.
    setBluetoothLEService(nullptr);
    setBleQueue(nullptr);
    if (sensorIntake.bluetoothManager) {
        // The manufacturer list is unset while deviceList still exists; deviceList itself is
        // released only afterwards.
        if (deviceList) sensors::setManufacturerList(nullptr);
        sensorIntake.bluetoothManager.reset();
    }
    gs.reset();
    deviceList.reset();
    connectionList.clear();
    trainingDisplayCache.reset();
    trainingUploadList.reset();
    rGPXZoomElements.clear();
    disableDuringTraining.reset();
    performanceInfo.reset();
    myConnectionsProgressHandler.reset();
    myDownloadAllHandler.reset();
    myDownloadStepHandler.reset();
    toolTimer.reset();
    // The players' threads end with the centre.
    media.freeMediaCenter();
    antPlusConnector.reset();
    bleForm.reset();
    mlog::info("Destroyed all elements");
}

void TPedalzonF::changeIdleMode(bool value) {
    mlog::info(std::string("Change IdleMode: ") + (value ? "true" : "false"));
    // The flag is stored even when there is no system-critical object to switch.
    isIdleDeactivated = value;
    if (TSystemCritical* critical = core::systemCritical()) critical->setIsCritical(value);
}
