// Rows of the shell's follow-up numbers: files deleted by 63 and 106, the rating request,
// news, closing with a download running, notices with only OK, and the No answers that
// release what the asker handed over.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/FileLists.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "tests/mainform/questions/QuestionPanelFixture.h"
#include "tests/mainform/shell/FakeXdgOpen.h"
#include "tests/support/TestSupport.h"

namespace {

using Answer = TPedalzonF::Answer;
using testsupport::EnvVar;
using testsupport::TempDir;

// Every entry of the list is either deleted or refused. Entries are deleted when they lie under
// the program-data folder or the external device folder. The refused ones are foreign, which lies
// outside, and escaping, whose "../" climbs out of the data folder to the same outside file. The
// file removed does not exist, and the list file itself is expected to be gone afterwards.
TEST_F(QuestionPanelFixture, H265VideosAreDeletedOnlyInsideTheProgramFolders) {
    TempDir data("pedalzon-data");
    TempDir external("pedalzon-external");
    TempDir outside("pedalzon-outside");
    form->appPathRef = data.dir();
    form->externalDevice1 = external.dir();
    const std::string good = data.write("downloads/media/Climb.mp4", "video");
    const std::string onStick = external.write("downloads/media/Ride.mp4", "video");
    const std::string foreign = outside.write("Holiday.mp4", "video");
    // Textually this path starts with the data folder, but after resolving ".." it points at
    // foreign's file, so a check on the plain string prefix would let it through.
    const std::string escaping = data.dir() + "../" + outside.path().filename().string() + "/Holiday.mp4";
    const std::string removed = data.dir() + "downloads/media/Gone.mp4";
    // Entries are separated by CR LF with a trailing CR LF, so the reader must skip the empty
    // piece after the last separator.
    const std::string list = data.write("download.h265", good + "\r\n" + foreign + "\r\n" + removed + "\r\n" + escaping +
                                                             "\r\n" + onStick + "\r\n");
    // Captures log output so the refusals can be counted afterwards.
    testsupport::LogCapture log(1);
    ask("Should I delete all videos downloaded in h.265 codec (HEVC)", 106, 106);
    yesButton().click();
    EXPECT_FALSE(std::filesystem::exists(good));
    EXPECT_FALSE(std::filesystem::exists(onStick));
    // The foreign file survives both its plain entry and the escaping entry.
    EXPECT_TRUE(std::filesystem::exists(foreign));
    EXPECT_FALSE(std::filesystem::exists(list));
    const std::vector<std::string> lines = log.lines();
    // Exactly two refusal lines are expected, one per outside entry (foreign and escaping); the
    // missing file and the two deletable files add none.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("Not deleted, outside the program folders: ") != std::string::npos;
                            }),
              2);
}

TEST_F(QuestionPanelFixture, UnusedFilesAreDeletedOnYesAndKeptOnNo) {
    TempDir data("pedalzon-data");
    // Only files inside the program-data folder (and the storage folders) are deleted.
    form->appPathRef = data.dir();
    // The No round runs first, so the files it keeps are simply rewritten for the Yes round.
    for (bool yes : {false, true}) {
        auto files = std::make_unique<TFileInfoList>();
        const std::string a = data.write("downloads/media/A.mp4", "a");
        const std::string b = data.write("downloads/music/B.mp3", "b");
        files->add(new TFileInfo("A.mp4", data.dir() + "downloads/media/"));
        // The music folder is given without a trailing separator, unlike the media folder, so both
        // forms must resolve to the same place.
        files->add(new TFileInfo("B.mp3", data.dir() + "downloads/music"));
        // The list of files is moved into the question as its context object together with an
        // empty string, which makes the panel the owner until the answer.
        ask("The following files are not used anymore.|Should I delete them to make place for new ones?|A.mp4|B.mp3",
            63, 63, {std::move(files), ""});
        (yes ? yesButton() : noButton()).click();
        EXPECT_EQ(std::filesystem::exists(a), !yes);
        EXPECT_EQ(std::filesystem::exists(b), !yes);
        // On both answers the handed-over list must be released, so no context object is left
        // afterwards.
        EXPECT_STREQ(form->questions.modalResultObjectKind(), "none");
    }
}

