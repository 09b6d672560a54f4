/*
 * Tests the workout exporter. It builds exercises in memory from compact leg shapes and turns them
 * into lines with getExportLines. It then checks the exact text, the bytes TFileUtils::writeFile2
 * puts on disk, and the name exportFileName derives. Ratio exercises come out as ZWO XML and watt
 * exercises as ERG course files. Two round-trip tests read the exported lines back with the
 * matching importer and compare each leg's duration and start and end levels.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "model/Exercises.h"
#include "model/WorkoutExport.h"
#include "model/WorkoutImport.h"
#include "model/WorkoutReaders.h"
#include "tests/support/TestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// One leg in compact form: an end of -1 gives a steady leg without an end level, and an rpm of 0
// leaves cadence out of the export.
struct LegShape {
    int duration;
    int start;
    int end = -1;
    int rpm = 0;
    std::string comment{};
};

// Every exercise gets the same author, name, sport type and file name, so the expected header
// lines stay fixed. Each inner vector becomes one sequence, and all sequences share the same loop
// count.
std::unique_ptr<TExercise> workout(bool ratio, const std::vector<std::vector<LegShape>>& sequences, int loops = 1) {
    auto ex = std::make_unique<TExercise>();
    // True gives percentage levels, which export as ZWO; false gives watts, which export as ERG.
    ex->ratioExercise = ratio;
    ex->sportType = "Road";
    ex->author = "Rider A";
    ex->name = "Base";
    ex->filename = "/w/Base.pdzx";
    for (const auto& legs : sequences) {
        auto* seq = new TSequence();
        seq->loops = loops;
        ex->sequenceList.add(seq);
        for (const LegShape& shape : legs) {
            auto* leg = new TLeg();
            leg->duration = shape.duration;
            leg->levelRatio = shape.start;
            leg->levelRatioEnd = shape.end;
            leg->rpm = shape.rpm;
            leg->comment = shape.comment;
            seq->legList.add(leg);
        }
    }
    return ex;
}

// The file bytes as written: byte-order mark, CR LF after every line.
std::string written(const Lines& lines) {
    // Going through a real file means the comparison covers what writeFile2 adds, not just the
    // strings handed to it.
    testsupport::TempDir tmp;
    const std::string file = tmp.file("out.txt");
    TFileUtils::writeFile2(file, lines);
    return testsupport::readFile(file);
}

std::string bytes(const Lines& lines) {
    // Builds the expected bytes the same way writeFile2 is expected to write them.
    std::string out = "\xEF\xBB\xBF";
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// A steady 55 % leg becomes Power 0.55 (55 / 100) with Cadence 90 because rpm is set. The author
// gains " via Pedalzon" and sport type "Road" is written as "bike".
TEST(WorkoutExport, NineLineZwoByteForByte) {
    const auto ex = workout(true, {{{600, 55, -1, 90}}});
    EXPECT_EQ(written(getExportLines(*ex)),
              bytes({"<workout_file>", "  <author>Rider A via Pedalzon</author>", "  <name>Base</name>",
                     "  <sportType>bike</sportType>", "  <tags/>", "  <workout>",
                     "    <SteadyState Power=\"0.55\" Duration=\"600\" Cadence=\"90\"/>", "  </workout>",
                     "</workout_file>"}));
    // The directory of "/w/Base.pdzx" is dropped and ".pdzx" becomes ".zwo".
    EXPECT_EQ(exportFileName(*ex, getExportLines(*ex)), "Base.zwo");
}

TEST(WorkoutExport, ZwoElementsTextEventsAndHeader) {
    // Rising ramp first: Warmup; the same as second: Ramp; falling last: Cooldown, first of several: Ramp.
    auto ex = workout(true, {{{300, 50, 75}, {300, 50, 75}, {300, 80, 40}}});
    // Indices 0 to 5 hold the header, so the first leg element is at index 6.
    Lines lines = getExportLines(*ex);
    EXPECT_EQ(lines[6], "    <Warmup PowerLow=\"0.5\" PowerHigh=\"0.75\" Duration=\"300\"/>");
    EXPECT_EQ(lines[7], "    <Ramp PowerLow=\"0.5\" PowerHigh=\"0.75\" Duration=\"300\"/>");
    EXPECT_EQ(lines[8], "    <Cooldown PowerLow=\"0.8\" PowerHigh=\"0.4\" Duration=\"300\"/>");
    // A falling ramp that comes first of several legs is a Ramp, not a Cooldown. A steady 120 %
    // leg is written as Power 1.2.
    ex = workout(true, {{{300, 80, 40}, {60, 120}}});
    lines = getExportLines(*ex);
    EXPECT_EQ(lines[6], "    <Ramp PowerLow=\"0.8\" PowerHigh=\"0.4\" Duration=\"300\"/>");
    EXPECT_EQ(lines[7], "    <SteadyState Power=\"1.2\" Duration=\"60\"/>");

    // Comments and the extra targets make a text event.
    ex = workout(true, {{{30, 100, -1, 0, "Sprint [max]"}, {60, 100}}});
    // Setting these extra targets on the second leg forces a text event. Targets left unset appear
    // as -99 in the message.
    ex->sequenceList[0]->legList[1]->levelRatio5s = 150;
    ex->sequenceList[0]->legList[1]->levelRatio1m = 120;
    lines = getExportLines(*ex);
    // 14 lines come from 6 header lines, three lines per leg (opening tag, text event, closing
    // tag) and 2 closing lines.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[6], "    <SteadyState Power=\"1\" Duration=\"30\">");
    // The square brackets of the comment are written as parentheses.
    EXPECT_EQ(lines[7], "      <textevent timeoffset=\"0\" message=\"Sprint (max)\"/>");
    EXPECT_EQ(lines[8], "    </SteadyState>");
    // Index 9 opens the second leg and index 10 holds its text event.
    EXPECT_EQ(lines[10], "      <textevent timeoffset=\"0\" message=\"[150/120/-99/-99]\"/>");

    // Resistance legs are free rides; loops are written out.
    ex = workout(true, {{{60, 50}, {60, 60}}}, 3);
    // A resistance value on the first leg makes it a FreeRide with FlatRoad 40 instead of a power
    // target.
    ex->sequenceList[0]->legList[0]->levelResistance = 40;
    lines = getExportLines(*ex);
    // Two legs repeated three times give 6 elements between the 6 header lines and the 2 closing
    // lines, so loops are unrolled rather than grouped.
    EXPECT_EQ(lines.size(), 6u + 6u + 2u);
    EXPECT_EQ(lines[6], "    <FreeRide FlatRoad=\"40\" Duration=\"60\"/>");

    // Code, description, texts made XML-safe, sport type of a runner.
    ex = workout(true, {{{60, 50}}});
    ex->code = "x7k2";
    ex->author = "Zoë & Co";
    ex->comment = "a|b";
    ex->description = "c<d";
    ex->sportType = "Run";
    lines = getExportLines(*ex);
    // The ampersand becomes the numeric entity &#38;.
    EXPECT_EQ(lines[1], "  <author>Zo\xC3\xAB &#38; Co via Pedalzon</author>");
    EXPECT_EQ(lines[2], "  <name>Base [CODE:x7k2]</name>");
    // Comment and description are joined by a comma, '|' turns into a comma and '<' becomes &#60;.
    EXPECT_EQ(lines[3], "  <description>a,b,c&#60;d</description>");
    EXPECT_EQ(lines[4], "  <sportType>run</sportType>");
}

TEST(WorkoutExport, ErgByteForByte) {
    auto ex = workout(false, {{{300, 200}, {600, 200, 300}}});
    ex->name = "Tempo";
    ex->comment = "a|b";
    ex->description = "c";
    ex->filename = "/w/Tempo.pdzx";
    ex->code = "x7k2";
    const Lines lines = getExportLines(*ex);
    // DESCRIPTION joins name, comment ('|' to ',') and description with ", ", and FILE NAME puts
    // the code before ".pdzx". Each leg gives a start and an end point in minutes. 300 s ends at
    // 5.00, and the 600 s ramp runs from 5.00 at 200 W to 15.00 at 300 W.
    EXPECT_EQ(written(lines), bytes({"[COURSE HEADER]", "VERSION = 2", "UNITS = ENGLISH",
                                     "DESCRIPTION = Tempo, a,b, c", "FILE NAME = Tempo [CODE:x7k2].pdzx",
                                     "MINUTES WATTS", "[END COURSE HEADER]", "[COURSE DATA]", "0.00\t200",
                                     "5.00\t200", "5.00\t200", "15.00\t300", "[END COURSE DATA]"}));
    // Only the base name is kept, with ".pdzx" swapped for ".erg"; the code in FILE NAME does not
    // appear here.
    EXPECT_EQ(exportFileName(*ex, lines), "Tempo.erg");

    // Minutes held as a 32-bit float: three 20 s legs end at 1.00.
    ex = workout(false, {{{20, 100}, {20, 100}, {20, 100}}});
    const Lines thirds = getExportLines(*ex);
    // Data starts at index 8. Index 9 is the end of the first 20 s leg: 20 / 60 = 0.333, printed
    // as 0.33.
    EXPECT_EQ(thirds[9], "0.33\t100");
    EXPECT_EQ(thirds[13], "1.00\t100");
    // From 1000 minutes on no grouping.
    ex = workout(false, {{{60000, 100}, {60, 100}}});
    const Lines long_ = getExportLines(*ex);
    // 60000 s is 1000 minutes, printed without a thousands separator. Index 11 ends the following
    // 60 s leg at 1001.00.
    EXPECT_EQ(long_[9], "1000.00\t100");
    EXPECT_EQ(long_[11], "1001.00\t100");
    // A name without ".pdzx" stays.
    ex->filename = "/w/plain";
    // Without the ".pdzx" ending the base name is returned as is, with no ".erg" added.
    EXPECT_EQ(exportFileName(*ex, long_), "plain");
}

TEST(WorkoutExport, ErgExportReadsBackToTheSameLegs) {
    // Includes a short 20 s leg and a 0 W leg, and runs with two loops. Both sides are compared
    // through getAllLegs.
    auto ex = workout(false, {{{300, 200}, {600, 200, 300}, {20, 150}, {45, 0}}}, 2);
    const Lines lines = getExportLines(*ex);
    TExercise back;
    TWorkoutImportContext context;
    // The path is empty and percent is false, so the lines are read as ERG watts; 0 means success.
    ASSERT_EQ(importErgMrc(back, "", lines, false, context), 0);
    const TLegList want = ex->getAllLegs();
    const TLegList got = back.getAllLegs();
    ASSERT_EQ(got.count(), want.count());
    for (int i = 0; i < want.count(); ++i) {
        EXPECT_EQ(got[i]->duration, want[i]->duration) << i;
        EXPECT_EQ(got[i]->levelRatio, want[i]->levelRatio) << i;
        EXPECT_EQ(got[i]->levelRatioEnd, want[i]->levelRatioEnd) << i;
    }
}

}  // namespace

namespace {

TEST(WorkoutExport, ZwoExportReadsBackToTheSameLegs) {
    // Three sequences mixing ramps and steady legs, with the second looped three times.
    auto ex = workout(true, {{{300, 50, 70}, {600, 90}}, {{60, 120}, {30, 50}}, {{300, 70, 50}}});
    ex->sequenceList.items(1)->loops = 3;
    const Lines lines = getExportLines(*ex);
    TExercise back;
    // Default read options and context; a result of 0 means the lines were accepted.
    const TWorkoutReadResult read = importZwoWorkout(back, "", lines, TZwoReadOptions{}, TWorkoutReadContext{});
    ASSERT_EQ(read.result, 0);
    const TLegList want = ex->getAllLegs();
    const TLegList got = back.getAllLegs();
    ASSERT_EQ(got.count(), want.count());
    for (int i = 0; i < want.count(); ++i) {
        EXPECT_EQ(got[i]->duration, want[i]->duration) << i;
        EXPECT_EQ(got[i]->levelRatio, want[i]->levelRatio) << i;
        EXPECT_EQ(got[i]->levelRatioEnd, want[i]->levelRatioEnd) << i;
    }
}

}  // namespace
