// The question panel: filled for a question or an information, its captions, button looks
// and input field by follow-up number, the background picture, and the browser views that
// would cover it.

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsSystem.h"
#include "mainform/questions/DialogueInternal.h"
#include "mainform/shell/PedalzonF.h"
#include "ride/Training.h"
#include "sensors/MyBluetoothManager.h"
#include "ui/App.h"
#include "ui/FormLoader.h"

namespace {

// The colour of the hint text in the input field; eQuestionEnter takes any non-black colour to
// mean a hint.
constexpr ui::Color kHintColor = 0xFFD3D3D3;

// A caption: a text id with its English default, a fixed text (id 0), or not set (no text).
struct Caption {
    // 0 means text is used as it stands, without translation; otherwise text is the default for
    // translation id.
    int id = 0;
    const char* text = nullptr;
};
// A null text: setCaption leaves the button's current caption in place.
constexpr Caption kNotSet{};

// Keep leaves the No button's style lookup as the previous question left it.
enum class NoStyle { Grey, Lila, Keep };

struct CaptionRow {
    // Every Yes number listed here shares the row's captions and No style.
    std::vector<int> numbers;
    Caption yes;
    Caption ok;
    Caption no;
    NoStyle noStyle;
};

// Captions by the question's Yes number; the numbers whose captions are built from the
// context (26, 36, 37, 51, 85-87, 102, 103, 126, 127) fill the rest in code.
const std::vector<CaptionRow>& captionRows() {
    // Built once; captionRowFor returns the first row that lists the number, so a number should
    // appear in only one row.
    static const std::vector<CaptionRow> rows = {
        {{1}, {1796, "Connect Sensor(s)"}, {1795, "Adjust sensor selection"}, {1794, "Start without this sensor(s)"},
         NoStyle::Lila},
        {{2, 94}, {1686, "Skip"}, {1644, "Use other Bluetooth-ID"}, {1645, "Continue search"}, NoStyle::Lila},
        {{3, 4}, {0, "Video/Audio"}, kNotSet, {0, "Video(m)/Image"}, NoStyle::Lila},
        {{15}, {1659, "Proceed"}, kNotSet, {1018, "individual path"}, NoStyle::Grey},
        {{16, 135}, {1901, "Create new profile"}, {1900, "Use existing profile"}, {1427, "Later"}, NoStyle::Grey},
        {{21}, {1559, "Update"}, {1683, "Release-Notes"}, {1001, "No"}, NoStyle::Grey},
        {{24}, {1261, "Fix duration"}, kNotSet, {1262, "Dynamic duration"}, NoStyle::Lila},
        {{25},
         {1261, "Fix duration"},
         {1263, "Dynamic duration (Rider 1)"},
         {1264, "Dynamic duration (Rider 2)"},
         NoStyle::Keep},
        {{26, 51}, {1467, "New Search"}, kNotSet, {1469, "Choose manual"}, NoStyle::Lila},
        {{31}, {1000, "Yes"}, {1336, "Today never"}, {1001, "No"}, NoStyle::Grey},
        {{36}, kNotSet, {1319, "no upload"}, {1001, "No"}, NoStyle::Grey},
        {{37}, kNotSet, kNotSet, {1001, "No"}, NoStyle::Grey},
        {{39}, {1049, "Copy"}, {1050, "Move"}, {1321, "no Copy/Move"}, NoStyle::Grey},
        {{42}, {1421, "Download this file(s)"}, {1422, "Start without this file(s)"}, {1002, "Cancel"}, NoStyle::Grey},
        {{45}, {1381, "Audio-Playlist"}, {1382, "Video-Playlist"}, {1383, "FreeMedia-Playlist"}, NoStyle::Lila},
        {{46}, {1389, "Group"}, kNotSet, {1390, "Alone"}, NoStyle::Lila},
        {{52}, {1409, "Constant"}, kNotSet, {1410, "In-/Decreasing"}, NoStyle::Lila},
        {{53},
         {1415, "Stop training, finished with saving"},
         {1416, "Stop training, finished without saving"},
         {1001, "No"},
         NoStyle::Grey},
        {{54}, {1417, "Stop training, finished Pedalzon"}, kNotSet, {1001, "No"}, NoStyle::Grey},
        {{55}, {1418, "Warmup"}, {1419, "Warmup+CoolDown"}, {1001, "No"}, NoStyle::Grey},
        {{56}, {1420, "Strength-Intervals"}, kNotSet, {1001, "No"}, NoStyle::Grey},
        {{57}, {1000, "Yes"}, {1426, "Never"}, {1427, "Later"}, NoStyle::Lila},
        {{58}, {1431, "ERG-Mode"}, {1432, "SIM-Mode"}, {1433, "Mixed-Mode"}, NoStyle::Lila},
        {{61}, {1448, "without Sound"}, {1449, "with Sound"}, {1450, "not at all"}, NoStyle::Lila},
        {{64}, {1455, "Subscribe the Facebook-News"}, kNotSet, {1456, "eMail-Newsletter"}, NoStyle::Lila},
        {{67}, {1471, "Release only"}, kNotSet, {1472, "Remove"}, NoStyle::Lila},
        {{73}, {1000, "Yes"}, {1658, "Yes + Open Contact form"}, {1001, "No"}, NoStyle::Grey},
        {{85, 86}, kNotSet, kNotSet, {1002, "Cancel"}, NoStyle::Grey},
        {{87}, kNotSet, kNotSet, {1002, "Cancel"}, NoStyle::Grey},
        {{92}, {1431, "ERG-Mode"}, kNotSet, {1433, "Mixed-Mode"}, NoStyle::Lila},
        {{93}, {1431, "ERG-Mode"}, kNotSet, {1432, "SIM-Mode"}, NoStyle::Lila},
        {{99}, {1660, "Smartphone-Mode"}, {1013, "OK"}, {1661, "Standard-Mode"}, NoStyle::Lila},
        {{100}, {1664, "Stop"}, {1665, "Stop (never ask again)"}, {1666, "Pause"}, NoStyle::Lila},
        {{102, 103}, kNotSet, kNotSet, {1714, "Start without User"}, NoStyle::Grey},
        {{104}, {1715, "Continue"}, {1716, "From Start"}, {1002, "Cancel"}, NoStyle::Grey},
        {{105}, {1732, "calculate duration"}, {1896, "Set smooth factor"}, {1733, "Close"}, NoStyle::Lila},
        {{107}, {1771, "Structured workout|(ZWO/ERG/MRC)"}, {1770, "Real course|(GPX)"}, {1002, "Cancel"},
         NoStyle::Grey},
        {{108}, {1798, "Structured workout|(ERG)"}, {1770, "Real course|(GPX)"}, {1002, "Cancel"}, NoStyle::Grey},
        {{111}, {1780, "Verify"}, kNotSet, {1002, "Cancel"}, NoStyle::Grey},
        {{113},
         {1785, "Thanks, display this hint anymore"},
         kNotSet,
         {1786, "Thanks, display this hint again"},
         NoStyle::Lila},
        {{126, 127}, kNotSet, kNotSet, {1843, "Pedalzon-Standard-Settings"}, NoStyle::Grey},
        {{133}, {1897, "little smoothing"}, {1898, "normal smoothing"}, {1899, "smoothing out"}, NoStyle::Lila},
    };
    return rows;
}

const CaptionRow& captionRowFor(int yes) {
    // Numbers not in the table get plain Yes, OK and No with a grey No.
    static const CaptionRow other{{}, {1000, "Yes"}, {1013, "OK"}, {1001, "No"}, NoStyle::Grey};
    for (const CaptionRow& row : captionRows()) {
        if (std::find(row.numbers.begin(), row.numbers.end(), yes) != row.numbers.end()) return row;
    }
    return other;
}

// The caption's text; "|" becomes a line break (the two-line buttons of 107 and 108).
std::string captionText(const Caption& c) {
    // setCaption calls this only when text is set, so a fixed caption always has text to copy.
    if (c.id == 0) return c.text;
    return translation::getX(c.id, c.text);
}

void setCaption(ui::Button* button, const Caption& c) {
    // An unset caption keeps the old text, because those buttons are hidden for that number or
    // filled in code afterwards.
    if (button && c.text) button->setText(captionText(c));
}

// Only OK for a notice, or OK beside Yes and No.
const std::set<int>& okShownFor() {
    // OK is shown beside Yes and No for these numbers. The numbers also in yesNoHiddenFor show OK
    // alone.
    static const std::set<int> numbers = {1,  21, 25, 26, 31, 36,  39,  41,  42,  45,  51,  53,
                                          55, 57, 58, 61, 73, 87,  89,  90,  94,  100, 103, 104,
                                          107, 108, 109, 110, 115, 117, 118, 119, 133, 135, 137};
    return numbers;
}

// Notices with only OK, and 116 without any button.
const std::set<int>& yesNoHiddenFor() {
    // 116 is not in okShownFor, so it shows no button at all.
    static const std::set<int> numbers = {41, 89, 90, 109, 110, 115, 116, 117, 118, 119, 137};
    return numbers;
}

// Strips spaces, tabs, CR and LF from both ends; an all-blank string gives "". Example: " upload
// to X " gives "upload to X".
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Numbers are written with the file format settings, so log lines look the same under any locale.
std::string numberText(float v) { return core::floatToStr(v, core::fileFormatSettings()); }

std::string riderName(const TRider* rider) { return rider ? rider->name : std::string(); }

void setVisible(ui::Control* c, bool visible) {
    if (c) c->visible = visible;
}

// Text colour and keyboard of the input field.
void styleInput(ui::Edit& field, bool hint, ui::KeyboardType keyboard, bool setKeyboard) {
    if (hint) {
        field.styledSettings &= ~ui::StyledFontColor;
        field.textSettings.fontColor = kHintColor;
    } else {
        field.styledSettings |= ui::StyledFontColor;
        field.textSettings.fontColor = ui::kBlack;
    }
    if (setKeyboard) field.keyboardType = keyboard;
}

}  // namespace

