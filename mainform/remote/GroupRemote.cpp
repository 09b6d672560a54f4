#include "mainform/remote/GroupRemote.h"

#include "mainform/shell/PedalzonF.h"

GroupRemote::GroupRemote(TPedalzonF& owner) : FormPart(owner) {}
