// The maintainer tool on a temporary source tree: codes, the three variants, the codes that
// are never processed or get no no-media variant, existing variants only completed, the
// video-only pass and the download-list entries of unlisted files.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "mainform/settings/SupportMail.h"
#include "mainform/shell/PedalzonF.h"
#include "media/PlayList.h"
#include "model/Exercises.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The code and playlist elements are left out when empty. Video and audio are always marked, so a
// variant's flags can only come from the tool: workoutXml("A", "", "a.pdzp") has no code but does
// have a playlist.
std::string workoutXml(const std::string& name, const std::string& code, const std::string& playlist = {}) {
    return "<?xml version=\"1.0\" ?>\n<Pedalzon>\n  <PedalzonExercise>\n    <name>" + name + "</name>\n" +
           (code.empty() ? "" : "    <code>" + code + "</code>\n") + "    <sportType>Road</sportType>\n" +
           (playlist.empty() ? "" : "    <playlist>" + playlist + "</playlist>\n") +
           "    <containsVideo>true</containsVideo>\n    <containsAudio>true</containsAudio>\n"
           "  </PedalzonExercise>\n</Pedalzon>\n";
}

// The temporary tree holds the source folders under src/, with app/ and data/ set as the form's
// program and reference paths.
class MaintainerToolTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        src = tree.dir() + "src/";
        form->appPath = tree.dir() + "app/";
        form->appPathRef = tree.dir() + "data/";
        fs::create_directories(form->appPath);
        // The master has no code. Its playlist holds one music entry, with the video list passed
        // as the second list, so the variants can be checked for which half they keep.
        tree.write("src/freeMedia/bike/a.pdzx", workoutXml("A", "", "a.pdzp"));
        TPlayList music;
        music.addEntry(tree.write("src/freeMedia/bike/song.mp3", "x"), 0, 60, 60);
        TPlayList video;
        video.addEntry(tree.write("src/freeMedia/bike/ride.mp4", "x"), 0, 60, 60);
        music.saveAs(src + "freeMedia/bike/a.pdzp", form->appPath, form->appPathRef, "", "", &video);
        // The codes "music", "swim2" and "donex" each get the special handling checked in the
        // test.
        tree.write("src/freeMedia/music.pdzx", workoutXml("Music", "music"));
        tree.write("src/freeMedia/swim.pdzx", workoutXml("Swim", "swim2"));
        tree.write("src/freeMedia/done.pdzx", workoutXml("Done", "donex"));
        // All three variants of "done" already exist, named "Kept" and without a code.
        for (const char* folder : {"freeAudio", "freeVideo", "noMedia"})
            tree.write(std::string("src/") + folder + "/done.pdzx", workoutXml("Kept", ""));
        // The video-only workout exists only in freeVideo, for the second pass.
        tree.write("src/freeVideo/vonly.pdzx", workoutXml("VideoOnly", "vidxx"));
        // The download list knows the master of "done" already.
        tree.write("data/downloads/Pedalzon.dlst",
                   "<list>\n    <entry>\n      <filename>{programData}\\freeMedia\\done.pdzx</filename>\n"
                   "    </entry>\n</list>\n");
    }

    // Read owns the list, so ex stays valid for as long as the Read does. ex is nullptr when the
    // file yields no exercise.
    struct Read {
        std::unique_ptr<TExerciseList> list = std::make_unique<TExerciseList>(true);
        TExercise* ex = nullptr;
    };
    Read read(const std::string& rel) {
        Read r;
        r.list->read(src + rel, "EN", form->appPath, form->appPathRef, "", "", "All");
        if (r.list->count() > 0) r.ex = (*r.list)[0];
        return r;
    }
    bool exists(const std::string& rel) const { return fs::exists(src + rel); }
    // The files named by the collected entries, relative to the source folder.
    std::vector<std::string> entryFiles(const std::vector<std::string>& lines) const {
        std::vector<std::string> files;
        for (const std::string& line : lines) {
            const auto at = line.find("<filename>");
            if (at == std::string::npos) continue;
            // at + 10 skips the ten characters of "<filename>". Backslashes become slashes and the
            // source prefix is cut off, so the entries compare with the relative paths in the
            // expected list.
            std::string name = line.substr(at + 10, line.find("</filename>") - at - 10);
            std::replace(name.begin(), name.end(), '\\', '/');
            if (name.rfind(src, 0) == 0) name = name.substr(src.size());
            files.push_back(name);
        }
        // The result is sorted so the order in which the tool emits entries does not matter.
        std::sort(files.begin(), files.end());
        return files;
    }

    testsupport::TempDir tree;
    std::string src;
};

