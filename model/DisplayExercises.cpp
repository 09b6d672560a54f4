/*
 * Groups workouts on disk (TExercise) and download offers (TDownloadExercise) by workout code into
 * TDisplayExercise entries. Each entry has four shared slots, and a variant's audio and video
 * flags choose its slot. TDisplayExerciseList files variants in through addEntry, orders entries
 * with compareEntries, and finds variants by file name or by rider plan. getCurrentExerciseType
 * chooses which variant a caller gets: forPlay sets how strongly local workouts are preferred over
 * offers. An offer's size, duration and last update come from its TNecessaryFileList, and
 * removeFiles strips one offer's file names from the other offers. The library namespace holds
 * rules without state: folder group names, decoding "<index>-<suffix>" keys, slot lookup by
 * suffix, and grid content codes and icons.
 */
#include "model/DisplayExercises.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "core/MergeSort.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "model/RiderPlan.h"

namespace {

// Casts through unsigned char so that bytes above 127 reach std::tolower as a valid argument
// rather than a negative char.
std::string lowerAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A text shorter than the prefix compares unequal because compare clamps the length; an empty
// prefix always matches.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The size check runs first so that the start offset cannot wrap around when the text is shorter
// than the suffix.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// These type tests accept null; getCurrentExerciseType passes them as function pointers to select
// local or offered variants.
bool local(const TDisplayExercisePtr& p) { return p && isLocalExercise(p.get()); }
bool offer(const TDisplayExercisePtr& p) { return p && isDownloadExercise(p.get()); }

using Type = TDisplayExerciseType;

}  // namespace

// Decides by dynamic type alone: a TExercise is a workout on disk and a TDownloadExercise is an
// offer. A null entry is neither.
bool isLocalExercise(const TDisplayExerciseBase* entry) { return dynamic_cast<const TExercise*>(entry) != nullptr; }
bool isDownloadExercise(const TDisplayExerciseBase* entry) {
    return dynamic_cast<const TDownloadExercise*>(entry) != nullptr;
}

// ---- TNecessaryFileList ----------------------------------------------------------------

void TNecessaryFileList::removeFile(const std::string& filename) {
    // Walks backwards so that deleteAt does not shift items not yet visited; every file with that
    // name is removed.
    for (int i = count() - 1; i >= 0; --i)
        if (items(i)->filename == filename) deleteAt(i);
}

std::int64_t TNecessaryFileList::getSize() const {
    std::int64_t size = 0;
    // Unknown sizes, which create stores as -1, add nothing.
    for (const TNecessaryFile* f : *this) size += std::max<std::int64_t>(0, f->filesize);
    return size;
}

// Ranks files by the lowercased extension of originalFilename. The first kind in kinds that
// matches only one of the two files decides, and files of none of these kinds sort after all
// others. Example: "b.PNG" against "a.pdzp": neither is ".pdzx", then only "a.pdzp" is ".pdzp", so
// the result is 1 and the playlist comes first.
int TNecessaryFileList::compareKind(const TNecessaryFile* a, const TNecessaryFile* b) {
    const auto extension = [](const std::string& name) {
        const std::size_t dot = name.rfind('.');
        return dot == std::string::npos ? std::string() : lowerAscii(name.substr(dot));
    };
    const std::string ea = extension(a->originalFilename);
    const std::string eb = extension(b->originalFilename);
    const auto isImage = [](const std::string& e) {
        // An extension counts as an image when it occurs in the comma list text, e.g. ".jpg".
        // Empty extensions are excluded because find would match them at position 0.
        return !e.empty() && std::string(".jpeg,.jpg,.png").find(e) != std::string::npos;
    };
    const std::function<bool(const std::string&)> kinds[] = {
        [](const std::string& e) { return e == ".pdzx"; }, [](const std::string& e) { return e == ".pdzp"; },
        [](const std::string& e) { return e == ".zip"; }, isImage,
        [](const std::string& e) { return e == ".pdzf"; }};
    for (const auto& kind : kinds) {
        const bool ka = kind(ea), kb = kind(eb);
        if (ka != kb) return ka ? -1 : 1;
    }
    return 0;
}

int TNecessaryFileList::compareInfo(const TNecessaryFile* a, const TNecessaryFile* b) {
    // Results are reduced to -1 or 1 whatever magnitude compare returns; the texts are compared by
    // bytes, so case matters.
    if (const int c = a->group.compare(b->group)) return c < 0 ? -1 : 1;
    if (const int c = a->info.compare(b->info)) return c < 0 ? -1 : 1;
    return 0;
}

