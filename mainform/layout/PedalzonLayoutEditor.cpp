// The workout editor page: its panels, rows of fields and buttons, the leg grid and the
// leg and playlist tools, with the compact captions of a narrow window.

#include <cmath>
#include <initializer_list>
#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"

using namespace mainform::layout;

namespace {

// Lays out the workout editor tab whenever it is shown. It places the exercise panel and editor
// frame, sizes the file, music and sequence panels from the tab height, stands the two playlists
// at the right edge and fits the leg grid between them and the music panel. The rows of fields and
// buttons above the grid are chained left to right with small helpers, with arrangeEditorButtons
// and the pro-mode layout called in between. When a row runs into a neighbour, the author or
// leg-position field is narrowed and the affected rows are laid out again, and the playlist
// buttons get compact captions and fonts.
constexpr float kGap = 3;

float rightOf(const ui::Control* c) { return c->x + c->width; }

// Places each control after the one before it (its x only).
void chainAfter(std::initializer_list<ui::Control*> row, float gap = kGap) {
    // Null entries are skipped without breaking the chain: the next control follows the last
    // non-null one, and the first keeps its x. Example: x 10 and width 50 put the next control at
    // 63.
    const ui::Control* prev = nullptr;
    for (ui::Control* c : row) {
        if (!c) continue;
        if (prev) c->setPosition(rightOf(prev) + gap, c->y);
        prev = c;
    }
}

// Puts c's right edge gap units left of next's x; does nothing if either is null.
void placeBefore(ui::Control* c, const ui::Control* next, float gap = kGap) {
    if (c && next) c->setPosition(next->x - c->width - gap, c->y);
}

// Styled settings of `from` (font size, styled flags) and its width go to `to`.
void copyCompactLook(const ui::Control* from, ui::Control* to) {
    auto* source = dynamic_cast<const ui::TextControl*>(from);
    auto* target = dynamic_cast<ui::TextControl*>(to);
    if (!source || !target) return;
    target->styledSettings = source->styledSettings;
    target->textSettings.font.size = source->textSettings.font.size;
    target->setSize(source->width, target->height);
    target->repaint();
}

}  // namespace

