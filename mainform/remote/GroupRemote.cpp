#include "mainform/remote/GroupRemote.h"

#include "mainform/remote/RaceEvents.h"
#include "mainform/shell/PedalzonF.h"

GroupRemote::GroupRemote(TPedalzonF& owner) : FormPart(owner) { bindRaceEvents(owner); }
