#pragma once
// The rider model: a rider with its device slots, body data, zones, yearly
// achievements, display settings and training-platform tokens, and the list of
// all riders known on the machine.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/ConfigUtils.h"
#include "core/FormatSettings.h"
#include "core/StringLists.h"
#include "model/PlatformTokens.h"
#include "model/RiderDetails.h"
#include "model/RiderPlan.h"
#include "model/RiderZones.h"

class TPlatformZones;
class TDisplayExerciseBase;
class TRider;

namespace model {

// Owning pointer to a type that may be incomplete where it is declared: the
// deleter is taken where an object is handed over, i.e. where its type is known.
template <class T>
class Owned {
public:
    Owned() = default;
    Owned(std::nullptr_t) {}
    template <class U>
    explicit Owned(U* object) {
        reset(object);
    }
    template <class U>
    Owned(std::unique_ptr<U>&& object) {
        reset(object.release());
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept
        : object_(std::exchange(other.object_, nullptr)), deleter_(std::exchange(other.deleter_, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
            deleter_ = std::exchange(other.deleter_, nullptr);
        }
        return *this;
    }
    Owned& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    template <class U>
    Owned& operator=(std::unique_ptr<U>&& object) {
        reset(object.release());
        return *this;
    }
    ~Owned() { reset(); }

    // Frees the held object and takes `object` (nullptr: holds none).
    void reset() {
        T* old = std::exchange(object_, nullptr);
        void (*deleter)(T*) = std::exchange(deleter_, nullptr);
        if (old && deleter) deleter(old);
    }
    template <class U>
    void reset(U* object) {
        reset();
        object_ = object;
        if (object) deleter_ = [](T* p) { delete static_cast<U*>(p); };
    }
    // Hands the object to the caller without freeing it.
    T* release() {
        deleter_ = nullptr;
        return std::exchange(object_, nullptr);
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
    void (*deleter_)(T*) = nullptr;
};

// What a rider asks of the known devices; the device list answers it.
class DeviceLookup {
public:
    struct PowerDeviceServices {
        bool hasPowerReadServiceCP = false;    // cycling-power service
        bool hasPowerReadServiceFTMS = false;  // power through the fitness-machine service
    };
    virtual ~DeviceLookup() = default;
    // The power device with this identifier (looked up among all kinds), or none.
    virtual std::optional<PowerDeviceServices> getPowerDevice(const std::string& deviceID) const = 0;
};

}  // namespace model

// One year of a rider's totals.
class TRiderAchievement {
public:
    std::int32_t meter = 0;        // metres of the year's rides recorded here
    std::int32_t meterAdd = 0;     // metres taken over from the cloud profile
    std::int32_t workouts = 0;     // rides recorded here
    std::int32_t workoutsAdd = 0;  // rides taken over from the cloud profile
    std::int32_t duration = 0;     // net riding time in seconds
    std::int32_t durationAdd = 0;  // riding time taken over from the cloud profile
    std::int32_t year = 0;
};

// At most one record per year: 2022 to the year of creation ascending, then
// further years in the order they were first asked for.
class TRiderAchievementList : public core::ObjectList<TRiderAchievement> {
public:
    explicit TRiderAchievementList(bool ownsObjects = true)
        : core::ObjectList<TRiderAchievement>(ownsObjects) {}

    // Appends one empty record per year from 2022 to the current year.
    void createAllRiderAchievements();
    // The record of `year`; appended when missing.
    TRiderAchievement* getRiderAchievement(std::int32_t year);
};

class TRider {
public:
    TRider();
    ~TRider();
    TRider(const TRider&) = delete;
    TRider& operator=(const TRider&) = delete;

