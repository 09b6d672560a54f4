// Merging of a lap's raw samples into combined entries, the course points the
// rider passes meanwhile, and the appenders of a lap's value entries.

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include "core/MyLog.h"
#include "core/Numbers.h"
#include "model/GPX.h"
#include "ride/RideTime.h"
#include "ride/TrainingValues.h"

namespace {


// The eight merged values with their running sums and counts.
struct MergedField {
    // Pointers to members let one loop over kFields read and write the same three fields of any
    // TTrainingValue. A value of -1 marks a field with no sample, as isEmptyEntry and the fold in
    // combineValues rely on.
    std::int32_t TTrainingValue::*value;
    std::int32_t TTrainingValue::*sum;
    std::int32_t TTrainingValue::*count;
    std::int32_t bound;  // highest value a same-moment duplicate may bring
};

// The order fixes the index into Group::sum and Group::count, so index 2 is watt, which xdist
// logs. Reordering the entries shifts those indexes, and the size must stay equal to Group's
// arrays.
constexpr std::array<MergedField, 8> kFields{{
    {&TTrainingValue::bpm, &TTrainingValue::bpmSum, &TTrainingValue::bpmCount, 299},
    {&TTrainingValue::rpm, &TTrainingValue::rpmSum, &TTrainingValue::rpmCount, 299},
    {&TTrainingValue::watt, &TTrainingValue::wattSum, &TTrainingValue::wattCount, 4999},
    {&TTrainingValue::balance, &TTrainingValue::balanceSum, &TTrainingValue::balanceCount, 1000},
    {&TTrainingValue::core, &TTrainingValue::coreSum, &TTrainingValue::coreCount, 4999},
    {&TTrainingValue::coreHsi, &TTrainingValue::coreHsiSum, &TTrainingValue::coreHsiCount, 100},
    {&TTrainingValue::smo2, &TTrainingValue::smo2Sum, &TTrainingValue::smo2Count, 9999},
    {&TTrainingValue::climb, &TTrainingValue::climbSum, &TTrainingValue::climbCount, 4999},
}};

// An entry is empty only when it is no target, its distance is exactly -1 and every merged value
// is -1. Both merge stages skip such entries, so they never start, join or end a group.
bool isEmptyEntry(const TTrainingValue& v) {
    if (v.isTarget || v.distance != -1.0) return false;
    for (const MergedField& f : kFields) {
        if (v.*f.value != -1) return false;
    }
    return true;
}

std::int32_t roundInt(double v) { return core::roundHalfEvenInt(v); }

std::string num(double v, const TFormatSettings& fs) { return core::floatToStr(v, fs); }

// The send-logs request of the merge: one call per handler set.
std::mutex sendLogsMutex;
std::function<void(const std::string&)> sendLogsHandler;
// Cleared by each setSendLogsHandler call and set by the first request after it, so a handler runs
// at most once until a new one is set.
bool sendLogsDone = false;

// The handler is copied under the mutex but called after the guard is gone. A handler that calls
// setSendLogsHandler would otherwise block on the same non-recursive std::mutex.
void requestSendLogs(const std::string& addOn) {
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard<std::mutex> guard(sendLogsMutex);
        // With no handler set, the request is dropped without marking it done, so a handler set
        // later still gets the next request.
        if (sendLogsDone || !sendLogsHandler) return;
        sendLogsDone = true;
        handler = sendLogsHandler;
    }
    // Only exceptions derived from std::exception are caught and logged; anything else thrown by
    // the handler leaves this function.
    try {
        handler(addOn);
    } catch (const std::exception& e) {
        mlog::error(std::string("send logs after a merge error failed: ") + e.what());
    }
}

// The open group of one merge.
struct Group {
    std::int32_t first = -1;  // index of its first item; -1 = none open
    std::int32_t startTime = 0;
    std::int32_t endTime = 0;
    std::array<std::int64_t, 8> sum{};
    std::array<std::int64_t, 8> count{};
    double distance = 0;
};

}  // namespace

