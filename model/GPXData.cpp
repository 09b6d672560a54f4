// Raw course points, smoothing into segments and the derived course values.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "core/StringUtils.h"
#include "model/GPX.h"

namespace {

// Height change that a summit or valley must exceed, against the running low or high, before
// countAscDesc counts it.
constexpr double kAscDescThreshold = 3.0;

// Turns a TDateTime, a count of days, into whole milliseconds, rounded half to even. Times are
// compared through this, so differences below a millisecond do not make two stamps differ.
std::int64_t msOf(TDateTime t) { return core::roundHalfEven(t * core::kMSecsPerDay); }

// Seconds between two times, as whole milliseconds.
double elapsedSec(TDateTime from, TDateTime to) { return std::llabs(msOf(to) - msOf(from)) / 1000.0; }

// Percent gradient with one decimal: the ratio times 1000 is rounded and then divided by 10.
// Example: 3 up over 40 across gives 0.075 * 1000 = 75, so 7.5. Callers pass a positive horzDist,
// because each call sits behind a horzDist check.
double roundedGradient(double vertDist, double horzDist) {
    return core::roundHalfEven(vertDist / horzDist * 1000.0) / 10.0;
}

// Rounds first, so the log shows whole numbers in the grouped integer format.
std::string formatted(double value) { return TStringUtils::IntToStrFormated(core::roundHalfEven(value)); }

// Time stamp with milliseconds in the file format settings, used in log lines.
std::string dateText(TDateTime value) {
    return core::formatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value, core::fileFormatSettings());
}

// Ascent and descent with a 3 m threshold, counted at summits and valleys.
// `heightAt(j)` for j in [start, count); `strictDesc`: a valley counts only when
// it lies strictly more than 3 m below the running high.
template <class HeightAt>
void countAscDesc(int start, int count, HeightAt heightAt, bool strictDesc, double& asc, double& desc) {
    // Both results start at zero, so an empty or out-of-range start yields 0/0.
    asc = 0;
    desc = 0;
    if (start < 0 || start >= count) return;
    // low and high are the extremes seen since the last counted summit or valley. Every rise and
    // fall is measured from them.
    double low = heightAt(start);
    double high = low;
    for (int j = start + 1; j < count; ++j) {
        const double h = heightAt(j);
        const bool last = j == count - 1;
        // The 0 for the last point is never read, because each test below checks `last ||` first.
        const double next = last ? 0 : heightAt(j + 1);
        // The two tests differ only at exactly the threshold. With high 100, a height of 97 counts
        // as a valley in the non-strict test but not in the strict one.
        const bool below = strictDesc ? h < high - kAscDescThreshold : h <= high - kAscDescThreshold;
        // A summit is a point at least 3 above the running low that is higher than its successor,
        // or is the last point. This test runs first, so it wins when a point also qualifies as a
        // valley. Example: heights 100, 102, 105, 104 give ascent 5 at 105, because 105 >= 103 and
        // 105 > 104.
        if (h >= low + kAscDescThreshold && (last || h > next)) {
            asc += h - low;
            // Resetting both extremes to the turning point makes the next rise or fall start here,
            // so no height difference is counted twice.
            low = high = h;
        } else if (below && (last || next > h)) {
            desc += high - h;
            low = high = h;
        } else {
            low = std::min(low, h);
            high = std::max(high, h);
        }
    }
}

// Summary of an empty list. minPace is not among these fields; recalcAscDesc clears it itself.
void resetToZero(TGPXList& list) {
    list.minHeight = 0;
    list.diffHeight = 0;
    list.diffPace = 0;
    list.dist = 0;
    list.hmAsc = 0;
    list.hmDesc = 0;
    list.duration = 0;
}

}  // namespace

// ---- TGPXRawList -----------------------------------------------------------------

int TGPXRawList::addPoint(TGPXRawData* point) {
    // Keeps the raw height range current. The starting values of minHeight and maxHeight come from
    // the list's owner.
    minHeight = std::min(minHeight, point->height);
    maxHeight = std::max(maxHeight, point->height);
    return add(point);
}

