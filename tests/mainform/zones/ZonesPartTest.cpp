#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "forms/BPMForm.h"
#include "forms/ZonesForm.h"
#include "mainform/connections/Connections.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/zones/Zones.h"
#include "model/PlatformZones.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "model/RiderZones.h"
#include "tests/mainform/connections/ConnectionsFixture.h"

namespace {

// The zones page in the main window: embedded into its tab on first use, both riders shown,
// the reset question answered.
class ZonesPart : public ConnectionsFixture {
protected:
    TRider* addRider(const std::string& name, int ftp) {
        auto* rider = new TRider();
        rider->riderID = "{" + name + "}";
        rider->name = name;
        rider->typeStr = "Road";
        rider->checkForNewRiderDetails(180, ftp, 70, 175);
        form->riderList->add(rider);
        return rider;
    }
    std::string text(const char* name) { return control<ui::TextControl>(name).text; }
    void open() { form->zones.tiZonesClick(form->findChild("tiZones")); }
    void answer(bool yes) {
        form->rideDisplay.riderDisplayStep32();
        if (yes)
            form->btQuestionYesClick(form->btQuestionYes);
        else
            form->btQuestionNoClick(form->btQuestionNo);
    }
};

TEST_F(ZonesPart, BothRidersOnTheTabAndTheResetQuestion) {
    TRider* anna = addRider("Anna", 200);
    TRider* bob = addRider("Bob", 300);
    form->connections.rider1 = anna;
    form->connections.rider2 = bob;
    auto zones = std::make_unique<TRiderZoneList>(true);
    zones->source = "individual";
    for (auto [n, v] : {std::pair<const char*, int>{"A", 100}, {"B", 200}, {"C", 9999}}) {
        auto* z = new TRiderZone();
        z->name = n;
        z->maxAbs = v;
        zones->add(z);
    }
    anna->pwrZones = std::move(zones);
    auto pz = std::make_unique<TPlatformZones>();
    pz->source = "Platform";
    pz->ftp = 250;
    pz->wattZoneList = std::make_unique<TPlatformZoneList>("Bike");
    pz->wattZoneList->addZone("P1", "150", TPlatformZones::kWattReplacement);
    pz->wattZoneList->addZone("P2", "-1", TPlatformZones::kWattReplacement);
    anna->platformZones = std::move(pz);

    // "Save Connections" takes the body data from the rider page.
    for (auto [field, value] : {std::pair<const char*, const char*>{"eConnectionsFTP1", "200"}, {"eConnectionsFTP2", "300"},
                                {"eConnectionsBPM1", "180"}, {"eConnectionsBPM2", "180"},
                                {"eConnectionsWeight1", "70"}, {"eConnectionsWeight2", "70"}})
        if (auto* e = form->findChildAs<ui::Edit>(field)) e->setText(value);
    open();
    ASSERT_TRUE(form->zones.zonesForm());
    ui::Control* tab = form->findChild("tiZones");
    ASSERT_TRUE(form->zones.ZonesForm == tab);
    EXPECT_TRUE(tab->findChild("rZonesUser1") && tab->findChild("btZonesSave2"));
    EXPECT_EQ(text("lZonesProfileName1"), "Anna");
    EXPECT_EQ(text("lZonesProfileName2"), "Bob");
    EXPECT_EQ(text("lZonesWatt1"), "Power-Zones (individual)");
    EXPECT_EQ(text("lZonesWatt2"), "Power-Zones (based on FTP 300)");

    // No: the standard zones.
    ui::Control& reset = control<ui::Control>("btResetWattZones1");
    reset.onClick(&reset);
    answer(false);
    EXPECT_FALSE(anna->pwrZones);
    EXPECT_EQ(text("lZonesWatt1"), "Power-Zones (based on FTP 200)");
    EXPECT_FALSE(form->questions.hasModalResultObject());

    // Yes: the platform's zones.
    reset.onClick(&reset);
    form->rideDisplay.riderDisplayStep32();
    EXPECT_NE(control<ui::Memo>("lQuestion").text().find("Should we import your power-zones from Platform"),
              std::string::npos);
    EXPECT_EQ(form->btQuestionYes->text, "Platform");
    form->btQuestionYesClick(form->btQuestionYes);
    ASSERT_TRUE(anna->pwrZones);
    EXPECT_EQ(text("lZonesWatt1_1"), "P1");
    EXPECT_EQ(text("eZonesWatt1_1"), "150");
}

TEST_F(ZonesPart, FitnessTestTabs) {
    TRider* anna = addRider("Anna", 200);
    form->connections.rider1 = anna;
    // The rider page shows its rider, as in the window: the tick arms "Save Connections",
    // which the next tab change runs, and the save takes the name from the page.
    control<ui::Edit>("eConnectionsRider1").setText("Anna");
    control<ui::CheckBox>("cbConnectionsRider1").setChecked(true);
    auto* tab1 = form->findChildAs<ui::TabItem>("tiBPM");
    auto* tab2 = form->findChildAs<ui::TabItem>("tiBPM2");
    ASSERT_TRUE(tab1 && tab2);
    form->zones.updateBPMFormAvailability(true);
    EXPECT_EQ(tab1->text, "Power-Profile(s)");
    EXPECT_EQ(tab2->text, "BPM-Table");

    // First visit on the heart-rate table: the form sits on tiBPM, its grid moves to tiBPM2.
    form->TabControl->setActiveTab(tab2);
    form->zones.tiBPMClick(tab2);
    TFBPM* bpm = form->zones.BPMForm();
    ASSERT_TRUE(bpm);
    EXPECT_TRUE(tab1->isAncestorOf(bpm->pBPM));
    EXPECT_EQ(bpm->sgBPM->parent(), tab2);
    EXPECT_FALSE(bpm->pBPM->visible);
    EXPECT_EQ(bpm->sgBPM->colCount(), 18) << "rider 1 ticked with a maximum heart rate";
    EXPECT_EQ(bpm->sgBPM->cellText(1, 11), "180");
    EXPECT_EQ(bpm->eFTP1, form->findChild("eConnectionsFTP1"));

    // A leg change highlights its range.
    form->zones.tiBPMTextColor(true, 60, 70);
    EXPECT_EQ(bpm->sgBPM->cell(2, 3).style.fontColor.value_or(0), 0xFFA95DE4u);

    // A click arriving while another tab is active changes nothing.
    form->TabControl->setActiveTab(form->findChildAs<ui::TabItem>("tiZones"));
    form->zones.tiBPMClick(tab1);
    EXPECT_EQ(bpm->sgBPM->parent(), tab2);

    // The page switch without a sender: the active tab decides.
    form->TabControl->setActiveTab(tab1);
    form->zones.tiBPMClick(nullptr);
    EXPECT_EQ(bpm->sgBPM->parent(), tab1);
    EXPECT_TRUE(bpm->pBPM->visible);
    EXPECT_EQ(bpm->lBPMRider[0]->text, "Anna");
    EXPECT_EQ(anna->name, "Anna");
    EXPECT_EQ(form->zones.BPMForm(), bpm) << "created once";
}

}  // namespace