namespace mainform::dialogue {

bool isActiveTab(const TPedalzonF& form, const char* tabName) {
    // False when there is no tab control or no active tab.
    const ui::TabItem* active = form.TabControl ? form.TabControl->activeTab() : nullptr;
    return active && active->name == tabName;
}

// Null when the side menu does not exist.
ui::Control* activeMenuPanel(TPedalzonF& form) { return form.sideMenu() ? form.sideMenu()->activePanel : nullptr; }

bool menuFolded(TPedalzonF& form) { return form.sideMenu() && form.sideMenu()->folded; }

// From the memo's top down to the buttons, less a 10-unit margin. Example: panel 300, buttons 33,
// memo at y 20 gives 237.
float fullMemoHeight(const TPedalzonF& form) {
    return form.pQuestion->height - form.btQuestionYes->height - form.lQuestion->y - 10;
}

void hideQuestionInput(TPedalzonF& form) {
    // Nothing changes when the field is already hidden, so the memo is not grown twice.
    if (!form.eQuestion->visible) return;
    // The memo grows by the field's height and its gap, never below the buttons.
    form.lQuestion->setSize(form.lQuestion->width,
                            std::min(form.lQuestion->height + form.eQuestion->height + 20, fullMemoHeight(form)));
    form.eQuestion->visible = false;
}

std::string captionBase(const TPedalzonF& form) { return " Pedalzon v" + form.currentVersion; }

// App::now counts in days, so flooring it gives the whole day number.
int todayDayNumber() { return static_cast<int>(std::floor(ui::App::now())); }

// Members are bound to their named controls before the events are wired and before the answer rows
// are registered, since both use those members.
void setUpQuestionPanel(TPedalzonF& form) {
    ui::Binder binder(form);
    binder(form.lQuestion, "lQuestion")(form.eQuestion, "eQuestion")(form.btQuestionYes, "btQuestionYes")(
        form.btQuestionNo, "btQuestionNo")(form.btQuestionOK, "btQuestionOK")(form.btQuestionTip, "btQuestionTip")(
        form.iBackground, "iBackground")(form.btQuestionNoLabel, "btQuestionNoLabel");
    form.btQuestionYes->onClick = [&form](ui::Control* sender) { form.btQuestionYesClick(sender); };
    form.btQuestionNo->onClick = [&form](ui::Control* sender) { form.btQuestionNoClick(sender); };
    form.btQuestionOK->onClick = [&form](ui::Control* sender) { form.btQuestionOKClick(sender); };
    form.btQuestionTip->onClick = [&form](ui::Control* sender) { form.btQuestionTipClick(sender); };
    // The No label on the background answers No exactly like the No button.
    form.btQuestionNoLabel->onClick = [&form](ui::Control* sender) { form.btQuestionNoClick(sender); };
    form.eQuestion->onChangeTracking = [&form](ui::Control* sender) { form.eQuestionChangeTracking(sender); };
    form.eQuestion->onKeyDown = [&form](ui::Control* sender, std::uint16_t& key, char32_t& keyChar,
                                        ui::ShiftState shift) { form.eQuestionKeyDown(sender, key, keyChar, shift); };
    form.eQuestion->onEnter = [&form](ui::Control* sender) { form.eQuestionEnter(sender); };
    registerStartUpAnswers(form);
    registerSettingsAnswers(form);
    registerFileAnswers(form);
    registerNoticeAnswers(form);
}

}  // namespace mainform::dialogue

