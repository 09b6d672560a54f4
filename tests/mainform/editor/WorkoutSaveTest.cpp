// Saving the edited workout on the real main window: the save buttons, the save panel's
// workout and playlist actions, the empty-workout and missing-folder answers, course files
// and the workout's place in the library.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/PerformanceInfo.h"
#include "core/StringUtilsText.h"
#include "mainform/editor/WorkoutSave.h"
#include "mainform/history/RideStorage.h"
#include "model/Exercises.h"
#include "online/GroupSessionInfo.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The media player's playlists as saving sees them; records every write.
struct FakePlaylists : WorkoutSave::PlaylistFiles {
    // Index p-1 holds playlist p: the overrides take a 1-based playlist number, so only 1 and 2
    // are valid arguments.
    std::vector<std::string> files[2];
    bool video[2] = {false, false};
    bool audio[2] = {false, false};
    std::vector<std::string> written;
    // When set, saveAs throws before recording anything, so written only ever lists writes that
    // succeeded.
    bool fail = false;
    std::vector<std::string> fileNames(int p) const override { return files[p - 1]; }
    // The flags are returned by reference so the saver can set them in place; tests read video and
    // audio afterwards to see what saving set.
    bool& containsVideo(int p) override { return video[p - 1]; }
    bool& containsAudio(int p) override { return audio[p - 1]; }
    void saveAs(const std::string& file) override {
        if (fail) throw std::runtime_error("disk full");
        written.push_back(file);
    }
};

// Keeps the last text set, so a test can read what a Ctrl-save placed on the clipboard and start
// from an empty one.
struct FakeClipboard : core::ClipboardService {
    std::string text;
    std::string getText() override { return text; }
    void setText(const std::string& t) override { text = t; }
};

// One call to ShowSaveOpen as recorded by the fixture, with its arguments in call order; ok and
// cancel are kept as passed, uninterpreted.
struct Panel {
    TSaveOpenMode mode;
    std::string title, folder, name, filter;
    int ok, cancel;
};

class WorkoutSaveTest : public ShellFormFixture {
protected:
    // Builds app, data and own-workout folders under a temporary root and points the form's paths
    // at them, so every expected folder and file name in the tests is derived from root.
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->performanceInfo = std::make_unique<TPerformanceInfo>();
        form->gs = std::make_unique<TGroupSessionInfo>();
        fs::create_directories(root.file("app/exercises"));
        fs::create_directories(root.file("data"));
        fs::create_directories(root.file("my"));
        // Both application paths end in a slash, matching how my() and the data path with slash
        // are compared elsewhere.
        form->appPath = form->appPathOrg = root.file("app") + "/";
        form->programDataDirectory = root.file("data");
        form->appPathRef = root.file("data") + "/";
        // The own-workouts folder is root/my; tests that need a missing folder overwrite this
        // value before saving.
        form->configList.storeStringValue("MyExerciseDirectory", root.file("my"));
        form->sportType = "Road";
        form->workoutRun.ftp1 = 250;
        // The original handler is captured before it is replaced; the wrapper records first and
        // then calls it, so the real panel still opens and confirmPanel can click its controls.
        auto original = form->rideHistory.ShowSaveOpen;
        form->rideHistory.ShowSaveOpen = [this, original](TSaveOpenMode mode, const std::string& title,
                                                          const std::string& folder, const std::string& file,
                                                          const std::string& filter, int ok, int cancel) {
            panels.push_back({mode, title, folder, file, filter, ok, cancel});
            original(mode, title, folder, file, filter, ok, cancel);
        };
    }
    // The keyboard modifiers live on the application instance and the clipboard service is
    // process-wide, so both are reset here or a Ctrl state or a dead FakeClipboard pointer would
    // carry into later tests.
    void TearDown() override {
        ui::App::instance().setKeyboardModifiers(ui::ShiftState{});
        core::setClipboardService(nullptr);
        ShellFormFixture::TearDown();
    }

    WorkoutEditor& ed() { return form->workoutEditor; }
    WorkoutSave& save() { return *form->workoutEditor.workoutSave; }
    TExercise& ex() { return *form->workoutLibrary.exercise; }
    // Ends in a slash, so my() + "name.pdzx" is a full path and equals the folder string the panel
    // receives.
    std::string my() const { return root.file("my") + "/"; }

    // A new workout of one 300 s leg named in the editor's name field.
    void editedWorkout(const std::string& name) {
        // The single 300 s leg makes the saved workout's duration 300, which the tests read back.
        ed().newExercise(true);
        ed().insertEditorLeg(nullptr, 300, 0);
        ed().refreshEditor(true, true, true, false, false);
        control<ui::Edit>("eEditorName").setText(name);
        // Typing the name is an edit.
        ed().markExerciseChanged();
    }
    // Confirms the panel on screen with a name.
    void confirmPanel(const std::string& name) {
        // The change handler is called by hand, as typing would do, before OK is clicked; it is
        // skipped when none is attached.
        auto& edit = control<ui::Edit>("eSaveOpenFilename");
        edit.setText(name);
        if (edit.onChange) edit.onChange(&edit);
        control<ui::Control>("btSaveOpenOK").click();
    }
    // The pending info message, or an empty optional when saving showed none.
    std::optional<mainform::PendingInfo> info() { return form->questions.takeInfo(); }

    // Declared before home so the temporary folder exists when HOME is pointed at it, since
    // members are built in declaration order.
    testsupport::TempDir root{"pedalzon-save"};
    testsupport::EnvVar home{"HOME", root.dir()};
    std::vector<Panel> panels;
};

