/*
 * Tests the zones page, starting with its pure helpers: the row states for each number of zones,
 * and the reading and showing of running paces kept as seconds per kilometre. Then the TfZones
 * form is built from its form file with a Host that counts saves and records questions about
 * platform zones. displayZones is called once per rider: rider one first without a size, then
 * rider two with the window size. Edits run their key-up and exit handlers as typing does. Exit
 * applies values to the rider's zone lists and marks them changed, while the host save is reached
 * through the save button and the reset buttons.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/ZonesForm.h"
#include "mainform/shell/Resources.h"
#include "model/PlatformZones.h"
#include "model/Rider.h"
#include "model/RiderZones.h"

namespace {

// Rows are numbered 1 to 7 and at most seven show, so eight zones show seven rows. Delete images
// appear only from four zones on. Upper bounds stop one row before the last shown row, since the
// top zone is open. Add is enabled for 3 to 5 zones and disabled for 7 and 8.
TEST(ZoneRowStates, ByTheNumberOfZones) {
    struct Case {
        int count;
        bool add;
        int lastRow;     // last shown row
        bool deletes;    // delete images on the shown rows
        int lastUpper;   // last row with an upper bound
    } cases[] = {{3, true, 3, false, 2}, {4, true, 4, true, 3}, {5, true, 5, true, 4},
                 {7, false, 7, true, 6}, {8, false, 7, true, 6}};
    for (const Case& c : cases) {
        const zones::RowStates s = zones::rowStates(c.count);
        EXPECT_EQ(s.addEnabled, c.add) << c.count;
        for (int k = 1; k <= 7; ++k) {
            EXPECT_EQ(s.rowShown[k], k <= c.lastRow) << c.count << " row " << k;
            EXPECT_EQ(s.deleteShown[k], c.deletes && k <= c.lastRow) << c.count << " row " << k;
            EXPECT_EQ(s.upperShown[k], k <= c.lastUpper) << c.count << " row " << k;
        }
    }
}

// readPace returns seconds per kilometre or -1 and may rewrite the text. Plain seconds such as 330
// become 5:30 (5·60 + 30). A valid m:s text stays as typed, so "4:5" gives 4·60 + 5 = 245. Empty
// parts, two colons, letters and oversized numbers give -1 and keep the text.
TEST(ZonePace, ReadAndShown) {
    struct Case {
        std::string typed;
        bool metric;
        int value;
        std::string after;
    } cases[] = {
        {"330", true, 330, "5:30"},     {"5:30", true, 330, "5:30"},   {"4:5", true, 245, "4:5"},
        {"", true, -1, ""},             {":30", true, -1, ":30"},      {"5:", true, -1, "5:"},
        {"5:3:0", true, -1, "5:3:0"},   {"a", true, -1, "a"},          {"99999999999", true, -1, "99999999999"},
        {"99999999:00", true, -1, "99999999:00"},
        // Per mile: 8:51 a mile is 5:30 a kilometre.
        {"8:51", false, 330, "8:51"},   {"531", false, 330, "8:51"},
    };
    for (const Case& c : cases) {
        std::string text = c.typed;
        EXPECT_EQ(zones::readPace(text, c.metric), c.value) << c.typed;
        EXPECT_EQ(text, c.after) << c.typed;
    }
    EXPECT_EQ(zones::paceText(330, true), "5:30");
    EXPECT_EQ(zones::paceText(330, false), "8:51");
}

// Every whole-second pace from 2:00 to 15:00 a kilometre survives the trip through the per-mile
// text and back.
TEST(ZonePace, MilesRoundTripIsExact) {
    for (int s = 120; s <= 900; ++s) {
        std::string shown = zones::paceText(s, false);
        ASSERT_EQ(zones::readPace(shown, false), s) << shown;
    }
}

// Counts saves and records each question with a "power: " or "bpm: " prefix, so tests can assert
// both.
struct Host : TZonesHost {
    int saves = 0;
    std::vector<std::string> questions;
    void saveConnections() override { ++saves; }
    void askPlatformZones(TRider*, bool power, const std::string& q) override {
        questions.push_back((power ? "power: " : "bpm: ") + q);
    }
};

struct ZonesPage : ::testing::Test {
    std::unique_ptr<TfZones> form;
    Host host;
    TRider r1, r2;

    void SetUp() override {
        form = std::make_unique<TfZones>(mainform::formFile("fZones"));
        form->init(&host, true);
        for (TRider* r : {&r1, &r2}) {
            r->name = r == &r1 ? "Anna" : "Ben";
            r->typeStr = "Road";
            // Both riders get max heart rate 180 and FTP 200; typeStr "Road" gives the cycling
            // layout.
            r->checkForNewRiderDetails(180, 200, 70, 175);
        }
    }
    // Rider one is shown first without a size (-1, -1), then rider two, possibly null, with the
    // window size.
    void show(TRider* a, TRider* b, float w = 1280, float h = 700) {
        form->displayZones(a, true, true, -1, -1);
        form->displayZones(b, false, true, w, h);
    }
    ui::Control& c(const std::string& name) {
        ui::Control* ctl = form->findChild(name);
        // A missing control throws, so a wrong name fails the test instead of dereferencing null.
        if (!ctl) throw std::runtime_error("no " + name);
        return *ctl;
    }
    std::string text(const std::string& name) { return dynamic_cast<ui::TextControl&>(c(name)).text; }
    bool visible(const std::string& name) { return c(name).visible; }
    // Types into a field as a key stroke does, then leaves it.
    void type(const std::string& name, const std::string& value, bool leave = true) {
        auto& e = dynamic_cast<ui::Edit&>(c(name));
        e.setText(value);
        std::uint16_t key = 0;
        // Key code 0 with the character '0' hands the key-up handler a plain digit.
        char32_t ch = U'0';
        if (e.onKeyUp) e.onKeyUp(&e, key, ch, 0);
        if (leave && e.onExit) e.onExit(&e);
    }
    static std::unique_ptr<TRiderZoneList> zoneList(const std::vector<std::pair<std::string, int>>& z) {
        // setMinValue runs once, after all zones are added; the page then shows each lower bound
        // as one above the previous maximum.
        auto l = std::make_unique<TRiderZoneList>(true);
        l->source = "individual";
        for (const auto& [n, v] : z) {
            auto* zone = new TRiderZone();
            zone->name = n;
            zone->maxAbs = v;
            l->add(zone);
        }
        l->setMinValue();
        return l;
    }
    // Counts the shown name labels of one table kind and rider over rows 1 to 7.
    int shownRows(const std::string& kind, int rider = 1) {
        int n = 0;
        for (int k = 1; k <= 7; ++k)
            if (visible("lZones" + kind + std::to_string(rider) + "_" + std::to_string(k))) ++n;
        return n;
    }
};

TEST_F(ZonesPage, ACyclistSeesTheStandardZones) {
    // Standard zones: seven power rows, so power add is disabled, and five heart-rate rows, so
    // heart-rate add stays enabled.
    show(&r1, nullptr);
    EXPECT_EQ(text("lZonesProfileName1"), "Anna");
    EXPECT_EQ(text("lZonesWatt1"), "Power-Zones (based on FTP 200)");
    EXPECT_EQ(text("lZonesBPM1"), "Heartrate-Zones (based on BPM (max) 180)");
    EXPECT_EQ(shownRows("Watt"), 7);
    EXPECT_EQ(shownRows("BPM"), 5);
    EXPECT_EQ(text("lZonesWatt1_1"), "Active Recovery");
    EXPECT_EQ(text("lZonesWatt1_7"), "Neuromuscular power");
    EXPECT_EQ(text("lZonesBPM1_1"), "Health zone");
    EXPECT_FALSE(c("btZonesWattAdd1").enabled);
    EXPECT_TRUE(c("btZonesBPMAdd1").enabled);
    for (int k = 1; k <= 6; ++k) {
        const std::string n = std::to_string(k);
        EXPECT_TRUE(visible("eZonesWatt1_" + n)) << k;
        EXPECT_FALSE(visible("eZonesPace1_" + n)) << k;
        // Each From field is one above the previous row's upper bound.
        EXPECT_EQ(text("eZonesWattFrom1_" + std::to_string(k + 1)),
                  std::to_string(std::stoi(text("eZonesWatt1_" + n)) + 1));
    }
    // Five heart-rate rows have upper edits only on rows 1 to 4, the last zone being open.
    EXPECT_TRUE(visible("eZonesBPM1_4"));
    EXPECT_FALSE(visible("eZonesBPM1_5"));
    EXPECT_FALSE(visible("rZonesUser2"));
    // Reset shows only for individual zones.
    EXPECT_FALSE(visible("btResetWattZones1"));
    // One rider: the heart-rate table beside the power table, both at 50.
    EXPECT_FLOAT_EQ(c("rZonesUserWatt1").y, 50);
    EXPECT_FLOAT_EQ(c("rZonesUserBPM1").y, 50);
    EXPECT_GT(c("rZonesUserBPM1").x, c("rZonesUserWattValues1").x + c("rZonesUserWattValues1").width);
}

TEST_F(ZonesPage, IndividualZonesAreShownWithTheirLimits) {
    struct Case {
        std::vector<std::pair<std::string, int>> zones;
        bool power;
        std::string bound1, from2;
        int rows;
        bool deletes, add;
    } cases[] = {
        {{{"Z1", 1050}, {"Z2", 2000}, {"Z3", 9999}}, true, "1.050", "1.051", 3, false, true},
        {{{"Z1", 260}, {"Z2", 270}, {"Z3", 280}, {"Z4", 999}}, false, "250", "251", 4, true, true},
        {{{"A", 100}, {"B", 110}, {"C", 120}, {"D", 130}, {"E", 140}, {"F", 150}, {"G", 160}, {"H", 9999}},
         true, "100", "101", 7, true, false},
    };
    // Each case installs one individual list, shows both riders and removes the list again, so the
    // next case starts from standard zones.
    for (const Case& cs : cases) {
        (cs.power ? r1.pwrZones : r1.bpmZones) = zoneList(cs.zones);
        show(&r1, &r2, 1280, 720);
        const std::string k = cs.power ? "Watt" : "BPM";
        // Bounds above 999 get a dot: 1050 shows as "1.050" and the next From as "1.051".
        EXPECT_EQ(text("eZones" + k + "1_1"), cs.bound1);
        EXPECT_EQ(text("eZones" + k + "From1_2"), cs.from2);
        EXPECT_EQ(shownRows(k), cs.rows);
        EXPECT_EQ(visible("btZones" + k + "Delete1_1"), cs.deletes);
        EXPECT_EQ(c("btZones" + k + "Add1").enabled, cs.add);
        EXPECT_EQ(text("lZones" + k + "1"), std::string(cs.power ? "Power-Zones" : "Heartrate-Zones") + " (individual)");
        EXPECT_TRUE(visible("btReset" + k + "Zones1"));
        (cs.power ? r1.pwrZones : r1.bpmZones).reset();
    }
    // Two riders: each heart-rate table below its power table.
    EXPECT_TRUE(visible("rZonesUser2"));
    EXPECT_GT(c("rZonesUserBPM2").y, c("rZonesUserWatt2").y + c("rZonesUserWatt2").height);
    EXPECT_GT(c("rZonesUser2").x, c("rZonesUser1").x + c("rZonesUser1").width);
}

TEST_F(ZonesPage, ARunnerTypesPace) {
    // The Run type switches the power table to FTPa, generic zone names and pace edits in place of
    // watt edits.
    r1.typeStr = "Run";
    r1.checkForNewRiderDetails(180, 300, 70, 175);
    show(&r1, nullptr);
    EXPECT_EQ(text("lZonesWatt1"), "Power-Zones (based on FTPa 300)");
    EXPECT_EQ(text("lZonesWatt1_1"), "Zone 1");
    EXPECT_FALSE(visible("eZonesWatt1_1"));
    EXPECT_TRUE(visible("eZonesPace1_1"));
    // Typing 330 s into row 2 creates an individual list marked for run display, and the redisplay
    // sorts the zones.
    type("eZonesPace1_2", "330");
    EXPECT_TRUE(r1.pwrZones && r1.pwrZones->isRunDisplay);
    // The redisplay shows the sorted zones: find the 5:30 row.
    int row = 0;
    for (int k = 1; k <= 6; ++k)
        if (text("eZonesPace1_" + std::to_string(k)) == "5:30") row = k;
    ASSERT_GT(row, 0);
    // The next row starts one second below, at 5:29.
    EXPECT_EQ(text("eZonesWattFrom1_" + std::to_string(row + 1)), "5:29");
}

TEST_F(ZonesPage, ApplyOnExitSaveOnLeavingTheTab) {
    r1.checkForNewRiderDetails(180, 270, 70, 175);  // zone 2 up to 202 W, zone 3 to 243 W
    show(&r1, &r2);
    // Leaving a field without typing changes nothing.
    auto& e = dynamic_cast<ui::Edit&>(c("eZonesWatt1_2"));
    // An exit without a change creates no individual list.
    e.onExit(&e);
    EXPECT_FALSE(r1.pwrZones);
    type("eZonesWatt1_2", "210");
    ASSERT_TRUE(r1.pwrZones);
    EXPECT_EQ(text("eZonesWattFrom1_3"), "211");
    EXPECT_EQ(text("lZonesWatt1"), "Power-Zones (individual)");
    // Applying does not save; it marks only rider one for sending and enables save.
    EXPECT_EQ(host.saves, 0);
    EXPECT_TRUE(r1.sendRiderXML);
    EXPECT_FALSE(r2.sendRiderXML);
    EXPECT_TRUE(c("btZonesSave1").enabled);
    EXPECT_FALSE(r1.bpmZones);
    // The save click calls the host once, disables the button, and leaves max 210 and next min 211
    // stored.
    form->btZonesSave1Click(nullptr);
    EXPECT_EQ(host.saves, 1);
    EXPECT_FALSE(c("btZonesSave1").enabled);
    EXPECT_EQ(r1.pwrZones->items(1)->maxAbs, 210);
    EXPECT_EQ(r1.pwrZones->items(2)->minAbs, 211);

    // Bounds out of order and an empty one: sorted, the empty one stored unset.
    type("eZonesBPM1_1", "150", false);
    // Only this second field is left, which runs its exit handler.
    type("eZonesBPM1_2", "");
    ASSERT_TRUE(r1.bpmZones);
    std::vector<int> bounds;
    for (int i = 0; i < r1.bpmZones->count(); ++i) bounds.push_back(r1.bpmZones->items(i)->maxAbs);
    // -1 marks the empty bound, and the last bound stays at the open top of 999.
    EXPECT_TRUE(std::find(bounds.begin(), bounds.end(), -1) != bounds.end());
    EXPECT_EQ(bounds.back(), 999);
    // The empty bound keeps the mark off.
    EXPECT_FALSE(c("btZonesSave1").enabled);
}

// onKeyDown receives the character by reference and changes it to drop it: colons pass only in
// pace fields, digits pass, and a zero character passes everywhere.
TEST_F(ZonesPage, KeyFiltersKeepDigitsAndColonsForPace) {
    show(&r1, nullptr);
    struct Case {
        std::string field;
        char32_t ch;
        bool kept;
    } cases[] = {{"eZonesWatt1_1", U'a', false}, {"eZonesWatt1_1", U'5', true}, {"eZonesWatt1_1", U':', false},
                 {"eZonesPace1_1", U':', true},  {"eZonesBPM1_1", U':', false}, {"eZonesBPM1_1", 0, true}};
    for (const Case& cs : cases) {
        ui::Control& e = c(cs.field);
        std::uint16_t key = 1;
        char32_t ch = cs.ch;
        e.onKeyDown(&e, key, ch, 0);
        EXPECT_EQ(ch == cs.ch, cs.kept) << cs.field << " " << static_cast<int>(cs.ch);
    }
}

TEST_F(ZonesPage, DeleteAndAddRows) {
    // Four power zones and seven heart-rate zones, so the heart-rate table starts full.
    r1.pwrZones = zoneList({{"A", 100}, {"B", 200}, {"C", 300}, {"D", 9999}});
    r1.bpmZones = zoneList({{"A", 100}, {"B", 110}, {"C", 120}, {"D", 130}, {"E", 140}, {"F", 150}, {"G", 999}});
    show(&r1, nullptr);
    auto click = [&](const std::string& n) { c(n).onClick(&c(n)); };
    // Deleting row 2 of four leaves three rows with the later zones moved up; at three rows the
    // delete images hide and row 3 loses its upper edit.
    click("btZonesWattDelete1_2");
    EXPECT_EQ(shownRows("Watt"), 3);
    EXPECT_EQ(text("lZonesWatt1_2"), "C");
    for (int k = 1; k <= 3; ++k) EXPECT_FALSE(visible("btZonesWattDelete1_" + std::to_string(k))) << k;
    EXPECT_FALSE(visible("eZonesWatt1_3"));
    EXPECT_TRUE(form->rider1PWRChanged);

    EXPECT_FALSE(c("btZonesBPMAdd1").enabled);
    // Add is disabled at seven rows, yet calling its click handler still marks the list changed.
    click("btZonesBPMAdd1");  // all seven shown: only the flag
    EXPECT_EQ(shownRows("BPM"), 7);
    EXPECT_TRUE(form->rider1BPMChanged);
    click("btZonesBPMDelete1_7");
    EXPECT_EQ(shownRows("BPM"), 6);
    EXPECT_TRUE(c("btZonesBPMAdd1").enabled);
    EXPECT_FALSE(visible("eZonesBPM1_6"));
    // After row 7 is deleted, add brings back a "Zone 7" row and gives row 6 its upper edit again.
    click("btZonesBPMAdd1");
    EXPECT_EQ(shownRows("BPM"), 7);
    EXPECT_EQ(text("lZonesBPM1_7"), "Zone 7");
    EXPECT_TRUE(visible("eZonesBPM1_6"));

    // Showing the rider again drops what was not applied.
    show(&r1, nullptr);
    EXPECT_FALSE(form->rider1PWRChanged);
    EXPECT_EQ(shownRows("Watt"), 4);
}

TEST_F(ZonesPage, ResetAsksOnlyWithPlatformZones) {
    r1.pwrZones = zoneList({{"A", 100}, {"B", 200}, {"C", 9999}});
    r1.bpmZones = zoneList({{"A", 100}, {"B", 200}, {"C", 999}});
    auto pz = std::make_unique<TPlatformZones>();
    // The platform zones carry only a power list.
    pz->source = "Platform";
    pz->wattZoneList = std::make_unique<TPlatformZoneList>();
    r1.platformZones = std::move(pz);
    show(&r1, nullptr);
    auto click = [&](const std::string& n) { c(n).onClick(&c(n)); };
    // Heart-rate reset clears the individual list at once and saves, without asking.
    click("btResetBPMZones1");
    EXPECT_FALSE(r1.bpmZones);
    EXPECT_EQ(text("lZonesBPM1"), "Heartrate-Zones (based on BPM (max) 180)");
    EXPECT_EQ(host.saves, 1);
    EXPECT_TRUE(host.questions.empty());
    // Power reset asks the host which zones to use, keeps the list and still saves once.
    click("btResetWattZones1");
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0],
              "power: Should we import your power-zones from Platform or use the Pedalzon-Standard-Settings?");
    EXPECT_TRUE(r1.pwrZones);  // until the answer
    EXPECT_EQ(host.saves, 2);
}

}  // namespace
