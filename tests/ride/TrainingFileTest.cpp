// The ride file: its exact text, reading it back whole or header only, and failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "model/Exercises.h"
#include "ride/OutputNames.h"
#include "ride/Training.h"
#include "ride/WorkoutInfo.h"
#include "tests/ride/RideLinksFake.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

// Prefix that each saved ride file starts with; tests put it in front of every expected text and
// every hand-written file, so comparisons cover the whole file byte for byte.
const std::string kBom = "\xEF\xBB\xBF";

// Lines joined with CR LF, the last one too.
std::string crlf(const std::string& text) {
    // Inserts a CR before each LF and keeps every other character, so "a\nb\n" becomes
    // "a\r\nb\r\n"; this turns the LF-only kSampleText into the CR LF text that save writes.
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Changes only the first match of `from`, so a pattern that occurs twice must carry enough context
// to hit the wanted place. When `from` is absent, ASSERT_NE fails the test and returns from this
// helper only; the caller goes on with the unchanged text.
void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t pos = text.find(from);
    ASSERT_NE(pos, std::string::npos) << from;
    text.replace(pos, from.size(), to);
}

// Builds an entry with only its start, end and reason set, marked toDisplay, and adds it to the
// lap's list. The pointer is returned so the caller can set further fields after the entry is
// already in the list; those changes are what save writes.
TTrainingValue* addEntry(TLap& lap, std::int32_t ms, std::int32_t msEnd, const std::string& reason) {
    auto* v = new TTrainingValue();
    v->milliseconds = ms;
    v->millisecondsEnd = msEnd;
    v->reason = reason;
    v->toDisplay = true;
    lap.trainingValueList->add(v);
    return v;
}

// Maps the arguments onto the counter's fields: `percentage` to maxPercentage, `value` to
// maxValue, `seconds` to targetSeconds. kSampleText shows them written in that order under the
// targetBPM element names.
TLevelCounter* addCounter(TLevelCounterList& list, const std::string& longName, const std::string& shortName,
                          std::int32_t percentage, std::int32_t value, std::int32_t seconds) {
    auto* c = new TLevelCounter();
    c->longName = longName;
    c->shortName = shortName;
    c->maxPercentage = percentage;
    c->maxValue = value;
    c->targetSeconds = seconds;
    list.add(c);
    return c;
}

// A finished ride of two laps: a target, riding, a pause and its end in the
// first; a lap with a distance target in the second.
std::unique_ptr<TTraining> sampleRide() {
    // An empty file name is enough here, because every test passes the target path to save itself.
    auto ride = std::make_unique<TTraining>(std::string());
    ride->riderID = "{A1B2}";
    ride->bpmDeviceID = "hr-1";
    ride->wattDeviceID = "pm-1";
    ride->trainerDeviceID = "trainer <1>";
    ride->exercise = "Sweet Spot & Co";
    ride->exerciseCode = "SST1";
    ride->exerciseOriginalCode = "pdt67";
    // The start carries 42 ms, which kSampleText shows as ".042" in both started and the first
    // lapBegin; each lapBegin is this start plus the lap's offset, so the second lap at 75000 ms
    // is written 1 min 15 s later.
    ride->started = core::encodeDateTime(2024, 3, 5, 18, 7, 9, 42);
    ride->ended = core::encodeDateTime(2024, 3, 5, 19, 10, 0, 0);
    ride->sendResultTo = "a&b";
    ride->uploadedToPlatform = 133;
    // Written with three decimals as 1234.568, and read back as that rounded value, not the one
    // set here.
    ride->distance = 1234.56789;
    ride->ftp = 250;
    ride->maxBPM = 185;
    ride->weight = 700;
    // A height of 0 is left out of the text, so reading gives -1.
    ride->height = 0;
    ride->max5SecondsWatt = 410;
    ride->max1MinWatt = 320;
    // Only the positive best powers (410 and 320) appear in kSampleText; 0 and -1 are both left
    // out and read back as -1.
    ride->max20MinWatt = 0;
    ride->max10SecondsWatt = ride->max20SecondsWatt = ride->max30SecondsWatt = -1;
    ride->max2MinWatt = ride->max3MinWatt = ride->max4MinWatt = ride->max8MinWatt = -1;
    ride->max60MinWatt = ride->max90MinWatt = -1;
    ride->durationNetto = 3600000;
    ride->durationBrutto = 3770958;
    // Averages are written as sum over count, rounded half to even: 142.5 goes down to 142 while
    // 143.5 goes up to 144, and -3.5 goes to -4.
    ride->bpm = 285;  // 142.5 -> 142
    ride->bpmCount = 2;
    ride->watt = 287;  // 143.5 -> 144
    ride->wattCount = 2;
    // Core and strain each have one sample, so their averages are the sums; a strain of 0 with a
    // sample is still written as 0.
    ride->core = 3750;
    ride->coreCount = 1;
    ride->coreHsi = 0;
    ride->coreHsiCount = 1;
    ride->climb = -7;  // -3.5 -> -4
    ride->climbCount = 2;
    // Written in shortest form: 0, 120.5, 300 and 1234.25, with no trailing zeros.
    for (double v : {0.0, 120.5, 300.0, 1234.25}) ride->exerciseDoneList->addValue(v);

    // Two BPM counters are written in list order; the watt list is created empty, which still
    // yields an open and a close tag and reads back as an empty list rather than null.
    ride->targetBPMLevelCounterList = std::make_unique<TLevelCounterList>();
    addCounter(*ride->targetBPMLevelCounterList, "Health zone", "Health", 59, 112, 600);
    addCounter(*ride->targetBPMLevelCounterList, "Danger zone", "Danger", 999, 1898, 0);
    ride->targetWattLevelCounterList = std::make_unique<TLevelCounterList>();

    ride->lapList = std::make_unique<TLapList>();
    // The second constructor argument becomes the lap's started offset, as the read-back test
    // checks with 0 and 75000.
    auto* lap1 = new TLap(0, 0);
    ride->lapList->add(lap1);
    lap1->durationNetto = 60000;
    lap1->durationBrutto = 75000;
    // 284 over 2 samples is 142 exactly, written as the lap's bpm.
    lap1->bpm = 284;
    lap1->bpmCount = 2;
    lap1->targetWatt = 200;  // not stored
    // A target entry with start and end both 0; its watt, wattEnd, durationPlanned, rpm and
    // distance are written and it gets a target flag, while fields left at their defaults are not
    // written.
    TTrainingValue* target = addEntry(*lap1, 0, 0, "");
    target->isTarget = true;
    target->watt = 200;
    target->wattEnd = 250;
    target->durationPlanned = 300;
    target->rpm = 90;
    target->distance = 5000;
    // Riding values: the strain of 0 is written, and the distance keeps its six decimals.
    TTrainingValue* riding = addEntry(*lap1, 1000, 2000, "");
    riding->bpm = 140;
    riding->watt = 198;
    riding->rpm = 88;
    riding->balance = 51;
    riding->core = 3750;
    riding->coreHsi = 0;
    riding->distance = 2.345678;
    // Zeros for bpm, watt and rpm do not appear in the text; what is written for this entry is
    // only its times, a distErr of -1 and the empty reason.
    TTrainingValue* zero = addEntry(*lap1, 2000, 3000, "");
    zero->bpm = 0;
    zero->watt = 0;
    zero->rpm = 0;
    // Given an end of 0; save sets the end to the start, so the text and the ride both hold 61000.
    TTrainingValue* pause = addEntry(*lap1, 61000, 0, "PauseStart");
    pause->isPause = true;
    TTrainingValue* pauseEnd = addEntry(*lap1, 62000, 63000, "PauseEnd");
    // The expected text shows no distance element for this entry, nor for the pause entry before
    // it.
    pauseEnd->distance = -0.5;

    auto* lap2 = new TLap(0, 75000);
    ride->lapList->add(lap2);
    lap2->durationNetto = 30000;
    lap2->durationBrutto = 30000;
    // 6000 W and 2700 rpm over 30 samples give the lap averages 200 and 90 seen in the text.
    lap2->watt = 6000;
    lap2->wattCount = 30;
    lap2->rpm = 2700;
    lap2->rpmCount = 30;
    // A negative lap distance is written as distErr -0.5; reading turns it into -1, which is why a
    // second save differs here.
    lap2->distance = -0.5;
    lap2->distanceTarget = 1000;
    // The reason "a<b" is written with a numeric character reference for '<'; the entry's distance
    // of -2 does not appear in the expected text.
    TTrainingValue* first = addEntry(*lap2, 75000, 76000, "a<b");
    first->watt = 201;
    first->rpm = 90;
    first->distance = -2;
    return ride;
}

