/*
 * Tests how TTrainingUploadList queues uploads for a saved ride. addTraining reads the rider's
 * useTrainingDataPlatform bits, the ride's uploadedToPlatform bits and its leaderboard and
 * sendResultTo texts. It then appends one TTrainingUpload per due upload, each holding a weak
 * reference to the ride. A parameterised table checks which upload types come out and in what
 * order, and a log test checks the lines captured through mlog. Further tests show that a second
 * call queues again and how a freed, null or riderless ride is handled.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/MyLog.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "ride/TrainingUpload.h"

namespace {

// Builds a ride with only the upload-related fields set; every ride gets the same file name.
std::shared_ptr<TTraining> savedRide(std::int64_t uploaded, const std::string& leaderboard = "",
                                     const std::string& sendResultTo = "") {
    auto ride = std::make_shared<TTraining>("a.pdzt");
    ride->uploadedToPlatform = uploaded;
    ride->leaderboard = leaderboard;
    ride->sendResultTo = sendResultTo;
    return ride;
}

// Flattens the list into its upload types so a whole queue, order included, is compared in one
// EXPECT_EQ.
std::vector<std::int32_t> typesOf(const TTrainingUploadList& list) {
    std::vector<std::int32_t> types;
    for (const TTrainingUpload* upload : list) types.push_back(upload->uploadType);
    return types;
}

struct UploadCase {
    const char* name;
    std::int64_t riderPlatforms;
    std::int64_t uploaded;
    std::string leaderboard;
    std::string sendResultTo;
    std::vector<std::int32_t> expected;
};

class UploadQueueTest : public ::testing::TestWithParam<UploadCase> {};

TEST_P(UploadQueueTest, QueuesDueUploads) {
    const UploadCase& c = GetParam();
    TRider rider;
    rider.useTrainingDataPlatform = c.riderPlatforms;
    auto ride = savedRide(c.uploaded, c.leaderboard, c.sendResultTo);
    TTrainingUploadList list;
    list.addTraining(ride, &rider);
    EXPECT_EQ(typesOf(list), c.expected);
    // Every queued entry must lead back to this same ride object through its weak reference.
    for (const TTrainingUpload* upload : list) EXPECT_EQ(upload->training.lock(), ride);
}

// Read against the rows: a rider bit is queued only when the same bit is not already set in
// uploaded, so 1+4 with 4 done yields just 1. Bit 512 alone yields type 1 unless 512 or 1 is
// uploaded, and 512 with 1 still yields a single 1. 32768 yields nothing. A leaderboard adds type
// 2 last unless uploaded holds 2. A non-empty sendResultTo yields type 2 with no rider bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, UploadQueueTest,
    ::testing::Values(UploadCase{"StravaNotYetDone", 1 + 4, 4, "", "", {1}},
                      UploadCase{"SpeedVilleThroughStrava", 512, 0, "", "", {1}},
                      UploadCase{"SpeedVilleDone", 512, 512, "", "", {}},
                      UploadCase{"SpeedVilleStravaDone", 512, 1, "", "", {}},
                      UploadCase{"SpeedVilleAndStrava", 512 + 1, 0, "", "", {1}},
                      UploadCase{"TrainerDayDownloadOnly", 32768, 0, "", "", {}},
                      UploadCase{"LeaderboardDone", 0, 2, "club", "", {}},
                      UploadCase{"LeaderboardLast", 8 + 2097152, 0, "club", "", {8, 2097152, 2}},
                      UploadCase{"ResultAddress", 0, 0, "", "me@example.org", {2}},
                      UploadCase{"TableOrder",
                                 1 + 4 + 8 + 16 + 32 + 64 + 128 + 1024 + 2048 + 4096 + 8192 + 16384 + 65536 +
                                     131072 + 262144 + 524288 + 1048576 + 2097152,
                                 0,
                                 "",
                                 "",
                                 {1, 4, 8, 16, 32, 64, 128, 1024, 2048, 4096, 8192, 16384, 65536, 131072,
                                  262144, 524288, 1048576, 2097152}},
                      UploadCase{"AllDone", 4 + 8 + 16, 4 + 8 + 16, "", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets info level 1 and memo capture so log lines can be read back, and restores both in TearDown
// so later tests keep their settings.
class UploadLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldLevel_ = mlog::infoLevel.load();
        oldCapture_ = mlog::memoCapture.load();
        mlog::infoLevel = 1;
        mlog::memoCapture = true;
        // Drains lines written before the test so only its own output is checked.
        mlog::drainMemoLines();
    }
    void TearDown() override {
        mlog::drainMemoLines();
        mlog::infoLevel = oldLevel_;
        mlog::memoCapture = oldCapture_;
    }
    // A substring search, so the expected text may appear anywhere within a line.
    static bool logged(const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

private:
    int oldLevel_ = 0;
    bool oldCapture_ = false;
};

TEST_F(UploadLogTest, LogTexts) {
    TRider rider;
    TTrainingUploadList list;

    rider.useTrainingDataPlatform = 512;
    list.addTraining(savedRide(0), &rider);
    // Draining after each call limits the checks to that call's lines.
    auto lines = mlog::drainMemoLines();
    EXPECT_TRUE(logged(lines, "addTraining: 512 0"));
    EXPECT_TRUE(logged(lines, "Add upload Strava for SpeedVille"));
    EXPECT_FALSE(logged(lines, "Add upload Strava-Question"));

    // With bit 1 next to 512 the question line appears and the 512-only line does not, as the
    // expectations below require.
    rider.useTrainingDataPlatform = 512 + 1 + 32;
    list.addTraining(savedRide(0, "club"), &rider);
    lines = mlog::drainMemoLines();
    EXPECT_TRUE(logged(lines, "Add upload Strava-Question"));
    EXPECT_FALSE(logged(lines, "Add upload Strava for SpeedVille"));
    EXPECT_TRUE(logged(lines, "Add upload Today\u00b4s Plan"));
    EXPECT_TRUE(logged(lines, "Add upload to leaderboard"));
}

// The list keeps earlier entries and merges no duplicates, so queuing the same ride twice repeats
// the whole sequence, with the leaderboard last each time.
TEST(UploadQueueTwiceTest, SecondCallQueuesAgain) {
    TRider rider;
    rider.useTrainingDataPlatform = 4 + 8;
    auto ride = savedRide(0, "club");
    TTrainingUploadList list;
    list.addTraining(ride, &rider);
    list.addTraining(ride, &rider);
    EXPECT_EQ(typesOf(list), (std::vector<std::int32_t>{4, 8, 2, 4, 8, 2}));
}

TEST(UploadQueueLifetimeTest, FreedRideIsNotReachable) {
    TRider rider;
    rider.useTrainingDataPlatform = 1;
    TTrainingUploadList list;
    auto ride = savedRide(0);
    list.addTraining(ride, &rider);
    ASSERT_EQ(list.count(), 1);
    // Dropping the only shared owner expires the weak reference in the queued upload, so lock
    // returns null.
    ride.reset();
    EXPECT_EQ(list.first()->training.lock(), nullptr);

    // A null ride adds nothing, so the count stays at one.
    list.addTraining(nullptr, &rider);
    EXPECT_EQ(list.count(), 1);
    // Without a rider only the leaderboard can be due.
    list.addTraining(savedRide(0, "club"), nullptr);
    EXPECT_EQ(typesOf(list), (std::vector<std::int32_t>{1, 2}));
}

}  // namespace
