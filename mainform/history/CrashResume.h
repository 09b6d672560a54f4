#pragma once
// Resuming rides the program did not store: the start page's "Continue last workout" when an
// active rider has a journal, and the rides rebuilt from the journals, paused at the recorded
// workout position. Holds no state of its own: CrashResume(form) works on the window.

#include <optional>
#include <string>
#include <vector>

#include "core/IntegerUtils.h"
#include "ride/TrainingValues.h"

class TPedalzonF;
class WorkoutRun;
class TExercise;
class TTraining;
class TPlayList;

namespace ui {
class Control;
}

class CrashResume {
public:
    explicit CrashResume(TPedalzonF& form);

    // The start page offers "Continue last workout" when an active rider has a journal.
    // Journals of rides already stored are not offered: their missing exports are
    // finished first (finishStoredRides).
    void checkForCrashFiles();
    // For each journal whose ride file was stored while its exports were not: writes the
    // missing exports from the ride file and deletes the journal. One notice names the
    // files written, or those still missing (their journal stays).
    void finishStoredRides();
    // The ride file a journal's ride was stored to: the journal's mark, else a ride file of
    // the rides folder with the journal's rider and start time; empty when none.
    std::string storedRideOf(const std::string& journal, const std::vector<std::string>& lines) const;
    // Rebuilds the active riders' rides from their journals, paused at the recorded position.
    void openCrashFiles();
    // The start page's last-workout button back from its crash state.
    void resetWizardOpenLast();
    // Plays playlist 2 (second) or 1 from the entry and offset the workout time falls on.
    void seekPlaylistToWorkoutTime(bool second);
    // The entry the workout time falls on and the seconds into its file to play from; none when
    // no entry reaches that time.
    struct PlaylistPlace {
        std::int32_t index = -1;
        double startSeconds = 0;
    };
    static std::optional<PlaylistPlace> playlistPlace(const TPlayList& list, double workoutSeconds);
    // The support archive of a journal that could not be rebuilt: journal + ".zip" (an older one
    // replaced) with the journal, the workout file (the resolved one when the name as read does
    // not exist), the workout's course files and the newest three program logs of logsFolder.
    static std::string packSupportArchive(const std::string& journal, const std::string& workoutRead,
                                          const std::string& workoutResolved, const TExercise* exercise,
                                          const std::string& logsFolder);
    // A journal's name without braces; the file is moved, never over another one.
    static std::string unbracedJournal(const std::string& path);
    // The run's hook and the last-workout button's click in its crash state.
    static void bind(TPedalzonF& form);

private:
    ui::Control* riderStartCheck(int rider) const;
    int activeRiderOfJournal(const std::string& path) const;
    std::string trainingsFolder() const;
    void rebuildFreeTraining(TExercise& exercise, int preferred);
    // What a journal recorded of the course: each part's start time and first ride
    // millisecond, its points, and the recorder's last state line.
    struct RecordedCourse {
        TIntegerList firstTimes;
        std::vector<std::string> startTimes;
        TTrainingGPXValueListList parts{"parts", true};
        std::string lastGpxInfo;
    };
    // The course strip at the recorded position in the current sequence.
    void restoreCoursePosition(const TExercise& exercise);
    // The rider's course recording reopened with the recorded parts; the number of parts opened.
    std::int32_t restoreCourseRecordings(int rider, TTraining& training, const TExercise& exercise,
                                         RecordedCourse& recorded);

    TPedalzonF& form;
    WorkoutRun& run;
};
