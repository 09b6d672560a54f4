/*
 * Holds an ARGB image as row-major pixels, either plain or lazy. A lazy bitmap shares a
 * PictureSource and a mutex with its copies. It learns its size, then its pixels, only when first
 * asked, guarded by atomic flags checked before and after taking the mutex. Every write first goes
 * through changing, which draws a lazy bitmap, cuts it from the source and drops its stamp. The
 * second half reads and writes picture files through the codec functions after telling PNG from
 * JPEG by signature, and wraps the core Base64 codec.
 */
#include "ui/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/Codecs.h"
#include "core/MyLog.h"
#include "ui/BitmapCodecs.h"

namespace ui {

namespace {
// Starts at 1 because a stamp of 0 means none was handed out yet.
std::atomic<std::uint64_t> nextStamp{1};
}

// A non-positive width or height leaves an empty 0 x 0 bitmap.
Bitmap::Bitmap(int width, int height, Color fill) {
    if (width > 0 && height > 0) {
        width_ = width;
        height_ = height;
        pixels_.assign(static_cast<std::size_t>(width) * height, fill);
    }
}

Bitmap::Bitmap(const Bitmap& other) { *this = other; }

Bitmap::Bitmap(Bitmap&& other) noexcept { *this = std::move(other); }

// Under the shared mutex, so size, pixels and flags form one state. A plain source gives a plain
// copy. The stamp is copied, so equal content keeps its key, and 0 stays 0.
Bitmap& Bitmap::operator=(const Bitmap& other) {
    if (this == &other) return *this;
    if (other.lazy_) {
        // Takes the other's state as it stands; what is still to come is drawn here again.
        std::lock_guard lock(other.lazy_->mutex);
        lazy_ = other.lazy_;
        width_ = other.width_;
        height_ = other.height_;
        pixels_ = other.pixels_;
        sized_ = other.sized_.load();
        drawn_ = other.drawn_.load();
    } else {
        lazy_.reset();
        width_ = other.width_;
        height_ = other.height_;
        pixels_ = other.pixels_;
        sized_ = false;
        drawn_ = false;
    }
    stamp_ = other.stamp_.load();
    return *this;
}

// The source is left empty, plain and without a stamp.
Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this == &other) return *this;
    lazy_ = std::move(other.lazy_);
    width_ = other.width_;
    height_ = other.height_;
    pixels_ = std::move(other.pixels_);
    sized_ = other.sized_.load();
    drawn_ = other.drawn_.load();
    stamp_ = other.stamp_.load();
    other.width_ = other.height_ = 0;
    other.pixels_.clear();
    other.sized_ = other.drawn_ = false;
    other.stamp_ = 0;
    return *this;
}

// A null source yields an empty plain bitmap; the size is not asked for yet.
Bitmap Bitmap::lazy(std::shared_ptr<const PictureSource> source) {
    Bitmap b;
    if (!source) return b;
    b.lazy_ = std::make_shared<Lazy>();
    b.lazy_->source = std::move(source);
    // Copies share the picture, and so its stamp, from the start.
    b.stamp_ = nextStamp.fetch_add(1, std::memory_order_relaxed);
    return b;
}

