// Offer pictures from the content server: the address rule, the quick fetch and the threads;
// WorkoutLibrary::showOfferPicture starts a fetch from the info rows.
#include "mainform/library/Picture.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/MyLog.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"
#include "ui/Bitmap.h"

namespace workoutlibrary {

namespace {

void replaceFirst(std::string& text, const std::string& from, const std::string& to) {
    if (const auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
}

bool startsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

std::size_t collect(char* data, std::size_t size, std::size_t n, void* target) {
    static_cast<std::string*>(target)->append(data, size * n);
    return size * n;
}

int progress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* flag = static_cast<const std::atomic<bool>*>(stop);
    return flag && flag->load() ? 1 : 0;
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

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

bool fetchQuick(const std::string& address, std::string& body, std::string& error, const std::atomic<bool>* stop) {
    static CurlGlobal global;
    body.clear();
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        error = "no http client";
        return false;
    }
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 2000L);
    // Connecting included: 2000 ms to connect, then 5000 ms to answer.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 7000L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(stop));
    // Pictures only: at most 20 MB.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(20) * 1024 * 1024);
    const CURLcode result = curl_easy_perform(c);
    if (result != CURLE_OK) {
        error = curl_easy_strerror(result);
        return false;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        error = "HTTP " + std::to_string(status);
        return false;
    }
    return true;
}

PictureThreads::PictureThreads() : alive_(std::make_shared<std::atomic<bool>>(true)) {}

PictureThreads::~PictureThreads() { joinAll(); }

void PictureThreads::start(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    threads_.emplace_back(std::move(work));
}

void PictureThreads::wait() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(threads_);
    }
    for (std::thread& t : threads)
        if (t.joinable()) t.join();
}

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
