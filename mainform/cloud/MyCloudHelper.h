#pragma once
// The program's gateway to the cloud store: the four data-store components, the state of
// the request in flight on each, query filters and sort orders, and the queues of rows
// that wait to be written.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "mainform/cloud/CloudExercise.h"
#include "mainform/shell/Hook.h"
#include "online/cloud/CloudDataStore.h"

class TPedalzonF;
class TRider;
class TTraining;

enum class TCSEventTable {
    UNKNOWN_EVENT, INITIAL_CONNECT, QUERY_WITH_PASSWORD, QUERY_NEXT_RACE_PREPARED, PREPARE_RACE_PREPARED,
    QUERY_NEXT_RACE, QUERY_EVENT, QUERY_CATEGORY, QUERY_RACE, QUERY_ATHLETE, PREPARE_RACE, ATHLETE_RESULT,
    RESET_NEXT_RACE
};
enum class TCSSessionTable {
    UNKNOWN_SESSION, CREATE_GROUP_SESSION, CREATE_GROUP_SESSION_QUERY, CREATE_GROUP_SESSION_UPDATE,
    CREATE_GROUP_SESSION_DELETE, CREATE_GROUP_SESSION_INSERT, PREPARE_GROUP_SESSION_QUERY,
    PREPARE_GROUP_SESSION_STEP1, PREPARE_GROUP_SESSION_STEP2, PREPARE_GROUP_SESSION_STEP3_1,
    PREPARE_GROUP_SESSION_STEP3_2, GROUP_SESSION_UPDATE_RIDER, GROUP_SESSION_UPDATE_WORKOUT, GROUP_SESSION_DELETE_OLD,
    GROUP_SESSION_QUERY_STATE, GROUP_SESSION_QUERY_STATE_DONE, GROUP_SESSION_QUERY_STATE_ERROR,
    GROUP_SESSION_UPDATE_HOST
};
enum class TCSZivoderDSTable {
    UNKOWN_ZIVODER_DS, LEADERBOARD_INSERT, WRITE_TOKEN, READ_TOKEN, READ_EXERCISES, READ_EXERCISES_CONTENT,
    DELETE_EXERCISES, DELETE_EXERCISE_STEP1, DELETE_EXERCISE_STEP2, WRITE_EXERCISE_STEP1, WRITE_EXERCISE_STEP3,
    CHECK_UNIQUE_QCODE
};
enum class TCSRiderDSTable { WRITE_RIDER, DELETE_RIDER, SYNC_RIDER, UPDATE_SYNC, INITIAL_SYNC, INITIAL_CREATE };

// One queued rider-table row update.
struct TDBUpdate {
    TDBUpdate(std::string id, std::string value1, std::string value2)
        : dbId(std::move(id)), dbValue1(std::move(value1)), dbValue2(std::move(value2)) {}
    std::string dbId, dbValue1, dbValue2;
};
struct TDBUpdateList : std::deque<TDBUpdate> {
    bool processSendRiderXML = false;
};

// One queued rider-table write. The rider is found again by its id when the answer comes.
struct TRiderInfo {
    std::string id, computerName, email, riderId, riderInfo, versionNr, lastUpdate, workplanInfo, allowSync,
        linkedRiderId, hwInfo;
};
using TRiderInfoList = std::deque<TRiderInfo>;

// One queued leaderboard result; the ride is held weakly (a ride freed meanwhile is skipped).
struct TLeaderboardEntry {
    TRider* rider = nullptr;
    std::string riderID;
    std::weak_ptr<TTraining> training;
    std::string riderEmail;
    std::string filename;
};
using TLeaderboardList = std::deque<TLeaderboardEntry>;

class TMyCloudHelper {
public:
    using Store = online::cloud::TCloudDataStore;
    TMyCloudHelper(Store& csEventTables, Store& csSessionTable, Store& csZivoderDS, Store& csRiderDS,
                   TPedalzonF& mainForm);

    bool connectedZivoderEvents = false, connectedZivoderSession = false, connectedZivoderDS = false,
         connectedRiderDS = false;
    Store& csEventTables;
    Store& csSessionTable;
    Store& csZivoderDS;
    Store& csRiderDS;
    TCSEventTable curEventTable = TCSEventTable::UNKNOWN_EVENT;
    TCSSessionTable curSessionTable = TCSSessionTable::UNKNOWN_SESSION;
    TCSZivoderDSTable curZivoderDSTable = TCSZivoderDSTable::UNKOWN_ZIVODER_DS;
    TCSRiderDSTable curRiderDSTable = TCSRiderDSTable::WRITE_RIDER;
    TPedalzonF& mainForm;
    TDateTime csBeginTime = 0;
    TRiderInfoList riderInfoList;
    TLeaderboardList leaderboardList;
    TDBUpdateList dbUpdateList;
    std::string deleteRiderID;
    bool syncRiderInfoAfterWrite = false, displayRiderAfterWrite = false;
    // The profile-sync panel waits for the sync query's rows.
    bool doShowProfileSync = false;
    std::string syncRiderInfoAfterWriteEmail;
    int groupSessionQueryStateErrors = 0;
    TDateTime groupSessionQueryStateLastErrorInfo = 0;
    // A leaderboard insert is in flight (a new entry starts sending only when none is).
    bool leaderboardInFlight = false;

