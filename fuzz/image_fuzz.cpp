// Feeds picture file bytes to Bitmap::decode. What it reads must survive a PNG round trip
// unchanged and encode as JPEG.

#include <cstddef>
#include <cstdint>

#include "ui/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A smaller bound than the program's: a header can ask for a huge picture in a few
    // bytes, and filling it would spend the run on one input.
    constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 22;
    auto picture = ui::Bitmap::decode(data, size, kMaxPixels);
    if (!picture) return 0;
    if (picture->isEmpty()) __builtin_trap();
    if (static_cast<std::uint64_t>(picture->width()) * picture->height() <= 256 * 256) {
        auto back = ui::Bitmap::decode(picture->encodePng());
        if (!back || *back != *picture) __builtin_trap();
        auto jpeg = ui::Bitmap::decode(picture->encodeJpeg(75));
        if (!jpeg || jpeg->width() != picture->width() || jpeg->height() != picture->height()) __builtin_trap();
    }
    return 0;
}
