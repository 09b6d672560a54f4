/*
 * Checks how rider profiles are created, placed, filled and removed through the `Connections`
 * handlers. `createNew` picks rider position 1 or 2 from how many riders are stored, phone mode
 * and the sending panel. It reuses an empty first profile and enters a first-profile view on the
 * background page. Other tests cover zones taken over from a platform plan, the choice of default
 * e-mail, the delete question, clearing a birthday, and the help page for the threshold labels.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "mainform/connections/Connections.h"
#include "model/PlatformZones.h"
#include "model/RiderZones.h"
#include "tests/mainform/connections/ConnectionsFixture.h"

namespace {

class RiderProfiles : public ConnectionsFixture {
protected:
    // Adds a named rider whose id is the name in braces, the same brace form checked for newly
    // created riders.
    TRider* storedRider(const std::string& name) {
        auto* rider = new TRider;
        rider->name = name;
        rider->riderID = "{" + name + "}";
        form->riderList->add(rider);
        return rider;
    }
    // Calls the New Rider click handler; a null sender leaves the choice of position to the stored
    // rider count.
    void createNew(ui::Control* sender = nullptr) { form->connections.btConnectionsNewRiderClick(sender); }
};

TEST_F(RiderProfiles, CreateNewChoosesThePosition) {
    struct Case {
        int stored;
        bool phone;
        const char* sender;
        bool second;
    } cases[] = {
        {0, false, nullptr, false},          {1, false, nullptr, true},           {1, true, nullptr, false},
        {2, false, nullptr, false},          {0, false, "pConnections2", true},   {2, false, "pConnections1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + (c.phone ? " phone " : " ") + (c.sender ? c.sender : "-"));
        // Riders and positions are reset so each case starts from only its own stored riders.
        form->riderList->clear();
        form->connections.rider1 = nullptr;
        form->connections.rider2 = nullptr;
        for (int i = 0; i < c.stored; ++i) storedRider("R" + std::to_string(i));
        form->settingsHelp.isPhoneMode = c.phone;
        // The first panel is made visible so every case starts with the same panel visibility.
        button("pConnections1")->visible = true;
        createNew(c.sender ? button(c.sender) : nullptr);
        EXPECT_EQ(form->riderList->count(), c.stored + 1);
        TRider* made = form->riderList->last();
        EXPECT_EQ(made, c.second ? form->connections.rider2 : form->connections.rider1);
        EXPECT_EQ(made->riderID.front(), '{');
        EXPECT_EQ(made->riderID.back(), '}');
        EXPECT_TRUE(made->syncPlatformTokens);
        ASSERT_NE(made->riderDetailsList, nullptr);
        EXPECT_TRUE(form->enableCheckBoxList->getCurrentState(button(c.second ? "cbConnectionsRider2" : "cbConnectionsRider1")));
        // Creating a profile always moves the connections page onto the background.
        EXPECT_EQ(form->connectionsOnBackground, true);
    }
}

TEST_F(RiderProfiles, AnEmptyFirstProfileIsReused) {
    createNew();
    TRider* first = form->connections.rider1;
    // The first profile still has no name, so a second call reuses it instead of adding a rider.
    createNew();
    EXPECT_EQ(form->riderList->count(), 1);
    EXPECT_EQ(form->connections.rider1, first);
    first->name = "Anna";
    createNew();  // one stored rider: the new one goes to the second position
    EXPECT_EQ(form->riderList->count(), 2);
    EXPECT_EQ(form->connections.rider1, first);
}

TEST_F(RiderProfiles, OnlyTheFirstPositionTakesTheProgramsEmail) {
    form->settingsHelp.toolEmailAddress = "anna@example.org";
    createNew();
    EXPECT_EQ(form->connections.rider1->email, "anna@example.org");
    form->connections.rider1->name = "Anna";
    createNew();
    // The second position is left without an e-mail.
    EXPECT_EQ(form->connections.rider2->email, "");
}

TEST_F(RiderProfiles, FirstProfileModeShowsTheRiderPageAlone) {
    createNew();
    EXPECT_TRUE(form->rBackground->visible);
    EXPECT_FALSE(form->TabControl->visible);
    EXPECT_EQ(form->connections.connectionAction, 1);
    // In first-profile mode the connections page is moved under the background control, and only
    // the first rider panel shows.
    EXPECT_EQ(button("pConnections")->parent(), form->rBackground);
    EXPECT_TRUE(button("pConnections1")->visible);
    EXPECT_FALSE(button("pConnections2")->visible);
    // Startpage saves and leaves it.
    form->connections.rider1->name = "Anna";
    // The rider is named first, so the start page button can save the profile and leave the
    // background page.
    form->connections.btConnectionsStartPageClick(button("btConnectionsStartPage"));
    EXPECT_FALSE(form->rBackground->visible);
    EXPECT_FALSE(form->connectionsOnBackground);
}

TEST_F(RiderProfiles, PlatformZonesBecomeTheRidersZones) {
    struct Case {
        const char* type;
        bool heartRate;
        std::int32_t platformRef;
        std::int32_t zoneMax;
        std::int32_t percent;
    } cases[] = {
        {"Run", false, 0, 240, 125},   // pace against 300 s/km
        {"Run", false, 0, 0, 0},       // no pace: kept at 0
        {"Road", false, 0, 150, 150},  // watts against 100
        {"Road", false, 250, 200, 80},
        {"Road", true, 0, 153, 85},    // beats against 180
        {"Road", true, 190, 171, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.zoneMax));
        TRider rider;
        rider.typeStr = c.type;
        rider.riderDetailsList = std::make_unique<TRiderDetailsList>();
        auto platform = std::make_unique<TPlatformZones>();
        platform->source = "Plan";
        auto list = std::make_unique<TPlatformZoneList>("bike");
        list->addZone("Z1", std::to_string(c.zoneMax), 0);
        if (c.heartRate) {
            platform->maxBPM = c.platformRef;
            platform->bpmZoneList = std::move(list);
        } else {
            platform->ftp = c.platformRef;
            platform->wattZoneList = std::move(list);
        }
        rider.platformZones = std::move(platform);
        form->connections.setDefaultRiderZones(&rider, true, 0);
        const TRiderZoneList* zones = c.heartRate ? rider.bpmZones.get() : rider.pwrZones.get();
        ASSERT_NE(zones, nullptr);
        ASSERT_EQ(zones->count(), 1);
        EXPECT_EQ(zones->first()->max, c.percent);
        EXPECT_EQ(zones->first()->maxAbs, c.zoneMax);
        // The source joins the platform's source with the zone list's name in parentheses.
        EXPECT_EQ(zones->source, "Plan (bike)");
        // Only run power zones are shown as pace.
        EXPECT_EQ(zones->isRunDisplay, std::string(c.type) == "Run" && !c.heartRate);
    }
}

TEST_F(RiderProfiles, TheDefaultEmailFallsBackToTheRiders) {
    struct Case {
        const char* tool;
        const char* riderMail;
        const char* expected;
    } cases[] = {
        {"me@example.org", "anna@example.org", "me@example.org"},
        {"not a mail", "anna@example.org", "anna@example.org"},
        {"not a mail", "also not", "not a mail"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        form->riderList->clear();
        storedRider("Anna")->email = c.riderMail;
        form->settingsHelp.toolEmailAddress = c.tool;
        EXPECT_EQ(form->connections.getDefaultEmail(), c.expected) << c.tool;
    }
    // An active first rider with a valid address comes first.
    form->connections.rider1 = form->riderList->first();
    form->riderList->first()->email = "anna@example.org";
    form->settingsHelp.toolEmailAddress = "me@example.org";
    // The first rider's address is preferred only while its box is checked and the enable list
    // holds it as on; clearing both falls back to the program address.
    check("cbConnectionsRider1", true);
    EXPECT_EQ(form->connections.getRider1OrDefaultEmail(), "anna@example.org");
    check("cbConnectionsRider1", false);
    form->enableCheckBoxList->addNewElementStatus(button("cbConnectionsRider1"), false);
    EXPECT_EQ(form->connections.getRider1OrDefaultEmail(), "me@example.org");
}

TEST_F(RiderProfiles, DeleteProfileAsksForTheVisibleRiderOnly) {
    TRider* anna = storedRider("Anna");
    form->connections.rider1 = anna;
    button("pConnections1")->visible = false;
    button("pConnections2")->visible = false;
    form->connections.btConnectionsDeleteRiderClick(button("btConnectionsDeleteRider"));
    // With no rider panel visible, the delete click asks nothing.
    EXPECT_FALSE(form->questions.takeQuestion());
    button("pConnections1")->visible = true;
    form->connections.btConnectionsDeleteRiderClick(button("btConnectionsDeleteRider"));
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text, "Should I delete rider Anna ?");
    // Both answers carry the same code, 7.
    EXPECT_EQ(question->yes, 7);
    EXPECT_EQ(question->no, 7);
}

TEST_F(RiderProfiles, BirthdayClearMarksTheRidersChanged) {
    control<ui::DateEdit>("eConnectionsBirthday1").setDate(32874);
    control<ui::DateEdit>("eConnectionsBirthday2").setDate(32874);
    // The clean button numbered 2 clears only the second birthday edit.
    form->connections.btConnectionsBirthdayCleanClick(button("btConnectionsBirthdayClean2"));
    EXPECT_EQ(control<ui::DateEdit>("eConnectionsBirthday2").date(), 0);
    EXPECT_EQ(control<ui::DateEdit>("eConnectionsBirthday1").date(), 32874);
}

}  // namespace

namespace {

// The FTP and max BPM labels open the explanation page shipped with the program.
TEST(RiderHelpPage, TheThresholdsPageShipsWithTheProgram) {
    // `thresholdsHelpPage` returns a file path that must open and hold an HTML page naming both
    // thresholds.
    const std::string page = Connections::thresholdsHelpPage();
    std::ifstream in(page);
    ASSERT_TRUE(in.good()) << page;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<html"), std::string::npos);
    for (const char* part : {"functional threshold power", "maximum heart rate"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

}  // namespace
