// The downloads tab on the headless main window: the grid's column sizing and cell look, the
// tab's openings and list button, grid clicks, content download starts, the download-times
// file, the riders' platform choice and the start page's download button.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "core/StringUtilsDate.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/downloads/DownloadsTab.h"
#include "mainform/downloads/PlanDownloads.h"
#include "mainform/editor/Playlists.h"
#include "mainform/shell/PedalzonF.h"
#include "media/PlayList.h"
#include "model/DisplayExercises.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderPlan.h"
#include "platform/Shell.h"
#include "ride/Training.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/App.h"
#include "ui/TextMetrics.h"

namespace {

// Download starts, file downloads and opened addresses are replaced by recorders. Tests therefore
// compare the calls and opened lists instead of reaching a network or a browser.
class DownloadsTabTest : public ShellFormFixture {
protected:
    void SetUp() override {
        // The fake text metrics are installed before the shell fixture's SetUp, so all measuring
        // during the tests goes through it.
        ui::TextMetrics::setCurrent(std::make_shared<ui::FakeTextMetrics>());
        ShellFormFixture::SetUp();
        form->xwidth = 1280;
        form->firstResizeDone = true;
        form->formActivated = true;
        // Each test starts with an empty rider list of its own.
        form->riderList = std::make_unique<TRiderList>();
        platform::Shell::setOpener([this](const std::string& target) {
            opened.push_back(target);
            return true;
        });
        // Records rider name, workout id, code and mode; an absent rider shows as "nil".
        form->planDownloads.downloadExerciseTrainingPeaks = [this](TRider* r, const std::string& id,
                                                                   const std::string& code, int mode) {
            calls.push_back("TP " + (r ? r->name : std::string("nil")) + " '" + id + "' '" + code + "' " +
                            std::to_string(mode));
        };
        form->planDownloads.downloadExerciseXert = [this](TRider* r, const std::string&, const std::string&, int mode) {
            calls.push_back("XE " + (r ? r->name : std::string("nil")) + " " + std::to_string(mode));
        };
        // Records the file count, "reload" or "kept" for the reload flag, and " list" when a list
        // request was asked for.
        tab().downloadFiles = [this](const TNecessaryFileList& files, TDownloadExercise*, bool reload,
                                                  bool request) {
            calls.push_back("downloadFiles " + std::to_string(files.count()) + " " + (reload ? "reload" : "kept") +
                            (request ? " list" : ""));
        };
    }
    void TearDown() override {
        platform::Shell::setOpener({});
        ShellFormFixture::TearDown();
    }

