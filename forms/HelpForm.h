#pragma once
// The help form: nine entries (button and label side by side, sharing the click) and the
// workout list's version. It is never shown as a window: the main window embeds its panel
// pHelp over the start page.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/Control.h"

namespace online {
class Http;
}

class TFHelp : public ui::Form {
public:
    // Loads the form file (resources/forms/FHelp.json).
    explicit TFHelp(const std::string& formFile);

    enum Entry { Manual, Tutorial, Videos, FAQs, Contact, Newsletter, Website, SendLogs, Update, EntryCount };

    ui::Control* pHelp = nullptr;
    ui::Control* buttons[EntryCount] = {};
    ui::TextControl* labels[EntryCount] = {};
    ui::TextControl* lHelpDownloadVersion = nullptr;
    // The start page's panel that the help panel covers.
    ui::Control* pWizardPanel = nullptr;

    // What a click on an entry (button or label) does; set by the main window.
    std::function<void(Entry entry, ui::Control* sender)> onEntryClick;
    std::function<void(ui::Control* sender)> lHelpDownloadVersionClick;

    // The entries' texts; the tutorial entry is enabled when the tutorial file in the folder
    // has a line.
    void translate(const std::string& filepathTutorial);
    // Two columns of five rows in the panel; rows compressed when the fifth would pass the bottom.
    void myResizeTab(float tabWidth, float tabHeight, float posX, float posY, float fontSize, std::uint32_t fontColor);

    // "Workout-Listen-Version: 1.234", with "/" and the published number when they differ.
    static std::string downloadVersionText(const std::string& caption, int local, int published);
    // The number with "." as thousands separator.
    static std::string intToStrFormated(int value);

    // Downloads the help document: the answer goes into target + ".part", which replaces
    // target only after a complete 2xx answer; otherwise the part file is removed and target
    // stays as it was. Returns whether target was replaced; error tells why not.
    static bool downloadHelpDocument(const online::Http& http, const std::string& url, const std::string& target,
                                     std::string& error);
};
