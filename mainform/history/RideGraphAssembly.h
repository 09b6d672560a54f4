#pragma once
// The result page's pictures of one ride: the graph panels in iTraining (iExercise in the
// compressed riding view), the level panels in iTrainingBPM and iTrainingWatt, the threshold
// estimate and the offer it leaves.

#include <functional>
#include <memory>
#include <string>

#include "mainform/history/RideGraphs.h"
#include "mainform/history/RideLevels.h"

class RideHistory;
class TPedalzonF;
class TTraining;

namespace mainform::results {

// Which kinds a ride has (its sums) and which panels they go to.
struct GraphLayout {
    GraphKinds present;
    GraphKinds shown;
    bool combined = false;
};
// Present kinds and the check boxes' choice (index 1..7 of cbTrainingsDisplayInfo; 0 = combined).
GraphLayout graphLayout(const TTraining& ride, bool compressed, const bool checked[8]);
// The stacked panels' kinds in drawing order, each a GraphKinds with one kind.
std::vector<GraphKinds> stackedPanels(const GraphKinds& shown);
// Height of a level panel: the share of nB + nW levels; 0 when there are none.
int levelPanelHeight(float lapTableHeight, float gap, int nB, int nW, bool heartRate);

class ResultGraphs {
public:
    ResultGraphs(TPedalzonF& form, RideHistory& history);

    // Renders the ride's pictures on a copy of it; afterSave leaves a fitness test's offer.
    void displayTrainingRects(const std::shared_ptr<TTraining>& ride, bool afterSave);

    // Whether the level panels are folded away (bound by the page's layout).
    std::function<bool()> levelPanelsFolded;
    // A rendering asked for while one runs is kept (latest ride, offer flags ORed) and runs
    // once when the running one ends.
    bool busy() const { return busy_; }

    // Runs the estimate-and-offer step of the power info text. A failure there is logged, the
    // offer is dropped and the support gets one report a run (log attached); the panel goes on.
    void runInfoTextStep(const std::function<void()>& step);

private:
    void render(const std::shared_ptr<TTraining>& ride, bool afterSave, int& step);
    void leaveOffer(const TestEvaluation& eval, bool afterSave, int placeLog);
    void clearOfferIfNoQuestion(int logNo);
    bool pendingUpload() const;
    void infoTextFailed(const std::string& message);

    TPedalzonF& form_;
    RideHistory& history_;
    bool busy_ = false;
    std::shared_ptr<TTraining> pendingRide_;
    bool pendingAfterSave_ = false;
    bool sentInfoTextMail_ = false;
    CompressedGraph compressedGraph_;
};

}  // namespace mainform::results
