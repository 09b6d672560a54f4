#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "ride/PowerValues.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"
#include "tests/ride/RideLinksFake.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

constexpr TDateTime kStart = 45000.5;  // 2023-03-15 12:00
const std::string kBom = "\xEF\xBB\xBF";

// A journal folder inside registered program folders.
struct JournalFolder {
    testsupport::TempDir tmp{"pdz-journal"};
    std::string app = tmp.dir() + "app/";
    std::string data = tmp.dir() + "data/";
    std::string rides = data + "rides/";
    testsupport::ProgramFolders folders{app, data};
};

std::unique_ptr<TTraining> journalRide(const std::string& riderID = "r1") {
    auto ride = std::make_unique<TTraining>(riderID, "Rider", "", "", "", "", "", 190, 250, 700, 1800,
                                            nullptr, true, nullptr);
    ride->myFormatSettings = core::fileFormatSettings();
    ride->exerciseDoneList = std::make_unique<TDoubleList>();
    return ride;
}

std::unique_ptr<TWorkoutInfo> position(double gone) {
    auto info = std::make_unique<TWorkoutInfo>();
    info->curLegNr = 1;
    info->curSeqNr = 1;
    info->curLoopNr = 1;
    info->nextLegNr = 2;
    info->nextSeqNr = 1;
    info->nextLoopNr = 1;
    info->exerciseDurationGonePlanned = gone;
    return info;
}

// The file's lines after its byte-order mark, split at CR LF (a last empty part dropped).
std::vector<std::string> fileLines(const std::string& path) {
    std::string bytes = testsupport::readFile(path);
    if (bytes.compare(0, 3, kBom) == 0) bytes = bytes.substr(3);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(at));
            break;
        }
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::vector<std::string> tail(const std::vector<std::string>& lines, std::size_t from) {
    return std::vector<std::string>(lines.begin() + static_cast<long>(std::min(from, lines.size())),
                                    lines.end());
}

TEST(CrashJournalTest, FreshJournalHoldsHeaderLapTargetAndPosition) {
    JournalFolder f;
    core::FakeClock clock(kStart);
    auto ride = journalRide("{AB-12/../x y}");
    ride->exerciseFilename = f.data + "workouts/Ramp.pdzx";
    ride->setTargets(120, 200, -1, -99, 90, 300, -1, true, false, nullptr);
    ride->start(0, false);
    ride->addExerciseDoneSeconds(0, 60);
    ASSERT_TRUE(ride->initCrashFile(true, false, f.rides, 1, position(70), f.app, f.data, "", ""));
    EXPECT_EQ(ride->getCrashFilename(), f.rides + "AB-12xy.pdzt.tmp");
    const std::string bytes = testsupport::readFile(ride->getCrashFilename());
    EXPECT_EQ(bytes.compare(0, 3, kBom), 0);
    EXPECT_EQ(bytes.find(kBom, 3), std::string::npos);  // one mark, at the start
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    EXPECT_EQ(fileLines(ride->getCrashFilename()),
              (std::vector<std::string>{"{programData}\\rides\\AB-12xy.pdzt.tmp",
                                        "{programData}\\workouts\\Ramp.pdzx", "S|2023-03-15 12:00:00.000|1",
                                        "L|M0", "T|W200|W-1|R90|B120|C-1|M0|E0|D300|D-1|Target", "D|0|60",
                                        "I|1|1|1|2|1|1|0|0|0|0|70|0|0|0"}));
    EXPECT_EQ(ride->crashFileLastStoredLap, 0);
    EXPECT_EQ(ride->crashFileLastStoredValue, 1);
}

TEST(CrashJournalTest, OffAndSimpleWorkout) {
    JournalFolder f;
    core::FakeClock clock(45000.0);  // midnight: the start line has no time
    auto ride = journalRide();
    ride->exerciseFilename = f.data + "workouts/Ramp.pdzx";
    EXPECT_FALSE(ride->initCrashFile(false, false, f.rides, 1, nullptr, f.app, f.data, "", ""));
    EXPECT_TRUE(ride->getCrashFilename().empty());
    EXPECT_FALSE(std::filesystem::exists(f.rides));
    ride->start(0, false);
    ASSERT_TRUE(ride->initCrashFile(true, true, f.rides, -1, nullptr, f.app, f.data, "", ""));
    EXPECT_EQ(fileLines(ride->getCrashFilename()),
              (std::vector<std::string>{"{programData}\\rides\\r1.pdzt.tmp", "", "S|2023-03-15|-1"}));
}

// Entries still being merged wait for a later append; finished entries, pause
// entries and markers are written once, each in its line form.
TEST(CrashJournalTest, AppendWritesFinishedEntriesOnce) {
    JournalFolder f;
    core::FakeClock clock(kStart);
    TTrainingValueList::combineBecauseOfTimeRatio = 3000;
    auto ride = journalRide();
    ride->start(0, false);
    ASSERT_TRUE(ride->initCrashFile(true, true, f.rides, 0, nullptr, f.app, f.data, "", ""));
    const auto sample = [&](std::int32_t ms, std::int32_t watt) {
        clock.set(addMs(kStart, ms));
        ride->addWatt(core::Clock::now(), watt, -1);
        ride->addBPM(core::Clock::now(), 130);
    };
    sample(1000, 200);
    sample(2000, 220);
    ride->combineValues(false, 5);  // provisional
    ride->appendToCrashFile(nullptr);
    const std::string path = ride->getCrashFilename();
    EXPECT_EQ(tail(fileLines(path), 3), std::vector<std::string>{});
    sample(3000, 240);
    sample(4500, 300);
    ride->combineValues(false, 5);  // the first group is finished by the sample at 4500
    ride->appendToCrashFile(nullptr);
    EXPECT_EQ(tail(fileLines(path), 3),
              (std::vector<std::string>{"L|M0", "V|W220|R-1|B130|L-1|C-1|H-1|S-1|C-1|D0|M1000|E3000|Time"}));
    clock.set(addMs(kStart, 5000));
    ride->pause(nullptr);
    clock.set(addMs(kStart, 8000));
    ride->resume(nullptr, false);
    ride->appendToCrashFile(nullptr);
    EXPECT_EQ(tail(fileLines(path), 5),
              (std::vector<std::string>{"V|W300|R-1|B130|L-1|C-1|H-1|S-1|C-1|D0|M4500|E4500|Force",
                                        "P|W-1|R-1|B-1|L-1|C-1|H-1|S-1|D-1|M5001|E0|PauseStart",
                                        "V|W-1|R-1|B-1|L-1|C-1|H-1|S-1|C-1|D-1|M8000|E8000|PauseEnd"}));
}

