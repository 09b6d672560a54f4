/*
 * Implements Form, the top-level Control. It registers with App on construction and leaves on
 * destruction, reports window changes through App hooks, and routes raw mouse, key, wheel and
 * gesture input to its descendants. Routing keeps three pointers (focused, hovered and captured),
 * which forgetSubtree clears when a subtree goes away. User handlers run inside guarded, which
 * logs exceptions instead of letting them out. After each handler the code checks those pointers
 * again, because a handler may have changed them. findNamed caches name lookups in a map guarded
 * by a mutex.
 */
#include "core/MyLog.h"
#include "ui/App.h"
#include "ui/Control.h"

namespace ui {

Form::Form(std::string formName) : Control(std::move(formName), Kind::Form) {
    clipChildren = true;
    App::instance().addForm(this);
}

Form::~Form() {
    // onDestroy fires while the children still exist. The loop ends only because deleting a child
    // takes it out of children_; the last-added child goes first.
    fire(onDestroy);
    while (!children_.empty()) delete children_.back();
    App::instance().removeForm(this);
}

void Form::setClientSize(float w, float h) {
    setSize(w, h);
    if (auto& hook = App::instance().hooks.formChanged) hook(*this);
}

void Form::setWindowState(WindowState state) {
    windowState = state;
    if (auto& hook = App::instance().hooks.formChanged) hook(*this);
}

// moveForm runs before the resize; setClientSize then raises formChanged.
void Form::setWindowBounds(float newLeft, float newTop, float w, float h) {
    left = newLeft;
    top = newTop;
    if (auto& hook = App::instance().hooks.moveForm) hook(*this);
    setClientSize(w, h);
}

void Form::setCaption(std::string text) {
    caption = std::move(text);
    if (auto& hook = App::instance().hooks.formChanged) hook(*this);
}

void Form::show() {
    // Showing a form already shown does not call showForm again, but onShow fires on every call.
    if (!shown_) {
        shown_ = true;
        visible = true;
        if (auto& hook = App::instance().hooks.showForm) hook(*this);
    }
    fire(onShow);
}

void Form::hide() {
    // Hiding a hidden form does nothing and fires no onHide.
    if (!shown_) return;
    shown_ = false;
    if (auto& hook = App::instance().hooks.hideForm) hook(*this);
    fire(onHide);
}

void Form::close() {
    // onCloseQuery can veto by clearing canClose. If it throws, the error is logged and canClose
    // keeps whatever value it had, so the close may go on. onClose can then change the action,
    // which defaults to Hide.
    bool canClose = true;
    if (onCloseQuery) {
        try {
            onCloseQuery(this, canClose);
        } catch (const std::exception& e) {
            mlog::exception("Close query of " + name, e);
        }
    }
    if (!canClose) return;
    CloseAction action = CloseAction::Hide;
    if (onClose) {
        try {
            onClose(this, action);
        } catch (const std::exception& e) {
            mlog::exception("Close of " + name, e);
        }
    }
    switch (action) {
        case CloseAction::None: break;
        case CloseAction::Minimize:
            windowState = WindowState::Minimized;
            if (auto& hook = App::instance().hooks.formChanged) hook(*this);
            break;
        case CloseAction::Hide:
        // Free does the same as Hide here.
        case CloseAction::Free:  // the owner frees the form; here it only goes away
            hide();
            break;
    }
}

void Form::activate() { fire(onActivate); }
void Form::deactivate() { fire(onDeactivate); }

void Form::setFocused(Control* control) {
    if (control == focused_) return;
    Control* old = focused_;
    focused_ = control;
    if (old) {
        // The old Edit or ComboEdit commits before its onExit fires.
        if (old->kind() == Kind::Edit) static_cast<Edit*>(old)->commit();
        else if (old->kind() == Kind::ComboEdit) static_cast<ComboEdit*>(old)->commit();
        old->fire(old->onExit);
    }
    // If onExit moved the focus elsewhere, focused_ no longer equals control and onEnter is
    // skipped; setHovered checks the same way.
    if (control && focused_ == control) control->fire(control->onEnter);
}

void Form::setHovered(Control* c) {
    if (c == hovered_) return;
    Control* old = hovered_;
    hovered_ = c;
    if (old) {
        old->mouseOver_ = false;
        old->fire(old->onMouseLeave);
    }
    if (c && hovered_ == c) {
        c->mouseOver_ = true;
        c->fire(c->onMouseEnter);
    }
}

Control* Form::findNamed(std::string_view name) const {
    {
        std::lock_guard lock(namesMutex_);
        // The lock covers only the cache. Two threads that miss at the same time may both search
        // and store the same result.
        const auto it = names_.find(name);
        // A control renamed since is looked up again.
        if (it != names_.end() && it->second->name == name) return it->second;
    }
    Control* found = searchChild(name);
    if (found) {
        std::lock_guard lock(namesMutex_);
        names_.insert_or_assign(std::string(name), found);
    }
    return found;
}

void Form::dropNames() const {
    std::lock_guard lock(namesMutex_);
    names_.clear();
}

void Form::forgetSubtree(const Control* control) {
    // The whole name cache is dropped, not just the subtree's names. Clearing the three pointers
    // stops later input from reaching the removed controls.
    dropNames();
    auto hit = [&](Control* p) { return p && (p == control || control->isAncestorOf(p)); };
    if (hit(focused_)) focused_ = nullptr;
    if (hit(hovered_)) {
        hovered_->mouseOver_ = false;
        hovered_ = nullptr;
    }
    if (hit(captured_)) {
        captured_->pressed_ = false;
        captured_ = nullptr;
    }
}

namespace {

// Logs any std::exception with the given text, so one failing handler does not stop input
// dispatch.
template <class Fn>
void guarded(const std::string& what, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        mlog::exception(what, e);
    }
}

}  // namespace

