#include "mainform/SensorIntake.h"

#include "mainform/PedalzonF.h"

SensorIntake::SensorIntake(TPedalzonF& owner) : FormPart(owner) {}
