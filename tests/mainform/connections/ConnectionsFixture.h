/*
 * Builds on ShellFormFixture by pointing the form's data and app paths and HOME at a fresh
 * temporary folder, installing a fake clock and a log capture, and sending displayRider into the
 * page's rider1 or rider2 field. Tests drive the form through deliver and tickAfter, which pump
 * the UI message queue and the simulator in turn. They inspect controls through small name-based
 * helpers. The base SetUp runs first because every later step works on form. TearDown destroys the
 * form before the clock, log and folders it was given, and calls the base TearDown last.
 */
#pragma once
// The headless main window with the rider page's lists and the Bluetooth LE manager on the
// simulator in manual time (a trainer, a power meter and a heart-rate strap), a settable
// clock, a home and program-data folder of its own and the connection log captured.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/Clock.h"
#include "core/PerformanceInfo.h"
#include "mainform/questions/QuestionSlots.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonBleForm.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "online/GroupSessionInfo.h"
#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"
#include "sensors/AntPlusConnector.h"
#include "sensors/Device.h"
#include "sensors/MyBluetoothManager.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/mainform/shell/SimDevicesRig.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"

class ConnectionsFixture : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        home_ = std::make_unique<testsupport::TempDir>("pdz-connections");
        // HOME points at the same temporary folder, so anything resolved through HOME lands inside
        // it.
        homeVar_ = std::make_unique<testsupport::EnvVar>("HOME", home_->dir());
        clock = std::make_unique<core::FakeClock>(46054.375, 5000000);
        log = std::make_unique<testsupport::ConnectionsLogCapture>();
        // A global flag, set here and cleared in TearDown so it does not carry over into other
        // suites.
        mlog::connectionsPageShown = true;
        form->programDataDirectory = home_->dir();
        form->appPathRef = home_->dir();
        simrig::equipDeviceLists(*form);
        // The progress handler is created only when the form has none. It is built from the page's
        // bar, value bar and status label.
        if (!form->myConnectionsProgressHandler)
            form->myConnectionsProgressHandler = std::make_unique<TMyProgressHandler>(
                form->findChildAs<ui::Rectangle>("pbConnections"), form->findChildAs<ui::Rectangle>("pbConnectionsValue"),
                form->findChildAs<ui::TextControl>("lConnectionsStatus"));
        form->gs = std::make_unique<TGroupSessionInfo>();
        // sim and manager are borrowed pointers; manager is read from the form's own smart
        // pointer.
        sim = simrig::attachSimulatedDevices(*form);
        manager = form->sensorIntake.bluetoothManager.get();
        // The rider page shows the riders the test set (the test fills the page's fields).
        form->sensorIntake.displayRider = [this](TRider* rider, int position) {
            (position == 0 ? form->connections.rider1 : form->connections.rider2) = rider;
            // Position 0 fills rider1 and any other position fills rider2. A null rider only
            // clears that field.
            if (rider) rider->updateDisplay = false;
        };
        // All three last-tick stamps start at the fake clock's current tick, so elapsed times are
        // measured on the same clock the tests advance.
        form->lastTimerToolTimerTick = clock->tick();
        form->lastRiderDisplayTick = clock->tick();
        form->lastBleTimerTick = clock->tick();
        // These callbacks and uiSleep do nothing, so the tool-timer ticks and waits in these tests
        // run none of that work and never block.
        form->workoutRun.timerTimer = [](ui::Control*) {};
        form->media.playerTimerTimer = [](ui::Control*) {};
        form->uiSleep = [](std::int64_t) {};
    }
    void TearDown() override {
        // Pending simulator events and queued UI work are drained while the form still exists.
        if (sim) sim->flush();
        ui::App::instance().processMessages();
        sensors::setManufacturerList(nullptr);
        mlog::connectionsPageShown = false;
        // Teardown runs in reverse order of creation: the form goes before the log, clock, HOME
        // variable and folder it used, and the base fixture goes last.
        form.reset();
        log.reset();
        clock.reset();
        homeVar_.reset();
        home_.reset();
        ShellFormFixture::TearDown();
    }

    // Delivers the simulator's events and runs what they queued for the UI thread.
    void deliver() {
        // Three rounds let an event queue UI work that raises a further event. A longer chain is
        // left undelivered. The final processMessages runs whatever the third flush queued.
        for (int i = 0; i < 3; ++i) {
            ui::App::instance().processMessages();
            sim->flush();
        }
        ui::App::instance().processMessages();
    }
    // The tool timer's tick after ms on the settable clock.
    void tickAfter(std::int64_t ms) {
        // Clock and simulator advance by the same ms, so both time sources agree before the timer
        // runs. For example, tickAfter(6000) moves both by 6 s.
        clock->advanceMs(ms);
        sim->advance(ms);
        form->toolTimerTimer(nullptr);
        deliver();
    }
    void check(const char* name, bool on) { control<ui::CheckBox>(name).setChecked(on); }
    void setLabel(const char* name, const std::string& text) { control<ui::Label>(name).setText(text); }
    void chooseTarget(int target) { control<ui::ComboBox>("cbConnectionsSearchFor").setItemIndex(target); }
    ui::Control* button(const char* name) { return &control<ui::Control>(name); }
    std::string caption(const char* name) { return control<ui::TextControl>(name).text; }
    // The queued text of a control, else its own.
    std::string currentText(const char* name) {
        return form->updateLabelList->getCurrentText(&control<ui::Control>(name));
    }
    bool hasLine(const std::string& text) { return log->has(text); }
    int countLines(const std::string& text) {
        // Counts whole lines equal to text, not lines that merely contain it.
        const auto all = log->lines();
        return static_cast<int>(std::count(all.begin(), all.end(), text));
    }
    bool hasLineStarting(const std::string& text) {
        for (const std::string& line : log->lines())
            if (line.rfind(text, 0) == 0) return true;
        return false;
    }
    TDevice* addDevice(TDeviceType kind, const std::string& id) {
        // Returns the new device so a test can set its service flags before the page reads them.
        auto* device = new TDevice(kind, id, "");
        form->deviceList->add(device);
        return device;
    }
    std::vector<std::string> reconnectList() {
        // Returns a copy of the list made inside withLists, so later changes by the manager do not
        // alter the result.
        return manager->withLists([](TBleManagerLists& l) { return l.bleReconnectList; });
    }
    std::vector<ble::Uuid> uuidList() {
        return manager->withLists([](TBleManagerLists& l) { return l.bluetoothLEDeviceTypeList; });
    }

    std::unique_ptr<core::FakeClock> clock;
    std::unique_ptr<testsupport::ConnectionsLogCapture> log;
    ble::Simulator* sim = nullptr;
    TMyBluetoothManager* manager = nullptr;

private:
    // Reset in TearDown after the form, with the HOME variable going before the folder it names.
    std::unique_ptr<testsupport::TempDir> home_;
    std::unique_ptr<testsupport::EnvVar> homeVar_;
};
