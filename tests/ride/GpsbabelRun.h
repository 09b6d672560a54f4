#pragma once
// Outside programs for the export tests: finding and running a program without
// a shell, gpsbabel as an independent decoder of the exported files, the CSV it
// writes, and the check of a FIT file's records through it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/FormatSettings.h"
#include "tests/ride/FitReader.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace gpsbabelrun {

inline constexpr const char* kNotInstalled = "gpsbabel is not installed (scripts/install-deps installs it)";

inline std::optional<std::string> findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(dir) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

inline std::optional<std::string> findGpsbabel() { return findOnPath("gpsbabel"); }

// Runs the program without a shell; its exit code, -1 when it could not run.
// Its error output goes to `stderrPath` when one is given.
inline int runProgram(const std::vector<std::string>& args, const std::string& stderrPath = "") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Converts `input` (gpsbabel format `format`, with its options) to the CSV file
// `csv` with UTC times; gpsbabel's exit code.
inline int toCsv(const std::string& gpsbabel, const std::string& format, const std::string& input,
                 const std::string& csv, const std::string& stderrPath = "") {
    return runProgram({gpsbabel, "-t", "-i", format, "-f", input, "-o", "unicsv,utc=0", "-F", csv},
                      stderrPath);
}

// The file's lines, without line ends.
inline std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// A CSV file as rows of cells (the first row holds the column names).
inline std::vector<std::vector<std::string>> readCsv(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : readLines(path)) {
        std::vector<std::string> cells;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, ',')) cells.push_back(cell);
        rows.push_back(std::move(cells));
    }
    return rows;
}

// Cells of a CSV row by column name (gpsbabel leaves out columns without values).
class CsvColumns {
public:
    explicit CsvColumns(std::vector<std::string> names) : names_(std::move(names)) {}
    bool has(const std::string& name) const {
        for (const std::string& n : names_)
            if (n == name) return true;
        return false;
    }
    // Raises for a missing column.
    std::size_t index(const std::string& name) const {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name) return i;
        throw std::runtime_error("no column " + name);
    }
    // "" for a missing column or a short row.
    std::string cell(const std::vector<std::string>& row, const std::string& name) const {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name) return i < row.size() ? row[i] : std::string();
        return {};
    }

private:
    std::vector<std::string> names_;
};

// gpsbabel reads every record of the FIT file `path` (decoded as `fit`) with its
// time, heart rate, cadence and power, and reports no error; "allpoints" keeps
// the indoor records without a position. Its output goes to `folder`.
inline void expectGpsbabelReadsFitRecords(const std::string& path, const fittest::FitFile& fit,
                                          const std::string& folder) {
    const auto gpsbabel = findGpsbabel();
    if (!gpsbabel) {
        ADD_FAILURE() << kNotInstalled;
        return;
    }
    const std::string csv = (std::filesystem::path(folder) / "ride.csv").string();
    const std::string errors = (std::filesystem::path(folder) / "gpsbabel.err").string();
    ASSERT_EQ(toCsv(*gpsbabel, "garmin_fit,allpoints=1", path, csv, errors), 0);
    EXPECT_EQ(testsupport::readFile(errors), "");
    const auto rows = readCsv(csv);
    const auto records = fit.data(20);
    ASSERT_EQ(rows.size(), records.size() + 1);
    const CsvColumns columns(rows.front());
    const TFormatSettings fs;
    auto asText = [](std::uint64_t value, std::uint64_t invalid) {
        return value == invalid ? std::string() : std::to_string(value);
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const std::vector<std::string>& row = rows[i + 1];
        const fittest::Record& r = *records[i];
        const TDateTime utc = 32873.0 + static_cast<double>(r.u(253)) / 86400.0;  // FIT epoch 1989-12-31
        EXPECT_EQ(columns.cell(row, "Date"), core::formatDateTime("yyyy/mm/dd", utc, fs));
        EXPECT_EQ(columns.cell(row, "Time"), core::formatDateTime("hh:nn:ss", utc, fs));
        EXPECT_EQ(columns.cell(row, "Heartrate"), asText(r.u(3), 0xFF));
        EXPECT_EQ(columns.cell(row, "Cadence"), asText(r.u(4), 0xFF));
        const std::string power = columns.cell(row, "Power");
        if (r.u(7) == 0xFFFF) {
            EXPECT_EQ(power, "");
        } else {
            EXPECT_DOUBLE_EQ(std::stod(power), static_cast<double>(r.u(7)));
        }
    }
}

}  // namespace gpsbabelrun
