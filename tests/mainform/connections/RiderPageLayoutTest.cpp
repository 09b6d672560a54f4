/*
 * Checks how the connections page lays out its controls by calling `arrangeConnectionsPage`
 * through `arrange` at a chosen page width and then reading the positions, sizes and visibility of
 * named controls. The fixture switches off the background page and the exercise button before each
 * test, so every test starts on the normal tabbed page. Riders are created by `rider`, which also
 * adds them to the form's rider list, and are assigned to `rider1` or `rider2` before arranging.
 * The sender passed to `arrange` matters: passing `pConnections1` gives the one-rider layout even
 * when a second rider is set, while no sender with two riders gives the side-by-side layout.
 */
#include <gtest/gtest.h>

#include <string>

#include "mainform/connections/Connections.h"
#include "tests/mainform/connections/ConnectionsFixture.h"
#include "ui/TextMetrics.h"

namespace {

// Fixture whose helpers build riders and lay out the page at a given width, so each test only
// states a width and reads back geometry.
class RiderPageLayout : public ConnectionsFixture {
protected:
    // The base setup runs first, and then the background page, its flag and the exercise button
    // are turned off, so `arrange` works on the tabbed page and not the first-profile view.
    void SetUp() override {
        ConnectionsFixture::SetUp();
        form->rBackground->visible = false;
        form->connectionsOnBackground = false;
        button("pExercise")->visible = false;
    }
    // Creates a named rider of the given sport and appends it to `form->riderList`, so the layout
    // code finds it there as well as through `rider1` or `rider2`.
    TRider* rider(const char* name, const char* type = "Road") {
        auto* r = new TRider;
        r->name = name;
        r->typeStr = type;
        form->riderList->add(r);
        return r;
    }
    // Sets the tab control's width before arranging, because the page layout derives every width
    // from it; `sender` picks which rider panel the layout treats as the one in focus.
    void arrange(float width, ui::Control* sender = nullptr) {
        form->TabControl->width = width;
        form->connections.arrangeConnectionsPage(sender, false);
    }
    ui::Control& c(const char* name) { return control<ui::Control>(name); }
};

TEST_F(RiderPageLayout, OneRiderSpreadsTheSpareWidth) {
    // Worked split at 1200: the panel is 1200 - 40 = 1160 wide, and the minimums 300 + 160 + 500
    // leave 200 spare. That spare is cut into sixths: one to General, one to Values, two to
    // Devices, and one to each of the two gaps (1 + 1 + 2 + 1 + 1 = 6).
    struct Case {
        float page, panel, general, values, devices, gap;
    } cases[] = {
        {1200, 1160, 300 + 200.0f / 6, 160 + 200.0f / 6, 500 + 2 * 200.0f / 6, 200.0f / 6},
        {900, 860, 300 + 50.0f / 14, 160 + 50.0f / 14, 350 + 4 * 50.0f / 7, 50.0f / 7},
    };
    form->connections.rider1 = rider("Anna");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.page);
        arrange(k.page);
        // A single rider panel is inset by 20 from the left, which matches 1200 - 1160 = 40 split
        // over both sides.
        EXPECT_FLOAT_EQ(c("pConnections1").x, 20);
        EXPECT_FLOAT_EQ(c("pConnections1").width, k.panel);
        EXPECT_TRUE(c("pConnections1").visible);
        EXPECT_FALSE(c("pConnections2").visible);
        EXPECT_NEAR(c("pConnections1General").width, k.general, 1e-3);
        EXPECT_NEAR(c("pConnections1Values").width, k.values, 1e-3);
        EXPECT_NEAR(c("pConnections1Devices").width, k.devices, 1e-3);
        // Each sub-panel starts one gap after the previous one ends, so the columns never touch or
        // overlap.
        EXPECT_NEAR(c("pConnections1Values").x, c("pConnections1General").x + k.general + k.gap, 1e-3);
        EXPECT_NEAR(c("pConnections1Devices").x, c("pConnections1Values").x + k.values + k.gap, 1e-3);
        EXPECT_TRUE(c("lConnectionsBMI1").visible);
        // Devices is stretched to General's height so the row of sub-panels has an even bottom
        // edge.
        EXPECT_FLOAT_EQ(c("pConnections1Devices").height, c("pConnections1General").height);
    }
}

