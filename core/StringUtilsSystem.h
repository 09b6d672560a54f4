#pragma once
// System and environment information of TStringUtils.
#include <string>
namespace TStringUtils {}
