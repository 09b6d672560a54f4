// Training-platform tokens: the platform table, handing out bearers, and
// storing, borrowing and spreading tokens among the riders of one e-mail.
#include "model/PlatformTokens.h"

#include <exception>

#include "core/Crypt.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "model/Rider.h"

namespace {

// A field of the block: its member pointer and its name, from one spelling.
#define TOKEN_FIELD(field) &TPlatformTokenBlock::field, #field

using P = ETokenPlatform;

// Entries must stand in the order of ETokenPlatform, because platformTokenInfo indexes the array
// by the enum value. Each TOKEN_FIELD gives two initializers, the member pointer and its name, so
// platforms without an extra identifier fill both with nullptr. The bits do not rise with the
// index (PushingLimits 2048 before Runalyze 1024), so a bit is read from its entry, never derived
// from the position. Intervals keeps its athlete token in the refresh-token slot; Today's Plan is
// the only entry with an older refresh-token element name.
const std::array<TPlatformTokenInfo, kTokenPlatformCount> kTable{{
    {P::Strava, "Strava", "Strava", 1, TOKEN_FIELD(stravaPlatformRefreshToken),
     TOKEN_FIELD(stravaPlatformBearer), TOKEN_FIELD(stravaPlatformBearerLifeTime), nullptr, nullptr,
     "strava2PlatformRefreshToken", "strava2PlatformBearer", "strava2PlatformBearerLifetime", nullptr,
     nullptr, false},
    {P::TP, "TrainingPeaks", "TP", 4, TOKEN_FIELD(tpPlatformRefreshToken), TOKEN_FIELD(tpPlatformBearer),
     TOKEN_FIELD(tpPlatformBearerLifeTime), nullptr, nullptr, "tp2PlatformRefreshToken", "tp2PlatformBearer",
     "tp2PlatformBearerLifetime", nullptr, nullptr, false},
    {P::Garmin, "Garmin Connect", "Garmin", 8, TOKEN_FIELD(garminPlatFormRefreshToken),
     TOKEN_FIELD(garminPlatFormBearer), TOKEN_FIELD(garminPlatformBearerLifeTime), nullptr, nullptr,
     "garminPlatformRefreshToken", "garminPlatformBearer", "garminPlatformBearerLifetime", nullptr, nullptr,
     false},
    {P::Polar, "Polar Flow", "Polar", 16, TOKEN_FIELD(polarPlatformRefreshToken),
     TOKEN_FIELD(polarPlatformBearer), TOKEN_FIELD(polarPlatformBearerLifeTime), nullptr, nullptr,
     "polarPlatformRefreshToken", "polarPlatformBearer", "polarPlatformBearerLifetime", nullptr, nullptr,
     false},
    {P::TodaysPlan, "Today's Plan", "TodaysPlan", 32, TOKEN_FIELD(todaysplanPlatformRefreshToken),
     TOKEN_FIELD(todaysplanPlatformBearer), TOKEN_FIELD(todaysplanPlatformBearerLifeTime), nullptr, nullptr,
     "todaysplanPlatformRefreshToken", "todaysplanPlatformBearer", "todaysplanPlatformBearerLifetime",
     nullptr, "todaysPlanPlatformRefreshToken", false},
    {P::Tredict, "Tredict", "Tredict", 64, TOKEN_FIELD(tredictPlatformRefreshToken),
     TOKEN_FIELD(tredictPlatformBearer), TOKEN_FIELD(tredictPlatformBearerLifeTime), nullptr, nullptr,
     "tredictPlatformRefreshToken", "tredictPlatformBearer", "tredictPlatformBearerLifetime", nullptr,
     nullptr, false},
    {P::Intervals, "Intervals", "Intervals", 128, TOKEN_FIELD(intervalsAthletToken),
     TOKEN_FIELD(intervalsPlatformBearer), TOKEN_FIELD(intervalsPlatformBearerLifeTime), nullptr, nullptr,
     "intervalsAthletToken", "intervalsPlatformBearer", "intervalsPlatformBearerLifetime", nullptr, nullptr,
     false},
    {P::SpeedVille, "SpeedVille", "SpeedVille", 512, TOKEN_FIELD(speedVillePlatformRefreshToken),
     TOKEN_FIELD(speedVillePlatformBearer), TOKEN_FIELD(speedVillePlatformBearerLifeTime), nullptr, nullptr,
     "speedVillePlatformRefreshToken", "speedVillePlatformBearer", "speedVillePlatformBearerLifetime",
     nullptr, nullptr, false},
    {P::PushingLimits, "Pushing Limits", "PushingLimits", 2048,
     TOKEN_FIELD(pushingLimitsPlatformRefreshToken), TOKEN_FIELD(pushingLimitsPlatformBearer),
     TOKEN_FIELD(pushingLimitsPlatformBearerLifeTime), nullptr, nullptr, "pushingLimitsPlatformRefreshToken",
     "pushingLimitsPlatformBearer", "pushingLimitsPlatformBearerLifetime", nullptr, nullptr, false},
    {P::Runalyze, "Runalyze", "Runalyze", 1024, TOKEN_FIELD(runalyzePlatformRefreshToken),
     TOKEN_FIELD(runalyzePlatformBearer), TOKEN_FIELD(runalyzePlatformBearerLifeTime), nullptr, nullptr,
     "runalyzePlatformRefreshToken", "runalyzePlatformBearer", "runalyzePlatformBearerLifetime", nullptr,
     nullptr, false},
    {P::TwoPeak, "2Peak", "2Peak", 4096, TOKEN_FIELD(peakPlatformRefreshToken),
     TOKEN_FIELD(peakPlatformBearer), TOKEN_FIELD(peakPlatformBearerLifeTime), nullptr, nullptr,
     "peakPlatformRefreshToken", "peakPlatformBearer", "peakPlatformBearerLifetime", nullptr, nullptr, false},
    {P::Suunto, "Suunto", "Suunto", 8192, TOKEN_FIELD(suuntoPlatformRefreshToken),
     TOKEN_FIELD(suuntoPlatformBearer), TOKEN_FIELD(suuntoPlatformBearerLifetime), nullptr, nullptr,
     "suuntoPlatformRefreshToken", "suuntoPlatformBearer", "suuntoPlatformBearerLifetime", nullptr, nullptr,
     false},
    {P::FinalSurge, "Final Surge", "FinalSurge", 16384, TOKEN_FIELD(finalSurgePlatformRefreshToken),
     TOKEN_FIELD(finalSurgePlatformBearer), TOKEN_FIELD(finalSurgePlatformBearerLifetime), nullptr, nullptr,
     "finalSurgePlatformRefreshToken", "finalSurgePlatformBearer", "finalSurgePlatformBearerLifetime",
     nullptr, nullptr, false},
    {P::TrainerDay, "TrainerDay", "TrainerDay", 32768, TOKEN_FIELD(trainerDayPlatformRefreshToken),
     TOKEN_FIELD(trainerDayPlatformBearer), TOKEN_FIELD(trainerDayPlatformBearerLifetime), nullptr, nullptr,
     "trainerDayPlatformRefreshToken", "trainerDayPlatformBearer", "trainerDayPlatformBearerLifetime",
     nullptr, nullptr, false},
    {P::Athletica, "Athletica", "Athletica", 65536, TOKEN_FIELD(athleticaPlatformRefreshToken),
     TOKEN_FIELD(athleticaPlatformBearer), TOKEN_FIELD(athleticaPlatformBearerLifetime),
     TOKEN_FIELD(athleticaAthletId), "athleticaPlatformRefreshToken", "athleticaPlatformBearer",
     "athleticaPlatformBearerLifetime", "athleticaAthletId", nullptr, true},
    {P::Wahoo, "Wahoo", "Wahoo", 131072, TOKEN_FIELD(wahooPlatformRefreshToken),
     TOKEN_FIELD(wahooPlatformBearer), TOKEN_FIELD(wahooPlatformBearerLifetime), nullptr, nullptr,
     "wahooPlatformRefreshToken", "wahooPlatformBearer", "wahooPlatformBearerLifetime", nullptr, nullptr,
     false},
    {P::Coros, "COROS", "Coros", 262144, TOKEN_FIELD(corosPlatformRefreshToken),
     TOKEN_FIELD(corosPlatformBearer), TOKEN_FIELD(corosPlatformBearerLifetime), TOKEN_FIELD(corosOpenId),
     "corosPlatformRefreshToken", "corosPlatformBearer", "corosPlatformBearerLifetime", "corosOpenId",
     nullptr, false},
    {P::Humango, "Humango", "Humango", 524288, TOKEN_FIELD(humangoPlatFormRefreshToken),
     TOKEN_FIELD(humangoPlatformBearer), TOKEN_FIELD(humangoPlatformBearerLifeTime), nullptr, nullptr,
     "humangoPlatformRefreshToken", "humangoPlatformBearer", "humangoPlatformBearerLifetime", nullptr,
     nullptr, false},
    {P::Xert, "Xert", "Xert", 1048576, TOKEN_FIELD(xertPlatFormRefreshToken), TOKEN_FIELD(xertPlatformBearer),
     TOKEN_FIELD(xertPlatformBearerLifeTime), nullptr, nullptr, "xertPlatformRefreshToken",
     "xertPlatformBearer", "xertPlatformBearerLifetime", nullptr, nullptr, false},
    {P::MapMyTracks, "MapMyTracks", "MapMyTracks", 2097152, TOKEN_FIELD(mapMyTracksPlatFormRefreshToken),
     TOKEN_FIELD(mapMyTracksPlatformBearer), TOKEN_FIELD(mapMyTracksPlatformBearerLifeTime), nullptr, nullptr,
     "mapMyTracksPlatformRefreshToken", "mapMyTracksPlatformBearer", "mapMyTracksPlatformBearerLifetime",
     nullptr, nullptr, false},
}};

#undef TOKEN_FIELD

// Each platform appears once, in the file's writing order; it differs from the table order, for
// example Garmin comes before TrainingPeaks.
const std::array<ETokenPlatform, kTokenPlatformCount> kFileOrder{
    P::Strava,     P::Garmin,        P::TP,       P::Polar,   P::TodaysPlan, P::Tredict,     P::Intervals,
    P::SpeedVille, P::PushingLimits, P::Runalyze, P::TwoPeak, P::Suunto,     P::FinalSurge,  P::TrainerDay,
    P::Athletica,  P::Wahoo,         P::Coros,    P::Humango, P::Xert,       P::MapMyTracks,
};

// Only Strava names the riders it stores a token on; the token itself is masked.
void logStravaStore(const char* prefix, const TRider* rider, const std::string& secret) {
    mlog::info(std::string(prefix) + rider->name + "/" + rider->email + ": " + core::maskSecret(secret));
}

}  // namespace

