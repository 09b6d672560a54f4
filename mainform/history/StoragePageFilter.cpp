// The storage page's file list header drop-downs: the values a column offers and the filter
// a chosen value becomes.

#include <algorithm>

#include "core/MyLog.h"
#include "mainform/history/StoragePage.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/GridSort.h"

namespace {

// The first drop-down entry; choosing it removes the column's filter.
const char* const kAll = "(All)";
// The menu is found and reused by this name.
const char* const kDropDownName = "sgStorageFilesFilterDropDown";

}  // namespace

bool StoragePage::sgStorageFilesNeedFilterDropDown(int col) const {
    const ui::Grid* grid = files();
    // Neither the check boxes nor the hidden full name; a header without text has no listing.
    return grid && col >= 1 && col < grid->colCount() - 1 && !grid->cellText(col, 0).empty();
}

std::vector<std::string> StoragePage::sgStorageFilesFilterValues(int col) const {
    const ui::Grid* grid = files();
    if (!grid || !sgStorageFilesNeedFilterDropDown(col)) return {};
    // Every row's text, those the filter hides included, each once.
    std::vector<std::string> texts;
    for (int r = grid->fixedRows; r < grid->rowCount(); ++r) {
        std::string text = grid->cellText(col, r);
        if (!text.empty()) texts.push_back(std::move(text));
    }
    // A plain sort first, so unique drops every repeat; the stable sort then puts the texts in the
    // grid's sort order. Empty texts were left out above.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    std::stable_sort(texts.begin(), texts.end(),
                     [](const std::string& a, const std::string& b) { return ui::compareCellTexts(a, b) < 0; });
    texts.insert(texts.begin(), kAll);
    return texts;
}

void StoragePage::sgStorageFilesFilterSelect(int col, const std::optional<std::string>& value) {
    ui::Grid* grid = files();
    if (!grid) return;
    mlog::info("sgStorageFiles.FilterSelect " + std::to_string(col) + " " + (value ? *value : std::string("*")));
    // Each column keeps at most one condition, so an older one on the column goes first.
    std::erase_if(grid->filter, [col](const ui::FilterCondition& f) { return f.column == col; });
    if (value) {
        ui::FilterCondition condition;
        condition.column = col;
        condition.condition = *value;
        // The chosen text must match exactly, letter case included.
        condition.caseSensitive = true;
        condition.exact = true;
        grid->filter.push_back(condition);
    }
    // With no condition left the grid's filter is removed altogether.
    if (grid->filter.empty()) grid->removeFilter();
    else grid->applyFilter();
}

bool StoragePage::showStorageFilesFilterDropDown(int col) {
    ui::Grid* grid = files();
    if (!grid || !sgStorageFilesNeedFilterDropDown(col)) return false;
    auto* menu = grid->findChildAs<ui::PopupMenu>(kDropDownName);
    // The menu is made once, and its items are refilled on every opening.
    if (!menu) menu = grid->add<ui::PopupMenu>(kDropDownName);
    menu->items.clear();
    for (const std::string& text : sgStorageFilesFilterValues(col)) {
        ui::MenuItem item;
        item.text = text;
        // Only the first item, "(All)", carries no value.
        const std::optional<std::string> value =
            menu->items.empty() ? std::nullopt : std::optional<std::string>(text);
        item.onClick = [this, col, value](ui::Control*) { sgStorageFilesFilterSelect(col, value); };
        menu->items.push_back(std::move(item));
    }
    // The menu opens below the header cell's left edge.
    const ui::RectF cell = grid->cellRect(col, 0);
    const ui::PointF at = grid->localToAbsolute({cell.left, cell.bottom});
    menu->popup(at.x, at.y);
    return true;
}

void StoragePage::startFilesListing(const std::string& key) {
    ui::Grid* grid = files();
    // The same key keeps the filter, so a repeated listing is filtered again by
    // reapplyFilesFilter; any other key drops it.
    if (grid && key != filesListingKey_ && !grid->filter.empty()) {
        mlog::info("sgStorageFiles: filter removed");
        grid->filter.clear();
        grid->removeFilter();
    }
    filesListingKey_ = key;
}

void StoragePage::reapplyFilesFilter() {
    ui::Grid* grid = files();
    if (grid && !grid->filter.empty()) grid->applyFilter();
}
