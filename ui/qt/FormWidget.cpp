/*
 * Hosts a model Form in a top-level Qt widget. Qt input events become form calls, painting goes to
 * the paint tree through a tracker, and editing controls and native views get real Qt widgets laid
 * over their place. Changes reach the screen along one path: invalidated, applyFormState, the
 * input handlers and resizes call scheduleSync, which queues one runFrame. runFrame lets the
 * tracker walk the form, turns what changed into update() areas, and then places, masks or hides
 * the overlay widgets; paintEvent paints those areas. These steps share stale_, syncPending_,
 * inFrame_, asked_, tracker_ and overlays_, and form_ is null once detached.
 */
#include "ui/qt/FormWidget.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGestureEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QPanGesture>
#include <QPinchGesture>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "core/MyLog.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtCanvas.h"
#include "ui/qt/QtWidgetsInternal.h"

namespace ui::qt {

namespace {

// Modifier keys and held mouse buttons are packed into one ShiftState; key events pass no buttons.
ShiftState shiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton) {
    ShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ShiftKey;
    if (m & Qt::AltModifier) s |= AltKey;
    if (m & Qt::ControlModifier) s |= CtrlKey;
    if (b & Qt::LeftButton) s |= LeftButton;
    if (b & Qt::RightButton) s |= RightButton;
    if (b & Qt::MiddleButton) s |= MiddleButton;
    return s;
}

// Only right and middle are told apart; any other button, extra side buttons included, reports as
// left.
MouseButton buttonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::RightButton:
            return MouseButton::Right;
        case Qt::MiddleButton:
            return MouseButton::Middle;
        default:
            return MouseButton::Left;
    }
}

