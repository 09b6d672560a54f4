// The riders' value models on the riding screen: the 5 x 5 table of each rider, the label
// binding of the tile view and the pass that turns flagged model changes into control writes.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderGrid.h"
#include "ride/Training.h"
#include "ui/App.h"
#include "ui/TextMetrics.h"

namespace {

// Appended to a BPM target that is shown as a share because no max BPM is known.
const std::string kPercentSign = "\xD9\xAA";  // U+066A

// A null pointer or a non-text control is skipped, so an unbound label pointer causes no write.
void setLabel(ui::Control* c, const std::string& text) {
    if (auto* t = dynamic_cast<ui::TextControl*>(c)) t->setText(text);
}

// Gives an empty string for null or non-text controls.
std::string labelText(const ui::Control* c) {
    const auto* t = dynamic_cast<const ui::TextControl*>(c);
    return t ? t->text : std::string();
}

// Lowercases ASCII letters only; every other byte stays as it is.
std::string lower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
}

// Text after the first '-', or the whole string when there is none: "230-92%" gives "92%".
std::string afterDash(const std::string& s) {
    const auto p = s.find('-');
    return p == std::string::npos ? s : s.substr(p + 1);
}

// True only when the "more logs" check box exists and is checked; this gates the extra connection
// log lines.
bool moreLogs(const TPedalzonF& form) {
    const ui::Control* box = form.findChild("cbConnectionsMoreLogs");
    const auto* check = dynamic_cast<const ui::CheckBox*>(box);
    return check && check->isChecked();
}

int rnd(double v) { return core::roundHalfEvenInt(v); }

}  // namespace

// ---- Table shape and titles

void RideDisplay::initRiderGrids(ui::Grid& grid) {
    // A 5 x 5 table with no fixed rows or columns. Row 0 holds the headers (rider, watt, RPM, BPM,
    // speed), column 0 holds the row titles (Cur, Target, Lap, Total), and cells (1..4, 1..4) hold
    // the values.
    grid.setRowCount(5);
    grid.fixedRows = 0;
    grid.setColCount(5);
    grid.fixedCols = 0;
    // Fixed 5 x 5 without scrolling: the first row is shown.
    grid.topRow = 0;
    // In the compressed view, columns 0, 2, 3 and 4 get a fifth of the grid width. The normal view
    // uses fixed widths. Column 1 keeps its width in both.
    if (form.inCompressedView) {
        grid.setColumnWidth(0, grid.width / 5);
        for (int c : {2, 3, 4}) grid.setColumnWidth(c, grid.columnWidth(0));
    } else {
        grid.setColumnWidth(0, 50);
        grid.setColumnWidth(2, 37);
        grid.setColumnWidth(3, 68);
        grid.setColumnWidth(4, 43);
    }
    grid.setCellText(2, 0, "RPM");
    grid.setCellText(3, 0, "BPM");
    const WorkoutRun& run = form.workoutRun;
    // Only the grid named sgRider1 belongs to rider 1; any other grid is treated as rider 2. The
    // label is copied to that rider's name label.
    const bool first = grid.name == "sgRider1";
    const std::string label = first ? getRiderLabel(run.rider1, 1) : getRiderLabel(run.rider2, 2);
    grid.setCellText(0, 0, label);
    setLabel(form.findChild(first ? "lRider1Name" : "lRider2Name"), label);
    // The column 1 header is the running unit when runDisplay is set, otherwise "Watt".
    grid.setCellText(1, 0, form.runDisplay ? translation::getUnit(1762, form.metricSystem) : "Watt");
    grid.setCellText(4, 0, translation::getUnit(1259, form.metricSystem));
    grid.setCellText(0, 1, translation::get(1030, "Cur"));
    grid.setCellText(0, 2, translation::get(1031, "Target"));
    grid.setCellText(0, 3, translation::get(1032, "Lap"));
    grid.setCellText(0, 4, translation::get(1033, "Total"));
    // Font sizes depend on view and window width. E.g. the compressed view at 1400 px or wider
    // gives 38 for values and 20 for titles; the normal view below 1400 gives 14 and 11.
    const bool wide = form.xwidth >= 1400;
    gridValueFont = form.inCompressedView ? (wide ? 38.f : 24.f) : (wide ? 16.f : 14.f);
    gridTitleFont = form.inCompressedView ? (wide ? 20.f : 18.f) : (wide ? 12.f : 11.f);
    // Every cell layout goes through sgRider1GetCellLayout, which picks the colour set from the
    // grid's name.
    grid.onGetCellLayout = [this](ui::Grid* g, int col, int row, ui::CellLayout& layout, unsigned) {
        sgRider1GetCellLayout(g, col, row, layout);
    };
    grid.repaint();
}

