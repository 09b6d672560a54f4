#include "mainform/PlanDownloads.h"

#include "mainform/PedalzonF.h"

PlanDownloads::PlanDownloads(TPedalzonF& owner) : FormPart(owner) {}
