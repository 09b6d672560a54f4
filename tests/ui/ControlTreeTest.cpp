/*
 * Exercises the control tree: geometry through a scaled layout and a turned control, hit testing
 * with clipping, z-order and visibility, and ownership when controls are reparented, embedded or
 * deleted. It also covers the form's cached name lookups. Mouse and key input enter through the
 * form, which picks the target by hit test or focus and raises the controls' handlers. The
 * value-control tests check that change events fire only on real changes and that clearing a
 * handler silences it. The last tests cover aligned layout, tab pages, a filtered grid and
 * rich-text runs parsed from markup.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/App.h"
#include "ui/Control.h"

namespace {

using namespace ui;

// A form with a zoomed layout holding a panel, a button inside the panel and a
// button that sticks out of the panel.
class TreeFixture : public ::testing::Test {
protected:
    // Runs before each fixture test, so each test starts from a fresh tree of the same shape.
    void SetUp() override {
        App::instance().attachUiThread();
        form = std::make_unique<Form>("TTestF");
        form->setClientSize(1000, 800);
        layout = form->add<Layout>("layout");
        layout->setBounds(100, 50, 400, 300);
        layout->scaleX = layout->scaleY = 2;
        panel = layout->add<Panel>("pMain");
        panel->setBounds(10, 10, 200, 100);
        inner = panel->add<Button>("btInner");
        inner->setBounds(20, 20, 40, 30);
        outside = panel->add<Button>("btOutside");
        outside->setBounds(180, 80, 60, 60);  // beyond the panel's right and bottom edges
    }

    // The form owns the tree. The raw pointers below point into it and are only good while those
    // controls stay alive.
    std::unique_ptr<Form> form;
    Layout* layout = nullptr;
    Panel* panel = nullptr;
    Button* inner = nullptr;
    Button* outside = nullptr;
};

TEST_F(TreeFixture, AbsoluteGeometryAppliesTheLayoutScale) {
    // Local (0,0) of the inner button lies at 10+20 = 30 layout units on each axis. That is
    // doubled by the layout and offset by the layout's own position.
    EXPECT_EQ(inner->localToAbsolute({0, 0}), (PointF{100 + 2 * 30, 50 + 2 * 30}));
    EXPECT_EQ(inner->absoluteRect(), (RectF{160, 110, 240, 170}));
    EXPECT_EQ(inner->absoluteScale(), (SizeF{2, 2}));
    // Going back divides by the scale: (170-160)/2 = 5 and (120-110)/2 = 5.
    EXPECT_EQ(inner->absoluteToLocal({170, 120}), (PointF{5, 5}));
    // The part of the sticking-out button that can be seen ends at the panel's edge.
    EXPECT_EQ(outside->absoluteClipRect(), (RectF{100 + 2 * 190, 50 + 2 * 90, 100 + 2 * 210, 50 + 2 * 110}));
}

struct HitCase {
    const char* what;
    PointF point;
    const char* expected;  // nullptr: nothing takes it
};

TEST_F(TreeFixture, HitTestingWithScaleAndClipping) {
    // The deepest visible control that takes hits wins. The right edge is exclusive, so x = 240
    // falls to the panel. A point over nothing but the client area returns the form itself.
    const std::vector<HitCase> cases = {
        {"inside the inner button", {170, 120}, "btInner"},
        {"panel beside the button", {300, 200}, "pMain"},
        {"visible part of the sticking-out button", {100 + 2 * 195, 50 + 2 * 95}, "btOutside"},
        {"clipped part of the sticking-out button", {100 + 2 * 230, 50 + 2 * 100}, "layout"},
        {"right edge of the inner button is outside", {240, 120}, "pMain"},
        {"outside everything", {990, 790}, "TTestF"},
    };
    for (const auto& c : cases) {
        Control* hit = form->controlAt(c.point);
        if (!c.expected) {
            EXPECT_EQ(hit, nullptr) << c.what;
        }
        else {
            ASSERT_NE(hit, nullptr) << c.what;
            EXPECT_EQ(hit->name, c.expected) << c.what;
        }
    }
}

TEST_F(TreeFixture, ATurnedControlTurnsAboutItsCentreForGeometryAndHits) {
    // The 40 x 30 button at (20, 20) of the panel, a quarter turn clockwise: 30 x 40 about (40, 35).
    inner->rotationAngle = 90;
    // absoluteRect is the bounding box of the turned rectangle.
    const RectF r = inner->absoluteRect();
    const RectF expected{100 + 2 * 35, 50 + 2 * 25, 100 + 2 * 65, 50 + 2 * 65};
    EXPECT_NEAR(r.left, expected.left, 1e-3);
    EXPECT_NEAR(r.top, expected.top, 1e-3);
    EXPECT_NEAR(r.right, expected.right, 1e-3);
    EXPECT_NEAR(r.bottom, expected.bottom, 1e-3);
    // The local top-left corner ends at the top right.
    const PointF corner = inner->localToAbsolute({0, 0});
    EXPECT_NEAR(corner.x, 100 + 2 * 65, 1e-3);
    EXPECT_NEAR(corner.y, 50 + 2 * 25, 1e-3);
    // In panel units the turned box spans x 25..55 and y 15..55, and the unturned one x 20..60 and
    // y 20..50. (30,52) lies only in the first and (58,30) only in the second.
    const std::vector<HitCase> cases = {
        {"below the unturned box, inside the turned one", {100 + 2 * 40, 50 + 2 * 62}, "btInner"},
        {"inside the unturned box, beside the turned one", {100 + 2 * 68, 50 + 2 * 40}, "pMain"},
    };
    for (const auto& c : cases) {
        Control* hit = form->controlAt(c.point);
        ASSERT_NE(hit, nullptr) << c.what;
        EXPECT_EQ(hit->name, c.expected) << c.what;
    }
    // Turning back to zero must give the original rectangle again.
    inner->rotationAngle = 0;
    EXPECT_EQ(inner->absoluteRect(), (RectF{160, 110, 240, 170}));
}

TEST_F(TreeFixture, HitTestSkipsHiddenAndNonHitTestableButReachesTheirChildren) {
    // A control with hitTest off is passed over itself, but its children still take hits. The
    // panel's own area therefore falls through to the layout.
    panel->hitTest = false;
    EXPECT_EQ(form->controlAt({300, 200})->name, "layout");
    EXPECT_EQ(form->controlAt({170, 120}), inner);
    // A hidden control takes no hits. With the panel still not hit-testable, the point goes to the
    // layout.
    inner->visible = false;
    EXPECT_EQ(form->controlAt({170, 120})->name, "layout");
    // Without clipping on the panel, the part of the button beyond its edge can be hit again.
    panel->clipChildren = false;
    EXPECT_EQ(form->controlAt({100 + 2 * 230, 50 + 2 * 100}), outside);
}

TEST_F(TreeFixture, ZOrderDecidesWhichOverlappingControlIsHit) {
    // Added last, the cover sits above the inner button and takes the hit.
    auto* cover = panel->add<Rectangle>("rCover");
    cover->setBounds(0, 0, 200, 100);
    EXPECT_EQ(form->controlAt({170, 120}), cover);
    // Children later in the list are hit first, and sendToBack moves the cover to the front of the
    // list.
    cover->sendToBack();
    EXPECT_EQ(form->controlAt({170, 120}), inner);
    EXPECT_EQ(panel->children().front(), cover);
    cover->bringToFront();
    EXPECT_EQ(panel->children().back(), cover);
    // Three children now, in the order inner, outside, cover.
    EXPECT_EQ(cover->indexInParent(), 2);
}

TEST_F(TreeFixture, EffectiveEnabledAndVisibleFollowTheAncestors) {
    // Disabling an ancestor leaves the child's own flag set. Only the effective check walks up the
    // parents.
    panel->enabled = false;
    EXPECT_TRUE(inner->enabled);
    EXPECT_FALSE(inner->isEnabledEffective());
    panel->enabled = true;
    EXPECT_TRUE(inner->isEnabledEffective());
    layout->visible = false;
    EXPECT_FALSE(inner->isVisibleEffective());
    layout->visible = true;
    layout->opacity = 0.5f;
    panel->opacity = 0.5f;
    // Opacity multiplies down the chain: 0.5 * 0.5.
    EXPECT_FLOAT_EQ(inner->absoluteOpacity(), 0.25f);
}

TEST_F(TreeFixture, ReparentingMovesOwnershipAndGeometry) {
    Form other("TOtherF");
    auto* host = other.add<Rectangle>("rHost");
    host->setBounds(5, 5, 100, 100);
    // Moving the button under a control of another form changes the form it reports. It also takes
    // the button out of the old form's lookups.
    inner->setParent(host);
    EXPECT_EQ(inner->form(), &other);
    EXPECT_EQ(panel->findChild("btInner"), nullptr);
    EXPECT_EQ(other.findChild("btInner"), inner);
    // The local position (20,20) is kept and now adds to the host's (5,5).
    EXPECT_EQ(inner->localToAbsolute({0, 0}), (PointF{25, 25}));
    // A control cannot become its own descendant.
    panel->setParent(outside);
    EXPECT_EQ(panel->parent(), layout);
    inner->setParent(panel);  // back before `other` dies
}

// The form remembers name lookups; every change of the tree must show in the next lookup.
TEST_F(TreeFixture, NameLookupsFollowTheTree) {
    ASSERT_EQ(form->findChild("btInner"), inner);
    ASSERT_EQ(form->findChild("btOutside"), outside);
    // Renamed away, and another control renamed to the name.
    inner->name = "btMoved";
    EXPECT_EQ(form->findChild("btInner"), nullptr);
    EXPECT_EQ(form->findChild("btMoved"), inner);
    outside->name = "btMoved2";
    inner->name = "btInner";
    EXPECT_EQ(form->findChild("btInner"), inner);
    // A deleted control is not found (and not touched).
    delete outside;
    EXPECT_EQ(form->findChild("btMoved2"), nullptr);
    // Same names: the first in depth-first order, also after a new control and a new order.
    auto* late = layout->add<Button>("btInner");
    EXPECT_EQ(form->findChild("btInner"), inner);
    // Sent to the back, it comes before the panel and is met first.
    late->sendToBack();
    EXPECT_EQ(form->findChild("btInner"), late);
    late->bringToFront();
    EXPECT_EQ(form->findChild("btInner"), inner);
    late->sendToBack();
    ASSERT_EQ(form->findChild("btInner"), late);
    auto* early = form->add<Button>("btEarly");
    // The new form-level button is first of all. A child moved under it therefore comes before
    // everything in the layout.
    early->sendToBack();
    ASSERT_EQ(form->findChild("btEarly"), early);
    inner->setParent(early);
    EXPECT_EQ(form->findChild("btInner"), inner);
    inner->setParent(panel);
    // Back under the panel, the original is behind the layout's first child again.
    EXPECT_EQ(form->findChild("btInner"), late);
    // Moved to another form: found there only.
    Form other("TOtherF");
    late->setParent(&other);
    EXPECT_EQ(form->findChild("btInner"), inner);
    EXPECT_EQ(other.findChild("btInner"), late);
    // Both now live in the other form, and the one moved there first stays first among its
    // children.
    inner->setParent(&other);
    EXPECT_EQ(form->findChild("btInner"), nullptr);
    EXPECT_EQ(other.findChild("btInner"), late);
    inner->setParent(panel);
    // The button owned by the other form is deleted before that form goes out of scope. The
    // original is already back under the panel for the fixture.
    delete late;
    EXPECT_EQ(form->findChild("btInner"), inner);
}

TEST_F(TreeFixture, EmbedFormMovesEveryChildInOrder) {
    Form status("TStatusF");
    status.add<Rectangle>("rBackground");
    status.add<Label>("lStatus");
    // Children leave the source form in their order and are appended after the panel's two
    // buttons.
    Form::embedForm(panel, &status);
    EXPECT_EQ(status.childCount(), 0u);
    ASSERT_EQ(panel->childCount(), 4u);
    EXPECT_EQ(panel->child(2)->name, "rBackground");
    EXPECT_EQ(panel->child(3)->name, "lStatus");
    Form empty("TEmptyF");
    // Embedding an empty form adds nothing.
    Form::embedForm(panel, &empty);
    EXPECT_EQ(panel->childCount(), 4u);
}

TEST_F(TreeFixture, DeletingAControlDetachesItAndForgetsFocusAndHover) {
    // Hover comes from a mouse move over the button and focus from setFocus.
    form->mouseMove(0, 170, 120);
    inner->setFocus();
    EXPECT_EQ(form->hovered(), inner);
    EXPECT_EQ(form->focused(), inner);
    delete inner;
    EXPECT_EQ(panel->childCount(), 1u);
    // Deleting the control clears both its hover and focus entries in the form.
    EXPECT_EQ(form->hovered(), nullptr);
    EXPECT_EQ(form->focused(), nullptr);
    form->mouseMove(0, 300, 200);  // must not touch the deleted control
    EXPECT_EQ(form->hovered(), panel);
}

TEST_F(TreeFixture, ClickNeedsTheReleaseOverThePressedEnabledControl) {
    int clicks = 0;
    inner->onClick = [&](Control* sender) {
        EXPECT_EQ(sender, inner);
        ++clicks;
    };
    // A press and a release both over the enabled button give one click, even though the pointer
    // moved inside it.
    form->mouseDown(MouseButton::Left, 0, 170, 120);
    form->mouseUp(MouseButton::Left, 0, 175, 125);
    EXPECT_EQ(clicks, 1);
    form->mouseDown(MouseButton::Left, 0, 170, 120);
    form->mouseUp(MouseButton::Left, 0, 300, 200);  // released elsewhere
    EXPECT_EQ(clicks, 1);
    panel->enabled = false;
    // With the panel disabled, the button is effectively disabled, so the press finds no target
    // and returns nullptr.
    EXPECT_EQ(form->mouseDown(MouseButton::Left, 0, 170, 120), nullptr);
    form->mouseUp(MouseButton::Left, 0, 170, 120);
    EXPECT_EQ(clicks, 1);
}

TEST_F(TreeFixture, EventsCanBeDetachedAndReattached) {
    std::vector<std::string> log;
    auto enter = [&](Control* c) { log.push_back("enter " + c->name); };
    inner->onMouseEnter = enter;
    inner->onMouseLeave = [&](Control* c) { log.push_back("leave " + c->name); };
    form->mouseMove(0, 170, 120);
    form->mouseMove(0, 300, 200);
    // Handlers are plain values: one can be copied out, cleared and assigned back.
    auto saved = inner->onMouseEnter;
    inner->onMouseEnter = nullptr;
    form->mouseMove(0, 170, 120);
    form->mouseMove(0, 300, 200);
    inner->onMouseEnter = saved;
    form->mouseMove(0, 170, 120);
    // While the enter handler is cleared, only the leave is logged. The final move runs the
    // restored handler.
    EXPECT_EQ(log, (std::vector<std::string>{"enter btInner", "leave btInner", "leave btInner", "enter btInner"}));
    EXPECT_TRUE(inner->isMouseOver());
}

TEST_F(TreeFixture, HandlerExceptionsAreContained) {
    inner->onClick = [](Control*) { throw std::runtime_error("boom"); };
    // The handler's exception does not leave click().
    EXPECT_NO_THROW(inner->click());
}

TEST(ValueControls, ChangeEventsFireOnRealChangesOnlyAndCanBeDetached) {
    CheckBox cb("cbTest");
    int changes = 0;
    cb.onChange = [&](Control*) { ++changes; };
    cb.setChecked(true);
    // Setting the same state again is no change and fires nothing.
    cb.setChecked(true);
    EXPECT_EQ(changes, 1);
    auto handler = cb.onChange;
    cb.onChange = nullptr;  // silent assignment as the settings code does
    cb.setChecked(false);
    cb.onChange = handler;
    EXPECT_EQ(changes, 1);
    // A click toggles the state and fires the restored handler.
    cb.click();
    EXPECT_TRUE(cb.isChecked());
    EXPECT_EQ(changes, 2);
    cb.enabled = false;
    // A disabled check box ignores clicks.
    cb.click();
    EXPECT_TRUE(cb.isChecked());
}

TEST(ValueControls, ComboBoxIndexMinusOneIsNone) {
    ComboBox combo("cbTest");
    std::vector<int> seen;
    combo.onChange = [&](Control*) { seen.push_back(combo.itemIndex()); };
    combo.addItem("a", std::make_shared<std::string>("/styles/a.style"));
    combo.addItem("b");
    // Adding items selects nothing: the index stays at -1, and its text is empty.
    EXPECT_EQ(combo.itemIndex(), -1);
    EXPECT_EQ(combo.selectedText(), "");
    combo.setItemIndex(1);
    // An index beyond the items selects none and still reports a change to -1.
    combo.setItemIndex(7);  // outside: none
    combo.setItemIndex(0);
    EXPECT_EQ(seen, (std::vector<int>{1, -1, 0}));
    // The object is a std::any, and only the first item was given one.
    EXPECT_TRUE(combo.items[0].hasObject());
    EXPECT_EQ(*std::any_cast<std::shared_ptr<std::string>>(combo.items[0].object), "/styles/a.style");
    EXPECT_FALSE(combo.items[1].hasObject());
    // Clearing resets the index to -1 without a change event, so the log keeps three entries.
    combo.clear();
    EXPECT_EQ(combo.itemIndex(), -1);
    EXPECT_EQ(seen.size(), 3u);
}

TEST(ValueControls, RadioButtonsOfAGroupExcludeEachOther) {
    Form f("TRadioF");
    auto* p1 = f.add<Panel>("p1");
    auto* p2 = f.add<Panel>("p2");
    auto* a = p1->add<RadioButton>("rbA");
    auto* b = p2->add<RadioButton>("rbB");
    auto* c = p2->add<RadioButton>("rbC");
    // A group name links buttons under different parents.
    a->groupName = b->groupName = "shift";
    a->setChecked(true);
    b->setChecked(true);
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(b->isChecked());
    c->click();  // no group: only its siblings without a group
    EXPECT_TRUE(c->isChecked());
    // b keeps its check because it has a group name and c does not.
    EXPECT_TRUE(b->isChecked());
}

struct TrackCase {
    float min, max, frequency, set, expected;
};

TEST(ValueControls, TrackBarClampsAndSnaps) {
    // With min 50, max 150 and step 5, values snap to the nearest step and are held in range. 103
    // goes up to 105, 102 down to 100, and 10 and 400 go to the ends. A frequency of 0 turns
    // snapping off.
    const std::vector<TrackCase> cases = {
        {50, 150, 5, 103, 105}, {50, 150, 5, 102, 100}, {50, 150, 5, 10, 50},
        {50, 150, 5, 400, 150}, {0, 10, 0, 3.3f, 3.3f},
    };
    for (const auto& c : cases) {
        TrackBar tb;
        tb.setMax(c.max);
        tb.setMin(c.min);
        tb.setFrequency(c.frequency);
        tb.setValue(c.set);
        EXPECT_FLOAT_EQ(tb.value(), c.expected) << c.set;
    }
    TrackBar tb;
    tb.width = 100;
    tb.setMax(150);
    tb.setMin(50);
    tb.setFrequency(5);
    int tracking = 0;
    tb.onTracking = [&](Control*) { ++tracking; };
    // A user move of 50 on a 100-wide bar is half the range: 50 + 0.5 * 100 = 100. It is reported
    // through onTracking once.
    tb.userMoved(50);
    EXPECT_FLOAT_EQ(tb.value(), 100);
    EXPECT_EQ(tracking, 1);
}

TEST(ValueControls, EditRaisesTrackingPerKeystrokeAndChangeOnEnterOrExit) {
    Form f("TEditF");
    f.setClientSize(200, 100);
    auto* e = f.add<Edit>("eName");
    e->setBounds(0, 0, 100, 20);
    auto* other = f.add<Edit>("eOther");
    other->setBounds(0, 40, 100, 20);
    std::vector<std::string> log;
    e->onChangeTracking = [&](Control*) { log.push_back("track " + e->text); };
    e->onChange = [&](Control*) { log.push_back("change " + e->text); };
    e->onEnter = [&](Control*) { log.push_back("enter"); };
    e->onExit = [&](Control*) { log.push_back("exit"); };
    // Clicking into the edit focuses it and raises onEnter.
    f.mouseDown(MouseButton::Left, 0, 5, 5);
    e->userTyped("a");
    e->userTyped("ab");
    std::uint16_t key = Key::Return;
    char32_t ch = 0;
    // A pressed Return confirms the typed text and raises onChange.
    f.keyDown(key, ch, 0);
    e->userTyped("abc");
    e->userTyped("ab");  // typed back to the confirmed text: no change
    // Clicking the other edit moves focus and raises onExit. The text equals the last confirmed
    // one, so no change comes first.
    f.mouseDown(MouseButton::Left, 0, 5, 45);
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "track a", "track ab", "change ab", "track abc", "track ab",
                                             "exit"}));
    e->maxLength = 2;
    // Text longer than maxLength is refused, and the old text stays.
    e->userTyped("xyz");
    EXPECT_EQ(e->text, "ab");
}

TEST(ValueControls, KeyUpGoesToTheFocusedControlAndTheForm) {
    // Runs once with the form's key preview on and once with it off.
    for (bool preview : {true, false}) {
        Form f("TKeyF");
        f.setClientSize(200, 100);
        f.keyPreview = preview;
        auto* e = f.add<Edit>("eName");
        e->setBounds(0, 0, 100, 20);
        std::vector<std::string> log;
        f.onKeyUp = [&](Control*, std::uint16_t& key, char32_t&, ShiftState) { log.push_back("form " + std::to_string(key)); };
        e->onKeyUp = [&](Control*, std::uint16_t& key, char32_t&, ShiftState) { log.push_back("edit " + std::to_string(key)); };
        e->onChange = [&](Control*) { log.push_back("change"); };
        std::uint16_t key = Key::Up;
        char32_t ch = 0;
        f.keyUp(key, ch, 0);  // nothing focused: the form only
        e->setFocus();
        e->userTyped("x");
        key = Key::Return;
        f.keyUp(key, ch, 0);  // a released Enter confirms nothing
        // With preview the form sees the key before the focused edit; without it, after.
        const std::vector<std::string> expected =
            preview ? std::vector<std::string>{"form 38", "form 13", "edit 13"}
                    : std::vector<std::string>{"form 38", "edit 13", "form 13"};
        EXPECT_EQ(log, expected) << preview;
        // The form's preview can swallow the key.
        f.onKeyUp = [&](Control*, std::uint16_t& k, char32_t&, ShiftState) { k = 0; };
        log.clear();
        key = Key::Down;
        f.keyUp(key, ch, 0);
        // With preview, the cleared key never reaches the edit. Without it, the edit runs first
        // and only the form's own log entry is lost.
        EXPECT_EQ(log, preview ? std::vector<std::string>{} : std::vector<std::string>{"edit 40"}) << preview;
    }
}

TEST(Layout, AlignedChildrenFillTheClientAreaAfterEndUpdate) {
    Panel p("pHost");
    p.padding = {5, 5, 5, 5};
    auto* top = p.add<Rectangle>("rTop");
    top->align = Align::Top;
    top->height = 20;
    auto* left = p.add<Rectangle>("rLeft");
    left->align = Align::Left;
    left->width = 30;
    left->margins = {0, 0, 2, 0};
    auto* client = p.add<Rectangle>("rClient");
    client->align = Align::Client;
    // Aligned children are laid out only when the update ends.
    p.beginUpdate();
    p.setSize(200, 100);
    EXPECT_EQ(client->width, 0);  // nothing moves during the update
    p.endUpdate();
    // Padding 5 leaves 5..195 by 5..95. The top bar takes 20 of the height and the left bar 30 of
    // what remains, plus a right margin of 2. The client therefore starts at 5 + 30 + 2 = 37.
    EXPECT_EQ(top->boundsRect(), (RectF{5, 5, 195, 25}));
    EXPECT_EQ(left->boundsRect(), (RectF{5, 25, 35, 95}));
    EXPECT_EQ(client->boundsRect(), (RectF{37, 25, 195, 95}));
}

TEST(Layout, ResizeEventFiresOnSizeChangesOnly) {
    Rectangle r("rBar");
    int resizes = 0;
    r.onResize = [&](Control*) { ++resizes; };
    r.setBounds(0, 0, 10, 10);
    r.setPosition(5, 5);
    r.setSize(10, 10);
    r.setSize(20, 10);
    // Only the first setBounds and the change to 20 wide alter the size. A move or an equal size
    // fires nothing.
    EXPECT_EQ(resizes, 2);
}

TEST(Tabs, ContentOfTheActiveTabOnlyIsShownAndHit) {
    Form f("TTabF");
    f.setClientSize(400, 300);
    auto* tc = f.add<TabControl>("TabControl");
    tc->setBounds(0, 0, 400, 300);
    // Pages start below the 30-high header row.
    tc->tabHeight = 30;
    auto* t1 = tc->add<TabItem>("tiOne");
    auto* t2 = tc->add<TabItem>("tiTwo");
    for (auto* t : {t1, t2}) {
        t->autoSize = false;
        t->width = 100;
    }
    auto* b1 = t1->add<Button>("btOne");
    b1->setBounds(10, 10, 50, 20);
    auto* b2 = t2->add<Button>("btTwo");
    b2->setBounds(10, 10, 50, 20);
    std::vector<int> changes;
    tc->onChange = [&](Control*) { changes.push_back(tc->tabIndex()); };
    // Selecting the first tab reports index 0.
    tc->setTabIndex(0);
    EXPECT_EQ(f.controlAt({20, 45}), b1);
    EXPECT_TRUE(b1->isVisibleEffective());
    EXPECT_FALSE(b2->isVisibleEffective());
    // The hidden page's button keeps its geometry: 10 plus the 30-high header gives 40 down.
    EXPECT_EQ(b2->absoluteRect(), (RectF{10, 40, 60, 60}));
    // A click on the second header activates it.
    f.mouseDown(MouseButton::Left, 0, 150, 10);
    f.mouseUp(MouseButton::Left, 0, 150, 10);
    EXPECT_EQ(tc->activeTab(), t2);
    EXPECT_EQ(f.controlAt({20, 45}), b2);
    t1->visible = false;  // its header goes, the second moves left
    EXPECT_EQ(tc->headerRect(1), (RectF{0, 0, 100, 30}));
    delete t2;
    // Deleting the active tab leaves none active without a change event, so the log keeps its two
    // entries.
    EXPECT_EQ(tc->activeTab(), nullptr);
    EXPECT_EQ(changes, (std::vector<int>{0, 1}));
}

TEST(Grid, FilterHiddenRowsAndCellHits) {
    Grid g("sgList");
    g.setBounds(0, 0, 300, 200);
    g.setColCount(2);
    g.setRowCount(5);
    g.setColumnWidth(0, 200);
    g.setColumnWidth(1, 100);
    const char* names[] = {"Name", "Ramp Test", "Sweet Spot", "ramp easy", "Recovery"};
    // Column 0 gets the names, and row 0 holds the header.
    for (int r = 0; r < 5; ++r) g.setCellText(0, r, names[r]);
    // The pattern uses * wildcards and, without case sensitivity, matches rows 1 and 3.
    g.filter = {{0, "*ramp*", false}};
    g.applyFilter();
    EXPECT_FALSE(g.isRowHidden(0));  // the header stays
    EXPECT_FALSE(g.isRowHidden(1));
    EXPECT_TRUE(g.isRowHidden(2));
    EXPECT_FALSE(g.isRowHidden(3));
    EXPECT_TRUE(g.isRowHidden(4));
    EXPECT_EQ(g.visibleRowCount(), 3);
    int col = -1, row = -1;
    // x = 210 is past the 200-wide first column.
    ASSERT_TRUE(g.cellAt({210, 50}, col, row));  // third shown line is row 3
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 3);
    g.filter[0].caseSensitive = true;
    g.applyFilter();
    // Case-sensitive, "Ramp Test" no longer matches.
    EXPECT_TRUE(g.isRowHidden(1));
    g.removeFilter();
    g.hideRow(2);
    // Without the filter, only the explicitly hidden row 2 is gone, leaving 4 of 5.
    EXPECT_EQ(g.visibleRowCount(), 4);
    std::vector<std::pair<int, int>> clicks;
    g.onCellClick = [&](Grid*, int c, int r) { clicks.emplace_back(c, r); };
    g.clickAt({10, 50});  // rows 0, 1, then 3
    // The click is counted in shown lines, skipping the hidden row 2, and it selects the row it
    // lands on.
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{0, 3}}));
    EXPECT_EQ(g.selectedRow(), 3);
    // cell() takes the column first and throws past the two columns. cellText gives an empty
    // string for (9,9) instead.
    EXPECT_THROW(g.cell(2, 0), std::out_of_range);
    EXPECT_EQ(g.cellText(9, 9), "");
}

TEST(Grid, CellLayoutCallbackSeesStateAndRowNumbers) {
    Grid g("sgDevices");
    g.setColCount(1);
    g.setRowCount(3);
    g.selectRow(2);
    // The callback gets each cell's state bits. Row 0 is fixed, so it gets the gradient.
    g.onGetCellLayout = [](Grid*, int, int row, CellLayout& l, unsigned state) {
        if (state & CellFixed) {
            l.fill.kind = BrushKind::Gradient;
            l.fill.color = 0xFF343638;
            l.fill.color2 = 0xFF272727;
        } else {
            l.fill.color = row % 2 == 0 ? 0xFF343638 : 0xFF272727;
        }
        if (state & CellSelected) l.fontColor = 0xFFDF2D8E;
    };
    EXPECT_EQ(g.cellLayout(0, 0).fill.kind, BrushKind::Gradient);
    // Rows 1 and 2 alternate by parity, and the selected row 2 also gets the font colour.
    EXPECT_EQ(g.cellLayout(0, 1).fill.color, 0xFF272727u);
    EXPECT_EQ(g.cellLayout(0, 2).fill.color, 0xFF343638u);
    EXPECT_EQ(g.cellLayout(0, 2).fontColor, 0xFFDF2D8Eu);
}

TEST(RichText, RunsCarryColourBoldUnderlineAndLinks) {
    RichLabel l("lWizardInfo");
    l.textSettings.fontColor = 0xFF000000;
    l.text = "<font color=\"#FFFFFF\"><b>Info:</b> start (</font><u><a href=\"more\">more &amp; info</a></u>)";
    // The tags split the text into four runs: the bold "Info:", the plain " start (", the
    // underlined link and the closing ")".
    const auto runs = l.runs();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "Info:");
    EXPECT_TRUE(runs[0].bold);
    EXPECT_EQ(runs[0].color, 0xFFFFFFFFu);
    EXPECT_FALSE(runs[1].bold);
    // Entities are decoded in run text.
    EXPECT_EQ(runs[2].text, "more & info");
    EXPECT_TRUE(runs[2].underline);
    EXPECT_EQ(runs[2].link, "more");
    EXPECT_EQ(runs.back().text, ")");
    // After the font tag closes, the run falls back to the label's own font colour.
    EXPECT_EQ(runs.back().color, 0xFF000000u);
    // plainText joins the runs' text without markup.
    EXPECT_EQ(l.plainText(), "Info: start (more & info)");
}

}  // namespace
