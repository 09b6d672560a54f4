#pragma once
// Planned-workout downloads from the training platforms and the downloads tab
// (tiDownload), and the platform logins in the in-window browser that uploads and downloads
// share (login). It owns no controls yet; what the shell and the library call of it are hooks
// until the downloads are built.

#include <atomic>
#include <string>

#include "mainform/downloads/PlatformLogin.h"
#include "mainform/shell/FormPart.h"

class TRider;

class PlanDownloads : public mainform::FormPart {
public:
    explicit PlanDownloads(TPedalzonF& form);

    // List (empty workout id) or fetch the planned workouts of the rider's platform; a code
    // taken by the login's capture is exchanged first; without a login they start it in the
    // in-window browser. fromWizard is the call mode (0 downloads tab, 1 start-page dialog,
    // 2 and 3 workout-of-the-day worker, 4 and 5 after Yes on its login question).
    using Download = mainform::Hook<void(TRider* rider, const std::string& workoutId,
                                         const std::string& authCode, int fromWizard)>;
    Download downloadExerciseTrainingPeaks;
    Download downloadExerciseTodaysPlan;
    Download downloadExerciseTredict;
    Download downloadExerciseIntervals;
    Download downloadExerciseSpeedVille;
    Download downloadExercisePushingLimits;
    Download downloadExercise2Peak;
    Download downloadExerciseFinalSurge;
    Download downloadExerciseTrainerDay;
    Download downloadExerciseAthletica;
    Download downloadExerciseHumango;
    Download downloadExerciseXert;
    mainform::Hook<void()> afterStoragePathsChanged;
    mainform::Hook<void(ui::Control* sender)> iConnectionsStravaXExitClick;
    mainform::Hook<void(int kind, int flag)> placeActivatePlanButton;
    mainform::Hook<void(ui::Grid* grid, int col, int row)> sgDownloadsCellClick;
    mainform::Hook<void(ui::Control* sender)> tiDownloadClick;

    // ---- Platform logins in the in-window browser
    PlatformLogin login{form};
    // Logins through the in-window browser being awaited
    std::atomic<bool> waitForTrainingPeaksLogin{false};
    std::atomic<bool> waitForTodaysPlanLogin{false};
    std::atomic<bool> waitForTredictLogin{false};
    std::atomic<bool> waitForIntervalsLogin{false};
    std::atomic<bool> waitForSpeedVilleLogin{false};
    std::atomic<bool> waitForPushingLimitsLogin{false};
    std::atomic<bool> waitFor2PeakLogin{false};
    std::atomic<bool> waitForFinalSurgeLogin{false};
    std::atomic<bool> waitForTrainerDayLogin{false};
    std::atomic<bool> waitForAthleticaLogin{false};
    std::atomic<bool> waitForHumangoLogin{false};
    std::atomic<bool> waitForXertLogin{false};
    // ---- Called by the ride display tick
    mainform::Hook<void(bool enabled)> enabledDownloadButtons;
    mainform::Hook<void(ui::Control* sender)> btWizardDownloadRider1TPClick;
    mainform::Hook<void()> resetDownloadCode;
    mainform::Hook<void()> clearDownloadInfoMessage;
};
