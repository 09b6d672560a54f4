// The start page's bindings: its handlers, the hooks it fills and its answer rows.

#include "mainform/shell/StartPage.h"

#include <memory>
#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/connections/Connections.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/history/RideHistory.h"
#include "mainform/history/RideStorage.h"
#include "mainform/downloads/PlanDownloads.h"
#include "mainform/questions/AnswerTable.h"
#include "mainform/remote/GroupRemote.h"
#include "mainform/run/WorkoutRun.h"
#include "mainform/settings/SettingsHelp.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/StartPageRiders.h"
#include "mainform/shell/StartPageState.h"
#include "online/content/DownloadList.h"

namespace mainform::startpage {

namespace {

// A name the form lacks is skipped and the handler is dropped.
void onClick(TPedalzonF& form, const char* name, ui::NotifyEvent handler) {
    if (ui::Control* c = form.findChild(name)) c->onClick = std::move(handler);
}

// The address is looked up on each click, so the translation in force at that moment is used. The
// row pointer is kept inside the lambda, so it must outlive the binding; string literals do.
void link(TPedalzonF& form, const char* name, const char* row) {
    onClick(form, name, [&form, row](ui::Control*) { form.settingsHelp.requestURLinDefaultBrowser(linkAddress(row)); });
}

// The social icons show their hover picture while the mouse is over them.
void hover(TPedalzonF& form, const char* name, const std::string& bitmap) {
    // The hover picture is the base name plus "_H", e.g. "StartFacebook" and "StartFacebook_H".
    // The base picture is set at once, so the icon shows before any mouse move.
    auto* image = form.findChildAs<ui::Image>(name);
    if (!image) return;
    image->bitmap = form.getBitmap(bitmap);
    image->onMouseEnter = [&form, bitmap](ui::Control* s) {
        if (auto* i = dynamic_cast<ui::Image*>(s)) i->bitmap = form.getBitmap(bitmap + "_H");
        // Repaints so the swapped bitmap shows right away.
        if (s) s->repaint();
    };
    image->onMouseLeave = [&form, bitmap](ui::Control* s) {
        if (auto* i = dynamic_cast<ui::Image*>(s)) i->bitmap = form.getBitmap(bitmap);
        if (s) s->repaint();
    };
}

// The 52 items of the workout-download filter, after its first three.
void fillDownloadTypeList(TPedalzonF& form) {
    auto* list = form.findChildAs<ui::ComboBox>("btDownloadExerciseTypeList");
    // A list that already holds 52 or more items counts as filled and is left alone, so binding
    // again does not add the items twice. Otherwise it is cleared and rebuilt from the download
    // list's types.
    if (!list || list->count() >= 52) return;
    list->items.clear();
    for (const std::string& item : TDownloadList::exerciseTypeItems()) list->addItem(item);
}

}  // namespace

// Creates the page state on first use and keeps it in settingsHelp. Every later call for the same
// form returns that same object.
StartPageState& state(TPedalzonF& form) {
    auto& kept = form.settingsHelp.startPageState;
    if (!kept) kept = std::make_unique<StartPageState>();
    return *kept;
}

// Every hook and handler captures the form by reference, so the form must outlive them. Controls
// are found by name, and any the form lacks are skipped.
void bindStartPage(TPedalzonF& form) {
    SettingsHelp& help = form.settingsHelp;
    help.myResizeWizard = [&form](bool force) { myResizeWizard(form, force); };
    help.tiWizardClick = [&form](ui::Control* sender) { tiWizardClick(form, sender); };
    help.rearrangeWizardButtons = [&form] { rearrangeWizardButtons(form); };
    // The hook's boolean becomes tile number 1 or 2.
    help.arrangeWizardRider = [&form](bool isRider1) { arrangeWizardRider(form, isRider1 ? 1 : 2); };
    help.showWizardRiderImage = [&form](ui::Control* picture, const std::string& base64) {
        // The tile is the control named like the picture without its last character. Without a
        // picture the empty name finds no tile.
        const std::string tile = picture ? picture->name.substr(0, picture->name.size() - 1) : std::string();
        showWizardRiderImage(form, form.findChild(tile), picture, base64);
    };
    help.applyAllFunctionalities = [&form](ui::Control* sender) { applyAllFunctionalities(form, sender); };
    help.cbWizardActiveAllFunctionalitiesChange = [&form](ui::Control* sender) {
        cbWizardActiveAllFunctionalitiesChange(form, sender);
    };
    help.openLastExercise = [&form](bool withCourse) { openLastExercise(form, withCourse); };
    // The sender is ignored: the GPX button itself is passed, because
    // btWizardOpenWeekExerciseXClick picks its filter by the sender's name.
    help.btWizardGPXExercisesClick = [&form](ui::Control*) {
        btWizardOpenWeekExerciseXClick(form, form.findChild("btWizardGPXExercises"));
    };
    help.btWizardStructuredExercisesClick = [&form](ui::Control* sender) {
        btWizardStructuredExercisesClick(form, sender);
    };
    form.connections.btWizardTutorialClick = [&form](ui::Control* sender) { btWizardTutorialClick(form, sender); };
    form.rideDisplay.iWizardWorkoutRider1Click = [&form](ui::Control* sender) {
        const ui::Control* tile2 = form.findChild("rWizardRider2");
        // A click on the second rider tile, or on anything inside it, opens tile 2's workout. Any
        // other sender, or a form without that tile, opens tile 1's.
        const bool second = sender && tile2 && (sender == tile2 || tile2->isAncestorOf(sender));
        iWizardWorkoutChoose2Click(form, form.findChild(second ? "iWizardWorkoutChoose2" : "iWizardWorkoutChoose1"));
    };
    form.workoutRun.setWizardRiderCheck = [&form](int rider, bool on) {
        // Builds names like "iWizardRider2Check" and sets the box with its change handler
        // detached.
        mainform::setCheckedQuietly(form.findChild("iWizardRider" + std::to_string(rider) + "Check"), on);
    };

    // Workout buttons.
    for (const char* name : {"btWizardOpenFreeTraining", "btWizardOpenFTPTest", "btWizardOpenMy", "btWizardOpenLast"})
        onClick(form, name, [&form](ui::Control* s) { btWizardOpenWeekExerciseXClick(form, s); });
    // These go through the settingsHelp hooks filled above, so whatever a hook holds at click time
    // decides what runs.
    onClick(form, "btWizardStructuredExercises",
            [&form](ui::Control* s) { form.settingsHelp.btWizardStructuredExercisesClick(s); });
    onClick(form, "btWizardGPXExercises", [&form](ui::Control* s) { form.settingsHelp.btWizardGPXExercisesClick(s); });
    onClick(form, "btWizardGPXRead", [&form](ui::Control* s) { form.rideDisplay.btWizardGPXReadClick(s); });
    onClick(form, "btExerciseReadGPX", [&form](ui::Control* s) { form.rideDisplay.btWizardGPXReadClick(s); });
    // Clears the selection and any pending download code before showing the trainings. The open
    // dialog runs only when storage exists.
    onClick(form, "btWizardLoadTraining", [&form](ui::Control* s) {
        form.settingsHelp.unselectAll();
        form.planDownloads.resetDownloadCode();
        form.rideHistory.tiTrainingsClick(s);
        if (form.rideHistory.storage) form.rideHistory.storage->btTrainingsOpenClick(s);
    });
    onClick(form, "btWizardDownloadCloud", [&form](ui::Control* s) {
        setTextOf(form.findChild("lDownloadsCloudInfo"),
                  translation::get(2180, "You can download workouts uploaded from your trainer or yourself from our "
                                         "cloud here. You need to input the Cloud-Key the data was uploaded with and "
                                         "click to Cloud-Button to list the available workouts. You can start the "
                                         "upload of workouts in the Edit-dialog for a loaded workout."));
        form.planDownloads.tiDownloadClick(s);
        const ui::Control* key = form.findChild("eDownloadsCloudKey");
        ui::Control* list = form.findChild("btDownloadsDownloadFromCloud");
        // When a key is already entered, the cloud list is fetched at once by calling the list
        // button's own click handler with itself as sender.
        if (!textOf(key).empty() && list && list->onClick) list->onClick(list);
    });
    // The caption is fixed text, not a translation.
    setTextOf(form.findChild("btWizardDownloadCloud"), "Cloud");
    onClick(form, "btWizardEvent", [&form](ui::Control*) {
        // During a group session the click goes to the menu item with translation id 8002;
        // otherwise the event form opens.
        if (form.groupRemote.isGroupSession)
            form.settingsHelp.menuItemClickForTransId(8002, true);
        else
            form.groupRemote.showEventForm();
    });
    onClick(form, "btWizardEventLeave", [&form](ui::Control*) {
        // A false return is only logged; nothing else happens.
        if (!form.groupRemote.leaveEvent()) mlog::info("leaveEvent: the event form is not there");
    });
    onClick(form, "iWizardCreateFirstRider",
            [&form](ui::Control* s) { form.connections.inputFirstUserProfile(s); });

    // Links and their hover pictures.
    link(form, "btWizardFacebook", "facebook");
    link(form, "btWizardYouTube", "youtube");
    link(form, "btWizardStrava", "club");
    link(form, "btWebsite", "website");
    link(form, "btPrivacyStatement", "privacy");
    hover(form, "btWizardFacebook", "StartFacebook");
    hover(form, "btWizardYouTube", "StartYouTube");
    hover(form, "btWizardStrava", "StartStrava");
    // Hovering appends "_Hover" to the style name once; leaving removes its first occurrence, e.g.
    // "Btn" to "Btn_Hover" and back to "Btn".
    if (ui::Control* last = form.findChild("btWizardOpenLast")) {
        last->onMouseEnter = [](ui::Control* s) {
            if (s && s->styleLookup().find("_Hover") == std::string::npos) s->setStyleLookup(s->styleLookup() + "_Hover");
        };
        last->onMouseLeave = [](ui::Control* s) {
            if (!s) return;
            std::string style = s->styleLookup();
            // 6 is the length of "_Hover".
            if (const auto at = style.find("_Hover"); at != std::string::npos) style.erase(at, 6);
            s->setStyleLookup(style);
        };
    }
    onClick(form, "iWizardPic", [&form](ui::Control* s) { iWizardPicClick(form, s); });
    onClick(form, "iWizardPicLink", [&form](ui::Control* s) { iWizardPicClick(form, s); });
    onClick(form, "lWizardExercises", [&form](ui::Control* s) {
        // Rereads all workouts first when the list is marked for update. Then it switches to the
        // workouts panel and brings the side menu in line.
        if (form.workoutLibrary.updateExerciseList) form.workoutLibrary.readAllExercises(nullptr);
        form.tabControlChange(s);
        form.showPanel(form.pWorkouts);
        if (TMyMenuItemList* menu = form.sideMenu()) {
            menu->checkForShowAction(false);
            menu->selectWorkouts();
        }
    });
    onClick(form, "lWizardInfo", [&form](ui::Control*) {
        form.setQuestionMemoHeight(true, false);
        form.showInfo(translation::get(
                          2270,
                          "This is the startpage (startpage) of Pedalzon and you reach the most relevant "
                          "functionalies.||You can switch between all dialogs at anytime on the left side:|- Workouts: "
                          "You can choose between the workouts fitting to the current filter (choosen here with the "
                          "green buttons)|- Profile: You can manage your profiles and your devices as trainer, "
                          "powermeter, heart rate belt, ...|- Setup: You can configure the app here|- Help: You will "
                          "find FAQ-, PDF- and Video-documentations and can contact us and a lot of more "
                          "possibilities of support"),
                      TMsgDlgType::mtInformation);
    });
    // These four labels only rerun the form's resize handling, forced.
    for (const char* name : {"lWizardOther1", "lWizardOther2", "lWizardOther3", "lWizardIPInfo"})
        onClick(form, name, [&form](ui::Control* s) {
            mlog::info("lWizardOther1Click");
            form.handleFormResize(s, true);
        });

    // The rider tiles' workout of the day.
    for (const char* name : {"iWizardWorkoutChoose1", "iWizardWorkoutChoose2"})
        onClick(form, name, [&form](ui::Control* s) { iWizardWorkoutChoose2Click(form, s); });
    // For each tile N, the picture "iWizardWorkoutRiderN" and its "X" variant open that tile's
    // workout. The handler receives the matching choose control as sender, not the clicked
    // control.
    for (int n = 1; n <= 2; ++n)
        for (const std::string& name : {"iWizardWorkoutRider" + std::to_string(n), "iWizardWorkoutRider" + std::to_string(n) + "X"})
            onClick(form, name.c_str(), [&form, n](ui::Control*) {
                iWizardWorkoutChoose2Click(form, form.findChild("iWizardWorkoutChoose" + std::to_string(n)));
            });

    // Simple and full mode: the click comes after the box turned.
    if (auto* box = form.findChildAs<ui::CheckBox>("cbWizardActiveAllFunctionalities")) {
        box->onChange = [&form](ui::Control* s) { form.settingsHelp.cbWizardActiveAllFunctionalitiesChange(s); };
        // The box has already turned when the click arrives, so its negated state is the state
        // before the click, which is what wasChecked takes. A sender that is no check box counts
        // as unchecked.
        box->onClick = [&form](ui::Control* s) {
            const auto* b = dynamic_cast<const ui::CheckBox*>(s);
            btWizardActivateAllFunctsClick(form, b && !b->isChecked());
        };
    }
    // Question 70's Yes switches to full mode. Question 104 opens the stored course on Yes and the
    // plain last workout on OK. Question 108 opens structured workouts on Yes and GPX workouts on
    // OK.
    form.registerAnswer({70}, Answer::Yes, [&form](ui::Control*, int) { applyAllFunctionalities(form, nullptr); });
    form.registerAnswer({104}, Answer::Yes, [&form](ui::Control*, int) { openLastExercise(form, true); });
    form.registerAnswer({104}, Answer::OK, [&form](ui::Control*, int) { openLastExercise(form, false); });
    // The nullptr sender makes btWizardStructuredExercisesClick open the list directly instead of
    // asking question 108 again.
    form.registerAnswer({108}, Answer::Yes, [&form](ui::Control*, int) { btWizardStructuredExercisesClick(form, nullptr); });
    form.registerAnswer({108}, Answer::OK,
                        [&form](ui::Control*, int) { form.settingsHelp.btWizardGPXExercisesClick(nullptr); });

    fillDownloadTypeList(form);
    bindCodeField(form);
}

}  // namespace mainform::startpage
