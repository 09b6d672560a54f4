// Xert: a list call reads the training info (threshold power and the workout proposed for
// today) before the rider's workout library; the worker fetches the proposed workout, or the
// first listed when none is named. Requests carry the bearer alone; a refused workout clears
// both tokens.

#include <cassert>
#include <optional>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/downloads/CallSteps.h"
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
#include "online/downloads/PlatformXert.h"
#include "online/oauth/OAuthPlatforms.h"
#include "ui/App.h"

namespace dl = online::downloads;
namespace xe = online::downloads::xert;
using online::HttpResponse;

namespace {

// Returns the rider's stored Xert refresh token; an empty string means none is stored, and run
// then opens the login instead of making any request.
std::string storedRefreshToken(TRider* rider) { return rider->tokens()->xertPlatFormRefreshToken; }

// Builds the log prefix from status code and status text, e.g. "Response: 404 Not Found: ", and
// the caller appends the body.
std::string responseLine(const HttpResponse& r) {
    return "Response: " + std::to_string(r.status) + " " + r.statusText + ": ";
}

// Runs one download call for Xert: run gets a bearer, then either lists the library or fetches one
// workout. The members d, call, form, onUi, setInfo, restart and saveConnections come from the
// privately inherited CallSteps.
class XertSteps : CallSteps {
public:
    using CallSteps::CallSteps;
    // With neither an auth code nor a stored refresh token, only the login is opened on the UI
    // thread and nothing is requested. Otherwise an empty workoutId lists and any other id
    // fetches.
    void run();

private:
    // Fills bearer and returns false when no usable bearer could be obtained; list and fetch run
    // only after true.
    bool token(std::string& bearer);
    // Trades call->authCode for tokens and returns false on an exception, on a missing request or
    // on an answer without an access token.
    bool exchangeCode(std::string& bearer);
    // Gets a new bearer from the stored refresh token; a refused refresh clears that token and
    // restarts the call.
    bool refresh(std::string& bearer);
    // A GET with the transport error reported (text 2681); none then.
    std::optional<HttpResponse> get(const online::HttpRequest& request);
    // A refusal: the named tokens cleared and saved, an interactive call repeated.
    void refused(const char* logLine, bool clearBearer, bool clearRefresh);
    // Calls again as a fetch of id.
    void fetchAgain(const std::string& id, const TTrainingPeaksExercise* listed);
    // Makes two GETs: the training info (zones and the proposed workout), then the workout
    // library.
    void list(const std::string& bearer);
    void fillGrid(const std::vector<TTrainingPeaksExercise>& items);
    void fetch(const std::string& bearer);
    void convert(const std::string& text);

