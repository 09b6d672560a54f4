#pragma once
// The widget that shows one ui::Form: paints its tree and routes input to it; real Qt
// widgets stand over edits, time and date fields and native views.

#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <vector>

#include "ui/Control.h"
#include "ui/PaintTracker.h"

class QPainter;

namespace ui::qt {

class FormWidget : public QWidget {
    Q_OBJECT
public:
    explicit FormWidget(Form& form);
    ~FormWidget() override;

    Form* form() const { return form_; }
    // The form is gone: the widget shows nothing and takes no input any more.
    void detach();
    // Takes caption, size, border and window state from the form.
    void applyFormState();
    // A control asked to be painted again: its area is painted in the next frame.
    void invalidated(Control& control);
    // Runs the next frame soon (coalesced): what changed is found, repainted, and the overlay
    // widgets follow their controls.
    void scheduleSync();
    // Runs the frame now: the tracker walks the shown controls, the areas that changed (and
    // those asked for) are marked for painting, and each shown overlay widget is placed,
    // refreshed and cut where controls painted after it cover it. Gives the marked area.
    QRegion syncOverlays();
    // Paints the area of the form through `painter` (widget coordinates): only the controls
    // whose ink meets it, as the last frame saw them. The paint event does the same.
    void paintArea(QPainter& painter, const QRegion& area);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool event(QEvent* e) override;

private:
    struct ShownOverlay;
    // The frame's walk; the area already being painted is left out of the marked one.
    QRegion runFrame(const QRegion& painting);
    void afterInput();
    bool gestureEvent(QEvent* e);

    Form* form_;
    bool syncPending_ = false;
    bool applying_ = false;
    // Something may have changed since the last walk.
    bool stale_ = true;
    bool inFrame_ = false;
    PaintTracker tracker_;
    // Repaint calls since the last frame: the control and its area then. An area is painted
    // unless the frame sees its control drawn as before.
    struct Asked {
        const Control* control;
        QRect area;
    };
    std::vector<Asked> asked_;
    // The overlay widgets made so far (gone ones are dropped at the next frame).
    std::vector<QPointer<QWidget>> overlays_;
};

}  // namespace ui::qt
