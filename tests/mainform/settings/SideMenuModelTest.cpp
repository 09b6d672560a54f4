// The side menu's items: captions, hints, icons and colours by id, kind and state; the
// list's selection, show and hide operations, counts and clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "core/MyTranslate.h"
#include "mainform/shell/Resources.h"
#include "tests/mainform/settings/SideMenuFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/Style.h"

namespace {

// Tests the side menu's item model and the list that holds it. The first cases build single items
// through makeItem and check the caption, hint, icon name and caption colour each item derives
// from its id, kind and selection. For texts, they also depend on whichever translation table is
// loaded, and each loop switches between two tables. The SideMenuFixture cases drive the window's
// menu list through its select, show, hide, count, language, clock and zoom operations. They read
// the results back from named ui controls, so each expectation there rests on the fixture's item
// set and starting state, such as Home starting selected.
constexpr int kPage = TMyMenuItem::kPage;
constexpr int kAction = TMyMenuItem::kAction;
constexpr int kToggle = TMyMenuItem::kToggle;
constexpr int kSeparator = TMyMenuItem::kSeparator;

// Builds an item with the given id, kind, default caption, icon prefix and selection; the three
// fixed flags are the same for every item built here, so each case varies only what it checks.
TMyMenuItem makeItem(int transId, int kind, const char* caption, const char* prefix, bool selected = false) {
    return TMyMenuItem(transId, kind, caption, prefix, true, false, true, selected);
}

// Each case runs with English texts (empty table) and with the text ids themselves.
class SideMenuTexts : public ::testing::Test {
protected:
    // Loading the English table both before and after every test keeps a test that switched to the
    // id table from leaking it into the next one.
    void SetUp() override { english(); }
    void TearDown() override { english(); }
    // The file is looked up inside the temporary directory; with this empty table the items fall
    // back to their built-in English texts.
    void english() { translation::init(dir.dir() + "none.lang.EN"); }
    // With this table each lookup yields the text id itself, so a case can check which id an item
    // chose and not only its wording.
    void ids() { translation::init(dir.dir() + "Pedalzon.lang.XX"); }
    // Holds both table paths for the fixture's lifetime.
    testsupport::TempDir dir{"pedalzon-menu-texts"};
};

TEST_F(SideMenuTexts, CaptionsByIdStateAndPhoneMode) {
    // text is the English result and textId the id the item must choose; the 8003 rows show that
    // phone mode switches the id, from 8003 to 8021, while the English text stays the same.
    const struct {
        int transId;
        int kind;
        const char* defaultCaption;
        bool selected;
        bool phone;
        const char* text;
        const char* textId;
    } cases[] = {
        {8000, kPage, "Startpage", false, false, "Startpage", "8000"},
        {8021, kPage, "to editor", false, false, "to editor", "8021"},
        // The item's default says "Profiles"; its text is "Profile", in phone mode text 8021.
        {8003, kPage, "Profiles", false, false, "Profile", "8003"},
        {8003, kPage, "Profiles", false, true, "Profile", "8021"},
        {8007, kToggle, "Microfon off", false, false, "Microphon off", "8007"},
        {8007, kToggle, "Microfon off", true, false, "Microphon on", "8008"},
        {8009, kToggle, "Alarm off", false, false, "Alarm off", "8009"},
        {8009, kToggle, "Alarm off", true, false, "Alarm on", "8010"},
        {8016, kToggle, "", true, false, "Fold menu", "8016"},
        {8016, kToggle, "", false, false, "Unfold menu", "8017"},
        // Full screen keeps its caption in any state.
        {8018, kToggle, "Fullscreen off", false, false, "Video-Fullscreen on", "8018"},
        {8018, kToggle, "Fullscreen off", true, false, "Video-Fullscreen on", "8018"},
        {8018, kToggle, "Fullscreen off", true, true, "Fullscreen on", "8022"},
        {8019, kToggle, "", false, false, "Video-Fullscreen off", "8019"},
        {8019, kToggle, "", false, true, "Fullscreen off", "8023"},
    };
    // Every case is checked under both tables; the trace names id, state and mode so a failure
    // points at its row.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.transId) + (c.selected ? " on" : " off") + (c.phone ? " phone" : ""));
        const TMyMenuItem it = makeItem(c.transId, c.kind, c.defaultCaption, "X", c.selected);
        // The table is switched after the item is built, so these checks also show that getText
        // reads the current table on each call.
        english();
        EXPECT_EQ(it.getText(c.phone), c.text);
        ids();
        EXPECT_EQ(it.getText(c.phone), c.textId);
    }
}

