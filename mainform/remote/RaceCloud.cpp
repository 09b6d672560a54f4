/*
 * Reads and writes the race event tables of one cloud store through a state kept as TCSEventTable.
 * Each request sets the state and then starts a metadata load or a query. The store's answers,
 * bound in bindHandlers, branch on that state to take the next step. Opening an event walks event,
 * categories, races and athletes; each table is selected through selectAndLoad and queried from
 * its metadata answer. Results and errors go to the optional sink. Polling for the next run and
 * writing the next run id and athlete results use the helper's dbUpdateCS. All steps share the one
 * store, its Table and the helper's filters, so a new request replaces the state of a running one.
 */
#include "mainform/remote/RaceCloud.h"

#include <charconv>

#include "core/Codecs.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/PerformanceInfo.h"
#include "core/StringUtilsDate.h"
#include "mainform/shell/PedalzonF.h"
#include "ride/Training.h"

namespace oc = online::cloud;

namespace {

constexpr const char* kEventTable = "cloudRaceEvent";

// Skips leading spaces and reads the leading digits; trailing text is ignored. " 7" gives 7 and
// "12abc" gives 12, while "", "+5" or an out-of-range number give the fallback.
std::int64_t toInt(const std::string& s, std::int64_t fallback = 0) {
    std::int64_t v = fallback;
    const char* b = s.data();
    const char* e = b + s.size();
    while (b < e && *b == ' ') ++b;
    if (std::from_chars(b, e, v).ec != std::errc()) return fallback;
    return v;
}

// The count is formatted by the string utilities, not printed bare.
std::string countText(std::size_t n) { return TStringUtils::IntToStrFormated(static_cast<std::int64_t>(n)); }

}  // namespace

std::string eventTableStateName(TCSEventTable s) {
    // Indexed by the enum's value, so this table must follow the enum's order; values past its end
    // read as "UNKNOWN_EVENT".
    static const char* const names[] = {"UNKNOWN_EVENT", "INITIAL_CONNECT", "QUERY_WITH_PASSWORD",
                                        "QUERY_NEXT_RACE_PREPARED", "PREPARE_RACE_PREPARED", "QUERY_NEXT_RACE",
                                        "QUERY_EVENT", "QUERY_CATEGORY", "QUERY_RACE", "QUERY_ATHLETE",
                                        "PREPARE_RACE", "ATHLETE_RESULT", "RESET_NEXT_RACE"};
    const auto i = static_cast<std::size_t>(s);
    return i < std::size(names) ? names[i] : "UNKNOWN_EVENT";
}

TRaceCloud::TRaceCloud(TMyCloudHelper& h, TPedalzonF& f) : helper(h), form(f) {}

// Each lambda captures this, so unbindHandlers has to clear them before this object goes.
void TRaceCloud::bindHandlers() {
    using Sender = oc::TCloudDataStore;
    using Result = oc::CloudResult;
    Sender& s = store();
    s.OnRequestTestTokensResult = [this](Sender&, const Result& r) { csEventTablesRequestTestTokensResult(r); };
    s.OnAccessDenied = [this](Sender&, const Result& r) { csEventTablesAccessDenied(r); };
    s.OnConnected = [this](Sender&) { csEventTablesConnected(); };
    s.OnGetMetaData = [this](Sender&, const Result& r) { csEventTablesGetMetaData(r); };
    s.OnQuery = [this](Sender&, const Result& r) { csEventTablesQuery(r); };
    s.OnUpdate = [this](Sender&, const Result& r) { csEventTablesUpdate(r); };
    // An update of several rows and a delete answer as an update without a row.
    s.OnUpdateAll = s.OnUpdate;
    s.OnDelete = s.OnUpdate;
}

void TRaceCloud::unbindHandlers() {
    // The sink is dropped first, so answers that still arrive reach no sink.
    sink = nullptr;
    oc::TCloudDataStore& s = store();
    s.OnRequestTestTokensResult = nullptr;
    s.OnAccessDenied = nullptr;
    s.OnConnected = nullptr;
    s.OnGetMetaData = nullptr;
    s.OnQuery = nullptr;
    s.OnUpdate = nullptr;
    s.OnUpdateAll = nullptr;
    s.OnDelete = nullptr;
}

