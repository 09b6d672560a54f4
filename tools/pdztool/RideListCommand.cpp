// pdztool ride list DIR [--riders FILE.pzcc]
// The rows of the Open Training list for a rides folder, as the main window's save/open
// panel lists them (headless window): header, then one line per row, cells joined by " | ".

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "tools/pdztool/Command.h"
#include "ui/App.h"

namespace {

// Takes one folder and an optional rider list. It opens the training list on a headless main form
// pointed at the folder and prints the grid rows. It fails if the list panel does not appear.
int runRideList(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string folder;
    std::string ridersFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--riders" && i + 1 < args.size()) {
            ridersFile = args[++i];
        } else if (folder.empty() && args[i].rfind("--", 0) != 0) {
            folder = args[i];
        } else {
            err << "usage: pdztool ride list DIR [--riders FILE.pzcc]\n";
            return pdztool::kUsage;
        }
    }
    std::error_code ec;
    // An empty or missing folder gives kNotFound.
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
        err << "pdztool ride list: no such folder " << folder << "\n";
        return pdztool::kNotFound;
    }
    // Made absolute and normal with a trailing "/", e.g. "/tmp/a/../rides" becomes "/tmp/rides/".
    folder = std::filesystem::absolute(folder, ec).lexically_normal().string();
    if (folder.back() != '/') folder += "/";

    ui::App::instance().attachUiThread();
    auto form = std::make_unique<TPedalzonF>();
    form->myFormatSettings = core::fileFormatSettings();
    // Both the form's path and the trainings-directory field are set to the same folder.
    form->appPathRef = folder;
    if (!ridersFile.empty()) {
        form->riderList = std::make_unique<TRiderList>();
        const std::string dir = std::filesystem::path(ridersFile).parent_path().string() + "/";
        const std::string problem = form->riderList->read(ridersFile, dir, form->myFormatSettings, true);
        if (!problem.empty()) err << "pdztool ride list: " << problem << "\n";
    }
    if (auto* edit = form->findChildAs<ui::Edit>("eConfigMyTrainingsDirectory")) edit->text = folder;
    RideStorage& storage = *form->rideHistory.storage;
    // The drive list is replaced with the root alone.
    storage.listDrives = [] { return std::vector<std::string>{"/"}; };
    // The open button's click is run directly. If it left a pending grid refresh, exchange clears
    // the flag and the refresh is done here once.
    storage.btTrainingsOpenClick(nullptr);
    if (form->rideDisplay.processDisplaySaveOpenGrid.exchange(false))
        form->rideHistory.doDisplaySaveOpenGrid(form->rideDisplay.saveOpenGridSelection);
    const auto* grid = form->findChildAs<ui::Grid>("sgSaveOpen");
    if (!grid || !form->findChild("pSaveOpen")->visible) {
        err << "pdztool ride list: the list did not open\n";
        return pdztool::kFailed;
    }
    for (int r = 0; r < grid->rowCount(); ++r) {
        // The last column is left out, and the cells are joined by " | ".
        for (int c = 0; c < grid->colCount() - 1; ++c) out << (c ? " | " : "") << grid->cellText(c, r);
        out << "\n";
    }
    form.reset();
    // The app is reset only after the form is gone.
    ui::App::instance().reset();
    return pdztool::kOk;
}

const bool registered =
    pdztool::registerCommand({"ride list", "ride list DIR [--riders FILE.pzcc]", &runRideList});

}  // namespace
