// Virtual gears: slopes per gear, a device's settings applied to its trainer, the logged gear
// table, the setup dialog's presets, the Di2 gear box and gear values refilled while another
// thread builds slopes.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sensors/Device.h"
#include "tests/mainform/run/RunFixture.h"

namespace {

using namespace runtest;

// Connection log lines reach the captured list only while the connections page is shown.
class VirtualGearsTest : public RunFixture {
protected:
    // Connection log lines are only captured while this flag is on, so it is set after the base
    // setup.
    void SetUp() override {
        RunFixture::SetUp();
        mlog::connectionsPageShown = true;
    }
    // The flag is cleared before the base teardown so later tests do not capture these lines.
    void TearDown() override {
        mlog::connectionsPageShown = false;
        RunFixture::TearDown();
    }
};

// setting is the gear triple, percent10 the slope in tenths of a per cent (50 is 5 %) and sent the
// expected slope for the given gear.
struct SlopeCase {
    std::vector<std::int32_t> setting;
    std::int32_t gear;
    std::int32_t percent10;
    std::int32_t sent;
};

class GearSlopeTest : public VirtualGearsTest, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(GearSlopeTest, SlopeOfAGear) {
    const SlopeCase& c = GetParam();
    // virtGearSlope is static, so no device or run state takes part.
    EXPECT_EQ(WorkoutRun::virtGearSlope(c.setting, c.gear, c.percent10), c.sent);
}

// Worked values: with 13/5/120 a 5 % slope (50) becomes 6 in gear 1, 10 in gear 2 and 26 in gear
// 11; with 18/8/120 a -2 % slope (-20) becomes 3 in gear 2 and 0 in gear 1.
INSTANTIATE_TEST_SUITE_P(Gears, GearSlopeTest,
                         ::testing::Values(SlopeCase{{13, 5, 120}, 1, 50, 6}, SlopeCase{{13, 5, 120}, 2, 50, 10},
                                           SlopeCase{{13, 5, 120}, 11, 50, 26}, SlopeCase{{18, 8, 120}, 2, -20, 3},
                                           SlopeCase{{18, 8, 120}, 1, -20, 0},
                                           // Fewer than three values: the slope as it is.
                                           SlopeCase{{13, 5}, 11, 50, 50}));

// setting is the triple expected from the shifter text, or nullopt when shifting must end.
struct SettingCase {
    const char* text;
    bool simEmulation;
    std::optional<std::vector<std::int32_t>> setting;
};

class DeviceSettingTest : public VirtualGearsTest, public ::testing::WithParamInterface<SettingCase> {};

// The trainer starts shifting with old values 1/2/3; applying the settings replaces them with the
// parsed triple, or turns shifting off and empties them, and copies the SIM emulation flag and the
// maximum 150, logged as 15% when emulation is on.
TEST_P(DeviceSettingTest, ShifterTextBecomesTheTrainersSetting) {
    const SettingCase& c = GetParam();
    Log log;
    auto device = simRig().trainer(ble::sim::kTrainerId, TProvider::STANDARD);
    device->virtShift = true;
    const std::vector<std::int32_t> old = {1, 2, 3};
    device->setVirtGearValues(&old);
    TDevice settings(TDeviceType::TRAINER, ble::sim::kTrainerId, "SIM Trainer");
    settings.trainerVirtShifter = c.text;
    settings.trainerSIMModeEmulation = c.simEmulation;
    settings.trainerSIMModeMax = 150;
    const auto result = run().setVirtGearSetting(device.get(), &settings);
    EXPECT_EQ(result, c.setting) << c.text;
    EXPECT_EQ(device->virtShift.load(), c.setting.has_value()) << c.text;
    EXPECT_EQ(device->virtGearValues(), c.setting.value_or(std::vector<std::int32_t>{})) << c.text;
    EXPECT_EQ(device->useLevelResistanceSIM.load(), c.simEmulation);
    EXPECT_EQ(device->maxSlope.load(), 150);
    EXPECT_EQ(log.has("useLevelResistanceSIM 15%"), c.simEmulation);
    EXPECT_TRUE(log.has(c.setting ? "Set VirtShift to true for " : "Set VirtShift to false for ")) << c.text;
}

// Missing or unreadable fields take 8 and 120 whatever the preset word: "MEDIUM+/15/x/130" gives
// 15/8/130 and "EASY+/12" gives 12/8/120. "OFF" still yields 18/8/120 when SIM emulation is on,
// and nullopt without it, like the empty text.
INSTANTIATE_TEST_SUITE_P(
    Texts, DeviceSettingTest,
    ::testing::Values(SettingCase{"EASY/13/5/120", false, std::vector<std::int32_t>{13, 5, 120}},
                      SettingCase{"OFF", true, std::vector<std::int32_t>{18, 8, 120}},
                      SettingCase{"MEDIUM+/15/x/130", false, std::vector<std::int32_t>{15, 8, 130}},
                      SettingCase{"HARD", false, std::vector<std::int32_t>{18, 8, 120}},
                      SettingCase{"EASY+/12", false, std::vector<std::int32_t>{12, 8, 120}},
                      SettingCase{"OFF", false, std::nullopt}, SettingCase{"", false, std::nullopt}));

// Without a settings record the call returns nullopt, logs the miss and leaves the device's
// maximum slope at 77.
TEST_F(VirtualGearsTest, WithoutDeviceSettingsNothingChanges) {
    Log log;
    auto device = simRig().trainer(ble::sim::kTrainerId, TProvider::STANDARD);
    device->maxSlope = 77;
    EXPECT_FALSE(run().setVirtGearSetting(device.get(), nullptr).has_value());
    EXPECT_TRUE(log.has("Won\xc2\xb4t find device settings"));
    EXPECT_EQ(device->maxSlope.load(), 77);
}

// A shifter setting checks the allow-remote box only when phone mode is off; no device is passed
// here.
TEST_F(VirtualGearsTest, ShiftingSwitchesRemoteControlOnUnlessPhoneModeIs) {
    for (const bool phone : {false, true}) {
        auto& remote = control<ui::CheckBox>("cbConfigAllowRemote");
        remote.setChecked(false);
        control<ui::CheckBox>("cbConfigPhoneMode").setChecked(phone);
        TDevice settings(TDeviceType::TRAINER, "id", "Trainer");
        settings.trainerVirtShifter = "EASY/13/5/120";
        run().setVirtGearSetting(nullptr, &settings);
        EXPECT_EQ(remote.isChecked(), !phone) << phone;
    }
}

// The table has a title, a column header, a dashed rule and 16 rows from 0 % to 15 %, 19 lines in
// all; each row holds 21 gears right-aligned in columns 5 wide for 13/5/120 and 6 wide for
// 18/8/130.
TEST_F(VirtualGearsTest, GearTableLinesAndColumnWidth) {
    struct Case {
        std::vector<std::int32_t> setting;
        std::size_t width;
    };
    for (const Case& c : {Case{{13, 5, 120}, 5}, Case{{18, 8, 130}, 6}}) {
        Log log;
        WorkoutRun::printVirtGears(&c.setting);
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 19u);
        EXPECT_NE(lines[0].find("print virt-gears for " + std::to_string(c.setting[0]) + "/" +
                                std::to_string(c.setting[1]) + "/" + std::to_string(c.setting[2])),
                  std::string::npos);
        EXPECT_NE(lines[1].find("         1    2    3"), std::string::npos);
        EXPECT_NE(lines[2].find(std::string(110, '-')), std::string::npos);
        // The 5 % row: gear 1 and gear 21, right-aligned in the column width.
        const std::string& row = lines[3 + 5];
        // The gear 1 value of the 5 % row is printed in tenths, so a slope of 6 becomes "0.6".
        const std::string gear1 = std::to_string(WorkoutRun::virtGearSlope(c.setting, 1, 50) / 10) + "." +
                                  std::to_string(WorkoutRun::virtGearSlope(c.setting, 1, 50) % 10);
        EXPECT_NE(row.find(" 5%  " + std::string(c.width - gear1.size(), ' ') + gear1), std::string::npos) << row;
        const std::string& last = lines[18];
        EXPECT_NE(last.find("15%  "), std::string::npos);
        // After "15%  " the last row is exactly 21 columns wide, e.g. 21 × 5 = 105 characters for
        // 13/5/120.
        EXPECT_EQ(last.size() - last.find("15%  ") - 5, 21 * c.width) << last;
    }
    Log log;
    // Without a setting nothing is logged.
    WorkoutRun::printVirtGears(nullptr);
    EXPECT_TRUE(log.lines().empty());
}

