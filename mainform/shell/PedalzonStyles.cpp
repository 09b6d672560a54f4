// UI styles and named images of the main window: the style files of the program and
// the program-data folder, the chosen style, the dark or light colour scheme laid over
// the named controls, and the lookup of named images.

#include <algorithm>
#include <any>
#include <cctype>
#include <filesystem>
#include <initializer_list>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsSystem.h"
#include "mainform/shell/MainWindow.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/Resources.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/Style.h"

namespace {

// Both the suffix test and the name cut in listStyleFiles use this extension's length.
const char* const kStyleExtension = ".style";

// Compares the name's last characters with the extension, ignoring case, so "Dark.STYLE" matches.
// The name must be longer than the extension, so ".style" alone is rejected.
bool hasStyleExtension(const std::string& fileName) {
    const std::size_t n = std::char_traits<char>::length(kStyleExtension);
    if (fileName.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c =
            static_cast<char>(std::tolower(static_cast<unsigned char>(fileName[fileName.size() - n + i])));
        if (c != kStyleExtension[i]) return false;
    }
    return true;
}

// Text settings and styled settings of the controls that show a text.
struct TextLook {
    // Both pointers stay null when the control shows no text; otherwise they point into the
    // control itself.
    ui::TextSettings* settings = nullptr;
    unsigned* styled = nullptr;
};

// Tries five control kinds in turn and takes the first match. A null control fails every
// dynamic_cast and yields the empty look.
TextLook textLook(ui::Control* c) {
    if (auto* t = dynamic_cast<ui::TextControl*>(c)) return {&t->textSettings, &t->styledSettings};
    if (auto* m = dynamic_cast<ui::Memo*>(c)) return {&m->textSettings, &m->styledSettings};
    if (auto* b = dynamic_cast<ui::ComboBox*>(c)) return {&b->textSettings, &b->styledSettings};
    if (auto* e = dynamic_cast<ui::TimeEdit*>(c)) return {&e->textSettings, &e->styledSettings};
    if (auto* d = dynamic_cast<ui::DateEdit*>(c)) return {&d->textSettings, &d->styledSettings};
    return {};
}

// The scheme works on the controls by name; a control the window does not hold is
// passed over.
class Scheme {
public:
    // The scheme holds a reference to root_, so it must not outlive the control it was built on.
    explicit Scheme(ui::Control& root) : root_(root) {}

    ui::Control* find(const std::string& name) const { return root_.findChild(name); }

    // Sets the font colour by code: the style no longer decides it.
    void font(const std::string& name, ui::Color color) const {
        // Missing or text-less controls are skipped; the control is looked up a second time to
        // repaint it.
        const TextLook t = textLook(find(name));
        if (!t.settings) return;
        t.settings->fontColor = color;
        *t.styled &= ~ui::StyledFontColor;
        find(name)->repaint();
    }
    void font(std::initializer_list<const char*> list, ui::Color color) const {
        for (const char* n : list) font(n, color);
    }
    // The font colour of a control (black for one without a text).
    ui::Color fontOf(const std::string& name) const {
        const TextLook t = textLook(find(name));
        return t.settings ? t.settings->fontColor : ui::kBlack;
    }
    // Font colour and styled settings of `from`.
    void fontAndStyled(const std::string& name, const std::string& from) const {
        // Copies the colour and the whole styled bit set, so the target follows the style exactly
        // where the source does. Nothing happens unless both controls show text.
        const TextLook src = textLook(find(from));
        const TextLook dst = textLook(find(name));
        if (!src.settings || !dst.settings) return;
        dst.settings->fontColor = src.settings->fontColor;
        *dst.styled = *src.styled;
        find(name)->repaint();
    }

