// The Time Protocol client against a server on 127.0.0.1: the 32-bit count read in network
// order, the 2036 wrap, the offset rule, silent and closed servers.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "online/time/TimeProtocol.h"

namespace {

constexpr double kMs = 1.0 / 86400000.0;

TEST(TimeProtocol, ValuesCountFrom1900AndWrapIn2036) {
    struct Case {
        std::uint32_t value;
        std::int64_t unix;
    } cases[] = {
        {2208988800u, 0},                       // 1970-01-01
        {3976214400u, 1767225600},              // 2026-01-01
        {4294967295u, 2085978495},              // the last second before the wrap
        {0u, 2085978496},                       // 2036-02-07 06:28:16 UTC
        {31622400u, 2117600896},                // 2037-02-07: a year after the wrap
        {2147483647u, 4233462143},              // the last value of the wrapped era
        {2147483648u, -61505152},               // 1968: the first value of the era before
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timeproto::toUnixSeconds(c.value), c.unix) << c.value;
        EXPECT_EQ(timeproto::fromUnixSeconds(c.unix), c.value) << c.unix;
    }
}

TEST(TimeProtocol, OffsetIsZeroInsideTheAskingTimeElseTheDistanceToItsEnd) {
    const TDateTime t0 = 46000.5, t1 = t0 + 120 * kMs;
    EXPECT_EQ(timeproto::offsetMs(t0, t1, t0), 0);
    EXPECT_EQ(timeproto::offsetMs(t0, t1, t0 + 60 * kMs), 0);
    EXPECT_EQ(timeproto::offsetMs(t0, t1, t1), 0);
    EXPECT_EQ(timeproto::offsetMs(t0, t1, t0 - 1500 * kMs), -1620);
    EXPECT_EQ(timeproto::offsetMs(t0, t1, t1 + 2500 * kMs), 2500);
}

TEST(TimeProtocol, ServerSettingTexts) {
    std::string host;
    int port = 0;
    EXPECT_TRUE(timeproto::parseServer("time.example.org", host, port));
    EXPECT_EQ(host, "time.example.org");
    EXPECT_EQ(port, 37);
    EXPECT_TRUE(timeproto::parseServer("127.0.0.1:3737", host, port));
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, 3737);
    for (const char* bad : {"", ":37", "host:", "host:0", "host:70000", "host:3x"})
        EXPECT_FALSE(timeproto::parseServer(bad, host, port)) << bad;
}

TEST(TimeProtocol, AsksALoopbackServer) {
    // 2037-02-07 as the server's answer: read as after the wrap, not as 1901.
    const std::int64_t unix2037 = 2117600896;
    timeproto::TimeServer server([&] { return timeproto::fromUnixSeconds(unix2037); });
    ASSERT_GT(server.port(), 0);
    const TDateTime got = timeproto::askTime("127.0.0.1", server.port(), 2500);
    ASSERT_GT(got, 0);
    EXPECT_NEAR(core::localDateTimeToUnix(got), static_cast<double>(unix2037), 2.0);
    EXPECT_EQ(server.served(), 1);

    // Now, as the local clock reads it: the offset stays within a second.
    timeproto::TimeServer now([] {
        return timeproto::fromUnixSeconds(static_cast<std::int64_t>(core::localDateTimeToUnix(core::systemNow())));
    });
    const TDateTime t0 = core::systemNow();
    const TDateTime s = timeproto::askTime("127.0.0.1", now.port(), 2500);
    const TDateTime t1 = core::systemNow();
    EXPECT_LE(std::abs(timeproto::offsetMs(t0, t1, s)), 1000);
}

TEST(TimeProtocol, SilentOrClosedServersGiveNoTime) {
    // Accepts but never answers.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const int port = ntohs(a.sin_port);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(timeproto::askTime("127.0.0.1", port, 300), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(290));
    ::close(fd);
    // Nobody listens any more.
    EXPECT_EQ(timeproto::askTime("127.0.0.1", port, 300), 0);
}

}  // namespace
