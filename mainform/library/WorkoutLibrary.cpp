#include "mainform/WorkoutLibrary.h"

#include "mainform/PedalzonF.h"
#include "mainform/WorkoutLibraryPicture.h"

WorkoutLibrary::WorkoutLibrary(TPedalzonF& owner) : FormPart(owner) {}

WorkoutLibrary::~WorkoutLibrary() { joinPictureThreads(); }
