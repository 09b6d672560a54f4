// The FFmpeg player on a settable clock: pictures at their times, exact seeks, the end,
// the presentation-time factor, late pictures, bounded queues and files it refuses.
// Under ThreadSanitizer the decoder's frame threads need tests/tsan.supp's FFmpeg lines.

#include "media/AVPlayer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "tests/media/MediaFiles.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"

namespace {

using mediatest::grey;
using mediatest::mediaFile;
using mediatest::near;

constexpr int kWait = 20000;  // ends at the frame; long only for sanitizer builds under load
// ARGB values with alpha in the top byte, matching grey(), which puts 255 first.
constexpr ui::Color kRed = 0xFFFF0000;
constexpr ui::Color kBlue = 0xFF0000FF;

// One onPicture call: presentation time in seconds, centre colour, size and the bitmap itself for
// pixel checks.
struct Shown {
    double time;
    ui::Color centre;
    int width;
    int height;
    ui::BitmapPtr picture;
};

class PlayerTest : public ::testing::Test {
protected:
    // The test thread is attached as the UI thread, so events the player posts run when runEvents
    // calls runPending.
    void SetUp() override {
        ui::App::instance().reset();
        ui::App::instance().attachUiThread();
    }
    // The player is destroyed before the app is reset, so its threads and callbacks end while the
    // app state still exists.
    void TearDown() override {
        player.reset();
        ui::App::instance().reset();
    }

    // onPicture takes the mutex because pictures and last() share one vector. ends and failures
    // are read only after runEvents.
    void make() {
        player = std::make_unique<media::AVPlayer>("Image", false, nullptr);
        player->setTickClock(true);
        player->onPicture = [this](const ui::BitmapPtr& p, double t) {
            std::lock_guard lock(mutex);
            pictures.push_back({t, mediatest::centre(*p), p->width(), p->height(), p});
        };
        player->onEnd = [this] { ++ends; };
        player->onFailure = [this](const std::string& reason) { failures.push_back(reason); };
    }

    // Waiting for the first due frame means last() already holds the opening picture.
    void open(const std::string& name) {
        make();
        ASSERT_TRUE(player->open(mediaFile(name)));
        ASSERT_TRUE(player->waitForDueFrame(kWait));
    }

    // The clock moves on and the player catches up.
    void advance(int ms) {
        clock.advanceMs(ms);
        ASSERT_TRUE(player->waitForDueFrame(kWait)) << "at " << player->position();
    }

    // Returns a copy under the lock and throws when nothing was shown, so a test fails instead of
    // reading an empty vector.
    Shown last() {
        std::lock_guard lock(mutex);
        if (pictures.empty()) throw std::runtime_error("no picture shown");
        return pictures.back();
    }
    std::size_t shownCount() {
        std::lock_guard lock(mutex);
        return pictures.size();
    }
    void runEvents() { ui::App::instance().runPending(); }

