/*
 * Exercises the main window's services on a fresh headless form from ShellFormFixture. It covers
 * the rating question thresholds, combo selection by text, round button sizing, the open, save and
 * folder dialogs, the hourglass cursor, the media info memo's sizing and style, the floating info
 * boxes, the desktop entry text and the contact button. Dialog and cursor tests replace ui::App
 * hooks with lambdas that record what they are passed and return a chosen answer, so no real
 * dialog opens. Time-dependent tests pin the clock with core::FakeClock, counted in days with a
 * fraction. The contact tests put FakeXdgOpen in place of the system opener.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/Folders.h"
#include "tests/mainform/shell/FakeXdgOpen.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::EnvVar;
using testsupport::TempDir;

// One row of the rating table: answer, date and starts go into the form's last-question fields,
// and asked says whether a question must come out.
struct RatingCase {
    const char* name;
    int answer;
    int daysAgo;
    int starts;
    bool asked;
};

class RatingTest : public ShellFormFixture, public ::testing::WithParamInterface<RatingCase> {};

TEST_P(RatingTest, AsksWhenDaysAndStartsReachTheThreshold) {
    const RatingCase& c = GetParam();
    // Today is day 45000 plus a fraction, so a stored date of 45000 - daysAgo lies exactly daysAgo
    // whole days back.
    core::FakeClock clock(45000.75);
    form->lastRatingQuestionAnswer = c.answer;
    form->lastRatingQuestionDate = 45000 - c.daysAgo;
    form->lastRatingQuestionEvents = c.starts;
    // The return value and the question queue must agree: a question is queued only when
    // checkRatingQuestion returns true.
    EXPECT_EQ(form->checkRatingQuestion(), c.asked);
    const auto question = form->questions.takeQuestion();
    ASSERT_EQ(question.has_value(), c.asked);
    if (question) {
        EXPECT_EQ(question->text, "If you enjoy using this app, would you mind taking a moment to rate it.");
        // Both answers carry the same follow-up value, 57.
        EXPECT_EQ(question->yes, 57);
        EXPECT_EQ(question->no, 57);
    }
}

// With answer 0, both 30 days and 30 starts are needed, and one short of either gives no question.
// With answer 2, 3 days and 3 starts suffice but 2 starts do not. Answers 1 and 3 never ask again,
// even after 400 days and 400 starts.
INSTANTIATE_TEST_SUITE_P(Thresholds, RatingTest,
                         ::testing::Values(RatingCase{"Never29Starts", 0, 30, 29, false},
                                           RatingCase{"Never30Starts", 0, 30, 30, true},
                                           RatingCase{"Never29Days", 0, 29, 30, false},
                                           RatingCase{"No3Days3Starts", 2, 3, 3, true},
                                           RatingCase{"No2Starts", 2, 3, 2, false},
                                           RatingCase{"YesNeverAgain", 1, 400, 400, false},
                                           RatingCase{"OkNeverAgain", 3, 400, 400, false}),
                         [](const ::testing::TestParamInfo<RatingCase>& info) { return std::string(info.param.name); });

// selectComboItemByText matches whole and case-sensitive text: "EN" selects index 1 and "DE" index
// 0. "en", "" and "EN " match nothing and leave the index at -1, so a miss clears the earlier
// selection.
TEST_F(ShellFormFixture, ComboItemsAreSelectedByExactText) {
    auto& languages = control<ui::ComboBox>("cbConfigLanguage");
    const struct {
        const char* text;
        int index;
    } cases[] = {{"EN", 1}, {"DE", 0}, {"en", -1}, {"", -1}, {"EN ", -1}};
    for (const auto& c : cases) {
        // Starting every case from index 0 makes a miss visible as a change to -1 rather than a
        // leftover value.
        languages.setItemIndex(0);
        TPedalzonF::selectComboItemByText(languages, c.text);
        EXPECT_EQ(languages.itemIndex(), c.index) << '"' << c.text << '"';
    }
    ui::ComboEdit edit("cePlatforms");
    // An empty list yields "", and items are joined by CR LF with no trailing separator.
    EXPECT_EQ(TPedalzonF::getComboEditItemsText(edit), "");
    for (const char* t : {"a", "b", "c"}) edit.addItem(t);
    EXPECT_EQ(TPedalzonF::getComboEditItemsText(edit), "a\r\nb\r\nc");
}

// On a corner button the new height also sets both radii to half of it (40 gives 20), while a
// plain rectangle only takes the height and keeps radius 0.
TEST_F(ShellFormFixture, RoundButtonHeightSetsCornerRadii) {
    ui::CornerButton round("btRound");
    round.setBounds(0, 0, 120, 30);
    TPedalzonF::setRoundButtonHeight(round, 40);
    EXPECT_EQ(round.height, 40);
    EXPECT_EQ(round.xRadius, 20);
    EXPECT_EQ(round.yRadius, 20);
    ui::Rectangle plain("rPlain");
    plain.setBounds(0, 0, 120, 30);
    TPedalzonF::setRoundButtonHeight(plain, 40);
    EXPECT_EQ(plain.height, 40);
    EXPECT_EQ(plain.xRadius, 0);
}

// chosen is what the dialog hook returns, with nullopt standing for cancel; expected is what
// getOpenFileNames must hand back.
struct OpenCase {
    const char* name;
    bool several;
    std::optional<std::vector<std::string>> chosen;
    std::vector<std::string> expected;
};

class OpenDialogTest : public ShellFormFixture, public ::testing::WithParamInterface<OpenCase> {};

// The filter string is split at every second '|' into description and pattern pairs, two here;
// title, folder and multiSelect reach the hook unchanged.
TEST_P(OpenDialogTest, ReturnsTheChosenFilesInOrder) {
    const OpenCase& c = GetParam();
    ui::FileDialogOptions seen;
    ui::App::instance().hooks.openDialog = [&](const ui::FileDialogOptions& o) {
        seen = o;
        return c.chosen;
    };
    EXPECT_EQ(form->getOpenFileNames("Import", "/home/rider/Music", "Music|*.mp3;*.ogg|All files|*.*", c.several),
              c.expected);
    EXPECT_EQ(seen.title, "Import");
    EXPECT_EQ(seen.initialDir, "/home/rider/Music");
    EXPECT_EQ(seen.multiSelect, c.several);
    EXPECT_EQ(seen.filters, (std::vector<std::string>{"Music|*.mp3;*.ogg", "All files|*.*"}));
}

// The "Several" row has a '|' inside a file name and an unsorted order, showing that results come
// back as given, neither split nor sorted; cancel yields an empty vector.
INSTANTIATE_TEST_SUITE_P(
    Dialog, OpenDialogTest,
    ::testing::Values(OpenCase{"OneOfSeveral", true, std::vector<std::string>{"/m/a.mp3"}, {"/m/a.mp3"}},
                      OpenCase{"Several", true,
                               std::vector<std::string>{"/m/b.mp3", "/m/a|c.mp3", "/m/0.ogg"},
                               {"/m/b.mp3", "/m/a|c.mp3", "/m/0.ogg"}},
                      OpenCase{"Single", false, std::vector<std::string>{"/m/x.gpx"}, {"/m/x.gpx"}},
                      OpenCase{"Cancelled", true, std::nullopt, {}}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// One recorder and one answer serve both hooks; the save dialog receives the proposed file name
// and returns "" on cancel.
TEST_F(ShellFormFixture, SaveAndFolderDialogs) {
    ui::FileDialogOptions seen;
    std::optional<std::string> answer;
    ui::App::instance().hooks.saveDialog = [&](const ui::FileDialogOptions& o) {
        seen = o;
        return answer;
    };
    ui::App::instance().hooks.folderDialog = [&](const ui::FileDialogOptions& o) {
        seen = o;
        return answer;
    };
    answer = "/r/ride.tcx";
    EXPECT_EQ(form->getSaveFileName("Export", "/r", "ride.tcx", "TCX|*.tcx"), "/r/ride.tcx");
    EXPECT_EQ(seen.fileName, "ride.tcx");
    answer.reset();
    EXPECT_EQ(form->getSaveFileName("Export", "/r", "ride.tcx", "TCX|*.tcx"), "");
    // On cancel, selectDirectory returns the start folder when its third argument is true and ""
    // when it is false; seen shows the dialog still opened at /start.
    EXPECT_EQ(form->selectDirectory("Folder", "/start", true), "/start");
    EXPECT_EQ(form->selectDirectory("Folder", "/start", false), "");
    EXPECT_EQ(seen.initialDir, "/start");
    answer = "/chosen";
    EXPECT_EQ(form->selectDirectory("Folder", "/start", true), "/chosen");
}

// A second showHourglass sets Wait again but does not stack, so a single hideHourglass brings back
// Default.
TEST_F(ShellFormFixture, HourglassDoesNotNest) {
    std::vector<ui::Cursor> cursors;
    ui::App::instance().hooks.setCursor = [&](ui::Cursor c) { cursors.push_back(c); };
    form->showHourglass();
    form->showHourglass();
    EXPECT_TRUE(form->doShowHourGlass);
    EXPECT_EQ(ui::App::instance().cursor(), ui::Cursor::Wait);
    form->hideHourglass();
    EXPECT_FALSE(form->doShowHourGlass);
    EXPECT_EQ(ui::App::instance().cursor(), ui::Cursor::Default);
    EXPECT_EQ(cursors, (std::vector<ui::Cursor>{ui::Cursor::Wait, ui::Cursor::Wait, ui::Cursor::Default}));
}

// The memo height tracks its content plus 4 up to a limit of the play files grid height minus the
// audio info button height minus 4. The second argument is seconds: at day 45000.5, a value of 5
// puts displayMediaInfoTime 5/86400 of a day ahead.
TEST_F(ShellFormFixture, MediaInfoGrowsUpToThePlayFilesGrid) {
    core::FakeClock clock(45000.5);
    auto& memo = control<ui::Memo>("mMediaInfo");
    const float limit = control<ui::Control>("sgPlayFiles").height -
                        control<ui::Control>("btPlayer_DisplayAudioInfo").height - 4;
    form->showMediaInfo("Song A - Artist", 5);
    EXPECT_TRUE(memo.visible);
    EXPECT_EQ(memo.textSettings.font.size, 18);
    EXPECT_EQ(memo.lines, (std::vector<std::string>{"Song A - Artist"}));
    EXPECT_FLOAT_EQ(memo.height, memo.contentHeight() + 4);
    EXPECT_NEAR((form->displayMediaInfoTime - 45000.5) * 86400.0, 5.0, 1e-6);
    std::string longText;
    for (int i = 0; i < 200; ++i) longText += "line " + std::to_string(i) + "\r\n";
    // Two hundred lines overflow the limit, so the height is clamped to it exactly.
    form->showMediaInfo(longText, 3);
    EXPECT_GT(memo.contentHeight() + 4, limit);
    EXPECT_FLOAT_EQ(memo.height, limit);
}

// The memo's style lookup copies the book's "background" element and gives the copy margins of -2
// and the expected fill and stroke color, leaving the shared book at 0. Clearing the current book
// at the end keeps later tests free of it.
TEST_F(ShellFormFixture, MediaInfoBackgroundIsSalmonAndWider) {
    auto book = std::make_shared<ui::StyleBook>();
    ui::Style memoStyle;
    memoStyle.name = "memostyle";
    ui::StyleElement background;
    background.name = "background";
    memoStyle.elements = {background};
    book->add(memoStyle);
    auto& memo = control<ui::Memo>("mMediaInfo");
    ui::StyleBook::setCurrent(book);
    memo.applyStyleLookup();
    const ui::StyleElement* applied = memo.findStyleResource("background");
    ASSERT_NE(applied, nullptr);
    EXPECT_EQ(applied->margins.left, -2);
    EXPECT_EQ(applied->margins.bottom, -2);
    EXPECT_EQ(applied->fill.color, 0xFFFFA07Au);
    EXPECT_EQ(applied->stroke.color, 0xFFFFA07Au);
    // The book itself is not changed.
    EXPECT_EQ(book->find("memostyle")->find("background")->margins.left, 0);
    ui::StyleBook::setCurrent(nullptr);
}

// A click on mNextInfo or on mNextInfoT hides mNextInfo; a gear click calls the workout run's
// hidePopupInfo hook exactly once.
TEST_F(ShellFormFixture, FloatingBoxes) {
    auto& next = control<ui::Control>("mNextInfo");
    for (const char* clicked : {"mNextInfo", "mNextInfoT"}) {
        next.visible = true;
        control<ui::Control>(clicked).click();
        EXPECT_FALSE(next.visible) << clicked;
    }
    int hidden = 0;
    form->workoutRun.hidePopupInfo = [&] { ++hidden; };
    form->gearRectClick(nullptr);
    EXPECT_EQ(hidden, 1);
}

// In Exec, a double quote, $ or backslash first gets a backslash, then every backslash is doubled,
// and % becomes %%. Path is the folder with its trailing slash, with its backslash doubled in the
// third row, and Icon is images/Pedalzon.png under that folder.
TEST(DesktopEntryTest, ProgramPathQuotedAsTheEntryRulesSay) {
    const struct {
        const char* path;
        const char* exec;
        const char* folder;
    } cases[] = {
        {"/usr/lib/pedalzon/pedalzon", R"(Exec="/usr/lib/pedalzon/pedalzon")", "/usr/lib/pedalzon/"},
        {"/opt/Pedal zon/bin/pedal\"zon$1%", R"(Exec="/opt/Pedal zon/bin/pedal\\"zon\\$1%%")", "/opt/Pedal zon/bin/"},
        {"/opt/a\\b/pedalzon", R"(Exec="/opt/a\\\\b/pedalzon")", R"(/opt/a\\b/)"},
    };
    for (const auto& c : cases) {
        const std::string folder = c.folder;
        EXPECT_EQ(TPedalzonF::desktopEntryText(c.path),
                  "[Desktop Entry]\nType=Application\nName=Pedalzon\nComment=Pedalzon - Indoor Cycling App\n" +
                      std::string(c.exec) + "\nPath=" + folder + "\nIcon=" + folder + "images/Pedalzon.png\n")
            << c.path;
    }
}

// Without Ctrl, the button hands the contact page address to the opener as a single argument line.
TEST_F(ShellFormFixture, ContactOpensTheContactPage) {
    FakeXdgOpen xdg;
    form->btContactClick(nullptr);
    EXPECT_EQ(xdg.arguments(), "https://pedalzon.example/contact\n");
}

// With Ctrl held, the button writes Pedalzon.desktop under HOME's Downloads (with XDG_CONFIG_HOME
// cleared), built from the running program's path. The later sleep gives a spawned opener time to
// show before ran() is checked.
TEST_F(ShellFormFixture, ContactWithCtrlWritesADesktopEntry) {
    TempDir home;
    EnvVar homeVar("HOME", home.dir());
    EnvVar config("XDG_CONFIG_HOME", std::nullopt);
    FakeXdgOpen xdg;
    ui::App::instance().setKeyboardModifiers(ui::CtrlKey);
    form->btContactClick(nullptr);
    ui::App::instance().setKeyboardModifiers(0);
    const std::string file = home.dir() + "Downloads/Pedalzon.desktop";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(testsupport::readFile(file), TPedalzonF::desktopEntryText(platform::programPath()));
    // Nothing was opened or run.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(xdg.ran());
}

}  // namespace
