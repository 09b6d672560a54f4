// Replayed rides stored as the program stores them (ride file, TCX, FIT), read
// back and stored again: both FIT files decode with the tests' reader and with
// gpsbabel, hold one record a second over the ride and carry the ride's own
// totals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "ride/Training.h"
#include "tests/ride/ExportTestSupport.h"
#include "tests/ride/FitReader.h"
#include "tests/ride/GpsbabelRun.h"
#include "tests/support/TestSupport.h"
#include "tools/pdztool/RideScript.h"

namespace {

using fittest::FitFile;
using fittest::Record;

constexpr std::uint64_t kNoU8 = 0xFF;
constexpr std::uint64_t kNoU16 = 0xFFFF;
constexpr std::uint64_t kNoGrade = 0x7FFF;
constexpr std::uint16_t kRecord = 20, kLap = 19, kSession = 18, kEvent = 21, kActivity = 34;
// One hour ahead of UTC: UTC minus local time in minutes.
constexpr std::int32_t kZulu = -60;

std::uint64_t rounded(double value) { return static_cast<std::uint64_t>(core::roundHalfEven(value)); }

std::uint64_t wholeSecondsMs(std::int64_t ms) { return rounded(static_cast<double>(ms) / 1000.0) * 1000; }

std::uint64_t mean(std::int64_t sum, std::int64_t count) {
    return rounded(static_cast<double>(sum) / static_cast<double>(count));
}

// FIT time of a local date-time: whole seconds since the FIT epoch, in UTC.
std::uint64_t fitSeconds(TDateTime t) {
    return static_cast<std::uint64_t>((std::llround((t - 32873.0) * 86400000.0) + kZulu * 60000) / 1000);
}

TDateTime afterStart(const TTraining& ride, std::int64_t ms) {
    return ride.started + static_cast<double>(ms) / 86400000.0;
}

// ---- The replayed rides -------------------------------------------------------------

std::string at(std::int64_t ms, const std::string& command) { return std::to_string(ms) + " " + command; }

// Ten minutes with power, cadence, heart rate and speed at 1 Hz and a lap after
// five minutes; the stop falls inside a second.
std::vector<std::string> cyclingWithPower() {
    std::vector<std::string> s = {"rider ftp 250 weight 75 hrmax 190", "0 target 200", "0 start"};
    for (int t = 1; t <= 600; ++t) {
        const std::int64_t ms = t * 1000LL;
        if (t == 300) s.push_back(at(ms, "lap"));
        s.push_back(at(ms, "watt " + std::to_string(180 + (t * 7) % 60)));
        s.push_back(at(ms, "rpm " + std::to_string(85 + t % 10)));
        s.push_back(at(ms, "bpm " + std::to_string(120 + (t / 10) % 30)));
        s.push_back(at(ms, "speed " + std::to_string(30 + t % 5)));
    }
    s.push_back("600500 stop");
    return s;
}

// Speed, cadence and heart rate only; the stop on a whole second.
std::vector<std::string> cyclingWithoutPower() {
    std::vector<std::string> s = {"rider ftp 250 weight 75 hrmax 190", "sport MTB", "0 start"};
    for (int t = 1; t <= 480; ++t) {
        const std::int64_t ms = t * 1000LL;
        s.push_back(at(ms, "rpm " + std::to_string(80 + t % 12)));
        s.push_back(at(ms, "bpm " + std::to_string(110 + t % 40)));
        s.push_back(at(ms, "speed " + std::to_string(24 + t % 4)));
    }
    s.push_back("480000 stop");
    return s;
}

// A flat treadmill run: pace in seconds per km with the matching belt speed,
// sampled off the whole seconds so that entries share seconds; a lap when the
// pace changes.
std::vector<std::string> runWithPace() {
    std::vector<std::string> s = {"rider ftp 250 weight 62 hrmax 185", "sport Run", "0 start"};
    for (int t = 1; t <= 420; ++t) {
        const std::int64_t ms = t * 1000LL - 600;
        const int pace = t < 211 ? 360 : 300;  // 10 km/h, then 12 km/h
        if (t == 211) s.push_back(at(210000, "lap"));
        s.push_back(at(ms, "pace " + std::to_string(pace)));
        s.push_back(at(ms, "rpm " + std::to_string(160 + t % 8)));
        s.push_back(at(ms, "bpm " + std::to_string(135 + (t / 6) % 30)));
        s.push_back(at(ms, "speed " + std::to_string(3600 / pace)));
    }
    s.push_back("420250 stop");
    return s;
}

// Two legs and a minute's pause during which the sensors go on sending; a lap
// after the pause and one with the second leg.
std::vector<std::string> rideWithPauseAndLaps() {
    std::vector<std::string> s = {"rider ftp 220 weight 70 hrmax 188", "0 target 180", "0 start"};
    for (int t = 1; t <= 540; ++t) {
        const std::int64_t ms = t * 1000LL;
        if (t == 200) s.push_back(at(ms, "pause"));
        if (t == 260) s.push_back(at(ms, "resume"));
        if (t == 320) s.push_back(at(ms, "lap"));
        if (t == 400) {
            s.push_back(at(ms, "target 240"));
            s.push_back(at(ms, "lap"));
        }
        const bool riding = t < 200 || t >= 260;
        s.push_back(at(ms, "watt " + std::to_string(riding ? 170 + (t * 11) % 90 : 0)));
        s.push_back(at(ms, "rpm " + std::to_string(riding ? 88 + t % 6 : 0)));
        s.push_back(at(ms, "bpm " + std::to_string(riding ? 125 + (t / 8) % 35 : 150 - (t - 200) / 2)));
        if (riding) s.push_back(at(ms, "speed " + std::to_string(28 + t % 6)));
    }
    s.push_back("540750 stop");
    return s;
}

// ---- Storing and reading as the program does ------------------------------------------

// Stores the ride as the ride file `target` with its TCX and FIT exports.
void store(TTraining& ride, const std::string& target) {
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    EXPECT_TRUE(ride.save(target, core::fileFormatSettings(), true, false, 23, 48, 0, "", "", "", ""));
}

std::unique_ptr<TTraining> readBack(const std::string& path) {
    auto ride = std::make_unique<TTraining>(path);
    EXPECT_EQ(ride->read(core::fileFormatSettings(), false, "", "", "", ""), "");
    return ride;
}

// ---- What the FIT file must hold ---------------------------------------------------------

bool makesRecords(const TTrainingValue& v) {
    return !v.isTarget && v.reason != "PauseStart" && v.reason != "PauseEnd";
}

std::int64_t endOf(const TTrainingValue& v) { return std::max(v.milliseconds, v.millisecondsEnd); }

// The end of the last entry that makes records.
std::int64_t lastRecordedEnd(const TTraining& ride) {
    std::int64_t end = 0;
    for (const TLap* lap : *ride.lapList)
        for (const TTrainingValue* v : *lap->trainingValueList)
            if (makesRecords(*v)) end = std::max(end, endOf(*v));
    return end;
}

// The metres of the ride's last part of a second, which make no record: the
// last entry's share of its span beyond the last whole second.
double distanceAfterTheLastRecord(const TTraining& ride) {
    const TTrainingValueList& list = *ride.lapList->items(ride.lapList->count() - 1)->trainingValueList;
    std::vector<const TTrainingValue*> taken;
    for (const TTrainingValue* v : list)
        if (makesRecords(*v)) taken.push_back(v);
    if (taken.size() < 2) {
        ADD_FAILURE() << "the last lap needs two entries";
        return 0;
    }
    const TTrainingValue& last = *taken.back();
    const std::int64_t end = endOf(last);
    const std::int64_t from = endOf(*taken[taken.size() - 2]);
    const std::int64_t rest = end % 1000;
    EXPECT_GT(end - from, rest) << "the last entry spans the last whole second";
    return last.distance > 0 ? last.distance * static_cast<double>(rest) / static_cast<double>(end - from)
                             : 0.0;
}

// The pauses as ride times between their start and end marks.
std::vector<std::pair<std::int64_t, std::int64_t>> pausesOf(const TTraining& ride) {
    std::vector<std::pair<std::int64_t, std::int64_t>> pauses;
    for (const TLap* lap : *ride.lapList)
        for (const TTrainingValue* v : *lap->trainingValueList) {
            if (v->reason == "PauseStart") pauses.emplace_back(v->milliseconds, ride.durationBrutto);
            if (v->reason == "PauseEnd" && !pauses.empty()) pauses.back().second = v->milliseconds;
        }
    return pauses;
}

void expectRecordsCoverTheRide(const TTraining& ride, const FitFile& fit) {
    const auto records = fit.data(kRecord);
    // The ride's last entry ends at its stop; the part of a second after the
    // last whole second makes no record.
    const std::int64_t end = lastRecordedEnd(ride);
    EXPECT_EQ(end, ride.durationBrutto);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(end / 1000 + 1));
    const std::uint64_t start = fitSeconds(ride.started);
    for (std::size_t i = 0; i < records.size(); ++i) ASSERT_EQ(records[i]->u(253), start + i) << i;

