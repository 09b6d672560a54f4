// Yes, No and OK: the steps every answer runs, in order, the dispatch to the registered row
// with its sender, numbers without a row, and the context each row gets.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/MyLog.h"
#include "core/StringUtilsSystem.h"
#include "model/Rider.h"
#include "tests/mainform/questions/QuestionPanelFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using Answer = TPedalzonF::Answer;

// An upload job that counts how often it is freed.
class CountedUpload : public TTrainingUpload {
public:
    // The counter is held by reference, so it must outlive every instance. The tests compare it
    // with the number of upload contexts they expect to have been released.
    explicit CountedUpload(std::atomic<int>& freed) : TTrainingUpload({}, 1), freed_(freed) {}
    // The counter is atomic because instances are also created on a second thread in
    // OwnedContextsAreFreedOnce.
    ~CountedUpload() override { ++freed_; }

private:
    std::atomic<int>& freed_;
};

// One parameter row per answer, with and without rehide. The name becomes the suffix of the
// generated test name, and rehide is copied into form->rehide before the click.
struct ClosingCase {
    const char* name;
    Answer answer;
    bool rehide;
    std::vector<std::string> calls;  // recorded until and with the row, with the shell's state then
    // Expected form->modalResultGiven after the click. The table below uses 1 for Yes, 0 for No
    // and -1 for OK.
    int modalResultGiven;
};

// Parameterised over ClosingCase on top of the question-panel fixture, which provides form, ask,
// calls and the button helpers.
class AnswerClosingTest : public QuestionPanelFixture, public ::testing::WithParamInterface<ClosingCase> {};

// Each case registers one row for number 7 under its answer and asks with 7 as both the Yes and
// the No number. It then sets the shell state that the answer must undo, and clears the recorded
// calls so that only the click's own steps are compared.
TEST_P(AnswerClosingTest, StepsInOrderThenTheRowOnceWithTheSender) {
    const ClosingCase& c = GetParam();
    // The row records its sender's name, the number it got and shellState() at the moment it runs.
    // This places it exactly relative to btHideExerciseClick in the expected list.
    form->registerAnswer({7}, c.answer, [this](ui::Control* sender, int n) {
        record("row(" + nameOf(sender) + "," + std::to_string(n) + ") " + shellState());
    });
    ask("Should I delete rider Anna?", 7, 7);
    // OK is shown in every case. This lets the OK rows click it, and the disabled check below then
    // covers all three buttons after any answer.
    okButton().visible = true;
    form->rehide = c.rehide;
    // The exercise panel is disabled here, so panelsEnabled() after the click shows that the
    // answer enabled it again.
    form->pExercise->enabled = false;
    calls.clear();
    // Picks the button that matches the case's answer. Yes and No map to their own buttons, and
    // anything else to OK.
    ui::CornerButton& button = c.answer == Answer::Yes ? yesButton() : c.answer == Answer::No ? noButton() : okButton();
    button.click();
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(form->modalResultGiven, c.modalResultGiven);
    EXPECT_FALSE(form->pQuestion->visible);
    // No second answer until the next question.
    EXPECT_FALSE(yesButton().enabled);
    EXPECT_FALSE(noButton().enabled);
    EXPECT_FALSE(okButton().enabled);
    EXPECT_FALSE(form->btQuestionNoLabel->visible);
    EXPECT_TRUE(panelsEnabled());
    expectStartPageShown();
    // The side menu comes to the front again.
    EXPECT_EQ(form->pMenu->parent()->children().back(), form->pMenu);
}

// The lambda turns each case's name field into the test-name suffix, for example .../Yes or
// .../NoRehide. These names must stay unique.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerClosingTest,
    ::testing::Values(
        // Yes shows the start page before the riding panel is hidden again; No and OK after.
        ClosingCase{"Yes", Answer::Yes, false, {"row(btQuestionYes,7) [enabled,pWizard]"}, 1},
        ClosingCase{"YesRehide", Answer::Yes, true,
                    {"btHideExerciseClick(nil) [enabled,pWizard]", "row(btQuestionYes,7) [enabled,pWizard]"}, 1},
        ClosingCase{"No", Answer::No, false, {"row(btQuestionNo,7) [enabled,pWizard]"}, 0},
        ClosingCase{"NoRehide", Answer::No, true,
                    {"btHideExerciseClick(nil) [enabled,-]", "row(btQuestionNo,7) [enabled,pWizard]"}, 0},
        ClosingCase{"OK", Answer::OK, false, {"row(btQuestionOK,7) [enabled,pWizard]"}, -1},
        ClosingCase{"OKRehide", Answer::OK, true,
                    {"btHideExerciseClick(nil) [enabled,-]", "row(btQuestionOK,7) [enabled,pWizard]"}, -1}),
    [](const ::testing::TestParamInfo<ClosingCase>& info) { return std::string(info.param.name); });

