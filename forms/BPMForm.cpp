/*
 * Builds the fitness-test page in one grid (sgBPM) and its side controls, in one of four layouts:
 * power ranges with a block of best-power fields per rider, the heart-rate table, a rider's power
 * profile chart, or the do-it-yourself diagnostic report. processBPMForm stores the riders,
 * current leg and tab size in members and rebuilds the grid as the ranges page or the heart-rate
 * table. The profile and DIY buttons, the show-heart-rate handler and the field exit handler reuse
 * those stored members. wrapColumn_ and the visibility of pBPM are shared with sgBPMGetCellLayout,
 * which styles cells differently per layout. The numbers come from the bpm calculation functions;
 * this form only places their texts and styles.
 */
#include "forms/BPMForm.h"

#include <algorithm>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "forms/BPMCalc.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "ui/FormLoader.h"
#include "ui/TextMetrics.h"

namespace {

// The order is the field index k used by best() and in the control names: "eBPM" + suffix + rider
// number, so eBPM20m2 is rider 2's field k = 5.
constexpr const char* kSuffix[6] = {"5s", "20s", "1m", "4m", "5m", "20m"};
constexpr ui::Color kRowOdd = 0xFF272727;
constexpr ui::Color kRowEven = 0xFF343638;
constexpr ui::Color kHeadFill = 0xFF151D25;
constexpr ui::Color kHighlight = 0xFFA95DE4;
constexpr ui::Color kMark = 0xFFDF2D8E;

// Maps field index k to the rider's best value by reference. Any k outside 0..4 lands on
// best20min, not only 5.
std::int32_t& best(TRider& r, int k) {
    switch (k) {
        case 0: return r.best5sec;
        case 1: return r.best20sec;
        case 2: return r.best1min;
        case 3: return r.best4min;
        case 4: return r.best5min;
        default: return r.best20min;
    }
}

// Controls bound by name may be null, so these helpers skip a null control instead of touching it.
void setText(ui::TextControl* c, const std::string& text) {
    if (c) c->setText(text);
}
void setShown(ui::Control* c, bool visible) {
    if (c) c->visible = visible;
}
std::string tr(int id, const char* text) { return translation::get(id, text); }

// Each '|' starts a new memo line, so "a||b" gives the lines "a", "" and "b". A trailing bar gives
// a trailing empty line.
void fillMemo(ui::Memo* memo, const std::string& text) {
    if (!memo) return;
    memo->clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find('|', start);
        memo->addLine(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
}

// Clears every cell (texts, styles, merges) and gives the grid its new size.
void resetGrid(ui::Grid& g, int cols, int rows) {
    // The row count drops to 0 before the column count changes. The grid is then grown again to
    // the new size.
    g.setRowCount(0);
    g.setColCount(cols);
    g.setRowCount(rows);
    for (int c = 0; c < cols; ++c) g.setColumnWidth(c, -1);
    for (int r = 0; r < rows; ++r) g.setRowHeight(r, -1);
    // topRow takes whatever fixedRows holds at this moment, so callers set fixedRows before
    // calling when the first scrolled row must match it.
    g.topRow = g.fixedRows;
}

// A text larger than its cell shrinks in half steps, not below 6, until it fits the cell's
// height (a wrapped text with all its lines): the profile's chart rows are 15 high and the
// range table's rows shrink with the window.
void fitFontToCell(const ui::Grid& g, int col, int row, ui::CellLayout& layout) {
    // Cells with no text, or with a span below 1, keep their font.
    const ui::GridCell* cell = g.cellIf(col, row);
    if (!cell || cell->text.empty() || cell->colSpan < 1 || cell->rowSpan < 1) return;
    // The width starts at minus twice the inset, so a 76-wide column with inset 1 leaves 74 for
    // the text. A merged cell sums all its columns and rows.
    float width = -2 * g.textInset, height = 0;
    for (int c = col; c < col + cell->colSpan; ++c) width += g.columnWidth(c);
    for (int r = row; r < row + cell->rowSpan; ++r) height += g.rowHeight(r);
    if (width <= 0 || height <= 0) return;
    const ui::TextMetrics& m = ui::TextMetrics::current();
    auto needed = [&] {
        return layout.wordWrap ? m.wrappedHeight(cell->text, layout.font, width) : m.lineHeight(layout.font);
    };
    while (layout.font.size > 6 && needed() > height) layout.font.size = std::max(6.0f, layout.font.size - 0.5f);
}

}  // namespace

// Loads the layout, binds controls by name and wires every event. The fields, captions and buttons
// are bound per rider with the suffix "1" or "2".
TFBPM::TFBPM(const std::string& formFile) : ui::Form("TFBPM") {
    ui::FormLoader::loadInto(*this, formFile);
    ui::Binder(*this)(lBPMZones1, "lBPMZones1")(lBPMZones2, "lBPMZones2")(pBPM, "pBPM")(lBPMTitle1, "lBPMTitle1")(
        lBPMTitle2, "lBPMTitle2")(sgBPM, "sgBPM")(mBPM, "mBPM");
    for (int k = 0; k < 6; ++k) ui::Binder(*this)(captions[k], std::string("lBPM") + kSuffix[k]);
    for (int n = 0; n < 2; ++n) {
        const std::string s = std::to_string(n + 1);
        ui::Binder(*this)(lBPMRider[n], "lBPMRider" + s)(lBPMFTP[n], "lBPMFTP" + s)(lBPMCP[n], "lBPMCP" + s)(
            lBPMAWC[n], "lBPMAWC" + s)(lBPMVO2MAX[n], "lBPMVO2MAX" + s)(btBPMProfile[n], "btBPMProfile" + s)(
            btBPMDIY[n], "btBPMDIY" + s);
        for (int k = 0; k < 6; ++k) {
            ui::Edit*& e = fields[n][k];
            ui::Binder(*this)(e, std::string("eBPM") + kSuffix[k] + s);
            if (!e) continue;
            // Leaving any best-power field stores its value in the rider and rebuilds the page
            // through bestExit.
            e->onExit = [this](ui::Control* c) { bestExit(c); };
            // Digits only; keys without a character pass.
            e->onKeyDown = [](ui::Control*, std::uint16_t&, char32_t& keyChar, ui::ShiftState) {
                if (keyChar != 0 && (keyChar < U'0' || keyChar > U'9')) keyChar = 0;
            };
        }
        // Attaches the change handler to all six fields of rider n, so any typing enables the save
        // button.
        setChange(n, true);
        for (ui::Button* b : {btBPMProfile[n], btBPMDIY[n]}) {
            if (!b) continue;
            // Both buttons of a rider share the hover handlers, which only toggle the "_Hover"
            // suffix of the button's style name.
            b->onMouseEnter = [this](ui::Control* c) { btBPMProfile1MouseEnter(c); };
            b->onMouseLeave = [this](ui::Control* c) { btBPMProfile1MouseLeave(c); };
        }
        if (btBPMProfile[n]) btBPMProfile[n]->onClick = [this](ui::Control* c) { btBPMProfile1Click(c); };
        if (btBPMDIY[n]) btBPMDIY[n]->onClick = [this](ui::Control* c) { btBPMDIY1Click(c); };
    }
    if (sgBPM)
        sgBPM->onGetCellLayout = [this](ui::Grid*, int col, int row, ui::CellLayout& layout, unsigned state) {
            sgBPMGetCellLayout(col, row, layout, state);
        };
}

// riderBlock detaches the handlers while it writes the field texts itself. This keeps its own
// writes from going through eBPM5s1Change, which enables the save button, and it reattaches them
// at the end.
void TFBPM::setChange(int n, bool attached) {
    for (ui::Edit* e : fields[n]) {
        if (!e) continue;
        if (attached)
            e->onChange = [this](ui::Control* c) { eBPM5s1Change(c); };
        else
            e->onChange = nullptr;
    }
}

// A linear search over both riders' six fields. On success n and k hold the rider and field index.
// On failure they are left past the end (n = 2), so callers must check the result first. A null
// control never matches.
bool TFBPM::locateField(const ui::Control* c, int& n, int& k) const {
    for (n = 0; n < 2; ++n)
        for (k = 0; k < 6; ++k)
            if (c && fields[n][k] == c) return true;
    return false;
}

void TFBPM::eBPM5s1Change(ui::Control*) {
    if (btSave) btSave->enabled = true;
}

// Only the twelve best-power fields are handled. readBest turns an empty or non-digit text into
// -1, and that value is stored in the rider.
void TFBPM::bestExit(ui::Control* sender) {
    int n = 0, k = 0;
    if (!locateField(sender, n, k)) return;
    TRider* rider = n == 0 ? rider1 : rider2;
    const std::int32_t value = bpm::readBest(fields[n][k]->text);
    if (rider) {
        best(*rider, k) = value;
        ui::Edit* ftpField = n == 0 ? eFTP1 : eFTP2;
        // A 20-minute best also sets the rider's FTP field, e.g. 300 gives round(300 × 0.95) =
        // 285. That field's exit handler is then run as if the user had left it.
        if (k == 5 && value >= 0 && ftpField) {
            ftpField->setText(std::to_string(bpm::ftpOf20min(value)));
            if (ftpField->onExit) ftpField->onExit(ftpField);
        }
    }
    // Rebuilds the ranges page from the stored state. The width -1 is stored in tabWidth, so later
    // checks for tabWidth > 0 skip the memo width. The height -1 keeps tabHeight.
    processBPMForm(nullptr, rider1Active, rider2Active, rider1, rider2, -1, -1, curLeg, false);
}

// Stores the page state for the later handlers, then rebuilds the grid while it is hidden and
// inside an update. forceBPM chooses the heart-rate table over the ranges page.
void TFBPM::processBPMForm(ui::Control*, bool rider1ActiveV, bool rider2ActiveV, TRider* rider1V, TRider* rider2V,
                           float tabWidthV, float tabHeightV, TLeg* curLegV, bool forceBPM) {
    const auto yes = [](bool b) { return b ? std::string("true") : std::string("false"); };
    // A pointer prints "true" when it is non-null.
    mlog::info("processBPMForm " + yes(rider1V) + "/" + yes(rider2V) + "/" + yes(curLegV));
    // A height of -1 keeps the previous tabHeight. The width is always replaced.
    if (tabHeightV > -1) tabHeight = tabHeightV;
    tabWidth = tabWidthV;
    rider1 = rider1V;
    rider2 = rider2V;
    rider1Active = rider1ActiveV;
    rider2Active = rider2ActiveV;
    curLeg = curLegV;
    if (!sgBPM) return;
    sgBPM->showScrollBars = false;
    sgBPM->visible = false;
    sgBPM->beginUpdate();
    // fixedRows is set to 0 before resetGrid, so the rebuilt grid scrolls from row 0.
    sgBPM->fixedRows = 0;
    resetGrid(*sgBPM, sgBPM->colCount(), sgBPM->rowCount());
    sgBPM->background = ui::Fill{ui::BrushKind::Solid, 0xFF707070};
    sgBPM->textInset = 3;
    if (forceBPM)
        heartRateTable();
    else
        powerRangesPage();
    sgBPM->visible = true;
    sgBPM->endUpdate();
}

// Fills one rider's field block and result labels, and returns through threshold the FTP that the
// range columns use. Profile needs any of 5 s, 1 min, 5 min or FTP above 0. DIY needs all of 20 s,
// 4 min and 20 min at 1 or more.
void TFBPM::riderBlock(int n, TRider& rider, std::int32_t ftp, std::int32_t& threshold) {
    setChange(n, false);
    setText(lBPMRider[n], rider.name);
    if (btBPMProfile[n])
        btBPMProfile[n]->enabled = rider.best5sec > 0 || rider.best1min > 0 || rider.best5min > 0 || ftp > 0;
    if (btBPMDIY[n]) btBPMDIY[n]->enabled = rider.best20sec >= 1 && rider.best4min >= 1 && rider.best20min >= 1;
    for (int k = 0; k < 6; ++k)
        if (fields[n][k]) fields[n][k]->setText(best(rider, k) < 1 ? std::string() : std::to_string(best(rider, k)));
    // With neither a 20-minute best nor an FTP, the labels are cleared and the threshold is 0, so
    // the range columns leave the power cells empty.
    if (rider.best20min < 1 && ftp < 1) {
        setText(fields[n][5], "");
        for (ui::Label* l : {lBPMFTP[n], lBPMVO2MAX[n], lBPMAWC[n], lBPMCP[n]}) setText(l, "");
        threshold = 0;
        setChange(n, true);
        return;
    }
    // This writes back into the rider: FTP 285 gives a 20-minute best of round(285 ÷ 0.95) = 300.
    // When both values exist, the threshold comes from the best alone, e.g. FTP 250 with a best of
    // 300 still gives 285.
    if (rider.best20min < 1) rider.best20min = bpm::best20minOfFTP(ftp);
    setText(fields[n][5], std::to_string(rider.best20min));
    threshold = bpm::ftpOf20min(rider.best20min);
    const auto r = bpm::powerResults(rider.best5min, rider.best20min, rider.getWeight(0), myFormatSettings);
    setText(lBPMFTP[n], r.ftp);
    setText(lBPMCP[n], r.cp);
    setText(lBPMAWC[n], r.awc);
    setText(lBPMVO2MAX[n], r.vo2max);
    setChange(n, true);
}

void TFBPM::powerRangesPage() {
    ui::Grid& g = *sgBPM;
    // Column 4 holds the zone names, and the layout callback wraps it.
    wrapColumn_ = 4;
    setText(lBPMTitle1, tr(1307, "Power-Ranges") + ":");
    setText(lBPMTitle2, tr(1308, "Please input your best values"));
    // One "*" marks the inputs the DIY* button needs (20 s, 4 min, 20 min). Two "**" mark those of
    // the Profile** button.
    const std::string caps[6] = {tr(1309, "5 sec") + "**", tr(1726, "20 sec") + "*",  tr(1310, "1 min") + "**",
                                 tr(1730, "4 min") + "*",  tr(1311, "5 min") + "**", tr(1312, "20 min") + "*/**"};
    for (int k = 0; k < 6; ++k) setText(captions[k], caps[k]);
    setShown(lBPMZones1, false);
    setShown(lBPMZones2, false);

    TRider* riders[2] = {rider1, rider2};
    std::int32_t threshold[2] = {0, 0};
    std::int32_t hrMax[2] = {0, 0};
    // An absent rider's block is hidden entirely; a present rider's controls are all shown again.
    for (int n = 0; n < 2; ++n) {
        TRider* rider = riders[n];
        if (rider) {
            hrMax[n] = rider->getMaxBPM(0);
            riderBlock(n, *rider, rider->getFTP(0), threshold[n]);
        } else {
            setShown(btBPMProfile[n], false);
        }
        const bool present = rider != nullptr;
        for (ui::Control* c : {static_cast<ui::Control*>(lBPMRider[n]), static_cast<ui::Control*>(lBPMFTP[n]),
                               static_cast<ui::Control*>(lBPMCP[n]), static_cast<ui::Control*>(lBPMAWC[n]),
                               static_cast<ui::Control*>(lBPMVO2MAX[n]), static_cast<ui::Control*>(btBPMProfile[n]),
                               static_cast<ui::Control*>(btBPMDIY[n])})
            setShown(c, present);
        for (ui::Edit* e : fields[n]) setShown(e, present);
    }

    // Each '|' in this text becomes a memo line through fillMemo, and a double bar leaves an empty
    // line.
    std::string memo = tr(2149,
                          "Get this values with the Advanced FTP-Test:||VO²max:|  maximum oxygen uptake (calculated from CP "
                          "performance over 8 min)|AWC (Anaerobic Work Capacity, W´):|  Anaerobic work capacity (calculated "
                          "from 5min and 20min test)|CP (Critical Power):|  maximum aerobic work capacity "
                          "(Monod+Scherrer)|FTP (Functional Threshold Power):|  Functional threshold power, estimate e.g. "
                          "from 20min or ramp-test)||Objective long distance:|  high FTP value|Objective climb:|  high FTP "
                          "per kg (= specific FTP)+low AWC|Objective sprinter:|  high FTP+high AWC|objective time trial:|  "
                          "high FTP+low AWC||The driver profile with the 4 test values "
                          "\u200B\u200Bhere is helpful to set the correct intensity e.g. for sprint intervals (better than "
                          "as calculated from the pure FTP value).");
    fillMemo(mBPM, memo);

    // Geometry.
    const bool two = rider2 != nullptr;
    // Rider 1 fills columns 0..3 and the names sit in column 4. Rider 2 adds columns 5..8 as a
    // mirror image.
    const int cols = two ? 9 : 5;
    if (pBPM) {
        pBPM->setPosition(5, 5);
        // Rider 2's row below rider 1's.
        pBPM->setSize(two ? 746 : 590, two ? 168 : 112);
    }
    // The grid starts right below the panel, or at y = 5 without one.
    const float panelBottom = pBPM ? pBPM->y + pBPM->height : 5;
    g.defaultColumnWidth = 72;
    resetGrid(g, cols, 10);
    g.fixedRows = 1;
    // "105-120%" fits the 76-wide share columns.
    g.textInset = 1;
    g.setPosition(5, panelBottom);
    if (tabHeight > 0) {
        g.height = tabHeight - g.y - 5;
        // The ten rows share the height less one, e.g. 401 gives rows of 40.
        g.defaultRowHeight = (g.height - 1) / 10;
        if (mBPM && pBPM) {
            mBPM->y = pBPM->y;
            // The memo runs from the panel's top to the tab's bottom, keeping the same margin
            // below.
            mBPM->height = tabHeight - 2 * mBPM->y;
        }
    }

    // Content.
    const auto col0 = bpm::rangeColumns(rider1 != nullptr, hrMax[0], threshold[0], rider1 ? rider1->best1min : 0,
                                        rider1 ? rider1->best5sec : 0);
    // Only the first text of each pair is used. Row 0 takes the page title instead.
    const char* names[10][2] = {{nullptr, nullptr},
                                {"Active Recovery", nullptr},
                                {"Endurance", nullptr},
                                {"Tempo", nullptr},
                                {"Lactate threshold", nullptr},
                                {"VO²max", nullptr},
                                {"Anaerobic capacity", nullptr},
                                {"Neuromuscular power/Sprint", nullptr},
                                {"Danger zone", nullptr},
                                {"Maximum", nullptr}};
    const int ids[10] = {1307, 5000, 5001, 5002, 5003, 5004, 5005, 5006, 5016, 5017};
    for (int r = 0; r < 10; ++r) {
        for (int k = 0; k < 4; ++k) g.setCellText(k, r, col0[r][k]);
        g.setCellText(4, r, r == 0 ? tr(1307, "Power-Ranges") : tr(ids[r], names[r][0]));
    }
    if (two) {
        const auto col1 = bpm::rangeColumns(true, hrMax[1], threshold[1], rider2->best1min, rider2->best5sec);
        for (int r = 0; r < 10; ++r)
            for (int k = 0; k < 4; ++k) g.setCellText(8 - k, r, col1[r][k]);
    }

    // Look.
    g.setColumnWidth(2, 76);
    if (two) g.setColumnWidth(6, 76);
    const float panelWidth = pBPM ? pBPM->width : 590;
    // With one rider the name column takes the rest of the panel. For example, if the other four
    // columns are 72, 72, 76 and 72 wide on a 590 panel, it gets 298. With two riders it is fixed
    // at 200.
    g.setColumnWidth(4, two ? 200 : panelWidth - (g.columnWidth(0) + g.columnWidth(1) + g.columnWidth(2) + g.columnWidth(3)));
    using A = ui::TextAlign;
    // There is one alignment per column. With five columns only the first five are read.
    const A align[9] = {A::Trailing, A::Leading, A::Trailing, A::Leading, A::Center,
                        A::Trailing, A::Leading, A::Trailing, A::Leading};
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < cols; ++c) {
            ui::CellStyle& s = g.cell(c, r).style;
            s.hAlign = align[c];
            s.bold = r == 0;
            s.fontColor = 0xFF000000;
            // Row 0 gets no fill here; as a fixed row, it gets the head gradient from the layout
            // callback.
            if (r > 0) s.fill = r % 2 ? kRowOdd : kRowEven;
        }
    float total = 0;
    for (int c = 0; c < cols; ++c) total += g.columnWidth(c);
    // With two riders the panel widens to the grid's width, so the memo placed next to it moves
    // right as well.
    g.width = total + 1;
    if (two && pBPM) pBPM->width = g.width;
    if (mBPM && pBPM) {
        mBPM->x = pBPM->x + pBPM->width + 5;
        if (tabWidth > 0) mBPM->width = tabWidth - mBPM->x - 5;
        // A memo narrower than 200 is hidden.
        mBPM->visible = mBPM->width >= 200;
    }
    setShown(pBPM, true);
}

