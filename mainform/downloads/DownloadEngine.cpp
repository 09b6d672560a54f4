// The download procedure every planned-workout platform follows: token (code exchange or
// refresh) or login, then the list into the downloads grid, the workout of the day, or one
// workout fetched and imported. The platform's texts, endpoints and readers come from its row.

#include <algorithm>
#include <cassert>
#include <optional>
#include <sstream>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/downloads/CallSteps.h"
#include "mainform/downloads/DownloadOwnSteps.h"
#include "mainform/downloads/PlanDownloads.h"
#include "mainform/history/RideStorage.h"
#include "mainform/library/Sort.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/WorkoutImport.h"
#include "model/WorkoutReaders.h"
#include "core/FormatSettings.h"
#include "online/Http.h"
#include "online/HttpClients.h"
#include "online/LogMask.h"
#include "online/downloads/DownloadPlatforms.h"
#include "online/downloads/PlannedWorkoutList.h"
#include "online/oauth/OAuthPlatforms.h"
#include "ui/App.h"

namespace dl = online::downloads;

// PlanDownloads.cpp: true the first time in a window's life.
bool takeLogMailTurn();
using online::HttpError;
using online::HttpResponse;

namespace {

// Splits on '\n' and strips a trailing '\r', so "a\r\nb" gives {"a", "b"}. A final newline adds no
// empty line, and empty text gives an empty vector.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string responseLine(const HttpResponse& r) {
    // For status 404 with status text "Not Found" this gives "Response: 404 Not Found: ", and the
    // caller appends the body.
    return "Response: " + std::to_string(r.status) + " " + r.statusText + ": ";
}

// The name of a workout converted from a kept text.
std::string keptName(const dl::KeptTextSteps& steps, const std::string& id, const std::string& read) {
    // For id "42" and read name "Tempo", Id gives "42", IdAndName gives "42 Tempo" and Reader
    // keeps "Tempo". A value outside the enumerators also falls through to the read name.
    switch (steps.naming) {
        case dl::KeptTextSteps::Naming::Id: return id;
        case dl::KeptTextSteps::Naming::IdAndName: return id + " " + read;
        case dl::KeptTextSteps::Naming::Reader: break;
    }
    return read;
}

// The same mapping as CallSteps::riderIndex; it picks slot 0 or 1 of downloadedWorkoutOfTheDay.
int riderIndexOf(int fromWizard) { return fromWizard == 3 || fromWizard == 5 ? 1 : 0; }

}  // namespace

// fn runs at once on the UI thread; otherwise it waits in synchronize. Once workoutOfTheDayCutOff
// is set, fn never runs, so callers that capture locals by reference keep their earlier values.
void PlanDownloads::onUi(const std::function<void()>& fn) {
    ui::App& app = ui::App::instance();
    if (app.isUiThread()) {
        fn();
    } else if (form.contentCloud.workoutOfTheDayCutOff) {
        mlog::info("Download cut off: the window closes");
    } else {
        app.synchronize(fn);
    }
}

void PlanDownloads::downloadInWindow(ETokenPlatform platform, TRider* rider, int fromWizard,
                                     const DownloadWindow& window) {
    // An unknown platform or a null rider starts nothing. The window is taken as given here, while
    // download() reads it from the controls.
    const dl::DownloadPlatform* p = dl::downloadPlatform(platform);
    if (!p || !rider) return;
    auto call = std::make_shared<DownloadCall>();
    call->platform = p;
    call->rider = rider;
    call->fromWizard = fromWizard;
    call->window = window;
    run(call);
}

void PlanDownloads::setInfo(const std::string& text) {
    // Writes through the all-downloads handler when there is one, else into the lDownloadAll
    // label. With neither, the text is dropped.
    assert(ui::App::instance().isUiThread());
    if (form.myDownloadAllHandler)
        form.myDownloadAllHandler->setInfo(text);
    else if (auto* label = control<ui::TextControl>("lDownloadAll"))
        label->setText(text);
}

void PlanDownloads::saveConnections() {
    onUi([this] { form.connections.btConnectionsSaveClick(nullptr); });
}

// Empties the stored refresh token and saves, so the next run without a code goes to the login.
void PlanDownloads::clearRefreshToken(const std::shared_ptr<DownloadCall>& call) {
    form.riderList->setPlatformRefreshToken(call->platform->platform, "", call->rider);
    saveConnections();
}

void PlanDownloads::sendLogs(const std::string& marker) {
    // Once per run: a list that cannot be read stays so on the next calls.
    if (!takeLogMailTurn()) {
        mlog::info("Logs sent already " + marker);
        return;
    }
    onUi([this, marker] {
        if (form.rideHistory.storage) form.rideHistory.storage->sendLogsAddOn = marker;
        form.settingsHelp.btDownloadSendLogsClickInner(form.findChild("btHelpSendLogs"), false);
    });
}

// A missing date control gives the current time as first day. A missing range control or an index
// outside the item list gives index -1 and an empty item, which windowLastDay then handles.
DownloadWindow PlanDownloads::currentWindow() {
    DownloadWindow w;
    auto* date = control<ui::DateEdit>("eDownloadsTPDate");
    auto* range = control<ui::ComboBox>("cbDownloadsTPRange");
    w.firstDay = date ? date->date() : core::Clock::now();
    const int index = range ? range->itemIndex() : -1;
    const std::string item = range && index >= 0 && index < range->count() ? range->items[index].text : "";
    w.lastDay = dl::windowLastDay(w.firstDay, index, item);
    w.text = dl::windowText(w.firstDay, w.lastDay);
    return w;
}

void PlanDownloads::download(ETokenPlatform platform, TRider* rider, const std::string& workoutId,
                             const std::string& authCode, int fromWizard) {
    const dl::DownloadPlatform* p = dl::downloadPlatform(platform);
    if (!p || !rider) return;
    auto call = std::make_shared<DownloadCall>();
    call->platform = p;
    call->rider = rider;
    call->workoutId = workoutId;
    call->authCode = authCode;
    call->fromWizard = fromWizard;
    // The window is read on the UI thread before run. If the window is already closing, the call
    // keeps a default-constructed window.
    onUi([this, &call] { call->window = currentWindow(); });
    run(call);
}

