#pragma once
// Saving the edited workout: the save buttons of the editor and the player page, writing
// the workout file, its course files and its place in the library, the panel's workout and
// playlist actions and the answers about empty workouts and a missing own-workouts folder.
// One per main window, created when the workout import binds its controls; it fills the
// library's saving hooks. The editor holds it as `workoutSave`.

#include <string>
#include <vector>

#include "mainform/shell/FormPart.h"

class TDisplayExerciseBase;
class TExercise;

class WorkoutSave : public mainform::FormPart {
public:
    explicit WorkoutSave(TPedalzonF& form);
    // Creates (or replaces) the one of this window and binds it.
    static WorkoutSave& create(TPedalzonF& form);
    static WorkoutSave& of(const TPedalzonF& form);
    void bindControls() override;

    // The editor's two playlists as saving reads and writes them; the media player
    // provides them (none: the playlists do not exist).
    struct PlaylistFiles {
        virtual ~PlaylistFiles() = default;
        // Entry file names of playlist 1 (music or training video) or 2 (course video).
        virtual std::vector<std::string> fileNames(int playlist) const = 0;
        virtual bool& containsVideo(int playlist) = 0;
        virtual bool& containsAudio(int playlist) = 0;
        // Writes both playlists to the file; throws when it cannot.
        virtual void saveAs(const std::string& file) = 0;
    };
    PlaylistFiles* playlists = nullptr;
    // Planned workouts are being downloaded in bulk (Ctrl on Save does nothing then).
    bool inTrainingPeaksBulk = false;

    TExercise* exercise() const;
    // Save of the player page and Save / Save As of the editor.
    void btPlayListSaveClick(ui::Control* sender);
    // Writes the current workout as folder + name; false when nothing was written.
    bool saveExercise(const std::string& name, const std::string& folder, bool newEntry = false,
                      bool newFile = false);
    // Saves an imported or edited workout before a ride; never throws.
    void storeExercise();
    std::string resolveSaveDirectory(const std::string& folder, const std::string& fileName) const;
    float getExerciseScreenshotMaxWidth(const TDisplayExerciseBase& workout) const;
    void copyCourseFilesToMyWorkouts();
    void setExerciseSportFromRider(TExercise* workout);
    // The own-workouts folder with a trailing separator.
    std::string myWorkoutsFolder() const;
    // Takes the playlist grid's start and duration edits (player page edit mode).
    mainform::Hook<void(int playlist)> saveStartPosDurationChange;
};
