#include "mainform/remote/GroupRemote.h"

#include "mainform/remote/RaceEvents.h"
#include "mainform/remote/SecondScreen.h"
#include "mainform/shell/PedalzonF.h"

GroupRemote::GroupRemote(TPedalzonF& owner) : FormPart(owner) {
    bindRaceEvents(owner);
    bindSecondScreen(owner);
}
