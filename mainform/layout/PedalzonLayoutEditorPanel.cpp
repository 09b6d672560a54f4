// The editor's tool buttons, its playlist rows and the simple editor's button grid.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "mainform/editor/Modes.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"

using namespace mainform::layout;

namespace {

// Places the editor's playlist and tool buttons, and the simple editor's grid of preset buttons.
// arrangeEditorButtons first sets which playlist controls are visible, then places the upload,
// session and auto-music buttons according to the editor mode, and finally calls
// arrangeSimpleEditorPanel. That function sizes the simple panel against rEditor, the music panel
// and the playlists, then places each row of buttons from a column width g and a row height b
// taken from the panel size. It has a compact variant for when myResizeEditor has set
// editorLowHeight.
constexpr float kGap = 3;

float rightOf(const ui::Control* c) { return c->x + c->width; }
float bottomOf(const ui::Control* c) { return c->y + c->height; }

int rowsOf(const TPedalzonF& form, const char* grid) {
    const auto* g = find<ui::Grid>(form, grid);
    return g ? g->rowCount() : 0;
}

bool playlistsHaveEntries(const TPedalzonF& form) {
    return rowsOf(form, "sgPlayList") > 1 || rowsOf(form, "sgPlayList2") > 1;
}

void placeBefore(ui::Control* c, const ui::Control* next) {
    if (c && next) c->setPosition(next->x - c->width - kGap, c->y);
}

// One row of the simple panel's grid: from `x`, gap 3, each `width` x `height`.
void placeRow(const std::vector<ui::Control*>& row, float x, float y, float width, float height) {
    for (ui::Control* c : row) {
        // A null entry takes no slot, so the controls after it each move one column left.
        if (!c) continue;
        c->setBounds(x, y, width, height);
        x += width + kGap;
    }
}

}  // namespace

void TPedalzonF::showEditorPlaylistControls() {
    // Shown in pro mode (editorMode 1) or whenever either playlist has more than one row;
    // showLegEditDetails receives the same flag.
    const bool show = workoutLibrary.editorMode == 1 || playlistsHaveEntries(*this);
    for (const char* name : {"sgPlayList", "btEditorPlaylist1Delete", "btEditorPlaylist1Clear", "btLegFillToPlaylist",
                             "btLegToNextEnd", "btLegDownToNextEnd"})
        if (ui::Control* c = findChild(name)) c->visible = show;
    workoutLibrary.showLegEditDetails(show);
}

void TPedalzonF::arrangeEditorButtons() {
    showEditorPlaylistControls();
    ui::Control* upload = findChild("btEditorUpload");
    ui::Control* session = findChild("btEditorGroupSession");
    ui::Control* open = findChild("btEditorOpen");
    if (!upload || !session || !open) return;
    // With a non-zero mode, session and upload become 40 by 30 buttons placed 15 above the
    // pro-mode button, with upload 5 short of the tab's right edge.
    if (workoutLibrary.editorMode > 0) {
        const ui::Control* proMode = findChild("btEditorProMode");
        const float y = proMode ? proMode->y - 15 : session->y;
        session->setBounds(upload->x - 40 - 5, y, 40, 30);
        upload->setBounds(TabControl->width - 40 - 5, y, 40, 30);
        ui::Control* autoMusic = findChild("btEditorAutoMusic");
        ui::Control* pause = findChild("btEditorPlaylist1AddPause");
        // Auto-music, 40 wide, takes add-pause's y and height, and the pair stand left of the
        // first playlist's delete button.
        if (autoMusic && pause) {
            autoMusic->setBounds(autoMusic->x, pause->y, 40, pause->height);
            placeBefore(autoMusic, findChild("btEditorPlaylist1Delete"));
            placeBefore(pause, autoMusic);
        }
    } else {
        ui::Control* autoMusic2 = findChild("btEditorAutoMusic2");
        // In mode 0 the three buttons take Open's y and size, and auto-music and session line up
        // leftwards from upload.
        for (ui::Control* c : {upload, autoMusic2, session})
            if (c) c->setBounds(c->x, open->y, open->width, open->height);
        upload->setPosition(open->x, open->y);
        placeBefore(autoMusic2, upload);
        placeBefore(session, autoMusic2 ? autoMusic2 : upload);
    }
    arrangeSimpleEditorPanel();
}