    // Shapes get a solid fill in the colour, and progress rings take it as their colour. Other
    // kinds and missing names are left alone.
    void fill(const std::string& name, ui::Color color) const {
        if (auto* s = dynamic_cast<ui::Shape*>(find(name))) {
            s->fill = ui::Fill{ui::BrushKind::Solid, color, color, false};
            s->repaint();
        } else if (auto* r = dynamic_cast<ui::ProgressRing*>(find(name))) {
            r->color = color;
            r->repaint();
        }
    }
    void fill(std::initializer_list<const char*> list, ui::Color color) const {
        for (const char* n : list) fill(n, color);
    }
    // Gives 0 for a missing control or one that is not a shape, so colours derived from it become
    // 0 as well.
    ui::Color fillOf(const std::string& name) const {
        if (auto* s = dynamic_cast<ui::Shape*>(find(name))) return s->fill.color;
        return 0;
    }
    // Only shapes take a stroke; the stroke kind is forced to solid so the colour shows.
    void stroke(const std::string& name, ui::Color color) const {
        if (auto* s = dynamic_cast<ui::Shape*>(find(name))) {
            s->stroke.kind = ui::BrushKind::Solid;
            s->stroke.color = color;
            s->repaint();
        }
    }
    void gridBackground(const std::string& name, ui::Color color) const {
        if (auto* g = dynamic_cast<ui::Grid*>(find(name))) {
            g->background = ui::Fill{ui::BrushKind::Solid, color, color, false};
            g->repaint();
        }
    }
    // Only text controls take the text; others are passed over.
    void text(const std::string& name, const std::string& value) const {
        if (auto* t = dynamic_cast<ui::TextControl*>(find(name))) t->setText(value);
    }

private:
    ui::Control& root_;
};

// The check boxes that take the font colour and styled settings of the reference box.
const char* const kReferenceCheckBoxes[] = {
    "cbConfigPhoneMode",
    "cbConfigShowAllControls",
    "cbConfigLessButtonOnStartPage",
    "cbConfigShowVideos",
    "cbConfigShowEditor",
    "cbConfigDisplayMediaInfo",
    "cbConfigSlowHardware",
    "cbConfigTcxByMail",
    "cbConfigAutomatedSendLogs",
    "cbConfigVideoH265",
    "cbConfigSmallUpdates",
    "cbConfigActivateFullScreen",
    "cbConfigVideoFullscreenWithOverlay",
    "cbConfigTrainingDisplay",
    "cbConfigDeactivateNewAutoPause",
    "cbConfigShowCompressedView",
    "cbConfigUseFFMPEGAudioPlayer",
    "cbConfigDownloadInThread",
    "cbConfigAskForStop",
    "cbConfigStoreTokens",
    "cbConfigDisableEditorHeight",
    "cbConfigSplitToDown",
    "cbConfigShowTime",
    "cbConfigOSFullscreen",
    "cbConfigUseVulkan",
    "cbConfigVideoHardwareAccelerated",
    "cbConfigVideoBlockMode",
    "cbConfigAllowRemote",
    "cbConfigDisablePreBLESearch",
    "cbConfigDeactivateLogging",
    "cbSync",
    "cbPlayEdit",
    "cbConnectionsRider1",
    "cbConnectionsTrainer1",
    "cbConnectionsPower1",
    "cbConnectionsBPM1",
    "cbConnectionsRPM1",
    "cbConnectionsRPM1II",
    "cbConnectionsAutoLap1",
    "cbConnectionsRider2",
    "cbConnectionsTrainer2",
    "cbConnectionsPower2",
    "cbConnectionsBPM2",
    "cbConnectionsRPM2",
    "cbConnectionsRPM2II",
    "cbConnectionsAutoLap2",
    "cbConnectionsLogging",
    "cbConnectionsMoreLogs",
    "cbConnectionsSecondPowerDevice",
    "cbConnectionsOverwriteDT",
    "cbConnectionsStravaX0",
    "cbConnectionsStravaX1",
    "cbConnectionsStravaX2",
    "cbConnectionsStravaX3",
    "cbConnectionsStravaX4",
    "cbConnectionsStravaX5",
    "cbConnectionsStravaX6",
    "cbConnectionsStravaX7",
    "cbConnectionsStravaX8",
    "cbConnectionsStravaX9",
    "cbConnectionsStravaX10",
    "cbConnectionsStravaX11",
    "cbConnectionsStravaX12",
    "cbConnectionsStravaX13",
    "cbConnectionsStravaX14",
    "cbConnectionsStravaX15",
    "cbConnectionsStravaX16",
    "cbConnectionsStravaX17",
    "cbConnectionsStravaX18",
    "cbTrainingAutoSwitch",
    "cbRSBPM1",
    "cbRSBPM2",
    "cbRSPower1",
    "cbRSPower2",
    "cbRSRider1",
    "cbRSRider2",
    "cbRSRPM1",
    "cbRSRPM2",
    "cbWizardActiveAllFunctionalities",
    "cbRSTrainer1",
    "cbRSTrainer2",
    "cbDebugAutoScroll",
    "cbEditorSkipFirstLeg",
    "cbEditorSkipLastLeg",
    "cbTrainingsDisplayInfo0",
    "cbTrainingsDisplayInfo1",
    "cbTrainingsDisplayInfo2",
    "cbTrainingsDisplayInfo3",
    "cbTrainingsDisplayInfo4",
    "cbTrainingsDisplayInfo5",
    "cbTrainingsDisplayInfo6",
    "cbTrainingsDisplayInfo7",
    "cbConnectionsSetupTrainerLevelERG",
    "cbConnectionsSetupTrainerLevelSIM",
};

// Labels of the riding screen that follow the colour of lResTimeLeg.
const char* const kRidingLabels[] = {
    "lNextLegInfo", "lNextLegType", "lNextWattLeg", "lNextWattType", "lNextTimeLeg", "lNextTimeType",
    "lNextInfo",    "lWattLeg",     "lGoneTimeLeg", "lLegInfo",      "lTimeLeg",
};

// These grids get gridBackgroundColor as background in both schemes.
const char* const kGrids[] = {
    "sgExercises",       "sgExercise", "sgDownloads", "sgProfiles",     "sgDevices",
    "sgBrowserFavorits", "sgSaveOpen", "sgStorage",   "sgStorageFiles", "sgTrainingLaps",
    "sgPlayFiles",       "sgPlayList", "sgPlayList2", "sgGroupSession",
};

// This is the start-page text up to an open parenthesis; the markup added in applyColorScheme
// closes it and colours it for the scheme.
const std::string kInfoText =
    "<b>Info:</b> This is the start dialog (startpage) of Pedalzon - here you reach the most important "
    "functionalities (";

}  // namespace