    EXPECT_EQ(records.front()->u(5), 0u);
    for (std::size_t i = 1; i < records.size(); ++i)
        ASSERT_GE(records[i]->u(5), records[i - 1]->u(5)) << "the distance falls at record " << i;
    // Pause records keep the heart rate and show no power, cadence or speed.
    const auto pauses = pausesOf(ride);
    for (std::size_t i = 1; i < records.size(); ++i) {
        const auto ms = static_cast<std::int64_t>(i) * 1000;
        const bool paused = std::any_of(pauses.begin(), pauses.end(),
                                        [ms](const auto& p) { return p.first < ms && ms < p.second; });
        if (paused) {
            SCOPED_TRACE("paused record " + std::to_string(i));
            EXPECT_NE(records[i]->u(3), kNoU8);
            EXPECT_EQ(records[i]->u(4), kNoU8);
            EXPECT_EQ(records[i]->u(6), kNoU16);
            EXPECT_EQ(records[i]->u(7), kNoU16);
        } else if (ride.isBike && ride.wattCount > 0) {
            EXPECT_NE(records[i]->u(7), kNoU16) << "riding record " << i;
        }
    }
}

void expectSessionMatchesStatistics(const TTraining& ride, const FitFile& fit) {
    ASSERT_EQ(fit.data(kSession).size(), 1u);
    const Record& session = *fit.data(kSession).front();
    const auto records = fit.data(kRecord);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(session.u(253), fitSeconds(ride.ended));
    EXPECT_EQ(session.u(2), fitSeconds(ride.started));
    EXPECT_EQ(session.u(5), ride.isRun ? 1u : 2u);
    EXPECT_EQ(session.u(6), ride.isRun ? 45u : 6u);
    EXPECT_EQ(session.u(7), wholeSecondsMs(ride.durationBrutto));
    EXPECT_EQ(session.u(8), wholeSecondsMs(ride.durationNetto));
    EXPECT_EQ(session.u(59), wholeSecondsMs(ride.durationNetto));
    EXPECT_EQ(session.u(26), static_cast<std::uint64_t>(ride.lapList->count()));

    // The distance is the records' sum: the ride's distance without the last
    // part of a second, which the record stream drops with its carry.
    EXPECT_EQ(session.u(9), records.back()->u(5));
    EXPECT_NEAR(static_cast<double>(session.u(9)), (ride.distance - distanceAfterTheLastRecord(ride)) * 100.0,
                1.0);
    const double metres = static_cast<double>(session.u(9)) / 100.0;
    EXPECT_NEAR(static_cast<double>(session.u(14)), metres / (ride.durationNetto / 1000.0) * 1000.0, 1.0);
    std::uint64_t fastest = 0;
    for (const Record* r : records)
        if (r->u(6) != kNoU16) fastest = std::max(fastest, r->u(6));
    EXPECT_GE(session.u(15), fastest);
    EXPECT_GE(session.u(15), session.u(14));

    EXPECT_EQ(session.u(11), static_cast<std::uint64_t>(ride.getKCAL()));
    ASSERT_GT(ride.bpmCount, 0);
    EXPECT_EQ(session.u(16), mean(ride.bpm, ride.bpmCount));
    EXPECT_EQ(session.u(17), static_cast<std::uint64_t>(ride.getMaxBPM(false)));
    ASSERT_GT(ride.rpmCount, 0);
    EXPECT_EQ(session.u(18), mean(ride.rpm, ride.rpmCount));
    EXPECT_EQ(session.u(19), static_cast<std::uint64_t>(ride.getMaxRPM(false)));
    if (ride.isRun || ride.wattCount == 0) {
        // A run's watt values are its pace: no power, normalized power or stress.
        for (std::uint8_t field : {20, 21, 34, 35, 36}) EXPECT_EQ(session.u(field), kNoU16) << int(field);
    } else {
        EXPECT_EQ(session.u(20), mean(ride.watt, ride.wattCount));
        EXPECT_EQ(session.u(21), static_cast<std::uint64_t>(ride.getMaxWatt(false)));
        const double np = ride.calcNP();
        ASSERT_GT(np, 0);
        EXPECT_EQ(session.u(34), rounded(np));
        EXPECT_EQ(session.u(35), static_cast<std::uint64_t>(ride.calcTSS(np)) * 10);
        EXPECT_EQ(session.u(36), rounded(np / ride.ftp * 1000.0));
    }

    // Each lap summarises its own stretch, its start the sum of the gross
    // durations before it.
    const auto laps = fit.data(kLap);
    ASSERT_EQ(laps.size(), static_cast<std::size_t>(ride.lapList->count()));
    std::int64_t lapStart = 0;
    for (std::size_t i = 0; i < laps.size(); ++i) {
        SCOPED_TRACE("lap " + std::to_string(i));
        const TLap& lap = *ride.lapList->items(static_cast<int>(i));
        const Record& m = *laps[i];
        EXPECT_EQ(m.u(2), fitSeconds(afterStart(ride, lapStart)));
        EXPECT_EQ(m.u(7), wholeSecondsMs(lap.durationBrutto));
        EXPECT_EQ(m.u(8), wholeSecondsMs(lap.durationNetto));
        EXPECT_EQ(m.u(9), rounded(lap.distance * 100.0));
        EXPECT_EQ(m.u(15), lap.bpmCount > 0 ? mean(lap.bpm, lap.bpmCount) : kNoU8);
        EXPECT_EQ(m.u(24), i + 1 == laps.size() ? 7u : 0u);
        lapStart += lap.durationBrutto;
    }
    // A closing lap ends a millisecond before the next one begins.
    EXPECT_EQ(lapStart, ride.durationBrutto - (ride.lapList->count() - 1));

    // The timer starts, stops and starts again around each pause, and stops for good.
    const auto events = fit.data(kEvent);
    const auto pauses = pausesOf(ride);
    ASSERT_EQ(events.size(), 2 + 2 * pauses.size());
    EXPECT_EQ(events.front()->u(253), fitSeconds(ride.started));
    EXPECT_EQ(events.back()->u(253), fitSeconds(ride.ended));
    EXPECT_EQ(events.back()->u(1), 4u);
    for (std::size_t p = 0; p < pauses.size(); ++p) {
        EXPECT_EQ(events[1 + 2 * p]->u(1), 1u);
        EXPECT_EQ(events[1 + 2 * p]->u(253), fitSeconds(ride.started) + (pauses[p].first - 1) / 1000);
        EXPECT_EQ(events[2 + 2 * p]->u(1), 0u);
        EXPECT_EQ(events[2 + 2 * p]->u(253), fitSeconds(ride.started) + pauses[p].second / 1000);
    }
    ASSERT_EQ(fit.data(kActivity).size(), 1u);
    EXPECT_EQ(fit.data(kActivity).front()->u(0), wholeSecondsMs(ride.durationNetto));
}

