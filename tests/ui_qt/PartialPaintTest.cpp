// The window paints only what changed: after each change the areas the frame marks, painted
// over the last picture, give the same pixels as a full paint. Edit widgets stand above the
// painted form: whatever is painted over their control covers them too.

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "RidingScreenSetup.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "ui/App.h"
#include "ui/Style.h"
#include "ui/qt/FormWidget.h"
#include "ui/qt/QtCanvas.h"

namespace {

// The cast is static, so it depends on formWidget handing back a FormWidget for each form built
// here; the tests need FormWidget for syncOverlays, paintArea and the overlay line edits.
ui::qt::FormWidget& widgetOf(ui::Form& form) { return *static_cast<ui::qt::FormWidget*>(ui::qt::formWidget(form)); }

// The window's picture kept across frames, as the screen keeps it.
class Screen {
public:
    // The image is sized to the widget and painted whole once, after a first syncOverlays. Later
    // frames therefore start from a complete picture, and the marks of that first sync are already
    // taken in.
    explicit Screen(ui::qt::FormWidget& w) : w_(w), image_(w.size(), QImage::Format_ARGB32_Premultiplied) {
        w_.syncOverlays();
        QPainter p(&image_);
        w_.paintArea(p, QRegion(image_.rect()));
    }
    // One frame: what it marks is painted again; gives the marked area.
    QRegion frame() {
        // syncOverlays gives the region marked since the last sync. Only that region is painted
        // again over the kept image, so every pixel outside it keeps its old value. A change that
        // goes unmarked therefore shows up as differing pixels against a full render.
        const QRegion area = w_.syncOverlays();
        QPainter p(&image_);
        // The clip keeps paintArea inside the marked area even where a control it draws lies only
        // partly in it, just as a real screen keeps the rest of its picture.
        p.setClipRegion(area);
        w_.paintArea(p, area);
        return area;
    }
    ui::Bitmap picture() const { return ui::qt::toBitmap(image_); }

private:
    // Held by reference: the widget has to outlive the Screen. In each test the form and its
    // widget are made before the Screen and kept until the test ends.
    ui::qt::FormWidget& w_;
    QImage image_;
};

// Pixels are compared by exact value. A size mismatch counts as all of a's pixels, so two
// 1920x1080 pictures of different sizes never give 0, while equal sizes with one changed pixel
// give 1.
int differingPixels(const ui::Bitmap& a, const ui::Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return a.width() * a.height();
    int n = 0;
    for (std::size_t i = 0; i < a.pixels().size(); ++i) n += a.pixels()[i] != b.pixels()[i];
    return n;
}

using ridingscreen::setText;

// name goes into SCOPED_TRACE so a failure names its step; change acts on the form before the
// frame is taken.
struct Step {
    const char* name;
    std::function<void(TPedalzonF&)> change;
};

// The steps change text through the helper and by writing the field directly, and they hide, move
// and recolour controls. A question panel also comes and goes. After each step one frame must
// yield exactly the full render's pixels, so the frame's sync has to find changes that no setter
// reported.
TEST(PartialPaint, EachFrameOfTheRidingScreenGivesTheFullPaintsPixels) {
    ensureQtApp();
    auto form = ridingscreen::make(1920, 1080);
    auto& w = widgetOf(*form);
    w.resize(1920, 1080);
    Screen screen(w);
    // The picture from the constructor must already match a full render, or every later comparison
    // would start from a wrong base.
    ASSERT_EQ(differingPixels(screen.picture(), ui::qt::renderControl(*form)), 0);

    ui::Control* value = form->findChild("lRider1Value1");
    // The tile's rectangle is taken before the steps, which never move this tile, so the final
    // small frame can be checked against it.
    const ui::RectF valueArea = value->absoluteRect();
    const std::vector<Step> steps = {
        {"tile value through setText", [](TPedalzonF& f) { setText(f, "lRider1Value1", "251"); }},
        {"tile value set directly",
         [](TPedalzonF& f) { f.findChildAs<ui::TextControl>("lRider1Value2")->text = "143"; }},
        {"label hidden directly", [](TPedalzonF& f) { f.findChild("lNextLegInfo")->visible = false; }},
        {"label moved", [](TPedalzonF& f) {
             ui::Control* c = f.findChild("lGoneTimeLeg");
             c->setPosition(c->x + 12, c->y + 3);
         }},
        {"colour of a panel set directly", [](TPedalzonF& f) {
             if (auto* tile = dynamic_cast<ui::Shape*>(f.findChild("rRider1"))) tile->fill.color = 0xFF3A2440;
         }},
        {"question panel over the screen", [](TPedalzonF& f) {
             f.showQuestion("Stop the workout?", 0, 0);
             // One display-timer tick is run by hand right after showQuestion. WindowCover uses
             // the same pair of calls before it asserts that the panel is visible.
             f.rideDisplay.riderDisplayTimer(nullptr);
         }},
        {"question panel gone", [](TPedalzonF& f) { f.pQuestion->visible = false; }},
        {"label shown again with a longer text", [](TPedalzonF& f) {
             f.findChild("lNextLegInfo")->visible = true;
             // Visibility and a longer text come in one step: the marked area must take in the
             // label's new extent as well as its old place.
             setText(f, "lNextLegInfo", "125% of the threshold");
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(*form);
        const QRegion area = screen.frame();
        // An empty area would mean the step went unnoticed, even if its change happened to leave
        // the pixels alike.
        EXPECT_FALSE(area.isEmpty());
        const ui::Bitmap full = ui::qt::renderControl(*form);
        EXPECT_EQ(differingPixels(screen.picture(), full), 0);
        // &step - steps.data() is the step's index, so the shots are numbered partial-0.png to
        // partial-7.png in the order of the steps.
        keepShot(screen.picture(), std::string("partial-") + std::to_string(&step - steps.data()) + ".png");
    }
    // A value of one tile marks only a small part of the screen.
    setText(*form, "lRider1Value1", "252");
    // The first step set this tile to 251; 252 is one more small change to a single value.
    const QRegion area = screen.frame();
    EXPECT_TRUE(area.boundingRect().intersects(QRect(int(valueArea.left), int(valueArea.top),
                                                     int(valueArea.width()), int(valueArea.height()))));
    // The bounding box must stay below a twentieth of the screen, 1920 * 1080 / 20 = 103680 square
    // pixels. A frame that repainted the whole screen would fail here even with matching pixels.
    EXPECT_LT(area.boundingRect().width() * area.boundingRect().height(), 1920 * 1080 / 20);
    EXPECT_EQ(differingPixels(screen.picture(), ui::qt::renderControl(*form)), 0);
    // Nothing changed: nothing marked.
    EXPECT_TRUE(screen.frame().isEmpty());
}

// A repaint call marks its control's area only when the control draws differently or leaves
// the screen; a control drawn as before, or one shown neither now nor before, marks nothing.
struct RepaintCase {
    const char* name;
    std::function<void(TPedalzonF&)> change;
    // Whether the frame after the change must be non-empty.
    bool marks;
};

// In every case the pixels must also match a full render. A case that expects no mark but did
// change the picture therefore fails as well.
TEST(PartialPaint, RepaintCallsMarkOnlyWhatDrawsDifferently) {
    ensureQtApp();
    auto form = ridingscreen::make(1920, 1080);
    form->show();  // repaint calls of a form not shown go nowhere
    auto& w = widgetOf(*form);
    w.resize(1920, 1080);
    Screen screen(w);
    // Three cases repaint this panel or its child and expect no mark, which holds only while it is
    // not shown.
    ASSERT_FALSE(form->pQuestion->isVisibleEffective());
    const std::vector<RepaintCase> cases = {
        {"tile value set to the text it has", [](TPedalzonF& f) { setText(f, "lRider1Value1", "250"); }, false},
        {"tile repainted twice unchanged", [](TPedalzonF& f) {
             f.findChild("lRider1Value2")->repaint();
             f.findChild("lRider1Value2")->repaint();
         }, false},
        {"panel that is not shown", [](TPedalzonF& f) { f.pQuestion->repaint(); }, false},
        {"label inside the panel that is not shown",
         [](TPedalzonF& f) {
             // FAIL() leaves only this lambda, before front() is called on an empty list; the loop
             // still takes its frame.
             if (f.pQuestion->children().empty()) FAIL() << "the question panel has no children";
             f.pQuestion->children().front()->repaint();
         }, false},
        {"tile value changed", [](TPedalzonF& f) { setText(f, "lRider1Value1", "251"); }, true},
        {"label hidden, then repainted", [](TPedalzonF& f) {
             ui::Control* c = f.findChild("lNextLegInfo");
             c->visible = false;
             // Hiding a label that is shown and then repainting it must mark its old place, since
             // it leaves the screen.
             c->repaint();
         }, true},
        {"same label repainted while hidden", [](TPedalzonF& f) { f.findChild("lNextLegInfo")->repaint(); }, false},
        {"label shown again", [](TPedalzonF& f) {
             ui::Control* c = f.findChild("lNextLegInfo");
             c->visible = true;
             c->repaint();
         }, true},
    };
    // The value is set to 250 and one frame absorbs it, so the first case sets the text it already
    // has. Later cases depend on their order: the label is hidden, then repainted while hidden,
    // then shown.
    setText(*form, "lRider1Value1", "250");
    screen.frame();
    for (const RepaintCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(*form);
        const QRegion area = screen.frame();
        EXPECT_EQ(!area.isEmpty(), c.marks);
        EXPECT_EQ(differingPixels(screen.picture(), ui::qt::renderControl(*form)), 0);
    }
}

// The part of an overlay widget that can be seen, in form coordinates (none when hidden).
QRegion seenPart(const QWidget& w) {
    // A hidden widget shows nothing. An empty mask means the whole rect shows; otherwise the mask
    // is the shown part. pos() moves it into the parent's coordinates, which for the direct-child
    // line edits are the form widget's.
    if (w.isHidden()) return {};
    QRegion r = w.mask().isEmpty() ? QRegion(w.rect()) : w.mask();
    r.translate(w.pos());
    return r;
}

struct CoverCase {
    const char* name;
    // A RectF read as left, top, right and bottom, so width() and height() give the panel's size.
    ui::RectF panel;  // the panel painted after the edit
    bool hidden;      // the edit's widget is hidden
    bool cut;         // it is cut where the panel lies
};

// Each case builds a fresh form with the edit at x 20..170, y 30..58 and a panel added after it. A
// panel at x 0..300 covers the edit whole, so the widget hides. One at x 95..300 covers x 95..170,
// so the widget stays shown with a mask. One at x 200 misses it.
TEST(OverlayCover, AnEditUnderAPanelIsHiddenOrCut) {
    ensureQtApp();
    const std::vector<CoverCase> cases = {
        {"panel over the whole edit", {0, 0, 300, 200}, true, false},
        {"panel over its right half", {95, 0, 300, 200}, false, true},
        {"panel beside it", {200, 0, 300, 200}, false, false},
    };
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Form form("f");
        form.setClientSize(300, 100);
        auto* edit = form.add<ui::Edit>("eName");
        edit->setBounds(20, 30, 150, 28);
        edit->text = "Anna";
        auto* panel = form.add<ui::Panel>("pQuestion");
        panel->setBounds(c.panel.left, c.panel.top, c.panel.width(), c.panel.height());
        panel->fill.color = 0xFF343638;
        panel->stroke.kind = ui::BrushKind::None;
        // The panel starts hidden so that the first sync shows the edit whole, the base for the
        // cut that follows.
        panel->visible = false;
        auto& w = widgetOf(form);
        w.syncOverlays();
        auto* le = w.findChild<QLineEdit*>();
        ASSERT_NE(le, nullptr);
        EXPECT_EQ(seenPart(*le), QRegion(20, 30, 150, 28));

        panel->visible = true;
        w.syncOverlays();
        EXPECT_EQ(le->isHidden(), c.hidden);
        // under is the part of the edit's rectangle that the panel lies over; none of it may stay
        // seen.
        const QRegion under = QRegion(20, 30, 150, 28).intersected(QRect(int(c.panel.left), int(c.panel.top),
                                                                            int(c.panel.width()), int(c.panel.height())));
        EXPECT_TRUE(seenPart(*le).intersected(under).isEmpty());
        // A cut is a shown widget with a non-empty mask; a hidden widget does not count as cut.
        EXPECT_EQ(!le->isHidden() && !le->mask().isEmpty(), c.cut);
        // The window's picture shows the panel where it covers the edit.
        const ui::Bitmap shot = ui::qt::toBitmap(w.grab().toImage());
        // The covered part is shrunk by 2 pixels on each side so that edge blending does not
        // count, and more than 95% of it must be near the panel's fill.
        if (!under.isEmpty()) {
            const QRect r = under.boundingRect().adjusted(2, 2, -2, -2);
            EXPECT_GT(shareNear(shot, r.left(), r.top(), r.right(), r.bottom(), 0xFF343638, 2), 0.95);
        }
        // Gone again: the whole edit is back.
        panel->visible = false;
        // Hiding the panel again must give back the full region, so the cut is undone as well as
        // made.
        w.syncOverlays();
        EXPECT_EQ(seenPart(*le), QRegion(20, 30, 150, 28));
    }
}

// Every shown edit widget of the window keeps out of the control's area.
void expectNothingShowsThrough(ui::qt::FormWidget& w, const ui::Control& over, int& checked) {
    const ui::RectF r = over.absoluteRect();
    // Shrunk by one pixel on each side, so a widget that only touches the control's edge is not
    // checked.
    const QRect area(int(r.left) + 1, int(r.top) + 1, int(r.width()) - 2, int(r.height()) - 2);
    for (QLineEdit* le : w.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        const QRegion under = QRegion(le->geometry()).intersected(area);
        if (under.isEmpty()) continue;
        // checked counts widgets whose geometry meets the area, so callers can tell that at least
        // one field was tested.
        ++checked;
        EXPECT_TRUE(seenPart(*le).intersected(area).isEmpty()) << le->text().toStdString();
    }
}

// Sets up the main form without FormActivate: the style first, then a 1280x800 client area, then
// the activation flag, then one resize call. Each test then opens its own page.
class WindowCover : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApp();
        ui::ImageBook::shared().loadFolder(mainform::resourcesDir() + "/images");
        form = std::make_unique<TPedalzonF>();
        form->initStyle(true);
        form->setClientSize(1280, 800);
        form->finishedFormActivated = true;
        form->handleFormResize(form.get(), true);
    }
    void TearDown() override { form.reset(); }
    std::unique_ptr<TPedalzonF> form;
};