    // The tab belongs to the form and is looked up on each use.
    DownloadsTab& tab() { return DownloadsTab::of(*form); }
    ui::Grid& grid() { return control<ui::Grid>("sgDownloads"); }
    void setFullFeatureSet(bool on) { control<ui::CheckBox>("cbWizardActiveAllFunctionalities").setChecked(on); }
    // Takes the queued info message, so each message can be checked only once; gives an empty
    // string when none is queued.
    std::string pendingInfo() {
        const auto i = form->questions.takeInfo();
        return i ? i->text : std::string();
    }
    // Five rounds of message processing let work queued by a click run before the checks.
    void runQueued() {
        for (int i = 0; i < 5; ++i) ui::App::instance().processMessages();
    }
    // A rider's id is its name plus "-id". All riders share one e-mail by default, which the token
    // borrowing test relies on.
    TRider* addRider(const std::string& name, std::int64_t mask, const std::string& email = "anna@example.test") {
        auto* r = new TRider();
        r->name = name;
        r->riderID = name + "-id";
        r->email = email;
        r->useTrainingDataPlatform = mask;
        form->riderList->add(r);
        return r;
    }
    // A grid of `cols` columns with a header row and the data rows given column by column.
    void fill(const std::string& tag, int cols, const std::vector<std::vector<std::string>>& rows, float width) {
        // Clears the tab's info message before the grid is rebuilt.
        tab().clearDownloadInfoMessage();
        ui::Grid& g = grid();
        g.tagString = tag;
        g.setColCount(cols);
        g.setRowCount(static_cast<int>(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c) g.setCellText(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
        // Only the width changes; the sizing reads it when the style lookup runs.
        g.setSize(width, g.height);
    }
    std::vector<float> widths() {
        std::vector<float> out;
        for (int c = 0; c < grid().colCount(); ++c) out.push_back(grid().columnWidth(c));
        return out;
    }

    std::vector<std::string> opened;
    std::vector<std::string> calls;
};

// ---- Column sizing
// The fake measurer makes a text of k characters at font 14 7k wide; auto-size adds 5.

std::vector<std::vector<std::string>> platformRows(int titleChars, int wideCol, int wideChars) {
    // Column 8 holds "Index" in the header and 0 in the data row. The six text columns hold 5
    // characters, one column can be widened, and the title sits in column 0.
    std::vector<std::string> header = {"T", "", "", "", "", "", "", "", "Index"};
    std::vector<std::string> row(9, "");
    for (int c = 0; c < 6; ++c) row[c] = std::string(5, 'x');
    row[0] = std::string(titleChars, 'x');
    if (wideCol >= 0) row[wideCol] = std::string(wideChars, 'x');
    row[8] = "0";
    return {header, row};
}

TEST_F(DownloadsTabTest, PlatformLayoutGrowsByStepsAndNarrowsOneColumn) {
    // Six text columns of 40 and two symbol columns of 70: spare = width - 415.
    struct Case {
        const char* what;
        float width;
        int titleChars, wideCol, wideChars;
        std::vector<float> expected;
    };
    // Growth uses the largest of the steps 5, 10, 20, 40 and 60 whose sixfold is below the spare.
    // Each text column gets the step, and the title also gets the remainder. Spare 30 is not above
    // 6 * 5, so nothing grows. Spare 31 gives 45 each and 46 for the title. Spare 71 at width 486
    // takes step 10, uses 60 and gives the title 50 + 11 = 61.
    const Case cases[] = {
        {"spare 0", 415, 5, -1, 0, {40, 40, 40, 40, 40, 40, 70, 70, 0}},
        {"spare 30", 445, 5, -1, 0, {40, 40, 40, 40, 40, 40, 70, 70, 0}},
        {"step 5", 446, 5, -1, 0, {46, 45, 45, 45, 45, 45, 70, 70, 0}},
        {"step 10", 486, 5, -1, 0, {61, 50, 50, 50, 50, 50, 70, 70, 0}},
        {"step 20", 556, 5, -1, 0, {81, 60, 60, 60, 60, 60, 70, 70, 0}},
        {"step 40", 696, 5, -1, 0, {121, 80, 80, 80, 80, 80, 70, 70, 0}},
        {"step 60", 836, 5, -1, 0, {161, 100, 100, 100, 100, 100, 70, 70, 0}},
        // Too narrow: the last text column wider than half the grid gives the missing 190.
        {"overflow, wide column", 400, 5, 3, 30, {40, 40, 40, 25, 40, 40, 70, 70, 0}},
        // Too narrow without such a column: the Title column gives the missing 120.
        {"overflow, title", 400, 20, -1, 0, {25, 40, 40, 40, 40, 40, 70, 70, 0}},
    };
    // At width 400, the 30-character column is 7 * 30 + 5 = 215 wide, more than half of 400;
    // giving up the missing 190 leaves it 25. Without it, a 20-character title of 145 gives up 120
    // and also ends at 25.
    for (const Case& c : cases) {
        fill("TP", 9, platformRows(c.titleChars, c.wideCol, c.wideChars), c.width);
        tab().sgDownloadsApplyStyleLookup(nullptr);
        // The index column always ends hidden at width 0.
        EXPECT_EQ(widths(), c.expected) << c.what;
    }
}

// Sizing leaves set widths alone before the first resize, with only a header row, and with a
// single column.
TEST_F(DownloadsTabTest, SizingWaitsForTheFirstResizeAndNeedsRowsAndColumns) {
    fill("TP", 9, platformRows(5, -1, 0), 836);
    for (int c = 0; c < 9; ++c) grid().setColumnWidth(c, 33);
    form->firstResizeDone = false;
    tab().sgDownloadsApplyStyleLookup(nullptr);
    EXPECT_EQ(widths(), std::vector<float>(9, 33)) << "before the first resize";
    form->firstResizeDone = true;
    grid().setRowCount(1);
    tab().sgDownloadsApplyStyleLookup(nullptr);
    EXPECT_EQ(widths(), std::vector<float>(9, 33)) << "header row only";
    grid().setRowCount(2);
    grid().setColCount(1);
    grid().setColumnWidth(0, 33);
    tab().sgDownloadsApplyStyleLookup(nullptr);
    EXPECT_EQ(widths(), std::vector<float>(1, 33)) << "one column";
}

// A download list: 16 columns, header and data rows (Name .. Comment texts, AV, author, status).
std::vector<std::vector<std::string>> listRows(const std::vector<std::string>& av, const std::vector<std::string>& authors,
                                               const std::vector<std::string>& status) {
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"N", "S", "D", "M", "G", "Audio/Video", "Author", "L", "T", "D", "C", "", "", "", "Code", "Nr"});
    // Data rows hold the status in column 1, the A/V text in 5, the author in 6 and the row's
    // index in 15.
    for (std::size_t i = 0; i < av.size(); ++i)
        rows.push_back({"Name", status[i], "01.02", "1", "G", av[i], authors[i], "1", "x", "1:00", "c", "", "", "", "",
                        std::to_string(i)});
    return rows;
}

TEST_F(DownloadsTabTest, ListLayoutHidesColumnsThatSayNothing) {
    setFullFeatureSet(true);
    // Column indices of the A/V, status and info columns in the list layout.
    constexpr int kAV = 5, kStatus = 1, kInfo = 12;
    struct Case {
        const char* what;
        std::vector<std::string> av, authors, status;
        bool full;
        int col;
        bool shown;
    };
    const Case cases[] = {
        {"one entry: no A/V", {"A+V"}, {"x"}, {"New"}, true, kAV, false},
        {"equal A/V texts", {"A", "A"}, {"x", "x"}, {"New", "New"}, true, kAV, false},
        {"different A/V texts", {"A", "V"}, {"x", "x"}, {"New", "New"}, true, kAV, true},
        {"New and Downloaded: no status", {"A", "V"}, {"x", "x"}, {"New", "Downloaded"}, true, kStatus, false},
        {"an Update shows the status", {"A", "V"}, {"x", "x"}, {"New", "Update"}, true, kStatus, true},
        {"full feature set off: no info column", {"A", "V"}, {"x", "x"}, {"New", "New"}, false, kInfo, false},
        {"full feature set on: info column", {"A", "V"}, {"x", "x"}, {"New", "New"}, true, kInfo, true},
    };
    for (const Case& c : cases) {
        setFullFeatureSet(c.full);
        fill("DW", 16, listRows(c.av, c.authors, c.status), 3000);
        tab().sgDownloadsApplyStyleLookup(nullptr);
        // A column counts as shown when its width is above 0. A/V shows only when there are
        // several entries with differing texts. Status shows only when some entry is neither New
        // nor Downloaded. The info column shows only with the full feature set. Columns 14 and 15
        // stay hidden throughout.
        EXPECT_EQ(grid().columnWidth(c.col) > 0, c.shown) << c.what;
        EXPECT_EQ(grid().columnWidth(14), 0) << c.what;
        EXPECT_EQ(grid().columnWidth(15), 0) << c.what;
    }
}

TEST_F(DownloadsTabTest, OwnAuthorsLoseTheAuthorColumnFirst) {
    setFullFeatureSet(true);
    // Authors that are empty, a leading part of the configured maker name, or the whole name lose
    // the author column; any other author keeps it.
    form->configList.storeStringValue("MakerAuthorName", "Pedalzon Crew");
    // The widths of Name .. Comment add up to 321 (author 47) + 320 fixed: 666 leaves the
    // list 10 to 59 short, less than the equal A/V column that goes next.
    struct Case {
        std::string author;
        bool kept;
    };
    const Case cases[] = {{"", false}, {"Pedalzon", false}, {"Pedalzon Crew", false}, {"Someone", true}};
    for (const Case& c : cases) {
        fill("DW", 16, listRows({"A+V", "A+V"}, {c.author, c.author}, {"New", "New"}), 666);
        tab().sgDownloadsApplyStyleLookup(nullptr);
        EXPECT_EQ(grid().columnWidth(6) > 0, c.kept) << "'" << c.author << "'";
        // The equal A/V column is dropped in all four cases.
        EXPECT_EQ(grid().columnWidth(5), 0) << "'" << c.author << "'";
    }
}

TEST_F(DownloadsTabTest, CloudLayoutHasMinimumsAndASmallShare) {
    std::vector<std::vector<std::string>> rows = {{"ID", "K", "Up", "x", "p", "Au", "", "", "path"},
                                                  {"1", "key", "01.02", "a.pdzx", "a.pdzp", "me", "", "", "/x"}};
    fill("INFO", 9, rows, 2000);
    tab().sgDownloadsApplyStyleLookup(nullptr);
    // Even at 2000 wide each column keeps only its minimum: 60 for the first, 70 for the next
    // seven, and the last column hidden.
    EXPECT_EQ(widths(), (std::vector<float>{60, 70, 70, 70, 70, 70, 70, 70, 0}));
}

TEST_F(DownloadsTabTest, CellLookByModeAndFirstDisplayFont) {
    ui::Grid& g = grid();
    g.setColCount(16);
    g.setRowCount(11);
    for (const char* tag : {"CODE", "DW"}) {
        g.tagString = tag;
        // CODE rows alternate in pairs (3-4 and 7-8 against 1-2, 5-6 and 9-10), while DW rows
        // alternate on even rows. Normal cells get no border.
        for (int row = 1; row <= 10; ++row) {
            ui::CellLayout layout;
            tab().sgDownloadsGetCellLayout(&g, 0, row, layout, ui::CellNormal);
            const bool alternate = std::string(tag) == "CODE" ? (row == 3 || row == 4 || row == 7 || row == 8)
                                                              : row % 2 == 0;
            EXPECT_EQ(layout.fill.color, alternate ? form->gridAlternateColor : form->gridStandardColor)
                << tag << " row " << row;
            EXPECT_EQ(layout.stroke.thickness, 0);
        }
    }
    ui::CellLayout header;
    // The header cell's font is raised from 9 to 14 with a gradient fill, while column 13, one of
    // the last four, keeps 9.
    header.font.size = 9;
    tab().sgDownloadsGetCellLayout(&g, 15, 0, header, ui::CellFixed);
    EXPECT_EQ(header.font.size, 14);
    EXPECT_EQ(header.fill.kind, ui::BrushKind::Gradient);
    ui::CellLayout symbol;
    symbol.font.size = 9;
    tab().sgDownloadsGetCellLayout(&g, 13, 1, symbol, ui::CellNormal);
    EXPECT_EQ(symbol.font.size, 9) << "the last four columns keep the grid's font";

    struct Font {
        float xwidth, height, size;
    };
    // On first display the info row's font follows window width and grid height: 1100 by 150 gives
    // 14, a height of 250 gives 16 at either width, and 1280 by 400 gives 18.
    for (const Font& f : {Font{1100, 150, 14}, Font{1100, 250, 16}, Font{1280, 250, 16}, Font{1280, 400, 18}}) {
        tab().firstDownloadDisplay = true;
        form->xwidth = f.xwidth;
        g.setColCount(1);
        g.setRowCount(2);
        g.setSize(g.width, f.height);
        tab().layoutDownloadInfoMessage();
        ASSERT_TRUE(g.cell(0, 1).style.fontSize.has_value());
        EXPECT_EQ(*g.cell(0, 1).style.fontSize, f.size) << f.xwidth << "x" << f.height;
        // Row 1 takes the grid height less the header row and 20.
        EXPECT_EQ(g.rowHeight(1), f.height - g.rowHeight(0) - 20);
    }
    // Clearing ends the first-display state and returns row 1 to the default height.
    tab().clearDownloadInfoMessage();
    EXPECT_FALSE(tab().firstDownloadDisplay);
    EXPECT_EQ(g.rowHeight(1), g.defaultRowHeight);
}

// ---- Opening and list button

TEST_F(DownloadsTabTest, OpeningVariantsShowTheirPanels) {
    struct Case {
        const char* sender;
        bool bar, cloud;
    };
    for (const Case& c : {Case{"btWizardDownloadRider1TP", true, false}, Case{"btWizardDownloadCloud", false, true},
                          Case{"", false, false}}) {
        // An empty sender name stands for a call with no sender.
        ui::Control* sender = *c.sender ? form->findChild(c.sender) : nullptr;
        // btWizardDownloadRider1TP shows pDownload4, the cloud button shows pDownload3, and
        // anything else shows neither. pDownload2 then sits 2 below whichever is shown, or at 0,
        // while the grid stays at 84.
        tab().tiDownloadClick(sender);
        const ui::Control& bar = control<ui::Control>("pDownload4");
        const ui::Control& cloud = control<ui::Control>("pDownload3");
        const ui::Control& panel = control<ui::Control>("pDownload2");
        EXPECT_EQ(bar.visible, c.bar) << c.sender;
        EXPECT_EQ(cloud.visible, c.cloud) << c.sender;
        EXPECT_TRUE(form->tiDownload->visible) << c.sender;
        const float top = c.bar ? bar.height + 2 : c.cloud ? cloud.height + 2 : 0;
        EXPECT_EQ(panel.y, top) << c.sender;
        EXPECT_EQ(grid().y, 84) << c.sender;
        EXPECT_FALSE(control<ui::Control>("btDownloadCheckForUpdates").visible) << c.sender;
        EXPECT_FALSE(control<ui::Control>("btDownloadsUpdateFilter").visible) << c.sender;
    }
    // The cloud button shows the info button only with an admin key.
    tab().tiDownloadClick(form->findChild("btWizardDownloadCloud"));
    EXPECT_FALSE(control<ui::Control>("btDownloadsInfo").visible);
    EXPECT_TRUE(control<ui::Control>("btDownloadsDownloadFromCloud").visible);
    // With an admin key set, the cloud opening also shows the info button.
    form->adminKey = "admin";
    tab().tiDownloadClick(form->findChild("btWizardDownloadCloud"));
    EXPECT_TRUE(control<ui::Control>("btDownloadsInfo").visible);
}

TEST_F(DownloadsTabTest, OpeningAfterAWorkoutOfTheDayLoginShowsNothing) {
    // Login modes 4 and 5 make the opening show nothing and reset the mode to 0.
    for (int mode : {4, 5}) {
        form->tiDownload->visible = false;
        form->planDownloads.login.lastFromWizard = mode;
        tab().tiDownloadClick(form->findChild("btWizardDownloadRider1TP"));
        EXPECT_FALSE(form->tiDownload->visible) << mode;
        EXPECT_EQ(form->planDownloads.login.lastFromWizard, 0) << mode;
    }
}

TEST_F(DownloadsTabTest, ListButtonCallModeAndPlatformsWithoutList) {
    // A rider with mask 4 becomes the one to download for.
    TRider* anna = addRider("Anna", 4);
    form->planDownloads.login.riderToDownload = anna;
    auto& picker = control<ui::ComboBox>("cbDownloadsChoosePlatform");
    struct Case {
        const char* sender;
        int pickerItems;
        std::int64_t platform;
        std::vector<std::string> expected;
    };
    // The listing runs in mode 1 when called from the picker, or from the wizard button while the
    // picker holds more than one item; otherwise it runs in mode 0. Platforms 0 and 256 start no
    // download. In every case grid, picker and list button end up enabled.
    const Case cases[] = {
        {"cbDownloadsChoosePlatform", 1, 4, {"TP Anna '' '' 1"}},
        {"btWizardDownloadRider1TP", 2, 4, {"TP Anna '' '' 1"}},
        {"btWizardDownloadRider1TP", 1, 4, {"TP Anna '' '' 0"}},
        {"btDownloadsTP", 2, 4, {"TP Anna '' '' 0"}},
        {"btDownloadsTP", 1, 0, {}},
        {"btDownloadsTP", 1, 256, {}},
    };
    for (const Case& c : cases) {
        calls.clear();
        picker.clear();
        for (int i = 0; i < c.pickerItems; ++i) picker.addItem("x");
        tab().currentTrainingPlatform = c.platform;
        tab().btDownloadsTPClick(form->findChild(c.sender));
        EXPECT_EQ(calls, c.expected) << c.sender << " " << c.platform;
        EXPECT_TRUE(grid().enabled);
        EXPECT_TRUE(picker.enabled);
        EXPECT_TRUE(control<ui::Control>("btDownloadsTP").enabled);
    }
}

TEST_F(DownloadsTabTest, CalendarPagesOfThePlatforms) {
    form->configList.storeStringValue("TrainingPeaksWebHost", "https://tp.example");
    // Platform 4 opens its configured web host with "/#calendar"; platform 0 opens nothing, so
    // exactly one address is recorded.
    tab().currentTrainingPlatform = 4;
    tab().btDownloadsTPCalendarClick(nullptr);
    tab().currentTrainingPlatform = 0;
    tab().btDownloadsTPCalendarClick(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"https://tp.example/#calendar"});
    // For mask 1048576 only the end of the address is checked.
    EXPECT_EQ(tab().calendarAddress(1048576).substr(tab().calendarAddress(1048576).size() - 11), "/my-fitness");
}

