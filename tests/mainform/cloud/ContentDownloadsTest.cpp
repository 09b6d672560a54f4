// The window's content downloads against a loopback server: an offer's files in thread and in
// main-thread mode, the tick's copy of the record, a refused path, closing mid-download, the
// update page, the start-up's look at the version file, the start pages and the media renames.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/cloud/ContentDownloads.h"
#include "mainform/cloud/StartPages.h"
#include "mainform/downloads/DownloadsTab.h"
#include "mainform/shell/MyProgressHandler.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/StartPageState.h"
#include "model/DisplayExercises.h"
#include "tests/mainform/shell/ShellFormFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/httpfake/HttpFake.h"
#include "ui/App.h"
#include "ui/Bitmap.h"

namespace {

namespace fs = std::filesystem;
using httpfake::Route;
using httpfake::Server;

// A missing file gives an empty string, because the stream then yields no characters.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Route answer(const std::string& path, const std::string& body, int status = 200) {
    Route r;
    r.path = path;
    r.body = body;
    r.status = status;
    return r;
}

// The program folder is app/ and the data folder is data/ under one temp directory. The default
// content server points at the loopback server, so every download is served locally.
class ContentDownloadsTest : public ShellFormFixture {
protected:
    testsupport::TempDir data{"pdz-content"};
    Server server{Server::Scheme::Http};
    testsupport::LogCapture log;
    std::unique_ptr<testsupport::ProgramFolders> folders;

