// The riding screen after a full layout pass at the common window sizes: pictures kept in
// the build folder, and on the model every visible named control inside the window, no
// cut text and no two siblings drawn over each other in the progress area, the rider
// panels and the diagram.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "model/Rider.h"
#include "ui/App.h"
#include "ui/Style.h"
#include "ui/TextMetrics.h"
#include "ui/qt/QtCanvas.h"
#include "BuildPaths.h"

namespace {

// What a control draws, in form client coordinates: rectangles and discs.
struct Ink {
    // In form client coordinates; for a disc this is its bounding box.
    ui::RectF rect;
    bool disc = false;
};

bool rectsMeet(const ui::RectF& a, const ui::RectF& b) {
    // Overlap must exceed half a pixel on both axes; with a.right = 100 and b.left = 99.6 the
    // check 99.6 < 99.5 fails, so the two count as apart.
    const float eps = 0.5f;
    return a.left < b.right - eps && b.left < a.right - eps && a.top < b.bottom - eps && b.top < a.bottom - eps;
}

bool discMeetsRect(const ui::RectF& disc, const ui::RectF& r) {
    const float cx = (disc.left + disc.right) / 2, cy = (disc.top + disc.bottom) / 2;
    // The radius is half the smaller side less half a pixel; a disc from 0 to 20 has centre 10 and
    // radius 9.5.
    const float radius = std::min(disc.width(), disc.height()) / 2 - 0.5f;
    // Clamping the centre into the rectangle gives the rectangle's nearest point; with that disc
    // and a rectangle starting at x = 19 the distance is 9, under 9.5, so they meet.
    const float nx = std::clamp(cx, r.left, r.right), ny = std::clamp(cy, r.top, r.bottom);
    return std::hypot(cx - nx, cy - ny) < radius;
}

bool inksMeet(const Ink& a, const Ink& b) {
    // Bounding boxes that don't meet rule out every finer case.
    if (!rectsMeet(a.rect, b.rect)) return false;
    if (a.disc && b.disc) {
        const float d = std::hypot((a.rect.left + a.rect.right - b.rect.left - b.rect.right) / 2,
                                   (a.rect.top + a.rect.bottom - b.rect.top - b.rect.bottom) / 2);
        // Two discs meet when their centres are closer than the mean of their widths less one
        // pixel; two 40-wide discs with centres 39 apart give 39 < 39, false, so they are apart.
        return d < (a.rect.width() + b.rect.width()) / 2 - 1;
    }
    if (a.disc) return discMeetsRect(a.rect, b.rect);
    if (b.disc) return discMeetsRect(b.rect, a.rect);
    // Two plain rectangles that passed the box test meet.
    return true;
}

// Where the glyphs of a text control are drawn: its text by its alignment, cut at the
// control's sides, its line (less the leading around the glyphs) wherever it reaches.
ui::RectF textRect(const ui::TextControl& t) {
    const ui::RectF r = t.absoluteRect();
    const ui::SizeF s = t.textSize();
    // The width is cut to the control's width; the height is 0.8 of the text height, dropping the
    // leading, and is not cut, so the glyphs may reach past the control vertically.
    const float w = std::min(s.width, r.width()), h = 0.8f * s.height;
    auto place = [](ui::TextAlign a, float from, float room, float size) {
        // Centred places the glyphs in the middle of the room: a room of 100 and a size of 40
        // start them 30 in; trailing aligns them to the far side, any other alignment to the
        // start.
        if (a == ui::TextAlign::Center) return from + (room - size) / 2;
        if (a == ui::TextAlign::Trailing) return from + room - size;
        return from;
    };
    const float x = place(t.textSettings.hAlign, r.left, r.width(), w);
    const float y = place(t.textSettings.vAlign, r.top, r.height(), h);
    return ui::RectF::fromXYWH(x, y, w, h);
}

bool seeThrough(const ui::Control& c) {
    const auto* shape = dynamic_cast<const ui::Shape*>(&c);
    // A non-shape counts as see-through only when its kind is plain Control or Layout; any other
    // kind is treated as painting its whole rectangle.
    if (!shape) return c.kind() == ui::Kind::Control || c.kind() == ui::Kind::Layout;
    // A shape draws nothing of its own when its fill is absent or fully transparent and it has no
    // stroke.
    const bool noFill = shape->fill.kind == ui::BrushKind::None || ui::alphaOf(shape->fill.color) == 0;
    const bool noStroke = shape->stroke.kind == ui::BrushKind::None;
    return noFill && noStroke;
}

void collectInk(const ui::Control& c, std::vector<Ink>& out) {
    // Only the control's own flag is read; the callers start from children of a visibly effective
    // parent.
    if (!c.visible) return;
    if (dynamic_cast<const ui::ProgressRing*>(&c)) {
        // A ring counts as a disc filling its bounding box, and its children are not looked at.
        out.push_back({c.absoluteRect(), true});
        return;
    }
    if (auto* t = dynamic_cast<const ui::TextControl*>(&c)) {
        // A text control adds only its glyph rectangle, and nothing when its text is empty.
        if (!t->text.empty()) out.push_back({textRect(*t), false});
        return;
    }
    if (seeThrough(c)) {
        // Transparent containers contribute their children's ink instead of their own rectangle.
        for (const ui::Control* child : c.children()) collectInk(*child, out);
        return;
    }
    // Anything else paints its full rectangle.
    out.push_back({c.absoluteRect(), false});
}

struct ScreenCase {
    int width;
    int height;
    bool gridPanels;  // the rider panels with their value grids instead of the tiles
};

// {1366, 768, false} gives "riding-1366x768", the picture's file name and, with underscores, the
// test name.
std::string caseName(const ScreenCase& c) {
    return std::string(c.gridPanels ? "riding-grids-" : "riding-") + std::to_string(c.width) + "x" +
           std::to_string(c.height);
}

void setText(TPedalzonF& form, const char* name, const char* text) {
    auto* t = dynamic_cast<ui::TextControl*>(form.findChild(name));
    // A failed assert here ends only this helper, so the test goes on with the next text.
    ASSERT_NE(t, nullptr) << name;
    t->setText(text);
}

class RidingScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(RidingScreen, ControlsInsideTheWindowWithoutOverlapsOrCutText) {
    ensureQtApp();
    ui::ImageBook::shared().loadFolder(mainform::resourcesDir() + "/images");
    const ScreenCase sc = GetParam();
    auto form = std::make_unique<TPedalzonF>();
    form->initStyle(true);
    form->setClientSize(static_cast<float>(sc.width), static_cast<float>(sc.height));
    form->finishedFormActivated = true;

