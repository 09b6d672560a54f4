/*
 * Implements the workout model: legs with their level labels and colors, sequences that hold legs,
 * workouts that hold sequences, and sorted lists of workouts. One table indexed by the leg level
 * enum supplies each leg's short text, translation id, long text and color. Parallel tables map
 * workout levels and types to display, translated and stored text. The list types sort with
 * core::mergeSort through a comparer fixed at construction. createEmptyExerciseX builds a
 * one-sequence, one-leg default workout, and createEmptyExercise places it at the front of a list.
 */
#include "model/Exercises.h"

#include <array>

#include "core/FileUtils.h"
#include "core/MergeSort.h"
#include "core/MyTranslate.h"
#include "core/StringUtils.h"
#include "core/Utf16.h"
#include "model/GPX.h"
#include "model/RLV.h"

namespace {

// One row per leg level, in enum order, because the enum value is used directly as the index.
struct LegLevelInfo {
    const char* shortText;
    int translationId;
    const char* longText;
    std::uint32_t color;
};

// The colors are ARGB with full alpha; getLegLevelColorY swaps that alpha for kTranslucentAlpha.
constexpr std::array<LegLevelInfo, 7> kLegLevels{{
    {"XS", 5000, "Active Recovery", 0xFF8520D3},
    {"S", 5001, "Endurance", 0xFF9C23C2},
    {"M", 5002, "Tempo", 0xFFC92AA0},
    {"L", 5003, "Lactate threshold", 0xFFE54D73},
    {"XL", 5004, "VO²max", 0xFFEB7057},
    {"XXL", 5005, "Anaerobic capacity", 0xFFF8B41F},
    {"XXXL", 5006, "Neuromuscular power/Sprint", 0xFFFED702},
}};

constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kTranslucentAlpha = 0x70000000;

constexpr std::array<const char*, 4> kExerciseLevelTexts{"Beginner", "Advanced", "Pro", "All"};
// The two type tables differ only at index 4, where files store "ReCom" and screens show "LIT".
constexpr std::array<const char*, 8> kExerciseTypeStore{"Endurance", "Speed", "HIIT", "Power",
                                                        "ReCom",     "Test",  "Race", "Misc"};
constexpr std::array<const char*, 8> kExerciseTypeShown{"Endurance", "Speed", "HIIT", "Power",
                                                        "LIT",       "Test",  "Race", "Misc"};

}  // namespace

// ---- TLeg ---------------------------------------------------------------------------------

std::unique_ptr<TLeg> TLeg::copyLeg() const {
    // Copies the leg's value fields into a new leg that the caller owns.
    auto leg = std::make_unique<TLeg>();
    leg->legLevel = legLevel;
    leg->rpm = rpm;
    leg->levelRatio = levelRatio;
    leg->levelRatio5s = levelRatio5s;
    leg->levelRatio1m = levelRatio1m;
    leg->levelRatioEnd = levelRatioEnd;
    leg->levelResistance = levelResistance;
    leg->levelResistanceAlt1 = levelResistanceAlt1;
    leg->levelResistanceAlt2 = levelResistanceAlt2;
    leg->bpmMin = bpmMin;
    leg->bpmMax = bpmMax;
    leg->bpmDefault = bpmDefault;
    leg->duration = duration;
    leg->position = position;
    leg->comment = comment;
    leg->targetMeter = targetMeter;
    return leg;
}

void TLeg::setStandardLeg() {
    // -1 and -99 mark values as unset. The default leg is 900 s (15 minutes) at level XS with
    // ratio 55.
    legLevel = TLegLevel::XS;
    levelRatio = 55;
    levelRatioEnd = -1;
    levelResistance = -99;
    levelResistanceAlt1 = -99;
    levelResistanceAlt2 = -99;
    levelRatio5s = -1;
    levelRatio1m = -1;
    rpm = -1;
    bpmMin = -1;
    bpmMax = -1;
    position.clear();
    comment.clear();
    duration = 900;
}

std::int32_t TLeg::getBPM() const {
    // A bound of 0 counts as set. With both bounds set the result is their midpoint (120 and 150
    // give 135), summed in int64 so the sum cannot overflow. Otherwise the single set bound is
    // returned, or -1 when neither is set.
    if (bpmMin >= 0 && bpmMax >= 0) {
        return static_cast<std::int32_t>((static_cast<std::int64_t>(bpmMin) + bpmMax) / 2);
    }
    if (bpmMin < 0 && bpmMax >= 0) return bpmMax;
    if (bpmMin >= 0) return bpmMin;
    return -1;
}