void TFBPM::heartRateTable() {
    ui::Grid& g = *sgBPM;
    // -1 matches no column, so nothing wraps in this table.
    wrapColumn_ = -1;
    const std::int32_t h1 = rider1 ? rider1->getMaxBPM(0) : 0;
    const std::int32_t h2 = rider2 ? rider2->getMaxBPM(0) : 0;
    // A rider gets its own column only while active and with a maximum heart rate above 0.
    const bool r1 = rider1Active && h1 > 0;
    const bool r2 = rider2Active && h2 > 0;
    setShown(lBPMZones1, true);
    setShown(lBPMZones2, true);
    setShown(mBPM, false);
    // Fifteen standard value columns lie between the two percent columns, plus one per counted
    // rider. hrColumns must return at least cols - 2 entries, since columns[c - 1] is read for c
    // up to cols - 2.
    const int cols = 17 + (r1 ? 1 : 0) + (r2 ? 1 : 0);
    if (tabWidth > 0) g.width = tabWidth - 10;
    g.setPosition(5, 5);
    // Rows 1..11 hold 50 % to 100 %; rows 0 and 12 are head rows.
    resetGrid(g, cols, 13);
    g.setCellText(0, 0, "");
    const float zones1 = lBPMZones1 ? lBPMZones1->height : 0;
    const float zones2 = lBPMZones2 ? lBPMZones2->height : 0;
    if (tabHeight > 0) {
        // The height leaves room for both zone labels and 12 of margins. The rows and columns then
        // share what is left, e.g. width 1700 over 17 columns gives (1700 - 1) ÷ 17 ≈ 99.9.
        g.height = tabHeight - g.y - zones1 - zones2 - 12;
        g.defaultRowHeight = (g.height - 1) / 13;
        g.defaultColumnWidth = (g.width - 1) / cols;
    }
    if (lBPMZones1) {
        if (tabWidth > 0) lBPMZones1->width = tabWidth;
        lBPMZones1->setPosition(lBPMZones1->x, g.y + g.height + 3);
    }
    if (lBPMZones2) {
        // The second zone label goes 3 below the first, or below the grid without one.
        lBPMZones2->setPosition(lBPMZones2->x, (lBPMZones1 ? lBPMZones1->y + zones1 : g.y + g.height) + 3);
        if (tabWidth > 0) lBPMZones2->width = tabWidth;
    }
    for (int c : {0, cols - 1})
        for (int r : {0, 12}) g.cell(c, r).style.fill = kHeadFill;
    g.cell(0, 0).style.bold = true;
    for (int r = 1; r <= 11; ++r)
        for (int c : {0, cols - 1}) {
            // Row r reads 45 + 5r, so row 1 is "50 %" and row 11 is "100 %". The same label is
            // written in the first and last column.
            g.setCellText(c, r, std::to_string(45 + 5 * r) + " %");
            g.cell(c, r).style.bold = true;
            g.cell(c, r).style.fill = kHeadFill;
        }
    const auto columns = bpm::hrColumns(r1, h1, r2, h2);
    for (int c = 1; c <= cols - 2; ++c) {
        const bpm::HrColumn& col = columns[c - 1];
        const std::string caption =
            col.rider ? tr(1594, "User") + " " + std::to_string(col.rider) : std::to_string(col.max);
        for (int r : {0, 12}) {
            g.setCellText(c, r, caption);
            g.cell(c, r).style.bold = true;
            g.cell(c, r).style.fill = kHeadFill;
        }
        for (int r = 1; r <= 11; ++r) {
            // E.g. a maximum of 190 gives 95 in row 1 and 190 in row 11.
            g.setCellText(c, r, std::to_string(bpm::heartRateAt(col.max, r)));
            const bool oddC = c % 2, oddR = r % 2;
            // The fill follows a checkerboard from the parity of the column and the row.
            g.cell(c, r).style.fill = oddC ? (oddR ? 0xFF41484F : 0xFF6C7279) : (oddR ? 0xFF777E85 : 0xFFA2A8AF);
        }
    }
    if (curLeg)
        tiBPMTextColor(true, curLeg->bpmMin, curLeg->bpmMax);
    else
        tiBPMTextColor(true, -1, -1);
    // Hiding the panel switches the layout callback to its table branch.
    setShown(pBPM, false);
}

