// pdztool ride stats SCRIPT|RIDE.pdzt [--interval MS]: runs a ride script
// (tools/pdztool/RideScript.h), or reads a ride file, and prints each ride's
// statistics: normalized power, training stress, energy, best powers, zones,
// extremes, axis scalings, value texts and the figures of each lap.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/IntegerUtils.h"
#include "core/Numbers.h"
#include "ride/OutputNames.h"
#include "ride/Training.h"
#include "tools/pdztool/Command.h"
#include "tools/pdztool/RideFiles.h"
#include "tools/pdztool/RideScript.h"

namespace {

std::string oneDecimal(double v) { return core::floatToStrFixed(v, 15, 1, core::fileFormatSettings()); }

// Rounds half to even; e.g. sum 5 over 2 gives 2, sum 7 over 2 gives 4. No samples gives 0.
std::int32_t meanOf(std::int64_t sum, std::int64_t count) {
    return count > 0 ? static_cast<std::int32_t>(
                           core::roundHalfEven(static_cast<double>(sum) / static_cast<double>(count)))
                     : 0;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A missing scale prints "none"; otherwise the values, separated by spaces.
std::string scaleText(const std::unique_ptr<TIntegerList>& list) {
    if (!list) return "none";
    std::string text;
    for (int i = 0; i < list->count(); ++i) text += (i ? " " : "") + std::to_string(list->getValue(i));
    return text;
}

void printZones(const char* name, const TLevelCounterList* list, std::ostream& out) {
    out << "  zones " << name;
    if (!list) {
        out << " none\n";
        return;
    }
    // Null entries in the list are skipped, so only counters that exist are printed.
    for (const TLevelCounter* c : *list) {
        if (c) out << " " << c->shortName << "=" << c->actualSeconds << "s";
    }
    out << "\n";
}

void printRide(std::int32_t nr, const std::string& sport, TTraining& ride, std::ostream& out) {
    // The guard is held for all of the printing, including the zone defaults filled in below.
    auto guard = ride.lock();
    // A ride without a workout has no zone lists: the rider's standard zones.
    if (!ride.targetWattLevelCounterList) {
        ride.targetWattLevelCounterList = std::make_unique<TLevelCounterList>();
        ride.targetWattLevelCounterList->fillWithWattDefaults(nullptr, ride.isRun);
    }
    if (!ride.targetBPMLevelCounterList) {
        ride.targetBPMLevelCounterList = std::make_unique<TLevelCounterList>();
        ride.targetBPMLevelCounterList->fillWithBPMDefaults(nullptr);
    }
    // Runs after the default lists are made, so both zone lines have lists to count into.
    ride.fillActualSeconds();

    const double np = ride.calcNP();
    out << "rider " << nr << " " << sport << "\n";
    // Normalized power is cut to a whole number for printing, and the same unrounded value feeds
    // the stress score.
    out << "  np " << static_cast<std::int64_t>(np) << " tss " << ride.calcTSS(np) << " kcal "
        << ride.getKCAL() << "\n";
    struct Best {
        const char* name;
        std::int32_t (TTraining::*getter)();
    };
    // Pointers to the getters let a single loop print every duration in a fixed order.
    const Best bests[] = {{"5s", &TTraining::get5SecondMax},   {"10s", &TTraining::get10SecondMax},
                          {"20s", &TTraining::get20SecondMax}, {"30s", &TTraining::get30SecondMax},
                          {"1min", &TTraining::get1MinMax},    {"2min", &TTraining::get2MinMax},
                          {"3min", &TTraining::get3MinMax},    {"4min", &TTraining::get4MinMax},
                          {"5min", &TTraining::get5MinMax},    {"8min", &TTraining::get8MinMax},
                          {"10min", &TTraining::get10MinMax},  {"20min", &TTraining::get20MinMax},
                          {"60min", &TTraining::get60MinMax},  {"90min", &TTraining::get90MinMax}};
    out << "  best";
    for (const Best& b : bests) out << " " << b.name << " " << (ride.*b.getter)();
    out << "\n";
    printZones("watt", ride.targetWattLevelCounterList.get(), out);
    printZones("bpm", ride.targetBPMLevelCounterList.get(), out);
    out << "  extremes watt " << ride.getMinWatt(false) << ".." << ride.getMaxWatt(false) << " target "
        << ride.getMinWatt(true) << ".." << ride.getMaxWatt(true) << " bpm " << ride.getMaxBPM(false)
        << " target " << ride.getMaxBPM(true) << " rpm " << ride.getMaxRPM(false) << " target "
        << ride.getMaxRPM(true) << " core " << ride.getMinCore() << ".." << ride.getMaxCore() << " hsi "
        << ride.getMinCoreHSI() << ".." << ride.getMaxCoreHSI() << " smo2 " << ride.getMinSmo2() << ".."
        << ride.getMaxSmo2() << " climb " << ride.getMinClimb() << ".." << ride.getMaxClimb() << " speed "
        << oneDecimal(ride.getMaxSpeed()) << "\n";
    out << "  scale bpm " << scaleText(ride.getMinMaxBPM()) << " | watt " << scaleText(ride.getMinMaxWatt())
        << " | rpm " << scaleText(ride.getMinMaxRPM()) << " | balance " << scaleText(ride.getMinMaxBalance())
        << " | core " << scaleText(ride.getMinMaxCore()) << " | hsi " << scaleText(ride.getMinMaxCoreHSI())
        << " | smo2 " << scaleText(ride.getMinMaxSmo2()) << " | climb " << scaleText(ride.getMinMaxClimb())
        << "\n";
    const TFormatSettings fs = core::fileFormatSettings();
    // Means of the ride's running sums feed the display texts; the same watt and bpm means are
    // used for the csv texts.
    const std::int32_t watt = meanOf(ride.watt, ride.wattCount);
    const std::int32_t bpm = meanOf(ride.bpm, ride.bpmCount);
    out << "  texts watt " << quoted(ride.getWattDisplay(watt)) << " share "
        << quoted(ride.getWattDisplayX(watt)) << " bpm " << quoted(ride.getBPMDisplay(bpm)) << " rpm "
        << quoted(ride.getRPMDisplay(meanOf(ride.rpm, ride.rpmCount))) << " core "
        << quoted(ride.getCoreDisplay(meanOf(ride.core, ride.coreCount),
                                      meanOf(ride.coreHsi, ride.coreHsiCount), fs))
        << " smo2 " << quoted(ride.getSmo2Display(meanOf(ride.smo2, ride.smo2Count), fs)) << " climb "
        << quoted(ride.getClimbDisplay(meanOf(ride.climb, ride.climbCount), fs)) << " balance "
        << quoted(ride.getBalanceDisplay(meanOf(ride.balance, ride.balanceCount))) << " csv "
        << quoted(ride.getWattDisplayCSV(watt, 2, "C", "B1") + "," + ride.getBPMDisplayCSV(bpm, 2, "F", "B2"))
        << "\n";
    out << "  date " << quoted(ride.getDateInfo(fs)) << "\n";
    // A ride without a lap list prints no lap lines.
    if (!ride.lapList) return;
    for (int i = 0; i < ride.lapList->count(); ++i) {
        const TLap* lap = ride.lapList->items(i);
        if (!lap) continue;
        out << "  lap " << i + 1 << " np " << static_cast<std::int64_t>(lap->calcNP()) << " kcal "
            << lap->getKCAL() << " watt " << lap->getMaxWatt() << " bpm " << lap->getMaxBPM() << " rpm "
            << lap->getMaxRPM() << " speed " << oneDecimal(lap->getMaxSpeed());
        // Only laps with a distance target, 0 or above, print the duration recomputed for that
        // distance.
        if (lap->distanceTarget >= 0) out << " cut " << lap->recalcDurationForDistanceTarget();
        out << "\n";
    }
}

int runRideStats(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string script;
    ridescript::Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A trailing "--interval" with no value fails the check for a following value and is
        // reported as an unexpected argument.
        if (a == "--interval" && i + 1 < args.size()) {
            if (!core::tryStrToInt(args[++i], options.combineIntervalMs) || options.combineIntervalMs <= 0) {
                err << "pdztool ride stats: --interval needs a number of milliseconds above 0\n";
                return pdztool::kUsage;
            }
        } else if (!a.empty() && a[0] != '-' && script.empty()) {
            script = a;
        } else {
            err << "pdztool ride stats: unexpected argument " << a << "\n";
            return pdztool::kUsage;
        }
    }
    if (script.empty()) {
        err << "pdztool ride stats: no script given\n";
        return pdztool::kUsage;
    }
    // A file name ending in .pdzt, in any case, is read as a stored ride rather than run as a
    // script.
    if (ride::endsWithIgnoringCase(script, ".pdzt")) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(script, ec)) {
            err << "pdztool ride stats: no such file " << script << "\n";
            return pdztool::kNotFound;
        }
        std::string error;
        const std::unique_ptr<TTraining> ride = pdztool::readRideFile(script, error);
        if (!ride) {
            err << "pdztool ride stats: " << error << "\n";
            return pdztool::kFailed;
        }
        // A stored ride is always printed as rider 1 with its own sport type.
        printRide(1, ride->sportType, *ride, out);
        return pdztool::kOk;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(script, ec)) {
        err << "pdztool ride stats: " << script << " is no file\n";
        return pdztool::kNotFound;
    }
    std::ifstream in(script);
    if (!in) {
        err << "pdztool ride stats: cannot read " << script << "\n";
        return pdztool::kNotFound;
    }
    ridescript::Result result;
    try {
        // Only ScriptError is turned into an error exit; any other exception passes through.
        result = ridescript::runRideScript(in, options);
    } catch (const ridescript::ScriptError& e) {
        err << "pdztool ride stats: " << e.what() << "\n";
        return pdztool::kFailed;
    }
    for (std::size_t i = 0; i < result.rides.size(); ++i)
        printRide(static_cast<std::int32_t>(i + 1), result.riders[i].sport, *result.rides[i], out);
    return pdztool::kOk;
}

// Registration happens during static initialization, so the command exists before the tool reads
// its arguments.
const bool registered =
    pdztool::registerCommand({"ride stats", "ride stats SCRIPT|RIDE.pdzt [--interval MS]", &runRideStats});

}  // namespace
