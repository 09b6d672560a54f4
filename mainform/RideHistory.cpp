/*
 * Constructs the ride history as a part bound to its owning form.
 */
#include "mainform/RideHistory.h"

#include "mainform/PedalzonF.h"

RideHistory::RideHistory(TPedalzonF& owner) : FormPart(owner) {}
