#pragma once
// TStringUtils: the program's text operations. It is a namespace so that each
// group of operations keeps its own header; include this one to get them all.

#include "core/StringUtilsText.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsSystem.h"
#include "core/StringUtilsIds.h"
