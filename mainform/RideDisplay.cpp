/*
 * Constructs the ride display as a part bound to its owning form.
 */
#include "mainform/RideDisplay.h"

#include "mainform/PedalzonF.h"

RideDisplay::RideDisplay(TPedalzonF& owner) : FormPart(owner) {}
