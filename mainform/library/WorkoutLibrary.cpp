/*
 * Builds the library part on its form and joins its picture threads when the part is destroyed.
 */
#include "mainform/library/WorkoutLibrary.h"

#include "mainform/library/Picture.h"
#include "mainform/shell/PedalzonF.h"

WorkoutLibrary::WorkoutLibrary(TPedalzonF& owner) : FormPart(owner) {}

WorkoutLibrary::~WorkoutLibrary() { joinPictureThreads(); }
