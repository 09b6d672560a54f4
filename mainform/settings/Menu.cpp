// The side menu: items, selection, folding, the rows on the menu panel and the commands of
// its clicks.

#include <algorithm>
#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/connections/Connections.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "ui/App.h"

namespace {

constexpr float kTopOffset = 24;  // first row below the top edge
constexpr float kRowPitch = 56;   // row height plus the gap below it
constexpr float kRowGap = 4;
constexpr float kIconSize = 28;
constexpr float kIconX = 16;
constexpr float kCaptionX = 56;

bool oneOf(int id, std::initializer_list<int> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string rowName(const TMyMenuItem& item, int index) {
    if (item.selectable == TMyMenuItem::kSeparator) return "menuSeparator" + std::to_string(index);
    return "menu" + item.bitmapPrefix;
}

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

std::string TMyMenuItem::getText(bool phoneMode) const {
    switch (transId) {
        case 8003:
            return phoneMode ? translation::get(8021, "Profile") : translation::get(8003, "Profile");
        case 8007:
            return selected ? translation::get(8008, "Microphon on")
                            : translation::get(8007, "Microphon off");
        case 8009:
            return selected ? translation::get(8010, "Alarm on") : translation::get(8009, "Alarm off");
        case 8018:
            return phoneMode ? translation::get(8022, "Fullscreen on")
                             : translation::get(8018, "Video-Fullscreen on");
        case 0:
            return {};
        default:
            return translation::get(transId, defaultCaption);
    }
}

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

ui::Color TMyMenuItem::getFontColor(bool darkMode) const {
    if (selectable == kSeparator) return 0x00000000;
    if ((transId == 8007 || transId == 8009) && selected) return darkMode ? 0xFF9B9B9B : 0xFFFF0000;
    if (selectable == kPage && selected) return darkMode ? 0xFFFFFFFF : 0xFF0094FF;
    return darkMode ? 0xFF9B9B9B : 0xFF000000;
}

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
    // The rows call back into this list: they go with it.
    for (auto& it : items_) delete it->rect;
}

void TMyMenuItemList::add(TMyMenuItem item) {
    items_.push_back(std::make_unique<TMyMenuItem>(std::move(item)));
}

TMyMenuItem* TMyMenuItemList::findItem(int transId) {
    const int i = indexOf(transId);
    return i < 0 ? nullptr : items_[static_cast<std::size_t>(i)].get();
}

int TMyMenuItemList::indexOf(int transId) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->transId == transId) return static_cast<int>(i);
    return -1;
}

void TMyMenuItemList::paintMenu(float y0) {
    startY = y0;
    if (!parentElement || painted_) return;
    painted_ = true;
    for (int i = 0; i < count(); ++i) {
        TMyMenuItem& it = item(i);
        auto* row = parentElement->add<ui::Rectangle>(rowName(it, i));
        row->fill.color = 0x00000000;
        row->stroke.kind = ui::BrushKind::None;
        row->tag = it.transId;
        row->tagString = std::to_string(i);
        it.rect = row;
        if (it.selectable == TMyMenuItem::kSeparator) {
            row->hitTest = false;
            continue;
        }
        row->cursor = ui::Cursor::Hand;
        auto* icon = row->add<ui::Image>(rowName(it, i) + "Image");
        icon->hitTest = false;
        icon->tagString = row->tagString;
        it.image = icon;
        auto* caption = row->add<ui::Label>(rowName(it, i) + "Label");
        caption->styledSettings = 0;
        caption->tagString = row->tagString;
        it.labelT = caption;
        row->onClick = [this, i](ui::Control*) { menuItemClickForIndex(i, true); };
        row->onMouseEnter = [this, i](ui::Control*) { restyle(item(i), true); };
        row->onMouseLeave = [this, i](ui::Control*) { restyle(item(i), false); };
        refresh(it);
        restyle(it);
    }
    resizeMenu();
}

