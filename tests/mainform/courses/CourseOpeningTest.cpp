// Opening course files in a temporary folder: names and workout file, media beside the
// courses, the video-sound and warm-up questions with their answers, the speed model, the
// failures, and the warm-up and cool-down parts.

#include <gtest/gtest.h>

#include <filesystem>

#include "mainform/courses/CourseFiles.h"
#include "mainform/courses/Courses.h"
#include "mainform/questions/ModalContext.h"
#include "mainform/shell/ShellControls.h"
#include "media/EditorPlaylists.h"
#include "media/PlayList.h"
#include "model/SpeedCalculator.h"
#include "tests/mainform/run/RunFixture.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

using namespace runtest;

// Root of the sample course files, given at build time.
const std::string kData = PEDALZON_TEST_DATA;

// Uses a temporary folder as the personal exercise directory. Playlist additions are recorded as
// "1 file" or "2 file" by their target playlist, and each must come with afterSelected 0 and no
// report.
class CourseOpeningTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        myDir = tmp.dir() + "my/";
        mainform::setTextOf(form->findChild("eConfigMyExerciseDirectory"), myDir);
        form->media.addFileToPlaylist = [this](ui::Control*, int afterSelected, const std::string& file,
                                               bool toPlaylist2, bool report) {
            EXPECT_EQ(afterSelected, 0);
            EXPECT_FALSE(report);
            added.push_back(std::string(toPlaylist2 ? "2 " : "1 ") + file);
        };
    }
    std::string course(const std::string& as, const std::string& source = "gpx/steps.gpx") {
        // Copies a sample into the temp folder under the name as, so that name drives the course
        // name.
        return tmp.copy(kData + "/" + source, as);
    }
    Courses& courses() { return *form->rideDisplay.courses; }
    TExercise* exercise() { return form->workoutLibrary.exercise.get(); }

    testsupport::TempDir tmp;
    std::string myDir;
    std::vector<std::string> added;
};

TEST_F(CourseOpeningTest, TwoFilesMakeOneWorkoutNamedAfterBoth) {
    const std::string a = course("a.gpx");
    const std::string b = course("b.gpx.zip", "gpx/course.gpx.zip");
    courses().readExerciseFromGPX(nullptr, {a, b}, true);
    ASSERT_NE(exercise(), nullptr);
    // The names of both files joined by "_" give the workout name, comment and a_b.pdzx in the GPX
    // folder; each file becomes its own sequence.
    EXPECT_EQ(exercise()->name, "a_b");
    EXPECT_EQ(exercise()->comment, "GPX-Exercise for a_b");
    EXPECT_EQ(exercise()->filename, myDir + "GPX/a_b.pdzx");
    EXPECT_EQ(exercise()->sequenceList.count(), 2);
    EXPECT_EQ(exercise()->sequenceList[1]->gpxFilename, b);
    EXPECT_TRUE(exercise()->importedExercise);
    EXPECT_TRUE(run().gpxOnlyExercise);
    EXPECT_TRUE(courses().curGPXChanged);
    // No video: the warm-up question comes at once.
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->yes, 55);
}

TEST_F(CourseOpeningTest, NamesAndWorkoutFiles) {
    using mainform::course::courseName;
    using mainform::course::courseWorkoutFile;
    // courseName drops the folder and the course extension, ".gpx" or ".gpx.zip", keeping inner
    // dots. courseWorkoutFile adds "GPX/" and ".pdzx", supplies the missing slash after "/m", and
    // rewrites dashes as shown: "GPX-Alpe" gives "GPX_Alpe" and "GPX-GPX-x" gives "GPX_GPXx".
    EXPECT_EQ(courseName({"/x/GPX-Alpe.gpx"}), "GPX-Alpe");
    EXPECT_EQ(courseWorkoutFile("/m/", "GPX-Alpe"), "/m/GPX/GPX_Alpe.pdzx");
    EXPECT_EQ(courseWorkoutFile("/m", "GPX-GPX-x"), "/m/GPX/GPX_GPXx.pdzx");
    EXPECT_EQ(courseName({"/x/ride.mp4.gpx", "/y/tour.gpx.zip"}), "ride.mp4_tour");
    // "|" is a legal name character: the names travel as a list.
    EXPECT_EQ(courseName({"/x/a|b.gpx"}), "a|b");
}

