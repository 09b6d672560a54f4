// The download engine against a loopback server: escaped addresses, the H.265 variant, the
// retry, a failure in the middle of a list, a non-file that must not replace a good file, the
// download-times file and names that lie outside the program's folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "model/DisplayExercises.h"
#include "online/content/FileDownloads.h"
#include "tests/support/TestSupport.h"
#include "tools/httpfake/HttpFake.h"

namespace {

namespace oc = online::content;
using httpfake::Route;
using httpfake::Server;
namespace fs = std::filesystem;

// Reads the whole file as bytes. A missing file gives an empty string because the failed stream
// yields nothing.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// With times set to 1 the route answers once, so a later route for the same path takes over, as
// FirstAttemptFailsSecondSucceeds relies on.
Route text(const std::string& path, const std::string& body, int status = 200, int times = 0) {
    Route r;
    r.path = path;
    r.body = body;
    r.status = status;
    r.times = times;
    return r;
}

// Members are built in declaration order: root exists before made creates the app and data
// folders, and folders is built after both.
struct Fixture : ::testing::Test {
    testsupport::TempDir root{"pdz-dl"};
    // The program's folders exist, as they do when the program runs.
    bool made = fs::create_directories(root.dir() + "app") && fs::create_directories(root.dir() + "data");
    testsupport::ProgramFolders folders{root.dir() + "app/", root.dir() + "data/"};
    Server server{Server::Scheme::Http};
    online::Http client;
    TNecessaryFileList list{true};
    std::map<std::string, std::string> times;
    std::vector<std::string> events;
    testsupport::ConnectionsLogCapture log;

    std::string data() const { return root.dir() + "data/"; }
    // A relative local name goes under data(), a name starting with '/' is used as it stands, and
    // an empty one leaves filename empty. originalFilename, with its {programData} prefix, is the
    // key written to the download-times file.
    void add(const std::string& local, const std::string& remotePath, std::int64_t size = 10) {
        auto* f = new TNecessaryFile;
        f->filename = local.empty() ? "" : (local[0] == '/' ? local : data() + local);
        f->ftpFilename = server.address() + remotePath;
        f->originalFilename = "{programData}\\" + local;
        f->filesize = size;
        list.add(f);
    }
    // The fixed clock of 45000.5 makes time texts predictable, and the callbacks record the
    // engine's reports in the order they come.
    oc::FileDownloadSetup setup(bool h265 = false) {
        oc::FileDownloadSetup s;
        s.client = &client;
        s.h265 = h265;
        // Taken from the list count at setup time, this gives the "/3" in start events.
        s.overallMax = list.count();
        s.programData = data();
        s.now = [] { return 45000.5; };
        s.fileStarted = [this](int n, int m, const std::string& t) {
            events.push_back("start " + std::to_string(n) + "/" + std::to_string(m) + t);
        };
        s.stepDone = [this](const std::string& t) { events.push_back("done" + t); };
        s.fileDone = [this](int n) { events.push_back("in place " + std::to_string(n)); };
        return s;
    }
    oc::FileDownloadResult run(bool h265 = false) { return oc::downloadFileList(list, setup(h265), times); }
    // rfind at position 0 tests whether a log line starts with the given text.
    bool logged(const std::string& start) {
        for (const std::string& l : log.lines())
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }
};

// Only blanks, the two-byte sequence of the second case and backticks are percent-encoded. Other
// multi-byte text, '&' and '#' pass unchanged, as the last case shows.
TEST(FileDownloadAddress, EscapesOnlyBlanksAccentsAndBackticks) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://h/a b - c.mp4", "http://h/a%20b%20-%20c.mp4"},
        {"http://h/It\xC2\xB4s.mp3", "http://h/It%C2%B4s.mp3"},
        {"http://h/a`b.mp3", "http://h/a%60b.mp3"},
        {"http://h/x\xE2\x80\x93y&z#1.mp3", "http://h/x\xE2\x80\x93y&z#1.mp3"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(oc::requestAddress(in), out) << in;
}

TEST_F(Fixture, EmptyListSucceedsWithoutRequest) {
    const auto r = run();
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(oc::downloadSummary(0, 45000.0, 45000.0 + 1.5 / 86400, false),
              "Download workout with 0 new/upd file(s) in 1.500 secs");
}

// Files are fetched in list order (b.pdzx starts first), but the download-times file is written
// sorted by original name, so "a b.mp3" comes first. Both the workout and the course flags are set
// for this list.
TEST_F(Fixture, ThreeFilesInPlaceRecordedAndSorted) {
    server.addRoute(text("/w/b.pdzx", "workout"));
    server.addRoute(text("/w/a b.mp3", "music"));
    server.addRoute(text("/w/c.gpx", "course"));
    add("downloads/b.pdzx", "/w/b.pdzx");
    add("downloads/a b.mp3", "/w/a b.mp3");
    add("downloads/sub/c.gpx", "/w/c.gpx");
    const auto r = run();
    ASSERT_TRUE(r.success) << r.errorText;
    EXPECT_EQ(r.count, 3);
    EXPECT_TRUE(r.workout);
    EXPECT_TRUE(r.course);
    EXPECT_EQ(readAll(data() + "downloads/b.pdzx"), "workout");
    EXPECT_EQ(readAll(data() + "downloads/sub/c.gpx"), "course");
    // The file is fetched under a ".tmp" name and then put in place, so no ".tmp" remains. The
    // "sub" folder is created as needed.
    EXPECT_FALSE(fs::exists(data() + "downloads/b.pdzx.tmp"));
    // The second request shows the blank escaped on the wire while the listed address keeps it
    // plain.
    EXPECT_EQ(server.requestLines()[1], "GET /w/a%20b.mp3");
    const std::string t = oc::downloadTimeText(45000.5);
    // One "originalName|time" line per file, each ending in "\n", all carrying the time of the
    // fixed clock.
    EXPECT_EQ(readAll(data() + "Pedalzon.dwlt"), "{programData}\\downloads/a b.mp3|" + t +
                                                      "\n{programData}\\downloads/b.pdzx|" + t +
                                                      "\n{programData}\\downloads/sub/c.gpx|" + t + "\n");
    // Each file reports "start n/m name", then "done name", then "in place" with the running
    // count, ending at 3.
    EXPECT_EQ(events.front(), "start 1/3 b.pdzx");
    EXPECT_EQ(events[1], "done b.pdzx");
    EXPECT_EQ(events.back(), "in place 3");
}

// With h265 only the name with "_H265" before the ending is requested. The body is stored under
// the plain local name, and the list entry's address is rewritten to the variant.
TEST_F(Fixture, H265VariantRequestedOnceAndListed) {
    server.addRoute(text("/v/Tour de x - 1_H265.mp4", "hevc"));
    add("media/Tour de x - 1.mp4", "/v/Tour de x - 1.mp4");
    ASSERT_TRUE(run(true).success);
    EXPECT_EQ(server.requestLines(), std::vector<std::string>{"GET /v/Tour%20de%20x%20-%201_H265.mp4"});
    EXPECT_EQ(readAll(data() + "media/Tour de x - 1.mp4"), "hevc");
    EXPECT_EQ(list[0]->ftpFilename, server.address() + "/v/Tour de x - 1_H265.mp4");
    // A second download does not add the ending twice.
    ASSERT_TRUE(run(true).success);
    EXPECT_EQ(server.requestLines().back(), "GET /v/Tour%20de%20x%20-%201_H265.mp4");
    // download.h265 gets the local name appended with CR LF on each run, so two runs give two
    // lines.
    EXPECT_EQ(readAll(data() + "download.h265"),
              data() + "media/Tour de x - 1.mp4\r\n" + data() + "media/Tour de x - 1.mp4\r\n");
}

// The first route answers 500 once, then the retry gets the body. The log shows attempt (0) with
// "try again", no attempt (3) appears, and errorText stays empty.
TEST_F(Fixture, FirstAttemptFailsSecondSucceeds) {
    server.addRoute(text("/f.pdzx", "gone", 500, 1));
    server.addRoute(text("/f.pdzx", "workout"));
    add("f.pdzx", "/f.pdzx");
    const auto r = run();
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.count, 1);
    EXPECT_TRUE(r.errorText.empty());
    EXPECT_EQ(readAll(data() + "f.pdzx"), "workout");
    EXPECT_TRUE(logged("Can´t download file (0) but try again for " + server.address() + "/f.pdzx: HTTP 500"));
    EXPECT_FALSE(logged("Can´t download file (3)"));
}

