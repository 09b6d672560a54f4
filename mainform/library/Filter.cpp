/*
 * Filters, scrolls and pages the workout grid sgExercises. Three filter families work side by
 * side: type or group, duration, and media. Each handler removes only its own columns' conditions,
 * adds new ones and applies the filter again, so the other families' conditions stay. Each filter
 * change runs between begin and end, which show the hourglass, remove info rows, bracket the grid
 * update, and then restyle rows, update the count header and decide on the download info label.
 * When a filter leaves no data row, its conditions are taken back and a no-fitting message is
 * shown. Buttons are marked by font colour, and the combo boxes reach the same handlers through
 * the control stored in each item.
 */
#include "mainform/library/Filter.h"

#include <algorithm>
#include <any>
#include <array>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsText.h"
#include "mainform/library/Sort.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "ui/App.h"
#include "ui/GridSort.h"

namespace workoutlibrary {

namespace {

// Font colours of a chosen and an unchosen filter button.
constexpr std::uint32_t kMarked = 0xFF000000;
constexpr std::uint32_t kUnmarked = 0xFFFFFFFF;
// Fixed column indexes. The media and code columns are counted from the right instead, at colCount
// - 3 and colCount - 2.
constexpr int kGroupCol = 1;
constexpr int kTypeCol = 4;
constexpr int kDurationCol = 5;

// The first entry of each button array is the "all" button that the reset and the "all" paths
// mark.
constexpr std::array<const char*, 8> kTypeButtons = {
    "btExercisesAll",        "btExercisesOpenMy",   "btExercisesOpenFTP", "btExercisesOpenSimple",
    "btExercisesOpenStruct", "btExercisesOpenWeek", "btExercisesOpenGPX", "btExercisesOpenRace"};
constexpr std::array<const char*, 6> kDurationButtons = {"btExercisesAllMin", "btExercises45min",
                                                         "btExercises60min",  "btExercises80min",
                                                         "btExercises100min", "btExercises120min"};
constexpr std::array<const char*, 3> kMediaButtons = {"btExercisesWithAll", "btExercisesWithMusic",
                                                      "btExercisesWithVideo"};

// Music and Video accept a media cell holding '4' or their own digit. Both accepts only '4'. None
// means no media condition.
enum class MediaChoice { None, Music, Video, Both };

bool named(const ui::Control* c, const char* name) { return c && c->name == name; }

// From the first data row to the last row.
int clampTopRow(const ui::Grid& g, int top) {
    // With one fixed row and 50 rows, a top of 0 becomes 1 and a top of 60 becomes 49. With no
    // data rows, the first row is used.
    const int first = std::max(1, g.fixedRows);
    return std::clamp(top, first, std::max(first, g.rowCount() - 1));
}

// Data rows the grid's height holds.
int visibleRows(const ui::Grid& g) {
    // A height of 300 with 30 px rows and one fixed row gives 9. A row height of 0 gives 0 instead
    // of dividing.
    return g.defaultRowHeight > 0 ? static_cast<int>(g.height / g.defaultRowHeight) - g.fixedRows : 0;
}

std::string noFittingText() {
    return translation::get(2063,
                            "No fitting exercise found. You can create also your own workouts \"create new workout\".");
}

template <class T>
T* find(const WorkoutLibrary& lib, const char* name) {
    return lib.form.findChildAs<T>(name);
}

ui::Grid* grid(const WorkoutLibrary& lib) { return find<ui::Grid>(lib, "sgExercises"); }

int mediaColumn(const WorkoutLibrary& lib) {
    const ui::Grid* g = grid(lib);
    // -1 without a grid. removeColumn then matches no condition, and showColumn ignores it.
    return g ? g->colCount() - 3 : -1;
}

int codeColumn(const WorkoutLibrary& lib) {
    const ui::Grid* g = grid(lib);
    return g ? g->colCount() - 2 : -1;
}

void mark(const WorkoutLibrary& lib, const char* name, bool marked) {
    // Only text controls can be marked; other controls with the name are left alone.
    if (auto* b = find<ui::TextControl>(lib, name)) b->textSettings.fontColor = marked ? kMarked : kUnmarked;
}

bool hasFilterOn(const ui::Grid& g, int column) {
    return std::any_of(g.filter.begin(), g.filter.end(), [&](const ui::FilterCondition& f) { return f.column == column; });
}

// Drops the column's items and shows all rows again, so that the remaining items apply afresh.
void removeColumn(ui::Grid& g, int column) {
    std::erase_if(g.filter, [&](const ui::FilterCondition& f) { return f.column == column; });
    g.removeFilter();
}

// Conditions compare with letter case. Further alternatives on the same column join the
// condition with "|".
void addFilter(ui::Grid& g, int column, const std::string& condition) {
    g.filter.push_back({column, condition, true, false});
}

void apply(ui::Grid& g) {
    // An empty list applies nothing, so the rows shown by the preceding removeFilter stay visible.
    if (!g.filter.empty()) g.applyFilter();
}

// True when only the fixed rows remain visible.
bool noDataRow(const ui::Grid& g) { return g.visibleRowCount() <= g.fixedRows; }

void setClearFilter(const WorkoutLibrary& lib, bool enabled) {
    if (ui::Control* clear = find<ui::Control>(lib, "btExercisesClearFilter")) clear->enabled = enabled;
    if (auto* image = find<ui::Image>(lib, "iExercisesClearFilter"))
        image->bitmap = lib.form.getBitmap(enabled ? "ClearFilter" : "ClearFilterD");
}

void setClearFilterByRule(const WorkoutLibrary& lib, const ui::Grid& g) {
    // The clear button is enabled while any condition exists or any row is hidden.
    setClearFilter(lib, !g.filter.empty() || g.visibleRowCount() < g.rowCount());
}

void hideInfoLabel(const WorkoutLibrary& lib) {
    if (ui::Control* info = find<ui::Control>(lib, "lExercisesInfo")) info->visible = false;
}

void showColumn(ui::Grid& g, int column) {
    // Only a zero-width column is widened, and an index out of range is ignored.
    if (column >= 0 && column < g.colCount() && g.columnWidth(column) <= 0)
        g.setColumnWidth(column, g.defaultColumnWidth);
}

// The choose-or-download icon of each row for the media variant now chosen.
void renewActionIcons(WorkoutLibrary& lib, ui::Grid&) { refreshExerciseActionIcons(lib); }

// Must be paired with end, which closes the grid update and hides the hourglass.
void begin(WorkoutLibrary& lib, ui::Grid& g, bool reapplyInfoRows) {
    lib.form.showHourglass();
    lib.removeExerciseInfoRows(reapplyInfoRows);
    lib.form.settingsHelp.configSaveEnabled(1);
    g.beginUpdate();
}

enum class Hint { Check, CheckOwn, Skip };

// Skip is used where the caller has already shown a message or handled the info label. CheckOwn
// picks the text for own workouts.
void end(WorkoutLibrary& lib, ui::Grid& g, Hint hint = Hint::Check) {
    lib.sgExercisesApplyStyleLookup(nullptr);
    lib.updateExerciseCountHeader();
    g.endUpdate();
    lib.form.hideHourglass();
    if (hint != Hint::Skip) checkForExercisesDownloadInfo(lib, hint == Hint::CheckOwn);
}

// The favourite codes of the riders ticked active (their pending state counts), each once.
std::vector<std::string> favouriteCodes(const WorkoutLibrary& lib) {
    std::vector<std::string> codes;
    const auto add = [&](const TRider* rider, const char* box) {
        if (!rider || rider->favorits.empty()) return;
        const ui::Control* check = find<ui::Control>(lib, box);
        const bool active = lib.form.enableCheckBoxList ? lib.form.enableCheckBoxList->getCurrentState(check)
                                                        : mainform::isCheckedBox(check);
        // Codes already collected are not added twice, so a code both riders share appears once.
        if (active) TStringUtils::addAllNew(codes, rider->favorits, ",");
    };
    add(lib.form.workoutRun.rider1, "cbConnectionsRider1");
    add(lib.form.workoutRun.rider2, "cbConnectionsRider2");
    // Empty items, for example from ",,", would otherwise become conditions.
    std::erase_if(codes, [](const std::string& c) { return c.empty(); });
    return codes;
}

// Two paths. A text item from the type combo clears every condition of every family and sets a
// single one. A button replaces only the group, type and code conditions.
void typeFilter(WorkoutLibrary& lib, ui::Control* sender, const std::string* itemValue) {
    ui::Grid* gp = grid(lib);
    if (!gp) return;
    ui::Grid& g = *gp;
    begin(lib, g, false);
    ui::Control* plan = find<ui::Control>(lib, "btExercisesActivatePlan");
    if (plan) plan->visible = false;
    const int code = codeColumn(lib);
    // The group, type and code columns are cleared on both paths before anything new is added.
    for (int column : {kGroupCol, kTypeCol, code}) removeColumn(g, column);
    const bool ftp = named(sender, "btExercisesOpenFTP");
    if (itemValue) {
        // Item values also drop the duration and media conditions.
        g.filter.clear();
        g.removeFilter();
        if (*itemValue == "GROUP_SESSIONS") {
            // Group sessions are the rows whose code column matches "q*".
            addFilter(g, code, "q*");
        } else if (*itemValue == "FAVORITS") {
            // No code: a condition no workout name meets.
            const std::vector<std::string> codes = favouriteCodes(lib);
            if (codes.empty())
                addFilter(g, 0, "-");
            else
                for (std::size_t i = 0; i < codes.size(); ++i) g.filter.push_back({code, codes[i], true, true, i > 0});
        } else {
            showColumn(g, kGroupCol);
            const std::string condition =
                itemValue->find('*') == std::string::npos ? "\"" + *itemValue + "\"" : *itemValue;
            addFilter(g, kGroupCol, condition);
            lib.form.planDownloads.placeActivatePlanButton(1, 0);
            if (plan) {
                // The activate-plan button keeps the plan condition in its tag and shows only when
                // a rider is assigned.
                plan->tagString = condition;
                plan->visible = lib.form.workoutRun.rider1 || lib.form.workoutRun.rider2;
            }
        }
        for (const char* b : kTypeButtons) mark(lib, b, false);
    } else {
        for (const char* b : kTypeButtons) mark(lib, b, named(sender, b));
        // A null sender or All keeps only the remaining families' conditions and shows no message,
        // even when no row is left.
        if (!sender || named(sender, "btExercisesAll")) {
            mark(lib, "btExercisesAll", true);
            showColumn(g, kGroupCol);
            apply(g);
            setClearFilterByRule(lib, g);
            end(lib, g);
            return;
        }
        // One entry per button. The Week and Race conditions pass through translation, so they
        // follow the interface language.
        const struct {
            const char* button;
            int column;
            std::string condition;
        } choices[] = {
            {"btExercisesOpenMy", kGroupCol, "My*"},
            {"btExercisesOpenFTP", kTypeCol, "\"Test\""},
            {"btExercisesOpenSimple", kGroupCol, "*min | Standard"},
            {"btExercisesOpenStruct", kGroupCol, "!*GPX* & !Free & !Test"},
            {"btExercisesOpenGPX", kGroupCol, "*GPX*"},
            {"btExercisesOpenWeek", kGroupCol, translation::get(1646, "*Weeks*")},
            {"btExercisesOpenRace", kTypeCol, "\"" + translation::get(9016, "Race") + "\""},
        };
        for (const auto& c : choices) {
            if (!named(sender, c.button)) continue;
            showColumn(g, c.column);
            addFilter(g, c.column, c.condition);
        }
    }
    apply(g);
    setClearFilter(lib, true);
    if (!noDataRow(g)) {
        // On success, FTP skips the download hint and hides the label, My uses the text for own
        // workouts, and every other button uses the general text.
        end(lib, g, ftp ? Hint::Skip : named(sender, "btExercisesOpenMy") ? Hint::CheckOwn : Hint::Check);
        if (ftp) hideInfoLabel(lib);
        return;
    }
    const int media = mediaColumn(lib);
    // FTP tests get a second try without the media condition. The message is shown only when that
    // try finds rows.
    if (ftp && hasFilterOn(g, media)) {
        removeColumn(g, media);
        apply(g);
        mark(lib, "btExercisesWithAll", true);
        mark(lib, "btExercisesWithMusic", false);
        mark(lib, "btExercisesWithVideo", false);
        if (!noDataRow(g)) {
            lib.form.showInfo(translation::get(2278, "The FTP-Tests have no backgound music and/or video. So we "
                                                     "removed this filter."),
                              mtInformation);
            hideInfoLabel(lib);
            end(lib, g, Hint::Skip);
            return;
        }
    }
    // Otherwise the group and type conditions are taken back; the duration and media conditions
    // stay.
    removeColumn(g, kGroupCol);
    removeColumn(g, kTypeCol);
    apply(g);
    setClearFilterByRule(lib, g);
    for (const char* b : kTypeButtons) mark(lib, b, false);
    lib.form.showInfo(noFittingText(), mtInformation);
    hideInfoLabel(lib);
    end(lib, g, Hint::Skip);
}

MediaChoice activeMediaChoice(const WorkoutLibrary& lib) {
    const ui::Grid* g = grid(lib);
    if (!g) return MediaChoice::None;
    const int media = mediaColumn(lib);
    for (const ui::FilterCondition& f : g->filter) {
        if (f.column != media) continue;
        const std::string& c = f.condition;
        // For example, "*4* | *3*" gives Video, "*4* | *2*" gives Music and "*4*" gives Both.
        const bool has4 = c.find('4') != std::string::npos, has3 = c.find('3') != std::string::npos,
                   has2 = c.find('2') != std::string::npos;
        // Order matters: Both is the only condition with '4' alone, and '3' is tested before '2'.
        if (has4 && !has3 && !has2) return MediaChoice::Both;
        if (has3) return MediaChoice::Video;
        if (has2) return MediaChoice::Music;
    }
    return MediaChoice::None;
}

void setMediaFilter(WorkoutLibrary& lib, MediaChoice choice) {
    ui::Grid* gp = grid(lib);
    if (!gp) return;
    ui::Grid& g = *gp;
    begin(lib, g, true);
    const int media = mediaColumn(lib);
    removeColumn(g, media);
    const auto markAll = [&] {
        mark(lib, "btExercisesWithAll", true);
        mark(lib, "btExercisesWithMusic", false);
        mark(lib, "btExercisesWithVideo", false);
    };
    if (choice == MediaChoice::None) {
        // With no media filter, the content type becomes NONE and the row icons are renewed before
        // filtering.
        lib.currContentType = static_cast<int>(TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE);
        renewActionIcons(lib, g);
        apply(g);
        setClearFilterByRule(lib, g);
        markAll();
        end(lib, g);
        return;
    }
    showColumn(g, media);
    // Both keeps the BOTH type and the single condition "*4*".
    TDisplayExerciseType type = TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_BOTH;
    if (choice == MediaChoice::Video) {
        addFilter(g, media, "*4* | *3*");
        type = TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_VIDEO;
    } else if (choice == MediaChoice::Music) {
        addFilter(g, media, "*4* | *2*");
        type = TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_AUDIO;
    } else {
        addFilter(g, media, "*4*");
    }
    lib.currContentType = static_cast<int>(type);
    mark(lib, "btExercisesWithAll", false);
    // The Music button lights for Music and Both, and the Video button for Video and Both.
    mark(lib, "btExercisesWithMusic", choice != MediaChoice::Video);
    mark(lib, "btExercisesWithVideo", choice != MediaChoice::Music);
    renewActionIcons(lib, g);
    apply(g);
    setClearFilter(lib, true);
    if (noDataRow(g)) {
        // The content type chosen stays; only the rows come back.
        removeColumn(g, media);
        apply(g);
        setClearFilterByRule(lib, g);
        markAll();
        lib.form.showInfo(noFittingText(), mtInformation);
        hideInfoLabel(lib);
        end(lib, g, Hint::Skip);
        return;
    }
    end(lib, g);
}

// Sets the box to its first item without running its change handler.
template <class Box>
void quietFirstItem(Box* box) {
    if (!box) return;
    // The handler is moved out and put back, so setItemIndex does not run the filter again.
    auto change = std::move(box->onChange);
    box->onChange = nullptr;
    box->setItemIndex(0);
    box->onChange = std::move(change);
}

ui::Control* itemControl(const ui::ComboBox& box) {
    const int i = box.itemIndex();
    if (i < 0 || i >= box.count()) return nullptr;
    // Items that stand for a button hold its Control*; any other item gives null.
    const std::any& object = box.items[static_cast<std::size_t>(i)].object;
    if (const auto* c = std::any_cast<ui::Control*>(&object)) return *c;
    return nullptr;
}

}  // namespace

void btExercisesOpenMyClick(WorkoutLibrary& library, ui::Control* sender) { typeFilter(library, sender, nullptr); }

void typeFilterItem(WorkoutLibrary& library, const std::string& value) { typeFilter(library, nullptr, &value); }

// Changes only the duration condition, leaving type and media conditions in place.
void btExercises45minClick(WorkoutLibrary& library, ui::Control* sender) {
    ui::Grid* gp = grid(library);
    if (!gp) return;
    ui::Grid& g = *gp;
    begin(library, g, true);
    removeColumn(g, kDurationCol);
    // A null sender or the all button clears the duration condition only.
    if (!sender || named(sender, "btExercisesAllMin")) {
        apply(g);
        setClearFilterByRule(library, g);
        for (const char* b : kDurationButtons) mark(library, b, b == kDurationButtons[0]);
        end(library, g);
        return;
    }
    showColumn(g, kDurationCol);
    // This is the 120 min band, used for btExercises120min and for any other sender. For example,
    // the 60 min band accepts more than 0:50:00 and at most 1:05:00.
    const char* condition = ">1:45:00&<=2:15:00";
    if (named(sender, "btExercises45min"))
        condition = ">0:40:00&<=0:50:00";
    else if (named(sender, "btExercises60min"))
        condition = ">0:50:00&<=1:05:00";
    else if (named(sender, "btExercises80min"))
        condition = ">1:05:00&<=1:25:00";
    else if (named(sender, "btExercises100min"))
        condition = ">1:25:00&<=1:45:00";
    addFilter(g, kDurationCol, condition);
    for (const char* b : kDurationButtons) mark(library, b, named(sender, b));
    apply(g);
    setClearFilter(library, true);
    if (noDataRow(g)) {
        removeColumn(g, kDurationCol);
        apply(g);
        setClearFilterByRule(library, g);
        library.form.showInfo(noFittingText(), mtInformation);
        hideInfoLabel(library);
        end(library, g, Hint::Skip);
        return;
    }
    end(library, g);
}

void btExercisesWithMusicClick(WorkoutLibrary& library, ui::Control* sender) {
    const bool all = !sender || named(sender, "btExercisesWithAll");
    const bool video = named(sender, "btExercisesWithVideo");
    // A toggle. Music with no media filter gives Music. Music pressed again gives None. Music
    // while Video is set gives Both. Music while Both is set gives Video.
    const MediaChoice before = all ? MediaChoice::None : activeMediaChoice(library);
    if (all || (!video && before == MediaChoice::Music) || (video && before == MediaChoice::Video)) {
        setMediaFilter(library, MediaChoice::None);
        return;
    }
    MediaChoice next = video ? MediaChoice::Video : MediaChoice::Music;
    if (before == MediaChoice::Both)
        next = video ? MediaChoice::Music : MediaChoice::Video;
    else if (before != MediaChoice::None)
        next = MediaChoice::Both;
    setMediaFilter(library, next);
}

// Sets the choice directly, without toggling. A null sender or any other name means no media
// condition.
void btExercisesWithMusicClick2(WorkoutLibrary& library, ui::Control* sender) {
    MediaChoice next = MediaChoice::None;
    if (named(sender, "btExercisesWithVideo"))
        next = MediaChoice::Video;
    else if (named(sender, "btExercisesWithMusic"))
        next = MediaChoice::Music;
    else if (named(sender, "cbExercisesMedia"))
        next = MediaChoice::Both;
    setMediaFilter(library, next);
}

void btExercisesClearFilterClick(WorkoutLibrary& library, ui::Control* /*sender*/) {
    ui::Grid* g = grid(library);
    if (!g) return;
    // Drops every condition of every family and moves the selection back to row 1.
    library.removeExerciseInfoRows(false);
    library.sgExercisesRow = 1;
    g->filter.clear();
    g->removeFilter();
    library.updateExerciseCountHeader();
    if (ui::Control* plan = find<ui::Control>(library, "btExercisesActivatePlan")) plan->visible = false;
    library.sgExercisesApplyStyleLookup(nullptr);
    setClearFilter(library, false);
    hideInfoLabel(library);
    // The search text is emptied without running its change handler, so no new search starts.
    if (auto* search = find<ui::Edit>(library, "eExerciseSearch")) {
        auto change = std::move(search->onChange);
        search->onChange = nullptr;
        search->setText("");
        search->onChange = std::move(change);
    }
    g->beginUpdate();
    library.currContentType = static_cast<int>(TDisplayExerciseType::NONE_DISPLAY_EXERCISE_TYPE);
    renewActionIcons(library, *g);
    g->endUpdate();
    resetExerciseFilterButtons(library);
    // The combos go back to their first item without firing their handlers, which would filter
    // again.
    for (const char* name : {"cbExercisesType", "cbExercisesDurations", "cbExercisesMedia"})
        quietFirstItem(find<ui::ComboBox>(library, name));
    library.form.settingsHelp.configSaveEnabled(1);
}

void resetExerciseFilterButtons(WorkoutLibrary& library) {
    for (const char* b : kTypeButtons) mark(library, b, b == kTypeButtons[0]);
    for (const char* b : kDurationButtons) mark(library, b, b == kDurationButtons[0]);
    for (const char* b : kMediaButtons) mark(library, b, b == kMediaButtons[0]);
}

void updateExerciseScrollButtons(WorkoutLibrary& library) {
    const ui::Grid* g = grid(library);
    if (!g) return;
    const int shown = visibleRows(*g);
    // Up is enabled above row 1. Down is enabled while more rows lie below than a page holds. For
    // example, with 50 rows and 9 shown, Down is disabled from top row 41.
    if (ui::Control* up = find<ui::Control>(library, "sgExercisesUp")) up->enabled = g->topRow > 1;
    if (ui::Control* down = find<ui::Control>(library, "sgExercisesDown"))
        down->enabled = g->topRow < g->rowCount() - shown;
}

void sgExercisesTopLeftChanged(WorkoutLibrary& library, int /*topRow*/) {
    ui::Grid* g = grid(library);
    if (!g) return;
    if (library.sgExercicesLastRow > 0) {
        if (ui::Control* panel = find<ui::Control>(library, "sgExercisesPanel")) {
            const float h = g->defaultRowHeight;
            // The panel sits one row below its row's display position. With 30 px rows, that row
            // at display row 12 and a top display row of 10, y is 90.
            const int shown = std::max(0, ui::displayRow(*g, library.sgExercicesLastRow));
            panel->y = h * static_cast<float>(shown - ui::topDisplayRow(*g) + 1);
            // Hidden once its first row scrolls under the header.
            panel->visible = panel->y >= h;
        }
    }
    updateExerciseScrollButtons(library);
}

void sgExercisesUpClick(WorkoutLibrary& library, ui::Control* sender) {
    ui::App::instance().synchronize([&library, sender] {
        ui::Grid* g = grid(library);
        if (!g || !sender) return;
        const int shown = visibleRows(*g);
        int top = g->topRow;
        // A page moves by the rows shown minus 2, so 9 visible rows move 7 at a time.
        if (sender->name == "iExercisesUp")
            top -= shown - 2;
        else if (sender->name == "iExercisesDown")
            top += shown - 2;
        else
            return;
        // Two rows of overlap between pages; never above the first data row.
        // The grid's top-row event moves the info panel and updates these buttons.
        top = clampTopRow(*g, top);
        // When the clamp leaves the top row unchanged, no grid event comes, so the buttons are
        // updated here directly.
        if (top != g->topRow)
            g->setTopRow(top);
        else
            updateExerciseScrollButtons(library);
    });
}

void sgExercisesMouseWheel(WorkoutLibrary& library, int wheelDelta, bool& handled) {
    ui::Grid* g = grid(library);
    if (!g || wheelDelta == 0) return;
    // Three rows a notch, the rows a page holds at most.
    const int rows = -wheelDelta / 40;
    const int top = clampTopRow(*g, g->topRow + (rows == 0 ? (wheelDelta > 0 ? -1 : 1) : rows));
    // The event counts as handled even when the grid is already at a limit.
    handled = true;
    if (top != g->topRow) {
        g->setTopRow(top);
    } else {
        updateExerciseScrollButtons(library);
    }
}

void checkForExercisesDownloadInfo(WorkoutLibrary& library, bool own) {
    mlog::info("checkForExercisesDownloadInfo");
    ui::Grid* g = grid(library);
    auto* info = find<ui::TextControl>(library, "lExercisesInfo");
    if (!g || !info) return;
    float sum = 0;
    // Sums the heights of the visible rows, header included, and stops as soon as the grid is
    // full.
    for (int row = 0; row < g->rowCount(); ++row) {
        if (g->isRowHidden(row)) continue;
        sum += g->rowHeight(row);
        if (sum >= g->height) {
            info->visible = false;
            return;
        }
    }
    // The label shows only when the rows fill less than three quarters of the grid. For example, a
    // height of 400 with 250 px of rows puts it at y 255 with height 140.
    if (sum >= 0.75f * g->height) {
        info->visible = false;
        return;
    }
    mlog::info("Add download info to sgExercises");
    info->setBounds(10, sum + 5, g->width - 30, g->height - sum - 10);
    info->setText(own ? translation::get(2279, "This are all exercises created by yourself. You can create more "
                                               "exercises with \"create new workout\".")
                      : translation::get(2274, "This are all exercises fitting to the current filter."));
    info->visible = true;
}

void fillTypeFilterItems(WorkoutLibrary& library, bool groupSessions, const std::vector<std::string>& plans) {
    auto* box = find<ui::ComboBox>(library, "cbExercisesType");
    if (!box) return;
    auto change = std::move(box->onChange);
    box->onChange = nullptr;
    const int chosen = box->itemIndex();
    // Items that hold a Control* stand for buttons and stay. The text items are built again below.
    std::erase_if(box->items, [](const ui::ListItem& item) { return !std::any_cast<ui::Control*>(&item.object); });
    if (groupSessions) box->addItem(translation::get(1653, "Group-Sessions"), std::string("GROUP_SESSIONS"));
    box->addItem(translation::get(1890, "Favorits"), std::string("FAVORITS"));
    for (const std::string& plan : plans) box->addItem(plan, plan);
    // The same position is kept when it still exists. Otherwise the first item is chosen, for
    // example when index 9 was chosen and only 7 items remain.
    box->setItemIndex(chosen < box->count() ? chosen : 0);
    box->onChange = std::move(change);
}

void bindFilterControls(WorkoutLibrary& library) {
    // Every handler captures this raw pointer, so the library must outlive the form's controls.
    WorkoutLibrary* lib = &library;
    library.btExercisesClearFilterClick = [lib](ui::Control* sender) { btExercisesClearFilterClick(*lib, sender); };
    if (ui::Control* clear = find<ui::Control>(library, "iExercisesClearFilter"))
        clear->onClick = [lib](ui::Control* sender) { btExercisesClearFilterClick(*lib, sender); };
    for (const char* b : kTypeButtons)
        if (ui::Control* c = find<ui::Control>(library, b))
            c->onClick = [lib](ui::Control* s) { btExercisesOpenMyClick(*lib, s); };
    for (const char* b : kDurationButtons)
        if (ui::Control* c = find<ui::Control>(library, b))
            c->onClick = [lib](ui::Control* s) { btExercises45minClick(*lib, s); };
    for (const char* b : kMediaButtons)
        if (ui::Control* c = find<ui::Control>(library, b))
            c->onClick = [lib](ui::Control* s) { btExercisesWithMusicClick(*lib, s); };
    library.sgExercisesUpClick = [lib](ui::Control* sender) { sgExercisesUpClick(*lib, sender); };
    // The Up and Down buttons pass their image control as the sender, because sgExercisesUpClick
    // tells the direction by the image names.
    for (const auto& [button, image] : {std::pair{"sgExercisesUp", "iExercisesUp"}, std::pair{"sgExercisesDown", "iExercisesDown"}})
        if (ui::Control* b = find<ui::Control>(library, button))
            b->onClick = [lib, image](ui::Control*) { sgExercisesUpClick(*lib, find<ui::Control>(*lib, image)); };
    if (ui::Grid* g = grid(library))
        g->onMouseWheel = [lib](ui::Control*, ui::ShiftState, int delta, bool& handled) {
            sgExercisesMouseWheel(*lib, delta, handled);
        };
    // Each combo item carries the button it stands for, or a text value of its own.
    if (auto* box = find<ui::ComboBox>(library, "cbExercisesType"))
        box->onChange = [lib, box](ui::Control*) {
            const int i = box->itemIndex();
            if (i < 0 || i >= box->count()) return;
            // A button item acts like a click on that button, and a text item goes to
            // typeFilterItem.
            if (ui::Control* c = itemControl(*box))
                btExercisesOpenMyClick(*lib, c);
            else if (const auto* v = std::any_cast<std::string>(&box->items[static_cast<std::size_t>(i)].object))
                typeFilterItem(*lib, *v);
        };
    if (auto* box = find<ui::ComboBox>(library, "cbExercisesDurations"))
        box->onChange = [lib, box](ui::Control*) {
            // An item with no control gives a null sender, which shows all durations.
            if (box->itemIndex() >= 0) btExercises45minClick(*lib, itemControl(*box));
        };
    if (auto* box = find<ui::ComboBox>(library, "cbExercisesMedia"))
        box->onChange = [lib, box](ui::Control*) {
            if (box->itemIndex() >= 0) btExercisesWithMusicClick2(*lib, itemControl(*box));
        };
}

}  // namespace workoutlibrary
