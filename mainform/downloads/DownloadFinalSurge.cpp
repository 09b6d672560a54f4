// Final Surge: one bearer from the authorisation code that lasts ten years (no refresh), the
// client id on every API request, a fixed upcoming-workouts query whose entries the page's
// window only cuts after its last day, and workouts that are links on the Final Surge host or
// keys of workouts imported before.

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
#include "online/downloads/PlatformFinalSurge.h"
#include "online/oauth/OAuthPlatforms.h"
#include "ui/App.h"

namespace dl = online::downloads;
namespace fs = online::downloads::finalsurge;
using online::HttpResponse;

namespace {

// The bearer's lifetime: ten years.
constexpr std::int32_t kBearerSeconds = 315360000;

// Carries one Final Surge download call through its steps. run() either opens the login or gets a
// bearer, then lists workouts (empty workout id) or fetches one. download() sets workoutKey, which
// is then used to build the import file name.
class FinalSurgeSteps : CallSteps {
public:
    using CallSteps::CallSteps;
    void run();

private:
    // Fills bearer and reports whether the calls may go on. Without an authorisation code it hands
    // back the stored bearer unchanged, and run() has already made sure that bearer is not empty.
    bool token(std::string& bearer);
    // A request with the transport error reported (text 2613); none then.
    std::optional<HttpResponse> send(const online::HttpRequest& request);
    // A refusal: bearer (and refresh token) cleared and saved, an interactive call repeated.
    void refused(const char* logLine, bool clearRefresh);
    // Lists upcoming workouts. Interactive calls fill the grid; other calls pick the workout of
    // the day and start a second call for it.
    void list(const std::string& bearer);
    // Must run on the UI thread, as its assert requires. Row 0 holds headers and each entry takes
    // the next row.
    void fillGrid(const std::vector<TTrainingPeaksExercise>& items);
    // Chooses between a download from the host and opening a previously imported workout.
    void fetch(const std::string& bearer);
    // Fetches one workout with the given request and hands a body that contains steps to
    // convert().
    void download(const online::HttpRequest& request);
    void openFromLibrary();
    void convert(const std::string& fileName, const std::string& text);

