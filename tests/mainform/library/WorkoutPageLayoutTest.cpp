// The workout page's layout by the grid's width: filter rows, search box, command buttons,
// grid and scroll buttons, in button and compact filter mode.
#include <gtest/gtest.h>

#include "mainform/library/Layout.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

namespace wl = workoutlibrary;

class WorkoutPageLayout : public ShellFormFixture {
protected:
    // Shortcut for any named control of the shell form, viewed as a plain ui::Control so its x, y,
    // width, height and visible can be read and set.
    ui::Control& c(const char* name) { return control<ui::Control>(name); }
    // Right edge as x plus width, so adjacency checks read as "x equals the right edge of the
    // neighbour plus the gap".
    float right(const char* name) { return c(name).x + c(name).width; }
    // Showing or hiding the type filter's label and box together is how these tests switch between
    // compact filter mode and button mode; the grid top later depends on it (130 against 172).
    void compact(bool on) {
        for (const char* name : {"lExercisesTypeFilter", "cbExercisesType"}) c(name).visible = on;
    }
};

}  // namespace

// Each case sets a window size, a grid width and a filter mode, runs the layout once, and checks
// that every width and position is derived from the grid width.
TEST_F(WorkoutPageLayout, WidthsFollowTheGridWidth) {
    const struct {
        int clientWidth, clientHeight;
        float gridWidth;
        bool compact;
    } cases[] = {{1280, 800, 1100, false}, {1280, 800, 1100, true}, {1920, 1080, 1740, false},
                 {1920, 1080, 1740, true}, {800, 600, 620, true}};
    for (const auto& k : cases) {
        // Labels failures with the client width and mode, since the loop body is shared by all
        // five cases.
        SCOPED_TRACE(std::to_string(k.clientWidth) + (k.compact ? " compact" : " buttons"));
        form->setClientSize(k.clientWidth, k.clientHeight);
        form->xheight = static_cast<float>(k.clientHeight);
        // The riding panel is hidden and the page shown because the layout only runs while
        // pWorkouts is visible (see LayoutWaitsWhileThePageIsHidden).
        form->pExercise->visible = false;
        form->pWorkouts->visible = true;
        compact(k.compact);
        ui::Grid& grid = control<ui::Grid>("sgExercises");
        // The grid's left edge at 10 and its width from the case are the inputs every expected
        // value below is computed from.
        grid.setBounds(10, grid.y, k.gridWidth, grid.height);
        // The search box compares with the Import button's middle before it moves.
        const float importMiddle = c("btExerciseImport").x + c("btExerciseImport").width / 2;
        wl::myResizeExercises(form->workoutLibrary);

        // Example for grid width 1100: all = 1000 / 9 ≈ 111.11 and type = (1100 − 111.11 − 60) / 6
        // ≈ 154.81, so the All button, six type buttons and six gaps of 10 add up exactly to 1100.
        const float all = (k.gridWidth - 100) / 9;
        const float type = (k.gridWidth - all - 60) / 6;
        EXPECT_FLOAT_EQ(c("btExercisesAll").width, all);
        EXPECT_FLOAT_EQ(c("btExercisesAll").x, 10);
        EXPECT_FLOAT_EQ(c("btExercisesOpenMy").width, type);
        EXPECT_FLOAT_EQ(c("btExercisesOpenFTP").x, right("btExercisesOpenMy") + 10);
        EXPECT_FLOAT_EQ(right("btExercisesOpenGPX"), 10 + k.gridWidth);
        EXPECT_FLOAT_EQ(c("btExercisesOpenRace").x, right("btExercisesOpenGPX") + 10);
        // The clear button is right-aligned with the grid and shares the search box's row; the
        // search box ends 10 before it.
        EXPECT_FLOAT_EQ(right("btExercisesClearFilter"), 10 + k.gridWidth);
        EXPECT_FLOAT_EQ(c("btExercisesClearFilter").y, c("eExerciseSearch").y);
        EXPECT_FLOAT_EQ(right("eExerciseSearch"), c("btExercisesClearFilter").x - 10);
        // Default search width is one type width less the clear button and a gap. If the Week
        // button now lies right of Import's old middle, the box instead spans from Week's middle
        // to the clear button. Compact mode floors it at 160: with grid width 620, type ≈ 83.70,
        // so the default is below 73.70 and the floor applies.
        float search = type - c("btExercisesClearFilter").width - 10;
        if (c("btExercisesOpenWeek").x > importMiddle)
            search = c("btExercisesClearFilter").x - c("btExercisesOpenWeek").x - c("btExercisesOpenWeek").width / 2;
        if (k.compact) search = std::max(160.0f, search);
        EXPECT_FLOAT_EQ(c("eExerciseSearch").width, search);
        if (k.compact) {
            EXPECT_GE(c("eExerciseSearch").width, 160);
        }
        // New, Read GPX and Import share equal widths in the space left of the search box, each 10
        // after the previous.
        const float newWidth = (c("eExerciseSearch").x - 10 - 40) / 3;
        EXPECT_FLOAT_EQ(c("btExerciseNew").width, newWidth);
        EXPECT_FLOAT_EQ(c("btExerciseReadGPX").x, right("btExerciseNew") + 10);
        EXPECT_FLOAT_EQ(c("btExerciseImport").x, right("btExerciseReadGPX") + 10);
        // The duration, media and type boxes split the space between the type box's left edge and
        // the search box into three equal widths.
        const float box = (c("eExerciseSearch").x - c("cbExercisesType").x - 40) / 3;
        EXPECT_FLOAT_EQ(c("cbExercisesDurations").width, box);
        EXPECT_FLOAT_EQ(c("cbExercisesMedia").x, right("cbExercisesDurations") + 10);
        // The duration row's buttons reuse the All width; the wider 30 gap separates the duration
        // group from the media group.
        EXPECT_FLOAT_EQ(c("btExercises120min").width, all);
        EXPECT_FLOAT_EQ(c("btExercisesWithAll").x, right("btExercises120min") + 30);
        // Without the video option the music button takes the video button's place too.
        EXPECT_FLOAT_EQ(c("btExercisesWithMusic").width, 2 * all + 10);
        EXPECT_FALSE(c("btExercisesWithVideo").visible);
        // Compact mode needs one row less above the grid, hence 130 against 172.
        EXPECT_FLOAT_EQ(grid.y, k.compact ? 130 : 172);
        // The grid fills the page down to 3 above its bottom edge.
        EXPECT_FLOAT_EQ(grid.y + grid.height, form->pWorkouts->height - 3);
        // The scroll buttons are as wide as the scroll bar and right-aligned with the grid,
        // leaving a 20 gap centred on the grid's middle: Up ends 10 above it, Down starts 10
        // below.
        EXPECT_FLOAT_EQ(c("sgExercisesUp").width, form->getScrollBarWidth());
        EXPECT_FLOAT_EQ(right("sgExercisesDown"), right("sgExercises"));
        EXPECT_FLOAT_EQ(c("sgExercisesUp").y + c("sgExercisesUp").height, grid.y + grid.height / 2 - 10);
        EXPECT_FLOAT_EQ(c("sgExercisesDown").y, grid.y + grid.height / 2 + 10);
        // A completed layout clears the pending-resize flag.
        EXPECT_FALSE(form->needResizeExercises);
    }
}