TEST_F(CourseOpeningTest, MediaBesideTheCourses) {
    using mainform::course::findCoursePicture;
    using mainform::course::findCourseVideo;
    // Media are looked up under the course name without its course extension. "ride.mp4.gpx" finds
    // "ride.mp4", and "tour.gpx.zip" finds "tour.avi" and "tour.jpg". Once "tour.jpeg" exists it
    // is returned instead of "tour.jpg".
    const std::string ride = tmp.write("ride.mp4.gpx", "x");
    const std::string rideVideo = tmp.write("ride.mp4", "v");
    EXPECT_EQ(findCourseVideo(ride), rideVideo);
    const std::string tour = tmp.write("tour.gpx.zip", "x");
    const std::string avi = tmp.write("tour.avi", "v");
    EXPECT_EQ(findCourseVideo(tour), avi);
    const std::string jpg = tmp.write("tour.jpg", "p");
    EXPECT_EQ(findCoursePicture(tour), jpg);
    tmp.write("tour.jpeg", "p");
    EXPECT_EQ(findCoursePicture(tour), tmp.file("tour.jpeg"));
    // Letter case of ".GPX" does not matter; nothing beside: none.
    const std::string upper = tmp.write("UP.GPX", "x");
    EXPECT_EQ(findCourseVideo(upper), "");
    tmp.write("UP.mp4", "v");
    EXPECT_EQ(findCourseVideo(upper), tmp.file("UP.mp4"));
}

TEST_F(CourseOpeningTest, OneVideoAsksTheOneFileWordingAndTheAnswerFillsPlaylistTwo) {
    // With one course and its video, the question uses the one-file wording and stores the video
    // list as result object 61.
    const std::string file = course("ride.mp4.gpx");
    const std::string video = tmp.write("ride.mp4", "v");
    courses().readExerciseFromGPX(nullptr, {file}, true);
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->yes, 61);
    EXPECT_NE(question->text.find("There is a video for this gpx-file"), std::string::npos);
    const TTextList* list = form->questions.modalResultObjectAs<TTextList>(61);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(*list, TTextList{video});
    // Both follow-ups are set to 61 so processAnswerYes runs that answer. The video goes to
    // playlist 2, and the playlist file is named after the course with its dot as "_".
    form->modalFollowUpYes = 61;
    form->modalFollowUpNo = 61;
    form->processAnswerYes(nullptr);
    EXPECT_EQ(added, std::vector<std::string>{"2 " + video});
    EXPECT_EQ(exercise()->playlist, myDir + "GPX/ride_mp4.pdzp");
    // The warm-up question follows.
    const auto next = form->questions.takeQuestion();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->yes, 55);
}

TEST_F(CourseOpeningTest, ThreeFilesWithOneVideoHoldTwoPauses) {
    const std::string a = course("a.gpx");
    const std::string b = course("b.gpx");
    // Only b has a video, so a and c get "Pause.p|" entries with a duration. All three are copies
    // of one sample, so the first sequence's duration fits both pauses.
    const std::string video = tmp.write("b.mp4", "v");
    const std::string c = course("c.gpx");
    courses().readExerciseFromGPX(nullptr, {a, b, c}, true);
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question.has_value());
    EXPECT_NE(question->text.find("There is minimum one video"), std::string::npos);
    const TTextList* list = form->questions.modalResultObjectAs<TTextList>(61);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 3u);
    const std::string pause = "Pause.p|" + std::to_string(exercise()->sequenceList[0]->getDuration());
    EXPECT_EQ(*list, (TTextList{pause, video, pause}));
    form->modalFollowUpYes = 61;
    form->modalFollowUpNo = 61;
    // Answered through processAnswerOK here, all three entries go to playlist 1 in course order.
    form->processAnswerOK(nullptr);
    EXPECT_EQ(added, (std::vector<std::string>{"1 " + pause, "1 " + video, "1 " + pause}));
}