// A journal removed with its folder during the ride is written anew with the
// whole ride at the next append; when that cannot be done, the ride tells once.
TEST(CrashJournalTest, RemovedJournalIsWrittenAnewOrTheLossIsTold) {
    struct Reset {
        ~Reset() { TFileUtils::setLockedFolderForTests(""); }
    } reset;
    JournalFolder f;
    core::FakeClock clock(kStart);
    TTrainingValueList::combineBecauseOfTimeRatio = 3000;
    auto ride = journalRide();
    std::vector<std::string> told;
    ride->onCrashFileLost = [&told](const std::string& journal, const std::string& problem) {
        told.push_back(journal + ": " + problem);
    };
    ride->start(0, false);
    ASSERT_TRUE(ride->initCrashFile(true, true, f.rides, 0, nullptr, f.app, f.data, "", ""));
    const auto sample = [&](std::int32_t ms, std::int32_t watt) {
        clock.set(addMs(kStart, ms));
        ride->addWatt(core::Clock::now(), watt, -1);
    };
    for (int ms = 1000; ms <= 9000; ms += 1000) sample(ms, 200 + ms / 100);
    ride->combineValues(false, 5);
    ride->appendToCrashFile(position(9).get());
    const std::string path = ride->getCrashFilename();
    const std::vector<std::string> before = fileLines(path);
    ASSERT_GT(before.size(), 5u);

    testsupport::LogCapture log(2);
    std::filesystem::remove_all(f.rides);
    ride->appendToCrashFile(position(9).get());
    EXPECT_EQ(fileLines(path), before);
    EXPECT_TRUE(log.contains("crash file recreated: " + path));
    EXPECT_TRUE(told.empty());

    // The folder gone and locked: the loss is told once, the ride goes on.
    std::filesystem::remove_all(f.rides);
    TFileUtils::setLockedFolderForTests(f.rides);
    ride->appendToCrashFile(position(9).get());
    ride->addEmptyLineCrashFile();
    ride->appendToCrashFile(position(10).get());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind(path + ": ", 0), 0u) << told[0];
    EXPECT_FALSE(std::filesystem::exists(path));

    // Free again: the next append writes the whole ride once more.
    TFileUtils::setLockedFolderForTests("");
    ride->appendToCrashFile(position(10).get());
    const std::vector<std::string> after = fileLines(path);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.end() - 1),
              std::vector<std::string>(before.begin(), before.end() - 1));
    EXPECT_EQ(told.size(), 1u);
}

// A lap whose entries were all written before the next lap began: the next
// lap's entries start at its first one.
TEST(CrashJournalTest, NextLapStartsAtItsFirstEntry) {
    JournalFolder f;
    core::FakeClock clock(kStart);
    auto ride = journalRide();
    ride->start(0, false);
    ASSERT_TRUE(ride->initCrashFile(true, true, f.rides, 0, nullptr, f.app, f.data, "", ""));
    ride->setTargets(120, 200, -1, -99, 90, 300, -1, true, false, nullptr);
    clock.set(addMs(kStart, 5000));
    ride->lap(true, nullptr);
    ride->setTargets(130, 250, -1, -99, 95, 300, -1, true, false, nullptr);
    EXPECT_EQ(tail(fileLines(ride->getCrashFilename()), 3),
              (std::vector<std::string>{"L|M0", "T|W200|W-1|R90|B120|C-1|M0|E0|D300|D-1|Target", "L|M5000",
                                        "T|W250|W-1|R95|B130|C-1|M5000|E0|D300|D-1|Target"}));
    EXPECT_EQ(ride->crashFileLastStoredLap, 1);
    EXPECT_EQ(ride->crashFileLastStoredValue, 1);
}

// A target put in front of a young lap after entries of the lap were written:
// it reaches the journal, and no entry is written twice.
TEST(CrashJournalTest, TargetInFrontOfWrittenEntries) {
    JournalFolder f;
    core::FakeClock clock(kStart);
    auto ride = journalRide();
    ride->start(0, false);
    ASSERT_TRUE(ride->initCrashFile(true, true, f.rides, 0, nullptr, f.app, f.data, "", ""));
    clock.set(addMs(kStart, 1000));
    ride->pause(nullptr);
    clock.set(addMs(kStart, 2000));
    ride->resume(nullptr, false);
    ride->setTargets(120, 200, -1, -99, 90, 300, -1, true, false, nullptr);  // in front of the two markers
    ASSERT_TRUE(ride->currentLap->trainingValueList->items(0)->isTarget);
    clock.set(addMs(kStart, 3000));
    ride->pause(nullptr);
    EXPECT_EQ(tail(fileLines(ride->getCrashFilename()), 3),
              (std::vector<std::string>{"L|M0", "P|W-1|R-1|B-1|L-1|C-1|H-1|S-1|D-1|M1001|E0|PauseStart",
                                        "V|W-1|R-1|B-1|L-1|C-1|H-1|S-1|C-1|D-1|M2000|E2000|PauseEnd",
                                        "T|W200|W-1|R90|B120|C-1|M0|E0|D300|D-1|Target",
                                        "P|W-1|R-1|B-1|L-1|C-1|H-1|S-1|D-1|M3001|E0|PauseStart"}));
}

// A target that follows the provisional entry waits with it, so that the
// provisional entry is written once it is finished.
TEST(CrashJournalTest, ProvisionalEntryBeforeALaterTargetIsWritten) {
    JournalFolder f;
    core::FakeClock clock(kStart);
    TTrainingValueList::combineBecauseOfTimeRatio = 3000;
    auto ride = journalRide();
    ride->start(0, false);
    ASSERT_TRUE(ride->initCrashFile(true, true, f.rides, 0, nullptr, f.app, f.data, "", ""));
    for (int ms = 500; ms <= 16000; ms += 500) {
        clock.set(addMs(kStart, ms));
        ride->addWatt(core::Clock::now(), ms / 10, -1);
    }
    ride->combineValues(false, 5);  // four finished groups and a provisional one
    ride->setTargets(120, 200, -1, -99, 90, 300, -1, true, false, nullptr);  // appended, then an append
    const std::string path = ride->getCrashFilename();
    EXPECT_EQ(tail(fileLines(path), 3).size(), 5u);  // the lap and the four finished groups
    clock.set(addMs(kStart, 18000));
    ride->addWatt(core::Clock::now(), 900, -1);
    ride->combineValues(false, 5);
    ride->appendToCrashFile(nullptr);
    const std::vector<std::string> lines = tail(fileLines(path), 8);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "V|W1525|R-1|B-1|L-1|C-1|H-1|S-1|C-1|D0|M14500|E16000|Time");
    EXPECT_EQ(lines[1], "T|W200|W-1|R90|B120|C-1|M16000|E0|D300|D-1|Target");
}

// A journal the replay reads: the three header lines, then `body`.
std::vector<std::string> journal(const std::vector<std::string>& body, const std::string& start = "0") {
    std::vector<std::string> lines{"{programData}\\rides\\r1.pdzt.tmp", "",
                                   "S|2023-03-15 12:00:00.000|" + start};
    lines.insert(lines.end(), body.begin(), body.end());
    return lines;
}

struct Replayed {
    std::unique_ptr<TTraining> ride = journalRide();
    TWorkoutInfo info;
    TIntegerList firstTimes;
    std::vector<std::string> startTimes;
    TTrainingGPXValueListList parts{"parts", true};
    std::string lastGpxInfo;
    std::int32_t courseRider = 0;

    explicit Replayed(const std::vector<std::string>& lines, std::int32_t riderNr = 1,
                      const std::string& path = "") {
        courseRider = ride->initTrainingFromCrashFile(lines, core::fileFormatSettings(), info, firstTimes,
                                                      startTimes, parts, lastGpxInfo, riderNr, path);
    }
};