// Nothing is restyled while cell (1,1) is empty. The beginUpdate flag says whether this method
// wraps its own update.
void TFBPM::tiBPMTextColor(bool beginUpdate, std::int32_t bpmMin, std::int32_t bpmMax) {
    if (!sgBPM || sgBPM->cellText(1, 1).empty()) return;
    ui::Grid& g = *sgBPM;
    const int rows = g.rowCount(), cols = g.colCount();
    int first = 0, last = 0;
    // highlightRows returns the first and last rows of the leg's range. When first is greater than
    // last, no row is highlighted.
    bpm::highlightRows(bpmMin, bpmMax, rows, first, last);
    if (beginUpdate) g.beginUpdate();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            ui::CellStyle& s = g.cell(c, r).style;
            s.fontSize = 20;
            s.hAlign = ui::TextAlign::Center;
            s.vAlign = ui::TextAlign::Center;
            // Every cell of the range's rows, heads included, is bold in the highlight colour.
            if (first <= r && r <= last) {
                s.bold = true;
                s.fontColor = kHighlight;
                continue;
            }
            s.fontColor = 0xFF000000;
            // Body cells lose bold, but the head rows and the first and last columns keep it. In
            // grids of fewer than four columns, the last column loses it too.
            if (r > 0 && r < rows - 1 && c > 0 && (cols < 4 || c < cols - 1)) s.bold = false;
        }
    if (beginUpdate) g.endUpdate();
}