// Resetting sendLogsDone re-arms the one-shot request, so the next merge failure calls the new
// handler.
void TTrainingValueList::setSendLogsHandler(std::function<void(const std::string& addOn)> handler) {
    std::lock_guard<std::mutex> guard(sendLogsMutex);
    sendLogsHandler = std::move(handler);
    sendLogsDone = false;
}

// The four stages run under one list lock and each has its own try, so a failure in one stage is
// logged and the next stage still runs. nextToCombineIndex is left at the open provisional group's
// head (or at count()), so the next call resumes that group. The send-logs request is made only
// after the lock is released.
void TTrainingValueList::combineValues(bool force, TTrainingGPXValueListList* gpxValueListList,
                                       const TFormatSettings& myFormatSettings, std::int32_t sender) {
    // Holds the first failing stage only; later failures are logged but do not replace it.
    std::int32_t failedStage = -1;
    {
        auto guard = lock();
        inCombine = true;
        std::int32_t step = 1;
        std::int32_t n = count();
        // Entries before nextToCombineIndex were merged by an earlier call and are never touched.
        // For example, with n = 5 and a stored index of 7, next becomes 5 and no stage loop runs.
        const std::int32_t next = std::clamp(nextToCombineIndex, 0, n);
        std::int32_t current = -1;
        // Logs each failure with its stage and context fields, and keeps the first stage number
        // for the send-logs request after the lock.
        const auto fail = [&](std::int32_t stage, const std::string& fields, const std::exception& e) {
            mlog::error("CombineValuesError(" + std::to_string(stage) + "):" + fields + " " + e.what());
            if (failedStage < 0) failedStage = stage;
        };
        // The context is sender/step/n/next/current. step shows how far the stage got when it
        // threw.
        const auto shortFields = [&]() {
            return std::to_string(sender) + "/" + std::to_string(step) + "/" + std::to_string(n) + "/" +
                   std::to_string(next) + "/" + std::to_string(current);
        };

        // Stage 0: entries that hold no object.
        try {
            step = 2;
            // Walking from the end backwards means a deletion only shifts entries that were
            // already visited. n is kept equal to the live count for the later stages.
            for (current = n - 1; current >= next; --current) {
                if (items(current)) continue;
                mlog::info("need to delete invalid TrainingValueList-entry: " + std::to_string(current));
                deleteAt(current);
                mlog::info("deleted invalid TrainingValueList-entry");
                --n;
            }
        } catch (const std::exception& e) {
            fail(0, shortFields(), e);
        }

        // Stage 1: raw samples of the same moment fold into the first of them.
        try {
            step = 3;
            // Runs backwards down to next + 1, so before (current - 1) never lies in the already
            // merged part of the list.
            for (current = n - 1; current >= next + 1; --current) {
                TTrainingValue* item = items(current);
                if (item->isTarget || isEmptyEntry(*item)) continue;
                TTrainingValue* before = items(current - 1);
                // Only two raw samples with the very same milliseconds fold. Combined entries,
                // targets and empty entries stay as they are.
                if (item->milliseconds != before->milliseconds || !item->rawValue || !before->rawValue)
                    continue;
                step = 4;
                bool folded = true;
                try {
                    for (const MergedField& f : kFields) {
                        const std::int32_t v = item->*f.value;
                        // A value moves only into an empty slot of the earlier entry, and only if
                        // it lies in 0..bound. With before.bpm = -1 and item.bpm = 142, before
                        // gets 142; if before already has 140, it keeps 140.
                        if (before->*f.value == -1 && v >= 0 && v <= f.bound) before->*f.value = v;
                    }
                    // Distances from -1 up to 1000 (both excluded) are added to the earlier
                    // entry's distance. If that distance rounds to -1 (none yet), it is replaced
                    // instead of adding to the -1.
                    if (item->distance > -1 && item->distance < 1000) {
                        if (core::roundHalfEven(before->distance) == -1)
                            before->distance = item->distance;
                        else
                            before->distance += item->distance;
                    }
                } catch (const std::exception& e) {
                    folded = false;
                    fail(1, shortFields(), e);
                    try {
                        mlog::info("Values: " + std::to_string(item->bpm) + " " + std::to_string(item->rpm) +
                                   " " + std::to_string(item->watt) + " " +
                                   num(item->distance, myFormatSettings));
                    } catch (const std::exception& e2) {
                        mlog::info(std::string("Can\u00b4t output values: ") + e2.what());
                    }
                }
                // The later sample is deleted even when copying failed, so a bad entry cannot
                // block the list. The loop then stops after the first failure.
                deleteAt(current);
                --n;
                step = 3;
                if (!folded) break;
            }
        } catch (const std::exception& e) {
            fail(1, shortFields(), e);
        }

        // Stage 2: groups of one combine interval each.
        Group group;
        // Indexes of samples merged into a group. They stay in the list while stage 2 runs, so
        // group.first and later indexes remain valid, and stage 3 deletes them.
        std::vector<std::int32_t> absorbed;
        // Head of the group left open when force is false. Its index is looked up again after
        // stage 3 deletions have moved it.
        const TTrainingValue* provisional = nullptr;
        try {
            step = 10;
            // Read once per call, so every group of this call uses the same length in
            // milliseconds.
            const std::int32_t interval = combineBecauseOfTimeRatio.load();

            const auto xdist = [&](const char* tag, const TTrainingValue& item) {
                mlog::info(std::string(tag) + num(group.distance, myFormatSettings) + " " +
                           num(item.distance, myFormatSettings) + " " + std::to_string(item.milliseconds) +
                           " " + std::to_string(group.sum[2]) + " " + std::to_string(group.count[2]) + " " +
                           std::to_string(item.watt));
            };
            // Values of the group onto its first item; values without samples keep the item's own.
            const auto setAverages = [&](TTrainingValue& head) {
                // Averages use 64-bit sums. Example: watt sums 610 over 3 samples → 203.33 → 203.
                // A field with count 0 keeps the head's own value.
                for (std::size_t f = 0; f < kFields.size(); ++f) {
                    if (group.count[f] > 0)
                        head.*kFields[f].value = roundInt(static_cast<double>(group.sum[f]) / group.count[f]);
                }
            };
            // Closes the open group into its head entry. Its distance is scaled to the time since
            // the last stored entry, and the head is handed to the course points. It must run
            // before the distance window moves on to the next group.
            const auto finish = [&](const char* reason, std::int32_t currentMs) {
                step = 20;
                TTrainingValue& head = *items(group.first);
                head.rawValue = false;
                setAverages(head);
                head.millisecondsEnd = group.endTime;
                // Zero sums and counts mark the head as closed, so a later call starting from it
                // takes its value instead of resuming stale sums.
                for (const MergedField& f : kFields) {
                    head.*f.sum = 0;
                    head.*f.count = 0;
                }
                head.reason = reason;
                // Displayable before the course point, which may fail on its own.
                head.toDisplay = true;
                step = 21;
                // The window is the time span over which group.distance was collected. With no
                // window, a non-pause head gets distance 0 and returns before the course points
                // and lastStoredMilliseconds are updated.
                const std::int32_t window = millisecondsDistanceEnd - millisecondsDistanceStart;
                if (window <= 0 && !head.isPause) {
                    head.distance = 0;
                    return;
                }
                // Example: group.distance 20 m, window 4000 ms, covered 2000 ms gives 20 × 2000 /
                // 4000 = 10 m. Pause entries and groups without distance get 0.
                const std::int32_t covered = head.millisecondsEnd - lastStoredMilliseconds;
                head.distance = group.distance > 0 && !head.isPause
                                    ? group.distance * (static_cast<double>(covered) / window)
                                    : 0;
                if (head.distance > 80 || head.distance < 0.05) {
                    mlog::info(
                        std::string("[XDIST] Cumulate because of ") + reason +
                        (head.distance > 80 ? " (>80): " : " (<0.05): ") + std::to_string(group.startTime) +
                        " " + std::to_string(currentMs) + " " + std::to_string(lastStoredMilliseconds) + " " +
                        std::to_string(head.millisecondsEnd) + "/" +
                        std::to_string(millisecondsDistanceStart) + " " +
                        std::to_string(millisecondsDistanceEnd) + " " +
                        num(group.distance, myFormatSettings) + " " + num(head.distance, myFormatSettings));
                }
                step = 22;
                // Only a running course list with parts takes the head, and only once its end is
                // at or after firstTimeInMillis. An exception thrown by addValues ends stage 2 in
                // its catch.
                if (gpxValueListList && gpxValueListList->running && gpxValueListList->count() > 0 &&
                    head.millisecondsEnd >= gpxValueListList->firstTimeInMillis) {
                    if (TTrainingGPXValueList* part = gpxValueListList->last())
                        part->addValues(head, covered, myFormatSettings);
                }
                // Updated only when finish reaches this point, so the next head's covered time
                // starts from this head's end.
                lastStoredMilliseconds = head.millisecondsEnd;
            };

            for (current = next; current < n; ++current) {
                step = 11;
                TTrainingValue* item = items(current);
                if (item->isTarget || isEmptyEntry(*item)) continue;
                // The first group of a call takes a stored sum and count when the item has them,
                // because that item is the provisional head left by the previous call. Otherwise
                // it takes the item's own value.
                if (group.first < 0) {
                    step = 12;
                    group.first = current;
                    group.startTime = item->milliseconds;
                    group.endTime = item->millisecondsEnd > 0 ? item->millisecondsEnd : item->milliseconds;
                    for (std::size_t f = 0; f < kFields.size(); ++f) {
                        const MergedField& field = kFields[f];
                        if (item->*field.count >= 1) {
                            group.sum[f] = item->*field.sum;
                            group.count[f] = item->*field.count;
                        } else if (item->*field.value >= 0) {
                            group.sum[f] = item->*field.value;
                            group.count[f] = 1;
                        }
                    }
                    if (item->distance > -1) group.distance = item->distance;
                } else if (item->milliseconds - group.startTime > interval && !(force && current >= n - 3)) {
                    step = 13;
                    finish("Time", item->milliseconds);
                    step = 14;
                    // The new group starts at this item with its plain values, not with stored
                    // sums.
                    group = Group{};
                    group.first = current;
                    group.startTime = item->milliseconds;
                    group.endTime = item->milliseconds;
                    // The new window starts where the previous group's window ended. finish above
                    // had to read the old window first.
                    millisecondsDistanceStart = millisecondsDistanceEnd;
                    for (std::size_t f = 0; f < kFields.size(); ++f) {
                        const std::int32_t v = item->*kFields[f].value;
                        if (v >= 0) {
                            group.sum[f] = v;
                            group.count[f] = 1;
                        }
                    }
                    // Only samples later than the window end add distance, and each one pushes the
                    // window end forward. A group whose items never pass the window end keeps
                    // distance 0.
                    if (item->distance > 0 && item->milliseconds > millisecondsDistanceEnd) {
                        millisecondsDistanceEnd = item->milliseconds;
                        group.distance = item->distance;
                        if (group.distance > 80) xdist("[XDIST] Cumulate (1, >80): ", *item);
                    }
                } else {
                    step = 15;
                    group.endTime = item->milliseconds;
                    // Merged samples stay in the list until stage 3, so indexes used by later
                    // iterations and by finish do not shift.
                    absorbed.push_back(current);
                    for (std::size_t f = 0; f < kFields.size(); ++f) {
                        const std::int32_t v = item->*kFields[f].value;
                        if (v >= 0) {
                            group.sum[f] += v;
                            ++group.count[f];
                        }
                    }
                    if (item->distance > 0 && item->milliseconds > millisecondsDistanceEnd) {
                        millisecondsDistanceEnd = item->milliseconds;
                        group.distance += item->distance;
                        if (group.distance > 80) xdist("[XDIST] Add (0, >80): ", *item);
                    }
                }
            }
            // With force, the last group is closed like any other. Without it, the group stays
            // open as a provisional head for the next call.
            if (group.first >= 0) {
                if (force) {
                    finish("Force", group.endTime);
                } else {
                    step = 16;
                    TTrainingValue& head = *items(group.first);
                    head.rawValue = false;
                    setAverages(head);
                    head.millisecondsEnd = group.endTime;
                    // The raw sums and counts are stored in the head, so the next call can resume
                    // the exact average instead of averaging an average.
                    for (std::size_t f = 0; f < kFields.size(); ++f) {
                        head.*kFields[f].sum = static_cast<std::int32_t>(group.sum[f]);
                        head.*kFields[f].count = static_cast<std::int32_t>(group.count[f]);
                    }
                    head.reason = "Prov";
                    // The unscaled group distance is kept, because the group's share of the window
                    // is only known once it closes.
                    head.distance = group.distance;
                    head.toDisplay = true;
                    provisional = &head;
                }
            }
        } catch (const std::exception& e) {
            const std::int32_t parts = gpxValueListList ? gpxValueListList->count() : 0;
            fail(2,
                 std::to_string(sender) + "/" + std::to_string(step) + "/" + std::to_string(n) + "/" +
                     std::to_string(next) + "/" + std::to_string(group.first) + "/" +
                     std::to_string(count()) + "/" + std::to_string(current) + "/" + std::to_string(parts),
                 e);
        }

        // Stage 3: the absorbed samples go, highest index first.
        try {
            step = 30;
            // Deleting the highest index first keeps every lower stored index pointing at the same
            // entry. The group heads are never in this list.
            for (auto it = absorbed.rbegin(); it != absorbed.rend(); ++it) deleteAt(*it);
        } catch (const std::exception& e) {
            fail(3, std::to_string(sender) + "/" + std::to_string(step), e);
        }
        // The pointer survives deletions of other entries, so indexOf finds the head at its new
        // position.
        const std::int32_t provisionalIndex = provisional ? indexOf(provisional) : -1;
        nextToCombineIndex = provisionalIndex >= 0 ? provisionalIndex : count();
        inCombine = false;
    }
    // Runs after the list lock is released, so the handler cannot block on that lock.
    if (failedStage >= 0) requestSendLogs("(combineValueError(" + std::to_string(failedStage) + "))");
}

