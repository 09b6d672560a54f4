#include "mainform/Uploads.h"

#include "mainform/PedalzonF.h"

Uploads::Uploads(TPedalzonF& owner) : FormPart(owner) {}
