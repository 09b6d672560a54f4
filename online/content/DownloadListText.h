#pragma once
// A download list read as text lines, for the command-line tool and its golden files: the
// result, the list version, each offer with the files it still needs, and the times table.
// Folder names are shown as {app}, {data}, {ext1} and {ext2}.

#include <map>
#include <string>

#include "online/content/DownloadList.h"

namespace downloadlist {

std::string describe(const TDownloadList& list, int result, const TDownloadList::ReadArgs& args,
                     const std::map<std::string, std::string>* times);

}  // namespace downloadlist
