// The start page's code field and the dispatcher of its codes.

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/downloads/PlanDownloads.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/library/Sort.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/remote/GroupRemote.h"
#include "mainform/settings/SettingsHelp.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/StartPage.h"

namespace mainform::startpage {

namespace {

constexpr ui::Color kEditing = 0xFF000000;

// Lower-cases ASCII letters only and leaves every other byte as it is, so codes compare without
// regard to case; for example "QMT38" becomes "qmt38".
std::string lower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

// The placeholder goes on the first key or focus.
void leavePlaceholder(ui::Edit& field) {
    // A field already in the editing colour holds the user's own text, so later keys and focus
    // changes must not wipe it.
    if (field.textSettings.fontColor == kEditing) return;
    field.setText("");
    field.styledSettings |= ui::StyledFontColor;
    field.textSettings.fontColor = kEditing;
}

// Runs the named control's click handler as if it had been clicked, passing the control itself
// when no sender is given. It does nothing if the control or its handler is missing.
void click(TPedalzonF& form, const char* name, ui::Control* sender) {
    ui::Control* c = form.findChild(name);
    if (c && c->onClick) c->onClick(sender ? sender : c);
}

// True only when the ride display has a course map and that map's mapY is set. The map-provider
// message uses this to pick its wording.
bool mapShown(TPedalzonF& form) {
    const auto& map = form.rideDisplay.courseMap;
    return map && map->mapY;
}

}  // namespace

// Dispatches a start-page code in a fixed order. Settings codes are handled first and return. Next
// the code is used as a filter on the workout list, and the last matching workout is opened. If
// nothing matches, a code starting with 'q' is treated as a cloud key, and a media code starts an
// update check.
void processCode(TPedalzonF& form, ui::Control* sender, bool forceDownloads, std::string code) {
    if (code == "#####") return;
    // Only an empty code is read from the field and lower-cased here; a code passed in by the
    // caller is used exactly as given.
    if (code.empty()) code = lower(textOf(form.findChild("eWizardCode")));
    mlog::info("processCode: " + code);
    // The provider is switched by writing into the maps-key field and running its exit handler and
    // then the save handler, the same path a manual edit takes.
    if (code == "qmt38" || code == "k52w7") {
        const bool osm = code == "qmt38";
        ui::Control* key = form.findChild("eConfigGMapsKey");
        setTextOf(key, osm ? "osm" : "googlemaps");
        form.settingsHelp.eConfigGMapsKeyExit(key);
        form.settingsHelp.btConfigSaveClick(nullptr);
        form.planDownloads.resetDownloadCode();
        std::string info;
        // While a map is on screen the change takes effect only from the next app start, so the
        // message says so; otherwise it applies at once.
        if (mapShown(form))
            info = osm ? translation::get(2217, "I use OpenStreet-Maps for Map-Display starting from next app start")
                       : translation::get(2216, "I use Google-Maps for Map-Display starting from next app start");
        else
            info = osm ? translation::get(2215, "I use OpenStreet-Maps for Map-Display from now on")
                       : translation::get(2214, "I use Google-Maps for Map-Display from now on");
        form.showInfo(info, TMsgDlgType::mtInformation);
        return;
    }
    if (code == "event") {
        mainform::setVisible(form, {"btWizardEvent", "btWizardEventLeave"}, true);
        mainform::setVisible(form, {"lWizardOther1", "lWizardOther2", "lWizardOther3"}, false);
        form.groupRemote.showEventForm();
        return;
    }
    // "vmqpz" stores AllowedForVideoChat as true and "wnkbr" stores it as false. Saving is enabled
    // before the save handler runs.
    if (code == "vmqpz" || code == "wnkbr") {
        const bool allowed = code == "vmqpz";
        form.configList.storeBooleanValue("AllowedForVideoChat", allowed);
        form.settingsHelp.configSaveEnabled(1);
        form.settingsHelp.btConfigSaveClick(nullptr);
        form.planDownloads.resetDownloadCode();
        form.showInfo(allowed ? translation::get(2352, "Video-Chat-Functionality activated")
                              : translation::get(2353, "Video-Chat-Functionality deactivated"),
                      TMsgDlgType::mtInformation);
        return;
    }
    WorkoutLibrary& library = form.workoutLibrary;
    // Media codes and forceDownloads bypass the workout search and go straight to the download
    // branch at the end.
    const bool media = code == "metro" || code == "music" || code == "video";
    const bool forced = forceDownloads || media;
    // A stale exercise list is read again first, behind the hourglass, so the filter sees current
    // workouts.
    if (!media && library.updateExerciseList) {
        form.showHourglass();
        library.readAllExercises(nullptr);
        form.hideHourglass();
    }
    ui::Grid* grid = form.findChildAs<ui::Grid>("sgExercises");
    if (!forced && grid) {
        grid->filter.clear();
        grid->removeFilter();
        // Filters on the second-to-last column, with the code wrapped in double quotes.
        grid->filter.push_back({grid->colCount() - 2, "\"" + code + "\"", true, false});
        // Rows hidden by an earlier filter are shown again, so applyFilter starts from the full
        // list.
        for (int r = 0; r < grid->rowCount(); ++r) grid->unhideRow(r);
        grid->applyFilter();
        library.updateExerciseCountHeader();
        if (ui::Control* clear = form.findChild("btExercisesClearFilter")) clear->enabled = true;
        if (auto* image = form.findChildAs<ui::Image>("iExercisesClearFilter"))
            image->bitmap = form.getBitmap("ClearFilter");
        library.sgExercisesApplyStyleLookup(grid);
        // The list settles before the workout opens.
        if (form.uiSleep)
            form.uiSleep(200);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // A match exists only when more rows are visible than max(1, fixedRows). For example, with one
    // fixed row, 1 visible row means no match and 2 visible rows opens a workout.
    if (!forced && grid && grid->visibleRowCount() > std::max(1, grid->fixedRows)) {
        if (form.needResizeExercises) library.myResizeExercises();
        form.showPanel(form.pWorkouts);
        form.rideDisplay.setRequestText(&RideDisplay::showDownloadCode, code);
        form.tiExercisesClick(sender);
        // Scans upward and stops at the first visible non-fixed row, so the lowest matching
        // workout gets selected.
        for (int r = grid->rowCount() - 1; r >= grid->fixedRows; --r)
            if (!grid->isRowHidden(r)) {
                grid->selectRow(r);
                break;
            }
        // Opens the selected workout through the same path as a double-click on the list.
        workoutlibrary::sgExercisesDblClickInner(library, sender, true, false);
        form.settingsHelp.configSaveEnabled(1);
        return;
    }
    // This is a prefix test. Map codes also start with 'q' but have already returned above.
    if (code.rfind('q', 0) == 0) {
        form.cloudKey = code;
        form.planDownloads.tiDownloadClick(form.findChild("btWizardDownloadCloud"));
        setTextOf(form.findChild("lDownloadsCloudInfo"),
                  translation::get(2192, "You can download group-workouts here and ride it with the group or alone:"));
        click(form, "btDownloadsDownloadFromCloud", nullptr);
    } else if (media) {
        ui::Control* field = form.findChild("eWizardCode");
        form.planDownloads.tiDownloadClick(field);
        form.rideDisplay.setRequestText(&RideDisplay::showDownloadCode, code);
        form.contentCloud.btDownloadCheckForUpdatesClick(field);
    }
}

// Wires the code field's handlers and registers processCode with settingsHelp. If the field is
// missing, nothing is bound.
void bindCodeField(TPedalzonF& form) {
    auto* field = form.findChildAs<ui::Edit>("eWizardCode");
    if (!field) return;
    form.planDownloads.resetDownloadCode();
    field->onEnter = [](ui::Control* s) {
        if (auto* f = dynamic_cast<ui::Edit*>(s)) leavePlaceholder(*f);
    };
    field->onKeyDown = [](ui::Control* s, std::uint16_t& key, char32_t& keyChar, ui::ShiftState) {
        if (auto* f = dynamic_cast<ui::Edit*>(s)) leavePlaceholder(*f);
        // Enter is swallowed by zeroing both the key and the character, so only a five-character
        // entry triggers processing.
        if (key == 13 || key == 10 || keyChar == U'\r' || keyChar == U'\n') {
            key = 0;
            keyChar = 0;
            return;
        }
        if (keyChar >= U'A' && keyChar <= U'Z') keyChar = keyChar - U'A' + U'a';
    };
    field->onKeyUp = [&form](ui::Control* s, std::uint16_t&, char32_t&, ui::ShiftState) {
        auto* f = dynamic_cast<ui::Edit*>(s);
        // Processing starts only when the text is exactly five bytes long; for example, typing the
        // fifth letter of "Music" stores "music" back into the field.
        if (!f || f->text.size() != 5) return;
        const std::string code = lower(f->text);
        f->setText(code);
        // processCode is not called here. The code is handed to the ride display, and the
        // doProcessCode flag is raised for whoever acts on it.
        form.rideDisplay.setRequestText(&RideDisplay::doProcessCodeStr, code);
        form.rideDisplay.doProcessCode = true;
    };
    field->onChangeTracking = [](ui::Control*) {};
    // The int flag from settingsHelp counts as true when non-zero. The lambda keeps a reference to
    // form, so form must outlive this registration.
    form.settingsHelp.processCode = [&form](ui::Control* sender, int forceDownloads, const std::string& code) {
        processCode(form, sender, forceDownloads != 0, code);
    };
}

}  // namespace mainform::startpage
