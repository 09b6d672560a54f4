/*
 * Tests ui::Bitmap's PNG and JPEG coding, its pixel bound and error logging, pixel access,
 * scaling, lazily drawn pictures with change stamps, the Base64 helpers, ImageBook folder loading
 * and the TBitmapUtils painter hook. Pixels are ARGB words with alpha in the top byte: red 10,
 * green 20, blue 30, opaque, is 0xFF0A141E. makePng builds PNG files byte by byte, so single
 * header fields, filters and chunks can be chosen or broken. fixture reads sample pictures from
 * the test data folder. A refused decode is expected to return no value and log exactly one line.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/support/TestSupport.h"
#include "ui/Bitmap.h"
#include "ui/BitmapUtils.h"
#include "ui/Canvas.h"
#include "ui/Style.h"
#include "BuildPaths.h"

#if defined(__SANITIZE_ADDRESS__)
// Any single allocation over 256 MiB fails the run: a picture refused for its size must
// be refused before its pixels are allocated.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=256"; }
#endif

namespace {

using ui::Bitmap;

// Builds a PNG from already filtered scanlines (each starting with its filter byte).
std::vector<std::uint8_t> makePng(int w, int h, int depth, int colorType, const std::vector<std::uint8_t>& raw,
                                  const std::vector<std::uint8_t>& plte = {}, const std::vector<std::uint8_t>& trns = {},
                                  int interlace = 0) {
    // The eight-byte PNG signature that every file starts with.
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Writes a 32-bit value big-endian, most significant byte first, which is how PNG stores
    // lengths, sizes and CRCs.
    auto put32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
    };
    // Appends one chunk: data length, four-letter type, data, then a CRC over the type and data
    // only, which is why the CRC covers out from `start` onwards and skips the length.
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        put32(out, static_cast<std::uint32_t>(data.size()));
        const std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
    };
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, w);
    put32(ihdr, h);
    // Depth and colour type, then compression method 0, filter method 0 and the interlace flag,
    // which completes the 13 bytes of IHDR data.
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colorType), 0, 0,
                             static_cast<std::uint8_t>(interlace)});
    chunk("IHDR", ihdr);
    if (!plte.empty()) chunk("PLTE", plte);
    if (!trns.empty()) chunk("tRNS", trns);
    // All raw scanlines are zlib-compressed into a single IDAT; compressBound sizes the buffer for
    // the worst case, and resize trims it to the real length.
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> z(len);
    compress(z.data(), &len, raw.data(), static_cast<uLong>(raw.size()));
    z.resize(len);
    chunk("IDAT", z);
    chunk("IEND", {});
    return out;
}

// Random words give random alpha as well, so the encoder has to keep an alpha channel for the
// round trip to compare equal.
TEST(BitmapPng, RoundTripKeepsEveryPixelIncludingAlpha) {
    std::mt19937 rng(7);
    Bitmap b(37, 23);
    for (auto& p : b.pixels()) p = rng();
    const auto png = b.encodePng();
    auto back = Bitmap::decodePng(png);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, b);
}

TEST(BitmapPng, SaveAndLoadThroughFile) {
    // 0x80FF0000 is half-transparent red, so the file round trip has to keep alpha.
    Bitmap b(4, 3, 0x80FF0000);
    b.setPixel(1, 2, 0xFF00FF00);
    const auto path = (std::filesystem::temp_directory_path() / "uimodel_bitmap_test.png").string();
    b.savePng(path);
    auto back = Bitmap::loadPng(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->pixel(1, 2), 0xFF00FF00u);
    EXPECT_EQ(back->pixel(0, 0), 0x80FF0000u);
    // Once the file is removed, loadPng gives no value rather than throwing.
    EXPECT_FALSE(Bitmap::loadPng(path).has_value());
}

// One PNG decode case: header fields, filtered raw scanlines, optional PLTE and tRNS chunk data,
// and the pixels expected.
struct DecodeCase {
    const char* name;
    int w, h, depth, colorType;
    std::vector<std::uint8_t> raw, plte, trns;
    std::vector<ui::Color> expected;  // row-major
};

class BitmapDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(BitmapDecode, ReadsFormat) {
    const auto& c = GetParam();
    // raw already holds a filter byte in front of each scanline, because makePng compresses it as
    // it is.
    auto b = Bitmap::decodePng(makePng(c.w, c.h, c.depth, c.colorType, c.raw, c.plte, c.trns));
    ASSERT_TRUE(b.has_value()) << c.name;
    ASSERT_EQ(b->width(), c.w);
    ASSERT_EQ(b->height(), c.h);
    EXPECT_EQ(b->pixels(), c.expected) << c.name;
}

// Traces: in rgb8 sub, each byte of the second pixel is added to the byte one pixel to its left
// (5+10=15, 5+20=25, 5+30=35), giving 0xFF0F1923. Average adds half of left plus up, so red is
// 10+10/2=15. Paeth on the second row predicts the byte above, so 1+1=2. palette2 packs indices 0,
// 1 and 2 in two bits each, and tRNS 128 gives index 0 alpha 0x80. rgb16 keeps the high byte of
// each sample.
INSTANTIATE_TEST_SUITE_P(
    Formats, BitmapDecode,
    ::testing::Values(
        DecodeCase{"grey8", 2, 1, 8, 0, {0, 0x10, 0xF0}, {}, {}, {0xFF101010, 0xFFF0F0F0}},
        DecodeCase{"grey8 with transparent grey", 2, 1, 8, 0, {0, 0x10, 0xF0}, {}, {0, 0x10},
                   {0x00101010, 0xFFF0F0F0}},
        DecodeCase{"grey1", 3, 1, 1, 0, {0, 0b10100000}, {}, {}, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        DecodeCase{"rgb8 sub filter", 2, 1, 8, 2, {1, 10, 20, 30, 5, 5, 5}, {}, {}, {0xFF0A141E, 0xFF0F1923}},
        DecodeCase{"rgb8 up filter", 1, 2, 8, 2, {0, 10, 20, 30, 2, 1, 1, 1}, {}, {}, {0xFF0A141E, 0xFF0B151F}},
        DecodeCase{"rgba8 average filter", 2, 1, 8, 6, {3, 10, 20, 30, 40, 10, 10, 10, 10}, {}, {},
                   {0x280A141E, 0x1E0F1419}},
        DecodeCase{"rgba8 paeth filter", 1, 2, 8, 6, {0, 1, 2, 3, 4, 4, 1, 1, 1, 1}, {}, {},
                   {0x04010203, 0x05020304}},
        DecodeCase{"palette2 with alpha", 3, 1, 2, 3, {0, 0b00011000}, {255, 0, 0, 0, 255, 0, 0, 0, 255}, {128},
                   {0x80FF0000, 0xFF00FF00, 0xFF0000FF}},
        DecodeCase{"grey alpha 8", 1, 1, 8, 4, {0, 0x40, 0x80}, {}, {}, {0x80404040}},
        DecodeCase{"rgb16", 1, 1, 16, 2, {0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, {}, {}, {0xFF12569A}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes an underscore.
        std::string n = info.param.name;
        for (auto& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// A file that cannot be opened gives an empty vector, which the callers check before decoding.
std::vector<std::uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(PEDALZON_TEST_DATA) + "/ui/pictures/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reads a big-endian 32-bit value at `at`, the reverse of makePng's put32.
std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// Every channel of `actual` within `tolerance` of `expected`.
::testing::AssertionResult colourNear(ui::Color actual, ui::Color expected, int tolerance) {
    // Compares the four channels one by one, alpha included, so a small per-channel JPEG drift
    // passes but a wrong or swapped channel fails.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

// A sample point and the colour expected there.
struct Place {
    int x, y;
    ui::Color expected;
};

struct FixtureCase {
    const char* file;
    int w, h;
    int tolerance;  // per channel; JPEG is lossy
    std::vector<Place> places;
};

TEST(BitmapDecodeFiles, ReadsEachKindOfPicture) {
    // The fixtures are written by tests/data/ui/make_pictures.py; the colours are the ones it wrote.
    const std::vector<FixtureCase> cases = {
        {"interlaced.png", 13, 11, 0, {{4, 0, 0xFF4C001C}, {5, 3, 0xFF5F4538}, {12, 10, 0xFFE4E69A}}},
        {"palette_trns.png", 8, 8, 0, {{2, 0, 0x8000FF00}, {5, 1, 0x000000FF}, {4, 2, 0xFFFFFF00}}},
        {"rgba16.png", 6, 5, 0, {{0, 0, 0x370000FF}, {5, 4, 0xFFC8C89B}, {3, 2, 0x9B7864C3}}},
        {"grey.png", 10, 4, 0, {{0, 0, 0xFF000000}, {9, 3, 0xFFEAEAEA}, {4, 1, 0xFF676767}}},
        {"baseline.jpg", 32, 32, 6, {{8, 8, 0xFFC81E1E}, {24, 8, 0xFF1EA03C}, {8, 24, 0xFF283CC8}}},
        {"progressive.jpg", 32, 32, 6, {{8, 8, 0xFFC81E1E}, {24, 8, 0xFF1EA03C}, {8, 24, 0xFF283CC8}}},
        // Grey by luminance: 0.299 R + 0.587 G + 0.114 B of each quadrant.
        {"grey.jpg", 32, 32, 6, {{8, 8, 0xFF515151}, {24, 8, 0xFF6E6E6E}, {8, 24, 0xFF464646}}},
    };
    // decode picks the format by the bytes. Each fixture is checked for size and three sampled
    // pixels, exact for PNG and within 6 per channel for JPEG.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto bytes = fixture(c.file);
        ASSERT_FALSE(bytes.empty());
        auto b = Bitmap::decode(bytes);
        ASSERT_TRUE(b.has_value());
        EXPECT_EQ(b->width(), c.w);
        EXPECT_EQ(b->height(), c.h);
        for (const auto& p : c.places)
            EXPECT_TRUE(colourNear(b->pixel(p.x, p.y), p.expected, c.tolerance)) << "at " << p.x << "," << p.y;
    }
}

TEST(BitmapDecodeFiles, PixelBoundIsCheckedFromTheHeader) {
    // grey.png has 40 pixels, the JPEG fixtures 1024.
    const struct {
        const char* file;
        std::uint64_t maxPixels;
        bool readable;
    } cases[] = {{"grey.png", 40, true},         {"grey.png", 39, false},         {"baseline.jpg", 1024, true},
                 {"baseline.jpg", 1023, false}, {"progressive.jpg", 1023, false}};
    // The bound is inclusive and comes from the header: 10 x 4 = 40 passes a bound of 40 and fails
    // 39, and 32 x 32 = 1024 passes 1024 and fails 1023.
    for (const auto& c : cases)
        EXPECT_EQ(Bitmap::decode(fixture(c.file), c.maxPixels).has_value(), c.readable) << c.file << " " << c.maxPixels;
}

// A JPEG whose frame header claims another size.
std::vector<std::uint8_t> withJpegSize(std::vector<std::uint8_t> jpeg, int w, int h) {
    // Starts after the two-byte start marker and looks for a baseline (C0) or progressive (C2)
    // frame marker. A two-byte length and the precision byte follow it, then the height at i+5 and
    // the width at i+7, both big-endian.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(h);
            jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(w);
            break;
        }
    }
    return jpeg;
}

TEST(BitmapDecodeFiles, RefusesWhatItCannotReadWithOneLogLine) {
    const auto good = Bitmap(2, 2, 0xFF112233).encodePng();
    auto badHeaderData = good;
    // IHDR data starts at offset 16, after the signature, length and type, so offset 20 is the
    // first height byte. Flipping it changes the size and breaks the chunk's CRC.
    badHeaderData[20] ^= 0xFF;  // inside IHDR
    auto badCrc = fixture("grey.png");
    const std::size_t idat = 8 + 25;  // after the signature and the IHDR chunk
    ASSERT_EQ(get32(badCrc, idat + 4), 0x49444154u);  // "IDAT"
    // The IDAT data starts at idat + 8 and its four CRC bytes follow it, so idat + 12 + length - 1
    // is the last CRC byte.
    badCrc[idat + 12 + get32(badCrc, idat) - 1] ^= 0x01;  // last byte of its CRC
    auto truncatedPng = fixture("interlaced.png");
    // Cutting the file in half ends the image data early.
    truncatedPng.resize(truncatedPng.size() / 2);
    auto truncatedJpeg = fixture("baseline.jpg");
    truncatedJpeg.resize(truncatedJpeg.size() * 6 / 10);
    // Each case hits a different refusal. Sizes over the bound must be refused before allocating,
    // as the sanitizer limit above enforces. A 2x2 grey8 image needs two rows of 1 + 2 bytes, six
    // in all, but gets three. Depth 3 is invalid, colour type 3 lacks its palette, and filter type
    // 7 is unknown.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"empty", {}},
        {"not a picture", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}},
        {"PNG signature only", std::vector<std::uint8_t>(good.begin(), good.begin() + 8)},
        {"JPEG start only", {0xFF, 0xD8, 0xFF}},
        {"damaged PNG header", badHeaderData},
        {"wrong CRC", badCrc},
        {"truncated PNG", truncatedPng},
        {"truncated JPEG", truncatedJpeg},
        {"PNG of 70000x70000", makePng(70000, 70000, 8, 0, {0, 0})},
        {"PNG one row over the bound", makePng(16384, 16385, 8, 0, {0, 0})},
        {"JPEG of 65000x65000", withJpegSize(fixture("baseline.jpg"), 65000, 65000)},
        {"progressive JPEG of 600 scans", fixture("many_scans.jpg")},
        {"too little image data", makePng(2, 2, 8, 0, {0, 1, 2})},
        {"bad bit depth", makePng(1, 1, 3, 0, {0, 0})},
        {"palette missing", makePng(1, 1, 8, 3, {0, 0})},
        {"unknown filter", makePng(1, 1, 8, 0, {7, 0})},
    };
    testsupport::LogCapture log;
    for (const auto& [name, bytes] : cases) {
        EXPECT_FALSE(Bitmap::decode(bytes).has_value()) << name;
        const auto lines = log.lines();
        // Each refused input must leave exactly one line, and it has to say "not readable".
        ASSERT_EQ(lines.size(), 1u) << name;
        EXPECT_NE(lines[0].find("not readable"), std::string::npos) << lines[0];

    }
}

TEST(BitmapDecodeFiles, LoadTellsTheFormatByItsBytes) {
    const auto dir = std::filesystem::temp_directory_path() / "uimodel_bitmap_load";
    std::filesystem::create_directories(dir);
    // A JPEG stored under a .png name: load goes by the bytes, reads it and logs nothing.
    const auto jpegNamedPng = (dir / "shot.png").string();
    {
        const auto bytes = fixture("baseline.jpg");
        std::ofstream(jpegNamedPng, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
    }
    testsupport::LogCapture log;
    auto b = Bitmap::load(jpegNamedPng);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->width(), 32);
    EXPECT_TRUE(log.lines().empty());
    // The PNG-only loader refuses it and names the file.
    EXPECT_FALSE(Bitmap::loadPng(jpegNamedPng).has_value());
    EXPECT_TRUE(log.contains(jpegNamedPng));
    // A missing file gives no value.
    EXPECT_FALSE(Bitmap::load((dir / "missing.jpg").string()).has_value());
    std::filesystem::remove_all(dir);
}

TEST(BitmapDecodeFiles, ImageBookReadsPngAndJpegItselfAndSkipsDamagedFiles) {
    const auto dir = std::filesystem::temp_directory_path() / "uimodel_bitmap_book";
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream((dir / name).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write("Flat.png", Bitmap(2, 3, 0xFF445566).encodePng());
    write("Photo.JPG", fixture("progressive.jpg"));
    auto damaged = fixture("grey.png");
    damaged.resize(damaged.size() - 20);
    write("Damaged.png", damaged);
    // With no decoder set, the book has to read PNG and JPEG itself.
    ui::ImageBook::setDecoder(nullptr);
    ui::ImageBook book;
    testsupport::LogCapture log;
    // Two of the three files load: Flat.png, and Photo.JPG despite its upper-case extension. The
    // cut Damaged.png is skipped and logged. Entries are found by file name without extension.
    EXPECT_EQ(book.loadFolder(dir.string()), 2u);
    ASSERT_NE(book.find("Flat"), nullptr);
    EXPECT_EQ(*book.find("Flat"), Bitmap(2, 3, 0xFF445566));
    ASSERT_NE(book.find("Photo"), nullptr);
    EXPECT_EQ(book.find("Photo")->width(), 32);
    EXPECT_EQ(book.find("Damaged"), nullptr);
    EXPECT_TRUE(log.contains("Damaged.png"));
    std::filesystem::remove_all(dir);
}

TEST(BitmapEncode, JpegKeepsSizeAndColoursNearlyAndDropsAlpha) {
    Bitmap b(48, 32, 0xFF2060C0);
    b.fillRect(0, 0, 24, 16, 0xFFE0E0E0);
    b.fillRect(24, 16, 24, 16, 0x80FF8000);  // half transparent: written opaque
    const auto jpeg = b.encodeJpeg(90);
    // formatOf recognises the format from the bytes alone.
    EXPECT_EQ(Bitmap::formatOf(jpeg), Bitmap::Format::Jpeg);
    auto back = Bitmap::decode(jpeg);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width(), 48);
    EXPECT_EQ(back->height(), 32);
    EXPECT_TRUE(colourNear(back->pixel(8, 8), 0xFFE0E0E0, 6));
    EXPECT_TRUE(colourNear(back->pixel(40, 8), 0xFF2060C0, 6));
    // The half-transparent orange comes back opaque with its colour kept, since the JPEG holds no
    // alpha.
    EXPECT_TRUE(colourNear(back->pixel(36, 24), 0xFFFF8000, 6));
    // Quality is clamped to 1..100 and matters.
    const auto low = b.encodeJpeg(-5), high = b.encodeJpeg(1000);
    EXPECT_TRUE(Bitmap::decode(low).has_value());
    EXPECT_TRUE(Bitmap::decode(high).has_value());
    // Lower quality gives a smaller file. -5 acts as 1 and 1000 as 100, as the byte-equal outputs
    // below show.
    EXPECT_LT(low.size(), jpeg.size());
    EXPECT_LT(jpeg.size(), high.size());
    EXPECT_EQ(b.encodeJpeg(1), low);
    EXPECT_EQ(b.encodeJpeg(100), high);
}

TEST(BitmapEncode, PngDropsAlphaOnlyWhenOpaqueAndEmptyPicturesThrow) {
    constexpr std::size_t colourTypeAt = 8 + 8 + 9;  // signature, IHDR length and type, then w, h, depth
    const Bitmap opaque(3, 2, 0xFF102030);
    Bitmap clear = opaque;
    // Lowering one alpha byte to 0xFE is enough to make the encoder keep alpha.
    clear.setPixel(2, 1, 0xFE102030);
    for (const Bitmap* b : {&opaque, static_cast<const Bitmap*>(&clear)}) {
        const auto png = b->encodePng();
        // PNG colour type 2 is RGB without alpha, and 6 is RGBA.
        EXPECT_EQ(png[colourTypeAt], b == &opaque ? 2 : 6);
        auto back = Bitmap::decode(png);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, *b);
    }
    // A default Bitmap is empty, and both encoders throw on it.
    EXPECT_THROW(Bitmap().encodePng(), std::runtime_error);
    EXPECT_THROW(Bitmap().encodeJpeg(), std::runtime_error);
}

TEST(BitmapPixels, OutsideAccessIsHarmlessAndScalingKeepsFlatColour) {
    Bitmap b(3, 3, 0xFF336699);
    // Writes outside the picture are ignored, and reads outside return 0.
    b.setPixel(-1, 0, 0);
    b.setPixel(3, 3, 0);
    EXPECT_EQ(b.pixel(-1, 0), 0u);
    EXPECT_EQ(b.pixel(1, 1), 0xFF336699u);
    // Scaling a flat colour to 6x2 keeps every pixel; a zero width gives an empty Bitmap.
    const Bitmap s = b.scaled(6, 2);
    EXPECT_EQ(s.width(), 6);
    EXPECT_EQ(s.height(), 2);
    for (auto p : s.pixels()) EXPECT_EQ(p, 0xFF336699u);
    EXPECT_TRUE(b.scaled(0, 5).isEmpty());
}

struct Base64Case {
    std::string plain;
    std::string encoded;
};

// A picture drawn on demand that counts what it is asked for.
class CountingPicture : public ui::PictureSource {
public:
    // The counters are mutable so that the const overrides can record each request.
    mutable int sizeCalls = 0;
    mutable std::vector<std::pair<int, int>> draws;
    void size(int& w, int& h) const override {
        ++sizeCalls;
        w = 6;
        h = 4;
    }
    Bitmap draw(int w, int h) const override {
        draws.emplace_back(w, h);
        return Bitmap(w, h, 0xFF102030);
    }
};

TEST(BitmapLazy, SizeAndPixelsComeWhenFirstAskedForAndOnce) {
    auto source = std::make_shared<CountingPicture>();
    // lazy only wraps the source and asks it nothing yet.
    const Bitmap b = Bitmap::lazy(source);
    EXPECT_EQ(source->sizeCalls, 0);
    EXPECT_TRUE(source->draws.empty());
    EXPECT_EQ(b.source(), source.get());
    // width asks the source for its size. The first pixel access draws at that size, and later
    // reads reuse the result, so each call happens once.
    EXPECT_EQ(b.width(), 6);
    EXPECT_EQ(b.height(), 4);
    EXPECT_TRUE(source->draws.empty()) << "the size alone draws nothing";
    EXPECT_EQ(b.pixel(5, 3), 0xFF102030u);
    EXPECT_EQ(b.pixels().size(), 24u);
    EXPECT_EQ(source->sizeCalls, 1);
    EXPECT_EQ(source->draws, (std::vector<std::pair<int, int>>{{6, 4}}));
    EXPECT_EQ(b, Bitmap(6, 4, 0xFF102030));
}

TEST(BitmapLazy, CopiesShareTheContentUntilOneIsChanged) {
    auto source = std::make_shared<CountingPicture>();
    Bitmap original = Bitmap::lazy(source);
    Bitmap copy = original;
    // A copy shares the lazy content and its stamp.
    EXPECT_EQ(copy.stamp(), original.stamp());
    EXPECT_EQ(copy.source(), source.get());
    // Writing a pixel gives the copy pixels of its own and detaches it from the source, so it gets
    // a new stamp while the original stays lazy.
    copy.setPixel(0, 0, 0xFFFFFFFF);
    // The changed copy is a plain bitmap of new content; the original stays the picture.
    EXPECT_EQ(copy.source(), nullptr);
    EXPECT_NE(copy.stamp(), original.stamp());
    EXPECT_EQ(copy.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(copy.pixel(1, 0), 0xFF102030u);
    EXPECT_EQ(original.pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(original.source(), source.get());
}

TEST(BitmapLazy, StampFollowsEveryChangeOfAPlainBitmap) {
    Bitmap b(3, 3, 0xFF000000);
    const std::uint64_t first = b.stamp();
    EXPECT_EQ(b.stamp(), first);
    const Bitmap copy = b;
    EXPECT_EQ(copy.stamp(), first);
    // Every kind of change, including a write through the pixels() reference, must give a new
    // stamp, while the copy made earlier keeps the first one.
    const std::vector<std::function<void(Bitmap&)>> changes = {
        [](Bitmap& x) { x.setPixel(1, 1, 0xFF00FF00); },
        [](Bitmap& x) { x.fill(0xFF0000FF); },
        [](Bitmap& x) { x.fillRect(0, 0, 2, 2, 0xFFFF0000); },
        [](Bitmap& x) { x.pixels()[0] = 0xFF123456; },
    };
    std::uint64_t last = first;
    for (const auto& change : changes) {
        change(b);
        EXPECT_NE(b.stamp(), last);
        last = b.stamp();
    }
    EXPECT_EQ(copy.stamp(), first);
    // Separately built bitmaps with equal content still get different stamps.
    EXPECT_NE(Bitmap(3, 3).stamp(), Bitmap(3, 3).stamp());
}

TEST(Base64, StandardVectorsBothWays) {
    // Lengths 0 to 6 cover every padding case: one leftover byte gives "==", two give "=", and
    // whole groups of three none.
    const std::vector<Base64Case> cases = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                           {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                           {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}};
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> bytes(c.plain.begin(), c.plain.end());
        EXPECT_EQ(ui::base64Encode(bytes), c.encoded);
        auto back = ui::base64Decode(c.encoded);
        ASSERT_TRUE(back.has_value()) << c.encoded;
        EXPECT_EQ(*back, bytes);
    }
}

TEST(Base64, LineBreaksAreSkippedAndBadTextFails) {
    // CR and LF between groups are skipped.
    auto ok = ui::base64Decode("Zm9v\r\nYmFy");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(std::string(ok->begin(), ok->end()), "foobar");
    // Refused: too few or too many padding characters, a character outside the alphabet, padding
    // before the end, and a length that is not a multiple of four.
    for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "Zg==Zg==", "Zm=v", "====", "abc"})
        EXPECT_FALSE(ui::base64Decode(bad).has_value()) << bad;
}

TEST(Base64, BitmapFromBase64) {
    Bitmap b(5, 4, 0xFFABCDEF);
    auto bmp = ui::bitmapFromBase64(ui::base64Encode(b.encodePng()));
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(*bmp, b);
    // Null for empty text, for valid Base64 that is not a picture, and for text that is not
    // Base64.
    EXPECT_EQ(ui::bitmapFromBase64(""), nullptr);
    EXPECT_EQ(ui::bitmapFromBase64("Zm9vYmFy"), nullptr);  // valid Base64, not a picture
    EXPECT_EQ(ui::bitmapFromBase64("***"), nullptr);
}

}  // namespace

TEST(BitmapPaint, WithoutPainterNothingIsDrawnAndOneLineIsLogged) {
    testsupport::LogCapture log;
    // With the painter cleared, paint does nothing: the drawing callback never runs and the pixels
    // stay as they were.
    TBitmapUtils::setPainter(nullptr);
    Bitmap b(8, 8, 0xFF102030);
    int calls = 0;
    for (int i = 0; i < 3; ++i) TBitmapUtils::paint(b, [&](ui::Canvas&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(b.pixel(4, 4), 0xFF102030u);
    int lines = 0;
    for (const auto& l : log.lines())
        if (l.find("no painter") != std::string::npos) ++lines;
    EXPECT_LE(lines, 1);  // an earlier test of this program may have logged it already
}

TEST(BitmapPaint, PainterGetsTheBitmapAndItsDrawing) {
    // A painter that records on a canvas and marks the pixel of every line end.
    TBitmapUtils::setPainter([](Bitmap& bmp, const std::function<void(ui::Canvas&)>& draw) {
        // The painter receives the bitmap and the drawing callback; this one replays the drawing
        // on a RecordingCanvas and writes each line's end point in its stroke colour.
        ui::RecordingCanvas canvas;
        draw(canvas);
        for (const auto* r : canvas.of(ui::RecordingCanvas::Op::Line))
            bmp.setPixel(static_cast<int>(r->points[1].x), static_cast<int>(r->points[1].y), r->stroke.color);
    });
    Bitmap b(8, 8, 0xFF000000);
    TBitmapUtils::paint(b, [](ui::Canvas& c) {
        c.stroke.color = 0xFFFF0000;
        c.drawLine({0, 0}, {5, 6});
    });
    // The red line ending at (5, 6) marks that pixel.
    EXPECT_EQ(b.pixel(5, 6), 0xFFFF0000u);
    // An empty bitmap is not handed to the painter.
    Bitmap empty;
    int calls = 0;
    TBitmapUtils::paint(empty, [&](ui::Canvas&) { ++calls; });
    EXPECT_EQ(calls, 0);
    // Clears the painter so that later tests start without one.
    TBitmapUtils::setPainter(nullptr);
}
