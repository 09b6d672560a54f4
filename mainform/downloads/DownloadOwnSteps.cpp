// Today's Plan, Tredict and SpeedVille: the download procedure with the token rules, zones,
// list requests and fetches of their own. Today's Plan works with a stored bearer alone and
// takes its zones into the rider's own lists on every listing; Tredict asks its zones twice
// and converts JSON into a file named after the workout id; SpeedVille sends its ZWO text
// Base64-encoded and shows level and priority in the grid.

#include <cassert>
#include <cctype>
#include <functional>
#include <optional>

#include "core/FormatSettings.h"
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
#include "model/WorkoutReaders.h"
#include "online/Http.h"
#include "online/LogMask.h"
#include "online/downloads/DownloadPlatforms.h"
#include "online/downloads/PlannedWorkoutList.h"
#include "online/downloads/PlatformIntervals.h"
#include "online/downloads/PlatformSpeedVille.h"
#include "online/downloads/PlatformTodaysPlan.h"
#include "online/downloads/PlatformTredict.h"
#include "online/oauth/OAuthPlatforms.h"
#include "ui/App.h"

namespace dl = online::downloads;
namespace td = online::downloads::todaysplan;
namespace tr = online::downloads::tredict;
namespace sv = online::downloads::speedville;
using online::HttpResponse;
using P = ETokenPlatform;

namespace {

// Used instead of the platform's downloadFailure, and only for Today's Plan's list request.
const dl::Text kTodaysPlanListFailure{2230, "Download from Today´s Plan-Workouts not successful"};

// Lower-cases byte by byte through unsigned char. Its only use is comparing the rider type with
// "run".
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Only CR, LF and tab are dropped. For example, "a\r\nb" becomes "ab".
std::string withoutLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\t') out += c;
    return out;
}

// Gives, for example, "Response: 200 OK: ", and the answer's body is appended by the caller.
std::string responseLine(const HttpResponse& r) {
    return "Response: " + std::to_string(r.status) + " " + r.statusText + ": ";
}

// A fetched text as logged: tags in brackets, after a line break.
void logFetched(const HttpResponse& r, std::string text) {
    // For example, "<steps>" is logged as "[steps]".
    for (char& c : text) {
        if (c == '<') c = '[';
        if (c == '>') c = ']';
    }
    mlog::info(responseLine(r) + "\n" + text);
}

// Modes 3 and 5 use slot 1 of downloadedWorkoutOfTheDay, and every other mode uses slot 0.
int riderIndexOf(int fromWizard) { return fromWizard == 3 || fromWizard == 5 ? 1 : 0; }

// platformTokenInfo gives a member pointer into the rider's token record. The platform's stored
// refresh token is read through it.
std::string storedRefreshToken(TRider* rider, P platform) {
    auto tokens = rider->tokens();
    return (*tokens).*(platformTokenInfo(platform).refreshToken);
}

}  // namespace

namespace {

// One call's steps on the download part and its window.
class OwnSteps : public CallSteps {
public:
    using CallSteps::CallSteps;
    void run();

private:
    // Leaves a usable bearer in token: an auth code is exchanged first, then the stored bearer is
    // taken, and only an empty bearer leads to a refresh. False ends the call.
    bool tokens(std::string& token);
    // Sends with its log line; a transport error is reported (the label in worker modes too
    // with labelEveryMode) and gives nothing.
    std::optional<HttpResponse> send(const online::HttpRequest& request, const std::string& logged,
                                     const std::string& failure, bool labelEveryMode = false);
    // A refused request: logged, tokens cleared and saved, an interactive call repeated.
    void refused(const std::string& logLine, bool clearBearer, bool clearRefresh, bool labelEveryMode);
    // Reads Today's Plan zones into the rider's power and heart rate lists.
    void todaysPlanZones(const std::string& answer);
    void list(const std::string& token);
    // Fills sgDownloads on the UI thread and keeps the entries for later row lookups.
    void fillGrid(const std::vector<TTrainingPeaksExercise>& items);
    void fetch(const std::string& token);
    // Returns the reader's result as is, so values other than 0 and -1 reach convert.
    int convertInto(TExercise& workout, const std::string& text, const std::string& fileName);
    void convert(const std::string& text, const std::string& fileName);
};

}  // namespace