// ---- Clicks

class DownloadsClickTest : public DownloadsTabTest {
protected:
    // Two entries back rows A and B, whose column 8 holds the entry index; entry 0's description
    // holds a literal backslash followed by n.
    void SetUp() override {
        DownloadsTabTest::SetUp();
        anna = addRider("Anna", 4);
        form->planDownloads.login.riderToDownload = anna;
        auto entries = std::make_shared<std::vector<TTrainingPeaksExercise>>(2);
        (*entries)[0].id = "w-1";
        (*entries)[0].description = "line one\\nline two";
        (*entries)[1].id = "w-2";
        form->workoutImport.tpEntryList = entries;
        fill("TP", 9, {{"Title", "", "", "", "", "", "", "", "Index"}, {"A", "", "", "", "", "", "", "", "0"},
                       {"B", "", "", "", "", "", "", "", "1"}},
             1000);
    }
    void click(int col, int row) {
        // The cell click runs first, then the work it queued.
        grid().onCellClick(&grid(), col, row);
        runQueued();
    }
    TRider* anna = nullptr;
};

TEST_F(DownloadsClickTest, PlatformListClicks) {
    // Column 0 does nothing. Column 7 downloads the row's entry by id in mode 0. Column 6 queues
    // the description with the backslash-n turned into a line break.
    click(0, 2);
    EXPECT_TRUE(calls.empty()) << "the Title column does nothing";
    click(7, 2);
    EXPECT_EQ(calls, std::vector<std::string>{"TP Anna 'w-2' '' 0"}) << "a row without the symbol fetches too";
    click(6, 1);
    EXPECT_EQ(pendingInfo(), "line one\nline two");
}

