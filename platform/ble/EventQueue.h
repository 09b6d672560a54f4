#pragma once
// Delivers a backend's events on a thread of their own, one at a time and in
// the order they were posted, so that handlers may call back into the backend.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/ble/Central.h"

namespace ble {

class EventQueue {
public:
    using Event = std::function<void(const Events&)>;

    EventQueue();
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Handlers may be replaced at any time; a call in progress finishes with the old ones.
    void setEvents(Events events);
    void post(Event event);
    // Returns when every event posted so far is delivered (at once on the event thread).
    void flush();
    bool onEventThread() const;

private:
    void run();

    std::mutex eventsMutex_;
    Events events_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Event> queue_;
    bool delivering_ = false;
    bool stopping_ = false;
    std::thread::id threadId_;
    std::thread thread_;
};

}  // namespace ble