void TNecessaryFileList::sort(const Compare& compare) { core::mergeSort(*this, compare); }

TNecessaryFile* TNecessaryFile::create(const std::string& filename, const std::string& ftpFilename,
                                       const std::string& originalFilename, const std::string& filesize,
                                       const std::string& lastUpdate, std::int32_t duration,
                                       const TFormatSettings& myFormatSettings) {
    auto file = std::make_unique<TNecessaryFile>();
    file->filename = filename;
    file->ftpFilename = ftpFilename;
    file->originalFilename = originalFilename;
    // An empty size means unknown and is kept as -1, which getSize and
    // TDownloadExercise::getFileSize count as 0.
    if (filesize.empty()) {
        file->filesize = -1;
    } else {
        // Drops the "." thousands separators before converting: "3.500.000" becomes 3500000.
        std::string digits;
        for (char c : filesize)
            if (c != '.') digits += c;
        file->filesize = core::strToInt64(digits);
    }
    // Only the 16-character form is parsed; a text of any other length leaves lastUpdate at 0.
    if (lastUpdate.size() == 16) {
        // Works on a copy so that the caller's settings keep their own date format and separators.
        TFormatSettings fs = myFormatSettings;
        fs.shortDateFormat = "YYYY-MM-DD";
        fs.dateSeparator = "-";
        fs.timeSeparator = ":";
        file->lastUpdate = core::strToDateTime(lastUpdate, fs);
    }
    file->duration = duration;
    // Hands the raw pointer to the caller, who must add it to a list or free it.
    return file.release();
}

std::int32_t TDownloadExercise::getDuration() {
    // Example: a "music" offer whose files last 120, -1 and 300 returns 420. Unknown durations are
    // skipped, and the sum is capped at INT32_MAX before it is narrowed.
    if (code != "video" && code != "music" && code != "metro") return duration;
    std::int64_t sum = 0;
    for (const TNecessaryFile* f : necessaryFileList)
        if (f->duration > 0) sum += f->duration;
    return static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
}

std::int64_t TDownloadExercise::getFileSize() const { return necessaryFileList.getSize(); }

TDateTime TDownloadExercise::getLastUpdate() const {
    // An upload time above 0 wins. Otherwise the maximum starts at 0, so an offer without files
    // returns 0.
    if (uploaded > 0) return uploaded;
    TDateTime latest = 0;
    for (const TNecessaryFile* f : necessaryFileList) latest = std::max(latest, f->lastUpdate);
    return latest;
}

TDownloadExercise::TDownloadExercise() {
    // These inherited fields start at -1 for every offer.
    np = -1;
    tss = -1;
    durationNP = -1;
    platformSource = -1;
}

// ---- TDisplayExercise ------------------------------------------------------------------

int TDisplayExercise::getCount() const {
    // Counts media kinds, not filled slots: the both-variant counts as audio, video and both, and
    // any variant at all adds one more. Only audioVideoExercise gives 4, only audioExercise gives
    // 2, and only exerciseOnly gives 1. A count of 1 therefore means the exercise-only variant is
    // the sole one.
    int n = 0;
    if (audioExercise || audioVideoExercise) ++n;
    if (videoExercise || audioVideoExercise) ++n;
    if (audioVideoExercise) ++n;
    if (audioExercise || videoExercise || audioVideoExercise || exerciseOnly) ++n;
    return n;
}

int TDisplayExercise::getDownloadCount() const {
    // Each bool adds 0 or 1, so an offer that sits in two slots is counted twice.
    return offer(audioExercise) + offer(videoExercise) + offer(audioVideoExercise) + offer(exerciseOnly);
}

bool TDisplayExercise::hasVideoEntry() const { return videoExercise || audioVideoExercise; }
bool TDisplayExercise::hasAudioEntry() const { return audioExercise || audioVideoExercise; }

TDisplayExercisePtr TDisplayExercise::getHighestExerciseType() const {
    // Fixed priority: both, video, audio, then exercise-only. Returns null when every slot is
    // empty.
    for (const TDisplayExercisePtr* p : {&audioVideoExercise, &videoExercise, &audioExercise, &exerciseOnly})
        if (*p) return *p;
    return nullptr;
}