TEST_F(RiderPageLayout, TwoRidersStandSideBySide) {
    form->connections.rider1 = rider("Anna");
    form->connections.rider2 = rider("Ben");
    // A trainer gives the rider the device setup button.
    form->connections.rider1->trainerDeviceID = "SIM Trainer [5A:17:00:00:00:01]";
    // At 1200 the two panels sit at x 2 and x 600 and are 593 wide each. Inside a panel, the
    // sub-panels share the width in two columns, 593 / 2 = 296.5, with Values stacked at a height
    // of 72.
    arrange(1200);
    EXPECT_FLOAT_EQ(c("pConnections1").x, 2);
    EXPECT_FLOAT_EQ(c("pConnections1").width, 593);
    EXPECT_FLOAT_EQ(c("pConnections2").x, 600);
    EXPECT_FLOAT_EQ(c("pConnections2").width, 593);
    EXPECT_FLOAT_EQ(c("pConnections1").height, 343);
    for (const char* n : {"1", "2"}) {
        const std::string p = std::string("pConnections") + n;
        EXPECT_FLOAT_EQ(control<ui::Control>((p + "General").c_str()).width, 296.5f);
        EXPECT_FLOAT_EQ(control<ui::Control>((p + "Devices").c_str()).width, 296.5f);
        EXPECT_FLOAT_EQ(control<ui::Control>((p + "Values").c_str()).width, 296.5f);
        EXPECT_FLOAT_EQ(control<ui::Control>((p + "Values").c_str()).height, 72);
    }
    // In the side-by-side layout the device setup, cloud and BMI controls are hidden, even though
    // rider 1 has a trainer.
    EXPECT_FALSE(c("btConnections1DevicesSetup").visible);
    EXPECT_FALSE(c("btConnections1Cloud").visible);
    EXPECT_FALSE(c("lConnectionsBMI1").visible);
    // Back to one rider: the BMI labels show again.
    arrange(1200, &c("pConnections1"));
    EXPECT_TRUE(c("lConnectionsBMI1").visible);
    EXPECT_TRUE(c("btConnections1DevicesSetup").visible);
}

TEST_F(RiderPageLayout, RidersOfDifferentSportsShowTheChosenOne) {
    form->connections.rider1 = rider("Anna", "Road");
    form->connections.rider2 = rider("Ben", "Run");
    // With riders of different sports, the checked rider-2 box decides which single panel shows.
    check("cbConnectionsRider2", true);
    arrange(1200);
    EXPECT_FALSE(c("pConnections1").visible);
    EXPECT_TRUE(c("pConnections2").visible);
    // In phone mode the first panel wins regardless of the rider-2 box.
    form->settingsHelp.isPhoneMode = true;
    arrange(1200);
    EXPECT_TRUE(c("pConnections1").visible);
    EXPECT_FALSE(c("pConnections2").visible);
}

TEST_F(RiderPageLayout, TheNameEditMovesLeftWhenNarrow) {
    form->connections.rider1 = rider("Anna");
    form->connections.rider2 = rider("Ben");
    struct Case {
        float page, left;
    } cases[] = {{1094, 130}, {1034, 115}};
    for (const Case& k : cases) {
        // The edit is reset before every arrange because the previous case may already have moved
        // it, and the check must see the move made at this width.
        c("eConnectionsRider1").x = 130;
        arrange(k.page);
        // At 1094 the edit keeps its x of 130, but at 1034 it shifts to 115. The e-mail edit and
        // the distance combo follow to the same x.
        EXPECT_FLOAT_EQ(c("eConnectionsRider1").x, k.left) << k.page;
        EXPECT_FLOAT_EQ(c("eConnectionsEmail1").x, k.left);
        EXPECT_FLOAT_EQ(c("cbConnectionsRiderDist1").x, k.left);
    }
}

