// Opening a course workout: where the map starts (resume point or the first course point),
// the course summary in the next-info box, the summary from a resume point, and the cadence
// question when a bike workout with cadence targets has no music.
#include <filesystem>
#include <system_error>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/courses/Courses.h"
#include "mainform/library/CourseStart.h"
#include "mainform/library/Sort.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/PedalzonF.h"
#include "media/EditorPlaylists.h"
#include "media/PlayList.h"
#include "model/Exercises.h"
#include "model/GPX.h"

namespace {

// The rider's map position and the heading toward the next point.
void setMapPosition(TPedalzonF& form, const TGPXList& course, int index) {
    // Both callers in this file pass an index already checked against the list's count.
    const TGPXData& point = *course[index];
    if (Courses* courses = form.rideDisplay.courses.get()) {
        courses->curGpxLat = point.lat;
        courses->curGpxLon = point.lon;
        // The flag is stored with release order after lat and lon are written, so a thread that
        // reads it with acquire order also sees the new coordinates.
        courses->curGPXChanged.store(true, std::memory_order_release);
    }
    if (CourseMap* map = form.rideDisplay.courseMap.get()) map->calcGPXHeading(course, index);
}

}  // namespace

namespace workoutlibrary {

// A valid resume point (both indices in range) wins. Otherwise the first sequence with a non-empty
// course is used, and its summary is shown only when it is sequence 0. Both paths stop after
// placing the map once.
void setCourseStartPosition(WorkoutLibrary& library) {
    TPedalzonF& form = library.form;
    WorkoutRun& run = form.workoutRun;
    TExercise* exercise = library.exercise.get();
    if (!exercise) return;
    const int seqCount = exercise->sequenceList.count();
    mlog::info("check skip gpxPart: " + std::to_string(run.skipCurSeqNr) + "/" + std::to_string(seqCount) + " " +
               std::to_string(run.skipCurGPXZoom));
    if (run.skipCurSeqNr >= 0 && run.skipCurSeqNr < seqCount) {
        const TSequence* seq = exercise->sequenceList[run.skipCurSeqNr];
        if (seq && seq->gpxList && run.skipCurGPXZoom >= 0 && run.skipCurGPXZoom < seq->gpxList->count()) {
            mlog::info("skip gpxPart: " + std::to_string(run.skipCurSeqNr) + "/" + std::to_string(seqCount) + " " +
                       std::to_string(run.skipCurGPXZoom) + "/" + std::to_string(seq->gpxList->count()));
            setMapPosition(form, *seq->gpxList, run.skipCurGPXZoom);
            return;
        }
    }
    for (int i = 0; i < seqCount; ++i) {
        const TSequence* seq = exercise->sequenceList[i];
        if (!seq || !seq->gpxList || seq->gpxList->count() < 1) continue;
        mlog::info("found gpxList: " + std::to_string(i));
        if (i == 0) {
            mlog::info("Display info");
            // The memo is filled between beginUpdate and endUpdate, and only when it exists.
            if (ui::Memo* memo = run.c.mNextInfoT) {
                memo->beginUpdate();
                memo->lines = getGpxSummaryLines(library, seq->gpxList->info(form.myFormatSettings));
                memo->endUpdate();
            }
            if (run.c.mNextInfo) run.setRectStrokeColor(run.c.mNextInfo, 0xFFDF2D8E);
            form.resizeInfoMemo = 1;
            mlog::info("Displayed info");
        }
        mlog::info("set start point");
        setMapPosition(form, *seq->gpxList, 0);
        mlog::info("start point set");
        return;
    }
}

// Leaves tmpDescription as it was when either resume index is negative or out of range.
void setResumeSummary(WorkoutLibrary& library) {
    WorkoutRun& run = library.form.workoutRun;
    TExercise* exercise = library.exercise.get();
    if (!exercise || run.skipCurSeqNr <= -1 || run.skipCurGPXZoom <= -1) return;
    if (run.skipCurSeqNr >= exercise->sequenceList.count()) return;
    TSequence* seq = exercise->sequenceList[run.skipCurSeqNr];
    // A resume point beyond the course has no summary of its own.
    if (!seq || !seq->gpxList || run.skipCurGPXZoom >= seq->gpxList->count()) return;
    // Recomputes from the resume point before the summary is built from it.
    seq->gpxList->recalcProperties(run.skipCurGPXZoom);
    // The summary's markers are those of the chosen language: German only for DE.
    const std::string language = library.chosenLanguage() == "DE" ? "DE" : "EN";
    exercise->tmpDescription = exercise->getGPXInfoStr(library.form.myFormatSettings, language, run.skipCurSeqNr,
                                                       run.skipCurGPXZoom, exercise->hasAltitude());
}

bool askForMetronome(WorkoutLibrary& library, bool forStoredRide) {
    TPedalzonF& form = library.form;
    const TExercise* exercise = library.exercise.get();
    // Never asks for a simple workout, a group-session invitation or a stored ride.
    if (!exercise || form.workoutRun.simpleExercise || library.inviteForGroupSession || forStoredRide) return false;
    if (!library.hasMetronomeFiles() || !exercise->isBike() || !exercise->hasRPMInfos()) return false;
    const TPlayList* playlist = nullptr;
    if (const Courses* courses = form.rideDisplay.courses.get(); courses && courses->playlistOf)
        playlist = courses->playlistOf(1);
    // Only the first course's playlist is checked; a non-empty one means music is already there.
    if (playlist && playlist->count() > 0) return false;
    // Returns true once the question is shown; the answer is handled elsewhere.
    form.showQuestion(translation::get(3112, "Should we add the cadence help with the metronome files?"), 95, 0);
    return true;
}

}  // namespace workoutlibrary

bool WorkoutLibrary::hasMetronomeFiles() const {
    const std::string folder = editor::metronomeFolder(form.appPathRef);
    std::error_code ec;
    // The error_code overloads turn a missing or unreadable folder into an empty loop and false.
    // The first regular file is enough for true.
    for (const auto& file : std::filesystem::directory_iterator(folder, ec))
        if (file.is_regular_file(ec)) return true;
    return false;
}