// The exact text save writes for sampleRide, with LF endings and no leading prefix; callers add
// kBom and convert with crlf. '&', '<' and '>' become numeric character references, and empty
// strings still give empty elements.
const char* const kSampleText = R"(<?xml version="1.0" ?>
<Pedalzon>
  <PedalzonTraining>
    <riderID>{A1B2}</riderID>
    <bpmDeviceID>hr-1</bpmDeviceID>
    <wattDeviceID>pm-1</wattDeviceID>
    <rpmDeviceID></rpmDeviceID>
    <trainerDeviceID>trainer &#60;1&#62;</trainerDeviceID>
    <sportType>BIKE</sportType>
    <exercise>Sweet Spot &#38; Co</exercise>
    <exerciseFilename></exerciseFilename>
    <exerciseCode>SST1</exerciseCode>
    <exerciseOriginalCode>pdt67</exerciseOriginalCode>
    <started>2024-03-05 18:07:09.042</started>
    <ended>2024-03-05 19:10:00.000</ended>
    <dynamicGPXIncluded>false</dynamicGPXIncluded>
    <sendResultTo>a&#38;b</sendResultTo>
    <uploadedToPlatform>133</uploadedToPlatform>
    <dist>1234.568</dist>
    <ftp>250</ftp>
    <maxBPM>185</maxBPM>
    <weight>700</weight>
    <max5SecondsWatt>410</max5SecondsWatt>
    <max1MinWatt>320</max1MinWatt>
    <durationNetto>3600000</durationNetto>
    <durationBrutto>3770958</durationBrutto>
    <speedDuration>0</speedDuration>
    <bpm>142</bpm>
    <watt>144</watt>
    <core>3750</core>
    <coreHSI>0</coreHSI>
    <climb>-4</climb>
    <exerciseDoneList>
      <exerciseDone>
        <value>0</value>
      </exerciseDone>
      <exerciseDone>
        <value>120.5</value>
      </exerciseDone>
      <exerciseDone>
        <value>300</value>
      </exerciseDone>
      <exerciseDone>
        <value>1234.25</value>
      </exerciseDone>
    </exerciseDoneList>
    <targetBPMList>
      <targetBPM>
        <targetBPMName>Health zone</targetBPMName>
        <targetBPMShortName>Health</targetBPMShortName>
        <targetBPMMaxPercentage>59</targetBPMMaxPercentage>
        <targetBPMMaxValue>112</targetBPMMaxValue>
        <targetBPMSeconds>600</targetBPMSeconds>
      </targetBPM>
      <targetBPM>
        <targetBPMName>Danger zone</targetBPMName>
        <targetBPMShortName>Danger</targetBPMShortName>
        <targetBPMMaxPercentage>999</targetBPMMaxPercentage>
        <targetBPMMaxValue>1898</targetBPMMaxValue>
        <targetBPMSeconds>0</targetBPMSeconds>
      </targetBPM>
    </targetBPMList>
    <targetWattList>
    </targetWattList>
    <lap>
      <lapBegin>2024-03-05 18:07:09.042</lapBegin>
      <durationNetto>60000</durationNetto>
      <durationBrutto>75000</durationBrutto>
      <speedDuration>0</speedDuration>
      <bpm>142</bpm>
      <trainingValue>
        <milliseconds>0</milliseconds>
        <millisecondsEnd>0</millisecondsEnd>
        <watt>200</watt>
        <wattEnd>250</wattEnd>
        <durationPlanned>300</durationPlanned>
        <rpm>90</rpm>
        <dist>5000</dist>
        <reason></reason>
        <target>true</target>
      </trainingValue>
      <trainingValue>
        <milliseconds>1000</milliseconds>
        <millisecondsEnd>2000</millisecondsEnd>
        <bpm>140</bpm>
        <watt>198</watt>
        <rpm>88</rpm>
        <balance>51</balance>
        <core>3750</core>
        <coreHSI>0</coreHSI>
        <dist>2.345678</dist>
        <reason></reason>
      </trainingValue>
      <trainingValue>
        <milliseconds>2000</milliseconds>
        <millisecondsEnd>3000</millisecondsEnd>
        <distErr>-1</distErr>
        <reason></reason>
      </trainingValue>
      <trainingValue>
        <milliseconds>61000</milliseconds>
        <millisecondsEnd>61000</millisecondsEnd>
        <reason>PauseStart</reason>
        <pause>true</pause>
      </trainingValue>
      <trainingValue>
        <milliseconds>62000</milliseconds>
        <millisecondsEnd>63000</millisecondsEnd>
        <reason>PauseEnd</reason>
      </trainingValue>
    </lap>
    <lap>
      <lapBegin>2024-03-05 18:08:24.042</lapBegin>
      <durationNetto>30000</durationNetto>
      <durationBrutto>30000</durationBrutto>
      <speedDuration>0</speedDuration>
      <watt>200</watt>
      <rpm>90</rpm>
      <distErr>-0.5</distErr>
      <distTarget>1000</distTarget>
      <trainingValue>
        <milliseconds>75000</milliseconds>
        <millisecondsEnd>76000</millisecondsEnd>
        <watt>201</watt>
        <rpm>90</rpm>
        <reason>a&#60;b</reason>
      </trainingValue>
    </lap>
  </PedalzonTraining>
</Pedalzon>
)";

