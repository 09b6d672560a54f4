#pragma once
// Path placeholders, path texts and file text of TFileUtils.
#include <string>
namespace TFileUtils {}