// File 2 has no route and gets "404 Not Found". After one retry the run stops: file 3 is never
// requested, only file 1 counts, and only file 1 enters times.
TEST_F(Fixture, SecondOfThreeFailsStopsTheRun) {
    server.addRoute(text("/1.mp3", "one"));
    server.addRoute(text("/3.mp3", "three"));
    add("1.mp3", "/1.mp3");
    add("2 x.mp3", "/2 x.mp3");
    add("3.mp3", "/3.mp3");
    const auto r = run();
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(readAll(data() + "1.mp3"), "one");
    EXPECT_FALSE(fs::exists(data() + "2 x.mp3"));
    EXPECT_FALSE(fs::exists(data() + "2 x.mp3.tmp"));
    EXPECT_FALSE(fs::exists(data() + "3.mp3"));
    ASSERT_EQ(server.requestLines().size(), 3u);  // file 1, file 2 twice
    const std::string address = server.address() + "/2%20x.mp3";
    // The error text holds the listed address, then '|', then the escaped address actually
    // requested.
    EXPECT_EQ(r.errorText, "Can´t download file " + server.address() + "/2 x.mp3|" + address + ": HTTP 404 Not Found");
    // File 2 started but never came into place; file 3 never started.
    EXPECT_EQ(events, (std::vector<std::string>{"start 1/3 1.mp3", "done 1.mp3", "in place 1", "start 2/3 2 x.mp3"}));
    EXPECT_EQ(times.size(), 1u);
    // 12.034 seconds are given in days, and the error flag appends ": error".
    EXPECT_EQ(oc::downloadSummary(r.count, 45000.0, 45000.0 + 12.034 / 86400, !r.success),
              "Download workout with 1 new/upd file(s) in 12.034 secs: error");
}

