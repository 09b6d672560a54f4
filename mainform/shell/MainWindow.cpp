#include "mainform/shell/MainWindow.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "mainform/settings/SupportMail.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "model/SpeedCalculator.h"
#include "platform/ble/Bluez.h"
#include "platform/ble/Central.h"
#include "platform/ble/Simulator.h"
#include "platform/ble/sim/Devices.h"
#include "ui/App.h"
#include "ui/Style.h"
#include "ui/Timer.h"
#include "ui/qt/QtBackend.h"

namespace {

// A plain dark look until style files are loaded.
std::shared_ptr<ui::StyleBook> builtInStyles() {
    auto book = std::make_shared<ui::StyleBook>();
    book->name = "Dark";
    book->dark = true;
    ui::Style button;
    button.name = "buttonstyle";
    ui::StyleElement bg;
    bg.name = "background";
    bg.fill = ui::Fill{ui::BrushKind::Solid, 0xFF3A3B3E, 0xFF3A3B3E, false};
    bg.stroke = ui::Stroke{ui::BrushKind::Solid, 0xFF4A4B4F, 1, ui::DashStyle::Solid};
    bg.xRadius = bg.yRadius = 6;
    ui::StyleElement text;
    text.name = "text";
    text.fontColor = 0xFFFFFFFF;
    button.elements = {bg, text};
    book->add(button);
    return book;
}

// Power of a simulated trainer on a slope: the program's speed model for a road bike
// with the trainer's mass of rider and bike.
double simulatedRoadPower(double speedMs, double gradePercent, double massKg) {
    TMySpeedCalculator model;
    const double riderKg = std::max(30.0, massKg - ble::sim::RoadModel::kBikeMass);
    model.setRider(static_cast<std::int32_t>(std::lround(riderKg * 10)), 0, true, false, false, 0);
    model.setGradeHeight(gradePercent, 0);
    return model.getWattForSpeed(speedMs * 3.6);
}

}  // namespace

std::shared_ptr<const ui::StyleBook> platformDefaultStyles() {
    static const std::shared_ptr<const ui::StyleBook> book = builtInStyles();
    return book;
}

std::unique_ptr<ble::Central> makeBleCentral(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--simulate") {
            // "--simulate all": the makers' trainers and the special sensors too.
            const bool all = i + 1 < argc && std::string(argv[i + 1]) == "all";
            mlog::info(all ? "Bluetooth LE: simulated devices, all kinds" : "Bluetooth LE: simulated devices");
            // The devices follow the program's clock, so a settable clock moves them too.
            auto central = ble::makeSimulator([] { return core::Clock::tickMs(); });
            if (auto* simulator = dynamic_cast<ble::Simulator*>(central.get())) {
                if (all) {
                    ble::sim::addVendorTrainers(*simulator);
                    ble::sim::addSpecialSensors(*simulator);
                }
                // The trainers ride as trainers do, on a slope with the program's own speed model.
                ble::sim::makeTrainersLifelike(*simulator, simulatedRoadPower);
                simulator->setCommandLog([](const std::string& line) { mlog::connectionsInfo(line); });
            }
            return central;
        }
    }
    mlog::info("Bluetooth LE: BlueZ");
    return ble::makeBluez();
}

int closeAfterMilliseconds(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) != "--close-after") continue;
        double seconds = 0;
        if (core::tryStrToFloat(argv[i + 1], seconds, core::fileFormatSettings()) && seconds >= 0 &&
            seconds < 86400.0 * 365)
            return static_cast<int>(seconds * 1000);
        mlog::error(std::string("Ignored --close-after ") + argv[i + 1]);
        return -1;
    }
    return -1;
}

void showStartProblem(int& argc, char** argv, const std::string& text) {
    ui::qt::initBackend(argc, argv);
    ui::App::instance().showMessage(text, "Pedalzon");
}

int runMainWindow(int& argc, char** argv) {
    ui::qt::initBackend(argc, argv);
    const std::size_t images = ui::ImageBook::shared().loadFolder(mainform::resourcesDir() + "/images");
    mlog::info("Images loaded: " + std::to_string(images));
    if (!ui::StyleBook::current()) ui::StyleBook::setCurrent(platformDefaultStyles());

    // The forms in their fixed order; the first is the main form. The secondary forms
    // stay empty until their parts fill them.
    std::vector<std::unique_ptr<ui::Form>> forms;
    auto main = std::make_unique<TPedalzonF>();
    TPedalzonF* mainForm = main.get();
    forms.push_back(std::move(main));
    // The editor selector is the editor's own, made on its first opening.
    for (const char* name : {"TFHelp", "TfMediaSelector", "TfSensorSelector", "TfZones",
                             "TEventF", "TSecond", "TFProfileSync"}) {
        forms.push_back(std::make_unique<ui::Form>(name));
    }

    // The Bluetooth LE backend; the start-up of the shell hands it to the BLE manager.
    mainForm->sensorIntake.bleCentral = makeBleCentral(argc, argv);
    // "--maintainer-dir=FOLDER": the debug page's maintainer tool on that folder.
    for (int i = 1; i < argc; ++i)
        if (std::string arg = argv[i]; arg.rfind("--maintainer-dir=", 0) == 0)
            mainform::support::setMaintainerFolder(*mainForm, arg.substr(17));

    // "--close-after SECONDS": the window closes that long after its start-up, the normal way.
    ui::Timer closeTimer("closeAfter");
    const int closeAfterMs = closeAfterMilliseconds(argc, argv);
    closeTimer.onTimer = [mainForm](ui::Timer* timer) {
        timer->setEnabled(false);
        mlog::info("Close after the start-up time");
        mainForm->close();
    };

    mainForm->show();
    ui::App::instance().queue([mainForm, &closeTimer, closeAfterMs] {
        mainForm->FormActivate();
        if (closeAfterMs >= 0) {
            closeTimer.setInterval(closeAfterMs);
            closeTimer.setEnabled(true);
        }
    });
    const int rc = ui::qt::runEventLoop();
    mlog::info("Message loop ended");
    while (!forms.empty()) forms.pop_back();
    return rc;
}
