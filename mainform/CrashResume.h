#pragma once
// Resuming rides the program did not store: the start page's "Continue last workout" when an
// active rider has a journal, and the rides rebuilt from the journals, paused at the recorded
// workout position. Holds no state of its own: CrashResume(form) works on the window.

#include <string>

class TPedalzonF;
class WorkoutRun;
class TExercise;

namespace ui {
class Control;
}

class CrashResume {
public:
    explicit CrashResume(TPedalzonF& form);

    // The start page offers "Continue last workout" when an active rider has a journal.
    void checkForCrashFiles();
    // Rebuilds the active riders' rides from their journals, paused at the recorded position.
    void openCrashFiles();
    // The start page's last-workout button back from its crash state.
    void resetWizardOpenLast();
    // A journal's name without braces; the file is moved, never over another one.
    static std::string unbracedJournal(const std::string& path);
    // The run's hook and the last-workout button's click in its crash state.
    static void bind(TPedalzonF& form);

private:
    ui::Control* riderStartCheck(int rider) const;
    int activeRiderOfJournal(const std::string& path) const;
    std::string trainingsFolder() const;
    void rebuildFreeTraining(TExercise& exercise, int preferred);

    TPedalzonF& form;
    WorkoutRun& run;
};
