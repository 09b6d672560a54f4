// The side menu's layout pass: row height, icon edge and folded width, the big logo, the
// clock, the rows of split mode and full screen, the shared top row, the caption font loop,
// folding, split mode, one stretched row, colours and the mouse-over look.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/mainform/settings/SideMenuFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/TextMetrics.h"

namespace {

using SideMenuLayoutTest = SideMenuFixture;

TEST_F(SideMenuLayoutTest, RowHeightIconEdgeAndLogoFollowThePanel) {
    const struct {
        const char* name;
        float width, height, startY;
        bool folded;
        bool debugShown;  // 13 rows; otherwise only Home, Workouts and the zoom items: 5 rows
        float h, y0, icon, fold;
        float logoW, logoH;  // the logo stands at x 10, centred in its row
    } cases[] = {
        {"13 rows", 240, 1040, 0, false, true, 80, 0, 48, 68, 220, 57.39f},
        // The icon edge is limited by the row height; the logo takes the icon's height.
        {"5 rows", 400, 150, 0, false, false, 30, 0, 28, 48, 107.33f, 28},
        {"top offset", 240, 1040, 10, false, true, 1020.0f / 13, 10, 48, 68, 220, 57.39f},
        // Folded, the top offset does not count; the small logo is as large as an icon.
        {"folded", 240, 1040, 10, true, true, 80, 0, 48, 68, 48, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.debugShown) {
            menu().showDebug();
        } else {
            for (int id : {8003, 8004, 8006, 0, 8018, 8012, 8009}) menu().findItem(id)->visible = false;
        }
        menu().startY = c.startY;
        if (c.folded) menu().foldMenu();
        layOut(c.width, c.height);
        ASSERT_EQ(menu().getVisibleItemCount(), c.debugShown ? 13 : 5);
        EXPECT_NEAR(menu().bitmapWidth, c.icon, 0.01);
        EXPECT_NEAR(menu().getFoldWidth(), c.fold, 0.01);
        EXPECT_FLOAT_EQ(menu().getUnfoldWidth(), c.width);
        EXPECT_NEAR(form->pMenu->width, c.folded ? c.fold : c.width, 0.01);

        const ui::Control& home = control<ui::Control>("menuHome");
        EXPECT_NEAR(home.height, c.h, 0.01);
        // Positions 0 and 1 share the top row: Home is the second row.
        EXPECT_NEAR(home.y, c.y0 + c.h, 0.01);
        EXPECT_NEAR(control<ui::Control>("menuWorkouts").y, c.y0 + 2 * c.h, 0.01);
        EXPECT_NEAR(home.width, c.folded ? c.fold : c.width, 0.01);
        const ui::Control& icon = control<ui::Control>("menuHomeImage");
        EXPECT_NEAR(icon.width, c.icon, 0.01);
        EXPECT_NEAR(icon.y, (c.h - c.icon) / 2, 0.01);

        const char* top = c.folded ? "menuLogoSmall" : "menuLogoBig";
        const char* other = c.folded ? "menuLogoBig" : "menuLogoSmall";
        EXPECT_TRUE(control<ui::Control>(top).visible);
        EXPECT_FALSE(control<ui::Control>(other).visible);
        EXPECT_NEAR(control<ui::Control>(top).y, c.y0, 0.01);
        EXPECT_NEAR(control<ui::Control>(top).height, c.h, 0.01);
        const ui::Control& logo = control<ui::Control>((std::string(top) + "Image").c_str());
        EXPECT_NEAR(logo.x, 10, 0.01);
        EXPECT_NEAR(logo.y, (c.h - c.logoH) / 2, 0.01);
        EXPECT_NEAR(logo.width, c.logoW, 0.01);
        EXPECT_NEAR(logo.height, c.logoH, 0.01);
    }
}

TEST_F(SideMenuLayoutTest, ClockSitsBetweenTheLogoRowAndTheFirstItem) {
    const ui::Label& clock = control<ui::Label>("menuTime");
    for (bool folded : {false, true}) {
        SCOPED_TRACE(folded ? "folded" : "unfolded");
        if (folded) menu().foldMenu();
        menu().showTime = true;
        layOut(400, 800);
        menu().resizeMenu();  // the clock's height follows its font in the pass before
        const float c = clock.height + 6;
        const float h = (800 - c) / 12;
        EXPECT_TRUE(clock.visible);
        EXPECT_NEAR(clock.y, h + 3, 0.01);
        EXPECT_NEAR(clock.width, folded ? menu().getFoldWidth() : 400, 0.01);
        EXPECT_NEAR(control<ui::Control>("menuHome").y, h + c, 0.01);
        EXPECT_NEAR(control<ui::Control>("menuWorkouts").y, 2 * h + c, 0.01);
    }
    menu().showTime = false;
    menu().resizeMenu();
    EXPECT_FALSE(clock.visible);
    EXPECT_NEAR(control<ui::Control>("menuHome").y, 800.0f / 12, 0.01);
}

TEST_F(SideMenuLayoutTest, SplitModeAndFullScreenKeepOnlyTheirRow) {
    menu().showSplit();
    menu().showFullscreen();
    // A second display: the Display-Switch item has a row and its icon.
    menu().findItem(8011)->visible = true;
    menu().showSwitch();
    menu().panelHeightSmall = 300;
    const struct {
        bool split, full;
        const char* rows;
        float panelHeight;
    } cases[] = {
        {false, false,
         "menuHome,menuWorkouts,menuProfile,menuSetup,menuHelp,menuSeparator8,menuDisplaySwitch,menuFullscreen,"
         "menuSplit,menuZoomIn,menuZoomOut,menuAlarm",
         800},
        {true, false, "menuSplit", 300},
        {false, true, "menuFullscreen", 300},
        {true, true, "", 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.split ? "split " : "") + (c.full ? "full screen" : ""));
        menu().splitted = c.split;
        menu().fullscreen = c.full;
        layOut(160, 800);
        EXPECT_EQ(shownRows(), c.rows);
        EXPECT_FLOAT_EQ(form->pMenu->height, c.panelHeight);
        // The rows keep the height of the whole menu.
        EXPECT_NEAR(control<ui::Control>("menuSplit").height, 800.0f / 13, 0.01);
    }
    // In split mode the Display-Switch icon may show, but its row does not.
    menu().splitted = true;
    menu().fullscreen = false;
    menu().resizeMenu();
    EXPECT_TRUE(control<ui::Control>("menuDisplaySwitchImage").visible);
    EXPECT_FALSE(control<ui::Control>("menuDisplaySwitch").isVisibleEffective());
    EXPECT_TRUE(control<ui::Control>("menuSplitLabel").visible);
    EXPECT_FALSE(control<ui::Control>("menuZoomInImage").visible);
}

