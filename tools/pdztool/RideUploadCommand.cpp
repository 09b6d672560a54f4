// pdztool ride upload RIDE.pdzt --riders FILE.pzcc [--answers yes,no,ok,...] [--set K=V]...
// Queues the uploads of a stored ride as saving it does (by its rider's platforms and its
// leaderboard) on the headless main window, then runs the queue as the ride display tick
// does: per entry the question and its answer (in order; a missing answer leaves the
// question open and ends the run), the login address a platform opens, or that it is not
// available. --set gives a setting (a platform host, the redirect site). Prints the
// entries, each step, the ride's platform bits afterwards and the running flag.

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "online/LogMask.h"
#include "online/uploads/UploadTargets.h"
#include "ride/Training.h"
#include "ride/TrainingUpload.h"
#include "tools/pdztool/Command.h"
#include "ui/App.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage = "ride upload RIDE.pdzt --riders FILE.pzcc [--answers yes,no,ok,...] [--set K=V]...";

// Same splitting as the ride store command: empty pieces are dropped, so "yes,,ok" gives two
// answers.
std::vector<std::string> splitAnswers(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string a; std::getline(in, a, ',');)
        if (!a.empty()) out.push_back(a);
    return out;
}

// Loads the settings, riders and ride onto a headless main window, queues the ride's uploads and
// runs the queue pass by pass, answering questions in order, then prints the ride's platform bits
// and whether an upload is still running.
int runRideUpload(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string rideFile, ridersFile, answerText;
    std::vector<std::pair<std::string, std::string>> settings;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if ((a == "--riders" || a == "--answers") && hasValue) {
            (a == "--riders" ? ridersFile : answerText) = args[++i];
        } else if (a == "--set" && hasValue && args[i + 1].find('=') != std::string::npos) {
            const std::string kv = args[++i];
            settings.emplace_back(kv.substr(0, kv.find('=')), kv.substr(kv.find('=') + 1));
        } else if (rideFile.empty() && a.rfind("--", 0) != 0) {
            rideFile = a;
        } else {
            err << "usage: pdztool " << kUsage << "\n";
            return pdztool::kUsage;
        }
    }
    if (rideFile.empty() || ridersFile.empty()) {
        err << "usage: pdztool " << kUsage << "\n";
        return pdztool::kUsage;
    }
    std::error_code ec;
    // Only existence is checked here; a ride that cannot be read fails later in the ride's read.
    if (!fs::exists(rideFile, ec)) {
        err << "pdztool ride upload: cannot read " << rideFile << "\n";
        return pdztool::kNotFound;
    }
    const TFormatSettings formats = core::fileFormatSettings();
    ui::App::instance().attachUiThread();
    auto form = std::make_unique<TPedalzonF>();
    form->myFormatSettings = formats;
    // Stored before the riders and the ride are read, so hosts and the redirect site are in place
    // when the queue runs.
    for (const auto& [key, value] : settings) form->configList.storeStringValue(key, value);
    form->riderList = std::make_unique<TRiderList>();
    const std::string folder = fs::absolute(ridersFile, ec).parent_path().string() + "/";
    if (const std::string problem = form->riderList->read(ridersFile, folder, formats, true); !problem.empty())
        err << "pdztool ride upload: " << problem << "\n";
    // The riders file stays as it is: a save is only reported.
    form->connections.btConnectionsSaveClick = [&out](ui::Control*) { out << "riders saved\n"; };

    auto ride = std::make_shared<TTraining>(fs::absolute(rideFile, ec).string());
    if (const std::string problem = ride->read(formats, false, form->appPath, form->appPathRef, "", "");
        !problem.empty()) {
        err << "pdztool ride upload: " << problem << "\n";
        form.reset();
        ui::App::instance().reset();
        return pdztool::kFailed;
    }
    // A ride whose rider ID is not in the riders file prints as unknown with its ID, and is queued
    // with a null rider.
    const TRider* rider = form->riderList->getRider(ride->riderID);
    out << "ride " << fs::path(rideFile).filename().string() << ", rider "
        << (rider ? rider->name : "unknown (" + ride->riderID + ")") << ", bits " << ride->uploadedToPlatform << "\n";

    // A fresh list replaces any the window holds; entries are numbered from 1 in the print.
    form->trainingUploadList = std::make_unique<TTrainingUploadList>();
    TTrainingUploadList& list = *form->trainingUploadList;
    list.addTraining(ride, rider);
    for (int i = 0; i < list.count(); ++i) {
        const std::int64_t bit = list.items(i)->uploadType;
        out << "entry " << i + 1 << ": " << online::uploads::uploadPlatformName(bit) << " (" << bit << ")\n";
    }

    const std::vector<std::string> answers = splitAnswers(answerText);
    std::size_t next = 0;
    // The queue runs with storing marked finished.
    form->rideHistory.finishStoreTrainings = true;
    Uploads& uploads = form->uploads;
    // At most 100 passes. A pass starts the first entry when no upload is running, drains notices
    // and serves one question; a pass that did none of these ends the loop.
    for (int guard = 0; guard < 100; ++guard) {
        std::string platform;
        if (!uploads.startUploadTraining && !list.empty()) {
            platform = online::uploads::uploadPlatformName(list.first()->uploadType);
            form->rideDisplay.step45Uploads();
        }
        bool acted = !platform.empty();
        while (auto notice = form->questions.takeNotice()) {
            // The platform is the one started in this pass, empty when the notice arrives in a
            // pass that started nothing.
            out << "upload " << platform << ": not available: " << *notice << "\n";
            form->questions.noticeClosed();
            acted = true;
        }
        if (auto question = form->questions.takeQuestion()) {
            acted = true;
            if (next >= answers.size()) {
                out << "question " << question->yes << ": " << question->text << " -> left open\n";
                break;
            }
            const std::string answer = answers[next++];
            out << "question " << question->yes << ": " << question->text << " -> " << answer << "\n";
            form->modalFollowUpYes = question->yes;
            form->modalFollowUpNo = question->no;
            // "yes" and "ok" reach their own handlers; any other answer is No.
            if (answer == "yes")
                form->processAnswerYes(nullptr);
            else if (answer == "ok")
                form->processAnswerOK(nullptr);
            else
                form->processAnswerNo(nullptr);
            // After an answer that leaves the window waiting for a platform login, the browser
            // address is printed with secrets masked; no address edit prints an empty line.
            if (form->isWaitingForPlatformLogin()) {
                const auto* address = form->findChildAs<ui::Edit>("eBrowserUrl");
                out << "login " << online::maskSecrets(address ? address->text : "") << "\n";
            }
        }
        if (!acted) break;
    }
    out << "bits " << ride->uploadedToPlatform << "\n";
    out << "startUploadTraining " << (uploads.startUploadTraining ? "true" : "false") << "\n";
    form.reset();
    ui::App::instance().reset();
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand({"ride upload", kUsage, &runRideUpload});

}  // namespace
