#pragma once
// TFileUtils: file and path operations. A namespace so that each group keeps
// its own header; include this one to get them all.

#include "core/FileUtilsPaths.h"
#include "core/FileLists.h"
