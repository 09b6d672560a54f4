/*
 * Builds on the connections fixture so that tests can fill and read the rider page. SetUp routes
 * displayRider to its real implementation and marks the form as activated. addRider and
 * giveSimDevices create riders and the simulated trainer, power meter and strap as known devices.
 * Label texts and check-box states are queued by the form, so display and applyQueued flush the
 * queue before a test reads the controls. The small readers and type() touch controls directly,
 * without events.
 */
#pragma once
// The connections fixture with the rider page filling itself: riders and known devices made
// by the test, the queued label and check-box changes applied as the ride display tick does.

#include <string>

#include "mainform/connections/Connections.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "tests/mainform/connections/ConnectionsFixture.h"

class RiderPageFixture : public ConnectionsFixture {
protected:
    void SetUp() override {
        ConnectionsFixture::SetUp();
        // Routes displayRider to the real filling code, so display() fills the page's controls for
        // the rider.
        form->sensorIntake.displayRider = [this](TRider* rider, int index) {
            form->sensorIntake.displayRiderImpl(rider, index);
        };
        form->formActivated = true;
    }

    TRider* addRider(const std::string& name, const std::string& type = "Road") {
        auto* rider = new TRider();
        // The ID is the name in braces, so each rider needs a distinct name.
        rider->riderID = "{" + name + "}";
        rider->name = name;
        rider->typeStr = type;
        form->riderList->add(rider);
        return rider;
    }
    // Gives the rider the three simulated devices as trainer, power meter and heart-rate strap.
    void giveSimDevices(TRider& rider) {
        // Each device ID has the form "Name [identifier]", and the rider's device IDs below use
        // the same strings, so rider and devices match.
        TDevice* trainer = addDevice(TDeviceType::TRAINER, std::string("SIM Trainer [") + ble::sim::kTrainerId + "]");
        trainer->hasTrainerServiceStandard = true;
        trainer->deviceDescription = "SIM Trainer";
        addDevice(TDeviceType::POWER, std::string("SIM Power [") + ble::sim::kPowerMeterId + "]")->deviceDescription =
            "SIM Power";
        addDevice(TDeviceType::HEARTBEAT, std::string("SIM HRM [") + ble::sim::kHeartRateId + "]")->deviceDescription =
            "SIM HRM";
        rider.trainerDeviceID = std::string("SIM Trainer [") + ble::sim::kTrainerId + "]";
        rider.powerDeviceID = std::string("SIM Power [") + ble::sim::kPowerMeterId + "]";
        rider.bpmDeviceID = std::string("SIM HRM [") + ble::sim::kHeartRateId + "]";
        // Sets all three device-use flags on the rider.
        rider.trainerDevice = rider.powerDevice = rider.bpmDevice = true;
    }
    // Applies the queued texts and check-box states.
    void applyQueued() {
        // Label texts are applied first, then check-box states.
        form->rideDisplay.processUpdateLabelList();
        form->rideDisplay.processEnableCheckBoxList();
    }
    void display(TRider* rider, int index) {
        // The rider is shown through displayRider, and the queued changes are applied at once.
        form->sensorIntake.displayRider(rider, index);
        applyQueued();
    }
    bool checked(const char* name) { return control<ui::CheckBox>(name).isChecked(); }
    bool enabled(const char* name) { return control<ui::Control>(name).enabled; }
    bool visible(const char* name) { return control<ui::Control>(name).visible; }
    std::string editText(const char* name) { return control<ui::Edit>(name).text; }
    std::string comboText(const char* name) { return control<ui::ComboEdit>(name).text; }
    int comboIndex(const char* name) { return control<ui::ComboBox>(name).itemIndex(); }
    // Sets the text only: no key, change or exit handler runs.
    void type(const char* edit, const std::string& text) { control<ui::Edit>(edit).text = text; }
};