// Rebuilds from the stored state as the heart-rate table.
void TFBPM::btBPMShowBPMClick(ui::Control* sender) {
    processBPMForm(sender, rider1Active, rider2Active, rider1, rider2, tabWidth, tabHeight, curLeg, true);
}

void TFBPM::btBPMDIY1Click(ui::Control* sender) {
    // Any sender other than rider 1's DIY button selects rider 2.
    TRider* rider = sender == btBPMDIY[0] ? rider1 : rider2;
    if (!rider || !sgBPM) return;
    ui::Grid& g = *sgBPM;
    wrapColumn_ = -1;
    g.textInset = 3;
    g.beginUpdate();
    g.fixedRows = 0;
    // The grid size matches the report: 38 rows of 6 cells.
    resetGrid(g, 6, 38);
    g.height = tabHeight - 3;
    g.width = mBPM ? mBPM->x : g.width;
    g.setPosition(0, 0);
    g.setRowHeight(0, 30);
    // Row 0 is 30 high and the other 37 rows share the rest. Below 25 each, scroll bars appear and
    // the rows stay 25, e.g. height 700 gives 670 ÷ 37 ≈ 18.1, so 25.
    g.defaultRowHeight = (g.height - 30) / 37;
    g.showScrollBars = g.defaultRowHeight < 25;
    if (g.showScrollBars) g.defaultRowHeight = 25;
    // 25 is kept for the scroll bar. The column shares add up to 1.
    const float w = g.width - 25;
    g.defaultColumnWidth = w / 6;
    const float share[6] = {0.36f, 0.2f, 0.1f, 0.1f, 0.1f, 0.14f};
    for (int c = 0; c < 6; ++c) g.setColumnWidth(c, share[c] * w);

    bpm::DiyInput in;
    in.name = rider->name;
    in.dateOfBirth = rider->dateOfBirth;
    in.heightMm = rider->getHeight(0);
    in.weightTenths = rider->getWeight(0);
    in.best20sec = rider->best20sec;
    in.best4min = rider->best4min;
    in.best20min = rider->best20min;
    // Decimals in the user's locale; the program's global locale stays as it is.
    const auto report = bpm::diagnostic(in, metricSystem, core::Clock::now(), core::userFormatSettings());
    for (int r = 0; r < 38; ++r)
        for (int c = 0; c < 6; ++c) {
            g.setCellText(c, r, report[r][c]);
            // Even rows take kRowOdd here, the reverse of the ranges page.
            g.cell(c, r).style.fill = r % 2 ? kRowEven : kRowOdd;
            if (c == 1) g.cell(c, r).style.hAlign = ui::TextAlign::Trailing;
        }
    // Section rows are recoloured over all six cells. Each is merged across the row, except row
    // 19, which spans only columns 0..3.
    for (int r : bpm::kSectionRows)
        for (int c = 0; c < 6; ++c) g.cell(c, r).style.fill = 0xFF9123B3;
    for (int r : {0, 9, 13, 16, 33}) g.mergeCells(0, r, 6, 1);
    g.mergeCells(0, 19, 4, 1);
    // Row 1's value is left-aligned and spans columns 1..4.
    g.cell(1, 1).style.hAlign = ui::TextAlign::Leading;
    g.mergeCells(1, 1, 4, 1);
    for (int r : {2, 3, 4, 5}) g.mergeCells(2, r, 4, 1);
    g.mergeCells(3, 6, 3, 1);
    for (int r : {11, 12, 18}) g.mergeCells(2, r, 4, 1);
    g.endUpdate();
    g.visible = true;
    fillMemo(mBPM, tr(2523, "Method after a self-test protocol of three maximal efforts (20 s, 4 min, 20 min).|"
                            "More on the method and its limits in the help pages."));
}

