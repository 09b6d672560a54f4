/*
 * Finds the resources folder: a non-empty PEDALZON_RESOURCES wins, then a walk up from the
 * executable's resolved path, then the build-time path. It also builds form file paths from that
 * folder.
 */
#include "mainform/shell/Resources.h"

#include <cstdlib>
#include <filesystem>
#include "BuildPaths.h"

namespace mainform {

std::string resourcesDir() {
    namespace fs = std::filesystem;
    if (const char* env = std::getenv("PEDALZON_RESOURCES"); env && *env) return env;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (fs::is_directory(dir / "resources" / "forms", ec)) return (dir / "resources").string();
            // Stops at the root, whose parent_path is the root itself, so the loop would otherwise
            // never end.
            if (dir == dir.root_path()) break;
        }
    }
    return PEDALZON_RESOURCES_DIR;
}

std::string formFile(const std::string& formName) { return resourcesDir() + "/forms/" + formName + ".json"; }

}  // namespace mainform