    core::FakeClock clock;
    std::mutex mutex;
    std::vector<Shown> pictures;
    int ends = 0;
    std::vector<std::string> failures;
    std::unique_ptr<media::AVPlayer> player;
};

// The clock moves in steps of at most 40 ms. Each check expects the latest picture to be no later
// than the step's time and less than 40 ms before it. currentTime is 1.5 s times 10,000,000.
TEST_F(PlayerTest, PlaysRedThenBlueAtTheirTimes) {
    open("redblue.mp4");
    EXPECT_EQ(player->state(), media::PlayerState::STOPPED);
    EXPECT_NEAR(player->duration(), 2.0, 0.05);
    EXPECT_EQ(player->videoWidth(), 320);
    EXPECT_EQ(player->videoHeight(), 240);
    // The first picture shows before playing.
    EXPECT_TRUE(near(last().centre, kRed, 40)) << std::hex << last().centre;
    EXPECT_EQ(last().width, 320);

    player->play();
    EXPECT_EQ(player->state(), media::PlayerState::PLAY);
    const struct {
        int at;
        ui::Color colour;
    } steps[] = {{500, kRed}, {960, kRed}, {1000, kBlue}, {1500, kBlue}};
    int now = 0;
    for (const auto& s : steps) {
        while (now < s.at) {
            const int step = std::min(40, s.at - now);
            advance(step);
            now += step;
        }
        EXPECT_TRUE(near(last().centre, s.colour, 40)) << s.at << " ms: " << std::hex << last().centre;
        EXPECT_LE(last().time, s.at / 1000.0 + 1e-6);
        EXPECT_GT(last().time, s.at / 1000.0 - 0.04);
    }
    EXPECT_EQ(player->currentTime(), 15000000);
    EXPECT_DOUBLE_EQ(player->position(), 1.5);
}

// counter.mp4 shows a new picture every 40 ms with grey 20 + 2 × picture number, so 1.04 s is
// picture 26 and grey 72. 1.02 s still shows picture 25 (grey 70) while currentTime keeps
// 10,200,000. Seeking while stopped leaves the player stopped.
TEST_F(PlayerTest, SeeksShowTheExactPictureOfTheTime) {
    open("counter.mp4");
    const struct {
        double seconds;
        int grey;
        std::int64_t mediaTime;
    } cases[] = {
        {1.04, 72, 10400000},  {3.96, 218, 39600000}, {0.0, 20, 0},          {2.0, 120, 20000000},
        {1.999, 118, 19990000}, {1.0005, 70, 10000000}, {0.5, 44, 5000000}, {1.02, 70, 10200000},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(player->seek(c.seconds));
        ASSERT_TRUE(player->waitForDueFrame(kWait)) << c.seconds;
        EXPECT_TRUE(near(last().centre, grey(c.grey), 2)) << c.seconds << ": " << std::hex << last().centre;
        EXPECT_EQ(player->currentTime(), c.mediaTime) << c.seconds;
        EXPECT_EQ(player->state(), media::PlayerState::STOPPED);
    }
    runEvents();
    EXPECT_EQ(ends, 0);
}

// A seek past the 4 s end gives exactly one end event, and later clock steps add none. The last
// picture stays on screen: picture 99, grey 218.
TEST_F(PlayerTest, SeekBeyondTheEndGivesOneEndEvent) {
    open("counter.mp4");
    player->play();
    advance(200);
    ASSERT_TRUE(player->seek(4.2));
    ASSERT_TRUE(player->waitForDueFrame(kWait));
    advance(500);
    runEvents();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->state(), media::PlayerState::STOPPED);
    // The last picture stays.
    EXPECT_TRUE(near(last().centre, grey(218), 2)) << std::hex << last().centre;
    advance(500);
    runEvents();
    EXPECT_EQ(ends, 1);
}

// 4 s at 40 ms per picture is 100 pictures, each presented once and none late. Playing after the
// end restarts: 40 ms later picture 1 shows grey 22.
TEST_F(PlayerTest, PlaysEveryPictureOnceAndStopsAtTheEnd) {
    open("counter.mp4");
    player->play();
    for (int t = 0; t < 4100; t += 40) advance(40);
    runEvents();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->state(), media::PlayerState::STOPPED);
    EXPECT_NEAR(player->position(), 4.0, 1e-6);
    const media::PlayerStats stats = player->stats();
    EXPECT_EQ(stats.presented, 100);
    EXPECT_EQ(stats.late, 0);
    EXPECT_TRUE(near(last().centre, grey(218), 2));

    // Play again starts from the beginning.
    player->play();
    advance(40);
    EXPECT_TRUE(near(last().centre, grey(22), 2)) << std::hex << last().centre;
}

// At 0.4 s picture 10 shows grey 40. While paused, the 1000 ms clock step does not move the
// position. The next 200 ms reach 0.6 s, picture 15, grey 50.
TEST_F(PlayerTest, PauseHoldsThePosition) {
    open("counter.mp4");
    player->play();
    advance(400);
    player->pause();
    EXPECT_EQ(player->state(), media::PlayerState::PAUSED);
    advance(1000);
    EXPECT_DOUBLE_EQ(player->position(), 0.4);
    EXPECT_TRUE(near(last().centre, grey(40), 2));
    player->play();
    advance(200);
    EXPECT_DOUBLE_EQ(player->position(), 0.6);
    EXPECT_TRUE(near(last().centre, grey(50), 2));
}

