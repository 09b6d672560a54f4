// Deleting a workout from the library's information panel: the question names one file and
// its Yes deletes exactly that file, whatever the media choice is by then.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "mainform/library/Delete.h"
#include "model/DisplayExercises.h"
#include "model/Exercises.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Fixture with one workout code, "dx1", shown as a single library entry backed by two files on
// disk: one flagged with audio, one without.
class WorkoutDelete : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        // The library reload is replaced by a counter, so each test can tell whether a delete
        // re-read the library or never got that far.
        lib().readAllExercises = [this](TStatusF*) { ++reads; };
        // One workout code with a music variant and a plain one, each in its own file.
        addVariant(music, true);
        addVariant(plain, false);
    }

    void addVariant(const std::string& file, bool audio) {
        // A real file is written so the delete acts on disk and fs::exists can tell which variant
        // went.
        std::ofstream(file) << "<Pedalzon/>";
        auto exercise = std::make_shared<TExercise>();
        exercise->code = "dx1";
        exercise->name = "Delete Me";
        exercise->filename = file;
        exercise->containsAudio = audio;
        lib().displayExerciseList.addEntry(exercise);
    }

    WorkoutLibrary& lib() { return form->workoutLibrary; }
    ui::Control& deleteButton() { return control<ui::Control>("sgExercisesDelete"); }

    // The question the display step shows next; empty when none is pending.
    std::string pendingQuestion() {
        // Returns the text of the question the form holds, or an empty string when it holds none.
        const auto q = form->questions.takeQuestion();
        return q ? q->text : std::string();
    }

    // Members initialise in declaration order, so dir exists before music and plain build their
    // paths inside it.
    testsupport::TempDir dir{"pedalzon-delete"};
    const std::string music = dir.file("Delete Me music.pdzx");
    const std::string plain = dir.file("Delete Me.pdzx");
    int reads = 0;
};

}  // namespace

// With the default content type the question names the music file; switching to exercise-only
// afterwards would name the plain file, yet Yes must still delete the music one.
TEST_F(WorkoutDelete, YesDeletesTheFileTheQuestionNamedAfterTheMediaChoiceChanged) {
    ASSERT_EQ(lib().displayExerciseList.count(), 1);
    // The tag "0" selects the first display entry, the only one here.
    deleteButton().tagString = "0";
    deleteButton().click();
    // This step puts the pending question on screen, which is what lets btQuestionYes answer it.
    form->rideDisplay.riderDisplayStep32();
    ASSERT_TRUE(form->pQuestion->visible);
    // The media choice changes while the question waits.
    lib().currContentType = static_cast<int>(TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_EXERCISE_ONLY);
    testsupport::LogCapture log;
    form->btQuestionYes->click();
    EXPECT_FALSE(fs::exists(music));
    EXPECT_TRUE(fs::exists(plain));
    EXPECT_EQ(reads, 1);
    const std::string lines = log.text();
    for (const std::string& line : {"Delete File: " + music, "Deleted File: " + music, std::string("Check for removable files")})
        EXPECT_NE(lines.find(line), std::string::npos) << line;
}

// The file named follows currContentType at the moment of the click: the default picks the audio
// variant, exercise-only the plain one.
TEST_F(WorkoutDelete, QuestionNamesTheVariantToPlay) {
    deleteButton().tagString = "0";
    deleteButton().click();
    EXPECT_EQ(pendingQuestion(), "Should I delete exercise " + music + " ?");
    lib().currContentType = static_cast<int>(TDisplayExerciseType::DISPLAY_EXERCISE_TYPE_EXERCISE_ONLY);
    deleteButton().click();
    EXPECT_EQ(pendingQuestion(), "Should I delete exercise " + plain + " ?");
}

TEST_F(WorkoutDelete, TagNamingNothingAsksNothing) {
    // An empty tag, an index past the single entry and a non-number all select nothing; only the
    // two non-empty tags are expected to log.
    for (const char* tag : {"", "7", "x"}) {
        testsupport::LogCapture log;
        deleteButton().tagString = tag;
        deleteButton().click();
        EXPECT_EQ(pendingQuestion(), "") << tag;
        if (*tag) {
            EXPECT_TRUE(log.contains("Delete workout: no local workout for " + std::string(tag))) << tag;
        }
    }
    EXPECT_TRUE(fs::exists(music));
    EXPECT_TRUE(fs::exists(plain));
    EXPECT_EQ(reads, 0);
}

// The music file goes between question and answer, so the delete is logged as failed with no
// success line, the plain file stays and the library is still re-read once.
TEST_F(WorkoutDelete, AFileGoneMeanwhileIsReportedAndTheLibraryReadAgain) {
    deleteButton().tagString = "0";
    deleteButton().click();
    form->rideDisplay.riderDisplayStep32();
    fs::remove(music);
    testsupport::LogCapture log;
    form->btQuestionYes->click();
    const std::string lines = log.text();
    EXPECT_EQ(lines.find("Deleted File: "), std::string::npos);
    EXPECT_NE(lines.find("Delete File failed: " + music), std::string::npos);
    EXPECT_TRUE(fs::exists(plain));
    EXPECT_EQ(reads, 1);
}
