#pragma once
// The start page's workout-of-the-day tile of a rider, shown by the content cloud's reading.

class TPedalzonF;

namespace mainform {

// Empties and hides the tile of rider 1 (else rider 2), its picture and its open icon; the
// rider's labels take the tile's place.
void clearWorkoutOfTheDayTile(TPedalzonF& form, bool isRider1);

}  // namespace mainform
