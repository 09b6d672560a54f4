// Opening course files as a workout: the "Read GPX" buttons, the workout of one course
// sequence per file, the videos and start picture beside the files, the video-sound and
// warm-up questions with their answers, and the warm-up and cool-down parts.

#include <filesystem>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "mainform/courses/CourseFiles.h"
#include "mainform/courses/Courses.h"
#include "mainform/editor/WorkoutSave.h"
#include "mainform/questions/ModalContext.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "media/EditorPlaylists.h"
#include "media/PlayList.h"
#include "model/Exercises.h"
#include "model/GPX.h"
#include "model/RLV.h"
#include "model/Rider.h"
#include "model/SpeedCalculator.h"
#include "online/GroupSessionInfo.h"
#include "ride/Training.h"
#include "ui/Bitmap.h"

namespace {

using mainform::Answer;

// True only for an existing regular file; a filesystem error gives false instead of throwing.
bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The separator goes only between items: {"a","b"} with "|" gives "a|b", and an empty list gives
// "".
std::string joined(const std::vector<std::string>& files, const char* separator) {
    std::string out;
    for (const std::string& f : files) out += (out.empty() ? "" : separator) + f;
    return out;
}

// Case-sensitive and replaces only the first match; the text is unchanged when there is none, e.g.
// "Tour.pdzx" becomes "Tour.pdzp".
std::string replaceFirst(std::string text, const std::string& from, const std::string& to) {
    if (const std::size_t at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The warm-up question when the workout has course parts and no structured parts.
void askWarmUp(TPedalzonF& form) {
    // Question 55, whose answers registerAnswers handles; it is not asked for workouts that
    // already have structured parts.
    const auto& exercise = form.workoutLibrary.exercise;
    if (exercise && exercise->containsGPXParts() && !exercise->containsStructuredParts())
        form.showQuestion(translation::get(3062, "Do you want to ride a warmup/cooldown before/after the GPX-Part"), 55,
                          55);
}

void showNextInfoFor10s(TPedalzonF& form) {
    // Sets the time until which the next-info box stays shown, then shows that box and brings it
    // to the front.
    form.showNextInfoTTL = core::Clock::now() + 10000 / core::kMSecsPerDay;
    if (ui::Control* box = form.workoutRun.c.mNextInfo) {
        box->visible = true;
        box->bringToFront();
    }
}

}  // namespace

// Uses rider 1, else rider 2. A mountain-bike path forces the MTB profile and turns off road and
// triathlon. The FTP comes from the same rider. With no rider, fixed values are used, with road
// unless the path is a mountain-bike one, and the caller owns the returned calculator.
std::unique_ptr<TMySpeedCalculator> Courses::courseSpeedCalculator(const std::string& path) const {
    const WorkoutRun& run = form.workoutRun;
    auto speed = std::make_unique<TMySpeedCalculator>();
    const bool mtbPath = mainform::course::isMountainBikePath(path);
    const TRider* rider = run.rider1 ? run.rider1 : run.rider2;
    if (rider) {
        const TDateTime now = core::Clock::now();
        const std::string& type = rider->typeStr;
        speed->setRider(rider->getWeight(now), rider->getHeight(now), !mtbPath && type == "Road",
                        !mtbPath && type == "Triathlon", mtbPath || type == "MTB",
                        rider == run.rider1 ? run.ftp1 : run.ftp2);
    } else {
        speed->setRider(750, 1800, !mtbPath, false, mtbPath, 150);
    }
    return speed;
}

void Courses::btWizardGPXReadClick(ui::Control* sender) {
    WorkoutRun& run = form.workoutRun;
    // Opening is refused while Stop is enabled unless one of the loaded rider trainings has
    // crashed, so a crashed ride can be replaced.
    if (run.c.btStop && run.c.btStop->enabled) {
        // A rider's training is only read when its Set flag is on; otherwise it counts as absent.
        const auto r1 = run.trainingRider1Set ? run.trainingRider1.load() : nullptr;
        const auto r2 = run.trainingRider2Set ? run.trainingRider2.load() : nullptr;
        if (!(r1 && r1->isCrashed) && !(r2 && r2->isCrashed)) {
            form.showInfo(translation::get(2011, "Please stop the running trainings first"), mtError);
            return;
        }
    }
    form.planDownloads.resetDownloadCode();
    // Starts in the free-media GPX folder under appPathRef, and falls back to the configured
    // exercise directory when that folder does not exist.
    std::string start = TFileUtils::adjustDir(form.appPathRef) + "downloads/media/freeMedia/gpx";
    std::error_code ec;
    if (!std::filesystem::is_directory(start, ec)) start = mainform::textOf(form.findChild("eConfigMyExerciseDirectory"));
    const std::vector<std::string> files =
        form.getOpenFileNames(translation::get(4018, "Choose a gpx-file"), start,
                              "GPX-Files (*.gpx;*.gpx.zip)/Real-Video-XML (*.xml)|*.gpx;*.gpx.zip;*.xml", true);
    if (!files.empty()) readExerciseFromGPX(sender, files, true);
}

void Courses::readExerciseFromGPX(ui::Control* sender, const std::vector<std::string>& fileNames, bool askQuestions) {
    WorkoutRun& run = form.workoutRun;
    RideDisplay& rd = form.rideDisplay;
    if (fileNames.empty()) return;
    // A share opening skips the device check, playback set-up and questions, and ends with a
    // relayout and map redisplay.
    const bool share = sender && sender->name == "btTrainingsShare";
    if (!share) {
        const auto missing = run.checkDevicesToConnectFirst(true);
        // When devices still need connecting, all connections are retried and a pre-BLE search is
        // started and timestamped.
        if (missing && *missing) {
            form.preBLESearch = true;
            form.connections.btConnectionsReconnectAllClick(nullptr);
            form.sensorIntake.inPreBLESearch = true;
            rd.startPreBLESearchEmpty = core::Clock::now();
        }
    }
    // The previous workout is freed and the skip state reset, so the new course starts from its
    // beginning.
    form.workoutLibrary.freeExercise();
    form.showHourglass();
    run.skipCurSeqNr = -1;
    run.skipCurGPXZoom = -1;
    run.skipCurGPXTime = 0;
    if (form.gs) {
        form.gs->isGroupSessionHostReady = false;
        form.gs->isGroupSessionStarted = false;
    }
    form.groupRemote.setGroupSession(false, false);

    // The profile is chosen from the first file's path only, even when several files are opened.
    std::unique_ptr<TMySpeedCalculator> speed = courseSpeedCalculator(fileNames.front());
    // newExercise may leave no workout, so an empty one is created and stored.
    form.workoutEditor.newExercise(true);
    auto exercise = form.workoutLibrary.exercise;
    if (!exercise) {
        exercise = std::make_shared<TExercise>();
        form.workoutLibrary.exercise = exercise;
    }
    exercise->importedExercise = true;
    form.containsGPXParts = true;
    form.workoutEditor.workoutSave->setExerciseSportFromRider(exercise.get());
    const float width = run.c.rExercise ? run.c.rExercise->width : 0;
    const bool mapAllowed = rd.allowOSMap || rd.allowGMap;
    // Each file on its own: one unreadable file of several fails the whole opening as a single
    // file does (the reading reports nothing of its own).
    for (std::size_t k = 0; k < fileNames.size(); ++k) {
        const std::string& file = fileNames[k];
        try {
            // The first file fills the workout and each later file adds to it.
            if (k == 0)
                exercise->fillForGPXExercise(width, file, mapAllowed, speed.get(), -1);
            else
                exercise->addforGPXExercise(width, file, mapAllowed, speed.get(), -1);
        } catch (const std::exception& e) {
            mlog::info("can´t read " + file + ": " + e.what());
            form.showInfo(translation::get(2305, "Can´t read this gpx-file due of an unknown format:") + " " + file +
                              ": " + e.what(),
                          mtError);
            // The partly read workout is freed, so a failed opening leaves no workout behind.
            form.workoutLibrary.freeExercise();
            form.hideHourglass();
            return;
        }
    }
    const std::string name = mainform::course::courseName(fileNames);
    exercise->name = name;
    exercise->comment = "GPX-Exercise for " + name;
    const std::string myDir = mainform::textOf(form.findChild("eConfigMyExerciseDirectory"));
    exercise->filename = mainform::course::courseWorkoutFile(myDir, name);
    // Only the first sequence feeds the description, the empty-course check and the start
    // position.
    TSequence* first = exercise->sequenceList.empty() ? nullptr : exercise->sequenceList.first();
    if (first && first->gpxList) exercise->description = joined(first->gpxList->info(form.myFormatSettings), "|");
    mainform::setTextOf(form.findChild("eEditorName"), exercise->name);
    mainform::setTextOf(form.findChild("eEditorComment"), exercise->comment);
    // The calculator is dropped before setSpeedCalculatorRider.
    speed.reset();
    run.setSpeedCalculatorRider();
    // Returns before the map, position and playback state are set.
    if (!first || !first->gpxList || first->gpxList->empty()) {
        form.hideHourglass();
        form.showInfo(translation::get(2094, "Error in file") + " " + joined(fileNames, "|") + ": " +
                          translation::get(2095, "no GPX-Data found."),
                      mtError);
        return;
    }
    run.newMap = true;
    run.mapZoomChanged = -2;
    run.centerBike = false;
    // The start position is taken from the raw points when they exist, else from the drawn points.
    // Both index 0 only after an emptiness check.
    if (first->gpxRawList && !first->gpxRawList->empty()) {
        curGpxLat = (*first->gpxRawList)[0]->lat;
        curGpxLon = (*first->gpxRawList)[0]->lon;
    } else {
        curGpxLat = (*first->gpxList)[0]->lat;
        curGpxLon = (*first->gpxList)[0]->lon;
    }
    // Release order: a thread that reads this flag with acquire also sees the position written
    // above.
    curGPXChanged.store(true, std::memory_order_release);
    if (run.c.cbSync) {
        run.c.cbSync->setChecked(true);
        run.c.cbSync->enabled = true;
    }
    rd.showQuickPanel();

    auto mediaList = std::make_unique<TTextList>();
    bool hasVideo = false;
    if (!share) {
        run.InitExercise();
        if (run.c.btPlay && !run.c.btPlay->enabled) {
            run.c.btPlay->enabled = true;
            if (run.c.rPlay) {
                run.c.rPlay->enabled = true;
                run.c.rPlay->visible = true;
            }
            if (run.c.rPause) run.c.rPause->visible = false;
            mlog::info("enabledPlay (readExerciseFromGPX)");
        }
        run.gpxOnlyExercise = true;
        rd.displayExercise(exercise.get(), true);
        rd.displayLegTimes();
        form.media.initPlaylistGrid(1, false);
        form.media.initPlaylistGrid(2, false);
        form.media.resetMediaPlayer();
        if (run.c.ImageControl) run.c.ImageControl->visible = false;
        bool firstGpx = true;
        // Files and sequences are matched by position, one sequence per file. Each file adds one
        // media entry: the video beside a GPX file, the video of a real-video description, or
        // otherwise a pause as long as its sequence.
        for (std::size_t k = 0; k < fileNames.size(); ++k) {
            const std::string& file = fileNames[k];
            TSequence* seq = k < static_cast<std::size_t>(exercise->sequenceList.count()) ? exercise->sequenceList[k]
                                                                                        : nullptr;
            // A sequence of duration 1800 gives "Pause.p|1800"; a missing sequence gives
            // "Pause.p|0".
            const std::string pause = "Pause.p|" + std::to_string(seq ? seq->getDuration() : 0);
            // The name changes under a case-insensitive removal only if it contains ".gpx", so
            // both .gpx and .gpx.zip files take this branch.
            if (mainform::course::replaceFirstNoCase(file, ".gpx", "") != file) {
                const std::string video = mainform::course::findCourseVideo(file);
                mediaList->push_back(video.empty() ? pause : video);
                hasVideo = hasVideo || !video.empty();
                // Only the first GPX file is searched for a start picture, whether one is found or
                // not.
                if (firstGpx) {
                    firstGpx = false;
                    const std::string picture = mainform::course::findCoursePicture(file);
                    if (!picture.empty()) {
                        if (auto* image = dynamic_cast<ui::ImageControl*>(run.c.ImageControl)) {
                            if (auto loaded = ui::Bitmap::load(picture)) {
                                image->bitmap = std::make_shared<ui::Bitmap>(std::move(*loaded));
                                form.media.firstRealImageLoaded = true;
                                image->visible = true;
                            } else {
                                mlog::info("Can´t open the image: " + picture + " " + "unknown format");
                            }
                        }
                        mainform::setTextOf(form.findChild("eEditorStartImage"), picture);
                    }
                }
            } else if (seq && seq->rlvContent) {
                // A real-video description: the folder joined as text with the stored path.
                const std::string video = TFileUtils::adjustFilenameToOS(TFileUtils::getPath(file) +
                                                                         seq->rlvContent->videoFilePath);
                exercise->name = seq->rlvContent->title;
                exercise->comment = seq->rlvContent->description;
                mainform::setTextOf(form.findChild("eEditorName"), exercise->name);
                mainform::setTextOf(form.findChild("eEditorComment"), exercise->comment);
                // The video goes to the playlist only if the file exists. The workout then gets a
                // playlist named like its file with .pdzp; otherwise the entry is a pause.
                if (exists(video)) {
                    mediaList->push_back(video);
                    exercise->playlist = replaceFirst(exercise->filename, ".pdzx", ".pdzp");
                    form.media.addFileToPlaylist(nullptr, 0, video, true, false);
                } else {
                    mediaList->push_back(pause);
                }
            } else {
                mediaList->push_back(pause);
            }
        }
        // The info box shows the first course's summary lines.
        if (ui::Memo* memo = run.c.mNextInfoT) {
            memo->beginUpdate();
            memo->clear();
            for (const std::string& line : first->gpxList->info(form.myFormatSettings)) memo->addLine(line);
            memo->endUpdate();
        }
        if (run.c.mNextInfo) run.setRectStrokeColor(run.c.mNextInfo, 0xFFDF2D8E);
        showNextInfoFor10s(form);
    }
    form.hideHourglass();
    mlog::info("Finish read GPX-file " + fileNames.back());
    // A share opening ends here with a relayout and map redisplay.
    if (share) {
        rd.myResizeGPX();
        rd.redisplayMap();
        return;
    }
    // The GPX tab is shown when a map kind is allowed, else the player.
    if (rd.allowOSMap || rd.allowGMap) {
        form.showActionArea("gpx");
        form.tiGPXClick(nullptr);
    } else {
        form.showActionArea("player");
        form.media.tiPlayerClick(nullptr);
    }
    // A minHeight of -99999 is taken as no elevation data; a warning is shown and both questions
    // are skipped.
    if (first->gpxList->minHeight == -99999) {
        showNextInfoFor10s(form);
        form.showInfo(translation::get(2096, "File") + " " + fileNames.back() + ": " +
                          translation::get(2097, "contains no elevation data."),
                      mtError);
        return;
    }
    // The video question takes the media list as its context, and the warm-up question then comes
    // from its answer handler. Without a video, the list is dropped and the warm-up question is
    // asked directly.
    if (askQuestions && hasVideo) {
        mlog::info("ModalResultObject (23)");
        const std::string text =
            fileNames.size() == 1
                ? translation::get(3074, "There is a video for this gpx-file, should I play this video with or without "
                                         "sound?||With sound (info): Even if you ride the gpx-track with dynamic "
                                         "duration, the video is played because of the sound with fixed duration.")
                : translation::get(3075, "There is minimum one video for this gpx-files, should I play this video(s) "
                                         "with or without sound?||With sound (info): Even if you ride the gpx-track "
                                         "with dynamic duration, the video is played because of the sound with fixed "
                                         "duration.");
        form.showQuestion(text, 61, 61, TModalContext{std::move(mediaList), {}});
        return;
    }
    mediaList.reset();
    if (askQuestions) askWarmUp(form);
}

void Courses::registerAnswers() {
    // The video-sound answers take the media list over: playlist 2 without sound, 1 with.
    const auto toPlaylist = [this](int playlist, int logNo) {
        // Each handler takes the media list by its log number, points the playlist at the
        // workout's .pdzp name, adds every entry and then asks the warm-up question. A missing
        // list only skips the adding.
        return [this, playlist, logNo](ui::Control*, int) {
            auto list = form.questions.takeModalResultObject<TTextList>(logNo);
            if (const auto& exercise = form.workoutLibrary.exercise)
                exercise->playlist = replaceFirst(exercise->filename, ".pdzx", ".pdzp");
            if (list)
                for (const std::string& entry : *list) form.media.addFileToPlaylist(nullptr, 0, entry, playlist == 2, false);
            askWarmUp(form);
        };
    };
    form.registerAnswer({61}, Answer::Yes, toPlaylist(2, 67));
    form.registerAnswer({61}, Answer::OK, toPlaylist(1, 51));
    // Answer Yes to question 55 adds only a warm-up; OK adds a warm-up and a cool-down.
    form.registerAnswer({55}, Answer::Yes, [this](ui::Control*, int) {
        form.rideDisplay.addWarmUpCoolDown(true, false);
        showNextInfoFor10s(form);
    });
    form.registerAnswer({55}, Answer::OK, [this](ui::Control*, int) {
        form.rideDisplay.addWarmUpCoolDown(true, true);
        showNextInfoFor10s(form);
    });
}

void Courses::addWarmUpCoolDown(bool addWarmUp, bool addCoolDown) {
    if (!addWarmUp && !addCoolDown) return;
    WorkoutRun& run = form.workoutRun;
    const auto exercise = form.workoutLibrary.exercise;
    if (!exercise) return;
    // The planned duration before the new parts is kept to scale the diagram width below.
    const double oldDuration = run.exerciseDurationPlanned;
    const std::string folder = mainform::course::gpxFolder(mainform::textOf(form.findChild("eConfigMyExerciseDirectory")));
    TFileUtils::checkDirSequence(folder);
    // The workout file moves into the GPX folder. If it is already there, the current workout is
    // saved under that name first, and the new one gets a _B suffix, e.g. Tour.pdzx becomes
    // Tour_B.pdzx.
    exercise->originalFilename = exercise->filename;
    exercise->filename = folder + TFileUtils::removePath(exercise->filename);
    if (exercise->originalFilename == exercise->filename) {
        exercise->saveAs(form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2);
        exercise->filename = replaceFirst(exercise->filename, ".pdzx", "_B.pdzx");
    }
    // Without the playlistOf hook, both playlists count as absent and are left unchanged.
    TPlayList* list1 = playlistOf ? playlistOf(1) : nullptr;
    TPlayList* list2 = playlistOf ? playlistOf(2) : nullptr;
    bool playlistsChanged = false;
    // Each new part is one sequence with a single standard leg of duration 600 at 80 rpm.
    const auto makePart = [](const char* name) {
        auto* seq = new TSequence();
        seq->name = name;
        auto* leg = new TLeg();
        leg->setStandardLeg();
        leg->duration = 600;
        leg->rpm = 80;
        seq->legList.add(leg);
        return seq;
    };
    if (addWarmUp) {
        TSequence* seq = makePart("WarmUp");
        // Inserting at the front shifts every sequence index by one, so a pending skip target
        // moves with it and its progress is reset.
        exercise->sequenceList.insert(0, seq);
        run.legDurationRest = 600;
        run.legDuration = 600;
        run.diffLegGone = 0;
        run.inSkipSeq = false;
        if (run.skipCurSeqNr >= 0) {
            ++run.skipCurSeqNr;
            run.exerciseDurationGonePlanned = 0;
            run.legDurationGone = 0;
            run.legDurationGoneReal = 0;
            mlog::info("set skipCurSeqNr to (addWarmUp) " + std::to_string(run.skipCurSeqNr));
        }
        // The run jumps to the warm-up's first leg, and the totals grow by the part's 600.
        run.curSeqNr = 0;
        run.curLegNr = 0;
        run.curLeg = seq->legList.first();
        run.exerciseDurationRest += 600;
        run.exerciseDurationPlanned += 600;
        run.exerciseDurationReal += 600;
        form.rideDisplay.displayLegTimes();
        run.initCurSeq(true);
        run.initNextNr();
        run.nextSkipSeq = true;
        form.rideDisplay.displayLegInfo(run.curSeqNr, run.curLoopNr, run.curLegNr, true, false, false, false, true,
                                        true);
        form.rideDisplay.displayLegInfo(run.nextSeqNr, run.nextLoopNr, run.nextLegNr, false, true, false, false, true,
                                        false);
        if (list1 && list1->count() > 0 && mediaServices) {
            mediaServices->autoFillPlaylist(*list1, exercise->getAllLegsReverse(), 2, true, form.sportType,
                                            exercise->importedExercise, exercise->getDuration() > 7200);
            playlistsChanged = true;
        }
        // The second playlist gets a pause of 600 at its front to match the warm-up.
        if (list2 && list2->count() > 0) {
            auto* pause = new TPlayEntry();
            pause->filename = kPauseFilename;
            pause->startPos = 0;
            pause->duration = 600;
            pause->maxDuration = 86400;
            list2->insert(0, pause);
            playlistsChanged = true;
        }
    }
    if (addCoolDown) {
        // The cool-down is appended, so the current position stays and only the next numbers are
        // recalculated.
        exercise->sequenceList.add(makePart("CoolDown"));
        run.exerciseDurationRest += 600;
        run.exerciseDurationPlanned += 600;
        run.exerciseDurationReal += 600;
        form.rideDisplay.displayLegTimes();
        run.initNextNr();
        if (list1 && list1->count() > 0 && mediaServices)
            mediaServices->autoFillPlaylist(*list1, exercise->getAllLegs(), 2, false, form.sportType,
                                            exercise->importedExercise, exercise->getDuration() > 7200);
    }
    // The course data again, for the diagram width of the longer workout.
    std::unique_ptr<TMySpeedCalculator> speed = courseSpeedCalculator(exercise->filename);
    // The sequence being resumed has its offset zeroed for the re-read and then restored from
    // skipCurGPXTime, rounded half to even.
    TSequence* resumed = run.skipCurSeqNr >= 0 && run.skipCurSeqNr < exercise->sequenceList.count()
                             ? exercise->sequenceList[run.skipCurSeqNr]
                             : nullptr;
    if (resumed) resumed->gpxOffset = 0;
    const float width = run.c.rExercise ? run.c.rExercise->width : 0;
    // The diagram width shrinks with the longer workout: width 900, old 3600 and new 4800 give a
    // share of 0.75 and 675.
    const double share = run.exerciseDurationPlanned > 0 ? oldDuration / run.exerciseDurationPlanned : 1;
    lastCourseReadWidth = static_cast<float>(width * share);
    exercise->readGPXData(lastCourseReadWidth, form.rideDisplay.allowOSMap || form.rideDisplay.allowGMap, speed.get(),
                          true, -1);
    if (resumed) resumed->gpxOffset = core::roundHalfEvenInt(run.skipCurGPXTime);
    speed.reset();
    exercise->importedExercise = true;
    exercise->code.clear();
    exercise->originalCode.clear();
    exercise->avoidFree = true;
    exercise->addWarmUpCoolDownToGPX = true;
    form.rideDisplay.displayExercise(exercise.get(), true);
    // After a playlist change, both grids are refilled and the playlist path is moved into the GPX
    // folder.
    if (playlistsChanged) {
        form.media.fillPlaylistGrid(0);
        form.media.fillPlaylistGrid(1);
        TFileUtils::checkDirSequence(folder);
        if (!exercise->playlist.empty()) exercise->playlist = folder + TFileUtils::removePath(exercise->playlist);
    }
}
