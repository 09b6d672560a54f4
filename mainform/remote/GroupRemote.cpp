#include "mainform/GroupRemote.h"

#include "mainform/PedalzonF.h"

GroupRemote::GroupRemote(TPedalzonF& owner) : FormPart(owner) {}
