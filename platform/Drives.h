#pragma once
// The computer's drives as the save/open panel offers them: the mount points of real file
// systems, in mount order.

#include <string>
#include <vector>

namespace platform {

class Drives {
public:
    // Mount points listed in `mountsFile` (the format of /proc/self/mounts) whose file system
    // is a real one (not proc, sysfs, tmpfs, devtmpfs, cgroup, overlay, squashfs and the
    // like) and that can be read, each ending with "/", in mount order, without repeats.
    static std::vector<std::string> list(const std::string& mountsFile = "/proc/self/mounts");
    // The mount texts of one mounts file line ("\040" for a blank ...) decoded.
    static std::string decodeMountField(const std::string& field);
};

}  // namespace platform
