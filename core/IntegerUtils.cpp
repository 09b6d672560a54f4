/*
 * Implements the boxed-number lists and the static numeric helpers declared in
 * core/IntegerUtils.h. The lists build on core::ObjectList and reach their entries through add,
 * items, count and deleteAt. TIntegerList also works as a moving window: addValue drops entries
 * from the front once maxSize is exceeded. randomSwap draws from one generator per thread.
 * distance and getDiffInPercent keep no state.
 */
#include "core/IntegerUtils.h"

#include <cmath>
#include <limits>
#include <random>

#include "core/Numbers.h"

namespace {

// Each thread gets its own engine, seeded once from std::random_device on first use, so randomSwap
// needs no locking.
std::mt19937_64& randomGenerator() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return generator;
}

}  // namespace

// ---------------------------------------------------------------- TIntegerList

TIntegerList::TIntegerList() : comparer(&TIntegerList::compareIntegers) {}

// Delegates first so comparer is set before maxSize.
TIntegerList::TIntegerList(std::int32_t pmaxSize) : TIntegerList() { maxSize = pmaxSize; }

// An empty string adds nothing and leaves maxSize at 0, which means no limit. "3,5,7" with ','
// adds 3, 5 and 7 and sets maxSize to 3, so the next addValue pushes out the 3.
TIntegerList::TIntegerList(std::string_view values, char delimiter) : TIntegerList() {
    std::int32_t parts = 0;
    if (!values.empty()) {
        std::size_t start = 0;
        while (true) {
            const std::size_t end = values.find(delimiter, start);
            const std::string_view part =
                values.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            add(new TInteger(core::strToInt64(part)));
            ++parts;
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }
    maxSize = parts;
}

// Compares instead of subtracting, so two values far apart cannot overflow the int result.
int TIntegerList::compareIntegers(const TInteger* a, const TInteger* b) {
    if (a->value == b->value) return 0;
    return a->value < b->value ? -1 : 1;
}

// Trims from the front, so only the newest values stay. With maxSize 3 holding 1,2,3, adding 4
// deletes the 1 and leaves 2,3,4. A maxSize of 0 or below skips the trim.
void TIntegerList::addValue(std::int64_t pvalue) {
    add(new TInteger(pvalue));
    while (maxSize > 0 && count() > maxSize) deleteAt(0);
}

std::int64_t TIntegerList::getValue(int i) const { return items(i)->value; }

void TIntegerList::update(int index, std::int64_t newValue) { items(index)->value = newValue; }

bool TIntegerList::containsValue(std::int64_t pvalue) const {
    for (const TInteger* item : *this) {
        if (item->value == pvalue) return true;
    }
    return false;
}

double TIntegerList::getAverage() const {
    if (empty()) return 0;
    // Summed as doubles: no overflow for large values.
    double sum = 0;
    for (const TInteger* item : *this) sum += static_cast<double>(item->value);
    return sum / count();
}

// Each position i swaps its value with a position drawn uniformly from 0..n-2. Only the values
// move; the TInteger objects stay where they are.
void TIntegerList::randomSwap() {
    const int n = count();
    if (n < 2) return;
    std::uniform_int_distribution<int> partner(0, n - 2);
    for (int i = 0; i < n; ++i) {
        const int j = partner(randomGenerator());
        std::swap(items(i)->value, items(j)->value);
    }
}

// ----------------------------------------------------------------- TDoubleList

void TDoubleList::addValue(double pvalue) { add(new TDouble(pvalue)); }

double TDoubleList::getValue(int i) const { return items(i)->value; }

bool TDoubleList::last3PosNegative() const {
    const int n = count();
    if (n < 3) return false;
    return items(n - 1)->value < 0 && items(n - 2)->value < 0 && items(n - 3)->value < 0;
}

// Zeros and negative values are left out of both the sum and the count, so {0, -2} gives -1.
double TDoubleList::getPosAverage() const {
    if (empty()) return 1;
    double sum = 0;
    int positives = 0;
    for (const TDouble* item : *this) {
        if (item->value > 0) {
            sum += item->value;
            ++positives;
        }
    }
    return positives == 0 ? -1 : sum / positives;
}

// ------------------------------------------------------------ TIntegerPairList

std::int64_t TIntegerPairList::getValue2For(std::int64_t value1) const {
    for (const TIntegerPair* pair : *this) {
        if (pair->value1 == value1) return pair->value2;
    }
    return -1;
}

// ------------------------------------------------------------- TDoublePairList

void TDoublePairList::addValue(double pvalue1, double pvalue2) { add(new TDoublePair(pvalue1, pvalue2)); }

// --------------------------------------------------------------- TIntegerUtils

double TIntegerUtils::distance(double lat1, double lat2, double lon1, double lon2) {
    // Degrees to radians (pi / 180). The diameter and flattening are the ellipsoid values the
    // header names.
    constexpr double kDegToRad = 0.017453292519943295;
    constexpr double kEquatorialDiameter = 12756274.0;
    constexpr double kFlattening = 0.0033528106647474805;

    // f is the mean latitude, g is half the latitude difference and l is half the longitude
    // difference, all in radians.
    const double f = (lat1 + lat2) / 2 * kDegToRad;
    const double g = (lat1 - lat2) / 2 * kDegToRad;
    const double l = (lon1 - lon2) / 2 * kDegToRad;

    const double sinG2 = std::pow(std::sin(g), 2);
    const double cosG2 = std::pow(std::cos(g), 2);
    const double sinF2 = std::pow(std::sin(f), 2);
    const double cosF2 = std::pow(std::cos(f), 2);
    const double sinL2 = std::pow(std::sin(l), 2);
    const double cosL2 = std::pow(std::cos(l), 2);

    // s is the squared sine of half the central angle and c is its squared cosine. Identical
    // points give g = l = 0 and so s = 0.
    const double s = sinG2 * cosL2 + cosF2 * sinL2;
    const double c = cosG2 * cosL2 + sinF2 * sinL2;
    if (s <= 0) return 0;  // the same point
    const double w = std::atan(std::sqrt(s / c));
    if (w <= 0) return 0;
    // Arc length on a sphere of equatorial radius (w times the diameter), followed by the
    // flattening correction built from r, h1 and h2.
    const double r = std::sqrt(s * c) / w;
    const double d = w * kEquatorialDiameter;
    const double h1 = (3 * r - 1) / (2 * c);
    const double h2 = (3 * r + 1) / (2 * s);
    return d * (1 + kFlattening * h1 * sinF2 * cosG2 - kFlattening * h2 * cosF2 * sinG2);
}

// Example: 200 and 150 give a diff of 50, and 5000 / 200 is 25. For 8 and 7, 100 / 8 is 12.5,
// which rounds to the even 12. A negative value1 gives a negative percentage.
std::int32_t TIntegerUtils::getDiffInPercent(std::int32_t value1, std::int32_t value2) {
    if (value1 == 0) return 0;
    const std::int64_t diff = static_cast<std::int64_t>(value1) - static_cast<std::int64_t>(value2);
    const double percent = static_cast<double>((diff < 0 ? -diff : diff) * 100) / value1;
    // |diff| * 100 stays far inside the 64-bit range; the result is clamped to 32 bits.
    const std::int64_t rounded = core::roundHalfEven(percent);
    // Example: value1 1 and value2 INT32_MIN give 214748364900, which is clamped to INT32_MAX.
    if (rounded > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (rounded < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}
