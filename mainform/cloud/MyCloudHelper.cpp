/*
 * Connects the main form to four cloud data stores (events, sessions, the zivoder store holding
 * shared workouts and the leaderboard, and rider profiles), each created on demand by the same
 * factory from the current settings. Requests go through requestCycle, which on each call either
 * connects, switches the store to a table and fetches its metadata, or runs the request itself.
 * Before a request, each method records in a cur*Table member what is pending, and the stores save
 * and restore that member through their capture and restore hooks. Leaderboard entries and rider
 * updates wait in lists and leave them one at a time. Shared workouts are read in two steps: their
 * header rows first, then content pieces joined onto them.
 */
#include "mainform/cloud/MyCloudHelper.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <utility>
#include <filesystem>

#include "core/Clock.h"
#include "core/Crypt.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsSystem.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "platform/Locale.h"
#include "ride/Training.h"

namespace oc = online::cloud;

namespace {

std::string lowerTrim(std::string s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    s = s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// Any locale language that is not exactly two characters long falls back to "en".
std::string getOSLanguage() {
    const std::string l = platform::Locale::language();
    return l.size() == 2 ? l : "en";
}

TMyCloudHelper::TMyCloudHelper(Store& events, Store& session, Store& zivoder, Store& rider, TPedalzonF& form)
    : csEventTables(events), csSessionTable(session), csZivoderDS(zivoder), csRiderDS(rider), mainForm(form) {
    // The factories are installed first; the capture and restore hooks below hold this, so the
    // helper must outlive any use of them by the stores.
    configureZivoderDB();
    // Riders are sorted by computer, with the newest lastUpdate first within each computer.
    csEventAthleteSort = {{"runID", oc::CloudOrder::soAscending}, {"lane", oc::CloudOrder::soAscending}};
    csSessionSort = {{"ID", oc::CloudOrder::soAscending}};
    csRiderSort = {{"computerId", oc::CloudOrder::soAscending}, {"lastUpdate", oc::CloudOrder::soDescending}};
    csEventTables.captureState = [this] { return static_cast<int>(curEventTable); };
    csEventTables.restoreState = [this](int s) { curEventTable = static_cast<TCSEventTable>(s); };
    csSessionTable.captureState = [this] { return static_cast<int>(curSessionTable); };
    csSessionTable.restoreState = [this](int s) { curSessionTable = static_cast<TCSSessionTable>(s); };
    csZivoderDS.captureState = [this] { return static_cast<int>(curZivoderDSTable); };
    csZivoderDS.restoreState = [this](int s) { curZivoderDSTable = static_cast<TCSZivoderDSTable>(s); };
    csRiderDS.captureState = [this] { return static_cast<int>(curRiderDSTable); };
    csRiderDS.restoreState = [this](int s) { curRiderDSTable = static_cast<TCSRiderDSTable>(s); };
}

// Builds the connection settings from the configuration anew on every call.
oc::CloudStoreConfig TMyCloudHelper::storeConfig() const {
    const TConfigList& s = mainForm.configList;
    oc::CloudStoreConfig c;
    c.kind = s.getStringValue("CloudStore", "sqlite");
    std::string file = s.getStringValue("CloudSQLiteFile", "");
    // Beside the program data; never in the working folder.
    if (file.empty() && !mainForm.appPathRef.empty())
        file = (std::filesystem::path(mainForm.appPathRef) / "PedalzonCloud.db").string();
    // With no configured file and no reference path, the file name stays empty.
    c.sqliteFile = file;
    // Only the sqlite store defaults the user to the system account name; other kinds default to
    // an empty user.
    c.user = s.getStringValue("CloudUser", c.kind == "sqlite" ? oc::systemUserName() : std::string());
    c.host = s.getStringValue("CloudHost", "");
    c.port = s.getIntValue("CloudPort", 5432);
    c.database = s.getStringValue("CloudDatabase", "pedalzon");
    // Kept scrambled in the settings file.
    c.password = Crypt::decrypt(s.getStringValue("CloudPassword", ""), Crypt::kTokenKey);
    c.sslMode = s.getStringValue("CloudSSLMode", "verify-full");
    c.sslRootCert = s.getStringValue("CloudSSLRootCert", "");
    return c;
}

// Each factory calls storeConfig when it runs, so settings changed later apply to the next store
// it creates.
void TMyCloudHelper::configureZivoderDB() {
    for (Store* c : {&csEventTables, &csSessionTable, &csZivoderDS, &csRiderDS})
        c->storeFactory = [this] { return oc::makeCloudStore(storeConfig()); };
}

// Each call does one stage only: an unconnected store gets the table and a Connect; a connected
// store on another table switches and fetches metadata; step runs only on a call made once the
// store is connected and already on that table. Returns false only when the new table has no id.
bool TMyCloudHelper::requestCycle(Store& c, bool connected, const std::string& table, const std::function<void()>& step) {
    if (!connected) {
        c.Table = table;
        c.Connect();
        return true;
    }
    if (c.Table != table) {
        c.Table = table;
        if (c.TableId() < 0) {
            mlog::info("Can´t connect to " + table + " database");
            return false;
        }
        c.GetMetaData();
        return true;
    }
    step();
    return true;
}

void TMyCloudHelper::dbUpdateCS(Store& component, std::int64_t id, const std::vector<std::string>& values) {
    // Every write and delete helper stamps csBeginTime before handing the request to the store.
    csBeginTime = core::Clock::now();
    component.Update({std::to_string(id)}, values);
}

void TMyCloudHelper::dbUpdateAllCS(Store& component, const std::vector<std::string>& idList,
                                   const std::vector<std::string>& values) {
    csBeginTime = core::Clock::now();
    component.Update(idList, values);
}

void TMyCloudHelper::dbDeleteCS(Store& component, const std::string& id) {
    csBeginTime = core::Clock::now();
    component.Delete(id);
}

void TMyCloudHelper::dbDeleteAllCS(Store& component, const std::vector<std::string>& idList) {
    csBeginTime = core::Clock::now();
    component.Delete(idList);
}

void TMyCloudHelper::dbUpdateX(std::int64_t id, const std::vector<std::string>& values) {
    // The pending kind is set before the write, so the state the session store captures names a
    // workout update.
    curSessionTable = TCSSessionTable::GROUP_SESSION_UPDATE_WORKOUT;
    dbUpdateCS(csSessionTable, id, values);
}

// Takes one queued entry from the front per call and does nothing on an empty queue; the second
// value is sent only when it is non-empty.
void TMyCloudHelper::processRiderDBCreate() {
    if (dbUpdateList.empty()) return;
    const TDBUpdate entry = dbUpdateList.front();
    dbUpdateList.pop_front();
    std::vector<std::string> values{entry.dbValue1};
    if (!entry.dbValue2.empty()) values.push_back(entry.dbValue2);
    csRiderDS.Update({entry.dbId}, values);
}

bool TMyCloudHelper::checkInternetConnection() const {
    mlog::info("Start Internet-Check");
    const std::string host = mainForm.configList.getStringValue("InternetCheckHost", "example.org");
    // The host is resolved for port 80 as a stream socket, and each address is tried until one
    // connects.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    bool ok = false;
    if (getaddrinfo(host.c_str(), "80", &hints, &found) == 0) {
        for (addrinfo* a = found; a && !ok; a = a->ai_next) {
            // The socket is non-blocking, so connect returns at once; the result is then awaited
            // with poll for at most 2000 ms and read back through SO_ERROR, which is 0 only for a
            // completed connection.
            const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (s < 0) continue;
            if (::connect(s, a->ai_addr, a->ai_addrlen) == 0) {
                ok = true;
            } else if (errno == EINPROGRESS) {
                pollfd p{s, POLLOUT, 0};
                int err = 0;
                socklen_t len = sizeof err;
                ok = ::poll(&p, 1, 2000) == 1 && getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
            }
            ::close(s);
        }
        freeaddrinfo(found);
    }
    // A failed name lookup leaves the result false.
    mlog::info(ok ? "Internet-Check: true" : "Internet-Check: false");
    return ok;
}

std::string TMyCloudHelper::computerId() const {
    std::string id = mainForm.configList.getStringValue("InstallationId", "");
    // Keeps up to six hex digits of the installation id and pads with '0', so "ab-12-zz9" gives
    // "ab1290".
    std::string hex;
    for (char c : id)
        if (std::isxdigit(static_cast<unsigned char>(c)) && hex.size() < 6) hex += c;
    while (hex.size() < 6) hex += '0';
    return TStringUtils::getComputerName() + "-" + hex;
}

// ---- Rider profiles

void TMyCloudHelper::prepareRiderInfo(TRider* rider, const std::string& dbId, const std::string& computerName,
                                      const std::string& email, const std::string& riderId,
                                      const std::string& riderInfo, const std::string& workplanInfo,
                                      const std::string& versionNr, const std::string& lastUpdate,
                                      const std::string& hwInfo) {
    // Nothing is queued without a rider id or a rider object.
    if (riderId.empty() || !rider) return;
    TRiderInfo e;
    e.id = dbId;
    e.computerName = computerName;
    // The address is normalized and encrypted with the profile key, the same way syncRiderInfo
    // builds its filter value.
    e.email = Crypt::encrypt(lowerTrim(email), Crypt::kProfileKey);
    e.riderId = riderId;
    e.riderInfo = riderInfo;
    e.workplanInfo = workplanInfo;
    e.versionNr = versionNr;
    e.lastUpdate = lastUpdate;
    e.hwInfo = hwInfo;
    // The sync permission is stored as the text "true" or "false".
    e.allowSync = rider->allowSync ? "true" : "false";
    e.linkedRiderId = rider->syncRider;
    riderInfoList.push_back(std::move(e));
}

void TMyCloudHelper::processDeleteRider() {
    if (deleteRiderID.empty()) return;
    curRiderDSTable = TCSRiderDSTable::DELETE_RIDER;
    // The step clears deleteRiderID after the delete, so a later call does nothing; calls that
    // only connect or switch tables leave the id in place.
    requestCycle(csRiderDS, connectedRiderDS, "PedalzonRider", [this] {
        csRiderDS.Delete(deleteRiderID);
        deleteRiderID.clear();
    });
}

void TMyCloudHelper::syncRiderInfo(const std::string& emailAddress, bool initialCheck) {
    mlog::info("Start syncRiderInfo");
    const std::string address = lowerTrim(emailAddress);
    // An address that trims to nothing returns before any state changes.
    if (address.empty()) return;
    curRiderDSTable = initialCheck ? TCSRiderDSTable::INITIAL_SYNC : TCSRiderDSTable::SYNC_RIDER;
    csRiderFilter.clear();
    // The filter compares the stored, encrypted email with the normalized address encrypted the
    // same way.
    csRiderFilter.push_back({"email", Crypt::encrypt(address, Crypt::kProfileKey)});
    requestCycle(csRiderDS, connectedRiderDS, "PedalzonRider", [this] { csRiderDS.Query(csRiderFilter, csRiderSort); });
}

// ---- Leaderboard

void TMyCloudHelper::writeLeaderboardEntry(TRider* rider, const std::shared_ptr<TTraining>& training,
                                           const std::string& riderEmail, const std::string& filename) {
    TLeaderboardEntry e;
    e.rider = rider;
    e.riderID = rider ? rider->riderID : std::string();
    e.training = training;
    e.riderEmail = riderEmail;
    e.filename = filename;
    leaderboardList.push_back(std::move(e));
    // Entries are always queued; while an insert is in flight, a new entry only waits in the list.
    if (leaderboardInFlight) return;
    leaderboardInFlight = true;
    curZivoderDSTable = TCSZivoderDSTable::LEADERBOARD_INSERT;
    // When the table switch fails, the flag is cleared so the next entry starts a new cycle; the
    // entry itself stays queued.
    if (!requestCycle(csZivoderDS, connectedZivoderDS, "PedalzonLeaderboard", [this] { insertLeaderboardEntry(); })) {
        leaderboardInFlight = false;
        mainForm.showInfo(translation::get(2068, "Can´t connect to Pedalzon-Cloud") + " (PedalzonLeaderboard)", mtError);
    }
}

// Only the front is tested for an expired ride, so an expired entry behind a live one stays until
// it reaches the front.
void TMyCloudHelper::insertLeaderboardEntry() {
    // Entries whose ride is gone are dropped.
    while (!leaderboardList.empty() && leaderboardList.front().training.expired()) {
        mlog::info("Leaderboard entry without its ride dropped");
        leaderboardList.pop_front();
    }
    // With nothing left, the in-flight flag is cleared so the next writeLeaderboardEntry starts a
    // new cycle.
    if (leaderboardList.empty()) {
        leaderboardInFlight = false;
        return;
    }
    // The front entry is read here but not removed.
    const TLeaderboardEntry& e = leaderboardList.front();
    const std::shared_ptr<TTraining> t = e.training.lock();
    // The rider is looked up again by id, falling back to the stored pointer; without any rider,
    // the training's riderID and an empty name and gender are sent.
    TRider* rider = mainForm.riderList ? mainForm.riderList->getRider(e.riderID) : nullptr;
    if (!rider) rider = e.rider;
    const TFormatSettings& fs = mainForm.myFormatSettings;
    std::vector<std::string> lines;
    {
        // The training's fields are read under its lock, which is released before the insert.
        auto guard = t->lock();
        lines = {"event=" + t->leaderboard,
                 "riderID=" + (rider ? rider->riderID : t->riderID),
                 "email=" + e.riderEmail,
                 "riderName=" + (rider ? rider->name : std::string()),
                 "gender=" + (rider ? rider->gender : std::string()),
                 "minRatio=" + std::to_string(t->minGPXRatio),
                 "maxRatio=" + std::to_string(t->maxGPXRatio),
                 "nettoDuration=" + std::to_string(t->durationNetto),
                 "bruttoDuration=" + std::to_string(t->durationBrutto),
                 "workoutDate=" + core::formatDateTime("yyyy-mm-dd hh:nn:ss", t->ended, fs)};
    }
    leaderboardInFlight = true;
    csZivoderDS.Insert(lines);
}

// ---- Shared workouts

std::vector<std::string> TMyCloudHelper::takeDeleteBatch(std::vector<std::string>& ids) {
    // Hands back at most 50 ids per call and removes them from the input.
    constexpr std::size_t kBatch = 50;
    // With 50 or fewer, all ids are returned and the input is left empty.
    if (ids.size() <= kBatch) return std::exchange(ids, {});
    // The batch holds the first 50 ids in reverse order: with 120 ids it holds ids[49] down to
    // ids[0], and the other 70 stay in order.
    std::vector<std::string> batch(ids.rbegin() + static_cast<std::ptrdiff_t>(ids.size() - kBatch), ids.rend());
    ids.erase(ids.begin(), ids.begin() + kBatch);
    return batch;
}

std::size_t TMyCloudHelper::readCloudExerciseRows(const std::vector<oc::CloudRow>& rows) {
    // Only the first 50 rows become exercises; later rows are ignored.
    constexpr std::size_t kMaxWorkouts = 50;
    exerciseList.clear();
    csZivoderDSFilter.clear();
    // The sort set here orders rows by owning exercise and then contentOrder, the order in which
    // joinCloudExerciseContent appends pieces.
    csZivoderDSSort = {{"cloudExercisesID", oc::CloudOrder::soAscending}, {"contentOrder", oc::CloudOrder::soAscending}};
    mlog::info("Found " + std::to_string(rows.size()) + " Cloud-Exercises");
    const TFormatSettings fs = core::fileFormatSettings();
    for (std::size_t i = 0; i < rows.size() && i < kMaxWorkouts; ++i) {
        const oc::CloudRow& row = rows[i];
        TCloudExercise e;
        e.id = std::to_string(row.id);
        e.cloudKey = row.value("uploadDownloadKey");
        e.adminKey = row.value("adminKey");
        e.pdzxFilename = row.value("pdzxFilename");
        e.pdzpFilename = row.value("pdzpFilename");
        e.author = row.value("author");
        e.originalFilename = row.value("originalFilename");
        TDateTime uploaded = 0;
        // An upload time that does not parse leaves the exercise's default value.
        if (core::tryStrToDateTime(row.value("uploaded"), fs, uploaded)) e.uploaded = uploaded;
        // Each kept exercise adds an OR condition on its id, so the filter matches only rows that
        // belong to these exercises.
        csZivoderDSFilter.push_back({"cloudExercisesID", e.id, oc::CloudCondition::coEqual, oc::CloudLogical::loOr});
        exerciseList.push_back(std::move(e));
    }
    return exerciseList.size();
}

void TMyCloudHelper::joinCloudExerciseContent(const std::vector<oc::CloudRow>& rows) {
    mlog::info("Found " + std::to_string(rows.size()) + " Cloud-Exercises-Content");
    for (const oc::CloudRow& row : rows) {
        std::int64_t owner = 0;
        const std::string ownerText = row.value("cloudExercisesID");
        auto [p, ec] = std::from_chars(ownerText.data(), ownerText.data() + ownerText.size(), owner);
        // Owner ids that are not numbers are skipped; parsing and printing again turns "007" into
        // "7", matching ids made with to_string.
        if (ec != std::errc()) continue;
        const std::string ownerId = std::to_string(owner);
        auto it = std::find_if(exerciseList.begin(), exerciseList.end(),
                               [&](const TCloudExercise& e) { return e.id == ownerId; });
        // Rows whose exercise is not in the list are dropped.
        if (it == exerciseList.end()) continue;
        TCloudExercise& e = *it;
        ++e.contentCount;
        e.contentIds += (e.contentIds.empty() ? "" : ",") + std::to_string(row.id);
        const std::string piece = row.value("contentString");
        const std::string type = row.value("contentType");
        // Types 0 to 3 append to four separate strings; any other type still counts in
        // contentCount and contentIds, but its text is dropped.
        if (type == "0") e.pdzxStr += piece;
        else if (type == "1") e.pdzpStr += piece;
        else if (type == "2") e.dlstStr += piece;
        else if (type == "3") e.gpxStr += piece;
    }
}

// Replaces any earlier filter, such as the id conditions from readCloudExerciseRows.
void TMyCloudHelper::setQCodeFilter(const std::string& code) {
    // A group session's workout is shared under its code, so any row under that key uses it.
    csZivoderDSFilter.clear();
    csZivoderDSFilter.push_back({"uploadDownloadKey", code});
}
