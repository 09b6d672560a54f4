// The media grids between the player and editor pages, and the player's video panel.

#include <cmath>
#include <string>

#include "core/MyLog.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "online/GroupSessionInfo.h"

using namespace mainform::layout;

namespace {

// False when gs is null, so the callers need no separate check.
bool groupSessionRuns(const TPedalzonF& form) { return form.gs && form.gs->isGroupSession; }

}  // namespace

// The playlist grids are sized before the lookups, so sizing happens even when a control is
// missing and the method returns early.
void TPedalzonF::arrangePlayListGrids() {
    media.sizePlaylistGrids(2);
    auto* files = find<ui::Grid>(*this, "sgPlayFiles");
    auto* list = find<ui::Grid>(*this, "sgPlayList");
    auto* list2 = find<ui::Grid>(*this, "sgPlayList2");
    ui::Control* rEditor = findChild("rEditor");
    ui::Control* rPlayer = findChild("rPlayer");
    ui::Control* music = findChild("pEditorMusic");
    if (!files || !list || !list2 || !rEditor || !rPlayer || !music) return;

    // A non-zero owner puts both playlists in the editor rectangle and the file grid in the
    // editor's music panel. All three become visible there regardless of the player's column
    // settings.
    if (playListOwner != 0) {
        list->setParent(rEditor);
        list2->setParent(rEditor);
        files->setParent(music);
        for (ui::Control* grid : {static_cast<ui::Control*>(files), static_cast<ui::Control*>(list),
                                  static_cast<ui::Control*>(list2)})
            grid->visible = true;
        media.computeTimelineScale();
        media.fillPlaylistGrid(0);
        media.fillPlaylistGrid(1);
        workoutEditor.buildLegGrid(false, false);
        // Row 1 is selected only when the grid has more than one row; otherwise the editor
        // playlist times for that list are reset instead.
        if (list->rowCount() <= 1) workoutLibrary.resetEditorPlaylistTimes(true);
        else list->selectRow(1);
        if (list2->rowCount() <= 1) workoutLibrary.resetEditorPlaylistTimes(false);
        else list2->selectRow(1);
        media.rbPlayImageChange(findChild("tiEditor"));
        media.markPlayFilesInPlaylists();
        return;
    }

    for (ui::Control* grid :
         {static_cast<ui::Control*>(files), static_cast<ui::Control*>(list), static_cast<ui::Control*>(list2)})
        grid->setParent(rPlayer);
    setPlayFilesPosY();
    // The file grid keeps its x-independent width and stretches down to 3 above the player
    // rectangle's bottom.
    files->setBounds(0, files->y, files->width, rPlayer->height - files->y - 3);
    const bool session = groupSessionRuns(*this);
    // The left file column is hidden while a group session runs, even when it is set to show.
    files->visible = media.displayLeft && !session;

    auto* sessions = find<ui::Grid>(*this, "sgGroupSession");
    ui::Control* sessionTime = findChild("rGroupSessionTime");
    ui::Control* display = findChild("cbGroupSessionDisplay");
    if (sessions && sessionTime && display) {
        // Over the race background, the session grid sits 5 right of the rider-1 rectangle and
        // matches the diagram's top and height.
        if (groupRemote.isDisplayRaceBackground) {
            const ui::Control* diagram = findChild("rExercise");
            const ui::Control* rider1 = findChild("rRider1");
            sessionTime->setPosition(diagram->x + diagram->width - sessionTime->width, diagram->y);
            sessions->beginUpdate();
            sessions->setBounds(rider1->x + rider1->width + 5, diagram->y, sessions->width, diagram->height);
            // Rows share the height equally: 300 high with 6 rows gives rows of 50. With no rows
            // the height is left alone, which avoids a division by zero.
            if (sessions->rowCount() > 0) sessions->defaultRowHeight = sessions->height / sessions->rowCount();
            sessions->endUpdate();
            media.layoutOverlayRect();
        } else {
            // Without the race background, the session grid takes the left column under the
            // display checkbox. It fills the file grid's height less the checkbox and a gap of 5.
            sessions->setPosition(0, sessions->y);
            display->setPosition(display->x, files->y);
            sessionTime->setPosition(sessionTime->x, files->y);
            sessions->setBounds(0, display->y + display->height + 5, sessions->width,
                                files->height - display->height - 5);
        }
    }

    list->setPosition(list2->x, list->y);
    media.updatePlayerControls();
    media.layoutPlaylistGrid();
    media.fillPlaylistGrid(0);
    media.fillPlaylistGrid(1);
    // The video radio is chosen unless list2 has two or more rows while list has at most one.
    // Example: list with 1 row and list2 with 3 rows checks the image radio.
    const bool video = list2->rowCount() < 2 || list->rowCount() > 1;
    if (auto* radio = find<ui::RadioButton>(*this, video ? "rbPlayVideo" : "rbPlayImage")) radio->setChecked(true);
}

void TPedalzonF::myResizeVideoPanel(bool groupSession) {
    // Nothing is resized until the form has finished activating.
    if (!finishedFormActivated) return;
    ui::Control* video = findChild("pVideo");
    ui::Control* rPlayer = findChild("rPlayer");
    ui::Control* files = findChild("sgPlayFiles");
    ui::Control* list = findChild("sgPlayList");
    ui::Control* sessions = findChild("sgGroupSession");
    if (!video || !rPlayer || !files || !list || !sessions) return;

    std::optional<GroupRemote::SecondScreenGeometry> second;
    // Second-screen geometry is asked for only while the video is on the second screen. If that
    // returns nothing, the in-window layout below is used.
    if (media.videoOnSecondScreen) second = groupRemote.secondScreenGeometry();
    if (second) {
        video->setSize(second->clientWidth, second->clientHeight);
    } else {
        // Each shown side column takes its width plus 2. Example: rPlayer 1000, files 200 and list
        // 250, both shown, leaves 546.
        const bool leftColumn = media.displayLeft || groupSession;
        float width = rPlayer->width;
        if (leftColumn) width -= files->width + 2;
        if (media.displayRight) width -= list->width + 2;
        const bool besideList = !inFullscreenMode && isChecked(*this, "cbWizardActiveAllFunctionalities");
        const float height = besideList ? files->height : rPlayer->height;
        const float top = besideList ? files->y : 0;
        // In a group session the video starts after the session grid, even when the file column is
        // shown. With neither, it starts at 0.
        float x = files->width + 2;
        if (!media.displayLeft && !groupSession) x = 0;
        else if (groupSession) x = sessions->width + 2;
        video->setBounds(x, top, width, height);
    }
    if (ui::Control* image = findChild("ImageControl")) image->setSize(video->width, video->height);
    media.resizeMediaCenter();
    groupRemote.resizeRaceBackground();
    // The media windows are repositioned only after the video panel and image have their final
    // sizes.
    media.windowsRepos(video, 0, 0);
    if (infoLogOn()) {
        if (second) {
            mlog::info("myResizeVideo2nd " + num(second->width) + "/" + num(second->clientWidth) + "*" +
                       num(second->height) + "/" + num(second->clientHeight) + " " + num(second->left) + "x" +
                       num(second->top));
        } else {
            mlog::debug("myResizeVideoPanel " + num(video->width) + "*" + num(video->height) + " " + num(video->x) +
                        "x" + num(video->y));
        }
        media.logSizeAndPos();
    }
}