TEST_F(DownloadsClickTest, RunningRideRefusesUnlessCrashRebuilt) {
    // With a ride running (btStop enabled) the click is refused with a message. A stored training
    // marked as crashed lets the same click through.
    control<ui::Control>("btStop").enabled = true;
    click(7, 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(pendingInfo(), "Please stop the running trainings first");
    auto crashed = std::make_shared<TTraining>("r", "Rider", "", "", "", "", "", 190, 250, 750, 1800, nullptr, true,
                                               nullptr);
    crashed->isCrashed = true;
    form->workoutRun.trainingRider1.store(crashed);
    form->workoutRun.trainingRider1Set = true;
    click(7, 1);
    EXPECT_EQ(calls, std::vector<std::string>{"TP Anna 'w-1' '' 0"});
}

TEST_F(DownloadsClickTest, DownloadListEntryOnDiskOpensIt) {
    // The row's index 0 in column 15 points to this entry. Clicking column 13 asks the display to
    // read the file as "path|sport" instead of downloading.
    auto entry = std::make_shared<TDownloadExercise>();
    entry->workoutfilename = "/data/w.pdzx";
    entry->sportType = "Bike";
    form->contentCloud.DownloadList.downloadExerciseList.assign(1, entry);
    std::vector<std::string> row(16, "");
    row[0] = "Entry";
    row[15] = "0";
    fill("DW", 16, {std::vector<std::string>(16, "h"), row}, 1000);
    setFullFeatureSet(true);
    click(13, 1);
    EXPECT_TRUE(form->rideDisplay.doReadExerciseFromFilename);
    EXPECT_EQ(form->rideDisplay.doReadExerciseFromFilenameValue, "/data/w.pdzx|Bike");
    EXPECT_TRUE(calls.empty());
}

TEST_F(DownloadsClickTest, CodeRowJumpsToTheLibraryWorkout) {
    auto& exercises = control<ui::Grid>("sgExercises");
    // The library grid's code column is second to last.
    const int codeCol = exercises.colCount() - 2;
    exercises.setRowCount(3);
    exercises.setCellText(0, 1, "Mine");
    exercises.setCellText(codeCol, 1, "abc");
    exercises.setCellText(0, 2, "Other");
    exercises.setCellText(codeCol, 2, "abcd");
    auto entry = std::make_shared<TDownloadExercise>();
    form->contentCloud.DownloadList.downloadExerciseList.assign(1, entry);
    setFullFeatureSet(true);
    // The "[CODE:...]" part of the name is looked up in the library. The unknown "zzz" starts a
    // file download with reload and a list request. "abc" shows the workouts panel filtered to
    // rows whose code equals "abc" exactly, so "abcd" is hidden.
    for (const char* code : {"zzz", "abc"}) {
        std::vector<std::string> row(16, "");
        row[0] = std::string("Workout [CODE:") + code + "] more";
        row[15] = "0";
        fill("DW", 16, {std::vector<std::string>(16, "h"), row}, 1000);
        calls.clear();
        click(13, 1);
        if (std::string(code) == "zzz") {
            EXPECT_EQ(calls, std::vector<std::string>{"downloadFiles 0 reload list"}) << "no library workout";
            EXPECT_EQ(form->rideDisplay.showDownloadCode, "");
        } else {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(form->rideDisplay.showDownloadCode, "abc");
            EXPECT_FALSE(exercises.isRowHidden(1));
            EXPECT_TRUE(exercises.isRowHidden(2)) << "the whole code only";
            EXPECT_TRUE(form->pWorkouts->visible);
        }
    }
}

TEST_F(DownloadsClickTest, ContentDownloadsRefusedWhileBusy) {
    auto entry = std::make_shared<TDownloadExercise>();
    entry->name = "Entry";
    form->contentCloud.DownloadList.downloadExerciseList.assign(1, entry);
    std::vector<std::string> row(16, "");
    row[15] = "0";
    fill("DW", 16, {std::vector<std::string>(16, "h"), row}, 1000);
    setFullFeatureSet(true);
    // While a file download runs, another one is refused.
    form->contentCloud.inDownloadFiles = true;
    click(13, 1);
    EXPECT_EQ(pendingInfo(), "Please wait until the current download is finished to start the next download");
    form->contentCloud.inDownloadFiles = false;

    // A paused ride with web media in its playlist also refuses the download. Once playlists are
    // deactivated, the download starts.
    control<ui::Control>("btPause").enabled = true;
    form->workoutEditor.playlistGrids->playList1.addEntry("https://media.example/a.mp3", 0, 10, 10);
    click(13, 1);
    EXPECT_EQ(pendingInfo(),
              "You can´t start a download when an exercise with web-media-content is activated. Please stop the "
              "training first.");
    EXPECT_TRUE(calls.empty());
    form->workoutRun.playlistsDeactivated = true;
    click(13, 1);
    EXPECT_EQ(calls, std::vector<std::string>{"downloadFiles 0 reload list"});
}

TEST_F(DownloadsClickTest, VariantTileDownloadsAnOfferAndIgnoresAnUnknownKey) {
    auto* entry = new TDisplayExercise();
    entry->code = "abc";
    auto offer = std::make_shared<TDownloadExercise>();
    offer->code = "abc";
    entry->exerciseOnly = offer;
    form->workoutLibrary.displayExerciseList.add(entry);
    const int index = form->workoutLibrary.displayExerciseList.count() - 1;
    auto& tile = control<ui::Control>("sgDownloadExerciseOnly");
    // The tag is a display list index followed by "-E". An index past the end downloads nothing;
    // the valid index downloads that entry's offer.
    tile.tagString = std::to_string(index + 5) + "-E";
    tile.onClick(&tile);
    EXPECT_TRUE(calls.empty()) << "no library entry";
    tile.tagString = std::to_string(index) + "-E";
    tile.onClick(&tile);
    EXPECT_EQ(calls, std::vector<std::string>{"downloadFiles 0 reload list"});
}

TEST_F(DownloadsClickTest, EmbeddedContentIsWrittenOnlyInsideTheProgramFolders) {
    // Temporary program folders with an app part and a data part; the form's path points at the
    // data part.
    testsupport::TempDir root{"pedalzon-dl"};
    std::filesystem::create_directories(root.dir() + "app");
    std::filesystem::create_directories(root.dir() + "data/Workouts");
    testsupport::ProgramFolders folders(root.dir() + "app/", root.dir() + "data/");
    form->appPathRef = root.dir() + "data/";
    TDownloadExercise inside;
    // Backslash names are taken relative to the data folder: "Workouts\in.pdzx" lands in
    // data/Workouts and counts as one additional download.
    inside.pdzxFilename = "Workouts\\in.pdzx";
    inside.pdzxContent = std::make_unique<std::vector<std::string>>(std::vector<std::string>{"<x/>"});
    tab().startExerciseDownload(&inside);
    EXPECT_TRUE(std::filesystem::exists(root.dir() + "data/Workouts/in.pdzx"));
    EXPECT_EQ(tab().additionalDownloaded, 1);
    TDownloadExercise outside;
    // Names that climb with ".." write nothing in any checked place and leave the counter at 1.
    // Both calls still end in a file download without reload.
    outside.pdzxFilename = "..\\..\\x.pdzx";
    outside.pdzxContent = std::make_unique<std::vector<std::string>>(std::vector<std::string>{"<x/>"});
    outside.gpxFilename = "..\\y.gpx";
    outside.gpxContent = std::make_unique<std::vector<std::string>>(std::vector<std::string>{"<gpx/>"});
    tab().startExerciseDownload(&outside);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root.dir()).parent_path().parent_path() / "x.pdzx"));
    EXPECT_FALSE(std::filesystem::exists(root.dir() + "x.pdzx"));
    EXPECT_FALSE(std::filesystem::exists(root.dir() + "y.gpx"));
    EXPECT_EQ(tab().additionalDownloaded, 1) << "nothing written for the outside names";
    EXPECT_EQ(calls, (std::vector<std::string>{"downloadFiles 0 kept list", "downloadFiles 0 kept list"}));
}