void RideDisplay::sgRider1GetCellLayout(ui::Grid* grid, int column, int row, ui::CellLayout& layout) {
    layout.stroke.thickness = 0;
    layout.stroke.kind = ui::BrushKind::None;
    // sgRider2 uses colour set 1; every other grid, and a null grid, uses set 0.
    const int g = grid && grid->name == "sgRider2" ? 1 : 0;
    const bool title = column == 0 || row == 0;
    layout.font.size = title ? gridTitleFont : gridValueFont;
    // Dark text on the light title gradient and on the cell colours.
    layout.fontColor = 0xFF000000;
    if (title) {
        layout.font.bold = true;
        layout.fill = ui::Fill{ui::BrushKind::Gradient, 0xFFC0C0C0, 0xFFDCDCDC, false};
        // A header colour not yet set (transparent) keeps the dark title text.
        if (column == 1 && row == 0 && (gridColors[g].wattHeaderFont >> 24) != 0)
            layout.fontColor = gridColors[g].wattHeaderFont;
        return;
    }
    // A stored colour of 0 keeps the default fill. The display pass writes these colours from each
    // cell's colour.
    if (column < 5 && row < 5 && gridColors[g].cell[column][row] != 0)
        layout.fill = ui::Fill{ui::BrushKind::Solid, gridColors[g].cell[column][row], gridColors[g].cell[column][row], false};
    layout.hAlign = ui::TextAlign::Center;
    // After alignment, the value font is shrunk until the text fits its column.
    if (grid) fitCellFont(grid->cellText(column, row), grid->columnWidth(column), layout.font);
}

void RideDisplay::fitCellFont(std::string_view text, float cellWidth, ui::Font& font) {
    // A value wider than its cell ("230-92%" in the narrow Watt column) gets a smaller font
    // rather than being cut; never below kMinCellFont.
    constexpr float kMinCellFont = 8;
    constexpr float kCellPadding = 4;
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    // The usable width is the column width minus 4. Nothing changes for empty text, for no room,
    // or for text that already fits.
    const float room = cellWidth - kCellPadding;
    if (text.empty() || room <= 0) return;
    const float width = metrics.textWidth(text, font);
    if (width <= room) return;
    // The first guess scales the size by room / width and floors it to a half step: size 16, room
    // 40 and width 60 give floor(16 * 40 / 60 * 2) / 2 = 10.5. The loop then lowers the size by
    // 0.5 until the text fits or the size reaches 8.
    font.size = std::max(kMinCellFont, std::floor(font.size * room / width * 2) / 2);
    while (font.size > kMinCellFont && metrics.textWidth(text, font) > room) font.size -= 0.5f;
}

void RideDisplay::setRiderGridTitles(TRiderGrid& riderGrid) {
    // Nothing is reset while the pause button is enabled.
    if (c.btPause && c.btPause->enabled) return;
    WorkoutRun& run = form.workoutRun;
    const bool first = &riderGrid == &run.riderGrid1;
    const TRider* rider = first ? run.rider1 : run.rider2;
    riderGrid.setHeader(TRiderGrid::Header::Rider, getRiderLabel(rider, first ? 1 : 2));
    std::string watt = "Watt";
    // A running rider gets the running unit as the watt header and on the Type1 tile label.
    if (rider && rider->typeStr == "Run") {
        watt = translation::getUnit(1762, form.metricSystem);
        setLabel(form.findChild(first ? "lRider1Type1" : "lRider2Type1"), watt);
    }
    riderGrid.setHeader(TRiderGrid::Header::Watt, watt);
    riderGrid.wattHeaderFontColor = 0xFF000000;
    riderGrid.setHeader(TRiderGrid::Header::Speed, translation::getUnit(1259, form.metricSystem));
    // Every cell is reset to empty text, value -1 and white. -1 is the "no value" mark the display
    // pass tests with value >= 0 or value > -1.
    for (int col = 0; col < TRiderGrid::kColumns; ++col)
        for (int row = 0; row < TRiderGrid::kRows; ++row) {
            TRiderGridCell cell;
            cell.textX.clear();
            cell.value = -1;
            cell.color = 0xFFFFFFFF;
            riderGrid.setCell(col, row, cell);
        }
    // All four row flags and the header flag are raised, so the next display pass rewrites every
    // cell.
    riderGrid.hasRow0Changes = true;
    riderGrid.hasRow1Changes = true;
    riderGrid.hasRow2Changes = true;
    riderGrid.hasRow3Changes = true;
    riderGrid.hasHeaderChanges = true;
}

