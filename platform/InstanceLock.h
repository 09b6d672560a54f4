#pragma once
// Single-instance lock: an exclusive, non-blocking flock on a lock file. The
// lock is held while the object lives (or until release()).

#include <string>

namespace platform {

class InstanceLock {
public:
    enum class Result {
        NotTried,       // tryAcquire() not called yet
        Acquired,       // this process holds the lock
        AlreadyLocked,  // another process holds it
        Failed,         // the lock file could not be used; run unprotected
    };

    // "$XDG_RUNTIME_DIR/pedalzon"; without XDG_RUNTIME_DIR the shared temporary
    // folder ($TMPDIR, else /tmp) with a per-user name "pedalzon-<uid>".
    static std::string defaultLockPath();

    explicit InstanceLock(std::string path = defaultLockPath());
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Opens the lock file (O_NOFOLLOW, mode 0600, owned by this user) and tries
    // to lock it without waiting. Calling it again while held returns Acquired.
    Result tryAcquire();
    // Closes the file, which drops the lock.
    void release();

    bool held() const { return fd_ >= 0; }
    Result result() const { return result_; }
    const std::string& path() const { return path_; }
    // errno text of the last failure, empty when none.
    const std::string& errorText() const { return error_; }

private:
    std::string path_;
    int fd_ = -1;
    Result result_ = Result::NotTried;
    std::string error_;
};

}  // namespace platform