TEST_F(SideMenuLayoutTest, WayBackTakesTheTopRowInPlaceOfTheLogo) {
    layOut(160, 800);
    const float h = 800.0f / 12;
    loadWorkout(false);
    menu().showAction(false);
    EXPECT_TRUE(control<ui::Control>("menuAction").visible);
    EXPECT_FALSE(control<ui::Control>("menuEditor").visible);
    EXPECT_NEAR(control<ui::Control>("menuAction").y, 0, 0.01);
    EXPECT_NEAR(control<ui::Control>("menuHome").y, h, 0.01);
    EXPECT_FALSE(control<ui::Control>("menuLogoBig").visible);
    EXPECT_FALSE(control<ui::Control>("menuLogoSmall").visible);
    menu().showAction(true);
    EXPECT_FALSE(control<ui::Control>("menuAction").visible);
    EXPECT_TRUE(control<ui::Control>("menuEditor").visible);
    EXPECT_EQ(control<ui::Label>("menuEditorLabel").hint, "Edit workout");
    menu().hideAction();
    EXPECT_TRUE(control<ui::Control>("menuLogoBig").visible);
    EXPECT_FALSE(control<ui::Control>("menuEditor").visible);
}

TEST_F(SideMenuLayoutTest, CaptionFontShrinksUntilTheWidestCaptionFits) {
    menu().fontSize = 14;
    auto size = [this](const char* label) { return control<ui::Label>(label).textSettings.font.size; };
    {
        SCOPED_TRACE("all fit");
        testsupport::LogCapture log;
        layOut(400, 800);
        EXPECT_FALSE(log.contains("Break Auto-Font-Size-Menu"));
        for (const char* label : {"menuHomeLabel", "menuFullscreenLabel", "menuDebugLabel"})
            EXPECT_FLOAT_EQ(size(label), 14) << label;
        EXPECT_FLOAT_EQ(size("menuTime"), 14);
    }
    {
        // 160 wide: the caption starts at 2 x 14 + 2 + 28 and has 100 to the panel's edge;
        // "Video-Fullscreen on" (hidden, but in a row) is 19 x 0.5 x size wide: 10.5 fits.
        SCOPED_TRACE("shrinks");
        ASSERT_FLOAT_EQ(control<ui::Control>("menuHomeImage").x, 14);
        layOut(160, 800);
        EXPECT_FLOAT_EQ(control<ui::Control>("menuHomeLabel").width, 100);
        for (const char* label : {"menuHomeLabel", "menuFullscreenLabel", "menuAlarmLabel", "menuZoomOutLabel"})
            EXPECT_FLOAT_EQ(size(label), 10.5f) << label;
        // Items without a row keep the base size.
        for (const char* label : {"menuDebugLabel", "menuExitLabel", "menuActionLabel"})
            EXPECT_FLOAT_EQ(size(label), 14) << label;
        EXPECT_FLOAT_EQ(size("menuTime"), 10.5f);
    }
    {
        SCOPED_TRACE("too wide even at 3");
        menu().findItem(8006)->defaultCaption = std::string(60, 'x');
        testsupport::LogCapture log;
        menu().panelWidth = 100;
        menu().changeLanguage();
        // 100 wide: icons of 13, captions from 43 with 55 to the edge; 60 x 1.5 does not fit.
        EXPECT_TRUE(log.contains("Break Auto-Font-Size-Menu: 0 55"));
        for (const char* label : {"menuHelpLabel", "menuHomeLabel", "menuFullscreenLabel"})
            EXPECT_FLOAT_EQ(size(label), 3) << label;
        EXPECT_FLOAT_EQ(size("menuDebugLabel"), 14);
        EXPECT_FLOAT_EQ(size("menuTime"), 3);
    }
}