    std::string dbID;     // record in the cloud database
    std::string riderID;  // braced GUID for new riders
    std::string name;
    std::string email;  // riders with the same non-empty e-mail share platform tokens
    // Device slots: the deviceID of one known device each, or empty.
    std::string bpmDeviceID;
    std::string rpmDeviceID;
    std::string rpm2ndDeviceID;
    std::string powerDeviceID;
    std::string power2ndDeviceID;
    std::string trainerDeviceID;
    std::string typeStr;        // "Road", "MTB", "Triathlon", "Run", "Rower", "Swim", "Kayak", "Ski"
    std::string levelStr;       // "Beginner", "Advanced"
    std::string distStr;        // "Short", "Middle", "Long"
    std::string gender;         // "M", "F", "D" or empty
    std::string verifiedEmail;  // scrambled with the token key
    std::string lastSync;
    std::string syncRider;  // comma-separated riderIDs of linked cloud riders
    // Use flags of the slots; powerDevice serves both power slots.
    bool bpmDevice = false;
    bool rpmDevice = false;
    bool rpm2ndDevice = false;
    bool powerDevice = false;
    bool trainerDevice = false;
    bool autoLap = false;
    bool lastCheckedState = false;
    // Set while a workout-of-the-day download for this rider runs (on its own thread).
    std::atomic<bool> inRequestingWorkoutOfTheDay{false};
    bool updateDisplay = false;
    // The workout-of-the-day worker asked this rider to log in already.
    std::atomic<bool> requestedToLogin{false};
    bool sendRiderXML = false;
    // Best average powers in watts; -1 = no value.
    std::int32_t best5sec = 0;
    std::int32_t best20sec = 0;
    std::int32_t best1min = 0;
    std::int32_t best4min = 0;
    std::int32_t best5min = 0;
    std::int32_t best20min = 0;
    std::int32_t fitProductId = 0;
    std::unique_ptr<TRiderAchievementList> achievementList;  // always present
    std::unique_ptr<TRiderPlan> riderPlan;
    bool wattAdjustMode = false;  // true: adjustment in watts; false: in per cent
    bool wattAdjustScope = false;
    bool syncPlatformTokens = false;  // e-mail changed: align tokens at the next save
    bool allowSync = true;
    std::string platformZonesStr;
    std::string favorits;
    model::Owned<TPlatformZones> platformZones;
    std::string currentPlan;
    std::string displayConfig;
    std::string workoutOfTheDayID;
    TDateTime creationDate = 0;
    TDateTime dateOfBirth = 0;  // a date; 0 = not set
    // Not made by the constructor: whoever puts a rider into the rider list
    // gives it an empty list.
    std::unique_ptr<TRiderDetailsList> riderDetailsList;
    std::unique_ptr<TRiderZoneList> pwrZones;  // none: the standard zones
    std::unique_ptr<TRiderZoneList> bpmZones;  // none: the standard zones
    std::int64_t useTrainingDataPlatform = 0;
    std::int64_t downloadTrainingDataPlatform = 0;  // one platform bit; 256 = own plan
    std::int32_t tpAccountPremium = 0;              // -1 = not learned yet
    // (the token block stands here; see tokens())
    TDisplayExerciseBase* workoutOfTheDay = nullptr;  // not owned
    bool hasSetupDetails = false;

    // ---- Platform tokens ------------------------------------------------
    // The token block under the rider's token lock, held while the returned
    // reference lives. Do not hold it while taking another rider's lock
    // (the rider list locks pairs of riders together).
    model::LockedRef<TPlatformTokenBlock> tokens() { return {tokenMutex_, tokenBlock_}; }
    model::LockedRef<const TPlatformTokenBlock> tokens() const { return {tokenMutex_, tokenBlock_}; }
    // A copy taken under the lock.
    TPlatformTokenBlock tokenSnapshot() const;
    std::recursive_mutex& tokenMutex() const { return tokenMutex_; }

    // The bearer while it is valid (not empty and now before its lifetime),
    // else the empty text.
    std::string getPlatformBearer(ETokenPlatform platform);

