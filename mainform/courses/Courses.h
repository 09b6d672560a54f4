#pragma once
// Courses: opening course files as a workout, warm-up and cool-down, the course step of the
// service thread (markers, current point, slope writes, time correction, auto-pause request),
// the tick's course work (markers, video speed, course end) and the GPX repair tools. One per
// main window, made by the ride display's binding, which holds it as `courses` and whose
// hooks (addWarmUpCoolDown, btWizardGPXReadClick, displayCourseMarkers, checkCourseVideoSpeed,
// processCourseStep) and the sensor intake's setCurrentGPXStep it fills.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "mainform/shell/FormPart.h"

class ICourseVideo;
class TExercise;
class TPlayList;
class TGPXData;
class TGPXList;
class TGPXRawList;
class TMySpeedCalculator;
class TSequence;
class TTraining;
namespace editor {
class MediaServices;
}

// Direction suffix of a course marker icon: none, "R.png", "L.png".
enum class TGpxDir : std::uint8_t { none, R, L };
const char* gpxDirSuffix(TGpxDir dir);

class Courses : public mainform::FormPart {
public:
    explicit Courses(TPedalzonF& form);
    ~Courses() override;
    // Creates the window's courses and fills the hooks (from the ride display's binding).
    static void attach(TPedalzonF& form);
    void bindControls() override;

    // ---- Course step (service thread)
    // One step: markers, current point, slope writes, labels, zoom index, time correction and
    // the auto-pause request. Works on copies of the course and the rides taken at entry, so
    // the UI thread may replace them meanwhile.
    void setCurrentGPXStep();
    // The current course part as the step sees it: an aliasing pointer that keeps the
    // workout alive; published by the run when a sequence becomes current. A pointer under a
    // mutex: the library's atomic shared_ptr gives up its lock after a load without release.
    class SharedSeq {
    public:
        std::shared_ptr<TSequence> load() const {
            std::lock_guard lock(mutex_);
            return seq_;
        }
        void store(std::shared_ptr<TSequence> seq) {
            std::lock_guard lock(mutex_);
            seq_.swap(seq);
        }

    private:
        mutable std::mutex mutex_;
        std::shared_ptr<TSequence> seq_;
    };
    SharedSeq courseSeq;
    static void publishCourseSeq(TPedalzonF& form, const std::shared_ptr<TExercise>& exercise, TSequence* seq);

    // Marker positions written by the step and read by the tick; each changed flag is stored
    // with release after the values it announces.
    std::atomic<double> curGpxLat{0}, curGpxLon{0};
    std::atomic<TGpxDir> gpxDir{TGpxDir::none};
    std::atomic<bool> curGPXChanged{false};
    std::atomic<double> curGpx2Lat{0}, curGpx2Lon{0};
    std::atomic<TGpxDir> gpxDir2{TGpxDir::none};
    std::atomic<bool> curGPX2Changed{false};
    std::atomic<double> curGpxHeight{0};
    // Time difference of a shown course video to the workout, s.
    std::atomic<double> curVideoDiff{0};
    // Heading to the raw point after index (the course map fills it).
    std::function<void(const TGPXRawList& raw, std::int32_t index)> calcGPXRawHeading;
    // Labels the step queues texts for.
    ui::Control* lWattLeg = nullptr;
    ui::Control* lPlayerDur = nullptr;

    // ---- Tick work (UI thread)
    void updateCourseMarkers();
    // The run's pause and resume of distance mode (the first two cases of the tick's auto
    // pause); true when one ran, so the riders' own cases wait for the next tick.
    bool serveDistanceAutoPause();
    void checkVideoSpeed();
    void serveCourseStep();
    // The map's marker update: recorded-ride marker or rider marker, icon file name, direction
    // suffix, position (the course map fills it; markers do not move while it is empty).
    std::function<void(bool recorded, const std::string& iconFile, const std::string& suffix, double lat, double lon)>
        updateMapMarker;
    std::function<void()> centerMapOnBike;
    // The course video of the speed check (none without a player).
    std::shared_ptr<ICourseVideo> courseVideo;
    std::int32_t nextVideoCheckStep = 20;
    std::int64_t startImageMediaTimeX = 0;
    double exerciseMediaStart = 0;

    // ---- Opening (UI thread)
    void btWizardGPXReadClick(ui::Control* sender);
    // Builds the course workout of the files (names as chosen, "|" is a legal name character).
    void readExerciseFromGPX(ui::Control* sender, const std::vector<std::string>& fileNames, bool askQuestions);
    void addWarmUpCoolDown(bool addWarmUp, bool addCoolDown);
    // Speed model of the course reading from rider 1, else rider 2, else the defaults; a folder
    // "MTB" in the path makes the bike a mountain bike.
    std::unique_ptr<TMySpeedCalculator> courseSpeedCalculator(const std::string& path) const;
    // The diagram width the last warm-up or cool-down handed to the course reading.
    float lastCourseReadWidth = 0;
    // The workout's playlists (1 music, 2 video) as the media part holds them, and the media
    // services that refill playlist 1; without them the warm-up leaves the playlists alone.
    std::function<TPlayList*(int number)> playlistOf;
    editor::MediaServices* mediaServices = nullptr;

    // ---- GPX repair (UI thread)
    void btRecalcElevationClick(ui::Control* sender);
    void readElevationForGPX(const std::string& filename);

private:
    void changeCourseGradient(const TGPXList& list, const TGPXData& point, const std::shared_ptr<TTraining> (&rides)[2],
                              TDateTime now);
    void registerAnswers();
};