// The FIT file beside a stored ride file, checked against the ride.
FitFile checkedFit(const TTraining& ride, const std::string& rideFile) {
    const std::string path = TTraining::getFitFilename(rideFile, false);
    FitFile fit;
    try {
        fit = fittest::readFit(fittest::readBytes(path));
    } catch (const fittest::FitError& e) {
        ADD_FAILURE() << path << ": " << e.what();
        return fit;
    }
    EXPECT_TRUE(fit.headerCrcOk);
    EXPECT_TRUE(fit.fileCrcOk);
    expectRecordsCoverTheRide(ride, fit);
    expectSessionMatchesStatistics(ride, fit);
    gpsbabelrun::expectGpsbabelReadsFitRecords(path, fit,
                                               std::filesystem::path(rideFile).parent_path().string());
    return fit;
}

// The statistics the session takes from the ride.
struct Statistics {
    std::int64_t durationNetto, durationBrutto;
    std::uint64_t bpm, rpm, watt;
    std::int32_t maxBPM, maxRPM, maxWatt, kcal, tss;
    double np;
    bool operator==(const Statistics&) const = default;
};

Statistics statisticsOf(const TTraining& ride) {
    auto avg = [](std::int64_t sum, std::int64_t count) { return count > 0 ? mean(sum, count) : 0; };
    const double np = ride.calcNP();
    return {ride.durationNetto,
            ride.durationBrutto,
            avg(ride.bpm, ride.bpmCount),
            avg(ride.rpm, ride.rpmCount),
            avg(ride.watt, ride.wattCount),
            ride.getMaxBPM(false),
            ride.getMaxRPM(false),
            ride.getMaxWatt(false),
            ride.getKCAL(),
            ride.calcTSS(np),
            np};
}

