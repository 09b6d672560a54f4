#pragma once
// Uploads to training platforms: the upload queue and its questions. It owns no controls
// yet; what the shell, the questions and the ride history call of it are hooks until the
// uploads are built.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "mainform/shell/FormPart.h"

class TTraining;

class Uploads : public mainform::FormPart {
public:
    explicit Uploads(TPedalzonF& form);

    using Ride = std::shared_ptr<TTraining>;
    // Asks 36 or 37 with a new upload job for the ride and platform bit.
    mainform::Hook<void(const Ride& ride, std::int32_t platformBit)> uploadTraining;
    // Each logs in when needed, uploads, marks the platform bit on the ride and goes on
    // with the next queued upload; called with the code the login's capture took, it first
    // exchanges the code.
    using Upload = mainform::Hook<void(const Ride& ride, const std::string& code)>;
    Upload uploadTrainingStrava;
    mainform::Hook<void(const Ride& ride, bool flag)> uploadTrainingToLeaderboard;
    Upload uploadTrainingTrainingPeaks;
    Upload uploadTrainingTodaysPlan;
    Upload uploadTrainingTredictPlan;
    Upload uploadTrainingIntervals;
    Upload uploadSpeedVille;
    Upload uploadRunalyze;
    Upload uploadPushingLimits;
    Upload upload2Peak;
    Upload uploadSuunto;
    Upload uploadFinalSurge;
    Upload uploadTrainerDay;
    Upload uploadAthletica;
    Upload uploadWahoo;
    Upload uploadCoros;
    Upload uploadHumango;
    Upload uploadXert;
    Upload uploadMapMyTracks;

    // ---- State the shell reads and sets
    bool startUploadTraining = false;
    // A login through the in-window browser is awaited (platforms without planned workouts;
    // the others are in planDownloads).
    std::atomic<bool> waitForStravaLogin{false};
    std::atomic<bool> waitForRunalyzeLogin{false};
    std::atomic<bool> waitForSuuntoLogin{false};
    std::atomic<bool> waitForWahooLogin{false};
    std::atomic<bool> waitForCorosLogin{false};
    std::atomic<bool> waitForMapMyTracksLogin{false};
};