using namespace mainform::dialogue;

// Forwards to the table: a later registration replaces the earlier one, and an empty row removes
// it.
void TPedalzonF::registerAnswer(std::initializer_list<int> numbers, Answer answer, AnswerRow row) {
    answerTable.add(numbers, answer, row);
}

// The text and follow-up numbers come first, then the panel size and the memo height. The input
// field is placed next because it uses the memo's height, then the captions and the visible
// buttons.
void TPedalzonF::showQuestionPanel(const std::string& text, int yes, int no) {
    if (doShowHourGlass) hideHourglass();
    // -1 while the question is open; the No answer sets it to 0.
    modalResultGiven = -1;
    // Button heights: two-line captions for 107 and 108; the looks follow a changed height.
    bool heightChanged = false;
    // 107 and 108 have two-line captions, so their buttons are 80 high with word wrap; all others
    // are 33 high. OK and No always follow the Yes button.
    if (yes == 107 || yes == 108) {
        heightChanged = btQuestionYes->height != 80;
        btQuestionYes->setSize(btQuestionYes->width, 80);
        btQuestionYes->textSettings.wordWrap = true;
    } else {
        heightChanged = btQuestionYes->height != 33 || btQuestionOK->height != 33;
        btQuestionYes->setSize(btQuestionYes->width, 33);
        btQuestionYes->textSettings.wordWrap = false;
    }
    for (ui::CornerButton* b : {btQuestionOK, btQuestionNo}) {
        b->setSize(b->width, btQuestionYes->height);
        b->textSettings.wordWrap = btQuestionYes->textSettings.wordWrap;
    }
    // The style is looked up again only on a height change. Example: 107 after a normal question
    // (33 to 80) does it, and a second 107 does not.
    if (heightChanged) {
        for (ui::CornerButton* b : {btQuestionYes, btQuestionOK, btQuestionNo}) b->applyStyleLookup();
    }
    // These start-up and update questions show the background picture behind the panel.
    if (yes == 15 || yes == 16 || yes == 21 || yes == 99) displayBackground();
    mlog::info("Ask: " + text + " " + std::to_string(yes) + "/" + std::to_string(no));
    // Line breaks and the leading spacing come from getImprovedText.
    lQuestion->setText(getImprovedText(text));
    modalFollowUpYes = yes;
    modalFollowUpNo = no;
    resizeQuestion();
    setQuestionMemoHeight(questionDlgHasFullSize, true);
    mainform::dialogue::prepareQuestionInput(*this, yes);
    mainform::dialogue::setQuestionCaptions(*this, yes);
    for (ui::Control* b : {static_cast<ui::Control*>(btQuestionOK), static_cast<ui::Control*>(btQuestionYes),
                           static_cast<ui::Control*>(btQuestionNo)})
        b->enabled = true;
    btQuestionNoLabel->visible = false;
    btQuestionNoLabel->enabled = false;
    lQuestion->repaint();
    // 116 has no buttons, so the browser stays shown and the panels stay usable.
    if (yes != 116) hideBrowserForQuestion();
    // The map is freed while the panel is up; the answers draw it again on the GPX tab.
    if (rideDisplay.isMapVisible().value_or(false)) rideDisplay.freeMap(false);
    mainform::dialogue::setQuestionButtonsVisible(*this, yes);
    if (yes != 116) enablePanels(false);
    pQuestion->visible = true;
    pQuestion->bringToFront();
    // The wizard is hidden under the question; processAnswerOK shows it again.
    if (ui::Control* active = activeMenuPanel(*this); active && active == pWizard) hidePanel(pWizard);
    if (groupRemote.sendRemoteInfo) groupRemote.lastRemoteInfo = ui::App::now() - 1000 / core::kMSecsPerDay;
    repaint();
}

