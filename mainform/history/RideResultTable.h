#pragma once
// The result table of one ride as texts: header row, total row, lap rows, the summary rows and
// the best powers, with the upload button's state. Headless: the result page writes it into its
// grid, the diagnostic tool prints it.

#include <cstdint>
#include <string>
#include <vector>

#include "core/FormatSettings.h"

class TRider;
class TTraining;

namespace mainform::results {

struct TableOptions {
    bool metricSystem = true;
    bool shareView = false;  // per cent of FTP instead of watts in the maxima, no W/kg there
    TFormatSettings formatSettings;
};

struct ResultTable {
    bool isRun = false;
    bool isRower = false;
    bool isSwim = false;
    std::int32_t weight = 0;  // rider's weight at the ride's start, 0.1 kg; 0 = unknown
    int colCount = 6;
    int balanceCol = -1;  // -1 = no such column
    int coreCol = -1;
    std::vector<float> columnWidths;
    float width = 344;
    int lapCount = 0;
    // Row count once the table is finished (a run's table is cut before the best powers).
    int rowCount = 5;
    // Every row, header first; each row holds colCount cells.
    std::vector<std::vector<std::string>> rows;
};

// Builds the whole table. Reads the ride under its lock; the best powers are read after the
// fence of a running best-power recomputation (see fenceBestPowers).
ResultTable buildResultTable(TTraining& ride, const TRider* rider, const TableOptions& options);

// Moves the ride's next best-power recomputation `holdMs` after `now` and waits (20 ms steps,
// without the ride's lock) while one runs.
void fenceBestPowers(TTraining& ride, double now, std::int64_t holdMs = 180000);

struct UploadState {
    bool keep = false;  // no rule applies: the button keeps its tag, image and state
    std::string tag;
    std::string image;
    bool enabled = false;
};

// The upload button for the ride; `fitExists` tells whether the ride's FIT file is there.
UploadState uploadButtonState(const TTraining& ride, const TRider* rider, bool fitExists);

// The ride's FIT file name: its first ".pdzt" (any case) replaced by ".fit"; empty without one.
std::string fitFileOf(const std::string& rideFile);

}  // namespace mainform::results
