#pragma once
// Uploads to training platforms: the runner of the upload queue (the question before each
// upload, its answers), the platform upload operations with their token steps and logins,
// the leaderboard entry. The requests themselves are the targets of online/uploads; a
// platform that needs a request and has no target tells the rider once that it is not
// available and the queue goes on.

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "mainform/shell/FormPart.h"

class TTraining;
class TRider;
namespace online::uploads {
struct UploadPlatform;
class IUploadTarget;
}

class Uploads : public mainform::FormPart {
public:
    explicit Uploads(TPedalzonF& form);
    void bindControls() override;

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

    // The upload operation of a platform bit; none for a bit without one (the hand-overs).
    Upload* uploadHook(std::int64_t bit);
    // Whether Yes to the platform's question would reach a request, hand-over or entry.
    bool uploadAvailable(std::int64_t bit) const;
    // The Yes, No and OK answers to 36 and 37 (the question on screen holds the job).
    void answerUploadYes(int followUp);
    void answerUploadNo(int followUp);
    void answerUploadOK();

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

private:
    void askUpload(const Ride& ride, std::int32_t bit);
    void notAvailable(std::int64_t bit);
    void runUpload(std::int64_t bit, const Ride& ride, const std::string& code);
    bool tokenStep(const online::uploads::UploadPlatform& p, TRider* rider, const Ride& ride,
                   const std::string& code, std::string& token);
    void sendUpload(const online::uploads::UploadPlatform& p, const online::uploads::IUploadTarget& target,
                    const Ride& ride, const std::string& token);
    void toLeaderboard(const Ride& ride);
    void openUploadLogin(const online::uploads::UploadPlatform& p, const Ride& ride, TRider* rider);
    // Notice 41 of a failed upload or login; its OK clears startUploadTraining.
    void failed(const std::string& text);
    void resave(TTraining& ride);
    void enableUploadButton();
    TRider* riderOf(const TTraining& ride) const;

    // Platforms whose "not available" information was shown in this run.
    std::set<std::int64_t> notAvailableShown_;
};
