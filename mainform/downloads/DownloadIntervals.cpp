// The Intervals download: login state is the athlete id, the bearer is stored without a
// practical expiry and there is no refresh; a request the platform refuses clears both.
// Listed events carry their form ("/download.zwo" or "/download.json"); a ZWO text the
// reader refuses is fetched once more as JSON.

#include <cassert>
#include <cctype>
#include <optional>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/downloads/PlanDownloads.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/WorkoutReaders.h"
#include "online/Http.h"
#include "online/LogMask.h"
#include "online/downloads/DownloadPlatforms.h"
#include "online/downloads/PlannedWorkoutList.h"
#include "online/downloads/PlatformIntervals.h"
#include "online/oauth/OAuthPlatforms.h"
#include "ui/App.h"

namespace dl = online::downloads;
namespace iv = online::downloads::intervals;
using online::HttpResponse;

namespace {

// Passed to setIntervalsBearer as the bearer's lifetime. It is the largest value an int32 can
// hold.
constexpr std::int32_t kBearerLifeTime = 2147483647;
// A listed event id carries this suffix or kJsonForm. Only ids with this one are retried as JSON
// after the reader refuses them.
const char* const kZwoForm = "/download.zwo";
// intervalsConvert checks whether the id contains this suffix to choose the JSON reader over the
// ZWO reader.
const char* const kJsonForm = "/download.json";

// runIntervals treats an empty id as logged out, so both this id and the bearer must be set.
std::string athleteId(TRider* rider) { return rider->tokens()->intervalsAthletToken; }

// Lower-cases each byte through unsigned char, so bytes above 127 stay valid input for tolower.
// Its only use is comparing the rider type with "run" and "rower".
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The fetched text as logged: on one line, tags in brackets.
void logFetched(const HttpResponse& r, std::string body) {
    // Only the angle brackets change. For example, "<workout>" is logged as "[workout]".
    for (char& c : body) {
        if (c == '<') c = '[';
        if (c == '>') c = ']';
    }
    mlog::info("Response: " + std::to_string(r.status) + " " + r.statusText + ": \n" + body);
}

// Only CR, LF and tab are dropped, and spaces stay. For example, "a\r\n b\tc" becomes "a bc".
std::string withoutLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\t') out += c;
    return out;
}

// Only the first occurrence is swapped. For example, "77/download.zwo" becomes "77/download.json",
// and an id without the ZWO suffix comes back unchanged.
std::string jsonForm(std::string id) {
    const std::size_t at = id.find(kZwoForm);
    if (at != std::string::npos) id.replace(at, std::string(kZwoForm).size(), kJsonForm);
    return id;
}

// Chooses the downloadedWorkoutOfTheDay slot: modes 3 and 5 use slot 1, and every other mode uses
// slot 0.
int riderIndexOf(int fromWizard) { return fromWizard == 3 || fromWizard == 5 ? 1 : 0; }

}  // namespace

void PlanDownloads::runIntervals(const std::shared_ptr<DownloadCall>& call) {
    const dl::DownloadPlatform& p = *call->platform;
    mlog::info(p.methodName);
    TRider* rider = call->rider;
    // Both the stored athlete id and the stored bearer are needed; one of them alone does not
    // count as logged in.
    const bool loggedIn = !athleteId(rider).empty() && !rider->getIntervalsBearer().empty();
    // An auth code handed back by the login lets the call go on without stored tokens, because
    // intervalsToken exchanges it. Without a code or a login, the login opens on the UI thread and
    // the progress bar is left as it is.
    if (call->authCode.empty() && !loggedIn) {
        onUi([this, &call, &p] { login.openLogin(p.platform, call->rider, call->workoutId, call->fromWizard); });
        return;
    }
    std::string token;
    // If the token step fails, neither listing nor fetch runs. The failure path has already
    // cleared tokens or restarted the call where needed.
    if (intervalsToken(call, token)) {
        // An empty workout id lists the events in the call's window; a set id fetches that one
        // event.
        if (call->workoutId.empty())
            intervalsList(call, token);
        else
            intervalsFetch(call, token);
    }
    // The overall bar is filled whether or not the steps succeeded.
    if (call->interactive() && form.myDownloadAllHandler) form.myDownloadAllHandler->setToMaxValue();
}