void TPedalzonF::myResizeEditor() {
    ui::Control* tab = findChild("tiEditor");
    // Nothing is laid out when the tab is missing or hidden, or when any of the eleven controls
    // below is missing.
    if (!tab || !tab->visible) return;
    auto c = [this](const char* name) { return findChild(name); };
    ui::Control* rEditor = c("rEditor");
    ui::Control* files = c("sgPlayFiles");
    ui::Control* music = c("pEditorMusic");
    ui::Control* sequence = c("pEditorSequence");
    ui::Control* list = c("sgPlayList");
    ui::Control* legGrid = c("sgExercise");
    ui::Control* legPosition = c("eLegPosition");
    ui::Control* legComment = c("eLegComment");
    ui::Control* author = c("eEditorAuthor");
    ui::Control* comment = c("eEditorComment");
    ui::Control* bpmMax = c("cbLegBPMmax");
    if (!rEditor || !files || !music || !sequence || !list || !legGrid || !legPosition || !legComment || !author ||
        !comment || !bpmMax)
        return;

    if (needResizePlayer) media.myResizePlayer();
    mlog::info("MyResize.TiEditor");

    rEditor->setBounds(0, 0, TabControl->width, rEditor->height);
    // Outside fullscreen the exercise panel moves into this tab at its top-left, and the editor
    // frame starts below it.
    if (!inFullscreenMode) {
        pExercise->setParent(tab);
        pExercise->setPosition(0, 0);
        pExerciseParent = "EDITOR";
        mlog::info("pExercise.parent=tiEditor (" + num(pExercise->x) + ")");
        rEditor->setPosition(0, pExercise->visible ? pExercise->y + pExercise->height : 0);
    }
    rEditor->setSize(rEditor->width, getTabHeight() - rEditor->y);
    legPosition->setSize(113, legPosition->height);
    legComment->setSize(129, legComment->height);
    author->setSize(177, author->height);

    setPlayFilesPosY();
    files->setSize(files->width, rEditor->height - files->y - 3);
    mlog::info("myResizeEditor " + num(files->height));
    // A low editor (file grid under 400) moves the sequence panel up by 30 and makes it 30 taller,
    // hides the leg comment label and gives the simple panel its compact rows.
    editorLowHeight = files->height < 400;

    music->setBounds(0, 71, files->width, files->height - 27);
    if (editorLowHeight)
        sequence->setBounds(music->x, music->y - 30, music->width, music->height + 30);
    else
        sequence->setBounds(music->x, music->y, music->width, music->height);

    // There are two columns of mode buttons: a music width of 411 gives buttons 200 wide, the pro
    // buttons at x 208 and the others at x 3, 5 apart. The file grid is then cut to end 6 above
    // them.
    const float modeWidth = (music->width - 11) / 2;
    for (const char* name : {"btEditorProMode", "btEditorProMode2", "btEditorSequenceMode", "btEditorMusicMode"}) {
        ui::Control* b = c(name);
        if (!b) continue;
        const bool pro = name == std::string("btEditorProMode") || name == std::string("btEditorProMode2");
        b->setBounds(pro ? music->width - modeWidth - 3 : 3, music->height - b->height - 5, modeWidth, b->height);
    }
    const ui::Control* musicMode = c("btEditorMusicMode");
    files->setBounds(0, 0, files->width, music->height - (musicMode ? musicMode->height : 0) - 6);

    // Leaves room for two playlists of this width at the tab's right edge; both grids start 67
    // below the music panel's top.
    list->setPosition(TabControl->width - 2 * list->width, list->y);
    for (ui::Control* grid : {list, c("sgPlayList2")}) {
        if (grid) grid->setBounds(grid->x, music->y + 67, grid->width, music->height - 67);
    }
    // The second playlist stands right of the first, up to the page's edge.
    if (ui::Control* list2 = c("sgPlayList2")) list2->setPosition(rightOf(list), list2->y);

    ui::Control* legLabel = c("lEditorLegComment");
    // When low, the leg grid takes the sequence panel's extent, otherwise the playlists'. In both
    // cases it stands 5 right of the music panel.
    if (editorLowHeight) {
        legGrid->setBounds(legGrid->x, sequence->y, legGrid->width, sequence->height);
        if (legLabel) legLabel->visible = false;
    } else {
        legGrid->setBounds(legGrid->x, list->y, legGrid->width, list->height);
        const ui::Control* fill = c("btLegFillToPlaylist");
        if (legLabel) legLabel->visible = fill && !fill->visible;
    }
    legGrid->setPosition(music->x + music->width + 5, legGrid->y);

    // Rows of fields and buttons above the leg grid.
    auto placeHeaderRow = [&] {
        ui::Control* label = c("lEditorAuthor");
        if (label) label->setPosition(legGrid->x, label->y);
        chainAfter({label, author, c("cbEditorMaxRatio")});
        ui::Control* legSequence = c("cbLegSequence");
        ui::Control* maxRatio = c("cbEditorMaxRatio");
        if (legSequence && maxRatio) legSequence->setPosition(rightOf(maxRatio) + 8, legSequence->y);
        ui::Control* loops = c("cbEditorSeqLoops");
        // Loops stand after room for the sequence name, which is author width - 16 wide, so the
        // author width counts twice in this row's length.
        if (loops && legSequence)
            loops->setPosition(rightOf(legSequence) + kGap + (author->width - 16) + kGap, loops->y);
        // The sequence's name fills the gap between its number and its loops.
        if (ui::Control* seqName = c("eEditorSeqName"); seqName && legSequence)
            seqName->setBounds(rightOf(legSequence) + kGap, legSequence->y, author->width - 16, seqName->height);
        chainAfter({loops, c("btEditorSeqNew")});
        ui::Control* seqNew = c("btEditorSeqNew");
        ui::Control* seqDelete = c("btEditorSeqDelete");
        ui::Control* unloop = c("btEditorSeqUnloop");
        if (seqNew && seqDelete && unloop) {
            seqDelete->setPosition(rightOf(seqNew) + kGap, seqDelete->y);
            unloop->setPosition(rightOf(seqNew) + kGap + seqDelete->width + kGap, unloop->y);
        }
        chainAfter({unloop, c("btLegClear"), c("btEditorSeqGPX")});
        ui::Control* seqComment = c("eEditorSeqComment");
        ui::Control* gpx = c("btEditorSeqGPX");
        // The sequence comment spans from the sequence number to the GPX button's right edge.
        if (seqComment && legSequence && gpx)
            seqComment->setBounds(legSequence->x, seqComment->y, rightOf(gpx) - legSequence->x, seqComment->height);
    };
    ui::Control* saveAs = c("btEditorSaveAs");
    ui::Control* save = c("btEditorSave");
    ui::Control* open = c("btEditorOpen");
    // Open, Save and Save As are right-aligned 5 short of the tab's edge, with 5-unit gaps.
    if (saveAs) saveAs->setPosition(TabControl->width - saveAs->width - 5, saveAs->y);
    if (save && saveAs) save->setPosition(saveAs->x - save->width - 5, save->y);
    if (open && save) open->setPosition(save->x - open->width - 5, open->y);
    placeHeaderRow();

    ui::Control* duration = c("teLegDuration");
    ui::Control* legNew = c("btLegNew");
    ui::Control* legLevel = c("cbLegLevel");
    if (legLevel) legLevel->setPosition(legGrid->x, legLevel->y);
    chainAfter({legLevel, c("cbLegRatio"), c("cbLegRPM"), c("cbLegBPMMin"), bpmMax});
    // Leaves a gap of the duration field's width between the BPM-max box and the new-leg button.
    if (legNew) legNew->setPosition(rightOf(bpmMax) + (duration ? duration->width : 0) + kGap + kGap, legNew->y);
    chainAfter({legNew, c("btLegDelete"), c("btLegMerge")});

    legPosition->setPosition(legGrid->x, legPosition->y);
    auto placeLegComment = [&] {
        // With the position field shown, the comment follows it on its row; otherwise it goes 2
        // below the editor comment field.
        if (legPosition->visible)
            legComment->setPosition(rightOf(legPosition) + kGap, legPosition->y);
        else
            legComment->setPosition(comment->x, comment->y + comment->height + 2);
    };
    placeLegComment();

    // arrangeEditorButtons sets the leg detail controls' visibility, so the leg comment is placed
    // again after it.
    arrangeEditorButtons();
    workoutLibrary.layoutEditorProMode();
    placeLegComment();

    const float oldGridWidth = legGrid->width;
    ui::Control* simple = c("pEditorSimple");
    float gridWidth = list->x - legGrid->x;
    // The grid ends at the first playlist, or at the simple panel when that is shown and the
    // playlist is hidden. Its columns are resized only when the width changes by more than 5.
    if (simple && simple->visible && !list->visible) gridWidth = rEditor->width - simple->width - legGrid->x;
    legGrid->setSize(gridWidth, legGrid->height);
    if (std::fabs(gridWidth - oldGridWidth) > 5) workoutEditor.sizeLegGridColumns(true);

    auto fitLegComment = [&](float shrink) {
        // Ends shrink units before bpmMax's right edge, because the two gaps cancel.
        if (legPosition->visible)
            legComment->setSize(rightOf(bpmMax) + kGap - legComment->x - kGap - shrink, legComment->height);
        else
            legComment->setSize(comment->width, legComment->height);
    };
    ui::Control* gpx = c("btEditorSeqGPX");
    // When the header row runs into Open, the author field shrinks by half of (overlap + 6). The
    // author width counts twice in the row, so an overlap of 20 narrows it by 13, pulls GPX back
    // by 26 and leaves it 6 clear of Open.
    if (gpx && open && rightOf(gpx) > open->x) {
        const float overlap = rightOf(gpx) - open->x;
        author->setSize(author->width - (overlap + 6) / 2, author->height);
        placeHeaderRow();
        arrangeEditorButtons();
        workoutLibrary.layoutEditorProMode();
        fitLegComment(0);
        // The first add-pause button becomes 22 wide at font 12, and the other two compact buttons
        // copy its look and width.
        ui::Control* pause1 = c("btEditorPlaylist1AddPause");
        if (auto* t = dynamic_cast<ui::TextControl*>(pause1)) {
            t->setText(translation::get(1099, "+P"));
            t->setSize(22, t->height);
            setFontSize(t, 12);
        }
        if (auto* t = dynamic_cast<ui::TextControl*>(c("btEditorPlaylist2AddPause"))) {
            t->setText(translation::get(1099, "+P"));
            copyCompactLook(pause1, t);
        }
        if (auto* t = dynamic_cast<ui::TextControl*>(c("btEditorPlaylist2AdjustStart"))) {
            t->setText(translation::get(1101, "*S"));
            copyCompactLook(pause1, t);
        }
        for (const char* name : {"teLegDuration", "teEditorPlaylist1Start", "teEditorPlaylist1Duration",
                                 "teEditorPlaylist2Start", "teEditorPlaylist2Duration"})
            setFontSize(c(name), 14);
        for (const char* name : {"btPlayer_DisplayAudioInfo", "btPlayer_DisplayVideoInfo", "btPlayer_DisplayLyrics"})
            setFontSize(c(name), 10);
    } else {
        fitLegComment(0);
    }

    ui::Control* downToNext = c("btLegDownToNextEnd");
    ui::Control* toNext = c("btLegToNextEnd");
    ui::Control* fill = c("btLegFillToPlaylist");
    ui::Control* merge = c("btLegMerge");
    // The leg tool buttons chain from 4 right of the BPM-max box.
    if (downToNext) downToNext->setPosition(rightOf(bpmMax) + 4, downToNext->y);
    chainAfter({downToNext, toNext, fill, merge});

    ui::Control* clear1 = c("btEditorPlaylist1Clear");
    ui::Control* delete1 = c("btEditorPlaylist1Delete");
    // The first playlist's buttons are right-aligned 10 short of its right edge; auto-music and
    // add-pause join them only in pro mode (editorMode 1).
    if (clear1) clear1->setPosition(rightOf(list) - clear1->width - 10, clear1->y);
    placeBefore(delete1, clear1);
    if (workoutLibrary.editorMode == 1) {
        placeBefore(c("btEditorAutoMusic"), delete1);
        placeBefore(c("btEditorPlaylist1AddPause"), c("btEditorAutoMusic"));
    }

    ui::Control* start1 = c("teEditorPlaylist1Start");
    ui::Control* duration1 = c("teEditorPlaylist1Duration");
    auto placePlaylist1Times = [&] {
        if (duration1) duration1->setPosition(rightOf(list) - duration1->width - 10, duration1->y);
        placeBefore(start1, duration1);
    };
    placePlaylist1Times();
    // The leg buttons on the time fields' row keep them clear.
    const auto passesTimes = [&] {
        for (const ui::Control* b : {merge, c("btLegDelete"), c("btLegNew")})
            if (b && start1 && b->y == start1->y && rightOf(b) > start1->x) return true;
        return false;
    };
    if (start1 && duration1 && passesTimes()) {
        start1->setSize(75, start1->height);
        duration1->setSize(75, duration1->height);
        placePlaylist1Times();
    }

    arrangeEditorPlaylist2();

    // If the fill button still reaches the start field, the position field narrows by half of
    // (overlap + 6). The leg comment moves back with it and ends that much earlier, and the tool
    // buttons chain again from 9 right of BPM max.
    if (fill && start1 && rightOf(fill) > start1->x) {
        const float shrink = (rightOf(fill) - start1->x + 6) / 2;
        legPosition->setSize(legPosition->width - shrink, legPosition->height);
        placeLegComment();
        fitLegComment(shrink);
        if (downToNext) downToNext->setPosition(rightOf(bpmMax) + 9, downToNext->y);
        chainAfter({downToNext, toNext, fill});
    }
    mlog::info("MyResize.TiEditor finished");
}
