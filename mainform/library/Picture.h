#pragma once
// Pictures of library offers fetched from the content server on short-lived threads.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TDisplayExercise;
class WorkoutLibrary;

namespace workoutlibrary {

// The info rows' media list of an entry's best variant: a workout on disk lists the names of
// its playlist files once each (never "Pause.p"; the separator before the second playlist's,
// whose names, less ".mp4", go into videoNames); an offer lists its files in order with the
// separator before a video that follows music. ownMedia: a file outside the free media.
std::vector<std::string> playlistNames(WorkoutLibrary& library, const TDisplayExercise& entry,
                                       const std::string& separator, std::string& videoNames, bool& ownMedia);

// The address of an offer's stored picture name: every "\" becomes "/", the first
// "{programData}" the content server's base address (without its trailing "/"). Empty when
// the address is not to be fetched: no base, not beginning with the base, not an http(s)
// address, or outside the free media folder ("/downloads/media/freeMedia").
std::string offerPictureAddress(const std::string& storedName, const std::string& base);

// Reads an address into `body` with the short time-outs (2000 ms to connect, 5000 ms to
// respond), http and https only; `stop` set ends a running transfer. False with `error` on
// failure (also for an answer other than 200).
bool fetchQuick(const std::string& address, std::string& body, std::string& error,
                const std::atomic<bool>* stop = nullptr);

// The picture threads of one library: started one per address, joined at close.
class PictureThreads {
public:
    PictureThreads();
    ~PictureThreads();
    PictureThreads(const PictureThreads&) = delete;
    PictureThreads& operator=(const PictureThreads&) = delete;

    void start(std::function<void()> work);
    // Ends running transfers and joins every thread; later queued results are dropped.
    void joinAll();
    // Joins the threads started so far, letting them finish (their results are queued).
    void wait();
    // Set while the library lives; a result queued to the UI thread checks it there.
    std::shared_ptr<std::atomic<bool>> alive() const { return alive_; }
    const std::atomic<bool>* stopFlag() const { return &stop_; }

private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
    std::shared_ptr<std::atomic<bool>> alive_;
};

}  // namespace workoutlibrary
