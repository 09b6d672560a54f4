/*
 * Constructs the workout library as a part bound to its owning form.
 */
#include "mainform/WorkoutLibrary.h"

#include "mainform/PedalzonF.h"

WorkoutLibrary::WorkoutLibrary(TPedalzonF& owner) : FormPart(owner) {}
