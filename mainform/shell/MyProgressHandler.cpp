/*
 * Keeps a value and a maximum under a mutex so that any thread can report progress. Each setter
 * stores its fields first and then hands the drawing to the UI thread through synchronize. There,
 * applyBar sets the value bar's width in proportion to the track. setInfo writes the label
 * directly when called on the UI thread and goes through synchronize otherwise. After the track
 * changes size, resizeInternal fits the label and the value bar to it again, reading both fields
 * under the lock.
 */
#include "mainform/shell/MyProgressHandler.h"

#include "ui/App.h"

TMyProgressHandler::TMyProgressHandler(ui::Rectangle* pbBackground, ui::Rectangle* pbValue,
                                       ui::TextControl* info)
    : pbConnections(pbBackground), pbConnectionsValue(pbValue), lInfo(info) {}

std::int32_t TMyProgressHandler::maxValue() const {
    std::lock_guard lock(mutex_);
    return maxValue_;
}

std::int32_t TMyProgressHandler::value() const {
    std::lock_guard lock(mutex_);
    return value_;
}

// The result is a straight proportion computed in double: a 200-wide track with value 30 of 60
// gives 100. No clamping is done, so a value of 90 of 60 gives 300.
float TMyProgressHandler::barWidth(float trackWidth, std::int32_t value, std::int32_t maxValue) {
    // A maximum of 0 would divide by zero, so the bar is drawn empty.
    if (maxValue == 0) return 0;
    return static_cast<float>(static_cast<double>(trackWidth) * value / maxValue);
}

void TMyProgressHandler::applyBar(std::int32_t shownValue, std::int32_t shownMax) {
    // Either rectangle may be null, and then there is nothing to size.
    if (!pbConnections || !pbConnectionsValue) return;
    pbConnectionsValue->setSize(barWidth(pbConnections->width, shownValue, shownMax),
                                pbConnectionsValue->height);
    pbConnectionsValue->repaint();
}

void TMyProgressHandler::setValue(std::int32_t newValue) {
    {
        std::lock_guard lock(mutex_);
        value_ = newValue;
    }
    // The value is captured by the closure, but the maximum is read again on the UI thread, so a
    // maximum stored in the meantime is used.
    ui::App::instance().synchronize([this, newValue] { applyBar(newValue, maxValue()); });
}

void TMyProgressHandler::setMaxValue(std::int32_t max) {
    {
        std::lock_guard lock(mutex_);
        maxValue_ = max;
    }
    ui::App::instance().synchronize([this] {
        // Both fields are read as one pair under a single lock, so a value is never drawn against
        // a maximum from a different update.
        std::int32_t v, m;
        {
            std::lock_guard lock(mutex_);
            v = value_;
            m = maxValue_;
        }
        applyBar(v, m);
    });
}

void TMyProgressHandler::setMaxAndValue(std::int32_t max, std::int32_t newValue) {
    {
        std::lock_guard lock(mutex_);
        // The maximum is stored before setValue because setValue's redraw reads the maximum again.
        // For example, max 50 then value 25 shows a half-full bar.
        maxValue_ = max;
    }
    setValue(newValue);
}

void TMyProgressHandler::setValueAndInfo(std::int32_t newValue, const std::string& info) {
    setValue(newValue);
    setInfo(info);
}

void TMyProgressHandler::setMaxAndValueAndInfo(std::int32_t max, std::int32_t newValue,
                                               const std::string& info) {
    {
        std::lock_guard lock(mutex_);
        maxValue_ = max;
    }
    setValue(newValue);
    setInfo(info);
}

void TMyProgressHandler::setToMaxValue() { setValue(maxValue()); }

// With a maximum of 100 this leaves the bar at 99, one step short of full.
void TMyProgressHandler::setToMaxValueMinus1() { setValue(maxValue() - 1); }

void TMyProgressHandler::setInfo(const std::string& info) {
    if (!lInfo) return;
    ui::App& app = ui::App::instance();
    // On the UI thread the text is set directly instead of going through synchronize.
    if (app.isUiThread()) {
        lInfo->setText(info);
    } else {
        // The text is copied into the closure, so the caller's string need not outlive the call.
        app.synchronize([this, info] { lInfo->setText(info); });
    }
}

void TMyProgressHandler::setPosition(float x, float y) {
    if (pbConnections) pbConnections->setPosition(x, y);
}

void TMyProgressHandler::setWidthAndHeight(float width, float height) {
    if (!pbConnections) return;
    pbConnections->setSize(width, height);
    // The label takes the track's size so that it lies over the whole bar.
    if (lInfo) lInfo->setSize(width, height);
    resizeInternal();
}

// The bar keeps the fraction value/maximum. For example, 40 of 100 on a track widened to 300
// becomes 120 wide.
void TMyProgressHandler::resizeInternal() {
    if (!pbConnections) return;
    if (lInfo) {
        lInfo->setBounds(0, 0, pbConnections->width, pbConnections->height);
    }
    if (pbConnectionsValue) {
        std::int32_t v, m;
        {
            std::lock_guard lock(mutex_);
            v = value_;
            m = maxValue_;
        }
        // Unlike applyBar, this also sets the bar's position to the track's left edge and its
        // height to the track's height.
        pbConnectionsValue->setBounds(0, 0, barWidth(pbConnections->width, v, m), pbConnections->height);
        pbConnectionsValue->repaint();
    }
}
