/*
 * Applies the workout list's search text when the search field is left. Earlier name (column 0) or
 * code (column 10) conditions are dropped, then the text is tried as a wildcard on column 0 and,
 * when at most one row stays visible, as a code on column 10. Grid changes run between beginUpdate
 * and endUpdate, followed by the count header and the clear-filter button.
 */
#include "mainform/library/Search.h"

#include <algorithm>

#include "core/MyLog.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"

namespace workoutlibrary {

namespace {

bool hasFilterOn(const ui::Grid& grid, int column) {
    return std::any_of(grid.filter.begin(), grid.filter.end(), [&](const ui::FilterCondition& f) { return f.column == column; });
}

void removeFilterOn(ui::Grid& grid, int column) {
    std::erase_if(grid.filter, [&](const ui::FilterCondition& f) { return f.column == column; });
}

}  // namespace

void eExerciseSearchExit(WorkoutLibrary& library, ui::Control* /*sender*/) {
    TPedalzonF& form = library.form;
    auto* grid = form.findChildAs<ui::Grid>("sgExercises");
    if (!grid) return;
    form.showHourglass();
    library.removeExerciseInfoRows(true);
    grid->beginUpdate();
    // Only conditions on columns 0 and 10 are erased; conditions on other columns stay in
    // grid.filter.
    if (hasFilterOn(*grid, 10)) {
        removeFilterOn(*grid, 10);
        removeFilterOn(*grid, 0);
        grid->removeFilter();
    } else if (hasFilterOn(*grid, 0)) {
        removeFilterOn(*grid, 0);
        grid->removeFilter();
    } else if (!grid->filter.empty()) {
        grid->removeFilter();
    }
    const std::string text = mainform::textOf(form.findChild("eExerciseSearch"));
    if (!text.empty()) {
        grid->filter.push_back({0, "*" + text + "*", false});
        grid->applyFilter();
        // The fallback uses the bare text without asterisks.
        if (grid->visibleRowCount() <= 1) {
            removeFilterOn(*grid, 0);
            grid->removeFilter();
            grid->filter.push_back({10, text, false});
            grid->applyFilter();
        }
    }
    library.sgExercisesApplyStyleLookup(nullptr);
    grid->endUpdate();
    library.updateExerciseCountHeader();
    // Enabled even when the search text is empty.
    if (ui::Control* clear = form.findChild("btExercisesClearFilter")) clear->enabled = true;
    if (auto* image = form.findChildAs<ui::Image>("iExercisesClearFilter")) image->bitmap = form.getBitmap("ClearFilter");
    form.hideHourglass();
}

}  // namespace workoutlibrary
