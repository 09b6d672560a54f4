#include "mainform/media/Media.h"

#include "mainform/shell/PedalzonF.h"

Media::Media(TPedalzonF& owner) : FormPart(owner) {}
