#pragma once
// The workout library: reading the workouts, the list (sgExercises) with its info rows,
// search, filter buttons, header sort and filters, Done and favourite marks, description,
// deletion and training-plan activation, and opening a workout. It owns the library and
// the current workout (exercise), which the editor edits and the run rides. It calls the run
// (its display of a loaded workout), the ride display, downloads and the settings part.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "mainform/shell/FormPart.h"
#include "model/DisplayExercises.h"

class TDisplayExerciseBase;
class TExercise;
class TSequence;
class TTraining;
class TMySpeedCalculator;
class TRider;
class TStatusF;
class TPlayList;
namespace workoutlibrary {
class PictureThreads;
}

class WorkoutLibrary : public mainform::FormPart {
public:
    explicit WorkoutLibrary(TPedalzonF& form);
    ~WorkoutLibrary() override;

    // ---- The workout list
    // Filled with the library's own reading; the shell calls it at start-up.
    mainform::Hook<void(TStatusF* status)> readAllExercises;
    mainform::Hook<void(ui::Control* sender)> btExercisesClearFilterClick;
    mainform::Hook<void(ui::Control* sender)> btExerciseDescriptionClick;
    // Filled with the library's own handlers; the tool timer tick calls them.
    mainform::Hook<void(int row, bool flag)> sgExercisesCellButtonClickInner;
    mainform::Hook<void(int row)> sgExercisesCellClickInner;
    // Moves the list's selection up (iExercisesUp) or down (iExercisesDown).
    mainform::Hook<void(ui::Control* sender)> sgExercisesUpClick;
    mainform::Hook<void()> showExerciseDownloadProgress;
    mainform::Hook<void()> myResizeExercises;
    mainform::Hook<void()> resizeExerciseFilter;
    mainform::Hook<float()> getScrollBarWidth;

    // ---- The current workout
    mainform::Hook<std::unique_ptr<TMySpeedCalculator>()> createSpeedCalculator;
    mainform::Hook<std::string()> getActiveRiderSportType;
    mainform::Hook<void(ui::Control* sender)> generateStrengthClimb;

    // ---- The editor
    mainform::Hook<void(ui::Control* sender)> btEditorAutoMusicClick;
    mainform::Hook<void(ui::Control* sender)> btEditorProModeClick;
    mainform::Hook<void()> fillPlaylistWithMetronome;
    mainform::Hook<void()> layoutEditorProMode;
    mainform::Hook<void(int grid, bool flag)> refreshPlaylistGrids;
    mainform::Hook<void(bool playlist1)> resetEditorPlaylistTimes;
    mainform::Hook<void(bool show)> showLegEditDetails;

    // ---- State the shell reads and sets
    std::shared_ptr<TExercise> exercise;
    std::shared_ptr<TExercise> simpleExercise;
    bool updateExerciseList = false;
    int currContentType = 0;
    // The workout list has been read once.
    bool firstReadExercisesDone = false;
    int editorMode = -1;

    // ---- Read by the page clicks
    // The workout grid is to be built again when the list is shown next.
    bool updateExerciseDisplay = false;

    // ---- Distance legs of the run
    // Marks whether the current leg ends by distance; rider 1, 2 or 0 (each ride) notes
    // the ride's distance at the leg start.
    void checkForTargetMeter(std::int32_t rider, bool showLabels);
    mainform::Hook<void()> updateSimpleEditorButtons;
    // ---- leg info and diagram
    // The leg labels of the riding screen: the leg's target distance, or its duration.
    void showLegTargetLabels(bool showTargetDistance);
    mainform::Hook<std::string(const std::string& description)> getGpxSummaryText;
    // ---- Called by the ride display tick
    // The workout grid for the workout of the current download.
    mainform::Hook<void()> updateExerciseGrid;

