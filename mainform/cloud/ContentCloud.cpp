#include "mainform/ContentCloud.h"

#include "mainform/PedalzonF.h"

ContentCloud::ContentCloud(TPedalzonF& owner) : FormPart(owner) {}