void TMyMenuItemList::resizeMenu() {
    if (!parentElement) return;
    const bool small = (splitted || fullscreen) && panelHeightSmall > 0;
    const float height = panelHeight > 0 ? panelHeight : parentElement->height;
    parentElement->setSize(parentElement->width, small ? panelHeightSmall : height);
    auto shown = [this](const TMyMenuItem& it) {
        return it.visible && (!splitted || it.transId == 8012) && (!fullscreen || it.transId == 8018);
    };
    int rows = 0;
    for (const auto& it : items_) rows += shown(*it) ? 1 : 0;
    const float top = startY + kTopOffset;
    const float pitch = rows > 0 ? std::min(kRowPitch, std::max(8.0f, (height - top) / rows)) : kRowPitch;
    const float rowHeight = pitch - kRowGap;
    const float iconSize = std::max(4.0f, std::min(kIconSize, rowHeight - 4));
    const float width = getCurrentWidth();
    const float available = std::max(1.0f, panelWidth - kCaptionX - 4);

    auto iconShown = [this](const TMyMenuItem& it) {
        return it.visible && !it.hide && (!splitted || oneOf(it.transId, {8011, 8012})) &&
               (!fullscreen || it.transId == 8018);
    };
    // One caption size for all: the given size, less in steps of 0.25 until the widest of
    // the captions shown fits.
    const ui::TextMetrics& metrics = ui::TextMetrics::current();
    auto widest = [&](float size) {
        float w = 0;
        ui::Font font;
        font.size = size;
        for (const auto& it : items_)
            if (it->labelT && iconShown(*it) && !folded)
                w = std::max(w, metrics.textWidth(it->labelT->text, font));
        return w;
    };
    float size = fontSize;
    while (widest(size) > available) {
        size -= 0.25f;
        if (size < 3) {
            mlog::info("Break Auto-Font-Size-Menu: " + std::to_string(static_cast<int>(widest(3))) + " " +
                       std::to_string(static_cast<int>(available)));
            size = 3;
            break;
        }
    }

    float y = top;
    for (const auto& p : items_) {
        TMyMenuItem& it = *p;
        if (!it.rect) continue;
        const bool rowShown = shown(it);
        it.rect->beginUpdate();
        it.rect->visible = rowShown;
        it.rect->setBounds(0, y, width, rowHeight);
        it.rect->endUpdate();
        if (rowShown) y += pitch;
        if (it.selectable == TMyMenuItem::kSeparator) continue;
        const bool shownIcon = iconShown(it);
        const float iconX = folded ? (kFoldWidth - iconSize) / 2 : kIconX;
        it.image->setBounds(iconX, (rowHeight - iconSize) / 2, iconSize, iconSize);
        it.image->visible = shownIcon;
        it.labelT->setBounds(kCaptionX, 0, std::max(0.0f, panelWidth - kCaptionX - 4), rowHeight);
        it.labelT->textSettings.font.size = size;
        it.labelT->visible = shownIcon && !folded;
    }
    parentElement->setSize(width, parentElement->height);
    parentElement->repaint();
}

void TMyMenuItemList::foldMenu() {
    if (folded) return;
    folded = true;
    resizeMenu();
}

void TMyMenuItemList::unfoldMenu() {
    if (!folded) return;
    folded = false;
    resizeMenu();
}

ui::Control* TMyMenuItemList::getSwitchItem() {
    TMyMenuItem* it = findItem(8012);
    return it ? it->rect : nullptr;
}

bool TMyMenuItemList::isFullScreen() {
    TMyMenuItem* it = findItem(8018);
    return it && it->selected;
}

void TMyMenuItemList::restyle(TMyMenuItem& it, bool onHover) {
    if (it.image) it.image->setBitmapName(it.getBitmapName(mainForm.darkMode, onHover, fullscreenOverlay));
    if (it.labelT) {
        it.labelT->textSettings.fontColor =
            onHover ? TMyMenuItem::getHoverFontColor(mainForm.darkMode) : it.getFontColor(mainForm.darkMode);
        it.labelT->repaint();
    }
}

void TMyMenuItemList::refresh(TMyMenuItem& it) {
    if (it.labelT) it.labelT->setText(it.getText(phoneMode));
}

// ---- Selection and item states