void TPedalzonF::arrangeEditorPlaylist2() {
    const bool pro = workoutLibrary.editorMode == 1;
    auto c = [this](const char* name) { return findChild(name); };
    ui::Control* list2 = c("sgPlayList2");
    ui::Control* start = c("teEditorPlaylist2Start");
    ui::Control* duration = c("teEditorPlaylist2Duration");
    ui::Control* down = c("btEditorPlaylist2DownToNextEnd");
    ui::Control* toNext = c("btEditorPlaylist2ToNextEnd");
    ui::Control* pause = c("btEditorPlaylist2AddPause");
    ui::Control* del = c("btEditorPlaylist2Delete");
    ui::Control* clear = c("btEditorPlaylist2Clear");
    ui::Control* adjust = c("btEditorPlaylist2AdjustStart");
    const ui::Control* simple = c("pEditorSimple");
    if (!list2 || !start || !duration || !down || !toNext || !pause || !del || !clear || !adjust) return;
    // The time fields show in pro mode or when the duration field is enabled. The next-end buttons
    // show only in pro mode, and delete and clear only while the simple panel is hidden.
    const bool times = pro || duration->enabled;
    start->visible = times;
    duration->visible = times;
    down->visible = pro;
    toNext->visible = pro;
    const bool simpleShown = simple && simple->visible;
    del->visible = !simpleShown;
    clear->visible = !simpleShown;
    // Two rows start at list2's x: start, duration, down and to-next in one, and pause, delete,
    // clear and adjust in the other. Hidden controls still hold their place in the chain.
    start->setPosition(list2->x, start->y);
    duration->setPosition(rightOf(start) + kGap, duration->y);
    pause->setPosition(list2->x, pause->y);
    del->setPosition(rightOf(pause) + kGap, del->y);
    clear->setPosition(rightOf(del) + kGap, clear->y);
    adjust->setPosition(rightOf(clear) + kGap, adjust->y);
    down->setPosition(rightOf(duration) + kGap, down->y);
    toNext->setPosition(rightOf(down) + kGap, toNext->y);
}

