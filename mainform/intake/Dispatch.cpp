// The found-device dispatch: the binding request, the initialisation task on its own
// thread, the trainers' restart and keep-alive, the end of a reconnect run and the wait
// of other slot-changing operations.

#include <chrono>
#include <thread>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/intake/Slots.h"
#include "mainform/questions/QuestionSlots.h"
#include "mainform/shell/PedalzonF.h"
#include "model/UpdateLists.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "sensors/AntPlusConnector.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"

namespace binding {

// The UI thread adds and removes controls while a device binds: the tree is walked there.
ui::Control* control(const TPedalzonF& form, const std::string& name) {
    // found is read only after synchronize returns, so the lookup is done on the UI thread even
    // when the binding thread calls this.
    ui::Control* found = nullptr;
    onUi([&] { found = form.findChild(name); });
    return found;
}

// Reads the text held by updateLabelList for the control, not the control itself; a missing
// control or list gives an empty string, which callers treat as an empty slot.
std::string text(const TPedalzonF& form, const std::string& name) {
    ui::Control* c = control(form, name);
    if (!c || !form.updateLabelList) return {};
    return form.updateLabelList->getCurrentText(c);
}

// A missing control or check-box list reads as unchecked, which makes takesPart refuse the slot
// outside first contact.
bool checked(const TPedalzonF& form, const std::string& name) {
    ui::Control* c = control(form, name);
    if (!c || !form.enableCheckBoxList) return false;
    return form.enableCheckBoxList->getCurrentState(c);
}

// Queues the text through the label list instead of setting it; a missing control or list drops it
// silently.
void queueText(TPedalzonF& form, const std::string& name, const std::string& text) {
    if (ui::Control* c = control(form, name); c && form.updateLabelList) form.updateLabelList->addNewElement(c, text);
}

void queueTextColor(TPedalzonF& form, const std::string& name, const std::string& text, std::uint32_t color) {
    if (ui::Control* c = control(form, name); c && form.updateLabelList)
        form.updateLabelList->addNewElementWithColor(c, text, color);
}

// Checking and unchecking both go through the check-box list queue: addNewElement for on,
// addNewElementUnchecked for off.
void queueChecked(TPedalzonF& form, const std::string& name, bool on) {
    ui::Control* c = control(form, name);
    if (!c || !form.enableCheckBoxList) return;
    if (on) form.enableCheckBoxList->addNewElement(c);
    else form.enableCheckBoxList->addNewElementUnchecked(c);
}

// Every UI-thread step of the binding passes through here and waits in synchronize, which is why
// joinBindingThread and waitForBinding keep calling runSynchronized.
void onUi(const std::function<void()>& fn) { ui::App::instance().synchronize(fn); }

}  // namespace binding

// Destruction waits for a running binding task, serving its synchronised calls when this runs on
// the UI thread.
SensorIntake::~SensorIntake() { joinBindingThread(); }

// Binds the hooks other parts call; the two power trainer hooks fix the rider number as 1 or 2.
void SensorIntake::bindBindingServices() {
    processBLEInitialisation = [this] { runBLEInitialisation(); };
    waitForProcessNewDevice = [this](const std::string& caller, bool stop) { waitForBinding(caller, stop); };
    writeTargets = [this] { return currentWriteTargets(); };
    newPower1DeviceTrainer = [this](bool fromSearch, bool force) { return newPowerDeviceTrainer(1, fromSearch, force); };
    newPower2DeviceTrainer = [this](bool fromSearch, bool force) { return newPowerDeviceTrainer(2, fromSearch, force); };
    CheckStartPreBLESearch = [this] { checkStartPreSearch(); };
    stopPreBLESearch = [this] { stopPreSearch(); };
    form.connections.restartPreBLESearch = [this](const std::string& reason) { restartPreSearch(reason); };
    processANTHRM = [this] { antHeartRate(); };
    form.rideDisplay.setGradeHeight = [this](double grade, double height) { setGradeHeight(grade, height); };
}

