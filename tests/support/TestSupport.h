#pragma once

// Small helpers shared by the test programs: log capture, temporary folders,
// program-folder and environment guards, whole-file reads and writes.

#include <stdlib.h>

#include <algorithm>
#include <cstring>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"

namespace testsupport {

// The whole file as bytes; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes the bytes as the whole file; the folder must exist.
inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Writes the bytes as the whole file, making its folders first.
inline void writeFileMakingFolders(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeFile(path, bytes);
}

// Switches the in-memory log capture on with the given info level while it lives;
// restores both afterwards. Lines written before it starts are dropped.
class LogCapture {
public:
    // With onlyIfOff the level is changed only when info logging is off.
    explicit LogCapture(std::int32_t level = 2, bool onlyIfOff = false)
        : level_(mlog::infoLevel.load()), capture_(mlog::memoCapture.load()) {
        if (!onlyIfOff || level_ == 0) mlog::infoLevel = level;
        mlog::memoCapture = true;
        mlog::drainMemoLines();
    }
    ~LogCapture() {
        mlog::drainMemoLines();
        mlog::infoLevel = level_;
        mlog::memoCapture = capture_;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines captured since the last call.
    std::vector<std::string> lines() { return mlog::drainMemoLines(); }

    // The lines captured since the last call, each ended by "\n".
    std::string text() {
        std::string all;
        for (const std::string& line : lines()) all += line + "\n";
        return all;
    }

    // Whether a line captured since the last call holds `part`.
    bool contains(const std::string& part) {
        for (const std::string& line : lines()) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

private:
    std::int32_t level_;
    bool capture_;
};

// Captures the information and connection lines at level 1 while it lives and
// keeps them, without time stamp and level, for later look-ups.
class ConnectionsLogCapture {
public:
    ConnectionsLogCapture() {
        mlog::drainMemoLines();
        mlog::drainConnectionsMemoLines();
        mlog::infoLevel = 1;
        mlog::connectionsInfoLevel = 1;
        mlog::memoCapture = true;
        mlog::connectionsMemoCapture = true;
    }
    ~ConnectionsLogCapture() {
        mlog::infoLevel = 0;
        mlog::connectionsInfoLevel = 0;
        mlog::memoCapture = false;
        mlog::connectionsMemoCapture = false;
        mlog::drainMemoLines();
        mlog::drainConnectionsMemoLines();
    }
    ConnectionsLogCapture(const ConnectionsLogCapture&) = delete;
    ConnectionsLogCapture& operator=(const ConnectionsLogCapture&) = delete;

    // Every line taken so far, without time stamp and level.
    std::vector<std::string> lines() {
        for (auto* drain : {&mlog::drainMemoLines, &mlog::drainConnectionsMemoLines})
            for (const std::string& line : drain()) {
                std::string text = line;
                for (const char* tag : {" INFO ", " ERROR ", " DEBUG "}) {
                    const size_t pos = line.find(tag);
                    if (pos != std::string::npos) {
                        text = line.substr(pos + std::strlen(tag));
                        break;
                    }
                }
                taken_.push_back(text);
            }
        return taken_;
    }
    bool has(const std::string& text) {
        const auto all = lines();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

private:
    std::vector<std::string> taken_;
};

// A fresh folder below the temp folder (made with mkdtemp), removed with all it holds.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "pedalzon-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
        root_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return root_; }
    // The folder with a trailing "/".
    std::string dir() const { return root_.string() + "/"; }
    // A path below the folder.
    std::string file(const std::string& rel) const { return (root_ / rel).string(); }
    // Writes a file below the folder, making its folders; returns its path.
    std::string write(const std::string& rel, const std::string& bytes) const {
        const std::string target = file(rel);
        writeFileMakingFolders(target, bytes);
        return target;
    }
    // Copies a file below the folder, under its own name unless `as` is given; returns the copy's path.
    std::string copy(const std::string& source, const std::string& as = "") const {
        const std::filesystem::path target =
            root_ / (as.empty() ? std::filesystem::path(source).filename().string() : as);
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
        return target.string();
    }

private:
    std::filesystem::path root_;
};

// Registers the program folders while it lives; clears them afterwards.
class ProgramFolders {
public:
    ProgramFolders(const std::string& app, const std::string& data) {
        TFileUtils::setProgramFolders(app, data);
    }
    ~ProgramFolders() { TFileUtils::setProgramFolders("", ""); }
    ProgramFolders(const ProgramFolders&) = delete;
    ProgramFolders& operator=(const ProgramFolders&) = delete;
};

// Sets (or with no value removes) an environment variable while it lives; restores it afterwards.
class EnvVar {
public:
    EnvVar(const std::string& name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = ::getenv(name_.c_str())) old_ = old;
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Sets the program-wide difference to UTC (minutes) for one test.
class ZuluGuard {
public:
    explicit ZuluGuard(std::int32_t minutes) : saved_(core::zuluTimeDifference()) {
        core::setZuluTimeDifference(minutes);
    }
    ~ZuluGuard() { core::setZuluTimeDifference(saved_); }
    ZuluGuard(const ZuluGuard&) = delete;
    ZuluGuard& operator=(const ZuluGuard&) = delete;

private:
    std::int32_t saved_;
};

}  // namespace testsupport
