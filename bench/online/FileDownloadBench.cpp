// A 300 MB download streamed to its ".tmp" file by the download engine's fetch (goal: resident
// memory growing by less than 32 MB). The answer comes from a plain loopback socket that sends
// the same small block again and again, so the server holds no copy of the body.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "online/Http.h"
#include "online/content/FileDownloads.h"

namespace {

constexpr std::int64_t kBody = 300LL * 1024 * 1024;

// Resident memory of this process in bytes.
std::int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Answers every connection with `kBody` bytes of 64 KB blocks.
class BlockServer {
public:
    BlockServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~BlockServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/big.mp4"; }

private:
    void serve() {
        const std::vector<char> block(64 * 1024, 'v');
        while (!stop_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char request[4096];
            (void)::recv(c, request, sizeof request, 0);
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBody) +
                                     "\r\nConnection: close\r\n\r\n";
            bool ok = ::send(c, head.data(), head.size(), MSG_NOSIGNAL) > 0;
            for (std::int64_t sent = 0; ok && sent < kBody; sent += static_cast<std::int64_t>(block.size()))
                ok = ::send(c, block.data(), block.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(block.size());
            ::close(c);
        }
    }
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_StreamLargeBodyToFile(benchmark::State& state) {
    BlockServer server;
    const std::string file = (std::filesystem::temp_directory_path() / "pdz-bench-big.mp4.tmp").string();
    online::HttpOptions options;
    options.maxBodyBytes = 16 * 1024 * 1024;  // a body kept in memory could not be this large
    const online::Http client(options);
    double growthMb = 0;
    for (auto _ : state) {
        const std::int64_t before = residentBytes();
        const auto failure = online::content::fetchToFile(client, {}, server.url(), file, {});
        const std::int64_t after = residentBytes();
        if (failure) {
            state.SkipWithError(failure->c_str());
            break;
        }
        if (std::filesystem::file_size(file) != static_cast<std::uintmax_t>(kBody)) {
            state.SkipWithError("file incomplete");
            break;
        }
        growthMb = std::max(growthMb, static_cast<double>(after - before) / (1024.0 * 1024.0));
    }
    std::filesystem::remove(file);
    state.counters["rss_growth_MB"] = growthMb;
    state.counters["goal_MB"] = 32;
    state.SetBytesProcessed(state.iterations() * kBody);
}
BENCHMARK(BM_StreamLargeBodyToFile)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
