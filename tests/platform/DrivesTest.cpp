/*
 * Tests Drives::list against mount tables written to a temporary file. Each case's lines and
 * expected folders have {root} swapped for a real temporary folder, so mount points can exist or
 * be missing on disk. The cases pin down which lines survive. Real file systems whose mount point
 * exists are kept in file order, each with a trailing slash. Escaped blanks are decoded, repeated
 * mount points appear once, and short lines are skipped.
 */
#include "platform/Drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

struct DrivesCase {
    const char* name;
    std::vector<std::string> lines;  // "{root}" stands for the test's folder
    std::vector<std::string> expected;
};

// Each pass searches from the start again, so the loop ends only because root itself never
// contains "{root}". The 6 is the length of that marker.
std::string replaced(std::string text, const std::string& root) {
    for (auto p = text.find("{root}"); p != std::string::npos; p = text.find("{root}"))
        text.replace(p, 6, root);
    return text;
}

TEST(Drives, RealReadableFileSystemsInMountOrder) {
    testsupport::TempDir dir;
    const std::string root = dir.path().string();
    // The data and blank-named folders must exist, since list leaves out mount points missing on
    // disk.
    std::filesystem::create_directories(root + "/data");
    std::filesystem::create_directories(root + "/with blank");
    const DrivesCase cases[] = {
        {"root and a data disk",
         {"/dev/sda1 / ext4 rw 0 0", "/dev/sdb1 {root}/data xfs rw 0 0"},
         {"/", "{root}/data/"}},
        {"virtual file systems are left out",
         {"proc /proc proc rw 0 0", "sysfs /sys sysfs rw 0 0", "tmpfs {root}/data tmpfs rw 0 0",
          "udev /dev devtmpfs rw 0 0", "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0", "overlay / overlay rw 0 0",
          "/dev/loop0 /snap/x squashfs ro 0 0", "/dev/sda1 {root} ext4 rw 0 0"},
         {"{root}/"}},
        {"a missing mount point is not offered", {"/dev/sdc1 {root}/gone ext4 rw 0 0"}, {}},
        {"a blank in the mount point is decoded", {"/dev/sdd1 {root}/with\\040blank vfat rw 0 0"}, {"{root}/with blank/"}},
        {"a mount point mounted twice is offered once",
         {"/dev/sda1 {root}/data ext4 rw 0 0", "/dev/sda1 {root}/data ext4 rw 0 0"},
         {"{root}/data/"}},
        {"short lines are skipped", {"garbage", "", "/dev/sda1 {root}/data ext4 rw 0 0"}, {"{root}/data/"}},
    };
    for (const DrivesCase& c : cases) {
        const std::string file = root + "/mounts";
        {
            // The inner block closes the stream, so the file is flushed before list reads it.
            std::ofstream out(file);
            for (const std::string& l : c.lines) out << replaced(l, root) << "\n";
        }
        std::vector<std::string> expected;
        for (const std::string& e : c.expected) expected.push_back(replaced(e, root));
        // Both sides are vectors, so order and count matter, not just membership.
        EXPECT_EQ(platform::Drives::list(file), expected) << c.name;
    }
}

TEST(Drives, MissingMountsFileGivesNoDrives) {
    // A mounts file that cannot be opened yields an empty list rather than an error.
    EXPECT_TRUE(platform::Drives::list("/nonexistent/mounts").empty());
}

}  // namespace