// Opens the archive read-only; with exactly one entry it fills entryName and method and returns
// the entry's bytes read in 256-byte chunks, otherwise it returns "entries: N" so a failed
// comparison shows the count, and "no archive" when the file cannot be opened.
std::string readZipEntry(const std::string& archive, std::string& entryName, int& method) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!z) return "no archive";
    std::string out;
    if (zip_get_num_entries(z, 0) == 1) {
        zip_stat_t st;
        zip_stat_index(z, 0, 0, &st);
        entryName = st.name;
        method = st.comp_method;
        zip_file_t* f = zip_fopen_index(z, 0, 0);
        char buf[256];
        zip_int64_t n = 0;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
        zip_fclose(f);
    } else {
        out = "entries: " + std::to_string(zip_get_num_entries(z, 0));
    }
    zip_close(z);
    return out;
}

// A first Save with no file opens the panel; confirming writes into the own folder, adds the
// workout to the displayed list and flags a redisplay rather than a reread.
TEST_F(WorkoutSaveTest, EditorWorkoutIsWrittenInTheOwnFolderAndListedUnderMy) {
    form->workoutLibrary.readAllExercises(nullptr);
    editedWorkout("Hill Climb");
    ASSERT_TRUE(control<ui::Control>("btEditorSave").enabled);
    control<ui::Control>("btEditorSave").click();
    // No file yet: the panel proposes the name in the own-workouts folder.
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].title, "Save Workout");
    EXPECT_EQ(panels[0].folder, my());
    // The proposed name replaces the space with an underscore and appends the workout extension:
    // "Hill Climb" becomes "Hill_Climb.pdzx".
    EXPECT_EQ(panels[0].name, "Hill_Climb.pdzx");
    EXPECT_EQ(panels[0].filter, "*.pdzx");
    EXPECT_EQ(panels[0].ok, 10);
    confirmPanel("Hill_Climb.pdzx");
    EXPECT_TRUE(fs::exists(my() + "Hill_Climb.pdzx"));
    EXPECT_EQ(ex().filename, my() + "Hill_Climb.pdzx");
    // After a successful write nothing is unsaved, so Save is disabled while Upload becomes
    // available.
    EXPECT_FALSE(control<ui::Control>("btEditorSave").enabled);
    EXPECT_TRUE(control<ui::Control>("btEditorUpload").enabled);
    // Listed at once, without reading the library again.
    EXPECT_EQ(ex().group, "My");
    EXPECT_TRUE(form->workoutLibrary.updateExerciseDisplay);
    EXPECT_FALSE(form->workoutLibrary.updateExerciseList);
    // The remembered name is the one the workout had when the save began.
    EXPECT_EQ(form->configList.getStringValue("ExerciseName", ""), "New workout (please change this name)");
    EXPECT_EQ(control<ui::TextControl>("eConfigExerciseFile").text, my() + "Hill_Climb.pdzx");

    // The next library view reads it back under "My".
    form->workoutLibrary.readAllExercises(nullptr);
    // Keeps the last row whose first column matches; row 0 is skipped as the heading.
    auto& grid = control<ui::Grid>("sgExercises");
    int row = -1;
    for (int r = 1; r < grid.rowCount(); ++r)
        if (grid.cellText(0, r) == "Hill Climb") row = r;
    // On failure the message lists every name in the grid, separated by semicolons.
    ASSERT_NE(row, -1) << [&] {
        std::string names;
        for (int r = 1; r < grid.rowCount(); ++r) names += grid.cellText(0, r) + ";";
        return names;
    }();
    EXPECT_EQ(grid.cellText(1, row), "My");
    TExerciseList list(true);
    ASSERT_TRUE(list.read(my() + "Hill_Climb.pdzx", "EN", "", "", "", "", "All"));
    ASSERT_EQ(list.count(), 1);
    // One leg of 300 s, as built by editedWorkout.
    EXPECT_EQ(list[0]->getDuration(), 300);

    // A second Save writes in place without a panel.
    const std::size_t before = panels.size();
    // Marking the workout changed first enables Save, which the click needs to act.
    form->workoutEditor.markExerciseChanged();
    control<ui::Edit>("eEditorName").setText("Hill Climb 2");
    control<ui::Control>("btEditorSave").click();
    EXPECT_EQ(panels.size(), before);
    TExerciseList again(true);
    ASSERT_TRUE(again.read(my() + "Hill_Climb.pdzx", "EN", "", "", "", "", "All"));
    EXPECT_EQ(again[0]->name, "Hill Climb 2");
}