// Cursors without a Qt counterpart listed here show as the arrow.
Qt::CursorShape cursorShape(Cursor c) {
    switch (c) {
        case Cursor::Hand:
            return Qt::PointingHandCursor;
        case Cursor::Wait:
            return Qt::WaitCursor;
        case Cursor::IBeam:
            return Qt::IBeamCursor;
        case Cursor::SizeWE:
            return Qt::SizeHorCursor;
        case Cursor::SizeNS:
            return Qt::SizeVerCursor;
        case Cursor::Cross:
            return Qt::CrossCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// Day 0 of TDateTime: the whole part counts days from this date, and the fraction is the time of
// day.
const QDate kEpoch(1899, 12, 30);

QTime timeOf(TDateTime t) {
    // The fraction is rounded to whole milliseconds and then clamped, because a value just under
    // the next day rounds to 86400000. Example: 0.25 gives 21600000 ms, which is 06:00.
    double frac = std::fabs(t - std::floor(t));
    int ms = static_cast<int>(std::lround(frac * 86400000.0));
    if (ms >= 86400000) ms = 86400000 - 1;
    return QTime(0, 0).addMSecs(ms);
}

TDateTime fractionOf(const QTime& t) { return t.msecsSinceStartOfDay() / 86400000.0; }

QDateTime dateTimeOf(TDateTime d) {
    const double day = std::floor(d);
    // Using floor keeps times before the epoch on the right day. Example: -0.75 gives the day
    // before the epoch at 06:00, and dateValueOf turns that back into -1 + 0.25 = -0.75.
    return QDateTime(kEpoch.addDays(static_cast<qint64>(day)), timeOf(d));
}

TDateTime dateValueOf(const QDateTime& dt) {
    return static_cast<double>(kEpoch.daysTo(dt.date())) + fractionOf(dt.time());
}

// Qt display format from the model's format ("YYYY-MM-DD hh:mm:ss").
QString qtFormat(const std::string& f) {
    QString s = QString::fromStdString(f);
    // Only these three tokens are rewritten, with nn read as minutes: "YYYY-MM-DD hh:nn:ss"
    // becomes "yyyy-MM-dd hh:mm:ss".
    s.replace("YYYY", "yyyy").replace("DD", "dd").replace("nn", "mm");
    return s;
}

QString styleSheetFor(const TextSettings& ts, Color fontColor) {
    // Background, border and padding are fixed; only the font colour varies.
    return QString(
               "background:#1E1E1E; color:%1; border:1px solid #555555; border-radius:3px; padding:0 4px;")
        .arg(toQColor(fontColor).name());
}

template <class W>
W* overlayOf(Control& c) {
    // Null when the control has no peer, when its widget is gone, or when the widget is of another
    // type.
    auto* peer = static_cast<WidgetPeer*>(c.peer.get());
    return peer ? qobject_cast<W*>(peer->widget.data()) : nullptr;
}

// Focus and keys of an edit's widget reach the model: entering the field raises its onEnter
// (which may change its text), a key press its onKeyDown (a cleared key is not typed), a
// release its onKeyUp.
class EditFocusFilter : public QObject {
public:
    // The filter is parented to the line edit, so it is destroyed with it; edit_ must outlive the
    // widget.
    EditFocusFilter(Edit& edit, QLineEdit* widget) : QObject(widget), edit_(edit), widget_(widget) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) {
            // The model's onEnter may rewrite the text, so the field is reloaded from the model
            // once focus arrives.
            edit_.setFocus();
            const QString t = QString::fromStdString(edit_.text);
            if (widget_->text() != t) widget_->setText(t);
        } else if (e->type() == QEvent::KeyPress && edit_.onKeyDown) {
            const auto* ke = static_cast<const QKeyEvent*>(e);
            std::uint16_t key = static_cast<std::uint16_t>(ke->key() & 0xFFFF);
            const QString typed = ke->text();
            char32_t keyChar = typed.isEmpty() ? 0 : typed.toUcs4().value(0);
            // typesSomething is taken before the handler runs, so a press that carried nothing to
            // begin with is never swallowed by the check after it.
            const bool typesSomething = key != 0 || keyChar != 0;
            try {
                edit_.onKeyDown(&edit_, key, keyChar, shiftOf(ke->modifiers()));
            } catch (const std::exception& ex) {
                mlog::exception("Key down of " + edit_.name, ex);
            }
            // A handler that cleared the key keeps it out of the field.
            if (typesSomething && key == 0 && keyChar == 0) return true;
        } else if (e->type() == QEvent::KeyRelease && edit_.onKeyUp) {
            const auto* ke = static_cast<const QKeyEvent*>(e);
            std::uint16_t key = static_cast<std::uint16_t>(ke->key() & 0xFFFF);
            const QString typed = ke->text();
            char32_t keyChar = typed.isEmpty() ? 0 : typed.toUcs4().value(0);
            try {
                edit_.onKeyUp(&edit_, key, keyChar, shiftOf(ke->modifiers()));
            } catch (const std::exception& ex) {
                mlog::exception("Key up of " + edit_.name, ex);
            }
        }
        // Events not swallowed go on to the line edit as usual.
        return QObject::eventFilter(watched, e);
    }

private:
    Edit& edit_;
    QLineEdit* widget_;
};

void setPeer(Control& c, QWidget* w) {
    // The control holds the peer through a shared_ptr<void>. Its deleter frees the record and
    // schedules the widget's deletion with deleteLater. The QPointer reads null when Qt has
    // already destroyed the widget, and the deleter then skips it.
    c.peer = std::shared_ptr<void>(new WidgetPeer{QPointer<QWidget>(w)}, [](void* p) {
        auto* peer = static_cast<WidgetPeer*>(p);
        if (peer->widget) peer->widget->deleteLater();
        delete peer;
    });
}

