// pdztool ride graphs FILE.pdzt --size WxH [--stacked] [--kinds K,...] [--dark] --out DIR
// The result page's three pictures of a ride as PNG files: graphs.png (the graph panels,
// W x H), levels-bpm.png and levels-watt.png (the level panels, 300 wide, sharing H).
// Kinds: power, climb, balance, cadence, bpm, core, smo2 (default: all the ride has).

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "mainform/history/RideGraphAssembly.h"
#include "mainform/history/RideGraphs.h"
#include "mainform/history/RideLevels.h"
#include "ride/Training.h"
#include "ride/TrainingValues.h"
#include "tools/pdztool/Command.h"
#include "tools/pdztool/RideFiles.h"
#include "ui/BitmapUtils.h"
#include "ui/qt/QtBackend.h"

namespace {

namespace r = mainform::results;

constexpr const char* kUsage =
    "ride graphs FILE.pdzt --size WxH [--stacked] [--kinds power,climb,balance,cadence,bpm,core,smo2] [--dark] --out DIR";

// Clears entries 1 to 7 and leaves entry 0, the stacked flag, untouched. The names map to 1 power,
// 2 balance, 3 cadence, 4 core, 5 bpm, 6 climb and 7 smo2. Repeated names are harmless. An empty
// item such as the one in "power,,bpm" is unknown and gives false.
bool parseKinds(const std::string& list, bool checked[8]) {
    for (int i = 1; i < 8; ++i) checked[i] = false;
    std::stringstream in(list);
    std::string k;
    while (std::getline(in, k, ',')) {
        const char* names[8] = {"", "power", "balance", "cadence", "core", "bpm", "climb", "smo2"};
        bool known = false;
        for (int i = 1; i < 8; ++i)
            if (k == names[i]) checked[i] = known = true;
        if (!known) return false;
    }
    return true;
}

int runRideGraphs(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string source, outDir;
    int width = 0, height = 0;
    // Entry 0 is cleared by --stacked; all eight entries go to graphLayout as its choice of kinds
    // and layout.
    bool checked[8] = {true, true, true, true, true, true, true, true};
    bool dark = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--size" && i + 1 < args.size()) {
            char x = 0;
            std::stringstream s(args[++i]);
            // "640x480" reads as width 640, separator 'x' and height 480. A capital 'X' or a side
            // outside 50 to 8000 is refused.
            if (!(s >> width >> x >> height) || x != 'x' || width < 50 || height < 50 || width > 8000 || height > 8000) {
                err << "pdztool ride graphs: bad size " << args[i] << "\n";
                return pdztool::kUsage;
            }
        } else if (a == "--stacked") {
            checked[0] = false;
        } else if (a == "--kinds" && i + 1 < args.size()) {
            if (!parseKinds(args[++i], checked)) {
                err << "pdztool ride graphs: unknown kind in " << args[i] << "\n";
                return pdztool::kUsage;
            }
        } else if (a == "--dark") {
            dark = true;
        } else if (a == "--out" && i + 1 < args.size()) {
            outDir = args[++i];
        } else if (!a.empty() && a[0] != '-' && source.empty()) {
            source = a;
        } else {
            err << "usage: pdztool " << kUsage << "\n";
            return pdztool::kUsage;
        }
    }
    // The width stays 0 only when --size is missing, because a parsed size is at least 50.
    if (source.empty() || outDir.empty() || width <= 0) {
        err << "usage: pdztool " << kUsage << "\n";
        return pdztool::kUsage;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(source, ec)) {
        err << "pdztool ride graphs: no such file " << source << "\n";
        return pdztool::kNotFound;
    }
    std::string error;
    const std::unique_ptr<TTraining> ride = pdztool::readRideFile(source, error);
    if (!ride) {
        err << "pdztool ride graphs: " << error << "\n";
        return pdztool::kFailed;
    }
    // Kept static so the arguments outlive this call once they are handed to the backend.
    static int argc = 1;
    static char name[] = "pdztool";
    static char* argv[] = {name, nullptr};
    ui::qt::initBackend(argc, argv);

    // The layout decides whether all kinds share one panel (combined) and which kinds are shown.
    const r::GraphLayout layout = r::graphLayout(*ride, false, checked);
    r::GraphStyle style;
    style.gridStandardColor = dark ? 0xFF272727 : 0xFFFFFFFF;
    style.xwidth = static_cast<float>(width);
    style.formatSettings = core::fileFormatSettings();
    // Called before painting, which reads the ride.
    ride->fillActualSeconds();
    try {
        std::filesystem::create_directories(outDir);
        ui::Bitmap graphs(width, height, dark ? 0xFF272727 : 0xFFFFFFFF);
        std::string failure;
        // An exception inside the paint callback is stored in failure and thrown again after paint
        // returns, so painting ends before the error reaches the outer catch.
        TBitmapUtils::paint(graphs, [&](ui::Canvas& canvas) {
            try {
                const float w = static_cast<float>(width), h = static_cast<float>(height);
                if (layout.combined) {
                    // A combined layout draws a single panel over the full height, and only when
                    // at least one kind is shown.
                    if (layout.shown.count() > 0) r::displayTrainingRect(canvas, w, *ride, 0, h, layout.shown, style);
                    return;
                }
                const auto panels = r::stackedPanels(layout.shown);
                const float k = static_cast<float>(panels.size());
                // Stacked panels share the height with 3 px gaps. For example, h=600 with 3 panels
                // gives (600-6)/3 = 198, with the panels starting at 0, 201 and 402.
                const float ph = (h - 3 * (k - 1)) / k;
                for (std::size_t i = 0; i < panels.size(); ++i)
                    r::displayTrainingRect(canvas, w, *ride, static_cast<float>(i) * (ph + 3), ph, panels[i], style);
            } catch (const std::exception& e) {
                failure = e.what();
            }
        });
        if (!failure.empty()) throw std::runtime_error(failure);
        graphs.savePng(outDir + "/graphs.png");
        out << "graphs.png " << width << "x" << height << " " << layout.shown.count() << " kinds"
            << (layout.combined ? " combined" : " stacked") << "\n";

        const TLevelCounterList* bl = ride->targetBPMLevelCounterList.get();
        const TLevelCounterList* wl = ride->targetWattLevelCounterList.get();
        // A ride without a list counts as zero levels.
        const int nB = bl ? r::shownLevels(*bl) : 0;
        const int nW = wl ? r::shownLevels(*wl) : 0;
        // The 3 px gap is kept only when both level panels may be drawn.
        const float gap = bl && wl ? 3.0f : 0.0f;
        r::LevelPanelStyle ls;
        ls.light = !dark;
        ls.gridFontColor = dark ? 0xFFFFFFFF : 0xFF000000;
        auto panel = [&](const TLevelCounterList* list, int n, bool heartRate, const char* file) {
            // Both panels take their height from the same total height, gap and both counts; only
            // heartRate tells them apart.
            const int ph = r::levelPanelHeight(static_cast<float>(height), gap, nB, nW, heartRate);
            // With no list, no levels or no height, no file is written and the line says "none".
            if (!list || n <= 0 || ph <= 0) {
                out << file << " none\n";
                return;
            }
            // The bpm panel always uses the heart-rate variant. The watt panel uses Pace when
            // sportType is "Run" and Power otherwise.
            const r::LevelVariant v = heartRate ? r::LevelVariant::HeartRate
                                                : (ride->sportType == "Run" ? r::LevelVariant::Pace : r::LevelVariant::Power);
            // The level bitmap always starts white, even with --dark; the dark look comes only
            // through ls.light and the grid font colour.
            ui::Bitmap b(300, ph, 0xFFFFFFFF);
            TBitmapUtils::paint(b, [&](ui::Canvas& canvas) { r::drawLevelPanel(canvas, 300, static_cast<float>(ph), *list, n, v, ls); });
            b.savePng(outDir + "/" + file);
            out << file << " 300x" << ph << " " << n << " levels\n";
        };
        panel(bl, nB, true, "levels-bpm.png");
        panel(wl, nW, false, "levels-watt.png");
    } catch (const std::exception& e) {
        err << "pdztool ride graphs: " << e.what() << "\n";
        return pdztool::kFailed;
    }
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand({"ride graphs", kUsage, &runRideGraphs});

}  // namespace
