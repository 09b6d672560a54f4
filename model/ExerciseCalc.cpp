// Durations, ride order, structure text, normalized power, training stress and
// the yes/no and counting queries over a workout's sequences and legs.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "model/Exercises.h"

namespace {

// Sums are taken in 64 bits and brought back into the 32-bit range.
std::int32_t clampToInt32(std::int64_t value) {
    // Example: a 64-bit sum of 3,000,000,000 returns 2,147,483,647; values already in range pass
    // through unchanged.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// A structure text that has no defined normalized power.
class EStructureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ramp from a to b over d seconds: samples every 3 seconds (both ends
// included), averaged in blocks of 10 samples.
void addRamp(std::int64_t d, double a, double b, double& F, double& W) {
    // n counts whole 3-second steps, so the loop takes n + 1 samples at j = 0..n. A ramp under 3
    // seconds has no step, and the whole structure text is rejected.
    const std::int64_t n = d / 3;
    if (n <= 0) throw EStructureError("ramp shorter than 3 seconds");
    const double slope = (b - a) / static_cast<double>(n);
    double sum = 0;
    double count = 0;
    for (std::int64_t j = 0; j <= n; ++j) {
        // Every tenth sample closes a block, whose mean to the fourth power adds to F with weight
        // 1 in W. Example: d = 30, a = 100, b = 200 gives slope 10, the first block averages
        // 100..190 to 145, and sample j = 10 (200) is left for the tail.
        if (j > 0 && j % 10 == 0) {
            F += std::pow(sum / count, 4);
            W += 1;
            sum = 0;
            count = 0;
        }
        // Each sample's offset from a is rounded half to even before it is added.
        sum += a + static_cast<double>(core::roundHalfEven(static_cast<double>(j) * slope));
        count += 1;
    }
    // The seconds left after the last 3-second step count as a fractional sample at the end value
    // b; for d = 31, r = 1 adds b/3 to the sum and 1/3 to the count.
    const std::int64_t r = d % 3;
    if (r > 0) {
        sum += b * static_cast<double>(r) / 3.0;
        count += static_cast<double>(r) / 3.0;
    }
    // The open block is weighted by its sample count over 10. In the 30-second example the lone
    // sample 200 adds 200^4 * 0.1 to F and 0.1 to W. F / W is then the weighted mean of fourth
    // powers whose fourth root calcNP takes.
    if (count > 0) {
        F += std::pow(sum / count, 4) * count / 10.0;
        W += count / 10.0;
    }
}

// Sports counted as cycling; hasAltitude adds Run and Ski to these.
bool isBikeSport(const std::string& sportType) {
    return sportType == "Road" || sportType == "Triathlon" || sportType == "MTB";
}

// A course file outside the program's own free-media course folder.
bool isExternalCourse(const std::string& gpxFilename) {
    // Both separator forms are checked, so a course under that folder counts as internal whichever
    // separators its path uses; an empty name is never external.
    return !gpxFilename.empty() && gpxFilename.find("\\media\\freeMedia\\gpx") == std::string::npos &&
           gpxFilename.find("/media/freeMedia/gpx") == std::string::npos;
}

}  // namespace

// ---- Durations -------------------------------------------------------------------------------

std::int32_t TSequence::getDuration() const {
    // An empty sequence has no duration even with loops or skip flags set, which keeps first() and
    // last() from being called on no legs.
    if (legList.count() == 0) return 0;
    std::int64_t sum = 0;
    for (const TLeg* leg : legList) sum += leg->duration;
    // One pass is multiplied by the loop count, then the skipped first and last legs are taken off
    // once each. Example: legs 60, 120, 60 s, loops 3, skipFirstLeg give 240 * 3 - 60 = 660. Loops
    // of 1 or less leave the single pass as it is.
    if (loops > 1) sum *= loops;
    if (skipFirstLeg) sum -= legList.first()->duration;
    if (skipLastLeg) sum -= legList.last()->duration;
    return clampToInt32(sum);
}

// One pass with the skipped legs taken off, as if loops were 1; for the example above, 240 - 60 =
// 180.
std::int32_t TSequence::getDurationWithoutLoop() const {
    if (legList.count() == 0) return 0;
    std::int64_t sum = 0;
    for (const TLeg* leg : legList) sum += leg->duration;
    if (skipFirstLeg) sum -= legList.first()->duration;
    if (skipLastLeg) sum -= legList.last()->duration;
    return clampToInt32(sum);
}

// Each leg is multiplied by the number of passes it is ridden in: loops, one less for a skipped
// first or last leg, two less for a lone leg skipped at both ends.
std::int32_t TExercise::getDuration() {
    std::int64_t sum = 0;
    for (const TSequence* seq : sequenceList) {
        const int count = seq->legList.count();
        for (int k = 0; k < count; ++k) {
            std::int64_t m = seq->loops;
            // Example: a lone 300 s leg with loops 3 and both skip flags is ridden once, adding
            // 300 s.
            if (count == 1 && seq->skipFirstLeg && seq->skipLastLeg) {
                m = static_cast<std::int64_t>(seq->loops) - 2;
            } else if ((k == 0 && seq->skipFirstLeg) || (k == count - 1 && seq->skipLastLeg)) {
                m = static_cast<std::int64_t>(seq->loops) - 1;
            }
            sum += m * seq->legList[k]->duration;
        }
    }
    return clampToInt32(sum);
}

// Adds each sequence's legs except its last one, for one pass only; loops and skip flags play no
// part, and a sequence of one leg adds nothing.
std::int32_t TExercise::getDurationExt() const {
    std::int64_t sum = 0;
    for (const TSequence* seq : sequenceList)
        for (int k = 0; k + 1 < seq->legList.count(); ++k) sum += seq->legList[k]->duration;
    return clampToInt32(sum);
}

// Counts stored legs, not legs in ride order; loops are not expanded.
std::int32_t TExercise::getLegCount() const {
    std::int64_t count = 0;
    for (const TSequence* seq : sequenceList) count += seq->legList.count();
    return clampToInt32(count);
}

// ---- Ride order ------------------------------------------------------------------------------

TLegList TExercise::getAllLegs() const {
    // The returned list holds the sequences' own leg pointers, and a leg ridden in several passes
    // appears once per pass.
    TLegList legs(false);
    for (const TSequence* seq : sequenceList) {
        const int count = seq->legList.count();
        // A sequence with loops below 2 is taken whole, without its skip flags applied.
        if (seq->loops < 2) {
            for (TLeg* leg : seq->legList) legs.add(leg);
            continue;
        }
        // Only the first pass drops the first leg, and only the last pass drops the last leg.
        // Example: legs A, B, C with loops 2 and both flags give B, C, A, B.
        for (std::int32_t pass = 1; pass <= seq->loops; ++pass) {
            for (int k = 0; k < count; ++k) {
                if (pass == 1 && k == 0 && seq->skipFirstLeg) continue;
                if (pass == seq->loops && k == count - 1 && seq->skipLastLeg) continue;
                legs.add(seq->legList[k]);
            }
        }
    }
    return legs;
}

// Builds the forward order first and copies it backwards, so the ride order is walked twice.
TLegList TExercise::getAllLegsReverse() const {
    TLegList forward = getAllLegs();
    TLegList legs(false);
    for (int i = forward.count() - 1; i >= 0; --i) legs.add(forward[i]);
    return legs;
}

// ---- Structure text and load figures ---------------------------------------------------------

void TExercise::setWorkoutStruct() {
    std::string text;
    // The prefix names the mode that calcNP reads back: any prefix containing ratio makes the
    // values percentages of the FTP.
    if (bpmErg && ratioExercise) {
        text = "bpm-ratio";
    } else if (bpmErg) {
        text = "bpm-abs";
    } else if (ratioExercise) {
        text = "ratio";
    } else {
        text = "abs";
    }
    // Each leg in ride order adds ;duration-levelRatio, plus -levelRatioEnd for a ramp whose end
    // is 1 or more. Example: ratio with a 300 s leg at 55 and a 600 s ramp from 60 to 80 gives
    // ratio;300-55;600-60-80.
    for (const TLeg* leg : getAllLegs()) {
        text += ";" + std::to_string(leg->duration) + "-" + std::to_string(leg->levelRatio);
        if (leg->levelRatioEnd >= 1) text += "-" + std::to_string(leg->levelRatioEnd);
    }
    workoutStruct = text;
}

std::int32_t TDisplayExerciseBase::calcNP(std::int32_t ftp) {
    // np and durationNP are reset first, so every early return and every failure leaves both at
    // -1.
    np = -1;
    durationNP = -1;
    if (workoutStruct.empty()) return -1;
    std::vector<std::string> parts;
    try {
        parts = TStringUtils::getTStringList(workoutStruct, ';');
    } catch (const std::exception& e) {
        mlog::info(std::string("TDisplayExerciseBase.calcNP - ignore error: ") + e.what());
        return -1;
    }
    // Fewer than two parts means a mode with no legs, which has no normalized power.
    if (parts.size() < 2) return -1;
    const bool percent = parts[0].find("ratio") != std::string::npos;
    try {
        double F = 0;
        double W = 0;
        std::int64_t duration = 0;
        // Percent values are turned into watts with rounding half to even; with ftp 250, a value
        // of 75 gives 187.5, which rounds to 188.
        auto value = [&](const std::string& field) -> double {
            const std::int32_t v = core::strToInt(field);
            if (!percent) return v;
            return static_cast<double>(core::roundHalfEven(v / 100.0 * ftp));
        };
        for (std::size_t i = 1; i < parts.size(); ++i) {
            const std::vector<std::string> fields = TStringUtils::getTStringList(parts[i], '-');
            if (fields.size() < 2) throw EStructureError("part without value");
            const std::int32_t d = core::strToInt(fields[0]);
            duration += d;
            if (fields.size() == 3) {
                addRamp(d, value(fields[1]), value(fields[2]), F, W);
            } else {
                // A steady part is weighted by its length in 30-second units. Example: abs;60-200
                // adds 200^4 * 2 to F and 2 to W, so the result is (F / W)^0.25 = 200.
                F += std::pow(value(fields[1]), 4) * d / 30.0;
                W += d / 30.0;
            }
        }
        // A text whose weights add to nothing, whose total length leaves the 32-bit range or whose
        // sum of fourth powers overflows has no defined value.
        if (!(W > 0) || duration > std::numeric_limits<std::int32_t>::max() || !std::isfinite(F))
            throw EStructureError("no weight");
        const std::int32_t result = core::roundHalfEvenInt(std::pow(F / W, 0.25));
        np = result;
        durationNP = static_cast<std::int32_t>(duration);
        return np;
    } catch (const EConvertError&) {
        mlog::info("Can´t read workoutStruct " + workoutStruct);
    } catch (const EStructureError&) {
        mlog::info("Can´t read workoutStruct " + workoutStruct);
    } catch (const std::exception& e) {
        mlog::info(std::string("TDisplayExerciseBase.calcNP - ignore error: ") + e.what());
    }
    np = -1;
    durationNP = -1;
    return -1;
}

std::int32_t TDisplayExerciseBase::calcTSS(std::int32_t ftp) {
    // tss is reset to 0 and stays 0 unless calcNP has left a positive np and durationNP and ftp is
    // positive, so calcNP must run first.
    tss = 0;
    if (np > 0 && durationNP > 0 && ftp > 0) {
        // Example: np 200 over 3600 s with ftp 250 gives 720000 * 0.8 / 900000 * 100 = 64. The
        // product is taken in 64 bits before the division.
        const std::int64_t work = static_cast<std::int64_t>(np) * durationNP;
        const double value = static_cast<double>(work) * (static_cast<double>(np) / ftp) /
                             (static_cast<double>(ftp) * 3600.0) * 100.0;
        try {
            tss = core::roundHalfEvenInt(value);
        } catch (const EConvertError& e) {
            mlog::info(std::string("TDisplayExerciseBase.calcTSS - ignore error: ") + e.what());
        }
    }
    return tss;
}

// ---- Queries ---------------------------------------------------------------------------------

bool TDisplayExerciseBase::isBike() const { return isBikeSport(sportType); }

bool TDisplayExerciseBase::hasAltitude() const {
    return isBikeSport(sportType) || sportType == "Run" || sportType == "Ski";
}

bool TExercise::isEmpty() const {
    for (const TSequence* seq : sequenceList)
        if (seq->legList.count() > 0) return false;
    return true;
}

// Needs exactly one sequence of at least four legs, with two or more legs at level L or above and
// one or more below it. Example: S, L, S, XL passes; S, L, S, S does not.
bool TExercise::isK3possible() const {
    if (sequenceList.count() != 1) return false;
    const TLegList& legs = sequenceList.first()->legList;
    if (legs.count() < 4) return false;
    int hard = 0;
    int easy = 0;
    for (const TLeg* leg : legs) {
        if (leg->legLevel >= TLegLevel::L) {
            ++hard;
        } else {
            ++easy;
        }
    }
    return hard >= 2 && easy >= 1;
}

bool TExercise::containsLoops() const {
    for (const TSequence* seq : sequenceList)
        if (seq->loops > 1) return true;
    return false;
}

bool TExercise::containsGPXParts() const {
    for (const TSequence* seq : sequenceList)
        if (!seq->gpxFilename.empty()) return true;
    return false;
}

// A sequence without a course file counts as structured, so a workout can contain both kinds.
bool TExercise::containsStructuredParts() const {
    for (const TSequence* seq : sequenceList)
        if (seq->gpxFilename.empty()) return true;
    return false;
}

std::int32_t TExercise::containsExternalGPXParts() const {
    // Counts the course names that isExternalCourse accepts, as the size of the list
    // TStringUtils::addNew builds from them; getExternalGPXPart gives the first such name.
    std::vector<std::string> files;
    for (const TSequence* seq : sequenceList)
        if (isExternalCourse(seq->gpxFilename)) TStringUtils::addNew(files, seq->gpxFilename);
    return static_cast<std::int32_t>(files.size());
}

std::string TExercise::getExternalGPXPart() const {
    for (const TSequence* seq : sequenceList)
        if (isExternalCourse(seq->gpxFilename)) return seq->gpxFilename;
    return {};
}

bool TExercise::containsTargetDistance() const {
    for (const TSequence* seq : sequenceList)
        for (const TLeg* leg : seq->legList)
            if (leg->targetMeter > 0) return true;
    return false;
}

bool TExercise::hasRPMInfos() const {
    for (const TSequence* seq : sequenceList)
        for (const TLeg* leg : seq->legList)
            if (leg->rpm > 0) return true;
    return false;
}

// A resistance of -99 or below counts as unset, the same bound the file writer checks before
// writing a value.
bool TExercise::containsLevelResistanceAlt() const {
    try {
        for (const TSequence* seq : sequenceList)
            for (const TLeg* leg : seq->legList)
                if (leg->levelResistanceAlt1 > -99 || leg->levelResistanceAlt2 > -99) return true;
    } catch (const std::exception& e) {
        mlog::info(std::string("Error in containsLevelResistanceAlt: ") + e.what());
    }
    return false;
}

// False as soon as one leg has neither levelResistance nor either alternative set; a workout with
// no legs gives true.
bool TExercise::containsLevelResistanceAltForAllLegs() const {
    try {
        for (const TSequence* seq : sequenceList)
            for (const TLeg* leg : seq->legList)
                if (leg->levelResistanceAlt1 <= -99 && leg->levelResistanceAlt2 <= -99 &&
                    leg->levelResistance <= -99)
                    return false;
    } catch (const std::exception& e) {
        mlog::info(std::string("Error in containsLevelResistanceAlt: ") + e.what());
    }
    return true;
}

// True only when no leg has levelResistanceAlt2 set; levelResistanceAlt1 is not looked at.
bool TExercise::containsLevelResistanceAltForAllLegsOnlyAlt1() const {
    try {
        for (const TSequence* seq : sequenceList)
            for (const TLeg* leg : seq->legList)
                if (leg->levelResistanceAlt2 > -99) return false;
    } catch (const std::exception& e) {
        mlog::info(std::string("Error in containsLevelResistanceAlt: ") + e.what());
    }
    return true;
}

std::int32_t TExercise::getMaxLegCommentRows() const {
    std::int32_t rows = 0;
    for (const TSequence* seq : sequenceList)
        for (const TLeg* leg : seq->legList) {
            // A comment's rows are its '|' separators plus one, so a|b|c needs 3 rows. The result
            // is the most any leg needs, or 0 when no leg has a comment.
            if (leg->comment.empty()) continue;
            const auto bars =
                static_cast<std::int32_t>(std::count(leg->comment.begin(), leg->comment.end(), '|'));
            rows = std::max(rows, bars + 1);
        }
    return rows;
}
