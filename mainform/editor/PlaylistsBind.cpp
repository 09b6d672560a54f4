// The editor playlists' bindings, the diagram bar click, the course of a sequence, the
// metronome fill and the strength climb.

#include <filesystem>
#include <string>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/courses/Courses.h"
#include "mainform/editor/Playlists.h"
#include "mainform/media/Playlists.h"
#include "mainform/shell/PedalzonF.h"
#include "media/EditorPlaylists.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/LegGrid.h"
#include "model/SpeedCalculator.h"

namespace {

// Stroke colour given to the highlighted bar, together with thickness 2.
constexpr ui::Color kHighlightBlue = 0xFF0000FF;

// The course-reading width: the diagram's.
float diagramWidth(TPedalzonF& form) {
    // A missing diagram gives width 0.
    const ui::Control* diagram = form.findChild("rExercise");
    return diagram ? diagram->width : 0;
}

}  // namespace

// Only the references are stored. Binding needs shared_from_this, which works only once a
// shared_ptr owns the object, so bind runs from attach.
EditorPlaylistGrids::EditorPlaylistGrids(TPedalzonF& f, WorkoutEditor& e) : form(f), editor(e) {}

EditorPlaylistGrids::~EditorPlaylistGrids() = default;

void EditorPlaylistGrids::attach(TPedalzonF& form, WorkoutEditor& editor) {
    // The editor's shared_ptr must own the object before bind calls shared_from_this.
    editor.playlistGrids = std::make_shared<EditorPlaylistGrids>(form, editor);
    editor.playlistGrids->bind();
    // The media part attaches after binding and gets the bound object.
    MediaPlaylists::attach(form, *editor.playlistGrids);
}

void EditorPlaylistGrids::bind() {
    // Every hook holds the part; it goes with the last of them.
    const std::shared_ptr<EditorPlaylistGrids> self = shared_from_this();
    // Binds a named control's click to a member handler; a control that is not found gets no
    // handler.
    const auto click = [this, self](const char* name, void (EditorPlaylistGrids::*handler)(ui::Control*)) {
        if (ui::Control* c = find(name))
            c->onClick = [this, self, handler](ui::Control* sender) { (this->*handler)(sender); };
    };
    click("btEditorPlaylist2AdjustStart", &EditorPlaylistGrids::btEditorPlaylist2AdjustStartClick);
    // Both buttons share one handler, which tells the direction from the sender.
    for (const char* name : {"btEditorPlaylist2ToNextEnd", "btEditorPlaylist2DownToNextEnd"})
        click(name, &EditorPlaylistGrids::btEditorPlaylist2ToNextEndClick);
    for (const char* name : {"btLegToNextEnd", "btLegDownToNextEnd"})
        click(name, &EditorPlaylistGrids::btLegToNextEndClick);
    click("btLegFillToPlaylist", &EditorPlaylistGrids::btLegFillToPlaylistClick);
    click("btEditorSeqGPX", &EditorPlaylistGrids::btEditorSeqGPXClick);
    for (int g = 0; g < 2; ++g)
        if (ui::Grid* grid = gridOf(g)) {
            // The column is ignored; only the row decides which entry's fields are shown.
            grid->onSelectCell = [this, self](ui::Grid* sender, int, int row) { sgPlayListSelectCell(sender, row); };
        }

    // The grids get their headers and rows as soon as they are bound.
    fillPlaylistGrid(0);
    fillPlaylistGrid(1);

    // The editor's questions to its playlists.
    editor.playListDuration = [this, self] { return playList1.empty() ? -1.0 : playList1.getDuration(); };
    editor.playList2Duration = [this, self] { return playList2.empty() ? -1.0 : playList2.getDuration(); };
    editor.clearEditorPlaylists = [this, self] { clearEditorPlaylists(); };
    editor.saveStartPosDurationChange = [this, self](int kind, ui::Grid* grid, ui::Control* start, ui::Control* duration) {
        return saveStartPosDurationChange(kind, grid, start, duration);
    };
    editor.updatePlaylistAlignButton = [this, self](ui::Control* button, bool down, bool realign) {
        // The check's result is dropped; only the button's enabled state matters to the editor.
        alignLegToPlaylistEnd(button, down, realign);
    };
    // The bar keeps its name when the diagram is drawn again; the pointer would not last.
    editor.highlightDiagramRect = [this, self](ui::Control* bar) {
        ui::Control* diagram = find("rExercise");
        if (!diagram) return;
        // Only bars whose name matches the stored one are reset, and only their thickness is set
        // back to 1.
        for (ui::Control* child : diagram->children())
            if (auto* shape = dynamic_cast<ui::Shape*>(child); shape && child->name == highlightedBar) {
                shape->stroke.thickness = 1;
                shape->repaint();
            }
        // Without a bar only the previous one is restored.
        if (!bar) {
            highlightedBar.clear();
            return;
        }
        // A bar that is not a shape is not restyled, but its name is still stored.
        if (auto* shape = dynamic_cast<ui::Shape*>(bar)) {
            shape->stroke.thickness = 2;
            shape->stroke.color = kHighlightBlue;
            shape->repaint();
        }
        highlightedBar = bar->name;
    };
    form.rideDisplay.btRectClick = [this, self](ui::Control* bar) { btRectClick(bar); };
    // The course warm-up and the library's cadence question read the same playlists.
    if (const std::shared_ptr<Courses>& courses = form.rideDisplay.courses)
        courses->playlistOf = [this, self](int number) -> TPlayList* {
            // Numbers other than 1 or 2 give nullptr.
            return number == 1 ? &playList1 : number == 2 ? &playList2 : nullptr;
        };

    // The media part's questions about the window's playlists.
    Media& media = form.media;
    media.playListCount = [this, self] { return playList1.count(); };
    media.playList2Count = [this, self] { return playList2.count(); };
    media.playListDuration = [this, self] { return playList1.getDuration(); };
    media.playListFileNames = [this, self](int number) {
        std::vector<std::string> names;
        // Any number other than 1 lists the file names of playlist 2.
        for (const TPlayEntry* e : number == 1 ? playList1 : playList2) names.push_back(e->filename);
        return names;
    };
    media.playEntryBPM = [this, self](std::int32_t index) {
        // Gives the bpm of an entry in playlist 1, or -1 for an index outside the list.
        return index >= 0 && index < playList1.count() ? playList1[index]->bpm : -1;
    };

    WorkoutLibrary& lib = form.workoutLibrary;
    lib.refreshPlaylistGrids = [this, self](int grid, bool realign) { refreshPlaylistGrids(grid, realign); };
    lib.resetEditorPlaylistTimes = [this, self](bool playlist1) { resetEditorPlaylistTimes(playlist1); };
    lib.fillPlaylistWithMetronome = [this, self] { fillPlaylistWithMetronome(); };
    lib.generateStrengthClimb = [this, self](ui::Control* sender) { generateStrengthClimb(sender); };

    using Answer = TPedalzonF::Answer;
    // A Yes to question 95 runs the metronome fill.
    form.registerAnswer({95}, Answer::Yes, [this, self](ui::Control*, int) { fillPlaylistWithMetronome(); });
    form.registerAnswer({56}, Answer::Yes, [this, self](ui::Control* sender, int) {
        generateStrengthClimb(sender);
        const ui::TabItem* active = form.TabControl ? form.TabControl->activeTab() : nullptr;
        // After the climb, the player is resized only when the player tab is active.
        if (active && active == find("tiPlayer")) form.media.myResizePlayer();
    });
}