// Reading the ride file back keeps every statistic the session takes (the
// file stores the means with a count of 1 and every value entry), and it
// changes the FIT file in two places only, both from the ride file's format:
// - the file keeps a climb only above 0, so a flat treadmill run (climb 0)
//   comes back without climbs and its records carry no grade instead of 0 %;
// - the file keeps a lap's distance to the millimetre, which can move the lap's
//   total_distance by a centimetre.
void expectTheSameFitAfterReading(const FitFile& recorded, const FitFile& readBack, bool isRun) {
    ASSERT_EQ(readBack.records.size(), recorded.records.size());
    std::size_t gradesLost = 0;
    for (std::size_t i = 0; i < recorded.records.size(); ++i) {
        const Record& a = recorded.records[i];
        const Record& b = readBack.records[i];
        ASSERT_EQ(b.isDefinition, a.isDefinition) << i;
        ASSERT_EQ(b.global, a.global) << i;
        ASSERT_EQ(b.fields.size(), a.fields.size()) << i;
        if (a.isDefinition) {
            EXPECT_EQ(b.definition.fields, a.definition.fields) << i;
            continue;
        }
        for (std::size_t f = 0; f < a.fields.size(); ++f) {
            const fittest::Field& x = a.fields[f];
            const fittest::Field& y = b.fields[f];
            if (x.raw == y.raw) continue;
            const int number = x.def.number;
            if (a.global == kRecord && number == 9 && isRun && x.asSigned() == 0 &&
                y.asUnsigned() == kNoGrade) {
                ++gradesLost;
            } else if (a.global == kLap && number == 9) {
                EXPECT_NEAR(static_cast<double>(y.asUnsigned()), static_cast<double>(x.asUnsigned()), 1.0);
            } else {
                ADD_FAILURE() << "message " << i << " (" << a.global << ") field " << number << ": "
                              << x.asUnsigned() << " became " << y.asUnsigned();
            }
        }
    }
    if (isRun) {
        EXPECT_EQ(gradesLost, recorded.data(kRecord).size() - 1);
    }
}