// The map is reported hidden, the tiGPX tab is active and no panel is active. Under these
// conditions Yes and OK redisplay the map only when allowOSMap is set, while No redisplays it even
// without it, exactly once in each case.
TEST_F(QuestionPanelFixture, CourseMapComesBackOnlyWhereTheAnswerChecksIt) {
    struct Case {
        Answer answer;
        bool provider;
        bool redisplayed;
    };
    form->rideDisplay.isMapVisible = [] { return false; };
    control<ui::TabControl>("TabControl").setActiveTab(&control<ui::TabItem>("tiGPX"));
    setActivePanel(nullptr);
    // Cases are copied by value. The same form is reused, and each pass asks a fresh question 7
    // before answering.
    for (const Case c : {Case{Answer::Yes, true, true}, Case{Answer::Yes, false, false}, Case{Answer::OK, true, true},
                         Case{Answer::OK, false, false}, Case{Answer::No, false, true}}) {
        form->rideDisplay.allowOSMap = c.provider;
        ask("Question", 7, 7);
        calls.clear();
        if (c.answer == Answer::Yes) form->processAnswerYes(nullptr);
        if (c.answer == Answer::No) form->processAnswerNo(nullptr);
        if (c.answer == Answer::OK) form->processAnswerOK(nullptr);
        // The answer's number and the provider flag are streamed so that a failure names its case.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "redisplayMap"), c.redisplayed ? 1 : 0)
            << static_cast<int>(c.answer) << " " << c.provider;
    }
}

// Number 998 has no registered row. Yes and No record no call at all. OK, with tiPlayer as the
// active tab, records one tiPlayerClick with the OK button as sender, and every answer still
// closes the panel.
TEST_F(QuestionPanelFixture, NumberWithoutRowOnlyClosesAndOkEndsWithThePlayerPage) {
    control<ui::TabControl>("TabControl").setActiveTab(&control<ui::TabItem>("tiPlayer"));
    struct Case {
        Answer answer;
        std::vector<std::string> calls;
    };
    for (const Case& c : {Case{Answer::Yes, {}}, Case{Answer::No, {}}, Case{Answer::OK, {"tiPlayerClick(btQuestionOK)"}}}) {
        ask("Notice", 998, 998);
        okButton().visible = true;
        calls.clear();
        (c.answer == Answer::Yes ? yesButton() : c.answer == Answer::No ? noButton() : okButton()).click();
        EXPECT_EQ(calls, c.calls) << static_cast<int>(c.answer);
        EXPECT_FALSE(form->pQuestion->visible);
        EXPECT_TRUE(panelsEnabled()) << static_cast<int>(c.answer);
        expectStartPageShown(std::to_string(static_cast<int>(c.answer)));
    }
}

// No question is asked here. The follow-up numbers are written directly and the answer comes from
// a stand-alone rectangle named btWizardRemote. A refresh shows up as tiPlayerClick with that name
// as sender.
TEST_F(QuestionPanelFixture, NoQuestionRefreshesThePlayerPageOnItsTab) {
    ui::TabControl& tabs = control<ui::TabControl>("TabControl");
    ui::Rectangle remote("btWizardRemote");
    struct Case {
        const char* tab;
        int yes, no;
        Answer answer;
        bool refreshed;
    };
    // A remote or deferred answer while no question has a number; OK on an information.
    for (const Case c : {Case{"tiPlayer", 0, 0, Answer::Yes, true}, Case{"tiPlayer", -1, -1, Answer::Yes, true},
                         Case{"tiPlayer", 0, 0, Answer::No, true}, Case{"tiPlayer", 5, -3, Answer::No, true},
                         Case{"tiTrainings", 0, 0, Answer::Yes, false}, Case{"tiTrainings", 0, 0, Answer::No, false},
                         Case{"tiPlayer", 0, 0, Answer::OK, false}}) {
        tabs.setActiveTab(&control<ui::TabItem>(c.tab));
        form->modalFollowUpYes = c.yes;
        form->modalFollowUpNo = c.no;
        calls.clear();
        if (c.answer == Answer::Yes) form->processAnswerYes(&remote);
        if (c.answer == Answer::No) form->processAnswerNo(&remote);
        if (c.answer == Answer::OK) form->processAnswerOK(&remote);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "tiPlayerClick(btWizardRemote)"), c.refreshed ? 1 : 0)
            << c.tab << " " << c.yes << "/" << c.no;
    }
}