void PlanDownloads::restart(const std::shared_ptr<DownloadCall>& call) {
    // restarts bounds the repetition at one: a first call (0) is copied with 1, and a copy refused
    // again only updates the info line when interactive.
    if (call->restarts > 0) {
        // A restarted call refused again goes no further: the login waits for the user.
        if (call->interactive()) setInfo(dl::kNewAuthorization.get());
        return;
    }
    auto again = std::make_shared<DownloadCall>(*call);
    // Without the code and with the fetched lines gone, the copy goes through the refresh token
    // or, when that was cleared, the login.
    again->authCode.clear();
    again->restarts = call->restarts + 1;
    again->helpList.clear();
    run(again);
}

void PlanDownloads::run(const std::shared_ptr<DownloadCall>& call) {
    const dl::DownloadPlatform& p = *call->platform;
    // Platforms with their own steps return here; every other platform follows the generic token,
    // list and fetch path below.
    switch (p.platform) {
        case ETokenPlatform::Intervals: return runIntervals(call);
        case ETokenPlatform::TodaysPlan:
        case ETokenPlatform::Tredict:
        case ETokenPlatform::SpeedVille: return runOwnSteps(*this, call);
        case ETokenPlatform::FinalSurge: return runFinalSurge(*this, call);
        case ETokenPlatform::Xert: return runXert(*this, call);
        default: break;
    }
    mlog::info(p.methodName);
    std::string refresh;
    {
        auto tokens = call->rider->tokens();
        // The pointer to member selects this platform's refresh-token field in the rider's tokens.
        refresh = (*tokens).*(platformTokenInfo(p.platform).refreshToken);
    }
    // With neither a code nor a refresh token there is nothing to exchange, so the login opens and
    // this call ends.
    if (call->authCode.empty() && refresh.empty()) {
        onUi([this, &call, &p] { login.openLogin(p.platform, call->rider, call->workoutId, call->fromWizard); });
        return;
    }
    std::string token;
    // With a token, a call without a workout id lists. With an id, a kept platform converts the
    // text it kept from the listing, and any other platform fetches the workout.
    if (tokenStep(call, token)) {
        if (call->workoutId.empty())
            listCall(call, token);
        else if (p.kept)
            convertKept(call);
        else
            fetchCall(call, token);
    }
    // The overall progress is filled at the end, also when the token step failed.
    if (call->interactive() && form.myDownloadAllHandler) form.myDownloadAllHandler->setToMaxValue();
}

void PlanDownloads::storeBearerUntil(const std::shared_ptr<DownloadCall>& call, const std::string& bearer,
                                     std::optional<TDateTime> expiresAt) {
    // Without an end the bearer is stored expired: this call uses it, the next refreshes.
    if (expiresAt)
        form.riderList->setPlatformBearer(call->platform->platform, bearer, 0, *expiresAt, call->rider);
    else
        form.riderList->setPlatformBearer(call->platform->platform, bearer, 0, 0, call->rider);
}

// Only Humango gets a prepared client, with the proxy read from eConfigHttpProxy on the UI thread.
// download picks the longer download setup over the short one. Every other platform gets a default
// Http.
online::Http PlanDownloads::clientFor(const DownloadCall& call, bool download) {
    if (call.platform->platform != ETokenPlatform::Humango) return online::Http();
    std::string proxy;
    onUi([this, &proxy] {
        if (auto* field = control<ui::Edit>("eConfigHttpProxy")) proxy = field->text;
    });
    const online::PreparedClient prepared =
        download ? online::setupDownloadHttpClient(proxy) : online::setupShortHttpClient(proxy);
    if (!prepared.proxyNote.empty()) mlog::info(prepared.proxyNote);
    // Reset before each Humango request, so requestFailure reads an error flag that belongs to
    // this request.
    form.contentCloud.httpRequestHasError = false;
    return online::Http(prepared.options);
}

std::string PlanDownloads::requestFailure(const DownloadCall& call, const std::exception& e) {
    std::string text = e.what();
    // A prepared client reports a failed request through its error callback.
    if (call.platform->platform != ETokenPlatform::Humango || !dynamic_cast<const online::HttpError*>(&e))
        return text;
    const std::string message = text;
    onUi([this, &message, &text] {
        form.contentCloud.downloadRequestError(message);
        if (form.contentCloud.httpRequestHasError) text = form.contentCloud.httpRequestHasErrorText;
    });
    return text;
}

std::optional<online::oauth::TokenResult> PlanDownloads::sendTokenRequest(
    const std::shared_ptr<DownloadCall>& call, const std::function<std::optional<online::HttpRequest>()>& make,
    const std::string& failure) {
    try {
        const auto request = make();
        // make may return no request, which also ends the step without any message.
        if (!request) return std::nullopt;
        return online::oauth::requestTokens(clientFor(*call, false), call->platform->platform, *request);
    } catch (const std::exception& e) {
        // Only fromWizard 0 shows the error; other modes fail silently with nullopt.
        if (call->fromWizard == 0) {
            const std::string text = failure + ": " + requestFailure(*call, e);
            onUi([this, text] { form.showInfo(text, mtError); });
        }
        return std::nullopt;
    }
}