namespace mainform::dialogue {

// Only 36, 37, 73, 77, 105, 111, 134 and 136 show the input field. Every other number hides it and
// gives the memo its full height back.
void prepareQuestionInput(TPedalzonF& form, int yes) {
    ui::Edit& field = *form.eQuestion;
    switch (yes) {
        case 36:
        case 37: {
            std::string name;
            // The name is taken from the upload job's training only while that training still
            // exists; otherwise the field is empty.
            if (auto* job = form.questions.modalResultObjectAs<TTrainingUpload>(yes)) {
                if (auto ride = job->training.lock()) name = ride->exercise;
            }
            field.setText(name);
            styleInput(field, false, ui::KeyboardType::Default, true);
            break;
        }
        case 73:
            field.setText(translation::get(1657, "Reason to send the logfile?"));
            styleInput(field, true, ui::KeyboardType::Default, true);
            break;
        case 111:
        case 134:
        case 136:
            field.setText(translation::get(2285, "Please input the code you get per eMail here."));
            styleInput(field, true, ui::KeyboardType::NumberPad, true);
            break;
        case 77:
            styleInput(field, false, ui::KeyboardType::Default, true);
            break;
        case 105:
            // 105 keeps whatever keyboard the field had.
            styleInput(field, false, ui::KeyboardType::Default, false);
            break;
        default:
            if (field.visible) {
                form.lQuestion->setSize(form.lQuestion->width, fullMemoHeight(form));
                field.visible = false;
            }
            return;
    }
    // The memo makes room for the field, also when the layout gave it its full height back
    // while the field stayed shown.
    const float withField = fullMemoHeight(form) - (field.height + 20);
    // A hidden field means the memo still has its full height, so it shrinks by the field and its
    // gap. A shown field only caps the memo at withField, so repeated calls do not shrink it
    // further.
    if (!field.visible) {
        form.lQuestion->setSize(form.lQuestion->width, form.lQuestion->height - (field.height + 20));
    } else if (form.lQuestion->height > withField) {
        form.lQuestion->setSize(form.lQuestion->width, withField);
    }
    // The field sits 9 units below the memo.
    field.setPosition(field.x, form.lQuestion->y + form.lQuestion->height + 9);
    field.visible = true;
}

// The table's captions are set first; the numbers built from context then overwrite them.
void setQuestionCaptions(TPedalzonF& form, int yes) {
    const CaptionRow& row = captionRowFor(yes);
    setCaption(form.btQuestionYes, row.yes);
    setCaption(form.btQuestionOK, row.ok);
    setCaption(form.btQuestionNo, row.no);
    const std::string forText = translation::get(2025, "for");
    switch (yes) {
        case 26:
        case 51:
            form.btQuestionOK->setText(translation::get(1468, "Use") + " " + form.questions.modalResultString());
            break;
        case 36:
        case 37:
            // trimmed removes the space left when text 1834 is empty. The modal result string is
            // cleared once used, so it does not carry over to the next question.
            form.btQuestionYes->setText(trimmed(translation::get(1833, "upload to") + " " +
                                                form.questions.modalResultString() + " " + translation::get(1834, "")));
            form.questions.setModalResultString("");
            break;
        case 85:
            form.btQuestionYes->setText(forText + " " + riderName(form.connections.rider1));
            break;
        case 86:
            form.btQuestionYes->setText(forText + " " + riderName(form.connections.rider2));
            break;
        case 87:
            form.btQuestionYes->setText(forText + " " + riderName(form.connections.rider1));
            form.btQuestionOK->setText(forText + " " + riderName(form.connections.rider2));
            break;
        case 102:
        case 103: {
            // Gives an empty name when the label is missing.
            auto labelText = [&form](const char* name) {
                auto* label = form.findChildAs<ui::TextControl>(name);
                return label ? label->text : std::string();
            };
            const std::string activate = translation::get(1221, "Activate");
            form.btQuestionYes->setText(activate + " " + labelText("lWizardRider1"));
            // The rider 2 caption is set only while its row in the wizard is visible.
            if (ui::Control* r2 = form.findChild("rWizardRider2"); r2 && r2->visible)
                form.btQuestionOK->setText(activate + " " + labelText("lWizardRider2"));
            break;
        }
        case 126:
        case 127:
            form.btQuestionYes->setText(form.questions.modalResultString());
            break;
        default:
            break;
    }
    // Only number 25 keeps the No style, with Keep.
    if (row.noStyle != NoStyle::Keep)
        form.btQuestionNo->setStyleLookup(row.noStyle == NoStyle::Lila ? "ButtonCStyle_Lila" : "ButtonCStyle_Grey");
    if (yes == 2 || yes == 94) form.btQuestionTip->setText(translation::get(1712, "Tipp"));
}

void setQuestionButtonsVisible(TPedalzonF& form, int yes) {
    bool okShown = okShownFor().count(yes) > 0;
    // For 105, OK shows only before any real exercise time has passed and while skipCurGPXZoom is
    // -1.
    if (yes == 105) okShown = form.workoutRun.exerciseDurationGoneReal == 0 && form.workoutRun.skipCurGPXZoom == -1;
    const bool yesNoShown = yesNoHiddenFor().count(yes) == 0;
    setVisible(form.btQuestionOK, okShown);
    setVisible(form.btQuestionYes, yesNoShown);
    setVisible(form.btQuestionNo, yesNoShown);
    // In full-size mode the tip button stays hidden even for 2 and 94.
    setVisible(form.btQuestionTip, (yes == 2 || yes == 94) && !form.questionDlgHasFullSize);
}

}  // namespace mainform::dialogue