// ---- Course points ------------------------------------------------------------------

void TTrainingGPXValueList::addValues(const TTrainingValue& e, std::int32_t newMillis,
                                      const TFormatSettings& myFormatSettings) {
    // Tells which part of the method threw, for the log in the catch below.
    std::int32_t step = 1;
    try {
        if (e.isTarget) return;
        // Each raw point's dist is the length of the leg leading to it. curPos is the next point
        // still ahead, and doneMeters and doneMillis are the distance and time carried since the
        // last point reached.
        const std::int32_t points = gpxRawList ? gpxRawList->count() : 0;
        const auto newPoint = [&](const TGPXRawData& raw, TDateTime time) {
            auto p = std::make_unique<TTrainingGPXValue>();
            p->lat = raw.latStr;
            p->lon = raw.lonStr;
            p->ele = raw.heightCalc;
            p->eleStr = raw.heightCalcStr;
            p->time = time;
            return p;
        };
        const auto plusMs = [](TDateTime t, std::int64_t ms) {
            return ride::plusMs(t, static_cast<double>(ms));
        };

        step = 2;
        if (e.isPause) {
            // A paused rider stays at the last point reached.
            const std::int32_t at = curPos == 0 ? 0 : curPos - 1;
            if (at < 0 || at >= points || !gpxRawList->items(at)) return;
            auto p = newPoint(*gpxRawList->items(at), plusMs(lastTime, newMillis));
            p->distance = 0;
            p->cadence = 0;
            p->power = 0;
            p->heartrate = e.bpm;
            p->balance = e.balance;
            p->core = e.core;
            p->coreHsi = e.coreHsi;
            p->smo2 = e.smo2;
            lastTime = p->time;
            add(p.release());
            return;
        }

        step = 3;
        // curPos at or past points means every point was reached; entries after that add nothing.
        if (curPos < 0 || curPos >= points) return;  // the course is finished
        // Example: 12 m carried plus an entry of 20 m gives 32 m beyond the last reached point.
        const double reached = doneMeters + e.distance;
        const std::array<std::int32_t, 7> values{e.bpm, e.rpm, e.watt, e.balance, e.core, e.coreHsi, e.smo2};
        std::array<std::int32_t*, 7> carried{&lastBPM,  &lastRPM,     &lastWatt, &lastBalance,
                                             &lastCore, &lastCoreHsi, &lastSmo2};

        step = 4;
        // The next point is still ahead, so no point is added. Time, metres and time-weighted
        // values are carried into the next entry.
        if (gpxRawList->items(curPos)->dist > reached) {
            // The next point is still ahead: carry the time, distance and values.
            const std::int64_t total = static_cast<std::int64_t>(doneMillis) + newMillis;
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (doneMillis <= 0 || total <= 0)
                    *carried[i] = values[i];
                else
                    *carried[i] = roundInt(static_cast<double>(*carried[i]) * doneMillis / total +
                                           static_cast<double>(values[i]) * newMillis / total);
            }
            doneMillis += newMillis;
            doneMeters += e.distance;
            return;
        }

        step = 5;
        // Stays at points when the legs from curPos add up to less than reached. Then every
        // remaining point is emitted and leftMeters stays 0.
        std::int32_t lastReached = points;  // past the end: the course ends first
        double leftMeters = 0;
        double sum = 0;
        // Example: legs of 30 m and 50 m from curPos with reached = 60: after the first leg sum =
        // 30, then 30 + 50 > 60, so lastReached = curPos and leftMeters = 30.
        for (std::int32_t i = curPos; i < points; ++i) {
            const double d = gpxRawList->items(i)->dist;
            if (sum + d == reached) {
                lastReached = i;
                break;
            }
            if (sum + d > reached) {
                lastReached = i - 1;
                leftMeters = reached - sum;
                break;
            }
            sum += d;
        }
        const std::int64_t span = static_cast<std::int64_t>(newMillis) + doneMillis;
        // The time is split in proportion to the metres. Continuing the example with span 6000 ms:
        // 6000 × 30 / 60 = 3000 ms is carried beyond the last point, and 3000 ms lead up to it.
        const std::int32_t leftMillis =
            leftMeters > 0 && reached > 0 ? roundInt(static_cast<double>(span) * leftMeters / reached) : 0;
        const std::int64_t untilLast = span - leftMillis;

        step = 6;
        for (std::int32_t i = curPos; i <= lastReached && i < points; ++i) {
            const TGPXRawData& raw = *gpxRawList->items(i);
            const bool carriedIn = i == curPos && doneMillis > 0;
            std::int64_t offset;
            // Each offset is counted from lastTime, which moves to each added point, so it is the
            // time since the previous point and not since the entry began.
            if (lastReached == curPos) {
                offset = untilLast;
            } else if (carriedIn) {
                // No distance in the entry: the point was reached within the carried time.
                offset = (e.distance > 0 ? roundInt(newMillis * (raw.dist - doneMeters) / e.distance) : 0) +
                         static_cast<std::int64_t>(doneMillis);
            } else {
                // A point reached later within the same entry gets the entry's time in proportion
                // to its leg: a 10 m leg of a 20 m entry lasting 4000 ms gets 2000 ms.
                offset = e.distance > 0 ? roundInt(newMillis * raw.dist / e.distance) : 0;
            }
            auto p = newPoint(raw, plusMs(lastTime, offset));
            p->distance = raw.dist;
            // dist sums the legs of every emitted point, so it equals the course length covered so
            // far.
            dist += raw.dist;
            std::array<std::int32_t, 7> v = values;
            if (carriedIn) {
                // Time-weighted with the carried values; reached at once, the carried ones count.
                for (std::size_t k = 0; k < v.size(); ++k) {
                    // Example: offset 4000 with 3000 ms carried gives 1/4 of the new value and 3/4
                    // of the carried one. Offset 0 takes the carried value unchanged.
                    v[k] = offset > 0
                               ? roundInt(static_cast<double>(values[k]) * (offset - doneMillis) / offset +
                                          static_cast<double>(*carried[k]) * doneMillis / offset)
                               : *carried[k];
                }
            }
            p->heartrate = v[0];
            p->cadence = v[1];
            p->power = v[2];
            p->balance = v[3];
            p->core = v[4];
            p->coreHsi = v[5];
            p->smo2 = v[6];
            lastTime = p->time;
            add(p.release());
        }

        step = 7;
        // Recomputed over every point of this list on each call, so the result never depends on
        // earlier calls' partial sums.
        if (count() >= 2) {
            // Ascent and descent with a hysteresis of 3 m.
            double low = items(0)->ele;
            double high = low;
            double ascent = 0;
            double descent = 0;
            const std::int32_t c = count();
            for (std::int32_t i = 1; i < c; ++i) {
                const double h = items(i)->ele;
                const bool lastPoint = i == c - 1;
                // A rise counts only at a local top: at least 3 m above the running low and higher
                // than the next point, or the last point. Example: heights 100, 102, 105, 104 add
                // ascent 5 at 105.
                if (h >= low + 3 && (lastPoint || h > items(i + 1)->ele)) {
                    ascent += h - low;
                    low = high = h;
                } else if (h <= high - 3 && (lastPoint || items(i + 1)->ele > h)) {
                    descent += high - h;
                    low = high = h;
                } else {
                    low = std::min(low, h);
                    high = std::max(high, h);
                }
            }
            // updateAscDsc is raised only when the whole-metre part changes, so a change of a
            // fraction of a metre does not count as an update.
            if (std::trunc(ascent) != std::trunc(doneAsc) || std::trunc(descent) != std::trunc(doneDsc)) {
                doneAsc = ascent;
                doneDsc = descent;
                updateAscDsc = true;
            }
        }

        step = 8;
        // Moves past the last reached point. When the course ended inside this entry, curPos
        // becomes points + 1 and later entries return early.
        curPos = lastReached + 1;
        for (std::size_t i = 0; i < values.size(); ++i) *carried[i] = values[i];
        // The metres and time beyond the last point carry into the next entry, together with this
        // entry's values.
        doneMillis = leftMillis;
        doneMeters = leftMeters;
    } catch (const std::exception& ex) {
        mlog::error("addValues(" + std::to_string(step) + "): " + ex.what());
        // Rethrown after logging, so a caller such as combineValues' finish sees the failure and
        // records its stage.
        throw;
    }
}