    // Bound at construction, so call->platform must be set before the object is built.
    const dl::DownloadPlatform& p = *call->platform;
    // Copied once at construction; every request in this call uses this copy.
    const online::oauth::PlatformSettings settings = d.login.settings();
    // Written by download() from the workout id and used to name the import file.
    std::string workoutKey;
};

// Logs the method name, then authorises and dispatches. Interactive calls end with the overall
// progress at its maximum, even when token() failed.
void FinalSurgeSteps::run() {
    mlog::info(p.methodName);
    // Neither a fresh code nor a stored bearer exists, so no request can be authorised and only
    // the login is opened.
    if (call->authCode.empty() && call->rider->getFinalSurgeBearer().empty()) {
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
    if (call->interactive() && form.myDownloadAllHandler) form.myDownloadAllHandler->setToMaxValue();
}

// Before reading the bearer it clears the wait-for-login flag and, on the UI thread, takes the
// form out of the question queue.
bool FinalSurgeSteps::token(std::string& bearer) {
    d.waitForFinalSurgeLogin = false;
    onUi([this] {
        form.questions.setInQuestionQueue(false);
        if (form.modalFollowUpYes == 116) form.btQuestionOKClick(form.btQuestionOK);
    });
    bearer = call->rider->getFinalSurgeBearer();
    mlog::info("try to authorize");
    if (call->authCode.empty()) return true;

    mlog::info("get new FinalSurge refresh token");
    auto failed = [this](const std::string& text) {
        const std::string shown = p.authFailure.get() + ": " + text;
        onUi([this, shown] { form.showInfo(shown, mtError); });
    };
    online::oauth::TokenResult got;
    try {
        const auto request = online::oauth::codeExchangeRequest(p.platform, settings, call->authCode);
        // An exchange request that cannot be built ends the call without any message.
        if (!request) return false;
        got = online::oauth::requestTokens(online::Http(), p.platform, *request);
    } catch (const std::exception& e) {
        failed(e.what());
        return false;
    }
    // A reply without an access token is logged and shown with its secrets masked.
    if (!got.tokens.hasAccessToken()) {
        const std::string answer = online::maskSecrets(got.response.body);
        mlog::info("Auth-Response: " + std::to_string(got.response.status) + " - " + got.response.statusText + " - " +
                   answer);
        failed(got.response.statusText + " - " + answer);
        return false;
    }
    bearer = got.tokens.accessToken;
    // No refresh token comes with this bearer, so its stored lifetime is set to kBearerSeconds.
    form.riderList->setFinalSurgeBearer(bearer, kBearerSeconds, 0, call->rider);
    saveConnections();
    return true;
}

// Only thrown transport errors become an empty result; any HTTP status, including 401 or 404,
// comes back as a response.
std::optional<HttpResponse> FinalSurgeSteps::send(const online::HttpRequest& request) {
    try {
        return online::Http().send(request);
    } catch (const std::exception& e) {
        const std::string error = e.what();
        onUi([this, error] {
            // Calls with fromWizard other than 0 get no message box, only the status text when
            // interactive.
            if (call->fromWizard == 0) form.showInfo(p.downloadFailure.get() + ": " + error, mtError);
            if (call->interactive()) setInfo(p.downloadFailure.get());
        });
        return std::nullopt;
    }
}

// After saving the cleared credentials, an interactive call is restarted.
void FinalSurgeSteps::refused(const char* logLine, bool clearRefresh) {
    mlog::info(logLine);
    if (call->interactive()) setInfo(dl::kNewAuthorization.get());
    form.riderList->setFinalSurgeBearer("", 0, 0, call->rider);
    if (clearRefresh) form.riderList->setFinalSurgeRefreshToken("", call->rider);
    saveConnections();
    if (call->interactive()) restart();
}

void FinalSurgeSteps::list(const std::string& bearer) {
    TRider* rider = call->rider;
    // The list takes two overall steps: 1 after the reply arrives and the maximum when run() ends.
    if (call->interactive() && form.myDownloadStepHandler && form.myDownloadAllHandler) {
        form.myDownloadStepHandler->setMaxAndValueAndInfo(100, 0, "");
        form.myDownloadAllHandler->setMaxAndValueAndInfo(2, 0, p.listProgress.get());
    }
    mlog::info(std::string("GET: ") + fs::kListQuery);
    const auto answer = send(fs::listRequest(settings, bearer));
    if (!answer) return;
    const HttpResponse& r = *answer;
    mlog::info("Response: " + std::to_string(r.status) + " " + r.statusText + ": " + r.body);
    if (call->interactive() && form.myDownloadAllHandler) form.myDownloadAllHandler->setValue(1);
    // A 403 clears only the bearer, while a 401 also drops the refresh token. Both are checked
    // before the body is parsed.
    if (r.status == 403) return refused("Auth-Response: new Bearer neecessary", false);
    if (r.status == 401) return refused("Auth-Response: new Refresh-Token neecessary", true);

    // Entries after the window's last day are dropped while parsing.
    dl::TTrainingPeaksExerciseList list(r.body, p.listFormat, call->window.lastDay);
    if (!call->interactive()) {
        if (list.hasError) sendLogs(p.sendLogsMarker);
        mlog::info("Found " + std::to_string(list.size()) + " entries");
        // A negative result means no workout was chosen, and the call stops there.
        const int chosen = list.getWorkoutOfTheDay(core::Clock::now(), rider->typeStr,
                                                   [this] { sendLogs("(getWorkoutOfTheDay - Ignore error)"); });
        if (chosen < 0) return;
        const std::string id = list[chosen].id;
        onUi([this, id] { d.modalResultStringList = {{id, ""}}; });
        // The follow-up call is a copy of this one with the chosen id. Because its authorisation
        // code is cleared, it reuses the bearer saved above instead of exchanging the code again.
        // The listed entry travels with it.
        auto again = std::make_shared<DownloadCall>(*call);
        again->workoutId = id;
        again->authCode.clear();
        again->listed = std::make_shared<TTrainingPeaksExercise>(list[chosen]);
        d.run(again);
        return;
    }
    if (list.hasError) {
        sendLogs(p.sendLogsMarker);
        if (call->fromWizard == 0) form.showInfo(dl::kUnreadableEntries.get(), mtError);
    }
    std::string found;
    for (const TTrainingPeaksExercise& e : list.items)
        found += TStringUtils::myDatetimeToStr(e.workoutDay, form.myFormatSettings) + " " + e.title + " " +
                 std::to_string(static_cast<long long>(e.duration)) + ", ";
    mlog::info("Found " + std::to_string(list.size()) + " entries: " + found);
    // Clears earlier selections before the grid is refilled.
    d.modalResultStringList.clear();
    fillGrid(list.items);
    setInfo(p.listDone.get() + ": " + std::to_string(list.size()) + " " + p.entriesFound.get());
}

void FinalSurgeSteps::fillGrid(const std::vector<TTrainingPeaksExercise>& items) {
    assert(ui::App::instance().isUiThread());
    // The grid and the workout import share one immutable copy of the entries. That copy is stored
    // even when the grid is not found.
    auto entries = std::make_shared<const std::vector<TTrainingPeaksExercise>>(items);
    form.workoutImport.tpEntryList = entries;
    auto* grid = form.findChildAs<ui::Grid>("sgDownloads");
    if (!grid) return;
    grid->tagString = p.gridCode;
    d.clearDownloadInfoMessage();
    grid->beginUpdate();
    // One header row plus one row per entry, so three entries give four rows.
    grid->setRowCount(static_cast<int>(entries->size()) + 1);
    d.clearDownloadsGrid();
    grid->setColCount(8);
    grid->setColumnWidth(0, grid->defaultColumnWidth);
    const std::pair<int, const char*> headers[] = {
        {1370, "Title"}, {1371, "Date"}, {1377, "Type"}, {1372, "Duration"}, {1379, "Completed"}};
    // The five translated headers fill columns 0 to 4. Columns 5 and 6 hold icons, and column 7
    // holds the index.
    for (int c = 0; c < 5; ++c) grid->setCellText(c, 0, translation::get(headers[c].first, headers[c].second));
    grid->setCellText(5, 0, "");
    grid->setCellText(6, 0, "");
    grid->setCellText(7, 0, "Index");
    TFormatSettings local = form.myFormatSettings;
    local.dateSeparator = ".";
    local.timeSeparator = ":";
    const std::string folder = form.workoutImport.myExerciseDirectory();
    ui::BitmapPtr info = form.getFNCBitmap("WorkoutInfo");
    ui::BitmapPtr down = form.getFNCBitmap("Download");
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const TTrainingPeaksExercise& e = (*entries)[i];
        const int row = static_cast<int>(i) + 1;
        grid->setCellText(0, row, e.title.empty() ? translation::get(1378, "no title") : e.title);
        // The date separator is forced to "." and the time separator to ":" for this column,
        // whatever the user's settings are.
        grid->setCellText(1, row, core::formatDateTime("dd.mm.yyyy hh:nn", e.workoutDay, local));
        grid->setCellText(2, row, e.workoutType);
        // A duration of zero or less leaves the cell empty.
        grid->setCellText(3, row, e.duration > 0 ? TStringUtils::getDurationStr(e.duration, true, false, false) : "");
        grid->setCellText(4, row, e.completed ? translation::get(1000, "Yes") : translation::get(1001, "No"));
        grid->setCellText(5, row, "");
        if (!e.description.empty() && info) grid->setCellBitmap(5, row, info);
        grid->setCellText(6, row, "");
        // The entry counts as already imported when the library finds a key for the file name
        // built from its id.
        const bool inLibrary =
            !form.workoutLibrary.displayExerciseList.searchForFilename(fs::workoutFile(folder, e.id)).empty();
        // A download icon appears when the entry has steps or is already in the library.
        if (down && (e.hasSteps > 0 || inLibrary)) grid->setCellBitmap(6, row, down);
        // The hidden column keeps the position in the shared list, so a sorted row still maps back
        // to its entry. Row 1 holds "0".
        grid->setCellText(7, row, std::to_string(i));
    }
    grid->setColumnWidth(7, 0);
    grid->endUpdate();
    d.sgDownloadsApplyStyleLookup(grid);
}

void FinalSurgeSteps::fetch(const std::string& bearer) {
    const int mode = call->fromWizard;
    // The literal id "null" stands for an entry without structure, and no request is made for it.
    if (call->workoutId == "null") {
        if (mode == 0) form.showInfo(p.noStructure.get(), mtInformation);
        return;
    }
    const auto request = fs::workoutRequest(settings, bearer, call->workoutId);
    // No request can be built for this id, so the workout is looked for in the library instead.
    if (!request) return openFromLibrary();
    download(*request);
}

void FinalSurgeSteps::download(const online::HttpRequest& request) {
    const int mode = call->fromWizard;
    workoutKey = fs::linkKey(call->workoutId);
    if (call->interactive() && form.myDownloadStepHandler && form.myDownloadAllHandler) {
        form.myDownloadStepHandler->setMaxAndValueAndInfo(100, 0, "");
        form.myDownloadAllHandler->setMaxAndValueAndInfo(2, 0, p.fetchProgress.get());
    }
    if (mode == 0) mlog::info("GET: " + call->workoutId);
    const auto answer = send(request);
    if (!answer) return;
    const HttpResponse& r = *answer;
    std::string logged = r.body;
    // Only the logged copy has its angle brackets replaced by square ones; the original body goes
    // to convert().
    for (char& c : logged) {
        if (c == '<') c = '[';
        if (c == '>') c = ']';
    }
    mlog::info("Response: " + std::to_string(r.status) + " " + r.statusText + ": \n" + logged);
    if (call->interactive() && form.myDownloadAllHandler) form.myDownloadAllHandler->setValue(1);
    // Structure is detected by the quoted key "steps" appearing anywhere in the body.
    const bool steps = r.body.find("\"steps\"") != std::string::npos;
    // A 200 without steps and a 404 both count as a workout without structure. Only calls with
    // fromWizard 0 are told about it.
    if ((r.status == 200 && !steps) || r.status == 404) {
        if (mode == 0) form.showInfo(p.noStructure.get(), mtInformation);
        return;
    }
    if (r.status == 401) return refused("Auth-Response: new Refresh-Token neecessary", true);
    // Any other status, including 403, ends the call here silently.
    if (r.status != 200) return;
    const std::string folder = form.workoutImport.myExerciseDirectory();
    const std::string fileName = fs::workoutFile(folder, workoutKey);
    // Nothing is converted when the target file is not accepted under the exercise folder.
    if (!isValidImportTarget(fileName, folder)) {
        mlog::info("No workout file for the key " + workoutKey);
        return;
    }
    convert(fileName, r.body);
}

void FinalSurgeSteps::convert(const std::string& fileName, const std::string& text) {
    TRider* rider = call->rider;
    const TWorkoutReaderTable& readers = workoutReaderTable();
    // When the table has no Final Surge reader, the lambda returns -1 instead of importing.
    auto import = [&](TExercise& workout) {
        return readers.importFinalSurgeJson ? readers.importFinalSurgeJson(workout, fileName, text, rider, call->fromWizard,
                                                                            form.workoutImport.importContext())
                                            : -1;
    };
    // The platform bit identifies the source when the converted workout is opened.
    openConverted(static_cast<std::int32_t>(p.bit), import);
}

void FinalSurgeSteps::openFromLibrary() {
    // The worker modes open it on the UI thread too; it sets no workout of the day.
    onUi([this] {
        const std::string fileName = fs::workoutFile(form.workoutImport.myExerciseDirectory(), call->workoutId);
        const std::string key = form.workoutLibrary.displayExerciseList.searchForFilename(fileName);
        // An empty key means the workout was never imported.
        if (key.empty()) {
            if (call->fromWizard == 0) form.showInfo(p.noStructure.get(), mtInformation);
            return;
        }
        form.showHourglass();
        form.workoutLibrary.readExercise(key, call->interactive(), false, false, false, true);
        // For interactive calls, the rider's type replaces the sport type read from the file.
        if (call->interactive() && form.workoutLibrary.exercise) form.workoutLibrary.exercise->sportType = call->rider->typeStr;
        form.media.resetMediaPlayer();
        form.workoutRun.displayInitExercise(true, true, false);
        form.hideHourglass();
    });
}

}  // namespace

// Builds the steps for this call and runs them at once; the steps object lasts only for run().
void runFinalSurge(PlanDownloads& downloads, const std::shared_ptr<DownloadCall>& call) {
    FinalSurgeSteps(downloads, call).run();
}