TEST_F(DownloadsClickTest, DownloadTimesFirstLineOfANameWins) {
    testsupport::TempDir root{"pedalzon-dwlt"};
    form->appPathRef = root.dir();
    EXPECT_TRUE(tab().readDownloadTimes().empty()) << "no file";
    // Lines are name|time. A line without '|' is skipped, "&amp;" becomes "&", a trailing CR is
    // dropped, and a repeated name keeps its first time. Without the file the map is empty.
    root.write("Pedalzon.dwlt", "a.mp3|2025-03-01 10:00\nno bar\nR&amp;B.mp3|2025-03-02 11:00\na.mp3|2025-04-01 "
                                "09:00\r\n");
    const auto times = tab().readDownloadTimes();
    EXPECT_EQ(times, (std::map<std::string, std::string>{{"a.mp3", "2025-03-01 10:00"}, {"R&B.mp3", "2025-03-02 11:00"}}));
}

// ---- Riders' platform choice

TEST_F(DownloadsTabTest, UploadPlatformsTexts) {
    struct Case {
        std::int64_t mask;
        const char* text;
    };
    // Mask 0 and 32 alone give the prompt, and 32 adds nothing next to 8 either. Listed names are
    // joined with ", ".
    for (const Case& c : {Case{0, "Choose: Strava,..."}, Case{32, "Choose: Strava,..."}, Case{132, "TrainingPeaks, Intervals"},
                          Case{2, "Strava"}, Case{32 + 8, "GarminConnect"}, Case{1 + 2097152, "Strava, MapMyTracks"}})
        EXPECT_EQ(DownloadsTab::uploadPlatformsText(c.mask), c.text) << c.mask;
}

