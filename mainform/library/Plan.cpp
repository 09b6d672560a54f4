/*
 * Activates the plan named in the activate button's tag for rider 1, rider 2 or both. The button
 * asks a question whose follow-up code names the riders, and bindPlanControls registers the Yes
 * answer. For each rider that the code names, activatePlan reads the workout of the day of the
 * plan followed so far, replaces that plan with a new one and writes it to the rider's plan file.
 * After the riders, it hides the button and saves the connections.
 */
#include "mainform/library/Plan.h"

#include <algorithm>
#include <memory>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/downloads/PlanDownloads.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "model/RiderPlan.h"

namespace workoutlibrary {

namespace {

constexpr int kRider1 = 85;
constexpr int kRider2 = 86;
constexpr int kBoth = 87;

// The plan name is set first; when no plan file name can be built, the new plan stays unsaved and
// only a log line follows.
void activateFor(WorkoutLibrary& library, TRider& rider, bool firstRider, const std::string& plan) {
    TPedalzonF& form = library.form;
    rider.currentPlan = plan;
    rider.downloadTrainingDataPlatform = 256;
    // The next workout of the plan followed so far, taken before the new plan replaces it.
    const TDisplayExercisePtr next = library.displayExerciseList.getNextPlanExercise(rider.riderPlan.get());
    rider.workoutOfTheDay = next.get();
    if (next) library.readWorkoutOfTheDay(firstRider, &rider);
    rider.riderPlan = std::make_unique<TRiderPlan>();
    rider.riderPlan->createNewRiderPlan(rider.riderID, plan);
    const std::string file = TRiderPlan::riderPlanFilename(form.appPathRef, rider.riderID);
    if (file.empty()) {
        mlog::info("Activate plan: no plan file for rider " + std::string(firstRider ? "1" : "2"));
        return;
    }
    rider.riderPlan->writeXML(file, form.myFormatSettings);
}

}  // namespace

void btExercisesActivatePlanClick(WorkoutLibrary& library, ui::Control* /*sender*/) {
    TPedalzonF& form = library.form;
    // Nothing is asked without a rider; the follow-up is 87 with two riders, otherwise 85 or 86
    // for the one present.
    const bool one = form.workoutRun.rider1 != nullptr;
    const bool two = form.workoutRun.rider2 != nullptr;
    if (!one && !two) return;
    form.showQuestion(translation::get(3103, "If you activate the plan, you can ride it step by step|via the calendar "
                                             "and the workout-of-the-day-display on the start page.|Should I "
                                             "activate it?"),
                      one && two ? kBoth : (one ? kRider1 : kRider2), 0);
}

void activatePlan(WorkoutLibrary& library, int followUp) {
    TPedalzonF& form = library.form;
    ui::Control* button = form.findChild("btExercisesActivatePlan");
    if (!button) return;
    std::string plan = button->tagString;
    // Quotes are stripped from the tag; an empty name activates nothing and leaves the button
    // shown.
    std::erase(plan, '"');
    if (plan.empty()) return;
    if ((followUp == kRider1 || followUp == kBoth) && form.workoutRun.rider1)
        activateFor(library, *form.workoutRun.rider1, true, plan);
    if ((followUp == kRider2 || followUp == kBoth) && form.workoutRun.rider2)
        activateFor(library, *form.workoutRun.rider2, false, plan);
    button->visible = false;
    form.sensorIntake.enableConnectionsSave();
    form.connections.btConnectionsSaveClick(nullptr);
}

// Has to run before the button is used: it wires the click and registers the Yes answer for all
// three follow-ups. Both handlers keep a plain pointer to the library.
void bindPlanControls(WorkoutLibrary& library) {
    WorkoutLibrary* lib = &library;
    if (ui::Control* button = library.form.findChild("btExercisesActivatePlan"))
        button->onClick = [lib](ui::Control* sender) { btExercisesActivatePlanClick(*lib, sender); };
    library.form.registerAnswer({kRider1, kRider2, kBoth}, TPedalzonF::Answer::Yes,
                                [lib](ui::Control*, int followUp) { activatePlan(*lib, followUp); });
}

}  // namespace workoutlibrary
