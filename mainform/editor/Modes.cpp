// The editor's Simple-Mode and Pro-Mode: the mode switch, the places of the header fields
// and of the sequence panel per mode, the leg detail fields and the cloud upload entry.

#include <algorithm>
#include <filesystem>
#include <vector>
#include <initializer_list>
#include <string>

#include "core/FileLists.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/editor/Modes.h"
#include "mainform/editor/WorkoutEditor.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "ui/TextMetrics.h"

namespace {

// Spacing in pixels between neighbouring controls in every layout below; it is also added as
// padding to measured text widths.
constexpr float kGap = 3;

// Right edge of a control in its parent's coordinates, used to chain controls left to right.
float rightOf(const ui::Control* c) { return c->x + c->width; }

// Tolerates null so that a control that `findChild` did not find is simply skipped.
void show(ui::Control* c, bool on) {
    if (c) c->visible = on;
}

// Looks up a form child by name and casts it to T; the result is null when the name is absent or
// the control has another type, so every caller checks it before use.
template <class T = ui::Control>
T* get(const WorkoutEditor& ed, const char* name) {
    return dynamic_cast<T*>(ed.form.findChild(name));
}

}  // namespace

namespace workouteditor {

// Switches the editor between Simple-Mode (editorMode 0) and Pro-Mode (1), then relayouts. The
// same function serves as click handler and, with a null sender, as a refresh of the stored mode.
void btEditorProModeClick(WorkoutEditor& ed, ui::Control* sender) {
    TPedalzonF& form = ed.form;
    const auto find = [&ed](const char* name) { return get(ed, name); };
    int& mode = form.workoutLibrary.editorMode;
    ui::Control* proButton = find("btEditorProMode");
    ui::Control* proButton2 = find("btEditorProMode2");
    const bool fromButton = sender && (sender == proButton || sender == proButton2);
    // A click on either mode button toggles: mode 1 gives simple, mode 0 gives pro. With no
    // sender, mode 0 or below stays simple and mode 1 stays pro. Any other sender makes `simple`
    // false, so the mode becomes pro.
    const bool simple = (fromButton && mode == 1) || (!sender && mode <= 0);
    // The caption names the mode the button switches to, not the current one: while simple, the
    // buttons read "Pro-Mode".
    const std::string caption = simple ? translation::get(1332, "Pro-Mode") : translation::get(1333, "Simple-Mode");
    const std::string hint =
        simple ? translation::get(7264,
                                  "Switch to the Pro-Edit-Mode, you have more possibilties to edit the exercise but "
                                  "it´s also more complex; it´s easier to prepare the exercise in Simple-Mode as long "
                                  "as possible and switch in the Pro-Mode to do some detail stuff")
               : translation::get(7265,
                                  "Switch to the Simple-Edit-Mode, you have less possibilties but it´s much easier, you "
                                  "can switch back if necessary");
    // Both mode buttons get the same caption and hint; either may be missing.
    for (ui::Control* b : {proButton, proButton2}) {
        if (auto* t = dynamic_cast<ui::TextControl*>(b)) t->setText(caption);
        if (b) b->hint = hint;
    }
    // Stored before `layoutEditorProMode`, which reads `editorMode` to choose its branch.
    mode = simple ? 0 : 1;
    ui::Control* sequencePanel = find("pEditorSequence");
    // Only a button click into Pro-Mode swaps a visible sequence panel for the music panel; a
    // null-sender refresh leaves the panels as they are.
    if (!simple && fromButton && sequencePanel && sequencePanel->visible) {
        sequencePanel->visible = false;
        show(find("pEditorMusic"), true);
    }
    // The simple panel is shown or hidden only on a real event, so a refresh with no sender keeps
    // its current visibility.
    if (sender) {
        if (ui::Control* panel = find("pEditorSimple")) {
            panel->visible = simple;
            if (panel->visible) panel->bringToFront();
        }
    }
    form.arrangeEditorPlaylist2();
    layoutEditorProMode(ed);

    const bool pro = !simple;
    // Controls that exist only in Pro-Mode; the next list holds those that exist only in
    // Simple-Mode.
    for (const char* name :
         {"lEditorAuthor", "eEditorAuthor", "cbEditorMaxRatio", "btEditorPlaylist2AddPause", "btEditorPlaylist2Clear",
          "btEditorPlaylist2Delete", "btEditorPlaylist2AdjustStart", "eEditorSeqComment", "btEditorSeqNew",
          "btEditorSeqUnloop", "btEditorSeqGPX", "btEditorOpen", "btLegClear", "cbEditorSeqLoops", "cbLegSequence",
          "teEditorPlaylist1Start", "teEditorPlaylist1Duration", "btEditorPlaylist1AddPause", "btEditorAutoMusic",
          "lEditorStartImange", "eEditorStartImage", "btEditorStartImage"})
        show(find(name), pro);
    for (const char* name : {"btEditorUpload", "btEditorGroupSession", "btEditorAutoMusic2", "btEditorSequenceMode"})
        show(find(name), simple);
    const auto* list2 = get<ui::Grid>(ed, "sgPlayList2");
    // The fold control needs Simple-Mode and at least two rows in the second playlist grid; a
    // missing grid hides it.
    show(find("rEditorFoldSimple"), simple && list2 && list2->rowCount() > 1);
    refreshEditorButtonLayout(ed);
    form.showEditorPlaylistControls();
    // The shown playlist grid decides the leg grid's width (the tab's own layout follows a
    // call without the buttons).
    if (fromButton) form.myResizeEditor();
}

void refreshEditorButtonLayout(WorkoutEditor& ed) { ed.form.arrangeEditorButtons(); }

// Places the header fields, the leg duration field and the sequence panel's contents for the
// current mode and the low-height flag. It does nothing when any of the window, name, level, type,
// comment or sequence controls is missing. Name, level and type first get fixed base sizes, so
// repeated calls start from the same geometry.
void layoutEditorProMode(WorkoutEditor& ed) {
    TPedalzonF& form = ed.form;
    const auto find = [&ed](const char* name) { return get(ed, name); };
    const bool pro = form.workoutLibrary.editorMode == 1;
    const bool low = form.editorLowHeight;
    ui::Control* rEditor = find("rEditor");
    ui::Control* name = find("eEditorName");
    ui::Control* level = find("cbEditorLevel");
    ui::Control* type = find("cbEditorType");
    ui::Control* commentLabel = find("lEditorComment");
    ui::Control* comment = find("eEditorComment");
    ui::Control* duration = find("teLegDuration");
    ui::Control* seqDelete = find("btEditorSeqDelete");
    ui::Control* seqName = find("eEditorSeqName");
    ui::Control* sequence = find("pEditorSequence");
    ui::Control* simplePanel = find("pEditorSimple");
    if (!rEditor || !name || !level || !type || !comment || !sequence) return;

    name->setSize(220, name->height);
    level->setBounds(328, level->y, 107, level->height);
    type->setBounds(437, type->y, 115, type->height);

    if (pro) {
        // The header's second row: start image, level and type, the workout comment up to
        // the right edge of the maximum-ratio box above it.
        ui::Control* maxRatio = find("cbEditorMaxRatio");
        ui::Control* startImage = find("eEditorStartImage");
        ui::Control* startButton = find("btEditorStartImage");
        // The Pro-Mode second row takes its y from the start-image field and falls back to the
        // comment's own row.
        const float row = startImage ? startImage->y : comment->y;
        level->setPosition(level->x, row);
        type->setPosition(type->x, row);
        if (startImage && startButton) startButton->setPosition(rightOf(startImage) + kGap, row);
        if (commentLabel) {
            commentLabel->setPosition(378, 41);
            commentLabel->visible = false;
        }
        // Comment width example: type at 437 with width 115 ends at 552, so x = max(486, 555) =
        // 555. With the ratio box ending at 800, the width is 245; a negative width is clamped to
        // 0.
        const float right = maxRatio ? rightOf(maxRatio) : comment->x + comment->width;
        const float x = std::max(486.0f, rightOf(type) + kGap);
        comment->setBounds(x, row, std::max(0.0f, right - x), comment->height);
        if (duration) {
            // Pro-Mode moves the duration field into the editor window next to the maximum-BPM
            // box; Simple-Mode moves it into the simple panel, so each switch reparents it back.
            if (duration->parent() != rEditor) duration->setParent(rEditor);
            if (ui::Control* bpmMax = find("cbLegBPMmax"))
                duration->setBounds(rightOf(bpmMax) + kGap, bpmMax->y, 80, duration->height);
        }
        ui::Control* seqNew = find("btEditorSeqNew");
        ui::Control* legSequence = find("cbLegSequence");
        ui::Control* author = find("eEditorAuthor");
        if (seqDelete && seqNew) {
            // The sequence delete button and the sequence name field live in the editor window in
            // Pro-Mode and in the sequence panel in Simple-Mode; each branch reparents them.
            seqDelete->setParent(rEditor);
            seqDelete->setBounds(rightOf(seqNew) + kGap, seqNew->y, seqNew->width, 30);
        }
        if (seqName && legSequence && author) {
            seqName->setParent(rEditor);
            seqName->setBounds(rightOf(legSequence) + kGap, legSequence->y, author->width - 16, 30);
        }
        // Pro-Mode ends here: the simple header, the simple panel and the sequence panel layout
        // are not touched.
        return;
    }

    // Simple-Mode: the mode buttons and skip boxes unless the window is low.
    for (const char* n : {"btEditorMusicMode", "btEditorProMode2", "cbEditorSkipFirstLeg", "cbEditorSkipLastLeg"})
        show(find(n), !low);
    // Name, level, type, then the comment up to the tool buttons left of the open button.
    const float top = name->y;
    level->setPosition(level->x, top);
    type->setPosition(type->x, top);
    ui::Control* open = find("btEditorOpen");
    // The leg comment's label stands under the comment label: one width for both.
    const auto* legLabel = dynamic_cast<const ui::TextControl*>(find("lEditorLegComment"));
    float labelWidth = 0;
    if (commentLabel) {
        // Wide enough for the leg comment's caption with a gap before its field.
        const float legWidth =
            legLabel ? std::max(legLabel->width, ui::TextMetrics::current().textWidth(legLabel->text,
                                                                                      legLabel->effectiveFont()) +
                                                     2 * kGap)
                     : 0.0f;
        labelWidth = std::max(commentLabel->width, legWidth);
        commentLabel->visible = true;
        commentLabel->setBounds(rightOf(type) + kGap, top, labelWidth, commentLabel->height);
    }
    float commentX = rightOf(type) + kGap + (commentLabel ? labelWidth + kGap : 0);
    // The comment ends two button widths plus 19 pixels left of the open button; without that
    // button it keeps its current right edge.
    const float commentRight = open ? open->x - 2 * open->width - 19 : comment->x + comment->width;
    float commentWidth = commentRight - commentX;
    // A wide comment gives 30% of its width to the name field and shifts level, type and label
    // right. Example: 500 becomes 350 for the comment, and the name grows by 150.
    if (commentWidth > 250) {
        const float extra = commentWidth * 0.3f;
        name->setSize(name->width + extra, name->height);
        level->setPosition(level->x + extra, top);
        type->setPosition(type->x + extra, top);
        if (commentLabel) commentLabel->setPosition(commentLabel->x + extra, top);
        commentX += extra;
        commentWidth -= extra;
    }
    comment->setBounds(commentX, top, std::max(0.0f, commentWidth), comment->height);

    if (duration && simplePanel) {
        const ui::Control* bpmField = find("eSEBPM");
        ui::Control* minLabel = find("lSEMin");
        const ui::Control* minute = find("btSEMinMinus60");
        if (duration->parent() != simplePanel) duration->setParent(simplePanel);
        float width = 80;
        // The duration field is at least 80 wide. A minute button of 80 or more sets the width; a
        // narrower one counts twice plus 5, so 30 gives 80 and 50 gives 105.
        if (minute) width = minute->width >= 80 ? minute->width : std::max(80.0f, 2 * minute->width + 5);
        // Right of the label's text when that reaches past the field column ("Duration").
        float x = bpmField ? bpmField->x : duration->x;
        if (const auto* label = dynamic_cast<const ui::TextControl*>(minLabel))
            x = std::max(x, label->x + ui::TextMetrics::current().textWidth(label->text, label->effectiveFont()) + 8);
        // On the label's line and no higher: the minute buttons follow right below it.
        duration->setBounds(x, minLabel ? minLabel->y : duration->y, width,
                            minLabel ? std::min(duration->height, minLabel->height) : duration->height);
        // The label is shortened to end one gap before the duration field so the two do not
        // overlap.
        if (ui::Control* label = minLabel)
            label->setSize(std::max(0.0f, x - kGap - label->x), label->height);
    }

    // The sequence panel: templates at the top, navigation and loops above the skip boxes.
    const float panelWidth = sequence->width;
    ui::Control* example = find("lEditorExample");
    // The example text and the sequence-leg help share the top band at (3, 5); the help is
    // right-aligned and brought to the front so both stay readable.
    if (example) example->setBounds(3, 5, panelWidth - 6, example->height);
    if (ui::Control* help = find("lEditorSeqLeg")) {
        if (auto* t = dynamic_cast<ui::TextControl*>(help)) t->textSettings.hAlign = ui::TextAlign::Trailing;
        help->setBounds(3, 5, panelWidth - 6, help->height);
        help->bringToFront();
    }
    ui::Control* skipFirst = find("cbEditorSkipFirstLeg");
    ui::Control* skipLast = find("cbEditorSkipLastLeg");
    ui::Control* musicMode = find("btEditorMusicMode");
    // The stack is built bottom up from 6 pixels above the music-mode button when that is visible,
    // otherwise from 6 above the panel's bottom.
    const float bottom = musicMode && musicMode->visible ? musicMode->y - 6 : sequence->height - 6;
    // Bottom up: the skip boxes, the loop row, the navigation row.
    float y = bottom;
    // In a low window the skip boxes are hidden (see above) and take no room. Otherwise the
    // last-leg box goes lowest and the first-leg box above it, each followed by a gap.
    if (!low) {
        for (ui::Control* box : {skipLast, skipFirst}) {
            if (!box) continue;
            y -= box->height;
            box->setBounds(3, y, panelWidth - 6, box->height);
            y -= kGap;
        }
    }
    const float rowHeight = 40;
    ui::Control* loopPlus = find("btEditorLoopPlus");
    ui::Control* loopLabel = find("lEditorLoop");
    ui::Control* loopMinus = find("btEditorLoopMinus");
    // Loop row, 40 high: plus button at the left, minus button at the right, and the label filling
    // the space between them.
    y -= rowHeight;
    if (loopPlus) loopPlus->setBounds(3, y, rowHeight, rowHeight);
    if (loopMinus) loopMinus->setBounds(panelWidth - 3 - rowHeight, y, rowHeight, rowHeight);
    if (loopLabel) loopLabel->setBounds(3 + rowHeight + kGap, y, panelWidth - 6 - 2 * (rowHeight + kGap), rowHeight);
    // The navigation row sits one gap and one row height above the loop row.
    y -= kGap + rowHeight;
    const float navY = y;
    ui::Control* prev = find("btEditorPrevSeq");
    ui::Control* next = find("btEditorNextSeq");
    float x = 3;
    if (prev) {
        prev->setBounds(x, navY, rowHeight, rowHeight);
        x = rightOf(prev) + kGap;
    }
    const float rightEnd = panelWidth - 3;
    // Room is reserved at the right end for the next and delete buttons, counting only those that
    // exist, so the name field takes what is left.
    const float buttons = (next ? rowHeight + kGap : 0) + (seqDelete ? rowHeight + kGap : 0);
    if (seqName) {
        seqName->setParent(sequence);
        seqName->setBounds(x, navY, std::max(0.0f, rightEnd - buttons - x), rowHeight);
        x = rightOf(seqName) + kGap;
    }
    if (next) {
        next->setBounds(x, navY, rowHeight, rowHeight);
        x = rightOf(next) + kGap;
    }
    if (seqDelete) {
        seqDelete->setParent(sequence);
        seqDelete->setBounds(x, navY, rowHeight, rowHeight);
    }

    // Nine template pictures three wide; their height a third of the room above the navigation.
    const float pictureWidth = (panelWidth - 20) / 3;
    const float firstRow = (example ? example->y + example->height : 5) + 5;
    ui::Control* seqExample = find("lEditorSeqExample");
    const float labelHeight = seqExample ? seqExample->height : 0;
    // The free height between the first row and the navigation row, minus the label and the fixed
    // gaps, is shared by three picture rows; each row is at least 10 high.
    const float room = navY - kGap - firstRow - 10 - labelHeight - 3 - 2 * 3;
    const float pictureHeight = std::max(10.0f, room / 3);
    auto placeRow = [&](std::initializer_list<const char*> names, float rowY) {
        float px = 5;
        for (const char* n : names) {
            if (ui::Control* c = find(n)) c->setBounds(px, rowY, pictureWidth, pictureHeight);
            px += pictureWidth + 5;
        }
    };
    placeRow({"iEditorW1", "iEditorW2", "iEditorW3"}, firstRow);
    const float labelY = firstRow + pictureHeight + 10;
    if (seqExample) seqExample->setBounds(3, labelY, panelWidth - 6, seqExample->height);
    const float seqRow = labelY + labelHeight + 3;
    placeRow({"iEditorS1", "iEditorS2", "iEditorS3"}, seqRow);
    placeRow({"iEditorS4", "iEditorS5", "iEditorS6"}, seqRow + pictureHeight + 3);
}

// Shows or hides the leg detail controls and places the leg comment for either state. cbLegLevel's
// visibility stands for the whole group, so the list is toggled only when the requested state
// differs. The function returns at once when that box is missing.
void showLegEditDetails(WorkoutEditor& ed, bool show) {
    TPedalzonF& form = ed.form;
    const auto find = [&ed](const char* name) { return get(ed, name); };
    ui::Control* level = find("cbLegLevel");
    if (!level) return;
    if (show != level->visible) {
        for (const char* name : {"cbLegLevel", "cbLegRPM", "cbLegRatio", "cbLegBPMMin", "cbLegBPMmax", "eLegPosition",
                                 "btLegNew", "btLegDelete", "btLegMerge", "btLegDownToNextEnd", "btLegToNextEnd",
                                 "btLegFillToPlaylist"})
            ::show(find(name), show);
        ::show(find("lEditorLegComment"), !show && !form.editorLowHeight);
    }
    ui::Control* legComment = find("eLegComment");
    ui::Control* position = find("eLegPosition");
    ui::Control* bpmMax = find("cbLegBPMmax");
    ui::Control* comment = find("eEditorComment");
    if (legComment && position && bpmMax && comment) {
        if (show) {
            const float x = rightOf(position) + kGap;
            // With details shown, the leg comment runs from after the position field to one gap
            // past the maximum-BPM box.
            legComment->setBounds(x, position->y, std::max(0.0f, rightOf(bpmMax) + kGap - x), legComment->height);
        } else {
            // With details hidden, the leg comment goes 2 pixels below the workout comment at the
            // same x and width; its label lines up with the comment label, 3 pixels lower.
            legComment->setBounds(comment->x, comment->y + comment->height + 2, comment->width, legComment->height);
            ui::Control* label = find("lEditorLegComment");
            ui::Control* commentLabel = find("lEditorComment");
            if (label && commentLabel)
                label->setBounds(commentLabel->x, legComment->y + 3, commentLabel->width, label->height);
        }
    }
    ui::Control* grid = find("sgExercise");
    // The exercise grid takes its top and height from the sequence panel in a low window;
    // otherwise it uses the playlist when that is visible, and the music panel when not.
    const ui::Control* from = form.editorLowHeight ? find("pEditorSequence")
                              : (find("sgPlayList") && find("sgPlayList")->visible) ? find("sgPlayList")
                                                                                      : find("pEditorMusic");
    if (grid && from) grid->setBounds(grid->x, from->y, grid->width, from->height);
}

// Prepares the downloads view for a cloud upload: it sets the explanatory text, empties the
// downloads grid and hands the event on to the plan downloads handler.
void btEditorUploadClick(WorkoutEditor& ed, ui::Control* sender) {
    TPedalzonF& form = ed.form;
    if (auto* info = get<ui::TextControl>(ed, "lDownloadsCloudInfo"))
        info->setText(translation::get(
            2181,
            "You can upload this workout to our cloud now (Cloud-Button) to share with others. You set a Cloud-Key "
            "(e.g. different per Athlet) to allow to download the data with and an Admin-Key for yourself to admin the "
            "data later (Info-Button)."));
    if (auto* grid = get<ui::Grid>(ed, "sgDownloads")) grid->clearRows();
    form.planDownloads.tiDownloadClick(sender);
    // The form's cloud key is written after the handler runs, so it replaces whatever the handler
    // left in the field.
    if (auto* key = get<ui::TextControl>(ed, "eDownloadsCloudKey")) key->setText(form.cloudKey);
}

// Shrinks a caption font by half-point steps from the given size until the text fits the width
// minus 8 pixels of padding. It stops at 8 even if the text still does not fit. Empty text keeps
// the given size; the font is set only when it differs from the current one.
void fitCaptionFont(ui::Control* button, float size) {
    auto* t = dynamic_cast<ui::TextControl*>(button);
    if (!t || size <= 0) return;
    constexpr float kMinFont = 8;
    constexpr float kPadding = 8;
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    ui::Font font = t->effectiveFont();
    font.size = size;
    const float room = t->width - kPadding;
    while (font.size > kMinFont && !t->text.empty() && metrics.textWidth(t->text, font) > room) font.size -= 0.5f;
    if (mainform::layout::fontSize(t) != font.size) mainform::layout::setFontSize(t, font.size);
}

namespace {

// The platform's path separator, appended to the placeholders written into the start-image path.
const char kDelimiter = static_cast<char>(std::filesystem::path::preferred_separator);

// Returns the folder with its trailing separator and accepts either slash, e.g. "a/b/c.png" gives
// "a/b/". It returns an empty string when there is no separator.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Replaces only the first match, wherever it occurs; an empty search text changes nothing.
void replaceFirst(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    if (const std::size_t at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
}

}  // namespace

// Lets the user pick the start image and stores its path in the header field, then marks the
// exercise changed. The dialog opens in the current image's folder, with a leading ".\" resolved
// against appPathRef. It falls back to the exercise's folder, then to the application's images
// folder.
void btEditorStartImageClick(WorkoutEditor& ed, ui::Control*) {
    TPedalzonF& form = ed.form;
    auto* field = get<ui::TextControl>(ed, "eEditorStartImage");
    if (!field) return;
    const TExercise* ex = ed.exercise();
    const std::string exerciseFolder = ex ? folderOf(ex->filename) : std::string();
    std::string start = folderOf(field->text);
    replaceFirst(start, ".\\", form.appPathRef);
    if (start.empty()) start = exerciseFolder;
    if (start.empty()) start = form.appPath + "images";
    const std::vector<std::string> chosen = form.getOpenFileNames(
        translation::get(4013, "Choose Start-Image"), start, TFileUtils::getImageExtensionsForOpenDlg(), false);
    // An empty result from the dialog clears the field, and the exercise is still marked changed.
    std::string path = chosen.empty() ? std::string() : chosen.front();
    // A file in the exercise's own folder keeps its full path. Others get the appPathRef part,
    // then the appPath part, replaced by placeholders; appPathRef is checked first.
    if (!path.empty() && folderOf(path) != exerciseFolder) {
        replaceFirst(path, form.appPathRef, std::string("{programData}") + kDelimiter);
        replaceFirst(path, form.appPath, std::string("{appPath}") + kDelimiter);
    }
    field->setText(path);
    ed.markExerciseChanged();
}

// Connects the editor's and the library's function slots and the buttons' click handlers to this
// file's functions. Each closure holds a pointer to the editor, so the editor must outlive the
// library and the controls that keep them.
void bindEditorModes(WorkoutEditor& ed) {
    WorkoutEditor* e = &ed;
    ed.createNewExerciseX = [e](bool ratio, bool bpmErg, bool simMode, ui::Control* sender) {
        createNewExerciseX(*e, ratio, bpmErg, simMode, sender);
    };
    ed.btEditorUploadClick = [e](ui::Control* sender) { btEditorUploadClick(*e, sender); };
    WorkoutLibrary& library = ed.form.workoutLibrary;
    library.btEditorProModeClick = [e](ui::Control* sender) { btEditorProModeClick(*e, sender); };
    library.layoutEditorProMode = [e] { layoutEditorProMode(*e); };
    library.showLegEditDetails = [e](bool show) { showLegEditDetails(*e, show); };
    // Both the exercise-new button and the wizard's open-new button create a new exercise through
    // the same handler.
    for (const char* name : {"btExerciseNew", "btWizardOpenNew"})
        if (ui::Control* c = get(ed, name)) c->onClick = [e](ui::Control* sender) { btExerciseNewClick(*e, sender); };
    if (ui::Control* c = get(ed, "btEditorStartImage"))
        c->onClick = [e](ui::Control* sender) { btEditorStartImageClick(*e, sender); };
    for (const char* name : {"btEditorProMode", "btEditorProMode2"})
        if (ui::Control* c = get(ed, name))
            c->onClick = [e](ui::Control* sender) { btEditorProModeClick(*e, sender); };
}

}  // namespace workouteditor