const std::array<TPlatformTokenInfo, kTokenPlatformCount>& platformTokenTable() { return kTable; }

const TPlatformTokenInfo& platformTokenInfo(ETokenPlatform platform) {
    // at() throws std::out_of_range for a value outside the twenty entries instead of reading past
    // the array.
    return kTable.at(static_cast<std::size_t>(platform));
}

const std::array<ETokenPlatform, kTokenPlatformCount>& platformTokenFileOrder() { return kFileOrder; }

TDateTime model::bearerLifetimeFromExpiresIn(TDateTime now, std::int32_t expiresIn) {
    // 64-bit, so that no reported value can overflow.
    const std::int64_t ms = (static_cast<std::int64_t>(expiresIn) - 10) * 1000;
    // TDateTime here counts days, so milliseconds are divided by the milliseconds per day:
    // expiresIn 3600 gives 3 590 000 ms, about 0.04155 days after now. An expiresIn of 10 or less
    // gives a moment not after now, so the bearer counts as expired at once.
    return now + static_cast<double>(ms) / core::kMSecsPerDay;
}

// ---- TRider ----------------------------------------------------------------

std::string TRider::getPlatformBearer(ETokenPlatform platform) {
    // The table lookup happens before locking; the bearer is returned as a copy, so nothing of the
    // block is used after the lock ends.
    const TPlatformTokenInfo& info = platformTokenInfo(platform);
    std::lock_guard<std::recursive_mutex> lock(tokenMutex_);
    try {
        const std::string& bearer = tokenBlock_.*info.bearer;
        // A bearer counts only while now is before its lifetime; a lifetime of 0 lies in the past,
        // so a bearer stored without a lifetime yields empty text.
        if (!bearer.empty() && core::Clock::now() < tokenBlock_.*info.lifetime) return bearer;
        return {};
    } catch (const std::exception& e) {
        // On any std::exception while reading, the platform's bearer and lifetime are cleared, so
        // later calls return empty text without touching the stored values again.
        mlog::error(std::string("get") + info.stem + "Bearer: " + e.what());
        tokenBlock_.*info.bearer = std::string();
        tokenBlock_.*info.lifetime = 0;
        return {};
    }
}