// Groups consecutive raw points into segments of roughly `diff` seconds. Each segment gets its
// duration, distances, gradient and pace. The result ends with a terminal entry at the last point,
// and its total duration may be stretched to sequenceDur.
std::unique_ptr<TGPXList> TGPXRawList::getGPXList(std::int32_t diff, std::int32_t sequenceDur) const {
    auto list = std::make_unique<TGPXList>();
    // An empty raw list gives an empty list with the summary fields at their defaults.
    if (empty()) return list;
    // Entry heights are stored relative to minHeight, so diffHeight is the full height range.
    list->minHeight = minHeight;
    list->diffHeight = maxHeight - minHeight;
    list->minPace = 0;
    list->diffPace = 0;
    list->dist = 0;
    list->hmAsc = 0;
    list->hmDesc = 0;
    // Distance limit for long, nearly motionless segments: round(diff / 6 * 10). Example: diff 15
    // gives 25.
    const double shortLimit = static_cast<double>(core::roundHalfEven(diff / 6.0 * 10.0));
    const int n = count();

    // Starts a new segment at a raw point. The entry takes that point's position and its height
    // relative to the minimum.
    auto newEntry = [&](const TGPXRawData* p) {
        auto* entry = new TGPXData();
        entry->height = p->height - list->minHeight;
        entry->lat = p->lat;
        entry->lon = p->lon;
        list->add(entry);
        return entry;
    };

    // start is the segment's first raw point and T is its time. horzAcc and slopeAcc sum the
    // horizontal and slope distances inside the segment.
    const TGPXRawData* start = items(0);
    TGPXData* cur = newEntry(start);
    TDateTime T = start->time;
    double horzAcc = 0;
    double slopeAcc = 0;
    double riseSum = 0;
    double fallSum = 0;

    for (int i = 1; i < n; ++i) {
        const TGPXRawData* pi = items(i);
        const TGPXRawData* prev = items(i - 1);
        // pi's slope distance is added before the segment decision. When the segment closes at
        // prev, it is taken off again, because that step belongs to the next segment.
        if (pi->dist > 0) slopeAcc += pi->dist;
        const double delta = pi->height - prev->height;
        if (delta > 0)
            riseSum += delta;
        else
            fallSum -= delta;

        // Both times are measured from the segment start T.
        const double e = elapsedSec(T, pi->time);
        const double ePrev = elapsedSec(T, prev->time);
        // The segment keeps growing while pi is within diff of its start, or while prev is at
        // least 0.1 s and under diff from it. So a segment ends at the first point at or past
        // diff, once the next point arrives. Example with diff 15 and points at 0, 5, 10, 14, 20,
        // 25: the point at 20 is still taken, and the segment closes at 20 with 20 s when 25
        // arrives.
        if (e <= diff || (ePrev >= 0.1 && ePrev < diff)) {
            horzAcc += pi->horzDist;
            continue;
        }
        // The segment spans start to prev.
        cur->sec = ePrev;
        slopeAcc -= pi->dist;
        // More than twice diff seconds with less than 10 covered counts as a pause. The segment
        // time is capped to diff, so the pause does not stretch the course.
        if (cur->sec > 2.0 * diff && slopeAcc < 10) {
            mlog::info("Should be pause: " + dateText(T) + "-" + dateText(prev->time) + ": " +
                       core::floatToStr(cur->sec, core::fileFormatSettings()) + " " +
                       std::to_string(2 * diff) + " " +
                       core::floatToStr(slopeAcc, core::fileFormatSettings()));
            cur->sec = diff;
        }
        // prev lies at least 0.1 s after the start, so the segment closes at prev and the next one
        // begins there. Otherwise pi is the first point after start and is already past diff, and
        // the else branch closes the segment at pi itself.
        if (cur->sec >= 0.1) {
            cur->horzDist = horzAcc;
            cur->vertDist = prev->height - start->height;
            cur->dist = slopeAcc;
            list->dist += cur->dist;
            cur->gradient = cur->horzDist <= 0 ? 0 : roundedGradient(cur->vertDist, cur->horzDist);
            // For a long segment that covers less than shortLimit, a gradient outside 0.5 to 1.5
            // times the previous entry's gradient is replaced by it. count() > 1 ensures such an
            // entry exists, since cur is the last entry.
            if (cur->sec > 2.0 * diff && cur->dist < shortLimit && list->count() > 1) {
                const double prevGradient = list->items(list->count() - 2)->gradient;
                if (cur->gradient > 1.5 * prevGradient || cur->gradient < 0.5 * prevGradient)
                    cur->gradient = prevGradient;
            }
            // The prev-to-pi step already seen seeds the new segment's sums.
            start = prev;
            T = prev->time;
            horzAcc = pi->horzDist;
            slopeAcc = pi->dist;
            cur = newEntry(prev);
        } else {
            // The segment runs start to pi and takes e seconds. pi's slope distance, removed
            // above, is added back.
            cur->sec = e;
            cur->horzDist = horzAcc + pi->horzDist;
            cur->vertDist = pi->height - start->height;
            cur->dist = slopeAcc + pi->dist;
            list->dist += cur->dist;
            cur->gradient = cur->horzDist <= 0 ? 0 : roundedGradient(cur->vertDist, cur->horzDist);
            start = pi;
            T = pi->time;
            horzAcc = 0;
            slopeAcc = 0;
            cur = newEntry(pi);
        }
    }

    // Closes the open segment unless its start already has the last point's time, then adds the
    // terminal entry at the last point. Here a horizontal distance up to 1 gives gradient 0.
    const TGPXRawData* lastPoint = items(n - 1);
    if (msOf(T) != msOf(lastPoint->time)) {
        cur->sec = elapsedSec(T, lastPoint->time);
        cur->horzDist = horzAcc;
        cur->vertDist = lastPoint->height - start->height;
        cur->dist = slopeAcc;
        list->dist += cur->dist;
        cur->gradient = cur->horzDist <= 1 ? 0 : roundedGradient(cur->vertDist, cur->horzDist);
        newEntry(lastPoint);
    }

    // Raw ascent and descent, replaced by the smoothed values below.
    countAscDesc(
        0, n, [this](int j) { return items(j)->height; }, false, list->hmAsc, list->hmDesc);

    // pace is slope distance per second. minPace starts at 0, so it only drops below 0 for a
    // negative pace. diffPace holds the maximum until it becomes the range below.
    double total = 0;
    for (TGPXData* entry : *list) {
        total += entry->sec;
        entry->pace = entry->sec > 0 ? entry->dist / entry->sec : 0;
        list->minPace = std::min(list->minPace, entry->pace);
        list->diffPace = std::max(list->diffPace, entry->pace);
    }
    list->diffPace -= list->minPace;

    // Whole missing seconds are spread one at a time, every `step` entries, wrapping to the start.
    // Example: 10 entries and 3 missing give step 3, so entries 0, 3 and 6 each gain one. With
    // more missing seconds than entries, step is 0 and all of them go to entry 0.
    if (sequenceDur > 0 && total < sequenceDur) {
        const std::int64_t missing = core::truncToInt64(sequenceDur - total);
        const int entries = list->count();
        const std::int64_t step = missing < 1 ? 0 : entries / missing;
        std::int64_t index = 0;
        for (std::int64_t s = 0; s < missing; ++s) {
            list->items(static_cast<int>(index))->sec += 1;
            index += step;
            if (index >= entries) index = 0;
        }
        total = sequenceDur;
    }

    // The terminal entry marks only the end position and height. It carries no time or distance.
    TGPXData* terminal = list->last();
    terminal->sec = 0;
    terminal->horzDist = 0;
    terminal->vertDist = 0;
    terminal->gradient = 0;
    terminal->dist = 0;

    list->duration = total;
    mlog::info("Generate GPX-Data with distance " + formatted(list->dist) + "m and " +
               TStringUtils::getDurationStr(list->duration) + "h");
    mlog::info("Original Asc/Dsc " + formatted(riseSum) + "/" + formatted(fallSum) + " for " +
               TStringUtils::IntToStrFormated(n) + " entries");
    mlog::info("Smooth   Asc/Dsc " + formatted(list->hmAsc) + "/" + formatted(list->hmDesc));
    // Replaces the raw-point ascent and descent with counts over the segment heights, using the
    // strict valley test.
    list->recalcAscDesc();
    mlog::info("Smooth   Asc/Dsc " + formatted(list->hmAsc) + "/" + formatted(list->hmDesc) + " for " +
               TStringUtils::IntToStrFormated(list->count()) + " entries");
    return list;
}

