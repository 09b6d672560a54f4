#pragma once
// The Time Protocol (a 32-bit count of seconds since 1900 in network order over TCP): a
// client that asks a time server once, and a small server on 127.0.0.1 for tests and tools.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "core/Clock.h"

namespace timeproto {

inline constexpr int kDefaultPort = 37;
inline constexpr int kReadTimeoutMs = 2500;

// Unix seconds of a protocol value; values below 2^31 count from 2036-02-07 (the 32-bit
// count wrapped there).
std::int64_t toUnixSeconds(std::uint32_t value);
// The protocol value of Unix seconds (from 1968 to 2104).
std::uint32_t fromUnixSeconds(std::int64_t unixSeconds);

// Splits "host[:port]"; false for an empty host or a bad port.
bool parseServer(const std::string& text, std::string& host, int& port);

// Asks the server once: the server's time as local date-time, half the round trip added;
// 0 when there is no answer within the time-out.
TDateTime askTime(const std::string& host, int port, int timeoutMs = kReadTimeoutMs);

// The clock offset in ms of a server time `s` read between t0 and t1 (all local): 0 inside,
// negative when before t1, positive when after.
std::int64_t offsetMs(TDateTime t0, TDateTime t1, TDateTime s);

// A time server on 127.0.0.1: each connection gets the value of `value()` and is closed.
// Port 0 picks a free port.
class TimeServer {
public:
    explicit TimeServer(std::function<std::uint32_t()> value, int port = 0);
    ~TimeServer();
    TimeServer(const TimeServer&) = delete;
    TimeServer& operator=(const TimeServer&) = delete;
    // 0 when the port could not be opened.
    int port() const { return port_; }
    // Connections served.
    int served() const { return served_; }

private:
    void run();
    std::function<std::uint32_t()> value_;
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> served_{0};
    std::thread thread_;
};

}  // namespace timeproto