// Factor 200 doubles every presentation time, so 40 ms pictures appear every 80 ms. After 800 ms
// of clock the position is 0.4 s, picture 10.
TEST_F(PlayerTest, FactorTwoShowsAPictureEvery80MsAndTheSwitchKeepsThePosition) {
    open("counter.mp4");
    player->setSpeedHundredths(200);
    EXPECT_EQ(player->speedFilter(), "setpts=2/1*PTS");
    player->play();
    std::vector<int> changes;
    double shown = last().time;
    for (int t = 20; t <= 800; t += 20) {
        advance(20);
        if (last().time != shown) {
            changes.push_back(t);
            shown = last().time;
        }
    }
    EXPECT_EQ(changes, (std::vector<int>{80, 160, 240, 320, 400, 480, 560, 640, 720, 800}));
    EXPECT_TRUE(near(last().centre, grey(40), 2)) << std::hex << last().centre;
    EXPECT_DOUBLE_EQ(player->position(), 0.4);

    // Factor 0.5: the position goes on from where it was, four times as fast as before.
    player->setSpeedHundredths(50);
    EXPECT_DOUBLE_EQ(player->position(), 0.4);
    EXPECT_EQ(player->speedFilter(), "setpts=1/2*PTS");
    changes.clear();
    for (int t = 10; t <= 100; t += 10) {
        advance(10);
        if (last().time != shown) {
            changes.push_back(t);
            shown = last().time;
        }
    }
    EXPECT_EQ(changes, (std::vector<int>{20, 40, 60, 80, 100}));
    EXPECT_DOUBLE_EQ(player->position(), 0.6);
    EXPECT_EQ(player->stats().late, 0);

    player->setSpeedHundredths(100);
    EXPECT_EQ(player->speedFilter(), "");
    advance(40);
    EXPECT_DOUBLE_EQ(player->position(), 0.64);
}

// After a 10 s clock jump, the polling loop samples the queue size up to 400 times with 10 ms
// waits. Most late pictures must be skipped rather than shown, and the queue must never exceed 8.
// The end position is 200 ms + 10,000 ms = 10.2 s.
TEST_F(PlayerTest, AClockJumpSkipsLatePicturesWithQueuesBounded) {
    open("long.mp4");
    player->play();
    advance(200);
    clock.advanceMs(10000);
    std::size_t most = 0;
    for (int i = 0; i < 400 && !player->waitForDueFrame(10); ++i) most = std::max(most, player->stats().queuedFrames);
    ASSERT_TRUE(player->waitForDueFrame(kWait));
    const media::PlayerStats stats = player->stats();
    EXPECT_LE(most, 8u);
    EXPECT_LE(stats.queuedFrames, 8u);
    EXPECT_GT(stats.late, 200);
    EXPECT_LT(stats.presented, 30);
    // Picture 255 (10.2 s) shows grey 20 + 2 * 55.
    EXPECT_NEAR(last().time, 10.2, 1e-6);
    EXPECT_TRUE(near(last().centre, grey(130), 3)) << std::hex << last().centre;
    EXPECT_EQ(player->state(), media::PlayerState::PLAY);
}