TEST_F(SideMenuTexts, HintsByIdAndToggleState) {
    const struct {
        int transId;
        int kind;
        bool selected;
        // Passed to getHint; only the two zoom action items append it, as "(125%)" after the text
        // or the id.
        int zoom;
        const char* hint;
        const char* hintId;
    } cases[] = {
        {8000, kPage, true, 100, "Go back to Start-Dialog", "8100"},
        {8021, kPage, false, 100, "Edit workout", "8121"},
        {8020, kPage, false, 100, "Exit the app", "8120"},
        {8007, kToggle, false, 100, "To switch the microphon on", "8107"},
        {8007, kToggle, true, 100, "To switch the microphon off", "8108"},
        {8012, kToggle, true, 100, "To increase Pedalzon to the full screen again", "8113"},
        {8018, kToggle, false, 100, "The lower part of the app will be displayed as fullscreen", "8118"},
        // An action item's state does not change its hint; the zoom items show the zoom.
        {8014, kAction, true, 125, "Increase the display (125%)", "8114 (125%)"},
        {8015, kAction, false, 80, "Decrease the display (80%)", "8115 (80%)"},
        // Ids outside 8100 to 8121 have no hint.
        {0, kSeparator, false, 100, "", ""},
        {8050, kPage, false, 100, "", ""},
        {8021, kToggle, true, 100, "", ""},
        {7999, kPage, false, 100, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.transId) + (c.selected ? " on" : " off"));
        // The id table shows the hint id rule: the caption id plus 100 for most rows, one more for
        // a toggle that is on (8007 off gives 8107, on gives 8108; 8012 on gives 8113), and
        // nothing for 8021 as a toggle although as a page it gives 8121.
        const TMyMenuItem it = makeItem(c.transId, c.kind, "", "X", c.selected);
        english();
        EXPECT_EQ(it.getHint(c.zoom), c.hint);
        ids();
        EXPECT_EQ(it.getHint(c.zoom), c.hintId);
    }
}

TEST_F(SideMenuTexts, ShippedGermanTextsKeepTheZoomInTheHint) {
    // Loads the shipped German table from the resources directory, so real translations, not only
    // the two test tables, are checked to keep the zoom suffix and the on-state hint.
    translation::init(mainform::resourcesDir() + "/docs/Pedalzon.lang.DE");
    EXPECT_EQ(makeItem(8000, kPage, "Startpage", "Home").getText(false), "Startseite");
    EXPECT_EQ(makeItem(8014, kAction, "Zoom-In", "ZoomIn").getHint(110), "Anzeige vergrößern (110%)");
    EXPECT_EQ(makeItem(8007, kToggle, "Microfon off", "Microfon", true).getHint(100), "Mikrofon ausschalten");
}