// Collects style files from the program's folder first, then the program-data folder. Each
// folder's matches are sorted by path, and a file name already taken is skipped, so the program's
// copy wins over a same-named one. The shown name drops the extension's length, so "Light.Style"
// becomes "Light". A listing error ends that folder's scan without raising.
std::vector<TPedalzonF::StyleFile> TPedalzonF::listStyleFiles(const std::string& appStylesFolder,
                                                              const std::string& refStylesFolder) {
    namespace fs = std::filesystem;
    std::vector<StyleFile> files;
    std::vector<std::string> fileNames;
    auto scan = [&](const std::string& folder) {
        if (folder.empty()) return;
        std::error_code ec;
        std::vector<fs::path> found;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec) && hasStyleExtension(it->path().filename().string()))
                found.push_back(it->path());
        }
        std::sort(found.begin(), found.end());
        for (const fs::path& p : found) {
            const std::string fileName = p.filename().string();
            if (std::find(fileNames.begin(), fileNames.end(), fileName) != fileNames.end()) continue;
            fileNames.push_back(fileName);
            files.push_back(
                {fileName.substr(0, fileName.size() - std::char_traits<char>::length(kStyleExtension)),
                 p.string()});
        }
    };
    scan(appStylesFolder);
    std::error_code ec;
    // The second folder is skipped when it is empty or names the same folder as the first. If the
    // comparison fails, equivalent gives false and the folder is scanned.
    const bool same = !refStylesFolder.empty() && fs::equivalent(appStylesFolder, refStylesFolder, ec);
    if (!same) scan(refStylesFolder);
    return files;
}

