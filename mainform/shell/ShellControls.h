#pragma once
// Small helpers of the start-up code: controls found by name on the main window, set from
// a setting with their change handler detached (restoring a setting is no change), hidden
// and cleared in groups. A name the form does not have is skipped.

#include <initializer_list>
#include <string>

#include "core/ConfigUtils.h"
#include "core/MyLog.h"
#include "ui/Control.h"

namespace mainform {

template <class Box>
void setBoxCheckedQuietly(Box& box, bool value) {
    ui::NotifyEvent handler = std::move(box.onChange);
    box.onChange = nullptr;
    box.setChecked(value);
    box.onChange = std::move(handler);
}

// A check box or radio button.
inline void setCheckedQuietly(ui::Control* control, bool value) {
    if (auto* box = dynamic_cast<ui::CheckBox*>(control))
        setBoxCheckedQuietly(*box, value);
    else if (auto* radio = dynamic_cast<ui::RadioButton*>(control))
        setBoxCheckedQuietly(*radio, value);
}

inline void setItemIndexQuietly(ui::Control* control, int index) {
    if (auto* combo = dynamic_cast<ui::ComboBox*>(control)) {
        ui::NotifyEvent handler = std::move(combo->onChange);
        combo->onChange = nullptr;
        combo->setItemIndex(index);
        combo->onChange = std::move(handler);
    }
}

inline bool isCheckedBox(const ui::Control* control) {
    const auto* box = dynamic_cast<const ui::CheckBox*>(control);
    return box && box->isChecked();
}

inline void setTextOf(ui::Control* control, const std::string& text) {
    if (auto* t = dynamic_cast<ui::TextControl*>(control)) t->setText(text);
}

inline std::string textOf(const ui::Control* control) {
    const auto* t = dynamic_cast<const ui::TextControl*>(control);
    return t ? t->text : std::string();
}

inline void setVisible(const ui::Control& root, std::initializer_list<const char*> names, bool visible) {
    for (const char* name : names) {
        if (ui::Control* c = root.findChild(name)) c->visible = visible;
    }
}

inline void clearTexts(const ui::Control& root, std::initializer_list<const char*> names) {
    for (const char* name : names) setTextOf(root.findChild(name), "");
}

// A whole-number setting; a value that does not convert is logged and gives the default.
inline int intSetting(const TConfigList& list, const std::string& key, int defaultValue) {
    try {
        return list.getIntValue(key, defaultValue);
    } catch (const std::exception& e) {
        mlog::info("Setting " + key + " ignored: " + e.what());
        return defaultValue;
    }
}

}  // namespace mainform
