// The share picture of a ride: the result page's shots put together, the title band, the
// saving, the public copy by FTP and the social share address.

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/ConfigUtils.h"
#include "core/FileUtilsPaths.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsIds.h"
#include "mainform/courses/CourseMap.h"
#include "mainform/courses/Courses.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/history/RideHistory.h"
#include "mainform/history/RideHistoryActions.h"
#include "mainform/history/RideHistoryResult.h"
#include "mainform/history/RideStorage.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/Urls.h"
#include "online/FtpUpload.h"
#include "online/oauth/PlatformSettings.h"
#include "platform/Shell.h"
#include "ride/Training.h"
#include "ui/BitmapUtils.h"
#include "ui/Canvas.h"
#include "ui/Control.h"
#include "ui/TextMetrics.h"

namespace fs = std::filesystem;

namespace mainform::results {

namespace {

// Rounds value times factor, e.g. 600 at 0.87 gives 522.
int scaledTo(int value, double factor) { return static_cast<int>(core::roundHalfEven(value * factor)); }

// Draws `src` at (x, y), blending by its alpha.
void drawAt(ui::Bitmap& dst, const ui::Bitmap& src, int x, int y) {
    // Pixels are 32-bit values with alpha in the top byte: opaque pixels are copied, fully
    // transparent ones are skipped, and the rest are blended.
    for (int sy = 0; sy < src.height(); ++sy) {
        for (int sx = 0; sx < src.width(); ++sx) {
            const ui::Color s = src.pixel(sx, sy);
            const unsigned a = s >> 24;
            if (a == 0xFF) {
                dst.setPixel(x + sx, y + sy, s);
            } else if (a != 0) {
                const ui::Color d = dst.pixel(x + sx, y + sy);
                ui::Color out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const unsigned sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                    // Each colour byte is mixed as (src*a + dst*(255-a))/255, e.g. a=128 with src
                    // 255 over dst 0 gives 128; the resulting pixel is made opaque.
                    out |= ((sc * a + dc * (255 - a)) / 255) << shift;
                }
                dst.setPixel(x + sx, y + sy, out);
            }
        }
    }
}

ui::Bitmap scaledTo(const ui::Bitmap& b, int width, int height) {
    // An empty source or a non-positive size gives an empty bitmap, which draws nothing later; an
    // unchanged size returns the bitmap as it is.
    if (b.isEmpty() || width <= 0 || height <= 0) return {};
    if (width == b.width() && height == b.height()) return b;
    return b.scaled(width, height);
}

// A shot of a control through the screenshot renderer; empty when it cannot be taken.
ui::Bitmap renderedShot(ui::Control& control) {
    // A fresh GUID in the temp file name keeps two shots from using the same file.
    const std::string file =
        (fs::temp_directory_path() / ("pedalzon-shot-" + TStringUtils::newGUIDString() + ".png")).string();
    std::optional<ui::Bitmap> bitmap;
    try {
        TBitmapUtils::takeScreenshot(file, control, 0);
        bitmap = ui::Bitmap::load(file);
    } catch (const std::exception& e) {
        // A failing shot is logged and yields an empty bitmap, which the layout treats as a
        // missing part.
        mlog::error("Screenshot of " + control.name + ": " + e.what());
    }
    std::error_code ec;
    // The temp file is removed on both paths; the error_code form keeps a failed removal from
    // throwing.
    fs::remove(file, ec);
    return bitmap ? *bitmap : ui::Bitmap();
}

// The share settings: the settings' values over our defaults.
std::string shareSetting(const TConfigList& config, const std::string& key) {
    // The defaults file is read once, on first use, and kept in a function-static map.
    static const std::map<std::string, std::string> defaults =
        online::oauth::PlatformSettings::readDefaults(mainform::resourcesDir() + "/defaults/share.json");
    const auto it = defaults.find(key);
    // A key missing from the defaults falls back to an empty string.
    return config.getStringValue(key, it == defaults.end() ? std::string() : it->second, true);
}

}  // namespace

