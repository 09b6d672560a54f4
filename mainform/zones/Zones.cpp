#include "mainform/Zones.h"

#include "mainform/PedalzonF.h"

Zones::Zones(TPedalzonF& owner) : FormPart(owner) {}
