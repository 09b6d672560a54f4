#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ui/Bitmap.h"

namespace {

// A full-HD picture that looks like a screenshot of the program: a shaded background,
// flat panels with frames, rows of short dark marks standing for text and a power curve.
ui::Bitmap screenshot1080() {
    constexpr int w = 1920, h = 1080;
    ui::Bitmap b(w, h);
    for (int y = 0; y < h; ++y) {
        const auto shade = static_cast<std::uint8_t>(40 + y * 60 / h);
        for (int x = 0; x < w; ++x) b.setPixel(x, y, ui::makeColor(255, shade, shade, static_cast<std::uint8_t>(shade + 20)));
    }
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int panel = 0; panel < 12; ++panel) {
        const int px = 20 + (panel % 4) * 470, py = 20 + (panel / 4) * 350;
        b.fillRect(px, py, 450, 330, 0xFF7A3FA0);
        b.fillRect(px + 2, py + 2, 446, 326, 0xFFF4F4F8);
        for (int line = 0; line < 14; ++line) {
            int x = px + 12;
            const int y = py + 16 + line * 22;
            while (x < px + 420) {
                const int word = 10 + static_cast<int>(next() % 50);
                for (int i = 0; i < word && x + i < px + 430; i += 2)
                    b.fillRect(x + i, y + static_cast<int>(next() % 4), 1, 8 + static_cast<int>(next() % 4),
                               0xFF202020 + (next() % 0x30) * 0x010101);
                x += word + 8;
            }
        }
    }
    for (int x = 0; x < w; ++x) {
        const int y = 900 + static_cast<int>(next() % 60);
        b.fillRect(x, y, 1, h - y, 0xFFE0A000);
    }
    return b;
}

const ui::Bitmap& picture() {
    static const ui::Bitmap b = screenshot1080();
    return b;
}

// For comparison: the chunk reader over zlib that libpng replaced took about 60 ms for
// this picture on the development machine, libpng about 19 ms.
void BM_DecodePngScreenshot1080(benchmark::State& state) {
    const auto png = picture().encodePng();
    for (auto _ : state) {
        auto b = ui::Bitmap::decode(png);
        if (!b) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(b);
    }
    state.counters["bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_DecodePngScreenshot1080)->Unit(benchmark::kMillisecond);

void BM_EncodePngScreenshot1080(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(picture().encodePng());
}
BENCHMARK(BM_EncodePngScreenshot1080)->Unit(benchmark::kMillisecond);

// The same picture as a JPEG of quality 90, as shared pictures are written.
void BM_DecodeJpegScreenshot1080(benchmark::State& state) {
    const auto jpeg = picture().encodeJpeg(90);
    for (auto _ : state) {
        auto b = ui::Bitmap::decode(jpeg);
        if (!b) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(b);
    }
    state.counters["bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(BM_DecodeJpegScreenshot1080)->Unit(benchmark::kMillisecond);

void BM_EncodeJpegScreenshot1080(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(picture().encodeJpeg(90));
}
BENCHMARK(BM_EncodeJpegScreenshot1080)->Unit(benchmark::kMillisecond);

}  // namespace
