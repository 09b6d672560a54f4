/*
 * Turns a ride into its result table of strings and decides the upload button's look.
 * buildResultTable holds the ride's lock while reading it and fills a fixed layout: header, total
 * row, one row per lap, then three summary rows. Runs stop there, minus the last summary row.
 * Other sports release the lock while fenceBestPowers waits for inMaxWattCheck to clear, take it
 * again, and append the best-power group that bestGroup picks by exercise code.
 */
#include "mainform/history/RideResultTable.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <cctype>

#include "core/Clock.h"
#include "core/Numbers.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "mainform/display/DisplayUnits.h"
#include "model/Rider.h"
#include "ride/Training.h"
#include "ride/TrainingUpload.h"

namespace mainform::results {
namespace {

using namespace TStringUtils;

// A count of zero or less returns the sum itself. Otherwise the quotient is rounded with
// core::roundHalfEven.
std::int32_t meanOf(std::int64_t sum, std::int64_t count) {
    if (count <= 0) return static_cast<std::int32_t>(sum);
    return static_cast<std::int32_t>(core::roundHalfEven(static_cast<double>(sum) / static_cast<double>(count)));
}

// The milliseconds become seconds, as getDurationStr takes them.
std::string duration(std::int64_t ms) { return getDurationStr(static_cast<double>(ms) / 1000.0, true, false, true); }

std::string oneDecimal(double v, const TFormatSettings& fs) { return core::floatToStrNumber(v, 15, 1, fs); }

// The weight is in tenths of a kilogram: 300 W at a weight of 750 gives 300/75 = "4.0".
std::string perKilo(double watt, std::int32_t weight, const TFormatSettings& fs) {
    return oneDecimal(watt / (static_cast<double>(weight) / 10.0), fs);
}

// drop shows the percentage fall from the previous row's value in column 3. A null getter reads
// the overall maximum through maxWattAll.
struct Best {
    const char* label;
    std::int32_t (TTraining::*getter)();
    bool drop;
    bool gapBefore;  // a blank row starts a new part of the group
};

std::int32_t maxWattAll(TTraining& ride) { return ride.getMaxWatt(false); }

// Any code not listed gets the 5 s / 1 m / 5 m / 20 m group. Only pdt67 has a gapBefore, splitting
// its group before the 30-second row.
std::vector<Best> bestGroup(const std::string& code) {
    using T = TTraining;
    if (code == "pdt67")
        return {{"5s max", &T::get5SecondMax, false, false}, {"10s max", &T::get10SecondMax, true, false},
                {"20s max", &T::get20SecondMax, true, false}, {"30s max", &T::get30SecondMax, false, true},
                {"1m max", &T::get1MinMax, true, false},      {"2m max", &T::get2MinMax, true, false}};
    if (code == "pdtl6")
        return {{"30s max", &T::get30SecondMax, false, false}, {"1m max", &T::get1MinMax, true, false},
                {"2m max", &T::get2MinMax, true, false}};
    if (code == "pdtl5")
        return {{"3m max", &T::get3MinMax, false, false}, {"5m max", &T::get5MinMax, true, false},
                {"8m max", &T::get8MinMax, true, false}};
    if (code == "ftpfs" || code == "inscy")
        return {{"5s max", &T::get5SecondMax, false, false}, {"1m max", &T::get1MinMax, false, false},
                {"5m max", &T::get5MinMax, false, false}, {"10m max", &T::get10MinMax, false, false}};
    if (code == "ftpvo")
        return {{"max", nullptr, false, false}, {"20s max", &T::get20SecondMax, false, false},
                {"1m max", &T::get1MinMax, false, false}};
    if (code == "diysd")
        return {{"5s max", &T::get5SecondMax, false, false}, {"20s max", &T::get20SecondMax, false, false},
                {"4m max", &T::get4MinMax, false, false}, {"20m max", &T::get20MinMax, false, false}};
    return {{"5s max", &T::get5SecondMax, false, false}, {"1m max", &T::get1MinMax, false, false},
            {"5m max", &T::get5MinMax, false, false}, {"20m max", &T::get20MinMax, false, false}};
}

}  // namespace

using namespace TStringUtils;

// The lowered copy has the same length, so its match position indexes the original. Only the first
// ".pdzt" is replaced, keeping the original case elsewhere: "Ride.PDZT" gives "Ride.fit". Without
// a match the result is empty.
std::string fitFileOf(const std::string& rideFile) {
    std::string lower = rideFile;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto at = lower.find(".pdzt");
    if (at == std::string::npos) return {};
    return rideFile.substr(0, at) + ".fit" + rideFile.substr(at + 5);
}

// The "Upload" image is chosen only when a rider has a platform set, not all uploads are done, and
// the ride has a file and its fit file. Without a rider or file name the result is "UploadD".
// Otherwise the first uploaded platform, or the result with true first and empty strings when none
// is set.
UploadState uploadButtonState(const TTraining& ride, const TRider* rider, bool fitExists) {
    if (rider && rider->useTrainingDataPlatform > 0 &&
        !allUploadsDone(ride.uploadedToPlatform, rider->useTrainingDataPlatform) && !ride.filename.empty() &&
        fitExists)
        return {false, "", "Upload", true};
    if (!rider || ride.filename.empty()) return {false, "", "UploadD", false};
    struct Platform {
        std::int64_t bit;
        const char* tag;
        const char* image;
    };
    static const Platform platforms[] = {
        {4, "TP", "TrainingPeaks"},        {1, "STRAVA", "Strava"},     {8, "GC", "GarminConnect"},
        {16, "PL", "PolarFlow"},           {32, "TD", "TodaysPlan"},    {64, "TR", "Tredict"},
        {128, "IT", "Intervals"},          {512, "SV", "SpeedVille"},   {1024, "RU", "Runalyze"},
        {2048, "PU", "PushingLimits"},     {4096, "2P", "2Peak"},       {8192, "SU", "Suunto"},
        {16384, "FS", "FinalSurge"},       {32768, "TX", "TrainerDay"}, {65536, "AT", "Athletica"},
        {131072, "WA", "Wahoo"},           {262144, "CO", "Coros"},     {524288, "HU", "Humango"},
        {1048576, "XE", "Xert"},           {2097152, "MM", "MapMyTracks"}};
    // The table's order decides, not the bit order: a ride with bits 4 and 1 both set shows TP.
    for (const Platform& p : platforms)
        if (ride.uploadedToPlatform & p.bit) return {false, p.tag, p.image, true};
    return {true, "", "", false};
}

void fenceBestPowers(TTraining& ride, double now, std::int64_t holdMs) {
    // Dividing by 86400000 turns milliseconds into days, the unit now is added in.
    ride.nextMaxWattCheck = now + static_cast<double>(holdMs) / 86400000.0;
    while (ride.inMaxWattCheck) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The rows have n = laps + 5 entries: 0 header, 1 total, laps from 2, and summaries at n-3 to n-1.
// Three laps give lap rows 2 to 4 and summary rows 5, 6 and 7.
ResultTable buildResultTable(TTraining& ride, const TRider* rider, const TableOptions& options) {
    const TFormatSettings& fs = options.formatSettings;
    auto guard = ride.lock();
    ResultTable t;
    t.isRun = ride.sportType == "Run";
    t.isRower = ride.sportType == "ROWER";
    t.isSwim = ride.sportType == "SWIM";
    const bool speedSport = !t.isRower && !t.isSwim;
    const bool notStarted = ride.started <= 0;
    // The weight is taken at the ride's start.
    t.weight = rider ? rider->getWeight(ride.started) : 0;
    const std::int32_t weight = t.weight;

    // Columns.
    t.columnWidths = {53, 66, 68, 40, 58, 40};
    int next = 6;
    // Optional columns take the next free index, so with no balance the core column is 6.
    if (ride.balance > 0) {
        t.balanceCol = next++;
        t.columnWidths.push_back(48);
    }
    if (ride.core > 0) {
        t.coreCol = next++;
        t.columnWidths.push_back(35);
    }
    t.colCount = next;
    t.width = 344 + (t.balanceCol >= 0 ? 48 : 0) + (t.coreCol >= 0 ? 35 : 0);

    const int laps = ride.lapList ? ride.lapList->count() : 0;
    t.lapCount = laps;
    const int n = laps + 5;
    t.rows.assign(n, std::vector<std::string>(t.colCount));
    // Grows the table when a row index lies past the end, with the full column count.
    auto cell = [&](int row, int col) -> std::string& {
        if (row >= static_cast<int>(t.rows.size())) t.rows.resize(row + 1, std::vector<std::string>(t.colCount));
        return t.rows[row][col];
    };

    // Header row.
    cell(0, 0) = translation::get(1032, "Lap");
    cell(0, 1) = translation::get(1024, "Duration");
    cell(0, 2) = t.isRun ? translation::get(1761, "Pace")
                         : (options.shareView ? translation::get(1079, "FTP%") : translation::get(1079, "Watt"));
    cell(0, 3) = translation::get(1080, "RPM");
    cell(0, 4) = translation::get(1081, "BPM");
    // Column 5's header is a fixed symbol for runs. For other sports it is "W/kg", and only with a
    // known weight.
    cell(0, 5) = t.isRun ? "\xC9\x85" : (weight > 0 ? translation::get(1082, "W/kg") : "");
    if (t.balanceCol >= 0) cell(0, t.balanceCol) = translation::get(1734, "Bal");
    if (t.coreCol >= 0) cell(0, t.coreCol) = translation::get(1739, "\xC2\xB0" "C");
    cell(1, 0) = translation::get(1033, "Total");

    // Summary labels.
    cell(n - 3, 1) = t.isRun ? translation::get(1767, "Max Pace") : translation::get(1083, "Max W");
    cell(n - 2, 1) = translation::get(1084, "kcal");
    cell(n - 1, 1) = ride.ftp > 0 ? translation::get(1429, "NP/IF") : translation::get(1424, "NP");
    cell(n - 1, 3) = translation::get(1423, "TSS");

    // Distance and speed.
    if (ride.distance > 0) {
        // Under 3000 the metric distance unit is plain "m".
        cell(n - 3, 3) = ride.distance < 3000 && options.metricSystem ? std::string("m")
                                                                      : translation::getUnit(1260, options.metricSystem);
        cell(n - 3, 4) = getDistanceValue(ride.distance, options.metricSystem, fs);
        // speedDuration is preferred over the net duration when it is set.
        const std::int64_t time = ride.speedDuration > 0 ? ride.speedDuration : ride.durationNetto;
        if (speedSport) {
            cell(n - 2, 3) = translation::getUnit(1259, options.metricSystem);
            if (time > 0)
                cell(n - 2, 4) = getSpeedValue((ride.distance / 1000.0) / (static_cast<double>(time) / 3600000.0),
                                               options.metricSystem, fs);
        } else {
            // Rowing and swimming give seconds per 500 m or 100 m: 2000 m in 480000 ms is 480/4 =
            // 120 s per 500 m.
            const double per = t.isSwim ? 100.0 : 500.0;
            cell(n - 2, 3) = t.isSwim ? translation::get(1473, "100m") : translation::get(1483, "500m");
            cell(n - 2, 4) = getInMinSecs(static_cast<std::int32_t>(
                core::roundHalfEven((static_cast<double>(time) / 1000.0) / (ride.distance / per))));
        }
    }

    // Highest power or fastest pace.
    if (t.isRun) {
        // For runs the lowest value from getMinWatt fills the max-pace cell.
        const std::int32_t fastest = ride.getMinWatt(notStarted);
        cell(n - 3, 2) = fastest > 0 ? getInMinSecs(fastest) : "";
        // For runs the total row's column 5 holds the mean climb instead of W/kg.
        if (ride.climbCount > 0)
            cell(1, 5) = oneDecimal(static_cast<double>(ride.climb) / static_cast<double>(ride.climbCount), fs) + "%";
    } else {
        const std::int32_t highest = ride.getMaxWatt(notStarted);
        if (options.shareView) {
            cell(n - 3, 2) = ride.getWattDisplayX(highest);
        } else {
            cell(n - 3, 2) = highest > 0 ? IntToStrFormated(highest) : "";
            if (weight > 0 && highest > 0) cell(n - 3, 5) = perKilo(highest, weight, fs);
        }
    }

    // Energy, NP, IF, TSS.
    cell(n - 2, 2) = IntToStrFormated(ride.getKCAL());
    const double np = ride.calcNP();
    const std::int32_t tss = ride.calcTSS(np);
    if (np > 0) {
        const std::int64_t rounded = core::roundHalfEven(np);
        cell(n - 1, 2) = std::to_string(rounded);
        // IF is NP over FTP with two decimals: NP 210 and FTP 250 give "210/0.84".
        if (ride.ftp > 0) cell(n - 1, 2) += "/" + core::floatToStrFixed(np / ride.ftp, 15, 2, fs);
    } else {
        cell(n - 1, 2) = "?";
    }
    cell(n - 1, 4) = tss >= 1 ? IntToStrFormated(tss) : "?";

    // Total row.
    cell(1, 1) = duration(ride.durationNetto) + (ride.durationNetto < ride.durationBrutto ? "*" : "");
    if (ride.wattCount > 0) {
        const std::int32_t mean = meanOf(ride.watt, ride.wattCount);
        if (t.isRun) {
            cell(1, 2) = mean > 0 ? getInMinSecs(mean) : "";
        } else {
            cell(1, 2) = ride.getWattDisplay(mean);
            if (weight > 0)
                cell(1, 5) = perKilo(static_cast<double>(ride.watt) / static_cast<double>(ride.wattCount), weight, fs);
        }
    } else {
        // Without a sample count, ride.watt is shown as it is, not as a mean.
        const auto w = static_cast<std::int32_t>(ride.watt);
        cell(1, 2) = t.isRun ? (w > 0 ? getInMinSecs(w) : "") : ride.getWattDisplayX(w);
        if (!t.isRun) cell(1, 5).clear();
    }
    cell(1, 3) = ride.getRPMDisplay(meanOf(ride.rpm, ride.rpmCount));
    cell(1, 4) = ride.getBPMDisplay(meanOf(ride.bpm, ride.bpmCount));
    if (t.balanceCol >= 0) cell(1, t.balanceCol) = ride.getBalanceDisplay(meanOf(ride.balance, ride.balanceCount));
    if (t.coreCol >= 0)
        cell(1, t.coreCol) =
            ride.getCoreDisplayShort(meanOf(ride.core, ride.coreCount), meanOf(ride.coreHsi, ride.coreHsiCount), fs);

    // Lap rows.
    for (int i = 0; i < laps; ++i) {
        const TLap* lap = ride.lapList->items(i);
        const int row = i + 2;
        cell(row, 0) = std::to_string(i + 1);
        if (!lap) continue;
        // A lap that ran past its distance target shows the recalculated duration.
        if (lap->distanceTarget > 0 && lap->distance > lap->distanceTarget) {
            cell(row, 1) = getDurationStr(lap->recalcDurationForDistanceTarget() / 1000.0, true, true, true);
        } else {
            cell(row, 1) = duration(lap->durationNetto) + (lap->durationNetto < lap->durationBrutto ? "*" : "");
        }
        double mean = 0;
        // A lap with wattEnd set shows the mean of its start and end values.
        const bool ramp = lap->wattEnd > 0;
        if (lap->wattCount > 0) {
            mean = (ramp ? (static_cast<double>(lap->watt + lap->wattEnd) / 2.0) : static_cast<double>(lap->watt)) /
                   static_cast<double>(lap->wattCount);
        } else {
            mean = ramp ? static_cast<double>((lap->watt + lap->wattEnd) / 2) : static_cast<double>(lap->watt);
        }
        const auto shown = static_cast<std::int32_t>(core::roundHalfEven(mean));
        cell(row, 2) = t.isRun ? (shown > 0 ? getInMinSecs(shown) : "") : ride.getWattDisplay(shown);
        if (t.isRun) {
            // A ride not yet started shows the planned lapClimb. A started one shows the measured
            // mean climb.
            if (notStarted) {
                if (lap->lapClimb > 0) cell(row, 5) = std::to_string(lap->lapClimb) + "%";
            } else if (lap->climb > 0 && lap->climbCount > 0) {
                cell(row, 5) =
                    oneDecimal(static_cast<double>(lap->climb) / static_cast<double>(lap->climbCount), fs) + "%";
            }
        } else if (weight > 0 && mean > 0) {
            cell(row, 5) = perKilo(mean, weight, fs);
        }
        cell(row, 3) = ride.getRPMDisplay(meanOf(lap->rpm, lap->rpmCount));
        cell(row, 4) = ride.getBPMDisplay(meanOf(lap->bpm, lap->bpmCount));
        // A lap without samples of its own leaves the cell empty.
        if (t.balanceCol >= 0 && lap->balanceCount > 0)
            cell(row, t.balanceCol) = ride.getBalanceDisplay(meanOf(lap->balance, lap->balanceCount));
        if (t.coreCol >= 0 && lap->coreCount > 0)
            cell(row, t.coreCol) =
                ride.getCoreDisplayShort(meanOf(lap->core, lap->coreCount), meanOf(lap->coreHSI, lap->coreHSICount), fs);
    }
    // Runs keep laps + 4 rows, which drops the NP/TSS row; with three laps that is 7 rows.
    t.rowCount = t.isRun ? laps + 4 : n;
    if (t.isRun) {
        t.rows.resize(t.rowCount);
        return t;
    }
    // The ride's lock is not held during the wait below.
    guard.unlock();

    // Best powers: after the running recomputation, then under the lock again.
    fenceBestPowers(ride, core::Clock::now());
    guard.lock();
    std::int32_t previous = 0;
    bool first = true;
    for (const Best& b : bestGroup(ride.exerciseOriginalCode)) {
        const std::int32_t value = b.getter ? (ride.*b.getter)() : maxWattAll(ride);
        // The group ends at the first missing value, so later bests are skipped.
        if (value <= 0) break;
        // One blank row separates the group from the summary rows.
        if (first) {
            t.rows.push_back(std::vector<std::string>(t.colCount));
            first = false;
        }
        // A new part starts with a blank row and no previous value, so its first row shows no
        // drop.
        if (b.gapBefore) {
            t.rows.push_back(std::vector<std::string>(t.colCount));
            previous = 0;
        }
        std::vector<std::string> row(t.colCount);
        row[1] = b.label;
        if (options.shareView) {
            row[2] = ride.getWattDisplayX(value);
        } else {
            row[2] = IntToStrFormated(value);
            if (weight > 0) row[5] = perKilo(value, weight, fs);
        }
        // A previous value of 500 and a current one of 400 give "-20%".
        if (b.drop && previous > 0)
            row[3] = "-" + std::to_string(core::roundHalfEven(static_cast<double>(previous - value) * 100.0 /
                                                              static_cast<double>(previous))) +
                     "%";
        t.rows.push_back(std::move(row));
        previous = value;
    }
    // The count includes the blank rows and the best rows.
    t.rowCount = static_cast<int>(t.rows.size());
    return t;
}

}  // namespace mainform::results
