/*
 * Helpers for scenario lines that inspect a window's controls. They name a control's kind and find
 * the first control on the way up that hides or disables it. They also read the text a control
 * shows, and map the n-th shown grid row to its real row index. Each one checks types with
 * dynamic_cast or walks up through parent().
 */
#include "tools/pdztool/WindowRun.h"

namespace windowscenario {

// The first type that matches names the control, so a class must come before any class it derives
// from, or it would never be named.
std::string Run::kindText(const ui::Control& c) {
    if (dynamic_cast<const ui::Label*>(&c)) return "a label";
    if (dynamic_cast<const ui::Button*>(&c)) return "a button";
    if (dynamic_cast<const ui::CheckBox*>(&c)) return "a check box";
    if (dynamic_cast<const ui::Edit*>(&c)) return "a field";
    if (dynamic_cast<const ui::ComboBox*>(&c)) return "a combo box";
    if (dynamic_cast<const ui::Grid*>(&c)) return "a grid";
    if (dynamic_cast<const ui::TabControl*>(&c)) return "a tab control";
    if (dynamic_cast<const ui::TabItem*>(&c)) return "a tab";
    if (dynamic_cast<const ui::Panel*>(&c)) return "a panel";
    if (dynamic_cast<const ui::Image*>(&c)) return "an image";
    return "a control";
}

const ui::Control* hiddenBy(const ui::Control* c) {
    for (; c; c = c->parent()) {
        if (!c->visible) return c;
        // Only the top control is checked as a form, since a hidden parent lower down is already
        // caught by its visible flag.
        if (!c->parent()) {
            if (const auto* f = dynamic_cast<const ui::Form*>(c); f && !f->isShown()) return c;
        }
    }
    return nullptr;
}

const ui::Control* disabledBy(const ui::Control* c) {
    for (; c; c = c->parent())
        if (!c->enabled) return c;
    return nullptr;
}

std::string controlText(const ui::Control& c) {
    // The casts are tried in order, so a control that is both a TextControl and one of the later
    // types reports its TextControl text.
    if (const auto* t = dynamic_cast<const ui::TextControl*>(&c)) return t->text;
    if (const auto* m = dynamic_cast<const ui::Memo*>(&c)) return m->text();
    if (const auto* e = dynamic_cast<const ui::ComboEdit*>(&c)) return e->text;
    if (const auto* b = dynamic_cast<const ui::ComboBox*>(&c)) return b->selectedText();
    throw LineError(c.name + " is " + Run::kindText(c) + " without a text");
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

ui::Form* formOf(ui::Control* c) {
    while (c && c->parent()) c = c->parent();
    return dynamic_cast<ui::Form*>(c);
}

bool isAncestor(const ui::Control* ancestor, const ui::Control* c) {
    for (; c; c = c->parent())
        if (c == ancestor) return true;
    return false;
}

// Counts down through the rows that are not hidden. For example, with rows 0 to 4 and row 1
// hidden, row 1 of those shown gives grid row 2.
int shownRow(const ui::Grid& grid, int row) {
    if (row < 0) return -1;
    for (int r = 0; r < grid.rowCount(); ++r) {
        if (grid.isRowHidden(r)) continue;
        if (row-- == 0) return r;
    }
    return -1;
}

int shownRows(const ui::Grid& grid) { return grid.visibleRowCount(); }

}  // namespace windowscenario
