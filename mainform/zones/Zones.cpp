#include "mainform/zones/Zones.h"

#include "mainform/shell/PedalzonF.h"

Zones::Zones(TPedalzonF& owner) : FormPart(owner) {}