// Any non-positive dimension, or a throwing source, makes both 0: a reported 300 x 0 becomes an
// empty 0 x 0 bitmap.
void Bitmap::resolveSize() const {
    if (sized_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(lazy_->mutex);
    if (sized_.load(std::memory_order_relaxed)) return;
    int w = 0, h = 0;
    try {
        lazy_->source->size(w, h);
    } catch (const std::exception& e) {
        mlog::exception("Picture size", e);
    }
    width_ = w > 0 && h > 0 ? w : 0;
    height_ = w > 0 && h > 0 ? h : 0;
    sized_.store(true, std::memory_order_release);
}

// resolveSize takes the same non-recursive mutex, so it must run before the lock here. A drawing
// is kept only at exactly the resolved size; otherwise, for example 32 x 32 for 64 x 64, the
// pixels are 4096 zeros.
void Bitmap::realize() const {
    if (drawn_.load(std::memory_order_acquire)) return;
    resolveSize();
    std::lock_guard lock(lazy_->mutex);
    if (drawn_.load(std::memory_order_relaxed)) return;
    Bitmap drawn;
    if (width_ > 0 && height_ > 0) {
        try {
            drawn = lazy_->source->draw(width_, height_);
        } catch (const std::exception& e) {
            mlog::exception("Picture drawing", e);
        }
    }
    if (drawn.width_ == width_ && drawn.height_ == height_ && !drawn.lazy_)
        pixels_ = std::move(drawn.pixels_);
    else
        pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
    drawn_.store(true, std::memory_order_release);
}

// Every writer calls this before writing, even out of range. A lazy bitmap is drawn first so the
// edit has pixels to change, then source() turns null and the next stamp() takes a fresh number.
void Bitmap::changing() {
    if (lazy_) {
        realize();
        lazy_.reset();
        sized_ = drawn_ = false;
    }
    stamp_.store(0, std::memory_order_relaxed);
}

// When two threads race, the loser's compare_exchange loads the winner's value into s, so both
// return the same stamp.
std::uint64_t Bitmap::stamp() const {
    std::uint64_t s = stamp_.load(std::memory_order_relaxed);
    if (s != 0) return s;
    const std::uint64_t fresh = nextStamp.fetch_add(1, std::memory_order_relaxed);
    return stamp_.compare_exchange_strong(s, fresh, std::memory_order_relaxed) ? fresh : s;
}

// Row-major: in a bitmap 10 wide, (3, 2) is element 23.
Color Bitmap::pixel(int x, int y) const {
    if (lazy_) realize();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Bitmap::setPixel(int x, int y, Color c) {
    changing();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
}

void Bitmap::fill(Color c) {
    changing();
    std::fill(pixels_.begin(), pixels_.end(), c);
}

// Clipped to the image: on 100 x 50, x -10 with w 30 fills columns 0 to 19; a non-positive w or h
// fills nothing.
void Bitmap::fillRect(int x, int y, int w, int h, Color c) {
    changing();
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(width_, x + w), y1 = std::min(height_, y + h);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) pixels_[static_cast<std::size_t>(yy) * width_ + xx] = c;
}

// Samples at pixel centres, source = (dest + 0.5) * ratio - 0.5, clamped to the image, and blends
// each 8-bit channel separately. Example: 4 wide to 2, ratio 2, x 0 gives 0.5, half of columns 0
// and 1.
Bitmap Bitmap::scaled(int w, int h) const {
    if (w <= 0 || h <= 0 || isEmpty()) return {};
    if (lazy_) realize();
    Bitmap out(w, h);
    const double sx = static_cast<double>(width_) / w, sy = static_cast<double>(height_) / h;
    for (int y = 0; y < h; ++y) {
        const double fy = std::max(0.0, (y + 0.5) * sy - 0.5);
        const int y0 = std::min(static_cast<int>(fy), height_ - 1), y1 = std::min(y0 + 1, height_ - 1);
        const double ty = fy - y0;
        for (int x = 0; x < w; ++x) {
            const double fx = std::max(0.0, (x + 0.5) * sx - 0.5);
            const int x0 = std::min(static_cast<int>(fx), width_ - 1), x1 = std::min(x0 + 1, width_ - 1);
            const double tx = fx - x0;
            Color result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                auto ch = [&](int px, int py) { return static_cast<double>((pixel(px, py) >> shift) & 0xFF); };
                const double top = ch(x0, y0) * (1 - tx) + ch(x1, y0) * tx;
                const double bottom = ch(x0, y1) * (1 - tx) + ch(x1, y1) * tx;
                const double v = top * (1 - ty) + bottom * ty;
                result |= static_cast<Color>(std::lround(std::clamp(v, 0.0, 255.0))) << shift;
            }
            out.setPixel(x, y, result);
        }
    }
    return out;
}

// ---- Picture files

namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kJpegSignature[] = {0xFF, 0xD8, 0xFF};

// False for null data or fewer bytes than the signature.
template <std::size_t N>
bool startsWith(const std::uint8_t* data, std::size_t size, const std::uint8_t (&signature)[N]) {
    return data && size >= N && std::memcmp(data, signature, N) == 0;
}