// A folder below the own folder becomes a backslash-joined group, and a save elsewhere only asks
// for a reread of the library.
TEST_F(WorkoutSaveTest, SubfolderGroupAndOutsideFolder) {
    editedWorkout("Tempo Ride");
    ASSERT_TRUE(save().saveExercise("Tempo_Ride.pdzx", my() + "Tempo", true, true));
    EXPECT_EQ(ex().group, "My\\Tempo");
    EXPECT_TRUE(fs::exists(my() + "Tempo/Tempo_Ride.pdzx"));
    EXPECT_TRUE(form->workoutLibrary.updateExerciseDisplay);
    EXPECT_FALSE(form->workoutLibrary.updateExerciseList);
    ASSERT_EQ(form->workoutLibrary.displayExerciseList.count(), 1);

    // Saved again it is found: a new entry makes the library be read again.
    form->workoutLibrary.updateExerciseDisplay = false;
    ASSERT_TRUE(save().saveExercise("Tempo_Ride.pdzx", my() + "Tempo", true, true));
    EXPECT_TRUE(form->workoutLibrary.updateExerciseList);
    EXPECT_EQ(form->workoutLibrary.displayExerciseList.count(), 1);

    // A workout outside the own folder is not added; the library is read again.
    form->workoutLibrary.updateExerciseList = false;
    // The new workout is saved outside root/my, so it must not join the displayed list, which
    // stays at one entry.
    editedWorkout("Elsewhere");
    ASSERT_TRUE(save().saveExercise("Elsewhere.pdzx", root.file("other"), false, false));
    EXPECT_TRUE(fs::exists(root.file("other/Elsewhere.pdzx")));
    EXPECT_TRUE(form->workoutLibrary.updateExerciseList);
    EXPECT_EQ(form->workoutLibrary.displayExerciseList.count(), 1);
}