TEST_F(WindowCover, QuestionPanelCoversTheRiderPageFields) {
    form->showTabControl("connections;bpm;bpm2;connections2;zones", "connections", false);
    for (const char* name : {"eConnectionsRider1", "eConnectionsFTP1", "eConnectionsWeight1"})
        form->findChildAs<ui::Edit>(name)->setText("1234567890");
    auto& w = widgetOf(*form);
    w.resize(1280, 800);
    w.syncOverlays();
    const int shownBefore = static_cast<int>(w.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly).size());
    // More than three line edits must be shown before the panel comes, or the cover check would
    // have little to test.
    ASSERT_GT(shownBefore, 3);

    form->showQuestion("Delete the rider?", 0, 0);
    form->rideDisplay.riderDisplayTimer(nullptr);
    ASSERT_TRUE(form->pQuestion->isVisibleEffective());
    // Over the fields of the rider's name, threshold and weight, as a taller window places it.
    ui::Control* panel = form->pQuestion;
    const ui::RectF name = form->findChild("eConnectionsRider1")->absoluteRect();
    // setPosition takes coordinates in the parent's frame, so the form point 40 right and 10 below
    // the name field's corner is turned into the parent's coordinates first.
    const ui::PointF at = panel->parent()->absoluteToLocal({name.left + 40, name.top + 10});
    panel->setPosition(at.x, at.y);
    w.syncOverlays();
    int checked = 0;
    expectNothingShowsThrough(w, *form->pQuestion, checked);
    EXPECT_GT(checked, 0) << "no field lies under the panel";
    const ui::Bitmap shot = ui::qt::toBitmap(w.grab().toImage());
    keepShot(shot, "question-over-rider-page.png");
    // Inside the panel no white field box stands out: its own colour fills it.
    const ui::RectF p = form->pQuestion->absoluteRect();
    EXPECT_LT(shareNear(shot, int(p.left) + 4, int(p.top) + 4, int(p.right) - 4, int(p.bottom) - 4, 0xFF1E1E1E, 2), 0.01);

    form->pQuestion->visible = false;
    w.syncOverlays();
    const ui::RectF rider = form->findChild("eConnectionsRider1")->absoluteRect();
    bool back = false;
    // The rider field's widget is found by its text and by holding the control's centre; it has to
    // be shown with no mask, so it is uncut again.
    for (QLineEdit* le : w.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        if (le->text() == "1234567890" && !le->isHidden() && le->mask().isEmpty() &&
            le->geometry().contains(QPoint(int(rider.center().x), int(rider.center().y))))
            back = true;
    EXPECT_TRUE(back);
}

TEST_F(WindowCover, EditorSelectorCoversTheFieldsBelow) {
    form->showTabControl("editor", "editor", false);
    auto& w = widgetOf(*form);
    w.resize(1280, 800);
    w.syncOverlays();
    // The selector appears after a first sync that showed the fields whole, so the second sync has
    // to hide or cut them.
    form->workoutEditor.showEditorSelector();
    ui::Control* selector = form->findChild("pEditorSelector");
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(selector->isVisibleEffective());
    w.syncOverlays();
    int checked = 0;
    expectNothingShowsThrough(w, *selector, checked);
    EXPECT_GT(checked, 0) << "no field lies under the selector";
    keepShot(ui::qt::toBitmap(w.grab().toImage()), "editor-selector-over-fields.png");
}

}  // namespace
