// The start-up dialogue on the model: the program-data folder (15) with its fall-back, the
// smartphone mode (99) and the first rider (16), as a new user meets them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "tests/mainform/questions/QuestionPanelFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using Answer = TPedalzonF::Answer;
using testsupport::EnvVar;
using testsupport::TempDir;

class StartUpDialogueTest : public QuestionPanelFixture {
protected:
    void SetUp() override {
        // The environment is changed before the fixture builds the form, so the form sees these
        // folders from the start.
        home_ = std::make_unique<EnvVar>("HOME", dir_.dir() + "home");
        // The config variable is removed, so the configuration is taken from HOME/.config, the
        // folder created just below.
        config_ = std::make_unique<EnvVar>("XDG_CONFIG_HOME", std::nullopt);
        data_ = std::make_unique<EnvVar>("XDG_DATA_HOME", dir_.dir() + "data");
        std::filesystem::create_directories(dir_.dir() + "home/.config/Pedalzon");
        QuestionPanelFixture::SetUp();
        useForm(*form);
    }
    void TearDown() override {
        // The form goes first, and the environment variables are restored in reverse order of
        // setting.
        QuestionPanelFixture::TearDown();
        data_.reset();
        config_.reset();
        home_.reset();
    }

    // A first start: no settings, the proposed folder in the documents folder, no rider.
    void useForm(TPedalzonF& f) {
        // The version the activation shows in the caption.
        f.currentVersion = f.versionStr + f.versionBuild;
        // The empty settings list at start is what makes this a first start.
        f.emptyCfgListAtStart = true;
        f.appPathRefInit = dir_.dir() + "home/.config/Pedalzon/";
        f.appPathRef = documentsData();
        f.programDataDirectory = f.appPathRef;
        // Save Config writes both files into the program-data folder, failing like a real write.
        f.settingsHelp.btConfigSaveClick = [this, &f](ui::Control* s) {
            record("btConfigSaveClick(" + nameOf(s) + ")");
            try {
                TFileUtils::writeFile(f.appPathRef + "Pedalzon.pdzc", "<Pedalzon></Pedalzon>");
                TFileUtils::writeFile(f.appPathRef + "Pedalzon.cfg", "<Pedalzon></Pedalzon>");
            } catch (const std::exception&) {
                return false;
            }
            return true;
        };
        f.contentCloud.btDownloadCheckForUpdatesClick = [this](ui::Control*) { record("checkForUpdates"); };
        f.settingsHelp.changeProgramDataDirectory = [this](const std::string& folder) {
            record("changeProgramDataDirectory(" + folder + ")");
        };
        f.settingsHelp.btConfigProgramDataDirectoryClick = [this](ui::Control*) { record("chooseProgramData"); };
    }
    // The proposed default folder under the documents folder.
    std::string documentsData() const { return dir_.dir() + "home/Documents/Pedalzon/"; }
    // The fallback folder under the user's data folder, from XDG_DATA_HOME.
    std::string ownData() const { return dir_.dir() + "data/Pedalzon/"; }
    // Gives the Yes number of the question now pending, or 0 when none is pending.
    int pendingYes() const { return form->questions.processShowQuestion() ? form->questions.lastRecordedQuestion().yes : 0; }

    TempDir dir_;
    std::unique_ptr<EnvVar> home_, config_, data_;
};

