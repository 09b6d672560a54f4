// The side menu: items, texts and looks, selection, the logo rows, clock and item rows on
// the menu panel with their layout, folding, split mode, and the commands of its clicks.

#include <algorithm>
#include <charconv>
#include <string>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"
#include "ui/Style.h"
#include "ui/TextMetrics.h"

namespace {

// Command ids shared by the item table, the layout and the click handling; each equals the transId
// of one menu row.
constexpr int kFullscreenId = 8018;
constexpr int kSplitId = 8012;
constexpr int kSwitchId = 8011;
constexpr int kFoldId = 8016;
constexpr int kExitId = 8020;
constexpr float kIconX = 14;  // icon x of a new row
constexpr float kIconXUnfolded = 10;  // icon x after unfolding

// True when id occurs in ids; a linear search, which is enough for the short literal lists it is
// given.
bool oneOf(int id, std::initializer_list<int> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Separators share an empty bitmap prefix, so their index is appended to keep control names
// distinct; every other row is named after its prefix, so those names stay unique only while the
// prefixes do.
std::string rowName(const TMyMenuItem& item, int index) {
    if (item.selectable == TMyMenuItem::kSeparator) return "menuSeparator" + std::to_string(index);
    return "menu" + item.bitmapPrefix;
}

// Formats a number with the file format settings, so the log line reads the same whatever the user
// locale is.
std::string text(double value) { return core::floatToStr(value, core::fileFormatSettings()); }

}  // namespace

// ---- Items

TMyMenuItem::TMyMenuItem(int transId, int selectable, std::string defaultCaption, std::string bitmapPrefix,
                         bool visible, bool hide, bool enabled, bool selected)
    : transId(transId),
      selectable(selectable),
      defaultCaption(std::move(defaultCaption)),
      bitmapPrefix(std::move(bitmapPrefix)),
      visible(visible),
      hide(hide),
      enabled(enabled),
      selected(selected) {}

// Some ids swap their caption by state or by phone mode and use a second translation id for it
// (8007 selected reads 8008, phone mode turns 8003 into 8021); every other id is translated under
// its own transId with defaultCaption as the fallback.
std::string TMyMenuItem::getText(bool phoneMode) const {
    switch (transId) {
        case 8003:
            return phoneMode ? translation::get(8021, "Profile") : translation::get(8003, "Profile");
        case 8007:
            return selected ? translation::get(8008, "Microphon on") : translation::get(8007, "Microphon off");
        case 8009:
            return selected ? translation::get(8010, "Alarm on") : translation::get(8009, "Alarm off");
        case 8016:
            return selected ? translation::get(8016, "Fold menu") : translation::get(8017, "Unfold menu");
        case 8018:
            return phoneMode ? translation::get(8022, "Fullscreen on") : translation::get(8018, "Video-Fullscreen on");
        case 8019:
            return phoneMode ? translation::get(8023, "Fullscreen off")
                             : translation::get(8019, "Video-Fullscreen off");
        default:
            return translation::get(transId, defaultCaption);
    }
}

// The hint id is transId plus 100, or plus 101 for a selected toggle. For example, the alarm
// (8009) gives 8109 while off and 8110 while on. The two zoom hints append the current zoom
// percent, and an id without a case yields an empty hint.
std::string TMyMenuItem::getHint(int zoomPercent) const {
    const int id = transId + (selectable == kToggle && selected ? 101 : 100);
    switch (id) {
        case 8100: return translation::get(id, "Go back to Start-Dialog");
        case 8101: return translation::get(id, "Chose from the workout-list");
        case 8102: return translation::get(id, "Back to workout display");
        case 8103: return translation::get(id, "Manage your profiles");
        case 8104: return translation::get(id, "Configure Pedalzon");
        case 8105: return translation::get(id, "Debug");
        case 8106: return translation::get(id, "Here you find help");
        case 8107: return translation::get(id, "To switch the microphon on");
        case 8108: return translation::get(id, "To switch the microphon off");
        case 8109: return translation::get(id, "Activate the alarm 5 seconds before the end of the current segment");
        case 8110: return translation::get(id, "Deactivate the alarm 5 seconds before the end of the current segment");
        case 8111: return translation::get(id, "To switch to the next monitor");
        case 8112: return translation::get(id, "To reduce Pedalzon on a third of the monitor");
        case 8113: return translation::get(id, "To increase Pedalzon to the full screen again");
        case 8114:
            return translation::get(id, "Increase the display") + " (" + std::to_string(zoomPercent) + "%)";
        case 8115:
            return translation::get(id, "Decrease the display") + " (" + std::to_string(zoomPercent) + "%)";
        case 8116: return translation::get(id, "Fold the menu text");
        case 8117: return translation::get(id, "Display the menu text again");
        case 8118: return translation::get(id, "The lower part of the app will be displayed as fullscreen");
        case 8119: return translation::get(id, "Display the menu text again");
        case 8120: return translation::get(id, "Exit the app");
        case 8121: return translation::get(id, "Edit workout");
        default: return {};
    }
}

// Builds the image key from the prefix, state, hover and theme, e.g. a selected toggle with prefix
// "Alarm" in dark mode gives "AlarmOnDark", "AlarmOnHoverDark" on hover and "AlarmOnDarkSelected"
// under the full-screen overlay. Pages show "Selected" also while the overlay is on. Separators
// and unknown kinds get an empty name, which callers treat as no bitmap.
std::string TMyMenuItem::getBitmapName(bool darkMode, bool onHover, bool fullscreenOverlay) const {
    const std::string mode = darkMode ? "Dark" : "Light";
    switch (selectable) {
        case kAction:
            return bitmapPrefix + (onHover ? "Hover" : "") + mode;
        case kPage:
            if (onHover) return bitmapPrefix + "Hover" + mode;
            if (selected || fullscreenOverlay) return bitmapPrefix + "Selected" + mode;
            return bitmapPrefix + mode;
        case kToggle: {
            const std::string state = selected ? "On" : "Off";
            if (onHover) return bitmapPrefix + state + "Hover" + mode;
            if (fullscreenOverlay) return bitmapPrefix + state + mode + "Selected";
            return bitmapPrefix + state + mode;
        }
        default:
            return {};
    }
}

// Returns null when there is no image book or the name is empty; otherwise the book lookup
// decides.
ui::BitmapPtr TMyMenuItem::getBitmap(const ui::ImageBook* book, bool darkMode, bool onHover,
                                     bool fullscreenOverlay) const {
    const std::string name = getBitmapName(darkMode, onHover, fullscreenOverlay);
    return book && !name.empty() ? book->find(name) : nullptr;
}

// Separators get a fixed colour; the microphone and alarm get their own colour while switched on;
// a selected page gets a highlight; all other cases use the theme's plain text colour.
ui::Color TMyMenuItem::getFontColor(bool darkMode) const {
    if (selectable == kSeparator) return 0x00000000;
    if ((transId == 8007 || transId == 8009) && selected) return darkMode ? 0xFF9B9B9B : 0xFFFF0000;
    if (selectable == kPage && selected) return darkMode ? 0xFFFFFFFF : 0xFF0094FF;
    return darkMode ? 0xFF9B9B9B : 0xFF000000;
}

// One hover colour per theme, used for every item while the mouse is over its icon or caption.
ui::Color TMyMenuItem::getHoverFontColor(bool darkMode) { return darkMode ? 0xFFC0CCDA : 0xFFFF7F50; }

// ---- The list

TMyMenuItemList::TMyMenuItemList(TPedalzonF& form, ui::Panel* parent, int selected, bool isFolded,
                                 bool isSplitted, bool isPhoneMode)
    : mainForm(form),
      parentElement(parent),
      selectedItem(selected),
      folded(isFolded),
      splitted(isSplitted),
      phoneMode(isPhoneMode) {}

TMyMenuItemList::~TMyMenuItemList() {
    // The controls call back into this list: they go with it.
    for (auto& it : items_) delete it->rect;
    // The logo rows and the clock are created by paintMenu on the parent panel and are released
    // together with the list.
    delete logoRectBig;
    delete logoRectSmall;
    delete labelTime;
}

// Items are held by unique_ptr, so references from item() stay valid while more items are added.
void TMyMenuItemList::add(TMyMenuItem item) { items_.push_back(std::make_unique<TMyMenuItem>(std::move(item))); }

// Returns the first item with that transId, or null when none has it.
TMyMenuItem* TMyMenuItemList::findItem(int transId) {
    const int i = indexOf(transId);
    return i < 0 ? nullptr : items_[static_cast<std::size_t>(i)].get();
}

// Linear search that returns the position of the first match, or -1. Click handling and the
// selection use these positions.
int TMyMenuItemList::indexOf(int transId) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->transId == transId) return static_cast<int>(i);
    return -1;
}

