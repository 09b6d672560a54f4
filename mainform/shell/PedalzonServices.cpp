// Small services of the main window: busy cursor, pending messages, system dialogs,
// control helpers, the media-information memo, the floating boxes, the rating request and
// the contact button.

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsSystem.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Urls.h"
#include "platform/Folders.h"
#include "ui/App.h"

namespace {

// "Description|pattern|Description|pattern" -> one "Description|pattern" entry per pair.
std::vector<std::string> dialogFilters(const std::string& filter) {
    // Splits the filter at every bar, then pairs the parts. An odd last part is paired with
    // itself, and an empty filter gives no entries. Example: "Text|*.txt|All" gives "Text|*.txt"
    // and "All|All".
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Because start may equal the size, a trailing bar adds a final empty part: "A|" gives the
    // parts "A" and "", and so the entry "A|".
    while (start <= filter.size() && !filter.empty()) {
        const std::size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<std::string> filters;
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        if (i + 1 < parts.size()) filters.push_back(parts[i] + "|" + parts[i + 1]);
        else filters.push_back(parts[i] + "|" + parts[i]);
    }
    return filters;
}

// An Exec argument of a desktop entry: quoted, with ", `, $ and \ escaped inside the quotes.
std::string quotedExecArgument(const std::string& argument) {
    // Example: the text a$b"c becomes "a\$b\"c", with the outer quotes included.
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// A string value of a desktop entry: backslash and control characters escaped.
std::string desktopValue(const std::string& value) {
    // Runs over text that has already been quoted, so backslashes added by the quoting are doubled
    // again.
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// In Exec a literal "%" is written "%%" (a single one starts a field code).
std::string withoutFieldCodes(const std::string& value) {
    std::string out;
    for (char c : value) {
        out += c;
        // Example: "50%" becomes "50%%", and "%%" becomes "%%%%".
        if (c == '%') out += '%';
    }
    return out;
}

}  // namespace

// Sets the flag and the wait cursor together, and hideHourglass resets both.
void TPedalzonF::showHourglass() {
    doShowHourGlass = true;
    ui::App::instance().setCursor(ui::Cursor::Wait);
}

void TPedalzonF::hideHourglass() {
    doShowHourGlass = false;
    ui::App::instance().setCursor(ui::Cursor::Default);
}

// Exceptions out of event processing are logged and swallowed, so a failing handler never unwinds
// into the caller.
void TPedalzonF::processMessages() {
    try {
        ui::App::instance().processMessages();
    } catch (const std::exception& e) {
        mlog::info(std::string("ignore processMessages-Error: ") + e.what());
    }
}

// Cancelling the dialog gives an empty string.
std::string TPedalzonF::getSaveFileName(const std::string& title, const std::string& initialDir,
                                        const std::string& fileName, const std::string& filter) {
    ui::FileDialogOptions options;
    options.title = title;
    options.initialDir = initialDir;
    options.fileName = fileName;
    options.filters = dialogFilters(filter);
    return ui::App::instance().saveDialog(options).value_or(std::string());
}

std::vector<std::string> TPedalzonF::getOpenFileNames(const std::string& title, const std::string& initialDir,
                                                      const std::string& filter, bool several) {
    ui::FileDialogOptions options;
    options.title = title;
    options.initialDir = initialDir;
    options.filters = dialogFilters(filter);
    options.multiSelect = several;
    std::vector<std::string> files = ui::App::instance().openDialog(options).value_or(std::vector<std::string>());
    // When only one file was asked for, the list is cut to its first entry in case the dialog
    // returned more. Cancelling gives an empty list.
    if (!several && files.size() > 1) files.resize(1);
    return files;
}

// On cancel, returns startFolder when startOnCancel is set and an empty string otherwise.
std::string TPedalzonF::selectDirectory(const std::string& title, const std::string& startFolder,
                                        bool startOnCancel) {
    ui::FileDialogOptions options;
    options.title = title;
    options.initialDir = startFolder;
    if (auto chosen = ui::App::instance().folderDialog(options)) return *chosen;
    return startOnCancel ? startFolder : std::string();
}

// Joins the item texts with the platform's line feed and no trailing separator. An empty combo
// gives an empty string.
std::string TPedalzonF::getComboEditItemsText(const ui::ComboEdit& combo) {
    std::string text;
    for (std::size_t i = 0; i < combo.items.size(); ++i) {
        if (i > 0) text += TStringUtils::getLineFeed();
        text += combo.items[i].text;
    }
    return text;
}

// Corner buttons get radii of half the height, so the ends are fully round: a height of 40 gives
// radii of 20. Other controls only change height.
void TPedalzonF::setRoundButtonHeight(ui::Control& button, float height) {
    button.setSize(button.width, height);
    if (auto* corner = dynamic_cast<ui::CornerButton*>(&button)) {
        corner->xRadius = height / 2;
        corner->yRadius = height / 2;
        corner->repaint();
    }
}

// Whatever indexOf returns for text that is not in the list is passed on unchanged.
void TPedalzonF::selectComboItemByText(ui::ComboBox& combo, const std::string& text) {
    combo.setItemIndex(combo.indexOf(text));
}

void TPedalzonF::showMediaInfo(const std::string& text, double seconds) {
    auto* memo = findChildAs<ui::Memo>("mMediaInfo");
    if (!memo) return;
    memo->clear();
    memo->textSettings.font.size = 18;
    memo->setText(text);
    // App::now counts days, as the divisor of 86400000 milliseconds per day shows. Example: 5
    // seconds adds 5000 / 86400000, about 0.0000579 of a day.
    displayMediaInfoTime = ui::App::now() + seconds * 1000.0 / 86400000.0;
    float height = memo->contentHeight() + 4;
    const ui::Control* files = findChild("sgPlayFiles");
    const ui::Control* infoButton = findChild("btPlayer_DisplayAudioInfo");
    // The height is the content plus 4, capped at the file grid's height minus the info button's
    // height minus 4 when both controls exist. Example: content 300, grid 250 and button 30 give
    // 216.
    if (files && infoButton) height = std::min(height, files->height - infoButton->height - 4);
    memo->setSize(memo->width, height);
    memo->bringToFront();
    memo->visible = true;
    memo->repaint();
}

// Negative margins widen the memo's background by 2 on each side, and fill and stroke get the same
// solid colour. A memo without a "background" element is left as it is.
void TPedalzonF::mMediaInfoApplyStyleLookup(ui::Control* memo) {
    ui::Style* style = memo ? memo->appliedStyle() : nullptr;
    ui::StyleElement* background = style ? style->find("background") : nullptr;
    if (!background) return;
    background->margins = ui::Margins{-2, -2, -2, -2};
    background->fill = ui::Fill{ui::BrushKind::Solid, 0xFFFFA07A, 0xFFFFA07A, false};
    background->stroke = ui::Stroke{ui::BrushKind::Solid, 0xFFFFA07A, 1, ui::DashStyle::Solid};
}

void TPedalzonF::mNextInfoClick(ui::Control*) {
    if (ui::Control* box = findChild("mNextInfo")) {
        box->visible = false;
        box->repaint();
    }
}

void TPedalzonF::gearRectClick(ui::Control*) { workoutRun.hidePopupInfo(); }

// Answers 1 and 3 never ask again. Answer 0 waits for 30 days and 30 events, and any other answer
// for 3 of each. Example: answer 0, last asked on day 100, today day 125: 25 is less than 30, so
// it returns false.
bool TPedalzonF::checkRatingQuestion() {
    int threshold;
    switch (lastRatingQuestionAnswer) {
        case 0:
            threshold = 30;
            break;
        case 1:
        case 3:
            return false;
        default:
            threshold = 3;
            break;
    }
    // Flooring gives a whole day number, which is stored and compared the same way as
    // lastRatingQuestionDate, set in FormActivate.
    const int today = static_cast<int>(std::floor(ui::App::now()));
    if (today - lastRatingQuestionDate < threshold || lastRatingQuestionEvents < threshold) return false;
    showQuestion(translation::get(3065, "If you enjoy using this app, would you mind taking a moment to rate it."), 57,
                 57);
    return true;
}

// The folder always ends with a slash so the icon path can be appended; a bare file name with no
// folder gives "/". Exec is escaped in three layers, innermost first. Example: a path with one
// backslash ends up with four in the file, two from the quoting and both doubled again by
// desktopValue.
std::string TPedalzonF::desktopEntryText(const std::string& programPath) {
    std::string folder = std::filesystem::path(programPath).parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pedalzon\n"
           "Comment=Pedalzon - Indoor Cycling App\n"
           "Exec=" +
           desktopValue(withoutFieldCodes(quotedExecArgument(programPath))) + "\n" +
           "Path=" + desktopValue(folder) + "\n" + "Icon=" + desktopValue(folder + "images/Pedalzon.png") + "\n";
}

// Without the control key, this opens the contact address in the default browser. With it, a
// desktop entry for the running program is written to the downloads folder. A failure is only
// logged.
void TPedalzonF::btContactClick(ui::Control*) {
    if (!isControlKeyPressed()) {
        settingsHelp.requestURLinDefaultBrowser(translation::get(1522, mainform::defaultUrl("contact")));
        return;
    }
    // Written for the user to install; never run.
    const std::string file = platform::downloadsFolder() + "Pedalzon.desktop";
    try {
        // Creating a folder that already exists is no error here.
        std::filesystem::create_directories(platform::downloadsFolder());
        TFileUtils::writeFileBytes(file, desktopEntryText(platform::programPath()));
        mlog::info("Desktop entry written: " + file);
    } catch (const std::exception& e) {
        mlog::error("Can´t write " + file + ": " + e.what());
    }
}
