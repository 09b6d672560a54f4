// Crash resume of a ride on a course: the course strip placed at the recorded position and,
// when the course follows a rider's distance, that rider's course recording reopened with the
// recorded parts and points.

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "model/GPX.h"
#include "ride/TrainingValues.h"
#include "tests/mainform/history/CrashResumeFixture.h"
#include "BuildPaths.h"

namespace {

using namespace runtest;

// A warm-up of 60 s without course, then two legs of 60 s on the climb course.
const char* const kCourseWorkout = R"(<?xml version="1.0" ?>
<Pedalzon>
  <PedalzonExercise>
    <name>Climb Plan</name>
    <code>cp01</code>
    <version>6</version>
    <sportType>Road</sportType>
    <ratioExercise>true</ratioExercise>
    <sequence>
      <name>Warm up</name>
      <loops>1</loops>
      <leg><level>S</level><levelRatio>50</levelRatio><duration>01:00</duration></leg>
    </sequence>
    <sequence>
      <name>Climb</name>
      <loops>1</loops>
      <gpxData>COURSE</gpxData>
      <gpxOffset>0</gpxOffset>
      <leg><level>M</level><levelRatio>70</levelRatio><duration>01:00</duration></leg>
      <leg><level>L</level><levelRatio>90</levelRatio><duration>01:00</duration></leg>
    </sequence>
  </PedalzonExercise>
</Pedalzon>
)";

// Places a copy of the test course beside the journals and writes the workout with its path
// substituted, so the resumed ride can load the course from the rides folder.
class CrashResumeCourseTest : public CrashResumeTest {
protected:
    void SetUp() override {
        CrashResumeTest::SetUp();
        const std::string course = ridesFolder.dir() + "climb.gpx";
        std::filesystem::copy_file(std::string(PEDALZON_TEST_DATA) + "/courses/climb.gpx", course);
        std::string text = kCourseWorkout;
        // "COURSE" is six characters long, so exactly the placeholder is replaced by the course
        // path.
        text.replace(text.find("COURSE"), 6, course);
        workoutFile = ridesFolder.write("climb-plan.pdzx", text);
    }

    // Rider 1's journal: the warm-up ridden (500 m), then 45 s of the climb's first leg with the
    // given metres, the course ridden by time (mode 0) or by rider 1's distance (mode 1).
    void writeJournal(int mode, double metres, double legGone) {
        // Seconds into the workout: the 60 s warm-up plus the seconds gone in the climb's first
        // leg, so legGone 30 gives "90".
        const std::string gone = std::to_string(60 + static_cast<int>(legGone));
        const std::string lines[] = {
            journalOf(1),
            workoutFile,
            "S|2023-03-15 12:00:00.000|" + std::to_string(mode),
            "L|M0",
            "V|W150|R90|B120|L-1|C-1|H-1|S-1|C-1|D500|M0|E60000|Time",
            "Q|0",
            "R|2023-03-15 12:01:00.000|60000",
            "L|M60000",
            "G|0|50.000000|8.000000|100|W-1|R-1|B-1|L-1|C-1|H-1|S-1|2023-03-15 12:01:00.000|D0",
            "V|W200|R90|B130|L-1|C-1|H-1|S-1|C-1|D" + std::to_string(metres) + "|M60000|E105000|Time",
            "G|0|50.000899|8.000100|100|W200|R90|B130|L-1|C-1|H-1|S-1|2023-03-15 12:01:20.000|D100",
            "H|2|20000|2023-03-15 12:01:20.000|W200|R90|B130|L-1|C-1|C-1|S-1|100|" + std::to_string(metres) +
                "|0|0|100|false|true",
            "I|0|1|0|1|1|0|" + std::to_string(legGone) + "|" + std::to_string(legGone) + "|" +
                std::to_string(60 - legGone) + "|60|" + gone + "|180|" + gone + "|" + std::to_string(180 - 60 - legGone),
        };
        // Binary mode with explicit CRLF endings keeps the journal's line ends the same on every
        // platform.
        std::ofstream out(journalOf(1), std::ios::binary | std::ios::trunc);
        for (const std::string& l : lines) out << l << "\r\n";
    }

    // The first n lines the rebuild appended to the journal written by writeJournal.
    std::vector<std::string> appended(std::size_t n) {
        // When the journal is shorter than expected the whole file is returned, so the checks
        // below fail on content rather than slicing past the end.
        const std::vector<std::string> lines = TFileUtils::readFileUTF8(journalOf(1));
        if (lines.size() < kJournalLines + n) return lines;
        return {lines.begin() + kJournalLines, lines.begin() + kJournalLines + static_cast<std::ptrdiff_t>(n)};
    }
    // Must equal the number of lines writeJournal writes, or appended would return journal lines
    // instead of the rebuild's.
    static constexpr std::size_t kJournalLines = 13;

    std::string workoutFile;
};

