#pragma once
// Number, duration and date text of TStringUtils.
#include "core/Clock.h"
#include <string>
namespace TStringUtils {}