TEST_F(SideMenuLayoutTest, FoldingShowsIconsOnlyAndUnfoldingBringsTheCaptionsBack) {
    layOut(160, 800);
    const float fold = menu().getFoldWidth();
    menu().foldMenu();
    EXPECT_TRUE(menu().folded);
    EXPECT_FLOAT_EQ(form->pMenu->width, fold);
    EXPECT_FLOAT_EQ(control<ui::Control>("menuHome").width, fold);
    EXPECT_FLOAT_EQ(control<ui::Control>("menuHomeImage").x, (fold - menu().bitmapWidth) / 2);
    EXPECT_FALSE(control<ui::Control>("menuHomeLabel").visible);
    EXPECT_TRUE(control<ui::Control>("menuHomeImage").visible);
    EXPECT_TRUE(control<ui::Control>("menuLogoSmall").visible);
    EXPECT_FALSE(control<ui::Control>("menuLogoBig").visible);
    menu().foldMenu();  // already folded: nothing
    EXPECT_TRUE(menu().folded);

    menu().unfoldMenu();
    EXPECT_FALSE(menu().folded);
    EXPECT_FLOAT_EQ(form->pMenu->width, 160);
    EXPECT_FLOAT_EQ(control<ui::Control>("menuHomeImage").x, 10);
    EXPECT_TRUE(control<ui::Control>("menuHomeLabel").visible);
    // A hidden item keeps its caption hidden.
    EXPECT_FALSE(control<ui::Control>("menuFullscreenLabel").visible);
    EXPECT_TRUE(control<ui::Control>("menuLogoBig").visible);
    EXPECT_FALSE(control<ui::Control>("menuLogoSmall").visible);
}

TEST_F(SideMenuLayoutTest, FoldToggleAndSplitItems) {
    // A menu with the fold toggle of its own.
    ui::Panel panel("pOtherMenu");
    TMyMenuItemList list(*form, &panel, -1, false, false, false);
    list.add(TMyMenuItem(8002, TMyMenuItem::kPage, "to training", "Action", false, false, true, false));
    list.add(TMyMenuItem(8021, TMyMenuItem::kPage, "to editor", "Editor", false, false, true, false));
    list.add(TMyMenuItem(8000, TMyMenuItem::kPage, "Startpage", "Home", true, false, true, true));
    list.add(TMyMenuItem(8016, TMyMenuItem::kToggle, "", "Fold", true, false, true, false));
    list.panelWidth = 200;
    list.panelHeight = 300;
    list.paintMenu(0);
    list.resizeMenu();
    TMyMenuItem& fold = list.item(3);
    EXPECT_EQ(fold.labelT->text, "Unfold menu");
    fold.labelT->click();
    EXPECT_TRUE(list.folded);
    EXPECT_TRUE(fold.selected);
    EXPECT_EQ(fold.labelT->text, "Fold menu");
    EXPECT_EQ(fold.image->hint, "Display the menu text again");
    EXPECT_FALSE(list.item(2).labelT->visible);
    EXPECT_FLOAT_EQ(panel.width, list.getFoldWidth());
    fold.image->click();
    EXPECT_FALSE(list.folded);
    EXPECT_EQ(fold.labelT->text, "Unfold menu");
    EXPECT_TRUE(list.item(2).labelT->visible);

    // Split mode folds the menu; leaving it does not unfold.
    const int split = menu().indexOf(8012);
    menu().workSplit(split);
    EXPECT_TRUE(menu().splitted);
    EXPECT_TRUE(menu().folded);
    EXPECT_TRUE(item(8012).selected);
    EXPECT_EQ(control<ui::Label>("menuSplitLabel").hint, "To increase Pedalzon to the full screen again");
    menu().workSplit(split);
    EXPECT_FALSE(menu().splitted);
    EXPECT_TRUE(menu().folded);
    EXPECT_EQ(control<ui::Image>("menuSplitImage").bitmapName, "SplitOffDark");
}

