// The downloads page's offer grid, its summary and media filter, and the library's loading of
// the download offers (broken list, waiting for a newer list).

#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/FormatSettings.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/shell/PedalzonF.h"
#include "model/DisplayExercises.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/Bitmap.h"
#include "ui/Style.h"
#include "ui/TextMetrics.h"

namespace {

// One entry of the generated list: `code` names both the entry and its exercise file, each of
// `files` becomes one more filelist line, and `extra` is raw XML placed before the filelist.
struct Offer {
    std::string code;
    std::string name;
    std::vector<std::string> files;  // stored names
    std::string extra;               // more child lines
};

// Builds the XML of a download list. Every entry gets the same folder, author and a duration of
// 3725 seconds, which the grid shows as 1:02:05. Every entry's filelist starts with the exercise
// file itself at 2.097.152 bytes, written with dots between thousands.
std::string listText(const std::vector<Offer>& offers) {
    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Pedalzon>\n<PedalzonDownloadlist version=\"57\">\n";
    for (const Offer& o : offers) {
        t += "<entry>\n<name>" + o.name + "</name>\n<code>" + o.code + "</code>\n<sportType>All</sportType>\n"
             "<filename>{programData}\\downloads\\exercises\\Misc\\" + o.code + ".pdzx</filename>\n"
             "<group>downloads\\exercises\\Misc\\</group>\n<author>Team</author>\n<duration>3725</duration>\n" + o.extra +
             "<filelist>\n<file name=\"{programData}\\downloads\\exercises\\Misc\\" + o.code +
             ".pdzx\" size=\"2.097.152\" lastUpdate=\"2026-10-02 08:00\"/>\n";
        // Each extra file adds 1.048.576 bytes, so an entry's MB column is 2,0 plus 1,0 per file:
        // 2,0, 3,0 and 4,0 in the grid test.
        for (const std::string& f : o.files) t += "<file name=\"" + f + "\" size=\"1.048.576\"/>\n";
        t += "</filelist>\n</entry>\n";
    }
    return t + "</PedalzonDownloadlist>\n</Pedalzon>\n";
}

// Writes `text` as the only member of a zip at `path`, creating the folders first and truncating
// any older archive. A failed ASSERT returns from this void helper, and gtest records the failure.
void writeZip(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    // With freep 0, libzip does not free the buffer and reads it only at zip_close. `text` is a
    // parameter reference, so it stays alive until that call.
    zip_source_t* s = zip_source_buffer(z, text.data(), text.size(), 0);
    ASSERT_GE(zip_file_add(z, "Pedalzon.dlst.xml", s, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(z), 0);
}

// Fixture for the downloads page on the shell form, with every program path inside one temporary
// folder.
class DownloadListPage : public ShellFormFixture {
protected:
    testsupport::TempDir data{"pedalzon-data"};
    testsupport::LogCapture log;
    // The grid's pictures, whatever the shared book holds in this process.
    ui::ImageBook images;

    // The fake text metrics are set before the base SetUp runs, so the base setup already measures
    // text with them.
    void SetUp() override {
        ui::TextMetrics::setCurrent(std::make_shared<ui::FakeTextMetrics>());
        ShellFormFixture::SetUp();
        // Registers 4×4 bitmaps under the two names the grid's pictures are looked up by.
        for (const char* name : {"Download", "WorkoutInfo"}) images.add(name, std::make_shared<ui::Bitmap>(4, 4));
        form->bitmapContainer = &images;
        // The app and program-data paths all point into the temp folder, so `{programData}` in the
        // list resolves there. That is how b2.pdzx written below counts as already on disk.
        form->appPath = data.dir() + "app/";
        form->appPathRef = data.dir();
        form->programDataDirectory = data.dir();
        form->sportType = "Road";
        // 20 ms wait steps keep WaitForNewerList short: 11 steps come to about 220 ms.
        form->workoutLibrary.downloadWaitStepMs = 20;
        form->myFormatSettings = core::fileFormatSettings();
        // Every media kind listed (no stored filter would mean audio with video only).
        control<ui::ComboBox>("btDownloadsUpdateFilter").setItemIndex(0);
    }
    // Writes the list where the page and the library read it.
    void writeList(const std::vector<Offer>& offers) {
        writeZip(data.dir() + "downloads/Pedalzon.dlst.zip", listText(offers));
    }
    ContentCloud& cloud() { return form->contentCloud; }
    ui::Grid& grid() { return control<ui::Grid>("sgDownloads"); }
    std::string summary() { return control<ui::TextControl>("lDownloadAll").text; }
};

// Three offers, one of which (b2) already has its file on disk, so its status reads "Update" while
// the other two read "New".
TEST_F(DownloadListPage, CellsOfThreeOffers) {
    writeList({{"c1", "Base", {}, "<exerciseLevel>PRO</exerciseLevel>\n<comment>first</comment>\n"},
               {"b2", "Music Ride", {"{programData}\\downloads\\media\\freeMedia\\Song.mp3"}, ""},
               {"a3", "Video Ride",
                {"{programData}\\downloads\\media\\freeMedia\\Tour.mp4", "{programData}\\downloads\\media\\freeMedia\\S.mp3"},
                "<image>not base64!</image>\n"}});
    std::filesystem::create_directories(data.dir() + "downloads/exercises/Misc");
    testsupport::writeFile(data.dir() + "downloads/exercises/Misc/b2.pdzx", "x");
    cloud().displayDownloadListImpl();
    // The header row plus one row per offer: 1 + 3 = 4.
    ASSERT_EQ(grid().rowCount(), 4);
    ASSERT_EQ(grid().colCount(), 16);
    EXPECT_EQ(grid().tagString, "DW");
    const std::vector<std::string> header = {"Name", "Status", "Date",     "MB",      "Group", "A/V", "Author", "Level",
                                             "Type", "Duration", "Comment", "Diagram", "",     "",    "Code",
                                             "downloadExerciseListNr"};
    // The last column holds each row's index into downloadExerciseList, checked at the end of the
    // test.
    for (int c = 0; c < 16; ++c) EXPECT_EQ(grid().cellText(c, 0), header[c]) << c;
    struct Row {
        std::vector<std::pair<int, std::string>> cells;
    };
    // Sorted by name within the one folder.
    const std::vector<Row> rows = {
        {{{0, "Base"}, {1, "New"}, {2, "2026-10-02"}, {3, "2,0"}, {5, "-"}, {7, "Pro"}, {9, "1:02:05"}, {10, "first"},
          {14, "c1"}, {15, "0"}}},
        {{{0, "Music Ride"}, {1, "Update"}, {3, "3,0"}, {5, "A"}, {14, "b2"}, {15, "1"}}},
        {{{0, "Video Ride"}, {1, "New"}, {3, "4,0"}, {5, "A+V"}, {6, "Team"}, {14, "a3"}, {15, "2"}}},
    };
    // Only the listed cells are checked; the rest of each row may hold any text.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (const auto& [col, text] : rows[r].cells)
            EXPECT_EQ(grid().cellText(col, static_cast<int>(r) + 1), text) << "row " << r + 1 << " col " << col;
    // a3's `<image>` text is not valid base64, so its Diagram cell in row 3 gets no bitmap.
    EXPECT_FALSE(grid().cell(11, 3).bitmap);
    EXPECT_TRUE(grid().cell(13, 1).bitmap);
    // The MB column is right-aligned.
    EXPECT_EQ(grid().cell(3, 1).style.hAlign, ui::TextAlign::Trailing);
    EXPECT_EQ(cloud().DownloadList.downloadExerciseList.at(2)->code, "a3");
    // The logged count includes the header row: 3 offers give 4.
    EXPECT_TRUE(log.contains("displayDownloadList: 4"));
}

// The label's existing text is kept as a prefix. The count is written as words for 0 and 1 and
// with a dot thousands separator otherwise: 1234 becomes 1.234.
TEST_F(DownloadListPage, Summaries) {
    struct Case {
        int offers;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{{0, ": no new workouts found."},
                                           {1, ": one new workout found."},
                                           {1234, ": 1.234 new workouts found."}}) {
        SCOPED_TRACE(c.offers);
        std::vector<Offer> offers;
        // All offers share the name "W"; only their codes differ.
        for (int i = 0; i < c.offers; ++i) offers.push_back({"w" + std::to_string(i), "W", {}, ""});
        writeList(offers);
        control<ui::TextControl>("lDownloadAll").setText("List read");
        cloud().displayDownloadListImpl();
        EXPECT_EQ(summary(), "List read" + c.text);
        // A second listing replaces the summary.
        cloud().displayDownloadListImpl();
        EXPECT_EQ(summary(), "List read" + c.text);
    }
}

// -99 means no stored value, both in `stored` and as the default at the check. An `inMemory` of
// -99 therefore means the call left the setting absent.
TEST_F(DownloadListPage, MediaFilterSetting) {
    struct Case {
        int stored;  // -99: none stored
        bool phone;
        bool flag;
        int result;
        int inMemory;
    };
    // In phone mode, stored 1 and 3 come back as 2 and 4 and are written back; without phone mode
    // they are unchanged. A stored -1 yields -1 when the flag is set; when the flag is clear it
    // yields 1, or 2 in phone mode, and the store keeps -1.
    const std::vector<Case> cases = {
        {1, true, true, 2, 2},   {3, true, true, 4, 4},    {2, true, true, 2, 2},     {4, true, true, 4, 4},
        {1, false, true, 1, 1},  {3, false, true, 3, 3},   {-1, false, false, 1, -1}, {-1, true, false, 2, -1},
        {-1, false, true, -1, -1}, {-99, false, true, 1, -99}, {-99, true, true, 2, -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + (c.phone ? " phone" : "") + (c.flag ? " flag" : ""));
        // Clears the setting so each case starts from nothing stored.
        form->configList.deleteValue("DownloadFilter");
        if (c.stored != -99) form->configList.storeIntValue("DownloadFilter", c.stored);
        control<ui::CheckBox>("cbConfigPhoneMode").setChecked(c.phone);
        EXPECT_EQ(cloud().getDownloadFilter(c.flag), c.result);
        EXPECT_EQ(form->configList.getIntValue("DownloadFilter", -99), c.inMemory);
    }
}

// Two broken inputs, a missing archive and an entry whose duration is not a number, must each
// reset both the stored and the current download version to 0.
TEST_F(DownloadListPage, BrokenListForcesDownload) {
    form->configList.storeIntValue("DownloadVersion", 57);
    cloud().programVersion.setCurrentDownloadVersion(57);
    for (const std::string& text : {std::string(), listText({{"x", "X", {}, "<duration>x</duration>\n"}})}) {
        SCOPED_TRACE(text.size());
        if (text.empty())
            std::filesystem::remove(data.dir() + "downloads/Pedalzon.dlst.zip");
        else
            writeZip(data.dir() + "downloads/Pedalzon.dlst.zip", text);
        log.lines();
        form->workoutLibrary.addDownloadsToExercises();
        EXPECT_TRUE(log.contains("Force download with next restart"));
        EXPECT_EQ(form->configList.getIntValue("DownloadVersion", -1), 0);
        EXPECT_EQ(cloud().programVersion.currentDownloadVersion(), 0);
        // Restores the stored version for the next input.
        form->configList.storeIntValue("DownloadVersion", 57);
    }
}

// Three entries are read, but only two are added to the library. The offer list is empty
// afterwards, and the two appear as download counts on the display exercises.
TEST_F(DownloadListPage, OffersJoinTheLibrary) {
    writeList({{"dl1", "One", {}, ""}, {"dl2", "Two", {}, ""}, {"video", "Videos", {"{programData}\\v.mp4"}, ""}});
    form->workoutLibrary.addDownloadsToExercises();
    EXPECT_TRUE(log.contains("add 2 new downloads"));
    EXPECT_TRUE(cloud().DownloadList.downloadExerciseList.empty());
    int offers = 0;
    for (const TDisplayExercise* e : form->workoutLibrary.displayExerciseList) offers += e->getDownloadCount();
    EXPECT_EQ(offers, 2);
}

// The wanted version (58) is above the current one (57), so the library waits in 20 ms steps. Left
// alone, it waits 11 times and goes on. When another thread raises the current version after about
// 50 ms, it stops waiting after 1 to 10 steps.
TEST_F(DownloadListPage, WaitForNewerList) {
    writeList({});
    struct Case {
        bool raised;
        std::size_t maxWaits;
        std::size_t minWaits;
    };
    for (const Case& c : std::vector<Case>{{false, 11, 11}, {true, 10, 1}}) {
        SCOPED_TRACE(c.raised);
        cloud().programVersion.setDownloadVersion(58);
        cloud().programVersion.setCurrentDownloadVersion(57);
        // The loop below spins until the thread has started, so its 50 ms sleep begins close to
        // the library call.
        std::atomic<bool> started{false};
        std::thread update([&] {
            started = true;
            if (!c.raised) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            cloud().programVersion.setCurrentDownloadVersion(58);
        });
        while (!started) std::this_thread::yield();
        log.lines();
        form->workoutLibrary.addDownloadsToExercises();
        // The thread is joined before the log is read and before the next case resets both
        // versions.
        update.join();
        std::size_t waits = 0;
        for (const std::string& line : log.lines())
            if (line.find("Wait for newer dlst-download") != std::string::npos) ++waits;
        EXPECT_LE(waits, c.maxWaits);
        EXPECT_GE(waits, c.minWaits);
    }
}

}  // namespace
