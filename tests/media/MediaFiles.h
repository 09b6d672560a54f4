#pragma once
// The test media that tests/data/media/make_media.sh makes (a CTest fixture writes them
// into the build tree and names the folder in PDZ_MEDIA), and helpers to look at pictures.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "ui/Bitmap.h"
#include "BuildPaths.h"

namespace mediatest {

inline std::string mediaDir() {
    if (const char* env = std::getenv("PDZ_MEDIA"); env && *env) return std::string(env) + "/";
    return std::string(PEDALZON_BINARY_DIR) + "/tests/media-files/";
}

inline std::string mediaFile(const std::string& name) {
    const std::string path = mediaDir() + name;
    if (!std::filesystem::exists(path))
        throw std::runtime_error("test media missing: " + path + " (made by tests/data/media/make_media.sh)");
    return path;
}

inline ui::Color centre(const ui::Bitmap& b) { return b.pixel(b.width() / 2, b.height() / 2); }

// Each colour channel within tolerance.
inline bool near(ui::Color a, ui::Color b, int tolerance) {
    for (int shift : {24, 16, 8, 0}) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

inline ui::Color grey(int v) { return ui::makeColor(255, v, v, v); }

}  // namespace mediatest