const ui::ImageBook* TMyMenuItemList::menuBitmapContainer() const { return mainForm.menuBitmaps; }

// Items 0 and 1 (the two way-back rows) share the single top row with the logos, so they count as
// one row and the loop starts at index 2. With the default table, one monitor and no FullScreen
// setting, this gives 1 + 11 = 12 rows.
int TMyMenuItemList::getVisibleItemCount() const {
    int n = 1;
    for (std::size_t i = 2; i < items_.size(); ++i) n += items_[i]->visible ? 1 : 0;
    return n;
}

// Returns the row control of the split item (kSplitId), or null before paintMenu has built it.
ui::Control* TMyMenuItemList::getSwitchItem() {
    TMyMenuItem* it = findItem(kSplitId);
    return it ? it->rect : nullptr;
}

// Full screen counts as on only while the full-screen item exists and is selected.
bool TMyMenuItemList::isFullScreen() {
    TMyMenuItem* it = findItem(kFullscreenId);
    return it && it->selected;
}

// The microphone counts as shown only when its row is visible and its icon is not hidden.
bool TMyMenuItemList::isMicroVisible() {
    TMyMenuItem* it = findItem(8007);
    return it && it->visible && !it->hide;
}

// ---- Looks

void TMyMenuItemList::setImage(ui::Image& image, const std::string& name) {
    // Stores the name even when no bitmap is found, so the image keeps the key it was asked for.
    const ui::ImageBook* book = menuBitmapContainer();
    image.bitmapName = name;
    image.bitmap = book && !name.empty() ? book->find(name) : nullptr;
    image.repaint();
}

void TMyMenuItemList::setIcon(TMyMenuItem& it, bool onHover) {
    // Items without an icon (separators, or any item before paintMenu) are skipped.
    if (it.image) setImage(*it.image, it.getBitmapName(mainForm.darkMode, onHover, fullscreenOverlay));
}

// Puts back the resting look: the non-hover icon and the state colour of the caption. Mouse leave
// and every state change end here.
void TMyMenuItemList::restyle(TMyMenuItem& it) {
    setIcon(it, false);
    if (it.labelT) {
        it.labelT->textSettings.fontColor = it.getFontColor(mainForm.darkMode);
        it.labelT->repaint();
    }
}

// Recomputes the hint and caption text, e.g. after a toggle, a zoom change or a language switch;
// the colour is left alone.
void TMyMenuItemList::refresh(TMyMenuItem& it) {
    const std::string hint = it.getHint(zoomPercent);
    if (it.labelT) {
        it.labelT->hint = hint;
        it.labelT->setText(it.getText(phoneMode));
    }
    if (it.image) it.image->hint = hint;
}

void TMyMenuItemList::setDarkMode(bool isDarkMode) {
    mainForm.darkMode = isDarkMode;
    if (logoImageBig) setImage(*logoImageBig, mainForm.darkMode ? "LogoBigDark" : "LogoBigLight");
    if (logoImageSmall) setImage(*logoImageSmall, mainForm.darkMode ? "LogoSmallDark" : "LogoSmallLight");
    // Reapplies the stored menu colour to the logo rows and item rows before each item is restyled
    // for the new theme.
    setMenuItemColor(menuColor);
    for (auto& it : items_)
        if (it->selectable != TMyMenuItem::kSeparator) restyle(*it);
}

