/*
 * Tests importErgMrc, which reads ERG (watts) and MRC (percent) course files into legs. Also
 * covered are the level helpers, selectEditorMaxRatio, detectWorkoutFileKind, and
 * importWorkoutFileInto, which picks a reader for a file by its kind. ErgRun pairs an exercise
 * with an import context whose showError collects every message. FileRun and the
 * WorkoutImportDispatchFiles fixture send real files through the dispatch. Their host hands out
 * the exercise to fill, counts new exercises and media-selector offers, and carries a reader table
 * that tests can fill per case.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/WorkoutImport.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

using Lines = std::vector<std::string>;

// Public GoldenCheetah sample files below the test data directory.
const std::string kGc = std::string(PEDALZON_TEST_DATA) + "/workouts/import/goldencheetah/";

// A reader run with its errors collected.
struct ErgRun {
    TExercise ex;
    std::vector<std::string> errors;
    TWorkoutImportContext context;
    // showError captures this, so messages always land in the object that was constructed; a copy
    // of an ErgRun would still report to the original.
    ErgRun() {
        context.myExerciseDirectory = "/data/myExercises";
        context.showError = [this](const std::string& t) { errors.push_back(t); };
    }
    // percent switches the reader to MRC. The path supplies the base name used for the exercise's
    // filename, and an empty path leaves that filename empty.
    int erg(const Lines& lines, bool percent = false, const std::string& path = "/in/Ride.erg") {
        return importErgMrc(ex, path, lines, percent, context);
    }
    // seq and leg assume the importer created at least one sequence, so call them only after a
    // successful read or a check of the sequence count.
    const TSequence& seq() const { return *ex.sequenceList[0]; }
    const TLeg& leg(int i) const { return *seq().legList[i]; }
};

// Wraps the given header and data lines in the smallest ERG frame the importer accepts: VERSION,
// UNITS, the caller's header lines, MINUTES WATTS, then the course data block.
Lines ergFile(const Lines& header, const Lines& data) {
    Lines lines{"[COURSE HEADER]", "VERSION = 2", "UNITS = ENGLISH"};
    lines.insert(lines.end(), header.begin(), header.end());
    lines.push_back("MINUTES WATTS");
    lines.push_back("[END COURSE HEADER]");
    lines.push_back("[COURSE DATA]");
    lines.insert(lines.end(), data.begin(), data.end());
    lines.push_back("[END COURSE DATA]");
    return lines;
}

TEST(WorkoutImportLevels, PercentAndSlopeBandsIncludeTheirUpperEdge) {
    struct Case {
        int value;
        TLegLevel percent;
    };
    // Each band includes its upper edge: 55 is still XS and 56 is S; 105 is L and 106 is XL.
    // Negative values fall into XS. Only legLevel changes; levelRatio keeps 42.
    for (const Case c : {Case{-20, TLegLevel::XS}, Case{0, TLegLevel::XS}, Case{55, TLegLevel::XS},
                         Case{56, TLegLevel::S}, Case{75, TLegLevel::S}, Case{76, TLegLevel::M},
                         Case{90, TLegLevel::M}, Case{105, TLegLevel::L}, Case{106, TLegLevel::XL},
                         Case{120, TLegLevel::XL}, Case{150, TLegLevel::XXL}, Case{151, TLegLevel::XXXL}}) {
        TLeg leg;
        leg.levelRatio = 42;
        setLegLevelFromPercent(leg, c.value);
        EXPECT_EQ(leg.legLevel, c.percent) << c.value;
        EXPECT_EQ(leg.levelRatio, 42);
    }
    // Slope bands: -1 is XS, 0 and 1 are S, 3 and 4 are L, and 9 or more is XXXL.
    for (const Case c : {Case{-1, TLegLevel::XS}, Case{0, TLegLevel::S}, Case{1, TLegLevel::S},
                         Case{2, TLegLevel::M}, Case{3, TLegLevel::L}, Case{4, TLegLevel::L},
                         Case{6, TLegLevel::XL}, Case{8, TLegLevel::XXL}, Case{9, TLegLevel::XXXL}}) {
        TLeg leg;
        setLegLevelFromSlope(leg, c.value);
        EXPECT_EQ(leg.legLevel, c.percent) << c.value;
    }
}

TEST(WorkoutImportLevels, MaxRatioIsTheFirstEntryAboveTheHighestValue) {
    struct Case {
        int highest;
        int index;
        int max;
    };
    // The return value is the index of the first table entry above the highest value, and that
    // entry becomes maxLevelRatioDisplay: 100 gives index 1 (120) and 1999 gives index 12 (2000).
    // From 2000 on the result is -1 and the preset 333 stays.
    for (const Case c : {Case{0, 0, 100}, Case{100, 1, 120}, Case{119, 1, 120}, Case{1999, 12, 2000},
                         Case{2000, -1, 333}, Case{5000, -1, 333}}) {
        TExercise ex;
        ex.maxLevelRatioDisplay = 333;
        EXPECT_EQ(selectEditorMaxRatio(ex, c.highest), c.index) << c.highest;
        EXPECT_EQ(ex.maxLevelRatioDisplay, c.max) << c.highest;
    }
}

TEST(WorkoutImportErg, PairsOfDataLinesBecomeLegs) {
    struct Case {
        const char* what;
        Lines data;
        std::vector<std::int32_t> durations;
        std::vector<std::int32_t> starts;
        std::vector<std::int32_t> ends;
    };
    // Points are "minutes watts" taken in pairs, and duration is the minute difference times 60.
    // Equal watts give a steady leg (end -1), different watts a ramp: "0 100", "10 200" gives 600
    // s from 100 to 200. A gap counts toward the next leg: 5 to 15 gives 600 s. A leftover point
    // later than the last end adds a leg from the previous watts; one at the same minute adds
    // nothing. A lone point at minute 10 gives a steady 600 s leg.
    const std::vector<Case> cases{
        {"two steady legs", {"0.00 100", "5.00 100", "5.00 200", "10.00 200"}, {300, 300}, {100, 200}, {-1, -1}},
        {"one ramp", {"0 100", "10 200"}, {600}, {100}, {200}},
        {"third line ignored", {"0 100", "5 100", "5 300"}, {300}, {100}, {-1}},
        {"half minutes", {"0 100", "5.5 100"}, {330}, {100}, {-1}},
        {"TAB separator", {"0\t120", "2\t120"}, {120}, {120}, {-1}},
        {"gap absorbed", {"0 100", "5 100", "10 150", "15 150"}, {300, 600}, {100, 150}, {-1, -1}},
        {"zero-length leg kept", {"0 100", "5 100", "5 150", "5 150"}, {300, 0}, {100, 150}, {-1, -1}},
        // A point left after the pairs is the workout's end: the stretch up to it is ridden.
        {"last point ends the workout", {"0 100", "1 140", "2 180"}, {60, 60}, {100, 140}, {140, 180}},
        {"last point after a step", {"0 100", "5 100", "10 200"}, {300, 300}, {100, 100}, {-1, 200}},
        {"single point", {"10 200"}, {600}, {200}, {-1}},
    };
    for (const Case& c : cases) {
        ErgRun r;
        // Every case must succeed without a single error message.
        EXPECT_EQ(r.erg(ergFile({}, c.data)), 0) << c.what;
        EXPECT_TRUE(r.errors.empty()) << c.what;
        ASSERT_EQ(r.seq().legList.count(), static_cast<int>(c.durations.size())) << c.what;
        for (std::size_t i = 0; i < c.durations.size(); ++i) {
            EXPECT_EQ(r.leg(i).duration, c.durations[i]) << c.what;
            EXPECT_EQ(r.leg(i).levelRatio, c.starts[i]) << c.what;
            EXPECT_EQ(r.leg(i).levelRatioEnd, c.ends[i]) << c.what;
            // The importer sets no extra targets and no cadence.
            EXPECT_EQ(r.leg(i).levelRatio5s, -1);
            EXPECT_EQ(r.leg(i).rpm, 0);
        }
    }
}

TEST(WorkoutImportErg, WorkoutFieldsAndFileName) {
    ErgRun r;
    r.context.sportType = "Road";
    ASSERT_EQ(r.erg(ergFile({"FILE NAME = Hill.erg", "FTP = 250"}, {"0 250", "1 250", "1 100", "2 100"})), 0);
    EXPECT_EQ(r.ex.name, "Hill.erg");
    // The stored filename is the exercise directory plus the input's base name with ".pdzx"
    // appended; the ".erg" stays in the name.
    EXPECT_EQ(r.ex.filename, "/data/myExercises/Ride.erg.pdzx");
    EXPECT_FALSE(r.ex.ratioExercise);
    EXPECT_TRUE(r.ex.importedExercise);
    EXPECT_EQ(r.ex.exerciseLevel, TExerciseLevel::ALL);
    EXPECT_EQ(r.ex.exerciseType, TExerciseType::MISC);
    EXPECT_EQ(r.ex.sportType, "Road");
    EXPECT_EQ(r.ex.sequenceList.count(), 1);
    EXPECT_EQ(r.seq().loops, 1);
    EXPECT_EQ(r.leg(0).legLevel, TLegLevel::L);   // 250 W at FTP 250 is 100 %
    EXPECT_EQ(r.leg(1).legLevel, TLegLevel::XS);  // 40 %
    // 300 is the editor range chosen for a highest value of 250 W.
    EXPECT_EQ(r.ex.maxLevelRatioDisplay, 300);

    ErgRun noPath;
    ASSERT_EQ(noPath.erg(ergFile({}, {"0 250", "1 250"}), false, ""), 0);
    EXPECT_EQ(noPath.ex.filename, "");
    EXPECT_EQ(noPath.leg(0).legLevel, TLegLevel::XS);  // no FTP line: a negative percentage

    ErgRun mrc;
    // As MRC the values are percentages, so 95 gives level L directly and the editor range is 100.
    ASSERT_EQ(mrc.erg(ergFile({}, {"0 95", "1 95"}), true), 0);
    EXPECT_TRUE(mrc.ex.ratioExercise);
    EXPECT_EQ(mrc.leg(0).legLevel, TLegLevel::L);
    EXPECT_EQ(mrc.ex.maxLevelRatioDisplay, 100);
}

TEST(WorkoutImportErg, DescriptionBlock) {
    ErgRun r;
    // The DESCRIPTION value and the lines after it, up to the course data block, form the
    // description joined by '|'. The leading " / " of a continuation line is dropped. The course
    // text after the data block adds no legs.
    const Lines lines{"[COURSE HEADER]", "DESCRIPTION = Over-unders", "MINUTES WATTS", " / second line",
                      "[END COURSE HEADER]", "[COURSE DATA]", "0 100", "1 100", "[END COURSE DATA]",
                      "", "[COURSE TEXT]", "30\tGo\t10"};
    ASSERT_EQ(r.erg(lines), 0);
    EXPECT_EQ(r.ex.description, "Over-unders|MINUTES WATTS|second line|[END COURSE HEADER]");
    EXPECT_EQ(r.seq().legList.count(), 1);

    ErgRun ended;
    // A bare DESCRIPTION line is kept verbatim, and the block ends before the FTP line. This file
    // also has no end marker for the data block.
    ASSERT_EQ(ended.erg({"[COURSE HEADER]", "DESCRIPTION", "FTP = 200", "MINUTES WATTS", "[COURSE DATA]", "0 1",
                         "1 1"}),
              0);
    EXPECT_EQ(ended.ex.description, "DESCRIPTION");
}

TEST(WorkoutImportErg, FailuresShowTheirMessageAndKeepTheLegsRead) {
    struct Case {
        const char* what;
        Lines lines;
        const char* message;
        int legs;
    };
    // A backwards minute after one good pair keeps that one leg. Comma decimals, a third column, a
    // leading blank and an FTP of 0 in an ERG file are all rejected. A missing data block is
    // reported as an unknown format naming the path. A single point at minute 0 gives no leg at
    // all, unlike a single point later in "PairsOfDataLinesBecomeLegs".
    const std::vector<Case> cases{
        {"minutes going backwards", ergFile({}, {"0 100", "5 100", "5 100", "4 100"}),
         "can´t convert ERG/MRC/ZWO-Data", 1},
        {"comma decimal", ergFile({}, {"0 100", "5,5 100"}), "can´t convert ERG/MRC/ZWO-Data", 0},
        {"extra column", ergFile({}, {"0 100", "5 100 3"}), "can´t convert ERG/MRC/ZWO-Data", 0},
        {"blank at the start", ergFile({}, {" 0 100", "5 100"}), "can´t convert ERG/MRC/ZWO-Data", 0},
        {"FTP of 0", ergFile({"FTP = 0"}, {"0 100", "5 100"}), "can´t convert ERG/MRC/ZWO-Data", 0},
        {"no course data", {"[COURSE HEADER]", "MINUTES WATTS", "0 100", "5 100"}, "Unknown Import-Format in /in/Ride.erg",
         0},
        {"no pair", ergFile({}, {"0 100"}), "no ERG/MRC/ZWO-Data found.", 0},
    };
    for (const Case& c : cases) {
        ErgRun r;
        EXPECT_EQ(r.erg(c.lines), -1) << c.what;
        ASSERT_EQ(r.errors.size(), 1u) << c.what;
        EXPECT_NE(r.errors[0].find(c.message), std::string::npos) << c.what << ": " << r.errors[0];
        // Some failures happen before any sequence exists, so the leg count is checked only when
        // one was created.
        if (r.ex.sequenceList.count() > 0) {
            EXPECT_EQ(r.seq().legList.count(), c.legs) << c.what;
        }
    }
    // An FTP of 0 does not matter to an MRC file.
    ErgRun mrc;
    // Percent values are used without FTP, so an FTP of 0 is no error in MRC mode.
    EXPECT_EQ(mrc.erg(ergFile({"FTP = 0"}, {"0 100", "5 100"}), true), 0);
}

// The public files, read as the dispatch reads them.
struct FileRun : ErgRun {
    TWorkoutImportOutcome outcome;
    explicit FileRun(const std::string& name) {
        TWorkoutImportHost host;
        // The dispatch fills the inherited ex, so seq and leg work on the file that was read.
        host.newExercise = [this]() -> TExercise& { return ex; };
        outcome = importWorkoutFileInto(kGc + name, host, context);
    }
};

TEST(WorkoutImportErg, PublicFiles) {
    {
        FileRun r("TRwithTextCues.mrc");
        EXPECT_EQ(r.outcome.kind, TWorkoutFileKind::MRC);
        EXPECT_EQ(r.outcome.result, 0);
        EXPECT_EQ(r.ex.name, "blah.mrc");
        EXPECT_EQ(r.ex.filename, "/data/myExercises/TRwithTextCues.mrc.pdzx");
        // These durations add up to the 3113 s that getDuration reports.
        const std::vector<int> durations{396, 83, 65, 62, 238, 480, 601, 480, 708};
        ASSERT_EQ(r.seq().legList.count(), 9);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(r.leg(i).duration, durations[i]) << i;
        EXPECT_EQ(r.leg(1).levelRatio, 100);
        EXPECT_EQ(r.leg(1).levelRatioEnd, 140);
        EXPECT_EQ(r.ex.getDuration(), 3113);
        EXPECT_EQ(r.ex.maxLevelRatioDisplay, 200);
    }
    {
        FileRun r("L345Pyramid.erg");
        EXPECT_EQ(r.outcome.kind, TWorkoutFileKind::ERG);
        // 30 pairs of points, then the last time mark at minute 180: a last leg of 20 minutes.
        ASSERT_EQ(r.seq().legList.count(), 31);
        EXPECT_EQ(r.ex.getDuration(), 10800);
        EXPECT_EQ(r.leg(0).duration, 300);
        EXPECT_EQ(r.leg(0).levelRatio, 91);
        EXPECT_EQ(r.leg(1).duration, 600);
        EXPECT_EQ(r.leg(1).levelRatio, 145);
        EXPECT_EQ(r.leg(30).duration, 1200);
        EXPECT_EQ(r.leg(30).levelRatio, 112);
        // The last leg, built from the lone final point, is steady.
        EXPECT_EQ(r.leg(30).levelRatioEnd, -1);
        for (int i = 0; i < 30; ++i) EXPECT_EQ(r.leg(i).legLevel, TLegLevel::XS) << i;
        EXPECT_EQ(r.ex.maxLevelRatioDisplay, 250);
    }
    {
        FileRun r("WarmUp.erg");
        EXPECT_EQ(r.outcome.kind, TWorkoutFileKind::ERG);
        ASSERT_EQ(r.seq().legList.count(), 4);
        const std::vector<int> durations{120, 180, 150, 150};
        const std::vector<int> watts{104, 130, 156, 156};
        const std::vector<TLegLevel> levels{TLegLevel::XS, TLegLevel::XS, TLegLevel::S, TLegLevel::S};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(r.leg(i).duration, durations[i]);
            EXPECT_EQ(r.leg(i).levelRatio, watts[i]);
            EXPECT_EQ(r.leg(i).legLevel, levels[i]);
        }
    }
    {
        FileRun r("RampTest.erg");
        EXPECT_EQ(r.outcome.kind, TWorkoutFileKind::ERG);
        EXPECT_EQ(r.outcome.result, -1);
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_NE(r.errors[0].find("can´t convert ERG/MRC/ZWO-Data"), std::string::npos);
        EXPECT_NE(r.errors[0].find("LAP"), std::string::npos);
        // The message names the offending LAP content, and the two legs read before it stay in the
        // sequence.
        EXPECT_EQ(r.seq().legList.count(), 2);
    }
}

TEST(WorkoutImportDispatch, KindOfATextFile) {
    struct Case {
        const char* what;
        Lines lines;
        TWorkoutFileKind kind;
    };
    // The first line must be the course header. MINUTES and WATTS separated by any mix of blanks
    // and TABs is ERG; PERCENT makes it MRC; a trailing blank gives UNKNOWN_COURSE. A lone blank
    // line before MINUTES PERCENT yields ERG. A leading empty line or no lines give UNKNOWN. A
    // workout_file tag, with or without attributes, gives ZWO.
    const std::vector<Case> cases{
        {"one blank", {"[COURSE HEADER]", "MINUTES WATTS"}, TWorkoutFileKind::ERG},
        {"TAB", {"[COURSE HEADER]", "MINUTES\tWATTS"}, TWorkoutFileKind::ERG},
        {"two blanks", {"[COURSE HEADER]", "MINUTES  WATTS"}, TWorkoutFileKind::ERG},
        {"blank and TAB", {"[COURSE HEADER]", "MINUTES \t WATTS"}, TWorkoutFileKind::ERG},
        {"percent", {"[COURSE HEADER]", "MINUTES   PERCENT"}, TWorkoutFileKind::MRC},
        {"trailing blank", {"[COURSE HEADER]", "MINUTES WATTS "}, TWorkoutFileKind::UNKNOWN_COURSE},
        {"lone blank in an MRC file", {"[COURSE HEADER]", " ", "MINUTES PERCENT"}, TWorkoutFileKind::ERG},
        {"header not first", {"", "[COURSE HEADER]", "MINUTES WATTS"}, TWorkoutFileKind::UNKNOWN},
        {"ZWO", {"<?xml version=\"1.0\"?>", "<workout_file>"}, TWorkoutFileKind::ZWO},
        {"ZWO with attributes", {"<workout_file version=\"1\">"}, TWorkoutFileKind::ZWO},
        {"empty", {}, TWorkoutFileKind::UNKNOWN},
    };
    for (const Case& c : cases) EXPECT_EQ(detectWorkoutFileKind(c.lines), c.kind) << c.what;
}

class WorkoutImportDispatchFiles : public ::testing::Test {
protected:
    testsupport::TempDir tmp;
    TRider* rider = nullptr;
    std::unique_ptr<TExercise> ex;
    std::vector<std::string> errors;
    int newCount = 0;
    int mediaOffers = 0;
    TWorkoutImportContext context;
    TWorkoutReaderTable readers;

    // Each call resets the directory and the message sink. The host's newExercise replaces ex and
    // counts calls, and offerMediaSelector counts offers, so tests can see whether the current
    // workout was replaced.
    TWorkoutImportOutcome import(const std::string& path) {
        context.myExerciseDirectory = tmp.dir() + "my";
        context.showError = [this](const std::string& t) { errors.push_back(t); };
        TWorkoutImportHost host;
        host.newExercise = [this]() -> TExercise& {
            ++newCount;
            ex = std::make_unique<TExercise>();
            return *ex;
        };
        host.offerMediaSelector = [this] { ++mediaOffers; };
        host.rider1 = rider;
        host.readers = &readers;
        return importWorkoutFileInto(path, host, context);
    }
};

constexpr const char* kIntervals =
    R"({"sportSettings":{"id":"Threshold"},"steps":[{"duration":600,"power":{"units":"%ftp","value":60}}]})";

TEST_F(WorkoutImportDispatchFiles, JsonByKeywordAndChain) {
    // The keyword is sought in the whole path: a folder named "intervals" decides.
    const std::string inFolder = tmp.write("intervals/plan.json", kIntervals);
    auto outcome = import(inFolder);
    // The "intervals" folder name picks the Intervals reader; the workout name ends with the sport
    // settings id and one media-selector offer follows.
    EXPECT_EQ(outcome.kind, TWorkoutFileKind::JSON);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(ex->name, "IT1899-12-30 Threshold");
    EXPECT_EQ(mediaOffers, 1);

    // Upper-case extension; without keyword and rider the chain reaches the Intervals reader.
    testsupport::LogCapture log;
    const std::string upper = tmp.write("workout.JSON", kIntervals);
    // The target name is the "my" directory plus the base name with ".pdzx", whatever the case of
    // the extension.
    EXPECT_EQ(jsonTargetName(upper, context), tmp.dir() + "my/workout.pdzx");
    outcome = import(upper);
    EXPECT_EQ(outcome.result, 0);
    const std::string text = log.text();
    // The log shows the chain order: the TrainingPeaks reader is tried first and skipped for lack
    // of a rider, then the Intervals reader succeeds, and the Garmin reader is never reached.
    EXPECT_NE(text.find("Try TP-JSON"), std::string::npos);
    EXPECT_NE(text.find("need Rider for TrainingPeaks-JSON"), std::string::npos);
    EXPECT_NE(text.find("Try Intervals-JSON"), std::string::npos);
    EXPECT_NE(text.find("JSON successfully imported"), std::string::npos);
    EXPECT_EQ(text.find("Try Garmin-JSON"), std::string::npos);
    EXPECT_TRUE(errors.empty());
}

TEST_F(WorkoutImportDispatchFiles, JsonFailures) {
    // A platform keyword without a rider.
    auto outcome = import(tmp.write("trainingpeaks/w.json", "{}"));
    EXPECT_EQ(outcome.result, -1);
    ASSERT_EQ(errors.size(), 1u);
    // The parts of the message are joined by '|': the lead text, the path, ':' and the reason.
    EXPECT_EQ(errors[0], "Can´t open the file|" + tmp.dir() + "trainingpeaks/w.json|:|no Rider selected");
    // A keyword whose reader is not built in.
    TRider someone;
    rider = &someone;
    errors.clear();
    testsupport::LogCapture log;
    outcome = import(tmp.write("garmin/w.json", "{}"));
    EXPECT_EQ(outcome.result, -1);
    // The garmin keyword picks a reader that the table leaves unset, which is only logged.
    EXPECT_TRUE(log.contains("no reader: importGarminJson"));
    // No reader knows the text: the chain ends in the format message.
    errors.clear();
    // (the TrainingPeaks reader tried first shows its own message).
    outcome = import(tmp.write("w.json", "[1, 2]"));
    EXPECT_EQ(outcome.result, -1);
    // Without a keyword the chain runs through; the first message comes from the TrainingPeaks
    // reader and the second ends the chain.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("Unknown Import-Format in " + tmp.dir() + "w.json|", 0), 0u);
    EXPECT_EQ(errors[1].rfind("Can´t find a known and importable JSON-Format", 0), 0u);
    EXPECT_EQ(mediaOffers, 0);
    // A registered reader is called with the target name and the joined text.
    std::string seenTarget;
    std::string seenText;
    readers.importXertJson = [&](TExercise&, const std::string& target, const std::string& json, TRider* r,
                                 std::int32_t count, const TWorkoutImportContext&) {
        seenTarget = target;
        seenText = json;
        EXPECT_EQ(r, &someone);
        EXPECT_EQ(count, 0);
        return 0;
    };
    outcome = import(tmp.write("xert/a.json", "{\n\"a\": 1\n}\n"));
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(seenTarget, tmp.dir() + "my/a.pdzx");
    // The file's lines reach the reader joined without their line breaks.
    EXPECT_EQ(seenText, "{\"a\": 1}");
}

TEST_F(WorkoutImportDispatchFiles, TextFiles) {
    auto outcome = import(tmp.write("a.erg", "[COURSE HEADER]\r\nMINUTES WATTS \r\n[COURSE DATA]\r\n0 1\r\n1 1\r\n"));
    // The trailing blank after WATTS makes the kind UNKNOWN_COURSE, which reports the path and
    // never asks the host for a new exercise.
    EXPECT_EQ(outcome.kind, TWorkoutFileKind::UNKNOWN_COURSE);
    EXPECT_EQ(newCount, 0);  // the current workout stays
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Unknown Import-Format in " + tmp.dir() + "a.erg");

    errors.clear();
    outcome = import(tmp.write("b.txt", "hello\n"));
    EXPECT_EQ(outcome.kind, TWorkoutFileKind::UNKNOWN);
    EXPECT_EQ(errors.size(), 1u);

    // ZWO without a registered reader: a new workout, result -1, no media selector.
    testsupport::LogCapture log;
    outcome = import(tmp.write("c.zwo", "<workout_file>\n</workout_file>\n"));
    EXPECT_EQ(outcome.kind, TWorkoutFileKind::ZWO);
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(newCount, 1);
    // A missing ZWO reader is only logged, after the new exercise was already created.
    EXPECT_TRUE(log.contains("no reader: importZwo"));
    int threshold = 0;
    readers.importZwo = [&](TExercise&, const std::string&, const Lines&, bool steady, bool messages,
                            std::int32_t count, std::int32_t value, const TWorkoutImportContext&) {
        EXPECT_FALSE(steady);
        EXPECT_TRUE(messages);
        EXPECT_EQ(count, 0);
        threshold = value;
        return 0;
    };
    outcome = import(tmp.dir() + "c.zwo");
    EXPECT_EQ(outcome.result, 0);
    // The dispatch passes steady false, messages true, a count of 0 and 360 as the last integer.
    EXPECT_EQ(threshold, 360);
    EXPECT_EQ(mediaOffers, 1);

    // An ERG file offers the media selector even when its reader failed.
    outcome = import(tmp.write("d.erg", "[COURSE HEADER]\nMINUTES WATTS\n[COURSE DATA]\n0 x\n1 1\n"));
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(mediaOffers, 2);
}

}  // namespace
