#pragma once
// The ride-results page laid out for the window size: the riding panel on top of the page,
// the header band under it and the results area under that, with its height.

class TPedalzonF;

namespace mainform::results {

// Lays the page out while it is the active tab; otherwise marks the layout as due.
void myResizeTrainings(TPedalzonF& form);
// The results area's height from the tab pages' height.
void resizeTrainingResults(TPedalzonF& form);

}  // namespace mainform::results