// forPlay selects the mode. Modes 0, 1 and 3 prefer a local variant that suits currType, mode 2
// looks only at offers, mode 4 returns exerciseOnly as it is, and any other value returns null.
// NONE suits every slot; each other type suits its own slot, and AUDIO and VIDEO also accept the
// both-variant.
TDisplayExercisePtr TDisplayExercise::getCurrentExerciseType(TDisplayExerciseType currType, int forPlay) const {
    // When the exercise-only variant is the only one (see getCount), it is returned for every
    // forPlay, before any of the mode checks below.
    if (getCount() == 1) return getHighestExerciseType();
    const bool none = currType == Type::NONE_DISPLAY_EXERCISE_TYPE;
    const bool suitsBoth = none || currType == Type::DISPLAY_EXERCISE_TYPE_AUDIO ||
                           currType == Type::DISPLAY_EXERCISE_TYPE_BOTH || currType == Type::DISPLAY_EXERCISE_TYPE_VIDEO;
    const bool suitsVideo = none || currType == Type::DISPLAY_EXERCISE_TYPE_VIDEO;
    const bool suitsAudio = none || currType == Type::DISPLAY_EXERCISE_TYPE_AUDIO;
    const bool suitsOnly = none || currType == Type::DISPLAY_EXERCISE_TYPE_EXERCISE_ONLY;
    // Tries the slots in the order both, video, audio, exercise-only and returns the first that
    // the type suits and the predicate accepts. Example: with currType AUDIO, an offered
    // both-variant and a local audio variant, suited(&local) returns the audio variant.
    const auto suited = [&](bool (*kind)(const TDisplayExercisePtr&)) -> TDisplayExercisePtr {
        if (suitsBoth && kind(audioVideoExercise)) return audioVideoExercise;
        if (suitsVideo && kind(videoExercise)) return videoExercise;
        if (suitsAudio && kind(audioExercise)) return audioExercise;
        if (suitsOnly && kind(exerciseOnly)) return exerciseOnly;
        return nullptr;
    };
    switch (forPlay) {
        case 0:
        case 1:
        case 3: {
            if (TDisplayExercisePtr p = suited(&local)) return p;
            // Mode 3 never falls back to another type or to an offer.
            if (forPlay == 3) return nullptr;
            // Mode 1 ignores currType in its fallback but still returns local variants only.
            if (forPlay == 1) {
                for (const TDisplayExercisePtr* p : {&audioVideoExercise, &videoExercise, &audioExercise, &exerciseOnly})
                    if (local(*p)) return *p;
                return nullptr;
            }
            // Mode 0 then takes a suitable offer, then any local variant, then any variant at all.
            // The last two searches use the order both, audio, video, exercise-only.
            if (TDisplayExercisePtr p = suited(&offer)) return p;
            for (const TDisplayExercisePtr* p : {&audioVideoExercise, &audioExercise, &videoExercise, &exerciseOnly})
                if (local(*p)) return *p;
            for (const TDisplayExercisePtr* p : {&audioVideoExercise, &audioExercise, &videoExercise, &exerciseOnly})
                if (*p) return *p;
            return nullptr;
        }
        case 2:
            // Every type except exercise-only falls back to an offered both-variant; in this mode
            // NONE means the exercise-only offer.
            switch (currType) {
                case Type::DISPLAY_EXERCISE_TYPE_AUDIO:
                    if (offer(audioExercise)) return audioExercise;
                    return offer(audioVideoExercise) ? audioVideoExercise : nullptr;
                case Type::DISPLAY_EXERCISE_TYPE_VIDEO:
                    if (offer(videoExercise)) return videoExercise;
                    return offer(audioVideoExercise) ? audioVideoExercise : nullptr;
                case Type::DISPLAY_EXERCISE_TYPE_BOTH:
                    return offer(audioVideoExercise) ? audioVideoExercise : nullptr;
                case Type::NONE_DISPLAY_EXERCISE_TYPE:
                case Type::DISPLAY_EXERCISE_TYPE_EXERCISE_ONLY:
                    return offer(exerciseOnly) ? exerciseOnly : nullptr;
            }
            return nullptr;
        case 4:
            return exerciseOnly;
        default:
            return nullptr;
    }
}

