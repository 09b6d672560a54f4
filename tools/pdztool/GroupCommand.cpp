// pdztool group show CODE --store URI [--now ISO] [--offset MS]: the rows of a group session
//   and the group grid this computer's worker builds from them (as a participant without rows
//   of its own), at the given UTC time ("2026-12-17T01:02:03Z"; else now) and clock offset.
// pdztool timeserve [--port N] [--value SECONDS]: a Time Protocol server on 127.0.0.1 (port 37
//   by default) answering the Unix time SECONDS, else the clock's. Prints "address HOST:PORT"
//   and "ready", then "TIME SECONDS" per answer, until it is stopped (SIGINT or SIGTERM).

#include <signal.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "online/GroupSessionRebuild.h"
#include "online/cloud/CloudStore.h"
#include "online/time/TimeProtocol.h"
#include "tools/pdztool/Command.h"

namespace {

namespace oc = online::cloud;

// Writes the colour as "#" and eight uppercase hex digits, zero-padded, so 0xFF00FF00 gives
// "#FF00FF00"; the 12-byte buffer holds those nine characters and the terminator.
std::string hex(std::uint32_t c) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "#%08X", c);
    return buf;
}

// Parses the arguments, connects to the store, reads every row of the session ordered by ID,
// prints each row's chosen columns, then rebuilds the group grid from those rows and prints one
// "grid" line per grid row. Returns kUsage, kFailed or kNotFound before any grid output when a
// step fails.
int runGroupShow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const char* usage = "usage: group show CODE --store URI [--now ISO] [--offset MS]\n";
    std::string code, uri, nowText;
    std::int64_t offset = 0;
    for (std::size_t k = 0; k < args.size(); ++k) {
        // An option in the last position has no value, so it falls through to the code test; it
        // starts with "--" and ends as a usage error.
        const bool hasValue = k + 1 < args.size();
        if (args[k] == "--store" && hasValue) uri = args[++k];
        else if (args[k] == "--now" && hasValue) nowText = args[++k];
        else if (args[k] == "--offset" && hasValue) {
            try {
                // std::stoll throws on text without a leading number, but it ignores trailing
                // characters, so "250ms" gives 250.
                offset = std::stoll(args[++k]);
            } catch (const std::exception&) {
                err << usage;
                return pdztool::kUsage;
            }
        } else if (code.empty() && args[k].rfind("--", 0) != 0) code = args[k];
        else {
            err << usage;
            return pdztool::kUsage;
        }
    }
    oc::CloudStoreConfig config;
    // The code is required and the URI must parse into the config.
    if (code.empty() || !oc::parseStoreUri(uri, config)) {
        err << usage;
        return pdztool::kUsage;
    }
    // A sqlite store given without a user gets the system user's name.
    if (config.kind == "sqlite" && config.user.empty()) config.user = oc::systemUserName();
    TDateTime now = core::Clock::now();
    if (!nowText.empty()) {
        TDateTime utc = 0;
        if (!groupsession::parseZulu(nowText, utc)) {
            err << "not a UTC time: " << nowText << "\n";
            return pdztool::kUsage;
        }
        // Turns the UTC instant into local wall time by taking away the shift that localToUtc
        // applies. In a zone one hour ahead, 01:02:03Z maps through localToUtc to 00:02:03, the
        // difference is minus one hour, and now becomes 02:02:03.
        now = utc - (groupsession::localToUtc(utc) - utc);
    }
    auto store = oc::makeCloudStore(config);
    std::string error;
    // A null store and a failed connect both end here; for a null store the printed error text
    // stays empty.
    if (!store || store->connect(error) != oc::ConnectResult::connected) {
        err << "connect failed: " << error << "\n";
        return pdztool::kFailed;
    }
    std::vector<oc::CloudRow> rows;
    const oc::CloudResult r =
        store->query("cloudGroupSession", {{"sessionCode", code}}, {{"ID", oc::CloudOrder::soAscending}}, rows);
    if (!r.success) {
        err << r.resultString << "\n";
        return pdztool::kFailed;
    }
    if (rows.empty()) {
        err << "no rows of " << code << "\n";
        return pdztool::kNotFound;
    }
    for (const oc::CloudRow& row : rows) {
        out << "row " << row.id;
        // Each column is printed tab-separated as name=value after the row's ID.
        for (const char* col : {"isHost", "computerName", "userName", "userStatus", "sessionStatus", "currentDuration",
                                "currentTimeStampZulu"})
            out << "\t" << col << "=" << row.value(col);
        out << "\n";
    }
    groupsession::RebuildInput in;
    in.now = now;
    // The --offset milliseconds, 0 when not given, become the clock difference used by the
    // rebuild.
    in.syncTimeDiff = offset;
    in.sessionCode = code;
    in.formatSettings = core::fileFormatSettings();
    const groupsession::RebuildResult grid = groupsession::rebuild(rows, in);
    for (const TGroupGridRow& row : grid.rows) {
        out << "grid";
        for (const TRiderGridCell& cell : row.cells) out << "\t" << cell.textX << " " << hex(cell.color);
        out << "\n";
    }
    return pdztool::kOk;
}

