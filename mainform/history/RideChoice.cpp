// The result page's choice of ride: rider 1's, rider 2's or the loaded ride, loading a stored
// ride and the planned ride of the current workout.

#include <filesystem>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/history/RideHistory.h"
#include "mainform/history/RideHistoryResult.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/UpdateLists.h"
#include "ride/Training.h"

namespace mainform::results {

namespace {

// Used only to make the log lines readable.
const char* boolText(bool b) { return b ? "true" : "false"; }

ui::RadioButton* radio(TPedalzonF& form, const char* name) { return form.findChildAs<ui::RadioButton>(name); }

bool checked(TPedalzonF& form, const char* name) {
    const ui::RadioButton* r = radio(form, name);
    // A missing button counts as unchecked.
    return r && r->isChecked();
}

// The choice's radio button checked; its change handler runs when the state changed.
void check(TPedalzonF& form, const char* name) {
    // A missing button is left alone.
    if (ui::RadioButton* r = radio(form, name)) r->setChecked(true);
}

void enableButton(TPedalzonF& form, const char* name, bool on) {
    if (auto* b = form.findChildAs<ui::TextControl>(name)) {
        b->enabled = on;
        // The font colour is set to white whether the button is enabled or disabled.
        b->textSettings.fontColor = 0xFFFFFFFF;
    }
}

bool enabled(TPedalzonF& form, const char* name) {
    const ui::Control* c = form.findChild(name);
    // A missing control counts as disabled.
    return c && c->enabled;
}

// The rider's box of the connections page, as it will be once the queued changes are shown.
bool riderActive(TPedalzonF& form, int rider) {
    const ui::Control* box = form.findChild(rider == 1 ? "cbConnectionsRider1" : "cbConnectionsRider2");
    if (!box) return false;
    // When a checkbox list exists, its recorded state wins over the box's own check mark. A box
    // that is not a CheckBox counts as inactive.
    if (form.enableCheckBoxList) return form.enableCheckBoxList->getCurrentState(box);
    const auto* c = dynamic_cast<const ui::CheckBox*>(box);
    return c && c->isChecked();
}

std::shared_ptr<TTraining> riderRide(TPedalzonF& form, int rider) {
    WorkoutRun& run = form.workoutRun;
    // Each Set flag and ride is loaded separately. Any rider number other than 1 means rider 2,
    // and the result is null unless that rider's flag is set.
    const bool set = rider == 1 ? run.trainingRider1Set.load() : run.trainingRider2Set.load();
    return set ? (rider == 1 ? run.trainingRider1.load() : run.trainingRider2.load()) : nullptr;
}

}  // namespace

void ResultPage::bindControls() {
    // The visible buttons only get clicks; the hidden X radio buttons carry the change handlers
    // that do the work.
    const auto click = [this](const char* name, std::function<void(ui::Control*)> handler) {
        if (ui::Control* c = form_.findChild(name)) c->onClick = std::move(handler);
    };
    click("rbTrainingLoaded", [this](ui::Control* s) { rbTrainingLoadedClick(s); });
    click("rbTrainingRider1", [this](ui::Control*) { rbTrainingRiderClick(1); });
    click("rbTrainingRider2", [this](ui::Control*) { rbTrainingRiderClick(2); });
    if (ui::RadioButton* r = radio(form_, "rbTrainingLoadedX"))
        r->onChange = [this](ui::Control* s) { rbTrainingLoadedXChange(s); };
    if (ui::RadioButton* r = radio(form_, "rbTrainingRider1X"))
        r->onChange = [this](ui::Control*) { rbTrainingRiderXChange(1); };
    if (ui::RadioButton* r = radio(form_, "rbTrainingRider2X"))
        r->onChange = [this](ui::Control*) { rbTrainingRiderXChange(2); };
    bindDisplayOptions();
}

void ResultPage::setChoiceImages(int chosen) {
    // Index 0 is the loaded ride and 1 and 2 are the riders, matching the rider numbers. Any other
    // value shows all three unchecked.
    const char* names[] = {"rbTrainingLoaded", "rbTrainingRider1", "rbTrainingRider2"};
    for (int i = 0; i < 3; ++i) {
        if (auto* b = form_.findChildAs<ui::Button>(names[i])) {
            b->bitmapName = i == chosen ? "CheckedL" : "UncheckedL";
            b->bitmap = form_.getBitmap(b->bitmapName);
            b->isDown = i == chosen;
            b->repaint();
        }
    }
}

void ResultPage::setLoadedCaption() {
    const std::shared_ptr<TTraining> loaded = history_.loadedTraining;
    // "Loaded Workout" is shown only for a loaded ride whose started is 0. No ride, or any other
    // start, gives "Loaded Training".
    if (auto* b = form_.findChildAs<ui::TextControl>("rbTrainingLoaded"))
        b->setText(loaded && loaded->started == 0 ? translation::get(1334, "Loaded Workout")
                                                  : translation::get(1092, "Loaded Training"));
}

void ResultPage::rbTrainingLoadedClick(ui::Control*) {
    ui::RadioButton* r = radio(form_, "rbTrainingLoadedX");
    if (!r) return;
    // Checking an already checked button changes nothing, so its handler would not run; it is
    // called directly instead.
    if (r->isChecked())
        rbTrainingLoadedXChange(r);
    else
        r->setChecked(true);
}

void ResultPage::rbTrainingRiderClick(int rider) {
    mlog::info(rider == 1 ? "rbTrainingRider1Click" : "rbTrainingRider2Click");
    ui::RadioButton* r = radio(form_, rider == 1 ? "rbTrainingRider1X" : "rbTrainingRider2X");
    if (!r) return;
    if (r->isChecked())
        rbTrainingRiderXChange(rider);
    else
        r->setChecked(true);
    const std::shared_ptr<TTraining> ride = riderRide(form_, rider);
    WorkoutRun& run = form_.workoutRun;
    // A stored ride of the chosen rider redisplays its exercise.
    if (ride && ride->isStored) run.redisplayExercise(true, ride);
    // The leg targets follow the chosen rider.
    if (form_.workoutLibrary.exercise) {
        // The current and next legs are redrawn for the chosen rider.
        form_.rideDisplay.displayLegInfo(run.curSeqNr, run.curLoopNr, run.curLegNr, true, false, false, false, false,
                                         false);
        form_.rideDisplay.displayLegInfo(run.nextSeqNr, run.nextLoopNr, run.nextLegNr, false, true, false, false,
                                         false, false);
    }
}

void ResultPage::rbTrainingRiderXChange(int rider) { selectTrainingRider(rider, true); }

void ResultPage::selectTrainingRider(int rider, bool redisplay) {
    // onChange also fires when a button is unchecked; that case returns here.
    if (!checked(form_, rider == 1 ? "rbTrainingRider1X" : "rbTrainingRider2X")) return;
    setChoiceImages(rider);
    WorkoutRun& run = form_.workoutRun;
    history_.setCbTrainingsDisplayInfo(rider == 1 ? run.rider1 : run.rider2);
    if (const std::shared_ptr<TTraining> ride = riderRide(form_, rider)) {
        // A rider's own ride is redisplayed only if it has started, stopped or been stored.
        if (redisplay && (ride->isStarted || ride->isStopped || ride->isStored))
            displayTraining(ride, true, false, false, rider == 1 ? "B" : "D");
        setActionButtons(form_, ride.get());
        return;
    }
    // With no ride for the rider, a planned ride is rebuilt and shown instead.
    ResetLoadedTraining();
    if (const std::shared_ptr<TTraining> loaded = history_.loadedTraining)
        displayTraining(loaded, true, false, false, rider == 1 ? "C" : "E");
    setActionButtons(form_, nullptr);
}

void ResultPage::rbTrainingLoadedXChange(ui::Control*) {
    // The uncheck event of the loaded button returns here.
    if (!checked(form_, "rbTrainingLoadedX")) {
        mlog::info("rbTrainingLoadedXChange: rbTrainingLoadedX.notIsChecked");
        return;
    }
    const std::shared_ptr<TTraining> loaded = history_.loadedTraining;
    mlog::info(std::string("rbTrainingLoadedXChange: rbTrainingLoadedX.isChecked ") + boolText(loaded != nullptr));
    setChoiceImages(0);
    setLoadedCaption();
    if (loaded) {
        // The display info follows the loaded ride's rider, or none without a rider list.
        history_.setCbTrainingsDisplayInfo(form_.riderList ? form_.riderList->getRider(loaded->riderID) : nullptr);
        const ui::TabControl* tabs = form_.TabControl;
        const ui::Control* active = tabs ? tabs->activeTab() : nullptr;
        mlog::info(std::string("rbTrainingLoadedXChange: displayTraining ") + boolText(form_.formDestroyReached) + " " +
                   boolText(tabs && tabs->visible) + " " + boolText(active && active->name == "tiTrainings"));
        displayTraining(loaded, true, false, false, "A");
    }
    setActionButtons(form_, loaded.get());
    mlog::info("rbTrainingLoadedXChange: finished");
}

void ResultPage::displaySelectedTraining() {
    if (checked(form_, "rbTrainingRider1X")) {
        // A checked rider without a ride falls through to the next choice and finally to the
        // loaded ride.
        if (const auto ride = riderRide(form_, 1)) return displayTraining(ride, false, false, false, "F");
    }
    if (checked(form_, "rbTrainingRider2X")) {
        if (const auto ride = riderRide(form_, 2)) return displayTraining(ride, false, false, false, "G");
    }
    if (const std::shared_ptr<TTraining> loaded = history_.loadedTraining)
        displayTraining(loaded, false, false, false, "H");
}

void ResultPage::loadTraining(const std::string& filename) {
    history_.storage->freeLoadTraining();
    auto ride = std::make_shared<TTraining>(filename);
    // The read error is kept, and the ride becomes the loaded one even when reading failed.
    const std::string error =
        ride->read(form_.myFormatSettings, false, form_.appPath, form_.appPathRef, form_.externalDevice1,
                   form_.externalDevice2);
    history_.loadedTraining = ride;
    WorkoutRun& run = form_.workoutRun;
    const double gone = run.exerciseDurationGoneReal.load();
    mlog::info("Loaded training: " + filename + " " + std::to_string(static_cast<long long>(gone)) + " " +
               ride->exerciseFilename);
    history_.setCbTrainingsDisplayInfo(form_.riderList ? form_.riderList->getRider(ride->riderID) : nullptr);
    // The ride's exercise is read only when no exercise time has passed and the ride names an
    // existing exercise file. If time has passed or no file is named, the current exercise is
    // redisplayed.
    if (gone <= 0 && !ride->exerciseFilename.empty()) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(ride->exerciseFilename, ec)) {
            // The application-exception flags bracket the exercise read and are cleared whether it
            // throws or not.
            form_.skipAppExceptionType = 1;
            form_.skipAppException = true;
            bool failed = false;
            try {
                form_.workoutLibrary.readExerciseFromFilename(ride->exerciseFilename, ride->sportType, false, true, true,
                                                              false, false, true);
            } catch (const std::exception& e) {
                // The ride is shown anyway, with the ride's own read result.
                mlog::info("skipAppException:" + std::to_string(form_.skipAppExceptionType) + " " + e.what());
                failed = true;
            }
            form_.skipAppException = false;
            if (failed) {
                displayTrainingPage(error);
                history_.displayRBTraining(1);
                return;
            }
        } else {
            // The ride is still shown below when its exercise file is missing.
            mlog::info("Can\xc2\xb4t find exercise for this training: " + ride->exerciseFilename);
        }
    } else {
        form_.rideDisplay.displayExercise(form_.workoutLibrary.exercise.get(), true);
    }
    displayTrainingPage(error);
    history_.displayRBTraining(1);
}