// Both follow-up numbers are set to 0, so OK runs the OK row of 0, or answerOKEndStep when there
// is none. Unlike a question, it leaves the panels enabled.
void TPedalzonF::showInfoDlg(const std::string& text, TMsgDlgType /*infoType*/) {
    lQuestion->setText(getImprovedText(text));
    resizeQuestion();
    setQuestionMemoHeight(questionDlgHasFullSize, true);
    hideQuestionInput(*this);
    btQuestionOK->setText(translation::get(1013, "OK"));
    modalFollowUpYes = 0;
    modalFollowUpNo = 0;
    btQuestionOK->visible = true;
    btQuestionYes->visible = false;
    btQuestionNo->visible = false;
    btQuestionTip->visible = false;
    // The image/video views and the map are hidden only when the panel appears. The browser is
    // kept while its tab is active, and the video chat while its tab is active.
    if (!pQuestion->visible) {
        settingsHelp.hideImageVideo(!isActiveTab(*this, "tiBrowser"), !isActiveTab(*this, "tiVideoChat"));
        if (rideDisplay.isMapVisible().value_or(false)) rideDisplay.freeMap(false);
        pQuestion->visible = true;
    }
    for (ui::Control* b : {static_cast<ui::Control*>(btQuestionOK), static_cast<ui::Control*>(btQuestionYes),
                           static_cast<ui::Control*>(btQuestionNo)})
        b->enabled = true;
    pQuestion->bringToFront();
    // The invitation page stays usable below the panel.
    if (ui::Control* active = activeMenuPanel(*this); active && active->name == "pInvite") {
        if (active->visible) {
            // An open invitation page is laid out again below the panel, shorter by the panel's
            // height.
            groupRemote.inviteMyResizeTab(active->width, active->height - pQuestion->height, pWizard->x,
                                          pQuestion->height);
        } else {
            hidePanel(pWizard);
        }
    }
    hideBrowserForQuestion();
    hideHourglass();
    if (groupRemote.sendRemoteInfo) groupRemote.lastRemoteInfo = ui::App::now() - 1000 / core::kMSecsPerDay;
    mlog::info("show: " + text);
    repaint();
}