bool PlanDownloads::intervalsToken(const std::shared_ptr<DownloadCall>& call, std::string& token) {
    const dl::DownloadPlatform& p = *call->platform;
    TRider* rider = call->rider;
    // The wait flag is reset before any request, and the question queue is left on the UI thread.
    // A pending follow-up carrying that code is confirmed.
    waitForIntervalsLogin = false;
    onUi([this] {
        form.questions.setInQuestionQueue(false);
        if (form.modalFollowUpYes == 116) form.btQuestionOKClick(form.btQuestionOK);
    });
    // Without an auth code this stored bearer is the result, and no refresh is tried. runIntervals
    // only gets here without a code when the bearer was non-empty.
    token = rider->getIntervalsBearer();
    mlog::info("try to authorize");
    if (call->authCode.empty()) return true;

    mlog::info("get new Intervals bearer");
    const online::oauth::PlatformSettings settings = login.settings();
    // The exchange request is built inside the lambda handed to sendTokenRequest together with the
    // authFailure text. An empty result ends the step with false.
    const auto sent = sendTokenRequest(
        call, [&] { return online::oauth::codeExchangeRequest(p.platform, settings, call->authCode); },
        p.authFailure.get());
    if (!sent) return false;
    const online::oauth::TokenResult& got = *sent;
    // An answer without an access token clears both the athlete id and the bearer and saves them,
    // so the next run asks for a login. Only an interactive call is restarted.
    if (!got.tokens.hasAccessToken()) {
        mlog::info("Intervals-Response: " + std::to_string(got.response.status) + " " +
                   online::maskSecrets(got.response.body));
        form.riderList->setIntervalsAthletToken("", rider);
        form.riderList->setIntervalsBearer("", 0, 0, rider);
        saveConnections();
        if (call->interactive()) restart(call);
        return false;
    }
    token = got.tokens.accessToken;
    // The bearer is stored with kBearerLifeTime.
    form.riderList->setIntervalsBearer(token, kBearerLifeTime, 0, rider);
    // The athlete id is replaced only by a non-empty one from the answer; otherwise the stored id
    // stays. Connections are saved only in this branch.
    if (got.tokens.athleteId && !got.tokens.athleteId->empty()) {
        form.riderList->setIntervalsAthletToken(*got.tokens.athleteId, rider);
        saveConnections();
        mlog::info("Auth-Response: Athlet-Id");
    }
    return true;
}

// Clearing bearer and athlete id makes a restarted interactive call find no login and open the
// login form. Worker modes only lose the tokens.
void PlanDownloads::intervalsNewLogin(const std::shared_ptr<DownloadCall>& call, const char* logLine) {
    mlog::info(logLine);
    if (call->interactive()) setInfo(dl::kNewAuthorization.get());
    form.riderList->setIntervalsBearer("", 0, 0, call->rider);
    form.riderList->setIntervalsAthletToken("", call->rider);
    saveConnections();
    if (call->interactive()) restart(call);
}

void PlanDownloads::intervalsList(const std::shared_ptr<DownloadCall>& call, const std::string& token) {
    const dl::DownloadPlatform& p = *call->platform;
    TRider* rider = call->rider;
    const online::oauth::PlatformSettings settings = login.settings();
    const online::Http http;
    const std::string athlete = athleteId(rider);
    const int mode = call->fromWizard;
    // Modes 2 and 3 set no info label on a transport error; every other mode does.
    const bool labelled = mode != 2 && mode != 3;

    // A GET with its log lines; a transport error is reported and gives nothing.
    auto get = [&](const online::HttpRequest& request) -> std::optional<HttpResponse> {
        mlog::info("GET: " + request.url);
        try {
            HttpResponse r = http.send(request);
            // Escaped quotes are removed once here, before logging and before the zones or list
            // parsing sees the body.
            r.body = iv::withoutEscapedQuotes(r.body);
            mlog::info("Response: " + std::to_string(r.status) + " " + r.statusText + ": " + r.body);
            return r;
        } catch (const std::exception& e) {
            // Only mode 0 gets a message box with the exception text.
            if (mode == 0) {
                const std::string text = p.downloadFailure.get() + ": " + e.what();
                onUi([this, text] { form.showInfo(text, mtError); });
            }
            if (labelled) onUi([this, &p] { setInfo(p.downloadFailure.get()); });
            return std::nullopt;
        }
    };

    const std::string type = lower(rider->typeStr);
    // Zones are asked only for bike riders and for the run and rower types, compared without case.
    // A 403 ends the whole listing; any other non-200 status goes on to the list without zones.
    if (rider->isBike() || type == "run" || type == "rower") {
        const auto zones = get(iv::athleteRequest(settings, athlete, token));
        if (!zones) return;
        if (zones->status == 403) {
            intervalsNewLogin(call, p.list401Log);
            return;
        }
        if (zones->status == 200) {
            const std::string body = zones->body;
            // The platform's readZones member function is called on the rider with the zones
            // answer, and then the import question is asked.
            onUi([this, &p, rider, &body] {
                (rider->*p.readZones)(body);
                form.connections.askPlatformZonesImport(rider, p.zonesTitle);
            });
        }
    }

    // The overall bar has two steps: it is set to 1 after the list answer, and runIntervals fills
    // it at the end.
    if (call->interactive() && form.myDownloadStepHandler && form.myDownloadAllHandler) {
        form.myDownloadStepHandler->setMaxAndValueAndInfo(100, 0, "");
        form.myDownloadAllHandler->setMaxAndValueAndInfo(2, 0, p.listProgress.get());
    }
    const auto listed = get(iv::eventsRequest(settings, athlete, token, call->window.firstDay, call->window.lastDay));
    if (!listed) return;
    if (call->interactive() && form.myDownloadAllHandler) form.myDownloadAllHandler->setValue(1);
    // Only 403 counts as refused here. Every other status is handed to the list parser.
    if (listed->status == 403) {
        intervalsNewLogin(call, p.list401Log);
        return;
    }
    // A parse error only sends logs with the platform's marker; the entries that were read are
    // still used.
    dl::TTrainingPeaksExerciseList list(listed->body, p.listFormat, call->window.lastDay);
    if (list.hasError) sendLogs(p.sendLogsMarker);
    mlog::info("Found " + std::to_string(list.size()) + " entries");

    // In worker modes the workout of the day is chosen, and a negative index means there is none.
    // A copy of the call gets that id and no auth code, so runIntervals takes the stored tokens
    // and goes straight to intervalsFetch.
    if (!call->interactive()) {
        const int chosen = list.getWorkoutOfTheDay(core::Clock::now(), rider->typeStr,
                                                   [this] { sendLogs("(getWorkoutOfTheDay - Ignore error)"); });
        if (chosen < 0) return;
        auto fetch = std::make_shared<DownloadCall>(*call);
        fetch->workoutId = list[chosen].id;
        fetch->authCode.clear();
        fetch->listed = std::make_shared<TTrainingPeaksExercise>(list[chosen]);
        runIntervals(fetch);
        return;
    }
    // Only mode 0 shows the unreadable-entries message; the grid is filled in any case.
    if (mode == 0 && list.hasError) form.showInfo(dl::kUnreadableEntries.get(), mtError);
    fillGrid(call, list.items);
    // The label reads, for example, "<listDone>: 5 <entriesFound> (<window text>)".
    setInfo(p.listDone.get() + ": " + std::to_string(list.size()) + " " + p.entriesFound.get() + " (" +
            call->window.text + ")");
}

