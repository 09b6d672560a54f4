#pragma once
// Hands a fuzzer input to a reader that takes a file name: the bytes are
// written to a file of the given name in a folder of this process, which is
// removed when the process ends normally.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

class TempFolder {
public:
    // The folder, created on first use, with a final "/".
    static const std::string& path() {
        static TempFolder folder;
        return folder.path_;
    }

private:
    TempFolder() {
        const char* base = ::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/pedalzon-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = std::string(name.data()) + "/";
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    std::string path_;
};

// Writes the input as `name` in the process's folder and gives its path.
inline std::string writeInput(const std::uint8_t* data, std::size_t size, std::string_view name) {
    const std::string file = TempFolder::path() + std::string(name);
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) {
        std::perror(file.c_str());
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, f) != size) {
        std::perror(file.c_str());
        std::abort();
    }
    std::fclose(f);
    return file;
}

// Removes what a reader may have written beside the input (backups, copies),
// so that every run starts from the same folder.
inline void clearFolder() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(TempFolder::path(), ec))
        std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace fuzz