void TDisplayExercise::removeFile(const TDownloadExercise* downloadExercise, const std::string& filename) {
    // Errors are logged and swallowed.
    try {
        for (TDisplayExercisePtr* p : {&audioExercise, &videoExercise, &audioVideoExercise, &exerciseOnly}) {
            auto* d = dynamic_cast<TDownloadExercise*>(p->get());
            // The given offer keeps its own list: removeFiles iterates exactly that list while
            // calling here, so deleting from it would disturb that loop.
            if (d && d != downloadExercise) d->necessaryFileList.removeFile(filename);
        }
    } catch (const std::exception& e) {
        mlog::info(std::string("TDisplayExercise.removeFile-error: ") + e.what());
    }
}

void TDisplayExercise::removeExercise(const TDisplayExerciseBase* exerciseBase) {
    // One object may fill several slots, and each such slot is cleared; this drops only this
    // entry's shares of the object.
    for (TDisplayExercisePtr* p : {&audioExercise, &videoExercise, &audioVideoExercise, &exerciseOnly})
        if (p->get() == exerciseBase) p->reset();
}

TDisplayExercisePtr& TDisplayExercise::slotFor(const TDisplayExerciseBase& entry) {
    // Returning a reference lets addEntry store straight into the slot, replacing and releasing
    // the variant that was there.
    if (entry.containsAudio && entry.containsVideo) return audioVideoExercise;
    if (entry.containsAudio) return audioExercise;
    if (entry.containsVideo) return videoExercise;
    return exerciseOnly;
}

// ---- TDisplayExerciseList --------------------------------------------------------------

TDisplayExerciseList::TDisplayExerciseList(bool ownObjects)
    : core::ObjectList<TDisplayExercise>(ownObjects), Comparer(&TDisplayExerciseList::compareEntries) {}

// Compares the representative variant of each entry, the one mode 0 picks for NONE. Planned dates
// decide only when both variants are local and both have a date. Otherwise local variants come
// before offers, then groups starting with Free, Test, Standard and My in that order, then the
// group text, then the names ignoring ASCII case.
int TDisplayExerciseList::compareEntries(const TDisplayExercise* a, const TDisplayExercise* b) {
    const TDisplayExercisePtr va = a->getCurrentExerciseType(Type::NONE_DISPLAY_EXERCISE_TYPE, 0);
    const TDisplayExercisePtr vb = b->getCurrentExerciseType(Type::NONE_DISPLAY_EXERCISE_TYPE, 0);
    // Entries without any variant sort last: a null va with a set vb gives 1 - 0 = 1. Two empty
    // entries compare equal.
    if (!va || !vb) return (va ? 0 : 1) - (vb ? 0 : 1);
    const auto* ea = dynamic_cast<const TExercise*>(va.get());
    const auto* eb = dynamic_cast<const TExercise*>(vb.get());
    // Planned dates are compared as plain text, and the raw compare result is returned.
    if (ea && eb && !ea->plannedDate.empty() && !eb->plannedDate.empty())
        return ea->plannedDate.compare(eb->plannedDate);
    if (ea && !eb) return -1;
    if (!ea && eb) return 1;
    // Example: "Test rides" against "My rides": neither starts with Free, and only the first
    // starts with Test, so the result is -1.
    for (const char* prefix : {"Free", "Test", "Standard"}) {
        const bool pa = startsWith(va->group, prefix);
        const bool pb = startsWith(vb->group, prefix);
        if (pa != pb) return pa ? -1 : 1;
    }
    const bool ma = startsWith(va->group, "My");
    const bool mb = startsWith(vb->group, "My");
    if (ma != mb) return ma ? -1 : 1;
    if (const int c = va->group.compare(vb->group); c != 0) return c;
    return lowerAscii(va->name).compare(lowerAscii(vb->name));
}

void TDisplayExerciseList::sort(const Compare& compare) { core::mergeSort(*this, compare); }

void TDisplayExerciseList::addEntry(TDisplayExercisePtr entry) {
    if (!entry) return;
    // Codes are matched ignoring ASCII case. An entry with an empty code never joins a group and
    // always starts its own.
    if (!entry->code.empty()) {
        const std::string code = lowerAscii(entry->code);
        for (TDisplayExercise* group : *this) {
            if (lowerAscii(group->code) == code) {
                // slotFor reads the entry's flags before the assignment moves the pointer; a
                // variant already in that slot is replaced.
                group->slotFor(*entry) = std::move(entry);
                return;
            }
        }
    }
    auto group = std::make_unique<TDisplayExercise>();
    // Code, image and plan come from the first variant only; variants added later do not change
    // them.
    group->code = entry->code;
    group->image = entry->image;
    group->plan = entry->plan;
    group->slotFor(*entry) = std::move(entry);
    add(group.release());
}

