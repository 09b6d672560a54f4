// The playlists placed at the workout time when Play continues a rebuilt ride.

#include <gtest/gtest.h>

#include "mainform/courses/Courses.h"
#include "mainform/history/CrashResume.h"
#include "media/PlayList.h"
#include "tests/mainform/history/CrashResumeFixture.h"

namespace {

using namespace runtest;

// Each case gives a workout second and the entry and seconds into it that playlistPlace returns
// for that second. A pause is counted as an entry of its own, so at 75 s the pause is entry 1 and
// 15 s into it. Entry 0 is placed at 10 s when the workout time is 0.
TEST(CrashResumePlaylist, TheEntryAndOffsetOfTheWorkoutTime) {
    TPlayList list;
    list.addEntry("a.mp3", 10, 60, 300);  // workout 0..60
    list.addPause(30);                    // 60..90
    list.addEntry("b.mp3", 0, 100, 100);  // 90..190
    struct Case {
        double time;
        std::int32_t index;
        double start;
    };
    const Case cases[] = {
        {0, 0, 10}, {59.5, 0, 69.5}, {60, 1, 0}, {75, 1, 15}, {90, 2, 0}, {189, 2, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const auto place = CrashResume::playlistPlace(list, c.time);
        ASSERT_TRUE(place.has_value());
        EXPECT_EQ(place->index, c.index);
        EXPECT_DOUBLE_EQ(place->startSeconds, c.start);
    }
    // At or past the end nothing is played.
    EXPECT_FALSE(CrashResume::playlistPlace(list, 190).has_value());
    EXPECT_FALSE(CrashResume::playlistPlace(TPlayList(), 0).has_value());
}

class CrashResumePlaylistTest : public RunFixture {};

TEST_F(CrashResumePlaylistTest, EachPlaylistGoesToItsOwnPlayer) {
    TPlayList first, second;
    first.addEntry("a.mp3", 0, 120, 120);
    second.addEntry("v1.mp4", 5, 50, 200);
    second.addEntry("v2.mp4", 20, 100, 200);
    TPlayList* lists[3] = {nullptr, &first, &second};
    // The courses hand out playlist n for player n, and index 0 is never asked for, so lists[0]
    // stays null.
    form->rideDisplay.courses->playlistOf = [&](int n) { return lists[n]; };
    std::vector<std::string> played;
    // Each recorder writes its player's name, then the entry index and the start seconds that it
    // receives, so one vector shows which player got which call.
    const auto recorder = [&](const char* player) {
        return [&played, player](std::int32_t, std::int32_t index, double start) {
            played.push_back(std::string(player) + " " + std::to_string(index) + " " + std::to_string(start));
        };
    };
    form->media.playMedia = recorder("1");
    form->media.playMedia2 = recorder("2");
    run().exerciseDurationGonePlanned = 80;
    // With false the first playlist goes to playMedia, and with true the second goes to
    // playMedia2.
    CrashResume(*form).seekPlaylistToWorkoutTime(false);
    CrashResume(*form).seekPlaylistToWorkoutTime(true);
    // The seconds into each entry (the second one starts 20 s into its file).
    EXPECT_EQ(played, (std::vector<std::string>{"1 0 80.000000", "2 1 30.000000"}));

    // Past the first playlist's end, an empty or missing playlist: nothing is played.
    played.clear();
    // At 130 s the first list (120 s long) is used up. The cleared second list and then a null
    // first list must each play nothing either.
    run().exerciseDurationGonePlanned = 130;
    CrashResume(*form).seekPlaylistToWorkoutTime(false);
    second.clear();
    CrashResume(*form).seekPlaylistToWorkoutTime(true);
    lists[1] = nullptr;
    CrashResume(*form).seekPlaylistToWorkoutTime(false);
    EXPECT_TRUE(played.empty());
}

// Play continues a rebuilt ride and places both playlists at the recorded workout time.
TEST_F(CrashResumeTest, PlayContinuesARebuiltRideWithThePlaylistsAtTheWorkoutTime) {
    // 150 ridden seconds leave the last journal entry at the second minute, which is past the
    // first entry's 100 s.
    const Position p = rideAndCrash(kPlan, 150);
    ASSERT_GT(p.gone, 100.0);
    restart();
    // The rebuilt ride waits paused, so Play must continue it rather than start a new one.
    CrashResume(*form).openCrashFiles();
    ASSERT_TRUE(run().ride(1) && run().ride(1)->isPause);
    TPlayList first, second;
    first.addEntry("a.mp3", 0, 100, 100);
    first.addEntry("b.mp3", 10, 200, 300);
    // Player 2's list ends before the workout time, so only player 1 appears in played.
    second.addEntry("v.mp4", 0, 50, 50);  // ends before the workout time
    TPlayList* lists[3] = {nullptr, &first, &second};
    form->rideDisplay.courses->playlistOf = [&](int n) { return lists[n]; };
    std::vector<std::string> played;
    form->media.playMedia = [&](std::int32_t, std::int32_t index, double start) {
        played.push_back("1 " + std::to_string(index) + " " + std::to_string(start));
    };
    form->media.playMedia2 = [&](std::int32_t, std::int32_t index, double start) {
        played.push_back("2 " + std::to_string(index) + " " + std::to_string(start));
    };
    run().btPlayClick(run().c.btPlay);
    EXPECT_FALSE(run().ride(1)->isPause);
    EXPECT_FALSE(run().ride(1)->isCrashed);
    // Play clears both the pause and the crashed state.
    EXPECT_EQ(played, std::vector<std::string>{"1 1 " + std::to_string(p.gone - 100)});
}

}  // namespace
