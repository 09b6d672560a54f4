// The media centre in the window's start: made with the settings of the player, the
// video player choice without the OpenGL and SDL entries, the open block mode, the volume.

#include <gtest/gtest.h>

#include "media/MediaCenter.h"
#include "tests/mainform/shell/StartUpFixture.h"

namespace {

class MediaStartUpTest : public StartUpFixture {
protected:
    void SetUp() override {
        StartUpFixture::SetUp();
        prepareStart();
    }
};

TEST_F(MediaStartUpTest, TheStartMakesTheCentreWithTheSettings) {
    const struct {
        const char* player;
        const char* blockMode;  // nullptr: not set
        int item;
        bool interpolation;
        bool block;
    } cases[] = {
        {"Standard+", nullptr, 0, true, true},
        {"Standard-", "false", 1, false, false},
        {"OpenGL", "true", 0, true, true},
        {"SDL", nullptr, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player);
        std::map<std::string, std::string> settings{{"VideoPlayer", c.player}, {"FFMPEGAudioPlayer", "true"}};
        if (c.blockMode) settings["VideoOpenBlockMode"] = c.blockMode;
        writeSettings(settings);
        testsupport::LogCapture log;
        TPedalzonF& f = makeForm();
        f.FormActivate();
        ASSERT_TRUE(f.media.MyMediaCenter);
        auto* center = dynamic_cast<media::TMyMediaCenter*>(f.media.MyMediaCenter.get());
        ASSERT_NE(center, nullptr);
        EXPECT_TRUE(log.contains("MediaCenter created"));
        EXPECT_TRUE(center->useFFMPEGAudioPlayer);
        EXPECT_EQ(center->interpolation, c.interpolation);
        EXPECT_EQ(center->openMovieBlock, c.block);
        EXPECT_EQ(control<ui::CheckBox>("cbConfigVideoBlockMode").isChecked(), c.block);
        auto& players = control<ui::ComboBox>("cbConfigVideoPlayer");
        EXPECT_EQ(players.count(), 2);
        EXPECT_EQ(players.itemIndex(), c.item);
        EXPECT_DOUBLE_EQ(f.media.lastVolume, 1.0);
        EXPECT_EQ(control<ui::Image>("iPlayLMute").bitmapName, "VolumeMuteA");
        // Nothing plays and no sound device was opened by the start.
        EXPECT_EQ(center->videoPlayerInitialised(), 0);
        EXPECT_EQ(center->getVideoStateStrX(), "STOPPED");
        form.reset();
    }
}

TEST_F(MediaStartUpTest, TheShutDownFreesTheCentre) {
    TPedalzonF& f = makeForm();
    f.FormActivate();
    ASSERT_TRUE(f.media.MyMediaCenter);
    f.FormDestroy();
    EXPECT_FALSE(f.media.MyMediaCenter);
}

}  // namespace