ShareLayout shareLayout(int workoutW, int workoutH, int graphW, int graphH, int bpmW, int bpmH, int wattW, int wattH,
                        int mapW, int mapH) {
    // Starts from the shots' own sizes. fit rescales one shot to a new width while keeping its
    // aspect ratio, and it leaves a zero-width (missing) shot alone.
    ShareLayout l{workoutW, workoutH, graphW, graphH, bpmW, bpmH, wattW, wattH, 0};
    const auto fit = [](int& w, int& h, int width) {
        if (w <= 0) return;
        h = scaledTo(h, static_cast<double>(width) / w);
        w = width;
    };
    if (bpmW > 0 || wattW > 0) {
        // The graph and the heart-rate shot stand side by side with a 5-pixel gap. The watt shot
        // is drawn at the same x as the heart-rate shot, so it adds no width.
        const int s = graphW + bpmW + 5;
        // Example: workout 1000x200, graph 600x400 and BPM 200x400 give s = 805, so the workout
        // shrinks to 805x161. With a workout 700 wide, f = 700/805, the graph becomes 522x348 and
        // the BPM shot 174x348.
        if (s < workoutW) {
            fit(l.workoutWidth, l.workoutHeight, s);
        } else {
            const double f = static_cast<double>(workoutW) / s;
            fit(l.graphWidth, l.graphHeight, scaledTo(graphW, f));
            if (bpmW > 0) fit(l.bpmWidth, l.bpmHeight, scaledTo(bpmW, f));
            if (wattW > 0) fit(l.wattWidth, l.wattHeight, scaledTo(wattW, f));
        }
    } else if (workoutW > graphW) {
        fit(l.workoutWidth, l.workoutHeight, graphW);
    } else if (graphW > workoutW) {
        fit(l.graphWidth, l.graphHeight, workoutW);
    }
    // The map band is the map's height scaled to the layout's width(), plus a 5-pixel gap; without
    // a map it stays 0.
    if (mapW > 0 && mapH > 0) l.mapBand = scaledTo(mapH, static_cast<double>(l.width()) / mapW) + 5;
    return l;
}

ui::Bitmap makeTransparentWhite(const ui::Bitmap& bitmap) {
    ui::Bitmap out = bitmap;
    // Only pixels that are exactly 0 become opaque white; partly transparent pixels keep their
    // value.
    for (ui::Color& c : out.pixels())
        if (c == 0) c = 0xFFFFFFFF;
    return out;
}

ui::Bitmap addTitleBand(const ui::Bitmap& picture, const ui::Bitmap& title, const ui::Bitmap& powered) {
    ui::Bitmap t = title, p = powered;
    // Title and 'powered by' need their widths plus a 10-pixel gap. A narrower picture scales both
    // by one factor: 600 against 500 + 200 + 10 gives f of about 0.845 and widths 423 and 169.
    const int need = t.width() + p.width() + 10;
    if (picture.width() < need && need > 0) {
        const double f = static_cast<double>(picture.width()) / need;
        t = scaledTo(t, scaledTo(t.width(), f), scaledTo(t.height(), f));
        p = scaledTo(p, scaledTo(p.width(), f), scaledTo(p.height(), f));
    }
    // The band under the picture is the title's height plus 3 pixels, on white, with the title at
    // the bottom left and the other image at the bottom right.
    ui::Bitmap out(picture.width(), picture.height() + t.height() + 3, 0xFFFFFFFF);
    drawAt(out, picture, 0, 0);
    drawAt(out, t, 0, out.height() - t.height());
    drawAt(out, p, out.width() - p.width(), out.height() - p.height());
    return out;
}

ui::Bitmap textImage(const std::string& text) {
    ui::Font font;
    font.size = 20;
    font.bold = true;
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    // Sized to the measured text at bold 20, at least 1x1. The background starts at 0, so
    // makeTransparentWhite turns it white after painting.
    const int w = std::max(1, static_cast<int>(std::ceil(metrics.textWidth(text, font))));
    const int h = std::max(1, static_cast<int>(std::ceil(metrics.lineHeight(font))));
    ui::Bitmap bitmap(w, h, 0);
    TBitmapUtils::paint(bitmap, [&](ui::Canvas& canvas) {
        canvas.font = font;
        canvas.fill.color = 0xFF0000FF;
        canvas.fillText(ui::RectF(0, 0, static_cast<float>(w), static_cast<float>(h)), text, {}, 1);
    });
    return makeTransparentWhite(bitmap);
}

