// Showing a loaded workout: the riding screen of a workout ready to start, and the marks
// of the stretches a ride has already ridden.

#include <filesystem>

#include "core/FileUtilsPaths.h"
#include "core/IntegerUtils.h"
#include "core/MyLog.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/UpdateLists.h"
#include "ride/Training.h"
#include "ui/Bitmap.h"

namespace {

// Prepares the riding screen for the loaded workout. It resets forced SIM for both riders and
// redraws the diagram, leg texts and done marks. It then sets up or clears the audio and video
// playlists, shows the start image, resets the play buttons and editor fields, and releases
// stopped rides unless a loaded ride is being shown. drawExerciseDoneMarks adds, for each
// start/end pair in a ride's exerciseDoneList, a line in kDoneMarkColor along the diagram's
// bottom, scaled from seconds to diagram width. Finally, workouts named with the FTP-Test prefix
// lose their lap buttons.
void enable(ui::Control* control, bool on) {
    if (control) control->enabled = on;
}

void show(ui::Control* control, bool on) {
    if (control) control->visible = on;
}

constexpr ui::Color kDoneMarkColor = 0xFFF1923A;
constexpr float kDoneMarkThickness = 3;

}  // namespace

void WorkoutRun::redisplayExercise(bool drawDone, const std::shared_ptr<TTraining>& ride) {
    // Marks are added only after displayExercise, which draws the diagram they lie on.
    InitExercise();
    TExercise* exercise = form.workoutLibrary.exercise.get();
    form.rideDisplay.displayExercise(exercise, true);
    if (drawDone && exercise && ride && ride->exerciseDoneList) drawExerciseDoneMarks(ride);
}

void WorkoutRun::drawExerciseDoneMarks(const std::shared_ptr<TTraining>& ride) {
    TExercise* exercise = form.workoutLibrary.exercise.get();
    ui::Control* diagram = c.rExercise;
    if (!exercise || !ride || !ride->exerciseDoneList || !diagram) return;
    const double duration = exercise->getDuration();
    // A zero or negative duration would divide by zero below, so nothing is drawn.
    if (duration <= 0) return;
    const TDoubleList& done = *ride->exerciseDoneList;
    const float width = diagram->width;
    // Pairs of start and end seconds; an odd last entry has no end.
    for (int i = 0; i + 1 < done.count(); i += 2) {
        const double start = done.getValue(i);
        const double end = done.getValue(i + 1);
        auto* mark = diagram->add<ui::Line>();
        mark->lineType = ui::LineType::Top;
        mark->stroke.color = kDoneMarkColor;
        mark->stroke.thickness = kDoneMarkThickness;
        mark->hitTest = false;
        // Seconds scale to the diagram width; e.g. width 600, duration 3600 s and the pair 900 to
        // 1800 give x 150 and width 150. The mark is placed 3 above the bottom, so the 3-thick
        // stroke sits on the bottom edge.
        mark->setBounds(static_cast<float>(width * start / duration), diagram->height - kDoneMarkThickness,
                        static_cast<float>(width * (end - start) / duration), 1);
    }
}

