// The media selector over the window: the free-media videos it offers, the download of a
// video not on disk, OK with a video or with the music box, Cancel, and the question that
// stands in for it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "mainform/editor/Playlists.h"
#include "mainform/media/Playlists.h"
#include "model/Exercises.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/media/MediaFiles.h"
#include "tests/support/TestSupport.h"

namespace {

// Each test starts from a 5 s workout of two legs, 3 s and 2 s, and a free-media list of three
// entries. red.mp4 is on disk and 2 s long, song.mp3 is listed too, and far.mp4 is 600 s with no
// file. Video offering is switched on, and the download and busy hooks are replaced: a download
// only records the names asked for, and busy returns downloadRunning.
class MediaSelectorTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        form->appPathRef = data.dir();
        form->sportType = "Bike";
        form->workoutEditor.newExercise(true);
        form->workoutEditor.insertEditorLeg(nullptr, 3, 85);
        form->workoutEditor.insertEditorLeg(nullptr, 2, 85);
        data.copy(mediatest::mediaFile("redblue.mp4"), "downloads/media/freeMedia/videos/red.mp4");
        data.write("downloads/media/freeMedia/freeMedia.pdzf",
                   "{programData}\\downloads\\media\\freeMedia\\videos\\red.mp4|2|0|Red and blue\r\n"
                   "{programData}\\downloads\\media\\freeMedia\\song.mp3|200|85|Song\r\n"
                   "{programData}\\downloads\\media\\freeMedia\\videos\\far.mp4|600\r\n");
        control<ui::CheckBox>("cbConfigShowVideos").setChecked(true);
        // mediaPlaylists is held through a weak pointer; lock() must yield an object before the
        // hooks can be set.
        auto media = form->workoutEditor.playlistGrids->mediaPlaylists.lock();
        ASSERT_TRUE(media);
        media->downloadMediaFiles = [this](const std::vector<std::string>& names) { downloads.push_back(names); };
        media->contentDownloadRunning = [this] { return downloadRunning; };
    }
    TPlayList& list1() { return form->workoutEditor.playlistGrids->playList1; }
    std::vector<std::string> entries() {
        std::vector<std::string> out;
        for (const TPlayEntry* e : list1())
            out.push_back(TFileUtils::removePath(e->filename) + " " + std::to_string(static_cast<int>(e->duration)));
        return out;
    }
    // Opening must show the selector and the background and must not ask a question instead.
    void open() {
        ASSERT_TRUE(form->workoutImport.showMediaSelector());
        EXPECT_FALSE(form->questions.takeQuestion());
        ASSERT_NE(form->media.pMediaSelector, nullptr);
        EXPECT_TRUE(form->media.pMediaSelector->visible);
        EXPECT_TRUE(form->rBackground->visible);
    }
    ui::Grid& videos() { return control<ui::Grid>("sgMediaSelectorVideos"); }
    ui::Control& ok() { return control<ui::Control>("btMediaSelectorOK"); }
    void click(const char* name) {
        auto& c = control<ui::Control>(name);
        ASSERT_TRUE(c.onClick) << name;
        c.onClick(&c);
    }
    // Selects the row, then fires the cell click for column 0 of it, as a click on the row would.
    void clickRow(int row) {
        videos().selectRow(row);
        ASSERT_TRUE(videos().onCellClick);
        videos().onCellClick(&videos(), 0, row);
    }
    // Closed means both the selector and the background behind it are hidden.
    bool closed() { return !form->media.pMediaSelector->visible && !form->rBackground->visible; }
    testsupport::TempDir data{"pdz-selector-data"};
    std::vector<std::vector<std::string>> downloads;
    bool downloadRunning = false;
};

