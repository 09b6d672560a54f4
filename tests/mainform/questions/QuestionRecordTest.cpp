/*
 * These tests drive the question slots directly and a few of the form's text and login helpers.
 * showQuestion parks a request with its context, and takeQuestion hands the request over and only
 * then moves the context onto the screen. Rows read that context by number with
 * modalResultObjectAs, which logs and returns null on a wrong kind, then end it with
 * clearModalResultObject or takeModalResultObject. Information requests, the question queue, the
 * "|" line-break padding of getImprovedText and the set of login flags are checked alongside.
 * CountedUpload counts destructions to show each owned job is freed exactly once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "model/Rider.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using mainform::QuestionSlots;

// An upload job that counts how often it was freed.
class CountedUpload : public TTrainingUpload {
public:
    // The base gets an empty ride and 4. freed_ refers to the caller's counter, which must outlive
    // the job.
    explicit CountedUpload(int& freed) : TTrainingUpload({}, 4), freed_(freed) {}
    ~CountedUpload() override { ++freed_; }

private:
    int& freed_;
};

// Three asks before any take: the last one wins with its own rider. The replaced upload job is
// freed at once (freed 1), and a second take finds nothing.
TEST(QuestionRecordTest, SecondQuestionBeforeTheTickWinsWithItsOwnContext) {
    QuestionSlots slots;
    TRider riderA;
    TRider riderB;
    int freed = 0;
    slots.showQuestion("Should I delete rider A?", 7, 7, {&riderA, ""});
    slots.showQuestion("Upload Training-Results to Strava ?", 36, 36, {std::make_unique<CountedUpload>(freed), "x"});
    slots.showQuestion("Should I delete rider B?", 7, 7, {&riderB, ""});
    EXPECT_EQ(freed, 1);  // the replaced request's job
    const auto shown = slots.takeQuestion();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, "Should I delete rider B?");
    EXPECT_EQ(shown->yes, 7);
    EXPECT_EQ(shown->no, 7);
    EXPECT_EQ(slots.modalResultObjectAs<TRider>(7), &riderB);
    EXPECT_EQ(slots.modalResultString(), "");
    EXPECT_FALSE(slots.takeQuestion());
}

// The shown context changes only at takeQuestion. An ask from another thread meanwhile leaves
// question 7 reading its rider. Once the upload question is taken, its string "1" and job are
// current, and clearModalResultObject frees the job exactly once.
TEST(QuestionRecordTest, ContextMovesOnScreenOnlyWithItsQuestion) {
    QuestionSlots slots;
    TRider rider;
    int freed = 0;
    slots.showQuestion("Should I delete rider?", 7, 7, {&rider, ""});
    ASSERT_TRUE(slots.takeQuestion());
    // Another thread asks while question 7 is on screen: its answer still gets the rider.
    std::thread asker([&] {
        slots.showQuestion("Upload?", 36, 36, {std::make_unique<CountedUpload>(freed), "1"});
    });
    asker.join();
    EXPECT_EQ(slots.modalResultObjectAs<TRider>(7), &rider);
    // The upload question, shown next, replaces the context; the job is freed once with it.
    ASSERT_TRUE(slots.takeQuestion());
    EXPECT_EQ(slots.modalResultString(), "1");
    ASSERT_NE(slots.modalResultObjectAs<TTrainingUpload>(36), nullptr);
    EXPECT_EQ(freed, 0);
    slots.clearModalResultObject(33);
    EXPECT_EQ(freed, 1);
    EXPECT_STREQ(slots.modalResultObjectKind(), "none");
}

// Taking with the wrong type returns null and keeps the object. Taking the right type moves
// ownership out and leaves the kind "none", so nothing is freed a second time.
TEST(QuestionRecordTest, OwnedContextTakenByARowIsNotFreedAgain) {
    QuestionSlots slots;
    auto values = std::make_unique<TIntegerList>();
    values->addValue(250);
    slots.showQuestion("you personal FTP is 250", 34, 34, {std::move(values), ""});
    ASSERT_TRUE(slots.takeQuestion());
    EXPECT_EQ(slots.takeModalResultObject<TInteger>(27), nullptr);  // another kind stays
    std::unique_ptr<TIntegerList> taken = slots.takeModalResultObject<TIntegerList>(45);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->getValue(0), 250);
    EXPECT_STREQ(slots.modalResultObjectKind(), "none");
}

// expectedLine is matched as a substring of the single logged line.
struct WrongKindCase {
    const char* name;
    int kind;  // 0 none, 1 rider, 2 text list, 3 control
    const char* expectedLine;
};

class WrongContextTest : public ::testing::TestWithParam<WrongKindCase> {};

// Each kind of context is handed to question 36, and the test checks that reading it as an upload
// job fails with one logged line.
TEST_P(WrongContextTest, CheckedReadLogsAndGivesNothing) {
    const WrongKindCase& c = GetParam();
    testsupport::LogCapture log(1);
    QuestionSlots slots;
    TRider rider;
    ui::Rectangle button("btConnectionsBPM1SearchNew");
    TModalContext context;
    if (c.kind == 1) context.object = &rider;
    if (c.kind == 2) context.object = std::make_unique<TTextList>(TTextList{"a.mp4"});
    if (c.kind == 3) context.object = static_cast<ui::Control*>(&button);
    slots.showQuestion("?", 36, 36, std::move(context));
    slots.takeQuestion();
    // The result of this call is dropped, so the one line checked below is the read's own line and
    // not what asking logged.
    log.lines();
    EXPECT_EQ(slots.modalResultObjectAs<TTrainingUpload>(36), nullptr);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.expectedLine), std::string::npos) << lines[0];
    // The object stays for the row's own clearing.
    EXPECT_EQ(slots.modalResultObjectAs<TRider>(7) != nullptr, c.kind == 1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WrongContextTest,
    ::testing::Values(
        WrongKindCase{"Empty", 0, "Answer 36: expected a upload job as ModalResultObject, found none; skipped"},
        WrongKindCase{"Rider", 1, "Answer 36: expected a upload job as ModalResultObject, found rider; skipped"},
        WrongKindCase{"TextList", 2, "found text list; skipped"},
        WrongKindCase{"Control", 3, "found control; skipped"}),
    [](const ::testing::TestParamInfo<WrongKindCase>& info) { return std::string(info.param.name); });

// The info slot and the question slot are separate, and a later showInfo2 replaces a pending info,
// so "Saved" wins. Traced: info 1 pending, so dropping 2 fails and dropping 1 succeeds, with
// showInfoNo 0. Once info 1 is taken, dropping it fails and showInfoNo is 1.
TEST(QuestionRecordTest, InformationAndQuestionSlotsAreSeparate) {
    QuestionSlots slots;
    slots.showInfo2("Can´t connect all devices:", mtError, 1);
    slots.showQuestion("Stop?", 100, 100);
    slots.showInfo2("Saved", mtInformation, 0);
    const auto info = slots.takeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->text, "Saved");
    EXPECT_EQ(info->type, mtInformation);
    EXPECT_EQ(info->number, 0);
    EXPECT_FALSE(slots.takeInfo());
    EXPECT_TRUE(slots.processShowQuestion());
    // A numbered information not yet shown can be dropped; a shown one cannot.
    slots.showInfo2("Can´t connect all devices:", mtError, 1);
    EXPECT_FALSE(slots.dropPendingInfo(2));
    EXPECT_TRUE(slots.dropPendingInfo(1));
    EXPECT_FALSE(slots.processShowInfo());
    EXPECT_EQ(slots.showInfoNo(), 0);
    slots.showInfo2("Can´t connect all devices:", mtError, 1);
    ASSERT_TRUE(slots.takeInfo());
    EXPECT_FALSE(slots.dropPendingInfo(1));
    EXPECT_EQ(slots.showInfoNo(), 1);
}

// queueStep(false) shows nothing; true moves the first entry into the question slot, and a further
// step waits while it is pending, leaving one queued. The entry's rider and "4" come along, and
// the blank before the full stop is removed.
TEST(QuestionRecordTest, QueuedQuestionCarriesItsRiderAndPlatform) {
    testsupport::LogCapture log(1);
    QuestionSlots slots;
    TRider rider1;
    TRider rider2;
    slots.addToQueue(std::make_unique<TQuestionEntry>(
        "Anna: You need to login once for TrainingPeaks .|Should we do this now?", 128, 128, &rider1, "4"));
    slots.addToQueue(std::make_unique<TQuestionEntry>("Ben: zones", 125, 125, &rider2, ""));
    EXPECT_FALSE(slots.queueStep(false));  // the workout list is not read yet
    EXPECT_TRUE(slots.queueStep(true));
    EXPECT_FALSE(slots.queueStep(true));  // one at a time
    EXPECT_EQ(slots.queueCount(), 1);
    const auto shown = slots.takeQuestion();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, "Anna: You need to login once for TrainingPeaks.|Should we do this now?");
    EXPECT_EQ(shown->yes, 128);
    EXPECT_EQ(slots.modalResultObjectAs<TRider>(128), &rider1);
    EXPECT_EQ(slots.modalResultString(), "4");
    // Each expected entry is matched as a substring of the log line at the same position.
    const std::vector<std::string> expected = {"ModalResultObject (1)", "Add Question to queue (1)",
                                               "ModalResultObject (1)", "Add Question to queue (2)",
                                               "show Question from Queue (2)", "ModalResultObject (17)"};
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
}

// getImprovedText on texts of a given length with a number of "|".
std::string textOf(std::size_t length, int bars) {
    // Traced for 150 and 3: 147 "x", then bars at 5, 15 and 25, so the total length is exactly the
    // given length.
    std::string text(length - static_cast<std::size_t>(bars), 'x');
    for (int i = 0; i < bars; ++i) text.insert(static_cast<std::size_t>(i) * 10 + 5, "|");
    return text;
}

struct ImprovedCase {
    const char* name;
    std::size_t length;
    int bars;
    bool loginAwaited;
    int leadingBreaks;
};

class ImprovedTextTest : public ShellFormFixture, public ::testing::WithParamInterface<ImprovedCase> {};

// The expected text is leadingBreaks CR LFs in front, then every bar as CR LF. Per the table,
// shorter texts with fewer bars get more padding: 150 chars with 3 bars get 2, and 250 chars with
// 2 bars get 1. An awaited login adds one, so 4 bars at 150 get 1.
TEST_P(ImprovedTextTest, ShortTextsArePushedDown) {
    const ImprovedCase& c = GetParam();
    form->planDownloads.waitForXertLogin = c.loginAwaited;
    const std::string text = textOf(c.length, c.bars);
    std::string expected;
    for (int i = 0; i < c.leadingBreaks; ++i) expected += "\r\n";
    for (char ch : text) expected += ch == '|' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(form->getImprovedText(text), expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, ImprovedTextTest,
                         ::testing::Values(ImprovedCase{"Short3Bars", 150, 3, false, 2},
                                           ImprovedCase{"Short4Bars", 150, 4, false, 0},
                                           ImprovedCase{"Short4BarsLoginAwaited", 150, 4, true, 1},
                                           ImprovedCase{"Medium2Bars", 250, 2, false, 1},
                                           ImprovedCase{"Medium3Bars", 250, 3, false, 0},
                                           ImprovedCase{"Long", 350, 0, false, 0},
                                           ImprovedCase{"LongLoginAwaited", 350, 0, true, 1}),
                         [](const ::testing::TestParamInfo<ImprovedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ShellFormFixture, ImprovedTextCountsLineBreaksAndCharacters) {
    // Three "|" and one CR LF make four breaks; "ä" is one character.
    EXPECT_EQ(form->getImprovedText("a|b|c|d\r\ne"), "a\r\nb\r\nc\r\nd\r\ne");
    // Replacing two "x" with the two-byte "ä" gives 199 bytes but 198 characters, and with no bars
    // this gets two leading breaks.
    EXPECT_EQ(form->getImprovedText(std::string(199, 'x').replace(0, 2, "ä")),
              "\r\n\r\n" + std::string(199, 'x').replace(0, 2, "ä"));
    // getImprovedText2 pads one break for 1 or 2 bars, none for 3 bars, and none for 200 plain
    // characters.
    EXPECT_EQ(TPedalzonF::getImprovedText2("a|b"), "\r\na\r\nb");
    EXPECT_EQ(TPedalzonF::getImprovedText2("a|b|c"), "\r\na\r\nb\r\nc");
    EXPECT_EQ(TPedalzonF::getImprovedText2("a|b|c|d"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(TPedalzonF::getImprovedText2(std::string(200, 'x')), std::string(200, 'x'));
}

// Each of the 16 flags alone must make the form report a pending login; each is reset before the
// next, so no flag hides another. The Coros and MapMyTracks flags, even together, do not count.
TEST_F(ShellFormFixture, EachLoginFlagCountsAsAwaited) {
    std::vector<std::atomic<bool>*> flags = {
        &form->uploads.waitForStravaLogin,          &form->planDownloads.waitForTrainingPeaksLogin,
        &form->planDownloads.waitForTodaysPlanLogin, &form->planDownloads.waitForTredictLogin,
        &form->planDownloads.waitForIntervalsLogin, &form->planDownloads.waitForSpeedVilleLogin,
        &form->planDownloads.waitForPushingLimitsLogin, &form->uploads.waitForRunalyzeLogin,
        &form->planDownloads.waitFor2PeakLogin,      &form->uploads.waitForSuuntoLogin,
        &form->planDownloads.waitForFinalSurgeLogin, &form->planDownloads.waitForTrainerDayLogin,
        &form->planDownloads.waitForAthleticaLogin,  &form->uploads.waitForWahooLogin,
        &form->planDownloads.waitForHumangoLogin,    &form->planDownloads.waitForXertLogin};
    EXPECT_FALSE(form->isWaitingForPlatformLogin());
    for (auto* flag : flags) {
        *flag = true;
        EXPECT_TRUE(form->isWaitingForPlatformLogin());
        *flag = false;
    }
    form->uploads.waitForCorosLogin = true;
    form->uploads.waitForMapMyTracksLogin = true;
    EXPECT_FALSE(form->isWaitingForPlatformLogin());
}

// The form's showInfo and showQuestion only fill the slots. An info asked without a number gets 0,
// and a No follow-up of 0 is kept as given.
TEST_F(ShellFormFixture, FormRecordersFillTheSlots) {
    form->showInfo("Saved", mtInformation);
    form->showQuestion("Stop?", 100, 0);
    const auto info = form->questions.takeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->number, 0);
    const auto question = form->questions.takeQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->no, 0);
}

}  // namespace