QWidget* createOverlay(Control& c, QWidget* parent) {
    // Each connection uses the widget as its context, so it ends when the widget is destroyed; the
    // lambdas keep references to the control. Only plain edits get the focus and key filter. Kinds
    // not listed get no widget, and wantsOverlay names the same kinds that runFrame asks this for.
    switch (c.kind()) {
        case Kind::Edit: {
            auto& edit = static_cast<Edit&>(c);
            auto* w = new QLineEdit(parent);
            w->setText(QString::fromStdString(edit.text));
            QObject::connect(w, &QLineEdit::textEdited, w,
                             [&edit](const QString& t) { edit.userTyped(t.toStdString()); });
            QObject::connect(w, &QLineEdit::editingFinished, w, [&edit] { edit.commit(); });
            w->installEventFilter(new EditFocusFilter(edit, w));
            return w;
        }
        case Kind::ComboEdit: {
            auto& combo = static_cast<ComboEdit&>(c);
            auto* w = new QLineEdit(parent);
            w->setText(QString::fromStdString(combo.text));
            QObject::connect(w, &QLineEdit::textEdited, w,
                             [&combo](const QString& t) { combo.userTyped(t.toStdString()); });
            QObject::connect(w, &QLineEdit::editingFinished, w, [&combo] { combo.commit(); });
            return w;
        }
        case Kind::TimeEdit: {
            auto& te = static_cast<TimeEdit&>(c);
            auto* w = new QTimeEdit(parent);
            w->setDisplayFormat(qtFormat(te.format));
            w->setTime(timeOf(te.time()));
            QObject::connect(w, &QTimeEdit::timeChanged, w,
                             [&te](const QTime& t) { te.setTime(fractionOf(t)); });
            return w;
        }
        case Kind::DateEdit:
        case Kind::DateTimePicker: {
            auto& de = static_cast<DateEdit&>(c);
            auto* w = new QDateTimeEdit(parent);
            // Date edits and date-time pickers share one widget type, with a calendar popup.
            w->setCalendarPopup(true);
            w->setDisplayFormat(qtFormat(de.format));
            w->setDateTime(dateTimeOf(de.date()));
            QObject::connect(w, &QDateTimeEdit::dateTimeChanged, w,
                             [&de](const QDateTime& dt) { de.setDate(dateValueOf(dt)); });
            return w;
        }
        case Kind::NativeView:
            return createNativeView(static_cast<NativeView&>(c), parent);
        default:
            return nullptr;
    }
}

bool wantsOverlay(Kind k) {
    return k == Kind::Edit || k == Kind::ComboEdit || k == Kind::TimeEdit || k == Kind::DateEdit ||
           k == Kind::DateTimePicker || k == Kind::NativeView;
}

// Sets a widget property only when it changes (style sheets and fonts are costly to apply).
void setStyleSheetIfChanged(QWidget* w, const QString& sheet) {
    if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
}

void setFontIfChanged(QWidget* w, const QFont& font) {
    if (w->font() != font) w->setFont(font);
}