void ResultPage::displayTrainingPage(const std::string& readError) {
    mlog::info("displayTrainingPage: " + readError);
    if (auto* b = form_.findChildAs<ui::TextControl>("rbTrainingLoaded"))
        b->setText(translation::get(1092, "Loaded Training"));
    // A read error is shown, and the loaded button is then neither enabled nor checked.
    if (!readError.empty()) {
        form_.showInfo(readError, mtError);
        return;
    }
    enableButton(form_, "rbTrainingLoaded", true);
    ui::RadioButton* r = radio(form_, "rbTrainingLoadedX");
    if (!r) return;
    if (r->isChecked())
        rbTrainingLoadedXChange(r);
    else
        r->setChecked(true);
}

bool ResultPage::buildPlannedTraining(int rider) {
    const std::shared_ptr<TExercise> exercise = form_.workoutLibrary.exercise;
    // Without an exercise, the previous loaded ride is kept and false is returned.
    if (!exercise) return false;
    history_.storage->freeLoadTraining();
    WorkoutRun& run = form_.workoutRun;
    if (rider == 0) {
        // Rider 0 builds a ride with no rider, -1 for every threshold, and no rider object.
        history_.loadedTraining = std::make_shared<TTraining>("", "", -1, -1, -1, -1, *exercise, nullptr);
        return true;
    }
    const TRider* r = rider == 1 ? run.rider1 : run.rider2;
    history_.loadedTraining = std::make_shared<TTraining>(
        r ? r->riderID : std::string(), r ? r->name : std::string(), rider == 1 ? run.ftp1 : run.ftp2,
        rider == 1 ? run.ftp1s : run.ftp2s, rider == 1 ? run.ftp1m : run.ftp2m, rider == 1 ? run.maxBPM1 : run.maxBPM2,
        *exercise, r);
    return true;
}

