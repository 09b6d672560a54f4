// pdztool frames FAMILY erg W | sim GRADE | level L | pace S [options]: prints
// the control frame bytes a trainer of that protocol family is sent.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/Numbers.h"
#include "sensors/TrainerFrames.h"
#include "tools/pdztool/Command.h"

namespace {

// The name is upper-cased in ASCII first, so any letter case is accepted. FTMS is a second name
// for the standard family.
std::optional<TProvider> familyOf(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (name == "STANDARD" || name == "FTMS") return TProvider::STANDARD;
    if (name == "TACX") return TProvider::TACX;
    if (name == "WAHOO") return TProvider::WAHOO;
    if (name == "CYCLEOPS") return TProvider::CYCLEOPS;
    if (name == "BKOOL") return TProvider::BKOOL;
    return std::nullopt;
}

// Prints two upper-case hex digits per byte, separated by single blanks, e.g. bytes 0x05 and 0xA0
// give "05 A0".
std::string hexText(const ble::Bytes& bytes) {
    std::string out;
    char buf[4];
    for (auto b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

bool toInt(const std::string& text, std::int32_t& out) { return core::tryStrToInt(text, out); }

// A number with an optional decimal point, in tenths (5.5 -> 55).
bool toTenths(const std::string& text, std::int32_t& out) {
    // Rounds half to even, e.g. 0.25 gives 2.5, which becomes 2. An EConvertError from the
    // rounding turns into false.
    double value = 0;
    if (!core::tryStrToFloat(text, value, core::fileFormatSettings())) return false;
    try {
        out = core::roundHalfEvenInt(value * 10.0);
    } catch (const EConvertError&) {
        return false;
    }
    return true;
}

int usage(std::ostream& err) {
    err << "usage: frames FAMILY erg W | sim GRADE | level L | pace S [--weight KG] [--addon] "
           "[--gears SETTING GEAR] [--max-slope N]\n";
    return pdztool::kUsage;
}

// Family, purpose and value are the first three arguments, and options start at index 3. All
// options are read before the purpose, so they apply to whichever frame is built.
int runFrames(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() < 3) return usage(err);
    const auto family = familyOf(args[0]);
    if (!family) {
        err << "unknown family: " << args[0] << "\n";
        return usage(err);
    }
    sensors::TrainerFrameSettings s;
    s.family = *family;
    std::vector<std::int32_t> gears;
    std::int32_t gear = 11;
    for (std::size_t i = 3; i < args.size(); ++i) {
        const std::string& opt = args[i];
        if (opt == "--addon") {
            s.isXplova = true;
        } else if (opt == "--weight" && i + 1 < args.size()) {
            std::int32_t w10 = 0;
            // The weight is given in kg and stored in tenths, so 72.5 becomes 725. Negative
            // weights are refused.
            if (!toTenths(args[++i], w10) || w10 < 0) return usage(err);
            s.riderWeight = w10;
        } else if (opt == "--max-slope" && i + 1 < args.size()) {
            // --max-slope also turns on level resistance for simulation.
            if (!toInt(args[++i], s.maxSlope)) return usage(err);
            s.useLevelResistanceSIM = true;
        } else if (opt == "--gears" && i + 2 < args.size()) {
            // SETTING: NAME/A/B/C or A/B/C; missing or non-numeric parts take 18, 8, 120.
            std::vector<std::string> parts;
            std::string part;
            for (char ch : args[++i] + "/") {
                if (ch == '/') {
                    parts.push_back(part);
                    part.clear();
                } else {
                    part += ch;
                }
            }
            // Three parts mean there is no name, so an empty one is put in front and the numbers
            // are parts 1 to 3. For example, "20/9/100" gives 20, 9, 100, and "x/20" gives 20, 8,
            // 120.
            if (parts.size() == 3) parts.insert(parts.begin(), "");
            const std::int32_t defaults[3] = {18, 8, 120};
            for (int k = 0; k < 3; ++k) {
                std::int32_t v = defaults[k];
                if (static_cast<std::size_t>(k + 1) < parts.size() &&
                    !toInt(parts[static_cast<std::size_t>(k + 1)], v))
                    v = defaults[k];
                gears.push_back(v);
            }
            // GEAR must be 1 to 21. Giving --gears turns virtual shifting on.
            if (!toInt(args[++i], gear) || gear < 1 || gear > 21) return usage(err);
            s.virtShift = true;
        } else {
            err << "unknown option: " << opt << "\n";
            return usage(err);
        }
    }

    const std::string& purpose = args[1];
    std::int32_t value = 0;
    ble::Bytes frame;
    if (purpose == "erg") {
        if (!toInt(args[2], value) || value < 0) return usage(err);
        frame = sensors::wattFrame(s, value, 0);
    } else if (purpose == "sim") {
        // The grade is read in tenths, e.g. 5.5 becomes 55, and passed through the gear setting
        // before the frame is built. Without --gears the gear list is empty and the gear is 11.
        if (!toTenths(args[2], value)) return usage(err);
        const std::int32_t g = sensors::virtualGearGrade(gears, gear, value);
        frame = sensors::gradeFrame(s, g);
    } else if (purpose == "level") {
        // level and pace are only for the standard family. A level must fit in one byte and is
        // sent as wattFrame's second value, with the level flag on.
        if (s.family != TProvider::STANDARD || !toInt(args[2], value) || value < 0 || value > 255)
            return usage(err);
        s.useLevelResistanceERG = true;
        frame = sensors::wattFrame(s, 0, value);
    } else if (purpose == "pace") {
        if (s.family != TProvider::STANDARD || !toInt(args[2], value)) return usage(err);
        // pace sets the treadmill flag and sends S as wattFrame's first value.
        s.isTreadmill = true;
        frame = sensors::wattFrame(s, value, 0);
    } else {
        return usage(err);
    }
    out << hexText(frame) << "\n";
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand(
    {"frames",
     "frames FAMILY erg W | sim GRADE | level L | pace S [--weight KG] [--addon] [--gears SETTING GEAR] "
     "[--max-slope N]",
     &runFrames});

}  // namespace
