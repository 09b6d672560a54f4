// A finished content download in the workout grid, and the download bars on the workouts page.
#include <memory>

#include "core/MyLog.h"
#include "mainform/library/Sort.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"

namespace workoutlibrary {

void updateExerciseGrid(WorkoutLibrary& library, const TDisplayExercisePtr& offerPtr) {
    TPedalzonF& form = library.form;
    std::string& downloaded = form.rideDisplay.downloadPDZXFilename;
    mlog::info("updateExerciseGrid " + downloaded);
    const auto* offer = dynamic_cast<const TDownloadExercise*>(offerPtr.get());
    // The offer's files are dropped from the display list before the downloaded file is read.
    library.displayExerciseList.removeFiles(offer);
    TExerciseList read(true);
    // A read that throws is only logged. When nothing was read, the grid stays unchanged.
    try {
        read.read(downloaded, library.chosenLanguage(), form.appPath, form.appPathRef, form.externalDevice1,
                  form.externalDevice2, form.sportType);
    } catch (const std::exception& e) {
        mlog::error("updateExerciseGrid: " + std::string(e.what()));
    }
    if (read.count() == 0) return;
    // Only the first read workout takes over the offer's group.
    if (offer) read.items(0)->group = offer->group;
    // The workouts are handed on from here.
    std::vector<std::shared_ptr<TExercise>> workouts;
    // Ownership goes to the shared_ptrs. The list must stop owning before clear(), or clearing
    // would delete objects the shared_ptrs now hold.
    read.setOwnsObjects(false);
    for (TExercise* e : read) workouts.emplace_back(e);
    read.clear();

    int found = -1;
    // Stops at the first display entry that holds the offer; without an offer the loop does not
    // run.
    for (int i = 0; i < library.displayExerciseList.count() && offer && found < 0; ++i) {
        TDisplayExercise& entry = *library.displayExerciseList[i];
        // Each media slot with the suffix recorded for it. For example, a match in the video slot
        // of entry 12 sets downloadPDZXFilename to "12-V".
        const std::pair<TDisplayExercisePtr*, const char*> slots[] = {{&entry.audioExercise, "-A"},
                                                                      {&entry.audioVideoExercise, "-B"},
                                                                      {&entry.videoExercise, "-V"},
                                                                      {&entry.exerciseOnly, "-E"}};
        for (const auto& [slot, suffix] : slots) {
            if (slot->get() != offer) continue;
            found = i;
            const TDisplayExercisePtr keep = *slot;  // the offer lives until the riders let go
            *slot = workouts.front();
            downloaded = std::to_string(i) + suffix;
            // Riders whose workout of the day was the offer switch to the new workout while keep
            // still holds the offer.
            for (TRider* rider : {form.workoutRun.rider1, form.workoutRun.rider2})
                if (rider && rider->workoutOfTheDay == keep.get()) rider->workoutOfTheDay = workouts.front().get();
            break;
        }
    }
    auto* grid = form.findChildAs<ui::Grid>("sgExercises");
    if (found >= 0) {
        const auto type = static_cast<TDisplayExerciseType>(library.currContentType);
        // The grid is touched only when the entry's current variant for the chosen content type is
        // the new workout.
        if (grid && library.displayExerciseList[found]->getCurrentExerciseType(type, 1) == workouts.front()) {
            const std::string key = std::to_string(found);
            const std::string icon = library::contentIconName(*workouts.front()) + form.bitmapSuffix;
            grid->beginUpdate();
            for (int r = 1; r < grid->rowCount(); ++r) {
                // Rows are matched by their last column, which holds the display list index as
                // text.
                if (grid->cellText(grid->colCount() - 1, r) != key) continue;
                grid->setCellBitmap(8, r, form.getBitmap("Choose"));
                grid->cell(8, r).data = std::string("Choose");
                grid->setCellBitmap(2, r, form.getBitmap(icon));
                // Each cell's data keeps the icon name without the bitmap suffix.
                grid->cell(2, r).data = library::contentIconName(*workouts.front());
            }
            grid->endUpdate();
        }
        return;
    }
    // With no matching slot, the workouts become new entries and the whole grid is rebuilt.
    for (const auto& w : workouts) library.displayExerciseList.addEntry(w);
    library.buildExerciseGrid();
    library.updateExerciseCountHeader();
}

void showExerciseDownloadProgress(WorkoutLibrary& library) {
    TPedalzonF& form = library.form;
    ui::Control* page = form.findChildAs<ui::Control>("pWorkouts");
    auto* step = form.myDownloadStepHandler.get();
    auto* all = form.myDownloadAllHandler.get();
    // Each of the page, both handlers and both bars is needed; if any is missing, nothing moves.
    if (!page || !step || !all || !step->pbConnections || !all->pbConnections) return;
    for (const char* name : {"lExercises", "btExercisesActivatePlan"})
        if (ui::Control* c = form.findChildAs<ui::Control>(name)) c->visible = false;
    // Both progress bars move onto the workouts page, taking the place of the hidden label and
    // plan button.
    step->pbConnections->setParent(page);
    all->pbConnections->setParent(page);
    if (ui::Control* platform = form.findChildAs<ui::Control>("cbDownloadsChoosePlatform"); platform && platform->visible)
        platform->visible = false;
    step->pbConnections->visible = true;
    all->pbConnections->visible = true;
    const ui::Control* gpx = form.findChildAs<ui::Control>("btExercisesOpenGPX");
    const ui::Control* grid = form.findChildAs<ui::Control>("sgExercises");
    const ui::Control* label = form.findChildAs<ui::Control>("lExercises");
    const ui::Control* search = form.findChildAs<ui::Control>("eExerciseSearch");
    const ui::Control* clear = form.findChildAs<ui::Control>("btExercisesClearFilter");
    // When the GPX button is visible, the bars sit side by side with a 5 px gap. For example, a
    // label 405 wide gives each bar a width of 200.
    if (gpx && gpx->visible && grid && label) {
        const float w = (label->width - 5) / 2;
        step->setPosition(grid->x, 33);
        step->setWidthAndHeight(w, 27);
        all->setPosition(step->pbConnections->x + step->pbConnections->width + 5, 33);
        all->setWidthAndHeight(w, 27);
    } else if (search) {
        const float w = search->width + (clear ? clear->width : 0);
        step->pbConnections->y = 16;
        step->setPosition(search->x, 6);
        step->setWidthAndHeight(w, 27);
        all->setPosition(search->x, 36);
        all->setWidthAndHeight(w, 27);
    }
}

}  // namespace workoutlibrary
