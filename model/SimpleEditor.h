#pragma once
// Rules of the editor's simple panel: the captions and hints of its sixteen value buttons,
// what a value, cadence, heart-rate or duration button does to a leg, and the guards that
// keep a paused ride's legs in place.

#include <cstdint>
#include <string>
#include <vector>

class TLeg;

namespace editor {

// ---- Captions of the sixteen value buttons

struct ButtonCaption {
    std::string button;
    std::string caption;
    // Empty: the hint stays as it was.
    std::string hint;
};
std::vector<ButtonCaption> inclineCaptions();
std::vector<ButtonCaption> percentCaptions(bool isRun);
// threshold: watts, or a run's pace in seconds per kilometre.
std::vector<ButtonCaption> absoluteCaptions(bool isRun, bool metric, std::int32_t threshold);

// ---- Buttons

struct IntensityContext {
    bool isRun = false;
    // Targets are per cent of the threshold.
    bool ratio = false;
    bool metric = true;
    // The editor edits slopes.
    bool simMode = false;
};
// One of the sixteen value buttons with its caption pressed on a leg.
void applyIntensityButton(TLeg& leg, const std::string& button, const std::string& caption,
                          const IntensityContext& context);
// Cadence of the value buttons 0 (60) to 5 (110) by sport.
std::int32_t cadenceButtonValue(int index, bool isRun, const std::string& sportType);
std::int32_t cadenceStep(std::int32_t rpm, bool up, const std::string& sportType);
// Both heart-rate bounds 5 lower (not below 50) or higher (not above 100).
void heartRateStep(TLeg& leg, bool up);
// A duration caption ("-5m", "+10s") applied: at least one second.
std::int32_t durationStep(std::int32_t duration, const std::string& caption);

// ---- Guards while a ride is paused (riding: the pause button is enabled)

struct EditGuard {
    bool riding = false;
    std::int32_t editSeqNr = -1;
    std::int32_t editLegNr = -1;
    std::int32_t curSeqNr = -1;
    std::int32_t curLegNr = -1;
    std::int32_t curLoopNr = -1;
    // Loops of the ridden sequence (0 without one).
    std::int32_t curSeqLoops = 0;

    bool canMoveLegDown() const;
    bool canMoveLegUp() const;
    bool canAddLeg() const;
    bool canDeleteLeg() const;
    bool canDecreaseSequenceLoops() const;
};

}  // namespace editor
