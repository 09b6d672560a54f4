/*
 * Builds the main window from its form file, binds its named controls, and adds a side menu of
 * rows that switch between the start page, the workouts panel and tab pages looked up by key. The
 * layout is recomputed from the client size on every resize, and again at the end of the first
 * activation. That first activation alone loads the language behind a progress form and applies
 * the display translations. The window's events are lambdas on this object, set in the constructor
 * and cleared in the destructor.
 */
#include "mainform/PedalzonF.h"

#include <QLocale>
#include <algorithm>
#include <filesystem>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/DisplayTranslations.h"
#include "mainform/Resources.h"
#include "mainform/StatusForm.h"
#include "ui/App.h"
#include "ui/FormLoader.h"
#include "ui/qt/DefaultFont.h"

namespace {

// Pairs a page key, as showTabPage takes it, with the name of its tab item in the form file.
struct PageTab {
    const char* key;
    const char* tab;
};

// A key that is not in this table leaves the tab control on whichever tab it already shows.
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

// Reads the executable's folder through the Linux /proc/self/exe link; if that fails, './' is
// returned, so the result always ends in a slash and a file name can be appended to it.
std::string programFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "./";
    return exe.parent_path().string() + "/";
}

}  // namespace

// Delegates to the form file named PedalzonF.
TPedalzonF::TPedalzonF() : TPedalzonF(mainform::formFile("PedalzonF")) {}

TPedalzonF::TPedalzonF(const std::string& formFile) : ui::Form("TPedalzonF") {
    // The form file is loaded first, because the binder looks up the named controls that loading
    // creates.
    ui::FormLoader::loadInto(*this, formFile);
    ui::Binder (*this)(layout, "layout")(pMenu, "pMenu")(pWizard, "pWizard")(TabControl, "TabControl")(
        pWorkouts, "pWorkouts")(tiDownload, "tiDownload")(pDebug, "pDebug")(pExercise, "pExercise")(
        pQuestion, "pQuestion")(rBackground, "rBackground");
    onResize = [this](ui::Control*) { FormResize(); };
    onActivate = [this](ui::Control*) { FormActivate(); };
    // Closing this window also begins shutdown and ends the application.
    onClose = [](ui::Control*, ui::CloseAction& action) {
        // Closing the main window ends the program.
        action = ui::CloseAction::Free;
        mlog::info("Main window closed");
        ui::App::instance().beginShutdown();
        ui::App::instance().terminate();
    };
    // FormCreate runs last, after the controls are bound and the events set, since it uses pMenu
    // and the page members.
    FormCreate();
}

TPedalzonF::~TPedalzonF() {
    // The base class raises its events after this part is gone.
    onResize = nullptr;
    onActivate = nullptr;
    onClose = nullptr;
}

void TPedalzonF::FormCreate() {
    appPath = programFolder();
    if (TDefaultFont::loadFont("PedalzonFont")) {
        mlog::info("Font.ttf loaded");
    } else {
        mlog::info("Can´t load Font.ttf");
    }
    // Each lookup gives null when the name is missing or the control has another type; the handler
    // receives whatever was found.
    auto bindBar = [this](const char* track, const char* value, const char* label) {
        auto* t = dynamic_cast<ui::Rectangle*>(findChild(track));
        auto* v = dynamic_cast<ui::Rectangle*>(findChild(value));
        auto* l = dynamic_cast<ui::TextControl*>(findChild(label));
        return std::make_unique<TMyProgressHandler>(t, v, l);
    };
    myConnectionsProgressHandler = bindBar("pbConnections", "pbConnectionsValue", "lConnectionsStatus");
    myDownloadAllHandler = bindBar("pbDownloadAll", "pbDownloadAllValue", "lDownloadAll");
    myDownloadStepHandler = bindBar("pbDownloadStep", "pbDownloadStepValue", "lDownloadStep");
    buildSideMenu();
    layoutAreas();
}

