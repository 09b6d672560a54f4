#pragma once
// Time-in-level panels of a ride (heart rate, power or pace), their info texts, and the
// threshold estimate of a fitness-test ride with the offer it leaves.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Canvas.h"

class TLevelCounterList;
class TRider;
class TTraining;

namespace mainform::results {

// The threshold estimate of a fitness-test ride (-1: no test) and, for the tests that set
// best values too, the six numbers of the offer list (empty otherwise).
struct TestEvaluation {
    std::int32_t estimate = -1;
    std::vector<std::int32_t> offer;
};
TestEvaluation evaluateFitnessTest(const TTraining& ride);

// The yes-answer to an offer list: sets the rider's best values the list carries.
void applyOfferBests(TRider& rider, const std::vector<std::int32_t>& offer);

enum class LevelVariant { HeartRate, Power, Pace };

// Levels shown: from the top, levels above the third with under 8 s of target and actual
// time are dropped.
int shownLevels(const TLevelCounterList& list);

struct LevelTexts {
    std::string longText, mediumText, shortText;
};
// The info texts of the first `shown` levels with their limits.
LevelTexts levelTexts(const TLevelCounterList& list, int shown, LevelVariant variant, std::int32_t reference);
// Appends the threshold estimate to the three texts (estimate above 0).
void appendEstimate(LevelTexts& texts, std::int32_t estimate, bool run);
// The longest text that fits a label `width` wide in font size `fontSize`.
const std::string& fittingText(const LevelTexts& texts, float fontSize, float width);

struct LevelPanelStyle {
    bool light = true;
    ui::Color gridFontColor = 0xFF000000;
    float legInfoFontSize = 14;
    float nextInfoFontSize = 12;
};
// Paints the panel over a bitmap width x height. Nothing is drawn for no shown level.
void drawLevelPanel(ui::Canvas& canvas, float width, float height, const TLevelCounterList& list, int shown,
                    LevelVariant variant, const LevelPanelStyle& style);

}  // namespace mainform::results
