// pdztool ride handover FILE.pdzt --riders F.pzcc --platform garmin|polar --downloads DIR
// Hands a stored ride over as the upload queue does: copies its FIT (garmin) or TCX (polar)
// file into DIR, marks and saves the ride, and prints the question and log lines.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "mainform/history/RideHistory.h"
#include "mainform/history/RideHistoryActions.h"
#include "mainform/shell/PedalzonF.h"
#include "model/RiderList.h"
#include "ride/Training.h"
#include "tools/pdztool/Command.h"
#include "tools/pdztool/RideFiles.h"
#include "ui/App.h"

namespace fs = std::filesystem;

namespace {

// The same text serves as the usage message and as the registration help.
constexpr const char* kUsage = "ride handover FILE.pdzt --riders F.pzcc --platform garmin|polar --downloads DIR";

// Loads the ride, builds a headless main form with the rider list, and runs the form's Garmin or
// Polar upload with the downloads folder as its only handover target. It then prints the captured
// log, the pending info and question, the ride's upload mark and the upload button's state.
int runRideHandover(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string source, ridersFile, platformName, downloads;
    bool bad = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--riders" && hasValue)
            ridersFile = args[++i];
        else if (a == "--platform" && hasValue)
            platformName = args[++i];
        else if (a == "--downloads" && hasValue)
            downloads = args[++i];
        else if (!a.empty() && a[0] != '-' && source.empty())
            source = a;
        else
            bad = true;
    }
    // Any unexpected word sets bad, and the platform must be exactly "garmin" or "polar".
    if (bad || source.empty() || ridersFile.empty() || downloads.empty() ||
        (platformName != "garmin" && platformName != "polar")) {
        err << "usage: pdztool " << kUsage << "\n";
        return pdztool::kUsage;
    }
    std::string error;
    std::unique_ptr<TTraining> read = pdztool::readRideFile(source, error);
    if (!read) {
        err << "pdztool ride handover: " << error << "\n";
        return pdztool::kFailed;
    }
    // The upload calls below take the ride as a shared_ptr, so ownership moves from the unique_ptr
    // here.
    std::shared_ptr<TTraining> ride(std::move(read));
    // The ride is given the absolute path of the source.
    ride->filename = fs::absolute(source).string();

    // The UI thread is attached before the form is created.
    ui::App::instance().attachUiThread();
    auto form = std::make_unique<TPedalzonF>();
    form->myFormatSettings = core::fileFormatSettings();
    form->riderList = std::make_unique<TRiderList>();
    const std::string problem = form->riderList->read(ridersFile, fs::path(ridersFile).parent_path().string() + "/",
                                                      form->myFormatSettings, true);
    // A rider list problem is printed but, unlike in ride csv, does not stop the handover.
    if (!problem.empty()) err << "pdztool ride handover: " << problem << "\n";
    // The downloads folder becomes the only folder offered to the handover; the lambda holds its
    // own copy of the path.
    form->rideHistory.actions->handoverFolders = [downloads] { return std::vector<std::string>{downloads}; };
    mlog::infoLevel = 2;
    mlog::memoCapture = true;
    // Capture is switched on and then drained, so lines logged before the upload are dropped and
    // only the upload's lines are printed below.
    mlog::drainMemoLines();
    if (platformName == "garmin")
        form->rideHistory.uploadTrainingGarmin(ride, false);
    else
        form->rideHistory.uploadTrainingPolar(ride, false);
    for (const std::string& line : mlog::drainMemoLines()) out << "log " << line << "\n";
    mlog::memoCapture = false;
    // Each of these prints only if the form has something pending; take removes it.
    if (auto info = form->questions.takeInfo()) out << "info " << info->text << "\n";
    if (auto q = form->questions.takeQuestion()) out << "question " << q->yes << " " << q->text << "\n";
    out << "uploaded " << ride->uploadedToPlatform << "\n";
    // No line is printed when the form has no such button.
    if (const ui::Control* button = form->findChild("btTrainingsUpload"))
        out << "upload tag \"" << button->tagString << "\"" << (button->enabled ? " enabled" : " disabled") << "\n";
    // The form is destroyed before returning.
    form.reset();
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand({"ride handover", kUsage, &runRideHandover});

}  // namespace