TEST_F(QuestionPanelFixture, RatingAnswersAreStoredWithTodayAndSaved) {
    // The fake time is day 46000 plus three quarters of a day; the stored date is expected to be
    // 46000, so the time of day is dropped.
    core::FakeClock clock(46000.75);
    struct Case {
        Answer answer;
        int stored;
        bool opensRatingPage;
    };
    // Each answer stores its own code: Yes 1, No 2, OK 3. Only Yes opens the rating page.
    for (const Case c : {Case{Answer::Yes, 1, true}, Case{Answer::No, 2, false}, Case{Answer::OK, 3, false}}) {
        FakeXdgOpen xdg;
        // Starts from a known state (no answer, 7 events, an older date) so each case can show
        // that the answer resets the events to 0 and moves the date to today.
        form->lastRatingQuestionAnswer = 0;
        form->lastRatingQuestionEvents = 7;
        form->lastRatingQuestionDate = 45000;
        ask("If you enjoy using this app, would you mind taking a moment to rate it.", 57, 57);
        // Only calls made by the answer itself are kept, so the save checks below cannot be met by
        // the ask.
        calls.clear();
        (c.answer == Answer::Yes ? yesButton() : c.answer == Answer::No ? noButton() : okButton()).click();
        EXPECT_EQ(form->lastRatingQuestionAnswer, c.stored);
        EXPECT_EQ(form->lastRatingQuestionEvents, 0);
        EXPECT_EQ(form->lastRatingQuestionDate, 46000);
        // Every answer both enables saving and triggers the save through the save button.
        EXPECT_NE(std::find(calls.begin(), calls.end(), "configSaveEnabled(1)"), calls.end());
        EXPECT_NE(std::find(calls.begin(), calls.end(), "btConfigSaveClick(btConfigSave)"), calls.end());
        if (c.opensRatingPage) {
            EXPECT_EQ(xdg.arguments(), "https://pedalzon.example/rate\n");
        } else {
            // Waits briefly, so that a page opening started in the background would have reached
            // the fake before the check that nothing ran.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(xdg.ran());
        }
    }
}

TEST_F(QuestionPanelFixture, NewsAnswersOpenTheirPages) {
    struct Case {
        Answer answer;
        const char* address;
    };
    // Yes and No each open a different page; the expected arguments end with a line break, as the
    // fake records them.
    for (const Case c : {Case{Answer::Yes, "https://social.example/pedalzon\n"},
                         Case{Answer::No, "https://pedalzon.example/en/sign-up-for-newsletter/\n"}}) {
        FakeXdgOpen xdg;
        ask("How we should inform you about the Pedalzon-News?", 64, 64);
        (c.answer == Answer::Yes ? yesButton() : noButton()).click();
        EXPECT_EQ(xdg.arguments(), c.address);
    }
}

TEST_F(QuestionPanelFixture, ClosingWithADownloadRunning) {
    int closeRequests = 0;
    // The close handler counts the requests and refuses them, so the test window stays open while
    // the answer still has to ask to close.
    form->onCloseQuery = [&closeRequests](ui::Control*, bool& canClose) {
        ++closeRequests;
        canClose = false;
    };
    // Both download flags are set, so the Yes answer can be seen clearing both of them.
    form->contentCloud.inDownloadFiles = true;
    form->contentCloud.inEventDownloadFiles = true;
    ask("There is a download running at the moment. Do you really want to close the app?", 114, 114);
    calls.clear();
    // No keeps the app open: no close request, the workout list returns in front, and the running
    // download is left untouched.
    noButton().click();
    EXPECT_EQ(closeRequests, 0);
    // The workout list comes back in place of the tab control.
    EXPECT_TRUE(form->pWorkouts->visible);
    EXPECT_FALSE(form->TabControl->visible);
    EXPECT_EQ(activePanel(), form->pWorkouts);
    EXPECT_TRUE(form->contentCloud.inDownloadFiles);
    ask("There is a download running at the moment. Do you really want to close the app?", 114, 114);
    // Yes stops both downloads, shows the hourglass and asks once to close. The hourglass is
    // hidden again at the end so it does not leak into later tests.
    yesButton().click();
    EXPECT_EQ(closeRequests, 1);
    EXPECT_FALSE(form->contentCloud.inDownloadFiles);
    EXPECT_FALSE(form->contentCloud.inEventDownloadFiles);
    EXPECT_TRUE(form->doShowHourGlass);
    form->hideHourglass();
}

