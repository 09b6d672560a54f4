#pragma once
// The program's folders on Linux. Every folder function returns an absolute path that
// ends with "/".

#include <string>

namespace platform {

// $HOME, else the home folder of the user's account.
std::string homeFolder();

// $XDG_CONFIG_HOME when set and absolute, else ~/.config/.
std::string xdgConfigHome();

// $XDG_DATA_HOME when set and absolute, else ~/.local/share/.
std::string xdgDataHome();

// The folder of the running executable.
std::string programFolder();

// The running executable's full path (empty when it cannot be found).
std::string programPath();

// Registry value "iniPath" when it names an existing folder, else $XDG_CONFIG_HOME/Pedalzon/.
std::string configFolder();

// The user's documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs), else ~/Documents/.
std::string documentsFolder();

// The user's downloads folder (XDG_DOWNLOAD_DIR of user-dirs.dirs), else ~/Downloads/.
std::string downloadsFolder();

// $XDG_RUNTIME_DIR, else the temporary folder ($TMPDIR, else /tmp).
std::string runtimeFolder();

// The value of XDG_<name>_DIR in the user-dirs.dirs file of xdgConfigHome(), with
// "$HOME" expanded; empty when the file or the entry is missing or not absolute.
std::string xdgUserDir(const std::string& name);

}  // namespace platform