// ---- TGPXData ---------------------------------------------------------------------

double TGPXData::calcKmH() const { return sec > 0 ? 3600.0 / sec * dist / 1000.0 : 0; }

// ---- TGPXList ---------------------------------------------------------------------

void TGPXList::recalcAscDesc() {
    // An empty list gets a zero summary, including minPace.
    if (empty()) {
        resetToZero(*this);
        minPace = 0;
        return;
    }
    // Heights are stored relative to minHeight. They are made absolute here, and made relative to
    // the new minimum at the end.
    for (TGPXData* entry : *this) entry->height += minHeight;
    // Sentinels that the first entry overwrites. diffHeight holds the maximum until it is turned
    // into the range.
    minHeight = 10000;
    diffHeight = -10000;
    minPace = 0;
    diffPace = 0;
    hmAsc = 0;
    hmDesc = 0;
    double rises = 0;
    double falls = 0;
    for (int j = 0; j < count(); ++j) {
        const TGPXData* entry = items(j);
        minHeight = std::min(minHeight, entry->height);
        diffHeight = std::max(diffHeight, entry->height);
        minPace = std::min(minPace, entry->pace);
        diffPace = std::max(diffPace, entry->pace);
        if (j > 0) {
            const double delta = entry->height - items(j - 1)->height;
            if (delta > 0)
                rises += delta;
            else
                falls -= delta;
        }
    }
    // Strict valley test, on the absolute heights.
    countAscDesc(
        0, count(), [this](int j) { return items(j)->height; }, true, hmAsc, hmDesc);
    diffHeight -= minHeight;
    diffPace -= minPace;
    for (TGPXData* entry : *this) {
        entry->height -= minHeight;
        // Pace is made relative to its minimum as well, like height.
        entry->pace -= minPace;
    }
    // rises and falls, the unfiltered sums, only go to the log.
    mlog::info("Recalc   Asc/Dsc " + formatted(rises) + "/" + formatted(falls));
}