void TRaceCloud::showConnectError(const std::string& detail) {
    const std::string text = translation::get(2752, "Can´t connect to event database.") + detail;
    mlog::info(text);
    form.showInfo(text, mtError);
}

// The metadata answer, handled in csEventTablesGetMetaData, issues the query that fits the current
// state.
void TRaceCloud::selectAndLoad(const std::string& table) {
    store().Table = table;
    store().GetMetaData();
}

void TRaceCloud::connect() { store().Connect(); }

// The password is percent-encoded into the filter; the answer goes to the sink as lines from
// processEventQueryResult.
void TRaceCloud::getCloudRaceEvents(const std::string& password) {
    helper.csEventFilter.clear();
    helper.csEventFilter.push_back({"password", core::percentEncode(password)});
    setState(TCSEventTable::QUERY_WITH_PASSWORD);
    store().Query(helper.csEventFilter, {});
}

// Null on a failed query; on success, an empty list when no rows match. A row with id 17, name
// "Cup" and maxLanes " 8" becomes "17|Cup|" plus its eventDate plus "|8".
std::unique_ptr<std::vector<std::string>> TRaceCloud::processEventQueryResult(const oc::CloudResult& result,
                                                                              const std::vector<oc::CloudRow>& rows) {
    if (!result.success) return nullptr;
    auto list = std::make_unique<std::vector<std::string>>();
    for (const oc::CloudRow& r : rows)
        list->push_back(std::to_string(r.id) + "|" + r.value("eventName") + "|" + r.value("eventDate") + "|" +
                        std::to_string(toInt(r.value("maxLanes"))));
    return list;
}

// The returned record stays empty: the answers fill the event that the sink's openRaceEvent
// returns. When the event table is already selected, the metadata step is skipped.
std::unique_ptr<TRaceEvent> TRaceCloud::openCloudRaceEvent(const std::string& id) {
    mlog::info("openCloudRaceEvent (" + id + ")");
    auto record = std::make_unique<TRaceEvent>();
    helper.csEventFilter.clear();
    helper.csEventFilter.push_back({"id", id});
    setState(TCSEventTable::QUERY_EVENT);
    if (store().Table != kEventTable)
        selectAndLoad(kEventTable);
    else
        store().Query(helper.csEventFilter, {});
    return record;
}