// Model -> widget for values the user is not editing right now.
void refreshOverlay(Control& c, QWidget* w) {
    // Text is not pushed into a focused field, so the user's typing is not overwritten. setText
    // does not emit textEdited, so no echo reaches userTyped. Each property is compared before it
    // is set, so unchanged values cause no widget work.
    switch (c.kind()) {
        case Kind::Edit: {
            auto& edit = static_cast<Edit&>(c);
            auto* le = static_cast<QLineEdit*>(w);
            const QString t = QString::fromStdString(edit.text);
            if (!le->hasFocus() && le->text() != t) le->setText(t);
            if (le->isReadOnly() != edit.readOnly) le->setReadOnly(edit.readOnly);
            const auto echo = edit.password ? QLineEdit::Password : QLineEdit::Normal;
            if (le->echoMode() != echo) le->setEchoMode(echo);
            const QString prompt = QString::fromStdString(edit.textPrompt);
            if (le->placeholderText() != prompt) le->setPlaceholderText(prompt);
            // A maxLength of 0 or less leaves the widget's limit as it is.
            if (edit.maxLength > 0 && le->maxLength() != edit.maxLength) le->setMaxLength(edit.maxLength);
            const auto hints = edit.keyboardType == KeyboardType::NumberPad ? Qt::ImhDigitsOnly : Qt::ImhNone;
            if (le->inputMethodHints() != hints) le->setInputMethodHints(hints);
            setFontIfChanged(le, toQFont(edit.effectiveFont()));
            setStyleSheetIfChanged(le, styleSheetFor(edit.textSettings, edit.effectiveFontColor()));
            break;
        }
        case Kind::ComboEdit: {
            auto& combo = static_cast<ComboEdit&>(c);
            auto* le = static_cast<QLineEdit*>(w);
            const QString t = QString::fromStdString(combo.text);
            if (!le->hasFocus() && le->text() != t) le->setText(t);
            // A colour left to a style without one shows light on the dark default look.
            const Color color = styledFontColor(combo, combo.textSettings, combo.styledSettings);
            // The colour counts as the control's own when it equals textSettings.fontColor. An own
            // black is shown white, because the style sheet background is dark.
            const bool fromStyle = color != combo.textSettings.fontColor;
            setStyleSheetIfChanged(
                le, styleSheetFor(combo.textSettings, !fromStyle && color == kBlack ? kWhite : color));
            break;
        }
        case Kind::TimeEdit: {
            auto& te = static_cast<TimeEdit&>(c);
            auto* tw = static_cast<QTimeEdit*>(w);
            const QTime t = timeOf(te.time());
            if (!tw->hasFocus() && tw->time() != t) {
                // Blocking signals keeps setTime from firing timeChanged back into te.setTime.
                QSignalBlocker block(tw);
                tw->setTime(t);
            }
            break;
        }
        case Kind::DateEdit:
        case Kind::DateTimePicker: {
            auto& de = static_cast<DateEdit&>(c);
            auto* dw = static_cast<QDateTimeEdit*>(w);
            const QDateTime dt = dateTimeOf(de.date());
            if (!dw->hasFocus() && dw->dateTime() != dt) {
                QSignalBlocker block(dw);
                dw->setDateTime(dt);
            }
            break;
        }
        default:
            break;
    }
    // Enabled state is synced for every kind, native views included.
    const bool enabled = c.isEnabledEffective();
    if (w->isEnabled() != enabled) w->setEnabled(enabled);
}

QRect outerRect(const RectF& r) {
    // Covers every pixel the float rect touches. Example: (1.2,1.5)-(3.7,4.1) gives x 1, y 1,
    // width 4-1 = 3, height 5-1 = 4.
    const int left = static_cast<int>(std::floor(r.left)), top = static_cast<int>(std::floor(r.top));
    return QRect(left, top, static_cast<int>(std::ceil(r.right)) - left, static_cast<int>(std::ceil(r.bottom)) - top);
}

QRect roundedRect(const RectF& r) {
    // Rounds origin and size separately, so a widget keeps its size instead of growing as it would
    // with outerRect. Example: (1.2,1.5) with size 2.5×2.6 gives (1,2) with size 3×3.
    return QRect(static_cast<int>(std::lround(r.left)), static_cast<int>(std::lround(r.top)),
                 static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height())));
}

}  // namespace

FormWidget::FormWidget(Form& form) : QWidget(nullptr), form_(&form) {
    // paintArea paints the whole area, so Qt need not clear it first. Mouse tracking delivers
    // moves without a pressed button, StrongFocus lets keys arrive, and the grabbed gestures reach
    // event().
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    grabGesture(Qt::PanGesture);
    grabGesture(Qt::PinchGesture);
    applyFormState();
}

FormWidget::~FormWidget() = default;

void FormWidget::detach() {
    // With form_ null every handler does nothing, a close is accepted and painting fills black.
    form_ = nullptr;
    hide();
}