TEST_F(QuestionPanelFixture, RestartNoticesCloseTheWindow) {
    int closeRequests = 0;
    form->onCloseQuery = [&closeRequests](ui::Control*, bool& canClose) {
        ++closeRequests;
        canClose = false;
    };
    // The player tab is made active so the closing step of notice 89 can be seen clicking it.
    control<ui::TabControl>("TabControl").setActiveTab(&control<ui::TabItem>("tiPlayer"));
    struct Case {
        int number;
        Answer answer;
        bool endStep;
    };
    // Case 89 is answered once through Yes and once through OK, and only the OK path adds the
    // closing player-tab click. Number 118 closes without that click. Every case must request the
    // close exactly once.
    for (const Case c : {Case{89, Answer::Yes, false}, Case{89, Answer::OK, true}, Case{118, Answer::OK, false}}) {
        // No follow-up is given for No, so the panel shows only OK; the Yes case therefore calls
        // processAnswerYes directly, with the OK button as sender.
        ask("Pedalzon will be closed now, please start to reread the configuration again.", c.number, 0);
        calls.clear();
        if (c.answer == Answer::Yes) form->processAnswerYes(&okButton());
        else okButton().click();
        EXPECT_EQ(closeRequests, 1) << c.number;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "tiPlayerClick(btQuestionOK)"), c.endStep ? 1 : 0) << c.number;
        // Reset so the next case again expects exactly one close request.
        closeRequests = 0;
    }
}

TEST_F(QuestionPanelFixture, NoToCopyOrMoveAsksToRestart) {
    // No to copying or moving the files leaves the new folder unread, so the restart notice 89
    // follows with only OK and no Yes button.
    ask("Copy/Move all existing files in the new directory?", 39, 39);
    noButton().click();
    // The follow-up is only recorded by the answer; this tick puts it on the panel.
    form->rideDisplay.riderDisplayStep32();
    EXPECT_EQ(form->modalFollowUpYes, 89);
    EXPECT_EQ(form->modalFollowUpNo, 0);
    EXPECT_FALSE(yesButton().visible);
    EXPECT_TRUE(okButton().visible);
}

TEST_F(QuestionPanelFixture, CourseDurationOkAsksForTheSmoothing) {
    // OK to the course-duration estimate leads to question 133. There, both answers are routed to
    // the same number and Yes reads "little smoothing".
    ask("With an average of 200 watt, you need approximatly 1:10:00 for this course.", 105, 105);
    okButton().click();
    form->rideDisplay.riderDisplayStep32();
    EXPECT_EQ(form->modalFollowUpYes, 133);
    EXPECT_EQ(form->modalFollowUpNo, 133);
    EXPECT_EQ(yesButton().text, "little smoothing");
}

TEST_F(QuestionPanelFixture, NoticesWithOnlyOk) {
    // A browser view is created on the browser tab so that notice 115 has something to show again.
    auto* browser = control<ui::TabItem>("tiBrowser").add<ui::NativeView>("browser");
    form->settingsHelp.browser = browser;
    testsupport::LogCapture log(1);
    // 41: the upload stops.
    form->uploads.startUploadTraining = true;
    ask("TrainingPeaks-Communication not successful", 41, 41);
    okButton().click();
    EXPECT_FALSE(form->uploads.startUploadTraining);
    // 109: the background goes.
    form->rBackground->visible = true;
    ask("Result cannot be send to Leaderboard:", 109, 109);
    okButton().click();
    EXPECT_FALSE(form->rBackground->visible);
    // 115: the browser is shown again.
    browser->visible = false;
    ask("The browser windows is too small, so we hide the workout to increase it.", 115, 115);
    okButton().click();
    EXPECT_TRUE(browser->visible);
    // 116: pressed away by the platform code, the hint no longer counts as open.
    ask("you have to log in to TrainingPeaks in Pedalzon-Browser-Dialog once", 116, 116);
    // Called for its effect of taking the lines logged so far, so the check below sees only what
    // the OK handler logs.
    log.lines();
    // Calls the OK handler directly, as the platform code does, instead of clicking. Afterwards
    // the follow-up is -1, so no hint counts as open.
    form->btQuestionOKClick(&okButton());
    EXPECT_EQ(form->modalFollowUpYes, -1);
    EXPECT_TRUE(log.contains("Reset 116-Login-Info"));
    // 31: the offered download is forgotten; OK also stops offering.
    form->contentCloud.downloadICTXFilename = "Sweet Spot.pdzx";
    // No forgets the offered file but keeps offering downloads. OK forgets it and also stops
    // offering.
    ask("The download is finished. Should we open this exercise now?", 31, 31);
    noButton().click();
    EXPECT_EQ(form->contentCloud.downloadICTXFilename, "");
    EXPECT_TRUE(form->contentCloud.askForOpenDownload);
    form->contentCloud.downloadICTXFilename = "Sweet Spot.pdzx";
    ask("The download is finished. Should we open this exercise now?", 31, 31);
    okButton().click();
    EXPECT_EQ(form->contentCloud.downloadICTXFilename, "");
    EXPECT_FALSE(form->contentCloud.askForOpenDownload);
}