// Checking the video option while the music button is visible splits the media space: the music
// button drops to the All-minutes width and the video button appears right after it.
TEST_F(WorkoutPageLayout, VideoOptionSplitsTheMediaButtons) {
    form->xheight = 800;
    form->pWorkouts->visible = true;
    control<ui::CheckBox>("cbConfigShowVideos").setChecked(true);
    c("btExercisesWithMusic").visible = true;
    wl::myResizeExercises(form->workoutLibrary);
    EXPECT_FLOAT_EQ(c("btExercisesWithMusic").width, c("btExercisesAllMin").width);
    EXPECT_FLOAT_EQ(c("btExercisesWithVideo").x, right("btExercisesWithMusic") + 10);
    EXPECT_TRUE(c("btExercisesWithVideo").visible);
}

// While the page is hidden the layout only marks itself pending and leaves sizes alone; the next
// call with the page visible applies it and clears the mark.
TEST_F(WorkoutPageLayout, LayoutWaitsWhileThePageIsHidden) {
    form->pWorkouts->visible = false;
    const float before = c("btExercisesAll").width;
    c("btExercisesAll").setSize(before + 33, c("btExercisesAll").height);
    // Cleared first so the true read after the call can only come from this call.
    form->needResizeExercises = false;
    wl::myResizeExercises(form->workoutLibrary);
    EXPECT_TRUE(form->needResizeExercises);
    EXPECT_FLOAT_EQ(c("btExercisesAll").width, before + 33);
    form->xheight = 800;
    form->pWorkouts->visible = true;
    wl::myResizeExercises(form->workoutLibrary);
    EXPECT_FALSE(form->needResizeExercises);
    // The grid keeps the fixture's width here, so All follows the same nine-way split as in the
    // first test.
    EXPECT_FLOAT_EQ(c("btExercisesAll").width, (control<ui::Grid>("sgExercises").width - 100) / 9);
}

