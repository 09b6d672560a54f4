// Geometry that hangs on the tab control: the tab row and page heights, the tab control
// beside the side menu, the page panels in its place, tab widths, the workout information
// panel of the workout list and the player's media-list grids.

#include <algorithm>
#include <string>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "mainform/shell/PedalzonF.h"

namespace {

// Formats with the file format settings, built once on the first call.
std::string num(double value) {
    static const TFormatSettings fs = core::fileFormatSettings();
    return core::floatToStr(value, fs);
}

// Acts only on text controls: it sets the size and removes StyledSize from their styled settings.
// Other controls are ignored.
void setFontSize(ui::Control* c, float size) {
    if (auto* t = dynamic_cast<ui::TextControl*>(c)) {
        t->textSettings.font.size = size;
        t->styledSettings &= ~ui::StyledSize;
        t->repaint();
    }
}

}  // namespace

// The player tab's height stands for the header; without that tab, the control's tabHeight is
// used.
float TPedalzonF::getTabHeaderHeight() const {
    const ui::Control* player = findChild("tiPlayer");
    return player ? player->height : TabControl->tabHeight;
}

float TPedalzonF::getTabHeight() const { return TabControl->height - getTabHeaderHeight(); }

void TPedalzonF::setTabControlHeight(bool setPositionY) {
    // Does nothing until the form has been activated.
    if (!finishedFormActivated) return;
    const float header = getTabHeaderHeight();
    // Without setPositionY the tab control keeps its Y and the call only logs it.
    if (setPositionY && inCompressedView) {
        // In full screen the tab row is pushed out of sight above the page.
        TabControl->setPosition(TabControl->x, inFullscreenMode ? -header : 0);
    } else if (setPositionY) {
        std::string line = "Set TabControlHeight " + TStringUtils::BoolToStr(true) + " " +
                           num(TabControl->y) + " " + num(pExercise->y);
        if (pExercise->visible || (pQuestion && pQuestion->visible)) line += "+" + num(pExercise->height);
        mlog::info(line);
        TabControl->setPosition(TabControl->x, 0);
    } else {
        mlog::info("Set TabControlHeight " + TStringUtils::BoolToStr(false) + " " + num(TabControl->y));
    }

    // The workout list starts under the riding panel when that panel is shown, else at 0, and
    // reaches to xheight.
    const float workoutsY = pExercise->visible ? pExercise->y + pExercise->height : 0;
    pWorkouts->setBounds(pWorkouts->x, workoutsY, pWorkouts->width, xheight - workoutsY);
    // The page panels stand below the riding panel as the workout list does; at the tab
    // control's Y the riding panel would cover their top and leave a strip free at the bottom.
    const float pagesY = pExercise->visible ? workoutsY : TabControl->y;
    for (ui::Control* page : {static_cast<ui::Control*>(tiDownload), static_cast<ui::Control*>(pDebug)})
        page->setBounds(page->x, pagesY, page->width, xheight - pWorkouts->y);
    // An eighth of the width, at least 100, behind the other controls.
    pMenu->setSize(std::max(xwidth / 8, 100.0f), xheight);
    pMenu->sendToBack();

    const TMyMenuItemList* menu = sideMenu();
    const float fold = menu ? menu->getFoldWidth() : 0;
    // The tab control starts right of the menu's fold width and ends 8 px short of the right edge
    // and 2 px above the bottom. Example: xwidth 1200 and fold 60 give a width of 1132.
    TabControl->setBounds(pMenu->x + fold, TabControl->y, xwidth - fold - 8, xheight - TabControl->y - 2);
    if (ui::Control* hide = findChild("btHideExercise")) {
        // The hide button is 2 px lower than the tab row and sits in the tab control's lower right
        // corner, 1 px past its bottom.
        hide->setSize(hide->width, header - 2);
        hide->setPosition(TabControl->x + TabControl->width - hide->width,
                          TabControl->y + TabControl->height - hide->height + 1);
    }
    pWorkouts->setBounds(fold, pWorkouts->y, xwidth - fold, pWorkouts->height);
    auto* grid = findChildAs<ui::Grid>("sgExercises");
    // The grid keeps its X as an equal margin on both sides.
    if (grid) grid->setSize(pWorkouts->width - 2 * grid->x, grid->height);

    // The information panel that opens under a workout of the list.
    ui::Control* panel = findChild("sgExercisesPanel");
    if (grid && panel) {
        // The panel leaves out the grid's scroll bar.
        const float panelWidth = grid->width - getScrollBarWidth();
        panel->setSize(panelWidth, panel->height);
        ui::Control* picture = findChild("sgExercisesImage");
        if (picture) picture->setSize(panelWidth / 5, picture->height);
        // Example: panel 820 gives (820 - 20) / 4 = 200 below a window width of 1200 and 160 from
        // 1200 up.
        const float buttonWidth = xwidth < 1200 ? (panelWidth - 20) / 4 : (panelWidth - 20) / 5;
        if (ui::Control* del = findChild("sgExercisesDelete")) del->setSize(buttonWidth, del->height);
        if (ui::Control* close = findChild("sgExercisesPanelClose")) {
            close->setBounds(panelWidth - 30, 0, 30, close->height);
            if (ui::Control* image = findChild("iExercisesPanelClose")) image->setSize(30, image->height);
        }
        const float pictureRight = picture ? picture->x + picture->width : 0;
        for (const char* name : {"sgExercisesMemo", "sgExercisesPlaylist"}) {
            // The memo fields reach from 5 px right of the picture to the button column, the 30 px
            // close button and 45 px more. Example: panel 820, picture 0 to 164 and buttons 200
            // give 381.
            if (ui::Control* memo = findChild(name))
                memo->setBounds(pictureRight + 5, memo->y, panelWidth - pictureRight - buttonWidth - 30 - 45,
                                memo->height);
        }
        for (const char* name :
             {"sgExercisesGroup", "sgExercisesDone", "sgExercisesFavorits", "sgExercisesZWO",
              "sgDownloadMusicAndVideo", "sgDownloadVideo", "sgDownloadMusic", "sgDownloadExerciseOnly"}) {
            if (ui::Control* b = findChild(name)) b->setSize(buttonWidth, b->height);
        }
        for (const char* name :
             {"sgExercisesDelete", "sgExercisesGroup", "sgExercisesDone", "sgExercisesZWO"}) {
            // The right column of buttons stands 15 px left of the close button.
            if (ui::Control* b = findChild(name)) b->setPosition(panelWidth - buttonWidth - 30 - 15, b->y);
        }
        ui::Control* download = findChild("sgDownloadMusicAndVideo");
        const float downloadWidth = download ? download->width : buttonWidth;
        for (const char* name :
             {"sgDownloadMusicAndVideo", "sgDownloadVideo", "sgDownloadMusic", "sgDownloadExerciseOnly"}) {
            if (ui::Control* b = findChild(name)) b->setPosition(panelWidth - downloadWidth - 30 - 15, b->y);
        }
        if (auto* group = findChildAs<ui::TextControl>("sgExercisesGroup")) {
            // Below 250 px or in phone mode the shorter caption is used.
            group->setText(group->width < 250 || settingsHelp.isPhoneMode
                               ? translation::get(1560, "Group-Session")
                               : translation::get(1558, "New Group-Session"));
        }
        // Title and info inside each download button, right of its picture (as high as the button).
        float titleSize = 18, infoSize = 16;
        // Three font tiers by button width: below 175 gives 14/12, below 225 gives 16/14,
        // otherwise 18/16.
        if (downloadWidth < 175)
            titleSize = 14, infoSize = 12;
        else if (downloadWidth < 225)
            titleSize = 16, infoSize = 14;
        mlog::info("WorkoutBtWidth: " + num(downloadWidth));
        for (const char* name :
             {"sgDownloadMusicAndVideo", "sgDownloadMusic", "sgDownloadVideo", "sgDownloadExerciseOnly"}) {
            ui::Control* b = findChild(name);
            if (!b) continue;
            // The picture is a square as high as the button; the title sits 4 px from the top and
            // the info 20 px above the bottom.
            const float pictureSize = b->height;
            if (ui::Control* title = findChild(std::string(name) + "Title")) {
                title->setBounds(pictureSize, 4, b->width - pictureSize, title->height);
                setFontSize(title, titleSize);
            }
            if (ui::Control* info = findChild(std::string(name) + "Info")) {
                info->setBounds(pictureSize, b->height - 20, b->width - pictureSize, info->height);
                setFontSize(info, infoSize);
            }
        }
        for (const char* name : {"sgExercisesGroup", "sgExercisesDone", "sgExercisesFavorits",
                                 "sgExercisesDelete", "sgExercisesZWO"})
            setFontSize(findChild(name), titleSize);
        // The last column holds the value passed to readExerciseInfo. The info is reread only
        // while the panel is open on a selected row.
        const int row = grid->selectedRow();
        if (panel->visible && row >= 0)
            workoutLibrary.readExerciseInfo(grid->cellText(grid->colCount() - 1, row), false);
    }
    // -1 is not 0, so arrangePlayFileGrids then sizes against rEditor.
    playListOwner = -1;
    repaint();
}