void FormWidget::applyFormState() {
    if (!form_) return;
    // applying_ keeps resizeEvent from writing the size back into the form while this resize runs.
    applying_ = true;
    setWindowTitle(QString::fromStdString(form_->caption));
    const bool frameless = form_->borderStyle == BorderStyle::None;
    // Changing a window flag makes Qt re-create the window and hide it, so it is done only when
    // the flag really changes.
    if (frameless != windowFlags().testFlag(Qt::FramelessWindowHint)) {
        setWindowFlag(Qt::FramelessWindowHint, frameless);
    }
    const int w = static_cast<int>(std::lround(form_->clientWidth()));
    const int h = static_cast<int>(std::lround(form_->clientHeight()));
    // Only a normal window with a positive size is resized; maximised or full-screen windows keep
    // the size the system gave them.
    if (w > 0 && h > 0 && form_->windowState == WindowState::Normal && (width() != w || height() != h)) {
        resize(w, h);
    }
    applying_ = false;
    scheduleSync();
}

void FormWidget::invalidated(Control& control) {
    // A control's drawing that touches the model (a cell filled when painted) asks for no
    // further frame: the walk under way sees it.
    if (!form_ || inFrame_) return;
    // Neither shown now nor at the last frame: nothing of it is on the screen to change.
    if (!control.isVisibleEffective() && !tracker_.inkOf(&control)) return;
    const RectF r = control.absoluteClipRect();
    if (!r.isEmpty()) {
        // The clip rect is inflated by one pixel and widened to whole pixels. The same control
        // asked twice for the same area is kept once. An empty clip rect adds nothing, but a sync
        // is still scheduled.
        const QRect area = outerRect(r.inflated(1, 1));
        const bool known = std::any_of(asked_.begin(), asked_.end(),
                                       [&](const Asked& a) { return a.control == &control && a.area == area; });
        if (!known) asked_.push_back({&control, area});
    }
    scheduleSync();
}

void FormWidget::scheduleSync() {
    // stale_ is set even when a sync is already queued, so a paint that comes first runs the frame
    // itself. Any number of calls before the event loop turns cost one queued sync, and that sync
    // is dropped if the widget is destroyed first.
    stale_ = true;
    if (syncPending_) return;
    syncPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            syncPending_ = false;
            syncOverlays();
        },
        Qt::QueuedConnection);
}

// An empty painting region makes runFrame request a repaint of everything it finds dirty.
QRegion FormWidget::syncOverlays() { return runFrame(QRegion()); }

// An overlay control the walk showed: where it stands and what was painted over it.
struct FormWidget::ShownOverlay {
    Control* control;
    RectF full;   // the control's place
    RectF seen;   // the part its ancestors leave visible
    std::vector<RectF> covered;
};

