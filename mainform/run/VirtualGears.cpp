// Virtual gears: a device's shift and emulation settings applied to its trainer, the logged
// gear table, the device setup dialog's presets and the box with a Di2 shifter's gears.

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "mainform/shell/PedalzonF.h"
#include "ride/RideTime.h"
#include "sensors/BluetoothLETrainer.h"
#include "sensors/Device.h"
#include "sensors/TrainerFrames.h"
#include "ui/App.h"

namespace {

// Fallback value for each of the three setting positions. A position uses its fallback when its
// part is missing or is not a plain number.
constexpr std::int32_t kDefaults[3] = {18, 8, 120};

// Pads on the left with spaces up to the given width; longer text comes back unchanged, never cut.
// Example: "7" at width 5 gives "    7".
std::string rightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Accepts one to nine ASCII digits only. Nine digits stay below 2^31, so std::stoi cannot overflow
// a 32-bit int and never sees a sign or blank.
bool wholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 9) return false;
    return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

}  // namespace

// printVirtGears passes the percentage in tenths (percent * 10) and divides the result by ten for
// display.
std::int32_t WorkoutRun::virtGearSlope(const std::vector<std::int32_t>& setting, std::int32_t gear,
                                       std::int32_t percent10) {
    return sensors::virtualGearGrade(setting, gear, percent10);
}

// Copies the emulation limits to the trainer when one is given, then parses the shifter text.
// Returns nullopt when settings are missing, or when the shifter is off and SIM emulation is off
// too; otherwise returns three numbers. A null device still yields the parsed setting.
std::optional<std::vector<std::int32_t>> WorkoutRun::setVirtGearSetting(TBluetoothLETrainer* device,
                                                                       const TDevice* settings) {
    if (!settings) {
        mlog::connectionsInfo("Won\u00B4t find device settings");
        return std::nullopt;
    }
    if (device) {
        device->useLevelResistanceERG = settings->trainerERGModeEmulation;
        // The minimum watt is always reset to zero; only the maximum comes from the settings.
        device->minWatt = 0;
        device->maxWatt = settings->trainerERGModeMax;
        device->useLevelResistanceSIM = settings->trainerSIMModeEmulation;
        device->maxSlope = settings->trainerSIMModeMax;
        if (settings->trainerERGModeEmulation)
            mlog::connectionsInfo("useLevelResistanceERG " + std::to_string(device->minWatt.load()) + "-" +
                                  std::to_string(device->maxWatt.load()) + " Watt");
        if (settings->trainerSIMModeEmulation)
            mlog::connectionsInfo("useLevelResistanceSIM " +
                                  std::to_string(core::roundHalfEvenInt(device->maxSlope.load() / 10.0)) + "%");
    }
    const std::string& text = settings->trainerVirtShifter;
    // The shifter counts as wanted when its text is non-empty and contains no "OFF" anywhere. The
    // match is case-sensitive.
    const bool wanted = !text.empty() && text.find("OFF") == std::string::npos;
    // SIM emulation alone keeps parsing going, so a setting is still returned with the shifter
    // off. Example: text "OFF" has no slash and no number, so all three fallbacks are used.
    if (!wanted && !settings->trainerSIMModeEmulation) {
        if (device) {
            if (device->virtShift) {
                mlog::connectionsInfo("Set VirtShift to false for " + settings->getDeviceDescription());
                device->virtShift = false;
            }
            device->setVirtGearValues(nullptr);
        }
        return std::nullopt;
    }
    // Only the text after the first '/' is parsed, and text without a slash is parsed whole.
    // Example: "X/14/6/120" leaves "14/6/120".
    const std::size_t slash = text.find('/');
    const std::string values = slash == std::string::npos ? text : text.substr(slash + 1);
    std::vector<std::string> parts;
    std::size_t from = 0;
    // At most three parts are taken. The third ends at the next '/', and anything after it is
    // ignored.
    while (parts.size() < 3) {
        const std::size_t next = values.find('/', from);
        parts.push_back(values.substr(from, next == std::string::npos ? std::string::npos : next - from));
        if (next == std::string::npos) break;
        from = next + 1;
    }
    std::vector<std::int32_t> setting;
    // Each position uses its part when that part is a whole number, else the fallback. Example:
    // "20//150" gives 20, the second fallback, and 150.
    for (std::size_t i = 0; i < 3; ++i)
        setting.push_back(i < parts.size() && wholeNumber(parts[i]) ? std::stoi(parts[i]) : kDefaults[i]);
    if (device) {
        mlog::connectionsInfo("Set VirtShift to true for " + settings->getDeviceDescription());
        device->setVirtGearValues(&setting);
        device->virtShift = true;
    }
    // When neither remote access nor phone mode is checked, the allow-remote box is clicked once.
    // The click runs directly on the UI thread, or is handed to app.synchronize from any other
    // thread.
    const bool remoteOn = (m.cbConfigAllowRemote && m.cbConfigAllowRemote->isChecked()) ||
                          (m.cbConfigPhoneMode && m.cbConfigPhoneMode->isChecked());
    if (!remoteOn && m.cbConfigAllowRemote) {
        ui::CheckBox* box = m.cbConfigAllowRemote;
        ui::App& app = ui::App::instance();
        const auto check = [box] { box->click(); };
        if (app.isUiThread())
            check();
        else
            app.synchronize(check);
    }
    return setting;
}

