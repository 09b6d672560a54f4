#pragma once
// Boxed numbers and number pairs, their lists, and the numeric helpers of
// TIntegerUtils (geographic distance, percentage difference).

#include <cstdint>
#include <string>
#include <string_view>

#include "core/StringLists.h"

class TInteger {
public:
    explicit TInteger(std::int64_t pvalue = 0) : value(pvalue) {}
    std::int64_t value;
};

class TIntegerPair {
public:
    TIntegerPair(std::int64_t pvalue1 = 0, std::int64_t pvalue2 = 0) : value1(pvalue1), value2(pvalue2) {}
    std::int64_t value1;
    std::int64_t value2;
};

class TDouble {
public:
    explicit TDouble(double pvalue = 0) : value(pvalue) {}
    double value;
};

class TDoublePair {
public:
    TDoublePair(double pvalue1 = 0, double pvalue2 = 0) : value1(pvalue1), value2(pvalue2) {}
    double value1;
    double value2;
};

// Owning list of integers, optionally a moving window of the newest `maxSize`
// values (-1 or 0: no limit).
class TIntegerList : public core::ObjectList<TInteger> {
public:
    TIntegerList();
    explicit TIntegerList(std::int32_t pmaxSize);
    // The integers of `values` split at `delimiter`; `maxSize` becomes their
    // number. A part that is no integer raises EConvertError (core/Numbers.h).
    TIntegerList(std::string_view values, char delimiter);

    static int compareIntegers(const TInteger* a, const TInteger* b);

    void addValue(std::int64_t pvalue);
    std::int64_t getValue(int i) const;
    void update(int index, std::int64_t newValue);
    bool containsValue(std::int64_t pvalue) const;
    // Mean of the values; 0 for an empty list.
    double getAverage() const;
    // Shuffles the values in place.
    void randomSwap();

    std::int32_t maxSize = -1;
    Compare comparer;
};

class TDoubleList : public core::ObjectList<TDouble> {
public:
    TDoubleList() = default;

    void addValue(double pvalue);
    double getValue(int i) const;
    // True when there are at least three values and the last three are below 0.
    bool last3PosNegative() const;
    // Mean of the values above 0; without any: 1 for an empty list, else -1.
    double getPosAverage() const;
};

class TIntegerPairList : public core::ObjectList<TIntegerPair> {
public:
    TIntegerPairList() = default;

    // value2 of the first pair whose value1 equals `value1`; -1 when none.
    std::int64_t getValue2For(std::int64_t value1) const;
};

class TDoublePairList : public core::ObjectList<TDoublePair> {
public:
    TDoublePairList() = default;

    void addValue(double pvalue1, double pvalue2);
};

class TIntegerUtils {
public:
    // Distance in metres between two points on the WGS-84 ellipsoid (degrees;
    // both latitudes first). Two identical points are 0 m apart.
    static double distance(double lat1, double lat2, double lon1, double lon2);

    // |value1 - value2| in percent of value1, rounded half to even; 0 when
    // value1 is 0.
    static std::int32_t getDiffInPercent(std::int32_t value1, std::int32_t value2);
};