// Each case has its own server and folder holding a good file. A 404, an empty body where 10 bytes
// are listed, or a dropped connection all leave the old file and fail. An empty body with a listed
// size of 0, or a complete answer, replaces it.
TEST_F(Fixture, NonFileNeverReplacesGoodFile) {
    struct Case {
        std::string what;
        Route answer;
        std::int64_t listedSize;
        bool replaced;
    };
    const std::vector<Case> cases = {
        {"404 page", text("/k.pdzx", "<html>Not found</html>", 404), 10, false},
        {"empty body of a listed size", text("/k.pdzx", ""), 10, false},
        {"empty body of size 0", text("/k.pdzx", ""), 0, true},
        {"dropped connection", [] {
             Route r = text("/k.pdzx", std::string(100000, 'x'));
             r.drop = true;
             return r;
         }(),
         10, false},
        {"complete file", text("/k.pdzx", "new"), 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Server s{Server::Scheme::Http};
        s.addRoute(c.answer);
        testsupport::TempDir dir;
        testsupport::ProgramFolders f(dir.dir(), dir.dir());
        const std::string target = dir.write("k.pdzx", "good old file");
        TNecessaryFileList l(true);
        auto* file = new TNecessaryFile;
        file->filename = target;
        file->ftpFilename = s.address() + "/k.pdzx";
        file->originalFilename = "k.pdzx";
        file->filesize = c.listedSize;
        l.add(file);
        // A bare setup, with no callbacks and no h265, is enough to run a download.
        oc::FileDownloadSetup setup;
        setup.client = &client;
        setup.programData = dir.dir();
        std::map<std::string, std::string> t;
        const auto r = oc::downloadFileList(l, setup, t);
        EXPECT_EQ(r.success, c.replaced);
        EXPECT_EQ(readAll(target), c.replaced ? c.answer.body : "good old file");
        EXPECT_FALSE(fs::exists(target + ".tmp"));
        // Only a replaced file gets a download-times entry, keyed by its originalFilename.
        EXPECT_EQ(t.count("k.pdzx"), c.replaced ? 1u : 0u);
    }
}

// One name climbs out of the data folder with "../", the other is an absolute path elsewhere. Each
// is run alone and refused before any request is sent or any folder is created.
TEST_F(Fixture, NamesOutsideTheFoldersRefusedBeforeAnythingIsMade) {
    server.addRoute(text("/x", "payload"));
    const std::string outside = root.dir() + "elsewhere/deep/x";
    add(data() + "../../" + std::string("pdz-escape/x"), "/x");
    add(outside, "/x");
    for (int i = 0; i < 2; ++i) {
        TNecessaryFileList one(false);
        one.add(list[i]);
        const auto r = oc::downloadFileList(one, setup(), times);
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.errorText, "Can´t download file: path outside program folders");
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(fs::exists(root.dir() + "elsewhere"));
    EXPECT_FALSE(fs::exists(root.path().parent_path() / "pdz-escape"));
    // This refusal is logged under code (4).
    EXPECT_TRUE(logged("Can´t download files (4): path outside program folders"));
}

// The entry has no ftpFilename, so the run fails before its "new" folder is created.
TEST_F(Fixture, EmptyAddressFailsBeforeAnythingIsMade) {
    auto* f = new TNecessaryFile;
    f->filename = data() + "new/x.pdzx";
    f->originalFilename = "{programData}\\new\\x.pdzx";
    list.add(f);
    const auto r = run();
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.errorText, "Can´t download file: no content server set");
    EXPECT_FALSE(fs::exists(data() + "new"));
}

// fetchToFile returns an optional failure text. The body starts like a zip archive but is cut off:
// mustBeZip rejects it, while the same answer with no checks gives no failure.
TEST_F(Fixture, FetchChecksZipArchives) {
    server.addRoute(text("/cut.zip", "PK\x03\x04 cut off"));
    const std::string tmp = root.file("z.tmp");
    oc::FetchCheck zip;
    zip.mustBeZip = true;
    const auto failure = oc::fetchToFile(client, {}, server.address() + "/cut.zip", tmp, zip);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, "answer is no zip archive");
    EXPECT_FALSE(oc::fetchToFile(client, {}, server.address() + "/cut.zip", tmp, {}).has_value());
}

// The body is written to disk as it arrives, so 3 MiB succeeds through a client whose maxBodyBytes
// is 1 MiB.
TEST(FileDownloadBody, LargeBodyStreamsPastTheMemoryLimit) {
    testsupport::TempDir dir;
    Server s{Server::Scheme::Http};
    s.addRoute(text("/big", std::string(3 * 1024 * 1024, 'b')));
    online::HttpOptions options;
    options.maxBodyBytes = 1024 * 1024;  // a body kept in memory could not be this large
    online::Http limited(options);
    const auto failure = oc::fetchToFile(limited, {}, s.address() + "/big", dir.file("big"), {});
    EXPECT_FALSE(failure.has_value()) << *failure;
    EXPECT_EQ(fs::file_size(dir.file("big")), 3u * 1024 * 1024);
}

}  // namespace
