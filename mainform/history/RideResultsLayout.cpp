/*
 * Lays out the trainings page: the header band with its action and information panels and rider
 * choice buttons, and the results panel with the lap table, graph, level panels and two fold
 * strips. Controls are looked up by name on the form, and a missing control is mostly skipped
 * rather than failing. displayRBTraining sets folds, panels and choice buttons for a display
 * situation, then has the ride display arrange the rider buttons and the ride history resize and
 * redisplay. myResizeTrainings places the band and results and calls resizeTrainingResults for the
 * heights before placing the info lines and graphs. Fold clicks with a sender save the fold state
 * while an unstored ride runs and relayout at once; calls with nullptr leave the relayout to the
 * caller.
 */
#include "mainform/history/RideResultsLayout.h"

#include <algorithm>

#include "core/MyLog.h"
#include "mainform/history/RideHistory.h"
#include "mainform/history/RideHistoryResult.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "ride/Training.h"

namespace mainform::results {

namespace {

// A null control counts as hidden, so callers can pass a lookup's result straight in.
bool shown(const ui::Control* c) { return c && c->visible; }

// Rider r's ride when the rider has one.
std::shared_ptr<TTraining> riderRide(TPedalzonF& form, int r) {
    WorkoutRun& run = form.workoutRun;
    // Any r other than 1 reads rider 2; the set flag is checked first, so a stale pointer behind a
    // cleared flag is never returned.
    const bool set = r == 1 ? run.trainingRider1Set.load() : run.trainingRider2Set.load();
    return set ? (r == 1 ? run.trainingRider1.load() : run.trainingRider2.load()) : nullptr;
}

// True when either rider's ride has started, whether stored or not.
bool anyRunning(TPedalzonF& form) {
    for (int r = 1; r <= 2; ++r)
        if (const auto ride = riderRide(form, r); ride && ride->isStarted) return true;
    return false;
}

// Narrower than anyRunning: a started ride that is already stored does not count, so fold states
// are saved and the auto-switch box is shown only for a ride still being recorded.
bool anyRunningUnstored(TPedalzonF& form) {
    for (int r = 1; r <= 2; ++r)
        if (const auto ride = riderRide(form, r); ride && ride->isStarted && !ride->isStored) return true;
    return false;
}

// Always picks the "H" variant, since right after a click the mouse is still over the image; a
// missing image is skipped.
void setFoldImage(TPedalzonF& form, const char* name, bool backward) {
    if (auto* image = form.findChildAs<ui::Image>(name)) {
        image->bitmapName = backward ? "BrowserBackwardH" : "BrowserForwardH";
        image->bitmap = form.getBitmap(image->bitmapName);
        image->repaint();
    }
}

// With the band hidden the results take its top, so no empty gap is left above them.
void placeResults(TPedalzonF& form) {
    ui::Control* info = form.findChild("pTrainingsInfo");
    ui::Control* results = form.findChild("pTrainingResults");
    if (!info || !results) return;
    results->setPosition(results->x, info->visible ? info->y + info->height : info->y);
}

}  // namespace

// Toggles the lap table. A non-null sender marks a user click: it saves the folded state (true
// means folded) while an unstored ride runs, and it resizes and redisplays. Calls with nullptr
// only toggle and set the image.
void iTrainingLapFoldClick(TPedalzonF& form, ui::Control* sender) {
    auto* grid = form.findChild("sgTrainingLaps");
    if (!grid) return;
    grid->visible = !grid->visible;
    if (sender && anyRunningUnstored(form)) {
        form.configList.storeBooleanValue("TrainingLeftFold", !grid->visible);
        form.settingsHelp.configSaveEnabled(1);
    }
    // The lap image points backward while the table is shown, the reverse of the right fold's
    // image.
    setFoldImage(form, "iTrainingLapFold", grid->visible);
    if (sender) {
        form.rideHistory.myResizeTrainings();
        form.rideHistory.displaySelectedTraining();
    }
}

// Toggles the level panels through the result page's hideBPMWattRect flag and shows the BPM and
// Watt panels as its inverse; saving and relayout follow the same sender rule as the lap fold.
void iTrainingWattBPMFoldClick(TPedalzonF& form, ui::Control* sender) {
    RideHistory& history = form.rideHistory;
    bool& hidden = history.resultPage->hideBPMWattRect;
    hidden = !hidden;
    if (sender && anyRunningUnstored(form)) {
        form.configList.storeBooleanValue("TrainingRightFold", hidden);
        form.settingsHelp.configSaveEnabled(1);
    }
    setFoldImage(form, "iTrainingWattBPMFold", hidden);
    for (const char* name : {"iTrainingBPM", "iTrainingWatt"})
        if (ui::Control* c = form.findChild(name)) c->visible = !hidden;
    if (sender) {
        history.myResizeTrainings();
        history.displaySelectedTraining();
    }
}

// The handlers hold a raw pointer to the form, so the form must outlive these controls.
void bindFolds(TPedalzonF& form) {
    TPedalzonF* f = &form;
    ui::Control* lapImage = form.findChild("iTrainingLapFold");
    ui::Control* wattImage = form.findChild("iTrainingWattBPMFold");
    if (lapImage) lapImage->onClick = [f](ui::Control* s) { iTrainingLapFoldClick(*f, s); };
    if (wattImage) wattImage->onClick = [f](ui::Control* s) { iTrainingWattBPMFoldClick(*f, s); };
    // A click on either strip beside its image folds the lap table.
    for (const char* strip : {"rTrainingLapFold", "rTrainingWattBPMFold"})
        if (ui::Control* c = form.findChild(strip))
            c->onClick = [f, lapImage](ui::Control*) { iTrainingLapFoldClick(*f, lapImage); };
    // On enter the image gets the "H" variant, on leave the "A" variant. Direction: the lap image
    // (backwardWhenShown) points backward while the lap table is visible; the right image points
    // backward while the panels are hidden. Example: lap table visible, mouse leaves, giving
    // "BrowserBackwardA".
    const auto hover = [f](ui::Control* image, bool enter, bool backwardWhenShown, const char* shownControl) {
        if (!image) return;
        auto handler = [f, image, enter, backwardWhenShown, shownControl](ui::Control*) {
            const bool shownNow = shownControl ? shown(f->findChild(shownControl)) : !f->rideHistory.resultPage->hideBPMWattRect;
            const bool backward = backwardWhenShown ? shownNow : !shownNow;
            auto* picture = static_cast<ui::Image*>(image);
            picture->bitmapName = std::string(backward ? "BrowserBackward" : "BrowserForward") + (enter ? "H" : "A");
            picture->bitmap = f->getBitmap(picture->bitmapName);
            picture->repaint();
        };
        (enter ? image->onMouseEnter : image->onMouseLeave) = handler;
    };
    for (bool enter : {true, false}) {
        hover(lapImage, enter, true, "sgTrainingLaps");
        hover(wattImage, enter, false, nullptr);
    }
}

// Returns true only when this call checked a rider's X radio button. Situation 6 changes nothing.
bool displayRBTraining(TPedalzonF& form, int situation) {
    if (situation == 6) return false;
    RideHistory& history = form.rideHistory;
    ui::Control* grid = form.findChild("sgTrainingLaps");
    bool foldChanged = false;
    bool redisplay = false;

    // 2. Folds.
    if (situation == 4) {
        // Situation 4 applies the saved folds (default: folded). Both calls pass nullptr, so
        // nothing is saved and the relayout is deferred to the end of this method.
        if (form.configList.getBooleanValue("TrainingLeftFold", true) && shown(grid)) {
            iTrainingLapFoldClick(form, nullptr);
            foldChanged = true;
        }
        if (form.configList.getBooleanValue("TrainingRightFold", true) && !history.resultPage->hideBPMWattRect) {
            iTrainingWattBPMFoldClick(form, nullptr);
            foldChanged = true;
        }
    } else if (situation != form.lastFromPlayValue && !anyRunning(form)) {
        if (grid && !grid->visible) {
            iTrainingLapFoldClick(form, nullptr);
            foldChanged = true;
        }
        if (history.resultPage->hideBPMWattRect) {
            iTrainingWattBPMFoldClick(form, nullptr);
            foldChanged = true;
        }
    }
    if (foldChanged) {
        form.needResizeTrainings = true;
        redisplay = true;
    }
    // Stored after the fold step, so the comparison above always sees the previous call's
    // situation.
    form.lastFromPlayValue = situation;

    // 3. Panels.
    ui::Control* info = form.findChild("pTrainingsInfo");
    ui::Control* control = form.findChild("pTrainingControl");
    ui::Control* information = form.findChild("pTrainingInformation");
    const auto ride1 = riderRide(form, 1);
    const auto ride2 = riderRide(form, 2);
    const std::shared_ptr<TTraining> loaded = history.loadedTraining;
    if (info && control && information) {
        // The sizes are set every time (the window's layout pass sizes the band too); a
        // changed set of panels asks for a redisplay.
        const bool wasControl = control->visible;
        const bool wasInformation = information->visible;
        const float wasHeight = information->height;
        if (anyRunning(form)) {
            control->visible = false;
            information->visible = false;
            // While a ride runs, only the band's base height plus 5 is kept, both panels hidden.
            info->setSize(info->width, control->height + 5);
        } else {
            // "after": a rider's ride has stopped or the loaded ride is stored. The action panel
            // is then always shown and the information panel is 60 high instead of 40.
            const bool after = (ride1 && ride1->isStopped) || (ride2 && ride2->isStopped) || (loaded && loaded->isStored);
            if (after) {
                control->visible = true;
            } else if (control->visible || !information->visible) {
                // Otherwise the action panel shows only in situations 7 and 8; when it is already
                // hidden and the information panel visible, it stays hidden.
                control->visible = situation == 7 || situation == 8;
            }
            information->visible = true;
            information->setBounds(information->x, control->visible ? control->y + control->height : control->y,
                                   info->width, after ? 60 : 40);
            // The band's height always includes the action panel's height, even while that panel
            // is hidden. Example: control 30, information 60, band 90.
            info->setSize(info->width, control->height + information->height);
        }
        placeResults(form);
        history.resizeTrainingResults();
        if (wasControl != control->visible || wasInformation != information->visible ||
            wasHeight != information->height)
            redisplay = true;
    }

    // 4. Room for the choice buttons.
    const float tabWidth = form.TabControl ? form.TabControl->width : 0;
    ui::Control* options = form.findChild("cbTrainingsDisplayInfoY");
    const float optionsWidth = options ? options->width : 0;
    const ui::Control* share = form.findChild("btTrainingsShare");
    // Room for the buttons, less the share button's right edge when the action panel is shown.
    // Widths allow 4 px gaps and 25 px reserve, capped at 300. Example: tab 1000, options 150, no
    // action panel: c = 830, w3 = (830-33)/3 ≈ 265.7, w2 = min(300, 400.5) = 300, w1 = 300.
    float c = tabWidth - optionsWidth - 20;
    if (shown(control) && share) c = tabWidth - (share->x + share->width + 20) - optionsWidth - 15;
    const float w3 = std::min(300.0f, (c - 8 - 25) / 3);
    const float w2 = std::min(300.0f, (c - 4 - 25) / 2);
    const float w1 = std::min(300.0f, c - 25);

    // 5. Choice buttons, left to right from the action buttons' right edge.
    ui::Control* b1 = form.findChild("rbTrainingRider1");
    ui::Control* b2 = form.findChild("rbTrainingRider2");
    ui::Control* bl = form.findChild("rbTrainingLoaded");
    auto* x1 = form.findChildAs<ui::RadioButton>("rbTrainingRider1X");
    auto* x2 = form.findChildAs<ui::RadioButton>("rbTrainingRider2X");
    bool chose = false;
    if (b1 && b2 && bl) {
        const float left = form.rideDisplay.getTrainingControlRight();
        // Lays buttons out left to right from the action buttons' right edge, 4 px apart, keeping
        // each button's y and height.
        const auto row = [&](std::initializer_list<std::pair<ui::Control*, float>> buttons) {
            float x = left;
            for (const auto& [button, width] : buttons) {
                button->setBounds(x, button->y, width, button->height);
                x += width + 4;
            }
        };
        const bool on1 = b1->enabled;
        const bool on2 = b2->enabled;
        // The loaded ride needs its own button only when it is stored and isn't the same ride
        // object as a shown rider's ride.
        const auto separate = [&](bool shown1, bool shown2) {
            return loaded && loaded->isStored && !(shown1 && loaded == ride1) && !(shown2 && loaded == ride2);
        };
        const auto choose = [&](ui::RadioButton* x) {
            if (x && !x->isChecked()) {
                x->setChecked(true);
                chose = true;
            }
        };
        // Only the loaded button is shown when neither rider button is enabled, or in situation 1
        // with no ride started.
        if ((!on1 && !on2) || (situation == 1 && !(ride1 && ride1->isStarted) && !(ride2 && ride2->isStarted))) {
            b1->visible = b2->visible = false;
            bl->visible = true;
            row({{bl, w1}});
        } else if (situation >= 1 && situation <= 8) {
            if (on1 != on2) {
                ui::Control* b = on1 ? b1 : b2;
                ui::Control* other = on1 ? b2 : b1;
                other->visible = false;
                b->visible = true;
                bl->visible = separate(on1, on2);
                if (bl->visible)
                    row({{b, w2}, {bl, w2}});
                else
                    row({{b, w1}});
                // With a single enabled rider its X radio is checked, so the display follows that
                // rider.
                choose(on1 ? x1 : x2);
            } else if (separate(true, true)) {
                b1->visible = b2->visible = bl->visible = true;
                row({{b1, w3}, {b2, w3}, {bl, w3}});
            } else {
                b1->visible = b2->visible = true;
                bl->visible = false;
                // The hidden loaded button still gets a slot in the row; if neither X radio is
                // checked, rider 1's is checked.
                row({{b1, w3}, {b2, w3}, {bl, w3}});
                if (!(x1 && x1->isChecked()) && !(x2 && x2->isChecked())) choose(x1);
            }
        } else {
            // Situations outside 1 to 8 show all three buttons.
            b1->visible = b2->visible = bl->visible = true;
            row({{b1, w3}, {b2, w3}, {bl, w3}});
        }
    }

    // 6. ERG/SIM switches.
    WorkoutRun& run = form.workoutRun;
    ui::Control* erg1 = form.findChild("btRider1ERGSIM");
    ui::Control* erg2 = form.findChild("btRider2ERGSIM");
    // The switch is handled only while a rider button is shown and a sequence and leg are current;
    // otherwise both keep their visibility.
    if (erg1 && (shown(b1) || shown(b2)) && run.curSeq && run.curLeg) {
        // A course, a leg level resistance above -99 or a positive alternative level resistance
        // hides the switch.
        if (WorkoutRun::hasCourse(run.curSeq) || run.curLeg->levelResistance > -99 || run.useLevelResistanceAlt > 0) {
            erg1->visible = false;
        } else {
            const bool anyRide = ride1 || ride2;
            const bool notStored = (ride1 && !ride1->isStored) || (ride2 && !ride2->isStored);
            const TExercise* exercise = form.workoutLibrary.exercise.get();
            // With every ride stored, the switch keeps its visibility; otherwise it is hidden only
            // for an exercise with bpmErg.
            if ((anyRide && notStored) || !anyRide) erg1->visible = !(exercise && exercise->bpmErg);
        }
        // Rider 2's switch always mirrors rider 1's.
        if (erg2) erg2->visible = erg1->visible;
    }

    // 7.
    form.rideDisplay.arrangeTrainingRiderButtons();
    // Resize runs before the redisplay, so the redisplay draws into the new sizes.
    if (foldChanged) history.myResizeTrainings();
    if (redisplay) history.displaySelectedTraining();
    return chose;
}

void arrangeTrainingRiderButtons(TPedalzonF& form) {
    const ui::Control* b1 = form.findChild("rbTrainingRider1");
    const ui::Control* b2 = form.findChild("rbTrainingRider2");
    const ui::Control* bl = form.findChild("rbTrainingLoaded");
    const bool running = anyRunningUnstored(form);
    if (auto* autoSwitch = form.findChildAs<ui::CheckBox>("cbTrainingAutoSwitch")) {
        // The auto-switch box sits 6 px right of rider 2's button only when both rider buttons
        // show without the loaded one, and is visible only while an unstored ride runs; in every
        // other case it is also unchecked.
        if (shown(b1) && shown(b2) && !shown(bl)) {
            autoSwitch->setPosition(b2->x + b2->width + 6, b2->y + 9);
            autoSwitch->visible = running;
        } else {
            autoSwitch->setChecked(false);
            autoSwitch->visible = false;
        }
    }
    const float tabWidth = form.TabControl ? form.TabControl->width : 0;
    ui::Control* lap = form.findChild("btTrainingLap");
    ui::Control* options = form.findChild("cbTrainingsDisplayInfoY");
    // Read even when the loaded button is hidden. The options box is never pushed left of that
    // edge, even if it then overlaps the lap button or the tab's edge.
    const float loadedRight = bl ? bl->x + bl->width : 0;
    const TSequence* seq = form.workoutRun.curSeq;
    // The lap button appears only for a running unstored ride on a course sequence with exactly
    // one leg.
    const bool freeCourse = running && WorkoutRun::hasCourse(seq) && seq->legList.count() == 1;
    if (lap && freeCourse) {
        lap->setPosition(tabWidth - lap->width - 5, lap->y);
        lap->visible = true;
        if (options) options->setPosition(std::max(loadedRight, lap->x - options->width - 5), options->y);
    } else {
        if (lap) lap->visible = false;
        if (options) options->setPosition(std::max(loadedRight, tabWidth - options->width - 5), options->y);
    }
}

void myResizeTrainings(TPedalzonF& form) {
    ui::TabControl* tabs = form.TabControl;
    auto* page = form.findChildAs<ui::TabItem>("tiTrainings");
    // Off the visible trainings page nothing is placed; the flag asks for the resize later. A
    // missing band, results or riding panel returns below without clearing the flag.
    if (!tabs || !tabs->visible || !page || tabs->activeTab() != page) {
        form.needResizeTrainings = true;
        return;
    }
    ui::Control* info = form.findChild("pTrainingsInfo");
    ui::Control* results = form.findChild("pTrainingResults");
    ui::Control* riding = form.pExercise;
    if (!info || !results || !riding) return;
    // Bottom of the riding panel while it is visible on this page, else 0.
    const auto below = [&] { return form.pExerciseParent == "TRAININGS" && riding->visible ? riding->y + riding->height : 0; };

    // 1. The riding panel stands on top of this page, the header band right under it.
    if (!form.inFullscreenMode) {
        const bool here = form.pExerciseParent == "TRAININGS";
        // The riding panel is taken back onto this page when it lives elsewhere or the band no
        // longer sits right under it (or at 0 while it is hidden). Fullscreen mode leaves it where
        // it is.
        const bool outOfPlace =
            here && (riding->visible ? info->y != riding->y + riding->height : info->y != 0);
        if (!here || outOfPlace) {
            riding->setParent(page);
            riding->setPosition(0, 0);
            form.pExerciseParent = "TRAININGS";
            mlog::info("pExercise.parent=tiTrainings (" + layout::num(riding->x) + ")");
        }
    }
    info->setPosition(info->x, below());

    // 2. The header band as wide as the tab control; the results under it.
    const float tabWidth = tabs->width;
    info->setSize(tabWidth, info->height);
    ui::Control* grid = form.findChild("sgTrainingLaps");
    if (info->visible) {
        form.rideDisplay.arrangeTrainingRiderButtons();
        ui::Control* choice = form.findChild("cbTrainingsDisplayInfoY");
        const ui::Control* rider1 = form.findChild("rbTrainingRider1");
        if (choice && rider1) choice->setPosition(choice->x, rider1->y);
        // The results start 3 px under the band and the lap table at the top of the results.
        results->setPosition(results->x, info->y + info->height + 3);
        if (grid) grid->setPosition(grid->x, 0);
    } else {
        results->setPosition(results->x, info->y);
    }
    results->setSize(tabWidth, results->height);

    // 3. The device and date lines end before the tab control's right edge.
    if (ui::Control* device = form.findChild("lTrainingsDeviceInfo"))
        device->setSize(tabWidth - 5 - device->x, device->height);
    if (ui::Control* date = form.findChild("lTrainingsDateInfo"))
        date->setSize(tabWidth - 10 - date->x, date->height);

    // 4.
    form.rideHistory.resizeTrainingResults();

    // 5.
    ui::Control* bpmInfo = form.findChild("lTrainingsBPMInfo");
    ui::Control* wattInfo = form.findChild("lTrainingsWattInfo");
    if (bpmInfo && wattInfo) {
        // Both lines get the same left margin on the right side too; the power line sits 20 px
        // under the heart-rate line.
        bpmInfo->setBounds(bpmInfo->x, results->y + results->height + 3, tabWidth - 2 * bpmInfo->x, bpmInfo->height);
        wattInfo->setBounds(wattInfo->x, bpmInfo->y + 20, tabWidth - 2 * bpmInfo->x, wattInfo->height);
    }

    // 6. Graphs beside the lap table, the time-in-level panel at the right edge.
    ui::Control* bpm = form.findChild("iTrainingBPM");
    ui::Control* watt = form.findChild("iTrainingWatt");
    ui::Control* rightFold = form.findChild("rTrainingWattBPMFold");
    // The fold strip keeps the right edge to itself: the level panels end left of it, so
    // that it covers none of their level names.
    const float levelsX = tabWidth - 303 - (rightFold ? rightFold->width + 2 : 0);
    const auto placeGraphs = [&] {
        ui::Control* graph = form.findChild("iTraining");
        if (graph && grid) {
            // The graph starts 3 px right of the lap table, or at the table's x when it is folded,
            // and ends 3 px before the level panels or, with them hidden, 4 px before the fold
            // strip; its width never goes below 0.
            const float x = grid->visible ? grid->x + grid->width + 3 : grid->x;
            const float right = shown(bpm) ? levelsX - 3 : tabWidth - (rightFold ? rightFold->width + 4 : 4);
            graph->setBounds(x, graph->y, std::max(0.0f, right - x), graph->height);
        }
    };
    for (ui::Control* c : {bpm, watt})
        if (c) c->setBounds(levelsX, c->y, 300, c->height);
    if (rightFold) rightFold->setPosition(tabWidth - rightFold->width - 2, rightFold->y);
    placeGraphs();

    // 7. Automatic folding of a narrow window.
    float t = tabWidth - (shown(grid) ? grid->width : 0) - (shown(bpm) ? bpm->width : 0);
    if (t < 500) {
        if (shown(bpm)) {
            iTrainingWattBPMFoldClick(form, nullptr);
            t += bpm->width;
        }
        // The lap fold gets its image as sender, so it counts as a user click: it may save the
        // fold state and runs its own resize and redisplay.
        if (t < 500 && shown(grid)) iTrainingLapFoldClick(form, form.findChild("iTrainingLapFold"));
        placeGraphs();
    }
    form.needResizeTrainings = false;
}

void resizeTrainingResults(TPedalzonF& form) {
    ui::Control* results = form.findChild("pTrainingResults");
    if (!results) return;
    // The results fill the tab down to 44 px above its bottom, never below 0 high.
    results->setSize(results->width, std::max(0.0f, form.getTabHeight() - results->y - 44));
    ui::Control* grid = form.findChild("sgTrainingLaps");
    if (!grid) return;
    ui::Control* leftFold = form.findChild("rTrainingLapFold");
    ui::Control* leftImage = form.findChild("iTrainingLapFold");
    ui::Control* rightFold = form.findChild("rTrainingWattBPMFold");
    ui::Control* rightImage = form.findChild("iTrainingWattBPMFold");
    // The strips as wide as their images and 8 higher.
    for (auto [strip, image] : {std::pair{leftFold, leftImage}, std::pair{rightFold, rightImage}}) {
        if (!strip || !image) continue;
        strip->setSize(image->width + 4, image->height + 8);
        // Places the image 2 px in and 4 px down, centring it in the strip just sized.
        image->setPosition(2, 4);
    }
    // The lap table starts 2 px right of the left strip and is as high as the results.
    if (leftFold) grid->setPosition(leftFold->x + leftFold->width + 2, grid->y);
    grid->setSize(grid->width, results->height);
    if (leftFold && leftImage) {
        // With the strip 8 higher than its image this gives results height / 2, so both strips
        // start at the middle. Example: results 400, strips at 200.
        const float y = results->height / 2 - ((leftFold->height - leftImage->height) / 2 - 4);
        leftFold->setPosition(leftFold->x, y);
        if (rightFold) rightFold->setPosition(rightFold->x, y);
    }
    if (ui::Control* graph = form.findChild("iTraining")) graph->setBounds(graph->x, grid->y, graph->width, grid->height);
    // Heart-rate panel on top, power panel at the bottom, 3 px apart. Example: table 403 high,
    // half = 200, power starts 203 below the top.
    const float half = (grid->height - 3) / 2;
    if (ui::Control* bpm = form.findChild("iTrainingBPM")) bpm->setBounds(bpm->x, grid->y, bpm->width, half);
    if (ui::Control* watt = form.findChild("iTrainingWatt"))
        watt->setBounds(watt->x, grid->y + grid->height - half, watt->width, half);
}

}  // namespace mainform::results