// In compact mode the filter boxes and their labels sit in the search box's row, clear of the
// command buttons above, also with the riding panel above the page and after the tab click's
// own filter placing.
TEST_F(WorkoutPageLayout, CompactRowsDoNotOverlap) {
    const struct {
        int clientWidth, clientHeight;
        float gridWidth;
        bool ridingPanel;
    } cases[] = {{1280, 800, 1100, false}, {1280, 800, 1100, true}, {1920, 1080, 1740, true}, {800, 600, 620, true}};
    // Every pair of these 13 controls must be disjoint after layout.
    const char* names[] = {"lExercisesTypeFilter", "lExercisesDurationFilter", "lExercisesMediaFilter",
                           "cbExercisesType",      "cbExercisesDurations",     "cbExercisesMedia",
                           "eExerciseSearch",      "btExercisesClearFilter",   "btExerciseNew",
                           "btExerciseReadGPX",    "btExerciseImport",         "lExercises",
                           "sgExercises"};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.clientWidth) + (k.ridingPanel ? " with riding panel" : ""));
        form->setClientSize(k.clientWidth, k.clientHeight);
        form->xheight = static_cast<float>(k.clientHeight);
        // Cases with the riding panel shown check that the rows still separate when the page sits
        // lower.
        form->pExercise->visible = k.ridingPanel;
        form->pWorkouts->visible = true;
        compact(true);
        // The other filter labels and boxes and the list label are made visible so they take part
        // in the overlap check.
        for (const char* name : {"lExercisesDurationFilter", "cbExercisesDurations", "lExercisesMediaFilter",
                                 "cbExercisesMedia", "lExercises"})
            c(name).visible = true;
        // Boxes left in the command buttons' row are moved down to the search row.
        for (const char* name : {"cbExercisesType", "cbExercisesDurations", "cbExercisesMedia"})
            c(name).setPosition(c(name).x, c("btExerciseNew").y);
        ui::Grid& grid = control<ui::Grid>("sgExercises");
        grid.setBounds(10, grid.y, k.gridWidth, grid.height);
        wl::myResizeExercises(form->workoutLibrary);
        // The filter placement is run after the page layout, in the same order as a tab click.
        wl::resizeExerciseFilter(form->workoutLibrary);

        EXPECT_FLOAT_EQ(c("cbExercisesType").y, c("eExerciseSearch").y);
        // The media label sits directly on top of the search row, 2 above the search box.
        EXPECT_FLOAT_EQ(c("lExercisesMediaFilter").y + c("lExercisesMediaFilter").height + 2, c("eExerciseSearch").y);
        EXPECT_LE(right("cbExercisesMedia"), c("eExerciseSearch").x);
        // Starting j at i + 1 checks each unordered pair once, 78 pairs for 13 names.
        for (std::size_t i = 0; i < std::size(names); ++i) {
            for (std::size_t j = i + 1; j < std::size(names); ++j) {
                const ui::Control& a = c(names[i]);
                const ui::Control& b = c(names[j]);
                // Two rectangles are apart when one lies wholly left, right, above or below the
                // other; edges that only touch count as apart.
                const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                                   b.y + b.height <= a.y;
                EXPECT_TRUE(apart) << names[i] << " [" << a.x << "," << a.y << " " << a.width << "x" << a.height
                                   << "] overlaps " << names[j] << " [" << b.x << "," << b.y << " " << b.width
                                   << "x" << b.height << "]";
            }
        }
    }
}