    // Two riders on the riding screen alone, with values as a ride shows them.
    for (const char* page : {"pWizard", "pWorkouts", "tiDownload", "pDebug", "TabControl"})
        form->findChild(page)->visible = false;
    form->maximized = false;
    // The boxes are ticked on the rider page, before the riding panel shows.
    form->findChildAs<ui::CheckBox>("cbConnectionsRider1")->setChecked(true);
    form->findChildAs<ui::CheckBox>("cbConnectionsRider2")->setChecked(true);
    form->pExercise->visible = true;
    // Both riders have a device and their boxes checked, as the rider panels show.
    static TRider anna, ben;
    anna.powerDeviceID = "P1";
    ben.trainerDeviceID = "T2";
    form->workoutRun.rider1 = &anna;
    form->workoutRun.rider2 = &ben;
    // Each rider shows either its tile or its grid panel, as the parameter chooses.
    for (const char* rider : {"1", "2"}) {
        const std::string n = rider;
        form->findChild("rRider" + n)->visible = !sc.gridPanels;
        form->findChild("pRider" + n)->visible = sc.gridPanels;
    }
    const char* const texts[][2] = {
        {"lLegInfo", "100%"},        {"lWattLeg", "250 W"},       {"lTimeLeg", "2:30"},
        {"lNextLegType", "%"},       {"lNextLegInfo", "120%"},    {"lNextWattType", "W"},
        {"lNextWattLeg", "300 W"},   {"lNextTimeType", "min"},    {"lNextTimeLeg", "5:00"},
        {"lGoneTimeLeg", "0:30"},    {"lResTimeLeg", "2:00"},     {"lGoneTimeExercise", "0:12:30"},
        {"lResTimeExercise", "0:47:30"}, {"lRider1Name", "Anna"},  {"lRider2Name", "Ben"},
        {"lRider1Type1", "W"},       {"lRider1Value1", "250"},    {"lRider1Value1Lap", "245"},
        {"lRider1Info1", "98%"},     {"lRider1Type2", "BPM"},     {"lRider1Value2", "142"},
        {"lRider1Value2Lap", "138"}, {"lRider1Type3", "RPM"},     {"lRider1Value3", "90"},
        {"lRider1Type4", "km/h"},    {"lRider1Value4", "32.5"},   {"lRider1Value4Lap", "31.9"},
        {"lRider2Type1", "W"},       {"lRider2Value1", "180"},    {"lRider2Value1Lap", "176"},
        {"lRider2Info1", "95%"},     {"lRider2Type2", "BPM"},     {"lRider2Value2", "128"},
        {"lRider2Value2Lap", "126"}, {"lRider2Type3", "RPM"},     {"lRider2Value3", "85"},
        {"lRider2Type4", "km/h"},    {"lRider2Value4", "29.0"},   {"lRider2Value4Lap", "28.4"},
    };
    for (const auto& t : texts) setText(*form, t[0], t[1]);
    // Scale, display values, folded menu, then the resize pass last, so the layout sees the folded
    // menu.
    form->SetScaleValue();
    form->InitDisplayValues();
    // The riding screen is reached with the side menu folded to its icons.
    if (auto* menu = form->settingsHelp.menuItemList.get()) menu->foldMenu();
    form->MyResize(nullptr);

