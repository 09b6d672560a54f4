#pragma once
// What the rider page's layout shares between its sources.

class Connections;

namespace mainform {

// The widest name in the slot combos of rider r (0, 1), their texts and lists, with the
// combo's margins; 0 when they are empty.
float widestSlotText(const Connections& con, int r);

}  // namespace mainform