// ---- Diagram bars

void EditorPlaylistGrids::btRectClick(ui::Control* bar) {
    if (!bar) return;
    // The bar is highlighted before any early return that follows.
    editor.highlightDiagramRect(bar);
    const ui::TabItem* active = form.TabControl && form.TabControl->visible ? form.TabControl->activeTab() : nullptr;
    if (active && active == find("tiEditor") && editor.editLeg) {
        const auto* comment = dynamic_cast<const ui::TextControl*>(find("eLegComment"));
        // On the editor tab, a changed leg comment is committed before the selection moves to
        // another leg.
        if (comment && comment->text != editor.editLeg->comment) editor.eLegCommentExit();
    }
    int seq = -1, pass = -1, leg = -1;
    // The text after the first 5 characters of the bar name is parsed as sequence, pass and leg.
    // Shorter names, or text that does not parse, end the click here.
    if (bar->name.size() <= 5 || !editor::parseLegKey(bar->name.substr(5), seq, pass, leg)) return;
    // The clock counts in days, so 10000 ms over the 86400000 ms in a day keeps the next info
    // shown for 10 seconds.
    form.showNextInfoTTL = core::Clock::now() + 10000.0 / 86400000.0;
    form.workoutRun.displayNextInfo(seq, leg, pass);
    const int row = editor.getLegGridRow(seq, pass, leg);
    mlog::info("Select row " + std::to_string(row));
    auto* grid = dynamic_cast<ui::Grid*>(find("sgExercise"));
    if (!grid || row < 1 || row >= grid->rowCount()) return;
    grid->selectRow(row);
    // The diagram is passed as the sender of the cell click.
    editor.sgExerciseCellClick(find("rExercise"), 0, row);
    const int shown = std::max(grid->visibleRowCount(), 1);
    // The grid scrolls only when the row is outside the visible window. With topRow 10 and 8 rows
    // shown, rows 10 to 17 are visible, so row 20 sets topRow to 20.
    if (row < grid->topRow || row > grid->topRow + shown - 1) grid->topRow = row;
    grid->repaint();
}

// ---- The course of a sequence