// ---- Appenders --------------------------------------------------------------------------

namespace {

// The entry is built before the lock is taken and handed to the list with release(), so only the
// add runs under the lock. Raw samples are not displayable until a merge marks their group's head.
template <typename Set>
void appendEntry(TTrainingValueList& list, std::int32_t ms, bool isPause, bool raw, const char* reason,
                 Set set) {
    auto v = std::make_unique<TTrainingValue>();
    v->milliseconds = ms;
    v->isPause = isPause;
    v->rawValue = raw;
    v->toDisplay = !raw;
    v->reason = reason;
    set(*v);
    auto guard = list.lock();
    list.add(v.release());
}

}  // namespace

void TTrainingValueList::addBPMValue(std::int32_t milliseconds, std::int32_t bpm, bool isPause) {
    appendEntry(*this, milliseconds, isPause, true, "BPM", [&](TTrainingValue& v) { v.bpm = bpm; });
}

void TTrainingValueList::addRPMValue(std::int32_t milliseconds, std::int32_t rpm, bool isPause) {
    appendEntry(*this, milliseconds, isPause, true, "RPM", [&](TTrainingValue& v) { v.rpm = rpm; });
}

void TTrainingValueList::addWattValue(std::int32_t milliseconds, std::int32_t watt, std::int32_t balance,
                                      bool isPause) {
    appendEntry(*this, milliseconds, isPause, true, "Watt", [&](TTrainingValue& v) {
        v.watt = watt;
        v.balance = balance;
    });
}

