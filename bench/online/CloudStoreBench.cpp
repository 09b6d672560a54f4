// Cloud store requests: one query and one update on SQLite and on a local PostgreSQL test
// server (goals: median under 2 ms and 10 ms), and the UI-thread part of an answer of the
// data-store component (goal: under 0.5 ms). Run with --benchmark_repetitions=9 for medians.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "online/cloud/CloudDataStore.h"
#include "online/cloud/CloudStore.h"
#include "online/cloud/PgTestServer.h"

namespace {

namespace oc = online::cloud;

// Returns an empty string when the folder cannot be made. Mode 0711 lets other users enter the
// folder without listing it.
std::string tempDir(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return {};
    ::chmod(pattern.c_str(), 0711);
    return pattern;
}

// 300 rows over 30 session codes, so each code such as "q7" matches 10 rows; the status cycles
// through 0 to 4.
void fill(oc::ICloudStore& s) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({"sessionCode=q" + std::to_string(i % 30), "userName=rider" + std::to_string(i),
                        "userStatus=" + std::to_string(i % 5), "userInfo=250|1|90|2|140|3|31.5|4|0"});
    std::vector<oc::CloudRow> out;
    s.insertAll("cloudGroupSession", rows, out);
}

void requests(benchmark::State& state, oc::ICloudStore& s) {
    std::vector<oc::CloudRow> rows;
    // A query with no filter and no order fills rows with every stored row before the timing
    // starts.
    s.query("cloudGroupSession", {}, {}, rows);
    const std::string id = std::to_string(rows.at(7).id);
    int k = 0;
    for (auto _ : state) {
        // Argument 0 times a filtered query ordered by ID, which returns the 10 rows of "q7";
        // argument 1 times an update.
        if (state.range(0) == 0) {
            s.query("cloudGroupSession", {{"sessionCode", "q7"}}, {{"ID"}}, rows);
            benchmark::DoNotOptimize(rows.size());
        } else {
            // The update always targets the first row of the initial read, and the status cycles
            // 1, 2, 3, 4, 0 so each call writes a value that differs from the last.
            s.update("cloudGroupSession", {rows.at(0).id}, {"userStatus=" + std::to_string(++k % 5)});
        }
    }
}

// Connects a store of that configuration, fills it and times the requests.
void connectFillAndRequest(benchmark::State& state, const oc::CloudStoreConfig& c) {
    auto s = oc::makeCloudStore(c);
    std::string error;
    // A failed connect skips the benchmark with the store's error text and leaves the store
    // unfilled.
    if (s->connect(error) != oc::ConnectResult::connected) {
        state.SkipWithError(error.c_str());
        return;
    }
    fill(*s);
    requests(state, *s);
}

void BM_SqliteRequest(benchmark::State& state) {
    const std::string dir = tempDir("pedalzon-bench-cloud");
    oc::CloudStoreConfig c;
    // Each run gets its own SQLite file in a fresh folder, removed after the requests.
    c.sqliteFile = dir + "/PedalzonCloud.db";
    c.user = "alice";
    connectFillAndRequest(state, c);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SqliteRequest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PostgresRequest(benchmark::State& state) {
    if (!oc::PgTestServer::available()) {
        state.SkipWithError("PostgreSQL server not installed: run scripts/install-deps");
        return;
    }
    const std::string dir = tempDir("pedalzon-bench-pg");
    oc::PgTestServer server;
    if (!server.start(dir + "/server")) {
        state.SkipWithError(server.error().c_str());
        return;
    }
    oc::CloudStoreConfig c;
    // The connection settings come from the test server's URI for this user, and the password is
    // set on its own.
    oc::parseStoreUri(server.uri("alice"), c);
    c.password = oc::PgTestServer::passwordOf("alice");
    connectFillAndRequest(state, c);
    // The server is stopped through its folder and then detached before the folder is removed.
    oc::PgTestServer::stop(server.dir());
    server.detach();
    std::filesystem::remove_all(dir);
}
// A fixed 200 iterations for each argument.
BENCHMARK(BM_PostgresRequest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200);

// The part of a query answer that runs on the UI thread: state put back, rows handed over,
// handler called.
void BM_AnswerOnUiThread(benchmark::State& state) {
    const std::string dir = tempDir("pedalzon-bench-cloudds");
    std::mutex m;
    std::deque<oc::TCloudDataStore::Task> posted;
    const auto ui = std::this_thread::get_id();
    // Posted tasks are queued under the mutex rather than run, and the thread check compares
    // against the benchmark's own thread, which acts as the UI thread.
    oc::TCloudDataStore store(
        "csSessionTable",
        [&](oc::TCloudDataStore::Task t) {
            std::lock_guard lock(m);
            posted.push_back(std::move(t));
        },
        [ui] { return std::this_thread::get_id() == ui; });
    // Each store made by the factory connects to a SQLite file in the temporary folder and is
    // filled with the 300 rows; the connect result is not checked.
    store.storeFactory = [dir] {
        oc::CloudStoreConfig c;
        c.sqliteFile = dir + "/PedalzonCloud.db";
        c.user = "alice";
        auto s = oc::makeCloudStore(c);
        std::string e;
        s->connect(e);
        fill(*s);
        return s;
    };
    int current = 0;
    // State is captured and restored through the local int, so the timed part includes putting it
    // back.
    store.captureState = [&] { return current; };
    store.restoreState = [&](int s) { current = s; };
    std::size_t seen = 0;
    // The handler adds up the entities it sees, which keeps the answer's work from being skipped.
    store.OnQuery = [&](oc::TCloudDataStore& sender, const oc::CloudResult&) { seen += sender.Entities.size(); };
    store.Table = "cloudGroupSession";
    for (auto _ : state) {
        // While the timer is paused, the query is sent, the worker is waited for, and the posted
        // tasks are moved out under the lock.
        state.PauseTiming();
        store.Query({{"sessionCode", "q7"}}, {});
        store.waitIdle();
        std::deque<oc::TCloudDataStore::Task> now;
        {
            std::lock_guard lock(m);
            now.swap(posted);
        }
        state.ResumeTiming();
        // Only running the tasks posted for the UI thread is timed.
        for (auto& t : now) t();
    }
    benchmark::DoNotOptimize(seen);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AnswerOnUiThread)->Unit(benchmark::kMicrosecond);

}  // namespace