void TPedalzonF::arrangeSimpleEditorPanel() {
    auto c = [this](const std::string& name) { return findChild(name); };
    ui::Control* panel = c("pEditorSimple");
    ui::Control* rEditor = c("rEditor");
    ui::Control* list = c("sgPlayList");
    ui::Control* list2 = c("sgPlayList2");
    ui::Control* music = c("pEditorMusic");
    if (!panel || !rEditor || !list || !list2 || !music) return;

    float width = panel->width;
    // When a playlist has rows the panel takes list2's width. Otherwise, if under 400 remains
    // beside three playlist widths, it takes the larger of one playlist width and rEditor's width
    // minus one playlist and 400. Example: rEditor 1000 and list 250 leave 250, so max(250, 350) =
    // 350.
    if (playlistsHaveEntries(*this))
        width = list2->width;
    else if (rEditor->width - 3 * list->width < 400)
        width = std::max(list->width, rEditor->width - list->width - 400);
    panel->setBounds(rEditor->width - width, panel->y, width, panel->height);

    ui::Control* foldBox = c("rEditorFoldSimple");
    // With rows in the second playlist, the panel covers that grid with a 1-unit margin, and the
    // fold box shows only in mode 0, its arrow set by the panel's visibility.
    if (rowsOf(*this, "sgPlayList2") > 1) {
        panel->setBounds(panel->x, list2->y - 1, panel->width, list2->height + 2);
        if (foldBox) {
            foldBox->setPosition(TabControl->width - foldBox->width - 5, music->y - 10);
            foldBox->visible = workoutLibrary.editorMode == 0;
            if (auto* image = find<ui::Image>(*this, "iEditorFoldSimple")) {
                image->bitmapName = panel->visible ? "BrowserForwardA" : "BrowserBackwardA";
                image->bitmap = getBitmap(image->bitmapName);
                image->repaint();
            }
        }
    } else {
        panel->setBounds(panel->x, music->y, panel->width, music->height);
        if (foldBox) foldBox->visible = false;
    }
    // The panel stands in front of the playlist grids it replaces.
    if (panel->visible) panel->bringToFront();

    const float W = panel->width;
    const float H = panel->height;
    const bool low = editorLowHeight;
    // Seven level buttons or eight columns, with 3-unit gaps and 9 units of margin: W 330 gives g
    // = 37.5, and column k starts at 3 + k * (g + 3).
    const float levelWidth = (W - 27) / 7;
    const float g = (W - 30) / 8;
    // Example: H 600, not low, gives b = (600 - 207) / 7 ≈ 56.1.
    const float b = low ? (H + 2 - 88) / 7 : (H - 69 - 28 - 110) / 7;
    auto row = [&](std::initializer_list<const char*> names) {
        std::vector<ui::Control*> out;
        for (const char* n : names) out.push_back(c(n));
        return out;
    };
    auto shown = [](ui::Control* ctl, bool value) {
        if (ctl) ctl->visible = value;
    };

    ui::Control* levelLabel = c("lSELevel");
    if (levelLabel) {
        levelLabel->setBounds(3, 3, W - 6, levelLabel->height);
        levelLabel->visible = !low;
    }
    const float levelY = low || !levelLabel ? 3 : bottomOf(levelLabel) + kGap;
    const auto levels = row({"btSEXS", "btSES", "btSEM", "btSEL", "btSEXL", "btSEXXL", "btSEXXXL"});
    placeRow(levels, 3, levelY, levelWidth, b);
    const float levelBottom = levelY + b;

    // Each labelled row: the label, then its buttons 3 (watt: 6) below or, when low, on its y.
    ui::Control* wattLabel = c("lSEFTPWatt");
    ui::Control* rpmLabel = c("lSERPM");
    ui::Control* bpmLabel = c("lSEBPM");
    ui::Control* minLabel = c("lSEMin");
    // All four row labels are needed; without one, layout stops after the level row.
    if (!wattLabel || !rpmLabel || !bpmLabel || !minLabel) return;
    const float labelHeight = low ? b : 30;
    // The labels take the first column; their fields stand in the second.
    for (ui::Control* l : {wattLabel, rpmLabel, bpmLabel}) l->setSize(g, labelHeight);

    wattLabel->setPosition(3, levelBottom + 12);
    const float wattY = low ? wattLabel->y : bottomOf(wattLabel) + 6;
    const auto watts = row({"btSEWatt55", "btSEWatt60", "btSEWatt65", "btSEWatt70", "btSEWatt75", "btSEWatt80",
                            "btSEWatt85", "btSEWatt90"});
    placeRow(watts, 3, wattY, g, b);
    // When low, the watt buttons share the label's row: the six middle ones move two columns right
    // and the outer two hide, so columns 0 and 1 are free for the label and the edit field.
    if (low) placeRow(std::vector<ui::Control*>(watts.begin() + 1, watts.end() - 1), 3 + 2 * (g + kGap), wattY, g, b);
    shown(watts.front(), !low);
    shown(watts.back(), !low);

    const auto steps = row({"btSEWattMinus25", "btSEWattMinus10", "btSEWattMinus5", "btSEWattMinus1",
                            "btSEWattPlus1", "btSEWattPlus5", "btSEWattPlus10", "btSEWattPlus25"});
    const float stepY = wattY + b + kGap;
    placeRow(steps, 3, stepY, g, b);
    shown(steps.front(), !low);

    // A row of six buttons and two steps; when low the outer two go and the rest move right.
    auto sixAndSteps = [&](ui::Control* label, std::initializer_list<const char*> names) {
        // Indices 0-5 are presets and 6-7 are steps. When low, presets 1-4 move to columns 2-5 and
        // presets 0 and 5 hide.
        const auto r = row(names);
        const float y = low ? label->y : bottomOf(label) + kGap;
        placeRow(r, 3, y, g, b);
        if (low) {
            placeRow(std::vector<ui::Control*>(r.begin() + 1, r.begin() + 5), 3 + 2 * (g + kGap), y, g, b);
            placeRow(std::vector<ui::Control*>(r.begin() + 6, r.end()), 3 + 6 * (g + kGap), y, g, b);
        }
        shown(r[0], !low);
        shown(r[5], !low);
        return r;
    };
    rpmLabel->setPosition(3, stepY + b + 10);
    const auto rpms = sixAndSteps(rpmLabel, {"btSERPM60", "btSERPM70", "btSERPM80", "btSERPM90", "btSERPM100",
                                             "btSERPM110", "btSERPMMinus5", "btSERPMPlus5"});
    // Each label stands 10 below the previous row; preset 1 is used because it shows in both
    // variants.
    bpmLabel->setPosition(3, rpms[1]->y + b + 10);
    const auto bpms = sixAndSteps(bpmLabel, {"btSEBPM50", "btSEBPM60", "btSEBPM70", "btSEBPM80", "btSEBPM90",
                                             "btSEBPM100", "btSEBPMMinus5", "btSEBPMPlus5"});
    minLabel->setPosition(3, bpms[1]->y + b + 10);
    // The duration field moves to the minutes label's row only outside pro mode and only while it
    // is a child of this panel.
    if (ui::Control* duration = c("teLegDuration");
        duration && workoutLibrary.editorMode != 1 && duration->parent() == panel)
        duration->setPosition(duration->x, minLabel->y);
    ui::Control* meterField = c("eSETargetMeter");
    ui::Control* meterLabel = c("lSETargetMeter");
    if (meterField && bpms[7]) meterField->setBounds(bpms[7]->x, minLabel->y, bpms[7]->width, meterField->height);
    if (meterLabel && meterField) meterLabel->setPosition(meterField->x - meterLabel->width - 5, minLabel->y);
    const auto minutes = row({"btSEMinMinus300", "btSEMinMinus60", "btSEMinMinus10", "btSEMinMinus1", "btSEMinPlus1",
                              "btSEMinPlus10", "btSEMinPlus60", "btSEMinPlus300"});
    const float minuteY = bottomOf(minLabel) + kGap;
    placeRow(minutes, 3, minuteY, g, b);
    // Each action button is two columns wide (2g + 3), so the four fill all eight columns.
    placeRow(row({"btSEAdd", "btSEDelete", "btSEUp", "btSEDown"}), 3, minuteY + b + kGap, 2 * g + kGap, b);

    ui::Control* wattEdit = c("eSEFTPWatt");
    ui::Control* rpmEdit = c("eSERPM");
    ui::Control* bpmEdit = c("eSEBPM");
    ui::Control* ftp2Watt = c("btSEFTP2Watt");
    ui::Control* ergSim = c("btEditorERGSIM");
    if (!wattEdit || !rpmEdit || !bpmEdit) return;
    // Edit fields go into column 1: on their buttons' rows when low, otherwise on their labels'
    // rows at height 30, with the watt field 3 higher.
    if (low) {
        const float x = steps[1]->x;
        wattEdit->setBounds(x, watts[1]->y, g, watts[1]->height);
        rpmEdit->setBounds(x, rpms[6]->y, g, rpms[6]->height);
        bpmEdit->setBounds(x, bpms[6]->y, g, bpms[6]->height);
    } else {
        const float x = watts[1]->x;
        wattEdit->setBounds(x, wattLabel->y - 3, g, 30);
        rpmEdit->setBounds(x, rpmLabel->y, g, 30);
        bpmEdit->setBounds(x, bpmLabel->y, g, 30);
    }
    if (ftp2Watt) {
        ftp2Watt->setBounds(watts[6]->x, wattLabel->y - 3, watts[6]->width + kGap + watts[7]->width, 30);
        if (low) ftp2Watt->visible = false;
    }
    if (ergSim) {
        if (!low) ergSim->setSize(ergSim->width, 30);
        // Starts in column 2 if that is clear of the watt field, else in column 3. Its width keeps
        // 155:40 to its height, so a height of 30 gives 116.25.
        const float x = watts[2]->x > rightOf(wattEdit) ? watts[2]->x : watts[3]->x;
        ergSim->setBounds(x, ftp2Watt ? ftp2Watt->y : ergSim->y, ergSim->height / 40 * 155, ergSim->height);
        if (low) ergSim->visible = false;
    }
    const auto* bpmMin = find<ui::ComboBox>(*this, "cbLegBPMMin");
    const auto* bpmMax = find<ui::ComboBox>(*this, "cbLegBPMmax");
    // The BPM field shows only when both BPM boxes exist and select the same index.
    bpmEdit->visible = bpmMin && bpmMax && bpmMin->itemIndex() == bpmMax->itemIndex();

    const float font = xwidth < 1200 ? 12 : 14;
    // The font is 12 below xwidth 1200 and 14 otherwise; watts[1] serves as the sample, so fonts
    // are reset only when it differs.
    if (fontSize(watts[1]) != font) {
        for (const auto& r : {levels, watts, steps, rpms, bpms, minutes, row({"btSEAdd", "btSEDelete", "btSEUp",
                                                                              "btSEDown", "btSEFTP2Watt"})})
            for (ui::Control* ctl : r) setFontSize(ctl, font);
        for (ui::Control* ctl : {wattEdit, rpmEdit, bpmEdit}) setFontSize(ctl, font);
    }
    // The unit switch's caption ("%FTP->Watt") fits its two-column button.
    workouteditor::fitCaptionFont(ftp2Watt, font);
}
