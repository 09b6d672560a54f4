/*
 * Keeps name=value pairs in one text file. Each read loads the whole file into a map. Each write
 * loads it, changes one entry and writes every entry back, in the map's sorted name order.
 * replaceFile writes to a temporary file, syncs it and renames it over the old one, so a reader
 * sees either the old or the new content, never a half-written file.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/Folders.h"

namespace platform {

namespace {

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // write may take only part of the data, so the loop resumes after the bytes already
        // written.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes the file through a temporary name in the same folder, mode 0600.
bool replaceFile(const std::string& path, const std::string& data) {
    // The process id keeps processes from writing the same temporary file.
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    // The file is always closed, and an error reported by close also fails the write.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    // On any failure the old file stays and the temporary one is removed.
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace

Registry::Registry() : path_(defaultPath()) {}

Registry::Registry(std::string filePath) : path_(std::move(filePath)) {}

std::string Registry::defaultPath() { return xdgConfigHome() + "Pedalzon/registry.ini"; }

std::map<std::string, std::string> Registry::load() const {
    std::map<std::string, std::string> values;
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Comments and section headers are skipped, so writeString's rewrite does not keep them.
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
        size_t eq = line.find('=');
        // The value may contain "=": "a=b=c" stores "b=c" under "a".
        if (eq == std::string::npos || eq == 0) continue;
        // emplace leaves an existing name alone, so the first line wins.
        values.emplace(line.substr(0, eq), line.substr(eq + 1));  // first one wins
    }
    return values;
}

std::optional<std::string> Registry::read(const std::string& name) const {
    auto values = load();
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

std::string Registry::readString(const std::string& name, const std::string& defaultValue) const {
    return read(name).value_or(defaultValue);
}

bool Registry::writeString(const std::string& name, const std::string& value) {
    auto bad = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
    if (name.empty() || name.find('=') != std::string::npos || bad(name) || bad(value)) return false;
    // A name starting like this would be read back as a comment or section.
    if (name[0] == '#' || name[0] == ';' || name[0] == '[') return false;
    auto values = load();
    values[name] = value;
    std::ostringstream out;
    for (const auto& [k, v] : values) out << k << '=' << v << '\n';
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) return false;
    }
    return replaceFile(path_, out.str());
}

}  // namespace platform
