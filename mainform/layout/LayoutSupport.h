#pragma once
// The main window's layout passes (TPedalzonF methods in this folder): the entry on a
// resize, display values and zoom, full screen and the split view, tab heights, and the
// layout of the riding screen, rider panels, progress, question panel, menu, editor and
// player pages. They own no state of their own beyond the form's layout fields and place
// the controls the other parts bind. These are the small helpers they share: controls by
// name, font sizes of any text-bearing control, check-box states and log-line numbers.

#include <cmath>
#include <string>
#include <string_view>

#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "ui/Control.h"

namespace mainform::layout {

// The control of that name and class below `root`, or null.
template <class T = ui::Control>
T* find(const ui::Control& root, std::string_view name) {
    return dynamic_cast<T*>(root.findChild(name));
}

// Font size of a control that shows text (0 for one that shows none).
inline float fontSize(const ui::Control* c) {
    if (!c) return 0;
    if (auto* t = dynamic_cast<const ui::TextControl*>(c)) return t->effectiveFont().size;
    if (auto* m = dynamic_cast<const ui::Memo*>(c)) return m->textSettings.font.size;
    if (auto* b = dynamic_cast<const ui::ComboBox*>(c)) return b->textSettings.font.size;
    if (auto* e = dynamic_cast<const ui::TimeEdit*>(c)) return e->textSettings.font.size;
    return 0;
}

// Sets the font size; the size is the control's own from then on, not the style's.
inline void setFontSize(ui::Control* c, float size) {
    if (!c) return;
    ui::TextSettings* ts = nullptr;
    unsigned* styled = nullptr;
    if (auto* t = dynamic_cast<ui::TextControl*>(c)) {
        ts = &t->textSettings;
        styled = &t->styledSettings;
    } else if (auto* m = dynamic_cast<ui::Memo*>(c)) {
        ts = &m->textSettings;
        styled = &m->styledSettings;
    } else if (auto* b = dynamic_cast<ui::ComboBox*>(c)) {
        ts = &b->textSettings;
        styled = &b->styledSettings;
    } else if (auto* e = dynamic_cast<ui::TimeEdit*>(c)) {
        ts = &e->textSettings;
        styled = &e->styledSettings;
    }
    if (!ts) return;
    ts->font.size = size;
    *styled &= ~ui::StyledSize;
    if (auto* t = dynamic_cast<ui::TextControl*>(c); t && t->autoSize) t->applyAutoSize();
    c->repaint();
}

inline bool isChecked(const ui::Control& root, std::string_view name) {
    const auto* box = find<ui::CheckBox>(root, name);
    return box && box->isChecked();
}

// Layout values in log lines: shortest text with "." (1366.5, 1280).
inline std::string num(double value) { return core::floatToStr(value, core::fileFormatSettings()); }
// Whole numbers in log lines (half to even).
inline std::string whole(double value) { return std::to_string(core::roundHalfEven(value)); }

}  // namespace mainform::layout