// A temporary OwnSteps serves one call and lives until run returns.
void runOwnSteps(PlanDownloads& downloads, const std::shared_ptr<DownloadCall>& call) {
    OwnSteps(downloads, call).run();
}

void OwnSteps::run() {
    const dl::DownloadPlatform& p = *call->platform;
    mlog::info(p.methodName);
    TRider* rider = call->rider;
    // For Tredict and SpeedVille, a login means an auth code or a stored refresh token; a stored
    // bearer alone does not count.
    const std::string refresh = storedRefreshToken(rider, p.platform);
    bool loggedIn = !call->authCode.empty() || !refresh.empty();
    // Today's Plan goes on with a stored bearer; its refresh needs the rider's e-mail.
    if (p.platform == P::TodaysPlan)
        loggedIn = !call->authCode.empty() || !rider->getTodaysPlanBearer().empty() ||
                   (!refresh.empty() && !rider->email.empty());
    // Without a login, the login form opens on the UI thread with the workout id and mode, and the
    // call ends.
    if (!loggedIn) {
        onUi([this, &p] { d.login.openLogin(p.platform, call->rider, call->workoutId, call->fromWizard); });
        return;
    }
    std::string token;
    // If the token step fails, neither list nor fetch runs; the failure path already reported the
    // error or restarted the call.
    if (tokens(token)) {
        if (call->workoutId.empty())
            list(token);
        else
            fetch(token);
    }
    // The overall bar is filled whatever the steps gave.
    if (call->interactive() && form.myDownloadAllHandler) form.myDownloadAllHandler->setToMaxValue();
}