void TMyMenuItemList::setMenuItemColor(ui::Color color) {
    // Logo rows may not exist yet when this runs before paintMenu, hence the null checks.
    for (ui::Rectangle* row : {logoRectBig, logoRectSmall}) {
        if (!row) continue;
        row->fill.color = color;
        row->repaint();
    }
    for (auto& it : items_) {
        if (!it->rect) continue;
        it->rect->fill.color = color;
        it->rect->repaint();
    }
}

// The flag affects every later icon lookup, but only the full-screen icon is redrawn here.
void TMyMenuItemList::setFullscreenOverlay(bool value) {
    fullscreenOverlay = value;
    if (TMyMenuItem* it = findItem(kFullscreenId)) setIcon(*it, false);
}

// The tag string of a row, icon or caption holds its item index as text. Anything that is not a
// whole decimal number inside 0..count()-1 gives -1; for example "3x" fails on the trailing
// character and "-1" on the range.
int TMyMenuItemList::indexOfSender(const ui::Control* sender) const {
    if (!sender) return -1;
    const std::string& tag = sender->tagString;
    int index = -1;
    const auto [end, ec] = std::from_chars(tag.data(), tag.data() + tag.size(), index);
    if (ec != std::errc() || end != tag.data() + tag.size() || index < 0 || index >= count()) return -1;
    return index;
}

// Hover gives the caption the hover colour and the icon its hover bitmap; unHoverFontColor undoes
// both through restyle.
void TMyMenuItemList::hoverFontColor(ui::Control* sender) {
    const int index = indexOfSender(sender);
    if (index < 0) return;
    TMyMenuItem& it = item(index);
    if (it.labelT) {
        it.labelT->textSettings.fontColor = TMyMenuItem::getHoverFontColor(mainForm.darkMode);
        it.labelT->repaint();
    }
    setIcon(it, true);
}

void TMyMenuItemList::unHoverFontColor(ui::Control* sender) {
    const int index = indexOfSender(sender);
    if (index >= 0) restyle(item(index));
}

// ---- Building

void TMyMenuItemList::paintMenu(float y0) {
    // startY is stored even on a repeated call, but the controls are built only once: painted_
    // blocks a second build, and resizeMenu does nothing until it is set.
    startY = y0;
    if (!parentElement || painted_) return;
    painted_ = true;
    const ui::TextMetrics& metrics = ui::TextMetrics::current();

    // The clock.
    labelTime = parentElement->add<ui::Label>("menuTime");
    labelTime->styledSettings = 0;
    labelTime->textSettings.font.size = fontSize;
    labelTime->textSettings.fontColor = 0xFFFFFFFF;
    labelTime->textSettings.hAlign = ui::TextAlign::Center;
    labelTime->text = "00:00";
    labelTime->setBounds(0, 0, panelWidth, metrics.lineHeight(labelTime->textSettings.font));

    // c is the vertical room for the clock below the top row: the label height plus a 6-pixel gap,
    // or nothing when the time is off.
    const float c = showTime ? labelTime->height + 6 : 0;
    // Each row gets an equal share of the panel height left after the top and bottom margins and
    // the clock. With height 800, startY 0, no clock and 12 rows, h is about 66.7.
    const float h = (panelHeight - 2 * startY - c) / static_cast<float>(getVisibleItemCount());
    // The icon side is a quarter of the panel width less 12, so a 100-wide panel gives 13, and the
    // folded width 33 leaves 10 pixels on each side of the icon.
    bitmapWidth = panelWidth / 4 - 12;
    foldWidth = bitmapWidth + 20;

    // Builds one borderless logo row in the menu colour with a picture that lets clicks pass
    // through to the row.
    auto logoRow = [this](const char* name) {
        auto* row = parentElement->add<ui::Rectangle>(name);
        row->stroke.kind = ui::BrushKind::None;
        row->stroke.thickness = 0;
        row->fill.color = menuColor;
        auto* image = row->add<ui::Image>(std::string(name) + "Image");
        image->hitTest = false;
        return std::make_pair(row, image);
    };
    std::tie(logoRectBig, logoImageBig) = logoRow("menuLogoBig");
    logoRectBig->setBounds(0, startY, panelWidth, h);
    // The big logo shows only when the first way-back row is absent, invisible or hidden, since
    // that row sits in the same place.
    const bool topFree = count() == 0 || !item(0).visible || item(0).hide;
    logoRectBig->visible = topFree;
    std::tie(logoRectSmall, logoImageSmall) = logoRow("menuLogoSmall");
    // The small logo row is built at the folded width and stays hidden until the menu is folded.
    logoRectSmall->setBounds(0, startY, foldWidth, h);
    logoRectSmall->visible = false;
    logoImageSmall->setBounds(10, (h - bitmapWidth) / 2, foldWidth - 20, bitmapWidth);
    setImage(*logoImageBig, mainForm.darkMode ? "LogoBigDark" : "LogoBigLight");
    setImage(*logoImageSmall, mainForm.darkMode ? "LogoSmallDark" : "LogoSmallLight");
    // Must follow the logo rows' bounds, because placeBigLogo reads the big row's width.
    placeBigLogo(h);
    placeClock();

    // Rows 0 and 1 both start at startY over the logo rows; after row 1 the position moves one row
    // plus the clock gap down, and later rows advance only when visible, so hidden rows pile up at
    // the next slot.
    float y = startY;
    for (int i = 0; i < count(); ++i) {
        TMyMenuItem& it = item(i);
        const std::string name = rowName(it, i);
        const std::string tag = std::to_string(i);
        auto* row = parentElement->add<ui::Rectangle>(name);
        row->setBounds(0, y, panelWidth, h);
        row->fill.color = 0x00000000;
        row->stroke.kind = ui::BrushKind::None;
        row->stroke.thickness = 0;
        // tag keeps the transId while tagString keeps the index that indexOfSender parses.
        row->tag = it.transId;
        row->tagString = tag;
        row->visible = it.visible;
        row->onClick = [this](ui::Control* sender) { menuItemClick(sender); };
        it.rect = row;
        if (i == 1) y += h + c;
        else if (i > 1 && it.visible) y += h;
        // Separators stay plain rows: no hand cursor, icon or caption, and the click handler
        // ignores them because they are never toggles or pages.
        if (it.selectable == TMyMenuItem::kSeparator) continue;
        row->cursor = ui::Cursor::Hand;
        const std::string hint = it.getHint(zoomPercent);

        auto* icon = row->add<ui::Image>(name + "Image");
        icon->setBounds(kIconX, (h - bitmapWidth) / 2, bitmapWidth, bitmapWidth);
        icon->tagString = tag;
        icon->hint = hint;
        icon->showHint = true;
        icon->visible = it.visible && !it.hide;
        icon->onClick = [this](ui::Control* sender) { menuItemClick(sender); };
        icon->onMouseEnter = [this](ui::Control* sender) { hoverFontColor(sender); };
        icon->onMouseLeave = [this](ui::Control* sender) { unHoverFontColor(sender); };
        it.image = icon;
        setIcon(it, false);

        auto* caption = row->add<ui::Label>(name + "Label");
        // The caption starts after the icon with the icon's left margin repeated plus 2, e.g. 2 *
        // 14 + 2 + 13 = 43.
        const float x = 2 * icon->x + 2 + icon->width;
        caption->setBounds(x, 0, panelWidth - x - 2, h);
        caption->hitTest = true;
        caption->tagString = tag;
        caption->styledSettings = 0;
        caption->textSettings.vAlign = ui::TextAlign::Center;
        caption->textSettings.font.size = fontSize;
        caption->textSettings.fontColor = it.getFontColor(mainForm.darkMode);
        caption->text = it.getText(phoneMode);
        caption->hint = hint;
        caption->showHint = true;
        caption->cursor = ui::Cursor::Hand;
        caption->visible = it.visible && !it.hide;
        caption->onClick = [this](ui::Control* sender) { menuItemClick(sender); };
        caption->onMouseEnter = [this](ui::Control* sender) { hoverFontColor(sender); };
        caption->onMouseLeave = [this](ui::Control* sender) { unHoverFontColor(sender); };
        it.labelT = caption;
    }
    parentElement->repaint();
}