std::string shareRemoteName() {
    std::string guid = TStringUtils::newGUIDString();
    // Surrounding braces are stripped when present, and the rest is upper-cased before .jpeg is
    // added.
    if (!guid.empty() && guid.front() == '{') guid.erase(0, 1);
    if (!guid.empty() && guid.back() == '}') guid.pop_back();
    for (char& c : guid) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return guid + ".jpeg";
}

std::string urlEncode(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // Letters, digits and -_.~ stay as they are. Every other byte, including each byte of
        // multi-byte UTF-8, becomes %XX in upper-case hex, e.g. a space gives %20.
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

// ---- The share click

void RideActions::btTrainingsShareClick(ui::Control* sender) {
    form_.showHourglass();
    CourseMap* map = form_.rideDisplay.courseMap.get();
    // Destination 0 is the share button itself. Any other sender, or none, gives 1, which ends in
    // the untitled save instead of the posting question.
    const int destination = sender && sender->name == "btTrainingsShare" ? 0 : 1;
    if (map) map->shareScreenshotDestination = destination;
    form_.rehide = false;
    history_.shareScreenshotFilename.clear();

    WorkoutRun& run = form_.workoutRun;
    std::shared_ptr<TTraining> ride;
    // Only a ride flagged as stored counts. Rider 1's or rider 2's ride is used when its radio
    // button is checked and the ride is set; otherwise the loaded ride is used.
    const auto stored = [](const std::shared_ptr<TTraining>& r) { return r && r->isStored ? r : nullptr; };
    const auto radio = [this](const char* name) {
        const auto* r = form_.findChildAs<ui::RadioButton>(name);
        return r && r->isChecked();
    };
    if (radio("rbTrainingRider1X"))
        ride = run.trainingRider1Set ? stored(run.trainingRider1.load()) : nullptr;
    else if (radio("rbTrainingRider2X"))
        ride = run.trainingRider2Set ? stored(run.trainingRider2.load()) : nullptr;
    else
        ride = stored(history_.loadedTraining);
    if (!ride || ride->filename.empty()) {
        mlog::info("share: ride not stored");
        form_.hideHourglass();
        return;
    }
    std::string title;
    bool hasBPM = false;
    {
        auto guard = ride->lock();
        const auto at = ride->filename.find(".pdzt");
        if (at == std::string::npos) {
            mlog::info("share: ride not stored");
            form_.hideHourglass();
            return;
        }
        // The picture's name is the ride file's name with its first .pdzt changed to .jpeg, so
        // ride.pdzt gives ride.jpeg; the GPX name below swaps that .jpeg for .gpx.
        history_.shareScreenshotFilename = ride->filename.substr(0, at) + ".jpeg" + ride->filename.substr(at + 5);
        title = ride->exercise + "-" + core::formatDateTime("dd.mm.yyyy", ride->started, core::fileFormatSettings());
        hasBPM = ride->bpm > 0;
    }
    const std::string gpx = [&] {
        std::string f = history_.shareScreenshotFilename;
        const auto at = f.rfind(".jpeg");
        return f.substr(0, at) + ".gpx" + f.substr(at + 5);
    }();

    ResultPage& page = *history_.resultPage;
    auto* bpmBox = form_.findChildAs<ui::CheckBox>("cbTrainingsDisplayInfo5");
    bool uncheckedBPM = false;
    // For destination 1 the page is put into inStravaView and, when the ride has heart-rate data,
    // its checkbox is unchecked; both changes are reverted by undo.
    if (destination == 1) {
        page.inStravaView = true;
        if (hasBPM && bpmBox && bpmBox->isChecked()) {
            bpmBox->setChecked(false);
            uncheckedBPM = true;
        }
    }
    ui::Control* results = form_.findChild("tiTrainings");
    const ui::Control* active = form_.TabControl ? form_.TabControl->activeTab() : nullptr;
    // Opening the results tab rebuilds the page. When the tab is already open, destination 1
    // redraws the page through the checkbox handler so the changed options appear in the shots.
    if (results && active != results) {
        form_.showPanel(results);
        history_.tiTrainingsClick(nullptr);
    } else if (destination == 1) {
        page.cbTrainingsDisplayInfoChange(nullptr);
    }

    history_.shareScreenshot.reset();
    // The shot hook is used when set, else renderedShot. Heart-rate and watt shots of hidden
    // controls come back empty, which gives them zero width in the layout.
    const auto take = [this](const char* name, bool needVisible) -> ui::Bitmap {
        ui::Control* c = form_.findChild(name);
        if (!c || (needVisible && !c->visible)) return {};
        return shot ? shot(*c) : renderedShot(*c);
    };
    ui::Bitmap workout = take("rExercise", false);
    ui::Bitmap graph = take("iTraining", false);
    ui::Bitmap bpm = take("iTrainingBPM", true);
    ui::Bitmap watt = take("iTrainingWatt", true);

    const bool withMap = std::filesystem::is_regular_file(gpx) && map && form_.rideDisplay.courses;
    if (withMap) {
        // currentTrainingFilename is saved before the GPX read and set back afterwards, so it
        // still names this ride.
        const std::string keep = map->currentTrainingFilename;
        form_.rideDisplay.courses->readExerciseFromGPX(form_.findChild("btTrainingsShare"), {gpx}, false);
        map->currentTrainingFilename = keep;
    }
    int mapW = 0, mapH = 0;
    if (withMap && map->mapY) {
        const ui::Control* m = form_.findChild("rGPX");
        mapW = m ? static_cast<int>(m->width) : 0;
        mapH = m ? static_cast<int>(m->height) : 0;
    }
    const ShareLayout l = shareLayout(workout.width(), workout.height(), graph.width(), graph.height(), bpm.width(),
                                      bpm.height(), watt.width(), watt.height(), mapW, mapH);
    // The canvas is at least 1x1. The workout goes on top and the graph below it with a 5-pixel
    // gap. The heart-rate shot sits right of the graph, top-aligned, and the watt shot in the same
    // column, bottom-aligned with the graph.
    auto picture = std::make_shared<ui::Bitmap>(std::max(1, l.width()), std::max(1, l.height()), 0xFF272727);
    drawAt(*picture, scaledTo(workout, l.workoutWidth, l.workoutHeight), 0, 0);
    drawAt(*picture, scaledTo(graph, l.graphWidth, l.graphHeight), 0, l.workoutHeight + 5);
    if (!bpm.isEmpty()) drawAt(*picture, scaledTo(bpm, l.bpmWidth, l.bpmHeight), l.graphWidth, l.workoutHeight + 5);
    if (!watt.isEmpty())
        drawAt(*picture, scaledTo(watt, l.wattWidth, l.wattHeight), l.graphWidth,
               l.workoutHeight + l.graphHeight - l.wattHeight + 5);
    if (form_.menuBitmaps) {
        // The logo is drawn at 162x42, 2 pixels in from the top and right edges.
        if (ui::BitmapPtr logo = form_.menuBitmaps->find("LogoBigDark"))
            drawAt(*picture, scaledTo(*logo, 162, 42), l.width() - 164, 2);
    }
    // Kept for saveShareScreenshot, which can add the title band and writes the picture to
    // shareScreenshotFilename.
    history_.shareScreenshot = picture;

    // The share view and the heart-rate option are put back once the shots are taken.
    const auto undo = [&] {
        if (uncheckedBPM && bpmBox) {
            bpmBox->setChecked(true);
            page.cbTrainingsDisplayInfoChange(nullptr);
        }
        page.inStravaView = false;
    };
    // The title goes into eQuestion, where saveShareScreenshot reads it back for the band.
    mainform::setTextOf(form_.findChild("eQuestion"), title);
    // With a map, the shot is finished later from the GPX tab. doShareScreenshotEarliest is now
    // plus 3000 ms expressed in days (3000/86400000), and it is set only when the map download has
    // finished.
    if (withMap) {
        undo();
        if (form_.TabControl) {
            if (auto* tab = dynamic_cast<ui::TabItem*>(form_.findChild("tiGPX"))) form_.TabControl->setActiveTab(tab);
        }
        if (map->downloadMapFinished) {
            form_.rideDisplay.doShareScreenshot = true;
            form_.enablePanels(false);
            form_.rideDisplay.doShareScreenshotEarliest = core::Clock::now() + 3000.0 / 86400000.0;
        } else {
            mlog::info("Wait for map download finished");
        }
        return;
    }
    undo();
    if (destination == 1) {
        if (map) map->saveShareScreenshotUntitled();
    } else {
        form_.showQuestion(translation::get(3093, "Should I post your training result on Facebook?"), 77, 77);
    }
    form_.hideHourglass();
}

// ---- Title, saving, sharing

void RideActions::saveShareScreenshot(bool untitled) {
    mlog::info("Add title to ShareScreenshot");
    ui::BitmapPtr& picture = history_.shareScreenshot;
    // Needs the picture and the file name set by btTrainingsShareClick; otherwise nothing is
    // written.
    if (!picture || history_.shareScreenshotFilename.empty()) {
        mlog::info("saveShareScreenshot: no picture");
        return;
    }
    if (!untitled) {
        const ui::Bitmap title = textImage(mainform::textOf(form_.findChild("eQuestion")));
        const ui::Bitmap powered = textImage(translation::get(1554, "powered by") + " " +
                                             translation::get(1521, mainform::defaultUrl("web")));
        // The stored picture itself is replaced by the one with the band.
        picture = std::make_shared<ui::Bitmap>(addTitleBand(*picture, title, powered));
    }
    mlog::info("Save ShareScreenshot");
    // The picture is written as JPEG at quality 90, with the bytes passed on as a string.
    const std::vector<std::uint8_t> bytes = picture->encodeJpeg(90);
    TFileUtils::writeFileBytes(history_.shareScreenshotFilename, std::string(bytes.begin(), bytes.end()));
    mlog::info("Saved ShareScreenshot");
}

void RideActions::shareSocial(const std::string& file, const std::string& title, const std::string& homeText) {
    mlog::info("shareSocial");
    const std::string remote = shareRemoteName();
    mlog::info("Upload shareScreenshot to FTP");
    online::FtpTarget target;
    target.host = shareSetting(form_.configList, "ShareFtpHost");
    // Port 21 is used unless ShareFtpPort parses to a positive integer.
    target.port = 21;
    if (std::int32_t port = 0; core::tryStrToInt(shareSetting(form_.configList, "ShareFtpPort"), port) && port > 0)
        target.port = port;
    target.user = shareSetting(form_.configList, "ShareFtpUser");
    target.password = shareSetting(form_.configList, "ShareFtpPassword");
    const std::string error = online::ftpUpload(target, file, remote);
    // A failed upload is reported, but the share address is still opened.
    if (!error.empty()) {
        mlog::info("shareSocial not possible: " + error);
        form_.showInfo(translation::get(2293, "Sharing not successful: ") + error, mtError);
    }
    mlog::info("Open Facebook");
    std::string host = shareSetting(form_.configList, "ShareResultHost");
    while (!host.empty() && host.back() == '/') host.pop_back();
    const std::string link = host + "/trainingResults/" + remote;
    const std::string text = title + " (powered by " + homeText + ")";
    const std::string share = mainform::defaultUrl("share");
    if (share.empty()) {
        form_.showInfo(translation::get(2293, "Sharing not successful: ") + "no share address", mtError);
        return;
    }
    // The parameters are joined with ? or &, depending on whether the share address already has a
    // query; the link and the text are URL-encoded.
    const std::string url = share + (share.find('?') == std::string::npos ? "?" : "&") + "u=" + urlEncode(link) +
                            "&quote=" + urlEncode(text);
    mlog::info("Shell::open " + url);
    // Lines reported by the platform shell go to the error log, and a failed open is shown to the
    // user.
    if (!platform::Shell::open(url, [](const std::string& line) { mlog::error(line); }))
        form_.showInfo(translation::get(2293, "Sharing not successful: ") + "can't open " + share, mtError);
}

}  // namespace mainform::results