TEST(SideMenuItem, IconNamesByKindAndState) {
    // Names are the prefix, then On or Off for toggles, then Hover or Selected and the theme.
    // Hover wins over selection, as in HomeHoverDark. Toggles over the video without hover put
    // Selected after the theme, as in AlarmOnDarkSelected.
    const struct {
        int kind;
        const char* prefix;
        bool selected;
        bool dark;
        bool hover;
        bool overlay;
        const char* name;
    } cases[] = {
        {kAction, "ZoomIn", false, true, false, false, "ZoomInDark"},
        {kAction, "ZoomIn", true, false, true, true, "ZoomInHoverLight"},
        {kPage, "Home", true, true, true, false, "HomeHoverDark"},
        {kPage, "Home", true, false, false, false, "HomeSelectedLight"},
        // Over the full-screen video a page icon looks selected even when it is not.
        {kPage, "Home", false, true, false, true, "HomeSelectedDark"},
        {kPage, "Workouts", false, false, false, false, "WorkoutsLight"},
        {kToggle, "Alarm", true, false, true, true, "AlarmOnHoverLight"},
        {kToggle, "Alarm", true, true, false, true, "AlarmOnDarkSelected"},
        {kToggle, "Alarm", true, false, false, false, "AlarmOnLight"},
        {kToggle, "Fullscreen", false, true, true, false, "FullscreenOffHoverDark"},
        {kToggle, "Fullscreen", false, false, false, true, "FullscreenOffLightSelected"},
        {kToggle, "Split", false, true, false, false, "SplitOffDark"},
        {kSeparator, "", false, true, true, true, ""},
    };
    // One 1x1 bitmap is registered under every expected name, so getBitmap finds an image exactly
    // when the computed name matches; the separator's empty name is registered too, yet its row
    // must still give no image.
    ui::ImageBook book;
    for (const auto& c : cases) book.add(c.name, std::make_shared<ui::Bitmap>(1, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TMyMenuItem it = makeItem(1, c.kind, "", c.prefix, c.selected);
        EXPECT_EQ(it.getBitmapName(c.dark, c.hover, c.overlay), c.name);
        // *c.name != 0 holds for every non-empty name, so only the separator row expects a null
        // image.
        EXPECT_EQ(it.getBitmap(&book, c.dark, c.hover, c.overlay) != nullptr, *c.name != 0);
    }
    // A name the container does not hold gives no icon.
    EXPECT_EQ(makeItem(1, kPage, "", "Nothing").getBitmap(&book, true, false, false), nullptr);
}

TEST(SideMenuItem, CaptionColoursDarkAndLight) {
    const struct {
        int transId;
        int kind;
        bool selected;
        // Expected colours per theme. In the light theme, a selected toggle changes colour only
        // for 8007 and 8009, while a selected 8012 keeps the unselected colour. In the dark theme,
        // only a selected page differs. The separator gets zero in both themes.
        ui::Color dark;
        ui::Color light;
    } cases[] = {
        {8007, kToggle, true, 0xFF9B9B9B, 0xFFFF0000},
        {8009, kToggle, true, 0xFF9B9B9B, 0xFFFF0000},
        {8009, kToggle, false, 0xFF9B9B9B, 0xFF000000},
        {8012, kToggle, true, 0xFF9B9B9B, 0xFF000000},
        {8000, kPage, true, 0xFFFFFFFF, 0xFF0094FF},
        {8001, kPage, false, 0xFF9B9B9B, 0xFF000000},
        {8014, kAction, true, 0xFF9B9B9B, 0xFF000000},
        {0, kSeparator, false, 0x00000000, 0x00000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transId);
        const TMyMenuItem it = makeItem(c.transId, c.kind, "", "X", c.selected);
        EXPECT_EQ(it.getFontColor(true), c.dark);
        EXPECT_EQ(it.getFontColor(false), c.light);
    }
    // The hover colour is static and depends only on the theme.
    EXPECT_EQ(TMyMenuItem::getHoverFontColor(true), 0xFFC0CCDAu);
    EXPECT_EQ(TMyMenuItem::getHoverFontColor(false), 0xFFFF7F50u);
}

// ---- The window's menu

using SideMenuModelTest = SideMenuFixture;

TEST_F(SideMenuModelTest, SelectingTheSelectedHomeStillClearsOtherSelections) {
    ASSERT_TRUE(item(8000).selected);
    // Home starts selected; marking two more items selected checks that selectHome still clears
    // them even though Home needs no change.
    item(8009).selected = true;  // the alarm is on
    item(8004).selected = true;
    menu().selectHome();
    EXPECT_TRUE(item(8000).selected);
    EXPECT_EQ(menu().selectedItem, menu().indexOf(8000));
    EXPECT_FALSE(item(8009).selected);
    EXPECT_FALSE(item(8004).selected);
    // Deselection refreshes the icons to their off, unselected dark names, while the label text is
    // not refreshed.
    EXPECT_EQ(control<ui::Image>("menuAlarmImage").bitmapName, "AlarmOffDark");
    EXPECT_EQ(control<ui::Image>("menuSetupImage").bitmapName, "SetupDark");
    // Deselected without a refresh: the caption keeps its text.
    EXPECT_EQ(control<ui::Label>("menuAlarmLabel").text, "Alarm off");

    // Moving the selection to Workouts recolours both captions with the dark-theme page colours
    // from the colour test above.
    menu().selectWorkouts();
    EXPECT_FALSE(item(8000).selected);
    EXPECT_TRUE(item(8001).selected);
    EXPECT_EQ(control<ui::Label>("menuWorkoutsLabel").textSettings.fontColor, 0xFFFFFFFFu);
    EXPECT_EQ(control<ui::Label>("menuHomeLabel").textSettings.fontColor, 0xFF9B9B9Bu);
}

TEST_F(SideMenuModelTest, VisibleItemCountCountsHiddenRowsButNotRemovedOnes) {
    // The top row, Home, Workouts, Profile, Setup, Help, separator, Fullscreen and Split
    // (hidden), Zoom-In, Zoom-Out, Alarm.
    EXPECT_EQ(menu().getVisibleItemCount(), 12);
    menu().hideAlarm();
    menu().hideFullscreen();
    // Hiding keeps the count at 12 because hide only blanks the row's image, while the row control
    // stays visible.
    EXPECT_EQ(menu().getVisibleItemCount(), 12);
    EXPECT_TRUE(control<ui::Control>("menuAlarm").visible);
    EXPECT_FALSE(control<ui::Control>("menuAlarmImage").visible);
    menu().showDebug();
    menu().showExit(true);
    // Debug and exit add two rows, 12 to 14; hideMicro removes nothing because the microphone was
    // not shown, so only hiding exit brings it to 13.
    EXPECT_EQ(menu().getVisibleItemCount(), 14);
    menu().hideMicro();
    menu().hideExit();
    EXPECT_EQ(menu().getVisibleItemCount(), 13);
    EXPECT_FALSE(control<ui::Control>("menuExit").visible);
    // The two ways back share the top row and do not count.
    menu().showAction(true);
    EXPECT_EQ(menu().getVisibleItemCount(), 13);
}

TEST_F(SideMenuModelTest, ShowAndHideOperationsActOnlyWhenTheirConditionHolds) {
    TMyMenuItem& exit = item(8020);
    ASSERT_FALSE(exit.visible);
    // Help's position is recorded to show that showExit alone only changes the item flags; the
    // rows move once resizeMenu lays them out again.
    const float helpY = control<ui::Control>("menuHelp").y;
    // Without a layout the rows stay where they are.
    menu().showExit(false);
    EXPECT_TRUE(exit.visible);
    EXPECT_FALSE(exit.hide);
    EXPECT_FLOAT_EQ(control<ui::Control>("menuHelp").y, helpY);
    menu().resizeMenu();
    EXPECT_LT(control<ui::Control>("menuHelp").y, helpY);
    EXPECT_TRUE(control<ui::Control>("menuExit").visible);

    // The microphone belongs to the menu only when shown; its caption is refreshed.
    EXPECT_FALSE(menu().isMicroVisible());
    // Selecting the item before showMicro makes the refreshed caption and both hints take the
    // on-state texts, ids 8008 and 8108 in the text tests.
    item(8007).selected = true;
    menu().showMicro();
    EXPECT_TRUE(menu().isMicroVisible());
    EXPECT_EQ(control<ui::Label>("menuMicrofonLabel").text, "Microphon on");
    EXPECT_EQ(control<ui::Label>("menuMicrofonLabel").hint, "To switch the microphon off");
    EXPECT_EQ(control<ui::Image>("menuMicrofonImage").hint, "To switch the microphon off");
    menu().hideMicro();
    EXPECT_FALSE(menu().isMicroVisible());
    // hideMicro sets the hide flag, and isMicroVisible then answers false.
    EXPECT_TRUE(item(8007).hide);

    // Full screen: shown again also when only its row was removed; the row flag stays.
    item(8018).visible = false;
    item(8018).hide = false;
    menu().showFullscreen();
    EXPECT_FALSE(item(8018).visible);
    EXPECT_FALSE(item(8018).hide);
    menu().hideFullscreen();
    EXPECT_TRUE(item(8018).hide);

    // Split, Alarm and Display-Switch only change their hide flag.
    item(8011).visible = false;
    menu().showSwitch();
    EXPECT_FALSE(item(8011).visible);
    EXPECT_FALSE(item(8011).hide);
}

TEST_F(SideMenuModelTest, FullScreenAndMicrophoneQueriesWithoutTheirItems) {
    ui::Panel panel("pOtherMenu");
    // A second list on its own panel holding only Home, so every full-screen, microphone and
    // switch query must answer false or null.
    TMyMenuItemList list(*form, &panel, -1, false, false, false);
    list.add(TMyMenuItem(8000, kPage, "Startpage", "Home", true, false, true, false));
    EXPECT_FALSE(list.isFullScreen());
    EXPECT_FALSE(list.isMicroVisible());
    EXPECT_EQ(list.getSwitchItem(), nullptr);
    // Operations on absent ids do nothing.
    list.showMicro();
    list.hideFullscreen();
    // A click on the full-screen id that the list does not hold must not put the form into
    // full-screen mode.
    list.menuItemClickForTransId(8018, true);
    EXPECT_FALSE(form->inFullscreenMode);
}

TEST_F(SideMenuModelTest, LanguageChangeRelabelsEveryItem) {
    // Switches to the id table in the fixture's folder, so after changeLanguage each caption and
    // both hints of a row show their ids; the alarm, being off, yields hint 8109.
    translation::init(ridesFolder.dir() + "Pedalzon.lang.XX");
    menu().changeLanguage();
    EXPECT_EQ(control<ui::Label>("menuHomeLabel").text, "8000");
    EXPECT_EQ(control<ui::Label>("menuHomeLabel").hint, "8100");
    EXPECT_EQ(control<ui::Image>("menuHomeImage").hint, "8100");
    EXPECT_EQ(control<ui::Label>("menuFullscreenLabel").text, "8018");
    EXPECT_EQ(control<ui::Label>("menuAlarmLabel").hint, "8109");
}

TEST_F(SideMenuModelTest, ClockShowsHourAndMinute) {
    EXPECT_EQ(control<ui::Label>("menuTime").text, "00:00");
    // The fake clock is the time source while it lives; 7:05:42 shows as 07:05 with the seconds
    // dropped, and timeMinutes keeps the minute, 5.
    core::FakeClock clock(core::encodeDate(2024, 3, 9) + core::encodeTime(7, 5, 42, 0));
    form->settingsHelp.updateTime();
    EXPECT_EQ(control<ui::Label>("menuTime").text, "07:05");
    EXPECT_EQ(menu().timeMinutes, 5);
    clock.set(core::encodeDate(2024, 3, 9) + core::encodeTime(23, 59, 0, 0));
    // Updating directly on the menu reaches the same label as the update through settingsHelp
    // above.
    menu().updateTime();
    EXPECT_EQ(control<ui::Label>("menuTime").text, "23:59");
}

TEST_F(SideMenuModelTest, ZoomOfTheWindowReachesTheZoomHints) {
    // The zoom set on settingsHelp reaches the hints only after resizeMenu, and both zoom items,
    // Zoom-Out included, then show 125%.
    form->settingsHelp.setMenuZoomPercent(125);
    menu().resizeMenu();
    EXPECT_EQ(control<ui::Label>("menuZoomInLabel").hint, "Increase the display (125%)");
    EXPECT_EQ(control<ui::Image>("menuZoomOutImage").hint, "Decrease the display (125%)");
}

}  // namespace
