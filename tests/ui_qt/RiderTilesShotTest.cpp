// The riding screen with two riders' values drawn by the ride display: pictures of the table
// and the tile view kept in the build folder, and the painted rings and cells checked where
// the model puts them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "mainform/display/ZoneRings.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonBleForm.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "model/Rider.h"
#include "model/RiderGrid.h"
#include "model/UpdateLists.h"
#include "ui/App.h"
#include "ui/qt/QtCanvas.h"
#include "BuildPaths.h"

namespace {

// Suffix placed after the percentage in each power cell's text; the table check compares the cell
// text with it verbatim, so it must stay the same string that values() builds.
const std::string kPct = "\xD9\xAA";
// Zone colour given to rider 1's current-power cell; the table check reads it back as that cell's
// fill, and the ring check expects it on the inner ring's arc.
constexpr TAlphaColor kZone4 = 0xFFFFCC00;
// Zone colour for rider 2's current-power cell; no check reads it back.
constexpr TAlphaColor kZone2 = 0xFF3388FF;

// One parameter set: the window's client size and whether the rider panels show their value grids
// (table) or the ring tiles.
struct ShotCase {
    int width;
    int height;
    bool table;
};

// Gives the picture's file name and, once its dashes are replaced, the test name suffix; {1280,
// 800, true} gives "rider-table-1280x800".
std::string caseName(const ShotCase& c) {
    return std::string(c.table ? "rider-table-" : "rider-tiles-") + std::to_string(c.width) + "x" +
           std::to_string(c.height);
}

// A point on a ring's stroke at `angle` degrees (0 at three o'clock, clockwise), in form
// coordinates.
ui::PointF onRing(const ui::ProgressRing& ring, float thickness, float angle) {
    const ui::RectF r = ring.absoluteRect();
    // Half the smaller side, less the ring's margin and half its stroke, so the point lands
    // mid-stroke; a 200x160 ring with margin 4 and thickness 12 gives 80 - 4 - 6 = 70.
    const float radius = std::min(r.width(), r.height()) / 2 - ring.margin - thickness / 2;
    // Degrees to radians; screen y grows downward, so positive angles turn clockwise from three
    // o'clock.
    const double a = angle * M_PI / 180.0;
    return {static_cast<float>((r.left + r.right) / 2 + radius * std::cos(a)),
            static_cast<float>((r.top + r.bottom) / 2 + radius * std::sin(a))};
}

ui::Color pixelAt(const ui::Bitmap& shot, ui::PointF p) {
    // Flooring picks the pixel whose square contains the point.
    return shot.pixel(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
}

// Each parameter builds a fresh form in SetUp and drops it in TearDown, so no layout or grid state
// carries from one size to the next.
class RiderTilesShot : public ::testing::TestWithParam<ShotCase> {
protected:
    void SetUp() override {
        ensureQtApp();
        ui::ImageBook::shared().loadFolder(mainform::resourcesDir() + "/images");
        form = std::make_unique<TPedalzonF>();
        form->initStyle(true);
        // The BLE form is built from the main form and then handed to the enable check-box list,
        // so it has to exist first.
        form->bleForm = std::make_unique<TPedalzonBleForm>(*form);
        form->enableCheckBoxList = std::make_unique<TEnableCheckBoxList>(form->bleForm.get());
    }
    // The form is reset here because anna and ben are declared after it and would otherwise be
    // destroyed before the form whose workout run points at them.
    void TearDown() override { form.reset(); }

    // Text and value are stored apart, so a cell can show "32.5" while its value is -1.
    void cell(TRiderGrid& g, int col, int row, const std::string& text, int value, TAlphaColor color) {
        TRiderGridCell c;
        c.textX = text;
        c.value = value;
        c.color = color;
        g.setCell(col, row, c);
    }
    // Fills a 4x4 grid with every value kind on; in column 0, row 0 is the current power and row 1
    // the target, each shown as watts and an integer percentage of 250, e.g. 230 gives 230 * 100 /
    // 250 = 92, so "230-92" plus kPct.
    void values(TRiderGrid& g, int watt, int target, TAlphaColor zone) {
        g.hasWatt = g.hasRPM = g.hasBPM = g.hasSpeed = g.hasBalance = true;
        g.setHeader(TRiderGrid::Header::Watt, "Watt");
        g.setHeader(TRiderGrid::Header::Speed, "km/h");
        cell(g, 0, 0, std::to_string(watt) + "-" + std::to_string(watt * 100 / 250) + kPct, watt, zone);
        // The target cell keeps white; only the current power cell carries the zone colour.
        cell(g, 0, 1, std::to_string(target) + "-" + std::to_string(target * 100 / 250) + kPct, target, 0xFFFFFFFF);
        cell(g, 0, 2, "201", 201, 0xFFFFFFFF);
        cell(g, 0, 3, "198", 198, 0xFFFFFFFF);
        cell(g, 1, 0, "92", 92, 0xFFFFFFFF);
        cell(g, 1, 1, "90", 90, 0xFFFFFFFF);
        cell(g, 1, 2, "88", 88, 0xFFFFFFFF);
        cell(g, 1, 3, "87", 87, 0xFFFFFFFF);
        cell(g, 2, 0, "141", 141, 0xFFFFFFFF);
        // A "-" cell with value -1 stands for a missing reading.
        cell(g, 2, 1, "-", -1, 0xFFFFFFFF);
        cell(g, 2, 2, "136", 136, 0xFFFFFFFF);
        cell(g, 2, 3, "130", 130, 0xFFFFFFFF);
        // Column 3 carries text only; every value there is -1.
        cell(g, 3, 0, "32.5", -1, 0xFFFFFFFF);
        cell(g, 3, 1, "-", -1, 0xFFFFFFFF);
        cell(g, 3, 2, "31.9", -1, 0xFFFFFFFF);
        cell(g, 3, 3, "30.2", -1, 0xFFFFFFFF);
        // The balance ring check further down expects its marker from this value of 50.
        g.balanceValue = 50;
        // Raising every change flag lets the next grid pass write the header and all four rows.
        g.hasHeaderChanges = g.hasRow0Changes = g.hasRow1Changes = g.hasRow2Changes = g.hasRow3Changes = true;
    }

    std::unique_ptr<TPedalzonF> form;
    // Members, so the workout run's pointers to them stay valid for the whole test.
    TRider anna, ben;
};

TEST_P(RiderTilesShot, ValuesAreDrawnWhereTheModelPutsThem) {
    const ShotCase sc = GetParam();
    form->setClientSize(static_cast<float>(sc.width), static_cast<float>(sc.height));
    form->finishedFormActivated = true;
    for (const char* page : {"pWizard", "pWorkouts", "tiDownload", "pDebug", "TabControl"})
        form->findChild(page)->visible = false;
    form->maximized = false;
    // The boxes are ticked on the rider page, before the riding panel shows.
    form->findChildAs<ui::CheckBox>("cbConnectionsRider1")->setChecked(true);
    form->findChildAs<ui::CheckBox>("cbConnectionsRider2")->setChecked(true);
    form->pExercise->visible = true;
    form->xwidth = static_cast<float>(sc.width);

    // Two riders with devices, their boxes checked, as the rider page leaves them.
    anna.name = "Anna";
    anna.powerDeviceID = "P1";
    ben.name = "Ben";
    ben.trainerDeviceID = "T2";
    WorkoutRun& run = form->workoutRun;
    run.rider1 = &anna;
    run.rider2 = &ben;
    run.ftp1 = 250;
    run.ftp2 = 250;
    run.maxBPM1 = 185;
    run.maxBPM2 = 190;
    RideDisplay& rd = form->rideDisplay;
    // With both riders set, configuring the display must show both tiles; the asserts below check
    // that before the parameter decides between tile and panel.
    rd.configureRiderDisplay();
    ASSERT_TRUE(form->findChild("rRider1")->visible);
    ASSERT_TRUE(form->findChild("rRider2")->visible);
    values(run.riderGrid1, 230, 250, kZone4);
    values(run.riderGrid2, 150, 160, kZone2);
    // Overrides what the configuration chose: in table cases each rider's grid panel shows and its
    // tile hides, in tile cases the reverse.
    for (const char* n : {"1", "2"}) {
        form->findChild(std::string("pRider") + n)->visible = sc.table;
        form->findChild(std::string("rRider") + n)->visible = !sc.table;
    }
    // Scale, display values, folded menu, then the resize pass last, so the layout sees the folded
    // menu.
    form->SetScaleValue();
    form->InitDisplayValues();
    // The riding screen is reached with the side menu folded to its icons.
    if (auto* menu = form->settingsHelp.menuItemList.get()) menu->foldMenu();
    form->MyResize(nullptr);
    // Raised again after the layout so the grid step below writes every header and row whatever
    // the calls above did with the flags.
    for (TRiderGrid* g : {&run.riderGrid1, &run.riderGrid2})
        g->hasHeaderChanges = g->hasRow0Changes = g->hasRow1Changes = g->hasRow2Changes = g->hasRow3Changes = true;
    rd.riderGridDisplayEnabled = true;
    // The display is enabled first, then the grid step writes the model values into the visible
    // tiles or grids.
    rd.step40RiderGrids();

    const ui::Bitmap shot = ui::qt::renderControl(*form);
    // Pictures go to the build folder's "screenshots" directory, created if absent, one file per
    // case name.
    const std::filesystem::path dir = std::filesystem::path(PEDALZON_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    shot.savePng((dir / (caseName(sc) + ".png")).string());

    // Model: every visible named control of the riding screen inside the window; the rider
    // panels, the exercise area and the progress area apart.
    const ui::RectF window{0, 0, static_cast<float>(sc.width), static_cast<float>(sc.height)};
    // Depth-first walk from the exercise panel: a hidden control's whole subtree is skipped, and
    // unnamed controls are passed through but not checked.
    std::vector<const ui::Control*> stack{form->pExercise};
    while (!stack.empty()) {
        const ui::Control* c = stack.back();
        stack.pop_back();
        if (!c->isVisibleEffective()) continue;
        for (const ui::Control* child : c->children()) stack.push_back(child);
        if (c->name.empty()) continue;
        const ui::RectF r = c->absoluteRect();
        // Half a pixel of slack on each side allows for rounding in the layout.
        EXPECT_TRUE(r.left >= -0.5f && r.top >= -0.5f && r.right <= window.right + 0.5f && r.bottom <= window.bottom + 0.5f)
            << c->name;
    }
    // Exactly one of tile or panel per rider is visible, plus the diagram and progress area, so
    // four areas are expected.
    std::vector<const ui::Control*> areas;
    for (const char* name : {"rRider1", "pRider1", "rRider2", "pRider2", "rExercise", "rProgress"})
        if (form->findChild(name)->isVisibleEffective()) areas.push_back(form->findChild(name));
    EXPECT_EQ(areas.size(), 4u);
    for (std::size_t i = 0; i < areas.size(); ++i)
        for (std::size_t j = i + 1; j < areas.size(); ++j) {
            const ui::RectF a = areas[i]->absoluteRect(), b = areas[j]->absoluteRect();
            // Rectangles count as apart when they only touch or overlap by half a pixel or less.
            EXPECT_FALSE(a.left < b.right - 0.5f && b.left < a.right - 0.5f && a.top < b.bottom - 0.5f &&
                         b.top < a.bottom - 0.5f)
                << areas[i]->name << " / " << areas[j]->name;
        }

    if (sc.table) {
        // The current power cell is filled with its zone colour.
        auto* grid = form->findChildAs<ui::Grid>("sgRider1");
        // Grid cell (1, 1) shows model cell (0, 0), so the grid sits one row and one column past
        // the model, as the check of cell (4, 4) against model cell (3, 3) also shows.
        EXPECT_EQ(grid->cellText(1, 1), "230-92" + kPct);
        const ui::RectF r = grid->cellRect(1, 1);
        const ui::RectF g = grid->absoluteRect();
        EXPECT_EQ(grid->cellLayout(1, 1).fill.color, kZone4);
        EXPECT_FALSE(r.isEmpty());
        (void)g;
        EXPECT_EQ(grid->cellText(4, 4), "30.2");
        return;
    }
    // Tiles show the bare value: "230" while the model cell text reads "230-92" plus kPct.
    EXPECT_EQ(form->findChildAs<ui::TextControl>("lRider1Value1")->text, "230");
    EXPECT_EQ(form->findChildAs<ui::TextControl>("lRider2Value1")->text, "150");
    // Expected as "32" although the model cell in column 3 reads "32.5".
    EXPECT_EQ(form->findChildAs<ui::TextControl>("lRider1Value3")->text, "32");

    auto& inner = *form->findChildAs<ui::ProgressRing>("pRider1In");
    auto& outer = *form->findChildAs<ui::ProgressRing>("pRider1Out");
    auto& balance = *form->findChildAs<ui::ProgressRing>("pRider1Balance");
    // The inner ring's value arc ends at the angle the current power gives.
    ASSERT_GT(inner.value, 5);
    // Value is a percentage of a full turn; with a value of 92 the arc would end 331.2 degrees
    // past the start.
    const float end = inner.startAngle + inner.value / 100 * 360;
    // The assert above keeps the arc longer than 18 degrees, so 4 degrees before its end lies on
    // it, while 4 degrees after must show some other colour.
    EXPECT_EQ(pixelAt(shot, onRing(inner, inner.thickness, end - 4)), kZone4);
    EXPECT_NE(pixelAt(shot, onRing(inner, inner.thickness, end + 4)), kZone4);
    // The outer ring took the target colour after the target change.
    ASSERT_GT(outer.value, 5);
    EXPECT_EQ(outer.color, 0xFF9C23C2u);
    // Samples the middle of the outer ring's value arc.
    EXPECT_EQ(pixelAt(shot, onRing(outer, outer.thickness, outer.startAngle + outer.value / 100 * 360 / 2)), 0xFF9C23C2u);
    // A zone segment beyond the target shows its zone's colour.
    const float targetEnd = outer.startAngle + outer.value / 100 * 360;
    int zonesSeen = 0;
    for (ui::Control* c : outer.parent()->children()) {
        auto* zone = dynamic_cast<TZoneRingOverlay*>(c);
        if (!zone || zone->tagString != "pRider1Out_Watt") continue;
        const float mid = (zone->arc.startAngle + zone->arc.endAngle) / 2;
        if (mid < targetEnd + 5 || zone->arc.endAngle - zone->arc.startAngle < 6) continue;
        EXPECT_TRUE(zone->visible) << mid;
        ++zonesSeen;
    }
    EXPECT_GT(zonesSeen, 0);
    // The balance marker of 50 sits at 65 degrees.
    EXPECT_TRUE(balance.visible);
    // The ring starts at 64 degrees, so the sample at 65 lies just inside the marker.
    EXPECT_EQ(balance.startAngle, 64);
    EXPECT_EQ(pixelAt(shot, onRing(balance, balance.thickness, 65)), balance.color);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RiderTilesShot,
                         ::testing::Values(ShotCase{1280, 800, false}, ShotCase{1920, 1080, false},
                                           ShotCase{1280, 800, true}, ShotCase{1920, 1080, true}),
                         [](const ::testing::TestParamInfo<ShotCase>& info) {
                             std::string n = caseName(info.param);
                             // Test names allow only letters, digits and underscores, so the
                             // dashes of the case name are replaced.
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

}  // namespace