// For time and distance modes, the resumed course strip must point at the point the recorded
// position falls in, with the distance left to that point.
TEST_F(CrashResumeCourseTest, TheCourseStripStandsAtTheRecordedPosition) {
    struct Case {
        const char* name;
        int mode;
        double metres;
        double legGone;
    };
    const Case cases[] = {
        {"by time, between points", 0, 240, 30},
        {"by time, on a point", 0, 240, 40},
        {"by distance", 1, 240, 45},
        {"by distance, before the first point's end", 1, 3, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a cleared log and a freshly restarted form, so log checks see only
        // this resume.
        log.clear();
        writeJournal(c.mode, c.metres, c.legGone);
        restart();
        std::vector<std::int32_t> strips;
        // Replaced after restart and before the resume so each strip rebuild is recorded with its
        // index.
        form->rideDisplay.recreateRGPXZoom = [&](std::int32_t index, bool) { strips.push_back(index); };
        CrashResume(*form).openCrashFiles();
        ASSERT_TRUE(run().ride(1));
        ASSERT_EQ(run().curSeqNr, 1);
        ASSERT_TRUE(run().curSeq && run().curSeq->gpxList && run().curSeq->gpxList->count() > 2);
        EXPECT_EQ(run().useOfGPXData, c.mode);
        EXPECT_EQ(run().curGpxData, 60) << "the warm-up lies before the course";
        EXPECT_DOUBLE_EQ(run().curGpxData2, 60.0);
        EXPECT_DOUBLE_EQ(run().curGpxDiff2, 0.0);

        // The first point whose running sum reaches the position.
        const double position = c.mode == 0 ? c.legGone : c.metres;
        std::int32_t index = -1;
        double rest = -1;
        double sum = 0;
        const TGPXList& points = *run().curSeq->gpxList;
        // Sums seconds or metres until the position is reached; on an exact hit the next point is
        // taken with rest 0. With point values 10, 20, 15, position 30 gives index 2 and rest 0,
        // position 25 gives index 1 and rest 5.
        for (std::int32_t i = 0; i < points.count() && index < 0; ++i) {
            sum += c.mode == 0 ? points.items(i)->sec : points.items(i)->dist;
            if (sum >= position) {
                index = sum == position ? i + 1 : i;
                rest = sum - position;
            }
        }
        ASSERT_GE(index, 0);
        EXPECT_EQ(run().curGPXZoomIndex, index);
        EXPECT_NEAR(run().curGpxZoomIndexDistance, rest, 1e-9);
        EXPECT_EQ(strips, std::vector<std::int32_t>{index});
        EXPECT_TRUE(run().c.rGPXZoom->visible);
        EXPECT_FALSE(run().c.rGPXZoomBT->visible);
        EXPECT_TRUE(log.has("Inited GPX-Data"));
        EXPECT_FALSE(log.has("without GPX-Data"));
        EXPECT_TRUE(run().c.btPlay->enabled);
        // The ride is released and the form dropped so the next case's restart builds a new one.
        release();
        form.reset();
    }
}

// When the journal's last position lies in the warm-up, which has no course, no strip is built.
TEST_F(CrashResumeCourseTest, WithoutCourseInTheCurrentSequenceTheStripIsLeftAlone) {
    writeJournal(0, 240, 30);
    // Back in the warm-up.
    rewriteLastPosition(journalOf(1), "I|0|0|0|0|1|0|30|30|30|60|30|180|30|150");
    restart();
    bool strip = false;
    form->rideDisplay.recreateRGPXZoom = [&](std::int32_t, bool) { strip = true; };
    CrashResume(*form).openCrashFiles();
    ASSERT_TRUE(run().ride(1));
    EXPECT_EQ(run().curSeqNr, 0);
    EXPECT_FALSE(strip);
    EXPECT_TRUE(log.has("without GPX-Data"));
    EXPECT_FALSE(log.has("Init GPX-Data ("));
}

// In distance mode the ride's course recording is rebuilt from the journal's G lines and H state
// instead of starting anew.
TEST_F(CrashResumeCourseTest, ARecordingByDistanceIsReopenedWithItsPointsAndState) {
    writeJournal(1, 240, 45);
    restart();
    CrashResume(*form).openCrashFiles();
    auto ride = run().ride(1);
    ASSERT_TRUE(ride);
    // Held while the ride's recording fields are read.
    auto guard = ride->lock();
    ASSERT_TRUE(ride->gpxValueListList);
    EXPECT_TRUE(ride->dynamicGPXIncluded);
    EXPECT_DOUBLE_EQ(ride->distanceInSeq, 240.0);
    const TTrainingGPXValueListList& parts = *ride->gpxValueListList;
    ASSERT_EQ(parts.count(), 1);
    EXPECT_TRUE(parts.running) << "the recorder's last state said running";
    EXPECT_EQ(parts.firstTimeInMillis, 60000);
    const TTrainingGPXValueList& part = *parts.items(0);
    ASSERT_EQ(part.count(), 2) << "the recorded points, without a new first point";
    EXPECT_EQ(part.items(1)->lat, "50.000899");
    EXPECT_EQ(part.curPos, 2);
    EXPECT_EQ(part.doneMillis, 20000);
    EXPECT_DOUBLE_EQ(part.dist, 240.0);
    EXPECT_NEAR(part.startTime, core::strToDateTime("2023-03-15 12:01:00.000", core::fileFormatSettings()), 1e-9);
    EXPECT_TRUE(log.has("Inited GPX-Data (1)"));

    // The journal goes on with the reopened part; the resumed lap adds no second empty line.
    const std::vector<std::string> next = appended(3);
    EXPECT_EQ(next.at(0), "");
    EXPECT_EQ(next.at(1), "R|2023-03-15 12:01:00.000|60000");
    EXPECT_NE(next.at(2), "");
}

// In time mode no recording is opened and the resumed lap does not begin with an R line.
TEST_F(CrashResumeCourseTest, ACourseByTimeOpensNoRecording) {
    writeJournal(0, 240, 30);
    restart();
    CrashResume(*form).openCrashFiles();
    auto ride = run().ride(1);
    ASSERT_TRUE(ride);
    {
        auto guard = ride->lock();
        EXPECT_TRUE(!ride->gpxValueListList || ride->gpxValueListList->count() == 0);
    }
    EXPECT_FALSE(log.has("Inited GPX-Data (1)"));
    // The resumed lap starts after an empty line of the journal.
    const std::vector<std::string> next = appended(2);
    EXPECT_EQ(next.at(0), "");
    EXPECT_NE(next.at(1), "");
    // rfind with position 0 tests only whether the line starts with "R|".
    EXPECT_EQ(next.at(1).rfind("R|", 0), std::string::npos);
}

}  // namespace

