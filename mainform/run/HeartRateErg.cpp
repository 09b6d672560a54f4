// Heart-rate controlled ERG: each check of a rider's heart rate against the leg's target
// asks for one press of +3 or -3 on the rider's heart-rate ERG button.

#include <string>

#include "core/MyLog.h"
#include "mainform/shell/PedalzonF.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "ui/App.h"

bool WorkoutRun::bpmErgCheckDue(int rider, TDateTime now) {
    auto& next = rider == 1 ? nextBPMERGCheck1 : nextBPMERGCheck2;
    const double interval = rider == 1 ? 10000 : 5000;
    const TDateTime previous = next.load();
    if (!(now > previous)) return false;
    TDateTime following = ride::plusMs(previous, interval);
    // After a gap the checks start again from now, not once per missed interval.
    if (!(following > now)) following = ride::plusMs(now, interval);
    next = following;
    return true;
}

void WorkoutRun::BPMERG(TRiderGrid& grid, ui::Control* button, const std::shared_ptr<TTraining>& training) {
    const std::int32_t target = grid.getCell(2, 1).value;
    const std::int32_t current = grid.getCell(2, 0).value;
    // A leg without a heart-rate target or a missing reading asks for nothing.
    if (target < 1 || current < 1) return;
    const std::int32_t d = target - current;
    const std::string values = "(" + std::to_string(target) + " vs " + std::to_string(current) + ")";
    if (d >= -5 && d < 6) {
        mlog::connectionsInfo("BPMERG: fine " + values);
        return;
    }
    const bool up = d >= 6;
    mlog::connectionsInfo(std::string(up ? "BPMERG: to low " : "BPMERG: to high ") + values);
    const std::string caption = up ? "3" : "-3";
    auto link = training ? training->getTrainerLink() : nullptr;
    const bool press = link && link->finishedInitialisation();
    auto apply = [this, button, caption, press] {
        setCaption(button, caption);
        if (press) btWattMinus1Click(button);
    };
    ui::App& app = ui::App::instance();
    if (app.isUiThread())
        apply();
    else
        app.queue(apply);
}
