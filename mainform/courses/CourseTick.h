#pragma once
// Pieces of the tick's course work that need no window: marker icon names, the direction
// swap of a marker icon and the end test of a course part.

#include <string>

class TTraining;
class TGPXList;

namespace mainform::course {

// "Rower", "Run" or "Kayak" for exactly that sport, else "Bike"; "2" for the recorded-ride
// marker; then the direction suffix.
std::string markerIconFile(const std::string& sportType, bool recorded, const std::string& suffix);
// The icon address pointing in the suffix's direction: unchanged when it ends with the
// suffix, else its first "R.png" becomes "L.png" (or, for "R.png", the first "L.png" "R.png").
std::string swapIconDirection(const std::string& url, const std::string& suffix);
// The ride's running course part has reached the course length (0.0005 m tolerance).
bool courseEndReached(TTraining& ride, const TGPXList& course, double* partDist = nullptr);

}  // namespace mainform::course
