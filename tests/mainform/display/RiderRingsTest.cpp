// The tile rings: values and markers placed on zone scales, the balance marker, the zone
// segments over the rings and the tiles' clearing.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mainform/display/ZoneRings.h"
#include "ride/Training.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

// Every test gets a training with seven power zones and five heart-rate zones. Their bounds are
// upper percentages of the threshold, and 999 marks an open top zone.
class RiderRingsTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        ride = std::make_unique<TTraining>("r1", "Rider", "", "", "", "", "", 190, 200, 700, 1800, nullptr, true,
                                           nullptr);
        zones(ride->targetWattLevelCounterList, {55, 74, 89, 104, 119, 149, 999});
        zones(ride->targetBPMLevelCounterList, {60, 70, 80, 90, 999});
    }
    // The zones split the circle into equal shares, starting at -90 degrees. Seven zones get
    // 360/7, about 51.4 degrees each.
    static void zones(std::unique_ptr<TLevelCounterList>& list, const std::vector<int>& bounds) {
        list = std::make_unique<TLevelCounterList>();
        float angle = -90;
        const float share = 360.0f / static_cast<float>(bounds.size());
        for (int b : bounds) {
            auto* z = new TLevelCounter;
            z->maxPercentage = b;
            z->startAngle = angle;
            z->endAngle = angle + share;
            angle += share;
            list->add(z);
        }
    }
    ui::ProgressRing& ring(const char* name) { return control<ui::ProgressRing>(name); }
    RideDisplay& rd() { return form->rideDisplay; }
    std::unique_ptr<TTraining> ride;
};

// A value becomes a percentage of the threshold. The ring takes whole zone shares below it plus
// the fraction through its zone. 220/200 = 110%, which lies in zone 104..119, so the ring gets 4
// shares plus 6/15 of one, about 62.9. The open last zone ends at gridMax/ftp: 400/200 = 200%.
TEST_F(RiderRingsTest, ValuesLieOnEqualZoneShares) {
    struct Case {
        const char* name;
        bool run;
        double ftp, value, gridMax;
        float expected;
    };
    const double share = 100.0 / 7;
    const std::vector<Case> cases = {
        {"fifth zone", false, 200, 220, 400, static_cast<float>(share * 4 + (110.0 - 104) / (119 - 104) * share)},
        {"top of the first zone", false, 200, 110, 400, static_cast<float>(share)},
        {"last zone ends at the grid maximum", false, 200, 350, 400,
         static_cast<float>(share * 6 + (175.0 - 149) / (200 - 149) * share)},
        {"pace faster than the threshold", true, 300, 250, 400, static_cast<float>(share * 5 + (120.0 - 119) / (149 - 119) * share)},
        {"no value", false, 200, -1, 400, 0},
    };
    for (const Case& c : cases) {
        form->runDisplay = c.run;
        auto& r = ring("pRider1In");
        // The sentinel 33 shows whether the call wrote the ring at all.
        r.value = 33;
        rd().setPieValue(&r, c.ftp, c.value, c.gridMax, ride.get(), false);
        EXPECT_NEAR(r.value, c.expected, 0.01) << c.name;
    }
    EXPECT_NEAR(cases[0].expected, 62.9, 0.05);
}

// Each of these cases returns without touching the ring. They are a threshold of 0 or below, a
// pace of 0, a value past 999% (2100/200 = 1050%), and a last zone of zero width (298/200 = 149%
// equals its lower bound).
TEST_F(RiderRingsTest, UnplaceableValuesLeaveTheRing) {
    struct Case {
        const char* name;
        bool run;
        double ftp, value, gridMax;
    };
    const std::vector<Case> cases = {
        {"threshold 0", false, 0, 200, 400},
        {"negative threshold", false, -5, 200, 400},
        {"pace 0 on a run", true, 300, 0, 400},
        {"beyond every zone", false, 200, 2100, 400},
        {"last zone without width (hi = lo)", false, 200, 300, 298},
    };
    for (const Case& c : cases) {
        form->runDisplay = c.run;
        auto& r = ring("pRider1In");
        r.value = 33;
        rd().setPieValue(&r, c.ftp, c.value, c.gridMax, ride.get(), false);
        EXPECT_EQ(r.value, 33) << c.name;
    }
    auto& r = ring("pRider1In");
    // A heart-rate maximum of 0 leaves the ring unchanged as well.
    rd().setPieValueBPM(&r, 0, 150, 200, ride.get(), false);
    EXPECT_EQ(r.value, 33);
}

