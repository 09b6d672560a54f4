// PNG through libpng. libpng reports errors by a long jump back to the frame that called
// setjmp; everything a read or write needs therefore lives in one state object owned by
// the caller of that frame, and the frames the jump crosses hold no object with a
// destructor, so the jump can neither leak nor skip a destructor.

#include <png.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "ui/BitmapCodecs.h"

namespace ui::codec {

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;
constexpr std::size_t kMessageSize = 160;

// libpng's error handler gets the message buffer as its error pointer.
[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* buffer = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(buffer, kMessageSize, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

// Warnings are things libpng mends or skips (a bad ancillary chunk); the picture is fine.
void onWarning(png_structp, png_const_charp) {}

// Opaque ARGB <-> RGBA byte order, for machines where the bytes of a Color are A R G B.
[[maybe_unused]] Color fromRgbaWord(Color c) { return (c >> 8) | (c << 24); }

// ---- reading

struct ReadState {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    std::uint64_t maxPixels = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    Bitmap picture;
    std::vector<png_bytep> rows;
    char message[kMessageSize] = "";

    ~ReadState() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

void readFromMemory(png_structp png, png_bytep dst, png_size_t count) {
    auto* s = static_cast<ReadState*>(png_get_io_ptr(png));
    if (count > s->size - s->pos) png_error(png, "file ends early");
    std::memcpy(dst, s->data + s->pos, count);
    s->pos += count;
}

void readBody(ReadState& s) {
    png_read_info(s.png, s.info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(s.png, s.info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
    if (static_cast<std::uint64_t>(w) * h > s.maxPixels) {
        char text[96];
        std::snprintf(text, sizeof text, "%ux%u pixels are too many", static_cast<unsigned>(w),
                      static_cast<unsigned>(h));
        png_error(s.png, text);
    }

    // Every colour type and depth becomes 8-bit RGBA, laid out as the Color words.
    if (depth == 16) png_set_strip_16(s.png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    if (png_get_valid(s.png, s.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s.png);
    png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
    if constexpr (kLittleEndian) png_set_bgr(s.png);
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    if (png_get_rowbytes(s.png, s.info) != static_cast<std::size_t>(w) * 4) png_error(s.png, "unexpected row layout");

    s.picture = Bitmap(static_cast<int>(w), static_cast<int>(h));
    s.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        s.rows[y] = reinterpret_cast<png_bytep>(s.picture.pixels().data() + static_cast<std::size_t>(y) * w);
    png_read_image(s.png, s.rows.data());
    png_read_end(s.png, nullptr);
    if constexpr (!kLittleEndian)
        for (Color& c : s.picture.pixels()) c = fromRgbaWord(c);
}

bool runRead(ReadState& s) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    readBody(s);
    return true;
}

// ---- writing

struct WriteState {
    const Bitmap* picture = nullptr;
    std::vector<std::uint8_t>* out = nullptr;
    bool opaque = true;
    std::vector<std::uint8_t> row;  // byte-order conversion where a Color is not B G R A
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[kMessageSize] = "";

    ~WriteState() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

void writeToMemory(png_structp png, png_bytep src, png_size_t count) {
    auto* s = static_cast<WriteState*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        s->out->insert(s->out->end(), src, src + count);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (failed) png_error(png, "out of memory");
}

void flushMemory(png_structp) {}

void writeBody(WriteState& s) {
    const Bitmap& b = *s.picture;
    const auto w = static_cast<std::size_t>(b.width());
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(b.width()), static_cast<png_uint_32>(b.height()), 8,
                 s.opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
    // The rows are handed over as 4 bytes a pixel; an opaque picture drops its alpha byte.
    if (s.opaque) png_set_filler(s.png, 0, PNG_FILLER_AFTER);
    if constexpr (kLittleEndian) png_set_bgr(s.png);
    else s.row.resize(w * 4);
    for (int y = 0; y < b.height(); ++y) {
        const Color* px = b.pixels().data() + static_cast<std::size_t>(y) * w;
        if constexpr (kLittleEndian) {
            png_write_row(s.png, reinterpret_cast<png_const_bytep>(px));
        } else {
            for (std::size_t x = 0; x < w; ++x) {
                s.row[4 * x] = redOf(px[x]);
                s.row[4 * x + 1] = greenOf(px[x]);
                s.row[4 * x + 2] = blueOf(px[x]);
                s.row[4 * x + 3] = alphaOf(px[x]);
            }
            png_write_row(s.png, s.row.data());
        }
    }
    png_write_end(s.png, nullptr);
}

bool runWrite(WriteState& s) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    writeBody(s);
    return true;
}

}  // namespace

std::optional<Bitmap> readPng(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                              std::string& reason) {
    try {
        ReadState s;
        s.data = data;
        s.size = data ? size : 0;
        s.maxPixels = maxPixels;
        s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s.message, onError, onWarning);
        if (s.png) s.info = png_create_info_struct(s.png);
        if (!s.png || !s.info) {
            reason = "cannot set up the PNG reader";
            return std::nullopt;
        }
        png_set_read_fn(s.png, &s, readFromMemory);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        // Lets mutated inputs reach past the checksums.
        png_set_crc_action(s.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        png_set_option(s.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
        if (!runRead(s)) {
            reason = s.message;
            return std::nullopt;
        }
        return std::move(s.picture);
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
        return std::nullopt;
    }
}

bool writePng(const Bitmap& bitmap, std::vector<std::uint8_t>& out, std::string& reason) {
    if (bitmap.isEmpty()) {
        reason = "empty picture";
        return false;
    }
    try {
        WriteState s;
        s.picture = &bitmap;
        s.out = &out;
        for (Color c : bitmap.pixels())
            if (alphaOf(c) != 0xFF) {
                s.opaque = false;
                break;
            }
        s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, s.message, onError, onWarning);
        if (s.png) s.info = png_create_info_struct(s.png);
        if (!s.png || !s.info) {
            reason = "cannot set up the PNG writer";
            return false;
        }
        png_set_write_fn(s.png, &s, writeToMemory, flushMemory);
        if (!runWrite(s)) {
            reason = s.message;
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
        return false;
    }
}

}  // namespace ui::codec