    // ---- The library: reading, grid, info rows, opening a workout
    void bindControls() override;
    // The library, one entry per workout code.
    TDisplayExerciseList displayExerciseList{true};
    std::string exercisePath1;
    std::string exercisePath2;
    std::string exercisePath3;
    std::string exercisePath4;
    std::string exercisePath5;
    bool displayTSS = false;
    // The type filter's items made by the grid build (race, group sessions, favourites, plans).
    std::vector<std::string> dynamicTypeItems;
    bool removeExercisesGroup = false;
    // The grid row taken as selected; the first info row and their count (-1: none).
    int sgExercisesRow = -1;
    int sgExercicesLastRow = -1;
    int sgExercicesLastRowCount = 0;
    bool inviteForGroupSession = false;
    bool suppressAudio = false;
    bool suppressVideo = false;
    bool testExercise = false;
    // The riding screen must be laid out again for another kind of workout.
    int lastRiderCount = -1;
    // ---- Shown rider panels, as counted when a course workout is loaded
    // One for rider 1 when pRider1 or rRider1 is visible, one for rider 2 likewise.
    int getVisibleRiderCount() const;

    void doReadAllExercises(TStatusF* statusForm);
    // Hands the download list's workout offers to the display groups; waits (11 steps) for a
    // newer list the update check is storing.
    void addDownloadsToExercises();
    int downloadWaitStepMs = 500;
    void readWorkoutOfTheDay(bool firstRider, TRider* rider);
    // One error report per run; without a support address only logged.
    void sendErrorReport(const std::string& subject, const std::string& message);
    bool errorReportSent = false;
    void readExercises(const std::string& folder, bool first, bool isMy, bool isApp);
    void buildExerciseGrid();
    void refreshExerciseGrid(ui::Control* sender);
    void updateExerciseCountHeader();
    void sgExercisesApplyStyleLookup(ui::Control* sender);
    // The language item of the settings page ("EN" without one).
    std::string chosenLanguage() const;

    TDisplayExercise* getDisplayExerciseByIndex(const std::string& key);
    TDisplayExercisePtr getDisplayExerciseByCode(const std::string& key, int purpose);
    int getDisplayExerciseDownloadCount(const std::string& key);

    void sgExercisesCellClick(int col, int row);
    void doSgExercisesCellClickInner(int row);
    int removeExerciseInfoRows(bool reapply);
    void layoutExerciseInfoPanel(bool showMusic, bool showMusicAndVideo, bool showVideo, bool showExerciseOnly,
                                 int textLength);
    void readExerciseInfo(const std::string& key, bool fromClick);
    // A rider follows this plan: the Done button stands in for the favourite button.
    bool doneButtonApplies(const std::string& plan) const;
    void doSgExercisesCellButtonClickInner(int row, bool askJoinGroupSession);
    void selectExercise(const std::string& key, int row, bool askJoinGroupSession, bool askGpxWarmUp);

    void readExercise(const std::string& key, bool interactive, bool forStoredRide, bool askJoinGroupSession,
                      bool askGpxWarmUp, bool resetCourseStart);
    void readExerciseFromFilename(std::string fileName, const std::string& sportType, bool fileOnly, bool interactive,
                                  bool forStoredRide, bool askJoinGroupSession, bool askGpxWarmUp,
                                  bool resetCourseStart);
    void freeExercise();

    // ---- Info rows: playlist names, pictures of offers, the cadence question
    // Reads a workout's playlist file into the first list and returns the second
    // (subsystem of media playback; until it lands no workout on disk lists its media).
    mainform::Hook<std::unique_ptr<TPlayList>(TPlayList& first, const std::string& file, const std::string& language)>
        openPlayList;
    // The number of the latest picture fetch; a finished fetch shows its picture only while it is the latest.
    std::atomic<int> downloadImageIndex{0};
    // One thread per fetched picture address; joined when the library goes.
    std::unique_ptr<workoutlibrary::PictureThreads> pictureThreads;
    // Fetches the picture of an offer when its address lies under the content server, else the
    // default picture; false when nothing was fetched.
    bool showOfferPicture(const std::string& startImage, const std::string& defaultPicture);
    void joinPictureThreads();
    // The metronome files of the cadence help lie in the free media folder.
    bool hasMetronomeFiles() const;
};
