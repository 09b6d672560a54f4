// The help panel over the start page and the local help document.

#include <gtest/gtest.h>

#include "forms/EmailUtils.h"
#include "mainform/settings/SupportMail.h"
#include "mainform/shell/Resources.h"
#include "platform/Shell.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

class HelpPanelTest : public ShellFormFixture {
protected:
    void SetUp() override {
        ShellFormFixture::SetUp();
        platform::Shell::setOpener([this](const std::string& target) {
            opened.push_back(target);
            return true;
        });
        form->appPathRef = data.dir();
    }
    void TearDown() override {
        platform::Shell::setOpener({});
        ShellFormFixture::TearDown();
    }
    testsupport::TempDir data{"pedalzon-helpdata"};
    std::vector<std::string> opened;
};

TEST_F(HelpPanelTest, PanelCoversTheStartPageAndTakesTheSendLogsControls) {
    EXPECT_EQ(form->settingsHelp.pHelp, nullptr);
    form->settingsHelp.btWizardHelpClick(nullptr);
    ui::Control* help = form->settingsHelp.pHelp;
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->visible);
    const ui::Control& wizard = control<ui::Control>("pWizard");
    EXPECT_EQ(help->x, wizard.x);
    EXPECT_EQ(help->width, wizard.width);
    EXPECT_EQ(TEMailUtils::sendLogsLabel, help->findChild("lHelpSendLogs"));
    EXPECT_EQ(control<ui::TextControl>("lHelpUpdate").text, "No update available");
    // Opened again, the same panel.
    form->settingsHelp.btWizardHelpClick(nullptr);
    EXPECT_EQ(form->settingsHelp.pHelp, help);
}

TEST_F(HelpPanelTest, UpdateEntryTellsOfANewerVersion) {
    struct Case {
        std::string published;
        bool newer;
    };
    for (const Case& c : {Case{"", false}, Case{"Unknown", false}, Case{"2.3.48b", false}, Case{"2.3.49", true},
                          Case{"2.3.48c", true}}) {
        SCOPED_TRACE(c.published);
        bool newer = false;
        const std::string text = mainform::support::updateEntryText(c.published, "2.3.48b", newer);
        EXPECT_EQ(newer, c.newer);
        EXPECT_EQ(text, c.newer ? "Update available: \r\n" + c.published : "No update available");
    }
}

TEST_F(HelpPanelTest, ManualOpensTheDownloadedCopyElseOurs) {
    form->settingsHelp.btHelpLocaleClick(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], mainform::resourcesDir() + "/docs/Pedalzon.pdf");
    const std::string copy = data.write("Pedalzon.pdf", "%PDF-1.4");
    form->settingsHelp.btHelpLocaleClick(nullptr);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], copy);
}

}  // namespace