void TMyMenuItemList::unselectAll() {
    for (auto& it : items_) {
        if (it->selectable == TMyMenuItem::kPage && it->selected) {
            it->selected = false;
            restyle(*it);
        }
    }
}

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

bool TMyMenuItemList::showItem(int transId, bool setVisible) {
    TMyMenuItem* it = findItem(transId);
    if (!it || !(it->hide || (setVisible && !it->visible))) return false;
    if (setVisible) it->visible = true;
    it->hide = false;
    refresh(*it);
    restyle(*it);
    return true;
}

bool TMyMenuItemList::hideItem(int transId, bool clearVisible) {
    TMyMenuItem* it = findItem(transId);
    if (!it || !(!it->hide || (clearVisible && it->visible))) return false;
    if (clearVisible) it->visible = false;
    it->hide = true;
    refresh(*it);
    return true;
}

void TMyMenuItemList::showAction(bool showEdit) {
    bool changed = showItem(showEdit ? 8021 : 8002, true);
    changed = hideItem(showEdit ? 8002 : 8021, true) || changed;
    if (changed) resizeMenu();
}

void TMyMenuItemList::hideAction() {
    bool changed = hideItem(8002, true);
    changed = hideItem(8021, true) || changed;
    if (changed) resizeMenu();
}

void TMyMenuItemList::checkForShowAction(bool showEditor) {
    if (mainForm.showBackToAction()) showAction(showEditor);
}

void TMyMenuItemList::showFullscreen() {
    if (showItem(8018, false)) resizeMenu();
}
void TMyMenuItemList::hideFullscreen() {
    if (hideItem(8018, false)) resizeMenu();
}
void TMyMenuItemList::showSplit() {
    if (showItem(8012, false)) resizeMenu();
}
void TMyMenuItemList::hideSplit() {
    if (hideItem(8012, false)) resizeMenu();
}
void TMyMenuItemList::showSwitch() {
    if (showItem(8011, false)) resizeMenu();
}
void TMyMenuItemList::hideSwitch() {
    if (hideItem(8011, false)) resizeMenu();
}
void TMyMenuItemList::showAlarm() {
    if (showItem(8009, false)) resizeMenu();
}
void TMyMenuItemList::hideAlarm() {
    if (hideItem(8009, false)) resizeMenu();
}
void TMyMenuItemList::showMicro() {
    if (showItem(8007, true)) resizeMenu();
}
void TMyMenuItemList::hideMicro() {
    if (hideItem(8007, true)) resizeMenu();
}
void TMyMenuItemList::showDebug() {
    if (showItem(8005, true)) resizeMenu();
}
void TMyMenuItemList::hideDebug() {
    if (hideItem(8005, true)) resizeMenu();
}

void TMyMenuItemList::setDarkMode(bool isDarkMode) {
    mainForm.darkMode = isDarkMode;
    for (auto& it : items_) restyle(*it);
}

void TMyMenuItemList::setFullscreenOverlay(bool value) {
    fullscreenOverlay = value;
    if (TMyMenuItem* it = findItem(8018); it && it->image)
        it->image->setBitmapName(it->getBitmapName(mainForm.darkMode, false, value));
}

void TMyMenuItemList::resetFullScreen() {
    mainForm.displayFullScreen(false);
    if (TMyMenuItem* it = findItem(8018)) {
        it->selected = false;
        restyle(*it);
        refresh(*it);
    }
}

// ---- Clicks

void TMyMenuItemList::menuItemClickForTransId(int transId, bool doAction) {
    const int i = indexOf(transId);
    if (i >= 0) menuItemClickForIndex(i, doAction);
}

