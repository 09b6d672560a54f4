// The paint tracker: which areas a frame finds changed, however the change was made, and
// which controls a partial paint draws.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Canvas.h"
#include "ui/Control.h"
#include "ui/PaintTracker.h"
#include "ui/TextMetrics.h"

namespace {

using namespace ui;

// A form with a panel holding a label and a picture, a second panel beside it, and a
// tab control whose second (inactive) tab holds a rectangle.
struct Scene {
    Form form{"TTrackF"};
    Panel* left;
    Label* value;
    Image* picture;
    Panel* right;
    TabControl* tabs;
    Rectangle* onHiddenTab;

    Scene() {
        TextMetrics::setCurrent(std::make_shared<FakeTextMetrics>());
        form.setClientSize(400, 300);
        left = form.add<Panel>("pLeft");
        left->setBounds(10, 10, 180, 120);
        left->fill.color = 0xFF303030;
        value = left->add<Label>("lValue");
        value->setBounds(20, 20, 100, 30);
        value->styledSettings = 0;
        value->textSettings.fontColor = kWhite;
        value->setText("250");
        picture = left->add<Image>("iPicture");
        picture->setBounds(130, 20, 40, 40);
        picture->bitmap = std::make_shared<Bitmap>(8, 8, 0xFFDF2D8E);
        right = form.add<Panel>("pRight");
        right->setBounds(210, 10, 180, 120);
        right->fill.color = 0xFF404040;
        tabs = form.add<TabControl>("tabs");
        tabs->setBounds(10, 150, 380, 140);
        tabs->add<TabItem>("tiOne");
        auto* second = tabs->add<TabItem>("tiTwo");
        tabs->setTabIndex(0);
        onHiddenTab = second->add<Rectangle>("rHidden");
        onHiddenTab->setBounds(0, 0, 50, 50);
    }
};

RectF areaOf(const std::vector<RectF>& rects) {
    RectF all;
    for (const RectF& r : rects) all = unite(all, r);
    return all;
}

bool covers(const std::vector<RectF>& rects, const RectF& r) {
    for (const RectF& a : rects)
        if (a.left <= r.left && a.top <= r.top && a.right >= r.right && a.bottom >= r.bottom) return true;
    return false;
}

bool meets(const std::vector<RectF>& rects, const RectF& r) {
    for (const RectF& a : rects)
        if (!a.intersected(r).isEmpty()) return true;
    return false;
}

TEST(PaintTracker, FirstFrameReportsAllThatIsShownAndAnUnchangedFrameNothing) {
    Scene s;
    PaintTracker tracker;
    const std::vector<RectF> first = tracker.update(s.form);
    EXPECT_TRUE(covers(first, {0, 0, 400, 300}));
    EXPECT_TRUE(tracker.update(s.form).empty());
    ASSERT_NE(tracker.inkOf(s.value), nullptr);
    EXPECT_TRUE(covers({tracker.inkOf(s.left)->subtree}, s.value->absoluteRect()));
    // Nothing on an inactive tab is walked.
    EXPECT_EQ(tracker.inkOf(s.onHiddenTab), nullptr);
}

struct ChangeCase {
    const char* name;
    std::function<void(Scene&)> change;
    // The area that must be found changed, and one that must not be.
    std::function<std::vector<RectF>(const Scene&)> changed;
    RectF untouched;
};

TEST(PaintTracker, ChangesMadeWithoutARepaintCallAreFound) {
    const RectF value{30, 30, 130, 60};  // the label in form coordinates
    const std::vector<ChangeCase> cases = {
        {"text set directly", [](Scene& s) { s.value->text = "251"; },
         [&](const Scene&) { return std::vector<RectF>{value}; }, {210, 10, 390, 130}},
        {"colour of a panel", [](Scene& s) { s.right->fill.color = 0xFF505050; },
         [](const Scene&) { return std::vector<RectF>{{210, 10, 390, 130}}; }, {10, 10, 190, 130}},
        {"control moved: old and new place",
         [](Scene& s) {
             s.value->x = 20;
             s.value->y = 80;
         },
         [&](const Scene&) { return std::vector<RectF>{value, {30, 90, 130, 120}}; }, {210, 10, 390, 130}},
        {"control hidden", [](Scene& s) { s.picture->visible = false; },
         [](const Scene&) { return std::vector<RectF>{{140, 30, 180, 70}}; }, {30, 30, 130, 60}},
        {"picture changed in place", [](Scene& s) { s.picture->bitmap->setPixel(2, 2, 0xFF000000); },
         [](const Scene&) { return std::vector<RectF>{{140, 30, 180, 70}}; }, {30, 30, 130, 60}},
        {"other tab shown", [](Scene& s) { s.tabs->setTabIndex(1); },
         [](const Scene& sc) { return std::vector<RectF>{sc.onHiddenTab->absoluteRect()}; }, {10, 10, 390, 130}},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        PaintTracker tracker;
        tracker.update(s.form);
        c.change(s);
        const std::vector<RectF> found = tracker.update(s.form);
        for (const RectF& r : c.changed(s)) EXPECT_TRUE(covers({areaOf(found)}, r)) << r.left << "," << r.top;
        EXPECT_FALSE(meets(found, c.untouched));
        EXPECT_TRUE(tracker.update(s.form).empty());
    }
}

TEST(PaintTracker, DeletedControlLeavesItsOldArea) {
    Scene s;
    PaintTracker tracker;
    tracker.update(s.form);
    delete s.picture;
    const std::vector<RectF> found = tracker.update(s.form);
    EXPECT_TRUE(covers({areaOf(found)}, {140, 30, 180, 70}));
    EXPECT_FALSE(meets(found, {210, 10, 390, 130}));
}

TEST(PaintTracker, PartialPaintDrawsOnlyWhatMeetsTheArea) {
    Scene s;
    PaintTracker tracker;
    tracker.update(s.form);
    // The label's area: the form, the left panel and the label draw; the right panel and
    // the picture do not.
    RecordingCanvas canvas;
    paintTreeIn(s.form, canvas, tracker, {{40, 35, 60, 45}});
    const auto rects = canvas.of(RecordingCanvas::Op::FillRect);
    const auto texts = canvas.of(RecordingCanvas::Op::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "250");
    EXPECT_TRUE(canvas.of(RecordingCanvas::Op::Bitmap).empty());
    for (const auto* r : rects) EXPECT_NE(r->fill.color, 0xFF404040u) << "right panel drawn";
    // A control the tracker has not seen yet is drawn, wherever it stands.
    auto* added = s.form.add<Rectangle>("rAdded");
    added->setBounds(300, 200, 20, 20);
    added->fill.color = 0xFF00FF00;
    RecordingCanvas again;
    paintTreeIn(s.form, again, tracker, {{40, 35, 60, 45}});
    bool drawn = false;
    for (const auto* r : again.of(RecordingCanvas::Op::FillRect)) drawn = drawn || r->fill.color == 0xFF00FF00u;
    EXPECT_TRUE(drawn);
    // The whole form: everything draws, as paintTree does.
    RecordingCanvas whole, full;
    paintTreeIn(s.form, whole, tracker, {{0, 0, 400, 300}});
    paintTree(s.form, full);
    EXPECT_EQ(whole.records.size(), full.records.size());
}

}  // namespace
