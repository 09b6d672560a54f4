// Distances, speeds, heights and lengths in metric and imperial units.

#include <gtest/gtest.h>

#include "mainform/display/DisplayUnits.h"
#include "ui/Control.h"
#include "ui/TextMetrics.h"

namespace {

// Both separators are ".", so "2.999 m" is 2999 metres with thousands grouping, not a decimal.
TFormatSettings dotSettings() {
    TFormatSettings fs;
    fs.decimalSeparator = ".";
    fs.thousandSeparator = ".";
    return fs;
}

}  // namespace

// Values are cut, not rounded. 2999.9 m stays "2.999 m" under the 3000 m switch to km, 12399 gives
// "12.3 km", and 1609 m, just under one mile, gives "0.9 mi".
TEST(DisplayUnitsTest, DistancesCutTowardZero) {
    const TFormatSettings fs = dotSettings();
    struct Case {
        double metres;
        bool metric;
        std::string text;
    } cases[] = {{2999.9, true, "2.999 m"}, {2999.9, false, "1.8 mi"}, {3000, true, "3.0 km"},
                 {0, true, "0 m"},          {0, false, "0.0 mi"},     {12399, true, "12.3 km"},
                 {1609, false, "0.9 mi"},   {1610, false, "1.0 mi"}};
    for (const Case& c : cases) {
        EXPECT_EQ(mainform::getDistanceWithUnit(c.metres, c.metric, fs), c.text) << c.metres << " " << c.metric;
        const std::string value = mainform::getDistanceValue(c.metres, c.metric, fs);
        EXPECT_EQ(c.text.rfind(value + " ", 0), 0u) << "the value is the text without its unit";
    }
}

// 32.19 km/h is about 20.002 mph. Heights come out whole and grouped, with 1234.4 m giving about
// 4049.9 ft, shown as "4.050". A length of 1800 becomes 180.0 in metric, or 1800 / 25.4 ≈ 70.87,
// shown as "70.9".
TEST(DisplayUnitsTest, SpeedsHeightsAndLengths) {
    const TFormatSettings fs = dotSettings();
    EXPECT_EQ(mainform::getSpeedValue(32.19, false, fs), "20.0");
    EXPECT_EQ(mainform::getSpeedValue(27.5, true, fs), "27.5");
    EXPECT_EQ(mainform::getHeightValue(1234.4f, true), "1.234");
    EXPECT_EQ(mainform::getHeightValue(1234.4f, false), "4.050");
    EXPECT_EQ(mainform::getLengthValue(1800, true, fs), "180.0");
    EXPECT_EQ(mainform::getLengthValue(1800, false, fs), "70.9");
}

// Without wrapping, the height is one line plus 10. With wordWrap at a width of 60, the text
// breaks into more lines and the height grows.
TEST(DisplayUnitsTest, MemoTextHeightFollowsWidthAndWrap) {
    ui::FakeTextMetrics metrics;
    ui::Memo memo;
    memo.textSettings.font.size = 10;
    memo.setText("one two three four five six");
    memo.width = 60;
    const float oneLine = mainform::getMemoTextHeight(memo, metrics);
    memo.wordWrap = true;
    const float wrapped = mainform::getMemoTextHeight(memo, metrics);
    EXPECT_GT(wrapped, oneLine);
    EXPECT_FLOAT_EQ(oneLine, metrics.lineHeight(memo.textSettings.font) + 10);
}