class PlatformChoiceTest : public DownloadsTabTest {
protected:
    void SetUp() override {
        DownloadsTabTest::SetUp();
        // The rider has mask 2 + 4 + 32, tokens for platform 4, and a pending login request.
        anna = addRider("Anna", 2 + 4 + 32);
        form->workoutRun.rider1 = anna;
        anna->tokens()->tpPlatformRefreshToken = "TP-R";
        anna->tokens()->tpPlatformBearer = "TP-B";
        anna->requestedToLogin = true;
    }
    // The check boxes are named cbConnectionsStravaX plus an index.
    ui::CheckBox& box(int i) { return control<ui::CheckBox>(("cbConnectionsStravaX" + std::to_string(i)).c_str()); }
    TRider* anna = nullptr;
};

TEST_F(PlatformChoiceTest, ClosingWithoutChangeKeepsEverything) {
    tab().showPlatformChoice(anna);
    EXPECT_TRUE(control<ui::Control>("rConnectionsStravaX").visible);
    EXPECT_TRUE(box(0).isChecked()) << "bit 2 shows as Strava";
    EXPECT_TRUE(box(1).isChecked());
    EXPECT_FALSE(box(3).visible);
    testsupport::LogCapture log;
    // The first exit rewrites the mask from the boxes and logs the change. It also clears the
    // login request and hides the panel.
    tab().iConnectionsStravaXExitClick(nullptr);
    // Bits 2 and 32 are not carried over: the mask changes to 1 + 4.
    EXPECT_EQ(anna->useTrainingDataPlatform, 1 + 4);
    EXPECT_TRUE(log.contains("iConnectionsStravaXExitClick: changed"));
    EXPECT_FALSE(anna->requestedToLogin);
    EXPECT_FALSE(control<ui::Control>("rConnectionsStravaX").visible);

    // A second round with nothing changed writes no log entry, sets no connection change and keeps
    // the login request.
    anna->requestedToLogin = true;
    form->sensorIntake.connectionsChanged = false;
    tab().showPlatformChoice(anna);
    tab().iConnectionsStravaXExitClick(nullptr);
    EXPECT_FALSE(log.contains("iConnectionsStravaXExitClick: changed"));
    EXPECT_FALSE(form->sensorIntake.connectionsChanged);
    EXPECT_TRUE(anna->requestedToLogin);
    EXPECT_EQ(anna->useTrainingDataPlatform, 1 + 4);
}

TEST_F(PlatformChoiceTest, UntickingClearsTokensAndTickingBorrowsThem) {
    // A second rider with the same e-mail holds a refresh token for platform 4.
    TRider* bert = addRider("Bert", 4);
    bert->tokens()->tpPlatformRefreshToken = "BERT-R";
    tab().showPlatformChoice(anna);
    // Unticking box 1 clears the rider's refresh and bearer tokens for that platform and marks the
    // connections as changed. Ticking it again copies the other rider's refresh token.
    box(1).setChecked(false);
    tab().iConnectionsStravaXExitClick(nullptr);
    EXPECT_EQ(anna->tokens()->tpPlatformRefreshToken, "");
    EXPECT_EQ(anna->tokens()->tpPlatformBearer, "");
    EXPECT_TRUE(form->sensorIntake.connectionsChanged);
    EXPECT_EQ(control<ui::ComboBox>("cbConnectionsStrava1X").selectedText(), "Strava");
    tab().showPlatformChoice(anna);
    box(1).setChecked(true);
    tab().iConnectionsStravaXExitClick(nullptr);
    EXPECT_EQ(anna->tokens()->tpPlatformRefreshToken, "BERT-R") << "same e-mail";
}

TEST_F(PlatformChoiceTest, RemovingTheWorkoutOfTheDaysPlatformDropsIt) {
    TExercise workout;
    // The workout of the day comes from platform 4: unticking box 0 keeps it, while unticking box
    // 1 drops it.
    workout.platformSource = 4;
    anna->workoutOfTheDay = &workout;
    tab().showPlatformChoice(anna);
    box(0).setChecked(false);
    tab().iConnectionsStravaXExitClick(nullptr);
    EXPECT_EQ(anna->workoutOfTheDay, &workout) << "its platform stays";
    tab().showPlatformChoice(anna);
    box(1).setChecked(false);
    tab().iConnectionsStravaXExitClick(nullptr);
    EXPECT_EQ(anna->workoutOfTheDay, nullptr);
}

