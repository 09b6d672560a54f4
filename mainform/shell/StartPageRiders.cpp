// The start page's rider tiles and greeting, and its buttons that open the rider page.

#include <string>
#include <vector>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/FileUtilsPaths.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/history/CrashResume.h"
#include "mainform/history/RideHistory.h"
#include "mainform/history/RideHistoryResult.h"
#include "mainform/settings/SettingsHelp.h"
#include "mainform/shell/StartPage.h"
#include "mainform/shell/StartPageState.h"
#include "ride/Training.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/StartPageRiders.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "model/UpdateLists.h"
#include "model/Exercises.h"
#include "mainform/connections/Connections.h"
#include "mainform/downloads/PlanDownloads.h"
#include "mainform/import/WorkoutImport.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/media/Media.h"
#include "mainform/remote/GroupRemote.h"
#include "mainform/run/WorkoutRun.h"
#include "ui/BitmapUtils.h"
#include "ui/App.h"
#include <chrono>
#include <thread>

namespace {

// Without leading and trailing blanks and control characters.
std::string trim(const std::string& s) {
    // Every byte up to and including the space character counts as a blank, so an all-blank string
    // yields an empty string.
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

}  // namespace

namespace mainform::startpage {

// The lambdas capture form by reference, so the form must outlive these controls.
void bindControls(TPedalzonF& form) {
    for (const char* name : {"btWizardConfigureRider1", "btWizardConfigureRider2", "btWizardCreateNewRider1",
                             "btWizardCreateNewRider2"})
        if (ui::Control* c = form.findChild(name))
            c->onClick = [&form](ui::Control* s) { form.settingsHelp.btWizardConfigureRiderClick(s); };
    // The tile lambdas below call through this member at click time, so whatever it holds when a
    // tile is clicked decides what runs.
    form.settingsHelp.btActivateRiderClick = [&form](ui::Control* s) { btActivateRiderClick(form, s); };
    for (const char* name : {"iWizardRider1Check", "lWizardRider1", "iWizardRider2Check", "lWizardRider2"})
        if (ui::Control* c = form.findChild(name))
            c->onClick = [&form](ui::Control* s) { form.settingsHelp.btActivateRiderClick(s); };
}

// Flips the activation of the clicked tile's rider, keeps the connections boxes and the reconnect
// boxes in step, then refreshes the greeting and, if needed, the loaded workout.
void btActivateRiderClick(TPedalzonF& form, ui::Control* sender) {
    form.showHourglass();
    const std::string name = sender ? sender->name : std::string();
    // A profile-sync sender counts as a click on tile 1 only.
    const bool profileSync = sender && sender->name == "TFProfileSync";
    auto* reconnect1 = dynamic_cast<ui::CheckBox*>(form.findChild("cbRSRider1"));
    auto* reconnect2 = dynamic_cast<ui::CheckBox*>(form.findChild("cbRSRider2"));
    const auto checked = [](const ui::CheckBox* box) { return box && box->isChecked(); };
    // The reconnect panel's boxes change quietly here: the activation runs once, below.
    const auto setQuietly = [](ui::CheckBox* box, bool on) {
        if (box) mainform::setCheckedQuietly(box, on);
    };
    // They mirror the riders' activation, queued changes included.
    setQuietly(reconnect1, form.connections.currentChecked("cbConnectionsRider1"));
    setQuietly(reconnect2, form.connections.currentChecked("cbConnectionsRider2"));
    for (int n = 1; n <= 2; ++n) {
        const std::string ns = std::to_string(n);
        // A tile is hit through its check image or its label.
        const bool mine = name == "iWizardRider" + ns + "Check" || name == "lWizardRider" + ns || (n == 1 && profileSync);
        if (!mine) continue;
        ui::Control* check = form.findChild("iWizardRider" + ns + "Check");
        const std::string own = "RIDER" + ns;
        // A tile that offers a stored rider outside the slots puts that rider into the slot first.
        if (check && check->tagString != own && form.riderList) {
            if (TRider* proposed = form.riderList->getRider(check->tagString)) {
                form.sensorIntake.displayRider(proposed, n - 1);
                // With a profile-sync sender only tile 1 matches, so the platform download update
                // is skipped for it.
                if (!profileSync || n == 2) form.contentCloud.updateWizardPlatformDownload(proposed, n == 1);
            }
            // The tag is reset even when the ID no longer finds a rider, so the tile then stands
            // for its own slot.
            check->tagString = own;
        }
        ui::CheckBox* mineBox = n == 1 ? reconnect1 : reconnect2;
        ui::CheckBox* otherBox = n == 1 ? reconnect2 : reconnect1;
        // Toggles this rider. If it is now on and the two riders differ in sport type, the other
        // one is switched off, so riders of different sports are not both active.
        setQuietly(mineBox, !checked(mineBox));
        if (checked(mineBox) && !WorkoutRun::isSameSportType(form.workoutRun.rider1, form.workoutRun.rider2))
            setQuietly(otherBox, false);
    }
    // With a pending-change list the new states are queued rather than set; rider 2 is recorded
    // before rider 1 in both branches.
    if (form.enableCheckBoxList) {
        form.enableCheckBoxList->addNewElementStatus(form.findChild("cbConnectionsRider2"), checked(reconnect2));
        form.enableCheckBoxList->addNewElementStatus(form.findChild("cbConnectionsRider1"), checked(reconnect1));
    } else {
        mainform::setCheckedQuietly(form.findChild("cbConnectionsRider2"), checked(reconnect2));
        mainform::setCheckedQuietly(form.findChild("cbConnectionsRider1"), checked(reconnect1));
    }
    // The rider-1 change handler runs once, whichever tile was clicked.
    form.sensorIntake.cbConnectionsRider1Change(sender);
    form.sensorIntake.enableConnectionsSave();
    displayRiderHello(form, sender);
    WorkoutLibrary& library = form.workoutLibrary;
    // A negative lastRiderCount means no count was recorded. The exercise is reread only when the
    // number of visible riders changed, after the skip positions are reset.
    if (library.lastRiderCount >= 0 && library.exercise) {
        if (library.getVisibleRiderCount() != library.lastRiderCount) {
            form.workoutRun.skipCurSeqNr = -1;
            form.workoutRun.skipCurGPXZoom = -1;
            form.workoutRun.skipCurGPXTime = 0;
            library.readExercise("", true, false, false, false, true);
        }
    }
    if (form.groupRemote.isGroupSession) form.groupRemote.prepareGroupSessionX(false);
    form.hideHourglass();
}

// Opens the connections tab for the clicked tile's rider. A create button also starts a new rider
// in that rider's panel.
void btWizardConfigureRiderClick(TPedalzonF& form, ui::Control* sender) {
    const std::string name = sender ? sender->name : std::string();
    ui::Control* save = form.findChild("btConnectionsSave");
    // The save button's state is restored after displayRider and the profile menu have run.
    const bool saveEnabled = save && save->enabled;
    // A tile that proposes a stored rider puts that rider into its slot first.
    for (int n = 1; n <= 2; ++n) {
        const std::string ns = std::to_string(n);
        if (name != "btWizardConfigureRider" + ns) continue;
        ui::Control* check = form.findChild("iWizardRider" + ns + "Check");
        const std::string own = "RIDER" + ns;
        if (check && check->tagString != own && form.riderList) {
            // Only a stored rider is put in: a tile never filled keeps the slot's rider.
            if (TRider* proposed = form.riderList->getRider(check->tagString))
                form.sensorIntake.displayRider(proposed, n - 1);
            check->tagString = own;
        }
    }
    form.connections.connectionAction = 0;
    for (int n = 1; n <= 2; ++n) {
        const std::string ns = std::to_string(n);
        if (name != "btWizardConfigureRider" + ns) continue;
        // Only the configure buttons match here; the create buttons skip this step.
        form.sensorIntake.displayConnectionsMore(n, false, nullptr);
        form.sensorIntake.cbConnectionsRiderType1Change(form.findChild("cbConnectionsRiderType" + ns));
    }
    if (TMyMenuItemList* menu = form.sideMenu()) menu->selectProfile();
    if (save) save->enabled = saveEnabled;
    form.showTabControl("connections", "connections", false);
    // The first-rider button of the empty page creates rider 1.
    if (name == "btWizardCreateNewRider1" || name == "iWizardCreateFirstRider")
        form.connections.btConnectionsNewRiderClick(form.findChild("pConnections1"));
    else if (name == "btWizardCreateNewRider2")
        form.connections.btConnectionsNewRiderClick(form.findChild("pConnections2"));
    form.tiConnectionsClick(sender);
}

// Rebuilds the start page from both rider slots. It fills or hides the tiles, offers stored riders
// in empty tiles, and sets the greeting, the selector rows, the download filter and the
// last-workout tile. It then syncs the sport type and the menu. Nothing happens without a rider
// list.
void displayRiderHello(TPedalzonF& form, ui::Control* sender) {
    if (!form.riderList) return;
    mlog::info("DisplayRiderHello");
    form.showHourglass();
    form.doDisplayRiderHello = false;
    TRiderList& riders = *form.riderList;
    auto find = [&form](const std::string& name) { return form.findChild(name); };
    for (int n = 1; n <= 2; ++n)
        for (const char* base : {"iWizardWorkoutRider", "iWizardWorkoutChoose"})
            if (ui::Control* c = find(base + std::to_string(n))) c->visible = false;
    for (const char* name : {"iWizardWorkoutRider1X", "iWizardWorkoutRider2X"})
        if (ui::Control* c = find(name)) c->visible = false;
    ui::Control* hello = find("lWizardHelloActiveRider");
    if (riders.countNotEmpty() == 0) setTextOf(hello, translation::get(1255, "Create Rider") + ":");

    // Reads the queued state when a pending-change list exists, else the box itself; a missing box
    // counts as inactive.
    auto active = [&](int n) {
        const ui::Control* box = find("cbConnectionsRider" + std::to_string(n));
        if (!box) return false;
        if (form.enableCheckBoxList) return form.enableCheckBoxList->getCurrentState(box);
        const auto* b = dynamic_cast<const ui::CheckBox*>(box);
        return b && b->isChecked();
    };
    auto fillTile = [&](int n, TRider& rider) {
        const std::string ns = std::to_string(n);
        setTextOf(find("lWizardRider" + ns), rider.name);
        setTextOf(find("lWizardRider" + ns + "Info"), rider.getShortInfo(form.myFormatSettings));
    };
    std::vector<std::string> shown;
    for (int n = 1; n <= 2; ++n) {
        const std::string ns = std::to_string(n);
        TRider* rider = n == 1 ? form.workoutRun.rider1 : form.workoutRun.rider2;
        ui::Control* tile = find("rWizardRider" + ns);
        auto* check = dynamic_cast<ui::CheckBox*>(find("iWizardRider" + ns + "Check"));
        // A missing or empty slot hides its tile and download button.
        if (!rider || rider->isEmpty()) {
            if (tile) tile->visible = false;
            if (ui::Control* c = find("btWizardDownloadRider" + ns + "TP")) c->visible = false;
            continue;
        }
        if (!rider->name.empty()) {
            setTextOf(find("rbTrainingRider" + ns), rider->name);
        } else {
            // A nameless rider gets the placeholder name, which is also written into its
            // connections edit field.
            rider->name = model::kNamelessRider;
            setTextOf(find("eConnectionsRider" + ns), rider->name);
        }
        shown.push_back(rider->riderID);
        fillTile(n, *rider);
        if (check) {
            check->tagString = "RIDER" + ns;
            // The clicked box itself is not reset, so the state it was just toggled to stays.
            if (sender != check) check->setChecked(active(n));
        }
        if (tile) {
            const bool on = active(n);
            // An active tile gets a 1.0 outline at 0.9 opacity; an inactive one gets no outline at
            // 0.7.
            if (auto* shape = dynamic_cast<ui::Shape*>(tile)) shape->stroke.thickness = on ? 1.0f : 0.0f;
            tile->opacity = on ? 0.9f : 0.7f;
            tile->visible = true;
        }
        // The platform download button and the rider's workout of the day.
        form.contentCloud.updateWizardPlatformDownload(rider, n == 1);
    }
    // An empty tile offers a stored rider outside the slots (tile 2 not in phone mode).
    for (int n = 1; n <= 2; ++n) {
        const std::string ns = std::to_string(n);
        ui::Control* tile = find("rWizardRider" + ns);
        // Only hidden tiles are filled. The list of IDs already shown grows with each one, so a
        // rider placed here is not offered again.
        if (!tile || tile->visible || (n == 2 && form.settingsHelp.isPhoneMode)) continue;
        TRider* offered = riders.getNotContains(shown);
        if (!offered) continue;
        auto* check = dynamic_cast<ui::CheckBox*>(find("iWizardRider" + ns + "Check"));
        if (check) {
            // The offered rider starts unchecked, and its ID goes into the tag, which the click
            // handlers use to move that rider into the slot.
            check->setChecked(false);
            check->tagString = offered->riderID;
        }
        shown.push_back(offered->riderID);
        tile->visible = true;
        fillTile(n, *offered);
    }
    // The only rider cannot be switched off.
    const ui::Control* tile2 = find("rWizardRider2");
    const auto* check1 = dynamic_cast<const ui::CheckBox*>(find("iWizardRider1Check"));
    // With tile 2 hidden and rider 1 checked, tile 1 ignores clicks; tile 2 is always made
    // clickable.
    const bool locked = (!tile2 || !tile2->visible) && check1 && check1->isChecked();
    for (const char* name : {"iWizardRider1Check", "lWizardRider1"})
        if (ui::Control* c = find(name)) c->hitTest = !locked;
    for (const char* name : {"iWizardRider2Check", "lWizardRider2"})
        if (ui::Control* c = find(name)) c->hitTest = true;
    if (ui::Control* first = find("iWizardCreateFirstRider")) {
        const ui::Control* tile1 = find("rWizardRider1");
        // Shown only when both tiles are hidden, and centred in the wizard panel.
        first->visible = (!tile1 || !tile1->visible) && (!tile2 || !tile2->visible);
        if (form.pWizard) first->x = (form.pWizard->width - first->width) / 2;
    }

    // A tile without workout of the day shows its info where that tile would be.
    for (int n = 1; n <= 2; ++n)
        if (const ui::Control* wotd = find("iWizardWorkoutRider" + std::to_string(n)); !wotd || !wotd->visible)
            arrangeWizardRider(form, n);
    if (form.finishedFormActivated) arrangeWizardRiderTiles(form);

    // The greeting.
    const bool a1 = active(1);
    const bool a2 = active(2);
    const std::string n1 = textOf(find("eConnectionsRider1"));
    const std::string n2 = textOf(find("eConnectionsRider2"));
    const std::string hi = translation::get(1217, "Hello");
    const std::string next = translation::get(1218, "what is your next step?");
    // The greeting is trimmed before the comma. For example, an active rider with an empty name
    // gives "Hello, what is your next step?" instead of a blank before the comma.
    if (a1 && a2)
        setTextOf(hello, trim(hi + " " + n1) + " " + translation::get(1219, "and") + " " + n2 + ", " +
                             translation::get(1254, "what is your next step?"));
    else if (a1 || a2)
        setTextOf(hello, trim(hi + " " + (a1 ? n1 : n2)) + ", " + next);
    else if (riders.countNotEmpty() > 0)
        setTextOf(hello, trim(hi + " " + translation::get(1220, "Pal")) + ", " + next);

    // Icon rows: a row when the list holds more riders than the shown tiles.
    const ui::Control* tile1 = find("rWizardRider1");
    const bool shown1 = tile1 && tile1->visible;
    const bool shown2 = tile2 && tile2->visible;
    const int count = riders.count();
    // Example: with 3 riders every shown tile gets a row. With 2 riders a row appears only when a
    // single tile is shown. With 2 riders on two shown tiles no row appears.
    if (shown1 && (count > 2 || (!shown2 && count > 1))) showRiderSelector(form, 1);
    if (shown2 && (count > 2 || (!shown1 && count > 1))) showRiderSelector(form, 2);
    if (ui::Control* invite = find("lWizardExercises")) invite->visible = !selectorRowsShown(form);

    // The download filter follows the riders' profiles.
    auto* typeList = dynamic_cast<ui::ComboBox*>(find("btDownloadExerciseTypeList"));
    // The old and new indexes are compared further down to decide whether all exercises are read
    // again.
    const int oldIndex = typeList ? typeList->itemIndex() : -1;
    // A result of -1 or one past the list leaves the selection unchanged.
    if (const int index = downloadFilterIndex(form); typeList && index >= 0 && index < typeList->count())
        mainform::setItemIndexQuietly(typeList, index);
    const int newIndex = typeList ? typeList->itemIndex() : -1;

    // The last-workout tile.
    if (ui::Control* last = find("btWizardOpenLast")) {
        // Empty when the key is unset or the file search finds nothing.
        const auto resolve = [&form](const std::string& key) {
            const std::string stored = form.configList.getStringValue(key, "");
            if (stored.empty()) return std::string();
            return TFileUtils::searchFilenameElseEmpty(stored, form.appPath, form.appPathRef, form.externalDevice1,
                                                       form.externalDevice2);
        };
        const bool exercise = !resolve("ExerciseFile").empty();
        const bool course = !resolve("GPXWorkout").empty();
        // Only a stored course changes the caption; an exercise alone keeps the current text.
        if (course) setTextOf(last, translation::get(1672, "Continue last workout"));
        const bool want = exercise || course;
        // The buttons are rearranged only when the tile's visibility actually changes.
        if (last->visible != want) {
            last->visible = want;
            rearrangeWizardButtons(form);
        }
    }
    CrashResume(form).checkForCrashFiles();

    const ui::Control* search = find("btConnectionsSearchNew");
    const ui::Control* reconnect = find("btConnectionsReconnectAll");
    if (search && search->enabled && reconnect && reconnect->enabled) form.sensorIntake.cbConnectionsBPM1Change(nullptr);

    // A loaded training that was never stored is freed here.
    if (form.rideHistory.loadedTraining && !form.rideHistory.loadedTraining->isStored) {
        form.rideHistory.freeLoadTraining();
        if (form.workoutLibrary.exercise) form.rideHistory.ResetLoadedTraining();
    }

    const std::string oldSport = form.sportType;
    form.sportType = form.workoutLibrary.getActiveRiderSportType().value_or(std::string());
    // A full reread is requested only after the first read, and only when the sport or the filter
    // index changed. The update filter is cleared quietly first.
    if (form.workoutLibrary.firstReadExercisesDone && (oldSport != form.sportType || oldIndex != newIndex)) {
        mlog::info("ReadAllExercises because of " + oldSport + " vs " + form.sportType + " / " +
                   std::to_string(oldIndex) + " vs " + std::to_string(newIndex));
        if (auto* filter = dynamic_cast<ui::ComboBox*>(find("btDownloadsUpdateFilter")))
            mainform::setItemIndexQuietly(filter, -1);
        form.workoutLibrary.updateExerciseList = true;
        form.rideDisplay.doReadAllPlayfiles = true;
        form.rideDisplay.rearrangeRiderValues();
    }
    form.runDisplay = form.sportType == "Run";
    for (const char* name : {"btWizardGPXExercises", "btWizardGPXRead"})
        if (ui::Control* c = find(name)) c->enabled = form.sportType != "Swim";
    if (form.rideHistory.resultPage) form.rideHistory.resultPage->lastRunDisplay = form.runDisplay;
    form.settingsHelp.displayPaceOrWatt(form.runDisplay);

    if (TMyMenuItemList* menu = form.sideMenu(); menu && !menu->folded && form.pMenu &&
                                                 (!form.rBackground || !form.rBackground->visible))
        form.pMenu->bringToFront();
    form.hideHourglass();
}


// ---- Icon rows

TRiderSelector::~TRiderSelector() { clear(); }

// The row owns its icons, and the destructor relies on this to delete them.
void TRiderSelector::clear() {
    for (ui::Image* icon : items) delete icon;
    items.clear();
}

bool selectorRowsShown(TPedalzonF& form) {
    StartPageState& st = state(form);
    // A row of fewer than 2 icons does not count as shown.
    return st.riderSelector1.items.size() >= 2 || st.riderSelector2.items.size() >= 2;
}

// Builds one 20-by-20 icon per stored rider, 40 apart, centred under the tile. Example: a tile at
// x 0 with width 200 and 3 riders starts at 0 + 100 - 60 + 10 = 50. That gives icons at 50, 90 and
// 130, whose centres 60, 100 and 140 sit around 100.
void showRiderSelector(TPedalzonF& form, int tile) {
    if (!form.riderList || !form.pWizard) return;
    StartPageState& st = state(form);
    TRiderSelector& row = tile == 1 ? st.riderSelector1 : st.riderSelector2;
    row.clear();
    const std::string ns = std::to_string(tile);
    const ui::Control* area = form.findChild("rWizardRider" + ns);
    const ui::Control* check = form.findChild("iWizardRider" + ns + "Check");
    TRider* own = tile == 1 ? form.workoutRun.rider1 : form.workoutRun.rider2;
    TRiderList& riders = *form.riderList;
    int selected = -1;
    for (int i = 0; i < riders.count(); ++i) {
        TRider* r = riders.items(i);
        // The slot's rider or the tile's proposed rider is marked; if both match, the later index
        // wins.
        if (r == own || (check && r->riderID == check->tagString)) selected = i;
    }
    const float left = area ? area->x : 0;
    const float width = area ? area->width : 0;
    float x = left + width / 2 - (static_cast<float>(riders.count()) / 2) * 40 + 10;
    const float y = area ? area->y + area->height + 15 : 0;
    for (int i = 0; i < riders.count(); ++i) {
        auto* icon = new ui::Image("iRiderSelector" + ns + "_" + std::to_string(i));
        icon->setParent(form.pWizard);
        row.items.push_back(icon);
        icon->hint = riders.items(i)->name;
        icon->wrapMode = ui::WrapMode::Fit;
        if (i == selected) {
            icon->bitmap = form.getBitmap("SelectorSelected");
            icon->hitTest = false;
        } else {
            icon->bitmap = form.getBitmap("SelectorUnselected");
            // The tag "tile-index" is what chooseRiderFromSelector parses.
            icon->tagString = ns + "-" + std::to_string(i);
            icon->onClick = [&form](ui::Control* s) { chooseRiderFromSelector(form, s); };
            icon->onMouseEnter = [&form](ui::Control* s) {
                if (auto* img = dynamic_cast<ui::Image*>(s)) img->bitmap = form.getBitmap("SelectorUnselectedH");
                if (s) s->repaint();
            };
            icon->onMouseLeave = [&form](ui::Control* s) {
                if (auto* img = dynamic_cast<ui::Image*>(s)) img->bitmap = form.getBitmap("SelectorUnselected");
                if (s) s->repaint();
            };
        }
        icon->setBounds(x, y, 20, 20);
        icon->visible = true;
        x += 40;
    }
}

void chooseRiderFromSelector(TPedalzonF& form, ui::Control* sender) {
    if (!sender) return;
    const std::string tag = sender->tagString;
    mlog::info("chooseRiderFromSelector " + tag);
    RideDisplay& run = form.rideDisplay;
    // Example: "2-3" gives column -2 and row 3. A failed parse logs and returns with the column
    // already set but no processing requested.
    run.doProcessProfileCol = tag.rfind("1-", 0) == 0 ? -1 : -2;
    const std::size_t dash = tag.find('-');
    try {
        run.doProcessProfileRow = dash == std::string::npos ? -1 : std::stoi(tag.substr(dash + 1));
    } catch (const std::exception& e) {
        mlog::info("chooseRiderFromSelector: " + std::string(e.what()));
        return;
    }
    // Only requests are recorded here; the grid stays disabled until something clears it.
    if (ui::Control* grid = form.findChild("sgProfiles")) grid->enabled = false;
    run.doProcessProfile = true;
}

// ---- Workout of the day

void showWizardRiderImage(TPedalzonF&, ui::Control* tile, ui::Control* picture, const std::string& base64) {
    // Every child of the tile is deleted. The picture is shown even when it is not an image and so
    // gets no bitmap.
    if (tile)
        while (tile->childCount() > 0) delete tile->child(0);
    if (auto* image = dynamic_cast<ui::Image*>(picture)) image->bitmap = TBitmapUtils::base64ToBitmap(base64);
    if (picture) {
        picture->visible = true;
        picture->repaint();
    }
}

// Starts the workout of the day for the tile whose choose button was clicked; any sender other
// than the tile-1 button means rider 2.
void iWizardWorkoutChoose2Click(TPedalzonF& form, ui::Control* sender) {
    form.showHourglass();
    // The guard hides the hourglass on every return path.
    struct Off {
        TPedalzonF& f;
        ~Off() { f.hideHourglass(); }
    } off{form};
    WorkoutLibrary& library = form.workoutLibrary;
    WorkoutRun& run = form.workoutRun;
    const bool first = sender && sender->name == "iWizardWorkoutChoose1";
    TRider* rider = first ? run.rider1 : run.rider2;
    auto* workout = rider ? dynamic_cast<TExercise*>(rider->workoutOfTheDay) : nullptr;
    // The workout of the day stays alive through its owner while the current one is freed.
    std::shared_ptr<TExercise> owner;
    for (const auto& held : form.planDownloads.downloadedWorkoutOfTheDay)
        if (workout && held.get() == workout) owner = held;
    if (workout && !owner && library.exercise.get() == workout) owner = library.exercise;
    library.freeExercise();
    // Without a workout of the day, the rider-1 platform download handler is called with the same
    // sender.
    if (!workout) {
        form.planDownloads.btWizardDownloadRider1TPClick(sender);
        return;
    }
    // The skip positions are reset as in btActivateRiderClick before a new exercise takes over.
    run.skipCurSeqNr = -1;
    run.skipCurGPXZoom = -1;
    run.skipCurGPXTime = 0;
    form.groupRemote.setGroupSession(false, false);
    if (owner) {
        library.exercise = owner;
    } else {
        // A workout of the library's list: read from its file.
        library.readExerciseFromFilename(workout->filename, form.sportType, true, false, false, false, false, true);
        // A failed read leaves no exercise, and the function stops there.
        if (!library.exercise) return;
    }
    TExercise& current = *library.exercise;
    form.workoutImport.selectEditorMaxRatio(current, current.getMaxLevelRatio());
    form.sensorIntake.CheckStartPreBLESearch();
    form.media.resetMediaPlayer();
    run.displayInitExercise(true, true, false);
    setTextOf(form.findChild("eEditorName"), current.name);
    const bool metronome = library.hasMetronomeFiles() && current.isBike() && current.hasRPMInfos();
    const std::string question =
        translation::get(3112, "Should we add the cadence help with the metronome files?");
    if (current.importedExercise) {
        // After a one-second wait, through the form's sleep hook or else the thread, either the
        // metronome question or the media selector is shown.
        if (form.uiSleep)
            form.uiSleep(1000);
        else
            std::this_thread::sleep_for(std::chrono::seconds(1));
        if (metronome)
            form.showQuestion(question, 95, 0);
        else
            form.workoutImport.showMediaSelector();
    } else if (metronome) {
        // For a library workout the question comes only when the play list is empty or its size is
        // unknown.
        const auto entries = form.media.playListCount();
        if (!entries || *entries == 0) form.showQuestion(question, 95, 0);
    }
}

// ---- Download filter

int downloadFilterIndex(TPedalzonF& form) {
    // Picks the filter entry from the profile of an active bike rider. Rider 1 is chosen when it
    // is an active bike rider, or a bike rider while rider 2 is not. Rider 2 then wins if it is an
    // active bike rider with a different profile, and an equal profile gives -1. With no bike
    // rider chosen, the result is -1.
    const WorkoutRun& run = form.workoutRun;
    const bool b1 = run.rider1 && run.rider1->isBike();
    const bool b2 = run.rider2 && run.rider2->isBike();
    const bool a1 = form.connections.currentChecked("cbConnectionsRider1");
    const bool a2 = form.connections.currentChecked("cbConnectionsRider2");
    auto item = [&form](const std::string& name) {
        const auto* box = form.findChildAs<ui::ComboBox>(name);
        return box ? std::max(0, box->itemIndex()) : 0;
    };
    struct Profile {
        int t, l, d;
        bool operator==(const Profile&) const = default;
    };
    auto profile = [&](int n) {
        const std::string ns = std::to_string(n);
        return Profile{item("cbConnectionsRiderType" + ns), item("cbConnectionsRiderLevel" + ns),
                       item("cbConnectionsRiderDist" + ns)};
    };
    // Example: type 1, level 2, distance 0 gives 7 + 6 + 0 + 4 = 17.
    auto index = [](const Profile& p) { return 7 * p.t + 3 * p.l + p.d + 4; };
    if ((a1 && b1) || (b1 && !b2)) {
        if (a2 && b2) return profile(2) == profile(1) ? -1 : index(profile(2));
        return index(profile(1));
    }
    if (a2 && b2) return index(profile(2));
    return -1;
}

}  // namespace mainform::startpage
