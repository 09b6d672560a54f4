#include "mainform/library/WorkoutLibrary.h"

#include "mainform/shell/PedalzonF.h"
#include "mainform/library/Picture.h"

WorkoutLibrary::WorkoutLibrary(TPedalzonF& owner) : FormPart(owner) {}

WorkoutLibrary::~WorkoutLibrary() { joinPictureThreads(); }
