// Before a run starts: the configured devices of the active riders that are not connected,
// the question that offers to connect them (or the treadmill hint), its Yes answer during the
// start-up search, and the slot texts the list shows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mainform/questions/QuestionSlots.h"
#include "sensors/Device.h"
#include "tests/mainform/intake/BindingFixture.h"

namespace {

using namespace bindingtest;

class ConnectFirst : public BindingFixture {
protected:
    void SetUp() override {
        BindingFixture::SetUp();
        configureRider1();
        combo("eConnectionsTrainer1", "PedalzonSim SIM Trainer");
        combo("eConnectionsPower1", "SIM Power");
        combo("eConnectionsBPM1", "SIM HRM");
    }
    void combo(const char* name, const std::string& text) { control<ui::ComboEdit>(name).text = text; }
    bool ask(bool askOnly) { return form->workoutRun.checkDevicesToConnectFirst(askOnly).value_or(false); }
    std::optional<mainform::PendingQuestion> question() { return form->questions.takeQuestion(); }
    // The last "Found devices" line, from its count on.
    std::string found() {
        std::string last;
        for (const std::string& line : log->lines())
            if (const auto at = line.find("Found devices to connect first ("); at != std::string::npos)
                last = line.substr(at + 32);
        return last;
    }
};

TEST_F(ConnectFirst, ListsTheActiveRidersUnconnectedDevices) {
    const std::string trainer = "TRAINER SIM Trainer [5A:17:00:00:00:01]-PedalzonSim SIM Trainer ";
    const std::string power = "POWER SIM Power ";
    const std::string strap = "HRM SIM HRM ";
    // Asking only: the answer and the log line, nothing shown.
    EXPECT_TRUE(ask(true));
    EXPECT_EQ(found(), "3/true): " + trainer + ", " + power + ", " + strap);
    EXPECT_FALSE(question());

    // Asked: the plural question with one line a device, Yes and No both follow-up 1.
    EXPECT_TRUE(ask(false));
    auto q = question();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->text, "Should I connect first the following devices?\n" + trainer + "\n" + power + "\n" + strap);
    EXPECT_EQ(q->yes, 1);
    EXPECT_EQ(q->no, 1);

    // A bound strap is no longer listed; a strap whose heart rate comes through the trainer
    // is never listed.
    bindStrap();
    EXPECT_TRUE(ask(true));
    EXPECT_EQ(found(), "2/true): " + trainer + ", " + power);
    si().bpm1BLEDevice.store(nullptr);
    form->deviceList->getDevice(TDeviceType::HEARTBEAT, kStrap, true)->useFitnessMachine = true;
    EXPECT_TRUE(ask(true));
    EXPECT_EQ(found(), "2/true): " + trainer + ", " + power);

    // One device left: the singular question.
    check("cbConnectionsTrainer1", false);
    EXPECT_TRUE(ask(false));
    q = question();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->text, "Should I connect first the following device?\n" + power);

    // An inactive rider has nothing to connect.
    check("cbConnectionsRider1", false);
    EXPECT_FALSE(ask(false));
    EXPECT_FALSE(question());
}

TEST_F(ConnectFirst, SecondPowerAntStrapAndTheShimanoHint) {
    for (const char* box : {"cbConnectionsTrainer1", "cbConnectionsPower1", "cbConnectionsBPM1"}) check(box, false);
    // The second power slot follows the first slot's box.
    check("cbConnectionsPower1", true);
    setLabel("lConnectionsPower1", "");
    setLabel("lConnectionsPower1II", kPower);
    EXPECT_TRUE(ask(true));
    EXPECT_EQ(found(), "1/true): POWER SIM Power ");
    check("cbConnectionsPower1", false);

    // An ANT+ strap is listed while the receiver has not matched it (no receiver here).
    check("cbConnectionsBPM1", true);
    setLabel("lConnectionsBPM1", "ANT+ 4711");
    combo("eConnectionsBPM1", "ANT+ 4711");
    EXPECT_TRUE(ask(true));
    EXPECT_EQ(found(), "1/true): ANT+ 4711 ");
    check("cbConnectionsBPM1", false);

    // A Shimano sensor adds the hint once, after an empty line; its lines count for the plural.
    addDevice(TDeviceType::RPM, "DI2 [AA:00:00:00:00:09]")->isShimanoSensor = true;
    check("cbConnectionsRPM1", true);
    setLabel("lConnectionsRPM1", "DI2 [AA:00:00:00:00:09]");
    combo("eConnectionsRPM1", "DI2");
    EXPECT_TRUE(ask(false));
    const auto q = question();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->text, "Should I connect first the following devices?\nShimano DI2 \n\n"
                       "Hint: please shift once to use the shimano-functionality");
}

