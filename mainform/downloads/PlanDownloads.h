#pragma once
// Planned-workout downloads from the training platforms and the downloads tab
// (tiDownload). It owns no controls yet; what the shell and the library call of it are hooks
// until the downloads are built.

#include <atomic>
#include <string>

#include "mainform/shell/FormPart.h"

class TRider;

class PlanDownloads : public mainform::FormPart {
public:
    explicit PlanDownloads(TPedalzonF& form);

    using Download = mainform::Hook<void(TRider* rider, const std::string& code, bool list, int mode)>;
    // List or fetch the planned workouts of the rider's platform; without a login they start
    // it in the in-window browser.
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

    // ---- Logins through the in-window browser being awaited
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