    const ui::Bitmap shot = ui::qt::renderControl(*form);
    // The size is checked before saving, so a picture of the wrong size fails the case.
    ASSERT_EQ(shot.width(), sc.width);
    ASSERT_EQ(shot.height(), sc.height);
    const std::filesystem::path dir = std::filesystem::path(PEDALZON_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    shot.savePng((dir / (caseName(sc) + ".png")).string());
    // The diagram's strip is painted where the model has it.
    const ui::RectF diagram = form->findChild("rExercise")->absoluteRect();
    // Five pixels below the diagram's top edge, at its horizontal middle, must carry the strip
    // colour.
    EXPECT_EQ(shot.pixel(static_cast<int>(diagram.left + diagram.width() / 2), static_cast<int>(diagram.top + 5)),
              0xFF1E1E1Eu);

    const ui::RectF window{0, 0, static_cast<float>(sc.width), static_cast<float>(sc.height)};
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    // Depth-first walk: a hidden control's subtree is skipped, and unnamed controls are passed
    // through but not counted or checked.
    std::vector<const ui::Control*> stack{form->pExercise};
    int checked = 0;
    while (!stack.empty()) {
        const ui::Control* c = stack.back();
        stack.pop_back();
        if (!c->isVisibleEffective()) continue;
        for (const ui::Control* child : c->children()) stack.push_back(child);
        if (c->name.empty()) continue;
        ++checked;
        const ui::RectF r = c->absoluteRect();
        EXPECT_GE(r.left, window.left - 0.5f) << c->name;
        EXPECT_GE(r.top, window.top - 0.5f) << c->name;
        EXPECT_LE(r.right, window.right + 0.5f) << c->name;
        EXPECT_LE(r.bottom, window.bottom + 0.5f) << c->name;
        // Nothing is cut by a parent that clips its children.
        const ui::RectF seen = c->absoluteClipRect();
        // A clipping ancestor would make the clip rectangle smaller than the control's own
        // rectangle.
        EXPECT_NEAR(seen.width(), r.width(), 0.5f) << "cut: " << c->name;
        EXPECT_NEAR(seen.height(), r.height(), 0.5f) << "cut: " << c->name;
        if (auto* t = dynamic_cast<const ui::TextControl*>(c); t && !t->text.empty() && !t->textSettings.wordWrap) {
            const ui::Font f = t->effectiveFont();
            // Text without word wrap must fit the control's width, measured with the font the
            // control really draws with.
            EXPECT_LE(metrics.blockWidth(t->text, f), t->width + 0.5f) << "text cut: " << c->name;
        }
    }
    // More than 20 named controls must have been checked, so an empty or hidden riding screen
    // cannot pass.
    EXPECT_GT(checked, 20);

    // The main areas side by side: each rider's tile or panel, the diagram, the progress area.
    std::vector<const ui::Control*> areas;
    for (const char* name : {"rRider1", "pRider1", "rRider2", "pRider2", "rExercise", "rProgress"}) {
        const ui::Control* area = form->findChild(name);
        // Only the visible one of each rider's tile and panel joins the overlap check.
        if (area->isVisibleEffective()) areas.push_back(area);
    }
    for (std::size_t i = 0; i < areas.size(); ++i)
        for (std::size_t j = i + 1; j < areas.size(); ++j)
            EXPECT_FALSE(rectsMeet(areas[i]->absoluteRect(), areas[j]->absoluteRect()))
                << areas[i]->name << " / " << areas[j]->name;

    // Within each of these containers, every pair of named children is compared by the ink they
    // draw, not by their whole rectangles, so transparent frames may overlap.
    for (const char* name : {"rProgress", "pRider1", "pRider2", "rExercise"}) {
        const ui::Control* parent = form->findChild(name);
        ASSERT_NE(parent, nullptr);
        if (!parent->isVisibleEffective()) continue;
        const auto& kids = parent->children();
        for (std::size_t i = 0; i < kids.size(); ++i) {
            for (std::size_t j = i + 1; j < kids.size(); ++j) {
                // Unnamed children are left out of the pairwise check.
                if (kids[i]->name.empty() || kids[j]->name.empty()) continue;
                std::vector<Ink> a, b;
                collectInk(*kids[i], a);
                collectInk(*kids[j], b);
                for (const Ink& x : a)
                    for (const Ink& y : b) EXPECT_FALSE(inksMeet(x, y)) << kids[i]->name << " / " << kids[j]->name << " in " << name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RidingScreen,
                         ::testing::Values(ScreenCase{1280, 800, false}, ScreenCase{1366, 768, false},
                                           ScreenCase{1920, 1080, false}, ScreenCase{1280, 800, true},
                                           ScreenCase{1920, 1080, true}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             std::string n = caseName(info.param);
                             // Test names allow only letters, digits and underscores, so the
                             // dashes of the case name are replaced.
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

}  // namespace