// Gives the selected item's text only for a real choice: an index above 0, or index 0 when that
// item carries an object. A missing or empty box, or one with no selection, gives an empty string.
std::string TPedalzonF::getUsedStyle() const {
    auto* box = dynamic_cast<ui::ComboBox*>(findChild("cbConfigStyles"));
    if (!box || box->count() == 0) return {};
    const int i = box->itemIndex();
    if (i > 0 || (i == 0 && box->items[0].hasObject())) return box->selectedText();
    return {};
}

// Null while no bitmap container exists.
ui::BitmapPtr TPedalzonF::getBitmap(const std::string& name) const {
    return bitmapContainer ? bitmapContainer->find(name) : nullptr;
}

ui::BitmapPtr TPedalzonF::getFNCBitmap(const std::string& name) const { return getBitmap(name); }

// With rescan, the box is refilled with each item carrying its file path, and its handler is
// detached during the fill. The stored "UIStyle" ("Dark" by default) is selected when listed,
// otherwise the first item is. A chosen existing file is loaded and the form re-laid out; a load
// that throws is logged and the relayout still runs.
void TPedalzonF::initStyle(bool rescan) {
    auto* box = dynamic_cast<ui::ComboBox*>(findChild("cbConfigStyles"));
    if (rescan && box) {
        const std::vector<StyleFile> files = listStyleFiles(mainform::resourcesDir() + "/styles",
                                                            appPathRef.empty() ? "" : appPathRef + "styles");
        box->onChange = nullptr;
        box->clear();
        for (const StyleFile& f : files) box->addItem(f.name, std::any(f.path));
        const std::string wanted = configList.getStringValue("UIStyle", "Dark");
        box->setItemIndex(0);
        if (const int i = box->indexOf(wanted); i >= 0) box->setItemIndex(i);
        box->onChange = [this](ui::Control* sender) { settingsHelp.cbConfigStylesChange(sender); };
    }

    const int index = box ? box->itemIndex() : -1;
    // Uses the same choice rule as getUsedStyle, so the loaded style and the scheme chosen at the
    // end agree.
    const bool styleChosen =
        box && box->count() > 0 && (index > 0 || (index == 0 && box->items[0].hasObject()));
    if (styleChosen) {
        const std::any& object = box->items[static_cast<std::size_t>(index)].object;
        const std::string* path = std::any_cast<std::string>(&object);
        std::error_code ec;
        if (path && std::filesystem::is_regular_file(*path, ec)) {
            try {
                ui::StyleBook::setCurrent(ui::StyleBook::loadFile(*path));
            } catch (const std::exception& e) {
                mlog::info(std::string("Can`t init style: ") + e.what());
            }
            handleFormResize(this, true);
            mlog::info("Inited style");
        } else {
            mlog::info("Can´t find style: " + (path ? *path : std::string()));
        }
    } else if (rescan) {
        mlog::info("Init style: use default");
    } else {
        mlog::info("Init style: Default");
        ui::StyleBook::setCurrent(platformDefaultStyles());
        mlog::info("Inited style");
    }

    // Dark or light follows the used style's name, or an empty name when no style is chosen.
    applyColorScheme(TStringUtils::isDarkmodeOn(getUsedStyle()));
}

