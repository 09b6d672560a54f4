/*
 * Holds the fixed table of upload platforms, one power-of-two bit each, and a process-wide map
 * from bit to registered upload target guarded by one mutex; lookups by bit or token platform scan
 * the table, and rideFileOf derives the file name a target sends.
 */
#include "online/uploads/UploadTargets.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

namespace online::uploads {

namespace {

using P = ETokenPlatform;
using K = UploadPlatform::Kind;

// Bits double from 1 to 2097152 except that 256 has no entry, so uploadPlatform(256) is null and
// its name reads "Platform 256".
constexpr std::array<UploadPlatform, 21> kPlatforms{{
    {1, P::Strava, "uploadTrainingStrava", K::Request, false},
    {2, std::nullopt, "uploadTrainingToLeaderboard", K::Leaderboard, false},
    {4, P::TP, "uploadTrainingTrainingPeaks", K::Request, true},
    {8, P::Garmin, "uploadTrainingGarmin", K::HandOver, false},
    {16, P::Polar, "uploadTrainingPolar", K::HandOver, false},
    {32, P::TodaysPlan, "uploadTrainingTodaysPlan", K::Request, true},
    {64, P::Tredict, "uploadTrainingTredictPlan", K::Request, true},
    {128, P::Intervals, "uploadTrainingIntervals", K::Request, true},
    {512, P::SpeedVille, "uploadSpeedVille", K::LoginOnly, true},
    {1024, P::Runalyze, "uploadRunalyze", K::Request, false},
    {2048, P::PushingLimits, "uploadPushingLimits", K::Request, true},
    {4096, P::TwoPeak, "upload2Peak", K::Request, true},
    {8192, P::Suunto, "uploadSuunto", K::Request, false},
    {16384, P::FinalSurge, "uploadFinalSurge", K::Request, true},
    {32768, P::TrainerDay, "uploadTrainerDay", K::Nothing, true},
    {65536, P::Athletica, "uploadAthletica", K::Request, true},
    {131072, P::Wahoo, "uploadWahoo", K::Request, false},
    {262144, P::Coros, "uploadCoros", K::Request, false},
    {524288, P::Humango, "uploadHumango", K::Request, true},
    {1048576, P::Xert, "uploadXert", K::Request, true},
    {2097152, P::MapMyTracks, "uploadMapMyTracks", K::Request, false},
}};

// Function-local statics are built on first use, whichever thread or static initialiser calls
// first.
std::mutex& targetsMutex() {
    static std::mutex m;
    return m;
}

std::map<std::int64_t, std::shared_ptr<const IUploadTarget>>& targets() {
    static std::map<std::int64_t, std::shared_ptr<const IUploadTarget>> t;
    return t;
}

std::string lower(std::string s) {
    // The unsigned char cast keeps tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

std::string rideFileOf(const std::string& rideFile, RideFileKind kind) {
    const char* extension = kind == RideFileKind::Fit   ? ".fit"
                            : kind == RideFileKind::Tcx ? ".tcx"
                            : kind == RideFileKind::Gpx ? ".gpx"
                                                        : ".pdzt";
    // The lowered copy has the same length, so its index fits the original, and the last ".pdzt"
    // wins: "Ride.PDZT" as Fit gives "Ride.fit", "a.pdzt.bak" gives "a.fit.bak", and "ride" gives
    // "ride.fit".
    const std::size_t at = lower(rideFile).rfind(".pdzt");
    if (at == std::string::npos) return rideFile + extension;
    return rideFile.substr(0, at) + extension + rideFile.substr(at + 5);
}

void registerUploadTarget(std::int64_t bit, std::shared_ptr<const IUploadTarget> target) {
    std::lock_guard lock(targetsMutex());
    // A second registration for a bit replaces the first.
    targets()[bit] = std::move(target);
}

void unregisterUploadTarget(std::int64_t bit) {
    std::lock_guard lock(targetsMutex());
    targets().erase(bit);
}

std::shared_ptr<const IUploadTarget> uploadTarget(std::int64_t bit) {
    std::lock_guard lock(targetsMutex());
    const auto it = targets().find(bit);
    // The caller gets its own shared_ptr, so a target in use outlives a later unregister.
    return it == targets().end() ? nullptr : it->second;
}

const UploadPlatform* uploadPlatform(std::int64_t bit) {
    for (const UploadPlatform& p : kPlatforms)
        if (p.bit == bit) return &p;
    return nullptr;
}

const UploadPlatform* uploadPlatformOf(ETokenPlatform platform) {
    // The leaderboard's empty optional never equals a platform, so it is never returned here.
    for (const UploadPlatform& p : kPlatforms)
        if (p.platform == platform) return &p;
    return nullptr;
}

std::string uploadPlatformName(std::int64_t bit) {
    const UploadPlatform* p = uploadPlatform(bit);
    if (!p) return "Platform " + std::to_string(bit);
    // A table entry without a token platform is the leaderboard.
    if (!p->platform) return "Leaderboard";
    return platformTokenInfo(*p->platform).platformName;
}

}  // namespace online::uploads