// ---- The request record

void SensorIntake::fileDeviceRequest(const std::string& identifier, const std::string& name, bool firstContact) {
    // Only one request is held, so a newer one replaces one not yet taken; the refusal clock
    // restarts so the new request gets the full drop time.
    std::lock_guard lock(deviceRequestMutex_);
    deviceRequest_ = DeviceRequest{true, firstContact, identifier, name};
    refusedSinceMs_ = 0;
}

// Returns a copy and leaves the request filed, so a refused request is still there at the next
// tick.
SensorIntake::DeviceRequest SensorIntake::pendingDeviceRequest() const {
    std::lock_guard lock(deviceRequestMutex_);
    return deviceRequest_;
}

bool SensorIntake::hasDeviceRequest() const {
    std::lock_guard lock(deviceRequestMutex_);
    return deviceRequest_.addNewDevice;
}

// Moves the request out and resets it under the same lock, so no second caller can take it.
SensorIntake::DeviceRequest SensorIntake::takeDeviceRequest() {
    std::lock_guard lock(deviceRequestMutex_);
    DeviceRequest taken = std::move(deviceRequest_);
    deviceRequest_ = DeviceRequest{};
    return taken;
}

// Also restarts the refusal clock, as a later request must not inherit the old refusal time.
void SensorIntake::clearDeviceRequest() {
    std::lock_guard lock(deviceRequestMutex_);
    deviceRequest_ = DeviceRequest{};
    refusedSinceMs_ = 0;
}

// ---- The task thread

void SensorIntake::runBLEInitialisation() {
    // Only one task runs at a time: while the flag is set, a further call returns at once and the
    // filed request waits for a later call.
    bool expected = false;
    if (!inProcessBLEInitialisation.compare_exchange_strong(expected, true)) return;
    std::lock_guard lock(bindingThreadMutex_);
    // The previous task released its claim as its last step: its thread ends at once.
    if (bindingThread_.joinable()) bindingThread_.join();
    // Marked busy before the thread exists, so joinBindingThread entered right after this still
    // waits.
    bindingThreadBusy_ = true;
    bindingThread_ = std::thread([this] {
        try {
            // Exceptions are caught here: one escaping a std::thread ends the program, and the
            // flags below must still be cleared.
            bindingTask();
        } catch (const std::exception& e) {
            mlog::error(std::string("Exception in processBLEInitialisation-Thread: ") + e.what());
        }
        // The claim is released last, after all work, so a new task can start only once this one
        // is done.
        inProcessBLEInitialisation = false;
        bindingThreadBusy_ = false;
    });
}

