// Dated body data: the lookups and the new-entry check of TRider.
#include "model/RiderDetails.h"

#include <exception>

#include "core/MyLog.h"
#include "model/Rider.h"

namespace {

// Index of the entry valid at `date`, walking from the last entry back; -1
// when no entry has a date not later than `date`.
int indexValidAt(const TRiderDetailsList& list, TDateTime date) {
    for (int i = list.count() - 1; i >= 0; --i) {
        if (date >= list.items(i)->date) return i;
    }
    return -1;
}

// The entry valid at `date`, or the latest one; none for an empty list.
TRiderDetails* lookup(const TRiderDetailsList* list, TDateTime date) {
    if (!list || list->empty()) return nullptr;
    if (date > 0) {
        const int index = indexValidAt(*list, date);
        if (index >= 0) return list->items(index);
    }
    return list->last();
}

// The lookup with the two logged guards of weight and height.
TRiderDetails* guardedLookup(const TRiderDetailsList* list, TDateTime date, const char* operation) {
    if (!list || list->empty()) return nullptr;
    if (date > 0) {
        try {
            const int index = indexValidAt(*list, date);
            if (index >= 0) return list->items(index);
        } catch (const std::exception& e) {
            mlog::error(std::string("Error in ") + operation + "(1), should not happen: " + e.what());
            return nullptr;
        }
    }
    try {
        return list->last();
    } catch (const std::exception& e) {
        mlog::error(std::string("Error in ") + operation + "(2), should not happen: " + e.what());
        return nullptr;
    }
}

}  // namespace

TRiderDetails* TRider::getRiderDetails(TDateTime date) const { return lookup(riderDetailsList.get(), date); }

std::int32_t TRider::getMaxBPM(TDateTime date) const {
    const TRiderDetails* details = lookup(riderDetailsList.get(), date);
    return details ? details->maxBPM : 0;
}

std::int32_t TRider::getFTP(TDateTime date) const {
    const TRiderDetails* details = lookup(riderDetailsList.get(), date);
    return details ? details->ftp : 0;
}

std::int32_t TRider::getWeight(TDateTime date) const {
    const TRiderDetails* details = guardedLookup(riderDetailsList.get(), date, "getWeight");
    return details ? details->weight : 0;
}

std::int32_t TRider::getHeight(TDateTime date) const {
    const TRiderDetails* details = guardedLookup(riderDetailsList.get(), date, "getHeight");
    return details ? details->height : 0;
}

void TRider::checkForNewRiderDetails(std::int32_t maxBPM, std::int32_t ftp, std::int32_t weight,
                                     std::int32_t height) {
    if (maxBPM == getMaxBPM(0) && ftp == getFTP(0) && weight == getWeight(0) && height == getHeight(0))
        return;
    // A rider in the rider list always has a list; one outside it gets one here
    // rather than losing the values.
    if (!riderDetailsList) riderDetailsList = std::make_unique<TRiderDetailsList>(true);
    auto details = std::make_unique<TRiderDetails>();
    details->date = core::Clock::now();
    details->maxBPM = maxBPM;
    details->ftp = ftp;
    details->weight = weight;
    details->height = height;
    riderDetailsList->add(details.release());
}
