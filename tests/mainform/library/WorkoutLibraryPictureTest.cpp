// Pictures of library offers from the content server: which addresses are fetched, the quick
// fetch, and the latest of overlapping requests winning.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mainform/library/Picture.h"
#include "tests/mainform/library/WorkoutLibraryFixture.h"
#include "ui/App.h"
#include "ui/Bitmap.h"

namespace {

// Pictures on 127.0.0.1: "/base/downloads/media/freeMedia/slow.png" (3 px wide) answers only
// once released, "fast.png" (5 px wide) at once; every path asked is kept.
class PictureServer {
public:
    // Every request's path is recorded under the mutex, and waiters are notified before the answer
    // is built. waitForPath therefore returns as soon as a request arrives, even while the slow
    // picture is still being held back.
    PictureServer() {
        slow_ = pngOfWidth(3);
        fast_ = pngOfWidth(5);
        server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                paths_.push_back(req.path);
            }
            changed_.notify_all();
            if (req.path.ends_with("/slow.png")) {
                std::unique_lock lock(mutex_);
                // The slow answer waits at most 5 s for release(). After that it answers anyway,
                // so a test that never releases cannot hang the server.
                changed_.wait_for(lock, std::chrono::seconds(5), [this] { return released_; });
                res.set_content(slow_, "image/png");
            } else if (req.path.ends_with("/fast.png")) {
                res.set_content(fast_, "image/png");
            } else if (req.path.ends_with("/broken.png")) {
                // Bytes that are not a PNG but are sent with an image type, used to check how an
                // undecodable picture is handled.
                res.set_content("no picture", "image/png");
            } else {
                res.status = 404;
            }
        });
        // Binds a free port on loopback and listens on its own thread. The constructor spins until
        // the server runs, so root() can be used at once.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Releases first so a held slow request can finish; otherwise stop() and join() could wait up
    // to the 5 s limit.
    ~PictureServer() {
        release();
        server_.stop();
        thread_.join();
    }
    std::string root() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> paths() {
        std::lock_guard lock(mutex_);
        return paths_;
    }
    // True once the path has been requested, false after 5 s without it. The predicate reads
    // paths_ under the same mutex the handler uses.
    bool waitForPath(const std::string& path) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] {
            for (const std::string& p : paths_)
                if (p == path) return true;
            return false;
        });
    }
    // The flag is set under the mutex before notifying, so a waiting handler's predicate is sure
    // to see it.
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    // The widths are the only way to tell the shown pictures apart: slow 3, fast 5, default 7,
    // picture on disk 9.
    static std::string pngOfWidth(int width) {
        const std::vector<std::uint8_t> bytes = ui::Bitmap(width, 2, 0xFF336699).encodePng();
        return std::string(bytes.begin(), bytes.end());
    }
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::string slow_, fast_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> paths_;
    bool released_ = false;
};

// The stored prefix of free-media pictures. offerPictureAddress maps it to
// <base>/downloads/media/freeMedia/, with backslashes turned into slashes.
constexpr const char* kFree = "{programData}\\downloads\\media\\freeMedia\\";

class WorkoutLibraryPictureTest : public WorkoutLibraryTest {
protected:
    void SetUp() override {
        WorkoutLibraryTest::SetUp();
        // The content server base is the test server's root plus "/base", so every path the server
        // sees begins "/base/downloads/...".
        form->configList.storeStringValue("DefaultContentServer", server.root() + "/base");
        // The default picture: 7 px wide.
        std::filesystem::create_directories(root.file("app/images"));
        ui::Bitmap(7, 2, 0xFF000000).savePng(root.file("app/images/Pedalzon.jpg"));
        defaultPicture = root.file("app/images/Pedalzon.jpg");
    }
    int shownWidth() {
        const auto& image = control<ui::Image>("sgExercisesImage");
        return image.bitmap ? image.bitmap->width() : 0;
    }
    // Waits for the fetch threads, then runs the UI tasks they posted. A fetched picture reaches
    // the image control only through those tasks.
    void finishFetches() {
        lib().pictureThreads->wait();
        ui::App::instance().runPending();
    }
    PictureServer server;
    std::string defaultPicture;
};

}  // namespace