TEST(CrashJournalReplayTest, RebuildsLapsTargetsEntriesAndDurations) {
    core::FakeClock clock(kStart + 0.1);
    testsupport::LogCapture log(2);
    Replayed r(journal({"L|M0", "T|W200|W-1|R90|B120|C-1|M0|E0|D300|D-1|Target",
                        "V|W200|R90|B0|L-1|C-1|H-1|S-1|C-1|D10.5|M250|E2750|Time",
                        "V|W0|R0|B130|L50|C-1|H-1|S-1|C-1|D0|M3000|E5500|Time",
                        "P|W-1|R-1|B-1|L-1|C-1|H-1|S-1|D-1|M6001|E0|PauseStart",
                        "P|W0|R-1|B120|L-1|C-1|H-1|S-1|D0|M6250|E8000|Time",
                        "V|W-1|R-1|B-1|L-1|C-1|H-1|S-1|C-1|D-1|M9000|E9000|PauseEnd",
                        "V|W300|R95|B140|L-1|C-1|H-1|S-1|C-1|D20|M9250|E11750|Force", "L|M12000",
                        "V|W250|R80|B150|L-1|C-1|H-1|S-1|C-1|D5|M12250|E14750|Time",
                        "I|1|1|1|2|1|1|10|10|50|60|70|600|70|530"}),
               1, "/tmp/found/r1.pdzt.tmp");
    TTraining& ride = *r.ride;
    EXPECT_EQ(r.courseRider, 0);
    EXPECT_DOUBLE_EQ(ride.started, kStart);
    EXPECT_TRUE(ride.isStarted);
    EXPECT_TRUE(ride.isPause);
    EXPECT_TRUE(ride.isCrashed);
    EXPECT_EQ(ride.getCrashFilename(), "/tmp/found/r1.pdzt.tmp");
    // The best powers of the ride's kind of workout have been worked out.
    EXPECT_GE(ride.max5SecondsWatt, 0);
    EXPECT_GE(ride.max20MinWatt, 0);
    EXPECT_EQ(ride.max10SecondsWatt, -1);
    ASSERT_EQ(ride.lapList->count(), 2);
    EXPECT_EQ(ride.currentLap, ride.lapList->items(1));

    const TLap& first = *ride.lapList->items(0);
    EXPECT_EQ(first.started, 0);
    ASSERT_EQ(first.trainingValueList->count(), 7);
    EXPECT_TRUE(first.trainingValueList->items(0)->isTarget);
    EXPECT_EQ(first.trainingValueList->items(0)->durationPlanned, 300);
    EXPECT_TRUE(first.trainingValueList->items(3)->isPause);
    EXPECT_EQ(first.trainingValueList->items(6)->reason, "Force");
    EXPECT_EQ(first.trainingValueList->items(6)->millisecondsEnd, 11750);
    // The pause, up to its end marker, counts as gross time only.
    EXPECT_EQ(first.durationNetto, 8250);
    EXPECT_EQ(first.durationBrutto, 11750);
    // A closed lap keeps its means of heart rate, cadence and power with a count of 1.
    EXPECT_EQ(first.bpm, 135);
    EXPECT_EQ(first.bpmCount, 1);
    EXPECT_EQ(first.rpm, 62);
    EXPECT_EQ(first.watt, 167);
    EXPECT_EQ(first.wattCount, 1);
    EXPECT_EQ(first.lapWatt, 167);
    EXPECT_EQ(first.balance, 50);
    EXPECT_DOUBLE_EQ(first.distance, 30.5);

    const TLap& second = *ride.lapList->items(1);
    EXPECT_EQ(second.started, 12000);
    EXPECT_EQ(second.trainingValueList->lapStarted, 12000);
    EXPECT_EQ(second.trainingValueList->millisecondsDistanceStart, 12000);
    EXPECT_EQ(second.durationNetto, 2750);
    EXPECT_EQ(second.durationBrutto, 2750);
    EXPECT_EQ(second.lapBPM, 150);
    EXPECT_EQ(second.trainingValueList->nextToCombineIndex, 1);

    EXPECT_EQ(ride.durationNetto, 11000);
    EXPECT_EQ(ride.durationBrutto, 14500);
    EXPECT_EQ(ride.watt, 750);
    EXPECT_EQ(ride.wattCount, 4);
    EXPECT_EQ(ride.rpm, 265);
    EXPECT_EQ(ride.rpmCount, 4);
    EXPECT_EQ(ride.bpm, 420);
    EXPECT_EQ(ride.bpmCount, 3);
    EXPECT_DOUBLE_EQ(ride.distance, 35.5);
    EXPECT_DOUBLE_EQ(ride.distanceInSeq, 35.5);

    EXPECT_EQ(r.info.exerciseDurationGonePlanned, 70);
    ASSERT_EQ(ride.exerciseDoneList->count(), 2);
    EXPECT_EQ(ride.exerciseDoneList->getValue(0), 0);
    EXPECT_EQ(ride.exerciseDoneList->getValue(1), 70);
    EXPECT_EQ(ride.crashFileLastStoredLap, 1);
    EXPECT_EQ(ride.crashFileLastStoredValue, 1);
    const std::string text = log.text();
    for (const char* line : {"Start to read crash-file", "File read finished", "Init next crashfile infos"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(CrashJournalReplayTest, OlderLineFormsReadMissingValuesAsNone) {
    core::FakeClock clock(kStart);
    Replayed r(
        journal({"L|M0", "T|W200|W-1|R90|B120|C5|M0|E0|D300|Target",
                 "V|W200|R90|B130|L50|C3700|S60|C2|D1.5|M250|E2750|Time",
                 "P|W0|R-1|B120|L-1|C-1|S-1|D0|M3000|E4000|Time", "L|M5000",
                 "T|W180|W220|R85|B110|M5000|E0|D60|Target",
                 "G|0|47.1|8.2|420.5|W200|R90|B130|L-1|C-1|S-1|2023-03-15 12:00:02.000|D12.5",
                 "H|3|500|2023-03-15 12:00:02.000|W200|R90|B130|L-1|C-1|S-1|1.5|12.5|3|1|420.5|true|true"}),
        0);
    const TTraining& ride = *r.ride;
    ASSERT_EQ(ride.lapList->count(), 2);
    const TTrainingValueList& first = *ride.lapList->items(0)->trainingValueList;
    ASSERT_EQ(first.count(), 3);
    EXPECT_EQ(first.items(0)->climb, 5);
    EXPECT_EQ(first.items(0)->distance, -1.0);  // no distance target in the older form
    EXPECT_EQ(first.items(1)->coreHsi, -1);
    EXPECT_EQ(first.items(1)->smo2, 60);
    EXPECT_EQ(first.items(1)->climb, 2);
    EXPECT_EQ(first.items(1)->core, 3700);
    EXPECT_EQ(first.items(2)->coreHsi, -1);
    EXPECT_EQ(first.items(2)->millisecondsEnd, 4000);
    const TTrainingValue& oldest = *ride.lapList->items(1)->trainingValueList->items(0);
    EXPECT_EQ(oldest.climb, -1);
    EXPECT_EQ(oldest.wattEnd, 220);
    EXPECT_EQ(oldest.durationPlanned, 60);
    ASSERT_EQ(r.parts.count(), 1);
    ASSERT_EQ(r.parts.items(0)->count(), 1);
    const TTrainingGPXValue& point = *r.parts.items(0)->items(0);
    EXPECT_EQ(point.coreHsi, -1);
    EXPECT_EQ(point.eleStr, "420.5");
    EXPECT_DOUBLE_EQ(point.ele, 420.5);
    EXPECT_DOUBLE_EQ(point.distance, 12.5);

    TTrainingGPXValueList state;
    EXPECT_TRUE(state.setValuesFromString(r.lastGpxInfo, core::fileFormatSettings()));
    EXPECT_EQ(state.curPos, 3);
    EXPECT_EQ(state.lastCoreHsi, -1);
    EXPECT_DOUBLE_EQ(state.doneMeters, 1.5);
    EXPECT_DOUBLE_EQ(state.lastHeight, 420.5);
    EXPECT_TRUE(state.updateAscDsc);
}

TEST(CrashJournalReplayTest, LastLinesCountAndCoursePartsOpen) {
    core::FakeClock clock(kStart);
    const std::string g0 = "G|0|47.1|8.2|420|W200|R90|B130|L-1|C-1|H-1|S-1|2023-03-15 12:00:02.000|D0";
    const std::string g1 = "G|1|47.2|8.3||W210|R91|B131|L-1|C-1|H-1|S-1|2023-03-15 12:00:05.000|D10";
    const std::vector<std::string> body{
        "L|M0",
        "L|M0",  // marked again before its first entry
        "V|W200|R90|B130|L-1|C-1|H-1|S-1|C-1|D0|M250|E2750|Time",
        g0,
        "H|1|0|2023-03-15 12:00:02.000|W1|R1|B1|L-1|C-1|C-1|S-1|0|0|0|0|420|false|true",
        "I|1|1|1|2|1|1|10|10|50|60|40|600|40|560",
        "D|0|120|300",
        "R|2023-03-15 12:00:04.000|4000",
        g1,
        "Q|812.5",
        "H|2|0|2023-03-15 12:00:05.000|W2|R2|B2|L-1|C-1|C-1|S-1|0|10|0|0|420|false|true",
        "I|-1|1|1|2|1|1|10|10|50|60|99|600|99|500",
        "I|2|1|1|3|1|1|10|10|50|60|450|600|450|150",
        "W|60|390",
        "X|"};
    {
        Replayed r(journal(body, "1"), 1);
        EXPECT_EQ(r.courseRider, 1);
        EXPECT_EQ(r.ride->lapList->count(), 1);
        EXPECT_EQ(r.info.curLegNr, 2);  // the last position line that names its leg
        EXPECT_EQ(r.info.exerciseDurationGonePlanned, 450);
        EXPECT_EQ(r.lastGpxInfo, body[10]);
        EXPECT_DOUBLE_EQ(r.ride->distanceInSeq, 812.5);
        EXPECT_EQ(r.startTimes, std::vector<std::string>{"2023-03-15 12:00:04.000"});
        ASSERT_EQ(r.firstTimes.count(), 1);
        EXPECT_EQ(r.firstTimes.getValue(0), 4000);
        ASSERT_EQ(r.parts.count(), 2);
        EXPECT_EQ(r.parts.items(1)->items(0)->ele, 0);  // no elevation text
        const TDoubleList& done = *r.ride->exerciseDoneList;
        ASSERT_EQ(done.count(), 4);
        EXPECT_EQ(done.getValue(2), 300);
        EXPECT_EQ(done.getValue(3), 450);
        EXPECT_EQ(r.ride->crashFileLastStoredGPXList, 1);
        EXPECT_EQ(r.ride->crashFileLastStoredGPXEntry, 1);
    }
    {
        // The course belongs to the other rider; an even list of seconds done ends at the position.
        std::vector<std::string> other = body;
        other[6] = "D|0|120";
        Replayed r(journal(other, "2"), 1);
        EXPECT_EQ(r.courseRider, 2);
        EXPECT_EQ(r.ride->crashFileLastStoredGPXList, 0);
        EXPECT_EQ(r.ride->crashFileLastStoredGPXEntry, 0);
        const TDoubleList& done = *r.ride->exerciseDoneList;
        ASSERT_EQ(done.count(), 2);
        EXPECT_EQ(done.getValue(1), 450);
    }
}

// A target changed within a lap comes back where the journal has it: a short
// rebuilt list (it has no raw samples) neither moves it to the front nor lets
// it replace the lap's first target.
TEST(CrashJournalReplayTest, TargetsKeepTheirPlace) {
    core::FakeClock clock(kStart);
    Replayed r(journal({"L|M0", "T|W200|W-1|R90|B120|C-1|M0|E0|D300|D-1|Target",
                        "V|W200|R90|B130|L-1|C-1|H-1|S-1|C-1|D0|M250|E2750|Time",
                        "T|W250|W-1|R90|B120|C-1|M3000|E0|D300|D-1|Target",
                        "V|W250|R90|B130|L-1|C-1|H-1|S-1|C-1|D0|M3000|E5500|Time",
                        "T|W260|W-1|R90|B120|C-1|M6000|E0|D300|D2000|Target"}));
    const TTrainingValueList& list = *r.ride->currentLap->trainingValueList;
    ASSERT_EQ(list.count(), 5);
    EXPECT_EQ(list.items(0)->watt, 200);
    EXPECT_EQ(list.items(2)->watt, 250);
    EXPECT_EQ(list.items(2)->milliseconds, 3000);
    EXPECT_TRUE(list.items(4)->isTarget);
    EXPECT_EQ(list.items(4)->distance, 2000);
}

TEST(CrashJournalReplayTest, BrokenJournalsFailWithTheirStep) {
    struct BrokenCase {
        const char* name;
        std::vector<std::string> lines;
        const char* step;
    };
    const std::vector<BrokenCase> cases{
        {"TwoLines", {"a", ""}, "ErrorNo: 4"},
        {"StartTimeUnreadable", {"a", "", "S|yesterday|0"}, "ErrorNo: 4"},
        {"CutValueLine", journal({"L|M0", "V|W200|R9"}), "ErrorNo: 18"},
        {"NumberCutInTheMiddle", journal({"L|M0", "V|W2x|R90|B130|L-1|C-1|H-1|S-1|C-1|D0|M250|E2750|Time"}),
         "ErrorNo: 18"},
        {"TargetBeforeLap", journal({"T|W200|W-1|R90|B120|C-1|M0|E0|D300|D-1|Target"}), "ErrorNo: 12"},
        {"CutCoursePoint", journal({"G|0|47.1|8.2|4"}), "ErrorNo: 13"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        core::FakeClock clock(kStart);
        testsupport::LogCapture log(2);
        EXPECT_ANY_THROW({ Replayed r(c.lines); });
        EXPECT_TRUE(log.contains(c.step));
    }
}

// Entries of a damaged journal whose times are negative, end before they start
// or lie beyond the time since the start are left out with a log line each; the
// rest of the ride comes back, and its durations stay in range.
TEST(CrashJournalReplayTest, EntriesWithTimesThatDoNotFitAreSkipped) {
    const std::string v200 = "V|W200|R90|B130|L-1|C-1|H-1|S-1|C-1|D0|";
    struct Case {
        const char* name;
        std::vector<std::string> body;
        double clockSeconds;  // since the journal's start
        std::vector<int> entriesPerLap;
        int skipped;
    };
    const std::vector<Case> cases{
        {"NegativeStart", {"L|M0", v200 + "M-7250|E250|Time", v200 + "M250|E2750|Time"}, 60, {1}, 1},
        {"NegativeEnd", {"L|M0", v200 + "M0|E-26002|Time", v200 + "M250|E2750|Time"}, 60, {1}, 1},
        {"EndBeforeStart", {"L|M0", v200 + "M3000|E2000|Time"}, 60, {0}, 1},
        // A pause ended in the moment it began: its end marker lies a millisecond
        // before the pause's start, as a live ride writes it.
        {"PauseOfAMoment",
         {"L|M0", v200 + "M0|E2000|Time", "P|W-1|R-1|B-1|L-1|C-1|H-1|S-1|D-1|M2001|E0|PauseStart",
          "V|W-1|R-1|B-1|L-1|C-1|H-1|S-1|C-1|D-1|M2000|E2000|PauseEnd"},
         60,
         {3},
         0},
        {"BeyondTheRide", {"L|M0", v200 + "M250|E2750|Time", v200 + "M2147483647|E2147483647|Time"}, 60, {1}, 1},
        {"PauseEndBeforeStart",
         {"L|M0", v200 + "M0|E2500|Time", "P|W0|R-1|B120|L-1|C-1|H-1|S-1|D0|M6250|E6000|Time"},
         60,
         {1},
         1},
        {"NegativeTarget", {"L|M0", "T|W200|W-1|R90|B120|C-1|M-5|E0|D300|D-1|Target", v200 + "M0|E2500|Time"}, 60, {1}, 1},
        // The entries of a lap that lies beyond the ride stay in the lap before.
        {"LapBeyondTheRide", {"L|M0", v200 + "M0|E2500|Time", "L|M2147483647", v200 + "M2500|E5000|Time"}, 60, {2}, 1},
        // After a resume the new lap starts at the ride's gross time, which may lie
        // before the last entry written: its entries are kept.
        {"LapOfAResume", {"L|M0", v200 + "M3000|E5000|Time", "L|M2000", v200 + "M2000|E4500|Time"}, 60, {1, 1}, 0},
        // Within the time since the start, with room for a clock change.
        {"WithinTheRoomForAClockChange", {"L|M0", v200 + "M0|E3600000|Time"}, 60, {1}, 0},
        // A clock set back before the start leaves the length unchecked.
        {"ClockBeforeTheStart", {"L|M0", v200 + "M0|E2147483647|Time"}, -86400, {1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::FakeClock clock(kStart + c.clockSeconds / 86400);
        testsupport::LogCapture log(2);
        Replayed r(journal(c.body));
        TTraining& ride = *r.ride;
        ASSERT_EQ(ride.lapList->count(), static_cast<int>(c.entriesPerLap.size()));
        for (int i = 0; i < ride.lapList->count(); ++i) {
            const TTrainingValueList& values = *ride.lapList->items(i)->trainingValueList;
            const auto entries = std::count_if(values.begin(), values.end(),
                                               [](const TTrainingValue* v) { return !v->isTarget; });
            EXPECT_EQ(entries, c.entriesPerLap[static_cast<std::size_t>(i)]) << i;
            EXPECT_GE(ride.lapList->items(i)->durationBrutto, 0) << i;
        }
        EXPECT_GE(ride.durationNetto, 0);
        EXPECT_LE(ride.durationNetto, ride.durationBrutto);
        int logged = 0;
        for (const std::string& line : log.lines())
            if (line.find("skipped, its times do not fit the ride") != std::string::npos) ++logged;
        EXPECT_EQ(logged, c.skipped);
    }
}

// Zone seconds of rides whose entries lie far apart or out of order: each zone
// holds at least nothing and at most the whole ride.
TEST(CrashJournalReplayTest, ZoneSecondsStayWithinTheRide) {
    const std::string seeds = std::string(PEDALZON_TEST_DATA) + "/../../fuzz/seeds/journal_fuzz/";
    for (const char* file : {"power-span-from-negative-start.pdzt.tmp", "heart-rate-span-from-negative-start.pdzt.tmp",
                             "power-zone-sum-past-32-bits.pdzt.tmp", "power-zone-sum-of-far-entries.pdzt.tmp"}) {
        for (const double clockDays : {60.0 / 86400, -1.0, 30.0}) {
            SCOPED_TRACE(std::string(file) + " " + std::to_string(clockDays));
            core::FakeClock clock(kStart + clockDays);
            Replayed r(TFileUtils::readFileUTF8(seeds + file));
            TTraining& ride = *r.ride;
            ride.targetWattLevelCounterList = std::make_unique<TLevelCounterList>();
            ride.targetWattLevelCounterList->fillWithWattDefaults(nullptr, false);
            ride.targetBPMLevelCounterList = std::make_unique<TLevelCounterList>();
            ride.targetBPMLevelCounterList->fillWithBPMDefaults(nullptr);
            ride.fillActualSeconds();
            const std::int64_t most = (std::max(ride.durationBrutto, ride.durationNetto) + 999) / 1000;
            for (const TLevelCounterList* list : {ride.targetWattLevelCounterList.get(), ride.targetBPMLevelCounterList.get()}) {
                for (const TLevelCounter* counter : *list) {
                    EXPECT_GE(counter->actualSeconds, 0) << counter->shortName;
                    EXPECT_LE(counter->actualSeconds, most) << counter->shortName;
                }
            }
        }
    }
}

// Journals as the program leaves them and as fuzzing found them: each is
// replayed, resumed and stopped, its graphs scaled, and stored; the stored
// ride file reads back with the laps and entries of the ride.
TEST(CrashJournalReplayTest, FoundInputsAreResumedAndStored) {
    struct Case {
        const char* file;
        int laps;
    };
    const Case cases[] = {
        {"laps-pause.pdzt.tmp", 2},
        {"course.pdzt.tmp", 2},
        // NUL bytes in a reason and a block of them at the end, as a power
        // failure leaves a file: the stored ride file must not hold them.
        {"nul-bytes.pdzt.tmp", 2},
        // Values at the 32-bit limit: the ride's statistics and scalings hold them.
        {"top-values.pdzt.tmp", 1},
        // A lap beyond the ride and an entry ending before the start: both are left out.
        {"far-times.pdzt.tmp", 1},
        // A journal begun ten years before the ride is taken up again, as in an
        // input the journal target timed out on: the durations run past the
        // 32-bit milliseconds.
        {"years-before.pdzt.tmp", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::TempDir dir;
        core::FakeClock clock(kStart + 60.0 / 86400);
        const std::string path = dir.copy(std::string(PEDALZON_TEST_DATA) + "/journals/" + c.file);
        Replayed r(TFileUtils::readFileUTF8(path), 1, path);
        TTraining& ride = *r.ride;
        ASSERT_EQ(ride.lapList->count(), c.laps);
        ride.addEmptyLineCrashFile();
        ride.resume(position(60), ride.isCrashed);
        clock.set(kStart + 70.0 / 86400);
        ride.stop(position(70));
        // The power axis reaches up to the highest power.
        const std::unique_ptr<TIntegerList> wattAxis = ride.getMinMaxWatt();
        ASSERT_EQ(wattAxis->count(), 4);
        EXPECT_GE(wattAxis->getValue(1), ride.getMaxWatt(false));
        for (auto axis : {&TTraining::getMinMaxBPM, &TTraining::getMinMaxRPM, &TTraining::getMinMaxBalance,
                          &TTraining::getMinMaxCore, &TTraining::getMinMaxSmo2, &TTraining::getMinMaxClimb})
            EXPECT_EQ((ride.*axis)()->count(), 4);
        ride.save(dir.file("ride.pdzt"), core::fileFormatSettings(), false, false, 1, 0, 0, "", "", "", "");
        ASSERT_TRUE(ride.isStored);

        TTraining stored(dir.file("ride.pdzt"));
        ASSERT_EQ(stored.read(core::fileFormatSettings(), false, "", "", "", ""), "");
        ASSERT_NE(stored.lapList, nullptr);
        ASSERT_EQ(stored.lapList->count(), c.laps);
        EXPECT_EQ(stored.durationBrutto, ride.durationBrutto);
        EXPECT_EQ(stored.durationNetto, ride.durationNetto);
        for (int i = 0; i < c.laps; ++i) {
            const TTrainingValueList& read = *stored.lapList->items(i)->trainingValueList;
            const TTrainingValueList& replayed = *ride.lapList->items(i)->trainingValueList;
            ASSERT_EQ(read.count(), replayed.count()) << i;
            for (int k = 0; k < read.count(); ++k) {
                std::string reason = replayed.items(k)->reason;
                std::erase(reason, '\0');
                EXPECT_EQ(read.items(k)->reason, reason) << i << "." << k;
                EXPECT_EQ(read.items(k)->milliseconds, replayed.items(k)->milliseconds) << i << "." << k;
            }
        }
    }
}

TEST(CrashJournalTest, CourseStateLineRoundTrip) {
    TTrainingGPXValueList part;
    part.curPos = 7;
    part.doneMillis = 1234;
    part.lastTime = kStart + 1.0 / 86400;
    part.lastWatt = 210;
    part.lastRPM = 88;
    part.lastBPM = 141;
    part.lastBalance = 49;
    part.lastCore = 3710;
    part.lastCoreHsi = 3;
    part.lastSmo2 = 61;
    part.doneMeters = 3.25;
    part.dist = 1250.5;
    part.doneAsc = 12;
    part.doneDsc = 4.5;
    part.lastHeight = 433.1;
    part.updateAscDsc = true;
    const TFormatSettings fs = core::fileFormatSettings();
    const std::string line = part.getValuesString(false, fs);
    EXPECT_EQ(line,
              "H|7|1234|2023-03-15 "
              "12:00:01.000|W210|R88|B141|L49|C3710|C3|S61|3.25|1250.5|12|4.5|433.1|true|false");
    TTrainingGPXValueList back;
    EXPECT_FALSE(back.setValuesFromString(line, fs));
    EXPECT_EQ(back.getValuesString(false, fs), line);
    EXPECT_THROW(back.setValuesFromString("H|7|12", fs), std::exception);
}

// A failed write leaves the counters, so that the next append writes the same entries.
TEST(CrashJournalTest, CountersAdvanceOnlyAfterAWrite) {
    JournalFolder f;
    core::FakeClock clock(kStart);
    testsupport::LogCapture log(2);
    auto ride = journalRide();
    ride->start(0, false);
    ASSERT_TRUE(ride->initCrashFile(true, true, f.rides, 0, nullptr, f.app, f.data, "", ""));
    const std::string path = ride->getCrashFilename();
    ride->setTargets(120, 200, -1, -99, 90, 300, -1, true, false, nullptr);  // appends the target
    ASSERT_EQ(ride->crashFileLastStoredValue, 1);
    clock.set(addMs(kStart, 1000));
    ride->addWatt(core::Clock::now(), 200, -1);
    ride->combineValues(true, 5);
    TFileUtils::setLockedFolderForTests(f.rides);
    ride->appendToCrashFile(nullptr);
    TFileUtils::setLockedFolderForTests("");
    EXPECT_TRUE(log.contains("ignore crash file write error: "));
    EXPECT_EQ(ride->crashFileLastStoredValue, 1);
    ride->appendToCrashFile(nullptr);
    EXPECT_EQ(ride->crashFileLastStoredValue, 2);
    EXPECT_EQ(tail(fileLines(path), 5),
              std::vector<std::string>{"V|W200|R-1|B-1|L-1|C-1|H-1|S-1|C-1|D0|M1000|E1000|Force"});
}

TEST(CrashJournalTest, SingleLineWritersAndStop) {
    JournalFolder f;
    core::FakeClock clock(kStart);
    auto ride = journalRide();
    ride->start(0, false);
    ASSERT_TRUE(ride->initCrashFile(true, true, f.rides, 1, nullptr, f.app, f.data, "", ""));
    ride->addGPXDistanceToCrashFile(812.5);
    ride->writeFirstTimeInMillisToCrashFile(addMs(kStart, 4000), 4000);
    ride->addEmptyLineCrashFile();
    ride->distanceInSeq = 25;
    ride->wardInCrashFile(60, 1, position(390));
    clock.set(addMs(kStart, 2000));
    ride->stop(nullptr);
    EXPECT_EQ(tail(fileLines(ride->getCrashFilename()), 3),
              (std::vector<std::string>{"Q|812.5", "R|2023-03-15 12:00:04.000|4000", "",
                                        "I|1|1|1|2|1|1|0|0|0|0|330|0|0|0", "W|60|390",
                                        "I|1|1|1|2|1|1|0|0|0|0|390|0|0|0", "Q|25",
                                        // The ride's lap, though it ended without entries.
                                        "L|M0", "X|"}));
}

TEST(CrashJournalTest, DeleteOnlyInsideProgramFolders) {
    JournalFolder f;
    testsupport::TempDir outside("pdz-outside");
    core::FakeClock clock(kStart);
    testsupport::LogCapture log(2);
    auto ride = journalRide();
    ride->start(0, false);
    ASSERT_TRUE(ride->initCrashFile(true, true, outside.dir(), 0, nullptr, f.app, f.data, "", ""));
    const std::string away = ride->getCrashFilename();
    ride->deleteCrashFile();
    EXPECT_TRUE(std::filesystem::exists(away));
    EXPECT_TRUE(log.contains("deleteCrashFile-Error: "));
    EXPECT_TRUE(ride->getCrashFilename().empty());

    ASSERT_TRUE(ride->initCrashFile(true, true, f.rides, 0, nullptr, f.app, f.data, "", ""));
    const std::string inside = ride->getCrashFilename();
    ride->deleteCrashFile();
    EXPECT_FALSE(std::filesystem::exists(inside));
    EXPECT_TRUE(ride->getCrashFilename().empty());
}

// ---- A ride killed mid-way and resumed from its journal ------------------------------

// In time order, a target before the other entries of its moment.
std::vector<const TTrainingValue*> byTime(std::vector<const TTrainingValue*> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const TTrainingValue* a, const TTrainingValue* b) {
        return a->milliseconds != b->milliseconds ? a->milliseconds < b->milliseconds
                                                  : a->isTarget && !b->isTarget;
    });
    return entries;
}

// The replayed lap holds the live lap's finished entries, in order (or, with
// `sorted`, in time order), as far as the journal was written.
void expectSameEntries(const TLap& live, const TLap& replayed, bool whole, bool sorted = false) {
    std::vector<const TTrainingValue*> shown;
    for (const TTrainingValue* v : *live.trainingValueList) {
        if (v && v->toDisplay && v->reason != "Prov") shown.push_back(v);
    }
    std::vector<const TTrainingValue*> rebuilt(replayed.trainingValueList->begin(),
                                               replayed.trainingValueList->end());
    if (sorted) {
        shown = byTime(shown);
        rebuilt = byTime(rebuilt);
    }
    const TTrainingValueList& back = *replayed.trainingValueList;
    if (whole)
        ASSERT_EQ(static_cast<int>(shown.size()), back.count());
    else
        ASSERT_LE(back.count(), static_cast<int>(shown.size()));
    for (int i = 0; i < back.count(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const TTrainingValue& a = *shown[static_cast<std::size_t>(i)];
        const TTrainingValue& b = *rebuilt[static_cast<std::size_t>(i)];
        EXPECT_EQ(a.reason, b.reason);
        EXPECT_EQ(a.isTarget, b.isTarget);
        EXPECT_EQ(a.isPause, b.isPause);
        EXPECT_EQ(a.milliseconds, b.milliseconds);
        if (!a.isTarget && !a.isPause) {
            EXPECT_EQ(a.millisecondsEnd == 0 ? a.milliseconds : a.millisecondsEnd, b.millisecondsEnd);
        }
        EXPECT_EQ(a.watt, b.watt);
        EXPECT_EQ(a.rpm, b.rpm);
        EXPECT_EQ(a.bpm, b.bpm);
        EXPECT_EQ(a.balance, b.balance);
        EXPECT_NEAR(a.distance, b.distance, 1e-9);
    }
}

TEST(CrashJournalResumeTest, KilledRideComesBackFromItsJournal) {
    JournalFolder f;
    core::FakeClock clock(kStart);
    TTrainingValueList::combineBecauseOfTimeRatio = 3000;
    auto live = journalRide();
    auto power = std::make_shared<FakePowerSensor>();
    live->powerLink = power;
    live->setTargets(120, 200, -1, -99, 90, 600, -1, true, false, nullptr);
    live->start(0, false);
    ASSERT_TRUE(live->initCrashFile(true, true, f.rides, 0, position(0), f.app, f.data, "", ""));
    std::int64_t lastMerge = 0;
    std::int64_t lastAppend = 0;
    std::int64_t lastAppendAt = 0;
    // Samples every 250 ms, a speed every second, the periodic merge every 3 s
    // and the journal at most once a minute right after a merge.
    const auto ride = [&](std::int64_t fromMs, std::int64_t toMs) {
        std::int64_t lastSpeedMs = fromMs;
        for (std::int64_t ms = fromMs; ms < toMs; ms += 250) {
            clock.set(addMs(kStart, static_cast<double>(ms)));
            const TDateTime now = core::Clock::now();
            live->addWatt(now, 180 + static_cast<std::int32_t>(ms / 250 % 40), 50);
            live->addRPM(now, 85 + static_cast<std::int32_t>(ms / 1000 % 10));
            live->addBPM(now, 120 + static_cast<std::int32_t>(ms / 5000 % 30));
            if (ms % 1000 == 0 && ms > fromMs) {
                auto speed = std::make_unique<TMySpeed>();
                speed->millis = static_cast<std::int32_t>(ms - lastSpeedMs);
                speed->lastDistance = 8.5 * speed->millis / 1000.0;
                speed->curKmH = 30.6;
                lastSpeedMs = ms;
                live->addSpeed(now, std::move(speed), true, false);
                power->lastSpeedTime = now;
            }
            if (ms - lastMerge >= 3000) {
                live->combineValues(false, 5);
                lastMerge = ms;
                if (ms - lastAppend >= 60000) {
                    live->appendToCrashFile(position(static_cast<double>(ms) / 1000).get());
                    lastAppend = ms;
                    lastAppendAt = ms;
                }
            }
        }
        clock.set(addMs(kStart, static_cast<double>(toMs)));
    };
    ride(0, 200000);
    live->pause(position(200));
    clock.set(addMs(kStart, 230000));
    live->resume(position(200), false);
    ride(230000, 400000);
    live->lap(true, position(370));
    live->setTargets(130, 250, -1, -99, 95, 600, -1, true, false, position(370));
    ride(400000, 621000);  // the program is gone after this
    ASSERT_EQ(lastAppendAt, 602000);

    const std::string path = live->getCrashFilename();
    const std::vector<std::string> lines = TFileUtils::readFileUTF8(path);
    clock.set(addMs(kStart, 700000));
    Replayed r(lines, 1, path);
    TTraining& back = *r.ride;
    EXPECT_TRUE(back.isPause);
    EXPECT_TRUE(back.isCrashed);
    ASSERT_EQ(back.lapList->count(), live->lapList->count());
    const TLap& liveFirst = *live->lapList->items(0);
    const TLap& backFirst = *back.lapList->items(0);
    expectSameEntries(liveFirst, backFirst, true);
    // The closed lap's durations, to within the sample interval before its pause and its end.
    EXPECT_NEAR(backFirst.durationNetto, liveFirst.durationNetto, 2 * 250 + 1);
    EXPECT_NEAR(backFirst.durationBrutto, liveFirst.durationBrutto, 250 + 1);
    EXPECT_NEAR(backFirst.distance, liveFirst.distance, 2 * 8.5 + 0.01);

    const TLap& liveSecond = *live->lapList->items(1);
    const TLap& backSecond = *back.lapList->items(1);
    EXPECT_EQ(backSecond.started, liveSecond.started);
    expectSameEntries(liveSecond, backSecond, false);
    // The open lap up to the entry finished by the merge before the last write.
    const TTrainingValue& lastBack = *backSecond.trainingValueList->last();
    EXPECT_GT(lastBack.millisecondsEnd, lastAppendAt - 3500);
    EXPECT_LE(lastBack.millisecondsEnd, lastAppendAt);
    EXPECT_EQ(backSecond.durationNetto, lastBack.millisecondsEnd - backSecond.started);
    EXPECT_EQ(back.durationNetto, backFirst.durationNetto + backSecond.durationNetto);
    EXPECT_EQ(back.durationBrutto, backFirst.durationBrutto + backSecond.durationBrutto);
    EXPECT_EQ(r.info.exerciseDurationGonePlanned, 602);

    // The resumed ride goes on in the same journal; read again, it holds both laps.
    const std::int64_t nettoBefore = back.durationNetto;
    const int entriesBefore = backSecond.trainingValueList->count();
    back.resume(position(602), back.isCrashed);
    EXPECT_FALSE(back.isPause);
    back.addEmptyLineCrashFile();
    for (std::int64_t ms = 700250; ms < 710000; ms += 250) {
        clock.set(addMs(kStart, static_cast<double>(ms)));
        back.addWatt(core::Clock::now(), 300, -1);
    }
    back.combineValues(true, 5);
    back.appendToCrashFile(position(612).get());
    back.stop(position(612));
    const std::vector<std::string> again = TFileUtils::readFileUTF8(path);
    EXPECT_EQ(again.back(), "X|");
    Replayed second(again, 1, path);
    ASSERT_EQ(second.ride->lapList->count(), 2);
    const TTrainingValueList& resumed = *second.ride->lapList->items(1)->trainingValueList;
    // The pause end and three entries of the new values.
    ASSERT_EQ(resumed.count(), entriesBefore + 4);
    expectSameEntries(backSecond, *second.ride->lapList->items(1), true);
    EXPECT_EQ(resumed.items(entriesBefore)->reason, "PauseEnd");
    EXPECT_EQ(resumed.last()->watt, 300);
    EXPECT_EQ(second.ride->durationNetto, nettoBefore + 9750);
}

// Laps pressed between two journal writes: every lap begun before the last
// write comes back after a crash, also one whose entries are all still merging
// at that write, or that holds none yet.
TEST(CrashJournalResumeTest, LapsBegunBeforeTheLastWriteComeBack) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> laps;    // ride times the rider pressed lap
        std::vector<std::int64_t> starts;  // lap starts after the crash
    };
    const Case cases[] = {
        {"entries of the new lap merging", {118000}, {0, 118000}},
        {"no entry in the new lap yet", {119900}, {0, 119900}},
        {"two laps since the write before", {70000, 100000}, {0, 70000, 100000}},
        {"lap after the last write", {150000}, {0}},
        {"no lap", {}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalFolder f;
        core::FakeClock clock(kStart);
        TTrainingValueList::combineBecauseOfTimeRatio = 3000;
        auto live = journalRide();
        live->start(0, false);
        ASSERT_TRUE(live->initCrashFile(true, true, f.rides, 0, nullptr, f.app, f.data, "", ""));
        // A sample a second, the merge every 3 s, the journal at 60 and 120 s; gone at 179 s.
        for (std::int64_t ms = 100; ms < 179000; ms += 100) {
            clock.set(addMs(kStart, static_cast<double>(ms)));
            for (std::int64_t lapAt : c.laps)
                if (lapAt == ms) live->lap(true, nullptr);
            if (ms % 1000 == 0) live->addWatt(core::Clock::now(), 200, -1);
            if (ms % 3000 == 0) live->combineValues(false, 5);
            if (ms == 60000 || ms == 120000) live->appendToCrashFile(nullptr);
        }
        Replayed r(TFileUtils::readFileUTF8(live->getCrashFilename()), 1, live->getCrashFilename());
        std::vector<std::int64_t> starts;
        for (const TLap* lap : *r.ride->lapList) starts.push_back(lap->started);
        EXPECT_EQ(starts, c.starts);
    }
}

// The sensor thread feeds the ride, merges every few samples and appends the
// journal, while the UI thread reads, copies, pauses, laps and sets targets.
// Afterwards the journal gives back the ride's laps and entries.
TEST(CrashJournalConcurrencyTest, IntakeThreadAgainstUiThread) {
    JournalFolder f;
    core::FakeClock clock(kStart);
    TTrainingValueList::combineBecauseOfTimeRatio = 1500;
    auto ride = journalRide();
    auto trainer = std::make_shared<RecordingTrainer>();
    ride->trainerLink = trainer;
    ride->setTargets(120, 200, -1, -99, 90, 600, -1, true, false, nullptr);
    ride->start(0, false);
    ASSERT_TRUE(ride->initCrashFile(true, true, f.rides, 0, position(0), f.app, f.data, "", ""));
    std::atomic<bool> done{false};

    std::thread intake([&] {
        for (int i = 1; i <= 4000; ++i) {
            clock.advanceMs(250);
            const TDateTime now = core::Clock::now();
            ride->addWatt(now, 150 + i % 100, 50);
            ride->addRPM(now, 80 + i % 20);
            ride->addBPM(now, 110 + i % 40);
            if (i % 4 == 0) {
                auto speed = std::make_unique<TMySpeed>();
                speed->millis = 1000;
                speed->lastDistance = 8;
                speed->curKmH = 28.8;
                ride->addSpeed(now, std::move(speed), true, false);
            }
            if (i % 8 == 0) ride->combineValues(false, 5);
            if (i % 120 == 0) ride->appendToCrashFile(position(i / 4.0).get());
        }
        done = true;
    });

    std::int64_t seen = 0;
    int round = 0;
    while (!done) {
        ++round;
        {
            auto guard = ride->lock();
            for (const TLap* lap : *ride->lapList) {
                auto listGuard = lap->trainingValueList->lock();
                for (const TTrainingValue* v : *lap->trainingValueList) {
                    if (v && v->toDisplay) seen += v->milliseconds >= 0 ? 1 : 0;
                }
            }
        }
        auto copy = ride->deepCopy();
        EXPECT_GE(copy->lapList->count(), 1);
        ride->getCurrentWattExt();
        if (round % 7 == 0) {
            ride->pause(position(round));
            ride->resume(position(round), false);
        }
        // A lap at least a moment after the previous one (laps of one instant
        // are a single lap in the journal).
        if (round % 11 == 0) {
            const std::int64_t now = TPowerValueList::millisBetween(ride->started, core::Clock::now());
            std::int64_t lastLapStart = 0;
            {
                auto guard = ride->lock();
                lastLapStart = ride->lapList->last()->started;
            }
            if (lastLapStart < now) ride->lap(true, position(round));
        }
        // A target in a lap's first moments replaces the lap's first target in
        // place, which an earlier append cannot take back: set them later.
        bool settled = false;
        {
            auto guard = ride->lock();
            settled = ride->currentLap->trainingValueList->count() >= 5;
        }
        if (round % 13 == 0 && settled)
            ride->setTargets(120, 180 + round % 50, -1, -99, 90, 300, -1, true, false, position(round));
        if (round % 5 == 0) ride->changeWatt(5, true, false);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    intake.join();
    EXPECT_GT(seen, 0);
    ride->stop(position(1000));

    const std::string path = ride->getCrashFilename();
    Replayed r(TFileUtils::readFileUTF8(path), 1, path);
    ASSERT_EQ(r.ride->lapList->count(), ride->lapList->count());
    for (int i = 0; i < ride->lapList->count(); ++i) {
        SCOPED_TRACE("lap " + std::to_string(i));
        EXPECT_EQ(r.ride->lapList->items(i)->started, ride->lapList->items(i)->started);
        // A target put in front of a young lap after an append comes back behind its entries.
        expectSameEntries(*ride->lapList->items(i), *r.ride->lapList->items(i), true, true);
    }
    TTrainingValueList::combineBecauseOfTimeRatio = 3000;
}

}  // namespace
