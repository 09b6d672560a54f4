#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "ui/Bitmap.h"

namespace {

using ui::Bitmap;

// Builds a PNG from already filtered scanlines (each starting with its filter byte).
std::vector<std::uint8_t> makePng(int w, int h, int depth, int colorType, const std::vector<std::uint8_t>& raw,
                                  const std::vector<std::uint8_t>& plte = {}, const std::vector<std::uint8_t>& trns = {},
                                  int interlace = 0) {
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto put32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
    };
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
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colorType), 0, 0,
                             static_cast<std::uint8_t>(interlace)});
    chunk("IHDR", ihdr);
    if (!plte.empty()) chunk("PLTE", plte);
    if (!trns.empty()) chunk("tRNS", trns);
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> z(len);
    compress(z.data(), &len, raw.data(), static_cast<uLong>(raw.size()));
    z.resize(len);
    chunk("IDAT", z);
    chunk("IEND", {});
    return out;
}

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
    Bitmap b(4, 3, 0x80FF0000);
    b.setPixel(1, 2, 0xFF00FF00);
    const auto path = (std::filesystem::temp_directory_path() / "uimodel_bitmap_test.png").string();
    b.savePng(path);
    auto back = Bitmap::loadPng(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->pixel(1, 2), 0xFF00FF00u);
    EXPECT_EQ(back->pixel(0, 0), 0x80FF0000u);
    EXPECT_FALSE(Bitmap::loadPng(path).has_value());
}

struct DecodeCase {
    const char* name;
    int w, h, depth, colorType;
    std::vector<std::uint8_t> raw, plte, trns;
    std::vector<ui::Color> expected;  // row-major
};

class BitmapDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(BitmapDecode, ReadsFormat) {
    const auto& c = GetParam();
    auto b = Bitmap::decodePng(makePng(c.w, c.h, c.depth, c.colorType, c.raw, c.plte, c.trns));
    ASSERT_TRUE(b.has_value()) << c.name;
    ASSERT_EQ(b->width(), c.w);
    ASSERT_EQ(b->height(), c.h);
    EXPECT_EQ(b->pixels(), c.expected) << c.name;
}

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
        std::string n = info.param.name;
        for (auto& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(BitmapPng, RejectsWhatItCannotRead) {
    const auto good = Bitmap(2, 2, 0xFF112233).encodePng();
    auto badCrc = good;
    badCrc[20] ^= 0xFF;  // inside IHDR
    auto truncated = std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2);
    const auto interlaced = makePng(1, 1, 8, 0, {0, 1}, {}, {}, 1);
    const auto shortData = makePng(2, 2, 8, 0, {0, 1, 2});
    const auto badDepth = makePng(1, 1, 3, 0, {0, 0});
    const auto paletteMissing = makePng(1, 1, 8, 3, {0, 0});
    const auto badFilter = makePng(1, 1, 8, 0, {7, 0});
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"empty", {}},
        {"not a png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}},
        {"bad crc", badCrc},
        {"truncated", truncated},
        {"interlaced", interlaced},
        {"too little image data", shortData},
        {"bad bit depth", badDepth},
        {"palette missing", paletteMissing},
        {"unknown filter", badFilter},
    };
    for (const auto& [name, bytes] : cases) EXPECT_FALSE(Bitmap::decodePng(bytes).has_value()) << name;
}

TEST(BitmapPixels, OutsideAccessIsHarmlessAndScalingKeepsFlatColour) {
    Bitmap b(3, 3, 0xFF336699);
    b.setPixel(-1, 0, 0);
    b.setPixel(3, 3, 0);
    EXPECT_EQ(b.pixel(-1, 0), 0u);
    EXPECT_EQ(b.pixel(1, 1), 0xFF336699u);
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

TEST(Base64, StandardVectorsBothWays) {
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
    auto ok = ui::base64Decode("Zm9v\r\nYmFy");
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(std::string(ok->begin(), ok->end()), "foobar");
    for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "Zg==Zg==", "Zm=v", "====", "abc"})
        EXPECT_FALSE(ui::base64Decode(bad).has_value()) << bad;
}

TEST(Base64, BitmapFromBase64) {
    Bitmap b(5, 4, 0xFFABCDEF);
    auto bmp = ui::bitmapFromBase64(ui::base64Encode(b.encodePng()));
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(*bmp, b);
    EXPECT_EQ(ui::bitmapFromBase64(""), nullptr);
    EXPECT_EQ(ui::bitmapFromBase64("Zm9vYmFy"), nullptr);  // valid Base64, not a picture
    EXPECT_EQ(ui::bitmapFromBase64("***"), nullptr);
}

}  // namespace
