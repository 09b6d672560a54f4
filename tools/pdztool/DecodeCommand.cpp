// pdztool decode KIND [--wheel SIZE] [--bkool] [@MS] HEX...: feeds a sequence of
// notifications to one decoder and prints what it decodes from each.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "sensors/BluetoothLEHeartbeat.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"
#include "tools/pdztool/Command.h"

namespace {

// usage() prints this whole text on every argument error.
constexpr const char* kUsageText =
    "decode KIND [--wheel SIZE] [--bkool] [@MS] HEX [[@MS] HEX]...\n"
    "    decodes a sequence of notifications; each HEX argument is one notification\n"
    "    (byte pairs, optionally separated by blanks, ':' or '-'; \"\" is an empty one).\n"
    "    @MS sets the time of the next notification in ms from the start; without it a\n"
    "    notification comes 1000 ms after the one before (the first at 0).\n"
    "    KIND: power (cycling power measurement), powercsc (CSC measurement of a power\n"
    "    meter), indoorbike, rower, treadmill, hr, csc, coretemp, di2, di2buttons,\n"
    "    click, moxy, trainred. --wheel: wheel-size text of a csc slot (e.g. 2096);\n"
    "    --bkool: a power meter of that maker. Prints one line per notification:\n"
    "    @MS NAME=VALUE... (-1: no usable value, -2: not carried).";

// TDateTime counts in days, so notification times in ms are divided by this before they are added
// to the start.
constexpr double kMsPerDay = 86400000.0;

// There is one entry per KIND word. kindOf matches the exact lowercase word, so "HR" counts as
// unknown.
enum class Kind {
    Power,
    PowerCsc,
    IndoorBike,
    Rower,
    Treadmill,
    HeartRate,
    Csc,
    CoreTemp,
    Di2,
    Di2Buttons,
    Click,
    Moxy,
    TrainRed
};

std::optional<Kind> kindOf(const std::string& name) {
    static const std::pair<const char*, Kind> kinds[] = {
        {"power", Kind::Power},
        {"powercsc", Kind::PowerCsc},
        {"indoorbike", Kind::IndoorBike},
        {"rower", Kind::Rower},
        {"treadmill", Kind::Treadmill},
        {"hr", Kind::HeartRate},
        {"csc", Kind::Csc},
        {"coretemp", Kind::CoreTemp},
        {"di2", Kind::Di2},
        {"di2buttons", Kind::Di2Buttons},
        {"click", Kind::Click},
        {"moxy", Kind::Moxy},
        {"trainred", Kind::TrainRed},
    };
    for (const auto& [text, kind] : kinds)
        if (name == text) return kind;
    return std::nullopt;
}

// Returns the value of one hex digit in either case, or -1 for any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Byte pairs, groups separated by blanks, ':' or '-'; each group has an even number of digits.
std::optional<ble::Bytes> parseHex(const std::string& text) {
    // Digits pair up across the whole text, and each group must hold an even count. So "0a 1b" and
    // "0a1b" give the same two bytes, while "0a1 b" is rejected.
    ble::Bytes out;
    std::size_t groupDigits = 0;
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == ':' || c == '-' || c == '\t') {
            if (groupDigits % 2 != 0) return std::nullopt;
            groupDigits = 0;
            continue;
        }
        const int v = hexDigit(c);
        if (v < 0) return std::nullopt;
        ++groupDigits;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    // This checks the last group. An empty text passes and gives an empty notification.
    if (groupDigits % 2 != 0) return std::nullopt;
    return out;
}

// "@" followed by 1 to 12 decimal digits.
std::optional<std::int64_t> parseTime(const std::string& text) {
    // At most 12 digits keep ms below 10^12, well inside int64, so the loop cannot overflow.
    if (text.size() < 2 || text.size() > 13 || text[0] != '@') return std::nullopt;
    std::int64_t ms = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        ms = ms * 10 + (text[i] - '0');
    }
    return ms;
}

// Both helpers format with the file format settings; fixed2 always prints two decimals.
std::string flt(double v) { return core::floatToStr(v, core::fileFormatSettings()); }
std::string fixed2(double v) { return core::floatToStrFixed(v, 15, 2, core::fileFormatSettings()); }

