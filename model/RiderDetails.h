#pragma once
// Dated body data of a rider: maximum heart rate, threshold power, weight and
// height, each entry valid from its date on. The lookups are operations of
// TRider (model/Rider.h).

#include <cstdint>

#include "core/Clock.h"
#include "core/StringLists.h"

class TRiderDetails {
public:
    TDateTime date = 0;       // the moment from which the entry holds
    std::int32_t maxBPM = 0;  // beats per minute; 0 or less: not set
    std::int32_t ftp = 0;     // watts
    std::int32_t weight = 0;  // tenths of a kilogram (750 = 75.0 kg)
    std::int32_t height = 0;  // millimetres (1800 = 1.80 m)
};

// Entries in the order they were added (chronological); never sorted, the
// lookups rely on that order.
class TRiderDetailsList : public core::ObjectList<TRiderDetails> {
public:
    explicit TRiderDetailsList(bool ownsObjects = true) : core::ObjectList<TRiderDetails>(ownsObjects) {}
};
