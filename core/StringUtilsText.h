#pragma once
// XML/JSON text utilities and small text helpers of TStringUtils.
#include <string>
namespace TStringUtils {}