TEST_F(RiderPageLayout, TheLogKeepsAUsableHeight) {
    form->connections.rider1 = rider("Anna");
    // A short window (420 high) must not squeeze the log below 100.
    form->setClientSize(1280, 420);
    arrange(1200);
    EXPECT_GE(c("mConnections").height, 100);
    form->setClientSize(1280, 1000);
    arrange(1200);
    // With room to spare, the log stretches down to 3 above the bottom of the connections page.
    EXPECT_FLOAT_EQ(c("mConnections").y + c("mConnections").height, c("pConnections").height - 3);
}

TEST_F(RiderPageLayout, TheSetupPanelColumns) {
    form->connections.rider1 = rider("Anna");
    arrange(1000);
    EXPECT_FLOAT_EQ(c("pConnectionsSetup").width, 1000);
    const char* const columns[] = {"rbConnectionsSetupTrainerFTMS", "rbConnectionsSetupTrainerProvider"};
    // The setup panel uses a 15 margin and columns 220 wide at a page of 1000, so the second
    // column starts at 15 + 220 = 235.
    EXPECT_FLOAT_EQ(c(columns[0]).x, 15);
    EXPECT_FLOAT_EQ(c(columns[1]).x, 235);
    EXPECT_FLOAT_EQ(c(columns[0]).width, 220);
    // The SIM level box takes the third column, 15 + 2 * 220 = 455, and the ERG box wraps back to
    // the first column.
    EXPECT_FLOAT_EQ(c("cbConnectionsSetupTrainerLevelSIM").x, 455);
    EXPECT_FLOAT_EQ(c("cbConnectionsSetupTrainerLevelERG").x, 15);
    EXPECT_FLOAT_EQ(c("lConnectionsSetupPower").width, 900);
    EXPECT_FLOAT_EQ(c("lConnectionsSetupTrainerVirtualShifter").y, 10);
    arrange(500);
    // At 500 the columns shrink to fill the width less both margins in four equal parts: (500 -
    // 30) / 4 = 117.5. The power label spans 500 - 30 = 470.
    EXPECT_FLOAT_EQ(c(columns[0]).width, (500 - 30) / 4.0f);
    EXPECT_FLOAT_EQ(c("lConnectionsSetupPower").width, 470);
}

}  // namespace

