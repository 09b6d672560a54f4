/*
 * Tests InstanceLock, a lock file that lets one holder at a time through. A lock starts as
 * NotTried, and tryAcquire answers Acquired, AlreadyLocked or Failed. The lock stays held until
 * release or the end of the holding process, and the file is a regular one with owner-only rights.
 * Symbolic links, folders, missing parents and files owned by someone else all fail.
 * defaultLockPath picks the runtime folder, else a per-user name in the temporary folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/InstanceLock.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using platform::InstanceLock;

namespace {

using testsupport::EnvVar;

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tmp_.path().string();
        lockPath_ = dir_ + "/pedalzon";
    }

    // The TempDir member is built before SetUp runs, so dir_ names a folder that already exists.
    testsupport::TempDir tmp_{"instancelock"};
    std::string dir_;
    std::string lockPath_;
};

TEST_F(InstanceLockTest, FirstHolderGetsTheLockAndFileIsPrivate) {
    InstanceLock lock(lockPath_);
    EXPECT_EQ(lock.result(), InstanceLock::Result::NotTried);
    EXPECT_EQ(lock.tryAcquire(), InstanceLock::Result::Acquired);
    EXPECT_TRUE(lock.held());
    struct stat st {};
    ASSERT_EQ(::stat(lockPath_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Asking again while held keeps the lock.
    EXPECT_EQ(lock.tryAcquire(), InstanceLock::Result::Acquired);
}

TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstReleases) {
    InstanceLock first(lockPath_);
    ASSERT_EQ(first.tryAcquire(), InstanceLock::Result::Acquired);
    {
        InstanceLock second(lockPath_);
        // A second object is refused even within the same process.
        EXPECT_EQ(second.tryAcquire(), InstanceLock::Result::AlreadyLocked);
        EXPECT_FALSE(second.held());
    }
    // After release, a new object can take the lock.
    first.release();
    EXPECT_FALSE(first.held());
    InstanceLock third(lockPath_);
    EXPECT_EQ(third.tryAcquire(), InstanceLock::Result::Acquired);
}

TEST_F(InstanceLockTest, LockEndsWithTheHoldingProcess) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child takes the lock, reports through the pipe and sleeps. The parent must be refused
    // meanwhile. After waitpid shows the child gone, acquisition succeeds with no release call.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock lock(lockPath_);
        char ok = lock.tryAcquire() == InstanceLock::Result::Acquired ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        ::usleep(300000);
        ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 0;
    // Blocks until the child has tried, so the refusal check cannot run before the child holds the
    // lock.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(ok, '1');
    InstanceLock mine(lockPath_);
    // The child sleeps 0.3 s, which leaves this check time to run while the lock is still held.
    EXPECT_EQ(mine.tryAcquire(), InstanceLock::Result::AlreadyLocked);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(mine.tryAcquire(), InstanceLock::Result::Acquired);
}

TEST_F(InstanceLockTest, UnusableLockFileFailsWithoutTouchingItsTarget) {
    // A symbolic link planted at the lock path is not followed.
    const std::string target = dir_ + "/target";
    { std::ofstream(target) << "keep"; }
    fs::create_symlink(target, lockPath_);
    InstanceLock viaLink(lockPath_);
    // Opening through the link fails with a reason in errorText.
    EXPECT_EQ(viaLink.tryAcquire(), InstanceLock::Result::Failed);
    EXPECT_FALSE(viaLink.held());
    EXPECT_FALSE(viaLink.errorText().empty());
    // The target still holds its four bytes, so it was neither truncated nor written to.
    EXPECT_EQ(fs::file_size(target), 4u);

    // A folder in its place, and a missing parent folder.
    const std::string folder = dir_ + "/folder";
    fs::create_directory(folder);
    InstanceLock onFolder(folder);
    EXPECT_EQ(onFolder.tryAcquire(), InstanceLock::Result::Failed);
    InstanceLock noParent(dir_ + "/missing/pedalzon");
    EXPECT_EQ(noParent.tryAcquire(), InstanceLock::Result::Failed);
}

TEST_F(InstanceLockTest, FileOfAnotherUserIsNotUsed) {
    // Only root can hand the file to another user id, so the test is skipped otherwise.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
    { std::ofstream(lockPath_) << ""; }
    ASSERT_EQ(::chown(lockPath_.c_str(), 65534, 65534), 0);
    InstanceLock lock(lockPath_);
    EXPECT_EQ(lock.tryAcquire(), InstanceLock::Result::Failed);
}

TEST(InstanceLockPath, RuntimeFolderElsePerUserTemporaryName) {
    const std::string uid = std::to_string(::getuid());
    struct Case {
        std::optional<std::string> runtime;
        std::optional<std::string> tmpdir;
        std::string expected;
    };
    // A runtime folder gets pedalzon directly, with or without a trailing slash. Otherwise TMPDIR,
    // or /tmp, gets pedalzon- plus the uid. An empty runtime value counts as unset.
    const Case cases[] = {
        {"/run/user/7", "/var/tmp", "/run/user/7/pedalzon"},
        {"/run/user/7/", std::nullopt, "/run/user/7/pedalzon"},
        {std::nullopt, "/var/tmp", "/var/tmp/pedalzon-" + uid},
        {std::string(), "/var/tmp/", "/var/tmp/pedalzon-" + uid},
        {std::nullopt, std::nullopt, "/tmp/pedalzon-" + uid},
    };
    for (const Case& c : cases) {
        EnvVar runtime("XDG_RUNTIME_DIR", c.runtime);
        EnvVar tmp("TMPDIR", c.tmpdir);
        EXPECT_EQ(InstanceLock::defaultLockPath(), c.expected);
    }
}

}  // namespace
