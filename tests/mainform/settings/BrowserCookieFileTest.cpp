// The in-window browser's cookie file against its fixtures: the golden file written and read
// back byte for byte, damaged, expired and odd lines skipped with the others added, and the
// file written for its owner only.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "BuildPaths.h"
#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "mainform/settings/BrowserCookieFile.h"
#include "tests/support/TestSupport.h"

namespace {

using mainform::browser::readCookieFile;
using mainform::browser::writeCookieFile;
using ui::BrowserCookie;
using ui::SameSite;

// Fixture folder with a trailing slash, so file names are appended directly.
const std::string kData = std::string(PEDALZON_TEST_DATA) + "/browser/";

// Reads the whole file in binary mode so the byte-order mark and every CR LF reach the comparison
// unchanged.
std::string bytesOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Time parts default to zero, so at(2030, 1, 1) is midnight at the start of that day.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return core::encodeDateTime(y, mo, d, h, mi, s, ms);
}

// The three cookies cover a domain with a leading dot, a value holding "=" and "; ", a non-ASCII
// value, all three SameSite values and millisecond expiries. Their order must match the lines of
// golden.bck, because vectors are compared element by element.
std::vector<BrowserCookie> goldenCookies() {
    return {
        {"/", "sid", at(2031, 5, 4, 13, 14, 15, 678), ".example.com", true, true, "abc123", false, SameSite::Lax},
        {"/cart", "basket", at(2030, 1, 1), "shop.example.org", false, false, "a=b; c", false, SameSite::None},
        {"/", "token", at(2032, 12, 31, 23, 59, 59, 999), "login.example.net", true, false, "ÄÖü€", false,
         SameSite::Strict},
    };
}

// Collects each cookie the reader hands to the callback, in the order given; `now` decides which
// expired cookies are skipped before the callback.
std::vector<BrowserCookie> readAll(const std::string& file, TDateTime now) {
    std::vector<BrowserCookie> added;
    readCookieFile(file, core::fileFormatSettings(), now, [&](const BrowserCookie& c) { added.push_back(c); });
    return added;
}

// Both directions use the same fixture: writing must reproduce golden.bck byte for byte, and
// reading golden.bck must give back the same three cookies.
TEST(BrowserCookieFile, GoldenFileRoundTrip) {
    testsupport::TempDir dir("pdz-cookies");
    const std::string written = dir.file("Pedalzon.bck");
    writeCookieFile(written, goldenCookies(), core::fileFormatSettings());
    // Byte-order mark, the header, one hex line per cookie, CR LF after each.
    EXPECT_EQ(bytesOf(written), bytesOf(kData + "golden.bck"));
    // 2026-12-01 lies before every golden expiry, so none of the three is skipped.
    EXPECT_EQ(readAll(kData + "golden.bck", at(2026, 12, 1)), goldenCookies());
}