namespace {

using namespace runtest;

// Returns the archive's entry names sorted, so comparisons do not depend on archive order; an
// archive that cannot be opened yields an empty list, and zip_discard closes it without writing.
std::vector<std::string> archiveNames(const std::string& path) {
    std::vector<std::string> names;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) names.push_back(zip_get_name(archive, i, 0));
    zip_discard(archive);
    std::sort(names.begin(), names.end());
    return names;
}

// A journal pointing at a leg the workout lacks cannot be rebuilt, so a support archive is packed
// with the journal, workout, course and logs.
TEST_F(CrashResumeCourseTest, AJournalThatCannotBeRebuiltIsPackedForSupport) {
    writeJournal(0, 240, 30);
    rewriteLastPosition(journalOf(1), "I|9|1|0|0|2|0|30|30|30|60|90|180|90|90");  // no leg 9
    const std::string older = ridesFolder.write("rider-1.pdzt.tmp.zip", "older");
    testsupport::TempDir programData("pedalzon-data");
    // Of the four dated Pedalzon logs only the three latest are expected in the archive, and the
    // RemoteBase log is not.
    for (const char* name : {"2026-01-01_Pedalzon.log", "2026-02-01_Pedalzon.log", "2026-03-01_Pedalzon.log",
                             "2026-04-01_Pedalzon.log", "2026-04-01_PedalzonRemoteBase.log"})
        programData.write(std::string("logs/") + name, "log\n");
    restart();
    // Set after restart so it applies to the form that performs the resume.
    form->appPathRef = programData.dir();
    CrashResume(*form).openCrashFiles();
    EXPECT_TRUE(log.has("can`t init crash file: "));
    EXPECT_EQ(archiveNames(older),
              (std::vector<std::string>{"2026-02-01_Pedalzon.log", "2026-03-01_Pedalzon.log",
                                        "2026-04-01_Pedalzon.log", "climb-plan.pdzx", "climb.gpx", "rider-1.pdzt.tmp"}))
        << "the older archive is replaced";
}

// packSupportArchive logs a missing workout and still returns an archive named after the journal
// with ".zip" added.
TEST_F(CrashResumeCourseTest, AMissingWorkoutIsLoggedAndTheArchiveStillMade) {
    writeJournal(0, 240, 30);
    const std::string zip = CrashResume::packSupportArchive(journalOf(1), ridesFolder.dir() + "gone.pdzx",
                                                            ridesFolder.dir() + "gone-too.pdzx", nullptr,
                                                            ridesFolder.dir() + "no-logs/");
    EXPECT_EQ(zip, journalOf(1) + ".zip");
    EXPECT_EQ(archiveNames(zip), std::vector<std::string>{"rider-1.pdzt.tmp"});
    EXPECT_TRUE(log.has("ZIP-Add-File-Error: "));
    // The resolved name stands in when the name as read does not exist.
    log.clear();
    // With the read name missing and the resolved name existing, the resolved workout is packed
    // and no add error is logged.
    CrashResume::packSupportArchive(journalOf(1), ridesFolder.dir() + "gone.pdzx", workoutFile, nullptr, "");
    EXPECT_EQ(archiveNames(zip), (std::vector<std::string>{"climb-plan.pdzx", "rider-1.pdzt.tmp"}));
    EXPECT_FALSE(log.has("ZIP-Add-File-Error: "));
}

}  // namespace
