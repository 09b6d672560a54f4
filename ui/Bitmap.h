#pragma once
// RGBA image with PNG, JPEG and Base64 conversion (no toolkit involved).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Geometry.h"

namespace ui {

class Bitmap;

// A picture that is drawn when it is needed (e.g. a vector image): at its nominal size when
// its pixels are read, at the size it is shown by a canvas that draws it itself.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    // Nominal size in pixels; 0 x 0 when the picture cannot be read.
    virtual void size(int& width, int& height) const = 0;
    // The picture drawn at width x height pixels (an empty bitmap when it cannot be drawn).
    virtual Bitmap draw(int width, int height) const = 0;
};

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, Color fill = 0);
    Bitmap(const Bitmap& other);
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(const Bitmap& other);
    Bitmap& operator=(Bitmap&& other) noexcept;

    // A bitmap of a picture drawn on demand.
    static Bitmap lazy(std::shared_ptr<const PictureSource> source);
    // The picture a lazy bitmap stands for, until its pixels are changed; else nothing.
    const PictureSource* source() const { return lazy_ ? lazy_->source.get() : nullptr; }

    int width() const {
        if (lazy_) resolveSize();
        return width_;
    }
    int height() const {
        if (lazy_) resolveSize();
        return height_;
    }
    bool isEmpty() const { return width() <= 0 || height() <= 0; }

    // ARGB pixel; outside the image: 0 (read) or ignored (write).
    Color pixel(int x, int y) const;
    void setPixel(int x, int y, Color c);
    void fill(Color c);
    void fillRect(int x, int y, int w, int h, Color c);
    // Row-major ARGB pixels, width x height. The writable form marks the content changed: take
    // it again after the bitmap was drawn, rather than keeping the reference.
    const std::vector<Color>& pixels() const {
        if (lazy_) realize();
        return pixels_;
    }
    std::vector<Color>& pixels() {
        changing();
        return pixels_;
    }

    // Identifies the content: equal while the pixels stay as they are (copies share it), new
    // after any change. Painters key their scaled copies by it.
    std::uint64_t stamp() const;

    // Scaled copy (bilinear); an empty bitmap for a non-positive size.
    Bitmap scaled(int width, int height) const;

    // A picture of more pixels (width x height) than this is refused from its header,
    // before any of its pixels are allocated.
    static constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

    enum class Format { Unknown, Png, Jpeg };
    // The format of picture file bytes by their signature.
    static Format formatOf(const std::uint8_t* data, std::size_t size);
    static Format formatOf(const std::vector<std::uint8_t>& bytes) { return formatOf(bytes.data(), bytes.size()); }

    // Reads PNG (every colour type, bit depth and interlace) or JPEG (grey or colour,
    // baseline or progressive; not CMYK), told apart by the signature; 16-bit samples
    // keep their high byte.
    // Nothing for anything else, a damaged or truncated file or a picture of more than
    // maxPixels pixels; such a failure is logged as one line.
    static std::optional<Bitmap> decode(const std::uint8_t* data, std::size_t size,
                                        std::uint64_t maxPixels = kMaxPixels);
    static std::optional<Bitmap> decode(const std::vector<std::uint8_t>& bytes, std::uint64_t maxPixels = kMaxPixels) {
        return decode(bytes.data(), bytes.size(), maxPixels);
    }
    // decode, for PNG bytes only.
    static std::optional<Bitmap> decodePng(const std::uint8_t* data, std::size_t size);
    static std::optional<Bitmap> decodePng(const std::vector<std::uint8_t>& bytes) {
        return decodePng(bytes.data(), bytes.size());
    }

    // PNG file bytes: 8-bit RGB when every pixel is opaque, else 8-bit RGBA. Throws
    // std::runtime_error for an empty bitmap or when the encoder fails.
    std::vector<std::uint8_t> encodePng() const;
    // Baseline JPEG file bytes at the given quality (1..100, clamped); alpha is dropped.
    // Throws std::runtime_error for an empty bitmap or when the encoder fails.
    std::vector<std::uint8_t> encodeJpeg(int quality = 90) const;

    // File helpers: saving writes a temporary name and renames it; errors throw
    // std::runtime_error. Loading returns nothing for a missing file and for one that
    // decode refuses (logged with the file's name).
    void savePng(const std::string& path) const;
    static std::optional<Bitmap> load(const std::string& path);
    // load, for PNG files only.
    static std::optional<Bitmap> loadPng(const std::string& path);

    friend bool operator==(const Bitmap& a, const Bitmap& b) {
        return a.width() == b.width() && a.height() == b.height() && a.pixels() == b.pixels();
    }

private:
    struct Lazy {
        std::shared_ptr<const PictureSource> source;
        std::mutex mutex;
    };
    void resolveSize() const;
    void realize() const;
    // Before a change of the pixels: a lazy bitmap is drawn and becomes a plain one.
    void changing();

    // A lazy bitmap learns its size and pixels when first asked (under its mutex).
    mutable int width_ = 0;
    mutable int height_ = 0;
    mutable std::vector<Color> pixels_;
    std::shared_ptr<Lazy> lazy_;
    mutable std::atomic<bool> sized_{false};
    mutable std::atomic<bool> drawn_{false};
    mutable std::atomic<std::uint64_t> stamp_{0};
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

// A bitmap from Base64 of PNG or JPEG file bytes; nothing for an empty or unreadable text.
BitmapPtr bitmapFromBase64(std::string_view base64);

}  // namespace ui
