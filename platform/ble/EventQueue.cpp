/*
 * Runs one worker thread that takes posted events from a deque guarded by mutex_. It calls each
 * event with a copy of the current handlers, with no lock held, so a handler can post more events
 * or call back into the backend. flush waits on idle_ until the deque is empty and no event is
 * mid-call. The destructor sets stopping_, wakes the worker and joins it; events still queued at
 * that point are not run.
 */
#include "platform/ble/EventQueue.h"

namespace ble {

EventQueue::EventQueue() {
    thread_ = std::thread([this] { run(); });
    // threadId_ is written under mutex_ because flush and onEventThread read it under the same
    // lock, possibly while the constructor is still running.
    std::lock_guard lock(mutex_);
    threadId_ = thread_.get_id();
}

EventQueue::~EventQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void EventQueue::setEvents(Events events) {
    std::lock_guard lock(eventsMutex_);
    events_ = std::move(events);
}

void EventQueue::post(Event event) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(event));
    }
    wake_.notify_one();
}

void EventQueue::flush() {
    std::unique_lock lock(mutex_);
    // The event thread is the one that drains the queue, so waiting here from it would never end.
    if (std::this_thread::get_id() == threadId_) return;
    idle_.wait(lock, [this] { return (queue_.empty() && !delivering_) || stopping_; });
}

bool EventQueue::onEventThread() const {
    std::lock_guard lock(mutex_);
    return std::this_thread::get_id() == threadId_;
}

void EventQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) break;
        Event event = std::move(queue_.front());
        queue_.pop_front();
        delivering_ = true;
        lock.unlock();
        Events handlers;
        {
            std::lock_guard eventsLock(eventsMutex_);
            // The handlers are copied under their own lock, so setEvents can replace them while
            // this call runs with the old set.
            handlers = events_;
        }
        event(handlers);
        lock.lock();
        delivering_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
    idle_.notify_all();
}

}  // namespace ble