void TFBPM::btBPMProfile1Click(ui::Control* sender) {
    TRider* rider = sender == btBPMProfile[0] ? rider1 : rider2;
    if (!rider || !sgBPM) return;
    ui::Grid& g = *sgBPM;
    // Column 0 holds the category names, which the layout callback wraps.
    wrapColumn_ = 0;
    g.textInset = 3;
    g.beginUpdate();
    // Three fixed head rows are set before resetGrid, so scrolling starts at row 3.
    g.fixedRows = 3;
    resetGrid(g, 5, 60);
    g.showScrollBars = true;
    g.height = tabHeight - 3;
    g.width = mBPM ? mBPM->x : g.width;
    g.setPosition(0, 0);
    // With room for 60 rows of 15, the body shares the height left after 60 for the heads, e.g.
    // 1100 gives (1100 - 62) ÷ 57 ≈ 18.2. Otherwise rows stay 15, and 25 of the width is kept for
    // the scroll bar.
    if (g.height - 2 > 60 * 15 + 15) {
        g.defaultRowHeight = (g.height - 60 - 2) / 57;
        g.defaultColumnWidth = (g.width - 2) / 5;
    } else {
        g.defaultRowHeight = 15;
        g.defaultColumnWidth = (g.width - 25) / 5;
    }
    for (int r = 0; r < 3; ++r) g.setRowHeight(r, 20);
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 5; ++c) {
            g.cell(c, r).style.hAlign = ui::TextAlign::Center;
            g.cell(c, r).style.vAlign = ui::TextAlign::Center;
        }

    const std::int32_t weight = rider->getWeight(0);
    std::string head = rider->name + "," + rider->gender;
    // Weight is stored in tenths, so 725 shows as 72.5 kg, with the decimal separator of
    // myFormatSettings.
    if (weight >= 1) head += ": " + core::floatToStrFixed(weight / 10.0, 4, 1, myFormatSettings) + "kg";
    g.setCellText(0, 0, head);
    g.mergeCells(0, 0, 1, 3);
    g.setCellText(1, 0, tr(1339, "Maximum power output (in W/kg)"));
    g.mergeCells(1, 0, 4, 1);
    const char* prefix[4] = {"5s: ", "1min: ", "5min: ", "FTP: "};
    // The FTP column uses getFTP(0), not the 20-minute best.
    const std::int32_t values[4] = {rider->best5sec, rider->best1min, rider->best5min, rider->getFTP(0)};
    for (int c = 1; c <= 4; ++c) {
        const std::int32_t v = values[c - 1];
        // A missing value shows "?" and leaves row 2 empty, so that column gets no mark.
        if (v < 1) {
            g.setCellText(c, 1, std::string(prefix[c - 1]) + "?");
            continue;
        }
        g.setCellText(c, 1, std::string(prefix[c - 1]) + std::to_string(v) + "W");
        const std::string perKilo = bpm::perKilo(v, weight, myFormatSettings);
        if (!perKilo.empty()) g.setCellText(c, 2, perKilo + "W");
    }

    struct Category {
        int first, last, id;
        const char* text;
    };
    // The nine bands split rows 3..59 into 8 + 7 × 6 + 7 = 57 rows, one per chart row. Each band's
    // name spans its rows in column 0, and light and dark palettes alternate by band.
    const Category categories[9] = {{3, 10, 1340, "World class"}, {11, 16, 1341, "Exceptional"},
                                    {17, 22, 1342, "Excellent"},  {23, 28, 1343, "Very good"},
                                    {29, 34, 1344, "Good"},       {35, 40, 1345, "Moderate"},
                                    {41, 46, 1346, "Fair"},       {47, 52, 1347, "Novice 2"},
                                    {53, 59, 1350, "Novice 1"}};
    for (int i = 0; i < 9; ++i) {
        const Category& k = categories[i];
        const bool light = i % 2 == 0;
        g.setCellText(0, k.first, tr(k.id, k.text));
        g.cell(0, k.first).style.fill = light ? 0xFFA2A8AF : 0xFF41484F;
        g.mergeCells(0, k.first, 1, k.last - k.first + 1);
        for (int r = k.first; r <= k.last; ++r)
            for (int c = 1; c <= 4; ++c)
                g.cell(c, r).style.fill = r % 2 ? (light ? 0xFF777E85 : 0xFF6C7279) : (light ? 0xFFA2A8AF : 0xFF41484F);
    }
    // Only the exact gender "M" uses the men's chart. Anything else uses the other chart.
    const bool men = rider->gender == "M";
    for (int i = 0; i < bpm::kChartRows; ++i)
        for (int c = 1; c <= 4; ++c) {
            g.setCellText(c, i + 3, bpm::chartCell(men, i, c - 1));
            g.cell(c, i + 3).style.fontSize = 8;
        }

    int lowest = -1;
    for (int c = 1; c <= 4; ++c) {
        // The rider's own per-kilogram text is read back from row 2, and its first "W" is removed
        // to compare it with the chart texts.
        std::string own = g.cellText(c, 2);
        if (const auto w = own.find('W'); w != std::string::npos) own.erase(w, 1);
        if (own.empty()) continue;
        std::vector<std::string> column;
        // The column holds chart rows 0..56. The returned rows and found are grid rows, 3..59.
        for (int r = 3; r < 60; ++r) column.push_back(g.cellText(c, r));
        int found = -1;
        for (int r : bpm::markedRows(column, own, found)) g.cell(c, r).style.fill = kMark;
        // lowest keeps the lowest marked row over all columns, so scrolling brings every column's
        // first mark into view.
        lowest = std::max(lowest, found);
    }
    const float bodyHeight = g.height - 60.0f;
    // Without a row height, all 57 chart rows are taken as visible.
    const int visible = g.defaultRowHeight > 0 ? static_cast<int>(bodyHeight / g.defaultRowHeight) : 57;
    if (visible < 57 && lowest >= 3) g.setTopRow(bpm::profileTopRow(lowest, visible));
    g.endUpdate();
    g.visible = true;
    fillMemo(mBPM, tr(2173, "Reference values of the power profile (W/kg)||Allrounder:|  Horizontal trend about all "
                            "categories|Sprinter:|  Sloping curve|Time Trial/Climber/Endurance:|  rising "
                            "curve|Pursuit:|  reverse V-Pattern"));
}