bool saveRide(TTraining& ride, const std::string& file, bool withTCX = false) {
    // Saves with the file format settings, no hand-over file and empty program folders. The result
    // is false when no export is asked for, even after a good write, and also when the write
    // fails, so callers check the file or isStored instead.
    return ride.save(file, core::fileFormatSettings(), withTCX, false, 1, 2, 0, "", "", "", "");
}

std::string readRide(TTraining& ride, bool headerOnly = false) {
    // Returns an error text, empty on success; headerOnly stops before the lists and laps.
    return ride.read(core::fileFormatSettings(), headerOnly, "", "", "", "");
}

// A ride file holding `training` inside the root element.
std::string rideXml(const std::string& training) {
    // Wraps the given elements in the prefix, declaration and root element, all with CR LF, like a
    // saved file.
    return kBom + "<?xml version=\"1.0\" ?>\r\n<Pedalzon>\r\n" + training + "</Pedalzon>\r\n";
}

TEST(TrainingFileTest, WritesTheFileLineByLine) {
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    auto ride = sampleRide();
    const std::string file = dir.file("ride.pdzt");

    // No export is asked for, so the save reports false although the file is written.
    EXPECT_FALSE(saveRide(*ride, file));

    EXPECT_EQ(testsupport::readFile(file), kBom + crlf(kSampleText));
    EXPECT_TRUE(ride->isStored);
    EXPECT_TRUE(log.contains("Save training to " + file));
    // An entry without an end takes its start, in the ride too.
    EXPECT_EQ(ride->lapList->items(0)->trainingValueList->items(3)->millisecondsEnd, 61000);
    // Only the ride file is written: no temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(TrainingFileTest, ReadsBackWhatWasWritten) {
    testsupport::TempDir dir;
    auto original = sampleRide();
    const std::string first = dir.file("first.pdzt");
    saveRide(*original, first);

    // The ride is built on the path only; read takes its file from there.
    TTraining ride(first);
    ASSERT_EQ(readRide(ride), "");

    EXPECT_TRUE(ride.isStored);
    EXPECT_EQ(ride.riderID, "{A1B2}");
    EXPECT_EQ(ride.trainerDeviceID, "trainer <1>");
    EXPECT_EQ(ride.exercise, "Sweet Spot & Co");
    EXPECT_EQ(ride.sendResultTo, "a&b");
    EXPECT_EQ(ride.leaderboard, "");
    EXPECT_EQ(ride.exerciseOriginalCode, "pdt67");
    EXPECT_EQ(ride.started, original->started);
    EXPECT_EQ(ride.ended, original->ended);
    EXPECT_EQ(ride.uploadedToPlatform, 133);
    EXPECT_DOUBLE_EQ(ride.distance, 1234.568);
    // Height 0 was not written, so it comes back as the -1 of a missing value.
    EXPECT_EQ(ride.height, -1);
    EXPECT_EQ(ride.max5SecondsWatt, 410);
    EXPECT_EQ(ride.max20MinWatt, -1);
    EXPECT_EQ(ride.durationBrutto, 3770958);
    // Averages come back as sums of one sample; absent ones as no data.
    EXPECT_EQ(ride.bpm, 142);
    // The ride read back holds the average 142 as a sum with a count of 1, not the original 285
    // over 2.
    EXPECT_EQ(ride.bpmCount, 1);
    EXPECT_EQ(ride.climb, -4);
    EXPECT_EQ(ride.coreHsi, 0);
    EXPECT_EQ(ride.coreHsiCount, 1);
    // No rpm element at ride level, so both sum and count stay 0.
    EXPECT_EQ(ride.rpm, 0);
    EXPECT_EQ(ride.rpmCount, 0);
    ASSERT_EQ(ride.exerciseDoneList->count(), 4);
    EXPECT_EQ(ride.exerciseDoneList->getValue(1), 120.5);

    ASSERT_NE(ride.targetBPMLevelCounterList, nullptr);
    ASSERT_EQ(ride.targetBPMLevelCounterList->count(), 2);
    const TLevelCounter* danger = ride.targetBPMLevelCounterList->items(1);
    EXPECT_EQ(danger->longName, "Danger zone");
    EXPECT_EQ(danger->shortName, "Danger");
    EXPECT_EQ(danger->maxPercentage, 999);
    EXPECT_EQ(danger->maxValue, 1898);
    EXPECT_EQ(danger->targetSeconds, 0);
    ASSERT_NE(ride.targetWattLevelCounterList, nullptr);
    EXPECT_EQ(ride.targetWattLevelCounterList->count(), 0);

    ASSERT_EQ(ride.lapList->count(), 2);
    // Reading builds the lap list but sets no current lap.
    EXPECT_EQ(ride.currentLap, nullptr);
    const TLap* lap1 = ride.lapList->items(0);
    const TLap* lap2 = ride.lapList->items(1);
    EXPECT_EQ(lap1->started, 0);
    EXPECT_EQ(lap2->started, 75000);
    EXPECT_EQ(lap1->bpm, 142);
    EXPECT_EQ(lap1->bpmCount, 1);
    // Lap 1 had no watt element, so it has no watt samples.
    EXPECT_EQ(lap1->wattCount, 0);
    EXPECT_EQ(lap2->distanceTarget, 1000);
    ASSERT_EQ(lap1->trainingValueList->count(), 5);
    const TTrainingValue* target = lap1->trainingValueList->items(0);
    EXPECT_TRUE(target->isTarget);
    EXPECT_EQ(target->wattEnd, 250);
    EXPECT_EQ(target->durationPlanned, 300);
    EXPECT_EQ(target->distance, 5000);
    const TTrainingValue* riding = lap1->trainingValueList->items(1);
    EXPECT_EQ(riding->balance, 51);
    EXPECT_EQ(riding->coreHsi, 0);
    // smo2 was never set or written, so it reads as the missing value -1.
    EXPECT_EQ(riding->smo2, -1);
    EXPECT_DOUBLE_EQ(riding->distance, 2.345678);
    EXPECT_TRUE(riding->toDisplay);
    EXPECT_FALSE(riding->rawValue);
    const TTrainingValue* pause = lap1->trainingValueList->items(3);
    EXPECT_TRUE(pause->isPause);
    EXPECT_EQ(pause->reason, "PauseStart");
    EXPECT_EQ(pause->millisecondsEnd, 61000);
    EXPECT_EQ(lap2->trainingValueList->items(0)->reason, "a<b");

    // Saved again, the file differs only where reading changes values: a lap
    // distance of 0 or below reads as -1 and is then written as distErr -1.
    const std::string second = dir.file("second.pdzt");
    saveRide(ride, second);
    std::string expected = crlf(kSampleText);
    // Lap 1 had no distance element in the first file; reading gives it -1, which the second save
    // writes as distErr -1 right after the lap's bpm, before the first entry.
    replaceOnce(expected, "      <bpm>142</bpm>\r\n      <trainingValue>",
                "      <bpm>142</bpm>\r\n      <distErr>-1</distErr>\r\n      <trainingValue>");
    // Lap 2's -0.5 reads as -1 and is written back as -1.
    replaceOnce(expected, "<distErr>-0.5</distErr>", "<distErr>-1</distErr>");
    EXPECT_EQ(testsupport::readFile(second), kBom + expected);

    // From then on the file stays the same.
    TTraining again(second);
    ASSERT_EQ(readRide(again), "");
    const std::string third = dir.file("third.pdzt");
    // A third save of the second file's ride must equal the second, showing that the reading
    // changes happen only once.
    saveRide(again, third);
    EXPECT_EQ(testsupport::readFile(third), testsupport::readFile(second));
}

