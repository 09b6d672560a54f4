#pragma once
// One progress bar: a track, a value bar inside it drawn from its left edge, and an
// optional label over it. Values may be reported from any thread; the bar changes
// on the UI thread only.

#include <cstdint>
#include <mutex>
#include <string>

#include "ui/Control.h"

class TMyProgressHandler {
public:
    // The controls are not owned; info may be null.
    TMyProgressHandler(ui::Rectangle* pbBackground, ui::Rectangle* pbValue, ui::TextControl* info);

    ui::Rectangle* pbConnections;
    ui::Rectangle* pbConnectionsValue;
    ui::TextControl* lInfo;

    std::int32_t maxValue() const;
    std::int32_t value() const;

    // Stores the value at once, then sets the bar on the UI thread and waits for it.
    void setValue(std::int32_t newValue);
    // Stores the maximum at once, then redraws the bar from the fields current on the UI thread.
    void setMaxValue(std::int32_t max);
    void setMaxAndValue(std::int32_t max, std::int32_t newValue);
    void setValueAndInfo(std::int32_t newValue, const std::string& info);
    void setMaxAndValueAndInfo(std::int32_t max, std::int32_t newValue, const std::string& info);
    void setToMaxValue();
    void setToMaxValueMinus1();
    // The label's text (handed to the UI thread when called from another thread).
    void setInfo(const std::string& info);

    // UI thread only.
    void setPosition(float x, float y);
    void setWidthAndHeight(float width, float height);
    void resizeInternal();

    // Width of the value bar for a track width, value and maximum (0 for a maximum of 0).
    static float barWidth(float trackWidth, std::int32_t value, std::int32_t maxValue);

private:
    void applyBar(std::int32_t shownValue, std::int32_t shownMax);

    mutable std::mutex mutex_;
    std::int32_t maxValue_ = 100;
    std::int32_t value_ = 0;
};
