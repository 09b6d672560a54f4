// Offer pictures from the content server: the address rule, the quick fetch and the threads;
// WorkoutLibrary::showOfferPicture starts a fetch from the info rows.
#include "mainform/library/Picture.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/MyLog.h"
#include "online/Http.h"
#include "online/HttpClients.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"
#include "ui/Bitmap.h"

namespace workoutlibrary {

namespace {

// Only the first occurrence is replaced, so a second placeholder stays in the text.
void replaceFirst(std::string& text, const std::string& from, const std::string& to) {
    if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
}

// An empty head always matches.
bool startsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

}  // namespace

// Trailing slashes come off the base first. For example, with an http base B, the name
// {programData}\downloads\media\freeMedia\a.jpg gives B/downloads/media/freeMedia/a.jpg, which
// passes the prefix check against "B/" and the folder check.
std::string offerPictureAddress(const std::string& storedName, const std::string& base) {
    std::string root = base;
    while (!root.empty() && root.back() == '/') root.pop_back();
    if (root.empty() || !(startsWith(root, "http://") || startsWith(root, "https://"))) return {};
    std::string address = storedName;
    std::replace(address.begin(), address.end(), '\\', '/');
    replaceFirst(address, "{programData}", root);
    // Only the server's own tree: "http://host.evil" does not begin with "http://host/".
    if (!startsWith(address, root + "/")) return {};
    if (address.find("/downloads/media/freeMedia") == std::string::npos) return {};
    return address;
}

// body is cleared first, so every failure leaves it empty; the progress callback answers false
// once stop is set, and exceptions from the request become `error`.
bool fetchQuick(const std::string& address, std::string& body, std::string& error, const std::atomic<bool>* stop) {
    body.clear();
    online::PreparedClient prepared = online::setupQuickHttpClient("");
    // Pictures only: at most 20 MB, no redirect followed.
    prepared.options.maxBodyBytes = 20u * 1024 * 1024;
    prepared.options.maxRedirects = 0;
    prepared.options.progress = [stop](std::int64_t, std::int64_t) { return !(stop && stop->load()); };
    try {
        const online::HttpResponse answer = online::Http(prepared.options).get(address);
        if (answer.status != 200) {
            error = "HTTP " + std::to_string(answer.status);
            return false;
        }
        body = answer.body;
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

// The flag is shared so a result queued to the UI thread can still read it after this object is
// gone.
PictureThreads::PictureThreads() : alive_(std::make_shared<std::atomic<bool>>(true)) {}

// Destruction ends and joins every thread still kept.
PictureThreads::~PictureThreads() { joinAll(); }

// Each work item runs on a thread of its own at once; the thread is kept until a join.
void PictureThreads::start(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    threads_.emplace_back(std::move(work));
}

// The threads are swapped out under the lock and joined outside it, so a running thread that
// starts new work does not block on the mutex.
void PictureThreads::wait() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(threads_);
    }
    for (std::thread& t : threads)
        if (t.joinable()) t.join();
}

// stop_ ends transfers in progress and alive_ false drops results already queued; then each thread
// taken is joined as in wait.
void PictureThreads::joinAll() {
    stop_ = true;
    alive_->store(false);
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(threads_);
    }
    for (std::thread& t : threads)
        if (t.joinable()) t.join();
}

}  // namespace workoutlibrary

// Shows the default picture and returns false when the address is rejected; otherwise starts a
// fetch and returns true before the picture arrives.
bool WorkoutLibrary::showOfferPicture(const std::string& startImage, const std::string& defaultPicture) {
    const std::string base = form.configList.getStringValue("DefaultContentServer", "");
    const std::string address = workoutlibrary::offerPictureAddress(startImage, base);
    auto* image = control<ui::Image>("sgExercisesImage");
    if (address.empty()) {
        if (image) {
            if (auto bitmap = ui::Bitmap::load(defaultPicture))
                image->bitmap = std::make_shared<ui::Bitmap>(std::move(*bitmap));
            else
                mlog::info("can´t load bitmap: " + defaultPicture + " unreadable");
        }
        return false;
    }
    if (!pictureThreads) pictureThreads = std::make_unique<workoutlibrary::PictureThreads>();
    const std::shared_ptr<std::atomic<bool>> alive = pictureThreads->alive();
    const std::atomic<bool>* stop = pictureThreads->stopFlag();
    pictureThreads->start([this, address, alive, stop] {
        // Each fetch takes a new number, and only the newest is decoded; for example, fetch 3
        // finishing after fetch 4 began stops here.
        const int mine = ++downloadImageIndex;
        mlog::info("getImage: " + address);
        std::string body, error;
        if (!workoutlibrary::fetchQuick(address, body, error, stop)) {
            mlog::info("getImage failed: " + address + " " + error);
            return;
        }
        if (downloadImageIndex.load() != mine) return;
        std::optional<ui::Bitmap> bitmap =
            ui::Bitmap::decode(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
        if (!bitmap) {
            mlog::info("can´t load bitmap: " + address + " unreadable");
            return;
        }
        auto shared = std::make_shared<ui::Bitmap>(std::move(*bitmap));
        // The image control is changed only on the UI thread; the decoded bitmap is shared into
        // that call.
        ui::App::instance().queue([this, alive, mine, shared] {
            // A newer request in between drops this picture; so does a closed library.
            if (!alive->load() || downloadImageIndex.load() != mine) return;
            if (auto* image = control<ui::Image>("sgExercisesImage")) {
                image->bitmap = shared;
                image->repaint();
            }
        });
    });
    return true;
}

void WorkoutLibrary::joinPictureThreads() {
    if (pictureThreads) pictureThreads->joinAll();
}