bool OwnSteps::tokens(std::string& token) {
    const dl::DownloadPlatform& p = *call->platform;
    const online::oauth::LoginPlatform* info = online::oauth::loginPlatform(p.platform);
    TRider* rider = call->rider;
    const int mode = call->fromWizard;
    // Only platforms whose login keeps a wait flag have it reset.
    if (std::atomic<bool>* flag = d.login.waitFlag(p.platform)) *flag = false;
    onUi([this] {
        form.questions.setInQuestionQueue(false);
        if (form.modalFollowUpYes == 116) form.btQuestionOKClick(form.btQuestionOK);
    });
    // The stored bearer comes first; an exchanged one replaces it below.
    token = rider->getPlatformBearer(p.platform);
    mlog::info("try to authorize");
    const online::oauth::PlatformSettings settings = d.login.settings();
    auto showError = [this](const std::string& text) { onUi([this, text] { form.showInfo(text, mtError); }); };

    if (!call->authCode.empty()) {
        mlog::info(info->exchangeLog);
        online::oauth::TokenResult got;
        try {
            const auto request = online::oauth::codeExchangeRequest(p.platform, settings, call->authCode);
            // If no exchange request can be built, the step ends with false and no message.
            if (!request) return false;
            got = online::oauth::requestTokens(online::Http(), p.platform, *request);
        } catch (const std::exception& e) {
            // SpeedVille reports it on the downloads tab only.
            if (p.platform != P::SpeedVille || mode == 0) showError(p.authFailure.get() + ": " + e.what());
            return false;
        }
        // An answer without an access token makes SpeedVille clear both tokens and restart
        // interactive calls without a message. The other platforms log the masked answer and show
        // it in mode 0, and Today's Plan shows it in every mode.
        if (!got.tokens.hasAccessToken()) {
            if (p.platform == P::SpeedVille) {
                form.riderList->setPlatformRefreshToken(p.platform, "", rider);
                form.riderList->setPlatformBearer(p.platform, "", 0, 0, rider);
                saveConnections();
                if (call->interactive()) restart();
                return false;
            }
            const std::string answer = online::maskSecrets(got.response.body);
            mlog::info("Auth-Response: " + std::to_string(got.response.status) + " - " + got.response.statusText +
                       " - " + answer);
            if (p.platform == P::TodaysPlan || mode == 0)
                showError(p.authFailure.get() + ": " + got.response.statusText + " - " + answer);
            return false;
        }
        token = got.tokens.accessToken;
        // The bearer is stored only when the answer gives a lifetime; without one, the token
        // serves this call alone.
        if (got.tokens.expiresIn)
            form.riderList->setPlatformBearer(p.platform, token, static_cast<std::int32_t>(*got.tokens.expiresIn), 0,
                                              rider);
        // Only a non-empty refresh token is stored, and connections are saved only then.
        if (got.tokens.refreshToken && !got.tokens.refreshToken->empty()) {
            form.riderList->setPlatformRefreshToken(p.platform, *got.tokens.refreshToken, rider);
            saveConnections();
            mlog::info("Auth-Response: new Refresh-Token");
        }
    }
    // A non-empty bearer, stored or just exchanged, is used without a refresh.
    if (!token.empty()) return true;

    mlog::info(info->refreshLog);
    const std::string stored = storedRefreshToken(rider, p.platform);
    online::oauth::TokenResult got;
    try {
        // The refresh request takes the stored refresh token and the rider's e-mail. If no request
        // can be built, the step ends with false.
        const auto request = online::oauth::refreshRequest(p.platform, settings, stored, rider->email);
        if (!request) return false;
        got = online::oauth::requestTokens(online::Http(), p.platform, *request);
    } catch (const std::exception& e) {
        // A transport error is shown only in mode 0.
        if (mode == 0) showError(p.communicationFailure.get() + ": " + e.what());
        return false;
    }
    if (!got.tokens.hasAccessToken()) {
        if (p.platform == P::Tredict)
            mlog::info("Can´t refresh bearer: " + std::to_string(got.response.status) + " (" +
                       got.response.statusText + ") " + online::maskSecrets(got.response.body));
        // Only the refresh token is cleared; the bearer is left as stored.
        form.riderList->setPlatformRefreshToken(p.platform, "", rider);
        saveConnections();
        // Today's Plan repeats only where the login can open; the others queue the question.
        if (p.platform != P::TodaysPlan || call->interactive()) restart();
        return false;
    }
    token = got.tokens.accessToken;
    // The new bearer is stored and saved only when the answer gives a lifetime.
    if (got.tokens.expiresIn) {
        form.riderList->setPlatformBearer(p.platform, token, static_cast<std::int32_t>(*got.tokens.expiresIn), 0,
                                          rider);
        saveConnections();
    }
    if (!got.tokens.refreshToken || got.tokens.refreshToken->empty()) {
        if (p.platform != P::TodaysPlan) return true;  // the stored one stays
        // For Today's Plan, a refresh answer without a new refresh token clears the stored one and
        // returns false, even though an access token arrived.
        mlog::info("Auth-Response: no Refresh-Token - " + online::maskSecrets(got.response.body));
        form.riderList->setPlatformRefreshToken(p.platform, "", rider);
        saveConnections();
        if (call->interactive()) restart();
        return false;
    }
    // A changed refresh token is stored and saved. An unchanged one is only logged.
    if (*got.tokens.refreshToken != stored) {
        form.riderList->setPlatformRefreshToken(p.platform, *got.tokens.refreshToken, rider);
        saveConnections();
        mlog::info("Auth-Response: new Refresh-Token");
    } else {
        mlog::info("Auth-Response: same Refresh-Token again");
    }
    return true;
}

std::optional<HttpResponse> OwnSteps::send(const online::HttpRequest& request, const std::string& logged,
                                           const std::string& failure, bool labelEveryMode) {
    // No status is checked here: every HTTP answer, 401 included, goes to the caller. An empty
    // logged text writes no log line, and mode 0 also gets a message box with the exception text.
    const int mode = call->fromWizard;
    if (!logged.empty()) mlog::info(logged);
    try {
        return online::Http().send(request);
    } catch (const std::exception& e) {
        if (mode == 0) {
            const std::string text = failure + ": " + e.what();
            onUi([this, text] { form.showInfo(text, mtError); });
        }
        if (call->interactive() || labelEveryMode) onUi([this, failure] { setInfo(failure); });
        return std::nullopt;
    }
}