    std::vector<online::cloud::CloudFilter> csEventFilter, csEventFilterOthers, csSessionFilter, csZivoderDSFilter,
        csRiderFilter;
    std::vector<online::cloud::CloudSort> csEventAthleteSort, csSessionSort, csZivoderDSSort, csRiderSort;

    // Where the components' stores live, from the settings (see storeConfig).
    void configureZivoderDB();
    // The store configuration of the settings "CloudStore", "CloudSQLiteFile", "CloudHost", ...
    online::cloud::CloudStoreConfig storeConfig() const;

    void dbUpdateCS(Store& component, std::int64_t id, const std::vector<std::string>& values);
    void dbUpdateAllCS(Store& component, const std::vector<std::string>& idList, const std::vector<std::string>& values);
    void dbDeleteCS(Store& component, const std::string& id);
    void dbDeleteAllCS(Store& component, const std::vector<std::string>& idList);
    void dbUpdateX(std::int64_t id, const std::vector<std::string>& values);
    void processRiderDBCreate();
    // TCP reachability of the setting "InternetCheckHost" on port 80.
    bool checkInternetConnection() const;

    // The request cycle: runs `step` when the component is connected and on `table`;
    // otherwise connects, or selects the table and loads its metadata (the handlers then
    // run the step). False when the table is unknown.
    bool requestCycle(Store& component, bool connected, const std::string& table, const std::function<void()>& step);

    // ---- Rider profiles
    void prepareRiderInfo(TRider* rider, const std::string& dbId, const std::string& computerName,
                          const std::string& email, const std::string& riderId, const std::string& riderInfo,
                          const std::string& workplanInfo, const std::string& versionNr, const std::string& lastUpdate,
                          const std::string& hwInfo);
    void processRiderInfo();
    void syncRiderInfo(const std::string& emailAddress, bool initialCheck);
    void processDeleteRider();
    // This computer in cloud rows: host name, "-" and six hex digits of "InstallationId".
    std::string computerId() const;
    // Applies a profile row to a rider: the profile fields, body data, zones and plan.
    void updateFromRiderInfo(TRider* rider, const std::string& riderInfo, const std::string& workoutplanInfo,
                             const TFormatSettings& formatSettings, const std::string& lastSync, bool initialCreate);
    // Adds a linked profile's yearly achievements (2022 to this year) to the rider's.
    void addRiderAchievement(TRider* rider, const std::string& riderInfo);

    // ---- Leaderboard
    void writeLeaderboardEntry(TRider* rider, const std::shared_ptr<TTraining>& training, const std::string& riderEmail,
                               const std::string& filename);
    void insertLeaderboardEntry();

    // ---- Shared workouts
    // The last search's workouts (the content rows are joined to them).
    TCloudExerciseList exerciseList;
    // The record being shared; it belongs to the window's record of shared workouts.
    std::shared_ptr<TCloudExercise> exerciseToInsert;
    // The shared record's row is new (inserted, not updated).
    bool exerciseToInsertProcess = false;
    // Content rows still to insert for the shared record.
    TExerciseContentList exerciseContentListToInsert;
    // Content row ids still to delete, and the shared-workout row ids to delete after them.
    std::vector<std::string> exerciseContentDeleteList, exerciseDeleteList;
    // The downloads grid's row of the workout being deleted.
    int exerciseDeleteRow = 0;
    // The running share was started by the invitation form.
    bool fromInvitation = false;
    // Inserts the next content rows of the shared record (at most 100 in one request).
    mainform::Hook<void()> processExerciseContentInsert;
    // Takes the next batch of at most 50 ids off the front of `ids`, in the order 49 down to 0.
    static std::vector<std::string> takeDeleteBatch(std::vector<std::string>& ids);
    // A search's rows: the 50 first become `exerciseList`, and the filter and sort select their
    // content rows. Returns the number taken.
    std::size_t readCloudExerciseRows(const std::vector<online::cloud::CloudRow>& rows);
    // Appends each content row to the text of its workout in `exerciseList`.
    void joinCloudExerciseContent(const std::vector<online::cloud::CloudRow>& rows);
    // The filter that finds shared workouts using a group code.
    void setQCodeFilter(const std::string& code);
};

// Two-letter language of the user's locale, "en" when unknown.
std::string getOSLanguage();