TEST_F(RiderRingsTest, MarkersSitAtTheirAngle) {
    auto& marker = ring("pRider1FTP");
    rd().setPieValue(&marker, 200, 200, 400, ride.get(), true);
    // 100 % in the fourth zone (89..104): 3 shares of 360/7 from -90 plus 11/15 of one.
    const double zone = 360.0 / 7;
    const int a = static_cast<int>(std::lround(-90 + 3 * zone + 11.0 / 15 * zone));
    EXPECT_EQ(marker.startAngle, a);
    // A marker is a one-degree sliver starting at the rounded angle.
    EXPECT_EQ(marker.endAngle, a + 1);
    rd().setPieValueBPM(&marker, 180, 180, 200, ride.get(), true);
    // 100 % in the last of five zones, which ends at 200/180 = 111 %.
    const int b = static_cast<int>(std::lround(-90 + 4 * 72 + (100.0 - 90) / (111 - 90) * 72));
    EXPECT_EQ(marker.startAngle, b);
}

TEST_F(RiderRingsTest, BalanceMarker) {
    struct Case {
        double balance;
        float start, end;
    };
    // The marker centre is (100 − balance) × 1.3 degrees, taken modulo 360. 50 gives 65, 150 gives
    // -65, that is 295, and 100 gives 0, which wraps to 359..1.
    for (const Case c : {Case{100, 359, 1}, Case{50, 64, 66}, Case{150, 294, 296}, Case{0, 129, 131}}) {
        auto& r = ring("pRider1Balance");
        rd().setPieBalance(&r, c.balance);
        EXPECT_EQ(r.startAngle, c.start) << c.balance;
        EXPECT_EQ(r.endAngle, c.end) << c.balance;
        // The sweep stays 2 degrees even when the arc crosses 0.
        EXPECT_NEAR(r.sweep(), 2, 1e-4) << c.balance;
    }
}

TEST_F(RiderRingsTest, ZoneSegmentsCarryTheRingsName) {
    auto& out = ring("pRider1Out");
    auto& marker = ring("pRider1FTP");
    marker.visible = false;
    // configurePie adds zone overlays, tagged with the ring's name and "_Watt", beside the outer
    // ring, and shows the marker.
    rd().configurePie(&out, &ring("pRider1In"), &marker, 200, 400, ride.get());
    int segments = 0;
    for (ui::Control* c : out.parent()->children())
        if (dynamic_cast<TZoneRingOverlay*>(c) && c->tagString == "pRider1Out_Watt") ++segments;
    EXPECT_GT(segments, 0);
    EXPECT_TRUE(marker.visible);
    // Hiding the panel also hides the overlays that belong to that ring.
    rd().showRider1OutPanel(false);
    for (ui::Control* c : out.parent()->children())
        if (dynamic_cast<TZoneRingOverlay*>(c) && c->tagString == "pRider1Out_Watt") {
            EXPECT_FALSE(c->visible);
        }
    EXPECT_FALSE(out.visible);

    // A threshold of 0 only hides the marker.
    marker.visible = true;
    // The child count shows that a zero threshold adds no overlays.
    const int before = static_cast<int>(out.parent()->childCount());
    rd().configurePie(&out, &ring("pRider1In"), &marker, 0, 400, ride.get());
    EXPECT_FALSE(marker.visible);
    EXPECT_EQ(static_cast<int>(out.parent()->childCount()), before);
}

TEST_F(RiderRingsTest, ClearingTheTiles) {
    for (bool withUnits : {false, true})
        for (bool run : {false, true}) {
            form->runDisplay = run;
            for (const char* n : {"lRider1Type1", "lRider1Value1", "lRider1Value3Lap", "lRider1Value4Lap"})
                control<ui::TextControl>(n).setText("x");
            ring("pRider1FTP").visible = true;
            // The unit labels are cleared only when asked. The target-speed tile is kept on a run,
            // and the threshold marker is always hidden.
            rd().clearRider1Values(withUnits);
            EXPECT_EQ(control<ui::TextControl>("lRider1Type1").text, withUnits ? "" : "x");
            EXPECT_EQ(control<ui::TextControl>("lRider1Value1").text, "");
            EXPECT_EQ(control<ui::TextControl>("lRider1Value4Lap").text, "");
            EXPECT_EQ(control<ui::TextControl>("lRider1Value3Lap").text, run ? "x" : "");
            EXPECT_FALSE(ring("pRider1FTP").visible);
        }
}

TEST_F(RiderRingsTest, TrainingControlRight) {
    auto& panel = control<ui::Control>("pTrainingControl");
    panel.visible = false;
    // A hidden panel gives a fixed 10. A visible one gives a value taken from its bounds, 292 for
    // these.
    EXPECT_EQ(rd().getTrainingControlRight(), 10);
    panel.visible = true;
    panel.setBounds(7, 0, 265, 52);
    EXPECT_EQ(rd().getTrainingControlRight(), 292);
}

}  // namespace