// The caller chooses which tokens go. For example, Tredict's list 403 clears only the bearer,
// while its 401 clears only the refresh token. The label shows in worker modes only with
// labelEveryMode, but only interactive calls are restarted.
void OwnSteps::refused(const std::string& logLine, bool clearBearer, bool clearRefresh, bool labelEveryMode) {
    const dl::DownloadPlatform& p = *call->platform;
    mlog::info(logLine);
    if (call->interactive() || labelEveryMode) onUi([this] { setInfo(dl::kNewAuthorization.get()); });
    if (clearBearer) form.riderList->setPlatformBearer(p.platform, "", 0, 0, call->rider);
    if (clearRefresh) form.riderList->setPlatformRefreshToken(p.platform, "", call->rider);
    saveConnections();
    if (call->interactive()) restart();
}

void OwnSteps::todaysPlanZones(const std::string& answer) {
    TRider* rider = call->rider;
    std::optional<td::Zones> zones;
    try {
        // The maximum heart rate at the current time goes into the zone scan. A thrown error is
        // logged and leaves zones empty.
        zones = td::scanZones(answer, rider->getMaxBPM(core::Clock::now()));
    } catch (const std::exception& e) {
        mlog::info("Cant read zone information for rider: " + std::string(e.what()));
    }
    // The rider's lists are replaced on the UI thread, which may show them.
    bool read = false;
    onUi([&] {
        // Creates the list if the rider has none, empties it and adds one TRiderZone per scanned
        // zone. read becomes true only when at least one zone is added.
        auto fill = [&read](std::unique_ptr<TRiderZoneList>& list, const std::vector<td::Zone>& from) {
            if (!list) list = std::make_unique<TRiderZoneList>(true);
            list->clear();
            for (const td::Zone& z : from) {
                auto* zone = new TRiderZone();
                zone->name = z.name;
                zone->min = z.min;
                zone->max = z.max;
                list->add(zone);
                read = true;
            }
        };
        // With no scan result both lists are emptied, and nothing is saved because read stays
        // false.
        if (!zones) {
            if (rider->pwrZones) rider->pwrZones->clear();
            if (rider->bpmZones) rider->bpmZones->clear();
            return;
        }
        // Each list is replaced only when the scan found that kind of zone.
        if (zones->powerFound) fill(rider->pwrZones, zones->power);
        if (zones->heartRateFound) fill(rider->bpmZones, zones->heartRate);
    });
    // Connections are saved only when at least one zone was added.
    if (read) saveConnections();
}

