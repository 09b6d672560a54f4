/*
 * Switches the window between its pages and builds the side menu that leads to them. kPageTabs
 * maps a page key to the name of its tab item. showTabPage hides the start page, the workout page
 * and the download and debug areas, shows the tab control and activates the tab found for the key.
 * showStartPage hides all of these and shows the start page. buildSideMenu adds one clickable row
 * per menu entry, and each row's click handler picks its action by the row's translation id.
 */
#include "mainform/PedalzonF.h"

#include "core/MyTranslate.h"

namespace {

// key is the name passed to showTabPage; tab is the control name of its tab item.
struct PageTab {
    const char* key;
    const char* tab;
};

// A key missing here matches no entry, so the tab control shows with its current tab.
const PageTab kPageTabs[] = {
    {"exercises", "tiExercises"},
    {"compressed", "tiCompressedView"},
    {"trainings", "tiTrainings"},
    {"player", "tiPlayer"},
    {"gpx", "tiGPX"},
    {"videochat", "tiVideoChat"},
    {"browser", "tiBrowser"},
    {"connections", "tiConnections"},
    {"zones", "tiZones"},
    {"editor", "tiEditor"},
    {"bpm", "tiBPM"},
    {"bpm2", "tiBPM2"},
    {"connections2", "tiConnections2"},
    {"preferences", "tiPreferences"},
    {"config", "tiConfig"},
    {"audio", "tiAudio"},
    {"browserconfig", "tiBrowserConfig"},
    {"storage", "tiStorage"},
    {"debug", "tiDebug"},
    {"beat", "tiBeat"},
    {"wizard", "tiWizard"},
};

}  // namespace

void TPedalzonF::buildSideMenu() {
    struct Item {
        int transId;
        const char* caption;
        const char* prefix;
    };
    // transId is the translation id, the row's tag and the selector of its click action. The 8000
    // row is drawn in the selected icon and colour.
    static const Item items[] = {{8000, "Startpage", "Home"},
                                 {8001, "Workouts", "Workouts"},
                                 {8003, "Profiles", "Profile"},
                                 {8004, "Setup", "Setup"},
                                 {8006, "Help", "Help"}};
    // Rows start 24 down and step 56: 52 high with 4 between, so the fifth row starts at 24 + 4 *
    // 56 = 248.
    float y = 24;
    for (const auto& item : items) {
        auto* row = pMenu->add<ui::Rectangle>(std::string("menu") + item.prefix);
        row->setBounds(0, y, pMenu->width, 52);
        // Transparent fill and no stroke leave only the icon and label visible.
        row->fill.color = 0x00000000;
        row->stroke.kind = ui::BrushKind::None;
        row->tag = item.transId;
        row->cursor = ui::Cursor::Hand;
        auto* icon = row->add<ui::Image>(std::string("menu") + item.prefix + "Image");
        icon->setBounds(16, 12, 28, 28);
        // Clicks on the icon pass through to the row's handler.
        icon->hitTest = false;
        // Example: the first row gets "HomeSelectedDark", the second "WorkoutsDark".
        icon->setBitmapName(std::string(item.prefix) + (item.transId == 8000 ? "SelectedDark" : "Dark"));
        auto* label = row->add<ui::Label>(std::string("menu") + item.prefix + "Label");
        label->setBounds(56, 0, pMenu->width - 60, 52);
        label->styledSettings = 0;
        label->textSettings.font.size = 15;
        label->textSettings.fontColor = item.transId == 8000 ? 0xFFDF2D8E : 0xFFE6E6E6;
        label->setText(translation::get(item.transId, item.caption));
        const int id = item.transId;
        row->onClick = [this, id](ui::Control*) {
            switch (id) {
                case 8000:
                    showStartPage();
                    break;
                case 8001:
                    // Unlike showTabPage, this also hides the tab control, so only the workout
                    // page is shown.
                    pWizard->visible = false;
                    TabControl->visible = false;
                    pWorkouts->visible = true;
                    repaint();
                    break;
                case 8003:
                    showTabPage("connections");
                    break;
                case 8004:
                    showTabPage("config");
                    break;
                default:
                    break;
            }
        };
        y += 56;
    }
}

void TPedalzonF::showStartPage() {
    pWorkouts->visible = false;
    tiDownload->visible = false;
    pDebug->visible = false;
    TabControl->visible = false;
    pWizard->visible = true;
    repaint();
}

void TPedalzonF::showTabPage(const std::string& pageKey) {
    pWizard->visible = false;
    pWorkouts->visible = false;
    tiDownload->visible = false;
    pDebug->visible = false;
    TabControl->visible = true;
    // The keys are distinct, so at most one tab is activated.
    for (const auto& p : kPageTabs) {
        if (pageKey == p.key) {
            // A tab that is not found, or is not a TabItem, leaves the active tab unchanged.
            if (auto* tab = dynamic_cast<ui::TabItem*>(TabControl->findChild(p.tab))) {
                tab->visible = true;  // the start-up hides every tab
                TabControl->setActiveTab(tab);
            }
        }
    }
    repaint();
}