// The window is filled with rBackground, and a 16:9 image that covers it, centred and cropped.
// Example: a 1000*1000 window gives a 1778*1000 image at x -389; a 1920*800 window gives 1920*1080
// at y -140.
void TPedalzonF::displayBackground() {
    const float w = xwidth;
    const float h = xheight;
    rBackground->setBounds(0, 0, w, h);
    float imageWidth = w;
    float imageHeight = w / 16 * 9;
    if (w / h < 16.0f / 9.0f) {
        imageHeight = h;
        imageWidth = h / 9 * 16;
    }
    iBackground->setBounds((w - imageWidth) / 2, (h - imageHeight) / 2, imageWidth, imageHeight);
    iBackground->bitmapName = "Background";
    iBackground->bitmap = getBitmap("Background");
    rBackground->visible = true;
    rBackground->bringToFront();
    // The No label is placed from the image's size: 100 units in from its right edge and 40 up
    // from its bottom.
    btQuestionNoLabel->setPosition(imageWidth - btQuestionNoLabel->width - 100,
                                   imageHeight - btQuestionNoLabel->height - 40);
    mlog::info("displayBackground: " + numberText(rBackground->width) + "*" + numberText(rBackground->height) + " " +
               numberText(rBackground->x) + "*" + numberText(rBackground->y));
}