bool PlanDownloads::tokenStep(const std::shared_ptr<DownloadCall>& call, std::string& token) {
    const dl::DownloadPlatform& p = *call->platform;
    const online::oauth::LoginPlatform* info = online::oauth::loginPlatform(p.platform);
    TRider* rider = call->rider;
    // Lowers the platform's wait flag before any token work, then clears the question queue on the
    // UI thread; a pending question whose follow-up is 116 is answered with OK there.
    if (std::atomic<bool>* flag = login.waitFlag(p.platform)) *flag = false;
    onUi([this] {
        form.questions.setInQuestionQueue(false);
        if (form.modalFollowUpYes == 116) form.btQuestionOKClick(form.btQuestionOK);
    });
    // A stored bearer is taken as it is. When it is not empty and there is no code, the refresh
    // section below is skipped entirely.
    token = rider->getPlatformBearer(p.platform);
    mlog::info("try to authorize");
    const online::oauth::PlatformSettings settings = login.settings();
    const auto now = [] { return core::Clock::now(); };

    if (!call->authCode.empty()) {
        mlog::info(info && info->exchangeLog ? info->exchangeLog : "get new refresh token");
        online::oauth::TokenResult got;
        try {
            // Athletica's exchange needs the verifier of its running login.
            const online::oauth::Pkce* pkce =
                p.platform == ETokenPlatform::Athletica && login.pkce ? &*login.pkce : nullptr;
            const auto request = online::oauth::codeExchangeRequest(p.platform, settings, call->authCode, pkce);
            if (!request) return false;
            got = online::oauth::requestTokens(clientFor(*call, false), p.platform, *request);
        } catch (const std::exception& e) {
            const std::string text = p.authFailure.get() + ": " + requestFailure(*call, e);
            // Kept platforms report the failure as an error info; the others show question 41.
            if (p.kept)
                onUi([this, text] { form.showInfo(text, mtError); });
            else
                onUi([this, text] { form.showQuestion(text, 41, 0); });
            return false;
        }
        // An answer without an access token is logged with secrets masked and shown as an error,
        // and the token is not used.
        if (!got.tokens.hasAccessToken()) {
            mlog::info("Auth-Response: " + std::to_string(got.response.status) + " - " + got.response.statusText +
                       " - " + online::maskSecrets(got.response.body));
            const std::string text =
                p.authFailure.get() + ": " + got.response.statusText + " - " + online::maskSecrets(got.response.body);
            onUi([this, text] { form.showInfo(text, mtError); });
            return false;
        }
        token = got.tokens.accessToken;
        // A lifetime is stored with the bearer. Without one, only PushingLimits stores its end
        // time; other platforms keep the bearer for this call only.
        if (got.tokens.expiresIn)
            form.riderList->setPlatformBearer(p.platform, token, static_cast<std::int32_t>(*got.tokens.expiresIn), 0,
                                              rider);
        else if (p.platform == ETokenPlatform::PushingLimits)
            storeBearerUntil(call, token, got.tokens.expiresAt);
        // The refresh token is saved only when the answer holds a non-empty one, so an empty one
        // never overwrites the stored token.
        if (got.tokens.refreshToken && !got.tokens.refreshToken->empty()) {
            form.riderList->setPlatformRefreshToken(p.platform, *got.tokens.refreshToken, rider);
            saveConnections();
            mlog::info("Auth-Response: new Refresh-Token");
        }
    }
    (void)now;

    // Reached when there was no code and no stored bearer: the stored refresh token is traded for
    // a new bearer.
    if (token.empty()) {
        mlog::info(info && info->refreshLog ? info->refreshLog : "get new bearer");
        std::string stored;
        {
            auto tokens = rider->tokens();
            stored = (*tokens).*(platformTokenInfo(p.platform).refreshToken);
        }
        const auto sent = sendTokenRequest(
            call, [&] { return online::oauth::refreshRequest(p.platform, settings, stored, rider->email); },
            p.communicationFailure.get());
        if (!sent) return false;
        const online::oauth::TokenResult& got = *sent;
        mlog::info("GOT");
        // A refused refresh clears the refresh token. The restarted call then has neither code nor
        // refresh token, so run opens the login; non-interactive calls of non-kept platforms just
        // stop.
        if (!got.tokens.hasAccessToken()) {
            clearRefreshToken(call);
            if (call->interactive() || p.kept) restart(call);
            return false;
        }
        token = got.tokens.accessToken;
        if (got.tokens.expiresIn) {
            form.riderList->setPlatformBearer(p.platform, token, static_cast<std::int32_t>(*got.tokens.expiresIn), 0,
                                              rider);
            saveConnections();
        } else if (p.platform == ETokenPlatform::PushingLimits) {
            storeBearerUntil(call, token, got.tokens.expiresAt);
            saveConnections();
        }
        // A non-kept platform answering without a refresh token is sent back to the login through
        // clear and restart, even though an access token arrived, and this call returns false.
        const bool noRefreshToken = !got.tokens.refreshToken || got.tokens.refreshToken->empty();
        if (noRefreshToken && !p.kept) {
            mlog::info("Auth-Response: no Refresh-Token - " + online::maskSecrets(got.response.body));
            clearRefreshToken(call);
            restart(call);
            return false;
        }
        if (noRefreshToken) {
            // Platforms whose list keeps the workouts keep the stored refresh token.
            mlog::info("Auth-Response: no Refresh-Token, the stored one stays");
        } else if (*got.tokens.refreshToken != stored) {
            form.riderList->setPlatformRefreshToken(p.platform, *got.tokens.refreshToken, rider);
            saveConnections();
            mlog::info("Auth-Response: new Refresh-Token");
        } else {
            mlog::info("Auth-Response: same Refresh-Token again");
        }
    }
    return true;
}

