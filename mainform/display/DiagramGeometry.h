#pragma once
// Geometry of the workout diagram and its lines: every division goes through ratioOr, so
// that an empty workout or an area of no width gives finite places.

#include <cmath>

namespace mainform {

// num / den, or fallback when den is 0 or the quotient is not finite.
inline double ratioOr(double num, double den, double fallback) {
    if (den == 0) return fallback;
    const double r = num / den;
    return std::isfinite(r) ? r : fallback;
}

}  // namespace mainform