// Decodes PNG (and JPEG unless pngOnly); a failure is logged as one line, naming `source` when given.
std::optional<Bitmap> decodeLogged(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                                   bool pngOnly, const std::string& source) {
    // JPEG bytes under pngOnly get the same refusal as unknown ones. The codec's reason gets a
    // format prefix, and it is only logged on failure, as one line.
    std::string reason;
    std::optional<Bitmap> picture;
    const Bitmap::Format format = Bitmap::formatOf(data, size);
    if (format == Bitmap::Format::Png) {
        picture = codec::readPng(data, size, maxPixels, reason);
        reason = "PNG: " + reason;
    } else if (format == Bitmap::Format::Jpeg && !pngOnly) {
        picture = codec::readJpeg(data, size, maxPixels, reason);
        reason = "JPEG: " + reason;
    } else {
        reason = pngOnly ? "not a PNG file" : "neither a PNG nor a JPEG file";
    }
    if (!picture) mlog::error("Picture not readable" + (source.empty() ? "" : " (" + source + ")") + ": " + reason);
    return picture;
}

// nullopt only when the file cannot be opened; an empty file gives empty bytes, which decode then
// refuses and logs.
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

Bitmap::Format Bitmap::formatOf(const std::uint8_t* data, std::size_t size) {
    if (startsWith(data, size, kPngSignature)) return Format::Png;
    if (startsWith(data, size, kJpegSignature)) return Format::Jpeg;
    return Format::Unknown;
}

std::optional<Bitmap> Bitmap::decode(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels) {
    return decodeLogged(data, size, maxPixels, false, {});
}

// Unlike decode, the limit is always kMaxPixels.
std::optional<Bitmap> Bitmap::decodePng(const std::uint8_t* data, std::size_t size) {
    return decodeLogged(data, size, kMaxPixels, true, {});
}

std::vector<std::uint8_t> Bitmap::encodePng() const {
    std::vector<std::uint8_t> out;
    std::string reason;
    // The codec's reason is carried in the exception text.
    if (!codec::writePng(*this, out, reason)) throw std::runtime_error("PNG encoding failed: " + reason);
    return out;
}

std::vector<std::uint8_t> Bitmap::encodeJpeg(int quality) const {
    std::vector<std::uint8_t> out;
    std::string reason;
    if (!codec::writeJpeg(*this, quality, out, reason)) throw std::runtime_error("JPEG encoding failed: " + reason);
    return out;
}

// Encoding comes first, so a failure leaves every file untouched. The stream closes at the end of
// the block before the rename, and a failed rename deletes the temporary file.
void Bitmap::savePng(const std::string& path) const {
    const auto bytes = encodePng();
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) throw std::runtime_error("Cannot write " + tmp);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f) throw std::runtime_error("Cannot write " + tmp);
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        throw std::runtime_error("Cannot write " + path);
    }
}

// An unopenable file returns nothing without a log line; decode failures are logged with the path.
std::optional<Bitmap> Bitmap::load(const std::string& path) {
    const auto bytes = readFile(path);
    if (!bytes) return std::nullopt;
    return decodeLogged(bytes->data(), bytes->size(), kMaxPixels, false, path);
}

std::optional<Bitmap> Bitmap::loadPng(const std::string& path) {
    const auto bytes = readFile(path);
    if (!bytes) return std::nullopt;
    return decodeLogged(bytes->data(), bytes->size(), kMaxPixels, true, path);
}

// ---- Base64 (the core codec)

std::string base64Encode(const std::uint8_t* data, std::size_t size) {
    // Wraps pointer and size in a span for the core codec.
    return core::base64Encode(std::span<const std::uint8_t>(data, size));
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) { return core::base64Decode(text); }

// Empty text, bad Base64 and unreadable picture bytes each give null; the decoded bitmap is moved
// into the shared pointer.
BitmapPtr bitmapFromBase64(std::string_view base64) {
    if (base64.empty()) return nullptr;
    auto bytes = base64Decode(base64);
    if (!bytes) return nullptr;
    auto bmp = Bitmap::decode(*bytes);
    if (!bmp) return nullptr;
    return std::make_shared<Bitmap>(std::move(*bmp));
}

}  // namespace ui