TEST_F(SideMenuLayoutTest, OneRowStretchesDownToAGivenY) {
    layOut(160, 800);
    const ui::Control& row = control<ui::Control>("menuFullscreen");
    const float y = row.y, h = row.height;
    menu().sizeMenuItem(8018, y + h + 50);
    EXPECT_FLOAT_EQ(row.height, h + 50);
    menu().sizeMenuItem(8018, y + 10);
    EXPECT_FLOAT_EQ(row.height, h + 50);
    menu().sizeMenuItem(4711, 2000);  // no such item
}

TEST_F(SideMenuLayoutTest, ColoursOfRowsLogosAndCaptions) {
    menu().menuColor = 0xFF112233;
    menu().setDarkMode(false);
    EXPECT_EQ(control<ui::Image>("menuLogoBigImage").bitmapName, "LogoBigLight");
    EXPECT_EQ(control<ui::Image>("menuLogoSmallImage").bitmapName, "LogoSmallLight");
    for (const char* row : {"menuLogoBig", "menuLogoSmall", "menuHome", "menuSeparator8", "menuExit"})
        EXPECT_EQ(control<ui::Rectangle>(row).fill.color, 0xFF112233u) << row;
    EXPECT_EQ(control<ui::Label>("menuHomeLabel").textSettings.fontColor, 0xFF0094FFu);
    EXPECT_EQ(control<ui::Image>("menuHomeImage").bitmapName, "HomeSelectedLight");

    // The riding screen's colours reach the rows, not the menu colour.
    menu().setMenuItemColor(0);
    EXPECT_EQ(control<ui::Rectangle>("menuHome").fill.color, 0u);
    EXPECT_EQ(control<ui::Rectangle>("menuLogoBig").fill.color, 0u);
    EXPECT_EQ(menu().menuColor, 0xFF112233u);

    // A style takes the start page's fill for the menu.
    form->applyColorScheme(true);
    EXPECT_EQ(menu().menuColor, form->pWizard->fill.color);
    EXPECT_EQ(control<ui::Rectangle>("menuHome").fill.color, form->pWizard->fill.color);
    EXPECT_EQ(control<ui::Image>("menuLogoBigImage").bitmapName, "LogoBigDark");
    EXPECT_EQ(control<ui::Label>("menuHomeLabel").textSettings.fontColor, 0xFFFFFFFFu);
}

TEST_F(SideMenuLayoutTest, MouseOverLookOfIconsAndCaptions) {
    auto& caption = control<ui::Label>("menuWorkoutsLabel");
    auto& icon = control<ui::Image>("menuWorkoutsImage");
    ASSERT_TRUE(caption.onMouseEnter && icon.onMouseLeave);
    caption.onMouseEnter(&caption);
    EXPECT_EQ(caption.textSettings.fontColor, 0xFFC0CCDAu);
    EXPECT_EQ(icon.bitmapName, "WorkoutsHoverDark");
    icon.onMouseLeave(&icon);
    EXPECT_EQ(caption.textSettings.fontColor, 0xFF9B9B9Bu);
    EXPECT_EQ(icon.bitmapName, "WorkoutsDark");
    // A sender without an item position changes nothing.
    ui::Label stray("stray");
    stray.tagString = "x";
    menu().hoverFontColor(&stray);
    menu().hoverFontColor(nullptr);
    EXPECT_EQ(icon.bitmapName, "WorkoutsDark");
}

}  // namespace