// Holding the same mutex as runBLEInitialisation keeps a new thread from being started while this
// one is joined.
void SensorIntake::joinBindingThread() {
    std::lock_guard lock(bindingThreadMutex_);
    if (!bindingThread_.joinable()) return;
    // The task may wait for a synchronised call: serve them while it ends.
    ui::App& app = ui::App::instance();
    // Polls every millisecond; on the UI thread it runs the queued synchronised calls so the
    // task's onUi waits can finish instead of deadlocking against this loop.
    while (bindingThreadBusy_) {
        if (app.isUiThread()) app.runSynchronized();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bindingThread_.join();
}

void SensorIntake::bindingTask() {
    TMyBluetoothManager* manager = bluetoothManager.get();
    // Peeked, not taken: if the manager refuses the search, the request must stay for the next
    // attempt.
    DeviceRequest request = pendingDeviceRequest();
    if (request.addNewDevice && manager && !manager->proceedSearch(request.identifier)) {
        // Refused: offered again at the next tick, dropped after the drop time.
        const std::int64_t now = ui::App::tickMs();
        // Zero means no refusal is being timed; the first refusal stamps now. Example: first
        // refused at tick 5000, the request is dropped at the first refusal at or after 5000 plus
        // refusedRequestDropMs.
        std::int64_t since = refusedSinceMs_;
        if (since == 0) refusedSinceMs_ = since = now;
        if (now - since >= refusedRequestDropMs) {
            mlog::connectionsInfo("Drop device request for " + request.name);
            clearDeviceRequest();
            // Cleared so that waitForBinding callers stop waiting for a binding that will not
            // happen.
            manager->processNewDeviceRunning = false;
        }
        return;
    }
    if (request.addNewDevice) {
        // Taken anew rather than reusing the peek: a request filed since then is the one bound,
        // and the slot is emptied for later requests.
        request = takeDeviceRequest();
        refusedSinceMs_ = 0;
        try {
            bool bound1 = false, bound2 = false;
            mlog::connectionsInfo("set processNewDeviceRunning to true for addNewDevice");
            // Stays set for the whole binding; waitForBinding polls it and other slot changes wait
            // on it.
            if (manager) manager->processNewDeviceRunning = true;
            mlog::connectionsInfo("Found device to connect: " + request.name, !request.firstContact);
            // startPreBLESearchEmpty is in day units, so 60000 ms divided by the milliseconds per
            // day moves it one minute later while a device binds.
            if (inPreBLESearch)
                form.rideDisplay.startPreBLESearchEmpty =
                    form.rideDisplay.startPreBLESearchEmpty + 60000.0 / core::kMSecsPerDay;
            // First contact counts as not from a search; the flag is passed to every slot's
            // binding.
            const bool fromSearch = !request.firstContact;
            const std::string& id = request.identifier;
            const std::string& name = request.name;
            // A slot takes the device when its label text contains the identifier; outside first
            // contact its rider box and slot box must also be checked. Example: label "Belt
            // (AB12)" and id "AB12" match.
            auto takesPart = [&](const std::string& rider, const std::string& box, const std::string& label) {
                if (!request.firstContact &&
                    !(binding::checked(form, "cbConnectionsRider" + rider) && binding::checked(form, box)))
                    return false;
                return binding::text(form, label).find(id) != std::string::npos;
            };
            // Each slot is tested on its own, so one device can bind to several slots, for example
            // both riders' heart-rate slots.
            if (takesPart("1", "cbConnectionsBPM1", "lConnectionsBPM1")) newBPM1Device(name, id, fromSearch);
            if (takesPart("2", "cbConnectionsBPM2", "lConnectionsBPM2")) newBPM2Device(name, id, fromSearch);
            if (takesPart("1", "cbConnectionsRPM1", "lConnectionsRPM1")) newRPM1Device(name, id, fromSearch);
            if (takesPart("2", "cbConnectionsRPM2", "lConnectionsRPM2")) newRPM2Device(name, id, fromSearch);
            if (takesPart("1", "cbConnectionsRPM1II", "lConnectionsRPM1II")) newRPM1IIDevice(name, id, fromSearch);
            if (takesPart("2", "cbConnectionsRPM2II", "lConnectionsRPM2II")) newRPM2IIDevice(name, id, fromSearch);
            for (int rider : {1, 2}) {
                const std::string r = binding::n(rider);
                if (!takesPart(r, "cbConnectionsTrainer" + r, "lConnectionsTrainer" + r)) continue;
                // Records whether rider's trainer bound, for the restart after all slots are done.
                bool& bound = rider == 1 ? bound1 : bound2;
                bound = newTrainerDevice(rider, name, id, fromSearch);
                // The trainer also reads power and the rider has no power meter.
                const auto trainer = (rider == 1 ? trainer1BLEDevice : trainer2BLEDevice).load();
                // Only when this rider's power label is still empty: the trainer's power-read
                // services are copied to its known entry and a POWER entry is added if none
                // exists, then power binds too.
                if (trainer && (trainer->hasPowerReadService || trainer->hasPowerReadServiceFTMS) &&
                    binding::text(form, "lConnectionsPower" + r).empty()) {
                    const bool cp = trainer->hasPowerReadService, ftms = trainer->hasPowerReadServiceFTMS;
                    // Device list edits run on the UI thread; the FTMS path is used for power only
                    // when the trainer offers FTMS power without the other power service.
                    binding::onUi([&] {
                        if (!form.deviceList) return;
                        if (TDevice* known = form.deviceList->getDevice(TDeviceType::TRAINER, id, false)) {
                            known->hasPowerReadService = cp;
                            known->hasPowerReadServiceFTMS = ftms;
                        }
                        if (!form.deviceList->getDevice(TDeviceType::POWER, id, true)) {
                            auto* power = new TDevice(TDeviceType::POWER, name, id);
                            power->useFitnessMachine = ftms && !cp;
                            form.deviceList->add(power);
                            form.connections.FillConnectionsCombos();
                        }
                    });
                    // Bound as not from a search, whatever fromSearch is, and the power box is
                    // then queued as checked.
                    newPowerDevice(rider, name, id, false);
                    binding::queueChecked(form, "cbConnectionsPower" + r, true);
                }
            }
            for (int rider : {1, 2}) {
                const std::string r = binding::n(rider);
                if (!takesPart(r, "cbConnectionsPower" + r, "lConnectionsPower" + r)) continue;
                newPowerDevice(rider, name, id, fromSearch);
                // The power meter also controls resistance and the rider has no trainer.
                const auto power = (rider == 1 ? power1BLEDevice : power2BLEDevice).load();
                // Mirror of the trainer case: a power meter with any trainer service and an empty
                // trainer label also becomes the rider's trainer.
                if (power &&
                    (power->hasTrainerServiceStandard || power->hasTrainerServiceTacx ||
                     power->hasTrainerServiceWahoo || power->hasTrainerServiceCycleOps ||
                     power->hasTrainerServiceBKool) &&
                    binding::text(form, "lConnectionsTrainer" + r).empty()) {
                    // The service flags are read here and written on the UI thread into the
                    // trainer entry, which is created when the list has none.
                    const bool st = power->hasTrainerServiceStandard, tacx = power->hasTrainerServiceTacx,
                               wahoo = power->hasTrainerServiceWahoo, cycleOps = power->hasTrainerServiceCycleOps,
                               bkool = power->hasTrainerServiceBKool;
                    binding::onUi([&] {
                        if (!form.deviceList) return;
                        TDevice* known = form.deviceList->getDevice(TDeviceType::TRAINER, id, false);
                        if (!known) {
                            known = new TDevice(TDeviceType::TRAINER, name, id);
                            form.deviceList->add(known);
                        }
                        known->hasTrainerServiceStandard = st;
                        known->hasTrainerServiceTacx = tacx;
                        known->hasTrainerServiceWahoo = wahoo;
                        known->hasTrainerServiceCycleOps = cycleOps;
                        known->hasTrainerServiceBkool = bkool;
                    });
                    (rider == 1 ? bound1 : bound2) = newTrainerDevice(rider, name, id, false);
                    binding::queueChecked(form, "cbConnectionsTrainer" + r, true);
                    binding::onUi([&] { form.connections.FillConnectionsCombos(); });
                }
            }
            // The second power slot is gated by the same power box and matched against the second
            // power label.
            if (takesPart("1", "cbConnectionsPower1", "lConnectionsPower1II")) newPower1IIDevice(name, id, fromSearch);
            if (takesPart("2", "cbConnectionsPower2", "lConnectionsPower2II")) newPower2IIDevice(name, id, fromSearch);
            // Trainers restart only after every slot is bound, once per rider.
            if (bound1) restartBoundTrainer(1);
            if (bound2) restartBoundTrainer(2);
        } catch (const std::exception& e) {
            mlog::error(std::string("Exception in processBLEInitialisation-Thread: ") + e.what());
        }
        mlog::connectionsInfo("set processNewDeviceRunning to false for addNewDevice");
        // Cleared before finishBinding, so waiters are released even if finishing throws.
        if (manager) manager->processNewDeviceRunning = false;
        try {
            finishBinding();
        } catch (const std::exception& e) {
            mlog::error(std::string("Exception in processBLEInitialisation-Thread: ") + e.what());
        }
    }
    // Reached when no request is filed and after a binding; a refused request returns earlier and
    // skips the keep-alive.
    keepAliveTrainers();
}

// Needs a trainer that finished initialisation; during a started ride that is neither paused nor
// stopped it restarts at the current lap's target watt, else it is initialised at 0 W.
void SensorIntake::restartBoundTrainer(int rider) {
    const auto trainer = (rider == 1 ? trainer1BLEDevice : trainer2BLEDevice).load();
    if (!trainer || !trainer->finishedInitialisation) return;
    const auto training = form.workoutRun.ride(rider);
    bool forceSim = false;
    // The force flags belong to the UI side and are read there.
    binding::onUi([&] { forceSim = rider == 1 ? form.workoutRun.forceSIMMode1 : form.workoutRun.forceSIMMode2; });
    if (training && training->isStarted && !training->isPause && !training->isStopped) {
        std::int32_t target = 0;
        {
            // The lap is read under the ride's lock, as a leg change can replace it on the UI
            // thread; no lap keeps the target at 0.
            auto lock = training->lock();
            if (training->currentLap) target = training->currentLap->targetWatt;
        }
        mlog::connectionsInfo("Reconnect and set watt to " + std::to_string(target));
        trainer->init();
        trainer->start();
        trainer->setWatt(target, true, false, false, false, forceSim);
        // Forced SIM puts the ride in SIM mode, sets resistance 0 and marks the rider grid headers
        // as changed so they are redrawn.
        if (forceSim) {
            training->forceSimMode = true;
            trainer->setResistance(0, true, true);
            TRiderGrid& grid = rider == 1 ? form.workoutRun.riderGrid1 : form.workoutRun.riderGrid2;
            grid.setHeader(TRiderGrid::Header::WattInfo, "Ʌ 0%");
            grid.setHeader(TRiderGrid::Header::Rider, "SIM");
            grid.hasHeaderChanges = true;
        }
    } else {
        trainer->init();
        trainer->setWatt(0, true, false, false, false, false);
    }
    // Resets grade and height on every power slot of both riders, not only this rider's.
    setGradeHeight(0, 0);
}

void SensorIntake::finishBinding() {
    TMyBluetoothManager* manager = bluetoothManager.get();
    if (!manager) return;
    // Counts the devices still in the reconnect list; with any missing or an ANT+ heart-rate
    // search active, the run goes on with the timer enabled and the Reconnect Some button
    // animated.
    const auto missing = manager->withLists([](TBleManagerLists& l) { return l.bleReconnectList.size(); });
    const bool antSearch = form.antPlusConnector && (form.antPlusConnector->searchHRM1 || form.antPlusConnector->searchHRM2);
    if (missing > 0 || antSearch) {
        mlog::connectionsInfo("Need " + std::to_string(missing) + " more BLE-Connection(s)");
        const std::string base = " " + translation::get(1168, "Reconnect All") + " (" +
                                 manager->getSearchNumbersAsString(true) + ")";
        binding::onUi([&] { form.connections.animateButtonDots(form.findChild("btReconnectSome"), base); });
        enableBLETimer();
        return;
    }
    mlog::connectionsInfo("Found all BLE-Connection(s)");
    binding::onUi([&] {
        // When info question 1 is showing and dropPendingInfo(1) returns false, its OK click is
        // run.
        if (form.questions.showInfoNo() == 1) {
            if (!form.questions.dropPendingInfo(1)) form.btQuestionOKClick(form.findChild("btQuestionOK"));
        }
        if (form.preBLESearch) {
            form.preBLESearch = false;
            mlog::connectionsInfo("Stop BLE-PreSearch");
        }
        disableBLETimer();
        // The caption follows the state: Stop Reconnect All when that button is enabled, Finished
        // search after a search, else Stop Reconnect.
        std::string caption;
        if (ui::Control* all = form.findChild("btConnectionsReconnectAll"); all && all->enabled)
            caption = translation::get(1183, "Stop Reconnect All!");
        else if (manager->fromSearch)
            caption = translation::get(1287, "Finished search");
        else
            caption = translation::get(1184, "Stop Reconnect!");
        form.connections.finishConnectionsReconnect(caption);
    });
}

// Only initialised trainers below 1 W whose resistance is exactly -990 get a keep-alive.
void SensorIntake::keepAliveTrainers() {
    for (int rider : {1, 2}) {
        const auto trainer = (rider == 1 ? trainer1BLEDevice : trainer2BLEDevice).load();
        if (!trainer || !trainer->finishedInitialisation || trainer->currentWatt >= 1 ||
            trainer->currentResistance != -990)
            continue;
        const auto training = form.workoutRun.ride(rider);
        // Passes the ride's flags live by reference; the adapter lives only for the keepAlive
        // call.
        struct RideState : TTrainerRideState {
            explicit RideState(const TTraining& t) : ride(t) {}
            bool isStarted() const override { return ride.isStarted; }
            bool isPause() const override { return ride.isPause; }
            bool isStopped() const override { return ride.isStopped; }
            const TTraining& ride;
        };
        if (training) {
            const RideState state(*training);
            trainer->keepAlive(&state, 0, 0, false, false);
        } else {
            // Without a ride the trainer gets no ride state.
            trainer->keepAlive(nullptr, 0, 0, false, false);
        }
    }
}

// ---- The wait of other slot-changing operations

void SensorIntake::waitForBinding(const std::string& callerName, bool stopPreSearch) {
    // Without a manager nothing can bind, so nothing is waited for.
    TMyBluetoothManager* manager = bluetoothManager.get();
    if (!manager) return;
    if (stopPreSearch && inPreBLESearch) this->stopPreBLESearch();
    ui::App& app = ui::App::instance();
    // At most 10 rounds of about one second each: after about ten seconds this returns even if the
    // binding still runs.
    for (int round = 0; round < 10 && manager->processNewDeviceRunning; ++round) {
        mlog::connectionsInfo("Wait with " + callerName + " until processNewDevice has stopped");
        // While the form closes, messages are not processed; queued synchronised calls are still
        // served.
        if (callerName != "FormCloseQuery") app.processMessages();
        // Inside a queued call or a timer tick processMessages returns at once: the
        // binding's synchronised calls are served all the same.
        app.runSynchronized();
        // One round: 1000 ms in steps of 10 ms.
        for (int step = 0; step < 100 && manager->processNewDeviceRunning; ++step) {
            // bindingSleep, when set, replaces the real sleep.
            if (bindingSleep) bindingSleep(10);
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
            app.runSynchronized();
        }
    }
}

// ---- The trainers and power meters a write release serves

std::array<std::shared_ptr<TMyBluetoothLE>, 4> SensorIntake::currentWriteTargets() {
    // A snapshot of the four atomic slots; an empty slot gives a null entry.
    return {trainer1BLEDevice.load(), trainer2BLEDevice.load(), power1BLEDevice.load(), power2BLEDevice.load()};
}

// Covers the second power slots as well as the first ones of both riders; empty slots are skipped.
void SensorIntake::setGradeHeight(double grade, double height) {
    for (auto* slot : {&power1BLEDevice, &power1IIBLEDevice, &power2BLEDevice, &power2IIBLEDevice})
        if (const auto power = slot->load()) power->setGradeHeight(grade, height);
}