std::string TDisplayExerciseList::searchForFilename(const std::string& filename) const {
    try {
        // A name that already ends in a key suffix is returned unchanged, as if it were a key.
        for (const char* suffix : {"-B", "-V", "-A", "-E"})
            if (endsWith(filename, suffix)) return filename;
        // Returns the first match in list order, checking the slots in the order both, video,
        // audio, exercise-only. A file in the audio slot of entry 3 gives "3-A", which
        // decodeEntryKey reads back as index 3.
        for (int i = 0; i < count(); ++i) {
            const TDisplayExercise* g = items(i);
            const std::pair<const TDisplayExercisePtr*, const char*> slots[] = {
                {&g->audioVideoExercise, "-B"}, {&g->videoExercise, "-V"}, {&g->audioExercise, "-A"}, {&g->exerciseOnly, "-E"}};
            for (const auto& [slot, suffix] : slots)
                if (*slot && (*slot)->filename == filename) return std::to_string(i) + suffix;
        }
    } catch (const std::exception& e) {
        // On an exception the error is logged and the empty result is returned.
        mlog::info(std::string("TDisplayExerciseList.searchForFilename-error: ") + e.what());
    }
    return {};
}

void TDisplayExerciseList::removeFiles(const TDownloadExercise* downloadExercise) {
    if (!downloadExercise) return;
    // Each file name of the offer is removed from all other offers in every entry; a null offer
    // changes nothing.
    for (TDisplayExercise* group : *this)
        for (const TNecessaryFile* file : downloadExercise->necessaryFileList) group->removeFile(downloadExercise, file->filename);
}

TDisplayExercisePtr TDisplayExerciseList::getNextPlanExercise(const TRiderPlan* riderPlan) const {
    if (!riderPlan) return nullptr;
    std::vector<TDisplayExercisePtr> candidates;
    for (const TDisplayExercise* g : *this) {
        // Only entries whose plan text equals the rider plan's take part.
        if (g->plan != riderPlan->plan) continue;
        std::string originalCode;
        // The first local variant in the order both, audio, video, exercise-only supplies the
        // originalCode that a done record may refer to.
        for (const TDisplayExercisePtr* p : {&g->audioVideoExercise, &g->audioExercise, &g->videoExercise, &g->exerciseOnly}) {
            if (local(*p)) {
                // local() has just confirmed the TExercise type, so a static_cast is enough.
                originalCode = static_cast<const TExercise*>(p->get())->originalCode;
                break;
            }
        }
        bool done = false;
        for (const TRiderPlanDoneEntry* d : riderPlan->doneList)
            if (d->exerciseCode == g->code || (!originalCode.empty() && d->exerciseCode == originalCode)) done = true;
        if (done) continue;
        TDisplayExercisePtr candidate;
        // The candidate is the first local variant in the order both, video, audio, exercise-only;
        // without one it is the highest type, which may be an offer.
        for (const TDisplayExercisePtr* p : {&g->audioVideoExercise, &g->videoExercise, &g->audioExercise, &g->exerciseOnly})
            if (!candidate && local(*p)) candidate = *p;
        if (!candidate) candidate = g->getHighestExerciseType();
        if (candidate) candidates.push_back(candidate);
    }
    if (candidates.empty()) return nullptr;
    // The result is the candidate with the smallest name, compared by exact bytes; the order of
    // the plan plays no part.
    core::mergeSort(candidates, [](const TDisplayExercisePtr& a, const TDisplayExercisePtr& b) {
        return a->name.compare(b->name);
    });
    return candidates.front();
}

int TDisplayExerciseList::getVersionLower6Count(bool onlyRatioExercise) const {
    int n = 0;
    for (const TDisplayExercise* g : *this) {
        // An object in several slots counts once.
        std::vector<const TDisplayExerciseBase*> seen;
        for (const TDisplayExercisePtr* p : {&g->audioVideoExercise, &g->audioExercise, &g->videoExercise, &g->exerciseOnly}) {
            const auto* e = dynamic_cast<const TExercise*>(p->get());
            // Offers fail the cast and are skipped; onlyRatioExercise further limits the count to
            // ratio workouts.
            if (!e || e->versionNr >= 6 || (onlyRatioExercise && !e->ratioExercise)) continue;
            if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
            seen.push_back(e);
            ++n;
        }
    }
    return n;
}

