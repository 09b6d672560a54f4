#pragma once
// The widget that shows one ui::Form: paints its tree and routes input to it; real Qt
// widgets stand over edits, time and date fields and native views.

#include <QPointer>
#include <QWidget>

#include "ui/Control.h"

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
    // Places and refreshes the overlay widgets soon (coalesced).
    void scheduleSync();
    // Places and refreshes the overlay widgets now.
    void syncOverlays();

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
    void syncSubtree(Control* c, bool shown);
    void afterInput();
    bool gestureEvent(QEvent* e);

    Form* form_;
    bool syncPending_ = false;
    bool applying_ = false;
};

}  // namespace ui::qt