// Each state appends the rows of its table to ev, then switches to the next table; the event step
// reads only the first row, which csEventTablesQuery has checked is the only one.
void TRaceCloud::setEventValues(TRaceEvent& ev, const std::vector<oc::CloudRow>& rows) {
    const TCSEventTable s = state();
    switch (s) {
    case TCSEventTable::QUERY_EVENT: {
        mlog::info("setEventValues: " + eventTableStateName(s));
        const oc::CloudRow& r = rows.front();
        ev.id = r.id;
        ev.eventName = r.value("eventName");
        ev.eventDate = r.value("eventDate");
        ev.maxLanes = static_cast<std::int32_t>(toInt(r.value("maxLanes")));
        ev.lastRefresh = r.value("lastRefresh");
        // Fixed separators keep the stored text like "yyyy-mm-dd hh:nn:ss" whatever the locale;
        // the refreshed value is written back to the event row before the table changes.
        if (eventTmpFromRefresh) {
            TFormatSettings fs;
            fs.dateSeparator = "-";
            fs.timeSeparator = ":";
            fs.decimalSeparator = ".";
            ev.lastRefresh = core::formatDateTime("yyyy-mm-dd hh:nn:ss", eventTmpRefreshDate, fs);
            helper.dbUpdateCS(store(), ev.id, {"lastRefresh=" + ev.lastRefresh});
        }
        // Categories, races and athletes are all filtered by this event's id.
        helper.csEventFilterOthers.clear();
        helper.csEventFilterOthers.push_back({"eventID", std::to_string(ev.id)});
        setState(TCSEventTable::QUERY_CATEGORY);
        selectAndLoad("cloudRaceCategories");
        break;
    }
    case TCSEventTable::QUERY_CATEGORY:
        mlog::info("setEventValues: " + eventTableStateName(s));
        for (const oc::CloudRow& r : rows) ev.raceCategoryList.push_back({r.id, r.value("categoryName")});
        mlog::info("Read " + countText(rows.size()) + " categories");
        setState(TCSEventTable::QUERY_RACE);
        selectAndLoad("cloudRaceRun");
        break;
    case TCSEventTable::QUERY_RACE:
        mlog::info("setEventValues: " + eventTableStateName(s));
        for (const oc::CloudRow& r : rows) {
            TRaceRun run;
            run.id = r.id;
            run.raceID = r.value("raceID");
            run.raceCode = r.value("raceCode");
            run.startTime = r.value("startTime");
            run.categoryID = static_cast<std::int32_t>(toInt(r.value("categoryID")));
            ev.raceRunList.push_back(std::move(run));
        }
        mlog::info("Read " + countText(rows.size()) + " races");
        setState(TCSEventTable::QUERY_ATHLETE);
        selectAndLoad("cloudRaceAthlete");
        break;
    case TCSEventTable::QUERY_ATHLETE:
        mlog::info("setEventValues: " + eventTableStateName(s));
        for (const oc::CloudRow& r : rows) {
            TRaceAthlete a;
            a.id = r.id;
            a.runID = static_cast<std::int32_t>(toInt(r.value("runID")));
            a.categoryID = static_cast<std::int32_t>(toInt(r.value("categoryID")));
            a.firstName = r.value("firstName");
            a.lastName = r.value("lastName");
            a.club = r.value("club");
            a.gender = r.value("gender");
            a.bib = r.value("bib");
            a.weight = r.value("weight");
            a.lane = static_cast<std::int32_t>(toInt(r.value("lane")));
            ev.raceAthleteList.push_back(std::move(a));
        }
        mlog::info("Read " + countText(rows.size()) + " athletes");
        // Runs only after the athletes, when every list of the event is filled.
        ev.linkAthletes();
        break;
    default:
        break;
    }
}

// Sends nothing; it only prepares the table, filter and state for getNextRunID.
void TRaceCloud::prepareRequestCloudRaceEvent(std::int64_t id) {
    mlog::info("prepareRequestCloudRaceEvent");
    store().Table = kEventTable;
    helper.csEventFilter.clear();
    helper.csEventFilter.push_back({"id", std::to_string(id)});
    setState(TCSEventTable::QUERY_NEXT_RACE_PREPARED);
}

// The first call after the preparation loads metadata, whose answer moves to QUERY_NEXT_RACE and
// queries. Every later call queries at once with the same filter.
void TRaceCloud::getNextRunID() {
    if (state() == TCSEventTable::QUERY_NEXT_RACE_PREPARED)
        store().GetMetaData();
    else
        store().Query(helper.csEventFilter, {});
}

// Its update answer is only logged.
void TRaceCloud::resetNextRaceID(std::int64_t id) {
    setState(TCSEventTable::RESET_NEXT_RACE);
    store().Table = kEventTable;
    helper.dbUpdateCS(store(), id, {"nextRunID=0"});
}

// The store's current table is kept; the metadata answer only logs.
void TRaceCloud::preparePrepareRace() {
    setState(TCSEventTable::PREPARE_RACE_PREPARED);
    store().GetMetaData();
}

void TRaceCloud::writeNextRunID(std::int64_t eventId, std::int64_t runId) {
    // The update answer reaches the sink's prepareRace with its success.
    setState(TCSEventTable::PREPARE_RACE);
    store().Table = kEventTable;
    helper.dbUpdateCS(store(), eventId, {"nextRunID=" + std::to_string(runId)});
}

// The athlete table's metadata answer writes the result each rider has pending.
void TRaceCloud::requestAthleteResultWrite() {
    setState(TCSEventTable::ATHLETE_RESULT);
    selectAndLoad("cloudRaceAthlete");
}

// ---- Answers