// ---- Layout

void TMyMenuItemList::computeSizes(float& y0, float& h) {
    // The clock gap counts only once the clock label exists, so this is also usable before
    // paintMenu.
    const float c = showTime && labelTime ? labelTime->height + 6 : 0;
    const float n = static_cast<float>(getVisibleItemCount());
    // Folded menus drop the top and bottom margins and share the whole height among the rows.
    y0 = folded ? 0 : startY;
    h = folded ? (panelHeight - c) / n : (panelHeight - 2 * startY - c) / n;
    bitmapWidth = panelWidth / 4 - 12;
    // The icon may not be taller than its row: a 66.7 row keeps a 13 icon, but a 10 row limits it
    // to 8.
    if (bitmapWidth - 2 > h) bitmapWidth = h - 2;
    foldWidth = bitmapWidth + 20;
}

// Only the stored sizes and the derived icon and fold widths change here; the controls are moved
// by the next resizeMenu.
void TMyMenuItemList::setPanelSize(float width, float height) {
    panelWidth = width;
    panelHeight = height;
    float y0 = 0, h = 0;
    computeSizes(y0, h);
}

void TMyMenuItemList::placeBigLogo(float h) {
    const float r = logoRectBig->width;
    float width = 0, height = 0;
    // The logo fills the row width less 20 when that height, plus a 6-pixel margin, fits the row.
    // Otherwise its height follows the icon size, unless that would make it wider than the panel
    // less 20, in which case the width is capped and the height follows from it.
    if (h - 6 > (r - 20) / kLogoRatio) {
        width = r - 20;
        height = width / kLogoRatio;
    } else if (bitmapWidth * kLogoRatio > panelWidth - 20) {
        width = panelWidth - 20;
        height = width / kLogoRatio;
    } else {
        width = bitmapWidth * kLogoRatio;
        height = bitmapWidth;
    }
    logoImageBig->setBounds(10, (h - height) / 2, width, height);
}

// Must run after the logo rows are placed, because the clock sits 3 pixels below whichever logo
// row matches the fold state.
void TMyMenuItemList::placeClock() {
    if (!showTime) {
        labelTime->visible = false;
        return;
    }
    const ui::Rectangle* top = folded ? logoRectSmall : logoRectBig;
    labelTime->setBounds(labelTime->x, top->y + top->height + 3, folded ? foldWidth : panelWidth, labelTime->height);
    labelTime->visible = true;
}