Control* Form::mouseDown(MouseButton button, ShiftState shift, float cx, float cy) {
    Control* target = controlAt({cx, cy});
    // A disabled target gets no capture, no focus change and no events.
    if (!target || !target->isEnabledEffective()) return nullptr;
    captured_ = target;
    capturedButton_ = button;
    target->pressed_ = true;
    Control* focusTarget = target;
    while (focusTarget && !focusTarget->canFocus) focusTarget = focusTarget->parent();
    if (focusTarget) setFocused(focusTarget);
    // setFocused can run onExit and onEnter handlers, which may move or clear the capture; if so,
    // the press stops here.
    if (captured_ != target) return target;  // a handler moved things away
    const PointF p = target->absoluteToLocal({cx, cy});
    if (target->onMouseDown)
        guarded("Mouse down of " + target->name, [&] { target->onMouseDown(target, button, shift, p.x, p.y); });
    // Only a left press starts a Grid drag. A TrackBar jumps to the press position along its own
    // axis.
    if (captured_ == target && target->kind() == Kind::Grid && button == MouseButton::Left)
        static_cast<Grid*>(target)->dragStart(p);
    if (captured_ == target && target->kind() == Kind::TrackBar) {
        auto* tb = static_cast<TrackBar*>(target);
        tb->userMoved(tb->orientation == Orientation::Horizontal ? p.x : p.y);
    }
    return target;
}

Control* Form::mouseMove(ShiftState shift, float cx, float cy) {
    // While a control is captured, every move goes to it, even outside its bounds, and the hover
    // does not change.
    if (Control* c = captured_) {
        const PointF p = c->absoluteToLocal({cx, cy});
        if (c->onMouseMove) guarded("Mouse move of " + c->name, [&] { c->onMouseMove(c, shift, p.x, p.y); });
        if (captured_ == c && c->kind() == Kind::Grid) static_cast<Grid*>(c)->dragMove(p);
        if (captured_ == c && c->kind() == Kind::TrackBar) {
            auto* tb = static_cast<TrackBar*>(c);
            tb->userMoved(tb->orientation == Orientation::Horizontal ? p.x : p.y);
        }
        return c;
    }
    Control* target = controlAt({cx, cy});
    setHovered(target);
    // A disabled control still becomes hovered but receives no move.
    if (!target || hovered_ != target || !target->isEnabledEffective()) return target;
    const PointF p = target->absoluteToLocal({cx, cy});
    if (target->onMouseMove) guarded("Mouse move of " + target->name, [&] { target->onMouseMove(target, shift, p.x, p.y); });
    return target;
}

Control* Form::mouseUp(MouseButton button, ShiftState shift, float cx, float cy) {
    Control* target = captured_;
    // The capture is released before any handler runs.
    captured_ = nullptr;
    if (!target) {
        target = controlAt({cx, cy});
        if (!target || !target->isEnabledEffective()) return nullptr;
        const PointF p = target->absoluteToLocal({cx, cy});
        if (target->onMouseUp) guarded("Mouse up of " + target->name, [&] { target->onMouseUp(target, button, shift, p.x, p.y); });
        return target;
    }
    target->pressed_ = false;
    const PointF p = target->absoluteToLocal({cx, cy});
    if (target->onMouseUp) guarded("Mouse up of " + target->name, [&] { target->onMouseUp(target, button, shift, p.x, p.y); });
    // A dropped row is no click.
    if (target->kind() == Kind::Grid && static_cast<Grid*>(target)->dragEnd(p)) return target;
    // A click needs the release over the pressed control (or inside it).
    Control* over = controlAt({cx, cy});
    // A click needs the left button, a release over the pressed control or one of its descendants,
    // and the control still enabled. Pressing a button, dragging off it and releasing raises
    // onMouseUp but no click.
    if (button == MouseButton::Left && over && (over == target || target->isAncestorOf(over)) &&
        target->isEnabledEffective()) {
        if (target->kind() == Kind::Grid) static_cast<Grid*>(target)->clickAt(target->absoluteToLocal({cx, cy}));
        target->click();
    }
    return target;
}

