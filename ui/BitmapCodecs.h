#pragma once
// The picture codecs behind ui::Bitmap: PNG through libpng, JPEG through libjpeg.
// None of them throws or lets a library error escape; a failure gives its reason.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/Bitmap.h"

namespace ui::codec {

// Nothing (and the reason) for damaged bytes or a picture of more than maxPixels pixels,
// which is refused before its pixels are allocated.
std::optional<Bitmap> readPng(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                              std::string& reason);
std::optional<Bitmap> readJpeg(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                               std::string& reason);

// False (and the reason) when the library fails; `out` is then undefined.
bool writePng(const Bitmap& bitmap, std::vector<std::uint8_t>& out, std::string& reason);
bool writeJpeg(const Bitmap& bitmap, int quality, std::vector<std::uint8_t>& out, std::string& reason);

}  // namespace ui::codec