TEST(OfferPictureAddress, OnlyAddressesUnderTheContentServersFreeMedia) {
    const std::string base = "http://content.test/root";
    struct Case {
        std::string stored, base, address;
    } cases[] = {
        {std::string(kFree) + "Alps\\start.jpg", base, base + "/downloads/media/freeMedia/Alps/start.jpg"},
        {std::string(kFree) + "a.jpg", base + "/", base + "/downloads/media/freeMedia/a.jpg"},
        // Outside the free media folder.
        {"{programData}\\downloads\\media\\own\\a.jpg", base, ""},
        // No base, or a base that is no web address.
        {std::string(kFree) + "a.jpg", "", ""},
        {std::string(kFree) + "a.jpg", "file:///etc", ""},
        // Another server named in the stored text, or a host that only begins like the base's.
        {"http:\\\\other.test\\downloads\\media\\freeMedia\\a.jpg", base, ""},
        {"{programData}.evil\\downloads\\media\\freeMedia\\a.jpg", "http://content.test", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workoutlibrary::offerPictureAddress(c.stored, c.base), c.address) << c.stored << " | " << c.base;
}

TEST_F(WorkoutLibraryPictureTest, QuickFetchReadsTheAnswerAndReportsFailures) {
    std::string body, error;
    // On success the body holds the server's bytes and decodes as an image.
    EXPECT_TRUE(workoutlibrary::fetchQuick(server.root() + "/base/downloads/media/freeMedia/fast.png", body, error));
    EXPECT_TRUE(ui::Bitmap::decode(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()).has_value());
    EXPECT_FALSE(workoutlibrary::fetchQuick(server.root() + "/missing.png", body, error));
    // A failed status is reported as "HTTP <code>".
    EXPECT_EQ(error, "HTTP 404");
    // Nothing listens on port 1; other schemes are not read at all.
    EXPECT_FALSE(workoutlibrary::fetchQuick("http://127.0.0.1:1/x.png", body, error));
    EXPECT_FALSE(workoutlibrary::fetchQuick("file://" + defaultPicture, body, error));
    // After the failing calls the body is empty, even though the first call had filled it.
    EXPECT_TRUE(body.empty());
}

TEST_F(WorkoutLibraryPictureTest, TheLaterRequestWinsEvenWhenTheEarlierFinishesLast) {
    // The slow request is held by the server while the second request is made. The fast one must
    // be shown first, and the slow answer that arrives later must not replace it.
    ASSERT_TRUE(lib().showOfferPicture(std::string(kFree) + "slow.png", defaultPicture));
    ASSERT_TRUE(server.waitForPath("/base/downloads/media/freeMedia/slow.png"));
    ASSERT_TRUE(lib().showOfferPicture(std::string(kFree) + "fast.png", defaultPicture));
    ASSERT_TRUE(server.waitForPath("/base/downloads/media/freeMedia/fast.png"));
    // The fast picture is in before the slow one is answered.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The picture is applied by a posted UI task, so pending tasks are run in a loop for up to 5 s
    // until width 5 appears.
    while (shownWidth() != 5 && std::chrono::steady_clock::now() < deadline) {
        ui::App::instance().runPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(shownWidth(), 5);
    server.release();
    finishFetches();
    EXPECT_EQ(shownWidth(), 5);
    // Two requests have been made, so the request counter reads 2. The slow answer, which carries
    // the older number, is dropped.
    EXPECT_EQ(lib().downloadImageIndex.load(), 2);
    // A lone request shows its picture; a broken one leaves the picture as it was.
    ASSERT_TRUE(lib().showOfferPicture(std::string(kFree) + "slow.png", defaultPicture));
    finishFetches();
    EXPECT_EQ(shownWidth(), 3);
    ASSERT_TRUE(lib().showOfferPicture(std::string(kFree) + "broken.png", defaultPicture));
    finishFetches();
    EXPECT_EQ(shownWidth(), 3);
}

TEST_F(WorkoutLibraryPictureTest, AnOffBaseAddressIsNotFetchedAndShowsTheDefaultPicture) {
    // Uses the test server's own port with a backslash address outside /base. offerPictureAddress
    // rejects it, just as it rejects a picture outside freeMedia.
    const std::string elsewhere = "http:\\\\127.0.0.1:" + server.root().substr(server.root().rfind(':') + 1) +
                                  "\\other\\downloads\\media\\freeMedia\\fast.png";
    EXPECT_FALSE(lib().showOfferPicture(elsewhere, defaultPicture));
    EXPECT_FALSE(lib().showOfferPicture("{programData}\\downloads\\media\\own\\fast.png", defaultPicture));
    // pictureThreads is only waited on if it exists, since neither call started a fetch.
    if (lib().pictureThreads) finishFetches();
    EXPECT_TRUE(server.paths().empty());
    EXPECT_EQ(shownWidth(), 7);
    // No request was made, so the default picture (width 7) shows and the counter stays at 0.
    EXPECT_EQ(lib().downloadImageIndex.load(), 0);
}

TEST_F(WorkoutLibraryPictureTest, ClosingEndsAWaitingFetchAndDropsItsPicture) {
    ASSERT_TRUE(lib().showOfferPicture(std::string(kFree) + "slow.png", defaultPicture));
    ASSERT_TRUE(server.waitForPath("/base/downloads/media/freeMedia/slow.png"));
    const auto start = std::chrono::steady_clock::now();
    // Joining must cut off the held transfer. The bound of 4 s is below the server's 5 s hold.
    lib().joinPictureThreads();
    // The transfer was ended, not waited out (the server would hold it for 5 s).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    ui::App::instance().runPending();
    // The ended fetch posts no picture, so width 3 never appears.
    EXPECT_NE(shownWidth(), 3);
}

TEST_F(WorkoutLibraryPictureTest, TwoQuickClicksOnOffersShowTheSecondPicture) {
    lib().readAllExercises(nullptr);
    // Adds a new offer whose start image lies in free media. Its display key is the index returned
    // by add(), as text, and readExerciseInfo takes that key.
    const auto addOffer = [this](const std::string& picture) {
        auto offer = std::make_shared<TDownloadExercise>();
        offer->startImage = std::string(kFree) + picture;
        offer->statusNew = true;
        auto* entry = new TDisplayExercise;
        entry->audioVideoExercise = offer;
        entry->exerciseOnly = offer;
        return std::to_string(lib().displayExerciseList.add(entry));
    };
    const std::string slow = addOffer("slow.png");
    const std::string fast = addOffer("fast.png");
    // Two info reads in quick succession. Both pictures are requested, and after the release only
    // the second offer's picture (width 5) remains.
    lib().readExerciseInfo(slow, true);
    ASSERT_TRUE(server.waitForPath("/base/downloads/media/freeMedia/slow.png"));
    lib().readExerciseInfo(fast, true);
    ASSERT_TRUE(server.waitForPath("/base/downloads/media/freeMedia/fast.png"));
    server.release();
    finishFetches();
    EXPECT_EQ(shownWidth(), 5);
    // An offer whose picture lies on disk already shows it without a fetch.
    const std::string there = addOffer("there.png");
    std::filesystem::create_directories(root.file("data/downloads/media/freeMedia"));
    ui::Bitmap(9, 2, 0xFF000000).savePng(root.file("data/downloads/media/freeMedia/there.png"));
    // The picture already exists under data/downloads/media/freeMedia, so it shows at once (width
    // 9) and the server still counts only the earlier two requests.
    lib().readExerciseInfo(there, true);
    EXPECT_EQ(shownWidth(), 9);
    EXPECT_EQ(server.paths().size(), 2u);
}
