// JPEG through libjpeg(-turbo). Its error manager ends every error with a long jump back
// to the frame that called setjmp; as for PNG, all state lives in one object owned by
// the caller of that frame and the frames the jump crosses hold no object with a
// destructor.

#include <cstddef>
#include <cstdio>  // jpeglib.h uses FILE and size_t without including their headers

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <new>

#include "ui/BitmapCodecs.h"

namespace ui::codec {

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;
// A progressive file may hold any number of scans, each a pass over the whole picture;
// real files have about ten.
constexpr int kMaxScans = 500;

struct Errors {
    jpeg_error_mgr mgr;  // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

Errors& errorsOf(j_common_ptr cinfo) { return *reinterpret_cast<Errors*>(cinfo->err); }

[[noreturn]] void fail(j_common_ptr cinfo, const char* message) {
    Errors& e = errorsOf(cinfo);
    std::snprintf(e.message, sizeof e.message, "%s", message);
    std::longjmp(e.jump, 1);
}

[[noreturn]] void onError(j_common_ptr cinfo) {
    Errors& e = errorsOf(cinfo);
    (*cinfo->err->format_message)(cinfo, e.message);
    std::longjmp(e.jump, 1);
}

// Level -1 is damaged data that libjpeg works around, as any viewer does; data ending
// early (a truncated file, the rest of which would be grey) fails the picture. Other
// levels are trace messages.
void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) onError(cinfo);
    ++cinfo->err->num_warnings;
}

void onProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        fail(cinfo, "too many scans");
}

void setUpErrors(Errors& e) {
    jpeg_std_error(&e.mgr);
    e.mgr.error_exit = onError;
    e.mgr.emit_message = onMessage;
    e.message[0] = '\0';
}

// ---- reading

struct ReadState {
    jpeg_decompress_struct cinfo{};
    Errors errors{};
    jpeg_progress_mgr progress{};
    Bitmap picture;

    ~ReadState() { jpeg_destroy_decompress(&cinfo); }  // a no-op before creation
};

void readBody(ReadState& s, const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels) {
    jpeg_create_decompress(&s.cinfo);
    s.progress.progress_monitor = onProgress;
    s.cinfo.progress = &s.progress;
    jpeg_mem_src(&s.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&s.cinfo, TRUE);
    const std::uint64_t w = s.cinfo.image_width, h = s.cinfo.image_height;
    if (w * h > maxPixels) {
        char text[96];
        std::snprintf(text, sizeof text, "%llux%llu pixels are too many", static_cast<unsigned long long>(w),
                      static_cast<unsigned long long>(h));
        fail(reinterpret_cast<j_common_ptr>(&s.cinfo), text);
    }
    // Grey, YCbCr and RGB files come out as the bytes of Color words with alpha 0xFF;
    // libjpeg refuses this for CMYK files.
    s.cinfo.out_color_space = kLittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_start_decompress(&s.cinfo);
    if (s.cinfo.output_components != 4 || s.cinfo.output_width != w || s.cinfo.output_height != h)
        fail(reinterpret_cast<j_common_ptr>(&s.cinfo), "unexpected output layout");

    s.picture = Bitmap(static_cast<int>(w), static_cast<int>(h));
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(s.picture.pixels().data() + s.cinfo.output_scanline * w);
        if (jpeg_read_scanlines(&s.cinfo, &row, 1) != 1) fail(reinterpret_cast<j_common_ptr>(&s.cinfo), "no rows");
    }
    jpeg_finish_decompress(&s.cinfo);
}

bool runRead(ReadState& s, const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels) {
    if (setjmp(s.errors.jump)) return false;
    readBody(s, data, size, maxPixels);
    return true;
}

// ---- writing

// Destination manager that grows a vector.
struct VectorDestination {
    jpeg_destination_mgr mgr;  // first: libjpeg hands back a pointer to it
    std::vector<std::uint8_t>* out;
};

VectorDestination& destinationOf(j_compress_ptr cinfo) { return *reinterpret_cast<VectorDestination*>(cinfo->dest); }