void TRaceCloud::csEventTablesRequestTestTokensResult(const oc::CloudResult& r) {
    // A successful token test ends here without a message.
    if (r.success) return;
    mlog::info("csEventTablesRequestTestTokensResult not successful: " + r.resultString);
    form.showInfo(translation::get(2752, "Can´t connect to event database") + ": " + r.resultString, mtError);
}

void TRaceCloud::csEventTablesAccessDenied(const oc::CloudResult& r) {
    mlog::info("csEventTables accessDenied: " + r.resultString);
}

void TRaceCloud::csEventTablesConnected() {
    try {
        store().Table = kEventTable;
        // A negative id means the store has no event table, which is reported as a connection
        // error.
        if (store().TableId() < 0) {
            showConnectError("");
            return;
        }
        setState(TCSEventTable::INITIAL_CONNECT);
        store().GetMetaData();
    } catch (const std::exception& e) {
        showConnectError(std::string(" ") + e.what());
    }
}

// A failed load shows the error in every state, but only the listed states log it. For
// ATHLETE_RESULT, the riders' pending results are dropped and not retried.
void TRaceCloud::csEventTablesGetMetaData(const oc::CloudResult& r) {
    const TCSEventTable s = state();
    if (!r.success) {
        form.showInfo(translation::get(2752, "Can´t connect to event database."), mtError);
        switch (s) {
        case TCSEventTable::INITIAL_CONNECT:
        case TCSEventTable::PREPARE_RACE_PREPARED:
        case TCSEventTable::QUERY_EVENT:
        case TCSEventTable::QUERY_CATEGORY:
        case TCSEventTable::QUERY_RACE:
        case TCSEventTable::QUERY_ATHLETE:
            mlog::info("Can´t get MetaData for " + eventTableStateName(s) + ": " + r.resultString);
            break;
        case TCSEventTable::ATHLETE_RESULT: {
            mlog::info("Can´t get MetaData for ATHETE_RESULT: " + r.resultString);
            for (auto* ride : {&form.workoutRun.trainingRider1, &form.workoutRun.trainingRider2}) {
                const auto t = ride->load();
                if (t && t->storeAthleteResultID > 0) {
                    t->storeAthleteResultID = -1;
                    t->storeAthleteResultTime = -1;
                }
            }
            break;
        }
        default:
            break;
        }
        return;
    }
    switch (s) {
    case TCSEventTable::INITIAL_CONNECT:
        // The flag and the event form follow only a successful initial metadata load.
        helper.connectedZivoderEvents = true;
        mlog::info("Connected to event database.");
        form.groupRemote.showEventForm();
        break;
    case TCSEventTable::QUERY_NEXT_RACE_PREPARED:
        setState(TCSEventTable::QUERY_NEXT_RACE);
        store().Query(helper.csEventFilter, {});
        break;
    case TCSEventTable::PREPARE_RACE_PREPARED:
        mlog::info("Prepare race prepared");
        break;
    case TCSEventTable::QUERY_EVENT:
        store().Query(helper.csEventFilter, {});
        break;
    case TCSEventTable::QUERY_CATEGORY:
    case TCSEventTable::QUERY_RACE:
    case TCSEventTable::QUERY_ATHLETE:
        store().Query(helper.csEventFilterOthers, {});
        break;
    case TCSEventTable::ATHLETE_RESULT: {
        // A rider's result is written only when that rider is set and has a pending id. The id and
        // time are cleared once the update is issued, so the next metadata answer does not write
        // them again.
        const bool sets[] = {form.workoutRun.trainingRider1Set.load(), form.workoutRun.trainingRider2Set.load()};
        int i = 0;
        for (auto* ride : {&form.workoutRun.trainingRider1, &form.workoutRun.trainingRider2}) {
            const auto t = ride->load();
            // Row ids start at 1: 0 and below mean nothing waits.
            if (sets[i++] && t && t->storeAthleteResultID > 0) {
                helper.dbUpdateCS(store(), t->storeAthleteResultID,
                                  {"resultTime=" + std::to_string(t->storeAthleteResultTime)});
                t->storeAthleteResultID = -1;
                t->storeAthleteResultTime = -1;
            }
        }
        mlog::info("write Athlete-Result: in queue");
        break;
    }
    default:
        break;
    }
}

