// Download offers, their files still to fetch, the orders of both lists and the progress
// record shared by a download thread and the display tick.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "online/content/DownloadInfo.h"
#include "online/content/DownloadList.h"

namespace {

// Builds an entry whose local name ("/local/" + name), address and original name all come from one
// name, so later checks can find it by either. The size is passed as text so it goes through the
// same parsing as list entries. The raw pointer is handed straight to a list's add.
TNecessaryFile* file(const std::string& original, std::int64_t size = 0, std::int32_t duration = -1,
                     const std::string& lastUpdate = "") {
    TNecessaryFile* f = TNecessaryFile::create("/local/" + original, "http://h/" + original, original,
                                               std::to_string(size), lastUpdate, duration,
                                               TDownloadList::ReadArgs::defaultFormatSettings());
    return f;
}

// Formats only down to minutes with the file format settings, so comparisons ignore seconds.
std::string dateText(TDateTime value) {
    return core::formatDateTime("yyyy-mm-dd hh:nn", value, core::fileFormatSettings());
}

TEST(DownloadOffers, NecessaryFileFromListTexts) {
    struct Case {
        std::string size;
        std::string lastUpdate;
        std::int64_t filesize;
        std::string date;  // "" for 0
    };
    // "3.500.000" reads as 3500000, so the dots are taken as thousands separators. An empty size
    // gives -1, like "-1". A date alone and a date with seconds both leave lastUpdate at 0 without
    // throwing, so only the "yyyy-mm-dd hh:nn" shape is read here.
    const std::vector<Case> cases = {
        {"3.500.000", "2018-01-01 00:00", 3500000, "2018-01-01 00:00"},
        {"-1", "2018-01-01", -1, ""},
        {"", "2023-08-01 12:30", -1, "2023-08-01 12:30"},
        {"0", "", 0, ""},
        {"12", "2023-08-01 12:30:00", 12, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size + "|" + c.lastUpdate);
        std::unique_ptr<TNecessaryFile> f(TNecessaryFile::create("a", "b", "c", c.size, c.lastUpdate, 7,
                                                                 TDownloadList::ReadArgs::defaultFormatSettings()));
        EXPECT_EQ(f->filesize, c.filesize);
        // A lastUpdate of 0 stands for no date, so it is compared as empty text instead of being
        // formatted.
        EXPECT_EQ(f->lastUpdate == 0 ? std::string() : dateText(f->lastUpdate), c.date);
        EXPECT_EQ(f->duration, 7);
    }
    // Unlike the shapes above, which silently give 0, a size that is not a number ("1,5") or an
    // impossible date in the right shape throws EConvertError.
    for (const auto& [size, date] : std::vector<std::pair<std::string, std::string>>{{"1,5", ""}, {"1", "2023-02-30 00:00"}}) {
        SCOPED_TRACE(size + date);
        EXPECT_THROW(TNecessaryFile::create("a", "b", "c", size, date, 0, TDownloadList::ReadArgs::defaultFormatSettings()),
                     EConvertError);
    }
}

TEST(DownloadOffers, DurationSizeAndLastUpdate) {
    // For every code except "w1", the duration is the sum of the file durations without the -1:
    // 300 + 120 = 420. "w1" keeps its own 999. The size also skips -1: 100 + 0 = 100, where adding
    // -1 would give 99.
    for (const std::string code : {"video", "music", "metro", "w1"}) {
        SCOPED_TRACE(code);
        TDownloadExercise offer;
        offer.code = code;
        offer.duration = 999;
        offer.necessaryFileList.add(file("a.mp4", 100, 300, "2023-01-02 00:00"));
        offer.necessaryFileList.add(file("b.mp4", -1, -1, "2023-03-04 05:06"));
        offer.necessaryFileList.add(file("c.mp4", 0, 120));
        EXPECT_EQ(offer.getDuration(), code == "w1" ? 999 : 420);
        EXPECT_EQ(offer.getFileSize(), 100);
        // The last update is the latest file date. Once uploaded is set to a later time, that time
        // is the result.
        EXPECT_EQ(dateText(offer.getLastUpdate()), "2023-03-04 05:06");
        offer.uploaded = core::encodeDateTime(2024, 5, 6, 7, 8, 0, 0);
        EXPECT_EQ(dateText(offer.getLastUpdate()), "2024-05-06 07:08");
    }
    // An offer with no files gives 0 for its last update and its size, and np and platformSource
    // start at -1.
    TDownloadExercise empty;
    EXPECT_EQ(empty.getLastUpdate(), 0);
    EXPECT_EQ(empty.getFileSize(), 0);
    EXPECT_EQ(empty.np, -1);
    EXPECT_EQ(empty.platformSource, -1);
}

TEST(DownloadOffers, NecessaryFileOrders) {
    TNecessaryFileList list;
    // The sort goes by file ending, giving the order in the expected list: workout files first,
    // video last.
    for (const char* name : {"v.mp4", "p.png", "w.pdzx", "c.gpx.zip", "l.pdzp", "m.pdzf", "J.JPG"}) list.add(file(name));
    list.sort(list.Comparer);
    std::vector<std::string> got;
    for (const TNecessaryFile* f : list) got.push_back(f->originalFilename);
    EXPECT_EQ(got, (std::vector<std::string>{"w.pdzx", "l.pdzp", "c.gpx.zip", "p.png", "J.JPG", "m.pdzf", "v.mp4"}));

    TNecessaryFileList byInfo;
    const std::vector<std::pair<std::string, std::string>> groupInfo = {{"b", "1"}, {"a", "2"}, {"a", "1"}, {"B", "0"}};
    for (const auto& [group, info] : groupInfo) {
        TNecessaryFile* f = file(group + info);
        f->group = group;
        f->info = info;
        byInfo.add(f);
    }
    // Sorts by group, then by info. The comparison is ordinal, so "B" sorts before "a" and "b".
    byInfo.sort(byInfo.ComparerInfo);
    got.clear();
    for (const TNecessaryFile* f : byInfo) got.push_back(f->group + f->info);
    EXPECT_EQ(got, (std::vector<std::string>{"B0", "a1", "a2", "b1"}));

    TNecessaryFileList twice;
    for (const char* name : {"x", "y", "x", "x"}) twice.add(file(name));
    // Every entry with this local name goes, here all three duplicates of "x".
    twice.removeFile("/local/x");
    ASSERT_EQ(twice.count(), 1);
    EXPECT_EQ(twice[0]->originalFilename, "y");
}

// A download thread writes the record while the tick copies it; the copies are never torn
// and the last write is seen before the record is freed.
TEST(DownloadOffers, ProgressRecordSharedWithTheTick) {
    TDownloadInfo info;
    constexpr int kSteps = 2000;
    // Value and text change in one update call, so a torn copy would show a text from a different
    // step than its value. Every 100th step raises the update-list request.
    std::thread writer([&info] {
        for (int i = 1; i <= kSteps; ++i) {
            info.update([i](TDownloadInfo::Values& v) {
                v.downloadStepValue = static_cast<float>(i);
                v.downloadStepText = "step " + std::to_string(i);
            });
            if (i % 100 == 0) info.setRequestUpdateList();
        }
        // The all-value and the free flag are set last, so a tick that sees freeDownloadInfo must
        // also see step 2000.
        info.setAllValue(1);
        info.setFreeDownloadInfo();
    });
    int updates = 0;
    float last = 0;
    for (;;) {
        // takeForTick hands back a copy and clears the request flag, which is why snapshot shows
        // it false after the loop.
        const TDownloadInfo::Values v = info.takeForTick();
        // A value of 0 is the state before the first update, when the text is still empty.
        EXPECT_EQ(v.downloadStepText, v.downloadStepValue == 0 ? std::string()
                                                               : "step " + std::to_string(static_cast<int>(v.downloadStepValue)));
        // Between ticks the step value never goes backwards.
        EXPECT_GE(v.downloadStepValue, last);
        last = v.downloadStepValue;
        if (v.requestUpdateList) ++updates;
        if (v.freeDownloadInfo) {
            EXPECT_EQ(v.downloadStepValue, kSteps);
            EXPECT_EQ(v.downloadAllValue, 1);
            break;
        }
    }
    writer.join();
    // Only one request is required, since several requests raised between two ticks are seen as
    // one.
    EXPECT_GE(updates, 1);
    EXPECT_FALSE(info.snapshot().requestUpdateList);
}

}  // namespace
