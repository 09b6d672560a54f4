// The group-session worker: one cycle of a session of 10 participants on a local PostgreSQL
// test server (this computer's row update, the session's query, the grid rebuild; goal: under
// 100 ms), and the rebuild of a 10-row grid alone (goal: under 1 ms).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/StringUtilsDate.h"
#include "online/GroupSessionRebuild.h"
#include "online/cloud/CloudStore.h"
#include "online/cloud/PgTestServer.h"

namespace {

namespace oc = online::cloud;

std::string tempDir(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return {};
    ::chmod(pattern.c_str(), 0711);
    return pattern;
}

// The row fields of participant k as key=value strings: participant 0 is the host, and the
// distance grows by 100,000 per participant.
std::vector<std::string> participant(int k, TDateTime now) {
    return {"sessionCode=qbench", std::string("isHost=") + (k == 0 ? "true" : "false"), "computerName=pc" + std::to_string(k),
            "userName=rider" + std::to_string(k), "userInfo=250|4278255360|90|4294967295|140|9474192|31.5|4294967295|0",
            "userStatus=3", "sessionStatus=3", "currentDuration=120000",
            "currentTimeStampZulu=" + TStringUtils::getZuluTime(now, true), "distance=" + std::to_string(k * 100000),
            "distanceTime=-1"};
}

// Rebuild settings for the session "qbench" as seen by the rider whose row ID is given.
groupsession::RebuildInput input(TDateTime now, std::int64_t ownId) {
    groupsession::RebuildInput in;
    in.now = now;
    in.sessionCode = "qbench";
    in.rider1Id = ownId;
    in.pauseEnabled = true;
    in.exerciseTimerEnabled = true;
    in.exerciseDurationGonePlanned = 120;
    in.formatSettings = core::fileFormatSettings();
    return in;
}

void BM_GroupGridRebuild10(benchmark::State& state) {
    // A fixed time, shared by the rows and the rebuild input, so every iteration rebuilds the same
    // grid.
    const TDateTime now = 46000.5;
    std::vector<oc::CloudRow> rows;
    for (int k = 0; k < 10; ++k) {
        oc::CloudRow r;
        r.id = k + 1;
        for (const std::string& l : participant(k, now)) {
            const auto eq = l.find('=');
            // Each field is split at its first '=' into a name and a value, as a stored row would
            // carry them.
            r.values.emplace_back(l.substr(0, eq), l.substr(eq + 1));
        }
        rows.push_back(std::move(r));
    }
    // IDs are k + 1, so the own row with ID 5 is participant 4's.
    const groupsession::RebuildInput in = input(now, 5);
    for (auto _ : state) {
        auto out = groupsession::rebuild(rows, in);
        benchmark::DoNotOptimize(out.rows.size());
    }
}
BENCHMARK(BM_GroupGridRebuild10)->Unit(benchmark::kMicrosecond);

void BM_GroupCyclePostgres10(benchmark::State& state) {
    if (!oc::PgTestServer::available()) {
        state.SkipWithError("PostgreSQL server not installed: run scripts/install-deps");
        return;
    }
    const std::string dir = tempDir("pedalzon-bench-group");
    oc::PgTestServer server;
    if (!server.start(dir + "/server")) {
        state.SkipWithError(server.error().c_str());
        return;
    }
    oc::CloudStoreConfig c;
    oc::parseStoreUri(server.uri("bob"), c);
    c.password = oc::PgTestServer::passwordOf("bob");
    // The store is made from the test server's URI for this user, and a failed connect skips the
    // run but still stops the server below.
    auto s = oc::makeCloudStore(c);
    std::string error;
    if (s->connect(error) != oc::ConnectResult::connected) {
        state.SkipWithError(error.c_str());
    } else {
        const TDateTime now = 46000.5;
        std::vector<std::vector<std::string>> lines;
        for (int k = 0; k < 10; ++k) lines.push_back(participant(k, now));
        std::vector<oc::CloudRow> inserted;
        s->insertAll("cloudGroupSession", lines, inserted);
        // The sixth inserted row is treated as this computer's row, and its ID is used for the
        // update and the rebuild.
        const std::int64_t own = inserted.at(5).id;
        int k = 0;
        for (auto _ : state) {
            // The first userInfo value cycles from 250 to 259, so each cycle writes a changed row.
            s->update("cloudGroupSession", {own},
                      {"userInfo=25" + std::to_string(++k % 10) + "|1|90|1|140|1|31.5|1|0", "userStatus=3",
                       "currentTimeStampZulu=" + TStringUtils::getZuluTime(now, true)});
            std::vector<oc::CloudRow> rows;
            // The whole session is read back ordered by ID, and the grid is rebuilt from it the
            // way one worker cycle does.
            s->query("cloudGroupSession", {{"sessionCode", "qbench"}}, {{"ID"}}, rows);
            auto out = groupsession::rebuild(rows, input(now, own));
            benchmark::DoNotOptimize(out.rows.size());
        }
    }
    // The server is stopped and detached on both the connected and the failed path, before its
    // folder is removed.
    oc::PgTestServer::stop(server.dir());
    server.detach();
    std::filesystem::remove_all(dir);
}
// A fixed 100 cycles per run.
BENCHMARK(BM_GroupCyclePostgres10)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