    // Platform texts, codes, list format and bit used by every step, taken by reference from the
    // call's platform.
    const dl::DownloadPlatform& p = *call->platform;
    // Login settings are copied once at construction and reused for every request of this call.
    const online::oauth::PlatformSettings settings = d.login.settings();
};

void XertSteps::run() {
    mlog::info(p.methodName);
    // Both checks are needed: a fresh auth code can replace a missing refresh token.
    if (call->authCode.empty() && storedRefreshToken(call->rider).empty()) {
        onUi([this] { d.login.openLogin(p.platform, call->rider, call->workoutId, call->fromWizard); });
        return;
    }
    std::string bearer;
    if (token(bearer)) {
        if (call->workoutId.empty())
            list(bearer);
        else
            fetch(bearer);
    }
    // Runs even when the token step failed, so an interactive progress bar never stays half full.
    if (call->interactive() && form.myDownloadAllHandler) form.myDownloadAllHandler->setToMaxValue();
}

bool XertSteps::token(std::string& bearer) {
    // The wait flag is cleared before any request; the question-queue change goes through onUi
    // because it touches form state.
    d.waitForXertLogin = false;
    onUi([this] {
        form.questions.setInQuestionQueue(false);
        if (form.modalFollowUpYes == 116) form.btQuestionOKClick(form.btQuestionOK);
    });
    bearer = call->rider->getXertBearer();
    mlog::info("try to authorize");
    // A present auth code always wins over the stored bearer; a failed exchange returns false
    // without falling back to refresh.
    if (!call->authCode.empty() && !exchangeCode(bearer)) return false;
    // Only an empty bearer triggers the refresh, whose result then decides.
    if (bearer.empty()) return refresh(bearer);
    return true;
}

bool XertSteps::exchangeCode(std::string& bearer) {
    TRider* rider = call->rider;
    mlog::info("get new Xert refresh token");
    // Reports any failure on the UI thread, prefixed with the platform's authFailure text.
    auto failed = [this](const std::string& text) {
        const std::string shown = p.authFailure.get() + ": " + text;
        onUi([this, shown] { form.showInfo(shown, mtError); });
    };
    online::oauth::TokenResult got;
    try {
        const auto request = online::oauth::codeExchangeRequest(p.platform, settings, call->authCode);
        // A request that could not be built ends the exchange without any message.
        if (!request) return false;
        got = online::oauth::requestTokens(online::Http(), p.platform, *request);
    } catch (const std::exception& e) {
        failed(e.what());
        return false;
    }
    if (!got.tokens.hasAccessToken()) {
        // The body passes through maskSecrets before it is logged or shown.
        const std::string answer = online::maskSecrets(got.response.body);
        mlog::info("Auth-Response: " + std::to_string(got.response.status) + " - " + got.response.statusText + " - " +
                   answer);
        failed(got.response.statusText + " - " + answer);
        return false;
    }
    bearer = got.tokens.accessToken;
    // Without expiresIn the bearer is not stored and serves only this call.
    if (got.tokens.expiresIn)
        form.riderList->setXertBearer(bearer, static_cast<std::int32_t>(*got.tokens.expiresIn), 0, rider);
    // A missing or empty refresh token leaves the stored one untouched; connections are saved only
    // on this branch.
    if (got.tokens.refreshToken && !got.tokens.refreshToken->empty()) {
        form.riderList->setXertRefreshToken(*got.tokens.refreshToken, rider);
        saveConnections();
        mlog::info("Auth-Response: new Refresh-Token");
    }
    return true;
}

bool XertSteps::refresh(std::string& bearer) {
    TRider* rider = call->rider;
    mlog::info("get new Xert bearer");
    const std::string stored = storedRefreshToken(rider);
    online::oauth::TokenResult got;
    try {
        const auto request = online::oauth::refreshRequest(p.platform, settings, stored, rider->email);
        if (!request) return false;
        got = online::oauth::requestTokens(online::Http(), p.platform, *request);
    } catch (const std::exception& e) {
        // Only calls with fromWizard 0 show the error; other calls fail silently.
        if (call->fromWizard == 0) {
            const std::string shown = p.communicationFailure.get() + ": " + e.what();
            onUi([this, shown] { form.showInfo(shown, mtError); });
        }
        return false;
    }
    if (!got.tokens.hasAccessToken()) {
        mlog::info("Auth-Response: " + std::to_string(got.response.status) + " - " + got.response.statusText + " - " +
                   online::maskSecrets(got.response.body));
        form.riderList->setXertRefreshToken("", rider);
        saveConnections();
        // Without a refresh token the repeated call asks for the login.
        restart();
        return false;
    }
    bearer = got.tokens.accessToken;
    // As with the exchange, the bearer is stored and saved only when an expiry came with it.
    if (got.tokens.expiresIn) {
        form.riderList->setXertBearer(bearer, static_cast<std::int32_t>(*got.tokens.expiresIn), 0, rider);
        saveConnections();
    }
    if (got.tokens.refreshToken && !got.tokens.refreshToken->empty()) {
        // An unchanged refresh token is only logged, with no store and no save.
        if (*got.tokens.refreshToken != stored) {
            form.riderList->setXertRefreshToken(*got.tokens.refreshToken, rider);
            saveConnections();
            mlog::info("Auth-Response: new Refresh-Token");
        } else {
            mlog::info("Auth-Response: same Refresh-Token again");
        }
    }
    return true;
}

// Returns nullopt only when sending throws; error statuses still come back as responses and each
// caller judges them.
std::optional<HttpResponse> XertSteps::get(const online::HttpRequest& request) {
    try {
        return online::Http().send(request);
    } catch (const std::exception& e) {
        const std::string error = e.what();
        // The message box appears only for fromWizard 0 and the info line only for interactive
        // calls.
        onUi([this, error] {
            if (call->fromWizard == 0) form.showInfo(p.downloadFailure.get() + ": " + error, mtError);
            if (call->interactive()) setInfo(p.downloadFailure.get());
        });
        return std::nullopt;
    }
}

// Interactive calls also get a new-authorization info line and a restart; other calls just clear
// the named tokens and save.
void XertSteps::refused(const char* logLine, bool clearBearer, bool clearRefresh) {
    mlog::info(logLine);
    if (call->interactive()) setInfo(dl::kNewAuthorization.get());
    if (clearBearer) form.riderList->setXertBearer("", 0, 0, call->rider);
    if (clearRefresh) form.riderList->setXertRefreshToken("", call->rider);
    saveConnections();
    if (call->interactive()) restart();
}

// Repeats this call as a fetch: the copy keeps rider, window and flags, and the cleared auth code
// stops the repeat from exchanging the same code again.
void XertSteps::fetchAgain(const std::string& id, const TTrainingPeaksExercise* listed) {
    auto again = std::make_shared<DownloadCall>(*call);
    again->workoutId = id;
    again->authCode.clear();
    // The listed entry is copied, so the new call owns it independently of the caller's list.
    if (listed) again->listed = std::make_shared<TTrainingPeaksExercise>(*listed);
    d.run(again);
}

void XertSteps::list(const std::string& bearer) {
    TRider* rider = call->rider;
    const online::HttpRequest info = xe::trainingInfoRequest(settings, bearer);
    mlog::info("GET: " + info.url);
    auto answered = get(info);
    if (!answered) return;
    HttpResponse& t = *answered;
    // Turns each escaped quote (backslash plus quote, two characters) into one apostrophe, e.g. a
    // \"b\" c becomes a 'b' c; restarting the search at at+1 steps past the single replacement
    // character.
    for (std::size_t at = t.body.find("\\\""); at != std::string::npos; at = t.body.find("\\\"", at + 1))
        t.body.replace(at, 2, "'");
    mlog::info(responseLine(t) + t.body);
    // A 403 on the info clears only the bearer; other statuses besides 200 fall through to the
    // library request.
    if (t.status == 403) return refused("Auth-Response: new Bearer neecessary", true, false);
    if (t.status == 200) {
        const std::string body = t.body;
        onUi([this, rider, body] {
            rider->readZonesFromXertJSON(body);
            form.connections.askPlatformZonesImport(rider, p.zonesTitle);
        });
    }
    // A non-interactive call with a proposed workout fetches that id and never requests the
    // library.
    if (!call->interactive()) {
        std::string proposed;
        onUi([rider, &proposed] { proposed = rider->workoutOfTheDayID; });
        if (!proposed.empty()) return fetchAgain(proposed, nullptr);
    }

    // The overall bar has two steps: it is set to 1 after the library answer and to the maximum at
    // the end of run.
    if (call->interactive() && form.myDownloadStepHandler && form.myDownloadAllHandler) {
        form.myDownloadStepHandler->setMaxAndValueAndInfo(100, 0, "");
        form.myDownloadAllHandler->setMaxAndValueAndInfo(2, 0, p.listProgress.get());
    }
    const online::HttpRequest workouts = xe::workoutsRequest(settings, bearer);
    mlog::info(workouts.url);
    const auto listed = get(workouts);
    if (!listed) return;
    const HttpResponse& r = *listed;
    if (mlog::infoLevel > 0) mlog::debug(responseLine(r) + r.body);
    if (call->interactive() && form.myDownloadAllHandler) form.myDownloadAllHandler->setValue(1);
    // A 403 clears the bearer only, a 401 only the refresh token; any other status outside 200 and
    // 201 ends silently.
    if (r.status == 403) return refused("Auth-Response: new Bearer neecessary", true, false);
    if (r.status == 401) return refused("Auth-Response: new Refresh-Token neecessary", false, true);
    if (r.status != 200 && r.status != 201) return;

    // Parses the body in the platform's list format, bounded by the window's last day.
    dl::TTrainingPeaksExerciseList list(r.body, p.listFormat, call->window.lastDay);
    // Parse errors send the logs in every mode, but the message box appears only for interactive
    // calls with fromWizard 0.
    if (list.hasError) sendLogs(p.sendLogsMarker);
    if (!call->interactive()) {
        mlog::info("Found " + std::to_string(list.size()) + " entries");
        // A non-interactive call fetches the first entry; an empty list downloads nothing.
        if (!list.empty()) fetchAgain(list[0].id, &list[0]);
        return;
    }
    if (list.hasError && call->fromWizard == 0) form.showInfo(dl::kUnreadableEntries.get(), mtError);
    mlog::info("Found " + std::to_string(list.size()) + " entries");
    d.modalResultStringList.clear();
    fillGrid(list.items);
    setInfo(p.listDone.get() + ": " + std::to_string(list.size()) + " " + p.entriesFound.get() + " ()");
}

void XertSteps::fillGrid(const std::vector<TTrainingPeaksExercise>& items) {
    // Must run on the UI thread; the assert checks this only in debug builds.
    assert(ui::App::instance().isUiThread());
    // The shared copy stays in workoutImport.tpEntryList, and the hidden Index column points into
    // it.
    auto entries = std::make_shared<const std::vector<TTrainingPeaksExercise>>(items);
    form.workoutImport.tpEntryList = entries;
    auto* grid = form.findChildAs<ui::Grid>("sgDownloads");
    // Without the grid the entries stay stored, but nothing is shown.
    if (!grid) return;
    grid->tagString = p.gridCode;
    d.clearDownloadInfoMessage();
    grid->beginUpdate();
    // One extra row holds the headers, so entry i sits in row i+1.
    grid->setRowCount(static_cast<int>(entries->size()) + 1);
    d.clearDownloadsGrid();
    // Columns 0 to 4 hold text, column 5 stays empty, column 6 holds the download bitmap and
    // column 7 the hidden index.
    grid->setColCount(8);
    grid->setColumnWidth(0, grid->defaultColumnWidth);
    const std::pair<int, const char*> headers[] = {
        {1370, "Title"}, {1377, "Type"}, {1022, "Level"}, {1372, "Duration"}, {1822, "Description"}};
    for (int c = 0; c < 5; ++c) grid->setCellText(c, 0, translation::get(headers[c].first, headers[c].second));
    grid->setCellText(5, 0, "");
    grid->setCellText(6, 0, "");
    grid->setCellText(7, 0, "Index");
    ui::BitmapPtr down = form.getFNCBitmap("Download");
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const TTrainingPeaksExercise& e = (*entries)[i];
        const int row = static_cast<int>(i) + 1;
        grid->setCellText(0, row, e.title);
        grid->setCellText(1, row, e.workoutType);
        grid->setCellText(2, row, e.level);
        // A duration of zero or below leaves the cell empty.
        grid->setCellText(3, row, e.duration > 0 ? TStringUtils::getDurationStr(e.duration, true, false) : "");
        grid->setCellText(4, row, e.description);
        grid->setCellText(5, row, "");
        grid->setCellText(6, row, "");
        if (down) grid->setCellBitmap(6, row, down);
        // Stores the entry's position, e.g. row 3 gets "2".
        grid->setCellText(7, row, std::to_string(i));
    }
    grid->setColumnWidth(7, 0);
    grid->endUpdate();
    d.sgDownloadsApplyStyleLookup(grid);
}