// The 320×240 video fitted into 160×60 is 80×60, leaving 40-pixel black columns on each side, so
// x=10 is black and x=80 is red. Into 160×240 it is 160×120, leaving 60-pixel bars above and
// below. Stretching fills the target, and 0×0 keeps the video's size.
TEST_F(PlayerTest, PicturesFitTheTargetWithBlackBarsOrStretch) {
    open("redblue.mp4");
    const struct {
        media::PictureTarget target;
        int x, y;
        ui::Color colour;
    } cases[] = {
        {{160, 60, false, false}, 10, 30, ui::kBlack},   // bars left and right
        {{160, 60, false, false}, 80, 30, kRed},
        {{160, 240, false, true}, 80, 10, ui::kBlack},   // bars above and below
        {{160, 240, false, true}, 80, 120, kRed},
        {{160, 60, true, false}, 2, 30, kRed},           // stretched
        {{0, 0, false, false}, 160, 120, kRed},          // the video's own size
    };
    for (const auto& c : cases) {
        player->setPictureTarget(c.target);
        ASSERT_TRUE(player->waitForDueFrame(kWait));
        const Shown s = last();
        const int w = c.target.width > 0 ? c.target.width : 320;
        const int h = c.target.height > 0 ? c.target.height : 240;
        ASSERT_EQ(s.width, w);
        ASSERT_EQ(s.height, h);
        EXPECT_TRUE(near(s.picture->pixel(c.x, c.y), c.colour, 40))
            << w << "x" << h << " at " << c.x << "," << c.y << ": " << std::hex << s.picture->pixel(c.x, c.y);
    }
    // No pictures while none are wanted.
    const std::size_t before = shownCount();
    media::PictureTarget none;
    none.none = true;
    player->setPictureTarget(none);
    player->play();
    advance(200);
    EXPECT_EQ(shownCount(), before);
}

// A truncated file may fail to open or fail partway through, but either way it yields exactly one
// end or failure event and stops.
TEST_F(PlayerTest, TruncatedFileEndsStopped) {
    make();
    if (player->open(mediaFile("trunc.mp4"))) {
        player->play();
        for (int t = 0; t < 2500; t += 100) advance(100);
    }
    runEvents();
    EXPECT_EQ(player->state(), media::PlayerState::STOPPED);
    EXPECT_EQ(ends + static_cast<int>(failures.size()), 1);
}

// A blocking open reports false at once, while a non-blocking one returns true and reports later.
// Both must give one failure event and a log line, and a seek on the unopened player is refused.
TEST_F(PlayerTest, FilesThatCannotOpenAreLoggedWithAFailureEvent) {
    for (const bool blocking : {true, false}) {
        make();
        ends = 0;
        failures.clear();
        player->setOpenBlocking(blocking);
        testsupport::LogCapture log;
        const bool answer = player->open("/no/such/video.mp4");
        EXPECT_EQ(answer, !blocking);
        ASSERT_TRUE(player->waitForDueFrame(kWait));
        runEvents();
        ASSERT_EQ(failures.size(), 1u) << blocking;
        EXPECT_FALSE(player->isOpen());
        EXPECT_EQ(player->state(), media::PlayerState::STOPPED);
        EXPECT_TRUE(log.contains("Can´t open media file: /no/such/video.mp4: No such file or directory")) << blocking;
        EXPECT_FALSE(player->seek(1));
    }
}

// Binding to port 0 on loopback lets the system choose a free port, which getsockname then reads
// back.
TEST_F(PlayerTest, AVideoHoldingAStreamPlaylistIsRefusedAndReachesNoServer) {
    // A listening socket on a free port, named by the playlist.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const std::string port = std::to_string(ntohs(addr.sin_port));

    std::string text = testsupport::readFile(mediaFile("fake.mp4"));
    const std::size_t at = text.find("127.0.0.1:");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = text.find('/', at);
    text.replace(at + 10, end - at - 10, port);
    testsupport::TempDir dir("pdz-media");
    const std::string fake = dir.write("fake.mp4", text);

    for (const bool blocking : {true, false}) {
        make();
        failures.clear();
        player->setOpenBlocking(blocking);
        testsupport::LogCapture log;
        player->open(fake);
        ASSERT_TRUE(player->waitForDueFrame(kWait));
        runEvents();
        EXPECT_EQ(failures.size(), 1u);
        EXPECT_FALSE(player->isOpen());
        EXPECT_TRUE(log.contains("Can´t open media file: " + fake + ": ")) << log.text();
    }
    // A listening socket becomes readable when a connection is queued, so 0 ready sockets after
    // 300 ms means the player never connected.
    pollfd p{server, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 300), 0) << "the playlist's address was contacted";
    ::close(server);
}

}  // namespace
