/*
 * Turns a request to upload a ride into a yes/no question, then carries out the chosen platform's
 * upload once the question is answered. askUpload checks that the platform is available and asks
 * with follow-up 36 or 37, keeping a TTrainingUpload job in the modal context. answerUploadYes
 * takes that job back, saves a renamed exercise and dispatches by platform bit to the leaderboard,
 * Garmin, Polar or a per-bit hook. The hooks run runUpload: tokenStep finds or fetches an access
 * token, or opens a login page, and sendUpload sends the ride file and marks the ride's bit. The
 * finishing paths clear startUploadTraining, which lets the upload queue go on.
 */
#include "mainform/uploads/Uploads.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "core/Crypt.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "online/LogMask.h"
#include "online/PlatformHttp.h"
#include "online/downloads/DownloadPlatforms.h"
#include "online/oauth/OAuthPlatforms.h"
#include "online/uploads/UploadTargets.h"
#include "ride/RideTime.h"
#include "ride/Training.h"
#include "ride/TrainingUpload.h"
#include "ui/App.h"

namespace up = online::uploads;
using K = up::UploadPlatform::Kind;

namespace {

// Platform bits that this code handles on their own, in the same bit space as uploadedToPlatform
// and a job's uploadType.
constexpr std::int64_t kStravaBit = 1;
constexpr std::int64_t kLeaderboardBit = 2;
constexpr std::int64_t kTrainerDayBit = 32768;
// Wait before a rider's workout of the day is reloaded after an upload is acknowledged: 30 s.
constexpr std::int64_t kReloadWorkoutOfTheDayMs = 30000;

// Prefers the download platform's own failure text; a platform without one gets "<name>-Auth not
// successful".
std::string authText(ETokenPlatform platform, const std::string& name) {
    if (const auto* p = online::downloads::downloadPlatform(platform)) return p->authFailure.get();
    return name + "-Auth not successful";
}

std::string communicationText(ETokenPlatform platform, const std::string& name) {
    if (const auto* p = online::downloads::downloadPlatform(platform)) return p->communicationFailure.get();
    return name + "-Communication not successful";
}

// The search goes on after the inserted text, so a replacement that itself contains `what` is not
// replaced again. Example: "to {P}." with {P} -> "X" gives "to X.".
std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

// The entry point, uploadTraining, only asks the question. Each listed bit gets a hook that calls
// runUpload with that bit.
Uploads::Uploads(TPedalzonF& owner) : FormPart(owner) {
    uploadTraining = [this](const Ride& ride, std::int32_t bit) { askUpload(ride, bit); };
    // Bits 2, 8 and 16 are not in this list, because answerUploadYes sends them to the
    // leaderboard, Garmin and Polar directly. Bit 32768 gets the no-op below.
    for (const std::int64_t bit : {1, 4, 32, 64, 128, 512, 1024, 2048, 4096, 8192, 16384, 65536, 131072, 262144,
                                   524288, 1048576, 2097152}) {
        *uploadHook(bit) = [this, bit](const Ride& ride, const std::string& code) { runUpload(bit, ride, code); };
    }
    // Nothing to do for TrainerDay, neither for a ride nor for a code its login took.
    uploadTrainerDay = [](const Ride&, const std::string&) {};
    // The leaderboard hook ignores its bool argument.
    uploadTrainingToLeaderboard = [this](const Ride& ride, bool) { toLeaderboard(ride); };
}

// Maps a platform bit to the member that holds its upload function. Any other bit, including 2, 8
// and 16, gives nullptr, which answerUploadYes logs and ends.
Uploads::Upload* Uploads::uploadHook(std::int64_t bit) {
    switch (bit) {
        case 1: return &uploadTrainingStrava;
        case 4: return &uploadTrainingTrainingPeaks;
        case 32: return &uploadTrainingTodaysPlan;
        case 64: return &uploadTrainingTredictPlan;
        case 128: return &uploadTrainingIntervals;
        case 512: return &uploadSpeedVille;
        case 1024: return &uploadRunalyze;
        case 2048: return &uploadPushingLimits;
        case 4096: return &upload2Peak;
        case 8192: return &uploadSuunto;
        case 16384: return &uploadFinalSurge;
        case 32768: return &uploadTrainerDay;
        case 65536: return &uploadAthletica;
        case 131072: return &uploadWahoo;
        case 262144: return &uploadCoros;
        case 524288: return &uploadHumango;
        case 1048576: return &uploadXert;
        case 2097152: return &uploadMapMyTracks;
        default: return nullptr;
    }
}

// A platform counts as available when the piece that carries it out is present: a request target,
// a leaderboard writer, or the hand-over function on rideHistory. A bit with no platform entry is
// not available.
bool Uploads::uploadAvailable(std::int64_t bit) const {
    const up::UploadPlatform* p = up::uploadPlatform(bit);
    if (!p) return false;
    switch (p->kind) {
        case K::Request: return up::uploadTarget(bit) != nullptr;
        case K::Leaderboard: return static_cast<bool>(form.contentCloud.writeLeaderboardEntry);
        case K::HandOver:
            // Among hand-over platforms, bit 8 checks the Garmin function and any other bit checks
            // the Polar one.
            return static_cast<bool>(bit == 8 ? form.rideHistory.uploadTrainingGarmin
                                               : form.rideHistory.uploadTrainingPolar);
        case K::LoginOnly:
        case K::Nothing: return true;
    }
    // Reached only for a kind value outside the listed cases.
    return false;
}

// Null when there is no rider list or no rider has the ride's riderID. askUpload then asks without
// a name, while runUpload and toLeaderboard stop.
TRider* Uploads::riderOf(const TTraining& ride) const {
    return form.riderList ? form.riderList->getRider(ride.riderID) : nullptr;
}

// ---- The question

void Uploads::notAvailable(std::int64_t bit) {
    // The notice appears once per bit for the life of this object, and later refusals only log.
    // The platform name replaces {P} in the translated text.
    const std::string name = up::uploadPlatformName(bit);
    mlog::info("Upload to " + name + " not available");
    if (notAvailableShown_.insert(bit).second)
        form.showNotice(replaceAll(translation::get(9900, "Uploads to {P} are not available in this version."),
                                   "{P}", name));
    // Clearing the flag lets the queue move on to its other entries.
    startUploadTraining = false;
}

void Uploads::askUpload(const Ride& ride, std::int32_t bit) {
    mlog::info("uploadTraining " + std::to_string(bit));
    // A null ride ends the job at once, without asking a question.
    if (!ride) {
        mlog::info("uploadTraining: the ride is gone");
        startUploadTraining = false;
        return;
    }
    if (!uploadAvailable(bit)) {
        notAvailable(bit);
        return;
    }
    // 36 while another upload of this ride waits behind the one being asked (the queue's
    // first entry, removed after this call).
    int others = 0;
    // Counts queue entries for this same ride, leaving out only a first entry that is this very
    // job. Example: the queue holds [this ride, bit 1] and [this ride, bit 4], and the question is
    // for bit 1. Then others = 1 and the follow-up is 36. A lone entry gives 37.
    if (const TTrainingUploadList* list = form.trainingUploadList.get()) {
        for (int i = 0; i < list->count(); ++i) {
            const TTrainingUpload* entry = list->items(i);
            if (entry->training.lock() != ride) continue;
            if (i == 0 && entry->uploadType == bit) continue;
            ++others;
        }
    }
    const int followUp = others > 0 ? 36 : 37;
    const TRider* rider = riderOf(*ride);
    const std::string text = (rider ? rider->name : std::string()) + ": " +
                             translation::get(3040, "Upload Training-Results to") + " " +
                             up::uploadPlatformName(bit) + " " + translation::get(3041, "?");
    // Yes and No share one follow-up. The job travels in the modal context so the answer handlers
    // can read it back under that number.
    form.showQuestion(text, followUp, followUp,
                      TModalContext{std::make_unique<TTrainingUpload>(ride, bit), {}});
}

// ---- The answers

void Uploads::enableUploadButton() {
    // Both controls are looked up by name, and a missing one is skipped.
    if (auto* b = control<ui::Control>("btTrainingsUpload")) b->enabled = true;
    if (auto* i = control<ui::Image>("iTrainingsUpload")) {
        i->bitmapName = "Upload";
        i->bitmap = form.getBitmap("Upload");
    }
}

void Uploads::resave(TTraining& ride) {
    // Writes the ride back to its own file with the form's current format settings and version. A
    // failure throws, and each caller handles that in its own way.
    ride.save(ride.filename, form.myFormatSettings, false, false, form.majorVersion, form.minorVersion, -1,
              form.appPath, form.appPathRef, form.externalDevice1, form.externalDevice2);
}

void Uploads::answerUploadYes(int followUp) {
    const TTrainingUpload* job = form.questions.modalResultObjectAs<TTrainingUpload>(followUp);
    const Ride ride = job ? job->training.lock() : nullptr;
    const std::int64_t bit = job ? job->uploadType : 0;
    // Read before the upload runs, because only the last question (37) asks for the panel
    // reconnect at the end.
    const bool last = form.modalFollowUpNo == 37;
    if (!ride) {
        mlog::info("Upload: the ride of the job is gone");
        startUploadTraining = false;
        form.questions.clearModalResultObject(59);
        return;
    }
    mlog::info("check for training name");
    // The question's edit field, when there is one, can rename the exercise. A changed name goes
    // into the ride and the trainings field and is saved before anything is sent.
    const std::string name = form.eQuestion ? form.eQuestion->text : ride->exercise;
    if (name != ride->exercise) {
        mlog::info("get training");
        mlog::info("got training");
        ride->exercise = name;
        if (auto* field = control<ui::Edit>("eTrainingsExercise")) field->setText(name);
        try {
            resave(*ride);
        } catch (const std::exception& e) {
            mlog::info(std::string("Exception: ") + e.what());
            form.showInfo(translation::get(2606,
                                           "Sorry, something went wrong here when uploading the training "
                                           "results.|Please go to \"Open training result\" on the startpage page, "
                                           "select the correct date and then restart the upload again."),
                          mtError);
            // The queue goes on with its other entries.
            startUploadTraining = false;
            form.questions.clearModalResultObject(59);
            return;
        }
    }
    // Bits 2, 8 and 16 skip the hook table. Any other bit runs its hook with an empty code, so
    // runUpload works from the rider's stored tokens.
    switch (bit) {
        case 2: uploadTrainingToLeaderboard(ride, false); break;
        case 8: form.rideHistory.uploadTrainingGarmin(ride, false); break;
        case 16: form.rideHistory.uploadTrainingPolar(ride, false); break;
        default:
            if (Upload* upload = uploadHook(bit)) {
                (*upload)(ride, "");
                // The TrainerDay stub ends nothing of its own: the queue goes on.
                if (bit == kTrainerDayBit) startUploadTraining = false;
            } else {
                mlog::info("No upload for platform " + std::to_string(bit));
                startUploadTraining = false;
            }
    }
    if (last) form.sensorIntake.requestReconnectSomePanel(false);
    // The job is released on each path out of this handler.
    form.questions.clearModalResultObject(59);
}

// Declining drops the job, lets the queue move on and re-enables the upload button. As with Yes,
// only the last question (37) reconnects the panel.
void Uploads::answerUploadNo(int followUp) {
    form.questions.clearModalResultObject(33);
    startUploadTraining = false;
    enableUploadButton();
    if (followUp == 37) form.sensorIntake.requestReconnectSomePanel(false);
}

// The OK answer on question 36 removes every queued entry for the job's ride, so the ride's other
// platforms are not asked about.
void Uploads::answerUploadOK() {
    const TTrainingUpload* job = form.questions.modalResultObjectAs<TTrainingUpload>(36);
    const Ride ride = job ? job->training.lock() : nullptr;
    if (TTrainingUploadList* list = form.trainingUploadList.get(); list && job) {
        // Walks backwards so that deleteAt does not shift entries still to be visited.
        for (int i = list->count() - 1; i >= 0; --i) {
            try {
                const TTrainingUpload* entry = list->items(i);
                // When the job's ride is gone, only entries whose ride has also expired match, so
                // entries with a live ride stay.
                if (entry->training.lock() == ride && (ride || entry->training.expired())) list->deleteAt(i);
            } catch (const std::exception& e) {
                mlog::info(std::string("Ignore remove-upload-exception: ") + e.what());
            }
        }
    }
    // For each connected rider whose workout of the day is an exercise, schedules a reload 30 s
    // from now. Both riders share one reload flag and one time.
    for (const TRider* rider : {form.connections.rider1, form.connections.rider2}) {
        if (!rider || !dynamic_cast<TExercise*>(rider->workoutOfTheDay)) continue;
        form.rideDisplay.doReloadWorkoutOfTheDay = true;
        form.rideDisplay.reloadWorkoutOfTheDayTime = ride::plusMs(ui::App::now(), kReloadWorkoutOfTheDayMs);
    }
    form.questions.clearModalResultObject(49);
    startUploadTraining = false;
    enableUploadButton();
    form.sensorIntake.requestReconnectSomePanel(false);
}

void Uploads::bindControls() {
    using mainform::Answer;
    // Yes and No serve both question numbers, but OK serves only 36, the question asked while
    // other entries of the ride wait.
    form.registerAnswer({36, 37}, Answer::Yes, [this](ui::Control*, int n) { answerUploadYes(n); });
    form.registerAnswer({36, 37}, Answer::No, [this](ui::Control*, int n) { answerUploadNo(n); });
    form.registerAnswer({36}, Answer::OK, [this](ui::Control*, int) { answerUploadOK(); });
}

// ---- The operations

void Uploads::failed(const std::string& text) {
    mlog::info("Upload failed: " + text);
    // Shown as a question with follow-up 41. startUploadTraining is left as it is here.
    form.showQuestion(text, 41, 0);
}

void Uploads::openUploadLogin(const up::UploadPlatform& p, const Ride& ride, TRider* rider) {
    // The flag stays set while the login page is open; the call the capture repeats ends it.
    if (!form.planDownloads.login.openUploadLogin(*p.platform, ride, rider)) startUploadTraining = false;
}

void Uploads::runUpload(std::int64_t bit, const Ride& ride, const std::string& code) {
    const up::UploadPlatform* p = up::uploadPlatform(bit);
    // A bit without a token platform returns without touching startUploadTraining.
    if (!p || !p->platform) return;
    mlog::info(p->methodName);
    if (!ride) {
        mlog::info(std::string(p->methodName) + ": no ride waits" +
                   (code.empty() ? std::string() : ", code " + core::maskSecret(code) + " dropped"));
        startUploadTraining = false;
        return;
    }
    const auto target = up::uploadTarget(bit);
    // A request platform without a target is refused as unavailable, while the other kinds go on
    // without one.
    if (p->kind == K::Request && !target) {
        if (!code.empty()) mlog::info("Code " + core::maskSecret(code) + " dropped");
        notAvailable(bit);
        return;
    }
    TRider* rider = riderOf(*ride);
    if (!rider) {
        mlog::info("Rider unknown: " + ride->riderID);
        startUploadTraining = false;
        return;
    }
    std::string token;
    // When tokenStep returns false, it has already reported the failure or handed over to a login
    // page.
    if (!tokenStep(*p, rider, ride, code, token)) return;
    // Kinds other than Request stop after the token step; nothing is sent for them.
    if (p->kind != K::Request) {
        startUploadTraining = false;
        return;
    }
    sendUpload(*p, *target, ride, token);
}

bool Uploads::tokenStep(const up::UploadPlatform& p, TRider* rider, const Ride& ride, const std::string& code,
                        std::string& token) {
    const ETokenPlatform platform = *p.platform;
    const std::string name = up::uploadPlatformName(p.bit);
    const online::oauth::LoginPlatform* info = online::oauth::loginPlatform(platform);
    PlatformLogin& login = form.planDownloads.login;
    // Clears the platform's wait flag and presses OK on a pending question whose Yes follow-up is
    // 116.
    if (std::atomic<bool>* flag = login.waitFlag(platform)) *flag = false;
    if (form.modalFollowUpYes == 116) form.btQuestionOKClick(form.btQuestionOK);
    const online::oauth::PlatformSettings settings = login.settings();
    const online::Http http;

    // Stores what a token answer carries. The bearer is stored with its lifetime, or for
    // PushingLimits with its absolute expiry. An athlete id is stored, and so is a refresh token
    // that differs from the stored one. The settings are saved when either of the last two is
    // stored or when saveAlways is set.
    auto store = [&](const online::oauth::TokenAnswer& got, bool saveAlways) {
        bool save = saveAlways;
        if (got.expiresIn)
            form.riderList->setPlatformBearer(platform, got.accessToken, static_cast<std::int32_t>(*got.expiresIn), 0,
                                              rider);
        else if (platform == ETokenPlatform::PushingLimits)
            form.riderList->setPlatformBearer(platform, got.accessToken, 0, got.expiresAt.value_or(0), rider);
        if (got.athleteId && !got.athleteId->empty()) {
            form.riderList->setIntervalsAthletToken(*got.athleteId, rider);
            save = true;
        }
        if (got.refreshToken && !got.refreshToken->empty()) {
            std::string stored;
            {
                // Token fields are reached through a pointer to member chosen by platform, and the
                // block limits how long the tokens handle is held.
                auto tokens = rider->tokens();
                stored = (*tokens).*(platformTokenInfo(platform).refreshToken);
            }
            if (*got.refreshToken != stored) {
                form.riderList->setPlatformRefreshToken(platform, *got.refreshToken, rider);
                mlog::info("Auth-Response: new Refresh-Token");
                save = true;
            }
        }
        if (save) form.connections.btConnectionsSaveClick(nullptr);
    };

    // With a login code, the code is exchanged for tokens. Athletica also passes the login's PKCE
    // data when there is some.
    if (!code.empty()) {
        std::optional<online::HttpRequest> request;
        online::oauth::TokenResult got;
        try {
            const online::oauth::Pkce* pkce =
                platform == ETokenPlatform::Athletica && login.pkce ? &*login.pkce : nullptr;
            if (p.tokenRequests) request = online::oauth::codeExchangeRequest(platform, settings, code, pkce);
            // Platforms without token requests, or those whose exchange request cannot be built,
            // drop the code and end the job.
            if (!request) {
                mlog::info("No token request known for " + name + ": code " + core::maskSecret(code) + " dropped");
                startUploadTraining = false;
                return false;
            }
            mlog::info(info && info->exchangeLog ? info->exchangeLog : "get new refresh token");
            got = online::oauth::requestTokens(http, platform, *request);
        } catch (const std::exception& e) {
            failed(authText(platform, name) + ": " + online::maskSecrets(e.what()));
            return false;
        }
        // An answer without an access token is reported with its status text and its masked body.
        if (!got.tokens.hasAccessToken()) {
            failed(authText(platform, name) + ": " + got.response.statusText + " - " +
                   online::maskSecrets(got.response.body));
            return false;
        }
        store(got.tokens, false);
        token = got.tokens.accessToken;
        return true;
    }

    // Without a code, a stored bearer is used as it is. Otherwise a stored refresh token is traded
    // for a new bearer. With neither of these, or with no token requests, the login page opens.
    token = rider->getPlatformBearer(platform);
    if (!token.empty()) return true;
    std::string stored;
    {
        auto tokens = rider->tokens();
        stored = (*tokens).*(platformTokenInfo(platform).refreshToken);
    }
    std::optional<online::HttpRequest> request;
    if (!stored.empty() && p.tokenRequests)
        request = online::oauth::refreshRequest(platform, settings, stored, rider->email);
    if (!request) {
        openUploadLogin(p, ride, rider);
        return false;
    }
    mlog::info(info && info->refreshLog ? info->refreshLog : "get new bearer");
    online::oauth::TokenResult got;
    try {
        got = online::oauth::requestTokens(http, platform, *request);
    } catch (const std::exception& e) {
        failed(communicationText(platform, name) + ": " + online::maskSecrets(e.what()));
        return false;
    }
    if (!got.tokens.hasAccessToken()) {
        mlog::info("Auth-Response: " + std::to_string(got.response.status) + " - " + got.response.statusText);
        // The refresh token is spent: a new login.
        form.riderList->setPlatformRefreshToken(platform, "", rider);
        form.connections.btConnectionsSaveClick(nullptr);
        openUploadLogin(p, ride, rider);
        return false;
    }
    // After a refresh, the settings are saved when the answer carries a lifetime, besides store's
    // own reasons to save.
    store(got.tokens, got.tokens.expiresIn.has_value());
    token = got.tokens.accessToken;
    return true;
}

void Uploads::sendUpload(const up::UploadPlatform& p, const up::IUploadTarget& target, const Ride& ride,
                         const std::string& token) {
    const ETokenPlatform platform = *p.platform;
    const std::string name = up::uploadPlatformName(p.bit);
    up::UploadContext context;
    // The target chooses which file of the ride to send, derived from the ride's filename.
    context.file = up::rideFileOf(ride->filename, target.fileKind());
    context.bearer = token;
    context.workoutName = ride->exercise;
    context.settings = form.planDownloads.login.settings();
    online::Http http;
    online::RequestErrorState state;
    online::HttpResponse answer;
    try {
        const auto* proxy = control<ui::Edit>("eConfigHttpProxy");
        // The proxy comes from the config page's edit field, or is empty when that field is
        // missing.
        const std::string proxyInfo = online::setupPlatformHttpClient(http.options, proxy ? proxy->text : "");
        if (!proxyInfo.empty()) mlog::info(proxyInfo);
        const online::HttpRequest request = target.request(context);
        mlog::info("Upload to " + name + ": " + request.method + " " + online::maskSecrets(request.url));
        answer = online::sendPlatformRequest(http, request, startUploadTraining, state);
    } catch (const std::exception& e) {
        failed(communicationText(platform, name) + ": " + online::maskSecrets(e.what()));
        return;
    }
    mlog::info("Upload-Response: " + std::to_string(answer.status) + " " + answer.statusText);
    // The target judges success from the answer it gets back.
    if (!target.succeeded(answer)) {
        failed(communicationText(platform, name) + ": " + answer.statusText + " - " +
               online::maskSecrets(answer.body));
        return;
    }
    // The platform bit is marked on the ride before the re-save. A failed save is only logged, so
    // in memory the upload still counts as done.
    ride->uploadedToPlatform |= p.bit;
    try {
        resave(*ride);
    } catch (const std::exception& e) {
        mlog::error(std::string("Can´t store training after the upload: ") + e.what());
    }
    mlog::info("Uploaded to " + name);
    enableUploadButton();
    // After an upload to Strava, the upload button is tagged when allUploadsDone finds every
    // platform the rider uses covered. The share action runs in either case.
    if (p.bit == kStravaBit) {
        if (const TRider* rider = riderOf(*ride); rider && allUploadsDone(ride->uploadedToPlatform,
                                                                          rider->useTrainingDataPlatform))
            if (auto* b = control<ui::Control>("btTrainingsUpload")) b->tagString = "STRAVA";
        form.rideHistory.btTrainingsShareClick(nullptr);
    }
    startUploadTraining = false;
}

// ---- The leaderboard

void Uploads::toLeaderboard(const Ride& ride) {
    mlog::info("uploadTrainingToLeaderboard");
    // Rides that already have the leaderboard bit, and rides without a file, end the job quietly.
    if (!ride || (ride->uploadedToPlatform & kLeaderboardBit) != 0 || ride->filename.empty()) {
        startUploadTraining = false;
        return;
    }
    const std::string gpx = up::rideFileOf(ride->filename, up::RideFileKind::Gpx);
    std::error_code ec;
    // The leaderboard needs the ride's GPX file, and a filesystem error counts as the file being
    // missing.
    if (!std::filesystem::exists(gpx, ec)) {
        mlog::info("No GPX file for the leaderboard: " + gpx);
        startUploadTraining = false;
        return;
    }
    TRider* rider = riderOf(*ride);
    if (!rider) {
        form.showInfo(std::string("Rider unknown") + ": " + ride->riderID, mtError);
        startUploadTraining = false;
        return;
    }
    // Uses the tool's email address when the rider has none.
    const std::string email = rider->email.empty() ? form.settingsHelp.toolEmailAddress : rider->email;
    // A false return is handled as the leaderboard being unavailable. Otherwise the entry is
    // queued, and the job ends.
    if (!form.contentCloud.writeLeaderboardEntry(rider, ride, email, gpx)) {
        notAvailable(kLeaderboardBit);
        return;
    }
    mlog::info("queued leaderboard info");
    startUploadTraining = false;
}
