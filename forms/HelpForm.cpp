/*
 * Builds the help panel from its form file and wires each entry's button and label to one shared
 * click callback that receives the entry. translate sets the label texts and enables the tutorial
 * entry only when reading its file gives text. myResizeTab places the entries in two columns and
 * shrinks the row heights when the last button would pass the tab's bottom. The static helpers
 * format version numbers with dot separators and download a help document through a ".part" file,
 * so the target is replaced only by a complete 2xx answer.
 */
#include "forms/HelpForm.h"

#include <filesystem>
#include <fstream>

#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "online/Http.h"
#include "core/MyTranslate.h"
#include "ui/FormLoader.h"

namespace {

// Indexed by Entry value, so the order must match the enum. The constructor builds "btHelp" + name
// and "lHelp" + name for each index.
const char* const kNames[TFHelp::EntryCount] = {"Manual",     "Tutorial", "Videos",   "FAQs",  "Contact",
                                               "Newsletter", "Website",  "SendLogs", "Update"};

}  // namespace

TFHelp::TFHelp(const std::string& formFile) : ui::Form("FHelp") {
    ui::FormLoader::loadInto(*this, formFile);
    pHelp = findChild("pHelp");
    for (int i = 0; i < EntryCount; ++i) {
        // A control missing from the form file stays null, and later code checks each one before
        // use.
        buttons[i] = findChild(std::string("btHelp") + kNames[i]);
        labels[i] = findChildAs<ui::TextControl>(std::string("lHelp") + kNames[i]);
        const auto entry = static_cast<Entry>(i);
        // The button and the label of an entry get the same handler. The static_cast gives the
        // initializer list one element type.
        for (ui::Control* c : {buttons[i], static_cast<ui::Control*>(labels[i])})
            if (c)
                c->onClick = [this, entry](ui::Control* sender) {
                    // onEntryClick is read at click time, so the main window may set it after
                    // construction. While it is unset, clicks do nothing.
                    if (onEntryClick) onEntryClick(entry, sender);
                };
    }
    lHelpDownloadVersion = findChildAs<ui::TextControl>("lHelpDownloadVersion");
    if (lHelpDownloadVersion)
        lHelpDownloadVersion->onClick = [this](ui::Control* sender) {
            if (lHelpDownloadVersionClick) lHelpDownloadVersionClick(sender);
        };
}

void TFHelp::translate(const std::string& filepathTutorial) {
    struct Text {
        Entry entry;
        int id;
        const char* text;
    };
    // Pairs each entry with a translation id and a fallback text. Tutorial and Update have no row,
    // so their labels keep the text from the form file.
    static const Text texts[] = {
        {Manual, 1523, "Open our manual here and check the details for each dialog."},
        {Tutorial, 1524,
         "Start your first workout and we explain the most important functionalities step by step with a video. "
         "Please watch with activated sound."},
        {Videos, 1525, "You can check our YouTube-Help-Videos to get details for a lot of functionalities."},
        {Contact, 1526, "You can contact us here to ask us everything about Pedalzon."},
        {FAQs, 1529, "Please check our FAQs if your question is handeled their."},
        {Newsletter, 1530, "Subscribe all news about Pedalzon in our newsletter."},
        {SendLogs, 1531,
         "Send us your logfile to allow us to analyse a problem. There aren\u00b4t any secret information in this "
         "logfile."},
        {Website, 1532, "Open our website."},
    };
    for (const Text& t : texts)
        if (labels[t.entry]) labels[t.entry]->setText(translation::get(t.id, t.text));
    const std::string tutorial =
        filepathTutorial + translation::get(1546, "Pedalzon_Tutorial_EN.pdzx");
    // An empty read result disables both the tutorial button and its label.
    const bool hasTutorial = !TFileUtils::readFileUTF8(tutorial).empty();
    if (buttons[Tutorial]) buttons[Tutorial]->enabled = hasTutorial;
    if (labels[Tutorial]) labels[Tutorial]->enabled = hasTutorial;
}