// ---- Label binding

void RideDisplay::rearrangeRiderGridLabels(TRiderGrid& g, int riderNumber) {
    // Binds the model's label pointers to the tiles lRider<n><name>. Tile 1 shows the leading
    // value (watt, else RPM, else BPM), tile 2 RPM, tile 3 speed and tile 4 BPM. In BPM-ERG
    // workouts the watt labels move to tile 4 and BPM takes tile 1.
    const bool first = riderNumber == 1;
    const std::string n = first ? "1" : "2";
    auto label = [&](const std::string& name) { return form.findChild("lRider" + n + name); };
    auto ring = [&](const std::string& name) { return dynamic_cast<ui::ProgressRing*>(form.findChild("pRider" + n + name)); };
    WorkoutRun& run = form.workoutRun;
    const std::int32_t ftp = first ? run.ftp1 : run.ftp2;
    const std::int32_t ftp5s = first ? run.ftp1s : run.ftp2s;
    const std::int32_t ftp1m = first ? run.ftp1m : run.ftp2m;
    const std::int32_t maxBPM = first ? run.maxBPM1 : run.maxBPM2;
    const std::shared_ptr<TTraining> training = (first ? run.trainingRider1 : run.trainingRider2).load();
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    auto tf = [](bool b) { return std::string(b ? "true" : "false"); };
    if (moreLogs(form))
        mlog::connectionsInfo("rearrangeRiderGridLabels " + std::to_string(riderNumber) + " " + tf(g.hasWatt) + "/" +
                                  tf(g.hasRPM) + "/" + tf(g.hasBPM) + "/" + tf(g.hasSpeed),
                              true);
    // The rider's displayed values are cleared before the pointers are rebound.
    if (first) clearRider1Values(true);
    else clearRider2Values(true);

    if (g.hasWatt) {
        ui::Control* balance = ring("Balance");
        // The balance ring is only made visible here, never hidden.
        if (g.hasBalance && balance && !balance->visible) balance->visible = true;
        const bool bpmErg = exercise && exercise->bpmErg;
        if (bpmErg) {
            g.maxValue = exercise->getMaxBPM(maxBPM);
            g.lRiderWattType = label("Type4");
            g.lRiderWattValue = label("Value4");
            g.lRiderWattLap = label("Value4Lap");
            g.lRiderWattInfo = label("Info1");
            configurePieBPM(ring("Out"), ring("In"), ring("FTP"), maxBPM, g.maxValue, training.get());
        } else {
            if (exercise) g.maxValue = exercise->getMaxWatt(ftp, ftp5s, ftp1m);
            configurePie(ring("Out"), ring("In"), ring("FTP"), ftp, g.maxValue, training.get());
            g.lRiderWattType = label("Type1");
            g.lRiderWattValue = label("Value1");
            g.lRiderWattLap = label("Value1Lap");
            g.lRiderWattInfo = label("Info1");
        }
        // RPM is bound next to watt only when the sport type is not "Run".
        if (g.hasRPM && form.sportType != "Run") {
            g.lRiderRPMType = label("Type2");
            g.lRiderRPMValue = label("Value2");
            g.lRiderRPMLap = label("Value2Lap");
        }
        if (g.hasSpeed) {
            g.lRiderSpeedType = label("Type3");
            g.lRiderSpeedValue = label("Value3");
        }
        if (g.hasBPM) {
            const std::string tile = bpmErg ? "1" : "4";
            g.lRiderBPMType = label("Type" + tile);
            g.lRiderBPMValue = label("Value" + tile);
            g.lRiderBPMLap = label("Value" + tile + "Lap");
        }
    } else if (g.hasRPM) {
        // Without watt, the ring scale is 120% of the exercise's max RPM, e.g. 100 gives 120. The
        // scale stays unchanged when no exercise is loaded.
        if (exercise) g.maxValue = rnd(exercise->getMaxRPM() * 1.2);
        g.lRiderRPMType = label("Type1");
        g.lRiderRPMValue = label("Value1");
        g.lRiderRPMLap = label("Value1Lap");
        if (g.hasSpeed) {
            g.lRiderSpeedType = label("Type3");
            g.lRiderSpeedValue = label("Value3");
        }
        if (g.hasBPM) {
            g.lRiderBPMType = label("Type4");
            g.lRiderBPMValue = label("Value4");
            g.lRiderBPMLap = label("Value4Lap");
        }
    } else {
        if (g.hasBPM) {
            // The BPM-only scale is 110% of max BPM, e.g. 180 gives 198, or 220 when no max BPM is
            // known.
            g.maxValue = maxBPM <= 0 ? 220 : rnd(maxBPM * 1.1);
            g.lRiderBPMType = label("Type1");
            g.lRiderBPMValue = label("Value1");
            g.lRiderBPMLap = label("Value1Lap");
        }
        if (g.hasSpeed) {
            g.lRiderSpeedType = label("Type3");
            g.lRiderSpeedValue = label("Value3");
        }
    }
    // Core or SmO2 data without watt still gets the tile 1 type label, so its header can be shown.
    if (g.hasCoreOrSmo2 && !g.hasWatt) g.lRiderWattType = label("Type1");
    // The header and the first two rows are flagged, so the next pass fills the newly bound tiles.
    g.hasHeaderChanges = true;
    g.hasRow0Changes = true;
    g.hasRow1Changes = true;
}

