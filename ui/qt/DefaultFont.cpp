/*
 * Supplies the program's default font and a phone-or-desktop check. A lazily built table maps
 * lower-cased resource names to candidate font files. loadFont registers the first existing file
 * with the Qt font database, and install sets the default family and pixel size on the
 * application. isPhoneMode maps the primary screen's orientation and a fixed desktop class through
 * classify and logs the resulting words.
 */
#include "ui/qt/DefaultFont.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <map>
#include <mutex>
#include <stdexcept>

#include "core/MyLog.h"

namespace {

std::mutex resourceMutex;

// Lower-casing every key makes resource names case-insensitive for setting, listing and loading.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::map<std::string, std::vector<std::string>>& resources() {
    // Built once, on first use. The application-folder paths are included only if the Qt
    // application object exists at that moment; a later call does not add them.
    static std::map<std::string, std::vector<std::string>> table = [] {
        std::map<std::string, std::vector<std::string>> t;
        std::vector<std::string> inter;
        const QString appDir =
            QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        if (!appDir.isEmpty()) {
            inter.push_back((appDir + "/fonts/Inter-Regular.ttf").toStdString());
            inter.push_back((appDir + "/fonts/Inter-Regular.otf").toStdString());
        }
        inter.push_back("/usr/share/fonts/truetype/inter/Inter-Regular.ttf");
        inter.push_back("/usr/share/fonts/opentype/inter/Inter-Regular.otf");
        t["pedalzonfont"] = inter;
        return t;
    }();
    return table;
}

}  // namespace

std::string TDefaultFont::getDefaultFontFamilyName() { return "Inter"; }

float TDefaultFont::getDefaultFontSize() { return 13.0f; }

void TDefaultFont::setResourceFiles(const std::string& rcname, std::vector<std::string> files) {
    std::lock_guard lock(resourceMutex);
    // Replaces the whole file list of that name; any earlier list is lost.
    resources()[lower(rcname)] = std::move(files);
}

std::vector<std::string> TDefaultFont::resourceFiles(const std::string& rcname) {
    std::lock_guard lock(resourceMutex);
    auto it = resources().find(lower(rcname));
    if (it == resources().end()) return {};
    return it->second;
}

bool TDefaultFont::loadFont(const std::string& rcname) {
    try {
        std::vector<std::string> files;
        {
            // The list is copied under the lock so that the file reading below runs without
            // holding it.
            std::lock_guard lock(resourceMutex);
            auto it = resources().find(lower(rcname));
            if (it == resources().end()) throw std::runtime_error("Resource " + rcname + " not found");
            files = it->second;
        }
        for (const auto& name : files) {
            QFile file(QString::fromStdString(name));
            // Missing files are skipped, and the first existing one is the only one tried. Failing
            // to open it, or the database refusing its data (-1), ends with false without trying
            // the rest.
            if (!file.exists()) continue;
            if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Can't read " + name);
            const QByteArray data = file.readAll();
            if (!QGuiApplication::instance()) throw std::runtime_error("no application object");
            return QFontDatabase::addApplicationFontFromData(data) != -1;
        }
        // Reached when no listed file exists, which includes an empty list.
        throw std::runtime_error("Resource " + rcname + " has no font file");
    } catch (const std::exception& e) {
        mlog::info(std::string("Error by loading font: ") + e.what());
        return false;
    }
}

void TDefaultFont::install() {
    // Without the Qt application object nothing is changed.
    if (!QGuiApplication::instance()) return;
    const QString family = QString::fromStdString(getDefaultFontFamilyName());
    // Without the family on the system Qt falls back to the system sans.
    QFont::insertSubstitutions(family, {"DejaVu Sans", "Sans Serif"});
    QFont font(family);
    // The 13.0 size becomes a pixel size of 13, not a point size.
    font.setPixelSize(static_cast<int>(getDefaultFontSize()));
    QGuiApplication::setFont(font);
}

bool TMyDeviceInfo::classify(DeviceClass device, Orientation orientation, std::string& words) {
    // Desktop and Tablet give false. Phone gives true, and every other class also gives true with
    // the word "Unknown ". Only landscape and inverted landscape read as landscape. Example:
    // Tablet with InvertedPortrait gives "Tablet (portrait) " and false.
    bool phone = true;
    switch (device) {
        case DeviceClass::Desktop:
            phone = false;
            words = "Desktop ";
            break;
        case DeviceClass::Phone:
            phone = true;
            words = "Phone ";
            break;
        case DeviceClass::Tablet:
            phone = false;
            words = "Tablet ";
            break;
        default:
            phone = true;
            words = "Unknown ";
            break;
    }
    words += (orientation == Orientation::Landscape || orientation == Orientation::InvertedLandscape)
                 ? "(landscape) "
                 : "(portrait) ";
    return phone;
}

bool TMyDeviceInfo::isPhoneMode() {
    try {
        // A Linux desktop session is a desktop device; the orientation comes
        // from the primary screen.
        Orientation orientation = Orientation::Landscape;
        if (QGuiApplication::instance()) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                // Qt's landscape and primary orientations both fall to the default branch and read
                // as landscape. Without an application object or a screen, landscape stays.
                switch (screen->orientation()) {
                    case Qt::PortraitOrientation:
                        orientation = Orientation::Portrait;
                        break;
                    case Qt::InvertedPortraitOrientation:
                        orientation = Orientation::InvertedPortrait;
                        break;
                    case Qt::InvertedLandscapeOrientation:
                        orientation = Orientation::InvertedLandscape;
                        break;
                    default:
                        orientation = Orientation::Landscape;
                        break;
                }
            }
        }
        std::string words;
        // The class passed is always Desktop, so the result is false whatever the orientation; the
        // screen only affects the logged words.
        const bool phone = classify(DeviceClass::Desktop, orientation, words);
        mlog::info("Display: " + words);
        return phone;
    } catch (const std::exception& e) {
        mlog::error(std::string("Can´t determine phone mode: ") + e.what());
        return false;
    }
}