// Each preset writes its triple to the edit box, or clears it for Off; the edit and the shift
// option are shown and enabled only with values, while the paging option stays visible and is
// enabled only with values.
TEST_F(VirtualGearsTest, PresetsWriteTheirValuesAndEmulationBoxesShowTheirMaximum) {
    auto& edit = control<ui::TextControl>("eConnectionsSetupTrainerVirtualShifter");
    control<ui::Control>("lConnectionsSetupShifter").visible = true;
    auto& shift = control<ui::Control>("rbConnectionsSetupShifterShift");
    auto& paging = control<ui::Control>("rbConnectionsSetupShifterPaging");
    struct Case {
        const char* radio;
        std::string values;
    };
    for (const Case& c : {Case{"rbConnectionsSetupTrainerVirtShiftEasy", "13/5/120"},
                          Case{"rbConnectionsSetupTrainerVirtShiftMedium", "14/6/120"},
                          Case{"rbConnectionsSetupTrainerVirtShiftHard", "18/8/120"},
                          Case{"rbConnectionsSetupTrainerVirtShiftOff", ""}}) {
        control<ui::RadioButton>(c.radio).click();
        EXPECT_EQ(edit.text, c.values) << c.radio;
        EXPECT_EQ(edit.visible, !c.values.empty()) << c.radio;
        EXPECT_EQ(shift.visible, !c.values.empty()) << c.radio;
        EXPECT_EQ(shift.enabled, !c.values.empty()) << c.radio;
        EXPECT_TRUE(paging.visible);
        EXPECT_EQ(paging.enabled, !c.values.empty()) << c.radio;
    }
    for (const char* box : {"cbConnectionsSetupTrainerLevelERG", "cbConnectionsSetupTrainerLevelSIM"}) {
        auto& check = control<ui::CheckBox>(box);
        auto& max = control<ui::Control>((std::string(box) + "max").c_str());
        // Starting unchecked makes the first click check the box, which shows its maximum control;
        // the second click hides it again.
        check.setChecked(false);
        check.click();
        EXPECT_TRUE(max.visible) << box;
        check.click();
        EXPECT_FALSE(max.visible) << box;
    }
}