// ---- The display pass

void RideDisplay::displayRiderGridVal(int rider, bool withUpdate, TDateTime time) {
    // Resolves rider n's table and rings by name and passes them on with that rider's model.
    const std::string n = rider == 1 ? "1" : "2";
    WorkoutRun& run = form.workoutRun;
    displayRiderGridVal(dynamic_cast<ui::Grid*>(form.findChild("sgRider" + n)), rider == 1 ? run.riderGrid1 : run.riderGrid2,
                        dynamic_cast<ui::ProgressRing*>(form.findChild("pRider" + n + "Out")),
                        dynamic_cast<ui::ProgressRing*>(form.findChild("pRider" + n + "In")), withUpdate, time);
}

void RideDisplay::displayRiderGridVal(ui::Grid* grid, TRiderGrid& g, ui::ProgressRing* outerRing,
                                      ui::ProgressRing* innerRing, bool withUpdate, TDateTime time) {
    // Returns early for a missing or hidden grid and for a model with no pending flag.
    if (!grid || !grid->visible) return;
    if (!(g.hasRow0Changes || g.hasRow1Changes || g.hasRow2Changes || g.hasRow3Changes || g.hasHeaderChanges)) return;
    WorkoutRun& run = form.workoutRun;
    const bool first = &g == &run.riderGrid1;
    const std::string n = first ? "1" : "2";
    g.lastDisplay = time;
    const ui::Control* panel = form.findChild("pRider" + n);
    // When the 5 x 5 panel is visible, values go into grid cells. Otherwise they go into the tile
    // labels and progress rings.
    const bool table = panel && panel->visible;
    const double ftp = first ? run.ftp1 : run.ftp2;
    const double maxBPM = first ? run.maxBPM1 : run.maxBPM2;
    const std::shared_ptr<TTraining> trainingPtr = (first ? run.trainingRider1 : run.trainingRider2).load();
    TTraining* training = trainingPtr.get();
    const TRider* rider = first ? run.rider1 : run.rider2;
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    const bool bpmErg = exercise && exercise->bpmErg;
    auto ring = [&](const char* name) { return dynamic_cast<ui::ProgressRing*>(form.findChild("pRider" + n + name)); };
    GridColors& colors = gridColors[first ? 0 : 1];
    const bool logs = moreLogs(form);
    auto logLine = [&](int k, const std::string& text) {
        if (logs) mlog::connectionsInfo("displayRiderGridVal (" + std::to_string(k) + "): " + text, true);
    };
    auto fillRings = [&](TAlphaColor color) {
        if (outerRing) outerRing->color = color;
        if (innerRing) innerRing->color = color;
    };
    auto ringValue = [](ui::ProgressRing* r, double v) {
        if (!r) return;
        r->beginUpdate();
        r->value = static_cast<float>(v);
        r->endUpdate();
    };

    // The grid is batched only when shown as a table and withUpdate is set. If beginUpdate throws,
    // the pass ends with every flag still set, so the next pass tries again.
    if (withUpdate && table) {
        try {
            grid->beginUpdate();
        } catch (const std::exception&) {
            return;
        }
    }
    // One consistent copy of cells and headers; the controls are written outside the lock.
    const std::vector<std::vector<TRiderGridCell>> cells = g.snapshot();
    const std::string riderHeader = g.header(TRiderGrid::Header::Rider);
    const std::string wattHeader = g.header(TRiderGrid::Header::Watt);
    const std::string wattInfo = g.header(TRiderGrid::Header::WattInfo);
    const std::string speedHeader = g.header(TRiderGrid::Header::Speed);
    // Writes the text to the grid and the colour to the set the layout callback reads.
    auto setCell = [&](int col, int row, const TRiderGridCell& cell) {
        grid->setCellText(col, row, cell.textX);
        colors.cell[col][row] = cell.color;
    };
    try {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const int col = static_cast<int>(c);
            const std::vector<TRiderGridCell>& column = cells[c];
            // Each column needs at least four rows (current, target, lap, total). A shorter column
            // throws into the handler below, which drops all pending flags.
            if (column.size() < 4) throw std::out_of_range("rider grid column");
            // Headers.
            if (g.hasHeaderChanges) {
                // In table mode the header flag is not cleared here, so headers are written on
                // each pass. In tile mode it is cleared during the first column, so later columns
                // take the special-change branch.
                if (table) {
                    grid->setCellText(0, 0, riderHeader);
                    grid->setCellText(1, 0, wattInfo.empty() ? wattHeader : wattHeader + "(" + wattInfo + ")");
                    colors.wattHeaderFont = g.wattHeaderFontColor;
                    grid->setCellText(4, 0, speedHeader);
                } else {
                    // The ERG, SIM and BPM headers get the rider's name appended when there is
                    // one; other headers are shown alone.
                    if (riderHeader != "ERG" && riderHeader != "SIM" && riderHeader != "BPM") {
                        setLabel(g.lRiderName, riderHeader);
                    } else if (rider && !rider->name.empty()) {
                        setLabel(g.lRiderName, riderHeader + " - " + rider->name);
                    }
                    if (g.hasWatt && g.lRiderWattType) setLabel(g.lRiderWattType, lower(wattHeader));
                    if (g.hasWatt && g.lRiderWattInfo) setLabel(g.lRiderWattInfo, wattInfo);
                    if (g.hasSpeed && g.lRiderSpeedType) setLabel(g.lRiderSpeedType, lower(speedHeader));
                    if (g.hasRPM && g.lRiderRPMType) setLabel(g.lRiderRPMType, "rpm");
                    if (g.hasBPM && g.lRiderBPMType) setLabel(g.lRiderBPMType, "bpm");
                    g.hasHeaderChanges = false;
                }
            } else if (g.hasSpecialChanges) {
                // Without a header change, a special change only refreshes the watt type label,
                // also for core or SmO2 data.
                g.hasSpecialChanges = false;
                if ((g.hasWatt || g.hasCoreOrSmo2) && g.lRiderWattType) setLabel(g.lRiderWattType, lower(wattHeader));
            }
            // Current values.
            if (g.hasRow0Changes) {
                // Row 0 of the model is the current value, shown in grid row 1 at column col + 1.
                const TRiderGridCell& cur = column[0];
                if (table) setCell(col + 1, 1, cur);
                // Column 0 is watt. The tile shows the part after '-' when alt text is on, or a
                // share in run display: ftp 250 and value 200 give 125%. Otherwise it shows the
                // value.
                if (col == 0 && g.hasWatt) {
                    if (cur.value >= 0 && g.lRiderWattValue && !table) {
                        std::string text;
                        if (g.altTextVisible && cur.textX.find('-') != std::string::npos) {
                            text = afterDash(cur.textX);
                            logLine(0, text);
                        } else if (form.runDisplay) {
                            if (g.altTextVisible && cur.value > 0) {
                                text = std::to_string(rnd(ftp / cur.value * 100)) + "%";
                                logLine(1, text);
                            } else {
                                text = cur.textX;
                                logLine(2, text);
                            }
                        } else {
                            text = std::to_string(cur.value);
                            logLine(3, text);
                        }
                        setLabel(g.lRiderWattValue, text);
                    }
                    if (!bpmErg) {
                        // A value above the scale raises the scale to 110% of that value (300
                        // gives 330), reconfigures the pie and flags the targets, so they are
                        // redrawn on the new scale.
                        if (cur.value > g.maxValue) {
                            g.maxValue = rnd(cur.value * 1.1);
                            configurePie(outerRing, innerRing, ring("FTP"), ftp, g.maxValue, training);
                            g.hasRow1Changes = true;
                        }
                        if (!table) {
                            setPieValue(innerRing, ftp, cur.value, g.maxValue, training, false);
                            fillRings(cur.color);
                        }
                    }
                    if (g.hasBalance) setPieBalance(ring("Balance"), g.balanceValue);
                } else if (col == 1 && g.hasRPM) {
                    if (g.lRiderRPMValue && !table) setLabel(g.lRiderRPMValue, cur.textX);
                    if (!g.hasWatt) {
                        if (cur.value > g.maxValue) {
                            g.maxValue = rnd(cur.value * 1.1);
                            g.hasRow1Changes = true;
                        }
                        if (!table) {
                            const int max = g.maxValue;
                            ringValue(innerRing, cur.value < 0 || max <= 0 ? 0 : rnd(cur.value * 100.0 / max));
                            fillRings(cur.color);
                        }
                    }
                } else if (col == 2 && g.hasBPM) {
                    if (cur.value > -1 && g.lRiderBPMValue && !table)
                        setLabel(g.lRiderBPMValue, g.altTextVisible && cur.textX.find('-') != std::string::npos
                                                       ? afterDash(cur.textX)
                                                       : std::to_string(cur.value));
                    if ((!g.hasWatt && !g.hasRPM) || bpmErg) {
                        if (cur.value > g.maxValue) {
                            g.maxValue = rnd(cur.value * 1.1);
                            configurePieBPM(outerRing, innerRing, ring("FTP"), maxBPM, g.maxValue, training);
                            g.hasRow1Changes = true;
                        }
                        if (!table) {
                            setPieValueBPM(innerRing, maxBPM, cur.value, g.maxValue, training, false);
                            fillRings(cur.color);
                        }
                    }
                } else if (col == 3 && g.hasSpeed && g.lRiderSpeedValue && !table) {
                    std::string s = cur.textX;
                    if (!form.runDisplay) {
                        std::string number = s;
                        if (number.find('.') == std::string::npos) {
                            const auto comma = number.find(',');
                            if (comma != std::string::npos) number[comma] = '.';
                        }
                        if (number.find('.') != std::string::npos) {
                            char* end = nullptr;
                            const double v = std::strtod(number.c_str(), &end);
                            if (end != number.c_str()) s = std::to_string(rnd(v));
                        }
                    }
                    setLabel(g.lRiderSpeedValue, s);
                    // The lap label is hidden while it shows the same text as the current speed.
                    if (ui::Control* lap = form.findChild("lRider" + n + "Value3Lap")) lap->visible = s != labelText(lap);
                }
            }
            // Targets.
            if (g.hasRow1Changes) {
                // Row 1 of the model is the target, shown in grid row 2.
                const TRiderGridCell& target = column[1];
                if (table) setCell(col + 1, 2, target);
                if (!table) {
                    // Tile targets are drawn only when no GPX course is active (curGpxData == -1);
                    // only the watt lap label is written regardless.
                    const bool noCourse = run.curGpxData == -1;
                    if (col == 0 && g.hasWatt) {
                        const auto p = target.textX.find('-');
                        // A watt target "a-b" shows b with alt text and a otherwise. A '-' at
                        // position 0 means no split, and the text is shown as is.
                        if (p != std::string::npos && p >= 1) {
                            setLabel(g.lRiderWattLap, g.altTextVisible ? target.textX.substr(p + 1) : target.textX.substr(0, p));
                        } else {
                            setLabel(g.lRiderWattLap, target.textX);
                        }
                        if (noCourse && !bpmErg) {
                            setPieValue(outerRing, ftp, target.value, g.maxValue, training, false);
                            if (outerRing) outerRing->color = 0xFF9C23C2;
                        }
                    } else if (col == 1 && g.hasRPM && noCourse && g.lRiderRPMLap) {
                        // A lone "-" target leaves the RPM lap label empty.
                        setLabel(g.lRiderRPMLap, target.textX == "-" ? std::string() : target.textX);
                        if (!g.hasWatt) {
                            const int max = g.maxValue;
                            ringValue(outerRing, max <= 0 ? 0 : rnd(target.value * 100.0 / max));
                            if (outerRing) outerRing->color = 0xFF9C23C2;
                        }
                    } else if (col == 2 && g.hasBPM && noCourse) {
                        std::string text;
                        // Targets of "-", 0 or -1 leave the label empty. Without a known max BPM,
                        // the target is a share and gets the percent sign.
                        if (target.textX != "-" && target.value != 0 && target.value != -1) {
                            if (g.altTextVisible && target.textX.find('-') != std::string::npos) text = afterDash(target.textX);
                            else if (maxBPM > 0) text = std::to_string(target.value);
                            else text = std::to_string(target.value) + kPercentSign;
                        }
                        setLabel(g.lRiderBPMLap, text);
                        if ((!g.hasWatt && !g.hasRPM) || bpmErg)
                            setPieValueBPM(outerRing, maxBPM, target.value, g.maxValue, training, false);
                    }
                }
            }
            // Rows 2 and 3 of the model (lap and total) appear only in the table.
            if (g.hasRow2Changes && table) setCell(col + 1, 3, column[2]);
            if (g.hasRow3Changes && table) setCell(col + 1, 4, column[3]);
        }
    } catch (const std::exception&) {
        g.hasHeaderChanges = false;
        g.hasRow0Changes = false;
        g.hasRow1Changes = false;
        g.hasRow2Changes = false;
        g.hasRow3Changes = false;
        mlog::info("displayRiderGridVal: the column loop failed, pending changes dropped");
    }
    // Row flags are cleared after every pass; the header flag is left to the code above.
    g.hasRow0Changes = false;
    g.hasRow1Changes = false;
    g.hasRow2Changes = false;
    g.hasRow3Changes = false;
    // An exception from endUpdate is only logged; the repaint below still runs.
    if (withUpdate && table) {
        try {
            grid->endUpdate();
        } catch (const std::exception& e) {
            mlog::info(std::string("displayRiderGridVal-Exception (") + n + "): " + e.what());
        }
    }
    // Tile mode repaints the two rings, table mode repaints the grid.
    if (!table) {
        if (outerRing) outerRing->repaint();
        if (innerRing) innerRing->repaint();
    } else {
        grid->repaint();
    }
}