// Gives every visible tab the same width. Example: 903 px and three visible tabs give 300 each;
// with no visible tab nothing changes.
void TPedalzonF::myResizeTabs() {
    mlog::info("myResizeTabs");
    int shown = 0;
    for (int i = 0, n = TabControl->tabCount(); i < n; ++i) shown += TabControl->tab(i)->visible ? 1 : 0;
    if (shown == 0) return;
    const float width = (TabControl->width - 3) / static_cast<float>(shown);
    for (int i = 0, n = TabControl->tabCount(); i < n; ++i) {
        ui::TabItem* tab = TabControl->tab(i);
        if (!tab->visible) continue;
        tab->autoSize = false;
        tab->setSize(width, tab->height);
    }
    TabControl->repaint();
}

void TPedalzonF::setPlayFilesPosY() {
    ui::Control* files = findChild("sgPlayFiles");
    const ui::Control* fold = findChild("btPlayerOpenListFold");
    if (!files || !fold) return;
    const ui::Control* image = findChild("iPlayerOpenListFold");
    // The file grid gets 3 px more room when the fold button is no taller than its image.
    const bool notTaller = image && fold->height <= image->height;
    files->setPosition(files->x, fold->y + fold->height + (notTaller ? 3 : 0));
}

// Example: page height 600, files at 100 and info 30 make the files 497 high. Two lists get (600 -
// 100 - 30 - 6) / 2 = 232 each, the second at 336; a single list gets 464.
void TPedalzonF::arrangePlayFileGrids() {
    setPlayFilesPosY();
    ui::Control* files = findChild("sgPlayFiles");
    ui::Control* list = findChild("sgPlayList");
    ui::Control* list2 = findChild("sgPlayList2");
    const ui::Control* page = findChild(playListOwner != 0 ? "rEditor" : "rPlayer");
    const ui::Control* info = findChild("btPlayer_DisplayVideoInfo");
    if (!files || !list || !page) return;
    const float h = page->height;
    const float infoHeight = info ? info->height : 0;
    files->setSize(files->width, h - files->y - 3);
    list->setPosition(list->x, files->y);
    if (list2 && list2->visible) {
        const float each = (h - files->y - infoHeight - 6) / 2;
        list->setSize(list->width, each);
        list2->setBounds(list2->x, list->y + each + 4, list2->width, each);
    } else {
        list->setSize(list->width, files->height - infoHeight - 3);
    }
    if (ui::Control* dynamic = findChild("cbPlayDynamicVideoSpeed")) {
        dynamic->setPosition(dynamic->x, list->y);
        if (dynamic->visible) {
            const float shift = dynamic->height + 3;
            // A visible speed checkbox pushes the list down by its height plus 3 and shortens it
            // by the same.
            list->setBounds(list->x, list->y + shift, list->width, list->height - shift);
        }
    }
    media.layoutPlayerInfoButtons();
}