void TLeg::checkComment() {
    // Reads a first bracket block of exactly four slash-separated integers, which may be negative.
    // "Spin [120/110/3/4] hard" sets levelRatio5s 120, levelRatio1m 110, Alt1 3 and Alt2 4, and
    // leaves "Spin  hard". Any other shape leaves the leg unchanged.
    const std::size_t open = comment.find('[');
    if (open == std::string::npos) return;
    const std::size_t close = comment.find(']', open + 1);
    if (close == std::string::npos) return;
    const std::string block = comment.substr(open + 1, close - open - 1);

    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = block.find('/', start);
        parts.push_back(block.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (parts.size() != 4) return;
    std::array<std::int32_t, 4> values{};
    for (std::size_t i = 0; i < 4; ++i) {
        // All four parts are parsed before anything is written, so one bad part leaves both the
        // comment and the values untouched.
        if (!TStringUtils::isIntNumberNeg(parts[i])) return;
        if (!core::tryStrToInt(parts[i], values[i])) return;
    }
    // The first occurrence of the block is the one found above.
    comment.erase(open, close - open + 1);
    levelRatio5s = values[0];
    levelRatio1m = values[1];
    levelResistanceAlt1 = values[2];
    levelResistanceAlt2 = values[3];
}

std::string TLeg::legLevelStr(TLegLevel level) {
    const auto index = static_cast<std::size_t>(level);
    // A level outside the table yields "-".
    return index < kLegLevels.size() ? kLegLevels[index].shortText : "-";
}

std::string TLeg::getLegLevelStr() const { return legLevelStr(legLevel); }

std::string TLeg::getLegLevelStrX() const {
    const auto index = static_cast<std::size_t>(legLevel);
    if (index >= kLegLevels.size()) return "-";
    return translation::get(kLegLevels[index].translationId, kLegLevels[index].longText);
}

std::uint32_t TLeg::getLegLevelColor() const { return getLegLevelColorX(static_cast<int>(legLevel)); }

std::uint32_t TLeg::getLegLevelColorX(int index) {
    if (index < 0 || index >= static_cast<int>(kLegLevels.size())) return kWhite;
    return kLegLevels[static_cast<std::size_t>(index)].color;
}

std::uint32_t TLeg::getLegLevelColorY(int index) {
    // An index out of range gives opaque white; a valid one gives the level color with its alpha
    // replaced for translucent fills.
    if (index < 0 || index >= static_cast<int>(kLegLevels.size())) return kWhite;
    return (kLegLevels[static_cast<std::size_t>(index)].color & 0x00FFFFFFu) | kTranslucentAlpha;
}

// ---- TSequence ----------------------------------------------------------------------------

TSequence::TSequence() = default;
TSequence::~TSequence() = default;

// ---- TDisplayExerciseBase -----------------------------------------------------------------

std::string TDisplayExerciseBase::exerciseLevelStr(TExerciseLevel level) {
    const auto index = static_cast<std::size_t>(level);
    return index < kExerciseLevelTexts.size() ? kExerciseLevelTexts[index] : "-";
}

std::string TDisplayExerciseBase::exerciseTypeStr(TExerciseType type) {
    const auto index = static_cast<std::size_t>(type);
    return index < kExerciseTypeShown.size() ? kExerciseTypeShown[index] : "-";
}

std::string TDisplayExerciseBase::exerciseTypeStrToStore(TExerciseType type) {
    const auto index = static_cast<std::size_t>(type);
    return index < kExerciseTypeStore.size() ? kExerciseTypeStore[index] : "-";
}

std::string TDisplayExerciseBase::getExerciseLevelStr() const { return exerciseLevelStr(exerciseLevel); }

std::string TDisplayExerciseBase::getExerciseLevelStrTrans() const {
    const auto index = static_cast<std::size_t>(exerciseLevel);
    if (index >= kExerciseLevelTexts.size()) return "-";
    // The translation ids are 9000 plus the level index, with the English text as the fallback.
    return translation::get(9000 + static_cast<int>(index), kExerciseLevelTexts[index]);
}

std::string TDisplayExerciseBase::getExerciseTypeStr() const { return exerciseTypeStr(exerciseType); }

std::string TDisplayExerciseBase::getExerciseTypeStrTrans() const {
    const auto index = static_cast<std::size_t>(exerciseType);
    if (index >= kExerciseTypeShown.size()) return "-";
    // The ids are 9010 plus the type index and use the shown names rather than the stored ones.
    return translation::get(9010 + static_cast<int>(index), kExerciseTypeShown[index]);
}

std::string TDisplayExerciseBase::getExerciseTypeStrToStore() const {
    return exerciseTypeStrToStore(exerciseType);
}

// ---- TExercise ----------------------------------------------------------------------------

TExercise::TExercise() {
    containsVideo = false;
    containsAudio = false;
    bpmErg = false;
    code.clear();
    // -1 marks np, tss, durationNP and platformSource as not yet computed.
    np = -1;
    tss = -1;
    durationNP = -1;
    platformSource = -1;
}

TExercise::~TExercise() = default;

std::string TExercise::getDirectory() const {
    // An empty filename yields an empty directory without calling getPath.
    if (filename.empty()) return {};
    return TFileUtils::getPath(filename);
}

// ---- Lists --------------------------------------------------------------------------------

TExerciseList::TExerciseList(bool ownObjects)
    : core::ObjectList<TExercise>(ownObjects), Comparer(&TExerciseList::compareExercises) {}

int TExerciseList::compareExercises(const TExercise* a, const TExercise* b) {
    // Two entries are ordered by folder only when both have filenames, comparing the folders in
    // UTF-16 order. Otherwise, and on equal folders, they are ordered by name.
    if (!a->filename.empty() && !b->filename.empty()) {
        const int byFolder =
            core::utf16Compare(TFileUtils::getPath(a->filename), TFileUtils::getPath(b->filename));
        if (byFolder != 0) return byFolder;
    }
    return core::utf16Compare(a->name, b->name);
}

void TExerciseList::sort(const Compare& compare) { core::mergeSort(*this, compare); }

std::unique_ptr<TExercise> TExerciseList::createEmptyExerciseX(bool isRun, const std::string& sportType) {
    auto exercise = std::make_unique<TExercise>();
    // Builds the workout in memory with no filename. Without isRun it is a ratio workout whose
    // single standard leg runs 900 s at ratio 55, with the display scaled to 100.
    exercise->versionNr = 6;
    exercise->filename.clear();
    exercise->name = translation::get(6000, "Free Training");
    exercise->comment = exercise->name;
    exercise->author = "Pedalzon";
    exercise->playlist.clear();
    exercise->code.clear();
    exercise->image.clear();
    exercise->startImage.clear();
    exercise->group = "Free";
    exercise->sportType = sportType;
    exercise->maxLevelRatioDisplay = 100;
    exercise->ratioExercise = true;
    exercise->exerciseLevel = TExerciseLevel::ALL;
    exercise->exerciseType = TExerciseType::ENDURANCE;

    auto sequence = std::make_unique<TSequence>();
    sequence->name = translation::get(6001, "15min Loop");
    auto leg = std::make_unique<TLeg>();
    leg->setStandardLeg();
    if (isRun) {
        // For running the leg level is an absolute 600 rather than a ratio, and the display scale
        // becomes 720.
        exercise->ratioExercise = false;
        exercise->maxLevelRatioDisplay = 720;
        leg->levelRatio = 600;
    }
    // Each unique_ptr is released only after the list has taken its raw pointer.
    sequence->legList.add(leg.release());
    exercise->sequenceList.add(sequence.release());
    return exercise;
}

TExercise* TExerciseList::createEmptyExercise(bool isRun, const std::string& sportType) {
    auto exercise = createEmptyExerciseX(isRun, sportType);
    // Inserting at index 0 puts the free training first; the pointer is released so that the list
    // holds it instead of this function.
    insert(0, exercise.get());
    return exercise.release();
}

TDisplayExerciseBaseList::TDisplayExerciseBaseList(bool ownObjects)
    : core::ObjectList<TDisplayExerciseBase>(ownObjects), Comparer(&TDisplayExerciseBaseList::compareNames) {}

int TDisplayExerciseBaseList::compareNames(const TDisplayExerciseBase* a, const TDisplayExerciseBase* b) {
    // Compares names only, in UTF-16 order.
    return core::utf16Compare(a->name, b->name);
}

void TDisplayExerciseBaseList::sort(const Compare& compare) { core::mergeSort(*this, compare); }
