#pragma once
// Planned-workout downloads from the training platforms and the downloads tab
// (tiDownload), and the platform logins in the in-window browser that uploads and downloads
// share (login). One procedure serves every platform: a token (or the login), then the list
// of planned workouts into the downloads grid, the workout of the day, or one workout fetched
// into the importer. Platforms not built yet stay hooks.

#include <array>
#include <map>
#include <optional>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"

#include <functional>

#include "mainform/downloads/PlatformLogin.h"
#include "mainform/shell/FormPart.h"

class TRider;
class TExercise;
class DownloadsTab;
struct TTrainingPeaksExercise;
namespace online::downloads {
struct DownloadPlatform;
struct KeptTextSteps;
}

// The date window of a list call, taken from the downloads tab when the call starts.
struct DownloadWindow {
    TDateTime firstDay = 0;
    TDateTime lastDay = 0;
    std::string text;  // "DD.MM.YYYY" or "DD.MM.YYYY-DD.MM.YYYY"
};

// One call of the download procedure, shared with the steps it runs later on the UI thread.
struct DownloadCall {
    const online::downloads::DownloadPlatform* platform = nullptr;
    TRider* rider = nullptr;
    std::string workoutId;
    std::string authCode;
    int fromWizard = 0;
    // How many calls before this one restarted after a refusal.
    int restarts = 0;
    DownloadWindow window;
    // The listed entry the worker fetches (its planned day and description).
    std::shared_ptr<const TTrainingPeaksExercise> listed;
    std::vector<std::string> helpList;
    // A worker-mode fetch of a platform whose list keeps the workouts: the picked entry's
    // text (none: nothing was kept for it).
    std::optional<std::string> keptText;
    bool interactive() const { return fromWizard < 2; }
};

class PlanDownloads : public mainform::FormPart {
public:
    explicit PlanDownloads(TPedalzonF& form);
    ~PlanDownloads() override;
    void bindControls() override;
    // The downloads tab (grid, clicks, platform choice), made when the controls are bound.
    std::unique_ptr<DownloadsTab> downloadsTab;

    // The download procedure of a platform; a call's window is the downloads tab's when
    // none is given (read on the UI thread).
    void download(ETokenPlatform platform, TRider* rider, const std::string& workoutId,
                  const std::string& authCode, int fromWizard);
    void run(const std::shared_ptr<DownloadCall>& call);
    // A list call of the workout-of-the-day worker with the window taken when it started.
    void downloadInWindow(ETokenPlatform platform, TRider* rider, int fromWizard, const DownloadWindow& window);
    // The window of the downloads tab's date field and range box now (UI thread).
    DownloadWindow currentWindow();
    // The downloaded workout of the day of rider 1 (index 0) or 2, owned here; the rider's
    // field points to it.
    std::array<std::shared_ptr<TExercise>, 2> downloadedWorkoutOfTheDay;
    // Frees rider 1's or 2's downloaded workout of the day (and clears the rider's field when
    // it points to it).
    void freeDownloadedWorkoutOfTheDay(int index, TRider* rider);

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
    // The platform's download method; none for a platform without downloads.
    Download* downloadHook(ETokenPlatform platform);
    // The kept workout texts of the last interactive listing of a platform whose list
    // carries the workouts, by the key of its grid row. UI thread only.
    std::map<std::string, std::string> modalResultStringList;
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
    // Grid sizing and looks of the downloads grid.
    mainform::Hook<void()> clearDownloadsGrid;
    mainform::Hook<void(ui::Control* sender)> sgDownloadsApplyStyleLookup;

private:
    // Runs fn on the UI thread (at once when this is it), waiting for it.
    void onUi(const std::function<void()>& fn);
    void restart(const std::shared_ptr<DownloadCall>& call);
    bool tokenStep(const std::shared_ptr<DownloadCall>& call, std::string& token);
    // Sends the token request `make` builds: none without a request or when sending throws (in
    // mode 0 the message `failure` + ": " + what is shown).
    std::optional<online::oauth::TokenResult> sendTokenRequest(
        const std::shared_ptr<DownloadCall>& call,
        const std::function<std::optional<online::HttpRequest>()>& make, const std::string& failure);
    // The HTTP client of the call's requests: Humango's is prepared (time-outs, proxy) and
    // clears the request-error flag; a proxy setting that cannot be read throws.
    online::Http clientFor(const DownloadCall& call, bool download);
    // The text a failed request shows: a prepared client's error callback text, else the
    // failure's message.
    std::string requestFailure(const DownloadCall& call, const std::exception& e);
    void storeBearerUntil(const std::shared_ptr<DownloadCall>& call, const std::string& bearer,
                          std::optional<TDateTime> expiresAt);
    void listCall(const std::shared_ptr<DownloadCall>& call, const std::string& token);
    void fetchCall(const std::shared_ptr<DownloadCall>& call, const std::string& token);
    bool warmUpCoolDownMarked(const std::shared_ptr<DownloadCall>& call);
    void importInteractive(const std::shared_ptr<DownloadCall>& call);
    void importWorkoutOfTheDay(const std::shared_ptr<DownloadCall>& call);
    void fillGrid(const std::shared_ptr<DownloadCall>& call, const std::vector<TTrainingPeaksExercise>& items);
    // Kept texts: the listing's keys and grid, and the conversion a fetch makes instead of a request.
    void keepTexts(const online::downloads::KeptTextSteps& steps, std::vector<TTrainingPeaksExercise>& items,
                   std::vector<bool>& kept);
    void fillKeptGrid(const std::shared_ptr<DownloadCall>& call, const std::vector<TTrainingPeaksExercise>& items,
                      const std::vector<bool>& kept);
    void convertKept(const std::shared_ptr<DownloadCall>& call);
    int convertKeptText(const std::shared_ptr<DownloadCall>& call, TExercise& workout, const std::string& fileName,
                        const std::string& text);
    void sendLogs(const std::string& marker);
    void clearRefreshToken(const std::shared_ptr<DownloadCall>& call);
    void saveConnections();
    void setInfo(const std::string& text);
    void answerWarmUp(bool constant);

    // Intervals (DownloadIntervals.cpp): the athlete id is the login, the bearer does not
    // run out, refusals clear both; events are fetched as ZWO or, failing that, as JSON.
    void runIntervals(const std::shared_ptr<DownloadCall>& call);
    bool intervalsToken(const std::shared_ptr<DownloadCall>& call, std::string& token);
    void intervalsList(const std::shared_ptr<DownloadCall>& call, const std::string& token);
    void intervalsFetch(const std::shared_ptr<DownloadCall>& call, const std::string& token);
    // Clears the athlete id and the bearer, saves, and repeats an interactive call (which
    // opens the login).
    void intervalsNewLogin(const std::shared_ptr<DownloadCall>& call, const char* logLine);
    // The event's text in its form into the workout: 0 or -1.
    int intervalsConvert(const std::shared_ptr<DownloadCall>& call, TExercise& workout, const std::string& body);
};