// A missing speed result prints speed=none instead of its values.
std::string speedText(const std::unique_ptr<TMySpeed>& s) {
    if (!s) return "speed=none";
    return "kmh=" + flt(s->curKmH) + " ms=" + std::to_string(s->millis) + " m=" + fixed2(s->lastDistance);
}

// NonSupported, and any value not listed in the switch, both print "unsupported".
std::string contactText(TSensorContactStatus status) {
    switch (status) {
        case TSensorContactStatus::NonDetected:
            return "no";
        case TSensorContactStatus::Detected:
            return "yes";
        case TSensorContactStatus::NonSupported:
            break;
    }
    return "unsupported";
}

struct Notification {
    std::int64_t ms;
    ble::Bytes data;
};

// The decoders of one sequence with the state they keep between notifications.
class Decoders {
public:
    // Both decoders are reset and flagged from the kind only once. State they keep between calls
    // therefore carries from one notification to the next within a sequence. The fitness machine
    // flag covers indoorbike, rower and treadmill.
    Decoders(Kind kind, const std::string& wheel, bool bkool) : kind_(kind) {
        power_.resetDecoder();
        power_.useFitnessMachine = kind == Kind::IndoorBike || kind == Kind::Rower || kind == Kind::Treadmill;
        power_.isRower = kind == Kind::Rower;
        power_.isRun = kind == Kind::Treadmill;
        if (bkool) power_.decodeManufacturer("BKOOL");
        rpm_.resetDecoder();
        rpm_.isCoreSensor = kind == Kind::CoreTemp;
        rpm_.isShimanoSensor = kind == Kind::Di2 || kind == Kind::Di2Buttons;
        rpm_.isZwiftClickSensor = kind == Kind::Click;
        rpm_.isMoxySensor = kind == Kind::Moxy;
        rpm_.isTrainRedSensor = kind == Kind::TrainRed;
        if (!wheel.empty()) rpm_.setWheel(wheel);
    }

    std::string decode(TDateTime date, const ble::Bytes& d) {
        const auto n = [](std::int64_t v) { return std::to_string(v); };
        switch (kind_) {
            case Kind::Power: {
                const auto watt = power_.getWatt(date, d);
                const auto balance = power_.getBalance(d);
                const auto rpm = power_.getRPM(date, d, false);
                return "watt=" + n(watt) + " balance=" + n(balance) + " rpm=" + n(rpm);
            }
            case Kind::PowerCsc:
                return "rpm=" + n(power_.getRPMForCSP(d));
            case Kind::IndoorBike: {
                const auto watt = power_.getWatt(date, d);
                const auto rpm = power_.getRPM(date, d, false);
                return "watt=" + n(watt) + " rpm=" + n(rpm) + " bpm=" + n(power_.getBPM(d));
            }
            case Kind::Rower: {
                const auto watt = power_.getWatt(date, d);
                const auto rpm = power_.getRPM(date, d, false);
                const auto bpm = power_.getBPM(d);
                const auto distance = power_.getTotalDistanceForRower(d);
                const auto pace = power_.getInstaneousPaceForRower(d);
                const auto speed = power_.getSpeedForRower(date, d);
                return "watt=" + n(watt) + " rpm=" + n(rpm) + " bpm=" + n(bpm) + " distance=" + n(distance) +
                       " pace=" + n(pace) + " " + speedText(speed);
            }
            case Kind::Treadmill: {
                const auto speed = power_.getSpeedForTreadmill(date, d);
                const auto climb = power_.getClimbForTreadmill(d);
                return speedText(speed) + " climb=" + flt(climb) + " bpm=" + n(power_.getBPMForTreadmill(d));
            }
            case Kind::HeartRate: {
                const auto bpm = heart_.getHeartRate(d);
                std::string out = "bpm=" + n(bpm);
                // The contact status comes from the flags in the first byte. An empty notification
                // prints only bpm.
                if (!d.empty()) out += " contact=" + contactText(heart_.GetFlags(d[0]).SensorContactStatus);
                return out;
            }
            case Kind::Csc: {
                const auto rpm = rpm_.getRPM(d);
                return "rpm=" + n(rpm) + " " + speedText(rpm_.getSpeed(d));
            }
            case Kind::CoreTemp: {
                const auto values = rpm_.getCore(d);
                return "temp=" + n(values.at(0)) + " hsi=" + n(values.at(1));
            }
            case Kind::Di2: {
                const auto gear = rpm_.getShimanoGear(d, false);
                if (!gear) return "gear=none";
                std::string out = "gear=";
                // Gears are printed comma-separated, e.g. "gear=2,11".
                for (std::size_t i = 0; i < gear->size(); ++i) out += (i ? "," : "") + n((*gear)[i]);
                return out;
            }
            case Kind::Di2Buttons:
                return "button=" + n(rpm_.getShimanoAction(d));
            case Kind::Click:
                return "button=" + n(rpm_.getZwiftClick(date, d));
            case Kind::Moxy:
            case Kind::TrainRed:
                return "smo2=" + n(rpm_.getMuscleOxygen(d));
        }
        // Reached only for a value outside the listed kinds.
        return {};
    }

private:
    Kind kind_;
    TBluetoothLEPowerDecoder power_;
    TBluetoothLERPMDecoder rpm_;
    TBluetoothLEHeartbeatDecoder heart_;
};

