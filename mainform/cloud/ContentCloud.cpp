#include "mainform/cloud/ContentCloud.h"

#include "mainform/shell/PedalzonF.h"

ContentCloud::ContentCloud(TPedalzonF& owner) : FormPart(owner) {}