// Like recalcAscDesc, but duration, distance, height maximum, pace and ascent/descent are taken
// only from startPos on. minHeight is still taken over the whole list, so every stored height
// stays relative to one base.
void TGPXList::recalcProperties(std::int32_t startPos) {
    mlog::info("recalc GPX-Properties with " + TStringUtils::IntToStrFormated(startPos) + "/" +
               TStringUtils::IntToStrFormated(count()) + " entries");
    if (empty()) {
        resetToZero(*this);
        return;
    }
    for (TGPXData* entry : *this) entry->height += minHeight;
    minHeight = 10000;
    diffHeight = -10000;
    // minPace is not reset here, so the minimum search starts from its stored value.
    diffPace = 0;
    dist = 0;
    hmAsc = 0;
    hmDesc = 0;
    duration = 0;
    for (const TGPXData* entry : *this) minHeight = std::min(minHeight, entry->height);
    // A negative start counts from the first entry.
    const int from = std::max(0, startPos);
    double rises = 0;
    double falls = 0;
    for (int j = from; j < count(); ++j) {
        const TGPXData* entry = items(j);
        duration += entry->sec;
        diffHeight = std::max(diffHeight, entry->height);
        minPace = std::min(minPace, entry->pace);
        diffPace = std::max(diffPace, entry->pace);
        dist += entry->dist;
        if (j > from) {
            const double delta = entry->height - items(j - 1)->height;
            if (delta > 0)
                rises += delta;
            else
                falls -= delta;
        }
    }
    // Non-strict valley test, from the same start.
    countAscDesc(
        from, count(), [this](int j) { return items(j)->height; }, false, hmAsc, hmDesc);
    // A start beyond the last entry leaves no height range.
    if (diffHeight < minHeight) diffHeight = minHeight;
    // Heights and pace of every entry, including those before startPos, are made relative to the
    // new minimums.
    diffHeight -= minHeight;
    diffPace -= minPace;
    for (TGPXData* entry : *this) {
        entry->height -= minHeight;
        entry->pace -= minPace;
    }
    mlog::info("Recalc   Asc/Dsc " + formatted(rises) + "/" + formatted(falls));
}
