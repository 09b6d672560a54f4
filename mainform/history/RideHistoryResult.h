#pragma once
// The result page of one ride: the table and header fields (displayTraining), the upload and
// action buttons, and the tab click that picks the ride to show.

#include <memory>
#include <optional>
#include <string>

class RideHistory;
class TPedalzonF;
class TRider;
class TTraining;
class TTrainingDisplayCache;

namespace ui {
class Canvas;
class Control;
class Grid;
}  // namespace ui

namespace mainform::results {

struct ResultTable;

// Font size of the core column's values.
constexpr float kCoreFontSize = 8;
// The font size that makes `text` fit a column `columnWidth` wide with `inset` on each side,
// starting from `size`; none when it fits as it is.
std::optional<float> cellFontSize(const std::string& text, float columnWidth, float inset, float size);

// Writes the table into the grid. On a redisplay (or a changed column set) everything is
// written; otherwise the header row and the lap rows before the cache's lastRow stay as they
// are. True when the grid was rebuilt.
bool writeTable(ui::Grid& grid, const ResultTable& table, TTrainingDisplayCache& cache, bool redisplay);

// Delete, share, hand-over and upload by the ride's files (all off without a ride); the
// header edits only for a ride with a file name; save is never enabled here.
void setActionButtons(TPedalzonF& form, const TTraining* ride);

// The picture of an empty result page: a dark box with the explaining text.
void drawEmptyPage(ui::Canvas& canvas, float width, float height);

class ResultPage {
public:
    ResultPage(TPedalzonF& form, RideHistory& history);

    void displayTraining(const std::shared_ptr<TTraining>& ride, bool redisplay, bool anyTab, bool afterSave,
                         const std::string& callerTag);
    void tiTrainingsClick(ui::Control* sender);

    // ---- The ride choice
    void rbTrainingLoadedClick(ui::Control* sender);
    void rbTrainingRiderClick(int rider);
    void rbTrainingLoadedXChange(ui::Control* sender);
    void rbTrainingRiderXChange(int rider);
    // Shows rider 1's or 2's ride while its choice is checked.
    void selectTrainingRider(int rider, bool redisplay);
    // Shows the ride of the checked choice again.
    void displaySelectedTraining();
    // Reads a stored ride into the loaded ride and shows it.
    void loadTraining(const std::string& filename);
    // Shows the loaded ride, or the read error.
    void displayTrainingPage(const std::string& readError);
    // Replaces the loaded ride by a not-started ride of the current workout.
    void ResetLoadedTraining();
    void bindControls();

    // ---- Display options of the graphs
    // The eight boxes' states, "true"/"false" joined by "|".
    std::string displayInfoString() const;
    // Sets the boxes from the rider's stored choice, else from the settings.
    void setCbTrainingsDisplayInfo(TRider* rider);
    void cbTrainingsDisplayInfoChange(ui::Control* sender);
    // Opens the options panel, or closes it when open.
    void cbTrainingsDisplayInfoYClick(ui::Control* sender);
    void rTrainingsDisplayInfoExitClick(ui::Control* sender);
    // The captions of the power box and the threshold field for a run or another sport.
    void displayPaceOrWatt(bool isRun);
    // A click on the header band or the graphs closes an open options panel.
    void iTrainingClick(ui::Control* sender);
    std::string lastDisplayTrainingInfo;

    bool inDisplayTraining = false;
    bool lastRunDisplay = false;
    bool inStravaView = false;  // the share view renders the page for a picture
    bool inResetLoadedTraining = false;
    // The time-in-level panel is folded away.
    bool hideBPMWattRect = false;

private:
    struct Request {
        std::shared_ptr<TTraining> ride;
        bool redisplay = false;
        bool anyTab = false;
        bool afterSave = false;
        std::string callerTag;
    };
    void doDisplay(const std::shared_ptr<TTraining>& ride, bool redisplay, bool afterSave,
                   const std::string& callerTag, int& stage);
    void displayTrainingRects(const std::shared_ptr<TTraining>& ride);
    // The graphs of the shown ride; right after a save they may leave the threshold offer.
    void drawGraphs(const std::shared_ptr<TTraining>& ride, bool afterSave);
    void sendLogsOnce(const std::string& addOn);
    void showEmptyPage();
    void bindDisplayOptions();
    // The eight boxes' change handlers detached (false) or attached again (true).
    void attachDisplayOptions(bool attach);
    // Builds the not-started ride of the current workout for rider 1 or 2 (0: no rider);
    // false without a current workout.
    bool buildPlannedTraining(int rider);
    void setChoiceImages(int chosen);
    void setLoadedCaption();

    TPedalzonF& form_;
    RideHistory& history_;
    std::optional<Request> pending_;
    bool sentLogs_ = false;
};

}  // namespace mainform::results
