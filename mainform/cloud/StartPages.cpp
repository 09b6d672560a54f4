/*
 * Builds the start-page list from a zip archive. A text entry in the archive names, on each line,
 * a picture entry and an optional link per language, and each picture that decodes becomes a page;
 * a picture that fails is logged and skipped. If the archive is missing, cannot be opened or has
 * no readable config, the list gets the single built-in page, and an empty result gets it too, so
 * the list holds at least one page after construction. Archive wraps libzip so the handle is
 * discarded on every exit path, including exceptions.
 */
#include "mainform/cloud/StartPages.h"

#include <zip.h>

#include <filesystem>
#include <stdexcept>

#include "core/MyLog.h"
#include "core/FileUtilsPaths.h"

namespace {

// Folds only A-Z. Every other byte, including parts of UTF-8 sequences, passes through unchanged,
// so the length stays the same as the input's.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// An open archive, closed on every path.
class Archive {
public:
    explicit Archive(const std::string& filename) {
        int error = 0;
        // On failure zip_ stays null and the libzip error code is turned into the exception's
        // message; no handle is held, so the destructor has nothing to release.
        zip_ = zip_open(filename.c_str(), ZIP_RDONLY, &error);
        if (!zip_) {
            zip_error_t e;
            zip_error_init_with_code(&e, error);
            const std::string message = zip_error_strerror(&e);
            zip_error_fini(&e);
            throw std::runtime_error(message);
        }
    }
    ~Archive() {
        // zip_discard closes the archive without writing anything back, which suits the read-only
        // open.
        if (zip_) zip_discard(zip_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    std::vector<std::uint8_t> entry(const std::string& name) const {
        zip_stat_t st;
        // The size must be known before the buffer is allocated; entries over 64 MiB are refused
        // before any allocation.
        if (zip_stat(zip_, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            throw std::runtime_error("no entry " + name);
        if (st.size > 64u * 1024 * 1024) throw std::runtime_error("entry too large: " + name);
        zip_file_t* file = zip_fopen(zip_, name.c_str(), 0);
        if (!file) throw std::runtime_error("can´t open entry " + name);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.size));
        // A zero-size entry skips the read. The file is closed before a short or failed read is
        // reported, so no entry handle is left open by the throw.
        const zip_int64_t read = bytes.empty() ? 0 : zip_fread(file, bytes.data(), bytes.size());
        zip_fclose(file);
        if (read < 0 || static_cast<std::uint64_t>(read) != st.size) throw std::runtime_error("can´t read " + name);
        return bytes;
    }

private:
    zip_t* zip_ = nullptr;
};

// The value after ` key="` up to the next quote; nothing when either is missing.
bool attribute(const std::string& line, const std::string& lowerLine, const std::string& key, std::string& value) {
    // The leading space and the opening quote stop a match inside a longer attribute name:
    // "filename" does not match ` xfilename="`.
    const std::string marker = " " + key + "=\"";
    const std::size_t at = lowerLine.find(marker);
    if (at == std::string::npos) return false;
    const std::size_t start = at + marker.size();
    // The key is found in the lowered line, but the value is cut from the original line at the
    // same offsets. This works because lowerAscii keeps the length, and it keeps the value's case:
    // ` FileName="Pic.PNG"` gives "Pic.PNG".
    const std::size_t end = line.find('"', start);
    if (end == std::string::npos) return false;
    value = line.substr(start, end - start);
    return true;
}

}  // namespace

std::string TStartPageList::webLinkOnly(const std::string& link) {
    const std::string l = lowerAscii(link);
    if (link.empty() || l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0) return link;
    mlog::info("Start-page link ignored: " + link);
    return {};
}

void TStartPageList::addDefault() { pages.push_back(std::make_unique<TStartPage>(defaultBitmap_, "", true)); }

TStartPageList::TStartPageList(const std::string& filename, const std::string& language,
                               std::shared_ptr<const ui::Bitmap> defaultBitmap)
    : defaultBitmap_(std::move(defaultBitmap)) {
    mlog::info("Init start-page");
    std::error_code ec;
    // The error_code overload does not throw; an error while checking is treated like a missing
    // file.
    if (!std::filesystem::exists(std::filesystem::path(filename), ec)) {
        addDefault();
        mlog::info("Standard-Start-Page inited");
        return;
    }
    try {
        const Archive archive(filename);
        const std::vector<std::uint8_t> config = archive.entry("Pedalzon.start");
        const std::vector<std::string> lines =
            core::splitTextLines(std::string(config.begin(), config.end()));
        // The language attribute must directly follow "<startpage" after one space; "EN" gives
        // `<startpage language="en"`.
        const std::string marker = "<startpage language=\"" + lowerAscii(language) + "\"";
        for (const std::string& line : lines) {
            const std::string lower = lowerAscii(line);
            // This check runs before the language match, so any line with this attribute adds a
            // built-in page, whatever its language; each such line adds one more.
            if (lower.find("replaceoriginal=\"false\"") != std::string::npos) addDefault();
            if (lower.find(marker) == std::string::npos) continue;
            std::string file;
            // A line without a filename is skipped, while a missing link leaves it empty.
            if (!attribute(line, lower, "filename", file)) continue;
            std::string link;
            attribute(line, lower, "link", link);
            // A per-picture failure is logged and the loop goes on; only archive or config
            // failures reach the outer catch.
            try {
                const std::optional<ui::Bitmap> bitmap = ui::Bitmap::decode(archive.entry(file));
                if (!bitmap) throw std::runtime_error("no picture");
                pages.push_back(
                    std::make_unique<TStartPage>(std::make_shared<const ui::Bitmap>(*bitmap), webLinkOnly(link), false));
            } catch (const std::exception& e) {
                mlog::info("Can`t read bitmap " + file + " in " + filename + ": " + e.what());
            }
        }
        if (pages.empty()) addDefault();
        mlog::info("Start-Page inited");
    } catch (const std::exception& e) {
        mlog::info("Can`t read start-page-config: " + std::string(e.what()));
        addDefault();
        mlog::info("Standard-Start-Page inited");
    }
}

const TStartPage& TStartPageList::getStartPage() {
    // Uniform over [0, size-1]. This relies on the list being non-empty, which the constructor
    // ensures.
    std::uniform_int_distribution<std::size_t> pick(0, pages.size() - 1);
    return *pages[pick(random)];
}