void TMyMenuItemList::menuItemClickForIndex(int index, bool doAction) {
    if (index < 0 || index >= count()) return;
    TMyMenuItem& it = item(index);
    if (it.hide || !it.enabled || it.selectable == TMyMenuItem::kSeparator) return;
    // The menu's own commands keep the compressed view; going to another page leaves it.
    if (mainForm.inCompressedView &&
        !oneOf(it.transId, {8007, 8008, 8009, 8010, 8011, 8012, 8014, 8015, 8018, 8019}))
        mainForm.tiCompressedViewUnclick(nullptr);
    if (it.transId != 8018 && isFullScreen()) resetFullScreen();
    if (it.transId == 8020) {
        mainForm.close();
        return;
    }
    if (it.selectable == TMyMenuItem::kPage) {
        if (selectedItem >= 0 && selectedItem < count() && selectedItem != index) {
            item(selectedItem).selected = false;
            restyle(item(selectedItem));
        }
        it.selected = true;
        restyle(it);
        selectedItem = index;
    } else if (it.selectable == TMyMenuItem::kToggle) {
        it.selected = !it.selected;
        restyle(it);
        refresh(it);
        if (it.transId == 8012) {
            splitted = it.selected;
            if (splitted) folded = true;
            resizeMenu();
        }
    }
    if (doAction) runCommand(it);
    switch (it.transId) {
        case 8000:
            activePanel = mainForm.pWizard;
            break;
        case 8001:
            activePanel = mainForm.pWorkouts;
            break;
        case 8003:
        case 8004:
            activePanel = mainForm.TabControl->activeTab();
            break;
        case 8005:
            activePanel = mainForm.pDebug;
            break;
        case 8006:
            if (mainForm.settingsHelp.pHelp) activePanel = mainForm.settingsHelp.pHelp;
            break;
        default:
            break;
    }
}

void TMyMenuItemList::runCommand(TMyMenuItem& it) {
    TPedalzonF& w = mainForm;
    auto leavePage = [this] {
        checkForShowAction(false);
        hideSplit();
        hideFullscreen();
    };
    switch (it.transId) {
        case 8000:
            leavePage();
            unfoldMenu();
            w.tabControlChange(nullptr);
            w.showPanel(w.pWizard);
            break;
        case 8001:
            leavePage();
            w.tabControlChange(nullptr);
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
            const bool firstProfile = info && info->visible;
            if (firstProfile) {
                w.sensorIntake.displayConnectionsMore(1, false, nullptr);
                if (w.connections.getRiderCount() > 1) w.sensorIntake.displayConnectionsMore(2, false, nullptr);
            }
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
            w.showTabControl(phoneMode ? "preferences;config;audio;storage;browserconfig"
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
        case 8018:
            w.displayFullScreen(it.selected);
            break;
        default:
            break;
    }
}

void TMyMenuItemList::backToAction(bool editor) {
    TPedalzonF& w = mainForm;
    if (w.TabControl->visible && w.TabControl->activeTab() == w.findChild("tiConnections"))
        w.rideDisplay.configureRiderDisplay();
    if (!w.pExercise->visible) w.tabClickCheck(true, true, false);
    if (!folded) {
        foldMenu();
        w.setTabControlHeight(false);
    }
    w.showActionArea(editor ? "editor" : w.lastActivePage);
    w.lastActivePage.clear();
    w.lastPages.clear();
    if (!w.groupRemote.eventRaceCode.empty()) {
        w.displayFullScreen(true);
        if (TMyMenuItem* full = findItem(8018)) {
            full->selected = true;
            restyle(*full, true);
            refresh(*full);
        }
    }
    hideAction();
}

// ---- Creation with the window's items

void SettingsHelp::createMenuItemList() {
    auto* panel = form.pMenu;
    menuItemList = std::make_unique<TMyMenuItemList>(form, panel, 0, false, false, isPhoneMode);
    TMyMenuItemList& m = *menuItemList;
    const bool fullScreen = form.configList.getBooleanValue("FullScreen", false);
    const bool displays = ui::App::instance().displayCount() > 1;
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
    m.selectedItem = m.indexOf(8000);
    if (panel) {
        const float width = std::max(form.xwidth / 8, 100.0f);
        panel->setSize(width, form.xheight > 0 ? form.xheight : panel->height);
        m.panelHeight = panel->height;
        m.panelWidth = width;
    }
    if (auto* button = form.findChildAs<ui::TextControl>("btWizardOpenFTPTest"))
        m.fontSize = button->textSettings.font.size;
    m.paintMenu(0);
}