void ResultPage::ResetLoadedTraining() {
    // check() below can fire selectTrainingRider, which calls back into this method; the flag
    // stops that nested call.
    if (inResetLoadedTraining) return;
    mlog::info("ResetLoadedTraining");
    inResetLoadedTraining = true;
    WorkoutRun& run = form_.workoutRun;
    const auto usable = [&](int rider) {
        // A rider is usable when its connection box is active and it has a positive FTP or maximum
        // heart rate.
        return riderActive(form_, rider) &&
               ((rider == 1 ? run.ftp1 : run.ftp2) > 0 || (rider == 1 ? run.maxBPM1 : run.maxBPM2) > 0);
    };
    const bool usable1 = usable(1);
    const bool usable2 = usable(2);
    if (usable1 && usable2) {
        enableButton(form_, "rbTrainingRider1", true);
        enableButton(form_, "rbTrainingRider2", true);
        // Rider 1 is checked by default. If rider 1 is checked but unassigned, rider 2's plan is
        // built, and with neither assigned the riderless one.
        if (!checked(form_, "rbTrainingRider1X") && !checked(form_, "rbTrainingRider2X")) check(form_, "rbTrainingRider1X");
        if (checked(form_, "rbTrainingRider1X") && run.rider1)
            buildPlannedTraining(1);
        else if (run.rider2)
            buildPlannedTraining(2);
        else
            buildPlannedTraining(0);
    } else {
        // A rider button is disabled only when that rider has no ride of its own.
        if (!run.trainingRider1Set) enableButton(form_, "rbTrainingRider1", false);
        if (!run.trainingRider2Set) enableButton(form_, "rbTrainingRider2", false);
        if (!usable1 || !run.rider1) {
            if (usable2 && run.rider2) {
                if (buildPlannedTraining(2)) enableButton(form_, "rbTrainingRider2", true);
            } else {
                buildPlannedTraining(0);
            }
        } else if (buildPlannedTraining(1)) {
            enableButton(form_, "rbTrainingRider1", true);
        }
        // When neither rider button is enabled, the choice falls back to the loaded ride.
        if (!enabled(form_, "rbTrainingRider1") && !enabled(form_, "rbTrainingRider2") &&
            !checked(form_, "rbTrainingLoadedX"))
            rbTrainingLoadedClick(nullptr);
    }
    history_.displayRBTraining(3);
    inResetLoadedTraining = false;
    mlog::info("ResetLoadedTraining finished");
}

}  // namespace mainform::results
