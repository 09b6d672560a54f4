// Opening course workouts from the library (map start, summary, resume point), the cadence
// question, and the media names the info rows list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mainform/courses/Courses.h"
#include "mainform/library/Picture.h"
#include "media/PlayList.h"
#include "model/GPX.h"
#include "tests/mainform/library/WorkoutLibraryFixture.h"
#include "BuildPaths.h"

namespace {

// One structured sequence with a single leg and an rpm target of 90 but no gpxData, so it adds no
// course part. The non-course cases, the sequence placed before the course and the cadence
// question all use it.
const char* const kStructured =
    "<sequence><name>Warm</name><loops>1</loops><leg><level>S</level><levelRatio>50</levelRatio>"
    "<duration>5:00</duration><rpm>90</rpm></leg></sequence>";
// One sequence whose gpxData names the course by its bare file name and whose only leg is empty.
// It is found because SetUp copies that file into the same "other" folder that workout() writes
// to.
const char* const kCourse = "<sequence><name>Hill</name><loops>1</loops><gpxData>course_ride.gpx</gpxData><leg/></sequence>";

class WorkoutLibraryCourseStartTest : public WorkoutLibraryTest {
protected:
    // Each test starts from the shared library root, with the course file placed beside the
    // workouts and the map allowed. With the map allowed, opening a course moves the map position
    // that the tests check.
    void SetUp() override {
        WorkoutLibraryTest::SetUp();
        // The target is "other/course_ride.gpx" because workout() writes every .pdzx into
        // "other/", and kCourse refers to the course only as "course_ride.gpx".
        root.copy(std::string(PEDALZON_TEST_DATA) + "/gpx/course_ride.gpx", "other/course_ride.gpx");
        // With allowOSMap set, opening a course sets curGpxLat/curGpxLon. The resume test clears
        // it at its end and checks that the position then stays as it was.
        form->rideDisplay.allowOSMap = true;
    }
    // Wraps the given sequence XML in a PedalzonExercise with version 6 and sport Road, inserting
    // `extra` just before the sequences. The file goes to other/<name>.pdzx, and whatever
    // root.write returns is passed straight to open() as the file to read.
    std::string workout(const std::string& name, const std::string& sequences, const std::string& extra = "") {
        return root.write("other/" + name + ".pdzx",
                          "<?xml version=\"1.0\" ?>\n<Pedalzon><PedalzonExercise><name>" + name +
                              "</name><version>6</version><sportType>Road</sportType>" + extra + sequences +
                              "</PedalzonExercise></Pedalzon>");
    }
    // Reads the workout by file name, varying only the last flag. The resume test passes false
    // after setting workoutRun's skip position, and that second read then starts at the stored
    // point.
    void open(const std::string& file, bool resetCourseStart = true) {
        lib().readExerciseFromFilename(file, "", true, true, false, false, false, resetCourseStart);
    }
    Courses& courses() { return *form->rideDisplay.courses; }
    // The GPX point list of sequence `seq` in the exercise just read. It dereferences without any
    // check, so it is used only after ASSERT_TRUE(lib().exercise) and only for the index that
    // holds the course.
    const TGPXList& course(int seq) { return *lib().exercise->sequenceList[seq]->gpxList; }
    // The lines of the mNextInfoT memo, which is where a course placed first puts its summary.
    std::vector<std::string> nextInfo() { return control<ui::Memo>("mNextInfoT").lines; }
};

}  // namespace