void TTrainingValueList::addRunValue(std::int32_t milliseconds, std::int32_t speed, std::int32_t climb,
                                     double distance, bool isPause) {
    appendEntry(*this, milliseconds, isPause, true, "Run", [&](TTrainingValue& v) {
        v.watt = speed;
        v.climb = climb;
        v.distance = distance;
    });
}

void TTrainingValueList::addCoreValue(std::int32_t milliseconds, std::int32_t core, std::int32_t coreHSI,
                                      bool isPause) {
    appendEntry(*this, milliseconds, isPause, true, "Core", [&](TTrainingValue& v) {
        v.core = core;
        v.coreHsi = coreHSI;
    });
}

void TTrainingValueList::addSmo2Value(std::int32_t milliseconds, std::int32_t smo2, bool isPause) {
    appendEntry(*this, milliseconds, isPause, true, "SmO2", [&](TTrainingValue& v) { v.smo2 = smo2; });
}

void TTrainingValueList::addDistanceValue(std::int32_t milliseconds, double distance, bool isPause) {
    appendEntry(*this, milliseconds, isPause, true, "Distance",
                [&](TTrainingValue& v) { v.distance = distance; });
}

// Adds an already combined entry: not raw, displayable, and with all values and the reason set by
// the caller.
void TTrainingValueList::addValues(std::int32_t milliseconds, std::int32_t millisecondsEnd, std::int32_t watt,
                                   std::int32_t bpm, std::int32_t rpm, std::int32_t balance,
                                   std::int32_t core, std::int32_t coreHSI, std::int32_t smo2,
                                   std::int32_t climb, double distance, bool isPause,
                                   const std::string& reason) {
    auto v = std::make_unique<TTrainingValue>();
    v->milliseconds = milliseconds;
    v->millisecondsEnd = millisecondsEnd;
    v->watt = watt;
    v->bpm = bpm;
    v->rpm = rpm;
    v->balance = balance;
    v->core = core;
    v->coreHsi = coreHSI;
    v->smo2 = smo2;
    v->climb = climb;
    v->distance = distance;
    v->isPause = isPause;
    v->rawValue = false;
    v->toDisplay = true;
    v->reason = reason;
    auto guard = lock();
    add(v.release());
}

void TTrainingValueList::addPauseStart(std::int32_t milliseconds) {
    // A pause marker with all values left at the defaults of TTrainingValue.
    appendEntry(*this, milliseconds, true, false, "PauseStart", [](TTrainingValue&) {});
}

void TTrainingValueList::addPauseEnd(std::int32_t milliseconds) {
    auto guard = lock();
    appendEntry(*this, milliseconds, false, false, "PauseEnd", [](TTrainingValue&) {});
    // Start and end of the distance window both move to the pause end. A non-pause group then gets
    // distance 0 until a later sample with distance moves the window end.
    millisecondsDistanceStart = milliseconds;
    millisecondsDistanceEnd = milliseconds;
}