// ---- Clicks

void RideDisplay::sgRider1Click(ui::Control*) {
    // Switches rider 1 from the table to the tile view and flags every row and the header, so the
    // tiles are filled at once with the current time.
    ui::Control* panel = form.findChild("pRider1");
    if (panel) panel->visible = false;
    if (ui::Control* tiles = form.findChild("rRider1")) tiles->visible = true;
    TRiderGrid& g = form.workoutRun.riderGrid1;
    g.tableVisible = panel && panel->visible;
    g.hasRow0Changes = g.hasRow1Changes = g.hasRow2Changes = g.hasRow3Changes = true;
    g.hasHeaderChanges = true;
    displayRiderGridVal(1, true, ui::App::now());
}

void RideDisplay::sgRider2Click(ui::Control*) {
    // Same as the rider 1 click, for rider 2's panel, tiles and model.
    ui::Control* panel = form.findChild("pRider2");
    if (panel) panel->visible = false;
    if (ui::Control* tiles = form.findChild("rRider2")) tiles->visible = true;
    TRiderGrid& g = form.workoutRun.riderGrid2;
    g.tableVisible = panel && panel->visible;
    g.hasRow0Changes = g.hasRow1Changes = g.hasRow2Changes = g.hasRow3Changes = true;
    g.hasHeaderChanges = true;
    displayRiderGridVal(2, true, ui::App::now());
}

void RideDisplay::step40RiderGrids() {
    // While disabled, nothing runs, not even the counter increment. Otherwise both riders are
    // shown with time 0 as lastDisplay, then the connection counter is advanced.
    if (!riderGridDisplayEnabled) return;
    displayRiderGridVal(1, true, 0);
    displayRiderGridVal(2, true, 0);
    ++form.connections.lastConCounter;
}