// Question 15 shows the background. An information follows it and is answered with OK, which must
// hide the background without recording any call.
TEST_F(QuestionPanelFixture, OkOnAnInformationHidesTheBackgroundOnly) {
    control<ui::TabControl>("TabControl").setActiveTab(&control<ui::TabItem>("tiPlayer"));
    ask("Should I store all program-data", 15, 15);
    ASSERT_TRUE(form->rBackground->visible);
    form->showInfo("Saved", mtInformation);
    // As in the other tests, this step is run before answering what showInfo queued.
    form->rideDisplay.riderDisplayStep32();
    calls.clear();
    okButton().click();
    EXPECT_FALSE(form->rBackground->visible);
    // Gtest streams the message only on failure, when calls has at least one entry, so front() is
    // valid there.
    EXPECT_TRUE(calls.empty()) << calls.front();
    EXPECT_TRUE(panelsEnabled());
    expectStartPageShown();
}

// The second registration takes number 41 away from the first row and leaves 40 with it, so each
// counter ends at exactly 1.
TEST_F(QuestionPanelFixture, LaterRegistrationReplacesTheRow) {
    int first = 0;
    int second = 0;
    form->registerAnswer({40, 41}, Answer::Yes, [&first](ui::Control*, int) { ++first; });
    form->registerAnswer({41}, Answer::Yes, [&second](ui::Control*, int) { ++second; });
    for (int n : {40, 41}) {
        ask("Question", n, n);
        form->processAnswerYes(nullptr);
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(QuestionPanelFixture, EditorQuestionsAreChosenByTheirYesNumberOnNo) {
    std::vector<int> rows;
    form->registerAnswer({80, 91, 12}, Answer::No, [&rows](ui::Control*, int n) { rows.push_back(n); });
    // Pairs are (Yes number, No number). The third question swaps them, so its row is found
    // through 80.
    for (const auto& [yes, no] : std::vector<std::pair<int, int>>{{80, 12}, {91, 12}, {12, 80}}) {
        ask("Question", yes, no);
        form->processAnswerNo(nullptr);
    }
    // The rows get the No number; 80 and 91 choose their own row, 12 the row of its No number.
    EXPECT_EQ(rows, (std::vector<int>{12, 12, 80}));
}

// Anna's question 7 is on screen when another thread asks question 111 with Ben and the string
// 0042. The Yes row must still read Anna for 7, and question 111 must then come up with its own
// rider and string.
TEST_F(QuestionPanelFixture, RowGetsItsOwnQuestionsRiderWhenAnotherThreadAsksMeanwhile) {
    TRider anna;
    anna.name = "Anna";
    TRider ben;
    ben.name = "Ben";
    std::vector<std::string> deleted;
    form->registerAnswer({7}, Answer::Yes, [this, &deleted](ui::Control*, int n) {
        if (TRider* r = form->questions.modalResultObjectAs<TRider>(n)) deleted.push_back(r->name);
        form->questions.clearModalResultObject(53);
    });
    ask("Should I delete rider Anna?", 7, 7, {&anna, ""});
    // The thread is joined before the click, so the second question is always recorded before the
    // first is answered.
    std::thread asker([this, &ben] { form->showQuestion("Please verify your email-address", 111, 111, {&ben, "0042"}); });
    asker.join();
    yesButton().click();
    EXPECT_EQ(deleted, (std::vector<std::string>{"Anna"}));
    // The code question comes next with its own rider and code.
    form->rideDisplay.riderDisplayStep32();
    EXPECT_EQ(form->modalFollowUpYes, 111);
    EXPECT_EQ(form->questions.modalResultObjectAs<TRider>(111), &ben);
    EXPECT_EQ(form->questions.modalResultString(), "0042");
}

// Freed counts traced: No on the first upload frees it (1). A third request replaces the unshown
// second one (2). No on the third, once shown, frees it (3). A question without context then
// leaves the count at 3 and the kind at "none".
TEST_F(QuestionPanelFixture, OwnedContextsAreFreedOnce) {
    std::atomic<int> freed{0};
    // Each No row for 36 clears the result object. The row frees the context, and the counts below
    // rely on it.
    form->registerAnswer({36}, Answer::No, [this](ui::Control*, int) { form->questions.clearModalResultObject(33); });
    // Shown, then freed by its No row.
    ask("Anna: Upload Training-Results to Strava ?", 36, 36, {std::make_unique<CountedUpload>(freed), "Strava"});
    // Another thread records a second upload question while the first is on screen.
    std::thread asker([this, &freed] {
        form->showQuestion("Ben: Upload Training-Results to Polar ?", 36, 36,
                           {std::make_unique<CountedUpload>(freed), "Polar"});
    });
    asker.join();
    noButton().click();
    EXPECT_EQ(freed, 1);
    // The second replaces nothing on screen until shown; a third request replaces it unshown.
    form->showQuestion("Ben: Upload Training-Results to Runalyze ?", 36, 36,
                       {std::make_unique<CountedUpload>(freed), "Runalyze"});
    EXPECT_EQ(freed, 2);
    form->rideDisplay.riderDisplayStep32();
    noButton().click();
    EXPECT_EQ(freed, 3);
    // A question without context leaves nothing behind.
    ask("Should I delete rider Anna?", 7, 7);
    EXPECT_EQ(freed, 3);
    EXPECT_STREQ(form->questions.modalResultObjectKind(), "none");
}

TEST_F(QuestionPanelFixture, FullSizePanelReturnsToItsNormalSizeAfterTheAnswer) {
    testsupport::LogCapture log(1);
    struct Case {
        Answer answer;
        bool fullSize;
    };
    for (const Case& c : {Case{Answer::Yes, true}, Case{Answer::No, true}, Case{Answer::OK, true},
                          Case{Answer::Yes, false}}) {
        // A label for failure messages: the answer's integer value, plus " full" for the enlarged
        // cases.
        const std::string name = std::to_string(static_cast<int>(c.answer)) + (c.fullSize ? " full" : "");
        ask("Pedalzon help text", 998, 998);
        okButton().visible = true;
        // The height before enlarging. After the answer the panel must return to exactly this
        // value.
        const float normal = form->pQuestion->height;
        if (c.fullSize) {
            // The whole window's height over hidden pages.
            form->setQuestionMemoHeight(true, false);
            ASSERT_TRUE(form->questionDlgHasFullSize);
            ASSERT_FLOAT_EQ(form->pQuestion->height, form->xheight);
            ASSERT_FALSE(form->TabControl->visible);
        }
        // Read here so that the lines counted after the click are only those the click logged.
        log.lines();
        (c.answer == Answer::Yes ? yesButton() : c.answer == Answer::No ? noButton() : okButton()).click();
        const std::vector<std::string> lines = log.lines();
        const auto resized = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("setQuestionMemoHeight not fullsize") != std::string::npos;
        });
        // A full-size panel logs one "not fullsize" resize per answer. An ordinary panel logs
        // none, yet ends at the same height.
        EXPECT_EQ(resized, c.fullSize ? 1 : 0) << name;
        EXPECT_FALSE(form->questionDlgHasFullSize) << name;
        EXPECT_FLOAT_EQ(form->pQuestion->height, normal) << name;
        // The page behind the panel is shown again.
        expectStartPageShown(name);
    }
}

