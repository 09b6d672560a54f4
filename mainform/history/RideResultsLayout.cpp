#include "mainform/history/RideResultsLayout.h"

#include <algorithm>

#include "core/MyLog.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"

namespace mainform::results {

void myResizeTrainings(TPedalzonF& form) {
    ui::TabControl* tabs = form.TabControl;
    auto* page = form.findChildAs<ui::TabItem>("tiTrainings");
    if (!tabs || !tabs->visible || !page || tabs->activeTab() != page) {
        form.needResizeTrainings = true;
        return;
    }
    ui::Control* info = form.findChild("pTrainingsInfo");
    ui::Control* results = form.findChild("pTrainingResults");
    ui::Control* riding = form.pExercise;
    if (!info || !results || !riding) return;
    const auto below = [&] { return form.pExerciseParent == "TRAININGS" && riding->visible ? riding->y + riding->height : 0; };

    // 1. The riding panel stands on top of this page, the header band right under it.
    if (!form.inFullscreenMode) {
        const bool here = form.pExerciseParent == "TRAININGS";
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
    info->setSize(tabs->width, info->height);
    if (info->visible) {
        form.rideDisplay.arrangeTrainingRiderButtons();
        ui::Control* choice = form.findChild("cbTrainingsDisplayInfoY");
        const ui::Control* rider1 = form.findChild("rbTrainingRider1");
        if (choice && rider1) choice->setPosition(choice->x, rider1->y);
        results->setPosition(results->x, info->y + info->height + 3);
    } else {
        results->setPosition(results->x, info->y);
    }
    results->setSize(tabs->width, results->height);

    // 3. The device and date lines end before the tab control's right edge.
    if (ui::Control* device = form.findChild("lTrainingsDeviceInfo"))
        device->setSize(tabs->width - 5 - device->x, device->height);
    if (ui::Control* date = form.findChild("lTrainingsDateInfo"))
        date->setSize(tabs->width - 10 - date->x, date->height);

    // 4.
    form.rideHistory.resizeTrainingResults();
    form.needResizeTrainings = false;
}

void resizeTrainingResults(TPedalzonF& form) {
    ui::Control* results = form.findChild("pTrainingResults");
    if (!results) return;
    results->setSize(results->width, std::max(0.0f, form.getTabHeight() - results->y - 44));
}

}  // namespace mainform::results