TEST_F(MaintainerToolTest, VariantsCodesAndEntries) {
    testsupport::LogCapture log;
    // The returned lines are the new download-list entries. The captured log is checked afterwards
    // for "Create" lines.
    const std::vector<std::string> entries = mainform::support::adjustExercises(*form, src);
    const std::string text = log.text();

    // The master got a five-character code; each new variant carries it with its media marks.
    Read master = read("freeMedia/bike/a.pdzx");
    ASSERT_TRUE(master.ex);
    const std::string code = master.ex->code;
    EXPECT_EQ(code.size(), 5u);
    struct Variant {
        const char* file;
        bool audio;
        bool video;
    };
    for (const Variant& v : {Variant{"freeAudio/bike/a.pdzx", true, false}, Variant{"freeVideo/bike/a.pdzx", false, true},
                             Variant{"noMedia/bike/a.pdzx", false, false}}) {
        SCOPED_TRACE(v.file);
        Read r = read(v.file);
        ASSERT_TRUE(r.ex);
        EXPECT_EQ(r.ex->code, code);
        EXPECT_EQ(r.ex->containsAudio, v.audio);
        EXPECT_EQ(r.ex->containsVideo, v.video);
        EXPECT_NE(text.find("Create " + src + v.file), std::string::npos);
    }
    // The audio variant's playlist keeps the music only, the video one's the video only.
    for (const auto& [folder, firstCount, secondCount] :
         {std::tuple{"freeAudio", 1, 0}, std::tuple{"freeVideo", 0, 1}}) {
        SCOPED_TRACE(folder);
        TPlayList first;
        auto second = first.open(src + folder + "/bike/a.pdzp", form->appPath, form->appPathRef, "", "", "EN");
        EXPECT_EQ(first.count(), firstCount);
        EXPECT_EQ(second ? second->count() : 0, secondCount);
    }
    EXPECT_EQ(read("noMedia/bike/a.pdzx").ex->playlist, "");
    // The new code must also appear in exerciseCodes.txt under the reference path.
    std::ifstream codes(form->appPathRef + "exerciseCodes.txt");
    const std::string codeText((std::istreambuf_iterator<char>(codes)), std::istreambuf_iterator<char>());
    EXPECT_NE(codeText.find(code), std::string::npos) << "the code list keeps the new code";

    // "music" is never processed; "swim2" gets no no-media variant.
    EXPECT_FALSE(exists("freeAudio/music.pdzx"));
    EXPECT_FALSE(exists("noMedia/music.pdzx"));
    EXPECT_TRUE(exists("freeAudio/swim.pdzx"));
    EXPECT_TRUE(exists("freeVideo/swim.pdzx"));
    EXPECT_FALSE(exists("noMedia/swim.pdzx"));

    // Existing variants are completed (code), never recreated.
    for (const char* file : {"freeAudio/done.pdzx", "freeVideo/done.pdzx", "noMedia/done.pdzx"}) {
        SCOPED_TRACE(file);
        Read r = read(file);
        ASSERT_TRUE(r.ex);
        EXPECT_EQ(r.ex->name, "Kept");
        EXPECT_EQ(r.ex->code, "donex");
        // No "Create" line means the existing file was kept, and its code was filled in from the
        // master's "donex".
        EXPECT_EQ(text.find(std::string("Create ") + src + file), std::string::npos);
    }

    // Pass B: the video-only workout gets its no-media copy; one with a master is skipped.
    Read noMedia = read("noMedia/vonly.pdzx");
    ASSERT_TRUE(noMedia.ex);
    EXPECT_EQ(noMedia.ex->code, "vidxx");
    EXPECT_FALSE(noMedia.ex->containsVideo);
    EXPECT_NE(text.find("Done B "), std::string::npos);
    // The freeVideo variant of the master is not even checked in this pass.
    EXPECT_EQ(text.find("Check for " + src + "freeVideo/bike/a.pdzx"), std::string::npos);

    // There are twelve sorted entries. freeMedia/done.pdzx is absent because the download list
    // already names it, and every music.pdzx is absent because that workout is never processed.
    const std::vector<std::string> expected = {
        "freeAudio/bike/a.pdzx", "freeAudio/done.pdzx", "freeAudio/swim.pdzx", "freeMedia/bike/a.pdzx",
        "freeMedia/swim.pdzx",   "freeVideo/bike/a.pdzx", "freeVideo/done.pdzx", "freeVideo/swim.pdzx",
        "freeVideo/vonly.pdzx",  "noMedia/bike/a.pdzx",   "noMedia/done.pdzx",   "noMedia/vonly.pdzx"};
    EXPECT_EQ(entryFiles(entries), expected) << "the listed master and the music workout have no entry";
}

// The button stays hidden until setMaintainerFolder is given a folder that exists. A missing
// folder returns false and changes nothing.
TEST_F(MaintainerToolTest, ButtonOnlyWithAnExistingFolder) {
    ui::Control& button = control<ui::Control>("btAdjustExercises");
    EXPECT_FALSE(button.visible);
    EXPECT_FALSE(mainform::support::setMaintainerFolder(*form, tree.dir() + "missing"));
    EXPECT_FALSE(button.visible);
    EXPECT_TRUE(mainform::support::setMaintainerFolder(*form, src));
    EXPECT_TRUE(button.visible);
}

}  // namespace
