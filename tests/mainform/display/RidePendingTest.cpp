// Pending updates the ride display tick applies: label texts by control class, combo edits
// held back during a device binding, check boxes with the silent connection boxes, and the
// on-screen log lines.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/MyLog.h"
#include "sensors/MyBluetoothManager.h"
#include "tests/mainform/display/RideTickHarness.h"
#include "tests/support/TestSupport.h"

namespace {

// The fixture adds a Bluetooth manager because the tick reads its new-device flag. setBinding
// turns that flag on and off to stand for a device binding.
class RidePending : public RideTickHarness {
protected:
    void SetUp() override {
        RideTickHarness::SetUp();
        form->sensorIntake.bluetoothManager = std::make_unique<TMyBluetoothManager>(nullptr, nullptr);
    }
    TUpdateLabelList& labels() { return *form->updateLabelList; }
    TEnableCheckBoxList& boxes() { return *form->enableCheckBoxList; }
    void setBinding(bool on) { form->sensorIntake.bluetoothManager->processNewDeviceRunning = on; }
};

// Label, button, corner button, check box and edit each take their queued text. A radio button is
// not among the handled classes, so its entry is logged with name and class and then dropped; the
// list ends empty either way.
TEST_F(RidePending, TextControlsTakeTheirEntryAndOtherClassesAreLoggedAndDropped) {
    testsupport::LogCapture log(1);
    ui::Label label("lTest");
    ui::Button button("btTest");
    ui::CornerButton corner("btCornerTest");
    ui::CheckBox box("cbTest");
    ui::Edit edit("eTest");
    ui::RadioButton radio("rbTest");
    label.hint = "kept";
    struct Case {
        ui::TextControl* control;
        const char* text;
    };
    const Case cases[] = {{&label, "71 W"}, {&button, "Start"}, {&corner, "Go"}, {&box, "Auto lap"}, {&edit, "250"}};
    for (const Case& c : cases) labels().addNewElement(c.control, c.text);
    labels().addNewElement(&radio, "never");
    tick();
    for (const Case& c : cases) EXPECT_EQ(c.control->text, c.text) << c.control->name;
    EXPECT_EQ(label.hint, "kept");  // an empty hint leaves it
    EXPECT_EQ(radio.text, "");
    EXPECT_TRUE(log.contains("Unknown Label-Type rbTest TRadioButton"));
    EXPECT_EQ(labels().count(), 0);
}

// Each case queues a colour for the same label and ticks once. It then checks both the font colour
// and whether the colour bit of the styled settings is set.
TEST_F(RidePending, ColourAndStyleFollowTheEntry) {
    ui::Label label("lTest");
    struct Case {
        const char* name;
        ui::Color before;
        unsigned styledBefore;
        ui::Color queued;
        ui::Color after;
        bool colourStyled;
    };
    const Case cases[] = {
        // Opaque black gives the colour back to the style.
        {"style colour", 0xFF336699, 0, 0xFF000000, 0xFF000000, true},
        // The same colour changes nothing, not even the styled settings.
        {"same colour", 0xFF336699, ui::kAllStyled, 0xFF336699, 0xFF336699, true},
        {"own colour", 0xFF336699, ui::kAllStyled, 0xFFFF0000, 0xFFFF0000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        label.textSettings.fontColor = c.before;
        label.styledSettings = c.styledBefore;
        labels().addNewElementWithColor(&label, "x", c.queued);
        tick();
        // Traced from 0xFF336699: with nothing styled, opaque black sets the colour bit. With all
        // bits styled, the same colour keeps them. Any other colour is written and the colour bit
        // is cleared, so the label keeps its own colour.
        EXPECT_EQ(label.textSettings.fontColor, c.after);
        EXPECT_EQ((label.styledSettings & ui::StyledFontColor) != 0, c.colourStyled);
    }
    // A style entry sets the style lookup and the bold flag only; italic stays off.
    labels().addNewElementWithStyle(&label, "bold", "labelstyle", fsBold);
    tick();
    EXPECT_EQ(label.styleLookup(), "labelstyle");
    EXPECT_TRUE(label.textSettings.font.bold);
    EXPECT_FALSE(label.textSettings.font.italic);
}

// While a binding runs, the combo entry stays queued while the label entry behind it is still
// applied, so a held entry does not block others. Once the binding ends, the text is set with the
// handler detached, so onChange never fires for it.
TEST_F(RidePending, AComboEditWaitsForTheBindingAndDoesNotFireItsHandler) {
    ui::ComboEdit combo("eConnectionsTest");
    ui::Label label("lTest");
    int changes = 0;
    combo.onChange = [&](ui::Control*) { ++changes; };
    setBinding(true);
    labels().addNewElement(&combo, "Trainer 7");
    labels().addNewElement(&label, "now");
    tick();
    EXPECT_EQ(label.text, "now");
    EXPECT_EQ(combo.text, "");
    EXPECT_EQ(labels().count(), 1);
    setBinding(false);
    tick();
    EXPECT_EQ(combo.text, "Trainer 7");
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(combo.onChange);  // attached again
    EXPECT_EQ(labels().count(), 0);
}

// The BPM1 box stands for the connection boxes that are set silently, the logging box for the
// others. The logging box's handler fires and sees skipRestartPreBLESearch set, and the flag is
// cleared again after the tick.
TEST_F(RidePending, CheckBoxesApplyWithTheConnectionBoxesSilent) {
    auto& silent = control<ui::CheckBox>("cbConnectionsBPM1");
    auto& other = control<ui::CheckBox>("cbConnectionsLogging");
    silent.setChecked(false);
    other.setChecked(true);
    std::vector<std::string> fired;
    bool skippedDuringHandler = false;
    silent.onChange = [&](ui::Control*) { fired.push_back("BPM1"); };
    other.onChange = [&](ui::Control*) {
        fired.push_back("Logging");
        skippedDuringHandler = form->rideDisplay.skipRestartPreBLESearch;
    };
    setBinding(true);
    boxes().addNewElementStatus2(&silent, true, true);
    // Both values are false: the box ends unchecked and disabled.
    boxes().addNewElementStatus2(&other, false, false);
    tick();
    EXPECT_FALSE(silent.isChecked());  // waits during a binding
    setBinding(false);
    tick();
    EXPECT_TRUE(silent.isChecked());
    EXPECT_FALSE(other.isChecked());
    EXPECT_FALSE(other.enabled);
    EXPECT_EQ(fired, std::vector<std::string>{"Logging"});
    EXPECT_TRUE(skippedDuringHandler);
    EXPECT_FALSE(form->rideDisplay.skipRestartPreBLESearch);
    EXPECT_TRUE(static_cast<bool>(silent.onChange));
}

// A handler that throws does not stop the other entry from being applied. The list is still
// emptied and the skip flag still cleared afterwards.
TEST_F(RidePending, AFailingHandlerCostsNoOtherEntry) {
    auto& failing = control<ui::CheckBox>("cbConnectionsLogging");
    auto& other = control<ui::CheckBox>("cbConnectionsBPM2");
    failing.setChecked(false);
    other.setChecked(false);
    failing.onChange = [](ui::Control*) { throw std::runtime_error("handler failed"); };
    boxes().addNewElementStatus2(&other, true, true);  // visited after the newer entry
    boxes().addNewElementStatus2(&failing, true, true);
    tick();
    EXPECT_TRUE(failing.isChecked());
    EXPECT_TRUE(other.isChecked());
    EXPECT_EQ(boxes().count(), 0);
    EXPECT_FALSE(form->rideDisplay.skipRestartPreBLESearch);
}

// The memo drains are wired to the log's own drain functions, and the levels are saved and
// restored around the test. The capture flags are turned off before the checks, so later tests log
// as before.
TEST_F(RidePending, LogLinesGoToTheDebugAndConnectionMemos) {
    form->rideDisplay.takeDebugMemoLines = &mlog::drainMemoLines;
    form->rideDisplay.takeConnectionsMemoLines = &mlog::drainConnectionsMemoLines;
    const auto info = mlog::infoLevel.load();
    const auto connInfo = mlog::connectionsInfoLevel.load();
    mlog::infoLevel = 1;
    mlog::connectionsInfoLevel = 1;
    mlog::memoCapture = true;
    mlog::connectionsMemoCapture = true;
    mlog::connectionsPageShown = true;
    // Drains the lines left from earlier tests, so the counts taken next are a clean baseline.
    mlog::drainMemoLines();
    mlog::drainConnectionsMemoLines();
    auto& debugMemo = control<ui::Memo>("mDebug");
    auto& connMemo = control<ui::Memo>("mConnections");
    const std::size_t debugBefore = debugMemo.lines.size();
    const std::size_t connBefore = connMemo.lines.size();
    // Low memos, so that a scroll to the end moves them.
    connMemo.height = 1;
    connMemo.scrollY = 0;
    debugMemo.height = 1;
    debugMemo.scrollY = 0;
    control<ui::CheckBox>("cbConnectionsLogging").setChecked(true);
    form->TabControl->setActiveTab(form->findChildAs<ui::TabItem>("tiConnections"));
    mlog::info("a debug line");
    mlog::connectionsInfo("a connection line");
    tick();
    mlog::memoCapture = false;
    mlog::connectionsMemoCapture = false;
    mlog::connectionsPageShown = false;
    mlog::infoLevel = info;
    mlog::connectionsInfoLevel = connInfo;
    ASSERT_GT(debugMemo.lines.size(), debugBefore);
    EXPECT_NE(debugMemo.text().find("a debug line"), std::string::npos);
    ASSERT_GT(connMemo.lines.size(), connBefore);
    EXPECT_NE(connMemo.lines.back().find("a connection line"), std::string::npos);
    // Only the connection log scrolls to its end.
    EXPECT_GT(connMemo.scrollY, 0.0f);
    // The end of the scroll is the content height less the memo height, never below 0.
    EXPECT_EQ(connMemo.scrollY, std::max(0.0f, connMemo.contentHeight() - connMemo.height));
    EXPECT_EQ(debugMemo.scrollY, 0.0f);
}

}  // namespace