// Returns kUsage so that callers can return its result directly.
int usage(std::ostream& err) {
    err << "usage: " << kUsageText << "\n";
    return pdztool::kUsage;
}

// The kind must come first; options, times and notifications may follow in any order. The decoders
// are built only after parsing, so --wheel and --bkool apply however late they appear. --wheel is
// accepted only for csc and --bkool only for power; otherwise they fall into the unknown-option
// branch.
int runDecode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return usage(err);
    const auto kind = kindOf(args[0]);
    if (!kind) {
        err << "unknown kind: " << args[0] << "\n";
        return usage(err);
    }
    std::string wheel;
    bool bkool = false;
    std::vector<Notification> sequence;
    // The time given for the next notification, if any.
    std::int64_t pendingMs = 0;
    bool hasPending = false;
    // nextMs is 1000 ms after the last notification, so "@500 aa bb" gives the times 500 and 1500.
    std::int64_t nextMs = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--wheel" && i + 1 < args.size() && *kind == Kind::Csc) {
            wheel = args[++i];
        } else if (a == "--bkool" && *kind == Kind::Power) {
            bkool = true;
        } else if (!a.empty() && a[0] == '@') {
            const auto time = parseTime(a);
            if (!time) {
                err << "bad time: " << a << "\n";
                return usage(err);
            }
            pendingMs = *time;
            hasPending = true;
        } else if (!a.empty() && a[0] == '-' && a.size() > 1 && a[1] == '-') {
            err << "unknown option: " << a << "\n";
            return usage(err);
        } else {
            auto bytes = parseHex(a);
            if (!bytes) {
                err << "bad notification: " << a << "\n";
                return usage(err);
            }
            const std::int64_t ms = hasPending ? pendingMs : nextMs;
            sequence.push_back({ms, std::move(*bytes)});
            nextMs = ms + 1000;
            hasPending = false;
        }
    }
    // An @MS given as the last argument has no notification to time.
    if (hasPending) {
        err << "time without a notification\n";
        return usage(err);
    }
    if (sequence.empty()) {
        err << "no notification\n";
        return usage(err);
    }

    // The decoders read the program's clock (log throttling) and get the same time as the notification's
    // date.
    core::FakeClock clock;
    // Each date is start plus ms as a fraction of a day. For example, 1500 ms adds 1500 /
    // 86400000, about 0.0000174 days.
    const TDateTime start = clock.now();
    Decoders decoders(*kind, wheel, bkool);
    for (const auto& note : sequence) {
        const TDateTime date = start + static_cast<double>(note.ms) / kMsPerDay;
        // The clock is set before decoding, so the clock the decoder reads and the date argument
        // agree.
        clock.set(date);
        out << "@" << note.ms << " " << decoders.decode(date, note.data) << "\n";
    }
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand(
    {"decode",
     "decode KIND [--wheel SIZE] [--bkool] [@MS] HEX [[@MS] HEX]... (one HEX argument per notification; "
     "\"pdztool decode\" alone explains)",
     &runDecode});

}  // namespace