QRegion FormWidget::runFrame(const QRegion& painting) {
    if (!form_) return {};
    // stale_ is cleared first, so invalidations from here on schedule the next frame.
    stale_ = false;
    std::vector<ShownOverlay> shown;
    QRegion dirty;
    // inFrame_ makes invalidated ignore requests raised by the walk itself.
    inFrame_ = true;
    try {
        // Called for each control the walk shows, in painting order, so an overlay is in shown
        // before any ink drawn after it. changed tells whether the control draws differently from
        // the last frame.
        tracker_.onShown = [this, &shown](Control& c, const PaintInk& ink, const RectF& clip, bool changed) {
            // An area asked for whose control draws as before needs no paint (its mark
            // is cleared; what stays marked is painted).
            if (!changed) {
                for (Asked& a : asked_)
                    if (a.control == &c) a.control = nullptr;
            }
            if (wantsOverlay(c.kind())) {
                const RectF full = c.absoluteRect();
                shown.push_back({&c, full, full.intersected(clip), {}});
                return;
            }
            if (ink.cover.isEmpty()) return;
            for (ShownOverlay& o : shown) {
                // A native view (map, browser) keeps its whole place: what is drawn over it is
                // laid out to sit on it.
                if (o.control->kind() == Kind::NativeView) continue;
                const RectF over = ink.cover.intersected(o.seen);
                // Ink from the overlay control's own descendants does not cut it. Overlay controls
                // never cut one another, because they return before this loop.
                if (!over.isEmpty() && !o.control->isAncestorOf(&c)) o.covered.push_back(over);
            }
        };
        // The tracker yields the float areas that changed, and each is widened to whole pixels.
        for (const RectF& r : tracker_.update(*form_)) dirty += outerRect(r);
        tracker_.onShown = nullptr;
    } catch (const std::exception& e) {
        tracker_.onShown = nullptr;
        // After a failed walk the tracker's record is dropped and the whole widget is repainted.
        tracker_.reset();
        dirty = rect();
        mlog::error(std::string("frame of ") + form_->name + ": " + e.what());
    }
    inFrame_ = false;
    // The controls asked for and not seen unchanged (changed, gone, or the walk failed).
    for (const Asked& a : asked_)
        if (a.control) dirty += a.area;
    asked_.clear();
    // The region paintEvent is painting anyway is not requested again.
    const QRegion toPaint = dirty - painting;
    if (!toPaint.isEmpty()) update(toPaint);

    // The overlay widgets: placed over their controls, cut where something painted later
    // covers them, hidden when nothing of them can be seen.
    std::vector<QWidget*> placed;
    for (ShownOverlay& o : shown) {
        try {
            Control& c = *o.control;
            auto* peer = static_cast<WidgetPeer*>(c.peer.get());
            QWidget* w = peer ? peer->widget.data() : nullptr;
            // Widgets are made lazily, only once some part of the control can be seen; a control
            // with no visible part has no widget made for it.
            if (!w && !o.seen.isEmpty()) {
                w = createOverlay(c, this);
                if (w) {
                    setPeer(c, w);
                    overlays_.emplace_back(w);
                }
            }
            if (!w) continue;
            const QRect geometry = roundedRect(o.full);
            QRegion visible = QRegion(outerRect(o.seen)).intersected(geometry);
            for (const RectF& r : o.covered) visible -= outerRect(r);
            // A fully covered overlay is not added to placed, so the pass below hides it.
            if (visible.isEmpty()) continue;  // hidden below
            if (w->geometry() != geometry) w->setGeometry(geometry);
            refreshOverlay(c, w);
            // The mask is in widget coordinates, and a fully visible widget drops its mask.
            // Example: with nothing covering it there is no mask; with a label drawn over its
            // right half the mask is its left half.
            visible.translate(-geometry.topLeft());
            if (visible == QRegion(QRect(QPoint(0, 0), geometry.size()))) {
                if (!w->mask().isEmpty()) w->clearMask();
            } else if (w->mask() != visible) {
                w->setMask(visible);
            }
            if (w->isHidden()) w->show();
            placed.push_back(w);
        } catch (const std::exception& e) {
            mlog::error(std::string("overlay ") + o.control->name + ": " + e.what());
        }
    }
    // Widgets Qt has already destroyed are pruned before the hide pass dereferences them; any
    // remaining overlay not placed this frame is hidden.
    std::erase_if(overlays_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    for (const QPointer<QWidget>& w : overlays_) {
        if (std::find(placed.begin(), placed.end(), w.data()) == placed.end() && !w->isHidden()) w->hide();
    }
    // The returned region also includes parts that paintEvent is painting.
    return dirty;
}

void FormWidget::paintArea(QPainter& painter, const QRegion& area) {
    if (!form_) {
        painter.fillRect(area.boundingRect(), Qt::black);
        return;
    }
    try {
        // Each rect of the region becomes one paint area, and the tree paints with the tracker
        // that the last frame filled. A throwing control is logged, so the Qt paint event still
        // completes.
        QtCanvas canvas(painter);
        std::vector<RectF> areas;
        for (const QRect& r : area) areas.push_back(RectF::fromXYWH(r.x(), r.y(), r.width(), r.height()));
        paintTreeIn(*form_, canvas, tracker_, areas);
    } catch (const std::exception& e) {
        mlog::error(std::string("paint ") + form_->name + ": " + e.what());
    }
}

void FormWidget::paintEvent(QPaintEvent* e) {
    // What changed since the last frame is known before the area is painted.
    if (form_ && stale_) runFrame(e->region());
    QPainter painter(this);
    paintArea(painter, e->region());
}

void FormWidget::afterInput() {
    if (!form_) return;
    // The hovered control's cursor is applied. A sync follows each input, because handlers may
    // have changed the model.
    if (Control* h = form_->hovered()) {
        setCursor(cursorShape(h->cursor));
    } else {
        unsetCursor();
    }
    scheduleSync();
}

void FormWidget::mousePressEvent(QMouseEvent* e) {
    if (!form_) return;
    const QPointF p = e->position();
    // Widget coordinates are the form's client coordinates. The shift state includes the buttons
    // still held; on release it no longer includes the released button.
    form_->mouseDown(buttonOf(e->button()), shiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
    afterInput();
}

void FormWidget::mouseMoveEvent(QMouseEvent* e) {
    if (!form_) return;
    const QPointF p = e->position();
    form_->mouseMove(shiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
    afterInput();
}

void FormWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (!form_) return;
    const QPointF p = e->position();
    form_->mouseUp(buttonOf(e->button()), shiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
    afterInput();
}

void FormWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!form_) return;
    const QPointF p = e->position();
    // DoubleClick is added to the shift state of the second press.
    form_->mouseDblClick(buttonOf(e->button()), shiftOf(e->modifiers(), e->buttons()) | DoubleClick, p.x(),
                         p.y());
    afterInput();
}

void FormWidget::wheelEvent(QWheelEvent* e) {
    if (!form_) return;
    const QPointF p = e->position();
    // Only the vertical wheel is passed on, in Qt's eighths of a degree (120 for a usual notch). A
    // purely horizontal scroll is dropped but still accepted, so no parent widget scrolls.
    const int delta = e->angleDelta().y();
    if (delta != 0) form_->mouseWheel(shiftOf(e->modifiers(), e->buttons()), delta, p.x(), p.y());
    e->accept();
    afterInput();
}

void FormWidget::keyPressEvent(QKeyEvent* e) {
    if (!form_) return;
    std::uint16_t key = virtualKeyOf(e->key(), e->modifiers() & Qt::KeypadModifier);
    char32_t keyChar = 0;
    const QString text = e->text();
    // Only a printable first character counts as typed, so keys whose text is a control character
    // pass just their key code. A press with neither is ignored and causes no sync.
    if (!text.isEmpty() && text.at(0).isPrint()) keyChar = text.toUcs4().value(0);
    if (key == 0 && keyChar == 0) return;
    form_->keyDown(key, keyChar, shiftOf(e->modifiers()));
    afterInput();
}

void FormWidget::keyReleaseEvent(QKeyEvent* e) {
    // A held key repeats its presses; only the real release counts.
    if (!form_ || e->isAutoRepeat()) return;
    std::uint16_t key = virtualKeyOf(e->key(), e->modifiers() & Qt::KeypadModifier);
    char32_t keyChar = 0;
    const QString text = e->text();
    if (!text.isEmpty() && text.at(0).isPrint()) keyChar = text.toUcs4().value(0);
    if (key == 0 && keyChar == 0) return;
    form_->keyUp(key, keyChar, shiftOf(e->modifiers()));
    afterInput();
}

void FormWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Resizes made by the user reach the form; those made by applyFormState do not.
    if (form_ && !applying_) form_->setClientSize(static_cast<float>(width()), static_cast<float>(height()));
    scheduleSync();
}