TEST(TrainingFileTest, HeaderOnlyLeavesLapsZonesAndDoneListAlone) {
    testsupport::TempDir dir;
    const std::string file = dir.file("ride.pdzt");
    saveRide(*sampleRide(), file);

    TTraining ride(file);
    ASSERT_EQ(readRide(ride, true), "");
    EXPECT_TRUE(ride.isStored);
    EXPECT_EQ(ride.riderID, "{A1B2}");
    EXPECT_EQ(ride.exercise, "Sweet Spot & Co");
    EXPECT_EQ(ride.durationNetto, 3600000);
    EXPECT_EQ(ride.watt, 144);
    EXPECT_EQ(ride.max1MinWatt, 320);
    // A header read leaves the lap list and both zone lists null; the done list exists but stays
    // empty.
    EXPECT_EQ(ride.lapList, nullptr);
    EXPECT_EQ(ride.targetBPMLevelCounterList, nullptr);
    EXPECT_EQ(ride.targetWattLevelCounterList, nullptr);
    EXPECT_EQ(ride.exerciseDoneList->count(), 0);
}

TEST(TrainingFileTest, HeaderOnlyStopsAtTheFirstListOrLap) {
    // What follows the header is broken on purpose: a header read never parses it, a full
    // read does and fails.
    struct Case {
        const char* first;  // the first element after the header
    };
    // The first element after the header in different forms: upper case, a list, and a
    // self-closing empty list.
    const Case cases[] = {{"<lap>"}, {"<LAP>"}, {"<exerciseDoneList>"}, {"<targetBPMList>"}, {"<targetWattList/>"}};
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const std::string file = dir.file("ride.pdzt");
        // The attribute value holding '>' and the comment holding "<lap>" must not end the header
        // early, and "&amp;" must decode to '&'. The unmatched "</wat>" after the first real list
        // or lap makes the file invalid only past the header.
        testsupport::writeFile(file, rideXml("<PedalzonTraining a=\"x>y\">\r\n<!-- <lap> -->\r\n"
                                             "<exercise>Tempo &amp; more</exercise>\r\n<durationBrutto>90000"
                                             "</durationBrutto>\r\n" +
                                             std::string(c.first) + "<trainingValue><watt>1</wat></lap>"));
        TTraining header(file);
        ASSERT_EQ(readRide(header, true), "");
        EXPECT_EQ(header.exercise, "Tempo & more");
        EXPECT_EQ(header.durationBrutto, 90000);
        EXPECT_EQ(header.lapList, nullptr);
        TTraining full(file);
        // The full read reaches the broken part and returns a non-empty error text.
        EXPECT_NE(readRide(full), "");
    }
    // A file that ends inside its header is still an error to the header read.
    const std::string cut = dir.file("cut.pdzt");
    // The file stops inside the exercise text, so even the header is incomplete.
    testsupport::writeFile(cut, kBom + "<?xml version=\"1.0\" ?>\r\n<Pedalzon>\r\n<PedalzonTraining><exercise>Te");
    TTraining header(cut);
    // Unlike the cases above, the header read itself fails here.
    EXPECT_NE(readRide(header, true), "");
}

TEST(TrainingFileTest, HeaderValues) {
    struct Case {
        const char* name;
        std::string element;  // inside PedalzonTraining
        std::int64_t uploaded;
        double distance;
        std::string sportType;
        bool isBike, isRun;
    };
    const std::vector<Case> cases = {
        {"uploaded true", "<uploadedToPlatform>TRUE</uploadedToPlatform>", 1, 0, "BIKE", true, false},
        {"uploaded false", "<uploadedToPlatform>false</uploadedToPlatform>", 0, 0, "BIKE", true, false},
        {"uploaded bits", "<uploadedToPlatform>133</uploadedToPlatform>", 133, 0, "BIKE", true, false},
        {"negative distance is not read", "<distErr>-0.5</distErr>", 0, 0, "BIKE", true, false},
        {"distance", "<dist>42.125</dist>", 0, 42.125, "BIKE", true, false},
        {"run", "<sportType>Run</sportType>", 0, 0, "Run", false, true},
        {"sport in lower case", "<sportType>bike</sportType>", 0, 0, "bike", false, false},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        // Each case holds a single element inside an otherwise empty ride.
        const std::string file =
            dir.write("h.pdzt", rideXml("  <PedalzonTraining>" + c.element + "</PedalzonTraining>\r\n"));
        TTraining ride(file);
        // isRun starts as the opposite of the expected value, so the check shows that read set it.
        ride.isRun = !c.isRun;
        ASSERT_EQ(readRide(ride), "") << c.name;
        EXPECT_EQ(ride.uploadedToPlatform, c.uploaded) << c.name;
        EXPECT_EQ(ride.distance, c.distance) << c.name;
        // The sport type is taken as written; when absent it is "BIKE". "Run" sets isRun, while
        // "bike" in lower case sets neither flag, so the sport check depends on letter case.
        EXPECT_EQ(ride.sportType, c.sportType) << c.name;
        EXPECT_EQ(ride.isBike, c.isBike) << c.name;
        EXPECT_EQ(ride.isRun, c.isRun) << c.name;
        // Missing values take their defaults.
        EXPECT_EQ(ride.ftp, -1) << c.name;
        // Missing header numbers come back as -1, the missing start as 0, and a full read leaves
        // an empty, non-null lap list.
        EXPECT_EQ(ride.durationNetto, -1) << c.name;
        EXPECT_EQ(ride.started, 0) << c.name;
        EXPECT_EQ(ride.wattCount, 0) << c.name;
        EXPECT_EQ(ride.lapList->count(), 0) << c.name;
    }
}

