/*
 * Runs the connections page layout at chosen page widths and checks the positions, sizes and
 * visibility it gives to the rider panels, their General, Values and Devices columns, the name and
 * e-mail edits, the log memo and the setup panel. The fixture hides the background, turns off
 * connections-on-background and hides the exercise button. arrange() sets the tab control width
 * and then lays out the page. Each test first assigns rider1 and rider2 from riders it added to
 * the form's list, then arranges, so the expected numbers follow from the rider count, the sport
 * and the width alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "ConnectionsFixture.h"
#include "mainform/Connections.h"

namespace {

class RiderPageLayout : public ConnectionsFixture {
protected:
    // Background and exercise panel are switched off before any test, so none of the expected
    // coordinates has to allow for them.
    void SetUp() override {
        ConnectionsFixture::SetUp();
        form->rBackground->visible = false;
        form->connectionsOnBackground = false;
        button("pExercise")->visible = false;
    }
    // Type defaults to "Road", so two riders share a sport unless a test passes another type, as
    // the sports test does.
    TRider* rider(const char* name, const char* type = "Road") {
        auto* r = new TRider;
        r->name = name;
        r->typeStr = type;
        form->riderList->add(r);
        return r;
    }
    // The sender is passed on to the layout; passing pConnections1 gives the one-rider layout even
    // while rider2 is set, as the two-rider and General-rows tests show.
    void arrange(float width, ui::Control* sender = nullptr) {
        form->TabControl->width = width;
        form->connections.arrangeConnectionsPage(sender, false);
    }
    ui::Control& c(const char* name) { return control<ui::Control>(name); }
};

TEST_F(RiderPageLayout, OneRiderSpreadsTheSpareWidth) {
    // Worked example at page 1200: the panel is 1160 wide at x 20, and the base widths 300 + 160 +
    // 500 = 960 leave 200. That 200 is split in sixths: one to General, one to Values, two to
    // Devices and one to each of the two gaps. At 900 the Devices base is 350, so 860 - 810 leaves
    // 50, split in fourteenths: one each to General and Values, eight to Devices and two to each
    // gap.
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
        EXPECT_FLOAT_EQ(c("pConnections1").x, 20);
        EXPECT_FLOAT_EQ(c("pConnections1").width, k.panel);
        EXPECT_TRUE(c("pConnections1").visible);
        EXPECT_FALSE(c("pConnections2").visible);
        EXPECT_NEAR(c("pConnections1General").width, k.general, 1e-3);
        EXPECT_NEAR(c("pConnections1Values").width, k.values, 1e-3);
        EXPECT_NEAR(c("pConnections1Devices").width, k.devices, 1e-3);
        // The columns are chained: each starts where the one before ends plus one gap, so an error
        // in any width shifts every column after it.
        EXPECT_NEAR(c("pConnections1Values").x, c("pConnections1General").x + k.general + k.gap, 1e-3);
        EXPECT_NEAR(c("pConnections1Devices").x, c("pConnections1Values").x + k.values + k.gap, 1e-3);
        EXPECT_TRUE(c("lConnectionsBMI1").visible);
        EXPECT_FLOAT_EQ(c("pConnections1Devices").height, c("pConnections1General").height);
    }
}

TEST_F(RiderPageLayout, TwoRidersStandSideBySide) {
    form->connections.rider1 = rider("Anna");
    form->connections.rider2 = rider("Ben");
    // Rider 1 has setup details, yet its setup button stays hidden while two riders share the
    // page; it appears only in the one-rider pass at the end.
    form->connections.rider1->hasSetupDetails = true;
    arrange(1200);
    // The two halves start at x 2 and x 600 and are each 593 wide, so the first ends at 595,
    // leaving a gap of 5 before the second.
    EXPECT_FLOAT_EQ(c("pConnections1").x, 2);
    EXPECT_FLOAT_EQ(c("pConnections1").width, 593);
    EXPECT_FLOAT_EQ(c("pConnections2").x, 600);
    EXPECT_FLOAT_EQ(c("pConnections2").width, 593);
    EXPECT_FLOAT_EQ(c("pConnections1").height, 343);
    for (const char* n : {"1", "2"}) {
        const std::string p = std::string("pConnections") + n;
        // Each column takes half a panel, 593 / 2 = 296.5, so the three columns no longer fit in
        // one row as they do for a single rider.
        EXPECT_FLOAT_EQ(control<ui::Control>((p + "General").c_str()).width, 296.5f);
        EXPECT_FLOAT_EQ(control<ui::Control>((p + "Devices").c_str()).width, 296.5f);
        EXPECT_FLOAT_EQ(control<ui::Control>((p + "Values").c_str()).width, 296.5f);
        EXPECT_FLOAT_EQ(control<ui::Control>((p + "Values").c_str()).height, 72);
    }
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
    // The rider 2 checkbox chooses which panel is shown when the riders' sports differ.
    check("cbConnectionsRider2", true);
    arrange(1200);
    EXPECT_FALSE(c("pConnections1").visible);
    EXPECT_TRUE(c("pConnections2").visible);
    // In phone mode the first panel is shown and the second hidden, even though the rider 2
    // checkbox is still ticked.
    form->connections.isPhoneMode = true;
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
        // The edit is put back to 130 before each pass, so each case starts from the same position
        // instead of from the previous case's result.
        c("eConnectionsRider1").x = 130;
        arrange(k.page);
        // At 1094 the edit keeps x 130; at 1034 it moves to 115, and the e-mail edit and distance
        // checkbox follow it to the same x.
        EXPECT_FLOAT_EQ(c("eConnectionsRider1").x, k.left) << k.page;
        EXPECT_FLOAT_EQ(c("eConnectionsEmail1").x, k.left);
        EXPECT_FLOAT_EQ(c("cbConnectionsRiderDist1").x, k.left);
    }
}

TEST_F(RiderPageLayout, TheLogKeepsAUsableHeight) {
    form->connections.rider1 = rider("Anna");
    // A client height of 420 leaves little room under the panels; the memo must still be at least
    // 100 high.
    form->setClientSize(1280, 420);
    arrange(1200);
    EXPECT_GE(c("mConnections").height, 100);
    form->setClientSize(1280, 1000);
    arrange(1200);
    // With room to spare, the memo's bottom edge sits 3 above the bottom of the page.
    EXPECT_FLOAT_EQ(c("mConnections").y + c("mConnections").height, c("pConnections").height - 3);
}

TEST_F(RiderPageLayout, TheSetupPanelColumns) {
    form->connections.rider1 = rider("Anna");
    arrange(1000);
    EXPECT_FLOAT_EQ(c("pConnectionsSetup").width, 1000);
    const char* const columns[] = {"rbConnectionsSetupTrainerFTMS", "rbConnectionsSetupTrainerProvider"};
    // At width 1000 the setup columns are 220 wide from x 15, so the second starts at 235 and the
    // SIM checkbox at 455, which is 15 + 2 * 220. They are narrower than (1000 - 30) / 4 = 242.5.
    EXPECT_FLOAT_EQ(c(columns[0]).x, 15);
    EXPECT_FLOAT_EQ(c(columns[1]).x, 235);
    EXPECT_FLOAT_EQ(c(columns[0]).width, 220);
    EXPECT_FLOAT_EQ(c("cbConnectionsSetupTrainerLevelSIM").x, 455);
    EXPECT_FLOAT_EQ(c("cbConnectionsSetupTrainerLevelERG").x, 15);
    EXPECT_FLOAT_EQ(c("lConnectionsSetupPower").width, 900);
    EXPECT_FLOAT_EQ(c("lConnectionsSetupTrainerVirtualShifter").y, 10);
    arrange(500);
    // At 500 the four columns share the width less 15 on each side: (500 - 30) / 4 = 117.5.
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
        // The list is cleared so riders added in the previous case do not stay in the form's list.
        form->riderList->clear();
        form->connections.rider1 = rider("Anna");
        form->connections.rider2 = k.twoRiders ? rider("Ben") : nullptr;
        c("cbConnectionsAutoLap1").visible = k.autoLap;
        // The one-rider cases pass pConnections1 as sender so the page is laid out for one rider.
        arrange(1200, k.twoRiders ? nullptr : &c("pConnections1"));
        const ui::Control& general = c("pConnections1General");
        for (const ui::Control* child : general.children()) {
            // Hidden children are skipped, so the Auto Lap checkbox is checked only in the case
            // that shows it.
            if (!child->visible) continue;
            EXPECT_GE(child->y, 0) << child->name;
            EXPECT_LE(child->y + child->height, general.height) << child->name;
            // The right edge may pass the panel width by up to 0.01 to allow for float rounding in
            // the width split.
            EXPECT_LE(child->x + child->width, general.width + 0.01f) << child->name;
        }
    }
}

}  // namespace
