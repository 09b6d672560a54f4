/*
 * Reads a mounts table line by line and keeps the mount points whose file system type is not on
 * the virtual list, that are absolute paths and that the process can read. It returns them with a
 * trailing slash, in file order and without repeats. decodeMountField undoes the three-digit octal
 * escapes of a field before the path is checked, so mount points with blanks in them can still be
 * tested and returned.
 */
#include "platform/Drives.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

bool isVirtualFileSystem(const std::string& type) {
    static const char* const kVirtual[] = {"proc",      "sysfs",     "tmpfs",      "devtmpfs",  "cgroup",
                                           "cgroup2",   "overlay",   "squashfs",   "devpts",    "mqueue",
                                           "debugfs",   "tracefs",   "securityfs", "pstore",    "bpf",
                                           "configfs",  "fusectl",   "hugetlbfs",  "autofs",    "binfmt_misc",
                                           "efivarfs",  "rpc_pipefs", "nsfs",      "ramfs",     "selinuxfs"};
    // Exact, case-sensitive match; any type not listed, such as ext4 or vfat, counts as a real
    // file system.
    return std::any_of(std::begin(kVirtual), std::end(kVirtual), [&](const char* v) { return type == v; });
}

}  // namespace

std::string Drives::decodeMountField(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash needs three more characters after it; otherwise, or when they are not all
        // octal digits, it is copied unchanged.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string oct = field.substr(i + 1, 3);
            if (oct.size() == 3 && std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                // Example: "my\040disk" gives octal 040 = 32, a blank, so the result is "my disk".
                out += static_cast<char>(std::stoi(oct, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::vector<std::string> Drives::list(const std::string& mountsFile) {
    std::vector<std::string> result;
    std::ifstream in(mountsFile);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string device, mountPoint, type;
        // Lines with fewer than three fields are skipped.
        if (!(words >> device >> mountPoint >> type)) continue;
        if (isVirtualFileSystem(type)) continue;
        std::string path = decodeMountField(mountPoint);
        if (path.empty() || path.front() != '/') continue;
        // access checks with the real user and group ids, not the effective ones.
        if (::access(path.c_str(), R_OK) != 0) continue;
        // "/" stays "/", and "/mnt/usb" becomes "/mnt/usb/".
        if (path.back() != '/') path += '/';
        // A point mounted twice (stacked mounts) keeps only its first position.
        if (std::find(result.begin(), result.end(), path) == result.end()) result.push_back(path);
    }
    return result;
}

}  // namespace platform
