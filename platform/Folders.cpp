/*
 * Works out the user's folders from environment variables, the account database, /proc/self/exe,
 * the registry and the user-dirs.dirs file, falling back to fixed names under the home folder.
 * withSlash makes each result end in "/", so callers can append names directly. withoutSlash
 * strips slashes before "$HOME" is spliced into a longer path. configFolder reads the registry,
 * and xdgUserDir reads user-dirs.dirs, again on every call.
 */
#include "platform/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/Registry.h"

namespace platform {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string withoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The quoted value of one user-dirs.dirs line: backslash escapes, "$HOME" expanded.
std::string parseUserDirValue(const std::string& raw, const std::string& home) {
    std::string s = raw;
    size_t first = s.find_first_not_of(" \t");
    size_t last = s.find_last_not_of(" \t");
    if (first == std::string::npos) return {};
    s = s.substr(first, last - first + 1);
    // Quotes are removed only as a matching pair.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            // A backslash takes the next character literally; a lone trailing backslash is kept.
            out += s[++i];
        } else if (s.compare(i, 5, "$HOME") == 0 && (i + 5 == s.size() || s[i + 5] == '/')) {
            // Home "/home/ann/" and "$HOME/Music" give "/home/ann/Music", not "/home/ann//Music".
            out += withoutSlash(home);
            i += 4;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

std::string homeFolder() {
    std::string home = env("HOME");
    if (home.empty()) {
        // An unset or empty HOME falls back to the account's entry.
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) home = "/";
    return withSlash(home);
}

std::string xdgConfigHome() {
    std::string dir = env("XDG_CONFIG_HOME");
    // A relative value is ignored, like an unset one.
    if (dir.empty() || dir[0] != '/') return homeFolder() + ".config/";
    return withSlash(dir);
}

std::string xdgDataHome() {
    std::string dir = env("XDG_DATA_HOME");
    if (dir.empty() || dir[0] != '/') return homeFolder() + ".local/share/";
    return withSlash(dir);
}

std::string programFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Falls back to the working folder; if that fails too, the empty path becomes "/".
    if (ec || exe.empty()) return withSlash(std::filesystem::current_path(ec).string());
    return withSlash(exe.parent_path().string());
}

std::string programPath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::string configFolder() {
    std::string iniPath = Registry().readString("iniPath");
    std::error_code ec;
    // A failed check counts as "not a folder", so the default is used.
    if (!iniPath.empty() && std::filesystem::is_directory(iniPath, ec)) return withSlash(iniPath);
    return xdgConfigHome() + "Pedalzon/";
}

std::string xdgUserDir(const std::string& name) {
    std::ifstream in(xdgConfigHome() + "user-dirs.dirs");
    const std::string key = "XDG_" + name + "_DIR=";
    std::string line, found;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // The last matching line wins.
        if (line.compare(start, key.size(), key) == 0) found = line.substr(start + key.size());
    }
    if (found.empty()) return {};
    std::string value = parseUserDirValue(found, homeFolder());
    if (value.empty() || value[0] != '/') return {};
    return withSlash(value);
}

std::string documentsFolder() {
    std::string dir = xdgUserDir("DOCUMENTS");
    return dir.empty() ? homeFolder() + "Documents/" : dir;
}

std::string downloadsFolder() {
    std::string dir = xdgUserDir("DOWNLOAD");
    return dir.empty() ? homeFolder() + "Downloads/" : dir;
}

std::string runtimeFolder() {
    std::string dir = env("XDG_RUNTIME_DIR");
    if (dir.empty() || dir[0] != '/') dir = env("TMPDIR");
    if (dir.empty() || dir[0] != '/') dir = "/tmp";
    return withSlash(dir);
}

}  // namespace platform
