// The download list fixture of tests/data/content (program, data and two device folders, a
// times file): its listing matches the golden text that "pdztool content list" prints too,
// and the committed archive holds the plain list.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "BuildPaths.h"
#include "core/FileUtilsPaths.h"
#include "online/content/DownloadList.h"
#include "online/content/DownloadListText.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kContent = std::string(PEDALZON_TEST_DATA) + "/content/";

std::map<std::string, std::string> timesOf(const std::string& path) {
    std::map<std::string, std::string> times;
    for (const std::string& line : TFileUtils::readFileUTF8(path)) {
        const std::size_t bar = line.find('|');
        if (bar != std::string::npos) times.emplace(line.substr(0, bar), line.substr(bar + 1));
    }
    return times;
}

std::string listing(const std::string& file) {
    TDownloadList::ReadArgs a;
    a.filename = kContent + file;
    a.appPath = kContent + "app/";
    a.programData = kContent + "data/";
    a.externalDevice1 = kContent + "ext1/";
    a.externalDevice2 = kContent + "ext2/";
    a.httpSuffix = "https:";
    a.contentHost = "content.test";
    a.sportType = "Road";
    a.language = "EN";
    a.filterExisting = true;
    a.sort = true;
    std::map<std::string, std::string> times = timesOf(kContent + "times.dwlt");
    a.downloadedFiles = &times;
    TDownloadList list;
    const int result = list.read(a);
    // Group names are shortened before describe prints them, as the golden text expects.
    list.workGroup();
    return downloadlist::describe(list, result, a, &times);
}

// The archive and the plain list must give the same listing, and unpacking the archive must give
// the plain file's lines, so the golden text covers both inputs.
TEST(DownloadListFixture, MatchesGoldenFromArchiveAndPlainList) {
    const std::string zipped = listing("Pedalzon.dlst.zip");
    EXPECT_EQ(zipped, testsupport::readFile(kContent + "list.golden"));
    EXPECT_EQ(listing("dlst.xml"), zipped);
    const auto fromZip = TFileUtils::readFileUTF8FromZip(kContent + "Pedalzon.dlst.zip");
    // ASSERT stops the test before an empty result would be dereferenced.
    ASSERT_TRUE(fromZip);
    EXPECT_EQ(*fromZip, TFileUtils::readFileUTF8(kContent + "dlst.xml"));
}

}  // namespace
