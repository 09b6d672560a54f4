/*
 * Keeps one process-wide platform::InstanceLock behind a mutex, so check, release and held agree
 * from any thread. check reports First while that lock is held; otherwise it makes a fresh lock
 * for the path and tries it, keeping it only when it is acquired.
 */
#include "core/AvoidDoubleStart.h"

#include <memory>
#include <mutex>

#include "platform/InstanceLock.h"

namespace core {

namespace {

std::mutex& guardMutex() {
    static std::mutex m;
    return m;
}

std::unique_ptr<platform::InstanceLock>& guardLock() {
    static std::unique_ptr<platform::InstanceLock> lock;
    return lock;
}

}  // namespace

AvoidDoubleStart::Outcome AvoidDoubleStart::check() {
    return check(platform::InstanceLock::defaultLockPath());
}

AvoidDoubleStart::Outcome AvoidDoubleStart::check(const std::string& lockPath) {
    std::lock_guard<std::mutex> g(guardMutex());
    auto& lock = guardLock();
    // A second call while the lock is held returns at once without touching the lock file again.
    if (lock && lock->held()) return Outcome::First;
    lock = std::make_unique<platform::InstanceLock>(lockPath);
    switch (lock->tryAcquire()) {
        case platform::InstanceLock::Result::Acquired:
            return Outcome::First;
        case platform::InstanceLock::Result::AlreadyLocked:
            lock.reset();
            return Outcome::AlreadyRunning;
        default:
            lock.reset();
            return Outcome::Unprotected;
    }
}

void AvoidDoubleStart::release() {
    std::lock_guard<std::mutex> g(guardMutex());
    guardLock().reset();
}

bool AvoidDoubleStart::held() {
    std::lock_guard<std::mutex> g(guardMutex());
    return guardLock() && guardLock()->held();
}

}  // namespace core
