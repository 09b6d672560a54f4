#pragma once
// Uploads to training platforms: the upload queue and its questions. It owns no controls
// yet; what the shell, the questions and the ride history call of it are hooks until the
// uploads are built.

#include <atomic>
#include <cstdint>
#include <memory>

#include "mainform/shell/FormPart.h"

class TTraining;

class Uploads : public mainform::FormPart {
public:
    explicit Uploads(TPedalzonF& form);

    using Ride = std::shared_ptr<TTraining>;
    // Asks 36 or 37 with a new upload job for the ride and platform bit.
    mainform::Hook<void(const Ride& ride, std::int32_t platformBit)> uploadTraining;
    // Each logs in when needed, uploads, marks the platform bit on the ride and goes on
    // with the next queued upload.
    mainform::Hook<void(const Ride& ride)> uploadTrainingStrava;
    mainform::Hook<void(const Ride& ride, bool flag)> uploadTrainingToLeaderboard;
    mainform::Hook<void(const Ride& ride)> uploadTrainingTrainingPeaks;
    mainform::Hook<void(const Ride& ride)> uploadTrainingTodaysPlan;
    mainform::Hook<void(const Ride& ride)> uploadTrainingTredictPlan;
    mainform::Hook<void(const Ride& ride)> uploadTrainingIntervals;
    mainform::Hook<void(const Ride& ride)> uploadSpeedVille;
    mainform::Hook<void(const Ride& ride)> uploadRunalyze;
    mainform::Hook<void(const Ride& ride)> uploadPushingLimits;
    mainform::Hook<void(const Ride& ride)> upload2Peak;
    mainform::Hook<void(const Ride& ride)> uploadSuunto;
    mainform::Hook<void(const Ride& ride)> uploadFinalSurge;
    mainform::Hook<void()> uploadTrainerDay;
    mainform::Hook<void(const Ride& ride)> uploadAthletica;
    mainform::Hook<void(const Ride& ride)> uploadWahoo;
    mainform::Hook<void(const Ride& ride)> uploadCoros;
    mainform::Hook<void(const Ride& ride)> uploadHumango;
    mainform::Hook<void(const Ride& ride)> uploadXert;
    mainform::Hook<void(const Ride& ride)> uploadMapMyTracks;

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
