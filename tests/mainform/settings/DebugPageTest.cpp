// The debug page's layout and the players' state lines.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/PerformanceInfo.h"
#include "mainform/editor/Playlists.h"
#include "mainform/settings/SupportMail.h"
#include "media/MediaCenter.h"
#include "media/MediaTime.h"
#include "media/PlayList.h"
#include "tests/mainform/media/FakeMediaCenter.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

// Uses the shell fixture as it is; each test reaches the debug page's controls by name.
class DebugPageTest : public ShellFormFixture {};

TEST_F(DebugPageTest, LayoutWaitsWhileHiddenAndKeepsTheRowsApart) {
    ui::Control& page = *form->pDebug;
    ui::Control& memo = control<ui::Control>("mDebug");
    // While the page is hidden, resizing only sets needResizeDebug and leaves the memo's width as
    // it was.
    page.visible = false;
    const float memoWidth = memo.width;
    page.width = 900;
    mainform::support::myResizeDebug(*form);
    EXPECT_TRUE(form->needResizeDebug);
    EXPECT_EQ(memo.width, memoWidth);

    page.visible = true;
    page.height = 700;
    // Once visible, the layout runs and clears the flag: 900 wide with a margin of 5 on each side
    // gives the memo 890.
    mainform::support::myResizeDebug(*form);
    EXPECT_FALSE(form->needResizeDebug);
    EXPECT_EQ(memo.x, 5);
    EXPECT_EQ(memo.y, 48);
    EXPECT_EQ(memo.width, 890);
    const ui::Control& remote = control<ui::Control>("btRemoteLogs");
    EXPECT_LE(memo.y + memo.height, remote.y) << "the memo ends above the remote-log row";
    EXPECT_LE(remote.y + remote.height, page.height);
    const ui::Control& autoScroll = control<ui::Control>("cbDebugAutoScroll");
    // Auto-scroll ends at the memo's right edge, and the check button ends 10 to its left; the
    // play buttons stay left of the check button.
    EXPECT_FLOAT_EQ(autoScroll.x + autoScroll.width, memo.x + memo.width);
    const ui::Control& check = control<ui::Control>("btDebugCheck");
    EXPECT_FLOAT_EQ(check.x + check.width + 10, autoScroll.x);
    for (const char* name : {"btDebugPlayVideo", "btDebugPlayImage"}) {
        const ui::Control& button = control<ui::Control>(name);
        EXPECT_LE(button.x + button.width, check.x) << name;
    }
    const ui::Control& label = control<ui::Control>("lDebugPlayerVideo");
    EXPECT_FLOAT_EQ(label.x + label.width + 10, control<ui::Control>("btDebugPlayVideo").x);
}

TEST_F(DebugPageTest, CheckWritesOneLinePerPlayer) {
    // The label's trailing space plus the separator gives two spaces. Position and length are
    // grouped by dots, so 1234567 shows as 1.234.567.
    EXPECT_EQ(mainform::support::playerStateLine("Video ", "Playing", 1234567, 3600000, "ride.mp4"),
              "Video  Playing  1.234.567/3.600.000 ride.mp4");
    // With no media centre, video display off and audio on, the check names the video player
    // "Audio " and the image player "Nothing ".
    form->media.MyMediaCenter.reset();
    form->media.displayVideo = false;
    form->media.displayAudio = true;
    control<ui::Control>("btDebugCheck").onClick(nullptr);
    EXPECT_EQ(control<ui::TextControl>("lDebugPlayerVideo").text, "Audio ");
    EXPECT_EQ(control<ui::TextControl>("lDebugPlayerImage").text, "Nothing ");
}

TEST_F(DebugPageTest, DiagnosticLinesNeedInfoLoggingAndAPlayer) {
    // Performance info is present but no media centre is set, so no video-settings line is logged.
    form->performanceInfo = std::make_unique<TPerformanceInfo>();
    form->media.MyMediaCenter.reset();
    {
        testsupport::LogCapture log;
        mainform::support::getVideoSettingsInfo(*form);
        EXPECT_FALSE(log.contains("current Video-Settings")) << "no media centre";
    }
}

// A centre that remembers the training video's file.
class FileCenter : public FakeMediaCenter {
public:
    // Keeps the last file set for the training video, so getVideoFile can report it back to a
    // replay.
    std::string file;
    bool setVideoFileWithStart(const std::string& f, double s) override {
        file = f;
        return FakeMediaCenter::setVideoFileWithStart(f, s);
    }
    void clearVideoFile() override {
        file.clear();
        FakeMediaCenter::clearVideoFile();
    }
    std::string getVideoFile() const override { return file; }
};

TEST_F(DebugPageTest, ReplayVideoRestartsOnlyAPlayingPlayerAtItsPosition) {
    auto fake = std::make_unique<FileCenter>();
    FileCenter* center = fake.get();
    // The form takes ownership of the centre; the raw pointer stays usable for reading its
    // recorded calls.
    form->media.setMediaCenter(std::move(fake));
    ui::Control& button = control<ui::Control>("btDebugPlayVideo");
    center->calls.clear();
    {
        testsupport::LogCapture log;
        // A player that is not playing gets no calls and no "Replay Video" line.
        button.onClick(&button);
        EXPECT_TRUE(center->calls.empty()) << "a stopped player stays as it is";
        EXPECT_FALSE(log.contains("Replay Video"));
    }
    // Sync on, one playlist entry and an enabled pause button let syncExercise start a.mp3 on the
    // centre.
    control<ui::CheckBox>("cbSync").setChecked(true);
    form->workoutEditor.playlistGrids->playList1.addEntry("a.mp3", 0, 300, 300);
    control<ui::Control>("btPause").enabled = true;
    form->media.syncExercise(true, false);
    ASSERT_EQ(center->file, "a.mp3");
    // Forty-two seconds in media time units; the replay below restarts the file at 42.
    center->videoTime = 42 * media::kMediaTimePerSecond;
    center->calls.clear();
    testsupport::LogCapture log;
    button.onClick(&button);
    const std::vector<std::string> expected = {"clearVideoFile", "setVideoFileWithStart a.mp3 42", "playVideo"};
    // Each expected call is searched anywhere in the record, so their order is not checked.
    for (const std::string& call : expected)
        EXPECT_NE(std::find(center->calls.begin(), center->calls.end(), call), center->calls.end()) << call;
    const std::string text = log.text();
    // Without counting, the log line has no "(n)", the replay count stays 0 and the button keeps
    // its plain text.
    EXPECT_NE(text.find("Replay Video a.mp3\n"), std::string::npos) << "no count without countIt: " << text;
    EXPECT_EQ(form->workoutRun.replayCountVideo, 0);
    EXPECT_EQ(static_cast<ui::TextControl&>(button).text, "PL Video");

    form->workoutRun.restartCountVideo = 3;
    // With counting, the count rises to 1 and the button shows the restart count 3 next to it.
    form->media.replayVideo(true);
    EXPECT_TRUE(log.contains("Replay Video a.mp3 (1)"));
    EXPECT_EQ(static_cast<ui::TextControl&>(button).text, "PL Video (3/1)");
}

}  // namespace
