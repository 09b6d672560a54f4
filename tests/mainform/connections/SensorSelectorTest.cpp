/*
 * Tests the sensor selector dialog that the connections page opens to ask which kind of sensor to
 * search for. The fixture marks the form activated and replaces the search, slot-button and
 * more-sensors handlers with recorders. Each recorder appends a tagged sender name to calls, so
 * every choice is checked by what it triggered; both more buttons start hidden. open() shows the
 * selector for a kind, a flag and a rider and returns the form the page keeps. The manager's
 * search flags are compared as one 12-character string of 0 and 1. A separate fixture checks the
 * dialog's layout on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/SensorSelector.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/Resources.h"
#include "tests/mainform/connections/ConnectionsFixture.h"

namespace {

// The manager's search flags in a fixed order, as a string of 0 and 1.
const char* const kFlagNames[] = {"FTMS", "Wahoo", "Other", "Tread", "FMPower", "CPPower",
                                  "RPM",  "Core",  "Shimano", "Zwift", "TrainRed", "Moxy"};

// Returns pointers rather than values, so setFlags writes through them and flagText reads their
// current state. The order matches kFlagNames and the column header above kChoices.
std::vector<std::atomic<bool>*> flagsOf(TMyBluetoothManager& m) {
    return {&m.searchFTMSTrainer, &m.searchWahooTrainer, &m.searchOtherTrainer, &m.searchTreadmill,
            &m.searchFitnessMachinePowerMeter, &m.searchCyclingPWPowerMeter, &m.searchRPM, &m.searchCore,
            &m.searchShimano, &m.searchZwiftClick, &m.searchTrainRed, &m.searchMoxy};
}

// Example: with only the RPM flag set the result is 000000100000, the seventh character being 1.
std::string flagText(TMyBluetoothManager& m) {
    std::string out;
    for (auto* f : flagsOf(m)) out += f->load() ? '1' : '0';
    return out;
}

class SensorSelector : public ConnectionsFixture {
protected:
    void SetUp() override {
        ConnectionsFixture::SetUp();
        form->formActivated = true;
        // Each recorder puts its own word first, so a new search and a slot-button click on the
        // same sender can be told apart. A null sender is written as "-"; the more-sensors
        // recorder needs a non-null sender.
        form->connections.btConnectionsSearchNewClick = [this](ui::Control* s) {
            calls.push_back("search " + (s ? s->name : std::string("-")));
        };
        form->connections.btConnectionsBPM1ReconnectClick = [this](ui::Control* s) {
            calls.push_back("slot " + (s ? s->name : std::string("-")));
        };
        form->connections.btConnectionsMore1Click = [this](ui::Control* s) { calls.push_back("more " + s->name); };
        // Hidden more buttons keep the more-sensors step out of the call lists, except in the test
        // that shows one.
        button("btConnectionsMore1")->visible = false;
        button("btConnectionsMore2")->visible = false;
    }
    TfSensorSelector& open(int kind, bool flag, bool rider1) {
        // Every open goes through showSensorSelector, so the dialog is set up again for the new
        // kind before its buttons are read.
        form->connections.showSensorSelector(kind, flag, rider1);
        return *form->connections.sensorSelectorForm;
    }
    void setFlags(bool value) {
        for (auto* f : flagsOf(*manager)) *f = value;
    }
    std::vector<std::string> calls;
};

// One row per selector kind and button: the log line the click must write, the flags it leaves
// from either start, the single recorded call, and the target afterwards.
struct ChoiceCase {
    int kind;
    int button;
    bool rider1;
    const char* log;       // a line besides "btSensorTyp<n>: <kind>", or ""
    const char* fromOff;   // flags after starting with all off
    const char* fromOn;    // flags after starting with all on
    const char* call;      // the search started
    int target;            // the search target afterwards (-1: unchanged)
};

//                                 FWOTMC RCSZTM
const ChoiceCase kChoices[] = {
    {0, 1, true, "Search for RPM", "000000100000", "111111100000", "search btConnectionsRPM1Reconnect", 2},
    {0, 2, false, "", "000000100000", "111111100000", "search btConnectionsRPM2Reconnect", 3},
    {0, 3, true, "", "000000010000", "111111010000", "search btConnectionsRPM1Reconnect", 2},
    {3, 4, true, "", "000000001000", "111111001000", "search btConnectionsRPM1IIReconnect", 10},
    {3, 5, false, "", "000000000011", "111111000011", "search btConnectionsRPM2IIReconnect", 11},
    {0, 6, true, "", "000000000100", "111111000100", "search btConnectionsRPM1Reconnect", 2},
    {1, 1, true, "Select search for Trainer FTMS (Wahoo)", "100000000000", "100000111111",
     "slot btConnectionsTrainer1Reconnect", -1},
    {1, 2, true, "Select search for Trainer Wahoo-Trainer", "010000000000", "010000111111",
     "slot btConnectionsTrainer1Reconnect", -1},
    {1, 3, false, "Select search for Trainer Wahoo-Trainer²", "010000000000", "010000111111",
     "slot btConnectionsTrainer2Reconnect", -1},
    {1, 4, true, "Select search for FTMS-Trainer", "100000000000", "100000111111",
     "slot btConnectionsTrainer1Reconnect", -1},
    {1, 5, true, "Select search for all Trainer", "101000000000", "101000111111",
     "slot btConnectionsTrainer1Reconnect", -1},
    {1, 6, true, "Select search for FTMS- or Cycling-Powermeter", "000011000000", "101011111111",
     "slot btConnectionsPower1Reconnect", -1},
    {2, 1, true, "Select search for CyclingPower-Powermeter", "000001000000", "000101111111",
     "slot btConnectionsPower1Reconnect", -1},
    {2, 2, false, "Select search for FitnessMachine-Powermeter", "000010000000", "000110111111",
     "slot btConnectionsPower2Reconnect", -1},
    {2, 3, true, "", "000000100000", "111111100011", "search btConnectionsRPM1Reconnect", 2},
    {6, 1, true, "Select search for Treadmill FTMS (R+W)", "100100000000", "100100111111",
     "slot btConnectionsTrainer1Reconnect", -1},
    {6, 2, false, "Select search for FTMS-Treadmill (R)", "000110000000", "101110111111",
     "slot btConnectionsPower2Reconnect", -1},
};

// Every row runs twice, from all flags off and from all on, to show which flags a choice sets,
// clears or leaves alone. Example: kind 0 button 1 from on gives 111111100000, so the first six
// stay on, RPM is set and the last five are cleared.
TEST_F(SensorSelector, EachChoiceSetsItsFlagsTargetAndSearch) {
    for (const ChoiceCase& c : kChoices) {
        for (bool startOn : {false, true}) {
            SCOPED_TRACE("kind " + std::to_string(c.kind) + " button " + std::to_string(c.button) +
                         (startOn ? " from on" : " from off"));
            // Target 5 is the baseline; rows with target -1 expect it still to be 5 afterwards.
            chooseTarget(5);
            setFlags(startOn);
            calls.clear();
            TfSensorSelector& selector = open(c.kind, false, c.rider1);
            selector.btSensorTypClick(c.button);
            EXPECT_EQ(flagText(*manager), startOn ? c.fromOn : c.fromOff);
            EXPECT_EQ(calls, std::vector<std::string>{c.call});
            EXPECT_EQ(form->connections.searchTarget(), c.target < 0 ? 5 : c.target);
            EXPECT_TRUE(hasLine("btSensorTyp" + std::to_string(c.button) + ": " + std::to_string(c.kind)));
            if (*c.log) {
                EXPECT_TRUE(hasLine(c.log));
            }
            // Each choice in the table hides the selector panel.
            EXPECT_FALSE(selector.pSensorSelector->visible);
        }
    }
}

// With the flag set, kind 4 answers through the modal result (10 for rider 1, 11 for rider 2) and
// clicks the strap slot button, leaving the target at 5. Kind 5 starts a new search directly and
// sets target 0 or 1 by rider.
TEST_F(SensorSelector, HeartRateChoicesSetTheAnswerOrSearchDirectly) {
    struct Case {
        int kind, button;
        bool rider1;
        int modalResult;  // -1: unchanged
        const char* call;
        int target;
    } cases[] = {
        {4, 1, true, 10, "slot btConnectionsBPM1Reconnect", 5},
        {4, 2, false, 11, "slot btConnectionsBPM2Reconnect", 5},
        {5, 1, true, -1, "search btConnectionsBPM1Reconnect", 0},
        {5, 1, false, -1, "search btConnectionsBPM2Reconnect", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.button));
        chooseTarget(5);
        // -1 marks "not set", so rows that must leave the modal result alone can be told from rows
        // that set it.
        form->modalResultGiven = -1;
        calls.clear();
        open(c.kind, true, c.rider1).btSensorTypClick(c.button);
        EXPECT_EQ(form->modalResultGiven, c.modalResult);
        EXPECT_EQ(calls, std::vector<std::string>{c.call});
        EXPECT_EQ(form->connections.searchTarget(), c.target);
    }
}

// With rider 2's more button visible, its handler runs before the power slot click. Once that
// button is hidden, only the slot click is recorded.
TEST_F(SensorSelector, MoreSensorsRunsFirstWhenItsButtonIsVisible) {
    button("btConnectionsMore2")->visible = true;
    open(1, false, false).btSensorTypClick(6);
    EXPECT_EQ(calls, (std::vector<std::string>{"more btConnectionsMore2", "slot btConnectionsPower2Reconnect"}));
    calls.clear();
    button("btConnectionsMore2")->visible = false;
    open(6, false, false).btSensorTypClick(2);
    EXPECT_EQ(calls, std::vector<std::string>{"slot btConnectionsPower2Reconnect"});
}

// Rider 2's first speed slot already holds an address, so this choice moves to target 11 and rider
// 2's second slot. The same row for an empty rider 1 in kChoices gives target 2.
TEST_F(SensorSelector, SpeedSensorOfAPowerRiderGoesToTheSecondSlotWhenTheFirstIsTaken) {
    setLabel("lConnectionsRPM2", "5A:17:00:00:00:03");
    open(2, false, false).btSensorTypClick(3);
    EXPECT_EQ(form->connections.searchTarget(), 11);
    EXPECT_EQ(calls, std::vector<std::string>{"search btConnectionsRPM2IIReconnect"});
}

// A sensor with isShimanoSensor set in rider 1's second RPM slot disables the fourth button (index
// 3) when rider 1's RPM kind is asked; the other five stay enabled.
TEST_F(SensorSelector, TheKindInTheOtherRpmSlotCannotBeChosenAgain) {
    TDevice* di2 = addDevice(TDeviceType::RPM, "5A:17:00:00:00:09");
    di2->isShimanoSensor = true;
    setLabel("lConnectionsRPM1II", "5A:17:00:00:00:09");
    TfSensorSelector& selector = open(0, false, true);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(selector.btSensorTyp[i]->visible);
        EXPECT_EQ(selector.btSensorTyp[i]->enabled, i != 3) << i;
    }
    EXPECT_EQ(control<ui::TextControl>("btSensorTyp4").text, "Shimano Di2");
    // A trainer question afterwards offers all six again; an empty slot offers all.
    open(1, false, true);
    // The reference from the first open is still read here, which relies on the page keeping one
    // selector form across opens.
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(selector.btSensorTyp[i]->enabled) << i;
    setLabel("lConnectionsRPM1II", "");
    open(0, false, true);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(selector.btSensorTyp[i]->enabled) << i;
}

// The shown string uses 1 for visible and enabled, d for visible but disabled, and 0 for hidden.
// Example: kind 4 without the flag shows three buttons with the third disabled; with the flag all
// three are enabled.
TEST_F(SensorSelector, KindsShowTheirButtonsAndTheSwitchDecidesTheFtmsChoice) {
    struct Case {
        int kind;
        bool flag;
        const char* shown;    // per button: 1 shown and enabled, d shown disabled, 0 hidden
        const char* label1;
    } cases[] = {
        {0, true, "111111", "Your Powermeter is getting the RPM also, do you really want a dedicated RPM device?"},
        {0, false, "111111", "get the cadence and/or the speed"},
        {2, false, "111000", "Pedal/crank/hub power meter on the bike or trainer\n(the most powermeter are using the "
                             "BLE-CyclingPower-Protocol)"},
        {4, false, "11d000", "If the sensor is not found, please check if it supports BluetoothLE (BLE) at all"},
        {4, true, "111000", "If the sensor is not found, please check if it supports BluetoothLE (BLE) at all"},
        {5, false, "1d0000", "If the sensor is not found, please check if it supports BluetoothLE (BLE) at all"},
        {6, false, "110000", "Pedalzon controls the Treadmill-Pace for structured workouts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TfSensorSelector& s = open(c.kind, c.flag, true);
        std::string shown;
        for (int i = 0; i < 6; ++i)
            shown += !s.btSensorTyp[i]->visible ? '0' : s.btSensorTyp[i]->enabled ? '1' : 'd';
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(control<ui::TextControl>("lSensorTyp1").text, c.label1);
        EXPECT_EQ(control<ui::TextControl>("btSensorSelectorCancel").text, "Cancel");
    }
}

// Choosing kind 5 button 2 twice adds the suffix only once: "SIM Power" becomes "SIM Power ftms",
// and "SIM Power FTMS" is left as is. So both spellings count as already present.
TEST_F(SensorSelector, FtmsIsAppendedToThePowerTextOnce) {
    for (const char* start : {"SIM Power", "SIM Power FTMS"}) {
        control<ui::ComboEdit>("eConnectionsPower1").text = start;
        open(5, true, true).btSensorTypClick(2);
        open(5, true, true).btSensorTypClick(2);
        EXPECT_EQ(control<ui::ComboEdit>("eConnectionsPower1").text,
                  std::string(start) == "SIM Power" ? "SIM Power ftms" : start);
    }
    // The flag is still set after the loop, so the clicks marked the connections as changed.
    EXPECT_TRUE(form->sensorIntake.connectionsChanged);
}

// Kind 4 button 3 with the flag, while rider 1's trainer slot holds an address, creates one
// heart-rate record under that same address with useFitnessMachine set. That record goes into
// rider 1's strap slot with the trainer's description, and its checkbox is enabled.
TEST_F(SensorSelector, HeartRateThroughTheTrainerBecomesTheRidersStrap) {
    TDevice* trainer = addDevice(TDeviceType::TRAINER, "5A:17:00:00:00:01");
    trainer->deviceDescription = "SIM Trainer";
    setLabel("lConnectionsTrainer1", "5A:17:00:00:00:01");
    const int before = form->deviceList->count();
    open(4, true, true).btSensorTypClick(3);
    TDevice* strap = form->deviceList->getDevice(TDeviceType::HEARTBEAT, "5A:17:00:00:00:01", true);
    ASSERT_NE(strap, nullptr);
    EXPECT_EQ(form->deviceList->count(), before + 1);
    EXPECT_TRUE(strap->useFitnessMachine);
    EXPECT_EQ(caption("lConnectionsBPM1"), "5A:17:00:00:00:01");
    EXPECT_EQ(control<ui::ComboEdit>("eConnectionsBPM1").text, "SIM Trainer");
    EXPECT_TRUE(form->enableCheckBoxList->getCurrentState(button("cbConnectionsBPM1")));
    // A second choice reuses the record.
    open(4, true, true).btSensorTypClick(3);
    EXPECT_EQ(form->deviceList->count(), before + 1);
}

// The background's visibility is restored to what it was. Opened on a hidden background, it stays
// hidden after cancel. Opened on a visible one, the connections panel is hidden and the selector
// panel sits under the background; cancel shows both again.
TEST_F(SensorSelector, ClosingRestoresTheBackgroundAsItWas) {
    form->rBackground->visible = false;
    open(0, false, true).btSensorSelectorCancelClick(nullptr);
    EXPECT_FALSE(form->rBackground->visible);
    form->rBackground->visible = true;
    TfSensorSelector& s = open(0, false, true);
    EXPECT_FALSE(button("pConnections")->visible);
    EXPECT_TRUE(s.pSensorSelector->visible);
    EXPECT_EQ(s.pSensorSelector->parent(), form->rBackground);
    s.btSensorSelectorCancelClick(nullptr);
    EXPECT_TRUE(form->rBackground->visible);
    EXPECT_TRUE(button("pConnections")->visible);
}

// Builds the selector straight from its form file, with no main form, so myResizeTab can be
// checked on its own. show(n) makes the first n of the six buttons visible.
class SensorSelectorLayout : public ::testing::Test {
protected:
    TfSensorSelector form{mainform::formFile("SensorSelector")};
    void show(int n) {
        for (int i = 0; i < 6; ++i) form.btSensorTyp[i]->visible = i < n;
    }
};

// Six buttons in a 1000 by 500 page: the panel is 900 wide at x 50 and fills the height. Buttons
// shrink to 50 high with 8 between them from y 97, so button 2 sits at 155. Labels start at 390,
// past a 360-wide button and two 15 margins, and are 495 wide. Cancel sits at x 525 and y 450, 10
// above the bottom for its 40 height.
TEST_F(SensorSelectorLayout, ButtonsShrinkUntilTheSpacingFits) {
    show(6);
    form.myResizeTab(1000, 500);
    EXPECT_FLOAT_EQ(form.btSensorTyp[0]->height, 50);
    EXPECT_FLOAT_EQ(form.btSensorTyp[1]->y, 97 + 50 + 8);
    EXPECT_FLOAT_EQ(form.lSensorTyp[1]->y, form.btSensorTyp[1]->y);
    EXPECT_FLOAT_EQ(form.pSensorSelector->width, 900);
    EXPECT_FLOAT_EQ(form.pSensorSelector->height, 500);
    EXPECT_FLOAT_EQ(form.pSensorSelector->x, 50);
    EXPECT_FLOAT_EQ(form.pSensorSelector->y, 0);
    EXPECT_FLOAT_EQ(form.btSensorTyp[0]->width, 360);
    EXPECT_FLOAT_EQ(form.lSensorTyp[0]->x, 2 * 15 + 360);
    EXPECT_FLOAT_EQ(form.lSensorTyp[0]->width, 900 - 360 - 45);
    EXPECT_FLOAT_EQ(form.btSensorSelectorCancel->x, 900 - 15 - 360);
    EXPECT_FLOAT_EQ(form.btSensorSelectorCancel->y, 500 - 40 - 10);
    EXPECT_FLOAT_EQ(form.mSensorQuestion->width, 900 - 30);
}

// Three buttons in a 1000 by 800 page keep their 60 height and 30 spacing, so button 3 sits at 97
// + 2 × 90 = 277. The panel is 400 high and centred at y 200, that is (800 − 400) / 2.
TEST_F(SensorSelectorLayout, RoomyPageKeepsTheDesignedSpacingAndCentres) {
    show(3);
    form.myResizeTab(1000, 800);
    EXPECT_FLOAT_EQ(form.btSensorTyp[0]->height, 60);
    EXPECT_FLOAT_EQ(form.btSensorTyp[2]->y, 97 + 2 * (60 + 30));
    EXPECT_FLOAT_EQ(form.pSensorSelector->height, 400);
    EXPECT_FLOAT_EQ(form.pSensorSelector->y, 200);
}

// At a page height of 150, 50 and even 0, each button stops at 20 instead of shrinking further.
TEST_F(SensorSelectorLayout, ALowPageStopsTheButtonsAtTwenty) {
    for (float height : {150.0f, 50.0f, 0.0f}) {
        show(6);
        form.myResizeTab(1000, height);
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(form.btSensorTyp[i]->height, 20) << height;
    }
}

}  // namespace