TEST_F(StartUpDialogueTest, NewUserAnswersProceedThenLaterAndTheNextStartAsksOnly16) {
    std::filesystem::create_directories(documentsData());
    testsupport::LogCapture log(1);
    // The first start begins the dialogue, and the log reports 0 for it; a start with settings
    // reports 1 below.
    ASSERT_TRUE(form->checkFirstStartDialogue());
    EXPECT_TRUE(log.contains("Finished FormActivate (0)"));
    EXPECT_EQ(form->getFormCaption(), " Pedalzon v2.3.48b: Choose program-directory");
    form->rideDisplay.riderDisplayTimer(nullptr);
    EXPECT_EQ(form->modalFollowUpYes, 15);
    EXPECT_TRUE(form->rBackground->visible);
    // The proposed folder is shown on its own line, between CR LF pairs.
    EXPECT_NE(form->lQuestion->text().find("\r\n" + documentsData() + "\r\n(Windows-Profile-Path)?"), std::string::npos);
    EXPECT_EQ(yesButton().text, "Proceed");
    EXPECT_EQ(noButton().text, "individual path");

    calls.clear();
    yesButton().click();
    // Proceed enables saving with 2, saves through the save button and only then checks for
    // updates.
    EXPECT_EQ(calls, (std::vector<std::string>{"configSaveEnabled(2)",
                                               "btConfigSaveClick(btConfigSave)", "checkForUpdates"}));
    EXPECT_TRUE(panelsEnabled());
    expectStartPageShown();
    // The settings files land in the proposed documents folder.
    EXPECT_TRUE(std::filesystem::exists(documentsData() + "Pedalzon.pdzc"));
    EXPECT_TRUE(std::filesystem::exists(documentsData() + "Pedalzon.cfg"));
    EXPECT_EQ(form->getFormCaption(), " Pedalzon v2.3.48b: Check first user profile");

    form->rideDisplay.riderDisplayTimer(nullptr);
    EXPECT_EQ(form->modalFollowUpYes, 16);
    EXPECT_TRUE(form->rBackground->visible);
    EXPECT_EQ(noButton().text, "Later");
    calls.clear();
    // Later still saves, now with 1, opens the wizard page, counts one skip, hides the background
    // and clears the caption suffix. The next tick asks nothing more.
    noButton().click();
    EXPECT_EQ(calls, (std::vector<std::string>{"configSaveEnabled(1)",
                                               "btConfigSaveClick(btConfigSave)", "tiWizardClick"}));
    EXPECT_TRUE(panelsEnabled());
    expectStartPageShown();
    EXPECT_FALSE(form->rBackground->visible);
    EXPECT_FALSE(form->pQuestion->visible);
    EXPECT_EQ(form->skipConfigureRiderQuestion, 1);
    EXPECT_EQ(form->getFormCaption(), " Pedalzon v2.3.48b");
    form->rideDisplay.riderDisplayTimer(nullptr);
    EXPECT_FALSE(form->pQuestion->visible);

    // The next start finds the settings: only the first rider is asked, until skipped three times.
    form = std::make_unique<TPedalzonF>();
    form->setClientSize(1280, 800);
    useForm(*form);
    form->emptyCfgListAtStart = false;
    // With 1 or 2 skips only the first-rider question (16) comes back; from 3 skips nothing is
    // asked.
    for (int skipped : {1, 2}) {
        form->skipConfigureRiderQuestion = skipped;
        ASSERT_TRUE(form->checkFirstStartDialogue());
        EXPECT_TRUE(log.contains("Finished FormActivate (1)"));
        EXPECT_EQ(pendingYes(), 16);
        form->rideDisplay.riderDisplayStep32();
        EXPECT_EQ(form->modalFollowUpYes, 16);
    }
    form->skipConfigureRiderQuestion = 3;
    EXPECT_FALSE(form->checkFirstStartDialogue());
    EXPECT_EQ(pendingYes(), 0);
    // With a rider nothing is asked either.
    form->skipConfigureRiderQuestion = 0;
    // A rider in the list also ends the dialogue.
    form->riderList = std::make_unique<TRiderList>();
    form->riderList->add(new TRider());
    EXPECT_FALSE(form->checkFirstStartDialogue());
}

TEST_F(StartUpDialogueTest, WithoutConfigurationFolderTheFolderChooserOpens) {
    // Without the configuration folder the dialogue opens the folder chooser at once and leaves no
    // question pending.
    form->appPathRefInit = dir_.dir() + "missing/";
    ASSERT_TRUE(form->checkFirstStartDialogue());
    EXPECT_EQ(calls, (std::vector<std::string>{"chooseProgramData"}));
    EXPECT_EQ(pendingYes(), 0);
}

TEST_F(StartUpDialogueTest, UnwritableDocumentsFolderFallsBackToTheUsersDataFolder) {
    // "Pedalzon" in the documents folder is a file: nothing can be written below it.
    testsupport::writeFileMakingFolders(dir_.dir() + "home/Documents/Pedalzon", "not a folder");
    ask("Should I store all program-data", 15, 15);
    calls.clear();
    form->processAnswerYes(nullptr);
    EXPECT_EQ(form->appPathRef, ownData());
    EXPECT_EQ(form->programDataDirectory, ownData());
    // The fallback folder is created. The order of calls shows the failed save first and then the
    // folder change to the fallback.
    EXPECT_TRUE(std::filesystem::is_directory(ownData()));
    EXPECT_EQ(calls, (std::vector<std::string>{"configSaveEnabled(2)",
                                               "btConfigSaveClick(btConfigSave)",
                                               "changeProgramDataDirectory(" + ownData() + ")"}));
    EXPECT_TRUE(panelsEnabled());
    expectStartPageShown();
    EXPECT_EQ(pendingYes(), 16);
}