void OwnSteps::list(const std::string& token) {
    const dl::DownloadPlatform& p = *call->platform;
    TRider* rider = call->rider;
    const online::oauth::PlatformSettings settings = d.login.settings();
    const int mode = call->fromWizard;
    const bool interactive = call->interactive();
    // Only Today's Plan's list request uses its own failure text.
    const std::string listFailure = p.platform == P::TodaysPlan ? kTodaysPlanListFailure.get() : p.downloadFailure.get();
    auto status = [](const HttpResponse& r) {
        return std::to_string(r.status) + " (" + r.statusText + ") " + r.body;
    };

    if (p.platform == P::TodaysPlan) {
        const online::HttpRequest request = td::zonesRequest(settings, token);
        // A transport error on the zones request ends the whole listing. The status is not
        // checked, so any body reaches todaysPlanZones.
        const auto zones = send(request, "GET: " + request.url, p.downloadFailure.get());
        if (!zones) return;
        mlog::info(responseLine(*zones) + zones->body);
        todaysPlanZones(zones->body);
    }
    const std::string type = lower(rider->typeStr);
    // Zones are asked only for bike riders and the run type. Zones come first, then capacity, and
    // both are logged as host plus path rather than the full url.
    if (p.platform == P::Tredict && (rider->isBike() || type == "run")) {
        std::string answers[2];
        const std::pair<online::HttpRequest, std::string> requests[] = {
            {tr::zonesRequest(settings, token), tr::zonesPath()}, {tr::capacityRequest(settings, token), tr::capacityPath()}};
        for (int i = 0; i < 2; ++i) {
            const auto r = send(requests[i].first, "GET: " + settings.host("TredictHost") + requests[i].second,
                                  p.downloadFailure.get(), true);
            if (!r) return;
            answers[i] = dl::intervals::withoutEscapedQuotes(r->body);
            mlog::info(responseLine(*r) + answers[i]);
            // A 401 or 403 on either request clears only the bearer, labels every mode and ends
            // the listing before the list request.
            if (r->status == 401 || r->status == 403) {
                refused(std::string(p.list401Log) + ": " + status(*r), true, false, true);
                return;
            }
        }
        // Both answers are read together, and then the import question is asked.
        onUi([this, &p, rider, &answers] {
            rider->readZonesFromTredictJSON(answers[0], answers[1]);
            form.connections.askPlatformZonesImport(rider, p.zonesTitle);
        });
    }

    // The overall bar has two steps: it is set to 1 after the list answer, and run fills it.
    if (interactive && form.myDownloadStepHandler && form.myDownloadAllHandler) {
        form.myDownloadStepHandler->setMaxAndValueAndInfo(100, 0, "");
        form.myDownloadAllHandler->setMaxAndValueAndInfo(2, 0, p.listProgress.get());
    }
    const DownloadWindow& window = call->window;
    std::optional<HttpResponse> listed;
    // Today's Plan posts a search body, Tredict sends a query with the rider type, and SpeedVille
    // asks its calendar. Only SpeedVille labels a transport error in every mode.
    if (p.platform == P::TodaysPlan) {
        const std::string body = td::searchBody(window.firstDay, window.lastDay);
        listed = send(td::searchRequest(settings, token, body), "POST: " + body, listFailure);
    } else if (p.platform == P::Tredict) {
        const std::string query = tr::listQuery(window.firstDay, window.lastDay, rider->typeStr);
        listed = send(tr::listRequest(settings, token, query), "GET: " + query, listFailure);
    } else {
        const std::string query = sv::calendarQuery(window.firstDay, window.lastDay);
        listed = send(sv::calendarRequest(settings, token, query), "GET: " + query, listFailure, true);
    }
    if (!listed) return;
    HttpResponse& r = *listed;
    // Today's Plan's list body keeps its escaped quotes.
    if (p.platform != P::TodaysPlan) r.body = dl::intervals::withoutEscapedQuotes(r.body);
    mlog::info(responseLine(r) + r.body);
    if (interactive && form.myDownloadAllHandler) form.myDownloadAllHandler->setValue(1);

    if (p.platform == P::TodaysPlan && r.status == 401) {
        // The rejected bearer goes too, so the repeated call ends in the login.
        refused(p.fetch401Log, true, true, false);
        return;
    }
    // For Tredict, a 403 clears only the bearer and a 401 clears only the refresh token.
    // SpeedVille clears both on either status.
    if (p.platform == P::Tredict && r.status == 403) {
        refused(std::string(p.list401Log) + ": " + status(r), true, false, true);
        return;
    }
    if (p.platform == P::Tredict && r.status == 401) {
        refused(std::string(p.fetch401Log) + ": " + status(r), false, true, false);
        return;
    }
    if (p.platform == P::SpeedVille && (r.status == 401 || r.status == 403)) {
        refused(p.list401Log, true, true, false);
        return;
    }

    // Statuses not caught above are parsed as a list. A parse error sends logs with the platform's
    // marker, and the readable entries are still used.
    dl::TTrainingPeaksExerciseList list(r.body, p.listFormat, window.lastDay);
    if (list.hasError) sendLogs(p.sendLogsMarker);
    mlog::info("Found " + std::to_string(list.size()) + " entries");
    // In worker modes, the chosen entry is fetched by a copy of the call with that id and no auth
    // code. It goes back through d.run, so the stored tokens serve it; a negative choice ends the
    // call.
    if (!interactive) {
        const int chosen = list.getWorkoutOfTheDay(core::Clock::now(), rider->typeStr,
                                                   [this] { sendLogs("(getWorkoutOfTheDay - Ignore error)"); });
        if (chosen < 0) return;
        auto fetch = std::make_shared<DownloadCall>(*call);
        fetch->workoutId = list[chosen].id;
        fetch->authCode.clear();
        fetch->listed = std::make_shared<TTrainingPeaksExercise>(list[chosen]);
        d.run(fetch);
        return;
    }
    // Only mode 0 gets the unreadable-entries message; the grid is filled in any case.
    if (mode == 0 && list.hasError) form.showInfo(dl::kUnreadableEntries.get(), mtError);
    fillGrid(list.items);
    setInfo(p.listDone.get() + ": " + std::to_string(list.size()) + " " + p.entriesFound.get() + " (" + window.text +
            ")");
}