void FormWidget::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    if (form_) form_->windowMoved(static_cast<float>(x()), static_cast<float>(y()));
}

void FormWidget::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (form_ && e->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates s = windowState();
        // States can combine, and the first match wins, so maximised and minimised together report
        // Maximized.
        form_->windowStateChanged(s & Qt::WindowFullScreen  ? WindowState::FullScreen
                                  : s & Qt::WindowMaximized ? WindowState::Maximized
                                  : s & Qt::WindowMinimized ? WindowState::Minimized
                                                            : WindowState::Normal);
    }
}

void FormWidget::closeEvent(QCloseEvent* e) {
    if (!form_) {
        e->accept();
        return;
    }
    // form_ is read again after close(), and a form that is still shown keeps the window open.
    form_->close();
    // The form decides: when it is still shown the window stays.
    if (form_ && form_->isShown()) {
        e->ignore();
    } else {
        e->accept();
    }
}

void FormWidget::leaveEvent(QEvent*) {
    if (form_) form_->mouseLeave();
}

void FormWidget::focusInEvent(QFocusEvent* e) { QWidget::focusInEvent(e); }

void FormWidget::focusOutEvent(QFocusEvent* e) { QWidget::focusOutEvent(e); }

bool FormWidget::gestureEvent(QEvent* e) {
    auto* ge = static_cast<QGestureEvent*>(e);
    // Both gestures can arrive in one event; handled is true if the form took either.
    bool handled = false;
    if (auto* pan = static_cast<QPanGesture*>(ge->gesture(Qt::PanGesture))) {
        GestureInfo info;
        info.id = GestureInfo::Id::Pan;
        // A pan reports its hot spot plus offset in widget coordinates, with the offset's length
        // as its distance. begin and end follow the gesture state, and a cancel counts as end.
        const QPointF local = mapFromGlobal(pan->hotSpot() + pan->offset());
        info.location = {static_cast<float>(local.x()), static_cast<float>(local.y())};
        const QPointF off = pan->offset();
        info.distance = static_cast<float>(std::hypot(off.x(), off.y()));
        info.begin = pan->state() == Qt::GestureStarted;
        info.end = pan->state() == Qt::GestureFinished || pan->state() == Qt::GestureCanceled;
        handled = form_->gesture(info) || handled;
    }
    if (auto* pinch = static_cast<QPinchGesture*>(ge->gesture(Qt::PinchGesture))) {
        GestureInfo info;
        info.id = GestureInfo::Id::Zoom;
        const QPointF local = mapFromGlobal(pinch->centerPoint());
        info.location = {static_cast<float>(local.x()), static_cast<float>(local.y())};
        // The pinch distance is the total scale times 100, so 1.5× gives 150; the angle is the
        // total rotation in degrees.
        info.distance = static_cast<float>(pinch->totalScaleFactor() * 100.0);
        info.angle = static_cast<float>(pinch->totalRotationAngle());
        info.begin = pinch->state() == Qt::GestureStarted;
        info.end = pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled;
        handled = form_->gesture(info) || handled;
    }
    afterInput();
    return handled;
}

bool FormWidget::event(QEvent* e) {
    if (form_ && e->type() == QEvent::Gesture) {
        // Gestures are consumed whatever the form returns.
        gestureEvent(e);
        return true;
    }
    if (form_ && e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        Control* c =
            form_->controlAtAbsolute({static_cast<float>(he->pos().x()), static_cast<float>(he->pos().y())});
        while (c && c->hint.empty()) c = c->parent();
        if (c && c->showHint) {
            QToolTip::showText(he->globalPos(), QString::fromStdString(c->hint), this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    // Activation changes go to the form and then on to the default handling.
    if (form_ && e->type() == QEvent::WindowActivate) form_->activate();
    if (form_ && e->type() == QEvent::WindowDeactivate) form_->deactivate();
    return QWidget::event(e);
}

}  // namespace ui::qt