// Three sequences: a course outside the data folders, a course file that does not exist, and one
// inside the program-data folder; only the first is expected to be zipped.
TEST_F(WorkoutSaveTest, CourseFilesAreZippedIntoTheOwnFolderOnce) {
    editedWorkout("Course Ride");
    const std::string outside = root.write("outside/route.gpx", "<gpx>track</gpx>\n");
    ex().sequenceList[0]->gpxFilename = outside;
    TSequence* missing = new TSequence();
    missing->gpxFilename = root.file("outside/missing.gpx");
    ex().sequenceList.add(missing);
    TSequence* inside = new TSequence();
    inside->gpxFilename = root.write("data/courses/home.gpx", "<gpx/>");
    ex().sequenceList.add(inside);

    ASSERT_TRUE(save().saveExercise("Course_Ride.pdzx", my()));
    // The archive lands in a GPX subfolder of the own folder, named after the course file plus
    // ".zip".
    const std::string zipped = my() + "GPX/route.gpx.zip";
    EXPECT_EQ(ex().sequenceList[0]->gpxFilename, zipped);
    std::string entry;
    int method = -1;
    EXPECT_EQ(readZipEntry(zipped, entry, method), "<gpx>track</gpx>\n");
    EXPECT_EQ(entry, "route.gpx");
    EXPECT_EQ(method, ZIP_CM_DEFLATE);
    // A course that cannot be copied keeps its name; one in the data folder stays.
    EXPECT_EQ(ex().sequenceList[1]->gpxFilename, root.file("outside/missing.gpx"));
    EXPECT_EQ(ex().sequenceList[2]->gpxFilename, root.file("data/courses/home.gpx"));
    EXPECT_TRUE(fs::exists(my() + "Course_Ride.pdzx"));

    // A second save with another outside file of the same name does not write the archive again.
    ex().sequenceList[0]->gpxFilename = root.write("outside2/route.gpx", "<gpx>other</gpx>\n");
    ASSERT_TRUE(save().saveExercise("Course_Ride.pdzx", my()));
    EXPECT_EQ(ex().sequenceList[0]->gpxFilename, zipped);
    EXPECT_EQ(readZipEntry(zipped, entry, method), "<gpx>track</gpx>\n");
}

TEST_F(WorkoutSaveTest, FailedWriteKeepsThePlaylistReferenceWhole) {
    editedWorkout("Blocked");
    ex().playlist = my() + "Blocked.pdzp";
    // A folder in the way of the workout file.
    fs::create_directories(my() + "Blocked.pdzx/inner");
    EXPECT_FALSE(save().saveExercise("Blocked.pdzx", my()));
    EXPECT_EQ(ex().playlist, my() + "Blocked.pdzp");
    auto shown = info();
    ASSERT_TRUE(shown);
    // The failure is reported as an error info naming the full target path, and Save stays enabled
    // so the user can retry.
    EXPECT_EQ(shown->text, "Can´t save workout " + my() + "Blocked.pdzx .");
    EXPECT_EQ(shown->type, mtError);
    EXPECT_TRUE(control<ui::Control>("btEditorSave").enabled);

    // Written, the file stores the bare name and the workout keeps the full reference.
    ASSERT_TRUE(save().saveExercise("Open.pdzx", my()));
    EXPECT_EQ(ex().playlist, my() + "Blocked.pdzp");
    const std::string text = testsupport::readFile(my() + "Open.pdzx");
    EXPECT_NE(text.find("Blocked.pdzp"), std::string::npos);
    EXPECT_EQ(text.find(my() + "Blocked.pdzp"), std::string::npos);
}

// A workout whose file lies in the installed exercises folder is not overwritten: Save opens the
// panel in the own folder instead.
TEST_F(WorkoutSaveTest, InstalledWorkoutOpensSaveAsAndMediaVariantsRefuseSave) {
    editedWorkout("Installed");
    ex().filename = root.file("app/exercises/Installed.pdzx");
    control<ui::Control>("btEditorSave").click();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].folder, my());
    EXPECT_EQ(panels[0].name, "Installed.pdzx");
    EXPECT_EQ(panels[0].ok, 10);
    EXPECT_FALSE(fs::exists(root.file("app/exercises/Installed.pdzx")));
    control<ui::Control>("btSaveOpenCancel").click();

    // With a file in the own folder, each suppress-flag combination below makes Save refuse with
    // its own message and write nothing.
    ex().filename = my() + "Variant.pdzx";
    struct Case {
        bool audio, video;
        const char* text;
    };
    for (const Case& c :
         {Case{true, false, "You have to store the workout with a different name to avoid to overwrite the version "
                            "with music."},
          Case{false, true, "You have to store the workout with a different name to avoid to overwrite the version "
                            "with video."},
          Case{true, true, "You have to store the workout with a different name to avoid to overwrite the version "
                           "with music+video."}}) {
        form->workoutLibrary.suppressAudio = c.audio;
        form->workoutLibrary.suppressVideo = c.video;
        control<ui::Control>("btEditorSave").click();
        auto shown = info();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->text, c.text);
        EXPECT_FALSE(fs::exists(my() + "Variant.pdzx"));
    }
    // Save As in the same state asks for a name and clears the flags.
    control<ui::Control>("btEditorSaveAs").click();
    EXPECT_FALSE(form->workoutLibrary.suppressAudio);
    EXPECT_FALSE(form->workoutLibrary.suppressVideo);
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[1].ok, 27);
    EXPECT_EQ(panels[1].name, "Variant.pdzx");
}

