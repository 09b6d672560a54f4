/*
 * A one-shot Time Protocol client and a loopback server for tests. askTime resolves and connects
 * without blocking, reads the four big-endian bytes within what is left of one overall time-out
 * counted from its start, and turns the value into local time with half the round trip added.
 * toUnixSeconds and fromUnixSeconds map across the 32-bit wrap. TimeServer owns a listening socket
 * and a wake pipe, serves connections from its own thread, and is stopped by its destructor
 * writing to the pipe.
 */
#include "online/time/TimeProtocol.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/FormatSettings.h"

namespace timeproto {

namespace {

constexpr std::int64_t kSince1900 = 2208988800LL;  // seconds from 1900 to 1970
// 2^32, the span of one 32-bit protocol count.
constexpr std::int64_t kWrap = 4294967296LL;

// Connects with a time-out; -1 on failure.
int connectTo(const std::string& host, int port, int timeoutMs) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res) return -1;
    int fd = -1;
    for (addrinfo* a = res; a && fd < 0; a = a->ai_next) {
        // Non-blocking so that connect can be bounded by poll; the socket stays non-blocking,
        // which is why askTime polls before each recv.
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                ::close(fd);
                fd = -1;
                continue;
            }
            pollfd p{fd, POLLOUT, 0};
            int err = 0;
            socklen_t len = sizeof err;
            // Writable within the time-out with SO_ERROR zero means connected; otherwise the next
            // resolved address is tried.
            if (::poll(&p, 1, timeoutMs) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
                ::close(fd);
                fd = -1;
            }
        }
    }
    freeaddrinfo(res);
    return fd;
}

}  // namespace

std::int64_t toUnixSeconds(std::uint32_t value) {
    const std::int64_t v = value;
    // Example: value 0 reads as 2^32, giving 4294967296 - 2208988800 = 2085978496; value 2^31
    // stays as it is, giving -61505152, just before 1970.
    return (v < 0x80000000LL ? v + kWrap : v) - kSince1900;
}

std::uint32_t fromUnixSeconds(std::int64_t unixSeconds) {
    // Inverse of toUnixSeconds: Unix 2085978496 plus 2208988800 is 2^32, which wraps to 0.
    return static_cast<std::uint32_t>((unixSeconds + kSince1900) % kWrap);
}

bool parseServer(const std::string& text, std::string& host, int& port) {
    host = text;
    port = kDefaultPort;
    const auto colon = text.rfind(':');
    // Only a text with exactly one colon is split; with two or more the whole text is the host and
    // the port stays the default.
    if (colon != std::string::npos && text.find(':') == colon) {
        host = text.substr(0, colon);
        const std::string p = text.substr(colon + 1);
        // The five-digit limit keeps stoi in range; "h:" and "h:70000" both return false, with
        // host already set to "h".
        if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
        port = std::stoi(p);
        if (port < 1 || port > 65535) return false;
    }
    return !host.empty();
}

TDateTime askTime(const std::string& host, int port, int timeoutMs) {
    const std::int64_t begin = core::Clock::tickMs();
    const int fd = connectTo(host, port, timeoutMs);
    if (fd < 0) return 0;
    unsigned char buf[4];
    std::size_t got = 0;
    while (got < 4) {
        const std::int64_t left = timeoutMs - (core::Clock::tickMs() - begin);
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) != 1) break;
        const ssize_t n = ::recv(fd, buf + got, 4 - got, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got < 4) return 0;
    const std::uint32_t value = (std::uint32_t{buf[0]} << 24) | (std::uint32_t{buf[1]} << 16) |
                                (std::uint32_t{buf[2]} << 8) | std::uint32_t{buf[3]};
    // Elapsed ms over 2000 gives half the round trip in seconds: 300 ms elapsed adds 0.15 s.
    const double halfTrip = static_cast<double>(core::Clock::tickMs() - begin) / 2000.0;
    return core::unixToLocalDateTime(static_cast<double>(toUnixSeconds(value)) + halfTrip);
}

std::int64_t offsetMs(TDateTime t0, TDateTime t1, TDateTime s) {
    if (s >= t0 && s <= t1) return 0;
    // Days times ms per day: a server time 0.5 s after t1 gives 500, and one before t0 gives a
    // negative value measured from t1.
    const double ms = std::round((s - t1) * core::kMSecsPerDay);
    return static_cast<std::int64_t>(ms);
}

TimeServer::TimeServer(std::function<std::uint32_t()> value, int port) : value_(std::move(value)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // With port 0 the kernel picks the port, which getsockname reads back; on any failure port_
    // stays 0 and no thread starts.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

TimeServer::~TimeServer() {
    if (thread_.joinable()) {
        const char c = 0;
        // One byte on the wake pipe ends run's poll so that join returns.
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
        thread_.join();
    }
    for (int f : {fd_, wake_[0], wake_[1]})
        if (f >= 0) ::close(f);
}

void TimeServer::run() {
    for (;;) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        // value_ runs on the server thread; served_ counts the connection before the send, whose
        // result is ignored, and MSG_NOSIGNAL keeps a client that already closed from raising
        // SIGPIPE.
        const std::uint32_t v = value_ ? value_() : 0;
        ++served_;
        const unsigned char out[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                      static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
        [[maybe_unused]] const ssize_t n = ::send(c, out, 4, MSG_NOSIGNAL);
        ::close(c);
    }
}

}  // namespace timeproto