TEST_F(QuestionPanelFixture, NoToWarmUpShowsTheNextSegmentNoteForTenSeconds) {
    // Time is needed to measure how long the next-segment note stays up.
    core::FakeClock clock(45000.5);
    ui::Control& note = control<ui::Control>("mNextInfo");
    note.visible = false;
    ask("Do you want to ride a warmup/cooldown before/after the GPX-Part", 55, 55);
    noButton().click();
    EXPECT_TRUE(note.visible);
    // The time-to-live is in days; times 86400 gives seconds. For example, a TTL of 45000.5 plus
    // 10/86400 days yields 10.0 s, checked to within a millisecond.
    EXPECT_NEAR((form->showNextInfoTTL - clock.now()) * 86400.0, 10.0, 0.001);
}

TEST_F(QuestionPanelFixture, SettingsRowsOfTheShell) {
    // No to the offer of more functions must switch the all-functions box off again.
    auto& all = control<ui::CheckBox>("cbWizardActiveAllFunctionalities");
    all.setChecked(true);
    ask("You can activate more functionalities.", 70, 70);
    noButton().click();
    EXPECT_FALSE(all.isChecked());

    ask("Hint: The connection is established automatically", 113, 113);
    calls.clear();
    yesButton().click();
    // Yes to the reconnect hint stores the hide flag. The last two calls show saving enabled and
    // the save triggered with no sender (nil), unlike the rating answers, which pass the save
    // button.
    EXPECT_TRUE(form->configList.getBooleanValue("HideReconnectInfo", false));
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"configSaveEnabled(1)", "btConfigSaveClick(nil)"}));

    // The setup hook is replaced by a recorder so No to creating the missing folder can be seen
    // opening setup.
    form->settingsHelp.selectSetup = [this] { record("selectSetup"); };
    ask("MyTrainings-Directory /x does not exists, should I´ve create it?", 13, 13);
    calls.clear();
    noButton().click();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "selectSetup"), calls.end());
    // The settings page alone, active and shown.
    EXPECT_TRUE(form->TabControl->visible);
    ASSERT_NE(form->TabControl->activeTab(), nullptr);
    EXPECT_EQ(form->TabControl->activeTab()->name, "tiConfig");
    // Only the settings tab may remain visible, and it must also be the active panel.
    EXPECT_EQ(visibleTabs(), "tiConfig");
    EXPECT_EQ(activePanel(), form->TabControl->activeTab());

    // No to controlling the resistance with the shifter turns that mode off, from 1 to -1.
    form->workoutRun.useLevelResistanceAlt = 1;
    ask("As we don´t know your current FTP, you have to control the target-resistance with the shifter.", 59, 59);
    noButton().click();
    EXPECT_EQ(form->workoutRun.useLevelResistanceAlt, -1);
}

// One row per question number: the answer that releases the context, the log text proving the
// release, and whether that answer also stops a running upload.
struct ReleaseCase {
    int number;
    Answer answer;
    const char* logged;
    bool stopsUpload;
};

