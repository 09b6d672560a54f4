// The checks before a start: the workout's media files in a folder of their own (broken
// downloads deleted only inside the downloads folder, downloads offered only into the
// program's folders), the ERG/SIM questions and their answers, and the wait for the first
// pedal strokes that the deferred Play action ends.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/mainform/run/RunFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace runtest;
using mainform::Answer;

// Loads a workout, calls activate(1) and then InitExercise, in that order, before each start that
// is checked.
class StartChecksTest : public RunFixture {
protected:
    void prepare(std::unique_ptr<TExercise> exercise) {
        load(std::move(exercise));
        activate(1);
        run().InitExercise();
    }
};

// Tells whether a list holds an exact entry. It is a linear search that compares whole strings.
bool has(const std::vector<std::string>& list, const std::string& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

// Two program folders sit in a temp dir. A 900 byte file counts as a broken download, while the
// 2000 byte one in downloads is kept. A 900 byte file outside downloads is also kept, even when it
// is reached through a {programData} path with "..".
TEST_F(StartChecksTest, MediaFilesAreDeletedAndOfferedOnlyInsideTheProgramsFolders) {
    testsupport::TempDir tmp;
    const std::string app = tmp.dir() + "app/";
    const std::string data = tmp.dir() + "data/";
    std::filesystem::create_directories(app);
    std::filesystem::create_directories(data + "downloads");
    testsupport::ProgramFolders folders(app, data);
    // The size of every file below the 2000 byte one, including the broken download.
    const std::string small(900, 'x');
    const std::string outside = tmp.write("x.mp3", small);
    const std::string absolute = tmp.write("abs.mp3", small);
    const std::string broken = tmp.write("data/downloads/small.mp3", small);
    const std::string whole = tmp.write("data/downloads/whole.mp3", std::string(2000, 'x'));

    const std::vector<std::string> names = {
        "{programData}\\downloads\\..\\..\\x.mp3",  // lies outside: kept, present
        absolute,                                    // outside: kept, present
        "/nowhere/missing.mp3",                      // missing, only reported
        "{programData}\\..\\gone.mp3",               // missing, would land outside: only reported
        "{programData}\\downloads\\small.mp3",       // broken download: deleted, then offered
        "{programData}\\downloads\\whole.mp3",       // big enough: kept
        "{appPath}\\videos\\ride.mp4",               // missing, offered
        data + "music\\song.mp3",                    // missing, offered with the placeholder
        "Pause.p",
        "https://example.org/stream.mp3",
    };
    // Static, so it is called without a run and with the folders passed in directly.
    const auto result = WorkoutRun::checkMediaFiles(names, app, data);
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::exists(absolute));
    EXPECT_FALSE(std::filesystem::exists(broken));
    EXPECT_TRUE(std::filesystem::exists(whole));
    // Five files are missing: the four checked below and the missing file under the data folder.
    EXPECT_EQ(result.missing.size(), 5u);
    for (const char* m : {"/nowhere/missing.mp3", "{programData}\\..\\gone.mp3", "{programData}\\downloads\\small.mp3",
                          "{appPath}\\videos\\ride.mp4"})
        EXPECT_TRUE(has(result.missing, m)) << m;
    // Only files that land inside the program's folders are offered, in list order. A missing path
    // under the data folder is given back with the {programData} placeholder.
    EXPECT_EQ(result.downloadable,
              (std::vector<std::string>{"{programData}\\downloads\\small.mp3", "{appPath}\\videos\\ride.mp4",
                                        "{programData}\\music\\song.mp3"}));
    // Only placeholders and web addresses: nothing missing.
    EXPECT_TRUE(WorkoutRun::checkMediaFiles({"pause.p", "http://example.org/a.mp3"}, app, data).missing.empty());
}

