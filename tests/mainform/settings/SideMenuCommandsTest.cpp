// What a click on a side-menu row does: the preparatory steps (compressed view, the login
// notice, full screen), Exit, the selection by kind and the commands with their order.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/StringUtilsDate.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "tests/mainform/settings/SideMenuFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using SideMenuCommandsTest = SideMenuFixture;

TEST_F(SideMenuCommandsTest, CompressedViewStaysForTheMenusOwnSwitchesOnly) {
    bool compressedAtCommand = true;
    record(form->settingsHelp.btConfigScaleMinusClick, "zoom");
    // The Workouts command reaches resetDownloadCode, so this hook records inCompressedView at the
    // moment the command runs.
    form->planDownloads.resetDownloadCode = [&] { compressedAtCommand = form->inCompressedView; };
    form->inCompressedView = true;
    control<ui::Control>("menuZoomInLabel").click();
    EXPECT_TRUE(called("zoom"));
    // The zoom rows are among the menu's own switches, so compressed view stays on after their
    // click.
    EXPECT_TRUE(form->inCompressedView);
    // Workouts leaves it before its command.
    control<ui::Control>("menuWorkoutsLabel").click();
    EXPECT_FALSE(form->inCompressedView);
    EXPECT_FALSE(compressedAtCommand);
    EXPECT_TRUE(form->pWorkouts->visible);
}

// Begins with a question panel whose follow-up code is 116, so the Workouts click has a pending
// login notice to clear.
TEST_F(SideMenuCommandsTest, LoginNoticeOnShowIsConfirmedFirst) {
    int followUpAtCommand = 0;
    // Captures modalFollowUpYes when the Workouts command runs; a value of -1 shows the notice was
    // confirmed and reset before the command.
    form->planDownloads.resetDownloadCode = [&] { followUpAtCommand = form->modalFollowUpYes; };
    testsupport::LogCapture log;
    form->showQuestionPanel("Please log in", 116, 116);
    ASSERT_EQ(form->modalFollowUpYes, 116);
    control<ui::Control>("menuWorkouts").click();
    // The reset is logged with the notice's code, here 116.
    EXPECT_TRUE(log.contains("Reset 116-Login-Info"));
    EXPECT_EQ(followUpAtCommand, -1);
    EXPECT_FALSE(control<ui::Control>("pQuestion").visible);
}

TEST_F(SideMenuCommandsTest, FullScreenItemTogglesWithItsNewStateAndOthersLeaveItFirst) {
    menu().showFullscreen();
    // Each click on the full-screen icon flips full screen and then acts on the new state, so two
    // clicks return to the start.
    control<ui::Control>("menuFullscreenImage").click();
    EXPECT_TRUE(form->inFullscreenMode);
    EXPECT_TRUE(menu().isFullScreen());
    control<ui::Control>("menuFullscreenImage").click();
    EXPECT_FALSE(form->inFullscreenMode);
    EXPECT_FALSE(menu().isFullScreen());

    // Entering full screen also selects item 8018 and switches its image and hint to the "on"
    // look.
    menu().switchToFullscreen();
    EXPECT_TRUE(form->inFullscreenMode);
    EXPECT_TRUE(item(8018).selected);
    EXPECT_EQ(control<ui::Image>("menuFullscreenImage").bitmapName, "FullscreenOnHoverDark");
    EXPECT_EQ(control<ui::Label>("menuFullscreenLabel").hint, "Display the menu text again");
    // Starts true, so a false value proves the Alarm command ran after full screen was left.
    bool fullAtCommand = true;
    form->media.btPlayerAlarmClick = [&](ui::Control*) { fullAtCommand = form->inFullscreenMode; };
    control<ui::Control>("menuAlarm").click();
    EXPECT_FALSE(fullAtCommand);
    // Leaving full screen through another item clears 8018's selection and restores the "off"
    // image.
    EXPECT_FALSE(item(8018).selected);
    EXPECT_EQ(control<ui::Image>("menuFullscreenImage").bitmapName, "FullscreenOffDark");
}