TEST(TrainingFileTest, WrittenValues) {
    struct Case {
        const char* name;
        // Each case changes the sample ride before saving; the captureless lambdas in the table
        // convert to this function pointer.
        void (*change)(TTraining&);
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"no distance", [](TTraining& r) { r.distance = 0; }, {}, {"\n    <dist>", "\n    <distErr>"}},
        {"negative distance",
         [](TTraining& r) { r.distance = -0.5; },
         {"\n    <distErr>-0.5</distErr>"},
         {"\n    <dist>"}},
        {"tiny entry distance in exponent form",
         [](TTraining& r) { r.lapList->items(0)->trainingValueList->items(1)->distance = 0.000001; },
         {"<dist>1E-6</dist>"},
         {}},
        {"no zone lists and no done list",
         [](TTraining& r) {
             // Without the lists their elements are left out entirely, unlike the empty watt list
             // of the sample ride.
             r.targetBPMLevelCounterList.reset();
             r.targetWattLevelCounterList.reset();
             r.exerciseDoneList.reset();
         },
         {},
         {"targetBPMList", "targetWattList", "exerciseDoneList"}},
        {"empty done list", [](TTraining& r) { r.exerciseDoneList->clear(); }, {}, {"exerciseDoneList"}},
        {"empty result address, a leaderboard",
         [](TTraining& r) {
             r.sendResultTo.clear();
             // The quotes are written as numeric references, and the leaderboard appears right
             // before uploadedToPlatform when sendResultTo is empty and thus left out.
             r.leaderboard = "Hill \"Climb\"";
         },
         {"    <leaderboard>Hill &#34;Climb&#34;</leaderboard>\r\n    <uploadedToPlatform>"},
         {"sendResultTo"}},
        {"texts written unchanged elsewhere are escaped too",
         [](TTraining& r) {
             r.sportType = "Ski<x>";
             r.exerciseCode = "a&b";
             // Non-ASCII letters are written as numeric references too, as the expected "&#246;"
             // shows.
             r.exerciseOriginalCode = "Zwölf";
             r.lapList->items(0)->trainingValueList->items(0)->reason = "</reason>";
         },
         {"<sportType>Ski&#60;x&#62;</sportType>", "<exerciseCode>a&#38;b</exerciseCode>",
          "<exerciseOriginalCode>Zw&#246;lf</exerciseOriginalCode>", "<reason>&#60;/reason&#62;</reason>"},
         {}},
        {"stored workout name",
         [](TTraining& r) { r.exerciseFilename = "/opt/pz/Workouts/Ramp & Go.pdzx"; },
         {"<exerciseFilename>{appPath}\\Workouts\\Ramp &#38; Go.pdzx</exerciseFilename>"},
         {}},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        auto ride = sampleRide();
        c.change(*ride);
        const std::string file = dir.file("w.pdzt");
        // The program folder is "/opt/pz/" and the data folder "/data/pz/"; a workout file under
        // the program folder is written with the {appPath} placeholder and backslashes.
        ride->save(file, core::fileFormatSettings(), false, false, 1, 2, 0, "/opt/pz/", "/data/pz/", "", "");
        const std::string text = testsupport::readFile(file);
        for (const std::string& p : c.present)
            EXPECT_NE(text.find(p), std::string::npos) << c.name << ": " << p;
        for (const std::string& a : c.absent)
            EXPECT_EQ(text.find(a), std::string::npos) << c.name << ": " << a;

        // Every variant reads back, with the escaped texts as they were.
        TTraining back(file);
        // Read with the same folders, so every case must also give back its escaped texts
        // unchanged.
        ASSERT_EQ(back.read(core::fileFormatSettings(), false, "/opt/pz/", "/data/pz/", "", ""), "")
            << c.name;
        EXPECT_EQ(back.sportType, ride->sportType) << c.name;
        EXPECT_EQ(back.exerciseCode, ride->exerciseCode) << c.name;
        EXPECT_EQ(back.leaderboard, ride->leaderboard) << c.name;
        EXPECT_EQ(back.lapList->items(0)->trainingValueList->items(0)->reason,
                  ride->lapList->items(0)->trainingValueList->items(0)->reason)
            << c.name;
    }
}

TEST(TrainingFileTest, WorkoutFileNameResolvesAgainstTheProgramFolders) {
    testsupport::TempDir dir;
    // Both program folders lie inside the temporary folder, and the workout sits in the data
    // folder.
    const std::string appPath = dir.dir() + "app/";
    const std::string data = dir.dir() + "data/";
    const std::string workout = dir.write("data/Workouts/Ramp.pdzx", "<x/>");
    const std::string file = dir.file("ride.pdzt");
    auto ride = sampleRide();
    ride->exerciseFilename = workout;
    ride->save(file, core::fileFormatSettings(), false, false, 1, 2, 0, appPath, data, "", "");
    // A workout under the data folder is written with the {programData} placeholder instead of its
    // full path.
    EXPECT_NE(testsupport::readFile(file).find("<exerciseFilename>{programData}\\Workouts\\Ramp.pdzx<"),
              std::string::npos);

    TTraining back(file);
    // Even a header-only read turns the placeholder back into the full path.
    ASSERT_EQ(back.read(core::fileFormatSettings(), true, appPath, data, "", ""), "");
    EXPECT_EQ(back.exerciseFilename, workout);
}

TEST(TrainingFileTest, FilesThatHoldNoSingleRide) {
    struct Case {
        const char* name;
        std::string content;
    };
    // A ride element with a single rider ID, reused to build a file holding two of them.
    const std::string training = "  <PedalzonTraining><riderID>x</riderID></PedalzonTraining>\r\n";
    const std::vector<Case> cases = {
        {"two rides", rideXml(training + training)},
        {"no ride", rideXml("  <Other><riderID>x</riderID></Other>\r\n")},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        TTraining ride(dir.write("n.pdzt", c.content));
        ride.riderID = "before";
        // A file that does not hold exactly one ride is not reported as an error: read returns ""
        // and changes nothing.
        EXPECT_EQ(readRide(ride), "") << c.name;
        EXPECT_EQ(ride.riderID, "before") << c.name;
        EXPECT_FALSE(ride.isStored) << c.name;
        // No lap list is built and the ride stays unstored.
        EXPECT_EQ(ride.lapList, nullptr) << c.name;
    }

    // The element names of the ride, its lists, laps and entries match in any letter case.
    TTraining mixed(dir.write("m.pdzt", rideXml("  <pedalzontraining><riderID>y</riderID><LAP><TrainingValue>"
                                                "<milliseconds>5</milliseconds></TrainingValue></LAP>"
                                                "</pedalzontraining>\r\n")));
    // Ride, lap and entry element names are matched without regard to letter case.
    ASSERT_EQ(readRide(mixed), "");
    EXPECT_EQ(mixed.riderID, "y");
    ASSERT_EQ(mixed.lapList->count(), 1);
    ASSERT_EQ(mixed.lapList->items(0)->trainingValueList->count(), 1);
    EXPECT_EQ(mixed.lapList->items(0)->trainingValueList->items(0)->milliseconds, 5);
    // A lap without a lapBegin element gets the started value -1.
    EXPECT_EQ(mixed.lapList->items(0)->started, -1);
}

TEST(TrainingFileTest, FilesThatCannotBeRead) {
    struct Case {
        const char* name;
        std::optional<std::string> content;  // none: no file
    };
    const std::vector<Case> cases = {
        {"missing file", std::nullopt},
        {"not XML", std::string("ride file")},
        {"cut off", rideXml("  <PedalzonTraining><riderID>x</rider").substr(0, 60)},
    };
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    for (const Case& c : cases) {
        const std::string file = dir.file("bad.pdzt");
        // Removed first, so the missing-file case finds no file left by an earlier case.
        std::filesystem::remove(file);
        if (c.content) dir.write("bad.pdzt", *c.content);
        TTraining ride(file);
        ride.riderID = "before";
        const std::string error = readRide(ride);
        // The error text ends with this tail and the file name; the size check first makes sure
        // some text comes before it.
        const std::string tail = ": Can\u00b4t read info for " + file;
        ASSERT_GT(error.size(), tail.size()) << c.name;
        EXPECT_EQ(error.substr(error.size() - tail.size()), tail) << c.name;
        EXPECT_EQ(ride.riderID, "before") << c.name;
        // Failed reads leave the rider ID as it was and the ride unstored.
        EXPECT_FALSE(ride.isStored) << c.name;
    }
}