TEST(BrowserCookieFile, BadLinesAreSkippedAndTheOthersAdded) {
    testsupport::LogCapture log(1);
    // Only three lines of mixed.bck survive; the log fragments checked below say why each of the
    // others was dropped.
    const auto added = readAll(kData + "mixed.bck", at(2026, 12, 1, 12));
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0].name, "one");
    // Letter case of Booleans and SameSite does not matter; an unknown word is no.
    EXPECT_EQ(added[1], (BrowserCookie{"/p", "caps", at(2031, 2, 3, 4, 5, 6, 7), "caps.example.com", true, true, "C",
                                       false, SameSite::Strict}));
    // The "odd" line holds unknown words, which read as false for secure and as SameSite::None.
    EXPECT_EQ(added[2].name, "odd");
    EXPECT_FALSE(added[2].secure);
    EXPECT_EQ(added[2].sameSite, SameSite::None);
    EXPECT_EQ(added[2].expires, at(2031, 1, 1));
    const std::string text = log.text();
    // Each fragment is searched anywhere in the captured text, so their order is not checked.
    // "Wrong length N" gives the number of fields found on the line, and a cookie line has nine.
    for (const char* line : {"ReadCookies from ", "Cookie with wrong length 8\n", "Cookie with wrong length 10\n",
                             "Skip expired cookie old.example.com 2001-01-01 08:00:00.000\n",
                             "Cookie with wrong expiry 2031-13-45 99:00:00.000\n", "Cookie with wrong length 1\n",
                             "Added 3 cookies\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " missing in\n" << text;
}

// Each case writes its cookies to a fresh file and reads them back at its own `now`, counting what
// the reader adds.
TEST(BrowserCookieFile, WhatTheReaderAddsAtTheEdges) {
    struct Case {
        const char* what;
        std::vector<BrowserCookie> written;
        TDateTime now;
        std::size_t added;
    };
    const TDateTime noon = at(2030, 6, 1, 12);
    // Expires exactly at noon, so the result depends only on how the reader compares expiry with
    // `now`.
    BrowserCookie expiring{"/", "now", noon, "edge.example.com", false, false, "v", false, SameSite::None};
    // Expires 0 and a session flag of true; the reader drops it as expired.
    BrowserCookie session{"/", "session", 0, "edge.example.com", false, false, "s", true, SameSite::None};
    // The TAB in the value splits its line into ten fields instead of nine, so only `expiring`
    // from that case is added.
    BrowserCookie tabbed{"/", "tab", at(2031, 1, 1), "edge.example.com", false, false, "a\tb", false, SameSite::None};
    // TDateTime counts days, so 1 / kMSecsPerDay is meant as one millisecond added to noon.
    const Case cases[] = {
        {"expiring exactly now is added", {expiring}, noon, 1},
        {"a millisecond later it is not", {expiring}, noon + 1 / core::kMSecsPerDay, 0},
        // Expires 0 is long past: session cookies do not outlive the run.
        {"session cookie", {session}, noon, 0},
        {"a TAB in a value gives ten fields", {tabbed, expiring}, noon, 1},
        {"no cookies", {}, noon, 0},
    };
    for (const Case& c : cases) {
        // A new temporary folder per case, so no file carries over from the case before.
        testsupport::TempDir dir("pdz-cookies");
        const std::string file = dir.file("Pedalzon.bck");
        writeCookieFile(file, c.written, core::fileFormatSettings());
        EXPECT_EQ(readAll(file, c.now).size(), c.added) << c.what;
    }
}

TEST(BrowserCookieFile, HeaderOnlyAndUnreadableFilesAddNothing) {
    testsupport::LogCapture log(1);
    // A file holding only the header gives no cookies, and the reader still logs its count of
    // zero.
    EXPECT_TRUE(readAll(kData + "header-only.bck", at(2026, 1, 1)).empty());
    EXPECT_TRUE(log.contains("Added 0 cookies"));
    testsupport::TempDir dir("pdz-cookies");
    // Not UTF-8: the reader gets its error line only, which it skips as the first.
    const std::string broken = dir.write("Pedalzon.bck", std::string("\xFF\xFE\x00garbage", 10));
    EXPECT_TRUE(readAll(broken, at(2026, 1, 1)).empty());
    EXPECT_TRUE(log.contains("Added 0 cookies"));
}

TEST(BrowserCookieFile, WrittenForItsOwnerOnly) {
    testsupport::TempDir dir("pdz-cookies");
    const std::string file = dir.file("Pedalzon.bck");
    // Also when it replaces a file others could read.
    dir.write("Pedalzon.bck", "old");
    ::chmod(file.c_str(), 0644);
    writeCookieFile(file, goldenCookies(), core::fileFormatSettings());
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits and leaves only the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file stays beside it.
    int files = 0;
    // Counts regular files only; the cookie file should be the only one left.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(BrowserCookieFile, AFailedWriteThrowsAndKeepsTheOldFile) {
    testsupport::TempDir dir("pdz-cookies");
    const std::string file = dir.write("Pedalzon.bck", "old");
    // Ten bytes of disk space is too little for the golden cookies, so the write has to fail.
    TFileUtils::setDiskSpaceForTests(10);
    EXPECT_THROW(writeCookieFile(file, goldenCookies(), core::fileFormatSettings()), std::runtime_error);
    // Restored before the checks, so a failing expectation cannot leave the limit set for later
    // tests.
    TFileUtils::setDiskSpaceForTests(std::nullopt);
    // The old content survives, so the failed write did not touch the existing file in place.
    EXPECT_EQ(bytesOf(file), "old");
}

}  // namespace
