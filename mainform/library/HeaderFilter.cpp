// The workout grid's header drop-downs: the values a column offers and the filter a chosen
// value becomes.
#include <algorithm>
#include <cctype>

#include "core/MyLog.h"
#include "core/StringUtilsDate.h"
#include "mainform/library/Sort.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/PedalzonF.h"
#include "model/LibraryFilters.h"

namespace workoutlibrary {

namespace {

// Builds the value lists for the workout grid's column drop-downs and turns a picked value into
// filter conditions on the grid. showExerciseFilterDropDown checks the column with
// sgExercisesNeedFilterDropDown and fills a popup menu from sgExercisesNeedFilterDropDownData. It
// wires each menu item to sgExercisesFilterSelect. That function edits the grid's filter list and
// reapplies it, then refreshes the styles, the count header and the clear-filter button. Functions
// that use the grid look it up by name each time and stop when it is missing.
ui::Grid* grid(WorkoutLibrary& library) { return library.form.findChildAs<ui::Grid>("sgExercises"); }

void removeColumnFilter(ui::Grid& g, int col) {
    std::erase_if(g.filter, [col](const ui::FilterCondition& f) { return f.column == col; });
}

// Starts at fixedRows so header rows never count, and returns true as soon as one data row is
// hidden.
bool anyRowHidden(const ui::Grid& g) {
    for (int r = g.fixedRows; r < g.rowCount(); ++r)
        if (g.isRowHidden(r)) return true;
    return false;
}

void enableClearFilter(WorkoutLibrary& library, bool enabled) {
    if (ui::Control* clear = library.form.findChild("btExercisesClearFilter")) clear->enabled = enabled;
}

// The grid's after-filter event.
void afterApplyFilter(WorkoutLibrary& library, ui::Grid& g) {
    // Runs after each filter change: re-runs the style lookup on the grid, hides the info label
    // and recounts the header.
    library.sgExercisesApplyStyleLookup(&g);
    if (ui::Control* info = library.form.findChild("lExercisesInfo")) info->visible = false;
    library.updateExerciseCountHeader();
}

}  // namespace

bool sgExercisesNeedFilterDropDown(WorkoutLibrary& library, int col) {
    // Columns that get a drop-down: 1, but only while the group column is not removed, plus 0, 3,
    // 4, 5 and 6. Every other index, negative ones included, gets none.
    if (col == 1) return !library.removeExercisesGroup;
    return col != 2 && col != 7 && col != 8 && col >= 0 && col < 7;
}

std::vector<std::string> sgExercisesNeedFilterDropDownData(WorkoutLibrary& library, int col) {
    const ui::Grid* g = grid(library);
    if (!g || col == 7 || col == 8) return {};
    std::vector<std::string> texts;
    // Collects distinct texts in first-seen order, from data rows only; empty texts are kept at
    // this point.
    for (int r = g->fixedRows; r < g->rowCount(); ++r) {
        const std::string t = g->cellText(col, r);
        if (std::find(texts.begin(), texts.end(), t) == texts.end()) texts.push_back(t);
    }
    // The group, duration and score columns get their lists from the library helpers. The last two
    // are built from every row's value, duplicates included, after conversion.
    if (col == 1) return library::groupDropDown(texts);
    if (col == 5 || col == 6) {
        // Durations go in as seconds, and score texts that do not parse count as 0.
        std::vector<int> values;
        for (int r = g->fixedRows; r < g->rowCount(); ++r)
            values.push_back(col == 5 ? TStringUtils::getDurationSeconds(g->cellText(col, r))
                                      : TStringUtils::myStrToInt(g->cellText(col, r), 0));
        return col == 5 ? library::durationDropDown(values) : library::scoreDropDown(values);
    }
    // The grid's own values: the column's texts, sorted.
    std::erase(texts, std::string());
    std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    });
    // (All) is inserted after the sort so it always comes first; showExerciseFilterDropDown hands
    // it on as *.
    texts.insert(texts.begin(), "(All)");
    return texts;
}

void sgExercisesFilterSelect(WorkoutLibrary& library, int col, const std::string& chosen) {
    mlog::info("sgExercises.FilterSelect " + std::to_string(col) + " " + chosen);
    // Info rows are copies of the clicked row, so they are removed, with the filter reapplied,
    // before the filter list changes.
    library.removeExerciseInfoRows(true);
    library.form.settingsHelp.configSaveEnabled(1);
    ui::Grid* g = grid(library);
    if (!g) return;
    // * clears only this column's condition and keeps the other columns' conditions.
    if (chosen == "*") {
        removeColumnFilter(*g, col);
        g->applyFilter();
        // For the duration and score columns the clear button stays enabled only while some
        // condition remains or a row is still hidden. Every other path enables it.
        if (col == 5 || col == 6) {
            enableClearFilter(library, !g->filter.empty() || anyRowHidden(*g));
            afterApplyFilter(library, *g);
            return;
        }
    } else {
        std::string condition = library::filterConditionFor(col, chosen);
        // A pick in column 0 also drops all other columns' conditions, so afterwards only the
        // column-0 condition is left.
        if (col == 0)
            std::erase_if(g->filter, [](const ui::FilterCondition& f) { return f.column != 0; });
        // Replacing rather than adding keeps at most one condition per column.
        removeColumnFilter(*g, col);
        g->filter.push_back({col, condition});
        g->applyFilter();
    }
    enableClearFilter(library, true);
    afterApplyFilter(library, *g);
}

bool showExerciseFilterDropDown(WorkoutLibrary& library, int col) {
    ui::Grid* g = grid(library);
    if (!g || !sgExercisesNeedFilterDropDown(library, col)) return false;
    // The menu is created once as a child of the grid and reused; its items are rebuilt on each
    // opening.
    auto* menu = g->findChildAs<ui::PopupMenu>("sgExercisesFilterDropDown");
    if (!menu) menu = g->add<ui::PopupMenu>("sgExercisesFilterDropDown");
    menu->items.clear();
    for (const std::string& value : sgExercisesNeedFilterDropDownData(library, col)) {
        ui::MenuItem item;
        item.text = value;
        // Duration classes are handed over in double quotes, "(All)" as "*".
        const std::string handed =
            value == "(All)" ? "*" : (col == 5 && value.find_first_of("<>") != std::string::npos ? "\"" + value + "\"" : value);
        // The handler captures the library by reference, and the column and handed text by value.
        item.onClick = [&library, col, handed](ui::Control*) { sgExercisesFilterSelect(library, col, handed); };
        menu->items.push_back(std::move(item));
    }
    // Opens at the bottom-left corner of the header cell, mapped to absolute coordinates.
    const ui::RectF cell = g->cellRect(col, 0);
    const ui::PointF at = g->localToAbsolute({cell.left, cell.bottom});
    menu->popup(at.x, at.y);
    return true;
}

}  // namespace workoutlibrary