TEST_F(CourseOpeningTest, RealVideoDescriptionAddsItsVideoWithoutAsking) {
    std::string xml = testsupport::readFile(kData + "/rlv/lake.xml");
    // The sample names its video by an absolute path; it is made relative so the video written
    // beside the copy is found. replace throws if find returns npos, so the sample must contain
    // that path.
    xml.replace(xml.find("C:\\Videos\\lake.mp4"), std::string("C:\\Videos\\lake.mp4").size(), "videos\\lake.mp4");
    const std::string file = tmp.write("lake.xml", xml);
    const std::string video = tmp.write("videos/lake.mp4", "v");
    courses().readExerciseFromGPX(nullptr, {file}, true);
    ASSERT_NE(exercise(), nullptr);
    // The video is added to playlist 2 without a question and the comment comes from the
    // description; only the warm-up question follows.
    EXPECT_EQ(added, std::vector<std::string>{"2 " + video});
    EXPECT_EQ(exercise()->comment, "One lap around the lake");
    EXPECT_EQ(exercise()->playlist, myDir + "GPX/lake_xml.pdzp");
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->yes, 55);
}

TEST_F(CourseOpeningTest, NoQuestionsWithoutAskQuestions) {
    const std::string file = course("ride.mp4.gpx");
    tmp.write("ride.mp4", "v");
    // With askQuestions false, neither the video question nor the warm-up question is queued,
    // though a video lies beside the course.
    courses().readExerciseFromGPX(nullptr, {file}, false);
    EXPECT_FALSE(form->questions.takeQuestion().has_value());
    ASSERT_NE(exercise(), nullptr);
    EXPECT_EQ(exercise()->name, "ride.mp4");
}

TEST_F(CourseOpeningTest, MountainBikeFolderWinsOverTheProfile) {
    // The two calculators differ only in the flags passed; the path decides which one the course
    // gets.
    riders[0].typeStr = "Triathlon";
    const TDateTime now = core::Clock::now();
    TMySpeedCalculator mtb;
    mtb.setRider(riders[0].getWeight(now), riders[0].getHeight(now), false, false, true, run().ftp1);
    TMySpeedCalculator tri;
    tri.setRider(riders[0].getWeight(now), riders[0].getHeight(now), false, true, false, run().ftp1);
    // An "MTB" folder counts with either separator and in a relative path; "MTBx" does not and
    // gives the profile's model.
    for (const std::string path : {"/c/MTB/x.gpx", "C:\\c\\MTB\\x.gpx", "MTB/x.gpx"}) {
        SCOPED_TRACE(path);
        const auto speed = courses().courseSpeedCalculator(path);
        EXPECT_EQ(speed->CR, mtb.CR);
        EXPECT_EQ(speed->systemWeight, mtb.systemWeight);
        EXPECT_EQ(speed->Anormal, mtb.Anormal);
    }
    const auto plain = courses().courseSpeedCalculator("/c/MTBx/x.gpx");
    EXPECT_EQ(plain->Anormal, tri.Anormal);
    EXPECT_EQ(plain->systemWeight, tri.systemWeight);
    EXPECT_NE(tri.Anormal, mtb.Anormal);
}

TEST_F(CourseOpeningTest, FailuresAreReported) {
    struct Case {
        const char* name;
        std::string file;
        std::string info;
    };
    // An unreadable archive and a file without points each give one error info naming the file,
    // and no question.
    const std::vector<Case> cases = {
        {"Unreadable", course("broken.gpx.zip", "gpx/broken.gpx.zip"), "broken.gpx.zip"},
        {"NoPoints", tmp.write("empty.gpx", "<gpx></gpx>\n"), "empty.gpx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        courses().readExerciseFromGPX(nullptr, {c.file}, true);
        const auto info = form->questions.takeInfo();
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->type, mtError);
        EXPECT_NE(info->text.find(c.info), std::string::npos) << info->text;
        EXPECT_FALSE(form->questions.takeQuestion().has_value());
    }
}

TEST_F(CourseOpeningTest, RunningRideRefusesTheOpening) {
    // With the stop button enabled and a recorded ride present, the wizard refuses to open a
    // course.
    run().c.btStop->enabled = true;
    recordedRide(1, std::make_shared<RecordingTrainer>());
    courses().btWizardGPXReadClick(nullptr);
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->text, "Please stop the running trainings first");
}