struct ScriptCase {
    const char* name;
    std::function<std::vector<std::string>()> script;
};

TEST(FitEndToEnd, ReplayedRidesStoredReadAndStoredAgain) {
    const std::vector<ScriptCase> cases = {{"cycling with power", cyclingWithPower},
                                           {"cycling without power", cyclingWithoutPower},
                                           {"run with pace", runWithPace},
                                           {"ride with a pause and laps", rideWithPauseAndLaps}};
    exporttest::ZuluGuard zulu(kZulu);
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        ridescript::Result replay = ridescript::runRideScript(c.script(), ridescript::Options());
        ASSERT_EQ(replay.rides.size(), 1u);
        TTraining& ride = *replay.rides.front();

        const std::string firstFile = dir.file("recorded/ride.pdzt");
        store(ride, firstFile);
        FitFile recorded;
        {
            SCOPED_TRACE("the ride as recorded");
            recorded = checkedFit(ride, firstFile);
        }

        std::unique_ptr<TTraining> stored = readBack(firstFile);
        const std::string secondFile = dir.file("read/ride.pdzt");
        store(*stored, secondFile);
        FitFile readBackFit;
        {
            SCOPED_TRACE("the ride as read back");
            readBackFit = checkedFit(*stored, secondFile);
        }
        EXPECT_EQ(statisticsOf(*stored), statisticsOf(ride));
        expectTheSameFitAfterReading(recorded, readBackFit, ride.isRun);
    }
}

}  // namespace