TEST_F(ConnectFirst, TreadmillHintWhenOnlyTheConnectedTrainerIsInvolved) {
    for (const char* box : {"cbConnectionsPower1", "cbConnectionsBPM1"}) check(box, false);
    form->runDisplay = true;
    // Unconnected trainer: the hint follows the device list.
    EXPECT_TRUE(ask(false));
    auto q = question();
    ASSERT_TRUE(q);
    EXPECT_NE(q->text.find("PedalzonSim SIM Trainer ||Please start the treadmill so that Pedalzon can take over "
                           "the control.|Attention"),
              std::string::npos)
        << q->text;
    // Connected trainer: the hint alone, OK only.
    si().fileDeviceRequest("5A:17:00:00:00:01", kTrainer, false);
    discover(mainform::services::fitnessMachine());
    runTask();
    ASSERT_TRUE(si().trainer1BLEDevice.load());
    EXPECT_TRUE(ask(false));
    EXPECT_TRUE(hasLine("Info to start treadmill first"));
    q = question();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->text.rfind("Please start the treadmill", 0), 0u) << q->text;
    EXPECT_EQ(q->yes, 110);
    EXPECT_EQ(q->no, 0);
    // Asking only shows nothing; on a bike nothing is said at all.
    EXPECT_FALSE(ask(true));
    form->runDisplay = false;
    EXPECT_FALSE(ask(false));
    EXPECT_FALSE(question());
}

TEST_F(ConnectFirst, RacesConnectAtOnceOrNotAtAll) {
    struct Case {
        const char* what;
        bool organizer;
        bool lane;
        bool answer;
        const char* line;
    };
    const Case cases[] = {
        {"organiser", true, true, false, "isEventOrganizer"},
        {"no lane", false, false, false, "not active lane"},
        {"lane", false, true, true, "disabledPlay (modalFollowUpYes=1)"},
    };
    form->groupRemote.eventRaceCode = "RACE-42";
    for (const Case& c : cases) {
        form->groupRemote.isOrganizer = [&c] { return c.organizer; };
        form->groupRemote.myRunHasLane = [&c] { return c.lane; };
        EXPECT_EQ(ask(false), c.answer) << c.what;
        EXPECT_TRUE(hasLine(c.line)) << c.what;
        EXPECT_FALSE(question()) << c.what;
    }
    EXPECT_EQ(form->rideDisplay.startAfterReconnectAll.load(), 1);
    form->connections.btConnectionsReconnectAllClick(button("btStop"));
    deliver();
}

TEST_F(ConnectFirst, ConnectingDuringTheStartUpSearchRunsAReconnectAllTheStartWaitsFor) {
    si().CheckStartPreBLESearch();
    ASSERT_TRUE(si().inPreBLESearch);
    EXPECT_TRUE(ask(false));
    auto q = question();
    ASSERT_TRUE(q);
    form->modalFollowUpYes = q->yes;
    form->modalFollowUpNo = q->no;
    form->processAnswerYes(nullptr);
    deliver();
    // The start-up search has ended; a Reconnect All of its own runs and the start waits.
    EXPECT_FALSE(si().inPreBLESearch);
    EXPECT_TRUE(hasLine("Stop BLE-Presearch"));
    EXPECT_EQ(button("btConnectionsReconnectAll")->tagString, "Stop Reconnect All");
    EXPECT_EQ(form->rideDisplay.startAfterReconnectAll.load(), 1);
    EXPECT_FALSE(reconnectList().empty());
    form->connections.btConnectionsReconnectAllClick(button("btStop"));
    deliver();
}

TEST_F(ConnectFirst, SlotTextNamesTheDeviceWithItsKind) {
    struct Case {
        const char* what;
        int kind;
        const char* combo;
        const char* label;
        const char* text;
    };
    addDevice(TDeviceType::TRAINER, "Trainer [EE]");
    const Case cases[] = {
        {"equal", 3, " SIM Bike ", "SIM Bike", "SIM Bike "},
        {"label in combo", 2, "Crank [AA] left", "Crank [AA]", "Crank [AA] left "},
        {"combo in label", 0, "Belt", "Belt [BB]", "Belt "},
        {"apart", 1, "Cadence", "RPM [CC]", "RPM [CC]-Cadence "},
        {"treadmill prefix, the rest in the combo", 3, "Runner X1 [DD] 2", "ChangYow ADIDAS Runner X1 [DD]",
         "Runner X1 [DD] 2"},
        {"treadmill prefix, apart", 3, "Treadmill", "ChangYow ADIDAS Runner [DD]", "Runner [DD]-Treadmill "},
        {"known kind", 3, "Bike", "Trainer [EE]", "TRAINER Trainer [EE]-Bike "},
        {"known, other kind", 2, "Bike", "Trainer [EE]", "Trainer [EE]-Bike "},
    };
    for (const Case& c : cases) {
        combo("eConnectionsRPM2", c.combo);
        setLabel("lConnectionsRPM2", c.label);
        EXPECT_EQ(form->connections.getSlotDeviceText(c.kind, button("eConnectionsRPM2"), button("lConnectionsRPM2")),
                  c.text)
            << c.what;
    }
}

}  // namespace
