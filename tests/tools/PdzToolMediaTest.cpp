// pdztool media probe and frames on the test media.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "tests/media/MediaFiles.h"

namespace {

using mediatest::mediaFile;

// Splits on newlines; a last line without a newline is kept, and no empty element is added after a
// trailing newline.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(PdzToolMediaTest, ProbeTellsFormatDurationAndStreams) {
    // The whole probe output is compared, so any change in format, duration or stream lines fails.
    const auto result = tooltest::runTool({"media", "probe", mediaFile("redblue.mp4")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              "format: mov,mp4,m4a,3gp,3g2,mj2\nduration: 2.000\nvideo: mpeg4 320x240 25.000 fps\n"
              "audio: aac 44100 Hz 2 channels\n");
    // fake.mp4 cannot be opened: exit 2 with the message, whose accent character must match as
    // written.
    const auto playlist = tooltest::runTool({"media", "probe", mediaFile("fake.mp4")}, true);
    EXPECT_EQ(playlist.exitCode, 2);
    EXPECT_NE(playlist.out.find("Can´t open media file: "), std::string::npos) << playlist.out;
    EXPECT_EQ(tooltest::runTool({"media", "probe"}).exitCode, 64);
}

TEST(PdzToolMediaTest, FramesFromASeekOnTheToolsClock) {
    const auto result = tooltest::runTool({"media", "frames", mediaFile("counter.mp4"), "--seek", "3.8"});
    ASSERT_EQ(result.exitCode, 0);
    const std::vector<std::string> out = lines(result.out);
    // 3.80 to 4.00 s: the sought picture, then one every 40 ms up to the end.
    ASSERT_EQ(out.size(), 5u) << result.out;
    // Seconds with three decimals, an integer tick count, then FF followed by one hex byte that
    // the backreference \3 requires three times, that is, a grey pixel.
    const std::regex line(R"((\d+\.\d{3}) (\d+) FF([0-9A-F]{2})\3\3)");
    const int greys[] = {210, 212, 214, 216, 218};
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(out[i], m, line)) << out[i];
        // Frame i lies at 3.8 + 0.04*i s. There are 10^7 ticks per second, so 3.8 s is 38000000
        // and each 40 ms adds 400000; i = 4 gives 3.96 s and 39600000.
        EXPECT_NEAR(std::stod(m[1]), 3.8 + 0.04 * static_cast<double>(i), 1e-9) << out[i];
        EXPECT_EQ(std::stoll(m[2]), 38000000 + 400000 * static_cast<long long>(i)) << out[i];
        // The greys rise by 2 per frame from 210, allowing 2 levels of decoding error.
        EXPECT_NEAR(std::stoi(m[3], nullptr, 16), greys[i], 2) << out[i];
    }
}

TEST(PdzToolMediaTest, FramesAtFactorTwoComeEvery80Ms) {
    const auto result =
        tooltest::runTool({"media", "frames", mediaFile("counter.mp4"), "--seek", "3.8", "--speed", "2", "--step", "20"});
    ASSERT_EQ(result.exitCode, 0);
    const std::vector<std::string> out = lines(result.out);
    ASSERT_EQ(out.size(), 5u) << result.out;
    // With --speed 2 and --step 20 the media times match the factor-one run: index 1 at 3.840 s,
    // index 4 at 3.960 s.
    EXPECT_EQ(out[1].substr(0, 14), "3.840 38400000");
    EXPECT_EQ(out[4].substr(0, 14), "3.960 39600000");
}

TEST(PdzToolMediaTest, FramesRefusesBadArgumentsAndFiles) {
    EXPECT_EQ(tooltest::runTool({"media", "frames"}).exitCode, 64);
    // A zero step and a speed that is no number are usage errors (64); a file that cannot be
    // opened gives 2, as with probe.
    EXPECT_EQ(tooltest::runTool({"media", "frames", mediaFile("counter.mp4"), "--step", "0"}).exitCode, 64);
    EXPECT_EQ(tooltest::runTool({"media", "frames", mediaFile("counter.mp4"), "--speed", "x"}).exitCode, 64);
    EXPECT_EQ(tooltest::runTool({"media", "frames", mediaFile("fake.mp4")}).exitCode, 2);
}

}  // namespace
