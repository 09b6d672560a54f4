// Per-rider auto pause: the sensor thread sets marks, the ride display tick acts on them
// by pressing the rider's own pause control.

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/shell/PedalzonF.h"
#include "model/RiderGrid.h"
#include "ride/Training.h"

namespace {

// Current power of the ride's value table (column 0, row 0); -1 without a table.
std::int32_t currentPower(const TTraining& training) {
    return training.riderGrid ? training.riderGrid->getCell(0, 0).value : -1;
}

}  // namespace

bool WorkoutRun::detectAutoPause(TDateTime now, bool isRider1) {
    if (useOfGPXData > 0) return false;
    // One check time for both riders; whoever is due first moves it on.
    TDateTime due = nextAutoPauseCheck.load();
    bool isDue = false;
    while (now >= due) {
        if (nextAutoPauseCheck.compare_exchange_weak(due, now + 4000.0 / core::kMSecsPerDay)) {
            isDue = true;
            break;
        }
    }
    if (!isDue) return false;
    auto& check = isRider1 ? autoPauseCheck1 : autoPauseCheck2;
    auto& paused = isRider1 ? autoPause1 : autoPause2;
    auto& enter = isRider1 ? autoPauseEnter1 : autoPauseEnter2;
    if (!check || paused || enter) return false;
    const auto training = ride(isRider1 ? 1 : 2);
    if (!training || training->isPause) return false;
    std::int32_t target = 0;
    {
        auto guard = training->lock();
        if (training->currentLap) target = training->currentLap->targetWatt;
    }
    if (target > 10 && currentPower(*training) <= 0) {
        enter = true;
        return true;
    }
    return false;
}

bool WorkoutRun::detectAutoResume(bool isRider1) {
    if (useOfGPXData > 0) return false;
    auto& check = isRider1 ? autoPauseCheck1 : autoPauseCheck2;
    auto& paused = isRider1 ? autoPause1 : autoPause2;
    auto& continued = isRider1 ? autoPauseContinued1 : autoPauseContinued2;
    if (!check || !paused || continued) return false;
    const auto training = ride(isRider1 ? 1 : 2);
    if (!training || currentPower(*training) <= 0) return false;
    continued = true;
    return true;
}

void WorkoutRun::serveAutoPauseMarks() {
    const std::string notice =
        translation::get(1629, "AutoPause activated: It will continue as soon as to ride again!");
    auto hideNextInfo = [this] {
        if (c.mNextInfo && c.mNextInfo->visible) c.mNextInfo->visible = false;
    };
    auto showNotice = [&] {
        if (c.mNextInfoT) c.mNextInfoT->setText(notice);
        if (c.mNextInfo) c.mNextInfo->visible = true;
        form.showNextInfoTTL = core::Clock::now() + 6000.0 / core::kMSecsPerDay;
    };
    if (autoPauseEnter1) {
        // Paused before the mark is cleared: the sensor thread sets no second mark between.
        autoPause1 = true;
        autoPauseEnter1 = false;
        autoPauseContinued1 = false;
        mlog::info("Pause training in structured/fixed duration mode(1)");
        btRider1PlayClick(c.btRiderPlay[0]);
        showNotice();
    } else if (autoPauseContinued1.exchange(false)) {
        autoPause1 = false;
        autoPauseEnter1 = false;
        mlog::info("Start training from AutoPause (1)");
        btRider1PlayClick(c.btRiderPlay[0]);
    } else if (autoPauseEnter2) {
        // Paused before the mark is cleared: the sensor thread sets no second mark between.
        autoPause2 = true;
        autoPauseEnter2 = false;
        autoPauseContinued2 = false;
        mlog::info("Pause training in structured/fixed duration mode (2)");
        hideNextInfo();
        btRider2PlayClick(c.btRiderPlay[1]);
        showNotice();
    } else if (autoPauseContinued2.exchange(false)) {
        autoPause2 = false;
        autoPauseEnter2 = false;
        mlog::info("Start training from AutoPause (2)");
        hideNextInfo();
        btRider2PlayClick(c.btRiderPlay[1]);
    }
}