// A view is hidden when the panel's bottom reaches below the view's top, which is the tab
// control's top plus the tab header height plus the view's y.
void TPedalzonF::hideBrowserForQuestion() {
    ui::NativeView* browser = settingsHelp.browser;
    ui::NativeView* chat = groupRemote.videoChat;
    const float bottom = pQuestion->y + pQuestion->height;
    auto tabHeight = [this](const char* name) {
        ui::Control* tab = TabControl->findChild(name);
        return tab ? tab->height : 0.0f;
    };
    const bool hideB = browser && bottom > TabControl->y + tabHeight("tiBrowser") + browser->y;
    const bool hideV = chat && bottom > TabControl->y + tabHeight("tiVideoChat") + chat->y;
    // The flags record what was visible before hiding and are cleared for views that are still
    // visible afterwards. So restoreBrowserAfterQuestion shows only the views hidden here.
    redisplayBrowser = browser && browser->visible;
    redisplayVideoChat = chat && chat->visible;
    settingsHelp.hideImageVideo(hideB, hideV);
    if (browser && browser->visible) redisplayBrowser = false;
    if (chat && chat->visible) redisplayVideoChat = false;
}

// The flags are reset, so a second call shows nothing again.
void TPedalzonF::restoreBrowserAfterQuestion() {
    if (redisplayBrowser && settingsHelp.browser) settingsHelp.browser->visible = true;
    if (redisplayVideoChat && groupRemote.videoChat) groupRemote.videoChat->visible = true;
    redisplayBrowser = false;
    redisplayVideoChat = false;
    // The memo height is set again only when a resize is pending.
    if (resizeQuestionDlgSize) setQuestionMemoHeight(questionDlgHasFullSize, false);
}

// Any change of the text enables OK, also after the answer buttons were disabled.
void TPedalzonF::eQuestionChangeTracking(ui::Control*) { btQuestionOK->enabled = true; }

void TPedalzonF::eQuestionKeyDown(ui::Control*, std::uint16_t&, char32_t&, ui::ShiftState) {
    btQuestionOK->enabled = true;
}

void TPedalzonF::eQuestionEnter(ui::Control*) {
    // A grey hint goes when the user enters the field.
    if (eQuestion->textSettings.fontColor == ui::kBlack) return;
    eQuestion->setText("");
    eQuestion->styledSettings |= ui::StyledFontColor;
    eQuestion->textSettings.fontColor = ui::kBlack;
    eQuestion->repaint();
}

std::string TPedalzonF::getBLESearchTips() {
    std::string text =
        translation::get(2494,
                         "Why can't I find my BluetoothLE devices? Typical reasons for this are:|"
                         "- The device is switched off, asleep or its battery is empty: wake it up, e.g. by pedalling "
                         "or by moistening the chest strap.|"
                         "- The device is still connected to another app or device (smartphone, bike computer, "
                         "watch): close that app or switch the other device off.|"
                         "- The device is too far away from the computer or shielded: move it closer or use a "
                         "Bluetooth adapter with a USB extension cable.") +
        TStringUtils::getLineFeed() +
        translation::get(2756,
                         "- Please do not pair/connect the device in the Windows-Bluetooth-configuration. "
                         "Pedalzon connects the devices itself; remove a pairing made there and search again.");
    // The heart-rate line is added only when the first entry of the LE device-type list equals
    // this id; an empty list or no Bluetooth manager adds nothing.
    bool heartRateFirst = false;
    if (TMyBluetoothManager* manager = sensorIntake.bluetoothManager.get()) {
        const ble::Uuid heartRate = *ble::Uuid::parse("0000180d-0000-1000-8000-00805f9b34fb");
        // The lists are read only inside withLists, and the result is carried out of the callback.
        heartRateFirst = manager->withLists([&](const TBleManagerLists& lists) {
            return !lists.bluetoothLEDeviceTypeList.empty() && lists.bluetoothLEDeviceTypeList.front() == heartRate;
        });
    }
    if (heartRateFirst) {
        text += TStringUtils::getLineFeed() +
                translation::get(2496,
                                 "- for heart rate measurement with the sports watch, the function to broadcast the "
                                 "heart rate has to be switched on in the watch's settings.");
    }
    return text;
}
