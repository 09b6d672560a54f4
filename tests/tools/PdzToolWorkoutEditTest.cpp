// Runs the built pdztool's "workout edit" against golden outputs and "workout migrate" on a
// folder of old workouts.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/media/MediaFiles.h"
#include "tests/tools/ToolRun.h"
#include "BuildPaths.h"

namespace {

std::string data(const std::string& name) { return std::string(PEDALZON_TEST_DATA) + "/editor/" + name; }

// A missing golden file leaves the stream failed and gives an empty string, so the comparison
// fails instead of the test crashing.
std::string golden(const std::string& name) {
    std::ifstream in(data(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// All commands run in one --do script, each acting on the state the previous one left, so changing
// or reordering any step changes every later line of edit-legs.golden. Some steps aim at edge
// cases that the next test finds in the golden output: the leg-delete after select 0 0 9, the
// seq-delete after select 4 0 0, and the merge with no following leg.
const char* const kLegs =
    "select 1 0 1; leg-new 30; loop-plus; skip-last on; loop-minus; loop-plus; select 1 2 0; unloop; merge; "
    "seq-next; merge; select 0 0 0; seq-delete; leg-delete; select 0 0 5; leg-delete; select 0 0 9; leg-delete; "
    "select 4 0 0; seq-delete; clear; leg-new; seq-new 60; merge";
// Runs in the case that also passes two --playlist lists and --ftp 250, so the playlist commands
// have entries to move.
const char* const kPlaylists =
    "select 0 0 0; leg-down-to-end; select 1 0 1; leg-to-end; seq-delete; fill-to-playlist; leg-to-end; "
    "adjust-start; p2-down-to-end 1; p2-to-end 1; to-absolute; to-percent";

TEST(PdzToolWorkoutEdit, PrintsLikeTheGoldenOutputs) {
    struct Case {
        const char* golden;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"edit-legs.golden", {data("ops.pdzx"), "--do", kLegs}},
        {"edit-playlists.golden",
         {data("ops.pdzx"), "--ftp", "250", "--playlist1", "/m/a.mp3:300:0:300:90,/m/b.mp3:400:0:400:120",
          "--playlist2", "/v/x.mp4:600:0:3600,/v/x.mp4:1800:0:3600", "--do", kPlaylists}},
        {"edit-climb.golden", {data("climb.pdzx"), "--do", "climb /media/gpx/climb.mp4 600; metronome"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        std::vector<std::string> args = {"workout", "edit"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = tooltest::runTool(args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, golden(c.golden));
    }
}

// Reads only the golden files, pinning lines that must still be there whenever those files are
// updated.
TEST(PdzToolWorkoutEdit, KeyLinesOfTheGoldenOutputs) {
    const std::string legs = golden("edit-legs.golden");
    // A 30 s leg in 60 + 120 s with three loops adds 90 s; a fourth loop adds 210 s.
    EXPECT_TRUE(has(legs, "> leg-new 30\n")) << legs;
    // Before loop-plus, the planned, real and rest totals all read 0:10:00 and both playlists are
    // empty.
    EXPECT_TRUE(has(legs, "totals: planned 0:10:00, real 0:10:00, rest 0:10:00\n  playlist1: empty\n  playlist2: empty\n> loop-plus\n"));
    EXPECT_TRUE(has(legs, "log: nwSeqDur->diffDur 780->210\n"));
    // The leg-delete after select 0 0 9 finds nothing, logs the selection's numbers and leaves the
    // workout unchanged.
    EXPECT_TRUE(has(legs, "log: Strange editLeg-Infos: 0 9 0\n  nothing deleted\n"));
    EXPECT_TRUE(has(legs, "log: Strange editSeq-Infos: 4 0 0 1\n  nothing deleted\n"));
    EXPECT_TRUE(has(legs, "log: merge: no following leg\n  nothing merged\n"));
    const std::string lists = golden("edit-playlists.golden");
    EXPECT_TRUE(has(lists, "playlist2: /v/x.mp4 0:00:00/0:10:00; /v/x.mp4 0:10:00/0:20:00;\n"));
    // In the tab-separated leg rows the last two times run on: the second leg's 06:40 added to the
    // first leg's 05:00 gives 11:40.
    EXPECT_TRUE(has(lists, "  1 legs added\n  1-1\tS\t60\t87\t80\t05:00\t05:00\t0_0_0\n  1-2\tS\t60\t120\t80\t06:40\t11:40"));
    const std::string climb = golden("edit-climb.golden");
    // The course of the climb is named after the video path with ".gpx.zip" appended.
    EXPECT_TRUE(has(climb, "course of Seq 4: /media/gpx/climb.mp4.gpx.zip from 120 s\n"));
}

TEST(PdzToolWorkoutEdit, WritesTheEditedWorkoutAndRefusesBadArguments) {
    testsupport::TempDir tmp("pdztool-edit");
    const std::string out = tmp.file("edited.pdzx");
    auto result = tooltest::runTool({"workout", "edit", data("ops.pdzx"), "--do", "select 1 0 0; unloop", "--out", out});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(has(result.out, "written: " + out)) << result.out;
    // Reading the written file back with "workout legs" checks what was stored, not only what edit
    // printed.
    const auto legs = tooltest::runTool({"workout", "legs", out});
    EXPECT_EQ(legs.exitCode, 0);
    // After unloop the listing of the written file has a row starting "2-5" and no superscript-one
    // character.
    EXPECT_TRUE(has(legs.out, "2-5\t")) << legs.out;
    EXPECT_FALSE(has(legs.out, "\u00B9")) << legs.out;

    // A missing --do, an unknown command, a non-numeric select argument and a playlist entry
    // without its fields are usage errors (64); a missing workout file gives 1.
    EXPECT_EQ(tooltest::runTool({"workout", "edit", data("ops.pdzx")}).exitCode, 64);
    EXPECT_EQ(tooltest::runTool({"workout", "edit", data("ops.pdzx"), "--do", "jump"}).exitCode, 64);
    EXPECT_EQ(tooltest::runTool({"workout", "edit", data("ops.pdzx"), "--do", "select 1 x 0"}).exitCode, 64);
    EXPECT_EQ(tooltest::runTool({"workout", "edit", data("ops.pdzx"), "--playlist1", "a.mp3", "--do", "clear"}).exitCode,
              64);
    EXPECT_EQ(tooltest::runTool({"workout", "edit", tmp.file("none.pdzx"), "--do", "clear"}).exitCode, 1);
}

// Legs of 600 s at 85, 300 s without cadence and 400 s at 120.
const char* const kMusicWorkout =
    "<?xml version=\"1.0\" ?>\n<Pedalzon>\n  <PedalzonExercise>\n    <name>Music</name>\n    <version>6</version>\n"
    "    <ratioExercise>true</ratioExercise>\n    <sequence>\n      <name>Seq 1</name>\n      <loops>1</loops>\n"
    "      <leg><level>S</level><levelRatio>60</levelRatio><duration>10:00</duration><rpm>85</rpm></leg>\n"
    "      <leg><level>S</level><levelRatio>50</levelRatio><duration>05:00</duration><rpm>0</rpm></leg>\n"
    "      <leg><level>M</level><levelRatio>80</levelRatio><duration>06:40</duration><rpm>120</rpm></leg>\n"
    "    </sequence>\n  </PedalzonExercise>\n</Pedalzon>\n";

TEST(PdzToolWorkoutEdit, AutoMusicVideoAndPlaylistFiles) {
    testsupport::TempDir tmp("pdztool-music");
    const std::string workout = tmp.write("music.pdzx", kMusicWorkout);
    for (const char* song : {"s85.mp3", "s88.mp3", "s120.mp3", "s170.mp3"})
        tmp.copy(mediatest::mediaFile(song), std::string("songs/") + song);
    const std::string songs = tmp.file("songs");
    // Takes the last "playlist1:" line, the state after the command, up to its line end; with no
    // such line it returns an empty string, and with no newline after it substr clamps to the rest
    // of the text.
    const auto playlist1 = [](const std::string& out) {
        const auto at = out.rfind("playlist1:");
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    const std::string p = songs + "/";
    struct Case {
        std::string command;
        std::string result;
        std::string list;
    };
    // The plain auto-music run fails with "not enough songs", while "long" fills the list; the 300
    // s leg without cadence gets "Pause.p 0:00:00/0:05:00". An empty list skips the playlist
    // check, since the imported case is checked separately below.
    const std::vector<Case> cases = {
        {"auto-music", "  not enough songs\n", "playlist1: empty"},
        {"auto-music long", "  autoFillPlaylist: successful\n",
         "playlist1: " + p + "s170.mp3 0:00:00/0:03:20 170bpm; " + p + "s85.mp3 0:00:00/0:03:20 85bpm; " + p +
             "s88.mp3 0:00:00/0:03:20 88bpm; Pause.p 0:00:00/0:05:00; " + p + "s120.mp3 0:00:00/0:03:20 120bpm; " + p +
             "s120.mp3 0:00:00/0:03:20 120bpm;"},
        {"auto-music long imported", "  autoFillPlaylist: successful\n", ""},
        // 1,300 s of workout: two whole runs of the video and 100 s of a third.
        {"video /v/clip.mp4 600", "  3 entries\n",
         "playlist1: /v/clip.mp4 0:00:00/0:10:00; /v/clip.mp4 0:00:00/0:10:00; /v/clip.mp4 0:00:00/0:01:40;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const auto result = tooltest::runTool({"workout", "edit", workout, "--media", songs, "--do", c.command});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(has(result.out, "songs: 4\n")) << result.out;
        EXPECT_TRUE(has(result.out, "> " + c.command + "\n" + c.result)) << result.out;
        if (!c.list.empty()) EXPECT_EQ(playlist1(result.out), c.list);
    }
    // Imported workouts take songs for the leg without cadence instead of a pause.
    const auto imported =
        tooltest::runTool({"workout", "edit", workout, "--media", songs, "--do", "auto-music long imported"});
    EXPECT_FALSE(has(playlist1(imported.out), "Pause.p")) << imported.out;

    // --pdzp reads both playlists of a playlist file.
    const std::string list = std::string(PEDALZON_TEST_DATA) + "/media/two-lists.pdzp";
    const auto both = tooltest::runTool({"workout", "edit", workout, "--pdzp", list, "--do", "clear"});
    EXPECT_EQ(both.exitCode, 0);
    // Both playlist lines must be non-empty after the script, so both lists came from the .pdzp
    // file.
    EXPECT_FALSE(has(both.out, "playlist1: empty")) << both.out;
    EXPECT_FALSE(has(both.out, "playlist2: empty")) << both.out;
    // A missing playlist file gives 2, a missing media folder 1 and an unknown auto-music option
    // the usage code 64.
    EXPECT_EQ(tooltest::runTool({"workout", "edit", workout, "--pdzp", tmp.file("none.pdzp"), "--do", "clear"}).exitCode,
              2);
    EXPECT_EQ(tooltest::runTool({"workout", "edit", workout, "--media", tmp.file("none"), "--do", "clear"}).exitCode, 1);
    EXPECT_EQ(tooltest::runTool({"workout", "edit", workout, "--do", "auto-music fast"}).exitCode, 64);
}

// Builds a version 5 workout with one five-minute leg; the name also serves as the code.
std::string oldWorkout(const std::string& name, bool ratio) {
    return "<?xml version=\"1.0\" ?>\n<Pedalzon>\n  <PedalzonExercise>\n    <name>" + name +
           "</name>\n    <code>" + name + "</code>\n    <version>5</version>\n    <ratioExercise>" +
           (ratio ? "true" : "false") +
           "</ratioExercise>\n    <sequence>\n      <name>Seq 1</name>\n      <loops>1</loops>\n"
           "      <leg><level>S</level><levelRatio>60</levelRatio><duration>05:00</duration></leg>\n"
           "    </sequence>\n  </PedalzonExercise>\n</Pedalzon>\n";
}

TEST(PdzToolWorkoutMigrate, MigratesTheOldWorkoutsOnce) {
    testsupport::TempDir tmp("pdztool-migrate");
    for (const char* name : {"a", "b", "c"}) {
        // a and b are ratio workouts and c is not, so both kinds must migrate.
        std::ofstream(tmp.file(std::string(name) + ".pdzx")) << oldWorkout(name, std::string(name) != "c");
    }
    auto result = tooltest::runTool({"workout", "migrate", tmp.dir()});
    EXPECT_EQ(result.exitCode, 0);
    // One progress line for each file in order, then a summary that no file is left below version
    // 6.
    EXPECT_EQ(result.out, "1 of 3 migrated\n2 of 3 migrated\n3 of 3 migrated\n3 tried, 0 left below version 6\n");
    for (const char* name : {"a", "b", "c"}) {
        const std::string text = testsupport::readFile(tmp.file(std::string(name) + ".pdzx"));
        EXPECT_TRUE(has(text, "<version>6</version>")) << name;
        // The leg's duration may be written back as 05:00 or 0:05:00, so both forms pass.
        EXPECT_TRUE(has(text, "05:00") || has(text, "0:05:00")) << text;
    }
    // The files are already at version 6, so a second run tries none.
    result = tooltest::runTool({"workout", "migrate", tmp.dir()});
    EXPECT_EQ(result.out, "0 tried, 0 left below version 6\n");
    // No folder argument is a usage error (64); a folder that does not exist gives 1.
    EXPECT_EQ(tooltest::runTool({"workout", "migrate"}).exitCode, 64);
    EXPECT_EQ(tooltest::runTool({"workout", "migrate", tmp.file("none")}).exitCode, 1);
}

}  // namespace