void OwnSteps::fillGrid(const std::vector<TTrainingPeaksExercise>& items) {
    assert(ui::App::instance().isUiThread());
    const dl::DownloadPlatform& p = *call->platform;
    // The shared entry list is kept in tpEntryList, and each row's hidden Index column holds its
    // position there. For example, row 3 holds "2".
    auto entries = std::make_shared<const std::vector<TTrainingPeaksExercise>>(items);
    form.workoutImport.tpEntryList = entries;
    auto* grid = form.findChildAs<ui::Grid>("sgDownloads");
    // Without the grid the entries are still stored, but nothing is shown.
    if (!grid) return;
    // SpeedVille: the completed mark in column 4 and level and priority in 5; the others
    // show the last change in 4 and the completed mark in 5.
    const bool levels = p.platform == P::SpeedVille;
    grid->tagString = p.gridCode;
    d.clearDownloadInfoMessage();
    grid->beginUpdate();
    // One header row plus one row per entry. The grid is cleared after the row count is set.
    grid->setRowCount(static_cast<int>(entries->size()) + 1);
    d.clearDownloadsGrid();
    grid->setColCount(9);
    grid->setColumnWidth(0, grid->defaultColumnWidth);
    const std::pair<int, const char*> headers[] = {{1370, "Title"}, {1371, "Date"}, {1377, "Type"}, {1372, "Duration"}};
    for (int c = 0; c < 4; ++c) grid->setCellText(c, 0, translation::get(headers[c].first, headers[c].second));
    const std::string completed = translation::get(1379, "Completed");
    const std::string modified = p.platform == P::TodaysPlan ? translation::get(1452, "Uploaded")
                                                             : translation::get(1373, "Last update");
    grid->setCellText(4, 0, levels ? completed : modified);
    grid->setCellText(5, 0, levels ? std::string("Level/Prio") : completed);
    grid->setCellText(6, 0, "");
    grid->setCellText(7, 0, "");
    grid->setCellText(8, 0, "Index");
    // A copy of the format settings with fixed separators. SpeedVille shows the day only, and the
    // others show day and time.
    TFormatSettings fs = form.myFormatSettings;
    fs.dateSeparator = ".";
    fs.timeSeparator = ":";
    const std::string dateFormat = levels ? "dd.mm.yyyy" : "dd.mm.yyyy hh:nn";
    ui::BitmapPtr info = form.getFNCBitmap("WorkoutInfo");
    ui::BitmapPtr down = form.getFNCBitmap("Download");
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const TTrainingPeaksExercise& e = (*entries)[i];
        const int row = static_cast<int>(i) + 1;
        const std::string done = e.completed ? translation::get(1000, "Yes") : translation::get(1001, "No");
        grid->setCellText(0, row, e.title.empty() ? translation::get(1378, "no title") : e.title);
        grid->setCellText(1, row, core::formatDateTime(dateFormat, e.workoutDay, fs));
        grid->setCellText(2, row, e.workoutType);
        // Only a positive duration is shown, and only a positive change date is formatted;
        // otherwise the cell stays empty.
        grid->setCellText(3, row, e.duration > 0 ? TStringUtils::getDurationStr(e.duration, true, false) : "");
        const std::string changed =
            e.lastModifiedDate > 0 ? core::formatDateTime(dateFormat, e.lastModifiedDate, fs) : std::string();
        grid->setCellText(4, row, levels ? done : changed);
        grid->setCellText(5, row, levels ? e.level : done);
        grid->setCellText(6, row, "");
        // The info icon appears only for entries with a description. The download icon appears in
        // every row when the bitmap exists.
        if (!e.description.empty() && info) grid->setCellBitmap(6, row, info);
        grid->setCellText(7, row, "");
        if (down) grid->setCellBitmap(7, row, down);
        grid->setCellText(8, row, std::to_string(i));
    }
    // Width 0 hides the Index column, which still holds the row-to-entry positions.
    grid->setColumnWidth(8, 0);
    grid->endUpdate();
    d.sgDownloadsApplyStyleLookup(grid);
}

