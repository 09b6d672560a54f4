#pragma once
// File lists, folder browsing and media-type tests.
#include <string>
namespace TFileUtils {}