void PlanDownloads::listCall(const std::shared_ptr<DownloadCall>& call, const std::string& token) {
    const dl::DownloadPlatform& p = *call->platform;
    TRider* rider = call->rider;
    const online::oauth::PlatformSettings settings = login.settings();
    // Error dialogs appear only for fromWizard 0. Interactive calls also get the info line.
    const bool mode0 = call->fromWizard == 0;

    auto failed = [&](const std::string& error) {
        if (mode0) {
            const std::string text = p.downloadFailure.get() + ": " + error;
            onUi([this, text] { form.showInfo(text, mtError); });
        }
        if (call->interactive()) setInfo(p.downloadFailure.get());
    };
    // A GET with its log lines; a transport error takes the failure path and gives nothing.
    auto get = [&](const auto& request) -> std::optional<HttpResponse> {
        mlog::info("GET: " + request.url);
        try {
            HttpResponse r = clientFor(*call, true).send(request);
            mlog::info("GOT");
            mlog::info(responseLine(r) + r.body);
            return r;
        } catch (const std::exception& e) {
            failed(requestFailure(*call, e));
            return std::nullopt;
        }
    };
    // The list's GET: a platform that rewrites its answer does so before it is logged.
    auto getList = [&](const auto& request) -> std::optional<HttpResponse> {
        // Unlike get, the normalised body is what gets logged, and no "GOT" line is written.
        if (!p.kept || !p.kept->normalise) return get(request);
        mlog::info("GET: " + request.url);
        try {
            HttpResponse r = clientFor(*call, true).send(request);
            r.body = p.kept->normalise(r.body);
            mlog::info(responseLine(r) + r.body);
            return r;
        } catch (const std::exception& e) {
            failed(requestFailure(*call, e));
            return std::nullopt;
        }
    };
    // A 401 clears the refresh token, so an interactive restart leads to the login. A
    // non-interactive call only ends.
    auto refused = [&]() {
        mlog::info(p.list401Log);
        if (call->interactive()) setInfo(dl::kNewAuthorization.get());
        clearRefreshToken(call);
        if (call->interactive()) restart(call);
    };

    // A refusal that clears the bearer: the repeated call refreshes it.
    auto dropBearer = [&]() {
        mlog::info(p.kept && p.kept->refusalLog ? p.kept->refusalLog : p.list401Log);
        form.riderList->setPlatformBearer(p.platform, "", 0, 0, rider);
        if (p.kept && p.kept->refusalsClearBoth) form.riderList->setPlatformRefreshToken(p.platform, "", rider);
        saveConnections();
        if (call->interactive()) {
            setInfo(dl::kNewAuthorization.get());
            restart(call);
        } else if (p.kept && p.kept->refusalLabelAlways) {
            onUi([this] { setInfo(dl::kNewAuthorization.get()); });
        }
    };
    // Athletica's data addresses hold the athlete id, read once.
    std::string athlete;
    // The athlete id is cached in the rider's tokens and saved. A 403 drops the bearer, a 401 is
    // refused, and any other status except 200 and 201 ends silently.
    if (p.platform == ETokenPlatform::Athletica) {
        athlete = rider->tokens()->athleticaAthletId;
        if (athlete.empty()) {
            const auto answered = get(dl::athleteRequest(settings, token));
            if (!answered) return;
            const HttpResponse& a = *answered;
            if (a.status == 403) {
                dropBearer();
                return;
            }
            if (a.status == 401) {
                refused();
                return;
            }
            if (a.status != 200 && a.status != 201) return;
            athlete = dl::athleteIdOf(a.body);
            form.riderList->setAthleticaAthleteID(athlete, rider);
            saveConnections();
        }
    }
    // Replaces only the first "{athlete}", 9 characters long. With athlete "77", "/a/{athlete}/z"
    // becomes "/a/77/z"; a URL without the placeholder is unchanged.
    auto withAthlete = [&athlete](online::HttpRequest request) {
        const std::size_t at = request.url.find("{athlete}");
        if (at != std::string::npos) request.url.replace(at, 9, athlete);
        return request;
    };

    const std::string type = lower(rider->typeStr);
    // The type is compared lowercased, so "Run" or "Rower" match. A kept platform fetches zones
    // for rowers only when zonesForRowers is set.
    const bool rower = type == "rower" && !(p.kept && !p.kept->zonesForRowers);
    if (p.zonesTitle && p.readZones && (rider->isBike() || type == "run" || rower)) {
        const auto zones = get(withAthlete(dl::zonesRequest(p, settings, token)));
        if (!zones) return;
        const HttpResponse& r = *zones;
        // Only 401 stops here. Any other status still hands its body to the zone reader.
        if (r.status == 401) {
            refused();
            return;
        }
        // readZones is a TRider member pointer. The zones are read and the import question asked
        // on the UI thread.
        onUi([this, &p, rider, &r] {
            (rider->*p.readZones)(r.body);
            form.connections.askPlatformZonesImport(rider, p.zonesTitle);
        });
    }

    if (call->interactive() && form.myDownloadStepHandler && form.myDownloadAllHandler) {
        form.myDownloadStepHandler->setMaxAndValueAndInfo(100, 0, "");
        // The overall bar has two steps: the value becomes 1 after the list answer, and run fills
        // it at the end.
        form.myDownloadAllHandler->setMaxAndValueAndInfo(2, 0, p.listProgress.get());
    }
    // Kept platforms build their own list request, with the rider's type and the athlete
    // placeholder filled in; the others use the generic request over the window's days.
    const auto listed = getList(p.kept ? withAthlete(p.kept->listRequest(p, settings, token, call->window.firstDay,
                                                                         call->window.lastDay, rider->typeStr))
                                   : dl::listRequest(p, settings, token, call->window.firstDay, call->window.lastDay));
    if (!listed) return;
    const HttpResponse& r = *listed;
    if (call->interactive() && form.myDownloadAllHandler) form.myDownloadAllHandler->setValue(1);
    using Refusal = dl::KeptTextSteps::Refusal;
    // The order of the checks decides the outcome. With refusalsClearBoth, a 401 is caught by
    // clearsBearer and never reaches refused.
    if (r.status == 403 && p.kept && p.kept->list403 == Refusal::Fails) {
        if (mode0) {
            const std::string text = p.downloadFailure.get() + ": " + r.statusText + ": " + r.body;
            onUi([this, text] { form.showInfo(text, mtError); });
        }
        if (call->interactive()) setInfo(p.downloadFailure.get());
        return;
    }
    const bool clearsBearer = p.kept && ((r.status == 403 && p.kept->list403 == Refusal::ClearsBearer) ||
                                         ((r.status == 401 || r.status == 403) && p.kept->refusalsClearBoth));
    if (clearsBearer) {
        dropBearer();
        return;
    }
    // A 500 is shown and ends the listing unless the platform reads such bodies, or lets
    // onlySuccessRead end it below without a message.
    if (r.status == 500 && !(p.kept && (p.kept->list500Read || p.kept->onlySuccessRead))) {
        const std::string text = p.downloadFailure.get() + " - " + std::to_string(r.status) + " " + r.statusText +
                                 ": " + r.body;
        if (mode0) onUi([this, text] { form.showInfo(text, mtInformation); });
        if (call->interactive()) setInfo(text);
        return;
    }
    if (r.status == 401) {
        refused();
        return;
    }
    // Without onlySuccessRead, any other status, such as 404, is parsed as a list.
    if (p.kept && p.kept->onlySuccessRead && r.status != 200 && r.status != 201) return;
    dl::TTrainingPeaksExerciseList list(r.body, p.listFormat, call->window.lastDay);
    // An unreadable list mails the logs, but only the first time in the window's life.
    if (list.hasError) sendLogs(p.sendLogsMarker);
    // An interactive listing that keeps its texts logs the entries themselves below.
    if (!p.kept || !call->interactive()) mlog::info("Found " + std::to_string(list.size()) + " entries");

    // Non-interactive calls pick the workout of the day, copy the call with that entry's id,
    // listed entry and kept text, and run the copy. With the code cleared, the copy uses the
    // bearer stored above and goes on to fetch or convert. A negative choice ends here.
    if (!call->interactive()) {
        const int chosen = list.getWorkoutOfTheDay(core::Clock::now(), rider->typeStr,
                                                   [this] { sendLogs("(getWorkoutOfTheDay - Ignore error)"); });
        if (chosen < 0) return;
        auto fetch = std::make_shared<DownloadCall>(*call);
        fetch->workoutId = list[chosen].id;
        fetch->authCode.clear();
        fetch->listed = std::make_shared<TTrainingPeaksExercise>(list[chosen]);
        if (p.kept) fetch->keptText = list[chosen].zwo;
        run(fetch);
        return;
    }
    if (mode0 && list.hasError) onUi([this] { form.showInfo(dl::kUnreadableEntries.get(), mtError); });
    // Kept platforms log every entry, store the texts keyed by id, and fill the grid with only the
    // entries whose text was stored.
    if (p.kept) {
        std::string found;
        for (const TTrainingPeaksExercise& e : list.items)
            found += TStringUtils::myDatetimeToStr(e.workoutDay, form.myFormatSettings) + " " + e.title + " " +
                     std::to_string(static_cast<long long>(e.duration)) + ", ";
        mlog::info("Found " + std::to_string(list.size()) + " entries: " + found);
        std::vector<bool> kept;
        keepTexts(*p.kept, list.items, kept);
        fillKeptGrid(call, list.items, kept);
    } else {
        fillGrid(call, list.items);
    }
    setInfo(p.listDone.get() + ": " + std::to_string(list.size()) + " " + p.entriesFound.get() + " (" +
            call->window.text + ")");
}

