#include "mainform/downloads/PlanDownloads.h"

#include "mainform/shell/PedalzonF.h"

PlanDownloads::PlanDownloads(TPedalzonF& owner) : FormPart(owner) {}