void TMyMenuItemList::resizeMenu() {
    if (!parentElement || !painted_) return;
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    // One re-render for the whole pass.
    parentElement->beginUpdate();

    // 1. The panel is small in split mode and full screen (once the riding layout set that height).
    const bool small = (splitted || fullscreen) && panelHeightSmall > 0;
    // panelHeightSmall stays 0 until it has been set, and until then the full height is kept.
    parentElement->setSize(parentElement->width, small ? panelHeightSmall : panelHeight);

    // 2. Rows, icons and the folded width.
    const float c = showTime ? labelTime->height + 6 : 0;
    float y0 = 0, h = 0;
    computeSizes(y0, h);

    // 3, 4. The logo rows: only while neither way back takes the top row.
    const bool topFree = (count() < 1 || !item(0).visible) && (count() < 2 || !item(1).visible);
    logoRectSmall->setBounds(logoRectSmall->x, y0, foldWidth, h);
    logoRectSmall->visible = folded && topFree;
    logoRectBig->setBounds(logoRectBig->x, y0, panelWidth, h);
    logoRectBig->visible = !folded && topFree;
    logoImageSmall->setBounds(logoImageSmall->x, (h - bitmapWidth) / 2, bitmapWidth, bitmapWidth);
    placeBigLogo(h);

    // 5. The clock below the logo row.
    placeClock();

    // 6. Item rows; every caption is measured at the base size.
    auto rowShown = [this](const TMyMenuItem& it) {
        // In split mode only the split row stays, in full screen only the full-screen row, and
        // with both only a row meeting both tests.
        return it.visible && (!splitted || it.transId == kSplitId) && (!fullscreen || it.transId == kFullscreenId);
    };
    // Icons follow the rows, but in split mode the switch icon may stay as well, and a hidden item
    // never shows its icon.
    auto iconShown = [this](const TMyMenuItem& it) {
        return it.visible && !it.hide && (!splitted || it.transId == kSwitchId || it.transId == kSplitId) &&
               (!fullscreen || it.transId == kFullscreenId);
    };
    auto measure = [&metrics](const ui::Label& caption) {
        return metrics.textWidth(caption.text, caption.textSettings.font);
    };
    float y = y0;
    // The first caption's width is the limit for all captions; every caption gets the same width
    // up to a changed icon position.
    float available = -1;
    float widest = 0;
    int widestIndex = -1;
    for (int i = 0; i < count(); ++i) {
        TMyMenuItem& it = item(i);
        if (!it.rect) continue;
        const bool shown = rowShown(it);
        it.rect->setBounds(it.rect->x, y, folded ? foldWidth : panelWidth, h);
        it.rect->visible = shown;
        // The same stepping as in paintMenu, so rows 0 and 1 keep the top slot over the logos.
        if (i == 1) y += h + c;
        else if (i > 1 && shown) y += h;
        if (it.selectable == TMyMenuItem::kSeparator || !it.image || !it.labelT) continue;
        ui::Image& icon = *it.image;
        icon.setBounds(icon.x, (h - bitmapWidth) / 2, bitmapWidth, bitmapWidth);
        icon.visible = iconShown(it);
        ui::Label& caption = *it.labelT;
        // Phone mode drops the 2-pixel gaps before and after the caption.
        const float x = phoneMode ? 2 * icon.x + icon.width : 2 * icon.x + 2 + icon.width;
        caption.setBounds(x, caption.y, phoneMode ? panelWidth - x : panelWidth - x - 2, it.rect->height);
        if (available < 0) available = caption.width;
        // Each caption is reset to the base size first, so a size shrunk in an earlier pass is
        // undone when the texts fit again.
        caption.textSettings.font.size = fontSize;
        caption.visible = icon.visible && !folded;
        // The zoom hints include the zoom percent, so they are rebuilt on every pass.
        if (it.transId == 8014 || it.transId == 8015) {
            caption.hint = it.getHint(zoomPercent);
            icon.hint = caption.hint;
        }
        const float width = measure(caption);
        if (width > widest) {
            widest = width;
            widestIndex = i;
        }
    }

    // 7. One smaller size for all shown captions while the widest does not fit.
    float size = fontSize;
    // Shrinks in steps of 0.25 with 3 as the floor. Only the widest caption is measured until it
    // fits; then every other visible caption is set to the size, and if one of them is still too
    // wide the loop goes on. For example, at size 12 a caption of 180 against a limit of 150 is
    // tried at 11.75, 11.5 and so on.
    if (widestIndex >= 0 && widest > available) {
        bool last = false;
        do {
            widest = 0;
            size -= 0.25f;
            if (size < 3) {
                mlog::info("Break Auto-Font-Size-Menu: " + text(widest) + " " + text(available));
                last = true;
                size = 3;
            }
            ui::Label& remembered = *item(widestIndex).labelT;
            remembered.textSettings.font.size = size;
            widest = measure(remembered);
            // Reaching the floor still applies size 3 to all captions before the loop ends.
            if (last || widest <= available) {
                for (int i = 0; i < count(); ++i) {
                    TMyMenuItem& it = item(i);
                    if (i == widestIndex || it.selectable == TMyMenuItem::kSeparator || !it.visible || !it.labelT)
                        continue;
                    it.labelT->textSettings.font.size = size;
                    widest = std::max(widest, measure(*it.labelT));
                }
            }
        } while (widest > available && !last);
    }

    // 8. The clock follows the captions' size.
    labelTime->textSettings.font.size = size;
    // The clock height follows its new font size; its position was already set by placeClock.
    labelTime->setSize(labelTime->width, metrics.lineHeight(labelTime->textSettings.font));

    // 9.
    parentElement->setSize(getCurrentWidth(), parentElement->height);
    parentElement->endUpdate();
}

// A negative index only flips the fold state. A valid index toggles that item, and the fold state
// copies its new selected value. Any other index changes nothing but still resizes.
void TMyMenuItemList::workFold(int index) {
    if (index < 0) {
        folded = !folded;
    } else if (index < count()) {
        TMyMenuItem& it = item(index);
        it.selected = !it.selected;
        setIcon(it, false);
        refresh(it);
        folded = it.selected;
    }
    // The panel and every row take the folded or full width; folded icons are centred in the row,
    // unfolded ones go back to a fixed margin.
    const float w = folded ? foldWidth : panelWidth;
    if (parentElement) parentElement->setSize(w, parentElement->height);
    for (auto& p : items_) {
        TMyMenuItem& it = *p;
        if (it.rect) it.rect->setSize(w, it.rect->height);
        if (it.selectable == TMyMenuItem::kSeparator || !it.image || !it.labelT) continue;
        it.image->setPosition(folded ? (w - it.image->width) / 2 : kIconXUnfolded, it.image->y);
        // Captions show only when unfolded and when their item is visible and not hidden.
        it.labelT->visible = !folded && it.visible && !it.hide;
    }
    mainForm.resizeQuestion();
}

void TMyMenuItemList::foldMenu() {
    // Does nothing when already folded, so the logo swap and the resize run only on a real change.
    if (folded) return;
    workFold(-1);
    // The small logo takes over only if the big one was showing, so it stays off while a way-back
    // row holds the top slot.
    if (logoRectBig && logoRectBig->visible) {
        logoRectBig->visible = false;
        logoRectSmall->visible = true;
    }
    resizeMenu();
}