void OwnSteps::fetch(const std::string& token) {
    const dl::DownloadPlatform& p = *call->platform;
    const online::oauth::PlatformSettings settings = d.login.settings();
    const int mode = call->fromWizard;
    const bool interactive = call->interactive();
    const std::string& id = call->workoutId;

    // Tredict's file is named after the id: an id that leaves the workout folder is refused.
    std::string fileName;
    if (p.platform == P::Tredict) {
        const std::string folder = form.workoutImport.myExerciseDirectory();
        fileName = tr::importFileName(folder, id);
        // A refused id ends the fetch silently, before any request or progress change.
        if (!isValidImportTarget(fileName, folder)) return;
    }
    // Today's Plan's fetch leaves the progress bars untouched.
    if (interactive && p.platform != P::TodaysPlan && form.myDownloadStepHandler && form.myDownloadAllHandler) {
        form.myDownloadStepHandler->setMaxAndValueAndInfo(100, 0, "");
        form.myDownloadAllHandler->setMaxAndValueAndInfo(2, 0, p.fetchProgress.get());
    }
    online::HttpRequest request;
    switch (p.platform) {
        case P::TodaysPlan: request = td::fetchRequest(settings, token, id); break;
        case P::Tredict: request = tr::fetchRequest(settings, token, id); break;
        default: request = sv::fileRequest(settings, token, id); break;
    }
    // SpeedVille logs the address on the downloads tab only.
    const bool logAddress = p.platform != P::SpeedVille || mode == 0;
    const auto answered = send(request, logAddress ? "GET: " + request.url : "", p.downloadFailure.get());
    if (!answered) return;
    const HttpResponse& r = *answered;
    std::string text;
    // Today's Plan is made into one-line ZWO, and Tredict only loses its line breaks. SpeedVille's
    // decoded contents lose their line breaks too.
    switch (p.platform) {
        case P::TodaysPlan: text = td::oneLineZwo(r.body); break;
        case P::Tredict: text = withoutLineBreaks(r.body); break;
        default: text = withoutLineBreaks(sv::fileContents(r.body)); break;
    }
    logFetched(r, text);
    if (interactive && form.myDownloadAllHandler) form.myDownloadAllHandler->setValue(1);

    // Today's Plan counts as convertible unless it has an empty "<workout/>" element; Tredict only
    // when a "steps" key appears; SpeedVille always.
    const bool convertible = p.platform == P::TodaysPlan ? text.find("<workout/>") == std::string::npos
                             : p.platform == P::Tredict  ? text.find("\"steps\"") != std::string::npos
                                                         : true;
    if (r.status == 200 && convertible) {
        convert(text, fileName);
        return;
    }
    // A 200 that isn't convertible and a 404 both give the no-structure notice, in mode 0 only.
    if (r.status == 200 || r.status == 404) {
        if (mode == 0) form.showInfo(p.noStructure.get(), mtInformation);
        return;
    }
    // Only 401 counts as refused, and other statuses end silently. Today's Plan and SpeedVille
    // clear both tokens, while Tredict clears only the refresh token and labels every mode.
    if (r.status != 401) return;
    switch (p.platform) {
        case P::TodaysPlan: refused(p.fetch401Log, true, true, false); break;
        case P::Tredict:
            refused(std::string(p.fetch401Log) + ": " + std::to_string(r.status) + " (" + r.statusText + ") " +
                                 r.body,
                       false, true, true);
            break;
        default: refused(p.fetch401Log, true, true, false); break;
    }
}