void TFBPM::translate() {
    setText(lBPMZones1, tr(5012, "Health zone") + " (50-60%) - " + tr(5013, "Fatburning/Basic endurance BE1") +
                            " (60-70%) - " + tr(5014, "Aerobic zone/Basic endurance BE2") + " (70-80%)");
    setText(lBPMZones2, tr(5015, "Anaerobic zone/Development zone DZ") + " (80-90%) -  " + tr(5016, "Danger zone") +
                            " (90-100%) - " + tr(5017, "Maximum") + " (100%)");
    const std::string profileHint = translation::get(
        7128, "Show the rider profile:|Objective long distance: high FTP value|Objective climb: high FTP per kg "
              "(=specific FTP)+low AWC|Objective sprinter: high FTP+hight AWC|Objective time trial/triathlon: high "
              "FTP+low AWC");
    std::string hint = profileHint;
    // Each '|' of the translated hint becomes a line break.
    std::replace(hint.begin(), hint.end(), '|', '\n');
    for (int n = 0; n < 2; ++n) {
        setText(btBPMProfile[n], tr(1457, "Profile") + "**");
        setText(btBPMDIY[n], tr(2522, "DIY") + "*");
        if (btBPMProfile[n]) btBPMProfile[n]->hint = hint;
        if (btBPMDIY[n]) btBPMDIY[n]->hint = tr(7461, "Show result Do-it-yourself-Leistungsdiagnostic");
        if (lBPMVO2MAX[n])
            lBPMVO2MAX[n]->hint = tr(7120, "Maximal oxygen consumption (VO²max) calculated from critical power value "
                                           "over 8 min. It´s is the maximum rate of oxygen consumption measured during "
                                           "incremental exercise.");
        if (lBPMAWC[n]) lBPMAWC[n]->hint = tr(7121, "Anaerobic work capacity (AWC) is calculated from 5min and 20min value");
        if (lBPMCP[n]) lBPMCP[n]->hint = tr(7122, "Critical power (CP): maximum aerobic work capacity (Monod+Scherrer)");
        if (lBPMFTP[n])
            lBPMFTP[n]->hint = tr(7123, "Functional threshold power (FTP): maximum average power over one hour in watt");
        const char* what[6] = {"5 seconds", nullptr, "1 minute", nullptr, "5 minutes", nullptr};
        const int ids[6] = {7124, 0, 7125, 0, 7126, 0};
        // Only the 5 s, 1 min and 5 min fields get this hint; the 20 s and 4 min fields get none
        // here.
        for (int k : {0, 2, 4})
            if (fields[n][k])
                fields[n][k]->hint = tr(ids[k], (std::string("Please input the maximum average watt (or get it with "
                                                             "Advanced FTP-Test) you can pedal for ") +
                                                 what[k])
                                                    .c_str());
        if (fields[n][5])
            fields[n][5]->hint = tr(7127, "Please input the maximum average watt (or get it with Advanced "
                                          "FTP-Test/FTP-Test (Full)) you can pedal for 20 minutes");
    }
    const std::string profile = tr(7129, "The rider profile with these 4 values is helpful to set the correct intensity "
                                         "for sprint intervals as it´s possible with the pure FTP value.");
    // The titles and the "**" captions get the profile hint.
    for (ui::Control* c : {static_cast<ui::Control*>(lBPMTitle1), static_cast<ui::Control*>(lBPMTitle2),
                           static_cast<ui::Control*>(captions[0]), static_cast<ui::Control*>(captions[2]),
                           static_cast<ui::Control*>(captions[4]), static_cast<ui::Control*>(captions[5])})
        if (c) c->hint = profile;
}

