// Queries over one workout that scale the riding screen's displays, the
// automatic exercise type, a debug description, and the library groups.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "core/Utf16.h"
#include "model/Exercises.h"

namespace {

// Saturates a 64-bit intermediate to the int32 range, so the maximum queries below, which
// accumulate in int64, cannot wrap when they return.
std::int32_t clampToInt32(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Percent of a reference value, rounded halves to even.
std::int64_t percentOf(std::int32_t percent, std::int32_t reference) {
    // The product is formed in double, so two int32 operands cannot overflow; for example,
    // percentOf(150, 250) = 375.
    return core::roundHalfEven(static_cast<double>(percent) * reference / 100.0);
}

void replaceAll(std::string& text, char from, char to) { std::replace(text.begin(), text.end(), from, to); }

void removeFirst(std::string& text, const std::string& part) {
    std::size_t at = text.find(part);
    if (at != std::string::npos) text.erase(at, part.size());
}

}  // namespace

bool TExercise::isBike() const { return TStringUtils::isBike(sportType); }

// Returns 0 when there are no legs or every rpm is negative, such as the -1 that setStandardLeg
// stores.
std::int32_t TExercise::getMaxRPM() const {
    std::int32_t result = 0;
    for (const TSequence* seq : sequenceList)
        for (const TLeg* leg : seq->legList) result = std::max(result, leg->rpm);
    return result;
}

// Both the start and the end ratio of each leg count; an unset end of -1 never raises the result
// above 0.
std::int32_t TExercise::getMaxLevelRatio() const {
    std::int32_t result = 0;
    for (const TSequence* seq : sequenceList)
        for (const TLeg* leg : seq->legList) result = std::max({result, leg->levelRatio, leg->levelRatioEnd});
    return result;
}

std::int32_t TExercise::getMaxWatt(std::int32_t ftp, std::int32_t ftpS, std::int32_t ftpM) const {
    // The result is seeded with 160 % of ftp before ftp is defaulted, so the scale reaches at
    // least that value (ftp 250 gives 400). A non-positive ftp seeds 0 and then counts as 100 for
    // the percentages. ftpS and ftpM get no default.
    std::int64_t result = ftp > 0 ? core::roundHalfEven(ftp * 1.6) : 0;
    if (ftp <= 0) ftp = 100;
    for (const TSequence* seq : sequenceList) {
        for (const TLeg* leg : seq->legList) {
            // In ratio workouts the leg levels are percentages of the reference values; otherwise
            // the levels themselves are compared as absolute numbers.
            if (ratioExercise) {
                result =
                    std::max({result, percentOf(leg->levelRatio, ftp), percentOf(leg->levelRatioEnd, ftp),
                              percentOf(leg->levelRatio5s, ftpS), percentOf(leg->levelRatio1m, ftpM)});
            } else {
                result = std::max({result, std::int64_t{leg->levelRatio}, std::int64_t{leg->levelRatioEnd}});
            }
        }
    }
    return clampToInt32(result);
}

std::int32_t TExercise::getMaxBPM(std::int32_t maxBPM) const {
    // The seed is 110 % of maxBPM (180 gives 198). A leg with both bounds uses their midpoint
    // percent: 70 and 80 with maxBPM 180 give 75 × 1.8 = 135. Otherwise bpmMin alone is used, and
    // an unset -1 stays below the seed.
    std::int64_t result = maxBPM > 0 ? core::roundHalfEven(maxBPM * 1.1) : 0;
    if (maxBPM <= 0) maxBPM = 180;
    for (const TSequence* seq : sequenceList) {
        for (const TLeg* leg : seq->legList) {
            double value;
            if (leg->bpmMin >= 1 && leg->bpmMax > 0) {
                value = (static_cast<double>(leg->bpmMin) + leg->bpmMax) / 2.0 * maxBPM / 100.0;
            } else {
                value = static_cast<double>(leg->bpmMin) * maxBPM / 100.0;
            }
            result = std::max(result, core::roundHalfEven(value));
        }
    }
    return clampToInt32(result);
}

void TExercise::autoSetExerciseType() {
    // Only ratio workouts are classified, by their peak level ratio. A peak of 120 is above 110
    // but not above 125, so it gives SPEED. A peak of 65 or less gives RECOM.
    if (!ratioExercise) return;
    const std::int32_t m = getMaxLevelRatio();
    if (m > 125) {
        exerciseType = TExerciseType::HIIT;
    } else if (m > 110) {
        exerciseType = TExerciseType::SPEED;
    } else if (m > 90) {
        exerciseType = TExerciseType::POWER;
    } else if (m > 65) {
        exerciseType = TExerciseType::ENDURANCE;
    } else {
        exerciseType = TExerciseType::RECOM;
    }
}

std::string TExercise::toDebugString() const {
    const std::string crlf = "\r\n";
    // Lines end in CR LF, and sequence and leg numbers count from zero.
    std::string text = "Exercise with " + std::to_string(sequenceList.count()) + " sequences" + crlf;
    for (int i = 0; i < sequenceList.count(); ++i) {
        const TSequence* seq = sequenceList[i];
        text += "  Sequence " + std::to_string(i) + " Loops " + std::to_string(seq->loops) + " and " +
                std::to_string(seq->legList.count()) + " legs" + crlf;
        for (int j = 0; j < seq->legList.count(); ++j)
            text += "    Leg " + std::to_string(j) + " Duration " +
                    std::to_string(seq->legList[j]->duration) + crlf;
    }
    return text;
}

void TExerciseList::workGroup(const std::string& path) {
    // Lengths are in UTF-16 units to match utf16Substr. A group without a plan becomes its
    // directory minus the first skip units and the last unit. With skip 3 and a directory of 8
    // units, the group is the 4 units starting at index 3. A directory no longer than skip + 1
    // gives an empty group.
    const std::size_t skip = core::utf16Length(path);
    for (TExercise* exercise : *this) {
        if (exercise->plan.empty()) {
            const std::string dir = exercise->getDirectory();
            const std::size_t length = core::utf16Length(dir);
            exercise->group =
                length > skip + 1 ? core::utf16Substr(dir, skip, length - skip - 1) : std::string();
        } else {
            exercise->group = exercise->plan;
        }
    }
    // Separators are made backslashes for every group, plans included. Only planless groups drop
    // the media folder names and fall back to "Test" or "Standard".
    for (TExercise* exercise : *this) {
        replaceAll(exercise->group, '/', '\\');
        if (!exercise->plan.empty()) continue;
        for (const char* folder : {"freeMedia\\", "freeAudio\\", "freeVideo\\", "noMedia\\"})
            removeFirst(exercise->group, folder);
        if (exercise->group.empty())
            exercise->group = exercise->exerciseType == TExerciseType::TEST ? "Test" : "Standard";
    }
    if (count() <= 1) return;

    // Each whole-segment prefix of the first entry's group is tried, except its last segment. A
    // candidate counts as shared when every other planless group starts with it. The longest
    // shared candidate wins, and "GPX\" alone never does. For example, "A\B\x" and "A\B\y" share
    // "A\B\", leaving "x" and "y".
    const std::vector<std::string> parts = TStringUtils::getTStringList(first()->group, '\\');
    std::string prefix;
    std::string candidate;
    for (std::size_t k = 1; k < parts.size(); ++k) {
        candidate += parts[k - 1] + "\\";
        bool shared = true;
        for (int i = 1; i < count() && shared; ++i) {
            const TExercise* other = items(i);
            if (other->plan.empty() && other->group.compare(0, candidate.size(), candidate) != 0)
                shared = false;
        }
        if (shared && candidate != "GPX\\") prefix = candidate;
    }
    if (prefix.empty()) return;
    // The shared check proved the prefix starts each planless group, so the first occurrence
    // removed is the leading one.
    for (TExercise* exercise : *this)
        if (exercise->plan.empty()) removeFirst(exercise->group, prefix);
}