TEST_F(PlatformChoiceTest, PickerItemZeroIsIgnored) {
    // Item 0 does nothing. Any other item asks the display for a rechoice, keeps the index and
    // disables the picker meanwhile.
    tab().cbDownloadsChoosePlatformRadioButtonClick(0);
    EXPECT_FALSE(form->rideDisplay.doRechoosePlatform);
    tab().cbDownloadsChoosePlatformRadioButtonClick(2);
    EXPECT_TRUE(form->rideDisplay.doRechoosePlatform);
    EXPECT_EQ(tab().doRechoosePlatFormIndex, 2);
    EXPECT_FALSE(control<ui::Control>("cbDownloadsChoosePlatform").enabled);
}

// ---- Start page's download button

TEST_F(DownloadsTabTest, GarminOnlyRiderGetsTheCalendarPage) {
    form->configList.storeStringValue("GarminConnectHost", "https://garmin.example");
    // Mask 8 alone makes the button open the configured host's calendar page instead of the tab,
    // with no download started.
    TRider* anna = addRider("Anna", 8);
    form->workoutRun.rider1 = anna;
    tab().btWizardDownloadRider1TPClick(form->findChild("btWizardDownloadRider1TP"));
    EXPECT_EQ(opened, std::vector<std::string>{"https://garmin.example/modern/calendar"});
    EXPECT_FALSE(form->tiDownload->visible);
    EXPECT_TRUE(calls.empty());
}

TEST_F(DownloadsTabTest, PickerOfAPlanRiderAndANewChoice) {
    // The fake clock fixes the day from which the date edit is set.
    core::FakeClock clock(core::encodeDateTime(2025, 3, 20, 12, 0, 0, 0));
    // Mask 4 + 8 + 1048576 and a plan: the picker lists 4, the plan as 256, and 1048576, each text
    // led by a space; bit 8 gets no item.
    TRider* anna = addRider("Anna", 4 + 8 + 1048576);
    anna->currentPlan = "Base";
    form->workoutRun.rider1 = anna;
    tab().btWizardDownloadRider1TPClick(form->findChild("btWizardDownloadRider1TP"));
    auto& picker = control<ui::ComboBox>("cbDownloadsChoosePlatform");
    ASSERT_EQ(picker.count(), 3);
    EXPECT_EQ(picker.items[0].text, " TrainingPeaks");
    EXPECT_EQ(picker.items[1].text, " Base");
    EXPECT_EQ(picker.items[2].text, " Xert");
    EXPECT_EQ(tab().cbDownloadsChoosePlatformValues, (std::vector<std::int64_t>{4, 256, 1048576}));
    EXPECT_TRUE(picker.visible);
    EXPECT_EQ(picker.height, 50);
    // The first item is listed at once in mode 1, and the date edit moves to three days before the
    // clock's day, keeping its time.
    EXPECT_EQ(calls, std::vector<std::string>{"TP Anna '' '' 1"});
    EXPECT_EQ(control<ui::TextControl>("btDownloadsTP").text, "Read TrainingPeaks-Workout-List");
    EXPECT_EQ(control<ui::TextControl>("lDownloadsTPInfo").text.rfind("Anna: You can download", 0), 0u);
    EXPECT_EQ(static_cast<int>(control<ui::DateEdit>("eDownloadsTPDate").date()),
              static_cast<int>(core::encodeDateTime(2025, 3, 17, 12, 0, 0, 0)));
    EXPECT_TRUE(control<ui::Control>("eDownloadsTPDate").visible);

    // Xert hides the date controls.
    calls.clear();
    // Rechoosing item 2 stores its value as the download platform and lists it in mode 1. It also
    // hides the date controls and moves the chosen item to the top.
    tab().doRechoosePlatFormIndex = 2;
    tab().btWizardDownloadRider1TPClick(&picker);
    EXPECT_EQ(anna->downloadTrainingDataPlatform, 1048576);
    EXPECT_EQ(calls, std::vector<std::string>{"XE Anna 1"});
    EXPECT_FALSE(control<ui::Control>("eDownloadsTPDate").visible);
    EXPECT_FALSE(control<ui::Control>("cbDownloadsTPRange").visible);
    EXPECT_EQ(picker.items[0].text, " Xert");

    // Choosing the plan stores 256 and shows the workout list.
    calls.clear();
    // Item 1, the plan, stores 256 and starts no download; the picker moves into the workouts
    // panel.
    tab().doRechoosePlatFormIndex = 1;
    tab().btWizardDownloadRider1TPClick(&picker);
    EXPECT_EQ(anna->downloadTrainingDataPlatform, 256);
    EXPECT_EQ(tab().currentTrainingPlatform, 256);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(picker.items[0].text, " Base");
    EXPECT_EQ(picker.parent(), form->pWorkouts);
}