TEST_F(SideMenuCommandsTest, ExitClosesTheWindowAndKeepsTheMenuState) {
    int closeAsked = 0;
    // Counts the close requests and refuses each one, so the window stays open for the remaining
    // checks.
    form->onCloseQuery = [&](ui::Control*, bool& canClose) {
        ++closeAsked;
        canClose = false;
    };
    menu().showExit(true);
    // Selects item 8001 and sets a page, giving Exit a menu state that must survive.
    control<ui::Control>("menuWorkouts").click();
    const int selected = menu().selectedItem;
    ui::Control* active = menu().activePanel;
    control<ui::Control>("menuExitLabel").click();
    EXPECT_EQ(closeAsked, 1);
    EXPECT_EQ(menu().selectedItem, selected);
    EXPECT_EQ(menu().activePanel, active);
    EXPECT_FALSE(item(8020).selected);
    // Exit never becomes the selected item; Workouts keeps its mark.
    EXPECT_TRUE(item(8001).selected);
    // A hidden or disabled item ignores the click.
    item(8020).enabled = false;
    // The row itself is clicked with item 8020 disabled; the count staying at 1 shows the click
    // was dropped.
    control<ui::Control>("menuExit").click();
    EXPECT_EQ(closeAsked, 1);
}

TEST_F(SideMenuCommandsTest, MarkingTheStartPageChangesNeitherPageNorFold) {
    control<ui::Control>("menuWorkouts").click();
    // Opening Workouts folds the menu, which is the state the mark-only call must keep.
    ASSERT_TRUE(menu().folded);
    // With false the call only moves the selection mark and activePanel to 8000. The page and the
    // fold stay as they are.
    menu().menuItemClickForTransId(8000, false);
    EXPECT_TRUE(item(8000).selected);
    EXPECT_FALSE(item(8001).selected);
    EXPECT_EQ(menu().selectedItem, menu().indexOf(8000));
    EXPECT_EQ(menu().activePanel, form->pWizard);
    EXPECT_TRUE(menu().folded);
    EXPECT_TRUE(form->pWorkouts->visible);
    EXPECT_FALSE(form->pWizard->visible);
    // The Startpage click itself unfolds and shows the page.
    control<ui::Control>("menuHomeImage").click();
    EXPECT_FALSE(menu().folded);
    EXPECT_TRUE(form->pWizard->visible);
    EXPECT_TRUE(control<ui::Control>("menuLogoBig").visible);
}

// Both passes click "back to training"; only the unfolded start has to fold, so only it writes the
// tab height.
TEST_F(SideMenuCommandsTest, BackToTrainingFoldsAndSetsTheTabHeightOnlyWhenUnfolded) {
    for (bool startFolded : {false, true}) {
        SCOPED_TRACE(startFolded ? "folded" : "unfolded");
        // Rebuilds the fixture so the second pass does not inherit the first pass's fold or
        // way-back row.
        SetUp();
        loadWorkout(false);
        form->pExercise->visible = true;
        menu().showAction(false);
        if (startFolded) menu().foldMenu();
        testsupport::LogCapture log;
        control<ui::Control>("menuAction").click();
        EXPECT_TRUE(menu().folded);
        int tabHeights = 0;
        // Counts the log lines that set the tab control height to false: one when the click folded
        // the menu, none when it was already folded.
        for (const std::string& line : log.lines())
            tabHeights += line.find("Set TabControlHeight " + TStringUtils::BoolToStr(false)) != std::string::npos;
        EXPECT_EQ(tabHeights, startFolded ? 0 : 1);
        // Both ways back leave the top row to the logo.
        EXPECT_FALSE(item(8002).visible);
        EXPECT_FALSE(item(8021).visible);
        EXPECT_TRUE(control<ui::Control>("menuLogoSmall").visible);
        EXPECT_FALSE(form->inFullscreenMode);
    }
}

