/*
 * Decides which platform uploads a saved ride still needs and queues one TTrainingUpload entry per
 * due target. The rider's chosen platforms and the ride's already-uploaded platforms are both bit
 * masks. Each table bit that is chosen but not yet uploaded becomes an entry, in table order. A
 * rider who chose kSpeedVilleBit also gets a bit-1 entry, and a ride with a result or leaderboard
 * target gets a leaderboard entry. allUploadsDone checks the other way round: whether the uploaded
 * mask covers every wanted bit.
 */
#include "ride/TrainingUpload.h"

#include <array>
#include <string>

#include "core/MyLog.h"
#include "model/Rider.h"
#include "ride/Training.h"

namespace {

// Pairs a platform's bit in both masks with the log line written when its upload is queued.
struct PlatformUpload {
    std::int64_t bit;
    const char* logText;
};

// In the order in which they are queued.
constexpr std::array<PlatformUpload, 18> kPlatformUploads{{
    {1, "Add upload Strava-Question"},
    {4, "Add upload TrainingPeaks-Question"},
    {8, "Add upload GarminConnect-Question"},
    {16, "Add upload Polar-Flow-Question"},
    {32, "Add upload Today\u00b4s Plan"},
    {64, "Add upload Tredict"},
    {128, "Add upload Intervals"},
    {1024, "Add upload Runalyze"},
    {2048, "Add upload PushingLimits"},
    {4096, "Add upload 2Peak"},
    {8192, "Add upload Suunto"},
    {16384, "Add upload Final Surge"},
    {65536, "Add upload Athletica"},
    {131072, "Add upload Wahoo"},
    {262144, "Add upload Coros"},
    {524288, "Add upload Humango.ai"},
    {1048576, "Add upload Xert"},
    {2097152, "Add upload MapMyTracks"},
}};

// These bits are handled outside the table loop. Bit 2 has no rider choice and comes from the
// ride's fields. Bit 512 is not in the table and queues a bit-1 entry instead of one of its own.
constexpr std::int64_t kStravaBit = 1;
constexpr std::int64_t kLeaderboardBit = 2;
constexpr std::int64_t kSpeedVilleBit = 512;

}  // namespace

bool allUploadsDone(std::int64_t uploaded, std::int64_t wanted) {
    const std::uint64_t low = 0xFFFFFFFFu;
    const std::uint64_t want = static_cast<std::uint64_t>(wanted) & low;
    // Only the low 32 bits of wanted count. For wanted 5 (bits 1 and 4), uploaded 7 gives 7&5 = 5
    // (true) and uploaded 3 gives 1 (false). A wanted of 0 is always done.
    return (static_cast<std::uint64_t>(uploaded) & want) == want;
}

void TTrainingUploadList::addTraining(const std::shared_ptr<TTraining>& training, const TRider* rider) {
    if (!training) {
        mlog::error("addTraining: no ride");
        return;
    }
    // A null rider chooses no platform, so only the leaderboard entry can be queued.
    const std::int64_t r = rider ? rider->useTrainingDataPlatform : 0;
    const std::int64_t u = training->uploadedToPlatform;
    mlog::info("addTraining: " + std::to_string(r) + " " + std::to_string(u));

    // The bit-1 entry is queued only when the ride carries neither bit 512 nor bit 1. It is also
    // skipped when the rider chose bit 1 directly, because the table loop then queues it and this
    // avoids a duplicate.
    if ((r & kSpeedVilleBit) != 0 && (u & kSpeedVilleBit) == 0 && (u & kStravaBit) == 0 &&
        (r & kStravaBit) == 0) {
        add(new TTrainingUpload(training, static_cast<std::int32_t>(kStravaBit)));
        mlog::info("Add upload Strava for SpeedVille");
    }
    // Example: r = 5 and u = 1. Bit 1 is already uploaded, so only bit 4 is queued.
    for (const PlatformUpload& platform : kPlatformUploads) {
        if ((r & platform.bit) != 0 && (u & platform.bit) == 0) {
            add(new TTrainingUpload(training, static_cast<std::int32_t>(platform.bit)));
            mlog::info(platform.logText);
        }
    }
    // This entry depends on the ride, not the rider: either target field is non-empty and bit 2 is
    // not yet set.
    if ((!training->sendResultTo.empty() || !training->leaderboard.empty()) && (u & kLeaderboardBit) == 0) {
        add(new TTrainingUpload(training, static_cast<std::int32_t>(kLeaderboardBit)));
        mlog::info("Add upload to leaderboard");
    }
}