void TFBPM::setFontSize(float size) {
    if (lBPMZones1) lBPMZones1->textSettings.font.size = size;
    if (lBPMZones2) lBPMZones2->textSettings.font.size = 12;
}

// Every cell loses its stroke. While pBPM is visible, the text is white at 16 and shrinks to fit
// its cell, and fixed cells get the head gradient. Otherwise fixed cells get only the gradient.
void TFBPM::sgBPMGetCellLayout(int col, int row, ui::CellLayout& layout, unsigned state) {
    layout.stroke.thickness = 0;
    const bool fixed = state & ui::CellFixed;
    const ui::Fill head{ui::BrushKind::Gradient, 0xFF41484F, 0xFF343638};
    if (col == wrapColumn_) layout.wordWrap = true;
    if (pBPM && pBPM->visible) {
        layout.font.size = 16;
        layout.fontColor = 0xFFFFFFFF;
        if (fixed) layout.fill = head;
        if (sgBPM) fitFontToCell(*sgBPM, col, row, layout);
        return;
    }
    if (fixed) {
        layout.fill = head;
        return;
    }
    // E.g. an xwidth of 1024 gives 16, and 1100 or more gives 18.
    layout.font.size = xwidth < 1100 ? 16 : 18;
    layout.fontColor = 0xFFFFFFFF;
}

// Appends "_Hover" to the style name only once, so repeated enters don't stack it. Senders that
// are not CornerButton are ignored.
void TFBPM::btBPMProfile1MouseEnter(ui::Control* sender) {
    auto* b = dynamic_cast<ui::CornerButton*>(sender);
    if (!b) return;
    const std::string& name = b->styleLookup();
    if (name.find("_Hover") == std::string::npos) b->setStyleLookup(name + "_Hover");
}

void TFBPM::btBPMProfile1MouseLeave(ui::Control* sender) {
    auto* b = dynamic_cast<ui::CornerButton*>(sender);
    if (!b) return;
    std::string name = b->styleLookup();
    // Removes the first "_Hover" (6 characters) and leaves a name without it unchanged.
    if (const auto p = name.find("_Hover"); p != std::string::npos) {
        name.erase(p, 6);
        b->setStyleLookup(name);
    }
}
