// The help form's layout, texts and version label.

#include "forms/HelpForm.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "ui/App.h"
#include "BuildPaths.h"

namespace {

// The form description is found relative to the test data directory set at build time.
const std::string kForm = std::string(PEDALZON_TEST_DATA) + "/../../resources/forms/FHelp.json";

class HelpFormTest : public ::testing::Test {
protected:
    // The UI thread is attached so that the clicks and resizes below run on it.
    void SetUp() override { ui::App::instance().attachUiThread(); }
    TFHelp help{kForm};
};

TEST_F(HelpFormTest, EveryEntryIsBoundAndClicksReachTheWindow) {
    std::vector<std::pair<TFHelp::Entry, std::string>> clicks;
    // Records both the entry value and the name of the control that fired, so the test sees that a
    // button and a label each map to their own entry.
    help.onEntryClick = [&](TFHelp::Entry e, ui::Control* sender) { clicks.push_back({e, sender->name}); };
    for (int i = 0; i < TFHelp::EntryCount; ++i) {
        ASSERT_NE(help.buttons[i], nullptr) << i;
        ASSERT_NE(help.labels[i], nullptr) << i;
    }
    // One button and one label are clicked; both must arrive through the same onEntryClick
    // callback.
    help.buttons[TFHelp::SendLogs]->onClick(help.buttons[TFHelp::SendLogs]);
    help.labels[TFHelp::Manual]->onClick(help.labels[TFHelp::Manual]);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0], std::make_pair(TFHelp::SendLogs, std::string("btHelpSendLogs")));
    EXPECT_EQ(clicks[1], std::make_pair(TFHelp::Manual, std::string("lHelpManual")));
}

TEST_F(HelpFormTest, RowsStayWhenTheyFitAndAreCompressedWhenLow) {
    struct Case {
        float height;
        bool compressed;
    };
    // At a height of 800 the designed rows fit and stay put; at 400 they do not, so the rows are
    // compressed.
    for (const Case c : {Case{800, false}, Case{400, true}}) {
        SCOPED_TRACE(c.height);
        TFHelp f{kForm};
        const float designedY = f.buttons[TFHelp::Tutorial]->y;
        // As the checks below show, the third argument becomes the panel's x and the fifth the
        // label font size.
        f.myResizeTab(1120, c.height, 160, 0, 16, 0xFFFFFFFF);
        EXPECT_EQ(f.pHelp->x, 160);
        EXPECT_EQ(f.pHelp->height, c.height);
        const ui::Control* last = f.buttons[TFHelp::Update];
        EXPECT_LE(last->y + last->height, c.height);
        if (c.compressed) {
            // Compressed row height: at a height of 400, h = (400 - 60) / 5 = 68, so Manual sits
            // at 35, Tutorial at 35 + 68 + 5 = 108, and each later row is h + 5 further down.
            const float h = (c.height - 60) / 5;
            EXPECT_FLOAT_EQ(f.buttons[TFHelp::Manual]->y, 35);
            EXPECT_FLOAT_EQ(f.buttons[TFHelp::Tutorial]->y, 35 + h + 5);
            EXPECT_FLOAT_EQ(f.labels[TFHelp::Update]->height, h);
            EXPECT_FLOAT_EQ(f.buttons[TFHelp::Update]->y, f.buttons[TFHelp::FAQs]->y + h + 5);
        } else {
            EXPECT_EQ(f.buttons[TFHelp::Tutorial]->y, designedY);
        }
        // Right column: 10 to the right of the FAQ label; labels 10 right of their buttons.
        const float w = f.labels[TFHelp::FAQs]->width;
        // The right column starts 10 to the right of the FAQ label, and the widest right-hand
        // label must still end inside the 1120 panel width.
        EXPECT_FLOAT_EQ(f.buttons[TFHelp::SendLogs]->x, f.labels[TFHelp::FAQs]->x + w + 10);
        for (int i = 0; i < TFHelp::EntryCount; ++i)
            EXPECT_FLOAT_EQ(f.labels[i]->x, f.buttons[i]->x + f.buttons[i]->width + 10) << i;
        EXPECT_LE(f.labels[TFHelp::SendLogs]->x + w, 1120) << "the right column fits the panel";
        EXPECT_EQ(f.labels[TFHelp::Manual]->textSettings.font.size, 16);
    }
}

// translate looks in the given directory for the tutorial file. With an empty directory the
// tutorial entry is disabled; once the file exists, both its button and its label are enabled.
TEST_F(HelpFormTest, TutorialEntryNeedsTheTutorialFile) {
    testsupport::TempDir dir{"pedalzon-help"};
    help.translate(dir.dir());
    EXPECT_FALSE(help.buttons[TFHelp::Tutorial]->enabled);
    EXPECT_NE(help.labels[TFHelp::SendLogs]->text.find("Send us your logfile"), std::string::npos);
    dir.write("Pedalzon_Tutorial_EN.pdzx", "<workout/>\n");
    help.translate(dir.dir());
    EXPECT_TRUE(help.buttons[TFHelp::Tutorial]->enabled);
    EXPECT_TRUE(help.labels[TFHelp::Tutorial]->enabled);
}

TEST(HelpFormText, DownloadVersionShowsThePublishedNumberWhenItDiffers) {
    // With equal numbers only the installed version is shown; when the published one differs, both
    // are shown separated by "/". intToStrFormated groups thousands with dots: 1234567 gives
    // "1.234.567", and 999 stays unchanged.
    EXPECT_EQ(TFHelp::downloadVersionText("Workout-Listen-Version", 1234, 1234), "Workout-Listen-Version: 1.234");
    EXPECT_EQ(TFHelp::downloadVersionText("Workout-Listen-Version", 1234, 1235),
              "Workout-Listen-Version: 1.234/1.235");
    EXPECT_EQ(TFHelp::intToStrFormated(1234567), "1.234.567");
    EXPECT_EQ(TFHelp::intToStrFormated(999), "999");
}

}  // namespace