// If none of the missing files can be downloaded, an info message names them and no question is
// asked. If one can be downloaded, a modal question holds the start back, and the file waits in
// pendingDownloads.
TEST_F(StartChecksTest, MissingMediaAsksOrReports) {
    testsupport::TempDir tmp;
    const std::string data = tmp.dir() + "data/";
    testsupport::ProgramFolders folders(tmp.dir() + "app/", data);
    form->appPath = tmp.dir() + "app/";
    form->appPathRef = data;
    struct Case {
        const char* name;
        std::vector<std::string> files;
        bool asks;
    } cases[] = {
        {"OnlyOutside", {"/nowhere/a.mp3", "{programData}\\..\\b.mp3"}, false},
        {"Downloadable", {"/nowhere/a.mp3", "{programData}\\music\\c.mp3"}, true},
    };
    for (const Case& c : cases) {
        Log log;
        // Only playlist 1 holds the case's files; every other playlist comes back empty.
        form->media.playListFileNames = [&c](int playlist) {
            return playlist == 1 ? c.files : std::vector<std::string>{};
        };
        prepare(workout({{{{600, 50}}}}));
        // The start stays held: training does not begin and Play stays enabled until the question
        // is answered or the info is shown.
        run().btPlayClick(run().c.btPlay);
        EXPECT_FALSE(run().trainingRider1Set) << c.name;
        EXPECT_TRUE(run().c.btPlay->enabled) << c.name;
        if (c.asks) {
            EXPECT_FALSE(form->questions.takeInfo().has_value()) << c.name;
            EXPECT_TRUE(log.has("ModalResultObject (2)")) << c.name;
            EXPECT_EQ(run().pendingDownloads, std::vector<std::string>{"{programData}\\music\\c.mp3"}) << c.name;
            // "Start without this file(s)": the start runs without the media check.
            EXPECT_EQ(answer(Answer::OK).yes, 42) << c.name;
            EXPECT_TRUE(run().skipPlaylistCheck) << c.name;
            EXPECT_TRUE(run().trainingRider1Set) << c.name;
            EXPECT_TRUE(log.has("Finish Start Play")) << c.name;
        } else {
            auto info = form->questions.takeInfo();
            ASSERT_TRUE(info.has_value()) << c.name;
            EXPECT_NE(info->text.find("was not found"), std::string::npos) << c.name;
            EXPECT_NE(info->text.find("/nowhere/a.mp3"), std::string::npos) << c.name;
            EXPECT_FALSE(form->questions.takeQuestion().has_value()) << c.name;
        }
        // The run is stopped and released, so that the next case starts again from a stopped form.
        run().askForStop = 1;
        run().btStopClick(nullptr);
        release();
    }
}

// The first click has no workout loaded at all. The second click has a loaded workout that has no
// sequences.
TEST_F(StartChecksTest, NoWorkoutOrAnEmptyOne) {
    run().btPlayClick(run().c.btPlay);
    auto info = form->questions.takeInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->text, "No workout to start is loaded.");
    EXPECT_TRUE(run().c.btPlay->enabled);
    run().checkedProfiles = false;
    prepare(workout({}));
    run().btPlayClick(run().c.btPlay);
    info = form->questions.takeInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_NE(info->text.find("This workout is still empty"), std::string::npos);
}