// In a 1000 × 400 area the box is 300 × 320, centred at x = 350 because (1000 − 300) / 2 = 350,
// and holds 13 lines, 2 of them in the highlight colour.
TEST_F(VirtualGearsTest, GearBoxShowsStacksAndHidesAfterFiveSeconds) {
    auto& area = control<ui::Control>("rExercise");
    area.setBounds(0, 0, 1000, 400);
    run().displayGearRect({2, 2, 4, 11});
    ui::Control* box = run().c.gearRect;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parent(), &area);
    EXPECT_FLOAT_EQ(box->width, 300);
    EXPECT_FLOAT_EQ(box->height, 320);
    EXPECT_FLOAT_EQ(box->x, 350);
    EXPECT_EQ(box->childCount(), 13u);
    int highlighted = 0;
    for (std::size_t i = 0; i < box->childCount(); ++i)
        if (static_cast<ui::Line*>(box->child(i))->stroke.color == 0xFFDF2D8E) ++highlighted;
    EXPECT_EQ(highlighted, 2);
    // One chainring: the front stack is one line.
    run().displayGearRect({1, 1, 4, 11});
    ASSERT_NE(run().c.gearRect, nullptr);
    // With a single front line the box holds 12 lines instead of 13.
    EXPECT_EQ(run().c.gearRect->childCount(), 12u);
    // The new box replaced the old one.
    EXPECT_EQ(std::count_if(area.children().begin(), area.children().end(),
                            [](ui::Control* c) { return c->name == "gearRect"; }),
              1);
    // After 4 s the box stays; after 5.5 s in all hideGearRect removes it and clears the pending
    // hide flag.
    clock->advanceMs(4000);
    run().hideGearRect(false);
    EXPECT_NE(run().c.gearRect, nullptr);
    clock->advanceMs(1500);
    run().hideGearRect(false);
    EXPECT_EQ(run().c.gearRect, nullptr);
    EXPECT_FALSE(form->rideDisplay.doHideGearRect);
}

// A second thread reads the resistance for gear 11 at 5 % while the main thread swaps the gear
// values 2000 times among hard, easy and none; each read must be the easy slope, the hard slope or
// the unchanged 50, so a value built from a half-replaced table counts as wrong.
TEST_F(VirtualGearsTest, GearValuesRefilledWhileAnotherThreadBuildsSlopes) {
    auto device = simRig().trainer(ble::sim::kTrainerId, TProvider::STANDARD);
    device->virtShift = true;
    device->virtGear = 11;
    const std::vector<std::int32_t> easy = {13, 5, 120};
    const std::vector<std::int32_t> hard = {18, 8, 120};
    device->setVirtGearValues(&easy);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    const std::int32_t easySlope = WorkoutRun::virtGearSlope(easy, 11, 50);
    const std::int32_t hardSlope = WorkoutRun::virtGearSlope(hard, 11, 50);
    std::thread service([&] {
        while (!stop) {
            const std::int32_t s = device->getVirtResistance(50);
            if (s != easySlope && s != hardSlope && s != 50) ++wrong;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // i % 3 == 2 clears the values; otherwise odd i sets easy and even i sets hard.
        device->setVirtGearValues(i % 3 == 2 ? nullptr : (i % 2 ? &easy : &hard));
    }
    stop = true;
    service.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