// Sets the reference check box first, then the colours that differ between the schemes, then the
// shared follow-ups. Many follow-ups read colours back from controls set earlier, so pageColor and
// the derived fonts must come after the fills and fonts they read.
void TPedalzonF::applyColorScheme(bool dark) {
    const Scheme s(*this);
    darkMode = dark;
    // The reference check box; the others take its look further down.
    if (auto* ref = dynamic_cast<ui::CheckBox*>(findChild("cbConfigMicroEnabled"))) {
        // In dark mode the colour set here shows because the styled bit is cleared. In light mode
        // the bit is set, so the style decides the colour instead.
        ref->textSettings.fontColor = dark ? 0xFFFFFFFF : 0xFF000000;
        if (dark)
            ref->styledSettings &= ~ui::StyledFontColor;
        else
            ref->styledSettings |= ui::StyledFontColor;
        ref->repaint();
    }
    // The light branch leaves pVideo's fill as it was.
    if (dark) {
        s.font("lConnectionsFTP1", 0xFF969696);
        s.font("lEditorSeqLeg", 0xFFDF2D8E);
        s.fill("pWizard", 0xFF272727);
        s.font({"lConnectionsStatus", "lExercisesInfo", "lWizardExercises", "sgExercisesGroup",
                "sgExercisesZWO"},
               0xFFFFFFFF);
        // These grid fields are only stored here; of them, this method applies only
        // gridBackgroundColor.
        gridFontColor = 0xFFFFFFFF;
        gridStandardColor = 0xFF272727;
        gridAlternateColor = 0xFF343638;
        gridBackgroundColor = 0xFF272727;
        gridHeaderFontColor = 0xFFFFFFFF;
        gridSelectionColor = 0xFF41484F;
        gridHeaderColor = 0xFF272727;
        gridHeaderColor1 = 0xFF343638;
        s.fill("pVideo", 0xFF272727);
        s.fill("sgExercisesPanel", 0xFF313131);
        bitmapSuffix = "_Dark";
    } else {
        s.font({"lConnectionsFTP1", "lEditorSeqLeg"}, 0xFF0000FF);
        s.fill("pWizard", 0xFFE0E0E0);
        s.font({"lConnectionsStatus", "lExercisesInfo", "lWizardExercises"}, 0xFF000000);
        s.font({"sgExercisesGroup", "sgExercisesZWO"}, 0xFFEA4FA3);
        s.fill("sgExercisesPanel", 0xFF313131);
        gridFontColor = 0xFF000000;
        gridStandardColor = 0xFFFFFFFF;
        gridAlternateColor = 0xFFF0FFF0;
        gridBackgroundColor = 0xFFFFFFFF;
        gridHeaderFontColor = 0xFFEBEBEB;
        gridSelectionColor = 0xFFA0A0A0;
        gridHeaderColor = 0xFF41484F;
        gridHeaderColor1 = 0xFFA0A0A0;
        bitmapSuffix.clear();
    }
    // The side menu: its rows take the start page's fill, its selected entry keeps its state,
    // the images and captions follow the style.
    if (TMyMenuItemList* menu = sideMenu()) menu->menuColor = pWizard->fill.color;
    settingsHelp.setDarkMode(dark);
    // The start page's info text, once the translations are loaded.
    if (formActivated) {
        s.text(
            "lWizardInfo",
            dark
                ? translation::get(2269, "<font color=\"#FFFFFF\">" + kInfoText +
                                             "</font><u><font color=\"#B3B3B3\">more info...</font></u><font "
                                             "color=\"#FFFFFF\">)</font>")
                : translation::get(2268, "<font color=\"#000000\">" + kInfoText +
                                             "</font><u><font color=\"#0000FF\">more info...</font></u><font "
                                             "color=\"#000000\">)</font>"));
    }
    // Read after the branch filled pWizard, so it holds the scheme's page colour, or 0 if pWizard
    // is not a shape.
    pageColor = s.fillOf("pWizard");
    bleConnectColor = dark ? 0xFFADD8E6 : 0xFF008000;
    bleConnectedColor = dark ? 0xFF90EE90 : 0xFF006400;
    bleErrorColor = 0xFFA95DE4;

    // Follow-ups of both schemes.
    s.font("cbDownloadsChoosePlatform", s.fontOf("lConnectionsStatus"));
    s.fill({"pConnections", "pTrainingsInfo", "pTrainingResults"}, s.fillOf("pWizard"));
    s.fill({"rBackground", "pExercise", "pMenu", "pQuick"}, pageColor);
    for (const char* g : kGrids) s.gridBackground(g, gridBackgroundColor);
    s.font("lWizardHelloActiveRider", 0xFFFFFFFF);
    // The platform combo above takes the status label's colour, and the wizard labels take
    // lWizardExercises's colour, both set in the branch. eConnectionsTrainer1 is set here and then
    // read back as the colour of the other device edits, so these steps must keep their order.
    const ui::Color wizardText = s.fontOf("lWizardExercises");
    s.font({"lWizardOther1", "lWizardOther2", "lWizardOther3", "lWizardIPInfo", "lWizardCode",
            "lTrainingsBPMInfo", "lTrainingsWattInfo", "eConnectionsTrainer1"},
           wizardText);
    const ui::Color deviceText = s.fontOf("eConnectionsTrainer1");
    s.font({"eConnectionsPower1", "eConnectionsBPM1", "eConnectionsRPM1II", "eConnectionsRPM1",
            "eConnectionsTrainer2", "eConnectionsPower2", "eConnectionsBPM2", "eConnectionsRPM2II",
            "eConnectionsRPM2", "cbTrainingsDisplayInfoY"},
           deviceText);
    s.fontAndStyled("cbConnectionsStrava1X", "cbConfigMicroEnabled");
    s.fontAndStyled("cbConnectionsStrava2X", "cbConfigMicroEnabled");
    s.fill({"pDebug", "pWorkouts", "rProgress", "rRider1", "rRider2"}, s.fillOf("pWizard"));
    s.fill({"rRider1Setup", "rRider2Setup"}, 0xFF404040);
    s.fill({"pRider1FTP", "pRider2FTP"}, 0xFF8520D3);
    s.fill({"pRider1Balance", "pRider2Balance"}, 0xFF171717);
    s.fill("rGroupSessionTime", s.fillOf("rProgress"));
    s.stroke("rGroupSessionTime", s.fillOf("rProgress"));
    const ui::Color ftpText = s.fontOf("lConnectionsFTP1");
    s.font({"lConnectionsMaxBPM1", "lConnectionsFTP2", "lConnectionsMaxBPM2"}, ftpText);
    // Every listed box copies the reference box set at the top, so this loop must run after it;
    // names the window lacks are skipped.
    for (const char* box : kReferenceCheckBoxes) s.fontAndStyled(box, "cbConfigMicroEnabled");
    s.fontAndStyled("cbConnectionsRenewWatt", "cbConfigMicroEnabled");
    const ui::Color groupText = s.fontOf("sgExercisesGroup");
    s.font({"btExerciseNew", "btExerciseReadGPX", "btExerciseImport"}, groupText);
    // lResTimeLeg takes the reference box's colour and then passes it on to the riding labels and
    // both riders' fields.
    s.font("lResTimeLeg", s.fontOf("cbConfigMicroEnabled"));
    const ui::Color ridingText = s.fontOf("lResTimeLeg");
    for (const char* l : kRidingLabels) s.font(l, ridingText);
    // Builds names such as lRider1Name, lRider1Type3, lRider2Value4 and lRider2Value4Lap: 15 per
    // rider, 30 in all.
    for (const char* rider : {"1", "2"}) {
        const std::string r = std::string("lRider") + rider;
        for (const char* part : {"Name", "Info1", "Gear"}) s.font(r + part, ridingText);
        for (int i = 1; i <= 4; ++i) {
            for (const char* part : {"Type", "Value"}) s.font(r + part + std::to_string(i), ridingText);
            s.font(r + "Value" + std::to_string(i) + "Lap", ridingText);
        }
    }
    // Repaints the whole form after the per-control repaints.
    repaint();
}