TEST_F(CourseOpeningTest, WarmUpAndCoolDown) {
    const std::string file = course("tour.gpx");
    courses().readExerciseFromGPX(nullptr, {file}, false);
    ASSERT_NE(exercise(), nullptr);
    // Both false: nothing, not even the file name.
    courses().addWarmUpCoolDown(false, false);
    EXPECT_EQ(exercise()->filename, myDir + "GPX/tour.pdzx");
    EXPECT_EQ(exercise()->sequenceList.count(), 1);
    // Planned duration and bar width are read before adding, so the change can be checked.
    const double before = run().exerciseDurationPlanned;
    const float width = run().c.rExercise->width;
    courses().addWarmUpCoolDown(true, true);
    // The course alone was saved in the GPX folder; the workout goes on as tour_B.
    EXPECT_TRUE(std::filesystem::exists(myDir + "GPX/tour.pdzx"));
    EXPECT_EQ(exercise()->filename, myDir + "GPX/tour_B.pdzx");
    EXPECT_EQ(exercise()->originalFilename, myDir + "GPX/tour.pdzx");
    ASSERT_EQ(exercise()->sequenceList.count(), 3);
    EXPECT_EQ(exercise()->sequenceList[0]->name, "WarmUp");
    EXPECT_EQ(exercise()->sequenceList[2]->name, "CoolDown");
    EXPECT_EQ(exercise()->sequenceList[0]->legList.first()->duration, 600);
    EXPECT_EQ(exercise()->sequenceList[0]->legList.first()->rpm, 80);
    EXPECT_DOUBLE_EQ(run().exerciseDurationPlanned, before + 1200);
    // The ride position moves to the first warm-up leg.
    EXPECT_EQ(run().curSeqNr, 0);
    EXPECT_EQ(run().curLeg, exercise()->sequenceList[0]->legList.first());
    // The course's share of the exercise bar shrinks by before / (before + 1200); a 3600 s course
    // would keep 0.75 of the width.
    EXPECT_FLOAT_EQ(courses().lastCourseReadWidth, static_cast<float>(width * before / (before + 1200)));
    EXPECT_TRUE(exercise()->addWarmUpCoolDownToGPX);
    EXPECT_TRUE(exercise()->avoidFree);
}

TEST_F(CourseOpeningTest, WorkoutFromAnotherFolderMovesWithoutSaving) {
    const std::string file = course("tour.gpx");
    courses().readExerciseFromGPX(nullptr, {file}, false);
    // A workout file outside the GPX folder is renamed into it but not saved there.
    exercise()->filename = tmp.dir() + "downloads/tour.pdzx";
    run().skipCurSeqNr = 0;
    run().skipCurGPXTime = 12.5;
    // The warm-up goes ahead of the course, so the skip target moves from sequence 0 to 1, and its
    // offset 12.5 is stored in gpxOffset as 12.
    courses().addWarmUpCoolDown(true, false);
    EXPECT_EQ(exercise()->filename, myDir + "GPX/tour.pdzx");
    EXPECT_FALSE(std::filesystem::exists(myDir + "GPX/tour.pdzx"));
    EXPECT_EQ(run().skipCurSeqNr, 1);
    EXPECT_EQ(exercise()->sequenceList[1]->gpxOffset, 12);
}

// Records the refills it is asked for and adds one entry per refill.
class RecordingMedia : public editor::MediaServices {
public:
    // One refill request, as received.
    struct Call {
        std::vector<const TLeg*> legs;
        int contentType;
        bool atBegin;
        std::string sportType;
        bool imported;
        bool longWorkout;
    };
    bool autoFillPlaylist(TPlayList& playlist, const TLegList& legs, int contentType, bool atBegin,
                          const std::string& sportType, bool importedExercise, bool longWorkout) override {
        Call c{{}, contentType, atBegin, sportType, importedExercise, longWorkout};
        // Legs are kept as pointers in the order given, so the cases can check that order.
        for (const TLeg* leg : legs) c.legs.push_back(leg);
        calls.push_back(c);
        // Adds one 200 s entry "songN.mp3", where N counts the calls, and reports success.
        playlist.addEntry("song" + std::to_string(calls.size()) + ".mp3", 0, 200, 200);
        return true;
    }
    std::vector<Call> calls;
};

