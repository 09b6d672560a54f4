// The action area: the riding tabs of the loaded workout (player, course, results, video
// chat, browser, editor, compressed view) with the riding panel in the active one.

#include <string>

#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "online/GroupSessionInfo.h"

// Returns at once unless the window is maximized. After the race branch, it also returns without
// building anything when no exercise is loaded.
void TPedalzonF::showActionArea(const std::string& activeTab) {
    if (!maximized) return;
    TMyMenuItemList* menu = sideMenu();
    ui::TabItem* player = pageTab("player");
    // This is the ending of every path that shows the area: a reconnect-all that is running
    // outside the pre-BLE search asks for the reconnect panel, and resizeInfoMemo is cleared.
    auto finish = [this] {
        if (sensorIntake.inReconnectAll && !sensorIntake.inPreBLESearch)
            sensorIntake.requestReconnectSomePanel(true);
        resizeInfoMemo = 0;
    };
    auto leaveMenuForRiding = [menu] {
        if (!menu) return;
        menu->hideAction();
        menu->showFullscreen();
        menu->unselectAll();
    };

    // With a loaded race event, only the player tab is shown, titled "name (date)". Without an
    // event, the tab is only renamed "Race" and the normal build follows.
    if (groupRemote.isDisplayRaceBackground) {
        if (groupRemote.raceEvent) {
            showTabControl("player", "player", true);
            if (player)
                player->setText(groupRemote.raceEvent->eventName + " (" + groupRemote.raceEvent->eventDate +
                                ")");
            leaveMenuForRiding();
            finish();
            return;
        }
        if (player) player->setText("Race");
    }

    const TGroupSessionInfo* gs = this->gs.get();
    const ui::TabItem* videoChat = pageTab("videochat");
    // A session with a video-chat address whose tab is not shown yet forces a full rebuild even
    // when the area already stands, so that the videochat tab appears.
    const bool videoChatWaiting = gs && !gs->videoChatUrl.empty() && !(videoChat && videoChat->visible);
    if (TabControl->visible && player && player->visible && !videoChatWaiting) {
        // The action area stands already.
        if (activeTab == "browser") {
            if (settingsHelp.browser) settingsHelp.browser->visible = true;
            settingsHelp.myResizeBrowser();
            lastTabWasBrowser = false;
        }
        finish();
        return;
    }

    const auto* compressedBox = findChildAs<ui::CheckBox>("cbConfigShowCompressedView");
    const bool offerCompressed = compressedBox && compressedBox->isChecked();
    const std::string compressed = offerCompressed ? "compressed;" : "";
    const std::shared_ptr<TExercise> exercise = workoutLibrary.exercise;
    if (!exercise) return;
    const bool gpx = exercise->containsGPXParts();
    const bool groupSession = gs && (gs->isGroupSession || gs->checkForGroupSession);
    // An empty count hook gives no value, which counts here as no entries.
    const int entries1 = media.playListCount().value_or(0);
    const int entries2 = media.playList2Count().value_or(0);
    std::string active = activeTab;
    // With no tab requested, the tab is chosen in this order: compressed (when offered, outside a
    // group session and with an empty second playlist), then the GPX course, then the player if
    // either playlist has entries, else trainings.
    if (active.empty()) {
        if (offerCompressed && !groupSession && entries2 <= 0)
            active = "compressed";
        else if (gpx)
            active = "gpx";
        else if (entries1 > 0 || entries2 > 0)
            active = "player";
        else
            active = "trainings";
    }
    if (menu) menu->showSplit();
    const std::string videoChatPart = gs && !gs->videoChatUrl.empty() ? "videochat;" : "";
    const auto* editorBox = findChildAs<ui::CheckBox>("cbConfigShowEditor");
    const bool offerEditor = editorBox && editorBox->isChecked() &&
                             !static_cast<bool>(workoutLibrary.simpleExercise) && !groupSession;
    // For example, with compressed view offered, a GPX workout, a chat address and the editor
    // offered, the keys are "compressed;player;gpx;trainings;videochat;browser;editor".
    const std::string keys = compressed + (gpx ? "player;gpx;trainings;" : "player;trainings;") +
                             videoChatPart + (offerEditor ? "browser;editor" : "browser");
    showTabControl(keys, active, true);
    leaveMenuForRiding();
    finish();
}