Control* Form::mouseDblClick(MouseButton button, ShiftState shift, float cx, float cy) {
    Control* target = controlAt({cx, cy});
    if (!target || !target->isEnabledEffective()) return nullptr;
    // A Grid gets dblClickAt before onDblClick fires.
    if (target->kind() == Kind::Grid) static_cast<Grid*>(target)->dblClickAt(target->absoluteToLocal({cx, cy}));
    target->fire(target->onDblClick);
    return target;
}

bool Form::mouseWheel(ShiftState shift, int delta, float cx, float cy) {
    Control* target = controlAt({cx, cy});
    if (!target) target = this;
    bool handled = false;
    // The wheel bubbles from the control under the cursor (or the form itself) up through its
    // parents until a handler sets handled. Disabled controls and those without a handler are
    // skipped.
    for (Control* c = target; c && !handled; c = c->parent()) {
        if (!c->onMouseWheel || !c->isEnabledEffective()) continue;
        guarded("Mouse wheel of " + c->name, [&] { c->onMouseWheel(c, shift, delta, handled); });
    }
    return handled;
}

void Form::mouseLeave() { setHovered(nullptr); }

void Form::keyDown(std::uint16_t& key, char32_t& keyChar, ShiftState shift) {
    auto formKey = [&] {
        if (onKeyDown) guarded("Key down of " + name, [&] { onKeyDown(this, key, keyChar, shift); });
    };
    // With keyPreview the form's handler runs first; clearing both key and keyChar keeps the key
    // from the focused control.
    if (keyPreview) formKey();
    // Zero key and zero keyChar mean that some handler has consumed the key.
    if (key == 0 && keyChar == 0) return;
    Control* f = focused_;
    if (f && f != this && f->isEnabledEffective()) {
        if (f->onKeyDown) guarded("Key down of " + f->name, [&] { f->onKeyDown(f, key, keyChar, shift); });
        // Return commits an Edit or ComboEdit only if its own handler left the key and the focus
        // as they were.
        if (key == Key::Return && focused_ == f) {
            if (f->kind() == Kind::Edit) static_cast<Edit*>(f)->commit();
            else if (f->kind() == Kind::ComboEdit) static_cast<ComboEdit*>(f)->commit();
        }
    }
    // Without keyPreview the form gets the key last, and only if the control did not consume it.
    if (!keyPreview && (key != 0 || keyChar != 0)) formKey();
}

void Form::keyUp(std::uint16_t& key, char32_t& keyChar, ShiftState shift) {
    auto formKey = [&] {
        if (onKeyUp) guarded("Key up of " + name, [&] { onKeyUp(this, key, keyChar, shift); });
    };
    if (keyPreview) formKey();
    if (key == 0 && keyChar == 0) return;
    Control* f = focused_;
    if (f && f != this && f->isEnabledEffective() && f->onKeyUp)
        guarded("Key up of " + f->name, [&] { f->onKeyUp(f, key, keyChar, shift); });
    if (!keyPreview && (key != 0 || keyChar != 0)) formKey();
}

// Bubbles up the parents in the same way as the wheel.
bool Form::gesture(const GestureInfo& info) {
    Control* target = controlAt(info.location);
    if (!target) target = this;
    bool handled = false;
    for (Control* c = target; c && !handled; c = c->parent()) {
        if (!c->onGesture || !c->isEnabledEffective()) continue;
        guarded("Gesture of " + c->name, [&] { c->onGesture(c, info, handled); });
    }
    return handled;
}

void Form::embedForm(Control* parent, Form* other) {
    // Nothing is moved when either form is null, when both are the same, or when parent lies
    // inside other, since that would create a cycle.
    if (!parent || !other || parent == other || other->isAncestorOf(parent)) return;
    while (!other->children().empty()) {
        Control* c = other->children().front();
        c->setParent(parent);
        // If setParent does not move the child, the first child never changes and the loop would
        // not end.
        if (c->parent() != parent) break;  // refused; avoid looping
    }
}

void Form::paint(Canvas& canvas) {
    // Only the background is painted, at the form's opacity; a None fill paints nothing.
    if (fill.kind == BrushKind::None) return;
    canvas.fill = fill;
    canvas.fillRect(localRect(), 0, 0, kAllCorners, opacity);
}

}  // namespace ui
