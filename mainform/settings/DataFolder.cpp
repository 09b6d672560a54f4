// Changing the program-data folder: choosing it, moving what the running program needs at
// once, and copying or moving the rest on request.

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/FileLists.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StartUp.h"
#include "core/StringUtilsSystem.h"
#include "mainform/settings/SettingsSave.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "ui/App.h"

namespace fs = std::filesystem;

namespace mainform::settings {

namespace {

// Appends '/' only to non-empty text lacking one, so "" stays "" and "C:/Data" becomes "C:/Data/";
// every path joined below relies on this slash.
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// Either configuration file already present marks an installation; the folder must end in '/'.
bool holdsInstallation(const std::string& folder) {
    return exists(folder + "Pedalzon.pdzc") || exists(folder + "Pedalzon.pzcc");
}

// A move renames within one file system and copies then removes across them.
void moveFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    // Only a cross-device error falls back to copy and remove; any other rename error throws, and
    // copy_file with none also throws when the target exists.
    fs::rename(from, to, ec);
    if (!ec) return;
    if (ec != std::errc::cross_device_link) throw fs::filesystem_error("move", from, to, ec);
    fs::copy_file(from, to, fs::copy_options::none);
    fs::remove(from);
}

// True when no regular file is left anywhere below the folder.
bool holdsNoFile(const std::string& folder) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec)) return false;
    }
    // A folder that is missing or cannot be walked ends with ec set and so counts as not empty,
    // which keeps callers from deleting it.
    return !ec;
}

std::string thousands(std::size_t n) {
    // Commas go in from the right in steps of three: 1234567 has 7 digits, so they go in at 4 then
    // 1, giving "1,234,567".
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

const char* restartText() { return "Pedalzon will be closed now, please start to reread the configuration again."; }

}  // namespace

// When both paths exist the file system decides, so two spellings of one folder match; otherwise,
// or if that fails, the texts are compared with a trailing slash.
bool sameFolder(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        const bool same = fs::equivalent(a, b, ec);
        if (!ec) return same;
    }
    return withSlash(a) == withSlash(b);
}

// On first start a path without "pedalzon" in any case gets a subfolder, so "D:/Data" becomes
// "D:/Data/Pedalzon/" while "D:/MyPedalzon" stays; a drive root always gets it.
std::string chosenProgramDataFolder(const std::string& chosen, bool firstStart) {
    const std::string path = withSlash(chosen);
    if (firstStart && lower(path).find("pedalzon") == std::string::npos) return path + "Pedalzon/";
    if (core::StartUp::isDriveRoot(path)) return path + "Pedalzon/";
    return path;
}

void btConfigProgramDataDirectoryClick(TPedalzonF& form, ui::Control* sender) {
    // Asks again until the folder exists or can be created; a null sender marks the first start.
    while (true) {
        const std::string chosen = form.selectDirectory(
            translation::get(4005, "Choose a folder for the program to store all information"), form.programDataDirectory,
            true);
        form.programDataDirectory = chosenProgramDataFolder(chosen, sender == nullptr);
        std::error_code ec;
        fs::create_directories(form.programDataDirectory, ec);
        if (fs::is_directory(form.programDataDirectory, ec)) break;
        form.showInfo(translation::get(2342, "Can´t write the configuration file in the following directory, please "
                                             "choose an alternative:") +
                          "|" + form.programDataDirectory,
                      mtError);
        // A dialog that offers nothing else would ask for ever.
        if (chosen == form.programDataDirectory || !ui::App::instance().hooks.folderDialog) return;
    }
    // An open question panel is confirmed before the settings switch folders.
    if (form.pQuestion && form.pQuestion->visible) form.btQuestionOKClick(nullptr);
    std::error_code ec;
    // A reference path that is no longer a directory is replaced by the new folder and written to
    // the ini file.
    if (!fs::is_directory(form.appPathRefInit, ec)) {
        form.appPathRefInit = form.programDataDirectory;
        writeIniPath(form.appPathRefInit);
    }
    form.settingsHelp.changeProgramDataDirectory(form.programDataDirectory);
}

// appPathRef is updated even when the folder equals the field's text, in which case nothing else
// happens.
void changeProgramDataDirectory(TPedalzonF& form, const std::string& folder) {
    const std::string newFolder = withSlash(folder);
    form.appPathRef = newFolder;
    ui::Control* field = form.findChild("eConfigProgramDataDirectory");
    const std::string old = textOf(field);
    if (newFolder == old) return;
    mlog::info("changeProgramDataDirectory from " + old + " to " + newFolder + ".");
    miniMoveNewAppPathRef(form, old, newFolder);
    // The old path kept here is the source that moveProgramDataFiles later reads.
    form.questions.setModalResultString(old);
    setTextOf(field, newFolder);
    // An exercise or training folder inside the old folder, or no longer existing, becomes the
    // matching subfolder of the new one, e.g. "<new>myExercises/".
    const auto outdated = [&](const char* name, const char* sub) {
        ui::Control* edit = form.findChild(name);
        const std::string dir = textOf(edit);
        std::error_code ec;
        if ((!old.empty() && dir.rfind(old, 0) == 0) || !fs::exists(dir, ec))
            setTextOf(edit, withSlash(newFolder + sub));
    };
    outdated("eConfigMyExerciseDirectory", "myExercises");
    outdated("eConfigMyTrainingsDirectory", "myTrainings");
    form.settingsHelp.configSaveEnabled(2);
    form.settingsHelp.btConfigSaveClick(nullptr);
    const std::int32_t files = TFileUtils::getFileCount(newFolder);
    mlog::info("Number of files in new path): " + std::to_string(files));
    // With a configuration list at start the user is asked to copy or move; otherwise more than 3
    // files in the new folder bring a restart question.
    if (!form.emptyCfgListAtStart) {
        form.showQuestion(translation::get(3042, "Copy/Move all existing files in the new directory?"), 39, 39,
                          TModalContext{{}, old});
    } else if (files > 3) {
        form.showQuestion(translation::get(2646, "To read this changed directory once, we need to restart the app once."),
                          118, 0);
        form.modalFollowUpYes = 118;
    }
}