    std::string getStravaBearer() { return getPlatformBearer(ETokenPlatform::Strava); }
    std::string getTPBearer() { return getPlatformBearer(ETokenPlatform::TP); }
    std::string getGarminBearer() { return getPlatformBearer(ETokenPlatform::Garmin); }
    std::string getPolarBearer() { return getPlatformBearer(ETokenPlatform::Polar); }
    std::string getTodaysPlanBearer() { return getPlatformBearer(ETokenPlatform::TodaysPlan); }
    std::string getTredictBearer() { return getPlatformBearer(ETokenPlatform::Tredict); }
    std::string getIntervalsBearer() { return getPlatformBearer(ETokenPlatform::Intervals); }
    std::string getSpeedVilleBearer() { return getPlatformBearer(ETokenPlatform::SpeedVille); }
    std::string getPushingLimitsBearer() { return getPlatformBearer(ETokenPlatform::PushingLimits); }
    std::string getRunalyzeBearer() { return getPlatformBearer(ETokenPlatform::Runalyze); }
    std::string get2PeakBearer() { return getPlatformBearer(ETokenPlatform::TwoPeak); }
    std::string getSuuntoBearer() { return getPlatformBearer(ETokenPlatform::Suunto); }
    std::string getFinalSurgeBearer() { return getPlatformBearer(ETokenPlatform::FinalSurge); }
    std::string getTrainerDayBearer() { return getPlatformBearer(ETokenPlatform::TrainerDay); }
    std::string getAthleticaBearer() { return getPlatformBearer(ETokenPlatform::Athletica); }
    std::string getWahooBearer() { return getPlatformBearer(ETokenPlatform::Wahoo); }
    std::string getCorosBearer() { return getPlatformBearer(ETokenPlatform::Coros); }
    std::string getHumangoBearer() { return getPlatformBearer(ETokenPlatform::Humango); }
    std::string getXertBearer() { return getPlatformBearer(ETokenPlatform::Xert); }
    std::string getMapMyTracksBearer() { return getPlatformBearer(ETokenPlatform::MapMyTracks); }

    // ---- Dated body data --------------------------------------------------
    // Appends an entry dated now when one of the values differs from the latest
    // entry.
    void checkForNewRiderDetails(std::int32_t maxBPM, std::int32_t ftp, std::int32_t weight,
                                 std::int32_t height);
    // Values valid at `date` (0 or less: the latest entry); 0 without entries.
    std::int32_t getMaxBPM(TDateTime date) const;
    std::int32_t getFTP(TDateTime date) const;
    std::int32_t getWeight(TDateTime date) const;
    std::int32_t getHeight(TDateTime date) const;
    // The entry valid at `date`, still owned by the list; none without entries.
    TRiderDetails* getRiderDetails(TDateTime date) const;

    // ---- Cloud profile line, workout-plan line ----------------------------
    std::string getRiderInfo(const TFormatSettings& myFormatSettings) const;
    std::string getWorkoutplanInfo(const TFormatSettings& myFormatSettings) const;

    // ---- Zones imported from training platforms ---------------------------
    void readZonesFromTrainingPeaksJSON(const std::string& response);
    void readZonesFrom2PeakJSON(const std::string& response);
    void readZonesFromXertJSON(const std::string& response);
    void readZonesFromAthleticaJSON(const std::string& response);
    void readZonesFromTredictJSON(const std::string& responseZones, const std::string& responseCapacity);
    void readZonesFromIntervalsJSON(const std::string& response);

    // ---- Queries and info texts -------------------------------------------
    bool isBike() const;
    bool isSameSportType(const TRider* rider) const;
    static std::string getTypeStrInfo(const std::string& typeStr);
    // May add an empty record for the current year to the achievements.
    std::string getShortInfo(const TFormatSettings& myFormatSettings);
    bool isEmpty() const;
    bool isEmptyDevice() const;
    bool hasAnyDevice() const;
    void removeDevices();
    bool isReadyForTest() const;
    // Also stored in hasSetupDetails.
    bool calcSetupDetails(const model::DeviceLookup* deviceList);
    std::int32_t getDownloadTrainingDataPlatform() const;

private:
    mutable std::recursive_mutex tokenMutex_;
    TPlatformTokenBlock tokenBlock_;
};

// All riders known on the machine, in the order of the riders-and-devices file;
// owns its riders.
class TRiderList : public core::ObjectList<TRider>, public TConfigFileSection {
public:
    explicit TRiderList(bool ownsObjects = true) : core::ObjectList<TRider>(ownsObjects) {}

    // Some token of some rider changed since the tokens were last read or
    // written (riders file, cloud copy).
    std::atomic<bool> changedPlatformToken{false};

    // ---- Riders-and-devices file section ----------------------------------
    void save(std::vector<std::string>& myFile, const TFormatSettings& myFormatSettings) override;
    // Empty on success, otherwise the problem.
    std::string read(const std::string& filename, const std::string& appPathRef,
                     const TFormatSettings& myFormatSettings, bool wattAdjustModeDefault);

