#include "mainform/display/RideDisplay.h"

#include "core/MyLog.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/shell/PedalzonF.h"

RideDisplay::RideDisplay(TPedalzonF& owner)
    : FormPart(owner),
      takeDebugMemoLines(&mlog::drainMemoLines),
      takeConnectionsMemoLines(&mlog::drainConnectionsMemoLines) {
    btHideExerciseClick = [this](ui::Control* sender) { hideExerciseToggle(sender); };
    // The position and distance lines start yellow until the run colours them by level.
    form.workoutRun.curDurationLineColor = 0xFFFED702;
    CourseMap::create(owner, *this);
}