// Save with Ctrl held puts an entry into the clipboard and shows an info, without writing a file
// or opening a panel.
TEST_F(WorkoutSaveTest, CtrlWritesTheEntryToTheClipboardOnly) {
    FakeClipboard clipboard;
    core::setClipboardService(&clipboard);
    editedWorkout("Entry");
    ex().filename = my() + "Entry.pdzx";
    // Held until TearDown, so the bulk-download half below also runs with Ctrl pressed.
    ui::App::instance().setKeyboardModifiers(ui::CtrlKey);
    control<ui::Control>("btEditorSave").click();
    EXPECT_NE(clipboard.text.find("<entry"), std::string::npos) << clipboard.text;
    auto shown = info();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, "Get workout entry for Download-dlst-File from Clipboard");
    EXPECT_FALSE(fs::exists(my() + "Entry.pdzx"));
    EXPECT_TRUE(panels.empty());

    // During a bulk download Ctrl has no effect.
    clipboard.text.clear();
    // With the bulk flag set the same Ctrl click saves normally: no clipboard text, and the file
    // is written.
    save().inTrainingPeaksBulk = true;
    control<ui::Control>("btEditorSave").click();
    EXPECT_TRUE(clipboard.text.empty());
    EXPECT_TRUE(fs::exists(my() + "Entry.pdzx"));
}

// A workout cleared to zero duration makes Save ask whether to delete or keep it; each answer is
// sent through the form's answer handlers.
TEST_F(WorkoutSaveTest, EmptyWorkoutAsksThenDeletesOrSaves) {
    editedWorkout("Empty");
    ASSERT_TRUE(save().saveExercise("Empty.pdzx", my()));
    ed().btLegClearClick(nullptr);
    ASSERT_EQ(ex().getDuration(), 0);
    // Clearing the legs alone is not relied on to enable Save, so the change is marked explicitly.
    ed().markExerciseChanged();
    control<ui::Control>("btEditorSave").click();
    auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text, "Delete the empty workout (Yes) or save it (No)?");
    EXPECT_EQ(question->yes, 9);
    EXPECT_EQ(question->no, 9);

    // No: written empty, the library read again later.
    form->workoutLibrary.updateExerciseList = false;
    // The name is changed before answering so the file read back proves it was written by the No
    // branch.
    control<ui::Edit>("eEditorName").setText("Empty Kept");
    // The follow-up value is set to the one the question carried, as if the question had been
    // answered on screen.
    form->modalFollowUpNo = 9;
    form->processAnswerNo(nullptr);
    TExerciseList list(true);
    ASSERT_TRUE(list.read(my() + "Empty.pdzx", "EN", "", "", "", "", "All"));
    EXPECT_EQ(list[0]->name, "Empty Kept");
    EXPECT_TRUE(form->workoutLibrary.updateExerciseList);

    // Yes: the file goes.
    form->modalFollowUpYes = 9;
    form->processAnswerYes(nullptr);
    EXPECT_FALSE(fs::exists(my() + "Empty.pdzx"));
}

// The configured own folder is two levels deep and missing, so Save asks before opening any panel.
TEST_F(WorkoutSaveTest, MissingOwnFolderIsAskedAbout) {
    const std::string missing = root.file("mine/deep");
    form->configList.storeStringValue("MyExerciseDirectory", missing);
    // An empty editor name makes the later panel propose the default file name.
    editedWorkout("");
    control<ui::Control>("btEditorSave").click();
    EXPECT_TRUE(panels.empty());
    auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    // The question shows the configured path with a trailing slash added.
    EXPECT_EQ(question->text, "MyWorkouts-Directory " + missing + "/ does not exists, should I´ve create it?");
    EXPECT_EQ(question->yes, 10);
    EXPECT_EQ(question->no, 10);

    // No: the panel in the program-data folder.
    form->modalFollowUpNo = 10;
    form->processAnswerNo(nullptr);
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].folder, root.file("data"));
    EXPECT_EQ(panels[0].name, "NewExercise.pdzx");
    EXPECT_EQ(panels[0].ok, 10);
    EXPECT_EQ(panels[0].cancel, 10);

    // Yes creates the folder and opens the panel there.
    control<ui::Edit>("eEditorName").setText("Long Ride");
    // Yes must create both missing levels, then open the panel in the new folder with a name taken
    // from the renamed editor field.
    form->modalFollowUpYes = 10;
    form->processAnswerYes(nullptr);
    EXPECT_TRUE(fs::is_directory(missing));
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[1].folder, missing + "/");
    EXPECT_EQ(panels[1].name, "Long_Ride.pdzx");
}

