#pragma once
// RGBA image with PNG and Base64 conversion (no toolkit involved).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Geometry.h"

namespace ui {

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, Color fill = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    bool isEmpty() const { return width_ <= 0 || height_ <= 0; }

    // ARGB pixel; outside the image: 0 (read) or ignored (write).
    Color pixel(int x, int y) const;
    void setPixel(int x, int y, Color c);
    void fill(Color c);
    void fillRect(int x, int y, int w, int h, Color c);
    // Row-major ARGB pixels, width x height.
    const std::vector<Color>& pixels() const { return pixels_; }
    std::vector<Color>& pixels() { return pixels_; }

    // Scaled copy (bilinear); an empty bitmap for a non-positive size.
    Bitmap scaled(int width, int height) const;

    // PNG file bytes: 8-bit RGBA, non-interlaced.
    std::vector<std::uint8_t> encodePng() const;
    // Reads 8-bit (and 1/2/4-bit grey and palette) non-interlaced PNGs and 16-bit ones;
    // nothing for anything it cannot read.
    static std::optional<Bitmap> decodePng(const std::uint8_t* data, std::size_t size);
    static std::optional<Bitmap> decodePng(const std::vector<std::uint8_t>& bytes) {
        return decodePng(bytes.data(), bytes.size());
    }

    // File helpers: saving writes a temporary name and renames it; errors throw
    // std::runtime_error. Loading returns nothing for a missing or unreadable file.
    void savePng(const std::string& path) const;
    static std::optional<Bitmap> loadPng(const std::string& path);

    friend bool operator==(const Bitmap&, const Bitmap&) = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Color> pixels_;
};

using BitmapPtr = std::shared_ptr<Bitmap>;

// RFC 4648 Base64 with "=" padding.
std::string base64Encode(const std::uint8_t* data, std::size_t size);
inline std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
    return base64Encode(bytes.data(), bytes.size());
}
// Decodes standard Base64; blanks and line breaks are skipped. Nothing for any other
// character or a bad length/padding.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

// A bitmap from Base64 of PNG file bytes; nothing for an empty or unreadable text.
BitmapPtr bitmapFromBase64(std::string_view base64);

}  // namespace ui