TEST_F(SideMenuCommandsTest, BackToTrainingInARaceSwitchesToFullScreen) {
    loadWorkout(false);
    form->pExercise->visible = true;
    // A race code makes the way back end in full screen instead of the normal layout.
    form->groupRemote.eventRaceCode = "R42";
    menu().showAction(false);
    control<ui::Control>("menuAction").click();
    EXPECT_TRUE(form->inFullscreenMode);
    EXPECT_TRUE(menu().isFullScreen());
}

TEST_F(SideMenuCommandsTest, ProfileAsksForTheFirstProfileWhileTheRiderPageSaysSo) {
    record(form->connections.inputFirstUserProfile, "inputFirstUserProfile");
    // The list holds one rider, so the first-profile case can be tested.
    form->riderList = std::make_unique<TRiderList>();
    form->riderList->add(new TRider());
    // While this info label shows, Profile asks for the first profile and hides the tab control
    // instead of opening the connections tab.
    control<ui::Control>("lConnectionsInfo").visible = true;
    control<ui::Control>("menuProfile").click();
    EXPECT_TRUE(called("inputFirstUserProfile"));
    EXPECT_EQ(form->connections.connectionAction, 0);
    EXPECT_FALSE(form->TabControl->visible);

    // Clears the recorded calls so called() reflects only the second click.
    calls.clear();
    control<ui::Control>("lConnectionsInfo").visible = false;
    control<ui::Control>("menuProfile").click();
    EXPECT_FALSE(called("inputFirstUserProfile"));
    EXPECT_EQ(activeTabName(), "tiConnections");
    EXPECT_EQ(menu().activePanel, form->TabControl->activeTab());
}

TEST_F(SideMenuCommandsTest, TogglesFlipBeforeTheirCommand) {
    menu().showMicro();
    bool onAtCommand = false;
    std::string caption, hint;
    // Reads selection, caption and hint inside the command, which shows the toggle flipped before
    // its command ran.
    form->media.btMicroClick = [&](ui::Control*) {
        onAtCommand = item(8007).selected;
        caption = control<ui::Label>("menuMicrofonLabel").text;
        hint = control<ui::Image>("menuMicrofonImage").hint;
    };
    control<ui::Control>("menuMicrofon").click();
    EXPECT_TRUE(onAtCommand);
    EXPECT_EQ(caption, "Microphon on");
    EXPECT_EQ(hint, "To switch the microphon off");

    // The caption colour of a toggle follows on the next mouse leave.
    menu().setDarkMode(false);
    record(form->media.btPlayerAlarmClick, "alarm");
    auto& alarm = control<ui::Label>("menuAlarmLabel");
    alarm.click();
    EXPECT_TRUE(called("alarm"));
    EXPECT_EQ(alarm.text, "Alarm on");
    EXPECT_EQ(control<ui::Image>("menuAlarmImage").bitmapName, "AlarmOnLight");
    // The caption colour is still unchanged right after the click; it changes only in the
    // mouse-leave handler.
    EXPECT_EQ(alarm.textSettings.fontColor, 0xFF000000u);
    alarm.onMouseLeave(&alarm);
    EXPECT_EQ(alarm.textSettings.fontColor, 0xFFFF0000u);
}

TEST_F(SideMenuCommandsTest, HelpOpensTheHelpFormAndRemembersItsPanel) {
    ui::Control* sender = nullptr;
    form->settingsHelp.btWizardHelpClick = [&](ui::Control* s) { sender = s; };
    ui::Control* before = menu().activePanel;
    control<ui::Control>("menuHelp").click();
    // The command receives the start page's tab as its sender.
    EXPECT_EQ(sender, form->findChild("tiWizard"));
    EXPECT_TRUE(item(8006).selected);
    // Without the help form the last page stays.
    EXPECT_EQ(menu().activePanel, before);
    // A local help panel makes the help form available for the second click.
    ui::Panel help("pHelp");
    form->settingsHelp.pHelp = &help;
    control<ui::Control>("menuHelp").click();
    EXPECT_EQ(menu().activePanel, &help);
    // Both pointers are cleared because the local panel is destroyed when the test ends.
    form->settingsHelp.pHelp = nullptr;
    menu().activePanel = nullptr;
}

}  // namespace
