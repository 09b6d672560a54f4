/*
 * Queues UI changes made from any thread, keyed by control, so repeated changes to one control
 * merge into a single pending entry. These are label text, hint, colour and style, and check-box
 * state. drain hands the whole queue over, and putBack returns entries that could not be applied,
 * ahead of newer ones. Each list's mutex guards its entries. getCurrentText and getCurrentState
 * prefer a queued value and otherwise ask the ControlAccess in controls_. TDisableDuringTraining
 * re-enables only the controls it turned off itself.
 */
#include "model/UpdateLists.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/MyLog.h"

// ---- Text changes -----------------------------------------------------------

void TUpdateLabelList::addNewElement(ui::Control* controlElement, const std::string& text) {
    addNewElementWithColorX(controlElement, text, "", "", model::kStyleFontColor, 0, false, false);
}

void TUpdateLabelList::addNewElementWithStyle(ui::Control* controlElement, const std::string& text,
                                              const std::string& stylelookup, TFontStyles style) {
    addNewElementWithColorX(controlElement, text, "", stylelookup, model::kStyleFontColor, style, false,
                            true);
}

void TUpdateLabelList::addNewElementAndHint(ui::Control* controlElement, const std::string& text,
                                            const std::string& hint) {
    addNewElementWithColorX(controlElement, text, hint, "", model::kStyleFontColor, 0, false, false);
}

void TUpdateLabelList::addNewElementWithColor(ui::Control* controlElement, const std::string& text,
                                              TAlphaColor color) {
    addNewElementWithColorX(controlElement, text, "", "", color, 0, true, false);
}

void TUpdateLabelList::addNewElementWithColorAndHint(ui::Control* controlElement, const std::string& text,
                                                     const std::string& hint, TAlphaColor color) {
    addNewElementWithColorX(controlElement, text, hint, "", color, 0, true, false);
}

void TUpdateLabelList::merge(TUpdateLabel& entry, const std::string& text, const std::string& hint,
                             const std::string& styleLookUp, TAlphaColor color, TFontStyles style,
                             bool setColor, bool setStyle) {
    // Text and hint always take the new values. Colour and style change only when their flags are
    // set, so merging a plain text keeps a colour that was queued earlier.
    entry.text = text;
    entry.hint = hint;  // replaced even by an empty hint
    if (setColor) {
        entry.color = color;
        entry.setColor = true;
    }
    if (setStyle) {
        entry.style = style;
        entry.setStyle = true;
        entry.styleLookup = styleLookUp;
    }
}

void TUpdateLabelList::addNewElementWithColorX(ui::Control* controlElement, const std::string& text,
                                               const std::string& hint, const std::string& styleLookUp,
                                               TAlphaColor color, TFontStyles style, bool setColor,
                                               bool setStyle) {
    // A null entry would make the tick fail and drop every queued change.
    if (!controlElement) return;
    try {
        // Search and append happen under one lock, so two threads queuing for the same control
        // still end up with one entry.
        std::lock_guard<std::mutex> lock(mutex_);
        for (TUpdateLabel& entry : entries_) {
            if (entry.controlElement == controlElement) {
                merge(entry, text, hint, styleLookUp, color, style, setColor, setStyle);
                return;
            }
        }
        entries_.push_back(
            TUpdateLabel{controlElement, text, hint, styleLookUp, style, color, setColor, setStyle});
    } catch (const std::exception& e) {
        mlog::exception("TUpdateLabelList.addNewElement", e);
    }
}

std::string TUpdateLabelList::getCurrentText(const ui::Control* controlElement) const {
    // A queued text is what the control will show next, so it takes precedence over the control's
    // own text. The lock is released before the controls are asked.
    if (!controlElement) return {};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const TUpdateLabel& entry : entries_) {
            if (entry.controlElement == controlElement) return entry.text;
        }
    }
    model::ControlAccess* controls = controls_.load();
    if (!controls) return {};
    try {
        return controls->controlText(controlElement);
    } catch (const std::exception& e) {
        mlog::exception("TUpdateLabelList.getCurrentText", e);
        return {};
    }
}

std::vector<TUpdateLabel> TUpdateLabelList::drain() {
    std::vector<TUpdateLabel> taken;
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping under the lock takes every entry and empties the queue in one step. Changes queued
    // afterwards wait for the next drain.
    taken.swap(entries_);
    return taken;
}