void TMyMenuItemList::unfoldMenu() {
    if (!folded) return;
    workFold(-1);
    if (logoRectSmall && logoRectSmall->visible) {
        logoRectSmall->visible = false;
        logoRectBig->visible = true;
    }
    resizeMenu();
}

// Toggles the split item and makes the split state follow it. Turning split on also folds the
// menu; turning it off leaves the fold state as it is.
void TMyMenuItemList::workSplit(int index) {
    if (index < 0 || index >= count()) return;
    TMyMenuItem& it = item(index);
    it.selected = !it.selected;
    setIcon(it, false);
    refresh(it);
    splitted = it.selected;
    if (splitted) foldMenu();
}

void TMyMenuItemList::sizeMenuItem(int transId, float height) {
    TMyMenuItem* it = findItem(transId);
    if (!it || !it->rect) return;
    // Only grows the row so its bottom reaches the given height; a lower value is ignored. For
    // example, a row at y 600 with height 50 and a target of 700 becomes 100 high.
    if (height > it->rect->y + it->rect->height) it->rect->setSize(it->rect->width, height - it->rect->y);
}

// ---- Selection and item states

void TMyMenuItemList::unselectAll() {
    // Only page items lose their selection here; toggles keep their state.
    for (auto& it : items_) {
        if (it->selectable == TMyMenuItem::kPage && it->selected) {
            it->selected = false;
            restyle(*it);
        }
    }
}

// The page with the transId becomes selected, every other selected item, toggles included, is
// cleared, and the layout is redone. An unknown transId clears every selected item but keeps the
// old selectedItem.
void TMyMenuItemList::selectPage(int transId) {
    for (int i = 0; i < count(); ++i) {
        TMyMenuItem& it = item(i);
        if (it.transId == transId) {
            selectedItem = i;
            if (!it.selected) {
                unselectAll();
                it.selected = true;
                restyle(it);
            }
        } else if (it.selected) {
            it.selected = false;
            restyle(it);
        }
    }
    resizeMenu();
}

void TMyMenuItemList::selectHome() { selectPage(8000); }
void TMyMenuItemList::selectWorkouts() { selectPage(8001); }
void TMyMenuItemList::selectProfile() { selectPage(8003); }
void TMyMenuItemList::selectSetup() { selectPage(8004); }

bool TMyMenuItemList::showItem(int transId, Scope scope, bool doRefresh) {
    TMyMenuItem* it = findItem(transId);
    if (!it) return false;
    // Returns true only when something changed, so callers resize only then. Scope::Icon looks
    // only at the hide flag. Row also makes the row visible; IconShown acts when the row is
    // invisible too but clears only hide.
    const bool acts = scope == Scope::Icon ? it->hide : it->hide || !it->visible;
    if (!acts) return false;
    if (scope == Scope::Row) it->visible = true;
    it->hide = false;
    if (doRefresh) refresh(*it);
    return true;
}

bool TMyMenuItemList::hideItem(int transId, Scope scope, bool doRefresh) {
    TMyMenuItem* it = findItem(transId);
    if (!it) return false;
    // The mirror of showItem: Row also makes the row invisible, and the result again tells whether
    // anything changed.
    const bool acts = scope == Scope::Icon ? !it->hide : !it->hide || it->visible;
    if (!acts) return false;
    if (scope == Scope::Row) it->visible = false;
    it->hide = true;
    if (doRefresh) refresh(*it);
    return true;
}

void TMyMenuItemList::showAction(bool showEdit) {
    bool changed = false;
    // Shows the way-back row that matches showEdit and hides the other. The call comes first in
    // each expression so || never skips it.
    for (const int id : {8002, 8021}) {
        if (id == (showEdit ? 8021 : 8002))
            changed = showItem(id, Scope::Row, true) || changed;
        else
            changed = hideItem(id, Scope::Row, true) || changed;
    }
    if (changed) resizeMenu();
}

void TMyMenuItemList::hideAction() {
    // Both hideItem calls always run, and the resize happens when either row changed.
    bool changed = hideItem(8002, Scope::Row, true);
    changed = hideItem(8021, Scope::Row, true) || changed;
    if (changed) resizeMenu();
}

void TMyMenuItemList::checkForShowAction(bool showEditor) {
    // The way-back rows appear only when the main form reports there is a workout to go back to.
    if (mainForm.showBackToAction()) showAction(showEditor);
}

// Unlike the other show methods, the caller can skip the resize here.
void TMyMenuItemList::showExit(bool doResize) {
    if (showItem(kExitId, Scope::Row, true) && doResize) resizeMenu();
}
void TMyMenuItemList::hideExit() {
    if (hideItem(kExitId, Scope::Row, true)) resizeMenu();
}
void TMyMenuItemList::showMicro() {
    if (showItem(8007, Scope::Row, true)) resizeMenu();
}
void TMyMenuItemList::hideMicro() {
    if (hideItem(8007, Scope::Row, true)) resizeMenu();
}
// The debug item is changed without refresh, so its hint and caption text stay as they were.
void TMyMenuItemList::showDebug() {
    if (showItem(8005, Scope::Row, false)) resizeMenu();
}
void TMyMenuItemList::hideDebug() {
    if (hideItem(8005, Scope::Row, false)) resizeMenu();
}
void TMyMenuItemList::showFullscreen() {
    if (showItem(kFullscreenId, Scope::IconShown, true)) resizeMenu();
}
void TMyMenuItemList::hideFullscreen() {
    if (hideItem(kFullscreenId, Scope::IconShown, true)) resizeMenu();
}
void TMyMenuItemList::showSplit() {
    if (showItem(kSplitId, Scope::Icon, true)) resizeMenu();
}
void TMyMenuItemList::hideSplit() {
    if (hideItem(kSplitId, Scope::Icon, true)) resizeMenu();
}
void TMyMenuItemList::showAlarm() {
    if (showItem(8009, Scope::Icon, true)) resizeMenu();
}
void TMyMenuItemList::hideAlarm() {
    if (hideItem(8009, Scope::Icon, true)) resizeMenu();
}
void TMyMenuItemList::showSwitch() {
    if (showItem(kSwitchId, Scope::Icon, true)) resizeMenu();
}
void TMyMenuItemList::hideSwitch() {
    if (hideItem(kSwitchId, Scope::Icon, true)) resizeMenu();
}

