// The question panel's looks by follow-up number: captions (with a translation that answers
// every text with its id), No style, buttons shown, button heights, input field and the
// background picture.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ride/Training.h"
#include "tests/mainform/questions/QuestionPanelFixture.h"
#include "ui/Style.h"

namespace {

// Every button's text is set to this before asking, so an expected kUnset proves the follow-up
// number left that caption alone; the tip keeps it whenever the tip stays hidden.
constexpr const char* kUnset = "unset";  // a caption the number leaves alone

// One row per follow-up number. A caption of digits is the text with that id under the id-echo
// translation, so "1796" means text 1796. Extra parts follow after a blank, as in "2025 Anna". In
// shown, "YON" means all three buttons are visible and "-O-" means only OK is.
struct LooksCase {
    int yes;
    const char* yesCaption;
    const char* okCaption;
    const char* noCaption;
    const char* noStyle;  // "" keeps the style it had
    const char* shown;    // Yes, OK, No: a letter when visible, "-" when hidden
    bool tip;
    const char* context;  // modalResultString handed with the question
    bool rider2OnStartPage;
};

// Runs the whole fixture for each LooksCase row, so each row starts from the laid-out start page
// with the recorders in place.
class QuestionLooksTest : public QuestionPanelFixture, public ::testing::WithParamInterface<LooksCase> {};

// Riders Anna and Ben are set both in the connections and on the start page labels, so the
// rider-bearing numbers can be checked. For example, 87 gives Yes "2025 Anna" and OK "2025 Ben",
// while 85 and 86 name one rider each.
TEST_P(QuestionLooksTest, CaptionsStyleAndButtonsByNumber) {
    const LooksCase& c = GetParam();
    translation::init("ids/Pedalzon.lang.XX");
    TRider anna;
    anna.name = "Anna";
    TRider ben;
    ben.name = "Ben";
    form->connections.rider1 = &anna;
    form->connections.rider2 = &ben;
    control<ui::TextControl>("lWizardRider1").setText("Anna");
    control<ui::TextControl>("lWizardRider2").setText("Ben");
    // Only the second row for 103 shows rider 2 on the start page; that row expects OK "1221 Ben"
    // where the first row for 103 leaves OK at kUnset.
    control<ui::Control>("rWizardRider2").visible = c.rider2OnStartPage;
    for (ui::CornerButton* b : {&yesButton(), &okButton(), &noButton(), form->btQuestionTip}) b->setText(kUnset);
    // Pink is set beforehand so that a row with an empty noStyle (only 25) checks that the number
    // keeps the style the button already had.
    noButton().setStyleLookup("ButtonCStyle_Pink");
    // An upload question carries its job.
    TModalContext context{{}, c.context};
    auto ride = std::make_shared<TTraining>("ride.pdzt");
    // Only 36 and 37 carry an upload job; with the context string "Strava" their Yes caption
    // becomes "1833 Strava 1834".
    if (c.yes == 36 || c.yes == 37) context.object = std::make_unique<TTrainingUpload>(ride, 1);

    // Yes and No follow-ups are both the row's number, so the number alone chooses the looks.
    ask("Question", c.yes, c.yes, std::move(context));

    EXPECT_EQ(yesButton().text, c.yesCaption);
    EXPECT_EQ(okButton().text, c.okCaption);
    EXPECT_EQ(noButton().text, c.noCaption);
    // An empty noStyle expects the pink set above; otherwise the row's Lila or Grey lookup.
    EXPECT_EQ(noButton().styleLookup(), *c.noStyle ? std::string(c.noStyle) : "ButtonCStyle_Pink");
    const std::string shown = std::string(yesButton().visible ? "Y" : "-") + (okButton().visible ? "O" : "-") +
                              (noButton().visible ? "N" : "-");
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(form->btQuestionTip->visible, c.tip);
    // A shown tip has the text with id 1712; a hidden one must not have been retitled.
    EXPECT_EQ(form->btQuestionTip->text, c.tip ? "1712" : kUnset);
    EXPECT_EQ(form->modalFollowUpYes, c.yes);
    // Right after asking, no answer is recorded, so the given result is expected at -1 whatever
    // the number.
    EXPECT_EQ(form->modalResultGiven, -1);
    EXPECT_TRUE(form->pQuestion->visible);
}

// Shorthands for the two No styles the table mostly expects.
const char* const L = "ButtonCStyle_Lila";
const char* const G = "ButtonCStyle_Grey";

INSTANTIATE_TEST_SUITE_P(
    EveryNumber, QuestionLooksTest,
    ::testing::Values(
        LooksCase{1, "1796", "1795", "1794", L, "YON", false, "", false},
        LooksCase{2, "1686", "1644", "1645", L, "Y-N", true, "", false},
        LooksCase{94, "1686", "1644", "1645", L, "YON", true, "", false},
        LooksCase{3, "Video/Audio", kUnset, "Video(m)/Image", L, "Y-N", false, "", false},
        LooksCase{4, "Video/Audio", kUnset, "Video(m)/Image", L, "Y-N", false, "", false},
        LooksCase{15, "1659", kUnset, "1018", G, "Y-N", false, "", false},
        LooksCase{16, "1901", "1900", "1427", G, "Y-N", false, "", false},
        LooksCase{135, "1901", "1900", "1427", G, "YON", false, "", false},
        LooksCase{21, "1559", "1683", "1001", G, "YON", false, "", false},
        LooksCase{24, "1261", kUnset, "1262", L, "Y-N", false, "", false},
        LooksCase{25, "1261", "1263", "1264", "", "YON", false, "", false},
        LooksCase{26, "1467", "1468 Polar H10", "1469", L, "YON", false, "Polar H10", false},
        LooksCase{51, "1467", "1468 Polar H10", "1469", L, "YON", false, "Polar H10", false},
        LooksCase{31, "1000", "1336", "1001", G, "YON", false, "", false},
        LooksCase{36, "1833 Strava 1834", "1319", "1001", G, "YON", false, "Strava", false},
        LooksCase{37, "1833 Strava 1834", kUnset, "1001", G, "Y-N", false, "Strava", false},
        LooksCase{39, "1049", "1050", "1321", G, "YON", false, "", false},
        LooksCase{42, "1421", "1422", "1002", G, "YON", false, "", false},
        LooksCase{45, "1381", "1382", "1383", L, "YON", false, "", false},
        LooksCase{46, "1389", kUnset, "1390", L, "Y-N", false, "", false},
        LooksCase{52, "1409", kUnset, "1410", L, "Y-N", false, "", false},
        LooksCase{53, "1415", "1416", "1001", G, "YON", false, "", false},
        LooksCase{54, "1417", kUnset, "1001", G, "Y-N", false, "", false},
        LooksCase{55, "1418", "1419", "1001", G, "YON", false, "", false},
        LooksCase{56, "1420", kUnset, "1001", G, "Y-N", false, "", false},
        LooksCase{57, "1000", "1426", "1427", L, "YON", false, "", false},
        LooksCase{58, "1431", "1432", "1433", L, "YON", false, "", false},
        LooksCase{61, "1448", "1449", "1450", L, "YON", false, "", false},
        LooksCase{64, "1455", kUnset, "1456", L, "Y-N", false, "", false},
        LooksCase{67, "1471", kUnset, "1472", L, "Y-N", false, "", false},
        LooksCase{73, "1000", "1658", "1001", G, "YON", false, "", false},
        LooksCase{85, "2025 Anna", kUnset, "1002", G, "Y-N", false, "", false},
        LooksCase{86, "2025 Ben", kUnset, "1002", G, "Y-N", false, "", false},
        LooksCase{87, "2025 Anna", "2025 Ben", "1002", G, "YON", false, "", false},
        LooksCase{92, "1431", kUnset, "1433", L, "Y-N", false, "", false},
        LooksCase{93, "1431", kUnset, "1432", L, "Y-N", false, "", false},
        LooksCase{99, "1660", "1013", "1661", L, "Y-N", false, "", false},
        LooksCase{100, "1664", "1665", "1666", L, "YON", false, "", false},
        LooksCase{102, "1221 Anna", kUnset, "1714", G, "Y-N", false, "", false},
        LooksCase{103, "1221 Anna", kUnset, "1714", G, "YON", false, "", false},
        LooksCase{103, "1221 Anna", "1221 Ben", "1714", G, "YON", false, "", true},
        LooksCase{104, "1715", "1716", "1002", G, "YON", false, "", false},
        LooksCase{105, "1732", "1896", "1733", L, "YON", false, "", false},
        LooksCase{107, "1771", "1770", "1002", G, "YON", false, "", false},
        LooksCase{108, "1798", "1770", "1002", G, "YON", false, "", false},
        LooksCase{111, "1780", kUnset, "1002", G, "Y-N", false, "", false},
        LooksCase{113, "1785", kUnset, "1786", L, "Y-N", false, "", false},
        LooksCase{126, "TrainingPeaks", kUnset, "1843", G, "Y-N", false, "TrainingPeaks", false},
        LooksCase{127, "Intervals", kUnset, "1843", G, "Y-N", false, "Intervals", false},
        LooksCase{133, "1897", "1898", "1899", L, "YON", false, "", false},
        LooksCase{7, "1000", "1013", "1001", G, "Y-N", false, "", false},
        LooksCase{41, "1000", "1013", "1001", G, "-O-", false, "", false},
        LooksCase{89, "1000", "1013", "1001", G, "-O-", false, "", false},
        LooksCase{116, "1000", "1013", "1001", G, "---", false, "", false},
        LooksCase{137, "1000", "1013", "1001", G, "-O-", false, "", false}),
    [](const ::testing::TestParamInfo<LooksCase>& info) {
        // Names are "N" plus the number; 103 appears twice, so the rider-2 row gets the "Rider2"
        // suffix to keep names unique.
        return "N" + std::to_string(info.param.yes) + (info.param.rider2OnStartPage ? "Rider2" : "");
    });

// Row 94 in the table shows the tip; with the panel at full window height the tip hides and the
// panel's height equals xheight.
TEST_F(QuestionPanelFixture, TipButtonIsHiddenWhileThePanelIsFullSize) {
    form->questionDlgHasFullSize = true;
    ask("Should I skip the following device Tacx ?", 94, 94);
    EXPECT_FLOAT_EQ(form->pQuestion->height, form->xheight);
    EXPECT_FALSE(form->btQuestionTip->visible);
}

// OK for 105 shows only when no time has run and skipCurGPXZoom is -1. Either 12.5 s elapsed or a
// skip value of 140 hides it, while Yes always shows. The cases run on one form in this order, so
// each also checks that the previous ask leaves nothing behind.
TEST_F(QuestionPanelFixture, OkOfTheCourseDurationOnlyBeforeTheWorkoutRan) {
    struct Case {
        double elapsed;
        int skipZoom;
        bool okShown;
    };
    for (const Case c : {Case{0, -1, true}, Case{12.5, -1, false}, Case{0, 140, false}}) {
        form->workoutRun.exerciseDurationGoneReal = c.elapsed;
        form->workoutRun.skipCurGPXZoom = c.skipZoom;
        ask("With an average of 200 watt, you need approximatly 1:10:00 for this course.", 105, 105);
        EXPECT_EQ(okButton().visible, c.okShown) << c.elapsed << " " << c.skipZoom;
        EXPECT_TRUE(yesButton().visible);
    }
}

// The counter is bumped by each style reapply on Yes and OK. Traced: 1 keeps 33 with no restyle;
// 107 goes to 80 and restyles both (2); 108 stays at 80 with no restyle (still 2); 1 back to 33
// restyles both (4); 7 stays 33 (still 4). So restyling happens only on a height change.
TEST_F(QuestionPanelFixture, TwoLineButtonsFor107AndBackTo33) {
    // Yes and OK keep their style lookup, so each restyle of theirs follows a height change.
    int restyled = 0;
    for (ui::CornerButton* b : {&yesButton(), &okButton()})
        b->onApplyStyleLookup = [&restyled](ui::Control*) { ++restyled; };
    struct Step {
        int yes;
        float height;
        bool wrap;
        int restyledAfter;
    };
    // 1 keeps the designed 33; 107 makes all three 80 high with wrapping; 1 brings 33 back.
    for (const Step s : {Step{1, 33, false, 0}, Step{107, 80, true, 2}, Step{108, 80, true, 2}, Step{1, 33, false, 4},
                         Step{7, 33, false, 4}}) {
        ask("Question", s.yes, s.yes);
        for (ui::CornerButton* b : {&yesButton(), &okButton(), &noButton()}) {
            EXPECT_EQ(b->height, s.height) << s.yes << " " << b->name;
            EXPECT_EQ(b->textSettings.wordWrap, s.wrap) << s.yes << " " << b->name;
        }
        EXPECT_EQ(restyled, s.restyledAfter) << s.yes;
    }
    // Without the id translation, number 7 leaves Yes captioned plainly, after the 80-high
    // captions of 107 and 108.
    EXPECT_EQ(yesButton().text, "Yes");
}

// For 107 both captions come out as two lines joined by CR LF, matching the word-wrapped 80-high
// buttons checked above.
TEST_F(QuestionPanelFixture, TwoLineCaptionsBreakAtTheBar) {
    ask("Would you to import a real course (GPX) or|a structured workout (ZWO/ERG/MRC)?", 107, 107);
    EXPECT_EQ(yesButton().text, "Structured workout\r\n(ZWO/ERG/MRC)");
    EXPECT_EQ(okButton().text, "Real course\r\n(GPX)");
}

// color is the expected font colour; 0xFFD3D3D3 marks a grey hint. styleColor says whether the
// style, not the field, supplies the font colour.
struct FieldCase {
    int yes;
    const char* text;  // after the question; "typed" is what the user had typed before
    ui::Color color;
    bool styleColor;
    ui::KeyboardType keyboard;
};

class QuestionFieldTest : public QuestionPanelFixture, public ::testing::WithParamInterface<FieldCase> {};

// The field starts as "typed" with a number pad, so each row shows what its number overwrites. 36
// and 37 take the ride's exercise name, 73, 111, 134 and 136 put a grey hint, and 77 and 105 keep
// the typed text. 105 also keeps the number pad while 77 resets it.
TEST_P(QuestionFieldTest, TextColourAndKeyboard) {
    const FieldCase& c = GetParam();
    ui::Edit& field = *form->eQuestion;
    field.setText("typed");
    field.keyboardType = ui::KeyboardType::NumberPad;
    auto ride = std::make_shared<TTraining>("ride.pdzt");
    ride->exercise = "Sweet Spot 2x20";
    TModalContext context{std::make_unique<TTrainingUpload>(ride, 1), "Strava"};
    ask("Question", c.yes, c.yes, std::move(context));
    EXPECT_TRUE(field.visible);
    EXPECT_EQ(field.text, c.text);
    EXPECT_EQ(field.textSettings.fontColor, c.color);
    EXPECT_EQ((field.styledSettings & ui::StyledFontColor) != 0, c.styleColor);
    EXPECT_EQ(field.keyboardType, c.keyboard);
    // Placed below the memo.
    EXPECT_FLOAT_EQ(field.y, form->lQuestion->y + form->lQuestion->height + 9);
}

// Each number appears once, so "N" plus the number names each row uniquely.
INSTANTIATE_TEST_SUITE_P(
    Numbers, QuestionFieldTest,
    ::testing::Values(
        FieldCase{36, "Sweet Spot 2x20", ui::kBlack, true, ui::KeyboardType::Default},
        FieldCase{37, "Sweet Spot 2x20", ui::kBlack, true, ui::KeyboardType::Default},
        FieldCase{73, "Reason to send the logfile?", 0xFFD3D3D3, false, ui::KeyboardType::Default},
        FieldCase{111, "Please input the code you get per eMail here.", 0xFFD3D3D3, false, ui::KeyboardType::NumberPad},
        FieldCase{134, "Please input the code you get per eMail here.", 0xFFD3D3D3, false, ui::KeyboardType::NumberPad},
        FieldCase{136, "Please input the code you get per eMail here.", 0xFFD3D3D3, false, ui::KeyboardType::NumberPad},
        FieldCase{77, "typed", ui::kBlack, true, ui::KeyboardType::Default},
        FieldCase{105, "typed", ui::kBlack, true, ui::KeyboardType::NumberPad}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return "N" + std::to_string(info.param.yes); });

TEST_F(QuestionPanelFixture, FieldHiddenForOtherNumbersAndTheMemoTakesItsHeightBack) {
    ui::Edit& field = *form->eQuestion;
    ui::Memo& memo = *form->lQuestion;
    // The layout gives the memo all the height above the buttons; it moves the memo after sizing
    // it, so heights agree within a pixel (the field and its gap are far more).
    auto full = [this, &memo] { return form->pQuestion->height - yesButton().height - memo.y - 10; };
    ask("Send us your logfile to allow us to analyse a problem.", 73, 73);
    ASSERT_TRUE(field.visible);
    EXPECT_FLOAT_EQ(memo.width, form->pQuestion->width - 12);
    // With the field shown, the memo gives up the field's height plus 20 for the field and its
    // gaps.
    EXPECT_NEAR(memo.height, full() - field.height - 20, 1.0);
    EXPECT_LE(field.y + field.height, yesButton().y);
    // Asked again while the field stays shown: the memo still ends above it.
    ask("Wrong code, please check your email again:", 73, 73);
    EXPECT_NEAR(memo.height, full() - field.height - 20, 1.0);
    EXPECT_LE(field.y + field.height, yesButton().y);
    // Number 1 has no field, so the memo gets its full height back and still ends above the
    // buttons.
    ask("Should I connect first the following device?", 1, 1);
    EXPECT_FALSE(field.visible);
    EXPECT_NEAR(memo.height, full(), 1.0);
    EXPECT_LE(memo.y + memo.height, yesButton().y);
}

// Entering the field clears a grey hint and hands the colour back to the style. Focus is cleared
// first so that the second setFocus really re-enters, and user text such as "0042" then survives.
TEST_F(QuestionPanelFixture, EnteringTheFieldRemovesOnlyAGreyHint) {
    ui::Edit& field = *form->eQuestion;
    ask("Please verify your email-address", 111, 111);
    field.setFocus();
    EXPECT_EQ(field.text, "");
    EXPECT_EQ(field.textSettings.fontColor, ui::kBlack);
    EXPECT_NE(field.styledSettings & ui::StyledFontColor, 0u);
    field.setText("0042");
    form->setFocused(nullptr);
    field.setFocus();
    EXPECT_EQ(field.text, "0042");
}

// OK is disabled by hand before each path, so each path alone must enable it: userTyped directly,
// and a key routed through the form's keyDown while the field has focus.
TEST_F(QuestionPanelFixture, TypingInTheFieldEnablesOk) {
    ask("Send us your logfile", 73, 73);
    okButton().enabled = false;
    form->eQuestion->userTyped("It crashed");
    EXPECT_TRUE(okButton().enabled);
    okButton().enabled = false;
    std::uint16_t key = 'A';
    char32_t ch = U'a';
    form->eQuestion->setFocus();
    form->keyDown(key, ch, 0);
    EXPECT_TRUE(okButton().enabled);
}

// Under the default translation the caption joins the platform without a trailing blank. After the
// display step the result string reads empty even though "Strava" was handed in.
TEST_F(QuestionPanelFixture, UploadCaptionHasNoTrailingBlankAndTakesThePlatform) {
    auto ride = std::make_shared<TTraining>("ride.pdzt");
    ask("Anna: Upload Training-Results to Strava ?", 36, 36,
        TModalContext{std::make_unique<TTrainingUpload>(ride, 1), "Strava"});
    EXPECT_EQ(yesButton().text, "upload to Strava");
    EXPECT_EQ(form->questions.modalResultString(), "");
}

// The window's client size and the expected placement of the 16:9 picture inside it.
struct BackgroundCase {
    float width, height;
    float imageLeft, imageTop, imageWidth, imageHeight;
};

class BackgroundTest : public QuestionPanelFixture, public ::testing::WithParamInterface<BackgroundCase> {};

// A 16x9 bitmap is scaled to cover the window and centred on the axis that overflows. For
// 1600x1000 the width is 1000*16/9 = 1777.78 and the left is (1600-1777.78)/2 = -88.89. For
// 1920x800 the height is 1920*9/16 = 1080 and the top is (800-1080)/2 = -140.
TEST_P(BackgroundTest, PictureFillsTheWindowAtSixteenToNine) {
    const BackgroundCase& c = GetParam();
    ui::ImageBook images;
    const auto picture = std::make_shared<ui::Bitmap>(16, 9);
    images.add("Background", picture);
    form->bitmapContainer = &images;
    form->setClientSize(c.width, c.height);
    layOut();
    ask("Should I store all program-data ...", 15, 15);
    const ui::Control& back = *form->rBackground;
    const ui::Image& image = *form->iBackground;
    EXPECT_TRUE(back.visible);
    EXPECT_EQ(back.x, 0);
    EXPECT_EQ(back.y, 0);
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_NEAR(image.x, c.imageLeft, 0.01);
    EXPECT_NEAR(image.y, c.imageTop, 0.01);
    EXPECT_NEAR(image.width, c.imageWidth, 0.01);
    EXPECT_NEAR(image.height, c.imageHeight, 0.01);
    EXPECT_EQ(image.bitmap, picture);
    // The No label sits at the picture's lower right.
    const ui::Control& label = *form->btQuestionNoLabel;
    // The label's place is measured from the picture's size, not the window's: 100 in from the
    // right and 40 up from the bottom.
    EXPECT_NEAR(label.x, c.imageWidth - label.width - 100, 0.01);
    EXPECT_NEAR(label.y, c.imageHeight - label.height - 40, 0.01);
    // The panel lies over the picture.
    EXPECT_GT(form->pQuestion->indexInParent(), back.indexInParent());
    // images is local to this test, so the form is pointed back at the shared book before it goes
    // out of scope.
    form->bitmapContainer = &ui::ImageBook::shared();
}

INSTANTIATE_TEST_SUITE_P(Windows, BackgroundTest,
                         ::testing::Values(BackgroundCase{1600, 900, 0, 0, 1600, 900},
                                           BackgroundCase{1600, 1000, -88.89f, 0, 1777.78f, 1000},
                                           BackgroundCase{1920, 800, 0, -140, 1920, 1080},
                                           BackgroundCase{1280, 800, -71.11f, 0, 1422.22f, 800}));

// 1, 7, 57 and 116 never show the background. 15, 16, 21 and 99 do; visibility is cleared before
// each of these so that every ask must set it itself.
TEST_F(QuestionPanelFixture, OnlyTheStartUpQuestionsShowTheBackground) {
    for (int yes : {1, 7, 57, 116}) {
        ask("Question", yes, yes);
        EXPECT_FALSE(form->rBackground->visible) << yes;
    }
    for (int yes : {15, 16, 21, 99}) {
        form->rBackground->visible = false;
        ask("Question", yes, yes);
        EXPECT_TRUE(form->rBackground->visible) << yes;
    }
}

// A normal question such as 7 records only hideImageVideo, disables the side menu, pages and tabs,
// and replaces the start page. The login hint 116 records nothing and leaves the workouts page
// visible and usable beside the panel.
TEST_F(QuestionPanelFixture, QuestionDisablesTheOtherPanelsExceptTheLoginHint) {
    form->showPanel(form->pWizard);
    ASSERT_TRUE(panelsEnabled());
    calls.clear();
    ask("Should I delete rider Anna?", 7, 7);
    EXPECT_EQ(calls, (std::vector<std::string>{"hideImageVideo(false,false)"}));
    EXPECT_TRUE(panelsDisabled());
    // The start page gives way to the panel.
    EXPECT_FALSE(form->pWizard->visible);
    EXPECT_TRUE(form->pQuestion->visible);
    form->btQuestionYes->click();
    form->showPanel(form->pWorkouts);
    ASSERT_EQ(activePanel(), form->pWorkouts);
    ASSERT_TRUE(panelsEnabled());
    calls.clear();
    ask("you have to log in to TrainingPeaks in Pedalzon-Browser-Dialog once", 116, 116);
    EXPECT_TRUE(calls.empty()) << calls.front();
    EXPECT_TRUE(panelsEnabled());
    EXPECT_TRUE(form->pWorkouts->visible);
    EXPECT_TRUE(form->pQuestion->visible);
}

// An information after a question shows only OK and zeroes both follow-ups. It keeps
// modalResultGiven at 0, hides the field and gives the memo its full height back.
TEST_F(QuestionPanelFixture, InformationShowsOnlyOkAndKeepsTheAnswerState) {
    ask("Should I delete rider Anna?", 7, 7);
    form->modalResultGiven = 0;
    form->eQuestion->visible = true;
    // Pages usable and shown again, as a row may leave them.
    form->enablePanels(true);
    form->pWizard->visible = true;
    calls.clear();
    form->showInfo("Please stop the running trainings first", mtError);
    form->rideDisplay.riderDisplayStep32();
    EXPECT_EQ(okButton().text, "OK");
    EXPECT_EQ(std::string(yesButton().visible ? "Y" : "-") + (okButton().visible ? "O" : "-") +
                  (noButton().visible ? "N" : "-") + (form->btQuestionTip->visible ? "T" : "-"),
              "-O--");
    EXPECT_EQ(form->modalFollowUpYes, 0);
    EXPECT_EQ(form->modalFollowUpNo, 0);
    EXPECT_EQ(form->modalResultGiven, 0);
    EXPECT_FALSE(form->eQuestion->visible);
    EXPECT_FLOAT_EQ(form->lQuestion->height,
                    form->pQuestion->height - yesButton().height - form->lQuestion->y - 10);
    // The panel was already shown: no other view is hidden for it; panels stay usable.
    EXPECT_EQ(calls, (std::vector<std::string>{"hideImageVideo(false,false)"}));
    EXPECT_TRUE(panelsEnabled());
    EXPECT_TRUE(form->pWizard->visible);
}

}  // namespace