// ---- TRiderList --------------------------------------------------------------

std::vector<TRider*> TRiderList::sharingRiders(const TRider* rider) const {
    // The result holds the rider itself when it is in the list, and every other rider with the
    // same non-empty e-mail; a null rider gives an empty result, and a rider with an empty e-mail
    // shares with no one.
    std::vector<TRider*> result;
    if (!rider) return result;
    for (TRider* other : *this) {
        if (other == rider || (!rider->email.empty() && other->email == rider->email))
            result.push_back(other);
    }
    return result;
}

void TRiderList::setPlatformRefreshToken(ETokenPlatform platform, const std::string& refreshToken,
                                         TRider* rider) {
    const TPlatformTokenInfo& info = platformTokenInfo(platform);
    // The changed flag is raised before the loop, even when no rider receives the token (a null
    // rider, or one outside the list).
    changedPlatformToken = true;
    for (TRider* sharing : sharingRiders(rider)) {
        if (platform == ETokenPlatform::Strava) logStravaStore("setRefreshToken for ", sharing, refreshToken);
        sharing->tokens().get()->*info.refreshToken = refreshToken;
    }
}

void TRiderList::setPlatformExtraId(ETokenPlatform platform, const std::string& id, TRider* rider) {
    const TPlatformTokenInfo& info = platformTokenInfo(platform);
    // Only Athletica and COROS have an extra identifier; for the others nothing changes and the
    // changed flag stays as it is.
    if (!info.extraId) return;
    changedPlatformToken = true;
    for (TRider* sharing : sharingRiders(rider)) sharing->tokens().get()->*info.extraId = id;
}

