/*
 * Maps control kinds to their form-file names and keeps the control tree: parent/child ownership,
 * z-order, name lookup, coordinate transforms, hit testing, alignment of children, style lookup,
 * event raising and painting. Each structural change (setParent, bringToFront, sendToBack,
 * destruction) tells the owning form, through forgetSubtree and dropNames, so its remembered
 * pointers and name lookups stay current. Geometry goes through localToParentMatrix, composed up
 * the parents for absolute positions and down the tree by paintRec. beginUpdate/endUpdate pairs
 * hold back realign and repaint until the outermost endUpdate.
 */
#include "ui/Control.h"
#include "ui/ExceptionHandler.h"

#include <algorithm>
#include <cctype>

#include "core/MyLog.h"
#include "ui/App.h"
#include "ui/ThreadWatch.h"

namespace ui {

// Optional hook that repaint calls, with the control, when it runs off the UI thread; repaint
// carries on after the call.
std::function<void(Control&)> offUiThreadWatch;

namespace {

struct KindEntry {
    Kind kind;
    const char* name;
};

// One table serves both directions; lookups scan it in order, so it must hold one entry per kind
// and one kind per name.
constexpr KindEntry kKinds[] = {
    {Kind::Control, "control"},         {Kind::Layout, "layout"},
    {Kind::Rectangle, "rectangle"},     {Kind::Panel, "panel"},
    {Kind::Ellipse, "ellipse"},         {Kind::Label, "label"},
    {Kind::RichLabel, "richLabel"},     {Kind::Memo, "memo"},
    {Kind::Edit, "edit"},               {Kind::TimeEdit, "timeEdit"},
    {Kind::DateEdit, "dateEdit"},       {Kind::DateTimePicker, "dateTimePicker"},
    {Kind::ComboBox, "comboBox"},       {Kind::ComboEdit, "comboEdit"},
    {Kind::CheckBox, "checkBox"},       {Kind::RadioButton, "radioButton"},
    {Kind::Button, "button"},           {Kind::CornerButton, "cornerButton"},
    {Kind::PackButton, "packButton"},   {Kind::Image, "image"},
    {Kind::ImageControl, "imageControl"}, {Kind::TrackBar, "trackBar"},
    {Kind::TabControl, "tabControl"},   {Kind::TabItem, "tabItem"},
    {Kind::ProgressRing, "progressRing"}, {Kind::ProgressBar, "progressBar"},
    {Kind::Line, "line"},               {Kind::Grid, "grid"},
    {Kind::PopupMenu, "popupMenu"},     {Kind::NativeView, "nativeView"},
    {Kind::Form, "form"},
};

}  // namespace

const char* kindName(Kind kind) {
    for (const auto& e : kKinds)
        if (e.kind == kind) return e.name;
    // A kind missing from the table falls back to the plain control name.
    return "control";
}

std::optional<Kind> kindFromName(std::string_view name) {
    // Comparison is exact and case-sensitive: "Label" finds nothing, "label" gives Kind::Label.
    for (const auto& e : kKinds)
        if (name == e.name) return e.kind;
    return std::nullopt;
}

Control::Control(std::string controlName, Kind kind) : name(std::move(controlName)), kind_(kind) {}

void Control::deleteChildren() {
    // Front to back; each removes itself from this list.
    while (!children_.empty()) delete children_.back();
}

Control::~Control() {
    // Children go first, while this control is still whole and still in its form.
    deleteChildren();
    if (parent_) {
        if (Form* f = form()) f->forgetSubtree(this);
        parent_->removeChild(this);
    }
}

void Control::removeChild(Control* c) {
    auto it = std::find(children_.begin(), children_.end(), c);
    if (it != children_.end()) children_.erase(it);
    c->parent_ = nullptr;
}

void Control::setParent(Control* newParent) {
    if (newParent == parent_) return;
    // Refuses to hang a control under itself or under one of its own descendants; the call then
    // changes nothing.
    if (newParent && (newParent == this || isAncestorOf(newParent))) return;  // would make a loop
    // Pointers of the old form into this subtree are dropped before it leaves, because form()
    // still reaches that form here.
    if (Form* f = form()) f->forgetSubtree(this);
    if (parent_) parent_->removeChild(this);
    parent_ = newParent;
    if (newParent) {
        // Appending puts the control last, which is the front of the z-order.
        newParent->children_.push_back(this);
        // A new control under the form can shadow a remembered name lookup, so the cache is
        // cleared.
        if (Form* f = newParent->form()) f->dropNames();
    }
    parentChanged();
    if (newParent) newParent->repaint();
}

int Control::indexInParent() const {
    if (!parent_) return -1;
    auto& v = parent_->children_;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void Control::bringToFront() {
    if (!parent_) return;
    auto& v = parent_->children_;
    auto it = std::find(v.begin(), v.end(), this);
    if (it == v.end()) return;
    v.erase(it);
    v.push_back(this);
    // The order of children decides which control findNamed finds first, so a reorder clears its
    // lookups.
    if (Form* f = form()) f->dropNames();
    repaint();
}

void Control::sendToBack() {
    if (!parent_) return;
    auto& v = parent_->children_;
    auto it = std::find(v.begin(), v.end(), this);
    if (it == v.end()) return;
    v.erase(it);
    v.insert(v.begin(), this);
    if (Form* f = form()) f->dropNames();
    repaint();
}

Control* Control::findChild(std::string_view childName) const {
    // A form answers from its remembered lookups; any other control searches its subtree each
    // time.
    if (kind_ == Kind::Form) return static_cast<const Form*>(this)->findNamed(childName);
    return searchChild(childName);
}

Control* Control::searchChild(std::string_view childName) const {
    // Pre-order: a child's name is tested before its own subtree, and an earlier sibling's whole
    // subtree before the next sibling.
    for (Control* c : children_) {
        if (c->name == childName) return c;
        if (Control* r = c->searchChild(childName)) return r;
    }
    return nullptr;
}

Control* Control::root() {
    Control* c = this;
    while (c->parent_) c = c->parent_;
    return c;
}

Form* Control::form() const {
    const Control* c = this;
    while (c->parent_) c = c->parent_;
    // A tree whose root is not a form has no form, so focus, repaint and name caching do nothing
    // for it.
    return c->kind_ == Kind::Form ? static_cast<Form*>(const_cast<Control*>(c)) : nullptr;
}

bool Control::isAncestorOf(const Control* other) const {
    // The walk starts at other's parent, so a control is never its own ancestor, and a null other
    // gives false.
    for (const Control* p = other ? other->parent_ : nullptr; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

bool Control::isVisibleEffective() const {
    if (!visible) return false;
    for (const Control* p = parent_; p; p = p->parent_)
        if (!p->visible || !p->contentShown()) return false;
    return true;
}

bool Control::isEnabledEffective() const {
    for (const Control* c = this; c; c = c->parent_)
        if (!c->enabled) return false;
    return true;
}

float Control::absoluteOpacity() const {
    float o = 1;
    // Opacities multiply down the tree: 0.5 on a parent and 0.8 on the child give 0.4.
    for (const Control* c = this; c; c = c->parent_) o *= c->opacity;
    return o;
}

void Control::setBounds(float newX, float newY, float newWidth, float newHeight) {
    x = newX;
    y = newY;
    // Only a real size change raises sizeChanged; a pure move just repaints.
    const bool sized = newWidth != width || newHeight != height;
    width = newWidth;
    height = newHeight;
    if (sized) sizeChanged();
    repaint();
}

void Control::setSize(float newWidth, float newHeight) { setBounds(x, y, newWidth, newHeight); }
void Control::setPosition(float newX, float newY) { setBounds(newX, newY, width, height); }

void Control::sizeChanged() {
    // Inside a beginUpdate/endUpdate pair the children are not realigned; the final endUpdate does
    // it once.
    if (!isUpdating()) realign();
    fire(onResize);
}

Matrix Control::localToParentMatrix() const {
    const PointF o = localOrigin();
    const SizeF s = scale();
    // Without rotation the matrix only scales and moves local (0, 0) to the origin in the parent.
    if (rotationAngle == 0) return {s.width, 0, 0, s.height, o.x, o.y};
    // The pivot of the turn is the scaled centre: width 100 with scale 2 gives cx = 100.
    const float cx = s.width * width / 2, cy = s.height * height / 2;
    return Matrix::rotation(rotationAngle, o.x + cx, o.y + cy) * Matrix{s.width, 0, 0, s.height, -cx, -cy};
}

Matrix Control::absoluteMatrix() const {
    Matrix m = localToParentMatrix();
    // Each parent's matrix is applied after the child's, up to and including the root's.
    for (const Control* p = parent_; p; p = p->parent_) m = p->localToParentMatrix() * m;
    return m;
}

SizeF Control::absoluteScale() const {
    SizeF s{1, 1};
    for (const Control* c = this; c; c = c->parent_) {
        s.width *= c->scale().width;
        s.height *= c->scale().height;
    }
    return s;
}

RectF Control::absoluteClipRect() const {
    RectF r = absoluteRect();
    for (const Control* p = parent_; p; p = p->parent_) {
        // Content hidden by an ancestor leaves an empty rectangle at the control's top-left
        // corner.
        if (!p->contentShown()) return {r.left, r.top, r.left, r.top};
        if (p->clipChildren) r = r.intersected(p->absoluteRect());
    }
    return r;
}

Control* Control::controlAt(PointF p) {
    if (!visible) return nullptr;
    // Tab headers are tested before the content, so a header wins over a tab's children at the
    // same point.
    if (kind_ == Kind::TabControl)
        if (Control* header = static_cast<TabControl*>(this)->tabHeaderAt(p)) return header;
    if (contentShown() && !(clipChildren && !localRect().contains(p))) {
        // Children are tried from last to first, so the front-most one takes the point.
        for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
            Control* c = *it;
            if (!c->visible) continue;
            const Matrix m = c->localToParentMatrix();
            // A child whose matrix cannot be inverted, such as one scaled to zero, cannot be hit.
            if (!m.invertible()) continue;
            if (Control* r = c->controlAt(m.inverted().map(p))) return r;
        }
    }
    if (hitTest && pointInObject(p)) return this;
    return nullptr;
}

void Control::beginUpdate() {
    ++updateCount_;
    for (Control* c : children_) c->beginUpdate();
}

void Control::endUpdate() {
    for (Control* c : children_) c->endUpdate();
    // Children finish first so they are aligned before this control realigns them; the count check
    // makes an unpaired endUpdate harmless.
    if (updateCount_ > 0 && --updateCount_ == 0) {
        realign();
        repaint();
    }
}

void Control::repaint() {
    // The watch hook only observes; the repaint below still goes ahead.
    if (offUiThreadWatch && !App::instance().isUiThread()) offUiThreadWatch(*this);
    if (isUpdating()) return;
    if (Form* f = form()) {
        // A form that is not shown, or a control outside any form, asks the backend for nothing.
        if (!f->isShown()) return;
        const App::Hooks& hooks = App::instance().hooks;
        // A per-control invalidation is preferred; the whole form is invalidated only when that
        // hook is unset.
        if (hooks.invalidateControl)
            hooks.invalidateControl(*f, *this);
        else if (hooks.invalidate)
            hooks.invalidate(*f);
    }
}

void Control::realign() {
    // Built as left, top, right, bottom, so width minus right padding is the right edge.
    RectF area{padding.left, padding.top, width - padding.right, height - padding.bottom};
    // First pass: edge-aligned children take slices off the area in child order. With height 100,
    // no padding and a Top child 20 high, area.top becomes 20.
    for (Control* c : children_) {
        if (c->align == Align::None || !c->visible) continue;
        const Margins& m = c->margins;
        const float aw = area.width(), ah = area.height();
        switch (c->align) {
            case Align::Top:
            case Align::MostTop:
                c->setBounds(area.left + m.left, area.top + m.top, aw - m.left - m.right, c->height);
                area.top += c->height + m.top + m.bottom;
                break;
            case Align::Bottom:
            case Align::MostBottom:
                c->setBounds(area.left + m.left, area.bottom - m.bottom - c->height, aw - m.left - m.right,
                             c->height);
                area.bottom -= c->height + m.top + m.bottom;
                break;
            case Align::Left:
                c->setBounds(area.left + m.left, area.top + m.top, c->width, ah - m.top - m.bottom);
                area.left += c->width + m.left + m.right;
                break;
            case Align::Right:
                c->setBounds(area.right - m.right - c->width, area.top + m.top, c->width, ah - m.top - m.bottom);
                area.right -= c->width + m.left + m.right;
                break;
            default:
                break;
        }
    }
    // Second pass: Client takes what remains, so in that example a Client child gets y 20 and
    // height 80; Contents ignores padding and the edge children and fills the whole control.
    for (Control* c : children_) {
        if (!c->visible) continue;
        const Margins& m = c->margins;
        switch (c->align) {
            case Align::Client:
                c->setBounds(area.left + m.left, area.top + m.top, area.width() - m.left - m.right,
                             area.height() - m.top - m.bottom);
                break;
            case Align::Contents:
                c->setBounds(m.left, m.top, width - m.left - m.right, height - m.top - m.bottom);
                break;
            case Align::Center:
                // Center only moves the child; its size and margins are left as they are.
                c->setPosition(area.left + (area.width() - c->width) / 2, area.top + (area.height() - c->height) / 2);
                break;
            case Align::HorzCenter:
                c->setBounds(area.left + (area.width() - c->width) / 2, area.top + m.top, c->width,
                             area.height() - m.top - m.bottom);
                break;
            case Align::VertCenter:
                c->setBounds(area.left + m.left, area.top + (area.height() - c->height) / 2,
                             area.width() - m.left - m.right, c->height);
                break;
            default:
                break;
        }
    }
}

std::string Control::defaultStyleName() const {
    std::string n = kindName(kind_);
    // Lower-cases the whole kind name: "cornerButton" becomes "cornerbuttonstyle".
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return n + "style";
}

void Control::setStyleLookup(const std::string& styleName) {
    styleLookup_ = styleName;
    applyStyleLookup();
    repaint();
}

void Control::applyStyleLookup() {
    const std::string n = styleLookup_.empty() ? defaultStyleName() : styleLookup_;
    auto book = StyleBook::current();
    const Style* s = book ? book->find(n) : nullptr;
    // The style is copied, so changes to the applied copy leave the book's entry untouched.
    if (s) appliedStyle_ = std::make_unique<Style>(*s);
    else appliedStyle_.reset();
    // Raised also when no style was found, with appliedStyle() then null.
    fire(onApplyStyleLookup);
}

StyleElement* Control::findStyleResource(const std::string& elementName) {
    return appliedStyle_ ? appliedStyle_->find(elementName) : nullptr;
}

bool Control::isFocused() const {
    Form* f = form();
    // A control outside a form is never focused, and setFocus does nothing for it.
    return f && f->focused() == this;
}

void Control::setFocus() {
    if (Form* f = form()) f->setFocused(this);
}

void Control::click() {
    if (isEnabledEffective()) fire(onClick);
}

namespace {
ExceptionHandler& exceptionHandler() {
    // Created on first use; an empty handler means none is set.
    static ExceptionHandler handler;
    return handler;
}
}  // namespace

void setExceptionHandler(ExceptionHandler handler) { exceptionHandler() = std::move(handler); }

bool hasExceptionHandler() { return static_cast<bool>(exceptionHandler()); }

void Control::fire(const NotifyEvent& event) {
    if (!event) return;
    try {
        event(this);
    } catch (const std::exception& e) {
        const ExceptionHandler& handler = exceptionHandler();
        if (!handler) {
            mlog::exception("Event of " + name, e);
            return;
        }
        try {
            handler(this, e);
        } catch (const std::exception& inner) {
            // When the handler throws too, both the original and the handler's exception are
            // logged.
            mlog::exception("Event of " + name, e);
            mlog::exception("Exception handler", inner);
        }
    }
}

// ---- Painting

namespace {

void paintRec(Control& c, Canvas& canvas, PaintVisitor* visitor) {
    // A refused enter skips the control, its subtree and leave.
    if (visitor && !visitor->enter(c, canvas)) return;
    if (!visitor || visitor->drawsOwn(c, canvas)) {
        c.paint(canvas);
        if (c.onPaint) {
            try {
                c.onPaint(&c, canvas, c.localRect());
            } catch (const std::exception& e) {
                mlog::exception("Paint of " + c.name, e);
            }
        }
    }
    // Raised even when drawsOwn refused the control's own drawing.
    if (visitor) visitor->ownDrawn(c, canvas);
    if (c.contentShown()) {
        // The outer save/restore keeps the clip to the children; the inner one gives each child a
        // fresh matrix so siblings do not add up.
        canvas.save();
        if (c.clipChildren) canvas.clipRect(c.localRect());
        for (Control* child : c.children()) {
            // Invisible children and their subtrees are skipped without reaching the visitor.
            if (!child->visible) continue;
            canvas.save();
            canvas.matrix = canvas.matrix * child->localToParentMatrix();
            paintRec(*child, canvas, visitor);
            canvas.restore();
        }
        canvas.restore();
    }
    if (visitor) visitor->leave(c, canvas);
}

}  // namespace

void paintTree(Control& control, Canvas& canvas) {
    // The root's own matrix is not applied: its local coordinates map straight through the canvas
    // matrix.
    if (!control.visible) return;
    paintRec(control, canvas, nullptr);
}

void paintTree(Control& control, Canvas& canvas, PaintVisitor& visitor) {
    if (!control.visible) return;
    paintRec(control, canvas, &visitor);
}

// The plain control draws nothing itself; only its onPaint handler and children appear.
void Control::paint(Canvas&) {}

}  // namespace ui