namespace {

TEST_F(RiderPageLayout, GeneralRowsLieInsideTheirPanel) {
    struct Case {
        const char* name;
        bool twoRiders;
        bool autoLap;
    } cases[] = {{"one rider", false, false}, {"one rider with Auto Lap", false, true}, {"two riders", true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The list is cleared each case so only Anna, and Ben for the two-rider case, are stored.
        form->riderList->clear();
        form->connections.rider1 = rider("Anna");
        form->connections.rider2 = k.twoRiders ? rider("Ben") : nullptr;
        c("cbConnectionsAutoLap1").visible = k.autoLap;
        // One-rider cases need `pConnections1` as sender to get the one-rider layout, because
        // `rider2` is null only by assignment.
        arrange(1200, k.twoRiders ? nullptr : &c("pConnections1"));
        const ui::Control& general = c("pConnections1General");
        for (const ui::Control* child : general.children()) {
            // Hidden children are skipped because their geometry is not kept inside the panel.
            if (!child->visible) continue;
            EXPECT_GE(child->y, 0) << child->name;
            EXPECT_LE(child->y + child->height, general.height) << child->name;
            // The 0.01 tolerance absorbs float rounding from the fractional widths the layout
            // produces.
            EXPECT_LE(child->x + child->width, general.width + 0.01f) << child->name;
        }
    }
}

// Every row of the General panel names its field on the left, in both arrangements.
TEST_F(RiderPageLayout, EveryGeneralRowHasItsLabel) {
    const std::pair<const char*, const char*> rows[] = {
        {"lConnectionsEmail", "eConnectionsEmail"},         {"lConnectionsPlatform", "cbConnectionsStrava"},
        {"lConnectionsBirthday", "eConnectionsBirthday"},   {"lConnectionsGender", "cbConnectionsGender"},
        {"lConnectionsRiderType", "cbConnectionsRiderType"}, {"lConnectionsRiderLevel", "cbConnectionsRiderLevel"},
        {"lConnectionsRiderDist", "cbConnectionsRiderDist"}};
    form->connections.rider1 = rider("Anna");
    for (bool two : {false, true}) {
        SCOPED_TRACE(two ? "two riders" : "one rider");
        form->connections.rider2 = two ? rider("Ben") : nullptr;
        arrange(1200, two ? nullptr : &c("pConnections1"));
        for (const std::string n : {"1", "2"}) {
            if (!two && n == "2") continue;
            for (const auto& [label, field] : rows) {
                // The platform row's field carries an extra "X" after the rider number
                // (`cbConnectionsStrava1X`), unlike every other field here.
                const std::string fieldName = field + n + (std::string(field) == "cbConnectionsStrava" ? "X" : "");
                const auto& l = control<ui::TextControl>((label + n).c_str());
                const ui::Control& f = c(fieldName.c_str());
                SCOPED_TRACE(l.name);
                EXPECT_FALSE(l.text.empty());
                // A label must share its field's parent, sit on the same y and end at or before
                // the field's x, so it reads as that field's caption.
                EXPECT_EQ(l.parent(), f.parent());
                EXPECT_FLOAT_EQ(l.y, f.y);
                EXPECT_LE(l.x + l.width, f.x);
            }
        }
    }
}

// A status with the sensor's place fits its label, whose right edge stays 10 before the
// Devices panel's, also in the first-profile page. It starts under the combo, or at the
// Remove button when the identifier labels under the combos are shown.
TEST_F(RiderPageLayout, SlotStatusTextsFit) {
    form->connections.rider1 = rider("Anna");
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    // 1024: the first-profile page of a 1280 wide window.
    for (bool idLabels : {false, true})
        for (float page : {1024.0f, 1200.0f}) {
            SCOPED_TRACE(std::to_string(page) + (idLabels ? " with identifier labels" : ""));
            form->connections.showConnectionLabels = idLabels;
            // Arranged with `pConnections1` as sender, so the Devices panel has the one-rider
            // width at both page sizes.
            arrange(page, &c("pConnections1"));
            const ui::Control& devices = c("pConnections1Devices");
            const ui::Control& combo = c("eConnectionsPower1");
            const ui::Control& remove = c("btConnectionsPower1Remove");
            for (const char* name : {"lConnectionsPower1Status", "lConnectionsTrainer1Status", "lConnectionsBPM1Status"}) {
                auto& status = control<ui::TextControl>(name);
                SCOPED_TRACE(name);
                // Without identifier labels the status carries the longer text with the range
                // parts, because it then has the combo's width to use.
                status.setText(idLabels ? "connected/Right Crank" : "connected/Right Crank/80% [1]/0-100");
                EXPECT_FLOAT_EQ(status.x + status.width, devices.width - 10);
                // Only checked when the Remove button leaves at least 118 before the status's
                // right edge; otherwise the status may start left of Remove.
                if (idLabels && remove.x + 118 <= devices.width - 10) {
                    EXPECT_GE(status.x, remove.x - 0.01f);
                }
                if (!idLabels) {
                    EXPECT_LE(status.x, combo.x + 0.01f);
                }
                // The text measured in the label's effective font must fit the label's width, so
                // trailing alignment never cuts the text.
                EXPECT_LE(metrics.textWidth(status.text, status.effectiveFont()), status.width);
                EXPECT_EQ(status.textSettings.hAlign, ui::TextAlign::Trailing);
            }
        }
}

}  // namespace

namespace {

// One rider with a trainer whose name is long, known before the page is laid out or found
// while it is shown: the combos show the whole name beside their Remove and Search New
// buttons, the three sub-panels keep their order and their own widths, and a trainer's
// status with its ranges fits its label.
TEST_F(RiderPageLayout, SlotNamesAndATrainersStatusFit) {
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    const std::string status = "connected///0-2000 Watt [1]/0-100l";
    struct Case {
        float page;
        bool knownBefore;
        bool fits;
    } cases[] = {// 1138: the first-profile page of a 1280 wide window.
                 {1138, true, true}, {1138, false, true}, {1200, true, true}, {1422, false, true},
                 // The buttons leave no room for the name: the panels still keep their order.
                 {1024, false, false}, {900, true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.page) + (k.knownBefore ? " known before" : " found while shown"));
        // Devices are cleared and the combos refilled so each case starts without the trainer in
        // the combo list.
        form->deviceList->clear();
        form->connections.FillConnectionsCombos();
        // The rider list survives across cases, so the first stored rider is reused rather than
        // adding a new Anna each time.
        form->connections.rider1 = form->riderList->count() ? form->riderList->items(0) : rider("Anna");
        // Adds a trainer and a power meter and refills the combos. This runs before `arrange` for
        // the known-before cases and after it for the found-while-shown cases.
        const auto known = [&] {
            addDevice(TDeviceType::TRAINER, "PedalzonSim SIM Trainer [5A:17:00:00:00:01]");
            addDevice(TDeviceType::POWER, "SIM Power [5A:17:00:00:00:02]");
            form->connections.FillConnectionsCombos();
        };
        if (k.knownBefore) known();
        // The wizard's configure button as sender gives the layout path used when a rider is
        // configured.
        arrange(k.page, &c("btWizardConfigureRider1"));
        if (!k.knownBefore) known();
        const auto& trainer = control<ui::ComboBox>("eConnectionsTrainer1");
        ASSERT_GT(trainer.count(), 0);
        const std::string name = trainer.items[0].text;
        ASSERT_NE(name.find("SIM Trainer"), std::string::npos) << name;
        const ui::Control& panel = c("pConnections1");
        const ui::Control& general = c("pConnections1General");
        const ui::Control& values = c("pConnections1Values");
        const ui::Control& devices = c("pConnections1Devices");
        // The sub-panels in their order inside the rider panel.
        EXPECT_LE(general.x + general.width, values.x + 0.01f);
        EXPECT_LE(values.x + values.width, devices.x + 0.01f);
        EXPECT_LE(devices.x + devices.width, panel.width + 0.01f);
        // General may shrink below 300 only to half of what Values' 160 leaves. For example, a 600
        // wide panel allows General down to (600 - 160) / 2 = 220.
        EXPECT_GE(general.width, std::min(300.0f, (panel.width - 160) / 2) - 0.01f);
        EXPECT_GE(values.width, 160 - 0.01f);
        const ui::Control& remove = c("btConnectionsTrainer1Remove");
        const ui::Control& search = c("btConnectionsTrainer1Reconnect");
        // Eight is added to the measured text as room for the combo's own padding.
        const float nameWidth = metrics.textWidth(name, trainer.textSettings.font) + 8;
        // The combo's fit is asserted only where the case says the buttons leave room. The order
        // and width checks above hold in every case.
        if (k.fits) {
            EXPECT_GE(trainer.width, nameWidth) << name;
            EXPECT_LE(trainer.x + trainer.width, remove.x);
            EXPECT_LE(remove.x + remove.width, search.x + 0.01f);
            EXPECT_LE(search.x + search.width, devices.width + 0.01f);
        }
        auto& label = control<ui::TextControl>("lConnectionsTrainer1Status");
        label.setText(status);
        EXPECT_LE(metrics.textWidth(status, label.effectiveFont()), label.width);
        EXPECT_GE(label.x, 0);
        // The trainer status ends 10 before the Devices panel's right edge, as for the other slot
        // statuses.
        EXPECT_FLOAT_EQ(label.x + label.width, devices.width - 10);
    }
}

}  // namespace