int OwnSteps::convertInto(TExercise& workout, const std::string& text, const std::string& fileName) {
    assert(ui::App::instance().isUiThread());
    const dl::DownloadPlatform& p = *call->platform;
    // Tredict's JSON goes to the registered Garmin JSON reader with the checked file name; with no
    // reader registered the result is -1.
    if (p.platform == P::Tredict) {
        const TWorkoutReaderTable& readers = workoutReaderTable();
        return readers.importGarminJson ? readers.importGarminJson(workout, fileName, text, call->rider, call->fromWizard,
                                                                   form.workoutImport.importContext())
                                        : -1;
    }
    // The other platforms use the ZWO reader with the platform's name prefix. Its result is
    // returned unchanged, unlike intervalsConvert, which reduces it to 0 or -1.
    return form.workoutImport.importZwoText(workout, p.namePrefix, {text}, false, true, call->fromWizard,
                                            call->rider->getFTP(0));
}

void OwnSteps::convert(const std::string& text, const std::string& fileName) {
    const dl::DownloadPlatform& p = *call->platform;
    TRider* rider = call->rider;
    // The text is kept as the call's helpList before conversion in both branches.
    call->helpList = {text};
    if (call->interactive()) {
        form.showHourglass();
        form.workoutLibrary.freeExercise();
        auto made = std::make_shared<TExercise>();
        made->platformSource = static_cast<std::int32_t>(p.bit);
        form.workoutLibrary.exercise = made;
        const int result = convertInto(*made, text, fileName);
        // The exercise is finished only if the library still holds made after conversion. Its
        // sport type is then set even on failure, but only a 0 result is shown.
        if (form.workoutLibrary.exercise == made) {
            made->sportType = rider->typeStr;
            if (result == 0) {
                form.workoutImport.selectEditorMaxRatio(*made, -1);
                form.workoutRun.displayInitExercise(true, false, false);
                form.showExercise(nullptr);
            }
        }
        form.hideHourglass();
        return;
    }
    // Worker modes: converted on the UI thread into the rider's workout of the day.
    onUi([&] {
        // The slot is filled and the rider's workoutOfTheDay is pointed at it before conversion.
        const int index = riderIndexOf(call->fromWizard);
        if (call->listed) form.workoutImport.importExerciseDate = call->listed->workoutDay;
        d.freeDownloadedWorkoutOfTheDay(index, rider);
        auto workout = std::make_shared<TExercise>();
        workout->platformSource = static_cast<std::int32_t>(p.bit);
        d.downloadedWorkoutOfTheDay[index] = workout;
        rider->workoutOfTheDay = workout.get();
        const int result = convertInto(*workout, text, fileName);
        // On 0 the sport type is copied. On 1 the rider points at the library's exercise, and any
        // other result points it at the selected display exercise. The content cloud reads only
        // results 0 to 2, so a -1 skips the read.
        if (result == 0)
            workout->sportType = rider->typeStr;
        else if (result == 1)
            rider->workoutOfTheDay = form.workoutLibrary.exercise.get();
        else
            rider->workoutOfTheDay = workoutlibrary::getSelectedDisplayExercise(form.workoutLibrary).get();
        if (result >= 0 && result <= 2) form.contentCloud.readWorkoutOfTheDay(index == 0, rider);
    });
}