class CourseWarmUpPlaylistTest : public CourseOpeningTest {
protected:
    void SetUp() override {
        CourseOpeningTest::SetUp();
        // Only numbers 1 and 2 give a playlist; any other gives null.
        courses().playlistOf = [this](int n) { return n == 1 ? &list1 : n == 2 ? &list2 : nullptr; };
        courses().mediaServices = &media;
        form->media.fillPlaylistGrid = [this](int grid) { filledGrids.push_back(grid); };
        form->sportType = "Bike";
        courses().readExerciseFromGPX(nullptr, {course("tour.gpx")}, false);
        ASSERT_NE(exercise(), nullptr);
        // The playlist file lies outside myDir, so its move into the GPX folder is visible.
        exercise()->playlist = tmp.dir() + "lists/tour.pdzp";
    }
    TPlayList list1;
    TPlayList list2;
    RecordingMedia media;
    std::vector<int> filledGrids;
};

TEST_F(CourseWarmUpPlaylistTest, FilledPlaylistsFollowTheNewParts) {
    list1.addEntry("a.mp3", 0, 300, 300);
    list2.addEntry("ride.mp4", 0, 900, 900);
    const TLeg* courseLeg = exercise()->sequenceList[0]->legList.first();
    courses().addWarmUpCoolDown(true, true);
    const TLeg* warmUp = exercise()->sequenceList[0]->legList.first();
    const TLeg* coolDown = exercise()->sequenceList[2]->legList.first();

    ASSERT_EQ(media.calls.size(), 2u);
    // The warm-up: legs from the last to the first, filled at the playlist's beginning.
    const RecordingMedia::Call& first = media.calls[0];
    EXPECT_EQ(first.legs, (std::vector<const TLeg*>{courseLeg, warmUp}));
    EXPECT_TRUE(first.atBegin);
    EXPECT_EQ(first.contentType, 2);
    EXPECT_EQ(first.sportType, "Bike");
    EXPECT_FALSE(first.longWorkout);
    // The cool-down: legs in ride order, at the end.
    const RecordingMedia::Call& second = media.calls[1];
    EXPECT_EQ(second.legs, (std::vector<const TLeg*>{warmUp, courseLeg, coolDown}));
    EXPECT_FALSE(second.atBegin);
    EXPECT_EQ(second.contentType, 2);

    // List 2 gains only a 600 s pause, as long as the warm-up, in front of the video. Both grids
    // are redrawn and the playlist file moves to the GPX folder.
    ASSERT_EQ(list2.count(), 2);
    EXPECT_EQ(list2[0]->filename, "Pause.p");
    EXPECT_DOUBLE_EQ(list2[0]->startPos, 0);
    EXPECT_DOUBLE_EQ(list2[0]->duration, 600);
    EXPECT_DOUBLE_EQ(list2[0]->maxDuration, 86400);
    EXPECT_EQ(list2[1]->filename, "ride.mp4");
    EXPECT_EQ(filledGrids, (std::vector<int>{0, 1}));
    EXPECT_EQ(exercise()->playlist, myDir + "GPX/tour.pdzp");
}

TEST_F(CourseWarmUpPlaylistTest, EmptyPlaylistsStayUntouched) {
    // With both lists empty there is no refill, no redraw and no move.
    courses().addWarmUpCoolDown(true, true);
    EXPECT_TRUE(media.calls.empty());
    EXPECT_EQ(list1.count(), 0);
    EXPECT_EQ(list2.count(), 0);
    EXPECT_TRUE(filledGrids.empty());
    EXPECT_EQ(exercise()->playlist, tmp.dir() + "lists/tour.pdzp");
}

TEST_F(CourseWarmUpPlaylistTest, CoolDownAloneRefillsButNeitherRedrawsNorMoves) {
    list1.addEntry("a.mp3", 0, 300, 300);
    list2.addEntry("ride.mp4", 0, 900, 900);
    // A cool-down alone gives one refill at the end, no pause in list 2, no grid redraw and no
    // move of the playlist file.
    courses().addWarmUpCoolDown(false, true);
    ASSERT_EQ(media.calls.size(), 1u);
    EXPECT_FALSE(media.calls[0].atBegin);
    EXPECT_EQ(list2.count(), 1);
    EXPECT_TRUE(filledGrids.empty());
    EXPECT_EQ(exercise()->playlist, tmp.dir() + "lists/tour.pdzp");
}

}  // namespace