// Separators have no caption or hint and are skipped; the resize lets the caption font shrink to
// fit the new texts.
void TMyMenuItemList::changeLanguage() {
    for (auto& it : items_)
        if (it->selectable != TMyMenuItem::kSeparator) refresh(*it);
    resizeMenu();
}

void TMyMenuItemList::updateTime() {
    int hour = 0, minute = 0, second = 0, msec = 0;
    core::decodeTime(ui::App::now(), hour, minute, second, msec);
    // The minute is kept so the caller can tell when the displayed time needs changing.
    timeMinutes = minute;
    if (labelTime) labelTime->setText(TStringUtils::IntToStr2(hour) + ":" + TStringUtils::IntToStr2(minute));
}

// ---- Full screen

void TMyMenuItemList::switchToFullscreen() {
    // Turns on the form's full screen first and then marks the item. The hover icon is set, so it
    // stays until the next mouse leave.
    mainForm.displayFullScreen(true);
    if (TMyMenuItem* it = findItem(kFullscreenId)) {
        it->selected = true;
        setIcon(*it, true);
        refresh(*it);
    }
}

void TMyMenuItemList::resetFullScreen() {
    mainForm.displayFullScreen(false);
    if (TMyMenuItem* it = findItem(kFullscreenId)) {
        it->selected = false;
        setIcon(*it, false);
        refresh(*it);
    }
}

// ---- Clicks

void TMyMenuItemList::menuItemClick(ui::Control* sender) {
    const int index = indexOfSender(sender);
    if (index >= 0) menuItemClickForIndex(index, true);
}

void TMyMenuItemList::menuItemClickForTransId(int transId, bool doAction) {
    const int i = indexOf(transId);
    if (i >= 0) menuItemClickForIndex(i, doAction);
}

// The order matters: hidden or disabled items are ignored; leaving the compressed view, confirming
// the open notice and ending full screen all happen before Exit, so they also apply when the app
// closes; the selection and toggle state change before runCommand; and activePanel is set last.
// With doAction false, only the menu's own state changes.
void TMyMenuItemList::menuItemClickForIndex(int index, bool doAction) {
    if (index < 0 || index >= count()) return;
    TMyMenuItem& it = item(index);
    TPedalzonF& w = mainForm;
    if (it.hide || !it.enabled) return;
    // The menu's own switches keep the compressed view; going to a page leaves it.
    if (w.inCompressedView && !oneOf(it.transId, {8007, 8008, 8009, 8010, 8011, 8012, 8014, 8015, 8018, 8019}))
        w.tiCompressedViewUnclick(nullptr);
    // The notice asking for a platform login in the browser counts as confirmed while it is
    // on show (its own confirmation shows the start page through this menu again).
    if (w.modalFollowUpYes == 116 && w.pQuestion && w.pQuestion->visible) w.btQuestionOKClick(nullptr);
    // Any item other than the full-screen toggle ends full screen first.
    if (it.transId != kFullscreenId && isFullScreen()) resetFullScreen();
    if (it.transId == kExitId) {
        w.close();
        return;
    }

    if (it.selectable == TMyMenuItem::kPage) {
        // selectedItem can still hold -1 or an index out of range, hence the check.
        if (selectedItem >= 0 && selectedItem < count()) {
            item(selectedItem).selected = false;
            restyle(item(selectedItem));
        }
        it.selected = true;
        restyle(it);
        selectedItem = index;
    } else if (it.selectable == TMyMenuItem::kToggle) {
        // Split needs a full resize because only the split row and icons stay; folding resizes
        // through workFold and mainForm.resizeQuestion.
        if (it.transId == kSplitId) {
            workSplit(index);
            resizeMenu();
        } else if (it.transId == kFoldId) {
            workFold(index);
        } else {
            // The caption colour follows on the next mouse leave.
            it.selected = !it.selected;
            setIcon(it, false);
            refresh(it);
        }
    }

    if (doAction) runCommand(it);

    switch (it.transId) {
        case 8000:
            activePanel = w.pWizard;
            break;
        case 8001:
            activePanel = w.pWorkouts;
            break;
        case 8003:
        case 8004:
            activePanel = w.TabControl->activeTab();
            break;
        case 8005:
            activePanel = w.pDebug;
            break;
        case 8006:
            if (w.settingsHelp.pHelp) activePanel = w.settingsHelp.pHelp;
            break;
        default:
            break;
    }
}