// The entries are copied into a shared list that workoutImport.tpEntryList keeps. Row 0 holds
// headers, and each entry's position in that list goes into column 8, which gets width 0.
void PlanDownloads::fillGrid(const std::shared_ptr<DownloadCall>& call,
                             const std::vector<TTrainingPeaksExercise>& items) {
    assert(ui::App::instance().isUiThread());
    auto entries = std::make_shared<const std::vector<TTrainingPeaksExercise>>(items);
    form.workoutImport.tpEntryList = entries;
    auto* grid = control<ui::Grid>("sgDownloads");
    if (!grid) return;
    grid->tagString = call->platform->gridCode;
    clearDownloadInfoMessage();
    grid->beginUpdate();
    grid->setRowCount(static_cast<int>(entries->size()) + 1);
    clearDownloadsGrid();
    grid->setColCount(9);
    grid->setColumnWidth(0, grid->defaultColumnWidth);
    const std::pair<int, const char*> headers[] = {{1370, "Title"}, {1371, "Date"},        {1377, "Type"},
                                                   {1372, "Duration"}, {1373, "Last update"}, {1379, "Completed"}};
    for (int c = 0; c < 6; ++c) grid->setCellText(c, 0, translation::get(headers[c].first, headers[c].second));
    grid->setCellText(6, 0, "");
    grid->setCellText(7, 0, "");
    grid->setCellText(8, 0, "Index");
    // Removes a time text of 00:00:00.000 and the spaces left at the end, so midnight entries show
    // only the date.
    auto dateText = [this](TDateTime d) {
        std::string t = TStringUtils::myDatetimeToStr(d, form.myFormatSettings);
        const std::size_t at = t.find("00:00:00.000");
        if (at != std::string::npos) t.erase(at, 12);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    };
    ui::BitmapPtr info = form.getFNCBitmap("WorkoutInfo");
    ui::BitmapPtr down = form.getFNCBitmap("Download");
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const TTrainingPeaksExercise& e = (*entries)[i];
        const int row = static_cast<int>(i) + 1;
        grid->setCellText(0, row, e.title.empty() ? translation::get(1378, "no title") : e.title);
        dl::DownloadPlatform::GridTexts texts;
        if (call->platform->gridTexts) {
            texts = call->platform->gridTexts(e);
        } else {
            texts.date = dateText(e.workoutDay);
            texts.duration = e.duration > 0 ? TStringUtils::getDurationStr(e.duration) : "?";
            texts.modified = TStringUtils::myDatetimeToStr(e.lastModifiedDate, form.myFormatSettings);
            // Cuts the last 7 characters: a 23-character text keeps its first 16, and a text of 7
            // characters or fewer becomes empty.
            texts.modified =
                texts.modified.size() > 7 ? texts.modified.substr(0, texts.modified.size() - 7) : std::string();
        }
        grid->setCellText(1, row, texts.date);
        grid->setCellText(2, row, e.workoutType);
        grid->setCellText(3, row, texts.duration);
        grid->setCellText(4, row, texts.modified);
        grid->setCellText(5, row, e.completed ? translation::get(1000, "Yes") : translation::get(1001, "No"));
        grid->setCellText(6, row, "");
        if (!e.description.empty() && info) grid->setCellBitmap(6, row, info);
        grid->setCellText(7, row, "");
        if (down && texts.downloadable) grid->setCellBitmap(7, row, down);
        grid->setCellText(8, row, std::to_string(i));
    }
    grid->setColumnWidth(8, 0);
    grid->endUpdate();
    sgDownloadsApplyStyleLookup(grid);
}