// Parses the options, blocks the stop signals, starts the Time Protocol server with a callback
// that picks the answer, prints its address, then waits for SIGINT or SIGTERM.
int runTimeServe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const char* usage = "usage: timeserve [--port N] [--value SECONDS]\n";
    int port = timeproto::kDefaultPort;
    // A negative value means each answer takes the system clock instead of a fixed time.
    std::int64_t value = -1;
    for (std::size_t k = 0; k < args.size(); ++k) {
        try {
            // Bad numbers make stoi or stoll throw, and any other word is thrown as
            // invalid_argument, so every parsing error reaches the one usage catch.
            if (args[k] == "--port" && k + 1 < args.size()) port = std::stoi(args[++k]);
            else if (args[k] == "--value" && k + 1 < args.size()) value = std::stoll(args[++k]);
            else throw std::invalid_argument(args[k]);
        } catch (const std::exception&) {
            err << usage;
            return pdztool::kUsage;
        }
    }
    // Port 0 passes this check; only values outside 0..65535 are rejected.
    if (port < 0 || port > 65535) {
        err << usage;
        return pdztool::kUsage;
    }
    // SIGINT and SIGTERM are blocked before the server is made, so threads created afterwards
    // inherit the mask and the signals stay pending for sigwait instead of ending the process.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    // One mutex orders the "TIME" lines written by the answer callback and the address lines
    // written here, so lines from the two sides never interleave.
    std::mutex outMutex;
    timeproto::TimeServer server(
        [&] {
            // With --value every answer is that fixed Unix time; otherwise the local system time
            // is converted to Unix seconds per request.
            const std::int64_t now =
                value >= 0 ? value : static_cast<std::int64_t>(core::localDateTimeToUnix(core::systemNow()));
            std::lock_guard lock(outMutex);
            out << "TIME " << now << "\n" << std::flush;
            return timeproto::fromUnixSeconds(now);
        },
        port);
    // A port of zero or less from the server means it could not listen.
    if (server.port() <= 0) {
        err << "timeserve: cannot listen on 127.0.0.1:" << port << "\n";
        return pdztool::kFailed;
    }
    {
        // Locked because the callback may already be answering a request.
        std::lock_guard lock(outMutex);
        out << "address 127.0.0.1:" << server.port() << "\nready\n" << std::flush;
    }
    int signal = 0;
    // Blocks until one of the two blocked signals arrives; its number is not used, and either
    // signal ends the command with kOk.
    sigwait(&stop, &signal);
    return pdztool::kOk;
}

// Both commands register during static initialisation; because of &&, timeserve registers only
// when registering "group show" returns true.
const bool registered =
    pdztool::registerCommand({"group show", "group show CODE --store URI [--now ISO] [--offset MS]", &runGroupShow}) &&
    pdztool::registerCommand({"timeserve", "timeserve [--port N] [--value SECONDS]", &runTimeServe});

}  // namespace