TEST_F(DownloadsTabTest, ANewDownloadPlatformEmptiesTheStartPageTile) {
    // The workout of the day from platform 4 is shown on the tile before any rechoice.
    form->finishedFormActivated = true;
    TRider* anna = addRider("Anna", 4 + 1048576);
    anna->downloadTrainingDataPlatform = 4;
    form->workoutRun.rider1 = anna;
    std::shared_ptr<TExercise> workout = TExerciseList::createEmptyExerciseX(false, "Road");
    workout->platformSource = 4;
    form->planDownloads.downloadedWorkoutOfTheDay[0] = workout;
    anna->workoutOfTheDay = workout.get();
    auto& tile = control<ui::Control>("iWizardWorkoutRider1");
    form->contentCloud.readWorkoutOfTheDay(true, anna);
    ASSERT_TRUE(tile.visible);
    ASSERT_GT(tile.childCount(), 0);
    EXPECT_TRUE(control<ui::Control>("iWizardWorkoutChoose1").visible);
    tab().btWizardDownloadRider1TPClick(form->findChild("btWizardDownloadRider1TP"));
    ASSERT_EQ(tab().cbDownloadsChoosePlatformValues, (std::vector<std::int64_t>{4, 1048576}));
    auto& picker = control<ui::ComboBox>("cbDownloadsChoosePlatform");
    // Cleared so the test can see whether a rechoice sets it.
    form->doDisplayRiderHello = false;

    // The same platform again keeps the workout and its tile.
    tab().doRechoosePlatFormIndex = 0;
    tab().btWizardDownloadRider1TPClick(&picker);
    EXPECT_EQ(anna->workoutOfTheDay, workout.get());
    EXPECT_TRUE(tile.visible);
    EXPECT_FALSE(form->doDisplayRiderHello);

    // Another one lets it go: the tile empties and the start page asks again when shown.
    tab().doRechoosePlatFormIndex = 1;
    // Another platform lets the workout go. The rider and the downloaded slot lose it, the tile
    // and its buttons hide, the tile empties, and the hello display is due again.
    tab().btWizardDownloadRider1TPClick(&picker);
    EXPECT_EQ(anna->downloadTrainingDataPlatform, 1048576);
    EXPECT_EQ(anna->workoutOfTheDay, nullptr);
    EXPECT_EQ(form->planDownloads.downloadedWorkoutOfTheDay[0], nullptr);
    EXPECT_FALSE(tile.visible);
    EXPECT_EQ(tile.childCount(), 0);
    EXPECT_FALSE(control<ui::Control>("iWizardWorkoutChoose1").visible);
    EXPECT_FALSE(control<ui::Control>("iWizardWorkoutRider1X").visible);
    EXPECT_TRUE(form->doDisplayRiderHello);
}

TEST_F(DownloadsTabTest, ATileWhoseRiderLostItsWorkoutOfTheDayEmpties) {
    form->finishedFormActivated = true;
    TRider* anna = addRider("Anna", 0);
    form->workoutRun.rider1 = anna;
    std::shared_ptr<TExercise> workout = TExerciseList::createEmptyExerciseX(false, "Road");
    anna->workoutOfTheDay = workout.get();
    auto& tile = control<ui::Control>("iWizardWorkoutRider1");
    form->contentCloud.readWorkoutOfTheDay(true, anna);
    ASSERT_TRUE(tile.visible);
    ASSERT_GT(tile.childCount(), 0);
    // Let go elsewhere (a reload, a failed import): the next reading shows no stale diagram.
    anna->workoutOfTheDay = nullptr;
    // After the rider loses the workout, the next reading hides and empties the tile, and no
    // workout of the day counts as running.
    form->contentCloud.readWorkoutOfTheDay(true, anna);
    EXPECT_FALSE(tile.visible);
    EXPECT_EQ(tile.childCount(), 0);
    EXPECT_FALSE(control<ui::Control>("iWizardWorkoutChoose1").visible);
    EXPECT_FALSE(form->contentCloud.workoutOfTheDayRunning());
}

TEST_F(DownloadsTabTest, DonePlanWorkoutsAreTickedWithTheirDayAndAShortRide) {
    core::FakeClock clock(core::encodeDateTime(2025, 3, 20, 12, 0, 0, 0));
    TRider* anna = addRider("Anna", 4);
    anna->riderPlan = std::make_unique<TRiderPlan>();
    // Done this year, shorter than planned; done last year in full; marked by hand.
    anna->riderPlan->addDoneExercise("c0", "", 3600, 1800, core::encodeDateTime(2025, 3, 14, 9, 0, 0, 0));
    anna->riderPlan->addDoneExercise("c1", "", 3600, 3600, core::encodeDateTime(2024, 3, 14, 9, 0, 0, 0));
    anna->riderPlan->addDoneExercise("c2", "", 3600, 0, 0);
    anna->riderPlan->addDoneExercise("c4", "", 3600, 3600, core::encodeDateTime(2025, 3, 1, 9, 0, 0, 0));
    // Five library entries c0 to c4; c3 has no done record.
    auto& list = form->workoutLibrary.displayExerciseList;
    for (const char* code : {"c0", "c1", "c2", "c3", "c4"}) {
        auto* entry = new TDisplayExercise();
        entry->code = code;
        list.add(entry);
    }
    auto& exercises = control<ui::Grid>("sgExercises");
    // The last column of the library grid holds each row's index into the display list.
    const int last = exercises.colCount() - 1;
    exercises.setRowCount(6);
    // The short ride's text is the 1800 s actually ridden, formatted by getDurationStr.
    const std::string shortRide = TStringUtils::getDurationStr(1800);
    // This year's day loses its year whether the format puts it last or first.
    struct Case {
        const char* format;
        const char* separator;
        std::string thisYear;
        std::string lastYear;
    } cases[] = {
        {"dd.MM.yyyy", ".", "14.03", "14.03.2024"},
        {"yyyy-MM-dd", "-", "03-14", "2024-03-14"},
    };
    for (const Case& c : cases) {
        form->myFormatSettings.longDateFormat = form->myFormatSettings.shortDateFormat = c.format;
        form->myFormatSettings.dateSeparator = c.separator;
        const std::vector<std::string> names = {"Hill", "Tempo", "Easy", "Open", "Rest (✔)"};
        for (int r = 1; r <= 5; ++r) {
            exercises.setCellText(0, r, names[static_cast<std::size_t>(r - 1)]);
            exercises.setCellText(last, r, std::to_string(r - 1));
        }
        // This year's entry loses its year in either format and shows the short ride. Last year's
        // keeps the full date with no duration, and an entry without a date gets a bare tick.
        tab().markPlanDone(anna);
        EXPECT_EQ(exercises.cellText(0, 1), "Hill (✔ " + c.thisYear + ": " + shortRide + ")") << c.format;
        EXPECT_EQ(exercises.cellText(0, 2), "Tempo (✔ " + c.lastYear + ")") << c.format;
        EXPECT_EQ(exercises.cellText(0, 3), "Easy (✔)");
        EXPECT_EQ(exercises.cellText(0, 4), "Open");      // not done
        EXPECT_EQ(exercises.cellText(0, 5), "Rest (✔)");  // ticked before: left as it is
    }
}

}  // namespace
