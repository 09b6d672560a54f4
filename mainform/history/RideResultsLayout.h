#pragma once
// The ride-results page laid out for a situation and for the window size: the riding panel on
// top of the page, the header band under it, the choice buttons, the results area with the
// lap table, the graphs and the time-in-level panel, and the two folds.

namespace ui {
class Control;
}
class TPedalzonF;

namespace mainform::results {

// Lays the page out for a situation (1 loaded, 2 rides made, 3 reset, 4 workout start,
// 5 workout loaded, 6 side menu, 7/8 rider 1/2 stored); true when it checked a choice itself.
bool displayRBTraining(TPedalzonF& form, int situation);
// Places the auto-switch box, the Lap button and the display-options box.
void arrangeTrainingRiderButtons(TPedalzonF& form);
// Lays the page out while it is the active tab; otherwise marks the layout as due.
void myResizeTrainings(TPedalzonF& form);
// The results area's height from the tab pages' height, and the heights inside it.
void resizeTrainingResults(TPedalzonF& form);
// Fold or unfold the lap table and the time-in-level panel; a sender (a click) also stores
// the preference while a ride runs, lays out and redisplays.
void iTrainingLapFoldClick(TPedalzonF& form, ui::Control* sender);
void iTrainingWattBPMFoldClick(TPedalzonF& form, ui::Control* sender);
void bindFolds(TPedalzonF& form);

}  // namespace mainform::results
