#include "mainform/Media.h"

#include "mainform/PedalzonF.h"

Media::Media(TPedalzonF& owner) : FormPart(owner) {}
