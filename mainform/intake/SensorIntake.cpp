/*
 * Builds the sensor intake part, which only attaches itself to its owning form.
 */
#include "mainform/intake/SensorIntake.h"

#include "mainform/shell/PedalzonF.h"

// The body is empty, so every other member starts from its in-class default.
SensorIntake::SensorIntake(TPedalzonF& owner) : FormPart(owner) {}