// Logs a table of 16 rows (0 to 15 percent) by 21 gears, showing virtGearSlope with one decimal.
// It does nothing for a null setting or one with fewer than three values.
void WorkoutRun::printVirtGears(const std::vector<std::int32_t>* setting) {
    if (!setting || setting->size() < 3) return;
    const auto& s = *setting;
    mlog::connectionsInfo("print virt-gears for " + std::to_string(s[0]) + "/" + std::to_string(s[1]) + "/" +
                          std::to_string(s[2]));
    std::string header = "     ";
    for (int g = 1; g <= 21; ++g) header += rightAligned(std::to_string(g), 5);
    mlog::connectionsInfo(header);
    std::string rule;
    for (int i = 0; i < 22; ++i) rule += "-----";
    mlog::connectionsInfo(rule);
    // Columns widen from 5 to 6 when gear 21 at 15 percent reaches 100 or more after dividing by
    // ten. That is the only value checked.
    const std::size_t width = virtGearSlope(s, 21, 150) / 10.0 < 100 ? 5 : 6;
    for (int percent = 0; percent <= 15; ++percent) {
        std::string line = rightAligned(std::to_string(percent), 2) + "%  ";
        for (int g = 1; g <= 21; ++g) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.1f", virtGearSlope(s, g, percent * 10) / 10.0);
            line += rightAligned(buf, width);
        }
        mlog::connectionsInfo(line);
    }
}

namespace {

// Empty values mean off: the shift button and the edit field are hidden. The paging button stays
// visible but is disabled. The radio buttons are touched only while the shifter setup label is
// visible.
void presetClick(WorkoutRun& run, const std::string& values) {
    auto& m = run.m;
    const bool on = !values.empty();
    if (m.lConnectionsSetupShifter && m.lConnectionsSetupShifter->visible) {
        if (m.rbShifterShift) {
            m.rbShifterShift->visible = on;
            m.rbShifterShift->enabled = on;
        }
        if (m.rbShifterPaging) {
            m.rbShifterPaging->visible = true;
            m.rbShifterPaging->enabled = on;
        }
    }
    if (m.eVirtualShifter) {
        m.eVirtualShifter->setText(values);
        m.eVirtualShifter->visible = on;
    }
}

}  // namespace

// Each preset writes its fixed text into the shifter field. Only the off preset passes empty text.
void WorkoutRun::rbConnectionsSetupTrainerVirtShiftEasyClick(ui::Control*) { presetClick(*this, "13/5/120"); }
void WorkoutRun::rbConnectionsSetupTrainerVirtShiftMediumClick(ui::Control*) { presetClick(*this, "14/6/120"); }
void WorkoutRun::rbConnectionsSetupTrainerVirtShiftHardClick(ui::Control*) { presetClick(*this, "18/8/120"); }
void WorkoutRun::rbConnectionsSetupTrainerVirtShiftOffClick(ui::Control*) { presetClick(*this, ""); }

// The maximum box is shown only while its level box exists and is checked.
void WorkoutRun::cbConnectionsSetupTrainerLevelERGChange(ui::Control*) {
    if (m.cbLevelERGmax) m.cbLevelERGmax->visible = m.cbLevelERG && m.cbLevelERG->isChecked();
}

void WorkoutRun::cbConnectionsSetupTrainerLevelSIMChange(ui::Control*) {
    if (m.cbLevelSIMmax) m.cbLevelSIMmax->visible = m.cbLevelSIM && m.cbLevelSIM->isChecked();
}

