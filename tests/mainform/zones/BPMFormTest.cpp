/*
 * Drives the heart-rate and power-range form through processBPMForm with one or two riders and
 * checks the grid it builds: column counts and widths, cell texts and styles, and which panels and
 * labels are shown. The BPMPage fixture builds the form from its form file. It then wires in the
 * rider page's two FTP edits and its save button, so tests can see the values the form writes back
 * into that page and whether it marks the page as edited. Edits are driven the way a user drives
 * them: typed text, commit, then the exit handler. The corner buttons are clicked through their
 * onClick handlers to switch the grid to the diagnostic and profile views.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Clock.h"
#include "forms/BPMForm.h"
#include "mainform/shell/Resources.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "ui/TextMetrics.h"

namespace {

struct BPMPage : ::testing::Test {
    core::FakeClock clock{46000.5};
    std::unique_ptr<TFBPM> form;
    ui::Edit ftp1{"eConnectionsFTP1"}, ftp2{"eConnectionsFTP2"};
    ui::Button save{"btConnectionsSave"};
    TRider r1, r2;
    // Counts calls of ftp1's exit handler, which runs when the form writes a derived FTP into that
    // edit.
    int ftpExits = 0;

    void SetUp() override {
        form = std::make_unique<TFBPM>(mainform::formFile("FBPM"));
        form->eFTP1 = &ftp1;
        form->eFTP2 = &ftp2;
        form->btSave = &save;
        // Starts disabled so a test can tell whether the form itself enabled it.
        save.enabled = false;
        ftp1.onExit = [this](ui::Control*) { ++ftpExits; };
        r1.name = "Anna";
        r2.name = "Ben";
    }
    ui::Grid& grid() { return *form->sgBPM; }
    // Draws the power-ranges table (last argument false) for whichever riders are non-null; the
    // two flags follow from the pointers, and w and h are the room given to the form.
    void ranges(TRider* a, TRider* b, float w = 1200, float h = 700) {
        form->processBPMForm(nullptr, a != nullptr, b != nullptr, a, b, w, h, nullptr, false);
    }
    // The form reads the value only in the exit handler, so the text is typed, committed and then
    // the handler runs with the field itself as sender.
    void leave(ui::Edit* e, const std::string& text) {
        e->userTyped(text);
        e->commit();
        e->onExit(e);
    }
};

TEST_F(BPMPage, OneRiderLayout) {
    // The first argument shows up as the max heart rate 190, the second as FTP 200, and the third
    // as the weight that the profile test shows as 70.0 kg.
    r1.checkForNewRiderDetails(190, 200, 700, 1800);
    ranges(&r1, nullptr);
    ASSERT_EQ(grid().colCount(), 5);
    ASSERT_EQ(grid().rowCount(), 10);
    // One rider: four narrow columns and one wide name column; the grid's width is their sum plus
    // one.
    const float widths[5] = {72, 72, 76, 72, 298};
    for (int c = 0; c < 5; ++c) EXPECT_FLOAT_EQ(grid().columnWidth(c), widths[c]) << c;
    EXPECT_FLOAT_EQ(form->pBPM->width, 590);
    EXPECT_TRUE(form->pBPM->visible);
    EXPECT_FALSE(form->lBPMZones1->visible);
    for (ui::Control* c : {static_cast<ui::Control*>(form->lBPMRider[1]), static_cast<ui::Control*>(form->lBPMFTP[1]),
                           static_cast<ui::Control*>(form->fields[1][5]), static_cast<ui::Control*>(form->btBPMDIY[1]),
                           static_cast<ui::Control*>(form->btBPMProfile[1])})
        EXPECT_FALSE(c->visible) << c->name;
    // The grid starts directly below the pBPM panel.
    EXPECT_FLOAT_EQ(grid().y, form->pBPM->y + form->pBPM->height);
    EXPECT_FLOAT_EQ(grid().width, 72 + 72 + 76 + 72 + 298 + 1);
    // FTP 200 and no 20-minute best: 211 derived and stored.
    EXPECT_EQ(form->fields[0][5]->text, "211");
    // The derived value is written back into the rider as well: 200 / 0.95 = 210.5 rounds to 211.
    EXPECT_EQ(r1.best20min, 211);
    // 200 W / 70 kg = 2.86, shown with one decimal as 2.9.
    EXPECT_EQ(form->lBPMFTP[0]->text, "FTP 200 W, 2.9 W/kg");
    EXPECT_EQ(grid().cellText(3, 1), "<=110");
    EXPECT_EQ(grid().cellText(1, 9), "190");
    EXPECT_EQ(grid().cellText(4, 0), "Power-Ranges");
    EXPECT_TRUE(*grid().cell(0, 0).style.bold);
    EXPECT_EQ(*grid().cell(2, 1).style.fill, 0xFF272727u);
    EXPECT_EQ(*grid().cell(2, 2).style.fill, 0xFF343638u);
    EXPECT_TRUE(form->btBPMProfile[0]->enabled);
    // DIY stays disabled here; the diagnostic test enables it by giving best 20 s, 4 min and 20
    // min values.
    EXPECT_FALSE(form->btBPMDIY[0]->enabled);
    EXPECT_FALSE(save.enabled) << "filling the fields is no edit";
}

TEST_F(BPMPage, TwoRidersMirrored) {
    r1.checkForNewRiderDetails(190, 250, 700, 1800);
    // Rider two has weight 0, so its FTP label drops the W/kg part.
    r2.checkForNewRiderDetails(180, 200, 0, 0);
    r2.best1min = 400;
    ranges(&r1, &r2);
    // Two riders give nine columns: the shared name column 4 widens to 200, and the second rider's
    // columns mirror the first rider's on the right.
    ASSERT_EQ(grid().colCount(), 9);
    EXPECT_FLOAT_EQ(grid().columnWidth(4), 200);
    EXPECT_FLOAT_EQ(grid().columnWidth(6), 76);
    EXPECT_FLOAT_EQ(form->pBPM->width, grid().width);
    EXPECT_EQ(grid().cellText(8, 1), "50-60%");
    EXPECT_EQ(grid().cellText(7, 9), "180");
    EXPECT_EQ(grid().cellText(6, 6), "1 min");
    // r2's best1min of 400 shows as a range's lower bound.
    EXPECT_EQ(grid().cellText(5, 7), ">400");
    EXPECT_EQ(form->lBPMFTP[1]->text, "FTP 200 W");  // no weight
    EXPECT_TRUE(form->lBPMRider[1]->visible);
}

TEST_F(BPMPage, TypedBestValues) {
    // A rider with no details gets an empty FTP label, and the profile stays disabled until values
    // exist.
    ranges(&r1, nullptr);
    EXPECT_EQ(form->lBPMFTP[0]->text, "");
    EXPECT_FALSE(form->btBPMProfile[0]->enabled);

    // 250 W over 20 min: FTP 238 into the rider page, whose exit handler runs.
    leave(form->fields[0][5], "250");
    // The values fit FTP as 95 % of the 20-minute best: 250 × 0.95 = 237.5 rounds to 238, which is
    // pushed into ftp1; that runs its exit handler once and enables save.
    EXPECT_EQ(r1.best20min, 250);
    EXPECT_EQ(ftp1.text, "238");
    EXPECT_EQ(ftpExits, 1);
    EXPECT_TRUE(save.enabled);

    // The weight is now 700, so W/kg appears in the FTP label.
    r1.checkForNewRiderDetails(0, 200, 700, 0);
    leave(form->fields[0][4], "400");
    EXPECT_EQ(r1.best5min, 400);
    leave(form->fields[0][5], "300");
    // 300 × 0.95 = 285 W, and 285 / 70 = 4.07, shown as 4.1 W/kg.
    EXPECT_EQ(form->lBPMFTP[0]->text, "FTP 285 W, 4.1 W/kg");
    // CP and AWC fit a two-point model from the 5-minute 400 W and 20-minute 300 W bests: CP =
    // (300·1200 − 400·300) / 900 = 266.7 W, and AWC = (400 − 266.7) · 300 s = 40.0 kJ.
    EXPECT_EQ(form->lBPMCP[0]->text, "CP 266.7 W");
    EXPECT_EQ(form->lBPMAWC[0]->text, "AWC 40.0 kJ");
    EXPECT_EQ(form->lBPMVO2MAX[0]->text, "VO²max 63.3 ml/min/kg");

    // Pasted letters store -1 and show empty; a cleared 20-minute value is derived again.
    leave(form->fields[0][0], "12a");
    EXPECT_EQ(r1.best5sec, -1);
    EXPECT_EQ(form->fields[0][0]->text, "");
    // Snapshot, so the test can show that clearing the 20-minute value pushes no FTP into the
    // rider page.
    const int exits = ftpExits;
    leave(form->fields[0][5], "");
    EXPECT_EQ(ftpExits, exits) << "no FTP from an empty field";
    EXPECT_EQ(form->fields[0][5]->text, "211");
    EXPECT_EQ(r1.best20min, 211);

    // Typed letters are dropped, digits and keys without a character pass.
    for (char32_t ch : {U'a', U'-', U'5', U'\0'}) {
        // A nonzero key code; the handler receives the character by reference and sets it to zero
        // to drop it.
        std::uint16_t key = 1;
        char32_t c = ch;
        form->fields[0][1]->onKeyDown(form->fields[0][1], key, c, {});
        // '-' is dropped as well, so no negative value can be typed.
        EXPECT_EQ(c, ch >= U'0' && ch <= U'9' ? ch : U'\0');
    }
}

TEST_F(BPMPage, HeartRateTable) {
    r1.checkForNewRiderDetails(187, 200, 700, 1800);
    // The last argument true selects the heart-rate table; 187 is the rider's max heart rate.
    form->processBPMForm(nullptr, true, false, &r1, nullptr, 1200, 700, nullptr, true);
    ASSERT_EQ(grid().colCount(), 18);
    EXPECT_EQ(grid().cellText(1, 0), "User 1");
    // The user caption repeats at column 12, and rider one's row holds 187 under the "100 %"
    // header.
    EXPECT_EQ(grid().cellText(1, 12), "User 1");
    EXPECT_EQ(grid().cellText(1, 11), "187");
    EXPECT_EQ(grid().cellText(2, 0), "150");
    EXPECT_EQ(grid().cellText(2, 1), "75");
    EXPECT_EQ(grid().cellText(17, 0), "");
    EXPECT_EQ(grid().cellText(17, 1), "50 %");
    EXPECT_EQ(grid().cellText(0, 11), "100 %");
    // In this view the power panel and mBPM are hidden, and the zones label sits below the grid.
    EXPECT_FALSE(form->pBPM->visible);
    EXPECT_TRUE(form->lBPMZones1->visible);
    EXPECT_FALSE(form->mBPM->visible);
    EXPECT_GT(form->lBPMZones1->y, grid().y + grid().height);
    EXPECT_EQ(*grid().cell(1, 1).style.fill, 0xFF41484Fu);
    EXPECT_EQ(*grid().cell(2, 2).style.fill, 0xFFA2A8AFu);

    // A leg from 60 to 70 %: those rows bold and violet, every other cell black.
    TLeg leg;
    leg.bpmMin = 60;
    leg.bpmMax = 70;
    // No rider flags but a leg: the table has 17 columns instead of 18, and the rows inside the
    // leg's 60 to 70 % range are highlighted.
    form->processBPMForm(nullptr, false, false, &r1, nullptr, 1200, 700, &leg, true);
    ASSERT_EQ(grid().colCount(), 17);
    for (int r = 0; r < 13; ++r)
        for (int c = 0; c < 17; ++c) {
            const ui::CellStyle& s = grid().cell(c, r).style;
            const bool lit = r >= 3 && r <= 5;
            EXPECT_EQ(*s.fontColor, lit ? 0xFFA95DE4u : 0xFF000000u) << c << "/" << r;
            // Bold is checked only on the lit rows and the inner body cells, because the caption
            // row and caption column keep their own bold.
            if (lit || (r > 0 && r < 12 && c > 0 && c < 16)) {
                EXPECT_EQ(s.bold.value_or(false), lit) << c << "/" << r;
            }
            EXPECT_EQ(*s.fontSize, 20);
        }
    EXPECT_TRUE(*grid().cell(0, 1).style.bold) << "row captions stay bold";
    // The drawn look: the highlighted rows bold, body text white.
    const ui::CellLayout lit = grid().cellLayout(2, 4);
    EXPECT_TRUE(lit.font.bold);
    EXPECT_EQ(lit.fontColor, 0xFFFFFFFFu);
    EXPECT_FALSE(grid().cellLayout(2, 6).font.bold);

    // Min above max: nothing highlighted.
    form->tiBPMTextColor(true, 70, 60);
    for (int c = 1; c < 16; ++c) EXPECT_EQ(*grid().cell(c, 4).style.fontColor, 0xFF000000u);
}

TEST_F(BPMPage, LegChangeOverAnotherView) {
    r1.checkForNewRiderDetails(190, 250, 700, 1800);
    ranges(&r1, nullptr);
    // tiBPMTextColor also restyles the power table: cell (1, 1) gets size 20, centred, in the body
    // font colour.
    form->tiBPMTextColor(true, 60, 70);
    EXPECT_EQ(*grid().cell(1, 1).style.fontSize, 20);
    EXPECT_EQ(*grid().cell(1, 1).style.hAlign, ui::TextAlign::Center);
    EXPECT_EQ(*grid().cell(1, 1).style.fontColor, 0xFF000000u);
    // An empty cell (1, 1): nothing changes.
    grid().setCellText(1, 1, "");
    grid().cell(3, 3).style.fontSize = 9;
    form->tiBPMTextColor(true, 60, 70);
    EXPECT_EQ(*grid().cell(3, 3).style.fontSize, 9);
}

TEST_F(BPMPage, Diagnostic) {
    r1.checkForNewRiderDetails(190, 250, 700, 1800);
    // Setting the best 20 s, 4 min and 20 min values directly is what enables the DIY button.
    r1.best20sec = 1100;
    r1.best4min = 350;
    r1.best20min = 300;
    // With metricSystem set, 1100 is shown as "1.100", with a dot grouping the thousands.
    form->metricSystem = true;
    ranges(&r1, nullptr, 1200, 700);
    EXPECT_TRUE(form->btBPMDIY[0]->enabled);
    // The click switches the grid to the diagnostic view with 6 columns and 38 rows.
    form->btBPMDIY[0]->onClick(form->btBPMDIY[0]);
    ASSERT_EQ(grid().colCount(), 6);
    ASSERT_EQ(grid().rowCount(), 38);
    EXPECT_FLOAT_EQ(grid().height, 697);
    EXPECT_EQ(grid().cellText(1, 15), "SPRINTER");
    EXPECT_EQ(grid().cellText(1, 17), "273");
    EXPECT_EQ(grid().cellText(1, 6), "1.100");
    EXPECT_EQ(*grid().cell(3, 0).style.fill, 0xFF9123B3u);
    int col = 0, row = 0;
    // mergeAnchor reports the anchor of the merged cell that covers the given cell: (5, 0) lies in
    // a span starting at column 0, and (4, 1) in one starting at column 1.
    grid().mergeAnchor(5, 0, col, row);
    EXPECT_EQ(col, 0);
    grid().mergeAnchor(4, 1, col, row);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(*grid().cell(1, 1).style.hAlign, ui::TextAlign::Leading);
    EXPECT_EQ(*grid().cell(1, 4).style.hAlign, ui::TextAlign::Trailing);
    EXPECT_EQ(form->mBPM->lines.size(), 2u);
}

TEST_F(BPMPage, Profile) {
    r1.gender = "F";
    r1.checkForNewRiderDetails(190, 402, 700, 1800);  // 5.74 W/kg
    r1.best5sec = 1097;                                // 15.67 W/kg
    ranges(&r1, nullptr, 1200, 700);
    form->btBPMProfile[0]->onClick(form->btBPMProfile[0]);
    // The profile grid has 60 rows, the top three fixed.
    ASSERT_EQ(grid().rowCount(), 60);
    EXPECT_EQ(grid().fixedRows, 3);
    EXPECT_EQ(grid().cellText(0, 0), "Anna,F: 70.0kg");
    EXPECT_EQ(grid().cellText(1, 1), "5s: 1097W");
    // 15.67 W/kg is shown as "15.70W", while FTP's 5.74 keeps both decimals.
    EXPECT_EQ(grid().cellText(1, 2), "15.70W");
    // Without a 1-minute best the caption shows "?" and the W/kg cell stays empty.
    EXPECT_EQ(grid().cellText(2, 1), "1min: ?");
    EXPECT_EQ(grid().cellText(2, 2), "");
    EXPECT_EQ(grid().cellText(4, 2), "5.74W");
    EXPECT_EQ(grid().cellText(4, 3), "5.74");
    EXPECT_EQ(grid().cellText(0, 29), "Good");
    // Comparing the optional fill to a value is false when no fill is set, so unstyled cells count
    // as unmarked.
    const auto marked = [&](int c, int r) { return grid().cell(c, r).style.fill == 0xFFDF2D8Eu; };
    // FTP: exactly the top level, row 3 only.
    EXPECT_TRUE(marked(4, 3));
    EXPECT_FALSE(marked(4, 2));
    EXPECT_FALSE(marked(4, 4));
    // 5 s: two neighbouring rows.
    int both = 0;
    // Counts the marked rows in the 5 s column below the three fixed rows.
    for (int r = 3; r < 60; ++r) both += marked(1, r);
    EXPECT_EQ(both, 2);
    for (int r = 3; r < 60; ++r) EXPECT_FALSE(marked(2, r)) << r;
}

// Every text of the power-ranges page and of the profile fits its cell's height, wrapped
// texts with all their lines, on a large and on a small window; the font is 16 where the
// room allows it.
TEST_F(BPMPage, TextsFitTheirCells) {
    // Both riders are filled so the two-rider table is used; the profile cases then click rider
    // one's profile button.
    r1.gender = "M";
    r2.gender = "F";
    r1.checkForNewRiderDetails(190, 250, 700, 1800);
    r2.checkForNewRiderDetails(180, 220, 600, 1700);
    r1.best5sec = 1100;
    struct Case {
        const char* name;
        bool profile;
        float width, height;
        int col, row;  // a cell that keeps 16
    };
    const Case cases[] = {
        {"ranges 1280x800", false, 1100, 650, 4, 7},
        {"ranges 1024x600", false, 850, 450, 0, 1},
        {"profile 1280x800", true, 1100, 650, 1, 1},
        {"profile 1024x600", true, 850, 450, 1, 1},
    };
    const ui::TextMetrics& m = ui::TextMetrics::current();
    for (const Case& c : cases) {
        // SCOPED_TRACE tags each failure below with the case name.
        SCOPED_TRACE(c.name);
        ranges(&r1, &r2, c.width, c.height);
        if (c.profile) form->btBPMProfile[0]->onClick(form->btBPMProfile[0]);
        const ui::Grid& g = grid();
        int checked = 0;
        for (int r = 0; r < g.rowCount(); ++r)
            for (int col = 0; col < g.colCount(); ++col) {
                const ui::GridCell* cell = g.cellIf(col, r);
                // Skips empty cells and cells covered by a merge, whose span is below 1.
                if (!cell || cell->text.empty() || cell->colSpan < 1 || cell->rowSpan < 1) continue;
                // The width starts at minus the inset on both sides, so only the text area is
                // compared; a merged cell adds every column and row it spans.
                float w = -2 * g.textInset, h = 0;
                for (int k = col; k < col + cell->colSpan; ++k) w += g.columnWidth(k);
                for (int k = r; k < r + cell->rowSpan; ++k) h += g.rowHeight(k);
                const ui::CellLayout l = g.cellLayout(col, r);
                // A wrapped text needs the height of all its lines, any other text the height of
                // one line.
                const float need = l.wordWrap ? m.wrappedHeight(cell->text, l.font, w) : m.lineHeight(l.font);
                EXPECT_LE(need, h) << col << "/" << r << " " << cell->text << " at " << l.font.size;
                EXPECT_GE(l.font.size, 6);
                ++checked;
            }
        // Guards against a grid that passes only because it checked few cells.
        EXPECT_GT(checked, 40);
        EXPECT_FLOAT_EQ(g.cellLayout(c.col, c.row).font.size, 16) << g.cellText(c.col, c.row);
    }
    // The sprint range's name wraps into two lines in the two-rider table.
    ranges(&r1, &r2, 1100, 650);
    EXPECT_EQ(grid().cellText(4, 7), "Neuromuscular power/Sprint");
    const ui::CellLayout l = grid().cellLayout(4, 7);
    EXPECT_TRUE(l.wordWrap);
    // Wrapping is proven by the wrapped height exceeding a single line at the same font.
    EXPECT_GT(m.wrappedHeight("Neuromuscular power/Sprint", l.font, grid().columnWidth(4) - 2 * grid().textInset),
              m.lineHeight(l.font));
}

TEST_F(BPMPage, HoverLook) {
    ranges(&r1, nullptr);
    auto* b = form->btBPMDIY[0];
    const std::string plain = b->styleLookup();
    b->onMouseEnter(b);
    // Entering twice must still add the suffix only once, and leaving removes it.
    b->onMouseEnter(b);
    EXPECT_EQ(b->styleLookup(), plain + "_Hover");
    b->onMouseLeave(b);
    EXPECT_EQ(b->styleLookup(), plain);
    ui::Label other("x");
    // A label passed as sender gets no hover style.
    form->btBPMProfile1MouseEnter(&other);  // not a corner button: ignored
    EXPECT_EQ(other.styleLookup(), "");
}

}  // namespace
