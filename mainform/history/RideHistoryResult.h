#pragma once
// The result page of one ride: the table and header fields (displayTraining), the upload and
// action buttons, and the tab click that picks the ride to show.

#include <memory>
#include <optional>
#include <string>

class RideHistory;
class TPedalzonF;
class TTraining;
class TTrainingDisplayCache;

namespace ui {
class Control;
class Grid;
}  // namespace ui

namespace mainform::results {

struct ResultTable;

// Writes the table into the grid. On a redisplay (or a changed column set) everything is
// written; otherwise the header row and the lap rows before the cache's lastRow stay as they
// are. True when the grid was rebuilt.
bool writeTable(ui::Grid& grid, const ResultTable& table, TTrainingDisplayCache& cache, bool redisplay);

class ResultPage {
public:
    ResultPage(TPedalzonF& form, RideHistory& history);

    void displayTraining(const std::shared_ptr<TTraining>& ride, bool redisplay, bool anyTab, bool afterSave,
                         const std::string& callerTag);
    void tiTrainingsClick(ui::Control* sender);

    bool inDisplayTraining = false;
    bool lastRunDisplay = false;
    bool inStravaView = false;  // the share view renders the page for a picture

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
    void sendLogsOnce(const std::string& addOn);

    TPedalzonF& form_;
    RideHistory& history_;
    std::optional<Request> pending_;
    bool sentLogs_ = false;
};

}  // namespace mainform::results