void EditorPlaylistGrids::btEditorSeqGPXClick(ui::Control* sender) {
    TExercise* ex = editor.exercise();
    if (!ex) return;
    std::string folder;
    // The dialog opens in the folder of playlist 2's first file. If that list is empty or starts
    // with a pause, it uses the gpx download folder when it exists, else the configured exercise
    // folder.
    if (!playList2.empty() && !playList2[0]->isPause()) {
        folder = TFileUtils::getPath(playList2[0]->filename);
    } else {
        std::filesystem::path gpx(form.programDataDirectory);
        gpx = gpx / "downloads" / "media" / "freemedia" / "gpx";
        std::error_code error;
        // The error_code overload keeps a failing directory check from throwing; it then counts as
        // not a directory.
        if (!form.programDataDirectory.empty() && std::filesystem::is_directory(gpx, error))
            folder = gpx.string();
        else if (const auto* mine = dynamic_cast<const ui::TextControl*>(find("eConfigMyExerciseDirectory")))
            folder = mine->text;
    }
    const std::vector<std::string> files = form.getOpenFileNames(
        translation::get(4018, "Choose a gpx-file"), folder, "GPX-Files (*.gpx;*.gpx.zip)|*.gpx;*.gpx.zip", false);
    // If nothing is being edited, a new leg is created when the exercise has no sequences;
    // otherwise the first sequence is taken.
    if (!editor.editSeq) {
        if (ex->sequenceList.empty()) {
            editor.btLegNewClick(sender);
        } else {
            editor.editSeqNr = 0;
            editor.editSeq = ex->sequenceList[0];
        }
    }
    TSequence* seq = editor.editSeq;
    if (!seq) return;
    if (!files.empty()) {
        // Only the first chosen file is used, and its offset starts at 0.
        seq->gpxFilename = files.front();
        seq->gpxOffset = 0;
        // The duration is taken before the GPX data is read; a sequence that had 0 gets its leg
        // grid rebuilt afterwards.
        const double duration = seq->getDuration();
        std::unique_ptr<TMySpeedCalculator> speed;
        // Without a calculator, or when it gives none, a null calculator is passed.
        if (form.workoutLibrary.createSpeedCalculator)
            speed = form.workoutLibrary.createSpeedCalculator().value_or(nullptr);
        ex->readGPXData(diagramWidth(form), form.rideDisplay.allowOSMap || form.rideDisplay.allowGMap, speed.get(),
                        false, -1);
        if (duration == 0) editor.buildLegGrid(true, false);
    } else {
        // A cancelled dialog leaves a plain sequence.
        seq->gpxFilename.clear();
        seq->gpxOffset = 0;
        seq->gpxList.reset();
    }
    editor.markExerciseChanged();
    form.rideDisplay.displayExercise(ex, true);
}

// ---- Metronome

void EditorPlaylistGrids::fillPlaylistWithMetronome() {
    TExercise* ex = editor.exercise();
    if (!ex) return;
    // Playlist 1 is filled from the exercise using files from the metronome folder under the
    // application path.
    editor::fillPlaylistWithMetronome(*ex, playList1, editor::metronomeFolder(form.appPathRef));
    playList1.containsAudio = !playList1.empty();
    // The exercise's audio flag is only set here, never cleared.
    ex->containsAudio = ex->containsAudio || playList1.containsAudio;
    fillPlaylistGrid(0);
    fillPlaylistGrid(1);
    // The legs' cadences were rounded to the files.
    editor.refreshEditor(true, true, false, false, true);
    editor.markExerciseChanged();
    form.myResizeEditor();
}

// ---- Strength climb

void EditorPlaylistGrids::generateStrengthClimb(ui::Control*) {
    TExercise* ex = editor.exercise();
    if (!ex) return;
    // The climb video the question was asked for.
    const std::string video = form.questions.modalResultString();
    // -1 is passed when the hook gives no length.
    const std::int32_t length = knownMediaDuration(video).value_or(-1);
    editor::EditorPosition pos = editor.editorPosition();
    editor::EditorLog log;
    // The helper fills the log and, on success, the position, which is applied only after it
    // reports a change.
    const bool changed = editor::generateStrengthClimb(*ex, playList2, video, length, pos, log);
    // The log is written even when nothing changed.
    for (const std::string& line : log) mlog::info(line);
    if (!changed) {
        mlog::info("generateStrengthClimb: unknown video " + video);
        return;
    }
    editor.applyEditorPosition(pos);
    std::unique_ptr<TMySpeedCalculator> speed;
    if (form.workoutLibrary.createSpeedCalculator)
        speed = form.workoutLibrary.createSpeedCalculator().value_or(nullptr);
    // The GPX data is read again after the climb changed the exercise, using the same calculator
    // setup as the course button.
    ex->readGPXData(diagramWidth(form), form.rideDisplay.allowOSMap || form.rideDisplay.allowGMap, speed.get(), false,
                    -1);
    playList2.containsVideo = true;
    ex->containsVideo = true;
    // The run's next-item numbering is rebuilt for the new legs before the editor refresh.
    form.workoutRun.initNextNr();
    fillPlaylistGrid(1);
    editor.refreshEditor(true, true, true, false, false);
    editor.markExerciseChanged();
    form.myResizeEditor();
}