bool PlanDownloads::warmUpCoolDownMarked(const std::shared_ptr<DownloadCall>& call) {
    // The first matching line decides. An XML warmup or cooldown tag with a space after the name
    // counts at once. A JSON intensityClass line is settled by a trial import into a scratch
    // workout with mode -2, which counts only when that import returns -2.
    for (const std::string& line : call->helpList) {
        const std::string l = lower(line);
        if (l.find("<warmup ") != std::string::npos || l.find("<cooldown ") != std::string::npos) return true;
        if (l.find("\"intensityclass\":\"warmup\"") != std::string::npos ||
            l.find("\"intensityclass\":\"cooldown\"") != std::string::npos) {
            TExercise scratch;
            const TWorkoutImportContext context = form.workoutImport.importContext();
            return call->platform->importWorkout(scratch, "", call->platform->namePrefix, call->helpList, false, true,
                                                 -2, call->rider, context) == -2;
        }
    }
    return false;
}

void PlanDownloads::importInteractive(const std::shared_ptr<DownloadCall>& call) {
    assert(ui::App::instance().isUiThread());
    const dl::DownloadPlatform& p = *call->platform;
    // The library's exercise is replaced before import. The sport type is set whatever the result,
    // but the editor opens only on 0.
    form.workoutLibrary.freeExercise();
    form.workoutLibrary.exercise = std::make_shared<TExercise>();
    TExercise& workout = *form.workoutLibrary.exercise;
    workout.platformSource = static_cast<std::int32_t>(p.bit);
    const int result = p.importWorkout(workout, "", p.namePrefix, call->helpList, false, true, call->fromWizard,
                                       call->rider, form.workoutImport.importContext());
    workout.sportType = call->rider->typeStr;
    if (result == 0) {
        form.workoutImport.selectEditorMaxRatio(workout, -1);
        form.workoutRun.displayInitExercise(true, false, false);
        form.showExercise(nullptr);
    }
}

void PlanDownloads::importWorkoutOfTheDay(const std::shared_ptr<DownloadCall>& call) {
    assert(ui::App::instance().isUiThread());
    const dl::DownloadPlatform& p = *call->platform;
    TRider* rider = call->rider;
    // Slot 0 or 1 per rider mode. The previous download is freed first, so the rider never keeps
    // pointing into a released workout.
    const int index = riderIndexOf(call->fromWizard);
    if (call->listed) form.workoutImport.importExerciseDate = call->listed->workoutDay;
    form.workoutImport.lastWorkoutImportID.clear();
    freeDownloadedWorkoutOfTheDay(index, rider);
    auto workout = std::make_shared<TExercise>();
    workout->platformSource = static_cast<std::int32_t>(p.bit);
    downloadedWorkoutOfTheDay[index] = workout;
    rider->workoutOfTheDay = workout.get();
    const int result = p.importWorkout(*workout, "", p.namePrefix, call->helpList, false, true, call->fromWizard,
                                       rider, form.workoutImport.importContext());
    if (result == 0) {
        workout->sportType = rider->typeStr;
    } else if (result == 1) {
        rider->workoutOfTheDay = form.workoutLibrary.exercise.get();
    } else {
        rider->workoutOfTheDay = workoutlibrary::getSelectedDisplayExercise(form.workoutLibrary).get();
    }
    if (rider->workoutOfTheDay == workout.get() && call->listed && workout->description.empty())
        workout->description = call->listed->description;
    if (result >= 0 && result <= 2) form.contentCloud.readWorkoutOfTheDay(index == 0, rider);
}

void PlanDownloads::freeDownloadedWorkoutOfTheDay(int index, TRider* rider) {
    // An index outside 0..1 is ignored. The rider is cleared only when it still points at this
    // slot's workout, so a workout chosen elsewhere stays.
    if (index < 0 || index > 1) return;
    if (rider && downloadedWorkoutOfTheDay[index] && rider->workoutOfTheDay == downloadedWorkoutOfTheDay[index].get())
        rider->workoutOfTheDay = nullptr;
    downloadedWorkoutOfTheDay[index].reset();
}