    // ---- Lookup and queries ------------------------------------------------
    TRider* getRider(const std::string& riderID) const;
    int countNotEmpty() const;
    int countNotEmptyDevice() const;
    TRider* getNotContains(const std::vector<std::string>& list) const;
    bool hasDifferentTypeOfRider() const;
    void logRiderWorkouts() const;

    // ---- Platform tokens ----------------------------------------------------
    // The sharing riders of `rider`: the rider itself when it is in the list,
    // and every other rider of the list with the same non-empty e-mail (exact
    // comparison), in list order.
    std::vector<TRider*> sharingRiders(const TRider* rider) const;

    // Stores the refresh token (Intervals: athlete token) on every sharing rider.
    void setPlatformRefreshToken(ETokenPlatform platform, const std::string& refreshToken, TRider* rider);
    // Stores the further identifier of Athletica or COROS on every sharing rider.
    void setPlatformExtraId(ETokenPlatform platform, const std::string& id, TRider* rider);
    // Stores the bearer on every sharing rider, with `lifetime` when above 0,
    // else now + (expiresIn - 10) s.
    void setPlatformBearer(ETokenPlatform platform, const std::string& bearer, std::int32_t expiresIn,
                           TDateTime lifetime, TRider* rider);
    // Takes over the tokens of the first other rider with the same non-empty
    // e-mail that uploads to the platform.
    void setNewPlatformTokens(ETokenPlatform platform, TRider* rider);
    // After an e-mail change: takes the tokens of another rider with the same
    // non-empty e-mail, or spreads the rider's own tokens to them.
    void syncTokenForNewEmail(TRider* rider);

    void setIntervalsAthletToken(const std::string& athletToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::Intervals, athletToken, rider);
    }
    void setAthleticaAthleteID(const std::string& athleteId, TRider* rider) {
        setPlatformExtraId(ETokenPlatform::Athletica, athleteId, rider);
    }
    void setCorosOpenId(const std::string& openId, TRider* rider) {
        setPlatformExtraId(ETokenPlatform::Coros, openId, rider);
    }