void TPedalzonF::buildSideMenu() {
    struct Item {
        int transId;
        const char* caption;
        const char* prefix;
    };
    // The number is both the translation id of the caption and the case the row's click runs; 8000
    // is the start page row.
    static const Item items[] = {{8000, "Startpage", "Home"},
                                 {8001, "Workouts", "Workouts"},
                                 {8003, "Profiles", "Profile"},
                                 {8004, "Setup", "Setup"},
                                 {8006, "Help", "Help"}};
    // Rows are 52 px high, one every 56 px from y = 24, so the fifth row begins at 24 + 4 × 56 =
    // 248.
    float y = 24;
    for (const auto& item : items) {
        auto* row = pMenu->add<ui::Rectangle>(std::string("menu") + item.prefix);
        row->setBounds(0, y, pMenu->width, 52);
        row->fill.color = 0x00000000;
        row->stroke.kind = ui::BrushKind::None;
        row->tag = item.transId;
        row->cursor = ui::Cursor::Hand;
        auto* icon = row->add<ui::Image>(std::string("menu") + item.prefix + "Image");
        icon->setBounds(16, 12, 28, 28);
        icon->hitTest = false;
        // Only the start page row gets the selected icon and the highlighted label colour.
        icon->setBitmapName(std::string(item.prefix) + (item.transId == 8000 ? "SelectedDark" : "Dark"));
        auto* label = row->add<ui::Label>(std::string("menu") + item.prefix + "Label");
        label->setBounds(56, 0, pMenu->width - 60, 52);
        label->styledSettings = 0;
        label->textSettings.font.size = 15;
        label->textSettings.fontColor = item.transId == 8000 ? 0xFFDF2D8E : 0xFFE6E6E6;
        label->setText(translation::get(item.transId, item.caption));
        const int id = item.transId;
        // Help (8006) falls to the default case, so its row does nothing on click.
        row->onClick = [this, id](ui::Control*) {
            switch (id) {
                case 8000:
                    showStartPage();
                    break;
                case 8001:
                    // Unlike showStartPage, this hides only the start page and the tab control,
                    // and leaves tiDownload and pDebug as they are.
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
    // Every entry is compared, with no break; only a matching key whose tab exists changes the
    // active tab.
    for (const auto& p : kPageTabs) {
        if (pageKey == p.key) {
            if (auto* tab = dynamic_cast<ui::TabItem*>(TabControl->findChild(p.tab)))
                TabControl->setActiveTab(tab);
        }
    }
    repaint();
}

void TPedalzonF::FormResize() { layoutAreas(); }

void TPedalzonF::layoutAreas() {
    xwidth = clientWidth();
    xheight = clientHeight();
    // A zero or negative client size leaves every bound as it was.
    if (xwidth <= 0 || xheight <= 0) return;
    layout->setBounds(0, 0, xwidth, xheight);
    // The menu takes an eighth of the width, but at least 100: 1200 wide gives 150, and 600 wide
    // gives 100 rather than 75.
    const float menuWidth = std::max(xwidth / 8, 100.0f);
    pMenu->setBounds(0, 0, menuWidth, xheight);
    for (ui::Control* row : pMenu->children()) {
        row->setSize(menuWidth, row->height);
        // child(1) is the label buildSideMenu adds after the icon; it keeps the 60 px it was given
        // less than the row.
        if (row->childCount() > 1) row->child(1)->setSize(menuWidth - 60, row->height);
    }
    for (ui::Control* page : {static_cast<ui::Control*>(pWizard), static_cast<ui::Control*>(pWorkouts),
                              static_cast<ui::Control*>(tiDownload), static_cast<ui::Control*>(pDebug)}) {
        page->setBounds(menuWidth, 0, xwidth - menuWidth, xheight);
    }
    // The tab control stops 8 px short of the right edge and 2 px short of the bottom.
    TabControl->setBounds(menuWidth, 0, xwidth - menuWidth - 8, xheight - 2);
    // Equal share of the width for the visible tabs.
    int shown = 0;
    for (int i = 0; i < TabControl->tabCount(); ++i) shown += TabControl->tab(i)->visible ? 1 : 0;
    for (int i = 0; shown > 0 && i < TabControl->tabCount(); ++i) {
        ui::TabItem* tab = TabControl->tab(i);
        tab->autoSize = false;
        // With a tab control 903 wide and three visible tabs, each tab gets (903 − 3) / 3 = 300;
        // hidden tabs are sized too.
        tab->setSize((TabControl->width - 3) / static_cast<float>(shown), tab->height);
    }
    if (auto* info = pWizard->findChild("lWizardInfo")) info->setPosition(info->x, pWizard->height - 90);
    rBackground->setBounds(0, 0, xwidth, xheight);
    // Centres the question panel on the window.
    pQuestion->setPosition((xwidth - pQuestion->width) / 2, (xheight - pQuestion->height) / 2);
    if (auto* grid = pWorkouts->findChild("sgExercises"))
        grid->setSize(pWorkouts->width - 20, pWorkouts->height - 70);
    repaint();
}

void TPedalzonF::setStartProgress(TStatusF* statusForm, int percent, const std::string& text) {
    // The status form may be null; the progress is logged either way.
    if (statusForm) statusForm->setProgress(percent, text);
    mlog::info(std::to_string(percent) + " - " + text);
}

void TPedalzonF::processMessages(bool) {
    // Exceptions from message handling are logged and dropped, so the caller goes on.
    try {
        ui::App::instance().processMessages();
    } catch (const std::exception& e) {
        mlog::info(std::string("ignore processMessages-Error: ") + e.what());
    }
}

void TPedalzonF::setDisplayTranslations() {
    mainform::DisplayTranslationContext ctx = mainform::defaultDisplayTranslationContext(*this);
    ctx.darkStyle = darkMode;
    ctx.metricSystem = metricSystem;
    ctx.activeEventInfo = activeEventInfo;
    ctx.appPath = appPath;
    mainform::applyDisplayTranslations(*this, ctx);
}

void TPedalzonF::FormActivate() {
    // Only the first activation does the work below; later activations return at once.
    if (!firstActivation) return;
    firstActivation = false;
    initStyle(true);
    auto status = std::make_unique<TStatusF>();
    // The status form takes the start page's background colour.
    status->rBackground->fill.color = pWizard->fill.color;
    setStartProgress(status.get(), 0, "Initialize Pedalzon");
    status->show();
    setStartProgress(status.get(), 10, "Initialize Pedalzon");

    const std::string osLanguage = QLocale::languageToCode(QLocale::system().language()).toStdString();
    // An empty system language code is logged as en.
    mlog::info("OS Default Language: " + (osLanguage.empty() ? std::string("en") : osLanguage));
    const std::string code =
        translation::chooseLanguageCode("", translation::defaultLanguageCode(osLanguage));
    // A translation file that fails to load is logged, and startup goes on to apply the display
    // translations anyway.
    try {
        translation::init(translation::languageFileName(appPath, code));
    } catch (const std::exception& e) {
        mlog::exception("translation.init", e);
    }
    setDisplayTranslations();
    // These progress steps are fixed values, with no work done between them.
    for (int p : {20, 30, 40, 50, 70, 80, 90}) setStartProgress(status.get(), p, "Initialize Pedalzon");
    setStartProgress(status.get(), 100, "Initialized Pedalzon");
    status->close();
    status.reset();
    // The layout is run again once the status form is gone, then the form is marked as activated.
    layoutAreas();
    formActivated = true;
}