void PlanDownloads::fetchCall(const std::shared_ptr<DownloadCall>& call, const std::string& token) {
    const dl::DownloadPlatform& p = *call->platform;
    const online::oauth::PlatformSettings settings = login.settings();
    // This request uses a default Http client, not clientFor.
    const online::Http http;
    const bool mode0 = call->fromWizard == 0;
    const auto request = dl::fetchRequest(p, settings, token, call->workoutId);
    if (call->interactive()) {
        if (form.myDownloadStepHandler && form.myDownloadAllHandler) {
            form.myDownloadStepHandler->setMaxAndValueAndInfo(100, 0, "");
            form.myDownloadAllHandler->setMaxAndValueAndInfo(2, 0, p.fetchProgress.get());
        }
        form.workoutImport.lastWorkoutImportID = call->workoutId;
    }
    mlog::info("GET: " + request.url);
    HttpResponse r;
    try {
        r = http.send(request);
    } catch (const std::exception& e) {
        if (mode0) {
            const std::string text = p.downloadFailure.get() + ": " + e.what();
            form.showInfo(text, mtError);
        }
        if (call->interactive()) setInfo(p.downloadFailure.get());
        return;
    }
    std::string logged = r.body;
    // Angle brackets become square ones in the logged copy only; the body itself stays unchanged.
    std::replace(logged.begin(), logged.end(), '<', '[');
    std::replace(logged.begin(), logged.end(), '>', ']');
    mlog::info(responseLine(r) + "\n" + logged);
    if (call->interactive() && form.myDownloadAllHandler) form.myDownloadAllHandler->setValue(1);
    switch (r.status) {
        case 200:
            call->helpList = linesOf(r.body);
            if (call->interactive()) {
                form.showHourglass();
                // A marked warm-up or cool-down asks how to import and hands the lines to the
                // question. answerWarmUp imports them later, so this call ends without importing.
                if (p.warmUpCheck && warmUpCoolDownMarked(call)) {
                    form.hideHourglass();
                    auto lines = std::make_unique<TTextList>(call->helpList);
                    mlog::info("ModalResultObject (16)");
                    form.showQuestion(
                        translation::get(3060,
                                         "This workout contains WarmUp and/or CoolDown-Segments.|This will be "
                                         "displayed in TrainingPeaks as constant resistance|but exported as "
                                         "increasing respectively decreasing resistance.||How we should import it?"),
                        52, 52, TModalContext{std::move(lines), call->rider->riderID});
                    return;
                }
                importInteractive(call);
                form.hideHourglass();
            } else {
                onUi([this, &call] { importWorkoutOfTheDay(call); });
            }
            break;
        // 400 means no structure: info for fromWizard 0 only. A 401 restarts only interactive
        // calls. Every other status is ignored without a message.
        case 400:
            if (mode0) form.showInfo(p.noStructure.get(), mtInformation);
            break;
        case 401:
            mlog::info(p.fetch401Log);
            if (call->interactive()) {
                setInfo(dl::kNewAuthorization.get());
                clearRefreshToken(call);
                restart(call);
            }
            break;
        default:
            break;
    }
}

void PlanDownloads::answerWarmUp(bool constant) {
    // Reads the rider id and the lines that fetchCall left with the question, then clears the
    // result string. The constant answer takes the object with code 65, the other with 39. Without
    // lines nothing is imported, and without a rider list the rider is null.
    const std::string riderId = form.questions.modalResultString();
    std::unique_ptr<TTextList> lines = form.questions.takeModalResultObject<TTextList>(constant ? 65 : 39);
    form.questions.setModalResultString("");
    if (!lines) return;
    const dl::DownloadPlatform* p = dl::downloadPlatform(ETokenPlatform::TP);
    TRider* rider = form.riderList ? form.riderList->getRider(riderId) : nullptr;
    form.workoutLibrary.freeExercise();
    form.workoutLibrary.exercise = std::make_shared<TExercise>();
    TExercise& workout = *form.workoutLibrary.exercise;
    // Always imports with TrainingPeaks' reader, passing the constant choice and mode 0.
    if (p->importWorkout(workout, "", p->namePrefix, *lines, constant, true, 0, rider,
                         form.workoutImport.importContext()) == 0) {
        form.workoutImport.selectEditorMaxRatio(workout, -1);
        form.workoutRun.displayInitExercise(true, false, false);
        form.showExercise(nullptr);
    }
}

void PlanDownloads::keepTexts(const dl::KeptTextSteps& steps, std::vector<TTrainingPeaksExercise>& items,
                              std::vector<bool>& kept) {
    // A listing that keeps its texts drops a running Athletica login's PKCE values.
    modalResultStringList.clear();
    login.pkce.reset();
    kept.assign(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        TTrainingPeaksExercise& e = items[i];
        std::string key = e.id;
        // A repeated id takes the first free key from repeatKeys. When every key is taken, the
        // entry stays unkept and gets a blank row.
        if (modalResultStringList.count(key)) {
            key.clear();
            for (const std::string& other : steps.repeatKeys(e.id))
                if (!modalResultStringList.count(other)) {
                    key = other;
                    break;
                }
        }
        if (key.empty()) continue;
        modalResultStringList[key] = e.zwo;
        // The entry takes its storage key as id, unless repeatsConvertPlainId keeps the plain id.
        if (!steps.repeatsConvertPlainId) e.id = key;
        kept[i] = true;
    }
}

void PlanDownloads::fillKeptGrid(const std::shared_ptr<DownloadCall>& call,
                                 const std::vector<TTrainingPeaksExercise>& items, const std::vector<bool>& kept) {
    const dl::DownloadPlatform& p = *call->platform;
    auto entries = std::make_shared<const std::vector<TTrainingPeaksExercise>>(items);
    form.workoutImport.tpEntryList = entries;
    auto* grid = control<ui::Grid>("sgDownloads");
    if (!grid) return;
    // The last column is the hidden index; info goes two columns before the download icon. With 8
    // columns: info in 5, download in 6, index in 7.
    const int columns = p.kept->gridColumns();
    const int last = columns - 1;
    grid->tagString = p.gridCode;
    clearDownloadInfoMessage();
    grid->beginUpdate();
    grid->setRowCount(static_cast<int>(entries->size()) + 1);
    clearDownloadsGrid();
    grid->setColCount(columns);
    grid->setColumnWidth(0, grid->defaultColumnWidth);
    const std::pair<int, const char*> headers[] = {{1370, "Title"}, {1371, "Date"}, {1377, "Type"}, {1372, "Duration"}};
    for (int c = 0; c < 4; ++c) grid->setCellText(c, 0, translation::get(headers[c].first, headers[c].second));
    for (int c = 4; c < last; ++c) grid->setCellText(c, 0, "");
    if (p.kept->completedColumn) grid->setCellText(4, 0, translation::get(1379, "Completed"));
    grid->setCellText(last, 0, "Index");
    // Fixed separators make the "dd.mm.yyyy" patterns print dots and a colon whatever the user's
    // settings.
    TFormatSettings fs = form.myFormatSettings;
    fs.dateSeparator = ".";
    fs.timeSeparator = ":";
    const std::string dateFormat = p.kept->gridTime ? "dd.mm.yyyy hh:nn" : "dd.mm.yyyy";
    ui::BitmapPtr info = form.getFNCBitmap("WorkoutInfo");
    ui::BitmapPtr down = form.getFNCBitmap("Download");
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        // Every row is blanked first, so unkept entries leave an empty row whose index cell stays
        // empty too.
        for (int c = 0; c < columns; ++c) grid->setCellText(c, row, "");
        if (!kept[i]) continue;
        const TTrainingPeaksExercise& e = (*entries)[i];
        const bool noTitle = e.title.empty() && !p.kept->emptyTitleStays;
        grid->setCellText(0, row, noTitle ? translation::get(1378, "no title") : e.title);
        grid->setCellText(1, row, core::formatDateTime(dateFormat, e.workoutDay, fs));
        grid->setCellText(2, row, e.workoutType);
        grid->setCellText(3, row, e.duration > 0 ? TStringUtils::getDurationStr(e.duration, true, false) : "");
        if (p.kept->completedColumn)
            grid->setCellText(4, row, e.completed ? translation::get(1000, "Yes") : translation::get(1001, "No"));
        if (!e.description.empty() && info) grid->setCellBitmap(columns - 3, row, info);
        if (down) grid->setCellBitmap(columns - 2, row, down);
        grid->setCellText(last, row, std::to_string(i));
    }
    grid->setColumnWidth(last, 0);
    grid->endUpdate();
    sgDownloadsApplyStyleLookup(grid);
}

