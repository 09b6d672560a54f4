#pragma once
// The planned-workout download platforms as data: per platform its texts (translation id and
// text), its log lines, its endpoints on the login settings' hosts, its list format and what
// the download does with the listed and fetched workouts. The download procedure is one for
// all platforms; a platform is a row here plus its list reader.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "model/PlatformTokens.h"
#include "online/Http.h"
#include "online/oauth/PlatformSettings.h"

class TExercise;
struct TTrainingPeaksExercise;
class TRider;
struct TWorkoutImportContext;

namespace online::downloads {

struct Text {
    int id;
    const char* text;
    std::string get() const;  // translated
};

struct DownloadPlatform;

// Where a platform leaves the common procedure. Its listing already carries each workout:
// the list keeps every entry's text under a key and a fetch converts the kept text.
struct KeptTextSteps {
    enum class Conversion { TrainerDayJson, HumangoJson, GarminJson, ZwoXmlPretty };
    // What a 403 of the list does: read as a list, a download failure (tokens kept), or
    // the bearer cleared and the call repeated.
    enum class Refusal { Read, Fails, ClearsBearer };
    // How the converted workout is named: by the reader, the entry id, or id + " " + name.
    enum class Naming { Reader, Id, IdAndName };
    // The list request (window's first and last day, the rider's sport type).
    HttpRequest (*listRequest)(const DownloadPlatform& p, const oauth::PlatformSettings& s,
                               const std::string& bearer, TDateTime firstDay, TDateTime lastDay,
                               const std::string& riderType);
    // A 401 or 403 of the list clears bearer and refresh token and repeats the call.
    bool refusalsClearBoth;
    Refusal list403;
    // The list's 500 is read as a list.
    bool list500Read;
    // Log line of a 401 or a clearing 403 of the list; none: the row's list401Log.
    const char* refusalLog;
    // Rewrites the answer before it is logged and read; none: read as sent.
    std::string (*normalise)(const std::string& answer);
    // The keys a repeated id is tried under, in turn; the row stays empty when all are taken.
    std::vector<std::string> (*repeatKeys)(const std::string& id);
    // The grid: title, date, type, duration, [completed], info and download images, index.
    bool completedColumn;
    // Whether the date column shows the time ("DD.MM.YYYY hh:mm").
    bool gridTime;
    Conversion conversion;
    // Of a converted workout's file: own-workouts folder + prefix + id (":" made "-") + ".pdzx".
    const char* fileNamePrefix;
    Naming naming;
    // Only a 200 or 201 of the list is read; other answers end the call silently.
    bool onlySuccessRead;
    // Zones request headers (none: the JSON GET's) and whether rowers get the zones too.
    HttpHeaders (*zonesHeaders)(const std::string& bearer) = nullptr;
    bool zonesForRowers = true;
    // Logged before a worker-mode conversion's result; none: nothing logged.
    const char* convertedLog = nullptr;
    // An empty title stays empty in the grid (else "no title").
    bool emptyTitleStays = false;
    // A clearing 403 sets the info line in the worker modes too.
    bool refusalLabelAlways = false;
    // A repeated id's row converts the text kept under the plain id.
    bool repeatsConvertPlainId = false;
    int gridColumns() const { return completedColumn ? 8 : 7; }
};

// Keys of a repeated id: id + "_2", id + "_3", ... (a bounded number).
std::vector<std::string> numberedKeys(const std::string& id);

struct DownloadPlatform {
    ETokenPlatform platform;
    const char* name;         // "TrainingPeaks"
    const char* methodName;   // logged on entry: "downloadExerciseTrainingPeaks"
    std::int64_t bit;         // platform bit, platformSource of imported workouts
    const char* gridCode;     // downloads grid's tag text: "TP"
    const char* namePrefix;   // of imported workouts: "TP "
    int listFormat;           // of the list reader
    const char* sendLogsMarker;
    const char* zonesTitle;   // the zones question's title; none: no zones request
    // Reads the zones answer into the rider's platform zones.
    void (TRider::*readZones)(const std::string& answer);
    // The platform's workout importer: (workout, file name, prefix, lines, constant warm-up
    // and cool-down, report errors, call mode, rider, context) -> 0, -1 or -2 (check mode).
    int (*importWorkout)(TExercise&, const std::string&, const std::string&, std::vector<std::string>, bool,
                         bool, std::int32_t, TRider*, const TWorkoutImportContext&);
    // Interactive fetches ask how to import single-level warm-ups and cool-downs.
    bool warmUpCheck;

    Text authFailure;
    Text communicationFailure;
    Text downloadFailure;
    Text listProgress;
    Text listDone;
    Text entriesFound;
    Text fetchProgress;
    Text noStructure;

    const char* list401Log;   // the zones' and the list's 401
    const char* fetch401Log;  // the fetch's 401

    // Settings key of the API host and the paths on it; "{first}" and "{last}" stand for the
    // window's days as "YYYY-MM-DD", "{id}" for the workout id.
    const char* apiHostKey;
    const char* zonesPath;
    const char* listPath;
    const char* fetchPath;
    // None: the list and fetch requests above.
    const KeptTextSteps* kept;

    // The grid's date, duration and last-update texts and whether the row gets the
    // "Download" image; none: the common layout.
    struct GridTexts {
        std::string date, duration, modified;
        bool downloadable = true;
    };
    GridTexts (*gridTexts)(const TTrainingPeaksExercise&) = nullptr;
};

// Rows in their platforms' own files.
extern const DownloadPlatform kTrainerDayPlatform;
extern const DownloadPlatform kTwoPeakPlatform;
extern const DownloadPlatform kPushingLimitsPlatform;
extern const DownloadPlatform kAthleticaPlatform;
extern const DownloadPlatform kHumangoPlatform;
extern const DownloadPlatform kTodaysPlanPlatform;
extern const DownloadPlatform kTredictPlatform;
extern const DownloadPlatform kSpeedVillePlatform;
extern const DownloadPlatform kFinalSurgePlatform;
extern const DownloadPlatform kXertPlatform;

// Athletica's athlete request (data headers) and the id in its answer (empty: none).
HttpRequest athleteRequest(const oauth::PlatformSettings& s, const std::string& bearer);
std::string athleteIdOf(const std::string& answer);

// Texts every platform shares.
extern const Text kNewAuthorization;   // 2187 "New authorization necessary."
extern const Text kUnreadableEntries;  // 2241

// The platform's row; none for a platform without planned-workout downloads built here.
const DownloadPlatform* downloadPlatform(ETokenPlatform platform);

// The file a kept text is converted to: the folder (with its separator) + the steps'
// prefix + the id with every ":" made "-" + ".pdzx".
std::string keptFileName(const KeptTextSteps& steps, const std::string& folder, const std::string& id);

// The requests of a download: GETs with the bearer and JSON headers.
HttpRequest zonesRequest(const DownloadPlatform& p, const oauth::PlatformSettings& s, const std::string& bearer);
HttpRequest listRequest(const DownloadPlatform& p, const oauth::PlatformSettings& s, const std::string& bearer,
                        TDateTime firstDay, TDateTime lastDay);
HttpRequest fetchRequest(const DownloadPlatform& p, const oauth::PlatformSettings& s, const std::string& bearer,
                         const std::string& workoutId);

// The date window: the last day is the first plus the range box's item, item index below 1
// the first day itself. Its text: "DD.MM.YYYY", or both days joined by "-".
TDateTime windowLastDay(TDateTime firstDay, int rangeIndex, const std::string& rangeItem);
std::string windowText(TDateTime firstDay, TDateTime lastDay);

}  // namespace online::downloads