// Needs four values: front position, front count, rear position, rear count. Positions are
// 1-based, because a line is highlighted when i + 1 equals the position. Any next-leg info and any
// earlier box are hidden first. The new box hides itself 5000 ms later through runHideGearRect.
void WorkoutRun::displayGearRect(const std::vector<std::int32_t>& gears) {
    if (c.mNextInfo && c.mNextInfo->visible) c.mNextInfo->visible = false;
    mlog::info("displayGearRect");
    // The forced hide deletes the previous box before c.gearRect is replaced, so only one box
    // exists at a time.
    runHideGearRect(true);
    if (!c.rExercise || gears.size() < 4) return;
    const std::int32_t frontPos = gears[0], frontCount = gears[1], rearPos = gears[2], rearCount = gears[3];
    auto* box = new ui::Rectangle("gearRect");
    box->stroke.color = 0xFFDF2D8E;
    box->stroke.thickness = 2;
    box->fill.color = 0xFF272727;
    box->opacity = 0.8f;
    box->onClick = [this](ui::Control*) { hidePopupInfo(); };
    const float areaW = c.rExercise->width;
    const float areaH = c.rExercise->height;
    // The box is 70 percent of the area's width, capped at 300, and 80 percent of its height. It
    // is centred, or shifted to a quarter in when the zoom is visible and the duration line lies
    // in the left third.
    const float W = std::min(areaW * 0.7f, 300.0f);
    const float H = areaH * 0.8f;
    float left = (areaW - W) / 2;
    if (c.rGPXZoom && c.rGPXZoom->visible && form.rideDisplay.durationLine && form.rideDisplay.durationLine->x < areaW / 3)
        left = (areaW - W) / 4;
    box->setBounds(left, (areaH - H) / 2, W, H);
    box->setParent(c.rExercise);
    const std::int32_t most = std::max(frontCount, rearCount);
    // The gap between lines takes the larger stack's 4-pixel lines out of the height and splits
    // the rest into most + 1 gaps. Example: H 200 and 11 lines give (200 - 44) / 12 = 13.
    const float v = most > 0 ? (H - 4.0f * most) / (most + 1) : 0;
    // Draws n lines of thickness 4, spaced v + 4 apart and centred vertically. Line i starts at x0
    // + i*dx with length len0 + i*dlen, and the current position's line gets the highlight colour.
    const auto stack = [&](std::int32_t n, std::int32_t current, float x0, float len0, float dx, float dlen) {
        const float top = (H - (n - 1) * v - 4.0f * n) / 2;
        for (std::int32_t i = 0; i < n; ++i) {
            auto* line = new ui::Line();
            line->lineType = ui::LineType::Top;
            line->stroke.thickness = 4;
            line->stroke.color = i + 1 == current ? 0xFFDF2D8E : 0xFF474747;
            line->hitTest = false;
            line->setBounds(x0 + i * dx, top + i * (v + 4), len0 + i * dlen, 1);
            line->setParent(box);
        }
    };
    const float part = 0.35f * W;
    if (rearCount > 0) {
        // Rear lines shrink by d and move right by d/2, keeping a fixed centre, from part down to
        // 0.3 of part. Example: part 70 with 11 cogs gives d 4.9 and a last line of 21. A single
        // line uses d 0 to avoid dividing by zero.
        const float d = rearCount > 1 ? 0.7f * part / (rearCount - 1) : 0;
        stack(rearCount, rearPos, 0.1f * W, part, d / 2, -d);
    }
    if (frontCount > 0) {
        // Front lines grow from 0.6 of part to the full part, moving left by d/2, so their centre
        // also stays fixed.
        const float d = frontCount > 1 ? (part - 0.6f * part) / (frontCount - 1) : 0;
        stack(frontCount, frontPos, 0.9f * W - part + 0.3f * part, 0.6f * part, -d / 2, d);
    }
    box->visible = true;
    box->repaint();
    c.gearRect = box;
    form.rideDisplay.doHideGearRect = true;
    doHideGearRectTime = ride::plusMs(core::Clock::now(), 5000);
}

// Does nothing unless the hide flag is set and a box exists. Without force, it also waits until
// the current time is past doHideGearRectTime. The pointer is cleared before the delete, so a
// later call finds no box.
void WorkoutRun::runHideGearRect(bool force) {
    if (!form.rideDisplay.doHideGearRect || !c.gearRect) return;
    if (!force && !(core::Clock::now() > doHideGearRectTime)) return;
    form.rideDisplay.doHideGearRect = false;
    ui::Control* box = c.gearRect;
    c.gearRect = nullptr;
    box->visible = false;
    box->setParent(nullptr);
    delete box;
}