// The two cases put the course at index 0 (summary expected) or after kStructured at index 1 (no
// summary). The memo, the latitude and the changed flag are reset before each open, so the checks
// see only what that open did.
TEST_F(WorkoutLibraryCourseStartTest, TheMapStartsAtTheFirstCoursePointAndAFirstCourseShowsItsSummary) {
    struct Case {
        const char* name;
        std::string sequences;
        int courseSeq;
        bool summary;
    } cases[] = {{"CourseFirst", kCourse, 0, true}, {"CourseSecond", std::string(kStructured) + kCourse, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control<ui::Memo>("mNextInfoT").lines = {"before"};
        courses().curGpxLat = 0;
        courses().curGPXChanged = false;
        // Captured before open() so that the text holds only the log lines of this one read.
        testsupport::LogCapture log;
        open(workout(c.name, c.sequences));
        ASSERT_TRUE(lib().exercise);
        ASSERT_TRUE(form->containsGPXParts);
        const std::string text = log.text();
        EXPECT_NE(text.find("allowMap true/false"), std::string::npos);
        // The logged index must be the one holding the course. For CourseSecond that is 1, because
        // kStructured comes first.
        EXPECT_NE(text.find("found gpxList: " + std::to_string(c.courseSeq)), std::string::npos);
        // The "Display info" log line must be present exactly when a summary is expected, and
        // absent otherwise.
        EXPECT_EQ(text.find("Display info") != std::string::npos, c.summary);
        // In both cases the map start is point 0 of the course sequence, wherever that sequence
        // sits.
        EXPECT_DOUBLE_EQ(courses().curGpxLat.load(), course(c.courseSeq)[0]->lat);
        EXPECT_DOUBLE_EQ(courses().curGpxLon.load(), course(c.courseSeq)[0]->lon);
        EXPECT_TRUE(courses().curGPXChanged.load());
        if (c.summary) {
            ASSERT_FALSE(nextInfo().empty());
            EXPECT_NE(nextInfo(), std::vector<std::string>{"before"});
        } else {
            // The untouched "before" line shows that a course placed after another sequence writes
            // no summary to the memo.
            EXPECT_EQ(nextInfo(), std::vector<std::string>{"before"});
        }
    }
}

// A first read with the reset flag gives the whole-course info string. The same file is then read
// again with a skip position, and the resumed description must differ from that string.
TEST_F(WorkoutLibraryCourseStartTest, AResumePointOnTheCourseIsTheStartAndItsSummaryBeginsThere) {
    const std::string file = workout("Resume", std::string(kStructured) + kCourse);
    open(file);
    ASSERT_TRUE(lib().exercise);
    const std::string whole = lib().exercise->getGPXInfoStr(form->myFormatSettings, "EN", 1, 0, true);
    // The skip position is sequence 1 (the course) and point 5 of its list. The latitude check
    // below compares against course(1)[5], so skipCurGPXZoom is used here as a point index.
    form->workoutRun.skipCurSeqNr = 1;
    form->workoutRun.skipCurGPXZoom = 5;
    testsupport::LogCapture log;
    // resetCourseStart is false so the skip position set above is kept instead of being reset.
    open(file, false);
    ASSERT_TRUE(lib().exercise);
    EXPECT_TRUE(log.contains("skip gpxPart: 1/2 5/"));
    EXPECT_DOUBLE_EQ(courses().curGpxLat.load(), course(1)[5]->lat);
    EXPECT_FALSE(lib().exercise->tmpDescription.empty());
    EXPECT_NE(lib().exercise->tmpDescription, whole);
    // A resume point beyond the course: its first point.
    form->workoutRun.skipCurGPXZoom = 5000;
    open(file, false);
    EXPECT_DOUBLE_EQ(courses().curGpxLat.load(), course(1)[0]->lat);
    // No map allowed: the position is left alone.
    form->rideDisplay.allowOSMap = false;
    // A marker value of 1 that a read with the map disallowed must leave unchanged.
    courses().curGpxLat = 1;
    open(file);
    EXPECT_DOUBLE_EQ(courses().curGpxLat.load(), 1);
}

// Each case changes one condition from the "asked" case: the metronome file is missing, music is
// already present, or the rpm target is 0. Only the first case may raise a question.
TEST_F(WorkoutLibraryCourseStartTest, TheCadenceQuestionNeedsMetronomeFilesABikeCadenceTargetsAndNoMusic) {
    const std::string withRpm = workout("Cadence", kStructured);
    // The same leg as kStructured except that rpm is 0, so the workout has no cadence target.
    const std::string noRpm = workout(
        "NoCadence", "<sequence><name>W</name><loops>1</loops><leg><level>S</level><levelRatio>50</levelRatio>"
                     "<duration>5:00</duration><rpm>0</rpm></leg></sequence>");
    TPlayList music;
    // The hook returns the local `music` list for 1 and null for any other number. Filling or
    // clearing `music` therefore controls the "music already there" condition.
    courses().playlistOf = [&music](int n) { return n == 1 ? &music : nullptr; };
    struct Case {
        const char* name;
        std::string file;
        bool metronome;
        bool musicThere;
        bool asked;
    } cases[] = {
        {"asked", withRpm, true, false, true},
        {"no metronome files", withRpm, false, false, false},
        {"music already there", withRpm, true, true, false},
        {"no cadence targets", noRpm, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The media folder is removed for each case, so whether a metronome file exists depends
        // only on c.metronome.
        std::filesystem::remove_all(root.file("data/downloads/media"));
        if (c.metronome) root.write("data/downloads/media/freeMedia/metronome/90.mp3", "x");
        music.clear();
        // A single entry is enough to count as music already present.
        if (c.musicThere) music.addEntry("/m/a.mp3", 0, 60, 60);
        // Drains any questions left over from earlier reads, so the takeQuestion() after open()
        // sees only the one this read raised.
        while (form->questions.takeQuestion()) {
        }
        open(c.file);
        ASSERT_TRUE(lib().exercise);
        const auto question = form->questions.takeQuestion();
        ASSERT_EQ(question.has_value(), c.asked);
        if (c.asked) {
            // The exact yes and no values of the question are checked here, along with text that
            // mentions the metronome.
            EXPECT_EQ(question->yes, 95);
            EXPECT_EQ(question->no, 0);
            EXPECT_NE(question->text.find("metronome"), std::string::npos);
        }
    }
    // The free training is never asked about.
    root.write("data/downloads/media/freeMedia/metronome/90.mp3", "x");
    // Rereads the whole list and opens entry "0", which is the free training, by its key. The
    // metronome file exists at this point, so the workout kind alone must keep the question away.
    lib().readAllExercises(nullptr);
    lib().readExercise("0", true, false, false, false, true);
    EXPECT_FALSE(form->questions.takeQuestion());
}

TEST_F(WorkoutLibraryCourseStartTest, MediaNamesOfAnOfferAndOfAWorkoutOnDisk) {
    TDisplayExercise entry;
    auto offer = std::make_shared<TDownloadExercise>();
    // The offer's playlist has duplicates and mixes audio and video. The expected result keeps the
    // order and the duplicates, and puts "---" only before a video that follows an audio name:
    // a.mp3→v.mp4 and c.mp3→x.mp4, but not w.mp4→c.mp3.
    offer->playlist = std::make_unique<std::vector<std::string>>(
        std::vector<std::string>{"a.mp3", "b.mp3", "a.mp3", "v.mp4", "w.mp4", "c.mp3", "x.mp4"});
    entry.audioVideoExercise = offer;
    std::string videos;
    bool own = false;
    EXPECT_EQ(workoutlibrary::playlistNames(lib(), entry, "---", videos, own),
              (std::vector<std::string>{"a.mp3", "b.mp3", "a.mp3", "---", "v.mp4", "w.mp4", "c.mp3", "---", "x.mp4"}));
    // An offer's playlist fills the names only; `videos` stays empty.
    EXPECT_TRUE(videos.empty());

    // A workout on disk with a playlist path. Its names come from the lib().openPlayList hook,
    // which is unset until the loop below.
    auto local = std::make_shared<TExercise>();
    local->playlist = "/w/x.pdzp";
    TDisplayExercise onDisk;
    onDisk.audioVideoExercise = local;
    // Without the playlist reader nothing is listed.
    EXPECT_TRUE(workoutlibrary::playlistNames(lib(), onDisk, "---", videos, own).empty());
    // `first` and `second` are the entries the hook adds to the two playlists. In "free music
    // only" duplicates and the "Pause.p" entry are dropped, giving m1.mp3 and m2.mp3 with no
    // separator. Entries in `second` give "---", video base names in `videos` (duplicates kept,
    // e.g. "v1, v1") and `own`. The third case's name says its pause outside free media still
    // counts as own.
    struct Case {
        const char* name;
        std::vector<std::string> first, second;
        std::vector<std::string> names;
        std::string videos;
        bool own;
    } cases[] = {
        {"free music only",
         {"/d/freeMedia/m1.mp3", "Pause.p", "/d/freeMedia/m1.mp3", "/d/freeMedia/m2.mp3"},
         {},
         {"m1.mp3", "m2.mp3"},
         "",
         false},
        {"own video",
         {"/d/freeMedia/m1.mp3"},
         {"/own/v1.mp4", "Pause.p", "/own/v1.mp4"},
         {"m1.mp3", "---", "v1.mp4"},
         "v1, v1",
         true},
        {"video only, its pause outside the free media",
         {},
         {"/d/freeMedia/v.mp4", "Pause.p"},
         {"v.mp4"},
         "v",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string language;
        // The hook checks that the workout's playlist path is passed through, and records the
        // language so it can be compared with chosenLanguage(). It fills the first list in place
        // and returns the second.
        lib().openPlayList = [&c, &language](TPlayList& first, const std::string& file, const std::string& lang) {
            EXPECT_EQ(file, "/w/x.pdzp");
            language = lang;
            for (const std::string& f : c.first) first.addEntry(f, 0, 10, 10);
            auto second = std::make_unique<TPlayList>();
            for (const std::string& f : c.second) second->addEntry(f, 0, 10, 10);
            return second;
        };
        // Reset before each call, because `videos` and `own` are compared exactly and would
        // otherwise keep the previous case's values.
        videos.clear();
        own = false;
        EXPECT_EQ(workoutlibrary::playlistNames(lib(), onDisk, "---", videos, own), c.names);
        EXPECT_EQ(videos, c.videos);
        EXPECT_EQ(own, c.own);
        EXPECT_EQ(language, lib().chosenLanguage());
    }
}

// A course sets the upcoming-segment labels and the ascent/descent texts. The test checks that
// opening a one-leg structured workout afterwards clears all of them.
TEST_F(WorkoutLibraryCourseStartTest, AWorkoutOpenedAfterACourseShowsNoneOfTheCoursesUpcomingSegment) {
    const auto label = [this](const char* name) -> ui::TextControl& { return control<ui::TextControl>(name); };
    open(workout("Course", kCourse));
    ASSERT_TRUE(form->containsGPXParts);
    // The course's climb and descent as the riding screen shows them.
    label("lNextInfo").setText("Distance: 2.4km");
    label("lNextLegInfo").setText("456m");
    label("lNextWattLeg").setText("427m");
    form->sensorIntake.labelTimeAscDscPart2 = "456m";
    form->sensorIntake.labelTimeAscDscPart3 = "427m";
    // A workout of one leg has no upcoming segment: none of the course's texts stay.
    open(workout("Steady", kStructured));
    ASSERT_TRUE(lib().exercise);
    ASSERT_FALSE(form->containsGPXParts);
    // lNextTimeLeg was never set here; it is checked as well so that no stale text can remain in
    // any of the three labels.
    for (const char* name : {"lNextLegInfo", "lNextWattLeg", "lNextTimeLeg"}) EXPECT_EQ(label(name).text, "") << name;
    EXPECT_EQ(label("lNextInfo").text.find("Distance"), std::string::npos) << label("lNextInfo").text;
    EXPECT_EQ(form->sensorIntake.labelTimeAscDscPart2, "");
    EXPECT_EQ(form->sensorIntake.labelTimeAscDscPart3, "");
}

// A course workout remembers how many rider panels were shown when it was opened; the riding
// screen opens it again once another number of riders is shown. Other workouts remember none.
TEST_F(WorkoutLibraryCourseStartTest, ACourseIsOpenedAgainWhenTheShownRidersChange) {
    // The visible rider count comes from how many rider frames are visible. With rRider1 shown and
    // rRider2 hidden it is 1 before any workout is read.
    auto& frame1 = control<ui::Control>("rRider1");
    auto& frame2 = control<ui::Control>("rRider2");
    frame1.visible = true;
    frame2.visible = false;
    EXPECT_EQ(lib().getVisibleRiderCount(), 1);
    const std::string file = workout("Course", kCourse);
    open(file);
    ASSERT_TRUE(form->containsGPXParts);
    // Opening a course stores the rider count visible at that moment.
    EXPECT_EQ(lib().lastRiderCount, 1);

    // No rider is set up: the riding screen shows no rider and opens the course again.
    testsupport::LogCapture log;
    // No rider is set up, so configuring the display leaves 0 riders visible. The change from 1 to
    // 0 makes the course be read again, and lastRiderCount becomes 0.
    form->rideDisplay.configureRiderDisplay();
    EXPECT_EQ(lib().getVisibleRiderCount(), 0);
    EXPECT_TRUE(log.contains("readExercise: end"));
    EXPECT_EQ(lib().lastRiderCount, 0);
    // The same number again opens nothing.
    form->rideDisplay.configureRiderDisplay();
    EXPECT_FALSE(log.contains("readExercise: end"));

    open(workout("Plain", kStructured));
    // A non-course workout stores -1 instead of a count.
    EXPECT_EQ(lib().lastRiderCount, -1);
}