class ReleaseTest : public QuestionPanelFixture, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ReleaseTest, AnswerForgetsOrFreesTheContext) {
    // Every row hands over a text list plus a string and expects the answer to log its release
    // line and leave no context object. The upload flag starts true, so the rows marked
    // stopsUpload (38 and 60) must clear it while every other row leaves it set.
    const ReleaseCase& c = GetParam();
    TRider rider;
    form->uploads.startUploadTraining = true;
    testsupport::LogCapture log(1);
    ask("Question", c.number, c.number, {std::make_unique<TTextList>(TTextList{"a.mp4"}), "x"});
    // Drops the lines logged by ask, so only the answer's release line can match.
    log.lines();
    (c.answer == Answer::Yes ? yesButton() : noButton()).click();
    EXPECT_TRUE(log.contains(c.logged)) << c.logged;
    EXPECT_STREQ(form->questions.modalResultObjectKind(), "none");
    EXPECT_EQ(form->uploads.startUploadTraining, !c.stopsUpload);
}

INSTANTIATE_TEST_SUITE_P(Numbers, ReleaseTest,
                         ::testing::Values(ReleaseCase{7, Answer::No, "ModalResultObject (31)", false},
                                           ReleaseCase{38, Answer::No, "ModalResultObject (34)", true},
                                           ReleaseCase{40, Answer::No, "ModalResultObject (35)", false},
                                           ReleaseCase{42, Answer::No, "ModalResultObject (36)", false},
                                           ReleaseCase{51, Answer::No, "ModalResultObject (38)", false},
                                           ReleaseCase{60, Answer::No, "ModalResultObject (40)", true},
                                           ReleaseCase{61, Answer::No, "ModalResultObject (41)", false},
                                           ReleaseCase{63, Answer::No, "ModalResultObject (42)", false},
                                           ReleaseCase{67, Answer::Yes, "ModalResultObject (69)", false},
                                           ReleaseCase{125, Answer::No, "ModalResultObject (45)", false},
                                           ReleaseCase{134, Answer::No, "ModalResultObject (134c)", false}),
                         [](const ::testing::TestParamInfo<ReleaseCase>& info) {
                             // Names each instance after its question number, for example N38, so
                             // a failure points at its row.
                             return "N" + std::to_string(info.param.number);
                         });

TEST_F(QuestionPanelFixture, NoToTheDownloadOfMissingFilesLogsOnlyWithAList) {
    // Without a list handed over, No to 42 has nothing to release and must not write 42's release
    // line.
    testsupport::LogCapture log(1);
    ask("Can´t start as the following file(s) was not found:", 42, 42);
    log.lines();
    noButton().click();
    EXPECT_FALSE(log.contains("ModalResultObject (36)"));
}

TEST_F(QuestionPanelFixture, NoToTheCourseVideosAsksForTheWarmUpOfAPureCourse) {
    struct Case {
        bool course;
        bool structured;
        int next;
    };
    // No to the course videos asks for the warm-up (55) only when the exercise is a pure course. A
    // course mixed with structured parts, or a purely structured one, asks nothing.
    for (const Case c : {Case{true, false, 55}, Case{true, true, 0}, Case{false, true, 0}}) {
        auto exercise = std::make_shared<TExercise>();
        // A sequence with a course file is a course part; one without is structured.
        if (c.course) {
            auto* seq = new TSequence();
            // Any non-empty course file name marks the sequence as a course part; the file is not
            // read here.
            seq->gpxFilename = "{programData}\\gpx\\Climb.gpx";
            exercise->sequenceList.add(seq);
        }
        if (c.structured) exercise->sequenceList.add(new TSequence());
        form->workoutLibrary.exercise = exercise;
        ask("There is a video for this gpx-file, should I play this video with or without sound?", 61, 61,
            {std::make_unique<TTextList>(TTextList{"Climb.mp4"}), ""});
        noButton().click();
        // processShowQuestion reports whether a question was pending; 0 stands for none, so the
        // expectation covers both outcomes.
        const bool asked = form->questions.processShowQuestion();
        EXPECT_EQ(asked ? form->questions.lastRecordedQuestion().yes : 0, c.next) << c.course << c.structured;
        // Shows the pending follow-up so it does not carry over into the next case.
        form->rideDisplay.riderDisplayStep32();
    }
}

TEST_F(QuestionPanelFixture, QueuedQuestionsAreReleasedByTheirNo) {
    for (int n : {125, 128}) {
        // The queue block is set by hand, as if the queued question had been taken from the queue;
        // No to 125 or 128 must lift it so the next queued entry can come.
        form->questions.setInQuestionQueue(true);
        ask("Should we import your Power-/Heartrate-Zones?", n, n);
        noButton().click();
        EXPECT_FALSE(form->questions.inQuestionQueue()) << n;
    }
}

}  // namespace