void growTo(j_compress_ptr cinfo, std::size_t size) {
    VectorDestination& d = destinationOf(cinfo);
    const std::size_t used = d.out->size();
    bool failed = false;
    try {
        d.out->resize(size);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (failed) fail(reinterpret_cast<j_common_ptr>(cinfo), "out of memory");
    d.mgr.next_output_byte = d.out->data() + used;
    d.mgr.free_in_buffer = d.out->size() - used;
}

void initDestination(j_compress_ptr cinfo) {
    destinationOf(cinfo).out->clear();
    growTo(cinfo, 64 * 1024);
}

boolean emptyDestination(j_compress_ptr cinfo) {
    // libjpeg calls this with the whole buffer full.
    growTo(cinfo, destinationOf(cinfo).out->size() * 2);
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    VectorDestination& d = destinationOf(cinfo);
    d.out->resize(d.out->size() - d.mgr.free_in_buffer);
}

struct WriteState {
    jpeg_compress_struct cinfo{};
    Errors errors{};
    VectorDestination destination{};
    std::vector<std::uint8_t> row;  // byte-order conversion where a Color is not B G R A

    ~WriteState() { jpeg_destroy_compress(&cinfo); }
};

void writeBody(WriteState& s, const Bitmap& b, int quality) {
    jpeg_create_compress(&s.cinfo);
    s.destination.mgr.init_destination = initDestination;
    s.destination.mgr.empty_output_buffer = emptyDestination;
    s.destination.mgr.term_destination = termDestination;
    s.cinfo.dest = &s.destination.mgr;
    s.cinfo.image_width = static_cast<JDIMENSION>(b.width());
    s.cinfo.image_height = static_cast<JDIMENSION>(b.height());
    s.cinfo.input_components = 4;
    s.cinfo.in_color_space = kLittleEndian ? JCS_EXT_BGRX : JCS_EXT_RGBX;
    jpeg_set_defaults(&s.cinfo);
    jpeg_set_quality(&s.cinfo, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&s.cinfo, TRUE);
    const auto w = static_cast<std::size_t>(b.width());
    if constexpr (!kLittleEndian) s.row.resize(w * 4);
    while (s.cinfo.next_scanline < s.cinfo.image_height) {
        const Color* px = b.pixels().data() + s.cinfo.next_scanline * w;
        JSAMPROW row = nullptr;
        if constexpr (kLittleEndian) {
            row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(px));
        } else {
            for (std::size_t x = 0; x < w; ++x) {
                s.row[4 * x] = redOf(px[x]);
                s.row[4 * x + 1] = greenOf(px[x]);
                s.row[4 * x + 2] = blueOf(px[x]);
            }
            row = s.row.data();
        }
        jpeg_write_scanlines(&s.cinfo, &row, 1);
    }
    jpeg_finish_compress(&s.cinfo);
}

bool runWrite(WriteState& s, const Bitmap& b, int quality) {
    if (setjmp(s.errors.jump)) return false;
    writeBody(s, b, quality);
    return true;
}

}  // namespace

std::optional<Bitmap> readJpeg(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                               std::string& reason) {
    if (!data || size == 0) {
        reason = "no data";
        return std::nullopt;
    }
    try {
        ReadState s;
        setUpErrors(s.errors);
        s.cinfo.err = &s.errors.mgr;
        if (!runRead(s, data, size, maxPixels)) {
            reason = s.errors.message;
            return std::nullopt;
        }
        return std::move(s.picture);
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
        return std::nullopt;
    }
}

bool writeJpeg(const Bitmap& bitmap, int quality, std::vector<std::uint8_t>& out, std::string& reason) {
    if (bitmap.isEmpty()) {
        reason = "empty picture";
        return false;
    }
    try {
        WriteState s;
        setUpErrors(s.errors);
        s.cinfo.err = &s.errors.mgr;
        s.destination.out = &out;
        if (!runWrite(s, bitmap, quality)) {
            reason = s.errors.message;
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
        return false;
    }
}

}  // namespace ui::codec
