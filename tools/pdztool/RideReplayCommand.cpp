// pdztool ride replay SCRIPT [--journal DIR] [--interval MS] [--out DIR]: runs a
// ride script (tools/pdztool/RideScript.h) and prints each rider's laps with
// their merged entries, durations and distances, then the trainer's calls; with
// --out it stores each ride there as "riderN.pdzt" with its exports.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "tools/pdztool/Command.h"
#include "tools/pdztool/RideFiles.h"
#include "tools/pdztool/RideScript.h"

namespace {

// With no count the mean is "-"; otherwise the sum divided by the count is rounded by
// core::roundHalfEven.
std::string meanText(std::int64_t sum, std::int64_t count) {
    return count > 0
               ? std::to_string(core::roundHalfEven(static_cast<double>(sum) / static_cast<double>(count)))
               : "-";
}

// A negative value means none and is printed as "-".
std::string valueText(std::int32_t v) { return v < 0 ? "-" : std::to_string(v); }

std::string metres(double d) { return core::floatToStrFixed(d, 15, 1, core::fileFormatSettings()); }

// Entries are printed in one of four shapes, checked in this order: target, pause marker, raw, and
// measured. Only the measured shape shows a time range, values and, when positive, a distance.
void printEntry(const TTrainingValue& v, std::ostream& out) {
    if (v.isTarget) {
        out << "    @" << v.milliseconds << " target watt " << v.watt;
        if (v.wattEnd >= 0) out << "-" << v.wattEnd;
        out << "\n";
        return;
    }
    if (v.reason == "PauseStart" || v.reason == "PauseEnd") {
        out << "    @" << v.milliseconds << " " << v.reason << "\n";
        return;
    }
    if (v.rawValue) {
        out << "    @" << v.milliseconds << " raw " << v.reason << "\n";
        return;
    }
    out << "    " << v.milliseconds << "-" << v.millisecondsEnd << " " << v.reason
        << (v.isPause ? " pause" : "") << " watt " << valueText(v.watt) << " rpm " << valueText(v.rpm)
        << " bpm " << valueText(v.bpm);
    if (v.distance > 0) out << " distance " << metres(v.distance);
    out << "\n";
}

void printRide(std::int32_t nr, const ridescript::RiderSetup& setup, const TTraining& ride,
               std::ostream& out) {
    // The ride lock is held while its totals and laps are read, and each lap's value list is
    // locked while it is walked.
    auto guard = ride.lock();
    out << "rider " << nr << " " << setup.sport << "\n";
    out << "  ride netto " << ride.durationNetto << " brutto " << ride.durationBrutto << " distance "
        << metres(ride.distance) << " watt " << meanText(ride.watt, ride.wattCount) << " rpm "
        << meanText(ride.rpm, ride.rpmCount) << " bpm " << meanText(ride.bpm, ride.bpmCount) << " laps "
        << (ride.lapList ? ride.lapList->count() : 0) << (ride.isCrashed ? " crashed" : "")
        << (ride.isStopped ? " stopped" : "") << "\n";
    // A ride without laps prints only its summary line.
    if (!ride.lapList) return;
    for (int i = 0; i < ride.lapList->count(); ++i) {
        const TLap& lap = *ride.lapList->items(i);
        out << "  lap " << i + 1 << " start " << lap.started << " netto " << lap.durationNetto << " brutto "
            << lap.durationBrutto << " distance " << metres(lap.distance) << " watt "
            << meanText(lap.watt, lap.wattCount) << " rpm " << meanText(lap.rpm, lap.rpmCount) << " bpm "
            << meanText(lap.bpm, lap.bpmCount) << "\n";
        if (!lap.trainingValueList) continue;
        auto listGuard = lap.trainingValueList->lock();
        // Null entries in a value list are skipped.
        for (const TTrainingValue* v : *lap.trainingValueList) {
            if (v) printEntry(*v, out);
        }
    }
}

// Parses the options, checks that the script file can be read, and runs it. It prints each rider's
// ride and the trainer calls, then with --out stores the rides. A script error returns kFailed;
// other exceptions are not caught here.
int runRideReplay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string script, outDir;
    ridescript::Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--journal" && hasValue) {
            // The folder is adjusted by TFileUtils::adjustDir and used further down as the
            // program's journal folder.
            options.journalFolder = TFileUtils::adjustDir(args[++i]);
        } else if (a == "--interval" && hasValue) {
            // The interval must parse as an integer above 0.
            if (!core::tryStrToInt(args[++i], options.combineIntervalMs) || options.combineIntervalMs <= 0) {
                err << "pdztool ride replay: --interval needs a number of milliseconds above 0\n";
                return pdztool::kUsage;
            }
        } else if (a == "--out" && hasValue) {
            outDir = args[++i];
        } else if (!a.empty() && a[0] != '-' && script.empty()) {
            script = a;
        } else {
            err << "pdztool ride replay: unexpected argument " << a << "\n";
            return pdztool::kUsage;
        }
    }
    if (script.empty()) {
        err << "pdztool ride replay: no script given\n";
        return pdztool::kUsage;
    }
    std::error_code kind;
    if (!std::filesystem::is_regular_file(script, kind)) {
        err << "pdztool ride replay: " << script << " is no file\n";
        return pdztool::kNotFound;
    }
    std::ifstream in(script);
    if (!in) {
        err << "pdztool ride replay: cannot read " << script << "\n";
        return pdztool::kNotFound;
    }
    // The program folders are set only when --journal was given, and before the script runs.
    if (!options.journalFolder.empty()) TFileUtils::setProgramFolders("", options.journalFolder);
    ridescript::Result result;
    try {
        result = ridescript::runRideScript(in, options);
    } catch (const ridescript::ScriptError& e) {
        err << "pdztool ride replay: " << e.what() << "\n";
        return pdztool::kFailed;
    }
    // Rides and riders share an index, and riders are numbered from 1.
    for (std::size_t i = 0; i < result.rides.size(); ++i)
        printRide(static_cast<std::int32_t>(i + 1), result.riders[i], *result.rides[i], out);
    out << "trainer calls\n";
    // Each call is printed as "@ms rN command".
    for (const ridescript::TrainerCall& c : result.trainerCalls)
        out << "  @" << c.ms << " r" << c.rider << " " << c.command << "\n";
    // Without --out nothing is stored.
    if (outDir.empty()) return pdztool::kOk;

    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        err << "pdztool ride replay: cannot create " << outDir << ": " << ec.message() << "\n";
        return pdztool::kFailed;
    }
    // The rides are stored as rider1.pdzt, rider2.pdzt and so on, each with its exports beside it;
    // errors while storing are not caught here.
    for (std::size_t i = 0; i < result.rides.size(); ++i) {
        const std::string name = "rider" + std::to_string(i + 1) + ".pdzt";
        pdztool::storeRideFiles(*result.rides[i], (std::filesystem::path(outDir) / name).string(), out);
    }
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand(
    {"ride replay", "ride replay SCRIPT [--journal DIR] [--interval MS] [--out DIR]", &runRideReplay});

}  // namespace