    void setStravaRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::Strava, refreshToken, rider);
    }
    void setTPRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::TP, refreshToken, rider);
    }
    void setGarminRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::Garmin, refreshToken, rider);
    }
    void setPolarRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::Polar, refreshToken, rider);
    }
    void setTodaysPlanRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::TodaysPlan, refreshToken, rider);
    }
    void setTredictRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::Tredict, refreshToken, rider);
    }
    void setSpeedVilleRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::SpeedVille, refreshToken, rider);
    }
    void setPushingLimitsRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::PushingLimits, refreshToken, rider);
    }
    void setRunalyzeRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::Runalyze, refreshToken, rider);
    }
    void set2PeakRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::TwoPeak, refreshToken, rider);
    }
    void setSuuntoRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::Suunto, refreshToken, rider);
    }
    void setFinalSurgeRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::FinalSurge, refreshToken, rider);
    }
    void setTrainerDayRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::TrainerDay, refreshToken, rider);
    }
    void setAthleticaRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::Athletica, refreshToken, rider);
    }
    void setWahooRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::Wahoo, refreshToken, rider);
    }
    void setCorosRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::Coros, refreshToken, rider);
    }
    void setHumangoRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::Humango, refreshToken, rider);
    }
    void setXertRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::Xert, refreshToken, rider);
    }
    void setMapMyTracksRefreshToken(const std::string& refreshToken, TRider* rider) {
        setPlatformRefreshToken(ETokenPlatform::MapMyTracks, refreshToken, rider);
    }

    void setStravaBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                         TRider* rider) {
        setPlatformBearer(ETokenPlatform::Strava, bearer, expiresIn, lifetime, rider);
    }
    void setTPBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime, TRider* rider) {
        setPlatformBearer(ETokenPlatform::TP, bearer, expiresIn, lifetime, rider);
    }
    void setGarminBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                         TRider* rider) {
        setPlatformBearer(ETokenPlatform::Garmin, bearer, expiresIn, lifetime, rider);
    }
    void setPolarBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                        TRider* rider) {
        setPlatformBearer(ETokenPlatform::Polar, bearer, expiresIn, lifetime, rider);
    }
    void setTodaysPlanBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                             TRider* rider) {
        setPlatformBearer(ETokenPlatform::TodaysPlan, bearer, expiresIn, lifetime, rider);
    }
    void setTredictBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                          TRider* rider) {
        setPlatformBearer(ETokenPlatform::Tredict, bearer, expiresIn, lifetime, rider);
    }
    void setIntervalsBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                            TRider* rider) {
        setPlatformBearer(ETokenPlatform::Intervals, bearer, expiresIn, lifetime, rider);
    }
    void setSpeedVilleBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                             TRider* rider) {
        setPlatformBearer(ETokenPlatform::SpeedVille, bearer, expiresIn, lifetime, rider);
    }
    void setPushingLimitsBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                                TRider* rider) {
        setPlatformBearer(ETokenPlatform::PushingLimits, bearer, expiresIn, lifetime, rider);
    }
    void setRunalyzeBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                           TRider* rider) {
        setPlatformBearer(ETokenPlatform::Runalyze, bearer, expiresIn, lifetime, rider);
    }
    void set2PeakBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                        TRider* rider) {
        setPlatformBearer(ETokenPlatform::TwoPeak, bearer, expiresIn, lifetime, rider);
    }
    void setSuuntoBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                         TRider* rider) {
        setPlatformBearer(ETokenPlatform::Suunto, bearer, expiresIn, lifetime, rider);
    }
    void setFinalSurgeBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                             TRider* rider) {
        setPlatformBearer(ETokenPlatform::FinalSurge, bearer, expiresIn, lifetime, rider);
    }
    void setTrainerDayBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                             TRider* rider) {
        setPlatformBearer(ETokenPlatform::TrainerDay, bearer, expiresIn, lifetime, rider);
    }
    void setAthleticaBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                            TRider* rider) {
        setPlatformBearer(ETokenPlatform::Athletica, bearer, expiresIn, lifetime, rider);
    }
    void setWahooBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                        TRider* rider) {
        setPlatformBearer(ETokenPlatform::Wahoo, bearer, expiresIn, lifetime, rider);
    }
    void setCorosBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                        TRider* rider) {
        setPlatformBearer(ETokenPlatform::Coros, bearer, expiresIn, lifetime, rider);
    }
    void setHumangoBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                          TRider* rider) {
        setPlatformBearer(ETokenPlatform::Humango, bearer, expiresIn, lifetime, rider);
    }
    void setXertBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime, TRider* rider) {
        setPlatformBearer(ETokenPlatform::Xert, bearer, expiresIn, lifetime, rider);
    }
    void setMapMyTracksBearer(const std::string& bearer, std::int32_t expiresIn, TDateTime lifetime,
                              TRider* rider) {
        setPlatformBearer(ETokenPlatform::MapMyTracks, bearer, expiresIn, lifetime, rider);
    }

    void setNewStravaTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::Strava, rider); }
    void setNewTPTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::TP, rider); }
    void setNewGarminTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::Garmin, rider); }
    void setNewPolarTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::Polar, rider); }
    void setNewTodaysPlanTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::TodaysPlan, rider); }
    void setNewTredictTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::Tredict, rider); }
    void setNewIntervalsTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::Intervals, rider); }
    void setNewSpeedVilleTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::SpeedVille, rider); }
    void setNewPushingLimitsTokens(TRider* rider) {
        setNewPlatformTokens(ETokenPlatform::PushingLimits, rider);
    }
    void setNewRunalyzeTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::Runalyze, rider); }
    void setNew2PeakTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::TwoPeak, rider); }
    void setNewSuuntoTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::Suunto, rider); }
    void setNewFinalSurgeTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::FinalSurge, rider); }
    void setNewTrainerDayTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::TrainerDay, rider); }
    void setNewAthleticaTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::Athletica, rider); }
    void setNewWahooTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::Wahoo, rider); }
    void setNewCorosTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::Coros, rider); }
    void setNewHumangoTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::Humango, rider); }
    void setNewXertTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::Xert, rider); }
    void setNewMapMyTracksTokens(TRider* rider) { setNewPlatformTokens(ETokenPlatform::MapMyTracks, rider); }
};
