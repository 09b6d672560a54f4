// Media times, the course video's speed factor and filter text, and what the players may open.

#include "media/MediaTime.h"

#include <gtest/gtest.h>

#include <limits>

#include "media/MediaSources.h"

namespace {

TEST(MediaTime, SecondsBecomeWholeMillisecondsTimesTenThousand) {
    const struct {
        double seconds;
        std::int64_t mediaTime;
        const char* ms;
    } cases[] = {
        {0, 0, "0"},
        {1.0005, 10000000, "1000"},
        {0.0025, 20000, "2"},    // 2.5 ms: halves go to the even neighbour
        {0.0035, 40000, "4"},
        {1.5, 15000000, "1500"},
        {3.96, 39600000, "3960"},
        {-0.25, -2500000, "-250"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media::toMediaTime(c.seconds), c.mediaTime) << c.seconds;
        EXPECT_EQ(media::toMillisecondsStr(c.seconds), c.ms) << c.seconds;
    }
    // The reverse direction divides by 10,000,000, so 10,400,000 gives 1.04 s.
    EXPECT_DOUBLE_EQ(media::mediaTimeToSeconds(10400000), 1.04);
}

// The factor is rounded to whole hundredths, so 1.004 becomes 100. The filter writes
// hundredths/100 in lowest terms, so 85 gives 17/20, 102 gives 51/50 and 200 gives 2/1.
TEST(MediaTime, SpeedFactorsInHundredthsAndTheirFilter) {
    const struct {
        double factor;
        int hundredths;
        const char* filter;
    } cases[] = {
        {0.85, 85, "setpts=17/20*PTS"}, {1.02, 102, "setpts=51/50*PTS"}, {0.5, 50, "setpts=1/2*PTS"},
        {2, 200, "setpts=2/1*PTS"},     {1.004, 100, "setpts=1/1*PTS"},  {0.1, 10, "setpts=1/10*PTS"},
        {0.333, 33, "setpts=33/100*PTS"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media::speedHundredths(c.factor), c.hundredths) << c.factor;
        EXPECT_EQ(media::speedFilterText(c.hundredths), c.filter) << c.factor;
    }
    // A factor that is not a number yields 0 rather than an undefined cast.
    EXPECT_EQ(media::speedHundredths(std::numeric_limits<double>::quiet_NaN()), 0);
}

// A change counts only when the old and new hundredths differ by more than one: 100→101 keeps the
// factor and 100→102 replaces it.
TEST(MediaTime, OnlyChangesOfMoreThanAHundredthReplaceTheFactor) {
    EXPECT_FALSE(media::speedChangeWanted(100, 100));
    EXPECT_FALSE(media::speedChangeWanted(100, 101));
    EXPECT_FALSE(media::speedChangeWanted(100, 99));
    EXPECT_TRUE(media::speedChangeWanted(100, 102));
    EXPECT_TRUE(media::speedChangeWanted(100, 98));
    EXPECT_TRUE(media::speedChangeWanted(200, 50));
}

// Extensions are matched without regard to case, and m4a is not counted as music. A local name
// containing ':' or '|' still gets the file: prefix, so its colon is not read as a protocol name.
TEST(MediaSources, FilesGoThroughTheFileProtocolAndWebAddressesStayAsTheyAre) {
    const struct {
        const char* name;
        bool web;
        const char* url;
        bool music;
    } cases[] = {
        {"/data/v.mp4", false, "file:/data/v.mp4", false},
        {"/data/concat:a|b.mp4", false, "file:/data/concat:a|b.mp4", false},
        {"https://example.org/v.mp4", true, "https://example.org/v.mp4", false},
        {"HTTP://example.org/a.mp3", true, "HTTP://example.org/a.mp3", false},
        {"/m/song.MP3", false, "file:/m/song.MP3", true},
        {"/m/song.flac", false, "file:/m/song.flac", true},
        {"/m/tone.wav", false, "file:/m/tone.wav", true},
        {"/m/a.ogg", false, "file:/m/a.ogg", true},
        {"/m/a.m4a", false, "file:/m/a.m4a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media::isWebMedia(c.name), c.web) << c.name;
        EXPECT_EQ(media::mediaUrl(c.name), c.url) << c.name;
        EXPECT_EQ(media::isMusicFile(c.name), c.music) << c.name;
    }
    // A relative name becomes an absolute file address.
    const std::string relative = media::mediaUrl("v.mp4");
    // rfind with start 0 returns 0 only when the string begins with the prefix.
    EXPECT_EQ(relative.rfind("file:/", 0), 0u) << relative;
}

}  // namespace
