#pragma once
// Training-platform tokens: the token block a rider keeps per platform and the
// one table of the twenty platforms that names its fields, its elements in the
// riders-and-devices file and the platform bits.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/Clock.h"

// The platforms in the order of the table (also the order in which the tokens
// are aligned after an e-mail change).
enum class ETokenPlatform : int {
    Strava,
    TP,
    Garmin,
    Polar,
    TodaysPlan,
    Tredict,
    Intervals,
    SpeedVille,
    PushingLimits,
    Runalyze,
    TwoPeak,
    Suunto,
    FinalSurge,
    TrainerDay,
    Athletica,
    Wahoo,
    Coros,
    Humango,
    Xert,
    MapMyTracks,
};
inline constexpr int kTokenPlatformCount = 20;

// Per platform a refresh token (Intervals: an athlete token), a bearer and the
// moment the bearer expires (0 = none); two platforms keep one identifier more.
// Values are plain text in memory; stored files hold them scrambled.
struct TPlatformTokenBlock {
    std::string stravaPlatformRefreshToken;
    std::string tpPlatformRefreshToken;
    std::string garminPlatFormRefreshToken;
    std::string polarPlatformRefreshToken;
    std::string todaysplanPlatformRefreshToken;
    std::string tredictPlatformRefreshToken;
    std::string speedVillePlatformRefreshToken;
    std::string pushingLimitsPlatformRefreshToken;
    std::string runalyzePlatformRefreshToken;
    std::string peakPlatformRefreshToken;
    std::string suuntoPlatformRefreshToken;
    std::string finalSurgePlatformRefreshToken;
    std::string trainerDayPlatformRefreshToken;
    std::string athleticaPlatformRefreshToken;
    std::string wahooPlatformRefreshToken;
    std::string corosPlatformRefreshToken;
    std::string humangoPlatFormRefreshToken;
    std::string xertPlatFormRefreshToken;
    std::string mapMyTracksPlatFormRefreshToken;

    std::string intervalsAthletToken;
    std::string athleticaAthletId;
    std::string corosOpenId;

    std::string stravaPlatformBearer;
    std::string tpPlatformBearer;
    std::string garminPlatFormBearer;
    std::string polarPlatformBearer;
    std::string todaysplanPlatformBearer;
    std::string tredictPlatformBearer;
    std::string intervalsPlatformBearer;
    std::string speedVillePlatformBearer;
    std::string pushingLimitsPlatformBearer;
    std::string runalyzePlatformBearer;
    std::string peakPlatformBearer;
    std::string suuntoPlatformBearer;
    std::string finalSurgePlatformBearer;
    std::string trainerDayPlatformBearer;
    std::string athleticaPlatformBearer;
    std::string wahooPlatformBearer;
    std::string corosPlatformBearer;
    std::string humangoPlatformBearer;
    std::string xertPlatformBearer;
    std::string mapMyTracksPlatformBearer;

    TDateTime stravaPlatformBearerLifeTime = 0;
    TDateTime tpPlatformBearerLifeTime = 0;
    TDateTime garminPlatformBearerLifeTime = 0;
    TDateTime polarPlatformBearerLifeTime = 0;
    TDateTime todaysplanPlatformBearerLifeTime = 0;
    TDateTime tredictPlatformBearerLifeTime = 0;
    TDateTime intervalsPlatformBearerLifeTime = 0;
    TDateTime speedVillePlatformBearerLifeTime = 0;
    TDateTime pushingLimitsPlatformBearerLifeTime = 0;
    TDateTime runalyzePlatformBearerLifeTime = 0;
    TDateTime peakPlatformBearerLifeTime = 0;
    TDateTime suuntoPlatformBearerLifetime = 0;
    TDateTime finalSurgePlatformBearerLifetime = 0;
    TDateTime trainerDayPlatformBearerLifetime = 0;
    TDateTime athleticaPlatformBearerLifetime = 0;
    TDateTime wahooPlatformBearerLifetime = 0;
    TDateTime corosPlatformBearerLifetime = 0;
    TDateTime humangoPlatformBearerLifeTime = 0;
    TDateTime xertPlatformBearerLifeTime = 0;
    TDateTime mapMyTracksPlatformBearerLifeTime = 0;
};

// One platform of the table.
struct TPlatformTokenInfo {
    ETokenPlatform platform;
    const char* platformName;  // "Strava", "TrainingPeaks", "2Peak", ...
    const char* stem;          // as in the operation names: "Strava", "TP", "2Peak", ...
    std::int64_t bit;          // platform bit of useTrainingDataPlatform

    // Fields of the block, each with its name as spelled there; the refresh
    // token of Intervals is its athlete token.
    std::string TPlatformTokenBlock::*refreshToken;
    const char* refreshTokenField;
    std::string TPlatformTokenBlock::*bearer;
    const char* bearerField;
    TDateTime TPlatformTokenBlock::*lifetime;
    const char* lifetimeField;
    std::string TPlatformTokenBlock::*extraId;  // Athletica, COROS; else nullptr
    const char* extraIdField;                   // else nullptr

    // Element names in the riders-and-devices file.
    const char* refreshTokenElement;
    const char* bearerElement;
    const char* lifetimeElement;
    const char* extraIdElement;  // else nullptr
    // An older spelling of the refresh-token element, read first as the default
    // of refreshTokenElement; else nullptr.
    const char* legacyRefreshTokenElement;
    // Where extraIdElement is written: true before the refresh token
    // (Athletica); false after the lifetime, or after the refresh token when no
    // bearer is written (COROS).
    bool extraIdBeforeRefreshToken;
};

// The twenty platforms in the order of ETokenPlatform.
const std::array<TPlatformTokenInfo, kTokenPlatformCount>& platformTokenTable();
const TPlatformTokenInfo& platformTokenInfo(ETokenPlatform platform);
// The order in which the riders-and-devices file writes the platforms' tokens.
const std::array<ETokenPlatform, kTokenPlatformCount>& platformTokenFileOrder();

namespace model {

// A reference that holds a lock while it lives.
template <class T, class Mutex = std::recursive_mutex>
class LockedRef {
public:
    LockedRef(Mutex& mutex, T& value) : lock_(mutex), value_(&value) {}
    T* operator->() const { return value_; }
    T& operator*() const { return *value_; }
    T* get() const { return value_; }

private:
    std::unique_lock<Mutex> lock_;
    T* value_;
};

// Bearer lifetime for a fresh platform answer: `now` plus (expiresIn - 10)
// seconds, so the bearer counts as expired 10 seconds early.
TDateTime bearerLifetimeFromExpiresIn(TDateTime now, std::int32_t expiresIn);

}  // namespace model
