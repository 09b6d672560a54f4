/*
 * Tests how exercisefile and TExercise::saveAs write workouts and how TExerciseList::read reads
 * them. The fixture builds a temporary tree whose app/ and data/ folders are registered as the
 * program folders and whose outside/ folder is not, then saves or writes workout files and reads
 * them back. The cases cover a byte-exact round trip against a stored sample, the line layout and
 * the condition for each element, the bpm, duration and time texts, reader defaults and
 * conversions, text encodings, path placeholders, sport and loop rules, several workouts in one
 * file, and which failures delete a file.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FileUtils.h"
#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "model/ExerciseFile.h"
#include "model/Exercises.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The UTF-8 byte order mark that opens each file the writer produces.
const std::string kBom = "\xEF\xBB\xBF";

using testsupport::readFile;

// A workout file text from its workout elements (lines are joined with CR LF).
std::string pdzx(const std::string& body) {
    return kBom + "<?xml version=\"1.0\" ?>\r\n<Pedalzon>\r\n" + body + "\r\n</Pedalzon>\r\n";
}

// A temporary tree: app/ and data/ are the program's folders, outside/ is not.
class ExerciseFileTest : public ::testing::Test {
protected:
    // Each path ends in a slash so file names can be appended. The folders exist before they are
    // registered as program folders, and workouts/ is made up front for the many tests that write
    // there.
    void SetUp() override {
        appPath = tmp_.dir() + "app/";
        dataPath = tmp_.dir() + "data/";
        outsidePath = tmp_.dir() + "outside/";
        for (const auto& d : {appPath, dataPath, outsidePath, dataPath + "workouts/"})
            fs::create_directories(d);
        folders_.emplace(appPath, dataPath);
    }

    // Reads with the fixture's folders and two empty arguments. The sport filter defaults to All
    // and the language to EN, and the result says whether the file was taken as a workout file.
    bool read(TExerciseList& list, const std::string& file, const std::string& sport = "All",
              const std::string& language = "EN") {
        return list.read(file, language, appPath, dataPath, "", "", sport);
    }
    void save(TExercise& ex) { ex.saveAs(appPath, dataPath, "", ""); }

    // Declared before folders_, and members are destroyed in reverse order, so folders_ goes first
    // and the temporary tree after it.
    testsupport::TempDir tmp_{"pedalzon-workout"};
    std::optional<testsupport::ProgramFolders> folders_;  // cleared before the tree goes
    std::string appPath;
    std::string dataPath;
    std::string outsidePath;
};

// A workout with every stored field set.
std::unique_ptr<TExercise> fullExercise(const std::string& filename, const std::string& dataPath) {
    // Sets each stored field, with DE translations beside the default texts, a playlist beside the
    // file, a start image under the data folder and a gpx sequence. The caller must create
    // climb.gpx, otherwise reading drops the workout for a missing course.
    auto ex = std::make_unique<TExercise>();
    ex->filename = filename;
    ex->name = "Over-Unders";
    ex->nameTrans.setText("Over-Unders", "");
    ex->nameTrans.setText("Über & Unter", "DE");
    ex->plan = "Base Plan";
    ex->planTrans.setText("Base Plan", "");
    ex->planTrans.setText("Grundplan", "DE");
    ex->code = "ab1c";
    ex->originalCode = "zz9q";
    ex->plannedDate = "2024-05-01";
    ex->versionNr = 6;
    ex->sportType = "Triathlon";
    ex->exerciseLevel = TExerciseLevel::PRO;
    ex->exerciseType = TExerciseType::RECOM;
    ex->comment = "Hard <but> fair";
    ex->commentTrans.setText("Hard <but> fair", "");
    ex->commentTrans.setText("Hart aber fair", "DE");
    ex->description = "Two blocks";
    ex->descriptionTrans.setText("Two blocks", "");
    ex->descriptionTrans.setText("Zwei Blöcke", "DE");
    // Beside the workout file, so it is stored by bare name and resolved to the full path on
    // reading.
    ex->playlist = TFileUtils::getPath(filename) + "music.m3u";
    // Under the data folder, so it is written with the {programData} placeholder and read back in
    // that form.
    ex->startImage = dataPath + "images/start.png";
    ex->maxLevelRatioDisplay = 150;
    ex->ratioExercise = true;
    ex->bpmErg = true;
    ex->author = "Jörg & Co";
    ex->image = "https://example.org/img?a=1&b=2";
    ex->sendResultTo = "results@example.org";
    ex->sendOnlyRatio100Results = true;
    ex->leaderboard = "Spring Cup";
    ex->containsVideo = true;
    ex->containsAudio = true;
    ex->addWarmUpCoolDownToGPX = true;

    auto* seq = new TSequence();
    ex->sequenceList.add(seq);
    seq->name = "Main";
    seq->nameTrans.setText("Main", "");
    seq->nameTrans.setText("Haupt", "DE");
    seq->comment = "Repeat";
    seq->commentTrans.setText("Repeat", "");
    seq->commentTrans.setText("Wiederholen", "DE");
    seq->loops = 3;
    seq->skipFirstLeg = true;
    seq->skipLastLeg = true;

    // levelRatioEnd makes this leg a ramp; its levelResistanceAlt2 of -1 is above -99 and is
    // therefore written.
    auto* ramp = new TLeg();
    seq->legList.add(ramp);
    ramp->legLevel = TLegLevel::L;
    ramp->levelRatio = 90;
    ramp->levelRatioEnd = 105;
    ramp->levelResistance = 4;
    ramp->levelResistanceAlt1 = 5;
    ramp->levelResistanceAlt2 = -1;
    ramp->displayChange = "a<b";
    ramp->duration = 3900;
    ramp->targetMeter = 2000;
    ramp->rpm = 95;
    ramp->bpmMin = 120;
    ramp->bpmMax = 150;
    ramp->bpmDefault = true;
    ramp->position = "seated";
    ramp->positionTrans.setText("seated", "");
    ramp->positionTrans.setText("sitzend", "DE");
    ramp->comment = "Build|Hold";
    ramp->commentTrans.setText("Build|Hold", "");
    ramp->commentTrans.setText("Aufbauen|Halten", "DE");

    // Only a 5-second target, with the same bpm at both ends, which is written as one number.
    auto* sprint = new TLeg();
    seq->legList.add(sprint);
    sprint->legLevel = TLegLevel::XXXL;
    sprint->levelRatio = 200;
    sprint->levelRatio5s = 150;
    sprint->levelResistanceAlt2 = 3;
    sprint->duration = 15;
    sprint->targetMeter = -1;
    sprint->rpm = 110;
    sprint->bpmMin = 170;
    sprint->bpmMax = 170;
    sprint->position = "standing";
    sprint->comment = "Go";

    // Only a 1-minute target; a bpm of -1 at both ends is written as -1.
    auto* easy = new TLeg();
    seq->legList.add(easy);
    easy->legLevel = TLegLevel::XS;
    easy->levelRatio = 50;
    easy->levelRatio1m = 120;
    easy->duration = 300;
    easy->rpm = 85;
    easy->bpmMin = -1;
    easy->bpmMax = -1;

    // A second sequence with a course beside the workout; its leg has rpm 0 and a bpm of 140 with
    // no upper end, written as 140--1.
    auto* course = new TSequence();
    ex->sequenceList.add(course);
    course->name = "Climb";
    course->loops = 1;
    course->gpxFilename = TFileUtils::getPath(filename) + "climb.gpx";
    course->gpxOffset = 60;
    course->gpxDisplayAllPoints = true;
    course->minGpxStepDur = 5;
    course->maxGpxStepDur = 30;
    auto* climb = new TLeg();
    course->legList.add(climb);
    climb->legLevel = TLegLevel::M;
    climb->levelRatio = 75;
    climb->duration = 600;
    climb->rpm = 0;
    climb->bpmMin = 140;
    climb->bpmMax = -1;
    return ex;
}

// Padded with 300 spaces, so it is larger than the six-byte course file that a later test expects
// to be deleted as a wrong download.
std::string courseBytes() { return std::string(300, ' ') + "<gpx></gpx>"; }

// ---- Writing and reading a whole workout ----

TEST_F(ExerciseFileTest, FullWorkoutSurvivesWriteReadWriteByteForByte) {
    // The fake clock fixes the time that saving stamps into lastUpdate, so the written bytes can
    // match the stored sample.
    core::FakeClock clock(45413.75);  // 2024-05-01 18:00
    const std::string file = dataPath + "workouts/Full.pdzx";
    testsupport::writeFileMakingFolders(dataPath + "workouts/climb.gpx", courseBytes());
    testsupport::writeFileMakingFolders(dataPath + "workouts/music.m3u", "#EXTM3U\n");

    auto ex = fullExercise(file, dataPath);
    save(*ex);
    const std::string first = readFile(file);
    // Any change to an element's text or order shows up as a mismatch against the stored sample
    // file.
    EXPECT_EQ(first, readFile(std::string(PEDALZON_TEST_DATA) + "/workouts/full.pdzx"));
    EXPECT_EQ(ex->lastUpdate, 45413.75);

    TExerciseList list(true);
    ASSERT_TRUE(read(list, file));
    ASSERT_EQ(list.count(), 1);
    TExercise& back = *list[0];
    EXPECT_FALSE(back.incomplete);
    EXPECT_EQ(back.name, "Over-Unders");
    EXPECT_EQ(back.nameTrans.getText("DE"), "Über & Unter");
    EXPECT_EQ(back.author, "Jörg & Co");
    EXPECT_EQ(back.image, "https://example.org/img?a=1&b=2");
    EXPECT_EQ(back.playlist, dataPath + "workouts/music.m3u");
    // Unlike the playlist, the start image keeps its placeholder form after reading.
    EXPECT_EQ(back.startImage, "{programData}\\images\\start.png");
    EXPECT_EQ(back.lastUpdate, 45413.75);
    EXPECT_EQ(back.exerciseType, TExerciseType::RECOM);
    EXPECT_EQ(back.exerciseLevel, TExerciseLevel::PRO);
    ASSERT_EQ(back.sequenceList.count(), 2);
    const TSequence& seq = *back.sequenceList[0];
    EXPECT_EQ(seq.loops, 3);
    EXPECT_TRUE(seq.skipFirstLeg && seq.skipLastLeg);
    ASSERT_EQ(seq.legList.count(), 3);
    const TLeg& ramp = *seq.legList[0];
    EXPECT_EQ(ramp.duration, 3900);
    EXPECT_EQ(ramp.levelRatioEnd, 105);
    EXPECT_EQ(ramp.levelResistanceAlt2, -1);
    EXPECT_EQ(ramp.displayChange, "a<b");
    EXPECT_EQ(ramp.bpmMin, 120);
    EXPECT_EQ(ramp.bpmMax, 150);
    EXPECT_EQ(seq.legList[1]->levelRatio5s, 150);
    EXPECT_EQ(seq.legList[2]->levelRatio1m, 120);
    const TSequence& course = *back.sequenceList[1];
    EXPECT_EQ(course.gpxFilename, dataPath + "workouts/climb.gpx");
    EXPECT_EQ(course.gpxOffset, 60);
    EXPECT_EQ(course.maxGpxStepDur, 30);
    EXPECT_EQ(course.legList[0]->bpmMin, 140);
    EXPECT_EQ(course.legList[0]->bpmMax, -1);

    // Saving what was read gives the same bytes again, so reading the full workout loses or alters
    // nothing.
    save(back);
    EXPECT_EQ(readFile(file), first);
}

// A DE reader gets each DE translation; the sprint leg has no DE comment and keeps its own text,
// Go.
TEST_F(ExerciseFileTest, GermanReaderGetsGermanTexts) {
    core::FakeClock clock;
    const std::string file = dataPath + "workouts/Full.pdzx";
    testsupport::writeFileMakingFolders(dataPath + "workouts/climb.gpx", courseBytes());
    save(*fullExercise(file, dataPath));
    TExerciseList list(true);
    ASSERT_TRUE(read(list, file, "All", "DE"));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list[0]->name, "Über & Unter");
    EXPECT_EQ(list[0]->plan, "Grundplan");
    EXPECT_EQ(list[0]->description, "Zwei Blöcke");
    EXPECT_EQ(list[0]->sequenceList[0]->name, "Haupt");
    EXPECT_EQ(list[0]->sequenceList[0]->legList[0]->comment, "Aufbauen|Halten");
    EXPECT_EQ(list[0]->sequenceList[0]->legList[1]->comment, "Go");
}

// ---- Layout ----

Lines fileLines(const std::string& bytes) {
    // Splits on CR LF only. A final CR LF adds no empty line, because the loop ends when start
    // reaches the size, and a lone LF stays inside its line; a\r\nb\r\n gives a and b.
    Lines lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// An exact match, indentation included.
bool hasLine(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// True when some line holds the opening tag <name>; a tag with attributes or a self-closing one
// does not count.
bool hasElement(const Lines& lines, const std::string& name) {
    for (const auto& l : lines)
        if (l.find("<" + name + ">") != std::string::npos) return true;
    return false;
}

// With nothing set, the writer still writes the header, the always-written elements even when
// empty, and none of the optional ones. The playlist line is indented by three spaces and a tab,
// and lastUpdate takes the fake clock's time to the minute.
TEST_F(ExerciseFileTest, EmptyWorkoutStillWritesTheFixedHeader) {
    core::FakeClock clock(45413.5);
    TExercise ex;
    ex.filename = dataPath + "workouts/Empty.pdzx";
    save(ex);
    const std::string bytes = readFile(ex.filename);
    ASSERT_EQ(bytes.substr(0, 3), kBom);
    ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // substr(3) drops the byte order mark before the split.
    const Lines lines = fileLines(bytes.substr(3));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" ?>");
    EXPECT_EQ(lines[1], "<Pedalzon>");
    EXPECT_EQ(lines[2], "  <PedalzonExercise>");
    EXPECT_EQ(lines[lines.size() - 2], "  </PedalzonExercise>");
    EXPECT_EQ(lines.back(), "</Pedalzon>");
    for (const char* always :
         {"code", "version", "sportType", "exerciseLevel", "exerciseType", "workoutStruct", "playlist",
          "lastUpdate", "startImage", "maxLevelRatioDisplay", "ratioExercise", "author", "image",
          "containsVideo", "containsAudio"}) {
        EXPECT_TRUE(hasElement(lines, always)) << always;
    }
    for (const char* never :
         {"name", "plan", "comment", "description", "originalCode", "plannedDate", "bpmErg", "sendResultTo",
          "leaderboard", "addWarmUpCoolDownToGPX", "sequence"}) {
        EXPECT_FALSE(hasElement(lines, never)) << never;
    }
    EXPECT_TRUE(hasLine(lines, "   \t<playlist></playlist>"));
    EXPECT_TRUE(hasLine(lines, "    <lastUpdate>2024-05-01 12:00</lastUpdate>"));
    EXPECT_TRUE(hasLine(lines, "    <exerciseLevel>BEGINNER</exerciseLevel>"));
}

// Each case changes one fresh leg and checks the lines exerciseLines builds, without writing a
// file. A ramp end hides both timed targets, and a 5-second target hides the 1-minute one.
// targetMeter -1 is written but -99 is not, resistances above -99 are written, a negative duration
// shows as 00:00 and 3900 seconds as 1:05:00.
TEST_F(ExerciseFileTest, LegElementsAreWrittenByTheirConditions) {
    struct Case {
        const char* name;
        std::function<void(TLeg&)> set;
        Lines present;
        Lines absent;
    };
    // Leg elements are indented by eight spaces.
    const std::string in = "        ";
    const Case cases[] = {
        {"defaults",
         [](TLeg&) {},
         {in + "<targetMeter>-1</targetMeter>", in + "<bpm>0</bpm>", in + "<bpmDefault>false</bpmDefault>",
          in + "<level>XS</level>", in + "<duration>00:00</duration>"},
         {"levelResistance", "levelRatioEnd", "levelRatio5s", "levelRatio1m", "displayChange", "position"}},
        {"ramp hides the 5-second target",
         [](TLeg& l) {
             l.levelRatioEnd = 120;
             l.levelRatio5s = 150;
             l.levelRatio1m = 130;
         },
         {in + "<levelRatioEnd>120</levelRatioEnd>"},
         {"levelRatio5s", "levelRatio1m"}},
        {"5-second target hides the 1-minute one",
         [](TLeg& l) {
             l.levelRatio5s = 150;
             l.levelRatio1m = 130;
         },
         {in + "<levelRatio5s>150</levelRatio5s>"},
         {"levelRatioEnd", "levelRatio1m"}},
        {"target -99 is not written", [](TLeg& l) { l.targetMeter = -99; }, {}, {"targetMeter"}},
        {"resistances above -99",
         [](TLeg& l) {
             l.levelResistance = -98;
             l.levelResistanceAlt1 = 0;
             l.levelResistanceAlt2 = -1;
         },
         {in + "<levelResistance>-98</levelResistance>", in + "<levelResistanceAlt1>0</levelResistanceAlt1>",
          in + "<levelResistanceAlt2>-1</levelResistanceAlt2>"},
         {}},
        {"negative duration is written as zero",
         [](TLeg& l) { l.duration = -30; },
         {in + "<duration>00:00</duration>"},
         {}},
        {"long duration", [](TLeg& l) { l.duration = 3900; }, {in + "<duration>1:05:00</duration>"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TExercise ex;
        ex.filename = dataPath + "workouts/Leg.pdzx";
        auto* seq = new TSequence();
        ex.sequenceList.add(seq);
        auto* leg = new TLeg();
        seq->legList.add(leg);
        c.set(*leg);
        // exerciseLines takes the folders and two empty strings, the same arguments that save
        // passes to saveAs.
        const Lines lines = exercisefile::exerciseLines(ex, {appPath, dataPath, "", ""});
        for (const auto& l : c.present) EXPECT_TRUE(hasLine(lines, l)) << l;
        for (const auto& n : c.absent) EXPECT_FALSE(hasElement(lines, n)) << n;
    }
}

// The leaderboard is written alone; sendOnlyRatio100Results is left out while there is no
// recipient, even though it is true.
TEST_F(ExerciseFileTest, LeaderboardWithoutRecipient) {
    TExercise ex;
    ex.filename = dataPath + "workouts/L.pdzx";
    ex.leaderboard = "Cup";
    ex.sendOnlyRatio100Results = true;
    const Lines lines = exercisefile::exerciseLines(ex, {appPath, dataPath, "", ""});
    EXPECT_TRUE(hasLine(lines, "    <leaderboard>Cup</leaderboard>"));
    EXPECT_FALSE(hasElement(lines, "sendResultTo"));
    EXPECT_FALSE(hasElement(lines, "sendOnlyRatio100Results"));
}

// The ampersand and the angle bracket are escaped on writing, so the file still parses; the code
// comes back lowered, as the reader lowers each code.
TEST_F(ExerciseFileTest, MarkupInPlainTextsKeepsTheFileReadable) {
    core::FakeClock clock;
    TExercise ex;
    ex.filename = dataPath + "workouts/Markup.pdzx";
    ex.sportType = "Road & Gravel";
    ex.code = "A<B";
    save(ex);
    TExerciseList list(true);
    ASSERT_TRUE(read(list, ex.filename));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list[0]->sportType, "Road & Gravel");
    EXPECT_EQ(list[0]->code, "a<b");
}

// bpmText gives one number when both ends are equal and min-max when min is below max. Both ends
// negative give -1, a negative min gives the max alone, and a negative max gives 140--1, which
// parseBpmText reads back as 140 and -1.
TEST(ExerciseFileTextTest, BpmText) {
    struct Case {
        int bpmMin, bpmMax;
        const char* text;
        int readMin, readMax;
    };
    const Case cases[] = {
        {140, 140, "140", 140, 140}, {120, 150, "120-150", 120, 150}, {-1, -1, "-1", -1, -1},
        {-5, -3, "-1", -1, -1},      {-1, 150, "150", 150, 150},      {140, -1, "140--1", 140, -1},
        {0, 0, "0", 0, 0},
    };
    for (const Case& c : cases) {
        const std::string text = exercisefile::bpmText(c.bpmMin, c.bpmMax);
        EXPECT_EQ(text, c.text) << c.bpmMin << "/" << c.bpmMax;
        int lo = 0, hi = 0;
        exercisefile::parseBpmText(text, lo, hi);
        EXPECT_EQ(lo, c.readMin) << text;
        EXPECT_EQ(hi, c.readMax) << text;
    }
}

// A leading minus belongs to the first number, so -1-150 gives -1 and 150, and -3 gives -3 at both
// ends. An empty or non-numeric part, or a hyphen with nothing after it, throws EConvertError.
TEST(ExerciseFileTextTest, ParseBpmText) {
    struct Case {
        const char* text;
        int lo, hi;
    };
    const Case cases[] = {
        {"80", 80, 80}, {"-1", -1, -1}, {"-1-150", -1, 150}, {"-3", -3, -3}, {"100-110", 100, 110}};
    for (const Case& c : cases) {
        int lo = 0, hi = 0;
        exercisefile::parseBpmText(c.text, lo, hi);
        EXPECT_EQ(lo, c.lo) << c.text;
        EXPECT_EQ(hi, c.hi) << c.text;
    }
    for (const char* bad : {"", "x", "120-", "a-b", "-"}) {
        int lo = 0, hi = 0;
        EXPECT_THROW(exercisefile::parseBpmText(bad, lo, hi), EConvertError) << bad;
    }
}

// Under an hour a duration is mm:ss with two-digit minutes, from an hour on it is h:mm:ss, and a
// negative one is 00:00. Times are written and read to the minute with the seconds dropped. A date
// without a time and an empty text give 0, while text that is no time throws.
TEST(ExerciseFileTextTest, DurationAndDateTexts) {
    struct Case {
        int seconds;
        const char* text;
    };
    for (const Case& c : {Case{300, "05:00"}, Case{3900, "1:05:00"}, Case{59, "00:59"}, Case{3600, "1:00:00"},
                          Case{0, "00:00"}, Case{-1, "00:00"}}) {
        EXPECT_EQ(exercisefile::durationText(c.seconds), c.text) << c.seconds;
    }
    const TDateTime t = core::encodeDateTime(2024, 5, 1, 6, 7, 59, 0);
    EXPECT_EQ(exercisefile::lastUpdateText(t), "2024-05-01 06:07");
    EXPECT_DOUBLE_EQ(exercisefile::parseLastUpdate("2024-05-01 06:07"),
                     core::encodeDateTime(2024, 5, 1, 6, 7, 0, 0));
    EXPECT_EQ(exercisefile::parseLastUpdate("2024-05-01"), 0);
    EXPECT_EQ(exercisefile::parseLastUpdate(""), 0);
    EXPECT_ANY_THROW(exercisefile::parseLastUpdate("not a date time!"));
}

// ---- Reader defaults ----

TEST_F(ExerciseFileTest, ReaderDefaultsDifferFromConstructorDefaults) {
    // An element missing from the file gets the reader's default, which for many fields differs
    // from what the constructors set; a bare leg reads as level S, ratio 55, 80 rpm, 300 seconds
    // and bpm 80.
    const std::string file = dataPath + "workouts/Bare.pdzx";
    testsupport::writeFileMakingFolders(
        file, pdzx("<PedalzonExercise><sequence><leg></leg></sequence></PedalzonExercise>"));
    TExerciseList list(true);
    ASSERT_TRUE(read(list, file));
    ASSERT_EQ(list.count(), 1);
    const TExercise& ex = *list[0];
    const TExercise fresh;
    // Reader default vs constructor default.
    EXPECT_EQ(ex.versionNr, 1);
    EXPECT_EQ(fresh.versionNr, 6);
    EXPECT_TRUE(ex.ratioExercise);
    EXPECT_FALSE(fresh.ratioExercise);
    EXPECT_EQ(ex.sportType, "Road");
    EXPECT_EQ(fresh.sportType, "");
    EXPECT_EQ(ex.exerciseLevel, TExerciseLevel::ALL);
    EXPECT_EQ(fresh.exerciseLevel, TExerciseLevel::BEGINNER);
    EXPECT_EQ(ex.exerciseType, TExerciseType::ENDURANCE);
    EXPECT_EQ(ex.maxLevelRatioDisplay, 100);
    EXPECT_EQ(ex.lastUpdate, 0);
    EXPECT_EQ(ex.nrInFile, 0);
    EXPECT_EQ(ex.filename, file);
    ASSERT_EQ(ex.sequenceList.count(), 1);
    const TSequence& seq = *ex.sequenceList[0];
    EXPECT_EQ(seq.loops, 1);
    EXPECT_EQ(seq.maxGpxStepDur, 0);
    // The reader gives 0 where a fresh sequence has -1.
    EXPECT_EQ(TSequence().maxGpxStepDur, -1);
    ASSERT_EQ(seq.legList.count(), 1);
    const TLeg& leg = *seq.legList[0];
    const TLeg freshLeg;
    EXPECT_EQ(leg.legLevel, TLegLevel::S);
    EXPECT_EQ(freshLeg.legLevel, TLegLevel::XS);
    EXPECT_EQ(leg.levelRatio, 55);
    EXPECT_EQ(freshLeg.levelRatio, 0);
    EXPECT_EQ(leg.rpm, 80);
    EXPECT_EQ(freshLeg.rpm, 0);
    EXPECT_EQ(leg.duration, 300);
    EXPECT_EQ(freshLeg.duration, 0);
    EXPECT_EQ(leg.bpmMin, 80);
    EXPECT_EQ(leg.bpmMax, 80);
    EXPECT_EQ(freshLeg.bpmMin, 0);
    EXPECT_EQ(leg.levelRatioEnd, -1);
    EXPECT_EQ(leg.levelResistance, -99);
    EXPECT_EQ(leg.targetMeter, -1);
    EXPECT_FALSE(leg.bpmDefault);
}

// The exercise level is matched regardless of case but the leg level is not: xl falls back to S
// while XXL is taken. Targets of 0 read as -1. The first alternative resistance of -1 reads as -99
// while the second stays -1. A bare 2 is read as minutes, giving 120 s. References are decoded
// once, leaving x&#38;y.
TEST_F(ExerciseFileTest, ReaderConversions) {
    const std::string file = dataPath + "workouts/Conv.pdzx";
    testsupport::writeFileMakingFolders(
        file, pdzx("<PedalzonExercise><code>AbC1</code><exerciseLevel>advanced</exerciseLevel>"
                   "<exerciseType>recom</exerciseType><lastUpdate>2024-05-01</lastUpdate>"
                   "<sequence><leg><level>xl</level><levelRatio5s>0</levelRatio5s>"
                   "<levelRatio1m>0</levelRatio1m><levelResistanceAlt1>-1</levelResistanceAlt1>"
                   "<levelResistanceAlt2>-1</levelResistanceAlt2><duration>2</duration>"
                   "<displayChange>x&#38;#38;y</displayChange><bpm>-1-150</bpm></leg>"
                   "<leg><level>XXL</level><duration>1:00:05</duration><bpm>-1</bpm></leg></sequence>"
                   "</PedalzonExercise>"));
    TExerciseList list(true);
    ASSERT_TRUE(read(list, file));
    ASSERT_EQ(list.count(), 1);
    const TExercise& ex = *list[0];
    EXPECT_EQ(ex.code, "abc1");
    EXPECT_EQ(ex.exerciseLevel, TExerciseLevel::ADVANCED);
    EXPECT_EQ(ex.exerciseType, TExerciseType::RECOM);
    EXPECT_EQ(ex.lastUpdate, 0);
    const TLeg& leg = *ex.sequenceList[0]->legList[0];
    EXPECT_EQ(leg.legLevel, TLegLevel::S);
    EXPECT_EQ(leg.levelRatio5s, -1);
    EXPECT_EQ(leg.levelRatio1m, -1);
    EXPECT_EQ(leg.levelResistanceAlt1, -99);
    EXPECT_EQ(leg.levelResistanceAlt2, -1);
    EXPECT_EQ(leg.duration, 120);
    EXPECT_EQ(leg.displayChange, "x&#38;y");
    EXPECT_EQ(leg.bpmMin, -1);
    EXPECT_EQ(leg.bpmMax, 150);
    const TLeg& second = *ex.sequenceList[0]->legList[1];
    EXPECT_EQ(second.legLevel, TLegLevel::XXL);
    EXPECT_EQ(second.duration, 3605);
    EXPECT_EQ(second.bpmMin, -1);
    EXPECT_EQ(second.bpmMax, -1);
}

// Workout files fuzzing found: each workout reads with its duration, and the
// editor stores it so that it reads back the same.
TEST_F(ExerciseFileTest, FoundInputsAreStoredAndReadBack) {
    // durations holds one expected duration per workout, in file order; each case file is first
    // copied from the test data into the workouts folder.
    struct Case {
        const char* file;
        std::vector<std::int32_t> durations;
    };
    const Case cases[] = {
        // A leg of -5:00 counts as 0 s, as the writer stores it; it took 300 s off
        // the workout and came back as 0 s once stored.
        {"negative-leg.pdzx", {900}},
        // A Windows-1252 name beside a reference beyond U+10FFFF: the reference
        // wrapped into bytes that were not UTF-8, so the stored file read as
        // Windows-1252 and the name changed on every save.
        {"../../../fuzz/seeds/exercise_fuzz/windows-1252-name-reference-out-of-range.pdzx", {300}},
        // A name of bytes that are no UTF-8 beside surrogate references.
        {"../../../fuzz/seeds/exercise_fuzz/invalid-bytes-surrogate-references.pdzx", {60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = dataPath + "workouts/" + fs::path(c.file).filename().string();
        fs::copy_file(std::string(PEDALZON_TEST_DATA) + "/workouts/" + c.file, file,
                      fs::copy_options::overwrite_existing);
        TExerciseList list(true);
        ASSERT_TRUE(read(list, file));
        ASSERT_EQ(list.count(), static_cast<int>(c.durations.size()));
        for (int i = 0; i < list.count(); ++i) {
            TExercise& ex = *list[i];
            EXPECT_EQ(ex.getDuration(), c.durations[static_cast<std::size_t>(i)]) << i;
            // Stored under a new name, away from the source file.
            ex.filename = dataPath + "workouts/stored.pdzx";
            ex.nrInFile = 0;
            save(ex);
            TExerciseList again(true);
            ASSERT_TRUE(read(again, ex.filename));
            ASSERT_EQ(again.count(), 1) << i;
            EXPECT_EQ(again[0]->name, ex.name) << i;
            EXPECT_EQ(again[0]->getLegCount(), ex.getLegCount()) << i;
            EXPECT_EQ(again[0]->getDuration(), ex.getDuration()) << i;
            // Removed so the next workout starts without this file.
            fs::remove(ex.filename);
        }
    }
}

// A file's encoding is decided once when it is read (UTF-8, else Windows-1252,
// whatever its declaration says); stored, the workout reads back with the same
// name however often it is stored again.
TEST_F(ExerciseFileTest, NamesReadBackUnchangedFromEveryEncoding) {
    // Each case reads the file, then saves and rereads it twice, requiring valid UTF-8 on disk and
    // the same name, one leg and 300 seconds each time. Valid UTF-8 declared as ISO-8859-1 stays
    // UTF-8. Numeric references beyond U+10FFFF, to surrogates or to zero each become U+FFFD,
    // while valid decimal and hex references are decoded.
    const std::string legs = "<sequence><leg><duration>05:00</duration></leg></sequence>";
    // Builds a file with an optional byte order mark, the given declaration and one workout with
    // the given name and one 5-minute leg.
    const auto file = [&](const std::string& declaration, const std::string& name, bool bom) {
        return (bom ? kBom : std::string()) + declaration + "\r\n<Pedalzon>\r\n<PedalzonExercise><name>" + name +
               "</name>" + legs + "</PedalzonExercise>\r\n</Pedalzon>\r\n";
    };
    const std::string plain = "<?xml version=\"1.0\" ?>";
    struct Case {
        const char* label;
        std::string text;
        std::string name;
    };
    const std::vector<Case> cases{
        {"Utf8", file(plain, "Over-Un\u2122\u0161\u0152 \u00dcber", true), "Over-Un\u2122\u0161\u0152 \u00dcber"},
        {"Utf8WithoutBom", file(plain, "\u00c4rger", false), "\u00c4rger"},
        {"Windows1252", file(plain, "Over-Un\x99\x9a\x8c", false), "Over-Un\u2122\u0161\u0152"},
        {"Windows1252DeclaredLatin1", file("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "Over-Un\x99\x9a\x8c", false),
         "Over-Un\u2122\u0161\u0152"},
        {"Utf8DeclaredLatin1", file("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "\u00dcber \u2122", true),
         "\u00dcber \u2122"},
        {"ReferenceOutOfRange", file(plain, "A&#22000000000000000000000000000038;B", true), "A\uFFFDB"},
        {"HexReferenceOutOfRange", file(plain, "A&#x110000;B", true), "A\uFFFDB"},
        {"SurrogateReferences", file(plain, "A&#xD800;&#56320;B", true), "A\uFFFD\uFFFDB"},
        {"ZeroReference", file(plain, "A&#0;B", true), "A\uFFFDB"},
        {"ValidReferences", file(plain, "A&#8482;&#x1F6B4;&#38;B", true), "A\u2122\U0001F6B4&B"},
        {"Windows1252WithReferenceOutOfRange", file(plain, "Over-Un\x99\x9a\x8c &#22000000000000000000000000000038;", false),
         "Over-Un\u2122\u0161\u0152 \uFFFD"},
        // An escaped reference is text the second decoding leaves as it is.
        {"EscapedReferenceOutOfRange", file(plain, "A&#38;#22000000000000000000000000000038;B", true),
         "A&#22000000000000000000000000000038;B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = dataPath + "workouts/named.pdzx";
        testsupport::writeFile(path, c.text);
        TExerciseList list(true);
        ASSERT_TRUE(read(list, path));
        ASSERT_EQ(list.count(), 1);
        EXPECT_EQ(list[0]->name, c.name);
        for (int round = 1; round <= 2; ++round) {
            save(*list[0]);
            EXPECT_TRUE(core::isValidUtf8(readFile(path))) << round;
            TExerciseList again(true);
            ASSERT_TRUE(read(again, path)) << round;
            ASSERT_EQ(again.count(), 1) << round;
            EXPECT_EQ(again[0]->name, c.name) << round;
            EXPECT_EQ(again[0]->getLegCount(), 1) << round;
            EXPECT_EQ(again[0]->getDuration(), 300) << round;
            // The workout read back moves into list, so the next round saves what was last read.
            list.clear();
            list.add(again.extract(0));
        }
    }
}

// With no media elements in the file, containsVideo and containsAudio follow the folder words,
// which are compared with their case. freeMedia sets both, and with freeAudio and freeVideo both
// in the path, only audio is set.
TEST_F(ExerciseFileTest, MediaDefaultsFollowTheFolderName) {
    struct Case {
        const char* folder;
        bool video, audio;
    };
    const Case cases[] = {{"freeMedia/x", true, true}, {"freeAudio", false, true},
                          {"freeVideo", true, false},  {"freeAudio/freeVideo", false, true},
                          {"plain", false, false},     {"freemedia", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string file = dataPath + c.folder + "/W.pdzx";
        testsupport::writeFileMakingFolders(file, pdzx("<PedalzonExercise></PedalzonExercise>"));
        TExerciseList list(true);
        ASSERT_TRUE(read(list, file));
        ASSERT_EQ(list.count(), 1);
        EXPECT_EQ(list[0]->containsVideo, c.video);
        EXPECT_EQ(list[0]->containsAudio, c.audio);
    }
}

// read returns true even when the filter leaves the workout out. A filter of All or an empty
// filter takes everything, and a sport of All passes any filter. The Road filter takes MTB, and an
// empty sport is taken by MTB but not by Run. Sport names are compared with their case.
TEST_F(ExerciseFileTest, SportFilter) {
    struct Case {
        const char* filter;
        const char* sport;
        bool taken;
    };
    const Case cases[] = {
        {"Run", "Road", false}, {"Run", "All", true},   {"Road", "MTB", true}, {"", "Triathlon", true},
        {"MTB", "", true},      {"Road", "Run", false}, {"All", "Ski", true},  {"Ski", "Ski", true},
        {"Ski", "ski", false},  {"Run", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + "/" + c.sport);
        const std::string file = dataPath + "workouts/Sport.pdzx";
        testsupport::writeFileMakingFolders(file, pdzx(std::string("<PedalzonExercise><sportType>") +
                                                       c.sport + "</sportType></PedalzonExercise>"));
        TExerciseList list(true);
        EXPECT_TRUE(read(list, file, c.filter));
        EXPECT_EQ(list.count(), c.taken ? 1 : 0);
    }
}

// A sequence with one leg is kept only in these cases. Skipping one end over two loops keeps it,
// while skipping both ends needs three loops. A single loop that skips its last leg drops it, and
// so do zero loops. The empty second sequence is never written.
TEST_F(ExerciseFileTest, OneLegRule) {
    struct Case {
        bool skipFirst, skipLast;
        int loops;
        bool kept;
    };
    const Case cases[] = {{true, false, 2, true},  {true, true, 2, false},  {true, true, 3, true},
                          {false, true, 1, false}, {true, false, 0, false}, {false, false, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.skipFirst) + std::to_string(c.skipLast) + std::to_string(c.loops));
        core::FakeClock clock;
        TExercise ex;
        ex.filename = dataPath + "workouts/One.pdzx";
        auto* seq = new TSequence();
        ex.sequenceList.add(seq);
        seq->loops = c.loops;
        seq->skipFirstLeg = c.skipFirst;
        seq->skipLastLeg = c.skipLast;
        seq->legList.add(new TLeg());
        ex.sequenceList.add(new TSequence());  // no legs: never written
        const Lines lines = exercisefile::exerciseLines(ex, {appPath, dataPath, "", ""});
        EXPECT_EQ(hasLine(lines, "    <sequence>"), c.kept);

        // The reader applies the same rule to what a file holds.
        std::string seqXml = "<sequence><loops>" + std::to_string(c.loops) + "</loops>";
        if (c.skipFirst) seqXml += "<skipFirstLeg>true</skipFirstLeg>";
        if (c.skipLast) seqXml += "<skipLastLeg>TRUE</skipLastLeg>";
        seqXml += "<leg/></sequence>";
        // The reader keeps the upper-case SEQUENCE in every case, so a count of 2 or 1 shows
        // whether the one-leg sequence was kept; TRUE in capitals is accepted too.
        testsupport::writeFileMakingFolders(
            ex.filename, pdzx("<PedalzonExercise>" + seqXml + "<SEQUENCE/></PedalzonExercise>"));
        TExerciseList list(true);
        ASSERT_TRUE(read(list, ex.filename));
        ASSERT_EQ(list.count(), 1);
        EXPECT_EQ(list[0]->sequenceList.count(), c.kept ? 2 : 1);
    }
}

// A ride order beyond a week of one-second legs (or beyond what 32 bits of
// seconds hold) is refused; the file's other workouts stay usable.
TEST_F(ExerciseFileTest, AbsurdRideOrderIsRefused) {
    // The ride order counts loops times legs, minus the skipped ends. 302401 loops of two legs
    // give 604802; less the two skipped legs that is 604800, the limit. 1000 loops of 900 hours
    // give 3,240,000,000 seconds, above the largest signed 32-bit value. A refused workout is
    // logged while read still returns true.
    struct Case {
        const char* name;
        const char* loops;
        int legs;
        const char* duration;
        bool skips;             // first and last leg skipped
        std::int64_t rideLegs;  // legs in ride order; -1: refused
    };
    const Case cases[] = {
        {"largest loop count", "2147483647", 1, "0:01", false, -1},
        {"a week of one-second legs", "604800", 1, "0:01", false, 604800},
        {"one leg more", "302401", 2, "0:01", false, -1},
        {"skipped legs count out", "302401", 2, "0:01", true, 604800},
        {"seconds beyond 32 bits", "1000", 1, "900:00:00", false, -1},
        {"an ordinary workout", "10", 3, "5:00", false, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sequence = "<sequence><loops>" + std::string(c.loops) + "</loops>";
        if (c.skips) sequence += "<skipFirstLeg>true</skipFirstLeg><skipLastLeg>true</skipLastLeg>";
        for (int i = 0; i < c.legs; ++i)
            sequence += "<leg><duration>" + std::string(c.duration) + "</duration></leg>";
        const std::string file = dataPath + "workouts/Loops.pdzx";
        // The loop workout sits between two ordinary ones; its sequence closing tag is in this
        // literal, because the built sequence text leaves it open.
        testsupport::writeFileMakingFolders(
            file, pdzx("<PedalzonExercise><name>Before</name><sequence><leg/></sequence></PedalzonExercise>"
                       "<PedalzonExercise><name>Loops</name>" +
                       sequence +
                       "</sequence></PedalzonExercise>"
                       "<PedalzonExercise><name>After</name><sequence><leg/><leg/></sequence>"
                       "</PedalzonExercise>"));
        testsupport::LogCapture log;
        TExerciseList list(true);
        ASSERT_TRUE(read(list, file));
        const bool kept = c.rideLegs >= 0;
        ASSERT_EQ(list.count(), kept ? 3 : 2);
        EXPECT_EQ(list[0]->name, "Before");
        EXPECT_EQ(list.last()->name, "After");
        EXPECT_EQ(list.last()->getAllLegs().count(), 2);
        EXPECT_EQ(list.last()->getDuration(), 600);
        EXPECT_EQ(log.contains("Exercise Loops not read, its ride order would hold "), !kept);
        if (kept) {
            EXPECT_EQ(list[1]->getAllLegs().count(), c.rideLegs);
        }
    }
}

// Saving stores a playlist beside the workout by bare name, and an image under the app folder as
// {appPath} with backslashes. Read from another folder, the bare name stays as it is until the
// playlist lies beside that copy; then it resolves to the full path.
TEST_F(ExerciseFileTest, PlaylistBesideTheWorkoutIsStoredByNameAndFoundWhenMovedAlong) {
    core::FakeClock clock;
    const std::string dir = dataPath + "workouts/a/";
    testsupport::writeFileMakingFolders(dir + "music.m3u", "#EXTM3U\n");
    TExercise ex;
    ex.filename = dir + "W.pdzx";
    ex.playlist = dir + "music.m3u";
    ex.startImage = appPath + "img/s.png";
    save(ex);
    const Lines lines = fileLines(readFile(ex.filename).substr(3));
    EXPECT_TRUE(hasLine(lines, "   \t<playlist>music.m3u</playlist>"));
    EXPECT_TRUE(hasLine(lines, "    <startImage>{appPath}\\img\\s.png</startImage>"));

    // Read from another folder: found only when the playlist moved along.
    const std::string other = dataPath + "workouts/b/";
    fs::create_directories(other);
    fs::copy_file(ex.filename, other + "W.pdzx");
    TExerciseList list(true);
    ASSERT_TRUE(read(list, other + "W.pdzx"));
    EXPECT_EQ(list[0]->playlist, "music.m3u");
    fs::copy_file(dir + "music.m3u", other + "music.m3u");
    TExerciseList again(true);
    ASSERT_TRUE(read(again, other + "W.pdzx"));
    EXPECT_EQ(again[0]->playlist, other + "music.m3u");
}

// Only the separator after the placeholder becomes a backslash; the rest of the path keeps its
// forward slash.
TEST_F(ExerciseFileTest, PlaylistElsewhereGetsPlaceholders) {
    TExercise ex;
    ex.filename = dataPath + "workouts/W.pdzx";
    ex.playlist = appPath + "media/list.m3u";
    Lines lines = exercisefile::exerciseLines(ex, {appPath, dataPath, "", ""});
    EXPECT_TRUE(hasLine(lines, "   \t<playlist>{appPath}\\media/list.m3u</playlist>"));
    ex.playlist = dataPath + "media/list.m3u";
    lines = exercisefile::exerciseLines(ex, {appPath, dataPath, "", ""});
    EXPECT_TRUE(hasLine(lines, "   \t<playlist>{programData}\\media/list.m3u</playlist>"));
}

// A damaged name line in a file under myExercises is repaired on reading and the file is
// rewritten; the same file under workouts is read without being changed.
TEST_F(ExerciseFileTest, RepairsDamagedLinesInOwnWorkouts) {
    const std::string file = dataPath + "myExercises/R.pdzx";
    testsupport::writeFileMakingFolders(
        file, pdzx("<PedalzonExercise>\r\n<name>&|#13,Intervals</name>\r\n</PedalzonExercise>"));
    TExerciseList list(true);
    ASSERT_TRUE(read(list, file));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list[0]->name, "Intervals");
    EXPECT_NE(readFile(file).find("<name>Intervals</name>"), std::string::npos);

    // Elsewhere the file is left as it is.
    const std::string elsewhere = dataPath + "workouts/R.pdzx";
    const std::string damaged =
        pdzx("<PedalzonExercise>\r\n<name>&|#13,Intervals</name>\r\n</PedalzonExercise>");
    testsupport::writeFileMakingFolders(elsewhere, damaged);
    TExerciseList other(true);
    read(other, elsewhere);
    EXPECT_EQ(readFile(elsewhere), damaged);
}

// ---- Several workouts in one file ----

TEST_F(ExerciseFileTest, SavingOneOfSeveralWorkoutsKeepsTheOthers) {
    // The lower-case element is still read as a workout, and nrInFile gives its place. Saving the
    // second workout rewrites only that one. The first keeps its decoded author and rpm 91, and
    // the third keeps an element the reader does not know.
    core::FakeClock clock;
    const std::string file = dataPath + "workouts/Multi.pdzx";
    testsupport::writeFileMakingFolders(
        file, pdzx("  <PedalzonExercise>\r\n    <name>One</name>\r\n    <author>A &#38; B</author>\r\n"
                   "    <sequence><leg><rpm>91</rpm></leg></sequence>\r\n  </PedalzonExercise>\r\n"
                   "  <pedalzonexercise><name>Two</name></pedalzonexercise>\r\n"
                   "  <PedalzonExercise><name>Three</name><extra>kept</extra></PedalzonExercise>"));
    TExerciseList list(true);
    ASSERT_TRUE(read(list, file));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list[1]->nrInFile, 1);
    list[1]->name = "Two changed";
    save(*list[1]);

    TExerciseList back(true);
    ASSERT_TRUE(read(back, file));
    ASSERT_EQ(back.count(), 3);
    EXPECT_EQ(back[0]->name, "One");
    EXPECT_EQ(back[0]->author, "A & B");
    EXPECT_EQ(back[0]->sequenceList[0]->legList[0]->rpm, 91);
    EXPECT_EQ(back[1]->name, "Two changed");
    EXPECT_EQ(back[2]->name, "Three");
    EXPECT_NE(readFile(file).find("<extra>kept</extra>"), std::string::npos);
}

// ---- Failures ----

TEST_F(ExerciseFileTest, FailedReadKeepsWhatWasReadAndNeverSavesIt) {
    // The conversion error in the second sequence stops reading after the first workout and the
    // half-read one, which holds both sequences and is marked incomplete; the third workout is
    // never reached. saveAs refuses the incomplete workout, and the file stays byte for byte.
    const std::string file = dataPath + "workouts/Broken.pdzx";
    const std::string bytes = pdzx(
        "<PedalzonExercise><name>Good</name></PedalzonExercise>"
        "<PedalzonExercise><name>Half</name><sequence><leg><rpm>70</rpm></leg></sequence>"
        "<sequence><leg><rpm>x</rpm></leg></sequence></PedalzonExercise>"
        "<PedalzonExercise><name>Never</name></PedalzonExercise>");
    testsupport::writeFileMakingFolders(file, bytes);
    TExerciseList list(true);
    EXPECT_THROW(read(list, file), EConvertError);
    ASSERT_EQ(list.count(), 2);
    EXPECT_FALSE(list[0]->incomplete);
    EXPECT_EQ(list[1]->name, "Half");
    EXPECT_TRUE(list[1]->incomplete);
    ASSERT_EQ(list[1]->sequenceList.count(), 2);
    EXPECT_EQ(list[1]->sequenceList[0]->legList[0]->rpm, 70);
    EXPECT_ANY_THROW(save(*list[1]));
    EXPECT_EQ(readFile(file), bytes);

    // A failure before the workout joins the list discards it.
    testsupport::writeFileMakingFolders(file,
                                        pdzx("<PedalzonExercise><version>six</version></PedalzonExercise>"));
    TExerciseList other(true);
    EXPECT_THROW(read(other, file), EConvertError);
    EXPECT_EQ(other.count(), 0);
    // The file stays in place even though it cannot be read.
    EXPECT_TRUE(fs::exists(file));
}

// An HTML page or an empty file inside the data folder is deleted and read returns false. The same
// page outside the program folders stays, and a folder named like a workout is not removed.
TEST_F(ExerciseFileTest, InvalidFilesAreDeletedOnlyInsideTheProgramFolders) {
    struct Case {
        std::string file;
        std::string bytes;
        bool deleted;
        bool folder = false;  // a folder of that name instead of a file
    };
    const Case cases[] = {
        {dataPath + "workouts/Html.pdzx", "<!DOCTYPE html>\r\n<html></html>\r\n", true},
        {dataPath + "workouts/Empty.pdzx", "", true},
        {outsidePath + "Html.pdzx", "<!DOCTYPE html>\r\n<html></html>\r\n", false},
        {dataPath + "workouts/Folder.pdzx", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.folder)
            fs::create_directories(c.file);
        else
            testsupport::writeFileMakingFolders(c.file, c.bytes);
        TExerciseList list(true);
        EXPECT_FALSE(read(list, c.file));
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(fs::exists(c.file), !c.deleted);
    }
}

// A stored course name is looked for beside the workout, taken as an absolute path, or resolved
// from a placeholder. When it is missing, a .gpx beside the workout with the workout's base name
// is used. Otherwise the workout is dropped with a log line naming the missing path, and the next
// workout is still read.
TEST_F(ExerciseFileTest, CourseFileResolution) {
    const std::string dir = dataPath + "workouts/c/";
    testsupport::writeFileMakingFolders(dir + "good.gpx", courseBytes());
    testsupport::writeFileMakingFolders(dataPath + "courses/far.gpx", courseBytes());
    testsupport::writeFileMakingFolders(dir + "Sib.gpx", courseBytes());
    struct Case {
        const char* name;
        std::string file;
        std::string stored;
        std::string expected;  // empty: workout dropped
    };
    const Case cases[] = {
        {"beside the workout", dir + "A.pdzx", "good.gpx", dir + "good.gpx"},
        {"absolute", dir + "B.pdzx", dir + "good.gpx", dir + "good.gpx"},
        {"placeholder", dir + "C.pdzx", "{programData}\\courses\\far.gpx", dataPath + "courses/far.gpx"},
        {"sibling", dir + "Sib.pdzx", "missing.gpx", dir + "Sib.gpx"},
        {"missing", dir + "D.pdzx", "missing.gpx", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFileMakingFolders(
            c.file, pdzx("<PedalzonExercise><name>N</name><sequence><gpxData>" + c.stored +
                         "</gpxData><leg/></sequence></PedalzonExercise>"
                         "<PedalzonExercise><name>Next</name></PedalzonExercise>"));
        testsupport::LogCapture log;
        // The list is built with false and the test moves each workout into a unique_ptr, so they
        // are deleted at the end of each case.
        TExerciseList list(false);
        EXPECT_TRUE(read(list, c.file));
        std::vector<std::unique_ptr<TExercise>> owned;
        for (TExercise* e : list) owned.emplace_back(e);
        // A dropped workout says so, with its name and the file it misses.
        EXPECT_EQ(log.contains("Exercise N dropped, its course file is missing: " + dir + c.stored),
                  c.expected.empty());
        if (c.expected.empty()) {
            ASSERT_EQ(list.count(), 1);
            EXPECT_EQ(list[0]->name, "Next");
        } else {
            ASSERT_EQ(list.count(), 2);
            EXPECT_EQ(list[0]->sequenceList[0]->gpxFilename, c.expected);
        }
        EXPECT_TRUE(fs::exists(c.file));
    }
}

TEST_F(ExerciseFileTest, WrongDownloadsAreDeletedOnlyInsideTheProgramFolders) {
    const std::string dir = dataPath + "workouts/d/";
    testsupport::writeFileMakingFolders(dir + "small.gpx", "<gpx/>");
    testsupport::writeFileMakingFolders(outsidePath + "victim.gpx", "precious");
    testsupport::writeFileMakingFolders(outsidePath + "victim2.gpx", "precious too");
    fs::create_directories(dir);
    // A link inside the workout folder that points at a file outside the program folders.
    fs::create_symlink(outsidePath + "victim2.gpx", dir + "link.gpx");
    struct Case {
        const char* name;
        std::string stored;
        std::string target;
        bool deleted;
    };
    const Case cases[] = {
        {"small file beside the workout", "sub\\..\\small.gpx", dir + "small.gpx", true},
        {"climbing out of the folders", "..\\..\\..\\outside\\victim.gpx", outsidePath + "victim.gpx", false},
        {"placeholder climbing out", "{programData}\\..\\outside\\victim.gpx", outsidePath + "victim.gpx",
         false},
        {"link leading out", "sub\\..\\link.gpx", outsidePath + "victim2.gpx", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(dir + "sub");
        testsupport::writeFileMakingFolders(dir + "W.pdzx",
                                            pdzx("<PedalzonExercise><sequence><gpxData>" + c.stored +
                                                 "</gpxData><leg/></sequence></PedalzonExercise>"));
        TExerciseList list(true);
        EXPECT_TRUE(read(list, dir + "W.pdzx"));
        EXPECT_EQ(fs::exists(c.target), !c.deleted);
        // A file left alone is still taken as the course; a deleted one is missing.
        EXPECT_EQ(list.count(), c.deleted ? 0 : 1);
    }
}

// With the course missing, the workout is dropped in each case. Only the GP_q123.pdzx file inside
// the data folder is deleted; the same name outside and a plainly named file stay.
TEST_F(ExerciseFileTest, WorkoutWithoutCourseDeletesOnlyItsOwnQueuedFile) {
    const std::string inside = dataPath + "workouts/GP_q123.pdzx";
    const std::string outside = outsidePath + "GP_q123.pdzx";
    const std::string plain = dataPath + "workouts/Plain.pdzx";
    const std::string body = pdzx(
        "<PedalzonExercise><sequence><gpxData>nowhere.gpx</gpxData><leg/></sequence>"
        "</PedalzonExercise>");
    for (const auto& [file, deleted] :
         std::vector<std::pair<std::string, bool>>{{inside, true}, {outside, false}, {plain, false}}) {
        SCOPED_TRACE(file);
        testsupport::writeFileMakingFolders(file, body);
        TExerciseList list(true);
        EXPECT_TRUE(read(list, file));
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(fs::exists(file), !deleted);
    }
}

}  // namespace
