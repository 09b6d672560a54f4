/*
 * Wires each platform's download hook, and the answers to three start-page questions, to the
 * shared download procedure. bindControls must run before any hook is called, because it fills
 * every hook with a lambda that forwards to download with its platform. downloadHook and the
 * login's capture then reach the same procedure by platform. The answer to question 128 completes
 * the round trip that PlatformLogin::openLogin starts for the workout-of-the-day worker: the
 * platform's token bit travels as the modal string and is matched back to a platform here.
 */
#include "mainform/downloads/PlanDownloads.h"

#include "mainform/downloads/DownloadsTab.h"

#include "core/MyLog.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"

PlanDownloads::PlanDownloads(TPedalzonF& owner) : FormPart(owner) {}
PlanDownloads::~PlanDownloads() = default;

namespace {
// The unreadable lists' log mail goes once per run (one window a run).
std::atomic<bool> logsMailed{false};
}  // namespace

// Returns true for the first caller only after each reset. exchange returns the old value, so
// every later caller in the same run gets false.
bool takeLogMailTurn() { return !logsMailed.exchange(true); }

void PlanDownloads::bindControls() {
    // Each binding gives the log mail a fresh turn.
    logsMailed = false;
    DownloadsTab::bind(form);
    downloadExerciseTrainingPeaks = [this](TRider* rider, const std::string& id, const std::string& code, int mode) {
        download(ETokenPlatform::TP, rider, id, code, mode);
    };
    downloadExercisePushingLimits = [this](TRider* rider, const std::string& id, const std::string& code, int mode) {
        download(ETokenPlatform::PushingLimits, rider, id, code, mode);
    };
    downloadExerciseAthletica = [this](TRider* rider, const std::string& id, const std::string& code, int mode) {
        download(ETokenPlatform::Athletica, rider, id, code, mode);
    };
    downloadExercise2Peak = [this](TRider* rider, const std::string& id, const std::string& code, int mode) {
        download(ETokenPlatform::TwoPeak, rider, id, code, mode);
    };
    downloadExerciseTrainerDay = [this](TRider* rider, const std::string& id, const std::string& code, int mode) {
        download(ETokenPlatform::TrainerDay, rider, id, code, mode);
    };
    downloadExerciseHumango = [this](TRider* rider, const std::string& id, const std::string& code, int mode) {
        download(ETokenPlatform::Humango, rider, id, code, mode);
    };
    downloadExerciseIntervals = [this](TRider* rider, const std::string& id, const std::string& code, int mode) {
        download(ETokenPlatform::Intervals, rider, id, code, mode);
    };
    for (auto [hook, platform] : {std::pair{&downloadExerciseTodaysPlan, ETokenPlatform::TodaysPlan},
                                  std::pair{&downloadExerciseTredict, ETokenPlatform::Tredict},
                                  std::pair{&downloadExerciseSpeedVille, ETokenPlatform::SpeedVille},
                                  std::pair{&downloadExerciseFinalSurge, ETokenPlatform::FinalSurge},
                                  std::pair{&downloadExerciseXert, ETokenPlatform::Xert}})
        *hook = [this, platform](TRider* rider, const std::string& id, const std::string& code, int mode) {
            // platform is captured by value, so each of the five hooks keeps its own enum after
            // the loop ends.
            download(platform, rider, id, code, mode);
        };
    // The warm-up question of a fetched workout: constant levels or ramps.
    form.registerAnswer({52}, mainform::Answer::Yes, [this](ui::Control*, int) { answerWarmUp(true); });
    form.registerAnswer({52}, mainform::Answer::No, [this](ui::Control*, int) { answerWarmUp(false); });
    // Take the platform's zones over.
    form.registerAnswer({125}, mainform::Answer::Yes, [this](ui::Control*, int) {
        // The pending follow-up is reset before the rider check. So is the question queue below,
        // which means a missing rider still ends the question.
        form.modalFollowUpYes = 0;
        if (TRider* rider = form.questions.modalResultObjectAs<TRider>(125)) {
            form.questions.clearModalResultObject(71);
            form.connections.takeOverPlatformZones(rider, rider == form.workoutRun.rider1, "all");
        }
        form.questions.setInQuestionQueue(false);
    });
    // Log in now for the workout of the day: the download of the platform in the text.
    form.registerAnswer({128}, mainform::Answer::Yes, [this](ui::Control*, int) {
        TRider* rider = form.questions.modalResultObjectAs<TRider>(128);
        const std::string bit = form.questions.modalResultString();
        // The object and the string are both cleared before the null check, so a Yes without a
        // rider leaves no stale answer behind.
        form.questions.clearModalResultObject(74);
        form.questions.setModalResultString("");
        if (!rider) return;
        // The login's capture later replays the download for this rider.
        login.riderToDownload = rider;
        // Modes 4 and 5 are not worker modes, so openLogin now shows the login page instead of
        // asking again. For example, Yes for rider 2 gives mode 5, and the capture then skips
        // opening the downloads tab.
        const int mode = rider == form.workoutRun.rider1 ? 4 : 5;
        for (const TPlatformTokenInfo& info : platformTokenTable()) {
            // The bit was queued as std::to_string of the platform's token bit, so it is compared
            // as text. The empty workout id makes the call a list call.
            if (std::to_string(info.bit) != bit) continue;
            if (Download* hook = downloadHook(info.platform)) (*hook)(rider, "", "", mode);
        }
    });
}

// Maps to the same members as the capture's downloadOf. Any platform not listed, such as Strava,
// gives nullptr.
PlanDownloads::Download* PlanDownloads::downloadHook(ETokenPlatform platform) {
    using P = ETokenPlatform;
    switch (platform) {
        case P::TP: return &downloadExerciseTrainingPeaks;
        case P::TodaysPlan: return &downloadExerciseTodaysPlan;
        case P::Tredict: return &downloadExerciseTredict;
        case P::Intervals: return &downloadExerciseIntervals;
        case P::SpeedVille: return &downloadExerciseSpeedVille;
        case P::PushingLimits: return &downloadExercisePushingLimits;
        case P::TwoPeak: return &downloadExercise2Peak;
        case P::FinalSurge: return &downloadExerciseFinalSurge;
        case P::TrainerDay: return &downloadExerciseTrainerDay;
        case P::Athletica: return &downloadExerciseAthletica;
        case P::Humango: return &downloadExerciseHumango;
        case P::Xert: return &downloadExerciseXert;
        default: return nullptr;
    }
}