// With playlist entries present, Save first asks for the playlist file, then for the workout file;
// later saves reuse the known playlist path.
TEST_F(WorkoutSaveTest, PlaylistsFirstThenTheWorkout) {
    FakePlaylists lists;
    // Playlist 1 holds two entries; the test expects the workout's and the fake's audio and video
    // flags all set before the panel is confirmed.
    lists.files[0] = {"/media/song.mp3", "/media/clip.mp4"};
    save().playlists = &lists;
    editedWorkout("Intervals");
    control<ui::Control>("btEditorSave").click();
    // The playlist panel first, proposing the editor's name.
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].title, "Save Playlist");
    EXPECT_EQ(panels[0].name, "Intervals.pdzp");
    EXPECT_EQ(panels[0].filter, "*.pdzp");
    EXPECT_EQ(panels[0].ok, 9);
    EXPECT_TRUE(ex().containsAudio);
    EXPECT_TRUE(ex().containsVideo);
    EXPECT_TRUE(lists.audio[0]);
    EXPECT_TRUE(lists.video[0]);

    // Confirmed without extension, the playlist is written with ".pdzp" added and becomes the
    // media player's current playlist file.
    confirmPanel("Intervals");
    ASSERT_EQ(lists.written.size(), 1u);
    EXPECT_EQ(lists.written[0], my() + "Intervals.pdzp");
    EXPECT_EQ(form->media.playListFilename, my() + "Intervals.pdzp");
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[1].name, "Intervals.pdzx");
    EXPECT_EQ(panels[1].folder, my());
    EXPECT_EQ(panels[1].ok, 10);

    confirmPanel("Intervals.pdzx");
    EXPECT_TRUE(fs::exists(my() + "Intervals.pdzx"));
    EXPECT_EQ(ex().playlist, my() + "Intervals.pdzp");
    EXPECT_NE(testsupport::readFile(my() + "Intervals.pdzx").find("Intervals.pdzp"), std::string::npos);

    // Later saves take the known playlist file without a panel; the reference gets the dot
    // prefix inside the data folder.
    form->media.playListFilename = root.file("data/lists/Intervals.pdzp");
    ed().markExerciseChanged();
    control<ui::Control>("btEditorSave").click();
    EXPECT_EQ(panels.size(), 2u);
    EXPECT_EQ(lists.written.back(), root.file("data/lists/Intervals.pdzp"));
    EXPECT_EQ(ex().playlist, "./lists/Intervals.pdzp");

    // A failing playlist write stops the save.
    lists.fail = true;
    ed().markExerciseChanged();
    control<ui::Control>("btEditorSave").click();
    auto shown = info();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, "Can´t save playlist " + my() + "Intervals.pdzx .");
}

// A name chosen in the panel replaces the editor's default name, and a cancelled playlist panel
// still leads to the workout panel.
TEST_F(WorkoutSaveTest, PanelNameFillsTheNameFieldAndCancelStillAsksForTheWorkout) {
    editedWorkout("New workout (please change this name)");
    control<ui::Control>("btEditorSave").click();
    ASSERT_EQ(panels.size(), 1u);
    confirmPanel("My_Hill_Repeats.pdzx");
    // From "My_Hill_Repeats.pdzx" the underscores and extension are dropped, giving
    // "MyHillRepeats" in both the field and the workout.
    EXPECT_EQ(control<ui::Edit>("eEditorName").text, "MyHillRepeats");
    EXPECT_EQ(ex().name, "MyHillRepeats");
    EXPECT_TRUE(fs::exists(my() + "My_Hill_Repeats.pdzx"));

    // Cancelling the playlist panel of a workout without a file opens the workout's panel.
    FakePlaylists lists;
    // Playlist 2 holds one entry, enough to make Save As ask for the playlist first.
    lists.files[1] = {"/media/road.mp4"};
    save().playlists = &lists;
    editedWorkout("Road");
    control<ui::Control>("btEditorSaveAs").click();
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[1].ok, 9);
    control<ui::Control>("btSaveOpenCancel").click();
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(panels[2].title, "Save Workout");
    EXPECT_EQ(panels[2].name, "");
    EXPECT_EQ(panels[2].ok, 10);
    EXPECT_EQ(panels[2].cancel, 10);
}