TEST_F(StartUpDialogueTest, AnotherFailingFolderKeepsItsFolder) {
    // The same failure in a folder other than the proposed documents one gets no fallback.
    testsupport::writeFileMakingFolders(dir_.dir() + "chosen/Pedalzon", "not a folder");
    form->appPathRef = dir_.dir() + "chosen/Pedalzon/";
    ask("Should I store all program-data", 15, 15);
    calls.clear();
    // The failed save reported itself; the answer goes on without a fallback.
    EXPECT_NO_THROW(form->processAnswerYes(nullptr));
    EXPECT_EQ(form->appPathRef, dir_.dir() + "chosen/Pedalzon/");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "changeProgramDataDirectory(" + ownData() + ")"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "checkForUpdates"), 0);
    EXPECT_FALSE(std::filesystem::exists(ownData()));
}

TEST_F(StartUpDialogueTest, IndividualPathOpensTheChooserThenGoesOnUnlessARestartWasAsked) {
    std::filesystem::create_directories(documentsData());
    struct Case {
        bool chooserAsksRestart;
        int next;
    };
    for (const Case c : {Case{false, 16}, Case{true, 0}}) {
        // The chooser hook may itself post the restart notice 118. The lambda captures the case by
        // value, so each round sees its own setting.
        form->settingsHelp.btConfigProgramDataDirectoryClick = [this, c](ui::Control*) {
            record("chooseProgramData");
            if (c.chooserAsksRestart) {
                form->showQuestion("To read this changed directory once, we need to restart the app once.", 118, 0);
                form->modalFollowUpYes = 118;
            }
        };
        ask("Should I store all program-data", 15, 15);
        calls.clear();
        noButton().click();
        // "individual path" enables saving with 2 and saves with no sender (nil) before opening
        // the chooser.
        EXPECT_EQ(calls, (std::vector<std::string>{"configSaveEnabled(2)",
                                                   "btConfigSaveClick(nil)", "chooseProgramData"}));
        EXPECT_TRUE(panelsEnabled());
        expectStartPageShown();
        // The first-rider question follows unless the chooser already asked for a restart, in
        // which case that request stays pending.
        EXPECT_EQ(pendingYes(), c.chooserAsksRestart ? 118 : 16);
        form->rideDisplay.riderDisplayStep32();
    }
}

TEST_F(StartUpDialogueTest, NoToTheUpdateLeadsToTheFolderOnAFirstStart) {
    std::filesystem::create_directories(documentsData());
    // No to the update leads on a first start to the folder question. Its text names the documents
    // folder and ends with the profile-path remark. Without a first start it goes straight to the
    // first rider.
    ask("There is a new program version (2.3.49 from 2026-02-01). Should I start the update?", 21, 21);
    noButton().click();
    EXPECT_EQ(pendingYes(), 15);
    EXPECT_EQ(form->questions.lastRecordedQuestion().text,
              "Should I store all program-data (configurations,downloads,trainings) per default in " + documentsData() +
                  " (Windows-Profile-Path)?");
    form->rideDisplay.riderDisplayStep32();
    form->emptyCfgListAtStart = false;
    ask("There is a new program version (2.3.49 from 2026-02-01). Should I start the update?", 21, 21);
    noButton().click();
    EXPECT_EQ(pendingYes(), 16);
}

// One step of the phone and rider check: the inputs (phone, mode, a rider present, background
// shown), the question expected (0 for none), the result, and the caption left behind.
struct PhoneCase {
    const char* name;
    bool phone;
    int mode;
    bool rider;
    bool background;
    int asked;
    bool result;
    const char* caption;
};

class PhoneAndRiderTest : public StartUpDialogueTest, public ::testing::WithParamInterface<PhoneCase> {};

TEST_P(PhoneAndRiderTest, NextStepOfTheDialogue) {
    const PhoneCase& c = GetParam();
    form->settingsHelp.isPhoneMode = c.phone;
    if (c.rider) {
        form->riderList = std::make_unique<TRiderList>();
        form->riderList->add(new TRider());
    }
    form->rBackground->visible = c.background;
    // A known caption, so the done cases show whether the check rewrites it or leaves it.
    form->setFormCaption("start", false);
    EXPECT_EQ(form->checkPhoneModeAndFirstRider(c.mode), c.result);
    EXPECT_EQ(pendingYes(), c.asked);
    EXPECT_EQ(form->getFormCaption(), c.caption);
    // Whenever a rider exists, the background must end hidden.
    EXPECT_FALSE(form->rBackground->visible && c.rider);
}