    void SetUp() override {
        ShellFormFixture::SetUp();
        form->appPath = data.dir() + "app/";
        form->appPathRef = data.dir() + "data/";
        form->programDataDirectory = form->appPathRef;
        fs::create_directories(form->appPathRef);
        folders = std::make_unique<testsupport::ProgramFolders>(form->appPath, form->appPathRef);
        form->configList.storeStringValue("DefaultContentServer", server.address() + "/");
    }
    void TearDown() override {
        // The form is destroyed before the folders object it was set up with.
        form.reset();
        folders.reset();
        ShellFormFixture::TearDown();
    }
    ContentDownloads& downloads() { return ContentDownloads::of(*form); }
    void setThreadMode(bool on) {
        // Download mode is read from this checkbox. If the form has no such box, the mode stays as
        // it was.
        if (auto* box = form->findChildAs<ui::CheckBox>("cbConfigDownloadInThread")) box->setChecked(on);
    }
    // The local target lies under the data folder and the URL on the loopback server. The
    // "{programData}\\" name is the key under which the download time is written to Pedalzon.dwlt.
    TNecessaryFile* file(const std::string& rel, std::int64_t size = 5) {
        auto* f = new TNecessaryFile;
        f->filename = form->appPathRef + rel;
        f->ftpFilename = server.address() + "/" + rel;
        f->originalFilename = "{programData}\\" + rel;
        f->filesize = size;
        return f;
    }
    // Ticks until the thread's record is applied and freed.
    void tickUntilDone() {
        // Each round runs synchronized calls and messages, then syncDownloadProgress, which
        // applies the thread's record. The download has ended when the record is gone and no
        // thread runs. The 5000 rounds with a 2 ms sleep bound the wait.
        for (int i = 0; i < 5000; ++i) {
            ui::App::instance().runSynchronized();
            ui::App::instance().processMessages();
            form->contentCloud.syncDownloadProgress();
            if (!form->contentCloud.downloadInfo && !downloads().downloadThreadRunning()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        FAIL() << "download did not end";
    }
    std::string labelText(const char* name) { return control<ui::TextControl>(name).text; }
    // The log's lines since the last clear.
    std::string logText;
    // log.text() gives the lines captured since its last call, so they are added to logText and
    // earlier lines still count.
    bool logged(const std::string& part) {
        logText += log.text();
        return logText.find(part) != std::string::npos;
    }
    void clearLog() {
        // Reading the capture drops its pending lines, so later checks see only new output.
        log.text();
        logText.clear();
    }
    // A list archive exists, so the start-up check depends only on the version file.
    void writeListZip() { data.write("data/downloads/Pedalzon.dlst.zip", "a list"); }
};

TEST_F(ContentDownloadsTest, BothModesDownloadAnOfferAlike) {
    server.addRoute(answer("/w/a.pdzx", "workout"));
    server.addRoute(answer("/w/b.mp3", "music"));
    for (bool threaded : {true, false}) {
        SCOPED_TRACE(threaded ? "thread" : "main thread");
        // Emptying the folder makes each mode download into a clean folder, so the second pass
        // cannot pass on the first pass's files.
        fs::remove_all(form->appPathRef + "w");
        setThreadMode(threaded);
        TNecessaryFileList list(true);
        list.add(file("w/a.pdzx"));
        list.add(file("w/b.mp3"));
        form->myDownloadAllHandler->setMaxAndValue(2, 0);
        DownloadsTab::of(*form).additionalDownloaded = 1;
        form->rideDisplay.showDownloadList = false;
        downloads().downloadFiles(list, nullptr, true);
        tickUntilDone();
        EXPECT_EQ(readAll(form->appPathRef + "w/a.pdzx"), "workout");
        EXPECT_EQ(readAll(form->appPathRef + "w/b.mp3"), "music");
        EXPECT_FALSE(form->contentCloud.inDownloadFiles);
        // Two listed files plus additionalDownloaded = 1 give the "3 new/upd file(s)" in the
        // label.
        EXPECT_EQ(labelText("lDownloadAll").rfind("Download workout with 3 new/upd file(s) in ", 0), 0u)
            << labelText("lDownloadAll");
        EXPECT_EQ(labelText("lDownloadStep"), " b.mp3 (100%)");
        EXPECT_EQ(form->myDownloadAllHandler->value(), 2);
        EXPECT_TRUE(form->rideDisplay.showDownloadList.load());
        const std::string times = readAll(form->appPathRef + "Pedalzon.dwlt");
        // Each downloaded file's key is written to the times file followed by "|" and its time.
        EXPECT_NE(times.find("{programData}\\w/a.pdzx|"), std::string::npos);
        EXPECT_NE(times.find("{programData}\\w/b.mp3|"), std::string::npos);
    }
}

// The second file gets a 404. The error travels from the thread to the user only through the tick:
// the all-bar stops at 1 of 2, the label shows ": error", and hasDownloadErrors is set.
TEST_F(ContentDownloadsTest, ThreadFailureReachesTheUserThroughTheTick) {
    server.addRoute(answer("/w/a.pdzx", "workout"));
    setThreadMode(true);
    TNecessaryFileList list(true);
    list.add(file("w/a.pdzx"));
    list.add(file("w/missing.mp3"));
    form->myDownloadAllHandler->setMaxAndValue(2, 0);
    downloads().downloadFiles(list, nullptr, true);
    tickUntilDone();
    EXPECT_TRUE(form->rideDisplay.hasDownloadErrors.load());
    EXPECT_NE(labelText("lDownloadAll").find(": error"), std::string::npos);
    EXPECT_EQ(form->myDownloadAllHandler->value(), 1);
    EXPECT_TRUE(logged("Can´t download file (3) " + server.address() + "/w/missing.mp3: HTTP 404 Not Found"));
}

TEST_F(ContentDownloadsTest, MissingFilesOutsideTheFoldersAreRefused) {
    server.addRoute(answer("/x", "payload"));
    // The two ".." steps climb out of the data folder, so the path ends outside both program
    // folders.
    form->workoutRun.pendingDownloads = {"{programData}\\..\\..\\pdz-outside\\x"};
    setThreadMode(false);
    downloads().downloadPendingFiles();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(fs::exists(fs::path(data.dir()).parent_path() / "pdz-outside"));
    EXPECT_TRUE(logged("Can´t download files (4): path outside program folders"));
    // The refused entry is removed from the pending list anyway, so it is not tried again.
    EXPECT_TRUE(form->workoutRun.pendingDownloads.empty());
}

TEST_F(ContentDownloadsTest, MissingFilesKeepPlayGreyUntilTheirDownloadEnds) {
    server.addRoute(answer("/media/v.mp4", "video"));
    struct Case {
        const char* name;
        bool threaded;
        std::string raceCode;
        bool playAfter;
    };
    // With an event race code set, Play stays greyed and disabled after the download ends.
    const Case cases[] = {{"thread", true, "", true},
                          {"main thread", false, "", true},
                          {"race open", true, "RACE-12", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(form->appPathRef + "media");
        setThreadMode(c.threaded);
        form->groupRemote.eventRaceCode = c.raceCode;
        auto& play = control<ui::Image>("btPlay");
        play.enabled = false;
        clearLog();
        form->workoutRun.pendingDownloads = {"{programData}\\media\\v.mp4"};
        downloads().downloadPendingFiles();
        EXPECT_FALSE(control<ui::Control>("sgDownloads").visible);
        // Only in thread mode is the download still running here. Play is greyed and
        // inDownloadForBrokenExercise is set until the tick ends it.
        if (c.threaded) {
            EXPECT_TRUE(downloads().inDownloadForBrokenExercise);
            EXPECT_FALSE(play.enabled);
            EXPECT_EQ(play.bitmapName, "PlayRoundG");
        }
        tickUntilDone();
        EXPECT_EQ(readAll(form->appPathRef + "media/v.mp4"), "video");
        EXPECT_FALSE(downloads().inDownloadForBrokenExercise);
        EXPECT_EQ(play.enabled, c.playAfter);
        EXPECT_EQ(play.bitmapName, c.playAfter ? "PlayRound" : "PlayRoundG");
        EXPECT_TRUE(control<ui::Control>("rPlay").visible);
        EXPECT_FALSE(control<ui::Control>("rPause").visible);
        EXPECT_TRUE(control<ui::Control>("btPlayerPlay").enabled);
        EXPECT_FALSE(control<ui::Control>("btPlayerPause").visible);
        EXPECT_TRUE(logged("enabledPlay (downloadFiles)"));
    }
    form->groupRemote.eventRaceCode.clear();
}

// The route waits 5 seconds before answering. Destroying the form must stop and join the thread
// well before that, in under 4 seconds, and no file may be left behind.
TEST_F(ContentDownloadsTest, ClosingMidDownloadStopsAndJoinsTheThread) {
    Route slow = answer("/slow.mp4", std::string(1000, 'v'));
    slow.delayMs = 5000;
    server.addRoute(slow);
    setThreadMode(true);
    TNecessaryFileList list(true);
    list.add(file("slow.mp4"));
    downloads().downloadFiles(list, nullptr, true);
    ASSERT_TRUE(downloads().downloadThreadRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    form.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(4000));
    EXPECT_FALSE(fs::exists(data.dir() + "data/slow.mp4"));
}

TEST_F(ContentDownloadsTest, UpdatePageOpensWithoutFetchingAnything) {
    testsupport::TempDir bin;
    // A fake xdg-open placed first on PATH appends each argument it gets as one line to args, so
    // the test can see which pages were opened without a browser.
    const std::string script =
        bin.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + bin.file("args") + "\"\n");
    ::chmod(script.c_str(), 0755);
    testsupport::EnvVar path("PATH", bin.dir() + ":" + std::string(std::getenv("PATH")));
    // Polls for about 5 seconds until args holds the given number of lines. It returns what is
    // there even if the count was not reached.
    const auto wait = [&](std::size_t lines) {
        for (int i = 0; i < 500; ++i) {
            const std::string a = readAll(bin.file("args"));
            if (static_cast<std::size_t>(std::count(a.begin(), a.end(), '\n')) >= lines) return a;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return readAll(bin.file("args"));
    };
    form->configList.storeStringValue("UpdatePageURL", "https://pedalzon.example/get-it");
    form->contentCloud.btDownloadUpdateToolClick(nullptr);
    EXPECT_EQ(wait(1), "https://pedalzon.example/get-it\n");
    EXPECT_TRUE(logged("Open update page https://pedalzon.example/get-it"));
    // With Alt held, the click also opens the release notes under the same site.
    ui::App::instance().setKeyboardModifiers(ui::AltKey);
    form->contentCloud.btDownloadUpdateToolClick(nullptr);
    ui::App::instance().setKeyboardModifiers({});
    EXPECT_EQ(wait(2), "https://pedalzon.example/get-it\nhttps://pedalzon.example/installer/ReleaseNotes_EN.txt\n");
    // Opening pages sends nothing to the content server.
    EXPECT_TRUE(server.requests().empty());
    // Yes to the update question opens the page and leaves the window open.
    form->modalFollowUpYes = 21;
    form->processAnswerYes(nullptr);
    EXPECT_EQ(wait(3), "https://pedalzon.example/get-it\nhttps://pedalzon.example/installer/ReleaseNotes_EN.txt\n"
                       "https://pedalzon.example/get-it\n");
    EXPECT_FALSE(logged("start close for installation"));
}

TEST_F(ContentDownloadsTest, StartUpLooksAtTheVersionFile) {
    struct Case {
        std::string what;
        std::string content;  // empty: no file
        int ageDays;
        int currentDownloadVersion;
        std::string expectLog;
        bool checks;
    };
    const std::string version =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PedalzonVersion>\n<programVersion>2.3.40</programVersion>\n"
        "<programDate>2026-11-01</programDate>\n<downloadVersion>57</downloadVersion>\n"
        "<startPageVersion>0</startPageVersion>\n</PedalzonVersion>\n";
    // An empty, missing or stale version file starts a check. A fresh one whose download version,
    // 57, is not above the current one skips it: 57/57 and 57/58 both log "Don´t need".
    const std::vector<Case> cases = {
        {"missing", "", 0, 57, "time to check version again", true},
        {"empty", "\x01", 0, 57, "time to check version again", true},
        {"two days old", version, 2, 57, "time to check version again", true},
        {"fresh, equal", version, 0, 57, "Don´t need new Pedalzon.dlst.zip download (57/57)", false},
        {"fresh, lower", version, 0, 58, "Don´t need new Pedalzon.dlst.zip download (57/58)", false},
    };
    writeListZip();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string next = form->appPathRef + "Pedalzon.version.next";
        fs::remove(next);
        if (!c.content.empty()) {
            // The "\x01" case writes an empty file, because an empty content string means no file
            // at all.
            std::ofstream(next, std::ios::binary) << (c.content == "\x01" ? std::string() : c.content);
            // The file is dated 24 hours per day of age plus one hour. "Two days old" is 49 hours
            // old, and the fresh cases are 1 hour old.
            fs::last_write_time(next, fs::file_time_type::clock::now() - std::chrono::hours(24 * c.ageDays + 1));
        }
        form->contentCloud.programVersion.setCurrentDownloadVersion(c.currentDownloadVersion);
        clearLog();
        downloads().checkVersionAtStartUp();
        EXPECT_TRUE(logged(c.expectLog));
        EXPECT_EQ(downloads().downloadThreadRunning() || form->contentCloud.downloadInfo != nullptr, c.checks);
        // Any check started in this case runs to its end before the next case begins.
        tickUntilDone();
    }
}

// ---- Start pages

std::vector<std::uint8_t> pngBytes(int w, int h) {
    // A picture filled with one colour, encoded as PNG bytes.
    ui::Bitmap b(w, h, 0xFF3366CC);
    return b.encodePng();
}

std::string makeArchive(const testsupport::TempDir& dir, const std::string& config,
                        const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& pictures) {
    const std::string path = dir.file("startPage_DE.zip");
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // libzip reads source buffers only at zip_close, so the config text is kept in a local copy
    // that stays alive until the archive is written.
    std::vector<std::string> keep{config};
    zip_file_add(z, "Pedalzon.start", zip_source_buffer(z, keep[0].data(), keep[0].size(), 0), ZIP_FL_OVERWRITE);
    for (const auto& [name, bytes] : pictures)
        zip_file_add(z, name.c_str(), zip_source_buffer(z, bytes.data(), bytes.size(), 0), ZIP_FL_OVERWRITE);
    zip_close(z);
    return path;
}

TEST(StartPages, EntriesOfTheArchive) {
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    const auto builtIn = std::make_shared<const ui::Bitmap>(2, 2);
    const std::string de1 = "<startpage language=\"de\" filename=\"a.png\" link=\"https://x.example/a\"/>\n";
    const std::string de2 = "<startpage language=\"DE\" link=\"HTTP://x.example/b\" filename=\"b.png\"/>\n";
    const std::string keep = "<options replaceOriginal=\"false\"/>\n";
    const std::string en = "<startpage language=\"en\" filename=\"a.png\"/>\n";
    const auto pics = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>{{"a.png", pngBytes(8, 4)},
                                                                                   {"b.png", pngBytes(4, 8)}};
    struct Case {
        std::string what;
        std::string config;
        int pages;
        int defaults;
    };
    // Languages match regardless of case. replaceOriginal="false" adds the built-in picture as one
    // more default page. A config with no entry for the asked language falls back to the built-in
    // page. An entry whose picture is missing from the archive is dropped and logged.
    const std::vector<Case> cases = {
        {"two pictures", de1 + de2, 2, 0},
        {"built-in kept", de1 + de2 + keep, 3, 1},
        {"other language only", en, 1, 1},
        {"missing picture", de1 + "<startpage language=\"de\" filename=\"gone.png\"/>\n", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStartPageList list(makeArchive(dir, c.config, pics), "DE", builtIn);
        ASSERT_EQ(static_cast<int>(list.pages.size()), c.pages);
        int defaults = 0;
        for (const auto& p : list.pages) defaults += p->defaultPage ? 1 : 0;
        EXPECT_EQ(defaults, c.defaults);
        if (c.what == "two pictures") {
            EXPECT_EQ(list.pages[0]->bitmap->width(), 8);
            EXPECT_EQ(list.pages[0]->link, "https://x.example/a");
            // The link is kept as written, upper-case scheme included.
            EXPECT_EQ(list.pages[1]->link, "HTTP://x.example/b");
        }
    }
    EXPECT_NE(log.text().find("Can`t read bitmap gone.png in " + dir.file("startPage_DE.zip") + ": no entry gone.png"),
              std::string::npos);
}

TEST(StartPages, BrokenOrMissingArchiveGivesTheBuiltInPicture) {
    testsupport::TempDir dir;
    const auto builtIn = std::make_shared<const ui::Bitmap>(2, 2);
    // A missing file and an empty file both leave only the built-in picture, as a default page
    // with no link.
    for (const std::string& path : {dir.file("none.zip"), dir.write("empty.zip", "")}) {
        TStartPageList list(path, "EN", builtIn);
        ASSERT_EQ(list.pages.size(), 1u);
        EXPECT_TRUE(list.pages[0]->defaultPage);
        EXPECT_EQ(list.pages[0]->bitmap, builtIn);
        EXPECT_TRUE(list.getStartPage().link.empty());
    }
}

TEST(StartPages, OnlyWebLinksAreKept) {
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    const std::string config =
        "<startpage language=\"en\" filename=\"a.png\" link=\"file:///etc/passwd\"/>\n"
        "<startpage language=\"en\" filename=\"a.png\" link=\"javascript:x\"/>\n";
    // The links are blanked and logged, but the pages stay.
    TStartPageList list(makeArchive(dir, config, {{"a.png", pngBytes(2, 2)}}), "EN", nullptr);
    ASSERT_EQ(list.pages.size(), 2u);
    for (const auto& p : list.pages) EXPECT_EQ(p->link, "");
    const std::string all = log.text();
    EXPECT_NE(all.find("Start-page link ignored: file:///etc/passwd"), std::string::npos);
    EXPECT_NE(all.find("Start-page link ignored: javascript:x"), std::string::npos);
}

TEST(StartPages, PickIsUniform) {
    testsupport::TempDir dir;
    std::string config;
    for (int i = 0; i < 3; ++i) config += "<startpage language=\"en\" filename=\"a.png\" link=\"https://x/" + std::to_string(i) + "\"/>\n";
    TStartPageList list(makeArchive(dir, config, {{"a.png", pngBytes(2, 2)}}), "EN", nullptr);
    // The fixed seed makes the 3000 picks repeatable. Each of the three links must come up between
    // 850 and 1150 times.
    list.random.seed(7);
    std::map<std::string, int> seen;
    for (int i = 0; i < 3000; ++i) ++seen[list.getStartPage().link];
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& [link, n] : seen) EXPECT_NEAR(n, 1000, 150) << link;
}

// ---- Renames of downloaded media and the free-media list

TEST_F(ContentDownloadsTest, MediaListsGetCleanedNamesOnce) {
    const std::string list = form->appPathRef + "downloads/media/freeMedia/freeMedia.pdzf";
    fs::create_directories(fs::path(list).parent_path());
    // The list is written with three names, two of which need cleaning.
    std::ofstream(list) << "a.mp3\nIt's me.mp3\nAn\xC2\xB4other.mp3\n";
    EXPECT_TRUE(downloads().migrateFilenames());
    EXPECT_EQ(TFileUtils::readFileUTF8(list),
              (std::vector<std::string>{"a.mp3", "It's me.mp3", "An\xC2\xB4other.mp3", "Another.mp3", "Its me.mp3"}));
    EXPECT_TRUE(downloads().migrateFilenames());
    // The second run adds nothing, because the cleaned names are already listed.
    EXPECT_EQ(TFileUtils::readFileUTF8(list).size(), 5u);
}

TEST_F(ContentDownloadsTest, TriathlonMediaRenamed) {
    const std::string folder = form->appPathRef + "downloads/media/freeMedia/gpx/Triathlon/";
    const std::string old = "Berlin \xE2\x80\x93 BerlinWoMan Triathlon";
    data.write("data/downloads/media/freeMedia/gpx/Triathlon/" + old + ".mp4", "video");
    data.write("data/downloads/media/freeMedia/gpx/Triathlon/" + old + ".jpg", "old picture");
    // A picture with the new name already exists, so the old-named picture is removed instead of
    // renamed, and the new one is kept.
    data.write("data/downloads/media/freeMedia/gpx/Triathlon/Berlin - BerlinWoMan Triathlon.jpg", "new picture");
    const std::string workout = data.write("data/downloads/exercises/freeVideo/GPX/Triathlon/BerlinWoMan_Triathlon.pdzx",
                                           "<v>" + old + ".mp4</v>");
    const std::string plain =
        data.write("data/downloads/exercises/noMedia/GPX/Triathlon/BerlinWoMan_Triathlon.pdzx", "<v>no dash</v>");
    // A workout that does not use the old name must be left unwritten, which its unchanged write
    // time shows.
    const auto plainTime = fs::last_write_time(plain);
    EXPECT_TRUE(downloads().migrateFilenames2());
    EXPECT_EQ(readAll(folder + "Berlin - BerlinWoMan Triathlon.mp4"), "video");
    EXPECT_EQ(readAll(folder + "Berlin - BerlinWoMan Triathlon.jpg"), "new picture");
    EXPECT_FALSE(fs::exists(folder + old + ".jpg"));
    EXPECT_NE(readAll(workout).find("<v>Berlin - BerlinWoMan Triathlon.mp4</v>"), std::string::npos);
    EXPECT_EQ(readAll(workout).find("\xE2\x80\x93"), std::string::npos);
    EXPECT_EQ(fs::last_write_time(plain), plainTime);
}

TEST_F(ContentDownloadsTest, FreeMediaListReplacedOnlyByAGoodAnswer) {
    const std::string list = data.write("data/downloads/media/freeMedia/freeMedia.pdzf", "old list");
    const std::string key = "{programData}\\downloads\\media\\freeMedia\\freeMedia.pdzf";
    form->configList.storeStringValue("VendorWebServer", server.address());
    std::map<std::string, std::string> times{{key, "2023-02-20 23:59"}};
    // No route answers yet, so the request gets a 404. The old list and its time must survive, and
    // no temporary file may remain.
    downloads().downloadFreeMediaPdzf(times);  // 404
    EXPECT_EQ(readAll(list), "old list");
    EXPECT_EQ(times[key], "2023-02-20 23:59");
    EXPECT_FALSE(fs::exists(list + ".tmp"));
    server.addRoute(answer("/downloads/media/freeMedia/freeMedia.pdzf", "new list"));
    downloads().downloadFreeMediaPdzf(times);
    EXPECT_EQ(readAll(list), "new list");
    EXPECT_NE(times[key], "2023-02-20 23:59");
    // The new time is also written to Pedalzon.dwlt as "key|time".
    EXPECT_NE(readAll(form->appPathRef + "Pedalzon.dwlt").find(key + "|" + times[key]), std::string::npos);
}

}  // namespace