// Row 0 is the header. red.mp4 shows its title and that it is on disk; far.mp4 has no title, so
// its file name shows, marked for download. song.mp3 gets no row. The music box starts checked and
// OK is enabled.
TEST_F(MediaSelectorTest, OffersTheVideosOfTheFreeMediaList) {
    open();
    ASSERT_EQ(videos().rowCount(), 3);
    const std::vector<std::vector<std::string>> rows = {
        {"Video", "Duration", "On disk"}, {"Red and blue", "0:02", "yes"}, {"far.mp4", "10:00", "download"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(videos().cellText(c, r), rows[r][c]) << r << "," << c;
    EXPECT_TRUE(control<ui::CheckBox>("cbMediaSelectorAutoMusic").isChecked());
    EXPECT_TRUE(ok().enabled);
    EXPECT_EQ(form->media.pMediaSelector->parent(), form->rBackground);
}

// The old entry is replaced. The 5 s workout is filled from the 2 s video as 2, 2 and 1 s, the
// last cut to what is left. Choosing a video clears the music box, and a file already on disk asks
// for no download.
TEST_F(MediaSelectorTest, AVideoOnDiskFillsPlaylistOneToTheWorkoutsLength) {
    list1().add(new TPlayEntry{"/old/song.mp3", 100, 0, 100, 0});
    open();
    clickRow(1);
    EXPECT_FALSE(control<ui::CheckBox>("cbMediaSelectorAutoMusic").isChecked());
    EXPECT_TRUE(downloads.empty());
    ASSERT_TRUE(ok().enabled);
    click("btMediaSelectorOK");
    EXPECT_TRUE(closed());
    EXPECT_EQ(entries(), (std::vector<std::string>{"red.mp4 2", "red.mp4 2", "red.mp4 1"}));
    EXPECT_TRUE(list1().containsVideo);
    EXPECT_TRUE(form->workoutLibrary.exercise->containsVideo);
    EXPECT_EQ(control<ui::Grid>("sgPlayList").rowCount(), 4);
}

// A video not on disk asks for the list file and then the video, but only when no download is
// running. Either way nothing can be played yet: OK stays disabled and its click leaves the
// selector open, while Cancel closes it with playlist 1 still empty.
TEST_F(MediaSelectorTest, AVideoNotOnDiskIsDownloadedUnlessADownloadRuns) {
    struct Case {
        bool running;
        std::size_t downloads;
    };
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(c.running);
        downloads.clear();
        downloadRunning = c.running;
        open();
        clickRow(2);
        ASSERT_EQ(downloads.size(), c.downloads);
        if (c.downloads)
            EXPECT_EQ(downloads[0], (std::vector<std::string>{"{programData}\\downloads\\media\\freeMedia\\freeMedia.pdzf",
                                                              "{programData}\\downloads\\media\\freeMedia\\videos\\far.mp4"}));
        // Nothing to play yet: OK stays off and does nothing.
        EXPECT_FALSE(ok().enabled);
        click("btMediaSelectorOK");
        EXPECT_FALSE(closed());
        EXPECT_TRUE(list1().empty());
        click("btMediaSelectorCancel");
        EXPECT_TRUE(closed());
        EXPECT_TRUE(list1().empty());
    }
}

// After a video row is picked, re-checking the music box clears the selection, so OK goes the
// automatic-music way, as the log line shows.
TEST_F(MediaSelectorTest, TheMusicBoxRunsTheAutomaticMusic) {
    open();
    clickRow(1);
    // Checking the box again drops the video.
    control<ui::CheckBox>("cbMediaSelectorAutoMusic").setChecked(true);
    EXPECT_EQ(videos().selectedRow(), -1);
    testsupport::LogCapture log;
    click("btMediaSelectorOK");
    EXPECT_TRUE(closed());
    EXPECT_TRUE(log.contains("Finished: btEditorAutoMusicClick"));
    // No songs known: the fill fails with its message and no video went in.
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info);
    EXPECT_NE(info->text.find("There aren´t enough songs"), std::string::npos);
    EXPECT_TRUE(list1().empty());
}

// Question 44 replaces the selector both with video offering off and, in the second case, with
// offering back on but the free-media list file removed.
TEST_F(MediaSelectorTest, TheQuestionStandsInWhenNoVideoIsOffered) {
    struct Case {
        bool showVideos;
        bool list;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(std::to_string(c.showVideos) + std::to_string(c.list));
        control<ui::CheckBox>("cbConfigShowVideos").setChecked(c.showVideos);
        if (!c.list) std::filesystem::remove(data.file("downloads/media/freeMedia/freeMedia.pdzf"));
        ASSERT_TRUE(form->workoutImport.showMediaSelector());
        const auto question = form->questions.takeQuestion();
        ASSERT_TRUE(question);
        EXPECT_EQ(question->yes, 44);
        EXPECT_NE(question->text.find("auto-fill the Music-Playlist"), std::string::npos);
        EXPECT_TRUE(form->media.pMediaSelector == nullptr || !form->media.pMediaSelector->visible);
    }
}

}  // namespace
