/*
 * Derives a per-user lock path. tryAcquire opens that file and takes a non-blocking exclusive
 * flock on it, keeping the descriptor in fd_ while the lock is held. release and the destructor
 * close the descriptor, which drops the lock; the file itself is left in place. result_ records
 * the last outcome and error_ the reason for a failure.
 */
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

std::string InstanceLock::defaultLockPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] != '\0') {
        std::string dir(runtime);
        if (dir.back() != '/') dir += '/';
        return dir + "pedalzon";
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = (tmp != nullptr && tmp[0] != '\0') ? std::string(tmp) : std::string("/tmp");
    if (dir.back() != '/') dir += '/';
    // The uid keeps users apart in a shared folder, e.g. "/tmp/pedalzon-1000".
    return dir + "pedalzon-" + std::to_string(static_cast<unsigned long>(::getuid()));
}

InstanceLock::InstanceLock(std::string path) : path_(std::move(path)) {}

InstanceLock::~InstanceLock() { release(); }

InstanceLock::Result InstanceLock::tryAcquire() {
    // A second open would be a separate open file, and flock would refuse it against this
    // process's own lock.
    if (fd_ >= 0) return result_ = Result::Acquired;
    error_.clear();
    // O_NOFOLLOW refuses a symbolic link at the path; O_CLOEXEC keeps the descriptor, and so the
    // lock, out of programs started later.
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = std::string("open ") + path_ + ": " + std::strerror(errno);
        return result_ = Result::Failed;
    }
    // A file planted by someone else (in a shared folder) is not ours to trust.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        error_ = "lock file " + path_ + " is not a regular file of this user";
        ::close(fd);
        return result_ = Result::Failed;
    }
    int rc;
    // Retries when a signal interrupts the call.
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // errno is saved first because close may change it.
        int err = errno;
        ::close(fd);
        // Another holder is not an error, so error_ stays empty.
        if (err == EWOULDBLOCK) return result_ = Result::AlreadyLocked;
        error_ = std::string("flock ") + path_ + ": " + std::strerror(err);
        return result_ = Result::Failed;
    }
    fd_ = fd;
    return result_ = Result::Acquired;
}

void InstanceLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace platform