TEST_F(QuestionPanelFixture, OkChecksTheTabsWhileALoginIsAwaited) {
    testsupport::LogCapture log(1);
    form->registerAnswer({41}, Answer::OK, [](ui::Control*, int) { mlog::info("row 41"); });
    // Maps the captured lines to "row" and "tabClickCheck" tokens in log order. The expected
    // vectors therefore check both presence and order.
    auto order = [&log] {
        std::vector<std::string> out;
        for (const std::string& line : log.lines()) {
            if (line.find("row 41") != std::string::npos) out.push_back("row");
            if (line.find("tabClickCheck false true true") != std::string::npos) out.push_back("tabClickCheck");
        }
        return out;
    };
    ask("TrainingPeaks-Communication not successful", 41, 41);
    log.lines();
    okButton().click();
    EXPECT_EQ(order(), (std::vector<std::string>{"row"}));
    // With a login awaited, the same OK answer also logs the tab check, after the row.
    form->planDownloads.waitForIntervalsLogin = true;
    ask("TrainingPeaks-Communication not successful", 41, 41);
    log.lines();
    okButton().click();
    EXPECT_EQ(order(), (std::vector<std::string>{"row", "tabClickCheck"}));
}

// Information number 1 is put on screen, and OK must reset the stored number to 0.
TEST_F(QuestionPanelFixture, OkResetsTheNumberedInformation) {
    form->showInfo2("Can´t connect all devices:", mtError, 1);
    form->rideDisplay.riderDisplayStep32();
    EXPECT_EQ(form->questions.showInfoNo(), 1);
    okButton().click();
    EXPECT_EQ(form->questions.showInfoNo(), 0);
}