TEST(TrainingFileTest, ValueThatDoesNotConvertEndsTheRead) {
    testsupport::TempDir dir;
    TTraining ride(dir.write("c.pdzt", rideXml("  <PedalzonTraining><riderID>r</riderID><ftp>250.5</ftp>"
                                               "</PedalzonTraining>\r\n")));
    // 250.5 is no whole number for ftp; the conversion error is thrown out of read rather than
    // returned as an error text.
    EXPECT_THROW(readRide(ride), EConvertError);
    // What was read before stays set.
    EXPECT_EQ(ride.riderID, "r");
    // The rider ID read before the throw stays set, yet the ride is not marked stored.
    EXPECT_FALSE(ride.isStored);
}

// Ride files fuzzing found: each is read, stored again and read back with its
// laps where they were and its distance.
TEST(TrainingFileTest, FoundInputsAreStoredAndReadBack) {
    struct Case {
        const char* file;
        // A lap start may be negative, one minute before the ride's start in one case.
        std::int64_t firstLapStart;  // ms from the ride's start
        double distance;
        std::int64_t durationBrutto;
    };
    const Case cases[] = {
        {"two-laps.pdzt", 0, 91.25, 14000},
        // A distance too large to be rounded to millimetres.
        {"huge-distance.pdzt", 0, 4.1111111111111111e102, 14000},
        // A lap that begins a minute before the ride stays there; it came back a
        // minute after the start.
        {"lap-before-start.pdzt", -60000, 91.25, 14000},
        // A ride of more than 24.8 days, past the 32-bit milliseconds, was
        // written but could not be read.
        {"long-durations.pdzt", 0, 91.25, 3000000000},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TTraining ride(std::string(PEDALZON_TEST_DATA) + "/rides/" + c.file);
        ASSERT_EQ(readRide(ride), "");
        ASSERT_NE(ride.lapList, nullptr);
        ASSERT_EQ(ride.lapList->count(), 2);
        EXPECT_EQ(ride.lapList->items(0)->started, c.firstLapStart);
        EXPECT_EQ(ride.durationBrutto, c.durationBrutto);

        // The ride history reads the header only, with the same figures.
        TTraining header(std::string(PEDALZON_TEST_DATA) + "/rides/" + c.file);
        ASSERT_EQ(readRide(header, true), "");
        EXPECT_EQ(header.started, ride.started);
        EXPECT_EQ(header.durationBrutto, c.durationBrutto);
        EXPECT_EQ(header.distance, ride.distance);

        // Cleared so that the assertion after the save shows this save set it.
        ride.isStored = false;
        saveRide(ride, dir.file("again.pdzt"));
        ASSERT_TRUE(ride.isStored);
        TTraining again(dir.file("again.pdzt"));
        ASSERT_EQ(readRide(again), "");
        ASSERT_NE(again.lapList, nullptr);
        ASSERT_EQ(again.lapList->count(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(again.lapList->items(i)->started, ride.lapList->items(i)->started) << i;
        EXPECT_EQ(again.started, ride.started);
        EXPECT_EQ(again.durationBrutto, c.durationBrutto);
        // Written with 15 significant digits.
        EXPECT_NEAR(again.distance, c.distance, c.distance * 1e-14);
    }
}

TEST(TrainingFileTest, FailedWriteKeepsTheRideUnstored) {
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    // A folder under the file's name: the new file cannot take its place.
    const std::string file = dir.file("ride.pdzt");
    // A folder at the file's path makes the write fail without any missing parent folder.
    std::filesystem::create_directory(file);

    auto ride = sampleRide();
    // Without exports a failed write does not throw; it only returns false and logs the error.
    EXPECT_FALSE(saveRide(*ride, file));
    EXPECT_FALSE(ride->isStored);
    EXPECT_TRUE(log.contains("Training.save-error: "));
    EXPECT_TRUE(std::filesystem::is_directory(file));
    // The folder is still the only thing in the directory: no temporary or partial file is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // With the exports asked for, the error reaches the caller.
    EXPECT_ANY_THROW(saveRide(*ride, dir.file("missing/ride.pdzt"), true));
    EXPECT_FALSE(ride->isStored);
}

// The journal goes only once the ride file and its exports are complete; a
// failed write keeps it so that the ride can still be rebuilt, and a failed
// export marks it with the ride file, whose exports are finished later.
TEST(TrainingFileTest, CrashJournalGoesWithASuccessfulSave) {
    struct Case {
        const char* name;
        bool withTCX;
        bool folderMissing;
        bool tcxBlocked;  // a folder holds the TCX file's name
        // Expected outcomes: whether the save throws, its result, the ride stored, the TCX and FIT
        // files written, the journal kept, and the journal marked with the ride file.
        bool throws, result, stored, tcx, fit, journalKept, marked;
    };
    const std::vector<Case> cases = {
        {"ride file only", false, false, false, false, false, true, false, false, false, false},
        {"with the exports", true, false, false, false, true, true, true, true, false, false},
        {"failed write", false, true, false, false, false, false, false, false, true, false},
        {"failed write with the exports", true, true, false, true, false, false, false, false, true, false},
        // The FIT export is still written when the TCX file is not.
        {"failed TCX export", true, false, true, true, false, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        // Both program folders point at the temporary folder, so the exports land beside the ride
        // file under "rides".
        testsupport::ProgramFolders folders(dir.dir(), dir.dir());
        testsupport::LogCapture log;
        // A journal file whose existence and mark the save's outcome decides.
        const std::string journal = dir.write("rides/r1.pdzt.tmp", "S|2024-03-05 18:07:09.042|-1\r\n");
        // A folder at the TCX file's path makes that one export fail while the ride file and FIT
        // file can be written.
        if (c.tcxBlocked) std::filesystem::create_directories(dir.file("rides/ride.tcx"));
        auto ride = sampleRide();
        ride->crashFilename = journal;
        const std::string file = dir.file(c.folderMissing ? "missing/ride.pdzt" : "rides/ride.pdzt");
        if (c.throws) {
            // Only cases whose exports were asked for and not all written expect the throw; the
            // others compare the returned bool.
            EXPECT_THROW(saveRide(*ride, file, c.withTCX), ERideFilesNotWritten) << c.name;
        } else {
            EXPECT_EQ(saveRide(*ride, file, c.withTCX), c.result) << c.name;
        }
        EXPECT_EQ(ride->isStored, c.stored) << c.name;
        // The ride file exists exactly when the ride is marked stored.
        EXPECT_EQ(std::filesystem::exists(file), c.stored) << c.name;
        EXPECT_EQ(std::filesystem::is_regular_file(dir.file("rides/ride.tcx")), c.tcx) << c.name;
        EXPECT_EQ(std::filesystem::exists(dir.file("rides/ride.fit")), c.fit) << c.name;
        EXPECT_EQ(std::filesystem::exists(journal), c.journalKept) << c.name;
        // The ride's journal name is cleared exactly when the journal file is deleted.
        EXPECT_EQ(ride->getCrashFilename().empty(), !c.journalKept) << c.name;
        if (c.journalKept)
            EXPECT_EQ(TTraining::storedRideOfCrashFile(TFileUtils::readFileUTF8(journal)), c.marked ? file : "")
                << c.name;
    }
}

// A save that leaves files unwritten names every one of them: on a full disk
// the exports the space did not take, in a locked folder the ride file with
// its exports. Nothing half-written stays behind.
TEST(TrainingFileTest, EveryFileASaveCouldNotWriteIsNamed) {
    struct Reset {
        // Restores both file hooks when the test ends, even when an assertion leaves it early.
        ~Reset() {
            TFileUtils::setDiskSpaceForTests(std::nullopt);
            TFileUtils::setLockedFolderForTests("");
        }
    } reset;
    struct Case {
        const char* name;
        bool locked;
        bool garmin;
        // Full paths beside the ride file, in the order expected in the exception: ride file first
        // when it failed, then TCX, FIT and hand-over file.
        std::vector<std::string> notWritten;  // beside the ride file
        bool rideFileWritten;
    };
    const std::vector<Case> cases = {
        {"full after the ride file", false, false, {"ride.tcx", "ride.fit"}, true},
        {"full after the ride file, with the hand-over file", false, true,
         {"ride.tcx", "ride.fit", "ride_garmin.fit"}, true},
        {"locked folder", true, false, {"ride.pdzt", "ride.tcx", "ride.fit"}, false},
        {"locked folder, with the hand-over file", true, true,
         {"ride.pdzt", "ride.tcx", "ride.fit", "ride_garmin.fit"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        testsupport::ProgramFolders folders(dir.dir(), dir.dir());
        testsupport::LogCapture log;
        const std::string rides = dir.file("rides") + "/";
        const std::string journal = dir.write("rides/r1.pdzt.tmp", "S|2024-03-05 18:07:09.042|-1\r\n");
        auto ride = sampleRide();
        ride->crashFilename = journal;
        // Room for the ride file and the journal's mark, not for an export.
        auto probe = sampleRide();
        // A ride saved elsewhere to measure the ride file's size before any hook is set.
        probe->save(dir.file("probe.pdzt"), core::fileFormatSettings(), false, false, 1, 2, 0, "", "", "", "");
        const auto rideSize = static_cast<std::int64_t>(std::filesystem::file_size(dir.file("probe.pdzt")));
        if (c.locked) TFileUtils::setLockedFolderForTests(rides);
        else TFileUtils::setDiskSpaceForTests(rideSize + 150);
        try {
            ride->save(rides + "ride.pdzt", core::fileFormatSettings(), true, c.garmin, 1, 2, 0, "", "", "", "");
            // Reached only when the save returns instead of throwing.
            ADD_FAILURE() << "saved";
        } catch (const ERideFilesNotWritten& e) {
            std::vector<std::string> expected;
            for (const std::string& name : c.notWritten) expected.push_back(rides + name);
            EXPECT_EQ(e.files, expected);
            EXPECT_EQ(e.rideFileWritten, c.rideFileWritten);
            // The reason carries the system's message for the simulated failure.
            EXPECT_NE(e.reason.find(c.locked ? "Permission denied" : "No space left"), std::string::npos) << e.reason;
        }
        // The hooks are undone before the folder is listed and the journal read, so these checks
        // run without them.
        TFileUtils::setDiskSpaceForTests(std::nullopt);
        TFileUtils::setLockedFolderForTests("");
        EXPECT_EQ(ride->isStored, c.rideFileWritten);
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(rides)) files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        const std::vector<std::string> left =
            c.rideFileWritten ? std::vector<std::string>{"r1.pdzt.tmp", "ride.pdzt"} : std::vector<std::string>{"r1.pdzt.tmp"};
        EXPECT_EQ(files, left);
        // The journal names the ride file only when that file was written.
        EXPECT_EQ(TTraining::storedRideOfCrashFile(TFileUtils::readFileUTF8(journal)),
                  c.rideFileWritten ? rides + "ride.pdzt" : "");
        // The exports a save would write: TCX and FIT, plus the hand-over file when asked for.
        EXPECT_EQ(ride->exportFilenames(rides + "ride.pdzt", c.garmin, 0).size(), c.garmin ? 3u : 2u);
    }
}

TEST(TrainingFileTest, ExportsNeedRideData) {
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    auto ride = sampleRide();
    // No average power, cadence or heart rate and no distance: nothing to export.
    ride->watt = ride->rpm = ride->bpm = 0;
    ride->distance = 0;
    const std::string file = dir.file("empty.pdzt");
    // Exports were asked for but none is written, so the result is false.
    EXPECT_FALSE(saveRide(*ride, file, true));
    EXPECT_TRUE(log.contains("no training results found to save as TCX-file (0 0 0 0 true)"));
    // The ride file is still written; only the TCX file is skipped.
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.tcx")));
}

// A workout ride recorded through the intake: raw samples, a target, a pause, a
// lap, the zone lists of the workout and the ridden stretch.
TEST(TrainingFileTest, RideFromSamplesSurvivesSaveAndRead) {
    // A fake clock that the loop below advances by hand.
    core::FakeClock clock(45000.5);
    TExercise workout;
    workout.filename = "ramp.pdzx";
    workout.code = "ramp1";
    workout.ratioExercise = true;
    // One pass through two 15-s legs whose levels and heart-rate limits give the workout's zone
    // lists.
    auto* sequence = new TSequence();
    sequence->loops = 1;
    for (std::int32_t level : {80, 105}) {
        auto* leg = new TLeg();
        leg->duration = 15;
        leg->levelRatio = level;
        leg->bpmMin = leg->bpmMax = level - 10;
        sequence->legList.add(leg);
    }
    workout.sequenceList.add(sequence);
    auto ride = std::make_unique<TTraining>("r1", "Rider", "hr", "pm", "", "trainer", "Ramp", 185, 250, 700,
                                            178, &workout, true, nullptr);
    ASSERT_NE(ride->targetWattLevelCounterList, nullptr);
    ride->trainerLink = std::make_shared<RecordingTrainer>();
    // The ride starts, gets its targets, then records one sample of each kind per second for 30 s,
    // pausing at 10 s, resuming at 15 s and starting a new lap at 20 s.
    ride->start(0, false);
    ride->setTargets(140, 200, -1, -99, 90, 300, -1, true, false, std::make_unique<TWorkoutInfo>());
    for (int i = 0; i < 30; ++i) {
        clock.advanceMs(1000);
        ride->tick();
        ride->addWatt(core::Clock::now(), 190 + i, 50);
        ride->addBPM(core::Clock::now(), 120 + i);
        ride->addRPM(core::Clock::now(), 85);
        if (i == 10) ride->pause(std::make_unique<TWorkoutInfo>());
        if (i == 15) ride->resume(std::make_unique<TWorkoutInfo>(), false);
        if (i == 20) ride->lap(true, std::make_unique<TWorkoutInfo>());
    }
    ride->stop(std::make_unique<TWorkoutInfo>());
    ride->addExerciseDoneSeconds(0, 30);

    testsupport::TempDir dir;
    const std::string first = dir.file("first.pdzt");
    saveRide(*ride, first);
    TTraining back(first);
    ASSERT_EQ(readRide(back), "");
    // Lap count and every entry's times, power, flags and reason must survive the save and read
    // unchanged.
    ASSERT_EQ(back.lapList->count(), ride->lapList->count());
    for (int i = 0; i < back.lapList->count(); ++i) {
        const TTrainingValueList& want = *ride->lapList->items(i)->trainingValueList;
        const TTrainingValueList& got = *back.lapList->items(i)->trainingValueList;
        ASSERT_EQ(got.count(), want.count()) << "lap " << i;
        for (int j = 0; j < got.count(); ++j) {
            EXPECT_EQ(got.items(j)->milliseconds, want.items(j)->milliseconds);
            EXPECT_EQ(got.items(j)->millisecondsEnd, want.items(j)->millisecondsEnd);
            EXPECT_EQ(got.items(j)->watt, want.items(j)->watt);
            EXPECT_EQ(got.items(j)->isPause, want.items(j)->isPause);
            EXPECT_EQ(got.items(j)->isTarget, want.items(j)->isTarget);
            EXPECT_EQ(got.items(j)->reason, want.items(j)->reason);
        }
    }
    // The saved ride average is the recorded sum over its count, rounded half to even.
    EXPECT_EQ(back.watt, core::roundHalfEven(static_cast<double>(ride->watt) / ride->wattCount));
    EXPECT_EQ(back.durationBrutto, ride->durationBrutto);
    EXPECT_EQ(back.exerciseCode, "ramp1");
    // Saving stored every best power of the ride first; those above 0 read back.
    EXPECT_GT(ride->max5SecondsWatt, 0);
    EXPECT_GT(ride->max10SecondsWatt, 0);
    for (std::int32_t TTraining::*field :
         {&TTraining::max5SecondsWatt, &TTraining::max10SecondsWatt, &TTraining::max20SecondsWatt,
          &TTraining::max30SecondsWatt, &TTraining::max1MinWatt, &TTraining::max2MinWatt,
          &TTraining::max3MinWatt, &TTraining::max4MinWatt, &TTraining::max5MinWatt, &TTraining::max8MinWatt,
          &TTraining::max10MinWatt, &TTraining::max20MinWatt, &TTraining::max60MinWatt,
          &TTraining::max90MinWatt}) {
        EXPECT_GE((*ride).*field, 0);
        // Values above 0 read back as they were; 0 is not written and reads back as -1.
        EXPECT_EQ(back.*field, (*ride).*field > 0 ? (*ride).*field : -1);
    }
    ASSERT_EQ(back.exerciseDoneList->count(), 2);
    // The done list holds two values, and the one at index 1 is 30.
    EXPECT_EQ(back.exerciseDoneList->getValue(1), 30);
    // Compares both zone lists through pointers to members, counter by counter.
    for (auto list : {&TTraining::targetBPMLevelCounterList, &TTraining::targetWattLevelCounterList}) {
        const TLevelCounterList& want = *((*ride).*list);
        ASSERT_NE((back.*list), nullptr);
        const TLevelCounterList& got = *(back.*list);
        ASSERT_EQ(got.count(), want.count());
        for (int i = 0; i < got.count(); ++i) {
            EXPECT_EQ(got.items(i)->longName, want.items(i)->longName);
            EXPECT_EQ(got.items(i)->maxPercentage, want.items(i)->maxPercentage);
            EXPECT_EQ(got.items(i)->maxValue, want.items(i)->maxValue);
            EXPECT_EQ(got.items(i)->targetSeconds, want.items(i)->targetSeconds);
        }
    }

    // Saved again, the file is what the ride gives once its distances of 0 or
    // below are taken as reading changes them: -1 for laps and entries.
    const std::string second = dir.file("second.pdzt");
    saveRide(back, second);
    int changed = 0;
    // Applies reading's change to the original ride: any distance of 0 or below other than -1
    // becomes -1, and each such change is counted.
    auto asRead = [&changed](double& distance) {
        if (distance <= 0 && distance != -1) {
            distance = -1;
            ++changed;
        }
    };
    for (TLap* lap : *ride->lapList) {
        asRead(lap->distance);
        for (TTrainingValue* v : *lap->trainingValueList) asRead(v->distance);
    }
    // Some lap or entry must have had such a distance, or the comparison below would prove
    // nothing.
    EXPECT_GT(changed, 0);
    const std::string expected = dir.file("expected.pdzt");
    saveRide(*ride, expected);
    EXPECT_EQ(testsupport::readFile(second), testsupport::readFile(expected));
    // The second file differs from the first, so the distance change did alter the text.
    EXPECT_NE(testsupport::readFile(second), testsupport::readFile(first));
}

// The sensor thread keeps adding samples while the ride is saved and read back.
TEST(TrainingFileThreadTest, SaveWhileSamplesArrive) {
    core::FakeClock clock(45000.5);
    auto ride = makeRide();
    ride->start(0, false);
    // Lets the main thread stop the sensor early once all saves are done.
    std::atomic<bool> done{false};
    std::thread sensor([&] {
        // Times count in days, so dividing by the 86400000 ms of a day puts sample i at i * 100 ms
        // after the start.
        for (int i = 0; i < 2000 && !done; ++i) ride->addWatt(ride->started + i / 86400000.0 * 100, 200, -1);
    });
    testsupport::TempDir dir;
    for (int i = 0; i < 20; ++i) {
        const std::string file = dir.file("live.pdzt");
        saveRide(*ride, file);
        TTraining back(file);
        EXPECT_EQ(readRide(back), "");
        ASSERT_NE(back.lapList, nullptr);
        // Each save made while samples arrive must read back whole, with its single lap.
        EXPECT_EQ(back.lapList->count(), 1);
    }
    done = true;
    // Joined before the ride is destroyed, since the thread still uses it.
    sensor.join();
}

// Only a trailing ".pdzt", in any letter case, is replaced; ".pdzt" inside a folder name or before
// another extension stays, and the new extension is added after it, as it is to a name without
// extension.
TEST(OutputNamesTest, ReplacesOnlyATrailingExtension) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"/r/2024-03-05 ride.pdzt", "/r/2024-03-05 ride.tcx"},
        {"/r/ride.PDZT", "/r/ride.tcx"},
        {"/r/a.pdzt.d/ride", "/r/a.pdzt.d/ride.tcx"},
        {"/r/ride.pdzt.bak", "/r/ride.pdzt.bak.tcx"},
        {"/r/ride", "/r/ride.tcx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ride::replaceTrailingExtension(c.name, ".pdzt", ".tcx"), c.expected) << c.name;
}

}  // namespace