void TRiderList::setPlatformBearer(ETokenPlatform platform, const std::string& bearer, std::int32_t expiresIn,
                                   TDateTime lifetime, TRider* rider) {
    const TPlatformTokenInfo& info = platformTokenInfo(platform);
    changedPlatformToken = true;
    for (TRider* sharing : sharingRiders(rider)) {
        if (platform == ETokenPlatform::Strava) logStravaStore("setStravaBearer for ", sharing, bearer);
        // A lifetime above 0 is taken as given; otherwise it is computed from expiresIn with the
        // current time, once per receiving rider.
        const TDateTime newLifetime =
            lifetime > 0 ? lifetime : model::bearerLifetimeFromExpiresIn(core::Clock::now(), expiresIn);
        // One tokens() result serves both writes, so the bearer and its lifetime are set through
        // the same reference.
        auto tokens = sharing->tokens();
        tokens.get()->*info.bearer = bearer;
        tokens.get()->*info.lifetime = newLifetime;
    }
}

void TRiderList::setNewPlatformTokens(ETokenPlatform platform, TRider* rider) {
    // Copies from the first other rider with the same e-mail whose platform bit is set in its own
    // useTrainingDataPlatform; the receiving rider's bit is not checked. The extra identifier is
    // not copied and the changed flag is not raised.
    if (!rider || rider->email.empty()) return;
    const TPlatformTokenInfo& info = platformTokenInfo(platform);
    for (TRider* donor : *this) {
        if (donor == rider || donor->email != rider->email) continue;
        if ((donor->useTrainingDataPlatform & info.bit) == 0) continue;
        // std::scoped_lock takes both token mutexes together, which avoids a deadlock when two
        // threads copy between the same riders in opposite directions.
        std::scoped_lock lock(donor->tokenMutex(), rider->tokenMutex());
        const TPlatformTokenBlock& from = *donor->tokens();
        TPlatformTokenBlock& to = *rider->tokens();
        to.*info.bearer = from.*info.bearer;
        to.*info.lifetime = from.*info.lifetime;
        to.*info.refreshToken = from.*info.refreshToken;
        // Only the first matching donor is used.
        return;
    }
}

void TRiderList::syncTokenForNewEmail(TRider* rider) {
    // An empty e-mail names no account: it never matches another rider.
    if (!rider || rider->email.empty()) return;
    // The donor is the first other rider in list order with the same e-mail.
    TRider* donor = nullptr;
    for (TRider* other : *this) {
        if (other != rider && other->email == rider->email) {
            donor = other;
            break;
        }
    }
    if (!donor) return;

    for (const TPlatformTokenInfo& info : platformTokenTable()) {
        {
            std::scoped_lock lock(donor->tokenMutex(), rider->tokenMutex());
            const TPlatformTokenBlock& from = *donor->tokens();
            TPlatformTokenBlock& to = *rider->tokens();
            // When the donor holds a bearer, its refresh token, bearer, lifetime and, for
            // Athletica and COROS, extra identifier replace the rider's own values for this
            // platform.
            if (!(from.*info.bearer).empty()) {
                to.*info.refreshToken = from.*info.refreshToken;
                to.*info.bearer = from.*info.bearer;
                to.*info.lifetime = from.*info.lifetime;
                if (info.extraId) to.*info.extraId = from.*info.extraId;
                continue;
            }
        }
        // When the donor has no bearer, the rider's own token, if it has a bearer, is spread to
        // all riders of the e-mail. A snapshot is used because the setters overwrite the rider's
        // own block while they run.
        const TPlatformTokenBlock own = rider->tokenSnapshot();
        if ((own.*info.bearer).empty()) continue;
        setPlatformRefreshToken(info.platform, own.*info.refreshToken, rider);
        if (info.platform == ETokenPlatform::Coros) setCorosOpenId(own.*info.extraId, rider);
        // TrainingPeaks spreads only a bearer that is still valid.
        const std::string bearer =
            info.platform == ETokenPlatform::TP ? rider->getTPBearer() : own.*info.bearer;
        // The rider's own lifetime goes along; when it is 0 the setter computes one from expiresIn
        // 0, which lies 10 seconds in the past.
        setPlatformBearer(info.platform, bearer, 0, own.*info.lifetime, rider);
        if (info.platform == ETokenPlatform::Athletica) setAthleticaAthleteID(own.*info.extraId, rider);
    }
}