// A phone asks 99 unless mode 1 skips it. Without a rider, 16 is asked. With a rider nothing is
// asked and false is returned, and the caption is reset only when a background was shown.
INSTANTIATE_TEST_SUITE_P(
    Steps, PhoneAndRiderTest,
    ::testing::Values(
        PhoneCase{"PhoneAsksTheMode", true, 0, false, true, 99, true, " Pedalzon v2.3.48b: Check Smartphone-Mode"},
        PhoneCase{"PhoneWithRiderAsksTheMode", true, 0, true, false, 99, true,
                  " Pedalzon v2.3.48b: Check Smartphone-Mode"},
        PhoneCase{"ModeOneSkipsThePhoneQuestion", true, 1, false, true, 16, true,
                  " Pedalzon v2.3.48b: Check first user profile"},
        PhoneCase{"NoRiderAsksTheFirstRider", false, 0, false, false, 16, true,
                  " Pedalzon v2.3.48b: Check first user profile"},
        PhoneCase{"DoneHidesTheBackground", false, 0, true, true, 0, false, " Pedalzon v2.3.48b"},
        PhoneCase{"DoneWithoutBackground", false, 0, true, false, 0, false, "start"}),
    [](const ::testing::TestParamInfo<PhoneCase>& info) { return std::string(info.param.name); });

TEST_F(StartUpDialogueTest, SmartphoneModeAnswers) {
    form->settingsHelp.cbConfigShowEditorClick = [this](ui::Control*) { record("cbConfigShowEditorClick"); };
    for (bool yes : {true, false}) {
        // Every round restores the boxes and the stored flag, so Yes and No start alike.
        form->settingsHelp.isPhoneMode = true;
        control<ui::CheckBox>("cbConfigShowAllControls").setChecked(true);
        control<ui::CheckBox>("cbConfigShowCompressedView").setChecked(false);
        control<ui::CheckBox>("cbConfigPhoneMode").setChecked(true);
        form->configList.storeBooleanValue("PhoneModeNew", false);
        ask("You use Pedalzon on your smartphone", 99, 99);
        calls.clear();
        (yes ? yesButton() : noButton()).click();
        // Yes turns on the compressed view and phone mode, turns off all controls, stores
        // PhoneModeNew and clicks the editor setting once. No leaves the opposite state and makes
        // no editor click.
        EXPECT_EQ(control<ui::CheckBox>("cbConfigShowAllControls").isChecked(), !yes);
        EXPECT_EQ(control<ui::CheckBox>("cbConfigShowCompressedView").isChecked(), yes);
        EXPECT_EQ(control<ui::CheckBox>("cbConfigPhoneMode").isChecked(), yes);
        EXPECT_EQ(form->configList.getBooleanValue("PhoneModeNew", false), yes);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "cbConfigShowEditorClick"), yes ? 1 : 0);
        // The phone question is not asked again; the first rider is next.
        EXPECT_EQ(pendingYes(), 16);
        form->rideDisplay.riderDisplayStep32();
    }
}

TEST_F(StartUpDialogueTest, CreateNewProfileOpensTheRiderPageOrLeavesAUsableWindow) {
    // Without the rider page the start page stays usable.
    form->connections.inputFirstUserProfile = nullptr;
    ask("Would configure the first rider?", 16, 16);
    ASSERT_TRUE(form->rBackground->visible);
    yesButton().click();
    EXPECT_FALSE(form->rBackground->visible);
    EXPECT_EQ(form->modalResultGiven, 1);
    int opened = 0;
    // With the handler, it is called once and the background stays for the rider page.
    form->connections.inputFirstUserProfile = [&opened](ui::Control*) { ++opened; };
    ask("Would configure the first rider?", 16, 16);
    yesButton().click();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(form->rBackground->visible);
}

TEST_F(StartUpDialogueTest, LaterEndsTheVerificationAndProfileQuestionsToo) {
    // Both 135 and 136 treat No as Later: each hides the background and counts one skip, which
    // reaches 2 after the two rounds.
    for (int n : {135, 136}) {
        form->rBackground->visible = true;
        ask("To start you have to configure the first user profile.", n, n);
        noButton().click();
        EXPECT_FALSE(form->rBackground->visible) << n;
    }
    EXPECT_EQ(form->skipConfigureRiderQuestion, 2);
}

}  // namespace
