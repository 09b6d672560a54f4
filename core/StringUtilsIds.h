#pragma once
// Random identifiers, signatures, address checks and safe names of TStringUtils.
#include <string>
namespace TStringUtils {}
