/*
 * Positions the workout library's controls when the form resizes. myResizeExercises lays them out
 * in order: the type buttons, the clear button, the search box, the command buttons, the filter
 * boxes through resizeExerciseFilter, the duration and media buttons, then the grid and its scroll
 * buttons. Each step reads positions that an earlier step set, so the order matters. In compact
 * mode, detected when the type filter label is visible, the buttons keep their own y. bindLayout
 * stores both entry points on the library as callbacks.
 */
#include "mainform/library/Layout.h"

#include <algorithm>
#include <cmath>

#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"

namespace workoutlibrary {

namespace {

// Rows of the button mode: the commands and search at the top, then the type and duration rows.
constexpr float kTypeRowY = 90;
constexpr float kDurationRowY = 130;
// Room between a filter label and its combo box.
constexpr float kFilterLabelGap = 2;

ui::Control* get(WorkoutLibrary& lib, const char* name) { return lib.form.findChild(name); }

float right(const ui::Control* c) { return c->x + c->width; }

// Compact mode is detected by the type filter label being visible.
bool compactMode(WorkoutLibrary& lib) {
    const ui::Control* label = get(lib, "lExercisesTypeFilter");
    return label && label->visible;
}

}  // namespace

void resizeExerciseFilter(WorkoutLibrary& library) {
    ui::Control* type = get(library, "cbExercisesType");
    ui::Control* search = get(library, "eExerciseSearch");
    if (!type || !search) return;
    // Three equal boxes span from the type box to 40 pixels before the search box, 10 apart: type
    // at 10 and search at 400 give w 116.67, ending at 380.
    const float w = (search->x - type->x - 40) / 3;
    float x = type->x;
    // The boxes share the search box's row, their labels just above it; the command buttons
    // keep the top row to themselves.
    for (const auto& [label, box] : {std::pair{"lExercisesTypeFilter", "cbExercisesType"},
                                     std::pair{"lExercisesDurationFilter", "cbExercisesDurations"},
                                     std::pair{"lExercisesMediaFilter", "cbExercisesMedia"}}) {
        // Labels are clamped so they never rise above y 0.
        if (ui::Control* l = get(library, label))
            l->setBounds(x, std::max(0.0f, search->y - l->height - kFilterLabelGap), w, l->height);
        if (ui::Control* b = get(library, box)) b->setBounds(x, search->y, w, search->height);
        x += w + 10;
    }
}

void myResizeExercises(WorkoutLibrary& library) {
    TPedalzonF& form = library.form;
    // While the workouts panel is hidden, the resize is only flagged in needResizeExercises and
    // skipped.
    if (!form.pWorkouts || !form.pWorkouts->visible) {
        form.needResizeExercises = true;
        return;
    }
    auto* grid = form.findChildAs<ui::Grid>("sgExercises");
    ui::Control* search = get(library, "eExerciseSearch");
    ui::Control* clear = get(library, "btExercisesClearFilter");
    ui::Control* newButton = get(library, "btExerciseNew");
    ui::Control* readGpx = get(library, "btExerciseReadGPX");
    ui::Control* import = get(library, "btExerciseImport");
    ui::Control* week = get(library, "btExercisesOpenWeek");
    if (!grid || !search || !clear || !newButton || !readGpx || !import || !week) return;
    // Controls are moved into place before measuring. The workouts panel then starts below the
    // exercise panel when that shows, and takes the rest of xheight.
    form.moveExerciseToLayout();
    const float top = form.pExercise && form.pExercise->visible ? form.pExercise->y + form.pExercise->height : 0;
    form.pWorkouts->setBounds(form.pWorkouts->x, top, form.pWorkouts->width, std::max(0.0f, form.xheight - top));
    const bool compact = compactMode(library);
    const float left = grid->x;
    const float width = grid->width;

    // Type row.
    const float allWidth = (width - 100) / 9;
    // The all button, the six type buttons and their 10-pixel gaps fill the grid width exactly:
    // width 1000 gives 100 and 140.
    const float typeWidth = (width - allWidth - 60) / 6;
    float x = left;
    if (ui::Control* all = get(library, "btExercisesAll")) {
        all->setBounds(left, compact ? all->y : kTypeRowY, allWidth, all->height);
        x = left + allWidth + 10;
    }
    ui::Control* gpx = nullptr;
    for (const char* name : {"btExercisesOpenMy", "btExercisesOpenFTP", "btExercisesOpenSimple", "btExercisesOpenStruct",
                             "btExercisesOpenWeek", "btExercisesOpenGPX"}) {
        ui::Control* b = get(library, name);
        if (!b) continue;
        b->setBounds(x, compact ? b->y : kTypeRowY, typeWidth, b->height);
        x += typeWidth + 10;
        // gpx ends as the last type button found, and the race button goes to its right.
        gpx = b;
    }
    if (ui::Control* race = get(library, "btExercisesOpenRace"); race && gpx)
        race->setBounds(right(gpx) + 10, gpx->y, typeWidth, race->height);
    // The clear button is right-aligned first because the search box is measured from it.
    clear->setPosition(left + width - clear->width, clear->y);

    // Search box.
    float searchWidth = typeWidth - clear->width - 10;
    // When the new button is visible and the week button lies past the import button's middle, the
    // search box reaches from the week button's middle to the clear button. Compact mode keeps it
    // at least 160 wide.
    if (newButton->visible && week->x > import->x + import->width / 2)
        searchWidth = clear->x - week->x - week->width / 2;
    if (compact) searchWidth = std::max(160.0f, searchWidth);
    search->setBounds(clear->x - 10 - searchWidth, compact ? 80 : 8, searchWidth, search->height);
    clear->setPosition(clear->x, search->y);

    // Command buttons.
    const float newWidth = (search->x - left - 40) / 3;
    // The three command buttons share the room left of the search box. With the new button hidden,
    // the GPX button moves to the left edge and import widens by one button and a gap.
    newButton->setBounds(left, newButton->y, newWidth, newButton->height);
    readGpx->setBounds(newButton->visible ? right(newButton) + 10 : left, readGpx->y, newWidth, readGpx->height);
    import->setBounds(right(readGpx) + 10, import->y, newButton->visible ? newWidth : 2 * newWidth + 10, import->height);
    if (ui::Control* label = get(library, "lExercises")) {
        if (compact)
            label->setBounds(right(import) + 5, import->y + 8, width - (right(import) + 5), label->height);
        else
            label->setBounds(left, 45, right(import) - left, label->height);
    }
    // Called after the search box is placed, since the filter boxes are sized from it.
    resizeExerciseFilter(library);

    // Duration and media rows.
    x = left;
    for (const char* name : {"btExercisesAllMin", "btExercises45min", "btExercises60min", "btExercises80min",
                             "btExercises100min", "btExercises120min"}) {
        if (ui::Control* b = get(library, name)) {
            b->setBounds(x, compact ? b->y : kDurationRowY, allWidth, b->height);
            x += allWidth + 10;
        }
    }
    // An extra 20 pixels separate the duration buttons from the media buttons.
    x += 20;
    ui::Control* withAll = get(library, "btExercisesWithAll");
    ui::Control* music = get(library, "btExercisesWithMusic");
    ui::Control* video = get(library, "btExercisesWithVideo");
    if (withAll && music && video) {
        const float rowY = compact ? withAll->y : kDurationRowY;
        withAll->setBounds(x, rowY, allWidth, withAll->height);
        // Without videos, the music button also takes the video button's place and the video
        // button hides. With videos, the video button follows the music button's visibility.
        if (mainform::isCheckedBox(get(library, "cbConfigShowVideos"))) {
            music->setBounds(right(withAll) + 10, rowY, allWidth, music->height);
            video->setBounds(right(music) + 10, rowY, allWidth, video->height);
            video->visible = music->visible;
        } else {
            music->setBounds(right(withAll) + 10, rowY, 2 * allWidth + 10, music->height);
            video->visible = false;
        }
    }

    // The grid and its scroll buttons.
    grid->setBounds(left, compact ? 130 : 172, width, std::max(0.0f, form.pWorkouts->height - (compact ? 130 : 172) - 3));
    const float bar = form.getScrollBarWidth();
    // The grid starts at 130 in compact mode and 172 otherwise, and fills the workouts panel less
    // 3. The up and down buttons are squares of scroll-bar width on its right edge, 20 apart
    // around its middle.
    const float middle = grid->y + grid->height / 2;
    if (ui::Control* up = get(library, "sgExercisesUp")) up->setBounds(right(grid) - bar, middle - 10 - bar, bar, bar);
    if (ui::Control* down = get(library, "sgExercisesDown")) down->setBounds(right(grid) - bar, middle + 10, bar, bar);
    // Their pictures get the same square size at position 0, 0.
    for (const char* image : {"iExercisesUp", "iExercisesDown"})
        if (ui::Control* i = get(library, image)) i->setBounds(0, 0, std::round(bar), std::round(bar));
    library.sgExercisesApplyStyleLookup(nullptr);
    // Clears the flag that was set while the panel was hidden.
    form.needResizeExercises = false;
}

void bindLayout(WorkoutLibrary& library) {
    WorkoutLibrary* lib = &library;
    // The callbacks hold a raw pointer, so the library must outlive them.
    library.myResizeExercises = [lib] { myResizeExercises(*lib); };
    library.resizeExerciseFilter = [lib] { resizeExerciseFilter(*lib); };
}

}  // namespace workoutlibrary