void TFHelp::myResizeTab(float tabWidth, float tabHeight, float posX, float posY, float fontSize,
                         std::uint32_t fontColor) {
    if (!pHelp) return;
    pHelp->setBounds(posX, posY, tabWidth, tabHeight);
    // The Manual label stands as the sample for all labels. Colors are rewritten only when its
    // color differs, so repeated resizes with the same settings skip the loop.
    if (labels[Manual] && labels[Manual]->textSettings.fontColor != fontColor) {
        for (ui::TextControl* l : labels)
            if (l) l->textSettings.fontColor = fontColor;
        // The version label gets a fixed color of its own, not the entries' color.
        if (lHelpDownloadVersion) lHelpDownloadVersion->textSettings.fontColor = 0xFFFFFFFF;
    }
    if (labels[Manual] && labels[Manual]->textSettings.font.size != fontSize) {
        for (ui::TextControl* l : labels)
            if (l) l->textSettings.font.size = fontSize;
        if (lHelpDownloadVersion) lHelpDownloadVersion->textSettings.font.size = fontSize;
    }
    // The layout below dereferences every button and label. If any one is missing, only the panel
    // bounds and fonts are applied.
    for (int i = 0; i < EntryCount; ++i)
        if (!buttons[i] || !labels[i]) return;
    // Rows: left column, right column (none in the last row's left).
    const Entry rows[5][2] = {{Manual, Contact}, {Tutorial, Newsletter}, {Videos, Website}, {FAQs, SendLogs},
                              {EntryCount, Update}};
    ui::Control* lastButton = buttons[Update];
    // Rows are recomputed only when the Update button's bottom passes the tab height. Example:
    // tabHeight 460 gives h = 80 and rows at y 35, 120, 205, 290 and 375, so the last row ends at
    // 455.
    if (lastButton->y + lastButton->height > tabHeight) {
        const float h = (tabHeight - 60) / 5;
        float y = 35;
        for (const auto& row : rows) {
            for (Entry e : row) {
                if (e == EntryCount) continue;
                buttons[e]->y = y;
                buttons[e]->height = h;
                labels[e]->y = y;
                labels[e]->height = h;
            }
            y += h + 5;
        }
        // Keeps the version label 7 above the bottom edge.
        if (lHelpDownloadVersion) lHelpDownloadVersion->y = tabHeight - lHelpDownloadVersion->height - 7;
    }
    // The width left after two button widths, 30 for gaps and the left margin on both sides is
    // split between the two label columns. Example: tabWidth 800, button width 60 and x 10 give
    // (800 - 120 - 30 - 20) / 2 = 315.
    const float w = (tabWidth - 2 * buttons[Videos]->width - 30 - 2 * buttons[Manual]->x) / 2;
    for (int i = 0; i < EntryCount; ++i) {
        labels[i]->width = w;
        labels[i]->x = buttons[i]->x + buttons[i]->width + 10;
    }
    for (Entry e : {Contact, Newsletter, Website, SendLogs, Update}) {
        // Right-column buttons start 10 past the right edge of the FAQs label. Their labels then
        // follow 10 past the button.
        buttons[e]->x = labels[FAQs]->x + w + 10;
        labels[e]->x = buttons[e]->x + buttons[e]->width + 10;
    }
    if (lHelpDownloadVersion) lHelpDownloadVersion->x = labels[Update]->x;
    labels[SendLogs]->setText(translation::get(
        1531, "Send us your logfile to allow us to analyse a problem. There aren\u00b4t any secret information in this "
              "logfile."));
    pHelp->repaint();
}

std::string TFHelp::intToStrFormated(int value) {
    // The negation is done in long long so that the lowest int does not overflow. Example: 1234567
    // gives "1.234.567" and -1234 gives "-1.234".
    std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A dot goes before a digit when the number of digits left, counting that digit, is a
        // multiple of three.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

std::string TFHelp::downloadVersionText(const std::string& caption, int local, int published) {
    std::string text = caption + ": " + intToStrFormated(local);
    // Example: caption "V" with 1234 and 1240 gives "V: 1.234/1.240". Equal numbers show only the
    // local one.
    if (local != published) text += "/" + intToStrFormated(published);
    return text;
}

bool TFHelp::downloadHelpDocument(const online::Http& http, const std::string& url, const std::string& target,
                                  std::string& error) {
    namespace fs = std::filesystem;
    const std::string part = target + ".part";
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing. Removing a part file that is
    // not there does no harm.
    auto dropPart = [&] { fs::remove(part, ec); };
    try {
        const online::HttpResponse answer = http.get(url);
        if (answer.status < 200 || answer.status > 299) {
            error = "HTTP " + std::to_string(answer.status) + " " + answer.statusText;
            dropPart();
            return false;
        }
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out.write(answer.body.data(), static_cast<std::streamsize>(answer.body.size()));
            out.close();
            // Checking the stream after close catches failed writes and flushes while target is
            // still untouched.
            if (!out) {
                error = "cannot write " + part;
                dropPart();
                return false;
            }
        }
        // The rename is the only step that touches target. If it fails, target stays as it was and
        // the part file is removed.
        fs::rename(part, target, ec);
        if (ec) {
            error = "cannot replace " + target + ": " + ec.message();
            dropPart();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        dropPart();
        return false;
    }
}
