#include "ui/Bitmap.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ui {

Bitmap::Bitmap(int width, int height, Color fill) {
    if (width > 0 && height > 0) {
        width_ = width;
        height_ = height;
        pixels_.assign(static_cast<std::size_t>(width) * height, fill);
    }
}

Color Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Bitmap::setPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
}

void Bitmap::fill(Color c) { std::fill(pixels_.begin(), pixels_.end(), c); }

void Bitmap::fillRect(int x, int y, int w, int h, Color c) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(width_, x + w), y1 = std::min(height_, y + h);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) pixels_[static_cast<std::size_t>(yy) * width_ + xx] = c;
}

Bitmap Bitmap::scaled(int w, int h) const {
    if (w <= 0 || h <= 0 || isEmpty()) return {};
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

// ---- PNG

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Refuse absurd sizes instead of allocating them.
constexpr std::uint64_t kMaxPixels = 1ull << 28;

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

std::uint32_t get32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<std::uint32_t>(crc));
}

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    if (pb <= pc) return b;
    return c;
}

}  // namespace

std::vector<std::uint8_t> Bitmap::encodePng() const {
    std::vector<std::uint8_t> out(kPngSignature.begin(), kPngSignature.end());
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, static_cast<std::uint32_t>(width_));
    put32(ihdr, static_cast<std::uint32_t>(height_));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, adaptive filter, no interlace
    putChunk(out, "IHDR", ihdr);

    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> raw;
    raw.reserve((rowBytes + 1) * height_);
    for (int y = 0; y < height_; ++y) {
        raw.push_back(0);  // filter None
        for (int x = 0; x < width_; ++x) {
            const Color c = pixels_[static_cast<std::size_t>(y) * width_ + x];
            raw.push_back(redOf(c));
            raw.push_back(greenOf(c));
            raw.push_back(blueOf(c));
            raw.push_back(alphaOf(c));
        }
    }
    uLongf destLen = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> z(destLen);
    if (compress2(z.data(), &destLen, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("PNG compression failed");
    z.resize(destLen);
    putChunk(out, "IDAT", z);
    putChunk(out, "IEND", {});
    return out;
}

std::optional<Bitmap> Bitmap::decodePng(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 8 || std::memcmp(data, kPngSignature.data(), 8) != 0) return std::nullopt;
    std::size_t pos = 8;
    std::uint32_t w = 0, h = 0;
    int depth = 0, colorType = -1;
    bool haveHeader = false, haveEnd = false;
    std::vector<std::array<std::uint8_t, 4>> palette;
    std::vector<std::uint8_t> idat;
    int transparentGrey = -1;
    std::array<int, 3> transparentRgb{-1, -1, -1};

    while (pos + 12 <= size) {
        const std::uint32_t len = get32(data + pos);
        if (len > size - pos - 12) return std::nullopt;
        const std::uint8_t* type = data + pos + 4;
        const std::uint8_t* body = data + pos + 8;
        const uLong crc = crc32(0L, type, len + 4);
        if (crc != get32(body + len)) return std::nullopt;
        const std::string t(reinterpret_cast<const char*>(type), 4);
        if (!haveHeader && t != "IHDR") return std::nullopt;
        if (t == "IHDR") {
            if (len != 13 || haveHeader) return std::nullopt;
            w = get32(body);
            h = get32(body + 4);
            depth = body[8];
            colorType = body[9];
            if (body[10] != 0 || body[11] != 0 || body[12] != 0) return std::nullopt;  // interlaced or unknown
            haveHeader = true;
        } else if (t == "PLTE") {
            if (len % 3 != 0 || len / 3 > 256) return std::nullopt;
            palette.clear();
            for (std::uint32_t i = 0; i < len; i += 3) palette.push_back({body[i], body[i + 1], body[i + 2], 255});
        } else if (t == "tRNS") {
            if (colorType == 3) {
                for (std::uint32_t i = 0; i < len && i < palette.size(); ++i) palette[i][3] = body[i];
            } else if (colorType == 0 && len >= 2) {
                transparentGrey = (body[0] << 8) | body[1];
            } else if (colorType == 2 && len >= 6) {
                for (int k = 0; k < 3; ++k) transparentRgb[k] = (body[2 * k] << 8) | body[2 * k + 1];
            }
        } else if (t == "IDAT") {
            idat.insert(idat.end(), body, body + len);
        } else if (t == "IEND") {
            haveEnd = true;
            break;
        } else if (!(type[0] & 0x20)) {
            return std::nullopt;  // unknown critical chunk
        }
        pos += 12 + len;
    }
    if (!haveHeader || !haveEnd || w == 0 || h == 0) return std::nullopt;
    if (static_cast<std::uint64_t>(w) * h > kMaxPixels) return std::nullopt;

    int channels = 0;
    auto depthOk = [&](std::initializer_list<int> allowed) {
        return std::find(allowed.begin(), allowed.end(), depth) != allowed.end();
    };
    bool ok = false;
    switch (colorType) {
        case 0: channels = 1; ok = depthOk({1, 2, 4, 8, 16}); break;
        case 2: channels = 3; ok = depthOk({8, 16}); break;
        case 3: channels = 1; ok = depthOk({1, 2, 4, 8}) && !palette.empty(); break;
        case 4: channels = 2; ok = depthOk({8, 16}); break;
        case 6: channels = 4; ok = depthOk({8, 16}); break;
        default: break;
    }
    if (!ok) return std::nullopt;
    const std::size_t bitsPerPixel = static_cast<std::size_t>(channels) * depth;
    const std::size_t rowBytes = (static_cast<std::size_t>(w) * bitsPerPixel + 7) / 8;
    const std::size_t bpp = std::max<std::size_t>(1, bitsPerPixel / 8);
    const std::size_t expected = (rowBytes + 1) * h;

    std::vector<std::uint8_t> raw(expected);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return std::nullopt;
    zs.next_in = idat.data();
    zs.avail_in = static_cast<uInt>(idat.size());
    zs.next_out = raw.data();
    zs.avail_out = static_cast<uInt>(raw.size());
    const int zr = inflate(&zs, Z_FINISH);
    const std::size_t produced = raw.size() - zs.avail_out;
    inflateEnd(&zs);
    if ((zr != Z_STREAM_END && zr != Z_BUF_ERROR && zr != Z_OK) || produced != expected) return std::nullopt;

    // Unfilter in place.
    std::vector<std::uint8_t> prev(rowBytes, 0);
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* row = raw.data() + y * (rowBytes + 1);
        const int filter = row[0];
        std::uint8_t* cur = row + 1;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= bpp ? cur[i - bpp] : 0;
            const int b = prev[i];
            const int c = i >= bpp ? prev[i - bpp] : 0;
            int v = cur[i];
            switch (filter) {
                case 0: break;
                case 1: v += a; break;
                case 2: v += b; break;
                case 3: v += (a + b) / 2; break;
                case 4: v += paeth(a, b, c); break;
                default: return std::nullopt;
            }
            cur[i] = static_cast<std::uint8_t>(v);
        }
        std::memcpy(prev.data(), cur, rowBytes);
    }

    Bitmap bmp(static_cast<int>(w), static_cast<int>(h));
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* cur = raw.data() + y * (rowBytes + 1) + 1;
        auto sample = [&](std::size_t idx) -> int {  // idx-th sample of the row
            if (depth == 8) return cur[idx];
            if (depth == 16) return (cur[2 * idx] << 8) | cur[2 * idx + 1];
            const std::size_t bit = idx * depth;
            return (cur[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
        };
        auto to8 = [&](int v) -> std::uint8_t {
            if (depth == 16) return static_cast<std::uint8_t>(v >> 8);
            if (depth == 8) return static_cast<std::uint8_t>(v);
            return static_cast<std::uint8_t>(v * 255 / ((1 << depth) - 1));
        };
        for (std::uint32_t x = 0; x < w; ++x) {
            Color c = 0;
            switch (colorType) {
                case 0: {
                    const int g = sample(x);
                    c = makeColor(g == transparentGrey ? 0 : 255, to8(g), to8(g), to8(g));
                    break;
                }
                case 2: {
                    const int r = sample(3 * x), g = sample(3 * x + 1), b = sample(3 * x + 2);
                    const bool transparent = r == transparentRgb[0] && g == transparentRgb[1] && b == transparentRgb[2];
                    c = makeColor(transparent ? 0 : 255, to8(r), to8(g), to8(b));
                    break;
                }
                case 3: {
                    const int idx = sample(x);
                    if (static_cast<std::size_t>(idx) >= palette.size()) return std::nullopt;
                    const auto& p = palette[idx];
                    c = makeColor(p[3], p[0], p[1], p[2]);
                    break;
                }
                case 4: {
                    const std::uint8_t g = to8(sample(2 * x));
                    c = makeColor(to8(sample(2 * x + 1)), g, g, g);
                    break;
                }
                case 6:
                    c = makeColor(to8(sample(4 * x + 3)), to8(sample(4 * x)), to8(sample(4 * x + 1)),
                                  to8(sample(4 * x + 2)));
                    break;
            }
            bmp.setPixel(static_cast<int>(x), static_cast<int>(y), c);
        }
    }
    return bmp;
}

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

std::optional<Bitmap> Bitmap::loadPng(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return decodePng(bytes);
}

// ---- Base64

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64Encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < size; i += 3) {
        const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < size) {
        std::uint32_t v = data[i] << 16;
        if (i + 1 < size) v |= data[i + 1] << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t') clean += c;
    if (clean.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(clean.size() / 4 * 3);
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    for (std::size_t i = 0; i < clean.size(); i += 4) {
        const bool last = i + 4 == clean.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = clean[i + k];
            if (c == '=') {
                if (!last || k < 2) return std::nullopt;
                v[k] = 0;
                ++pad;
            } else {
                if (pad > 0) return std::nullopt;  // data after padding
                v[k] = value(c);
                if (v[k] < 0) return std::nullopt;
            }
        }
        const std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
    }
    return out;
}

BitmapPtr bitmapFromBase64(std::string_view base64) {
    if (base64.empty()) return nullptr;
    auto bytes = base64Decode(base64);
    if (!bytes) return nullptr;
    auto bmp = Bitmap::decodePng(*bytes);
    if (!bmp) return nullptr;
    return std::make_shared<Bitmap>(std::move(*bmp));
}

}  // namespace ui