// A threshold of 0 asks a question of its own. Otherwise the question depends on whether some legs
// or all legs have alternative levels, and whether all of them have both. The answer sets
// useLevelResistanceAlt. Most answers also clear forceSIMMode1; only the Yes answer that keeps ERG
// (mode 0) leaves it set.
TEST_F(StartChecksTest, ErgSimQuestionsAndTheirAnswers) {
    struct Case {
        const char* name;
        int ftp;
        std::vector<std::pair<int, int>> alts;  // alternative levels 1 and 2 of each leg
        int followUp;
        Answer answer;
        int mode;  // useLevelResistanceAlt after the answer
        bool forceSimReset;
    } cases[] = {
        {"ThresholdUnknown", 0, {{30, -99}, {-99, -99}}, 59, Answer::Yes, 2, true},
        {"SomeLegsErg", 250, {{30, -99}, {-99, -99}}, 92, Answer::Yes, 0, false},
        {"SomeLegsMixed", 250, {{30, -99}, {-99, -99}}, 92, Answer::No, 1, true},
        {"AllLegsFirstOnlySim", 250, {{30, -99}, {40, -99}}, 93, Answer::No, 2, true},
        {"AllLegsBothMixed", 250, {{30, 20}, {40, 35}}, 58, Answer::No, 1, true},
        {"AllLegsBothSim", 250, {{30, 20}, {40, 35}}, 58, Answer::OK, 2, true},
    };
    for (const Case& c : cases) {
        Log log;
        auto ex = workout({{{{300, 50}, {300, 60}}}});
        int k = 0;
        for (TSequence* seq : ex->sequenceList)
            for (TLeg* leg : seq->legList) {
                leg->levelResistanceAlt1 = c.alts[k].first;
                leg->levelResistanceAlt2 = c.alts[k].second;
                ++k;
            }
        prepare(std::move(ex));
        run().ftp1 = c.ftp;
        // A visible rider panel and a checked trainer make the start ask the ERG/SIM question.
        // forceSIMMode1 is set so that a reset can be seen.
        run().c.pRider[0]->visible = true;
        run().c.cbConnectionsTrainer[0]->setChecked(true);
        run().forceSIMMode1 = true;
        run().btPlayClick(run().c.btPlay);
        EXPECT_FALSE(run().trainingRider1Set) << c.name;
        const auto q = answer(c.answer);
        EXPECT_EQ(q.yes, c.followUp) << c.name;
        EXPECT_EQ(run().useLevelResistanceAlt, c.mode) << c.name;
        EXPECT_EQ(run().forceSIMMode1, !c.forceSimReset) << c.name;
        // The start is entered again and runs.
        EXPECT_TRUE(log.has("Finish Start Play")) << c.name;
        run().askForStop = 1;
        run().btStopClick(nullptr);
        release();
        // Puts back the threshold, because the first case set it to 0 and the next case relies on
        // 250.
        run().ftp1 = 250;
    }
}

// With auto-pause on, a bike start waits until power arrives. Turning auto-pause off, or choosing
// a run sport, starts at once.
TEST_F(StartChecksTest, StartWaitsForTheFirstPedalStrokes) {
    struct Case {
        const char* name;
        const char* sport;
        bool deactivated;
        bool waits;
    } cases[] = {
        {"Bike", "Road", false, true},
        {"AutoPauseOff", "Road", true, false},
        {"Runner", "Run", false, false},
    };
    for (const Case& c : cases) {
        Log log;
        // A simulated power meter is connected. lastWatt1 at 0 means no power has been read yet.
        form->sensorIntake.power1BLEDevice.store(simRig().power(ble::sim::kPowerMeterId));
        run().lastWatt1 = 0;
        form->sportType = c.sport;
        run().c.cbConfigDeactivateNewAutoPause->setChecked(c.deactivated);
        prepare(workout({{{{600, 50}}}}));
        run().btPlayClick(run().c.btPlay);
        EXPECT_EQ(run().autoPauseForStart, c.waits) << c.name;
        EXPECT_EQ(log.has("Can't start Play because no power values"), c.waits) << c.name;
        if (c.waits) {
            EXPECT_TRUE(run().c.mNextInfo->visible) << c.name;
            EXPECT_NE(run().c.mNextInfoT->text().find("The workouts starts as soon you begin."), std::string::npos);
            EXPECT_TRUE(run().c.btStop->enabled) << c.name;
            EXPECT_FALSE(run().trainingRider1Set) << c.name;
            // The rider pedals: the intake asks for the deferred Play action.
            run().lastWatt1 = 90;
            run().doButtonClick.set(6, run().c.btPlay);
            form->rideDisplay.riderDisplayTimer(nullptr);
            EXPECT_FALSE(run().autoPauseForStart) << c.name;
        }
        EXPECT_TRUE(run().trainingRider1Set) << c.name;
        EXPECT_TRUE(log.has("Finish Start Play")) << c.name;
        run().askForStop = 1;
        run().btStopClick(nullptr);
        release();
    }
}

}  // namespace