// Moves only what is needed at once: configuration files, log file and download list; nothing
// happens without an old path or for the same folder.
void miniMoveNewAppPathRef(TPedalzonF& form, const std::string& oldPath, const std::string& newPath) {
    if (oldPath.empty() || sameFolder(oldPath, newPath)) return;
    // Checked before moving, so configuration files moved in below do not count as an
    // installation.
    const bool installed = holdsInstallation(newPath);
    std::error_code ec;
    for (const char* name : {"Pedalzon.pdzc", "Pedalzon.pdzc.bak", "Pedalzon.version.next"}) {
        // A file already in the new folder is kept, and the old one stays in place.
        if (!exists(oldPath + name) || exists(newPath + name)) continue;
        try {
            moveFile(oldPath + name, newPath + name);
        } catch (const std::exception& e) {
            mlog::info(std::string("Can´t move ") + oldPath + name + ": " + e.what());
        }
    }
    fs::create_directories(newPath + "logs", ec);
    try {
        mlog::moveLogfile(newPath + "logs/");
    } catch (const std::exception& e) {
        mlog::info(std::string("Can´t move the log file: ") + e.what());
    }
    // The old logs folder is removed only once no regular file is left in it.
    if (exists(oldPath + "logs") && holdsNoFile(oldPath + "logs")) fs::remove_all(oldPath + "logs", ec);
    const std::string list = "downloads/Pedalzon.dlst.zip";
    if (exists(oldPath + list)) {
        fs::create_directories(newPath + "downloads", ec);
        if (!exists(newPath + list)) {
            try {
                moveFile(oldPath + list, newPath + list);
            } catch (const std::exception& e) {
                mlog::info(std::string("Can´t move ") + oldPath + list + ": " + e.what());
            }
        }
        if (holdsNoFile(oldPath + "downloads")) fs::remove_all(oldPath + "downloads", ec);
    } else if (!installed) {
        form.contentCloud.btDownloadCheckForUpdatesClick(nullptr);
    }
    if (installed) form.showQuestion(translation::get(2341, restartText()), 89, 0);
}

// Takes the old folder's top-level files plus everything below its four subfolders; each failure
// is logged and the loop continues.
void moveProgramDataFiles(TPedalzonF& form, bool move) {
    form.showHourglass();
    const std::string source = withSlash(form.questions.modalResultString());
    const std::string target = withSlash(form.programDataDirectory);
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::directory_iterator(source, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(it->path().string());
    }
    for (const char* sub : {"logs", "myExercises", "myTrainings", "downloads"}) {
        std::error_code subEc;
        for (auto it = fs::recursive_directory_iterator(source + sub, subEc);
             !subEc && it != fs::recursive_directory_iterator(); it.increment(subEc)) {
            if (it->is_regular_file(subEc)) files.push_back(it->path().string());
        }
    }
    ui::Control* progress = form.findChild("lConfigCopyMove");
    std::string lastFolder;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        // Every tenth file, from the first, shows progress such as "20-1,234" and handles pending
        // messages.
        if (i % 10 == 0) {
            setTextOf(progress, thousands(i) + "-" + thousands(files.size()));
            ui::App::instance().processMessages();
        }
        if (file.find("Pedalzon.cfg") != std::string::npos) continue;
        std::string to = file;
        // The first occurrence of the source is swapped for the target, so "<old>logs/a.log"
        // becomes "<new>logs/a.log".
        if (const auto at = to.find(source); at != std::string::npos) to.replace(at, source.size(), target);
        try {
            const std::string folder = fs::path(to).parent_path().string();
            // Skips repeated directory creation for consecutive files in one folder.
            if (folder != lastFolder) {
                fs::create_directories(folder);
                lastFolder = folder;
            }
            // Existing targets are never overwritten.
            if (exists(to)) continue;
            if (move)
                moveFile(file, to);
            else
                fs::copy_file(file, to, fs::copy_options::none);
        } catch (const std::exception& e) {
            mlog::info(std::string(move ? "Can´t move " : "Can´t copy ") + file + ": " + e.what());
        }
    }
    setTextOf(progress, "");
    form.hideHourglass();
}

void eConfigProgramDataDirectoryChange(TPedalzonF& form, ui::Control* field) {
    const std::string text = textOf(field);
    // Only an empty or blank (spaces and tabs) entry is reset; other text is left as typed.
    if (text.find_first_not_of(" \t") != std::string::npos) return;
    mlog::info("Empty setting not allow programData-Directory, so reset to default");
    form.programDataDirectory = form.appPathRef;
    setTextOf(field, form.appPathRef);
}

}  // namespace mainform::settings