TEST_F(QuestionPanelFixture, NoHidesTheInputFieldAndTheNoLabelAnswersNo) {
    int rows = 0;
    form->registerAnswer({73}, Answer::No, [&rows](ui::Control*, int) { ++rows; });
    ask("Send us your logfile to allow us to analyse a problem.", 73, 73);
    ASSERT_TRUE(form->eQuestion->visible);
    // The No label is enabled and shown first, because the answer leaves it disabled and hidden,
    // as the closing test checks.
    form->btQuestionNoLabel->enabled = true;
    form->btQuestionNoLabel->visible = true;
    form->btQuestionNoLabel->click();
    EXPECT_EQ(rows, 1);
    EXPECT_FALSE(form->eQuestion->visible);
    // The label's answer gives the same result value as the No button, 0.
    EXPECT_EQ(form->modalResultGiven, 0);
}

TEST_F(QuestionPanelFixture, AnswersAskForAFreshRemoteStatus) {
    // Clock values are in days, since the difference is multiplied by 86400000 to get
    // milliseconds. Each answer must set lastRemoteInfo to one second before now: 45000.5 -
    // 1000/86400000 ≈ 45000.4999884.
    core::FakeClock clock(45000.5);
    form->groupRemote.sendRemoteInfo = true;
    for (int i = 0; i < 3; ++i) {
        ask("Question", 998, 998);
        // Reset before each answer, so the check sees only the value that this answer wrote.
        form->groupRemote.lastRemoteInfo = 0;
        if (i == 0) form->processAnswerYes(nullptr);
        if (i == 1) form->processAnswerNo(nullptr);
        if (i == 2) form->processAnswerOK(nullptr);
        EXPECT_NEAR((clock.now() - form->groupRemote.lastRemoteInfo) * 86400000.0, 1000, 0.5) << i;
    }
}

TEST_F(QuestionPanelFixture, BrowserHiddenForTheQuestionComesBack) {
    auto* browser = control<ui::TabItem>("tiBrowser").add<ui::NativeView>("browser");
    browser->setBounds(0, 0, 400, 300);
    form->settingsHelp.browser = browser;
    // The stub only hides the browser and ignores its second flag. Showing it again must therefore
    // come from the answer itself.
    form->settingsHelp.hideImageVideo = [browser](bool hideBrowser, bool) {
        if (hideBrowser) browser->visible = false;
    };
    ask("Should I delete rider Anna?", 7, 7);
    EXPECT_FALSE(browser->visible);
    EXPECT_TRUE(form->redisplayBrowser);
    // No, answering question 7, must show the browser again and clear redisplayBrowser.
    form->processAnswerNo(nullptr);
    EXPECT_TRUE(browser->visible);
    EXPECT_FALSE(form->redisplayBrowser);
    // The login hint leaves the browser uncovered.
    ask("you have to log in to TrainingPeaks in Pedalzon-Browser-Dialog once", 116, 116);
    EXPECT_TRUE(browser->visible);
}

// Question 94 is asked and the tip button is clicked. The question is then shown again with the
// tips above it, and both follow-up numbers stay 94.
TEST_F(QuestionPanelFixture, TipAsksTheSearchQuestionAgainWithTheTips) {
    const std::string question = "Should I skip the following device Tacx Neo ? We found other Bluetooth-IDs";
    ask(question, 94, 94);
    form->btQuestionTip->click();
    form->rideDisplay.riderDisplayStep32();
    // The platform line feed is used, because three of them separate the tips from the repeated
    // question.
    const std::string lf = TStringUtils::getLineFeed();
    const std::string shown = form->lQuestion->text();
    EXPECT_NE(shown.find("Why can't I find my BluetoothLE devices? Typical reasons for this are:"), std::string::npos);
    EXPECT_NE(shown.find("- Please do not pair/connect the device"), std::string::npos);
    EXPECT_NE(shown.find(lf + lf + lf + question), std::string::npos);
    EXPECT_EQ(form->modalFollowUpYes, 94);
    EXPECT_EQ(form->modalFollowUpNo, 94);
}

}  // namespace