void WorkoutRun::displayInitExercise(bool initDisplay, bool showResults, bool withLoadedTraining) {
    TExercise* exercise = form.workoutLibrary.exercise.get();
    // Both riders start a newly shown workout out of forced SIM, and the switch colours follow.
    forceSIMMode1 = false;
    forceSIMMode2 = false;
    displayERGSIMButtons(1);
    displayERGSIMButtons(2);

    if (initDisplay && exercise) {
        // The simple editor's unit switch follows the workout. Showing a workout changes
        // neither its unit nor its targets: nothing is asked, nothing converted.
        form.workoutEditor.followWorkoutUnit();
        // Done marks are drawn only when a loaded ride is being shown.
        redisplayExercise(withLoadedTraining, form.rideHistory.loadedTraining);
        form.rideDisplay.displayLegTimes();
        form.rideDisplay.displayLegInfo(curSeqNr, curLoopNr, curLegNr, true, false, false, false, false, false);
        form.rideDisplay.displayLegInfo(nextSeqNr, nextLoopNr, nextLegNr, false, true, false, false, false, false);
    }

    Media& media = form.media;
    if (exercise) {
        const bool noPlaylist = exercise->playlist.empty();
        // No playlist, or suppressed audio or video, clears the matching playlists instead of
        // opening one; a workout with no playlist clears both.
        if (noPlaylist || form.workoutLibrary.suppressAudio || form.workoutLibrary.suppressVideo) {
            const std::string which = exercise->filename + " " + exercise->playlist;
            bool audioCleared = false;
            bool videoCleared = false;
            if (noPlaylist || form.workoutLibrary.suppressAudio) {
                mlog::info("clear audio playlist " + which);
                media.clearPlaylist(1);
                exercise->containsAudio = false;
                audioCleared = true;
            }
            if (noPlaylist || form.workoutLibrary.suppressVideo) {
                mlog::info("clear video playlist " + which);
                media.clearPlaylist(2);
                exercise->containsVideo = false;
                videoCleared = true;
            }
            // A side counts as empty if it was cleared now or its count is 0 or unknown. Example:
            // with only audio suppressed and 3 videos in the list, the sides are not both empty,
            // so the workout keeps its playlist name.
            const bool bothEmpty = (audioCleared || media.playListCount().value_or(0) == 0) &&
                                   (videoCleared || media.playList2Count().value_or(0) == 0);
            if (noPlaylist || bothEmpty) {
                media.playListFilename.clear();
                exercise->playlist.clear();
            }
            media.initPlaylistGrid(1, false);
            media.initPlaylistGrid(2, false);
        } else {
            // firstRealImageLoaded is set both for an opened playlist and for a displayed start
            // image.
            media.openPlaylistFile(exercise->playlist);
            media.firstRealImageLoaded = true;
        }
    }

    // A visible next-info popup is hidden and its remaining time zeroed.
    if (c.mNextInfo && c.mNextInfo->visible) {
        form.showNextInfoTTL = 0;
        c.mNextInfo->visible = false;
    }

    if (initDisplay && exercise) {
        if (auto* fold = control<ui::Control>("btPlayPlayListFold")) {
            // The fold button shows for structured workouts, and for simple ones only when the
            // media sits on the left.
            fold->visible = !simpleExercise || media.displayLeft;
            fold->bringToFront();
        }
        if (TMyMenuItemList* menu = form.sideMenu()) {
            // The side menu alarm marks workouts with structured parts, except in the simple view.
            if (!simpleExercise && exercise->containsStructuredParts())
                menu->showAlarm();
            else
                menu->hideAlarm();
        }
        if (!exercise->startImage.empty()) {
            const std::string path = TFileUtils::adjustFilenameToOS(exercise->startImage);
            // A missing or unreadable image is only logged, and the image control keeps what it
            // showed.
            if (std::filesystem::exists(path)) {
                mlog::info("Display image[1]: " + path);
                if (auto* image = dynamic_cast<ui::ImageControl*>(c.ImageControl)) {
                    if (auto picture = ui::Bitmap::load(path)) {
                        image->bitmap = std::make_shared<ui::Bitmap>(std::move(*picture));
                        media.firstRealImageLoaded = true;
                        mlog::info("Displayed image[1]: " + path);
                        image->visible = true;
                        media.displayImage = true;
                    } else {
                        mlog::info("Can´t display image: " + path);
                    }
                }
            } else {
                mlog::info("Exercises image file not existing: " + path);
            }
        }
    }

    // During an open race the play buttons stay as they are; otherwise play is enabled. Stop is
    // always disabled until a run starts.
    if (!raceOpen()) setPlayButtons(true);
    show(c.rPlay, true);
    show(c.rPause, false);
    enable(c.btStop, false);
    enable(c.rStop, false);
    setImage(c.btStop, "StopD");
    mlog::info("enabledPlay (displayInitExercise)");

    if (exercise) {
        if (auto* edit = control<ui::Edit>("eEditorName")) edit->setText(exercise->name);
        if (auto* edit = control<ui::Edit>("eEditorAuthor")) edit->setText(exercise->author);
        if (auto* edit = control<ui::Edit>("eEditorComment")) edit->setText(exercise->comment);
        if (auto* edit = control<ui::Edit>("eEditorStartImage")) edit->setText(exercise->startImage);
        if (auto* box = control<ui::ComboBox>("cbEditorLevel"))
            box->setItemIndex(static_cast<int>(exercise->exerciseLevel));
        if (auto* box = control<ui::ComboBox>("cbEditorType"))
            box->setItemIndex(static_cast<int>(exercise->exerciseType));
        if (auto* box = control<ui::ComboBox>("cbEditorMaxRatio")) {
            // The max ratio is matched by its text, and a value not in the list leaves the
            // selection unchanged.
            const int index = box->indexOf(std::to_string(exercise->maxLevelRatioDisplay));
            if (index >= 0) box->setItemIndex(index);
        }
        ratioExercise = exercise->ratioExercise;
        form.workoutEditor.updateEditorRatioSwitch();
    }

    // Without a loaded ride, the display cache is emptied and the stopped rides of both riders are
    // released, while rides that are not stopped stay.
    if (!withLoadedTraining) {
        if (form.trainingDisplayCache) form.trainingDisplayCache->emptyCache();
        if (auto* loaded = control<ui::TextControl>("rbTrainingLoaded")) {
            loaded->enabled = true;
            loaded->textSettings.fontColor = ui::kWhite;
        }
        // No answer while the result page is not built: the loaded ride stays.
        if (form.rideHistory.displayRBTraining(5) == std::optional<bool>(false))
            form.rideHistory.ResetLoadedTraining();
        for (int r = 1; r <= 2; ++r) {
            auto& slot = r == 1 ? trainingRider1 : trainingRider2;
            auto& set = r == 1 ? trainingRider1Set : trainingRider2Set;
            const std::shared_ptr<TTraining> training = slot.load();
            if (!training || !training->isStopped) continue;
            // Cleared from loadedTraining as well, so the history does not keep the released ride.
            if (form.rideHistory.loadedTraining == training) form.rideHistory.loadedTraining.reset();
            set = false;
            slot.store(nullptr);
        }
    }

    if (showResults) {
        form.showActionArea("trainings");
        form.rideHistory.tiTrainingsClick(c.tiTrainings);
    } else if (c.tiExercises && form.getActivePanel() == c.tiExercises) {
        form.media.tiPlayerClick(nullptr);
    }

    if (exercise) {
        auto* save = control<ui::Control>("btEditorSave");
        // Save is enabled only for imported workouts; upload and group session are enabled exactly
        // when save is off or missing.
        enable(save, exercise->importedExercise);
        const bool saveOff = !save || !save->enabled;
        enable(control<ui::Control>("btEditorUpload"), saveOff);
        enable(control<ui::Control>("btEditorGroupSession"), saveOff);
        enable(control<ui::Control>("btPlayListSave"), false);
        form.workoutEditor.updateEditorButtonImages();
    }

    if (initDisplay) {
        media.updatePlayerControls();
        media.layoutPlaylistGrid();
    }

    // rfind with position 0 is a prefix test, so a name starting with "FTP-Test" disables every
    // lap button.
    testXExercise = exercise && exercise->name.rfind("FTP-Test", 0) == 0;
    for (ui::Control* lap : c.btLap) enable(lap, !testXExercise);

    form.rideDisplay.showQuickPanel();
}