void TRaceCloud::csEventTablesQuery(const oc::CloudResult& r) {
    const TCSEventTable s = state();
    // Rows come from the store's entities, not from the result.
    const auto& rows = store().Entities;
    static const char* const readErrors[] = {"Can´t read event with id: ", "Can´t read categories: ",
                                             "Can´t read races: ", "Can´t read athletes: "};
    static const char* const details[] = {"event", "categories", "races", "athletes"};
    switch (s) {
    case TCSEventTable::QUERY_WITH_PASSWORD: {
        if (!r.success) mlog::info("Can´t read event for passcode: " + r.resultString);
        auto list = processEventQueryResult(r, rows);
        // After a failure the sink gets a null list.
        if (sink) sink->displayEventQueryResult(list.get());
        break;
    }
    case TCSEventTable::QUERY_NEXT_RACE: {
        if (!r.success) {
            mlog::info("getNextRunID-Error: query-error: " + r.resultString);
            break;
        }
        // An empty answer leaves the sink without a response for this poll.
        if (rows.empty()) {
            // The event row is gone: the lane keeps polling.
            mlog::info("getNextRunID: no event row");
            break;
        }
        const std::string text =
            std::to_string(toInt(rows.front().value("nextRunID"))) + "|" + rows.front().value("lastRefresh");
        mlog::info("NextRunID: " + text);
        if (sink) sink->processNextRunIDResponse(text);
        break;
    }
    case TCSEventTable::QUERY_EVENT:
    case TCSEventTable::QUERY_CATEGORY:
    case TCSEventTable::QUERY_RACE:
    case TCSEventTable::QUERY_ATHLETE: {
        // Maps QUERY_EVENT to QUERY_ATHLETE onto 0 to 3, which relies on these four states being
        // consecutive as the name table lists them.
        const int k = static_cast<int>(s) - static_cast<int>(TCSEventTable::QUERY_EVENT);
        if (!r.success) {
            mlog::info(readErrors[k] + r.resultString);
            if (sink) sink->errorOpenEventStep2(details[k]);
            break;
        }
        // The event query must find exactly one row; none or several report the event step as
        // failed.
        if (s == TCSEventTable::QUERY_EVENT && rows.size() != 1) {
            if (sink) sink->errorOpenEventStep2("event");
            break;
        }
        TRaceEvent* ev = sink ? sink->openRaceEvent() : nullptr;
        // Without a sink, or with no open event, the chain stops here without a message.
        if (!ev) break;
        setEventValues(*ev, rows);
        if (s == TCSEventTable::QUERY_ATHLETE) {
            // With the athletes read, the next-run polling for this event is prepared, and the
            // sink learns that the event is open.
            prepareRequestCloudRaceEvent(ev->id);
            sink->openEventStep2();
        }
        break;
    }
    default:
        break;
    }
}

void TRaceCloud::csEventTablesUpdate(const oc::CloudResult& r) {
    if (form.performanceInfo)
        form.performanceInfo->addEntry(r.success ? "DB-Update" : "DB-Update-Error", helper.csBeginTime,
                                       core::Clock::now());
    if (!r.success) mlog::info("UpdateError: " + r.resultString);
    switch (state()) {
    case TCSEventTable::PREPARE_RACE:
        if (sink) sink->prepareRace(r.success);
        break;
    case TCSEventTable::ATHLETE_RESULT: {
        // After an athlete result, next-run polling is prepared again for the open event, and a
        // failed write triggers one poll at once. Without a sink the id is 0.
        const std::int64_t id = sink ? sink->openEventID() : 0;
        prepareRequestCloudRaceEvent(id);
        if (!r.success) getNextRunID();
        break;
    }
    case TCSEventTable::RESET_NEXT_RACE:
        mlog::info(r.success ? "resetNextRace" : "can´t reset next race");
        break;
    default:
        break;
    }
}
