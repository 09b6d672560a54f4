// The copy of newer program data in the store layout: the program runs from the
// program-data folder, so its own files are copied there on the first start and whenever
// the program brings a newer version.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/FileUtilsPaths.h"
#include "core/VersionCompare.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"

namespace fs = std::filesystem;

namespace {

// Files of the folder itself (no sub-folders), in name order; those starting with `prefix`.
std::vector<fs::path> filesIn(const fs::path& folder, const std::string& prefix = {}) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return files;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        if (entry.path().filename().string().rfind(prefix, 0) != 0) continue;
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The third line of a version file; nothing when it has fewer than three lines.
std::optional<std::string> versionMark(const std::string& file) {
    const std::vector<std::string> lines = TFileUtils::readFileUTF8Safe(file);
    if (lines.size() < 3) return std::nullopt;
    return lines[2];
}

}  // namespace

void TPedalzonF::copyNewerProgramData(const std::string& appPath, const std::string& appPathRef,
                                      const std::function<void(const std::string&)>& log) {
    const fs::path ap(appPath);
    const fs::path pd(appPathRef);
    const fs::path resources(mainform::resourcesDir());
    std::error_code ec;

    const bool firstStart = !fs::is_directory(pd / "docs", ec);
    for (const char* folder : {"docs", "images", "styles", "media", "exercises", "exercises/noMedia",
                               "exercises/webMedia"}) {
        fs::create_directories(pd / folder, ec);
    }

    bool newer = true;
    if (!firstStart) {
        const auto programMark = versionMark((ap / "docs" / "Pedalzon.version").string());
        const auto dataMark = versionMark((pd / "docs" / "Pedalzon.version").string());
        if (programMark && dataMark) newer = !core::hasNewerOrEqualVersionX(*programMark, *dataMark, true);
    }

    // A copy that fails is logged; the next one follows.
    auto copy = [&log](const fs::path& from, const fs::path& to, bool overwrite) {
        std::error_code copyError;
        const auto options = overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
        if (!fs::exists(from, copyError)) copyError = std::make_error_code(std::errc::no_such_file_or_directory);
        else fs::copy_file(from, to, options, copyError);
        if (copyError) log("Can´t copy " + from.string() + ": " + copyError.message());
    };

    if (firstStart) copy(ap / "Pedalzon.cfg", pd / "Pedalzon.cfg", false);
    if (!newer) return;
    log("Newer version: copy from " + appPath + " to " + appPathRef);
    copy(ap / "Pedalzon.cloud", pd / "Pedalzon.cloud", true);
    copy(ap / "docs" / "Pedalzon.version", pd / "docs" / "Pedalzon.version", true);
    copy(ap / "docs" / "Pedalzon.txt", pd / "docs" / "Pedalzon.txt", true);
    for (const fs::path& file : filesIn(ap / "docs", "Pedalzon.lang.")) copy(file, pd / "docs" / file.filename(), true);
    const std::pair<fs::path, const char*> folders[] = {{resources / "images", "images"},
                                                        {resources / "styles", "styles"},
                                                        {ap / "media", "media"},
                                                        {ap / "exercises" / "noMedia", "exercises/noMedia"},
                                                        {ap / "exercises" / "webMedia", "exercises/webMedia"}};
    for (const auto& [from, to] : folders) {
        for (const fs::path& file : filesIn(from)) copy(file, pd / to / file.filename(), true);
    }
}
