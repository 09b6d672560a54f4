/*
 * Constructs the workout run as a form part bound to the owning window.
 */
#include "mainform/WorkoutRun.h"

#include "mainform/PedalzonF.h"

WorkoutRun::WorkoutRun(TPedalzonF& owner) : FormPart(owner) {}
