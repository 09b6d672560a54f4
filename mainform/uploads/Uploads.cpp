#include "mainform/uploads/Uploads.h"

#include "mainform/shell/PedalzonF.h"

Uploads::Uploads(TPedalzonF& owner) : FormPart(owner) {}