// ---- Library rules ----------------------------------------------------------------------

namespace library {

std::string myFolderGroup(const std::string& fileName, const std::string& code) {
    static const std::pair<const char*, const char*> table[] = {
        {"FreeTraining_", "\\FreeTraining"}, {"TP_", "\\TrainingPeaks"}, {"TD_", "\\TodaysPlan"},
        {"TR_", "\\Tredict"},                {"IT_", "\\Intervals"},     {"SV_", "\\SpeedVille"},
        {"PU_", "\\PushingLimits"},         {"2P_", "\\2Peak"},         {"FS_", "\\FinalSurge"},
        {"TX_", "\\TrainerDay"},            {"AT_", "\\Athletica"}};
    // The GP_ case needs a code. Without one, the file falls through to the table, where no row
    // matches GP_, and gets "My".
    if (startsWith(fileName, "GP_") && !code.empty()) return "My\\Group";
    // Prefixes are matched case-sensitively and the first matching row wins, e.g.
    // "FreeTraining_x.pdzx" gives "My\FreeTraining".
    for (const auto& [prefix, suffix] : table)
        if (startsWith(fileName, prefix)) return std::string("My") + suffix;
    return "My";
}

EntryKey decodeEntryKey(const std::string& key) {
    EntryKey k;
    if (key.empty()) return k;
    const std::size_t dash = key.find('-');
    const std::string number = key.substr(0, dash);
    // The number must be 1 to 9 digits, which keeps std::stoi inside the int range. Signs, spaces
    // and other characters make the key invalid, leaving valid false and index -1.
    if (number.empty() || number.size() > 9 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return k;
    // From here on index is set even if the suffix later proves unknown: "12-X" returns index 12
    // with valid false.
    k.index = std::stoi(number);
    if (dash == std::string::npos) {
        k.valid = true;
        return k;
    }
    static const struct {
        const char* suffix;
        bool audio;
        bool video;
    } table[] = {{"-B", false, false},  {"-A", false, false}, {"-A1", false, true}, {"-V", false, false},
                 {"-V1", true, false},  {"-E", false, false}, {"-E1", true, true},  {"-E2", true, true},
                 {"-E3", true, true}};
    const std::string suffix = key.substr(dash);
    // A suffix must match a row exactly: "12-V1" gives suffix "-V1" with suppressAudio true and
    // suppressVideo false. The loop does not stop at a match, but the rows are distinct.
    for (const auto& row : table) {
        if (suffix == row.suffix) {
            k.valid = true;
            k.suffix = suffix;
            k.suppressAudio = row.audio;
            k.suppressVideo = row.video;
        }
    }
    return k;
}

TDisplayExercisePtr slotForSuffix(const TDisplayExercise& entry, const std::string& suffix) {
    // Several suffixes share a slot: "-A1", "-V1" and "-E1" all take the both-variant. An empty or
    // unknown suffix gives null.
    if (suffix == "-B" || suffix == "-A1" || suffix == "-V1" || suffix == "-E1") return entry.audioVideoExercise;
    if (suffix == "-A" || suffix == "-E2") return entry.audioExercise;
    if (suffix == "-V" || suffix == "-E3") return entry.videoExercise;
    if (suffix == "-E") return entry.exerciseOnly;
    return nullptr;
}

std::string contentCode(const TDisplayExercise& entry, const TDisplayExerciseBase* variant) {
    // Reads the entry's slots, not the variant's flags, so an entry with only a both-variant has
    // both an audio and a video entry and gets "/C:4".
    std::string code = entry.hasAudioEntry() && entry.hasVideoEntry() ? "/C:4"
                       : entry.hasVideoEntry()                        ? "/C:3"
                       : entry.hasAudioEntry()                        ? "/C:2"
                                                                      : "/C:1";
    // A null or offered variant adds "D:X/". A local variant in an entry with only a video slot
    // gives "/C:3P:X/".
    return code + (isLocalExercise(variant) ? "P:X/" : "D:X/");
}

std::string contentIconName(const TDisplayExerciseBase& variant) {
    // Unlike contentCode, this reads the variant's own media flags.
    if (variant.containsAudio && variant.containsVideo) return "ContentAudioVideo";
    if (variant.containsVideo) return "ContentVideo";
    if (variant.containsAudio) return "ContentAudio";
    return "ContentExerciseOnly";
}

}  // namespace library