// Runs on the UI thread. The ZWO reader reads call->helpList, not the body argument, and every
// non-zero result becomes -1, so this path returns only 0 or -1. JSON ids return
// importIntervalsJson's result unchanged.
int PlanDownloads::intervalsConvert(const std::shared_ptr<DownloadCall>& call, TExercise& workout,
                                    const std::string& body) {
    assert(ui::App::instance().isUiThread());
    if (call->workoutId.find(kJsonForm) == std::string::npos)
        return form.workoutImport.importZwoText(workout, "IT ", call->helpList, false, false, call->fromWizard,
                                                call->rider->getFTP(0)) == 0
                   ? 0
                   : -1;
    return importIntervalsJson(workout, "", "IT", body, form.workoutImport.importContext());
}

void PlanDownloads::intervalsFetch(const std::shared_ptr<DownloadCall>& call, const std::string& token) {
    const dl::DownloadPlatform& p = *call->platform;
    TRider* rider = call->rider;
    const online::oauth::PlatformSettings settings = login.settings();
    const online::Http http;
    const int mode = call->fromWizard;
    const bool interactive = call->interactive();
    const std::string athlete = athleteId(rider);
    const int index = riderIndexOf(mode);

    // Mode 0 shows a message box, and interactive calls set the info label.
    auto failed = [&](const std::string& error) {
        if (mode == 0) form.showInfo(p.downloadFailure.get() + ": " + error, mtError);
        if (interactive) setInfo(p.downloadFailure.get());
    };
    if (interactive && form.myDownloadStepHandler && form.myDownloadAllHandler) {
        form.myDownloadStepHandler->setMaxAndValueAndInfo(100, 0, "");
        form.myDownloadAllHandler->setMaxAndValueAndInfo(2, 0, p.fetchProgress.get());
    }
    const online::HttpRequest request = iv::eventRequest(settings, athlete, token, call->workoutId);
    mlog::info("GET: " + request.url);
    HttpResponse r;
    try {
        r = http.send(request);
    } catch (const std::exception& e) {
        const std::string error = e.what();
        // A transport error on this first request is reported only to interactive calls; worker
        // modes end silently.
        if (interactive) failed(error);
        return;
    }
    // Line breaks are dropped before logging, conversion and the worker copy in helpList.
    const std::string body = withoutLineBreaks(r.body);
    logFetched(r, body);
    if (interactive && form.myDownloadAllHandler) form.myDownloadAllHandler->setValue(1);

    // The JSON form of a ZWO text the reader refused: fetched once, its transport error
    // reported like the first request's.
    auto fetchJson = [&]() -> std::optional<std::string> {
        // Asks for the same event with the JSON suffix. Its status is not checked, and its body is
        // used without removing line breaks.
        const online::HttpRequest again = iv::eventRequest(settings, athlete, token, jsonForm(call->workoutId));
        mlog::info("GET: " + again.url);
        try {
            HttpResponse j = http.send(again);
            logFetched(j, j.body);
            return j.body;
        } catch (const std::exception& e) {
            const std::string error = e.what();
            mlog::info("Intervals-JSON not fetched: " + error);
            if (interactive) onUi([&] { failed(error); });
            return std::nullopt;
        }
    };
    // The JSON retry happens only when the id names the ZWO form.
    const bool zwoForm = call->workoutId.find(kZwoForm) != std::string::npos;

    switch (r.status) {
        case 200: {
            // helpList must hold the body before intervalsConvert, because the ZWO reader takes
            // its text from there.
            call->helpList = {body};
            if (interactive) {
                form.showHourglass();
                form.workoutLibrary.freeExercise();
                form.workoutLibrary.exercise = std::make_shared<TExercise>();
                form.workoutLibrary.exercise->platformSource = static_cast<std::int32_t>(p.bit);
                int result = intervalsConvert(call, *form.workoutLibrary.exercise, body);
                // A -1 from a ZWO id triggers one JSON fetch. If that fetch fails, the hourglass
                // is hidden and the call ends.
                if (result == -1 && zwoForm) {
                    const auto json = fetchJson();
                    if (!json) {
                        form.hideHourglass();
                        return;
                    }
                    // The refused exercise is freed, and a new one takes the JSON import.
                    form.workoutLibrary.freeExercise();
                    form.workoutLibrary.exercise = std::make_shared<TExercise>();
                    result = importIntervalsJson(*form.workoutLibrary.exercise, "", "IT", *json,
                                                 form.workoutImport.importContext());
                }
                TExercise& workout = *form.workoutLibrary.exercise;
                // A -1 after both tries only tells mode 0 that there is no structure.
                if (result == -1) {
                    form.hideHourglass();
                    if (mode == 0) form.showInfo(p.noStructure.get(), mtInformation);
                    return;
                }
                workout.sportType = rider->typeStr;
                form.workoutImport.selectEditorMaxRatio(workout, -1);
                form.workoutRun.displayInitExercise(true, false, false);
                form.showExercise(nullptr);
                form.hideHourglass();
                return;
            }
            // Worker modes: the conversion runs on the UI thread; a refused ZWO text is
            // fetched again as JSON here, then converted there.
            int result = -1;
            // This UI step fills the rider's slot, points the rider's workoutOfTheDay at it and
            // converts. The JSON retry then runs on this thread between the two UI steps, and the
            // second step converts the JSON answer.
            onUi([&] {
                // When the call came from a listing, the entry's day becomes the import date.
                if (call->listed) form.workoutImport.importExerciseDate = call->listed->workoutDay;
                form.workoutImport.lastWorkoutImportID.clear();
                freeDownloadedWorkoutOfTheDay(index, rider);
                auto workout = std::make_shared<TExercise>();
                workout->platformSource = static_cast<std::int32_t>(p.bit);
                downloadedWorkoutOfTheDay[index] = workout;
                rider->workoutOfTheDay = workout.get();
                result = intervalsConvert(call, *workout, body);
            });
            std::optional<std::string> json;
            if (result == -1 && zwoForm) json = fetchJson();
            onUi([&] {
                // The JSON text replaces the refused workout with a fresh one in the same slot.
                if (result == -1 && json) {
                    freeDownloadedWorkoutOfTheDay(index, rider);
                    auto workout = std::make_shared<TExercise>();
                    downloadedWorkoutOfTheDay[index] = workout;
                    rider->workoutOfTheDay = workout.get();
                    result = importIntervalsJson(*workout, "", "IT", *json, form.workoutImport.importContext());
                }
                // A final -1 frees the slot, and the content cloud is not asked to read it.
                if (result == -1) {
                    freeDownloadedWorkoutOfTheDay(index, rider);
                    return;
                }
                TExercise* made = downloadedWorkoutOfTheDay[index].get();
                // The sport type is copied only on a 0 result.
                if (result == 0 && made) made->sportType = rider->typeStr;
                form.contentCloud.readWorkoutOfTheDay(index == 0, rider);
            });
            break;
        }
        case 404:
            if (mode == 0) form.showInfo(p.noStructure.get(), mtInformation);
            break;
        // Here 401, not the listing's 403, means refused. Other statuses end without a message.
        case 401:
            intervalsNewLogin(call, p.fetch401Log);
            break;
        default:
            break;
    }
}
