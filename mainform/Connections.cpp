/*
 * Constructs the connections part on the main window; the constructor sets nothing else of its
 * own.
 */
#include "mainform/Connections.h"

#include "mainform/PedalzonF.h"

Connections::Connections(TPedalzonF& owner) : FormPart(owner) {}