int PlanDownloads::convertKeptText(const std::shared_ptr<DownloadCall>& call, TExercise& workout,
                                   const std::string& fileName, const std::string& text) {
    const dl::DownloadPlatform& p = *call->platform;
    const TWorkoutImportContext context = form.workoutImport.importContext();
    const TWorkoutReaderTable& readers = workoutReaderTable();
    // A conversion whose reader is not registered, or a value outside the enumerators, gives -1.
    switch (p.kept->conversion) {
        case dl::KeptTextSteps::Conversion::TrainerDayJson:
            return readers.importTrainerDayJson
                       ? readers.importTrainerDayJson(workout, fileName, text, call->rider, call->fromWizard, context)
                       : -1;
        case dl::KeptTextSteps::Conversion::GarminJson:
            return readers.importGarminJson
                       ? readers.importGarminJson(workout, fileName, text, call->rider, call->fromWizard, context)
                       : -1;
        case dl::KeptTextSteps::Conversion::HumangoJson:
            return readers.importHumangoJson
                       ? readers.importHumangoJson(workout, fileName, text, call->rider, call->fromWizard, context)
                       : -1;
        case dl::KeptTextSteps::Conversion::ZwoXmlPretty:
            return form.workoutImport.importZwoXmlPretty(workout, p.namePrefix, text, false, true, call->fromWizard,
                                                         call->rider->getFTP(0));
    }
    return -1;
}

void PlanDownloads::convertKept(const std::shared_ptr<DownloadCall>& call) {
    const dl::DownloadPlatform& p = *call->platform;
    TRider* rider = call->rider;
    const std::string& id = call->workoutId;
    // A non-interactive call carries the text from the listing. An interactive one looks the id up
    // in the texts the last listing kept; a miss logs and stops.
    std::optional<std::string> text = call->keptText;
    if (call->interactive()) {
        onUi([this, &text, &id] {
            const auto at = modalResultStringList.find(id);
            if (at != modalResultStringList.end()) text = at->second;
        });
    }
    if (!text) {
        mlog::info("No kept workout for " + id);
        return;
    }
    mlog::info("Convert kept workout " + id);
    const std::string folder = form.workoutImport.myExerciseDirectory();
    const std::string fileName = dl::keptFileName(*p.kept, folder, id);
    // Nothing is converted when the file name is not a valid import target inside the exercise
    // folder.
    if (!isValidImportTarget(fileName, folder)) return;

    if (call->interactive()) {
        onUi([&] {
            form.workoutLibrary.freeExercise();
            form.workoutLibrary.exercise = std::make_shared<TExercise>();
            TExercise& workout = *form.workoutLibrary.exercise;
            workout.platformSource = static_cast<std::int32_t>(p.bit);
            const int result = convertKeptText(call, workout, fileName, *text);
            if (TExercise* open = form.workoutLibrary.exercise.get()) {
                // Unless the reader names the workout, the name is rebuilt from the id and copied
                // into the editor's name field, whatever the result.
                if (p.kept->naming != dl::KeptTextSteps::Naming::Reader) {
                    open->name = keptName(*p.kept, id, open->name);
                    if (auto* name = control<ui::Edit>("eEditorName")) name->setText(open->name);
                }
                open->sportType = rider->typeStr;
                if (result == 0 && open == &workout) {
                    form.workoutImport.selectEditorMaxRatio(workout, -1);
                    form.workoutRun.displayInitExercise(true, false, false);
                    form.showExercise(nullptr);
                }
            }
            form.hideHourglass();
        });
        return;
    }
    // As the workout of the day, the name is rebuilt only on result 0. Result 1 and other results
    // redirect the rider as in importWorkoutOfTheDay, and results 0 to 2 are read.
    onUi([&] {
        const int index = riderIndexOf(call->fromWizard);
        if (call->listed) form.workoutImport.importExerciseDate = call->listed->workoutDay;
        freeDownloadedWorkoutOfTheDay(index, rider);
        auto workout = std::make_shared<TExercise>();
        workout->platformSource = static_cast<std::int32_t>(p.bit);
        downloadedWorkoutOfTheDay[index] = workout;
        rider->workoutOfTheDay = workout.get();
        const int result = convertKeptText(call, *workout, fileName, *text);
        if (p.kept->convertedLog) mlog::info(p.kept->convertedLog + std::to_string(result));
        if (result == 0) {
            workout->sportType = rider->typeStr;
            workout->name = keptName(*p.kept, id, workout->name);
        } else if (result == 1) {
            rider->workoutOfTheDay = form.workoutLibrary.exercise.get();
        } else {
            rider->workoutOfTheDay = workoutlibrary::getSelectedDisplayExercise(form.workoutLibrary).get();
        }
        if (result >= 0 && result <= 2) form.contentCloud.readWorkoutOfTheDay(index == 0, rider);
    });
}