void TMyMenuItemList::runCommand(TMyMenuItem& it) {
    TPedalzonF& w = mainForm;
    // The common steps when moving to a page: offer the way-back rows again without the editor,
    // and take away the split and full-screen icons.
    auto leavePage = [this] {
        checkForShowAction(false);
        hideSplit();
        hideFullscreen();
    };
    switch (it.transId) {
        // The start page also unfolds the menu, which the other pages do not.
        case 8000:
            checkForShowAction(false);
            unfoldMenu();
            hideSplit();
            hideFullscreen();
            w.tabControlChange(nullptr);
            w.showPanel(w.pWizard);
            break;
        case 8001:
            leavePage();
            w.tabControlChange(nullptr);
            w.planDownloads.resetDownloadCode();
            w.showPanel(w.pWorkouts);
            break;
        case 8002:
            backToAction(false);
            break;
        case 8021:
            backToAction(true);
            break;
        case 8003: {
            leavePage();
            const ui::Control* info = w.findChild("lConnectionsInfo");
            // The first profile input applies while the connections info label is on show.
            const bool firstProfile = info && info->visible;
            if (firstProfile) {
                w.sensorIntake.displayConnectionsMore(1, false, nullptr);
                if (w.connections.getRiderCount() > 1) w.sensorIntake.displayConnectionsMore(2, false, nullptr);
            }
            // connectionAction is 1 when no rider exists yet, and 0 otherwise.
            w.connections.connectionAction = w.connections.getRiderCount() == 0 ? 1 : 0;
            if (firstProfile)
                w.connections.inputFirstUserProfile(w.findChild("pConnections1"));
            else
                w.showTabControl("connections;bpm;bpm2;connections2;zones", "connections", true);
            break;
        }
        case 8004:
            leavePage();
            if (auto* back = w.findChild("btConfigBrowserBack")) back->visible = false;
            // Phone mode drops the "beat" tab from the setup tabs.
            w.showTabControl(w.settingsHelp.isPhoneMode ? "preferences;config;audio;storage;browserconfig"
                                                        : "preferences;config;audio;storage;browserconfig;beat",
                             "preferences", true);
            break;
        case 8005:
            leavePage();
            w.tabControlChange(nullptr);
            w.showPanel(w.pDebug);
            w.tiDebugClick(w.pDebug);
            break;
        case 8006:
            leavePage();
            w.tabControlChange(nullptr);
            w.settingsHelp.btWizardHelpClick(w.findChild("tiWizard"));
            break;
        case 8007:
            w.media.btMicroClick(it.rect);
            break;
        case 8009:
            w.media.btPlayerAlarmClick(it.rect);
            break;
        case 8011:
            w.btSwitchClick(it.rect);
            break;
        case 8012:
            w.btDisplayViewClick(it.rect);
            break;
        case 8014:
            w.settingsHelp.btConfigScaleMinusClick(w.findChild("btConfigScalePlus"));
            break;
        case 8015:
            w.settingsHelp.btConfigScaleMinusClick(w.findChild("btConfigScaleMinus"));
            break;
        case kFullscreenId:
            // The toggle's state, already flipped by menuItemClickForIndex, decides whether full
            // screen goes on or off.
            w.displayFullScreen(it.selected);
            break;
        default:
            break;
    }
}

void TMyMenuItemList::backToAction(bool editor) {
    TPedalzonF& w = mainForm;
    // The rider display is configured first when the connections tab is the active tab, so edits
    // made there apply to the ride.
    if (w.TabControl->visible && w.TabControl->activeTab() == w.findChild("tiConnections"))
        w.rideDisplay.configureRiderDisplay();
    if (!w.pExercise->visible) w.tabClickCheck(true, true, false);
    // Folds only when unfolded, and only then fits the tab control height to the folded menu.
    if (!folded) {
        foldMenu();
        w.setTabControlHeight(false);
    }
    // lastActivePage is read before it is cleared, unless the editor was asked for.
    w.showActionArea(editor ? "editor" : w.lastActivePage);
    w.lastActivePage.clear();
    w.lastPages.clear();
    // A non-empty event race code sends the ride straight to full screen.
    if (!w.groupRemote.eventRaceCode.empty()) switchToFullscreen();
    // Once back in the workout, neither way-back row is offered any more.
    hideAction();
}

// ---- Creation with the window's items

void SettingsHelp::createMenuItemList() {
    auto* panel = form.pMenu;
    menuItemList = std::make_unique<TMyMenuItemList>(form, panel, 0, false, false, isPhoneMode);
    TMyMenuItemList& m = *menuItemList;
    // The form's own (dark) look until the style code applies a style.
    m.menuColor = form.pWizard ? form.pWizard->fill.color : 0;
    const bool fullScreen = form.configList.getBooleanValue("FullScreen", false);
    const bool displays = ui::App::instance().displayCount() > 1;
    // The table order becomes the item indices: the two way-back rows must stay first because they
    // share the top row with the logos, and the start page is selected at the start. The Exit row
    // shows only with the FullScreen setting, and the display switch only with more than one
    // display.
    struct Row {
        int transId, selectable;
        const char* caption;
        const char* prefix;
        bool visible, hide, enabled, selected;
    };
    const Row rows[] = {
        {8002, 1, "to training", "Action", false, false, true, false},
        {8021, 1, "to editor", "Editor", false, false, true, false},
        {8000, 1, "Startpage", "Home", true, false, true, true},
        {8001, 1, "Workouts", "Workouts", true, false, true, false},
        {8003, 1, "Profiles", "Profile", true, false, true, false},
        {8004, 1, "Setup", "Setup", true, false, true, false},
        {8005, 1, "Debug", "Debug", false, false, true, false},
        {8006, 1, "Help", "Help", true, false, true, false},
        {0, -1, "", "", true, false, true, false},
        {8011, 0, "Display-Switch", "DisplaySwitch", displays, false, true, false},
        {8018, 2, "Fullscreen off", "Fullscreen", true, true, true, false},
        {8012, 2, "Split-Mode", "Split", true, true, true, false},
        {8014, 0, "Zoom-In", "ZoomIn", true, false, true, false},
        {8015, 0, "Zoom-Out", "ZoomOut", true, false, true, false},
        {8007, 2, "Microfon off", "Microfon", false, false, true, false},
        {8009, 2, "Alarm off", "Alarm", true, false, true, form.alarmOn},
        {8020, 1, "Exit", "Exit", fullScreen, false, true, false},
    };
    for (const Row& r : rows)
        m.add(TMyMenuItem(r.transId, r.selectable, r.caption, r.prefix, r.visible, r.hide, r.enabled,
                          r.selected));
    // selectedItem is set from the table, overriding the 0 passed to the constructor.
    m.selectedItem = m.indexOf(8000);
    if (panel) {
        // The menu takes an eighth of the form width but at least 100, and the form height when it
        // is positive.
        const float width = std::max(form.xwidth / 8, 100.0f);
        panel->setSize(width, form.xheight > 0 ? form.xheight : panel->height);
        m.panelHeight = panel->height;
        m.panelWidth = width;
    }
    // The menu font follows a button's font size when that button exists; otherwise fontSize keeps
    // its current value.
    if (auto* button = form.findChildAs<ui::TextControl>("btWizardOpenFTPTest"))
        m.fontSize = button->textSettings.font.size;
    // Builds the controls with no top margin; startY stays 0 until paintMenu is called again.
    m.paintMenu(0);
}