// After saving, the workout name is remembered in the configuration unless its code starts with q
// or Q.
TEST_F(WorkoutSaveTest, GroupSessionCodesAreNotRemembered) {
    for (const char* code : {"q7x", "Q7x", "pz12", ""}) {
        SCOPED_TRACE(code);
        form->configList.storeStringValue("ExerciseName", "before");
        editedWorkout("Coded");
        ex().name = "Coded";
        ex().code = code;
        ASSERT_TRUE(save().saveExercise("Coded.pdzx", my()));
        // The empty code has '\0' as its first character, so it counts as an ordinary workout and
        // its name is remembered.
        const bool group = code[0] == 'q' || code[0] == 'Q';
        EXPECT_EQ(form->configList.getStringValue("ExerciseName", ""), group ? "before" : "Coded");
    }
}

// storeExercise writes an imported workout into the own folder only when Save is enabled, turning
// its name into a file name without "..".
TEST_F(WorkoutSaveTest, StoreBeforeARideNamesTheFileInTheOwnFolder) {
    editedWorkout("../Imported: Tempo");
    ex().name = "../Imported: Tempo";
    ex().importedExercise = true;
    // A disabled Save means no unsaved edits, so the first call must leave the workout without a
    // file.
    control<ui::Control>("btEditorSave").enabled = false;
    // Without a file and not edited: not stored.
    save().storeExercise();
    EXPECT_TRUE(ex().filename.empty());
    // Edited: stored under a file-safe name inside the own folder.
    control<ui::Control>("btEditorSave").enabled = true;
    save().storeExercise();
    EXPECT_EQ(TFileUtils::getPath(ex().filename), my());
    EXPECT_EQ(ex().filename.find(".."), std::string::npos);
    EXPECT_TRUE(fs::exists(ex().filename));

    // A dot-prefixed playlist reference is written in the program-data folder.
    FakePlaylists lists;
    save().playlists = &lists;
    // A dot-prefixed reference is resolved against the program-data path, so "./lists/Tempo.pdzp"
    // is written to root/data/lists/Tempo.pdzp while the stored reference stays relative.
    ex().playlist = "./lists/Tempo.pdzp";
    ed().markExerciseChanged();
    save().storeExercise();
    ASSERT_EQ(lists.written.size(), 1u);
    EXPECT_EQ(lists.written[0], root.file("data/lists/Tempo.pdzp"));
    EXPECT_EQ(ex().playlist, "./lists/Tempo.pdzp");
    // A failing write is logged; the ride starts all the same.
    lists.fail = true;
    ed().markExerciseChanged();
    EXPECT_NO_THROW(save().storeExercise());
}

// Folder and file cases for resolveSaveDirectory: the given folder is returned when no file is
// given; once "only/my" is removed, a missing folder with a file name yields the file's folder
// with a slash.
TEST_F(WorkoutSaveTest, ResolveSaveDirectoryAndScreenshotWidth) {
    fs::create_directories(root.file("only/my"));
    struct Case {
        std::string folder, file, expected;
    };
    for (const Case& c : {Case{my(), "", my()}, Case{root.file("only"), "", root.file("only")},
                          Case{root.file("none"), "", root.file("none")}}) {
        EXPECT_EQ(save().resolveSaveDirectory(c.folder, c.file), c.expected) << c.folder;
    }
    fs::remove(root.file("only/my"));
    EXPECT_EQ(save().resolveSaveDirectory(root.file("gone"), root.file("x/a.pdzx")), root.file("x") + "/");
    TExercise plain;
    // A workout without a plan gets 170; one with a plan name gets 510.
    EXPECT_FLOAT_EQ(save().getExerciseScreenshotMaxWidth(plain), 170);
    plain.plan = "Base Week";
    EXPECT_FLOAT_EQ(save().getExerciseScreenshotMaxWidth(plain), 510);
}

}  // namespace