// Example: control A is held with text "1" and was queued again meanwhile with "2". The merge
// gives "2" at A's held position and the queued A is removed. The other queued entries follow all
// the held ones.
void TUpdateLabelList::putBack(std::vector<TUpdateLabel> held) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (TUpdateLabel& entry : held) {
        auto newer = std::find_if(entries_.begin(), entries_.end(), [&](const TUpdateLabel& queued) {
            return queued.controlElement == entry.controlElement;
        });
        if (newer == entries_.end()) continue;
        merge(entry, newer->text, newer->hint, newer->styleLookup, newer->color, newer->style,
              newer->setColor, newer->setStyle);
        entries_.erase(newer);
    }
    held.insert(held.end(), std::make_move_iterator(entries_.begin()),
                std::make_move_iterator(entries_.end()));
    entries_.swap(held);
}

void TUpdateLabelList::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

int TUpdateLabelList::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(entries_.size());
}

std::vector<TUpdateLabel> TUpdateLabelList::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

// ---- Check-box changes ----------------------------------------------------------

void TEnableCheckBoxList::addNewElement(ui::Control* controlElement) {
    addNewElementStatus2(controlElement, true, true);
}

void TEnableCheckBoxList::addNewElementUnchecked(ui::Control* controlElement) {
    addNewElementStatus2(controlElement, false, true);
}

void TEnableCheckBoxList::addNewElementStatus(ui::Control* controlElement, bool status) {
    addNewElementStatus2(controlElement, status, true);
}

void TEnableCheckBoxList::addNewElementStatus2(ui::Control* controlElement, bool status, bool enabled) {
    if (!controlElement) return;
    // A checked box is always enabled, whatever was passed for enabled.
    if (status) enabled = true;
    try {
        std::lock_guard<std::mutex> lock(mutex_);
        for (TEnableCheckBox& entry : entries_) {
            if (entry.controlElement == controlElement) {
                entry.isChecked = status;
                entry.isEnabled = enabled;
                return;
            }
        }
        entries_.push_back(TEnableCheckBox{controlElement, status, enabled});
    } catch (const std::exception& e) {
        mlog::exception("TEnableCheckBoxList.addNewElement", e);
    }
}

bool TEnableCheckBoxList::getCurrentState(const ui::Control* controlElement) const {
    if (!controlElement) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const TEnableCheckBox& entry : entries_) {
            if (entry.controlElement == controlElement) return entry.isChecked;
        }
    }
    model::ControlAccess* controls = controls_.load();
    if (!controls) return false;
    try {
        return controls->isChecked(controlElement);
    } catch (const std::exception& e) {
        mlog::exception("TEnableCheckBoxList.getCurrentState", e);
        return false;
    }
}

std::vector<TEnableCheckBox> TEnableCheckBoxList::drain() {
    std::vector<TEnableCheckBox> taken;
    std::lock_guard<std::mutex> lock(mutex_);
    taken.swap(entries_);
    return taken;
}

void TEnableCheckBoxList::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

int TEnableCheckBoxList::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(entries_.size());
}

std::vector<TEnableCheckBox> TEnableCheckBoxList::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

// ---- Controls disabled during a workout -------------------------------------------

void TDisableDuringTraining::disableAll() {
    if (!controls_) return;
    // Walks backwards so that erasing index i leaves the indices still to visit unchanged.
    // Controls that were already disabled are dropped, so enableAllAndClear will not enable them.
    for (std::size_t i = list_.size(); i-- > 0;) {
        if (controls_->isEnabled(list_[i])) {
            controls_->setEnabled(list_[i], false);
        } else {
            list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void TDisableDuringTraining::enableAllAndClear() {
    if (controls_) {
        for (std::size_t i = list_.size(); i-- > 0;) controls_->setEnabled(list_[i], true);
    }
    // The list is cleared even when controls_ is null.
    list_.clear();
}

// ---- Display cache ------------------------------------------------------------------

void TTrainingDisplayCache::emptyCache() {
    // Every cached value goes back to -1 and lastRow goes back to 0.
    lastRow = 0;
    weight = -1;
    ftp = -1;
    maxBPM = -1;
    minMaxDiffWatt = -1;
    minMaxDiffBPM = -1;
    minMaxDiffRPM = -1;
}
