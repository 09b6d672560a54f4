// The debug page's layout and the players' state lines.

#include <gtest/gtest.h>

#include "core/PerformanceInfo.h"
#include "mainform/settings/SupportMail.h"
#include "media/MediaCenter.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

class DebugPageTest : public ShellFormFixture {};

TEST_F(DebugPageTest, LayoutWaitsWhileHiddenAndKeepsTheRowsApart) {
    ui::Control& page = *form->pDebug;
    ui::Control& memo = control<ui::Control>("mDebug");
    page.visible = false;
    const float memoWidth = memo.width;
    page.width = 900;
    mainform::support::myResizeDebug(*form);
    EXPECT_TRUE(form->needResizeDebug);
    EXPECT_EQ(memo.width, memoWidth);

    page.visible = true;
    page.height = 700;
    mainform::support::myResizeDebug(*form);
    EXPECT_FALSE(form->needResizeDebug);
    EXPECT_EQ(memo.x, 5);
    EXPECT_EQ(memo.y, 48);
    EXPECT_EQ(memo.width, 890);
    const ui::Control& remote = control<ui::Control>("btRemoteLogs");
    EXPECT_LE(memo.y + memo.height, remote.y) << "the memo ends above the remote-log row";
    EXPECT_LE(remote.y + remote.height, page.height);
    const ui::Control& autoScroll = control<ui::Control>("cbDebugAutoScroll");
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
    EXPECT_EQ(mainform::support::playerStateLine("Video ", "Playing", 1234567, 3600000, "ride.mp4"),
              "Video  Playing  1.234.567/3.600.000 ride.mp4");
    form->media.MyMediaCenter.reset();
    form->media.displayVideo = false;
    form->media.displayAudio = true;
    control<ui::Control>("btDebugCheck").onClick(nullptr);
    EXPECT_EQ(control<ui::TextControl>("lDebugPlayerVideo").text, "Audio ");
    EXPECT_EQ(control<ui::TextControl>("lDebugPlayerImage").text, "Nothing ");
}

TEST_F(DebugPageTest, DiagnosticLinesNeedInfoLoggingAndAPlayer) {
    form->performanceInfo = std::make_unique<TPerformanceInfo>();
    form->media.MyMediaCenter.reset();
    {
        testsupport::LogCapture log;
        mainform::support::getVideoSettingsInfo(*form);
        EXPECT_FALSE(log.contains("current Video-Settings")) << "no media centre";
    }
}

}  // namespace
