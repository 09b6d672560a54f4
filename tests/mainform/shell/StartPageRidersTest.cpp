/*
 * Tests the start page's rider tiles: each test fills the rider list and the two rider slots
 * through the fixture helpers, calls displayRiderHello and reads back the greeting, which tiles
 * show, their check boxes, tags, opacity and mouse hit testing. The slot helper writes a rider
 * into both the run's and the connections page's slot, records that page's check box state and
 * fills its name field, so each test sets up the same state the rider page would hold. Later tests
 * drive the tiles with simulated clicks and with the Configure and New Profile buttons, and check
 * the rider page and rider list afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "mainform/settings/SettingsHelp.h"
#include "model/RiderList.h"
#include "tests/mainform/connections/ConnectionsFixture.h"

namespace {

class StartPageRiders : public ConnectionsFixture {
protected:
    // Adds a new rider to the form's rider list with an ID made by wrapping the name in braces, so
    // "Bob" gives "{Bob}"; the tile tag checks compare against that ID.
    TRider* storedRider(const std::string& name) {
        auto* rider = new TRider;
        rider->name = name;
        rider->riderID = "{" + name + "}";
        form->riderList->add(rider);
        return rider;
    }
    // Puts a rider, or nullptr, into slot n (1 or 2) of both the run and the connections page,
    // registers that page's check box as active or not, and writes the rider's name into the
    // page's name field, or an empty string for nullptr.
    void slot(int n, TRider* rider, bool active) {
        (n == 1 ? form->workoutRun.rider1 : form->workoutRun.rider2) = rider;
        (n == 1 ? form->connections.rider1 : form->connections.rider2) = rider;
        const std::string box = "cbConnectionsRider" + std::to_string(n);
        form->enableCheckBoxList->addNewElementStatus(form->findChild(box), active);
        control<ui::Edit>(("eConnectionsRider" + std::to_string(n)).c_str()).setText(rider ? rider->name : "");
    }
    std::string text(const char* name) { return control<ui::TextControl>(name).text; }
    bool visible(const char* name) { return form->findChild(name)->visible; }
    // Returns tile n's check box; any n other than 1 gives tile 2's box.
    ui::CheckBox& check(int n) { return control<ui::CheckBox>(n == 1 ? "iWizardRider1Check" : "iWizardRider2Check"); }
    // A click as the mouse gives it: a check box turns first, then the click handler runs.
    void mouseClick(ui::Control& c) {
        if (auto* box = dynamic_cast<ui::CheckBox*>(&c)) box->setChecked(!box->isChecked());
        // An ASSERT in a void helper only returns from the helper, so a control without a handler
        // fails the test but the caller's later checks still run.
        ASSERT_TRUE(c.onClick) << c.name << " takes no click";
        c.onClick(&c);
    }
};

TEST_F(StartPageRiders, TilesAndGreetingFollowTheSlots) {
    // Each row sets up the stored riders, their slots and active states, and gives the expected
    // greeting, tile visibility, tile tags and whether tile 1 is locked.
    struct Case {
        const char* what;
        bool anna, bob;          // stored riders
        int annaSlot, bobSlot;   // 0: in no slot
        bool annaActive, bobActive;
        const char* greeting;
        bool tile1, tile2;
        // "RIDER1" or "RIDER2" marks a tile that shows its own slot's rider, while a brace-wrapped
        // ID marks a stored rider offered in the tile of an empty slot, as the "Anna active, Bob
        // stored" row expects.
        const char* tag1;
        const char* tag2;
        bool lockedOnly;  // the only active rider ignores the mouse
    };
    const Case cases[] = {
        {"no rider", false, false, 0, 0, false, false, "Create Rider:", false, false, "", "", false},
        {"Anna alone, active", true, false, 1, 0, true, false, "Hello Anna, what is your next step?", true, false,
         "RIDER1", "", true},
        {"Anna active, Bob stored", true, true, 1, 0, true, false, "Hello Anna, what is your next step?", true, true,
         "RIDER1", "{Bob}", false},
        {"both active", true, true, 1, 2, true, true, "Hello Anna and Bob, what is your next step?", true, true,
         "RIDER1", "RIDER2", false},
        {"only rider 2 active", true, true, 1, 2, false, true, "Hello Bob, what is your next step?", true, true,
         "RIDER1", "RIDER2", false},
        {"stored riders, none active", true, true, 1, 0, false, false, "Hello Pal, what is your next step?", true,
         true, "RIDER1", "{Bob}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // List, slots and tags are reset on every pass so one case cannot leak into the next; the
        // tags must be cleared because the checks compare them as plain strings.
        form->riderList->clear();
        slot(1, nullptr, false);
        slot(2, nullptr, false);
        for (int n = 1; n <= 2; ++n) check(n).tagString.clear();
        TRider* anna = c.anna ? storedRider("Anna") : nullptr;
        TRider* bob = c.bob ? storedRider("Bob") : nullptr;
        if (c.annaSlot) slot(c.annaSlot, anna, c.annaActive);
        if (c.bobSlot) slot(c.bobSlot, bob, c.bobActive);
        // The flag is raised before the call so the check below proves that displayRiderHello
        // clears it.
        form->doDisplayRiderHello = true;
        form->settingsHelp.displayRiderHello(nullptr);
        EXPECT_FALSE(form->doDisplayRiderHello);
        EXPECT_EQ(text("lWizardHelloActiveRider"), c.greeting);
        EXPECT_EQ(visible("rWizardRider1"), c.tile1);
        EXPECT_EQ(visible("rWizardRider2"), c.tile2);
        if (c.tile1) {
            EXPECT_EQ(text("lWizardRider1"), "Anna");
            EXPECT_EQ(check(1).tagString, c.tag1);
            EXPECT_EQ(check(1).isChecked(), c.annaActive);
            // The expected opacity is 0.9 for an active rider's tile and 0.7 for an inactive one.
            EXPECT_EQ(form->findChild("rWizardRider1")->opacity, c.annaActive ? 0.9f : 0.7f);
        }
        if (c.tile2) {
            EXPECT_EQ(text("lWizardRider2"), "Bob");
            EXPECT_EQ(check(2).tagString, c.tag2);
            // Tile 2 is ticked only when Bob really sits in slot 2 and is active; in the rows
            // where he is only stored, the tile offers him unticked.
            EXPECT_EQ(check(2).isChecked(), c.bobSlot == 2 && c.bobActive);
        }
        // Only in the single-active-rider row are tile 1's box and name expected to ignore the
        // mouse; tile 2's box takes it in every row.
        EXPECT_EQ(check(1).hitTest, !c.lockedOnly);
        EXPECT_EQ(form->findChild("lWizardRider1")->hitTest, !c.lockedOnly);
        EXPECT_TRUE(check(2).hitTest);
    }
}

TEST_F(StartPageRiders, ANamelessRiderIsGreetedWithTheDefaultName) {
    // The empty name is expected to be replaced by the default name in the rider record, the rider
    // page's name field, the tile label and the greeting.
    TRider* rider = storedRider("");
    rider->bpmDeviceID = "SIM HRM [5A:17:00:00:00:04]";
    slot(1, rider, true);
    form->settingsHelp.displayRiderHello(nullptr);
    EXPECT_EQ(rider->name, "Mister/Miss X");
    EXPECT_EQ(text("eConnectionsRider1"), "Mister/Miss X");
    EXPECT_EQ(text("lWizardRider1"), "Mister/Miss X");
    EXPECT_EQ(text("lWizardHelloActiveRider"), "Hello Mister/Miss X, what is your next step?");
}

TEST_F(StartPageRiders, TheClickedCheckBoxKeepsItsState) {
    TRider* anna = storedRider("Anna");
    slot(1, anna, true);
    check(1).setChecked(false);
    // With the clicked box passed as sender, displayRiderHello leaves that box as the user set it;
    // the call without a sender then restores it from the slot's active state.
    form->settingsHelp.displayRiderHello(&check(1));
    EXPECT_FALSE(check(1).isChecked());
    form->settingsHelp.displayRiderHello(nullptr);
    EXPECT_TRUE(check(1).isChecked());
}

TEST_F(StartPageRiders, TickingATileSwitchesItsRiderAsTheRiderPageDoes) {
    TRider* anna = storedRider("Anna");
    TRider* bob = storedRider("Bob");
    // Riders with a birthday: not empty, their tiles show.
    anna->dateOfBirth = bob->dateOfBirth = 30000;
    slot(1, anna, false);
    slot(2, bob, true);
    form->settingsHelp.displayRiderHello(nullptr);
    ASSERT_FALSE(check(1).isChecked());
    // Reads the rider page's own check box state for slot n, which is what the tile clicks are
    // expected to switch.
    const auto riderActive = [this](int n) {
        return form->connections.currentChecked(n == 1 ? "cbConnectionsRider1" : "cbConnectionsRider2");
    };
    // A click on Anna's box ticks it and activates her, as the rider page's box does.
    mouseClick(check(1));
    EXPECT_TRUE(check(1).isChecked());
    EXPECT_TRUE(riderActive(1));
    EXPECT_TRUE(riderActive(2));
    EXPECT_TRUE(control<ui::CheckBox>("cbRSRider1").isChecked());
    EXPECT_EQ(text("lWizardHelloActiveRider"), "Hello Anna and Bob, what is your next step?");
    // Her name does the same: a second click switches her off again.
    mouseClick(control<ui::Control>("lWizardRider1"));
    EXPECT_FALSE(riderActive(1));
    EXPECT_EQ(text("lWizardHelloActiveRider"), "Hello Bob, what is your next step?");
    // A stored rider offered in an empty tile moves into its slot when ticked (the rider page
    // takes a rider into both the page's and the run's slot).
    form->sensorIntake.displayRider = [this](TRider* rider, int position) {
        (position == 0 ? form->connections.rider1 : form->connections.rider2) = rider;
        (position == 0 ? form->workoutRun.rider1 : form->workoutRun.rider2) = rider;
    };
    // The replaced displayRider takes a zero-based position, so 0 fills slot 1 and 1 fills slot 2
    // in both the page and the run. Emptying slot 2 then makes tile 2 offer the stored Bob under
    // his ID, which the assert below confirms before the click moves him in.
    slot(2, nullptr, false);
    form->settingsHelp.displayRiderHello(nullptr);
    ASSERT_EQ(check(2).tagString, "{Bob}");
    mouseClick(check(2));
    EXPECT_EQ(form->connections.rider2, bob);
    EXPECT_EQ(check(2).tagString, "RIDER2");
    EXPECT_TRUE(riderActive(2));
}

TEST_F(StartPageRiders, ConfigureOpensTheRiderPageForItsTile) {
    TRider* anna = storedRider("Anna");
    TRider* bob = storedRider("Bob");
    slot(1, anna, true);
    form->showPanel(form->pWizard);
    // Tile 2 proposes Bob: Configure puts him into slot 2 first.
    check(2).tagString = bob->riderID;
    // A non-zero connectionAction lets the test see Configure reset it to 0.
    form->connections.connectionAction = 1;
    form->settingsHelp.btWizardConfigureRiderClick(form->findChild("btWizardConfigureRider2"));
    // Work queued by the click runs here; the tab and panel checks below depend on it.
    ui::App::instance().processMessages();
    EXPECT_EQ(form->connections.rider2, bob);
    EXPECT_EQ(check(2).tagString, "RIDER2");
    EXPECT_EQ(form->connections.connectionAction, 0);
    ASSERT_NE(form->TabControl->activeTab(), nullptr);
    EXPECT_EQ(form->TabControl->activeTab()->name, "tiConnections");
    EXPECT_TRUE(visible("pConnections2"));
    EXPECT_FALSE(visible("pConnections1"));
    // A tile that never showed a rider, and the tile of its own slot's rider, keep the slot's.
    check(1).tagString.clear();
    form->settingsHelp.btWizardConfigureRiderClick(form->findChild("btWizardConfigureRider1"));
    ui::App::instance().processMessages();
    EXPECT_EQ(form->connections.rider1, anna);
    EXPECT_EQ(check(1).tagString, "RIDER1");
    form->settingsHelp.btWizardConfigureRiderClick(form->findChild("btWizardConfigureRider1"));
    ui::App::instance().processMessages();
    EXPECT_EQ(form->connections.rider1, anna);
    EXPECT_TRUE(visible("pConnections1"));
    EXPECT_FALSE(visible("pConnections2"));
    // Configure moves stored riders into slots but never adds one: the list still holds only Anna
    // and Bob.
    EXPECT_EQ(form->riderList->count(), 2);
}

TEST_F(StartPageRiders, NewProfileCreatesARiderInItsTile) {
    TRider* anna = storedRider("Anna");
    slot(1, anna, true);
    form->showPanel(form->pWizard);
    // The button is bound to the click.
    ui::Control* button = form->findChild("btWizardCreateNewRider2");
    // The button's own handler is called instead of the settings method, so the test also proves
    // the binding; afterwards the list has grown by one, the new rider sits in slot 2, and its
    // rider page box is enabled.
    ASSERT_TRUE(button->onClick);
    button->onClick(button);
    ui::App::instance().processMessages();
    EXPECT_EQ(form->riderList->count(), 2);
    ASSERT_NE(form->connections.rider2, nullptr);
    EXPECT_NE(form->connections.rider2, anna);
    EXPECT_TRUE(form->enableCheckBoxList->getCurrentState(form->findChild("cbConnectionsRider2")));
    EXPECT_TRUE(visible("pConnections2"));
}

}  // namespace
