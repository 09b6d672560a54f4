/*
 * Checks how the rider page fills its controls from a rider record via the fixture's `display`,
 * where index 0 fills the controls numbered 1 and index 1 those numbered 2. Several tests then run
 * `enableReconnectRemoveButtons` and `applyQueued`, because button states and labels are set
 * through queued updates that only show after they are applied. Other tests cover the
 * sport-dependent captions and locks, the reduced view for a rider without a name, the button
 * row's width at different page sizes, and check boxes that drive other check boxes.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/UpdateLists.h"
#include "tests/mainform/connections/RiderPageFixture.h"

namespace {

class RiderPage : public RiderPageFixture {};

TEST_F(RiderPage, FillsRiderOnesPanelWithItsThreeSimulatedDevices) {
    TRider* rider = addRider("Anna");
    rider->email = "anna@example.org";
    // Height and weight are passed in tenths: 750 shows as "75.0" and 1800 as "180.0". BMI is 75 /
    // 1.8² ≈ 23.15, shown as "23.1".
    rider->checkForNewRiderDetails(185, 250, 750, 1800);
    giveSimDevices(*rider);
    check("cbConnectionsRider1", true);
    display(rider, 0);
    // Button states are queued, so they are applied before being read.
    form->sensorIntake.enableReconnectRemoveButtons();
    applyQueued();

    EXPECT_EQ(form->connections.rider1, rider);
    EXPECT_EQ(form->workoutRun.rider1, rider);
    EXPECT_FALSE(form->sensorIntake.inDisplayRider);
    EXPECT_EQ(editText("eConnectionsRider1"), "Anna");
    EXPECT_EQ(editText("eConnectionsFTP1"), "250");
    EXPECT_EQ(editText("eConnectionsMaxBPM1"), "185");
    EXPECT_EQ(editText("eConnectionsHeight1"), "180.0");
    EXPECT_EQ(editText("eConnectionsWeight1"), "75.0");
    EXPECT_EQ(caption("lConnectionsBMI1"), "23.1 (normal weight, WHO [2008])");
    EXPECT_EQ(form->workoutRun.ftp1, 250);
    EXPECT_EQ(form->workoutRun.maxBPM1, 185);
    EXPECT_TRUE(visible("btConnections1Cloud"));
    struct Slot {
        const char* label;
        const char* box;
        const char* button;
        std::string id;
    };
    const Slot slots[] = {
        {"lConnectionsTrainer1", "cbConnectionsTrainer1", "btConnectionsTrainer1Reconnect", rider->trainerDeviceID},
        {"lConnectionsPower1", "cbConnectionsPower1", "btConnectionsPower1Reconnect", rider->powerDeviceID},
        {"lConnectionsBPM1", "cbConnectionsBPM1", "btConnectionsBPM1Reconnect", rider->bpmDeviceID},
    };
    for (const Slot& s : slots) {
        SCOPED_TRACE(s.label);
        EXPECT_EQ(caption(s.label), s.id);
        // A device that is assigned but not connected shows its id as the label and "not
        // connected" as its status.
        EXPECT_EQ(caption((std::string(s.label) + "Status").c_str()), "not connected");
        EXPECT_TRUE(checked(s.box));
        EXPECT_TRUE(enabled(s.box));
        EXPECT_EQ(caption(s.button), "Reconnect");
        EXPECT_EQ(control<ui::Control>(s.button).tagString, "Reconnect");
        EXPECT_TRUE(enabled(s.button));
    }
    EXPECT_EQ(comboText("eConnectionsTrainer1"), "SIM Trainer");
    // The RPM slot has no device, so its button offers "Search New" and its box is disabled.
    EXPECT_EQ(caption("btConnectionsRPM1Reconnect"), "Search New");
    EXPECT_FALSE(enabled("cbConnectionsRPM1"));
    EXPECT_FALSE(visible("btConnectionsMore1"));
    EXPECT_TRUE(enabled("btConnectionsReconnectAll"));
    EXPECT_TRUE(enabled("btConnectionsBatteryStatusY"));
    EXPECT_TRUE(hasLine("Display Rider 1 Anna 250"));
}

TEST_F(RiderPage, NoRiderEmptiesThePanelAndDisablesTheSearch) {
    TRider* rider = addRider("Anna");
    giveSimDevices(*rider);
    display(rider, 0);
    // Displaying null at the same index empties the panel that the previous call filled.
    display(nullptr, 0);
    form->sensorIntake.enableReconnectRemoveButtons();
    applyQueued();
    EXPECT_EQ(form->connections.rider1, nullptr);
    EXPECT_EQ(caption("lConnectionsTrainer1"), "");
    EXPECT_EQ(caption("lConnectionsTrainer1Status"), "");
    EXPECT_EQ(comboText("eConnectionsTrainer1"), "");
    // An empty rider resets the threshold pace to "0:00", the sport combo to index 1 and the
    // gender combo to no selection.
    EXPECT_EQ(editText("eConnectionsTPace1"), "0:00");
    EXPECT_EQ(comboIndex("cbConnectionsRiderType1"), 1);
    EXPECT_EQ(comboIndex("cbConnectionsGender1"), -1);
    EXPECT_FALSE(checked("cbConnectionsRider1"));
    EXPECT_FALSE(enabled("cbConnectionsRider1"));
    // Both threshold fields read -1 when no rider is shown.
    EXPECT_EQ(form->workoutRun.ftp1, -1);
    EXPECT_EQ(form->workoutRun.ftp1s, -1);
    for (const char* name : {"btConnectionsSearchNew", "cbConnectionsSearchFor", "btConnectionsReconnectAll",
                             "btConnectionsBatteryStatusY", "btConnectionsTrainer1Reconnect"})
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_TRUE(hasLine("Display Rider 1 true"));
}

TEST_F(RiderPage, RecordTextsSelectTheCombos) {
    struct Case {
        const char* type;
        int typeIndex;
        const char* gender;
        int genderIndex;
        const char* level;
        int levelIndex;
    };
    // Indices show the sport combo's order: MTB 0, Road 1, Triathlon 2, Rower 3, Ski 6, Run 7. An
    // empty or unlisted sport such as Gravel falls back to 1. Gender maps M, F, D to 0, 1, 2 and
    // the level maps Beginner and Advanced to 0 and 1; an empty or unlisted value leaves no
    // selection (-1).
    const Case cases[] = {
        {"MTB", 0, "M", 0, "Beginner", 0},   {"Road", 1, "F", 1, "Advanced", 1}, {"Triathlon", 2, "D", 2, "", -1},
        {"Rower", 3, "X", -1, "Pro", -1},    {"Ski", 6, "", -1, "Beginner", 0},  {"Run", 7, "M", 0, "", -1},
        {"", 1, "F", 1, "", -1},             {"Gravel", 1, "", -1, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TRider* rider = addRider(std::string("R") + c.type, c.type);
        rider->gender = c.gender;
        rider->levelStr = c.level;
        display(rider, 0);
        EXPECT_EQ(comboIndex("cbConnectionsRiderType1"), c.typeIndex);
        EXPECT_EQ(comboIndex("cbConnectionsGender1"), c.genderIndex);
        EXPECT_EQ(comboIndex("cbConnectionsRiderLevel1"), c.levelIndex);
    }
}

TEST_F(RiderPage, RunnerShowsThresholdPaceAndTreadmillWording) {
    TRider* runner = addRider("Runa", "Run");
    // A runner's threshold given as 270 seconds shows as the pace 4:30.
    runner->checkForNewRiderDetails(0, 270, 0, 0);
    display(runner, 1);
    EXPECT_EQ(caption("lConnectionsFTP2"), "FTPa");
    EXPECT_EQ(editText("eConnectionsTPace2"), "4:30");
    EXPECT_TRUE(visible("eConnectionsTPace2"));
    // For a runner the pace edit replaces the FTP edit, and the trainer and power captions switch
    // to treadmill wording.
    EXPECT_FALSE(visible("eConnectionsFTP2"));
    EXPECT_EQ(caption("cbConnectionsTrainer2"), "Treadmill (control)");
    EXPECT_EQ(caption("cbConnectionsPower2"), "Treadmill (read)");
    TRider* cyclist = addRider("Cy");
    // Displaying a cyclist at the same index restores the cycling wording, so the captions follow
    // each displayed rider.
    display(cyclist, 1);
    EXPECT_EQ(caption("lConnectionsFTP2"), "FTP");
    EXPECT_EQ(caption("cbConnectionsTrainer2"), "Trainer (Bike)");
    EXPECT_EQ(caption("cbConnectionsPower2"), "Power (Watt)");
    EXPECT_FALSE(visible("eConnectionsTPace2"));
}

TEST_F(RiderPage, CadenceCaptionFollowsTheKnownSensor) {
    struct Case {
        bool rpm, speed, metric;
        const char* caption;
    };
    const Case cases[] = {{true, false, true, "Cadence (RPM)"},
                          {false, true, true, "Speed km/h"},
                          {false, true, false, "Speed mph"},
                          {true, true, true, "Cadence/Speed"}};
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The counter gives each case its own device id, so a device from an earlier case is never
        // matched.
        const std::string id = "CSC [AA:00:00:00:00:0" + std::to_string(++i) + "]";
        TDevice* d = addDevice(TDeviceType::RPM, id);
        d->hasRPM = c.rpm;
        d->hasSpeed = c.speed;
        form->metricSystem = c.metric;
        TRider* rider = addRider("R" + std::to_string(i));
        rider->rpmDeviceID = id;
        display(rider, 0);
        // The caption follows what the assigned sensor reports. Speed-only uses km/h or mph
        // depending on `metricSystem`, and a sensor with both shows "Cadence/Speed".
        EXPECT_EQ(caption("cbConnectionsRPM1"), c.caption);
    }
    TRider* none = addRider("None");
    display(none, 0);
    // A rider without a cadence device gets the generic caption.
    EXPECT_EQ(caption("cbConnectionsRPM1"), "Additional Sensor");
}

TEST_F(RiderPage, EmptyRiderShowsTheReducedView) {
    // A nameless rider gets the reduced view: a pink bold trainer button, the More button, and no
    // other device slots.
    TRider* rider = addRider("");
    display(rider, 0);
    ui::Control& trainer = control<ui::Control>("btConnectionsTrainer1Reconnect");
    EXPECT_EQ(trainer.styleLookup(), "ButtonCStyle_Pink");
    EXPECT_TRUE(control<ui::TextControl>("btConnectionsTrainer1Reconnect").textSettings.font.bold);
    EXPECT_TRUE(visible("btConnectionsMore1"));
    for (const char* hidden : {"cbConnectionsPower1", "btConnectionsPower1Reconnect", "cbConnectionsBPM1",
                               "cbConnectionsRPM1II"})
        EXPECT_FALSE(visible(hidden)) << hidden;
    // The only rider is empty: the page explains itself.
    EXPECT_TRUE(visible("lConnectionsInfo"));
    // While the only rider is empty the info label shows and pushes the rider panel down to y 135.
    EXPECT_EQ(control<ui::Control>("pConnections1").y, 135);

    giveSimDevices(*rider);
    rider->name = "Anna";
    // Once named and given devices, the same rider gets the full view back with the panel at y 10.
    display(rider, 0);
    EXPECT_EQ(trainer.styleLookup(), "ButtonCStyle_Black");
    EXPECT_FALSE(control<ui::TextControl>("btConnectionsTrainer1Reconnect").textSettings.font.bold);
    EXPECT_FALSE(visible("btConnectionsMore1"));
    EXPECT_TRUE(visible("cbConnectionsPower1"));
    EXPECT_FALSE(visible("lConnectionsInfo"));
    EXPECT_EQ(control<ui::Control>("pConnections1").y, 10);
}

TEST_F(RiderPage, SecondPowerLabelAloneCountsAsAssigned) {
    TRider* rider = addRider("Anna");
    check("cbConnectionsRider1", true);
    display(rider, 0);
    // A second power label alone is enough for the slot to count as assigned and get Reconnect and
    // Remove.
    setLabel("lConnectionsPower1II", "P2 [11:22]");
    check("cbConnectionsPower1", true);
    form->sensorIntake.enableReconnectRemoveButtons();
    applyQueued();
    EXPECT_EQ(caption("btConnectionsPower1Reconnect"), "Reconnect");
    EXPECT_TRUE(enabled("btConnectionsPower1Reconnect"));
    EXPECT_TRUE(enabled("btConnectionsPower1Remove"));
    // The queued label counts before the control's own text.
    setLabel("lConnectionsPower1II", "");
    // The first power label's text is only queued, not applied, when the buttons are evaluated.
    form->updateLabelList->addNewElement(&control<ui::Control>("lConnectionsPower1"), "P1 [33:44]");
    form->sensorIntake.enableReconnectRemoveButtons();
    applyQueued();
    EXPECT_EQ(caption("btConnectionsPower1Reconnect"), "Reconnect");
}

TEST_F(RiderPage, NonCyclingSportsLockTheBikeSlots) {
    for (const char* type : {"Rower", "Swim", "Kayak", "Ski"}) {
        SCOPED_TRACE(type);
        TRider* rider = addRider(std::string("R") + type, type);
        giveSimDevices(*rider);
        check("cbConnectionsRider1", true);
        // The trainer box is already disabled right after `displayRider`, before the queued
        // updates are applied.
        form->sensorIntake.displayRider(rider, 0);
        EXPECT_FALSE(enabled("cbConnectionsTrainer1"));
        applyQueued();
        form->sensorIntake.enableReconnectRemoveButtons();
        applyQueued();
        EXPECT_FALSE(enabled("btConnectionsTrainer1Remove"));
        EXPECT_FALSE(enabled("eConnectionsTrainer1"));
        EXPECT_FALSE(enabled("btConnectionsRPM1Reconnect"));
        // Rowing, swimming, kayaking and skiing lock the trainer and both cadence slots.
        EXPECT_FALSE(enabled("btConnectionsRPM1IIReconnect"));
        // Heart rate and power stay usable.
        EXPECT_TRUE(enabled("btConnectionsPower1Remove"));
        EXPECT_TRUE(enabled("btConnectionsBPM1Remove"));
        // The leading space in the caption is part of the expected text.
        EXPECT_EQ(caption("cbConnectionsAutoLap1"), " Auto Lap");
    }
}

TEST_F(RiderPage, ButtonRowWidthFollowsThePage) {
    struct Case {
        float page;
        float width;
    };
    // Button width by page width: 800 gives 150, 1050 gives 200, and 1300 or wider gives 250.
    for (const Case c : {Case{1050, 200}, Case{1300, 250}, Case{1600, 250}, Case{800, 150}}) {
        SCOPED_TRACE(c.page);
        control<ui::Control>("pConnections").width = c.page;
        form->sensorIntake.arrangeConnectionsButtons();
        for (const char* b : {"btConnectionsNewRider", "btConnectionsReconnectAll", "btConnectionsTutorial"})
            EXPECT_FLOAT_EQ(control<ui::Control>(b).width, c.width) << b;
        const ui::Control& all = control<ui::Control>("btConnectionsReconnectAll");
        const ui::Control& battery = control<ui::Control>("btConnectionsBatteryStatusY");
        // The battery button sits left of Reconnect All with a gap of 10.
        EXPECT_FLOAT_EQ(battery.x, all.x - battery.width - 10);
    }
    // With `connectionAction` at 1 the row shows the start-page button in place of New Rider.
    form->connections.connectionAction = 1;
    form->sensorIntake.arrangeConnectionsButtons();
    EXPECT_TRUE(visible("btConnectionsStartPage"));
    EXPECT_FALSE(visible("btConnectionsNewRider"));
}

TEST_F(RiderPage, ReconnectSomeSelectorsDriveTheSlotBoxes) {
    TRider* rider = addRider("Anna");
    giveSimDevices(*rider);
    // The heart-rate slot is switched off, so the check below shows that the selector, not the
    // rider record, turns it on.
    rider->bpmDevice = false;
    display(rider, 0);
    control<ui::CheckBox>("cbRSBPM1").setChecked(true);
    EXPECT_TRUE(form->enableCheckBoxList->getCurrentState(&control<ui::Control>("cbConnectionsBPM1")));
    // The log line shows that checking the selector fires the slot box's change handler.
    EXPECT_TRUE(hasLine("cbConnectionsBPM1Change TCheckBox"));
    control<ui::CheckBox>("cbRSRider1").setChecked(true);
    EXPECT_TRUE(form->enableCheckBoxList->getCurrentState(&control<ui::Control>("cbConnectionsRider1")));
    // The rider box follows its selector both ways.
    control<ui::CheckBox>("cbRSRider1").setChecked(false);
    EXPECT_FALSE(form->enableCheckBoxList->getCurrentState(&control<ui::Control>("cbConnectionsRider1")));
}

TEST_F(RiderPage, AutoLapMovesThePlayButton) {
    TRider* rider = addRider("Anna");
    display(rider, 0);
    control<ui::CheckBox>("cbConnectionsAutoLap1").setChecked(true);
    // With Auto Lap on, the lap button hides and the play button moves right to 109. With Auto Lap
    // off, play returns to 78 and lap sits at 138.
    EXPECT_FALSE(visible("btLap1"));
    EXPECT_FLOAT_EQ(control<ui::Control>("btRider1Play").x, 109);
    control<ui::CheckBox>("cbConnectionsAutoLap1").setChecked(false);
    EXPECT_TRUE(visible("btLap1"));
    EXPECT_FLOAT_EQ(control<ui::Control>("btRider1Play").x, 78);
    EXPECT_FLOAT_EQ(control<ui::Control>("btLap1").x, 138);
}

}  // namespace