void XertSteps::fetch(const std::string& bearer) {
    const int mode = call->fromWizard;
    // The id "null" means the workout has no structure, so nothing is requested.
    if (call->workoutId == "null") {
        if (mode == 0) form.showInfo(p.noStructure.get(), mtInformation);
        return;
    }
    if (call->interactive() && form.myDownloadStepHandler && form.myDownloadAllHandler) {
        form.myDownloadStepHandler->setMaxAndValueAndInfo(100, 0, "");
        form.myDownloadAllHandler->setMaxAndValueAndInfo(2, 0, p.fetchProgress.get());
    }
    if (mode == 0) mlog::info("GET: " + call->workoutId);
    const auto answered = get(xe::workoutRequest(settings, bearer, call->workoutId));
    if (!answered) return;
    const HttpResponse& r = *answered;
    // The debug log shows angle brackets as square ones, e.g. <b> becomes [b].
    if (mlog::debugLevel > 0) {
        std::string logged = r.body;
        for (char& c : logged) {
            if (c == '<') c = '[';
            if (c == '>') c = ']';
        }
        mlog::info(responseLine(r) + "\n" + logged);
    }
    if (call->interactive() && form.myDownloadAllHandler) form.myDownloadAllHandler->setValue(1);
    // A workout counts as structured when the body contains the quoted key "steps" anywhere.
    const bool steps = r.body.find("\"steps\"") != std::string::npos;
    // A 200 without steps and a 404 both end with the no-structure notice for fromWizard 0.
    if ((r.status == 200 && !steps) || r.status == 404) {
        if (mode == 0) form.showInfo(p.noStructure.get(), mtInformation);
        return;
    }
    // A 401 clears both tokens; other statuses besides 200, such as 403 or 500, end silently.
    if (r.status == 401) return refused("Auth-Response: new Refresh-Token neecessary", true, true);
    if (r.status == 200) convert(r.body);
}

void XertSteps::convert(const std::string& text) {
    TRider* rider = call->rider;
    const std::string folder = form.workoutImport.myExerciseDirectory();
    const std::string fileName = xe::workoutFile(folder, call->workoutId);
    // The file path is built from the exercise folder and the workout id; an invalid target is
    // only logged.
    if (!isValidImportTarget(fileName, folder)) {
        mlog::info("No workout file for the id " + call->workoutId);
        return;
    }
    const TWorkoutReaderTable& readers = workoutReaderTable();
    auto import = [&](TExercise& workout) {
        // A missing Xert reader gives -1 instead of an import.
        return readers.importXertJson ? readers.importXertJson(workout, fileName, text, rider, call->fromWizard,
                                                                form.workoutImport.importContext())
                                      : -1;
    };
    // openConverted receives the platform's bit and the import callback, which runs the reader on
    // the given workout.
    openConverted(static_cast<std::int32_t>(p.bit), import);
}

}  // namespace

// Builds a temporary step object for the call and runs it to the end.
void runXert(PlanDownloads& downloads, const std::shared_ptr<DownloadCall>& call) { XertSteps(downloads, call).run(); }
