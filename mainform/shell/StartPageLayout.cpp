// The start page's layout: every control sized and placed from the page's size.

#include <algorithm>
#include <sstream>
#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "mainform/display/RideDisplay.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/media/Media.h"
#include "mainform/remote/GroupRemote.h"
#include "mainform/run/WorkoutRun.h"
#include "mainform/settings/SettingsHelp.h"
#include "mainform/shell/MyMenuItemList.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "mainform/shell/StartPage.h"
#include "mainform/shell/StartPageState.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "ui/TextMetrics.h"

namespace mainform::startpage {

namespace {

// The tiles of the start-page grid; myResizeWizard gives every one of them the same height h and
// width TW.
constexpr const char* kGridTiles[] = {"btWizardOpenFreeTraining", "btWizardStructuredExercises", "btWizardOpenLast",
                                      "btWizardOpenMy",           "btWizardGPXExercises",        "btWizardGPXRead",
                                      "btWizardImportERG",        "btWizardLoadTraining",        "btWizardOpenNew",
                                      "btWizardDownloadCloud",    "btWizardEvent",               "btWizardEventLeave",
                                      "btWizardOpenFTPTest"};

// Looks up controls by name on the form. Each getter returns 0 for a missing control and each
// setter then does nothing, so layout continues when a control is absent.
struct Page {
    TPedalzonF& form;
    ui::Control* find(const std::string& name) const { return form.findChild(name); }
    bool shown(const std::string& name) const {
        const ui::Control* c = find(name);
        return c && c->visible;
    }
    // setLeft and setTop change only one coordinate and keep the other bounds.
    void setLeft(const std::string& name, float x) const {
        if (ui::Control* c = find(name)) c->setBounds(x, c->y, c->width, c->height);
    }
    void setTop(const std::string& name, float y) const {
        if (ui::Control* c = find(name)) c->setBounds(c->x, y, c->width, c->height);
    }
    void setWidth(const std::string& name, float w) const {
        if (ui::Control* c = find(name)) c->setSize(w, c->height);
    }
    void setHeight(const std::string& name, float h) const {
        if (ui::Control* c = find(name)) c->setSize(c->width, h);
    }
    void setSize(const std::string& name, float w, float h) const {
        if (ui::Control* c = find(name)) c->setSize(w, h);
    }
    float left(const std::string& name) const {
        const ui::Control* c = find(name);
        return c ? c->x : 0;
    }
    float top(const std::string& name) const {
        const ui::Control* c = find(name);
        return c ? c->y : 0;
    }
    float width(const std::string& name) const {
        const ui::Control* c = find(name);
        return c ? c->width : 0;
    }
    float height(const std::string& name) const {
        const ui::Control* c = find(name);
        return c ? c->height : 0;
    }
    float right(const std::string& name) const { return left(name) + width(name); }
    // Round buttons are resized through setRoundButtonHeight rather than setSize.
    void roundHeight(const std::string& name, float h) const {
        if (ui::Control* c = find(name)) TPedalzonF::setRoundButtonHeight(*c, h);
    }
    void caption(const std::string& name, int id, const char* text) const {
        setTextOf(find(name), translation::get(id, text));
    }
};

// The reduced-buttons mode is read from the settings checkbox on every call.
bool lessButtons(const Page& p) { return isCheckedBox(p.find("cbConfigLessButtonOnStartPage")); }

// Falls back to 12 when the control is missing or is not a text control.
float fontSize(const Page& p, const std::string& name) {
    const auto* t = dynamic_cast<const ui::TextControl*>(p.find(name));
    return t ? t->textSettings.font.size : 12;
}

// The icons of a tile's row, centred under it 40 apart.
void placeRow(TRiderSelector& row, const ui::Control* tile) {
    if (!tile) return;
    // Only each icon's x changes. Example: a tile at x=100 with width 300 and three icons gives
    // 100+150-60+10=200, so the icons go at 200, 240 and 280.
    float x = tile->x + tile->width / 2 - (static_cast<float>(row.items.size()) / 2) * 40 + 10;
    for (ui::Image* icon : row.items) {
        icon->setBounds(x, icon->y, icon->width, icon->height);
        x += 40;
    }
}

}  // namespace

bool isWebAddress(const std::string& link) {
    std::string head = link.substr(0, 8);
    for (char& ch : head)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

// Sizes both rider tiles from the grid's column lefts, so it must run after the columns are
// placed. The icon rows are then centred under the tiles.
void arrangeWizardRiderTiles(TPedalzonF& form) {
    const Page p{form};
    ui::Control* tile1 = p.find("rWizardRider1");
    ui::Control* tile2 = p.find("rWizardRider2");
    if (!tile1 || !tile2 || !form.pWizard) return;
    const float W = form.pWizard->width;
    const bool less = lessButtons(p);
    const float c1 = p.left("btWizardOpenFreeTraining");
    const float c2 = p.left("btWizardOpenFTPTest");
    const float c3 = p.left("btWizardStructuredExercises");
    const float TW = p.width("btWizardOpenFreeTraining");
    float width = 0.7f * W;
    // With both tiles visible, full mode spans two columns: c1=15, c2=261, TW=231 gives
    // 261+231-15=477. Reduced mode stops TW/2-10 into the second column. With either tile hidden,
    // the width is 0.7 of the page width.
    if (tile2->visible && tile1->visible) width = less ? c2 + TW / 2 - 10 - c1 : c2 + TW - c1;
    tile1->setSize(width, tile1->height);
    tile2->setSize(width, tile2->height);
    // Tile 1 sits in column 1 when tile 2 is visible, and is centred otherwise.
    tile1->setBounds(tile2->visible ? c1 : (W - width) / 2, tile1->y, width, tile1->height);
    // Tile 2 is centred when tile 1 is hidden. In reduced mode its right edge lines up with column
    // 3's right edge; otherwise it starts at column 3.
    float left2 = c3;
    if (!tile1->visible)
        left2 = (W - width) / 2;
    else if (less)
        left2 = c3 + TW - width;
    tile2->setBounds(left2, tile2->y, width, tile2->height);
    StartPageState& st = state(form);
    placeRow(st.riderSelector1, tile1);
    placeRow(st.riderSelector2, tile2);
}

// Places one tile's name and info label depending on whether the workout-of-the-day image is
// visible. It returns early if any of the four controls is missing or of the wrong type.
void arrangeWizardRider(TPedalzonF& form, int tile) {
    const Page p{form};
    const std::string n = std::to_string(tile);
    const auto* check = dynamic_cast<const ui::CheckBox*>(p.find("iWizardRider" + n + "Check"));
    ui::Control* name = p.find("lWizardRider" + n);
    auto* info = dynamic_cast<ui::TextControl*>(p.find("lWizardRider" + n + "Info"));
    const ui::Control* wotd = p.find("iWizardWorkoutRider" + n);
    if (!check || !name || !info || !wotd) return;
    const float fs = fontSize(p, "lWizardRider" + n);
    // The name aligns with the checkbox top, and the info label fills the space between the name
    // line (y+fs) and the image in a font 4 points smaller. The X picture is inset by 1 on each
    // side.
    if (wotd->visible) {
        name->setBounds(name->x, check->y, name->width, name->height);
        info->setBounds(name->x, name->y + fs, name->width, wotd->y - (name->y + fs));
        info->textSettings.font.size = fs - 4;
        p.setSize("iWizardWorkoutRider" + n + "X", wotd->width - 2, wotd->height - 2);
        if (ui::Control* picture = p.find("iWizardWorkoutRider" + n + "X"))
            picture->setBounds(wotd->x + 1, wotd->y + 1, wotd->width - 2, wotd->height - 2);
        return;
    }
    float nameTop = 0;
    // The small checkbox style keeps the name near the box top and stretches the info label 10
    // upward.
    if (check->styleLookup() == "checkboxstyle") {
        nameTop = check->y + 2;
        info->setBounds(wotd->x, wotd->y - 10, info->width, wotd->height + 10);
    } else {
        nameTop = check->y + (check->height - fs) / 2;
        info->setBounds(wotd->x, wotd->y, info->width, wotd->height);
    }
    // Tile 1 always overrides the name top with half the checkbox height minus 2, whatever the
    // style.
    if (tile == 1) nameTop = check->height / 2 - 2;
    name->setBounds(name->x, nameTop, name->width, name->height);
    info->textSettings.font.size = fs;
}

void arrangeWizardOthers(TPedalzonF& form) {
    const Page p{form};
    if (!form.pWizard) return;
    const float W = form.pWizard->width;
    const bool r = p.shown("btWizardRemote");
    // With the remote button shown there are three columns with 10 gaps, otherwise two. For
    // example, W=1000 gives 320 or 485. The third label is placed in both cases.
    const float w = r ? (W - 40) / 3 : (W - 30) / 2;
    for (const char* name : {"lWizardOther1", "lWizardOther2", "lWizardOther3"}) p.setWidth(name, w);
    p.setLeft("lWizardOther2", p.right("lWizardOther1") + 10);
    p.setLeft("lWizardOther3", p.right("lWizardOther2") + 10);
    // The invite and remote buttons follow labels 2 and 3; the help button and the IP info are
    // chained to the right of them.
    p.setLeft("btWizardInvite", p.left("lWizardOther2"));
    p.setLeft("btWizardRemote", p.left("lWizardOther3"));
    p.setLeft("btWizardRemoteHelp", p.right("btWizardRemote") + 10);
    p.setLeft("lWizardIPInfo", p.right("btWizardRemoteHelp") + 10);
}

// Reflows rows 2, 3 and 4 using column lefts already set, so it must run after the column
// placement in myResizeWizard.
void rearrangeWizardButtons(TPedalzonF& form) {
    const Page p{form};
    const float c1 = p.left("btWizardOpenFreeTraining");
    const float c2 = p.left("btWizardOpenFTPTest");
    const float c3 = p.left("btWizardStructuredExercises");
    const float c4 = p.left("btWizardGPXExercises");
    const float cols[] = {c1, c2, c3};
    const char* row3[] = {"btWizardOpenMy", "btWizardOpenLast", "btWizardLoadTraining"};
    int next = 0;
    int visible = 0;
    for (const char* name : row3) visible += p.shown(name) ? 1 : 0;
    // When one or two row-3 buttons are visible, they are packed left into consecutive columns;
    // for example, only OpenLast and LoadTraining go to c1 and c2. With none or all three visible,
    // each keeps its own column.
    for (int i = 0; i < 3; ++i) {
        if (visible == 0 || visible == 3)
            p.setLeft(row3[i], cols[i]);
        else if (p.shown(row3[i]))
            p.setLeft(row3[i], cols[next++]);
    }
    const bool openNew = p.shown("btWizardOpenNew");
    // When GPXRead is shown, OpenNew goes to c3 and DownloadCloud to c4, or to c3 if OpenNew is
    // hidden. Otherwise both move one column left.
    if (p.shown("btWizardGPXRead")) {
        p.setLeft("btWizardOpenNew", c3);
        p.setLeft("btWizardDownloadCloud", openNew ? c4 : c3);
    } else {
        p.setLeft("btWizardOpenNew", c2);
        p.setLeft("btWizardDownloadCloud", openNew ? c3 : c2);
    }
    p.setLeft("btWizardEvent", c1);
    p.setLeft("btWizardEventLeave", c2);
}

// Lays out the whole start page from its size. A hidden page is only marked with needResizeWizard
// unless forced. The sections must run in order because later ones read positions set earlier. The
// invite form at the end is resized even when the page is not laid out.
void myResizeWizard(TPedalzonF& form, bool force) {
    ui::Control* page = form.pWizard;
    if (!page) return;
    const Page p{form};
    StartPageState& st = state(form);
    if (!force && !page->visible) {
        form.needResizeWizard = true;
    } else {
        // A. Size record.
        const float W = page->width;
        const float H = page->height;
        std::ostringstream size;
        size << W << "*" << H << " " << page->x << "x" << page->y;
        mlog::info("MyResizeWizard " + size.str());
        form.needResizeWizard = false;
        // The key also includes the page position. The greeting is redrawn only when this key
        // changes, so repeated resizes at the same size skip it.
        if (size.str() != st.oldCompleteTabSize) {
            form.settingsHelp.displayRiderHello(nullptr);
            st.oldCompleteTabSize = size.str();
        }
        const bool phone = form.settingsHelp.isPhoneMode;
        // On phones the default picture is swapped once for its second variant; any other picture
        // is left alone.
        if (phone) {
            if (auto* pic = dynamic_cast<ui::Image*>(p.find("iWizardPic")); pic && pic->bitmapName == "StartPageDefault") {
                pic->bitmapName = "StartPageDefault2";
                pic->bitmap = form.getBitmap("StartPageDefault2");
            }
        }
        const float XW = form.xwidth;
        const float XH = form.xheight;
        const float G = 27;

        // B. Vertical frame.
        p.setWidth("lWizardExercises", W - 10);
        for (const char* name : {"lWizardHelloActiveRider", "lWizardExercises", "lWizardOther1", "lWizardOther2",
                                 "lWizardOther3", "lWizardIPInfo"})
            p.setHeight(name, G);
        if (ui::Control* pic = p.find("iWizardPic")) pic->setBounds(0, 0, W, 0.4f * W);
        if (ui::Control* link = p.find("iWizardPicLink")) link->setBounds(0, 0, W, 0.4f * W);
        float T = 0;
        // T is the rider-tile height. A very wide window uses 12% of H, a phone 20%, and otherwise
        // 16%, capped at 125 or 140. For example, H=800 on a desktop gives 128, capped to 125.
        if (XW > 2.5f * XH)
            T = std::min(0.12f * H, 125.0f);
        else if (phone)
            T = std::min(0.2f * H, 140.0f);
        else
            T = std::min(0.16f * H, 125.0f);
        // Y1 is the tile top: 30% of H on phones or when W/H exceeds 2, otherwise 35%.
        const float Y1 = phone || W / H > 2 ? 0.3f * H : 0.35f * H;
        for (const char* name : {"rWizardRider1", "rWizardRider2"})
            if (ui::Control* c = p.find(name)) c->setBounds(c->x, Y1, c->width, T);
        for (TRiderSelector* row : {&st.riderSelector1, &st.riderSelector2})
            for (ui::Image* icon : row->items) icon->setBounds(icon->x, Y1 + T + 15, icon->width, icon->height);
        if (ui::Control* first = p.find("iWizardCreateFirstRider")) first->setBounds(first->x, Y1, T, T);
        // A is the height left below the tiles for the rows. Phones reserve one label height and
        // other layouts two.
        const float A = phone ? H - (Y1 + T) - G : H - (Y1 + T) - 2 * G;
        // First try: h=A/7 capped at 70, with gaps (A-k*h)/6. Example: H=800, Y1=280, T=125 gives
        // A=341, h≈48.7, gV≈16.2 and gF≈32.5.
        float h = std::min(A / 7, 70.0f);
        p.roundHeight("btWizardOpenFTPTest", h);
        const float k = phone ? 3 : 5;
        float gV = (A - k * h) / 6;
        float gF = 2 * gV;
        mlog::info("Wizard: " + std::to_string(H) + " " + std::to_string(A) + " " + std::to_string(h) + " " +
                   std::to_string(gV));
        float gE = 0;
        // Gaps are capped at 20, with 40 before the first row; phones then add 10 between rows.
        if (gV > 20) {
            gV = 20;
            gF = 40;
            if (phone) gE = 10;
        }
        // If the rows get too cramped, it switches to A/6 with seven equal gaps. For example,
        // A=180 first gives h≈25.7, then h=30 and gV≈8.6.
        if (h < 30 || gV < 5) {
            h = std::min(A / 6, 70.0f);
            p.roundHeight("btWizardOpenFTPTest", h);
            gV = (A - 4 * h) / 7;
            gF = gV;
            gE = 0;
            mlog::info("Wizard(2): " + std::to_string(H) + " " + std::to_string(h) + " " + std::to_string(gV));
        }
        // The code frame is h plus twice the field's top inset high, and its top is set so the
        // field itself starts near gV.
        const float codeTop = p.top("eWizardCode");
        p.setHeight("rWizardCode", h + 2 * codeTop);
        p.setHeight("lWizardCode", h + 2 * codeTop);
        p.setHeight("eWizardCode", h);
        p.setTop("rWizardCode", std::max(0.0f, gV - codeTop));
        // Centres the side-menu logo vertically on the code field, then lets the menu relayout.
        if (TMyMenuItemList* menu = form.sideMenu(); menu && menu->logoImageBig) {
            const ui::Image& logo = *menu->logoImageBig;
            menu->startY = (p.top("rWizardCode") + codeTop) - logo.y + (h - logo.height) / 2;
            menu->resizeMenu();
        }
        if (ui::Control* hello = p.find("lWizardHelloActiveRider")) {
            hello->setBounds(0, hello->y, W, hello->height);
            hello->bringToFront();
        }
        mlog::info("Wizard-Ratio: " + std::to_string(W / H));
        // The grid label sits below the rider tiles, gV lower on phones and gF lower otherwise.
        p.setTop("lWizardExercises", phone ? Y1 + T + gV : Y1 + T + gF);
        const float picH = p.height("iWizardPic");
        const float f = phone ? 0.25f : 0.3f;
        // The greeting sits three quarters of the way from f times the picture height down to
        // Y1-G.
        p.setTop("lWizardHelloActiveRider", picH * f + ((Y1 - picH * f - G) / 4) * 3);
        // checkGroup fills the strip between the tiles and the grid label, 2 below the tiles and 3
        // above the label.
        if (ui::Control* group = p.find("checkGroup"))
            group->setBounds(group->x, Y1 + T + 2, group->width, p.top("lWizardExercises") - (Y1 + T + 2) - 3);

        // C. Rider tiles inside.
        const float side = 0.36f * T;
        // Each tile's icon buttons are squares of side 36% of T, and its workout image is 40% of T
        // high.
        for (const char* n : {"1", "2"}) {
            const std::string s = n;
            p.setSize("iWizardWorkoutChoose" + s, side, side);
            p.setHeight("iWizardWorkoutRider" + s, 0.4f * T);
            for (const char* base : {"btWizardDownloadRider", "btWizardConfigureRider", "btWizardCreateNewRider"}) {
                // Only the download button's name carries the "TP" suffix.
                const std::string name = std::string(base) + s + (std::string(base) == "btWizardDownloadRider" ? "TP" : "");
                p.setSize(name, side, side);
            }
            if (auto* check = dynamic_cast<ui::CheckBox*>(p.find("iWizardRider" + s + "Check"))) {
                // The style chosen here is what arrangeWizardRider later tests to place the name.
                if (T < 115) {
                    check->setBounds(13, 5, 20, 25);
                    check->setStyleLookup("checkboxstyle");
                } else {
                    check->setBounds(24, 10, 40, 50);
                    check->setStyleLookup("checkboxstyle_big");
                }
            }
        }
        // The choose icons sit near the tile bottom, offset 9 and 5 respectively, and each
        // download button shares its tile's icon top.
        p.setTop("iWizardWorkoutChoose1", T - side - 9);
        p.setTop("iWizardWorkoutChoose2", T - side - 5);
        p.setTop("btWizardDownloadRider1TP", p.top("iWizardWorkoutChoose1"));
        p.setTop("btWizardDownloadRider2TP", p.top("iWizardWorkoutChoose2"));

        // D. Rows.
        for (const char* name : kGridTiles) p.roundHeight(name, h);
        // Row 1 starts G+gV below the grid label, and each following row is h+gV+gE lower.
        const float row1 = p.top("lWizardExercises") + G + gV;
        const float row2 = row1 + h + gV + gE;
        const float row3 = row2 + h + gV + gE;
        const float row4 = row3 + h + gV + gE;
        for (const char* name : {"btWizardOpenFreeTraining", "btWizardOpenFTPTest", "btWizardStructuredExercises",
                                 "btWizardGPXExercises"})
            p.setTop(name, row1);
        for (const char* name : {"btWizardGPXRead", "btWizardImportERG", "btWizardOpenNew", "btWizardDownloadCloud"})
            p.setTop(name, row2);
        for (const char* name : {"btWizardOpenMy", "btWizardOpenLast", "btWizardLoadTraining"}) p.setTop(name, row3);
        for (const char* name : {"btWizardEvent", "btWizardEventLeave"}) p.setTop(name, row4);
        // The bottom labels end one label height above a strip of 0.7h icons framed by gV gaps.
        for (const char* name : {"lWizardOther1", "lWizardOther2", "lWizardOther3"})
            p.setTop(name, H - gV - 0.7f * h - gV - G);
        // The bottom labels are hidden on phones and while the event button is shown.
        const bool others = !phone && !p.shown("btWizardEvent");
        mainform::setVisible(form, {"lWizardOther1", "lWizardOther2", "lWizardOther3"}, others);
        mainform::setVisible(form, {"btWizardRemote"}, !phone && isCheckedBox(p.find("cbConfigAllowRemote")));
        mainform::setVisible(form, {"btWizardInvite", "btWizardStrava", "btWizardYouTube", "btWizardFacebook"}, !phone);
        arrangeWizardOthers(form);

        // E. Columns.
        const float gH = XW < 100 ? 10 : XW < 1200 ? 15 : 20;
        const bool less = lessButtons(p);
        // The gap gH is 10 below xwidth 100, 15 below 1200 and 20 otherwise. Reduced mode has 3
        // columns and 4 gaps, full mode 4 columns and 5 gaps; W=1000 with gH=15 gives TW≈231.
        const float TW = less ? (W - 4 * gH) / 3 : (W - 5 * gH) / 4;
        for (const char* name : kGridTiles) p.setWidth(name, TW);
        const float c1 = gH;
        const float c2 = c1 + TW + gH;
        const float c3 = c2 + TW + gH;
        p.setLeft("btWizardOpenFreeTraining", c1);
        p.setLeft("btWizardOpenFTPTest", c2);
        p.setLeft("btWizardStructuredExercises", c3);

        // C4 to C7 read the tile widths.
        arrangeWizardRiderTiles(form);
        // Per tile, the buttons are right-aligned and the name and image widths shrink to leave
        // room for them.
        for (int n = 1; n <= 2; ++n) {
            const std::string s = std::to_string(n);
            const float TWn = p.width("rWizardRider" + s);
            const std::string download = "btWizardDownloadRider" + s + "TP";
            const std::string configure = "btWizardConfigureRider" + s;
            const std::string create = "btWizardCreateNewRider" + s;
            // Download sits 14 from the tile's right edge, configure shares its left, and create
            // is 20 further left.
            p.setLeft(download, TWn - p.width(download) - 14);
            p.setLeft(configure, p.left(download));
            p.setLeft(create, p.left(configure) - p.width(create) - 20);
            if (ui::Control* wotd = p.find("iWizardWorkoutRider" + s))
                wotd->setBounds(12, T - 0.4f * T - 9, wotd->width, wotd->height);
            const std::string check = "iWizardRider" + s + "Check";
            p.setLeft("lWizardRider" + s, p.right(check) + 5);
            const float infoLeft = p.left("lWizardRider" + s + "Info");
            // The name width leaves room for configure, and also for create when that button is
            // shown.
            if (p.shown(create))
                p.setWidth("lWizardRider" + s, TWn - infoLeft - p.width(configure) - p.width(create) - 30);
            else
                p.setWidth("lWizardRider" + s, TWn - infoLeft - p.width(configure) - 20);
            const std::string choose = "iWizardWorkoutChoose" + s;
            p.setWidth("iWizardWorkoutRider" + s, TWn - 12 - p.width(download) - p.width(choose) - 40);
            p.setWidth("lWizardRider" + s + "Info",
                       p.shown(download) ? p.width("iWizardWorkoutRider" + s) : TWn - 12 - 10);
            p.setLeft(choose, p.right("iWizardWorkoutRider" + s) + 9);
            // The workout of the day drawn again at the new size.
            TRider* rider = n == 1 ? form.workoutRun.rider1 : form.workoutRun.rider2;
            ui::Control* wotd = p.find("iWizardWorkoutRider" + s);
            // Redraws the workout of the day at the new size: an exercise as a diagram, anything
            // else as its image.
            if (wotd && wotd->visible && rider && rider->workoutOfTheDay) {
                try {
                    if (auto* workout = dynamic_cast<TExercise*>(rider->workoutOfTheDay))
                        form.rideDisplay.drawExerciseDiagram(*workout, wotd, false);
                    else
                        showWizardRiderImage(form, wotd, p.find("iWizardWorkoutRider" + s + "X"),
                                             rider->workoutOfTheDay->image);
                } catch (const std::exception& e) {
                    // On failure the rider's workout of the day is cleared, so later resizes skip
                    // it.
                    rider->workoutOfTheDay = nullptr;
                    mlog::info(std::string("ignore workoutof the day usage error: ") + e.what());
                }
            }
            arrangeWizardRider(form, n);
        }
        if (ui::Control* first = p.find("iWizardCreateFirstRider")) first->setBounds((W - first->width) / 2, first->y, first->width, first->height);

        // Reduced mode hides both GPX tiles, puts GPXRead and ImportERG at c1 and shortens the
        // captions. Full mode restores them.
        if (less) {
            p.setLeft("btWizardGPXRead", c1);
            p.setLeft("btWizardImportERG", c1);
            mainform::setVisible(form, {"btWizardGPXRead", "btWizardGPXExercises"}, false);
            p.caption("btWizardImportERG", 1769, "Import");
            p.caption("btWizardStructuredExercises", 1772, "Workout");
        } else {
            p.setLeft("btWizardGPXRead", c1);
            p.caption("btWizardGPXRead", 1257, "Import GPX-file");
            p.setLeft("btWizardImportERG", c2);
            p.caption("btWizardImportERG", 1266, "Import ERG/MRC/ZWO-file");
            p.caption("btWizardStructuredExercises", 1478, "Structured workout (ERG)");
            p.caption("btWizardGPXExercises", 1258, "Real Course (GPX)");
            mainform::setVisible(form, {"btWizardGPXRead", "btWizardGPXExercises"}, true);
        }
        // GPXExercises takes the fourth column when shown, and c3 otherwise.
        p.setLeft("btWizardGPXExercises", p.shown("btWizardGPXExercises") ? c3 + TW + gH : c3);

        // F. Code field.
        if (auto* label = dynamic_cast<ui::TextControl*>(p.find("lWizardCode"))) {
            // The label is sized to the first line of its translated caption plus 30; if measuring
            // fails, its previous bounds stay.
            try {
                const std::string text = translation::get(1623, label->text);
                // Cuts at the first CR, LF or '|', so only the first line is measured.
                const std::string line = text.substr(0, text.find_first_of("\r\n|"));
                const float w = ui::TextMetrics::current().textWidth(line, label->effectiveFont());
                label->setBounds(0, label->y, w + 30, label->height);
            } catch (const std::exception& e) {
                mlog::info(std::string("ignore getTextWidth: ") + e.what());
            }
        }
        if (auto* code = dynamic_cast<ui::Edit*>(p.find("eWizardCode"))) {
            // The field takes the font of the ImportERG tile and is five font sizes wide, enough
            // for a five-character code.
            code->textSettings.font.size = fontSize(p, "btWizardImportERG");
            code->setSize(5 * code->textSettings.font.size, code->height);
        }
        // The frame is right-aligned 10 from the page edge, and the field sits 7 inside the
        // frame's right edge.
        const float codeW = p.width("lWizardCode") + p.width("eWizardCode") + 17;
        if (ui::Control* frame = p.find("rWizardCode")) frame->setBounds(W - codeW - 10, frame->y, codeW, frame->height);
        p.setLeft("eWizardCode", codeW - p.width("eWizardCode") - 7);

        // G. Bottom row.
        const float iconH = 0.7f * h;
        // Icons are 1.44 times as wide as high, with their bottom gV above the page bottom.
        const float iconW = 1.44f * iconH;
        const float iconTop = H - gV - iconH;
        const bool remote = p.shown("btWizardRemote");
        if (ui::Control* yt = p.find("btWizardYouTube")) yt->setBounds(10, iconTop, iconW, iconH);
        // The gaps between the social icons are tighter when the remote button is shown and wider
        // on phones.
        const float fbGap = remote ? 10 : phone ? 30 : 20;
        if (ui::Control* fb = p.find("btWizardFacebook"))
            fb->setBounds(p.right("btWizardYouTube") + fbGap, iconTop, iconW, iconH);
        const float stGap = remote ? 5 : phone ? 25 : 15;
        if (ui::Control* st2 = p.find("btWizardStrava"))
            st2->setBounds(p.right("btWizardFacebook") + stGap, iconTop, iconW, iconH);
        for (const char* name : {"btWizardInvite", "btWizardRemote", "btWizardRemoteHelp"})
            if (ui::Control* c = p.find(name)) c->setBounds(c->x, iconTop, iconH, iconH);
        // Called again because the bottom buttons have just moved and resized, and the help and IP
        // positions are chained from them.
        arrangeWizardOthers(form);
        // Bottom-aligns the IP info with the help button.
        p.setTop("lWizardIPInfo", p.top("btWizardRemoteHelp") + p.height("btWizardRemoteHelp") - p.height("lWizardIPInfo"));
        if (ui::Control* info = p.find("lWizardInfo")) {
            const float l = p.right("btWizardStrava") + 20;
            const float t = p.top("lWizardOther1");
            info->setBounds(l, t, p.left("btWizardRemote") - l - 20,
                            p.top("btWizardRemote") + p.height("btWizardRemote") - t);
            info->visible = false;
        }

        // H.
        rearrangeWizardButtons(form);
    }

    // I. Embedded forms.
    const float fold = form.settingsHelp.getFoldWidth().value_or(0.0f);
    // The fold width counts as 0 when none is given; a visible invite form gets the page height
    // and the width beside the fold.
    if (form.groupRemote.pInvite && form.groupRemote.pInvite->visible)
        form.groupRemote.inviteMyResizeTab(form.xwidth - fold, page->height, fold, page->y);
}

// Switches to the start page. While the download tab or the help or invite panel is showing, it
// only shows the page. Otherwise it runs the tab checks, applies any pending forced resize and
// greeting, then shows the page.
void tiWizardClick(TPedalzonF& form, ui::Control* sender) {
    const auto panelShown = [](const ui::Control* c) { return c && c->visible; };
    ui::Control* page = form.pWizard;
    if (panelShown(form.tiDownload)) {
        form.showPanel(page);
        return;
    }
    const bool help = panelShown(form.settingsHelp.pHelp);
    const bool invite = panelShown(form.groupRemote.pInvite);
    if (page && !page->visible && (help || invite)) {
        form.showPanel(page);
        return;
    }
    if (TPedalzonF::infoLogOn()) mlog::info("tiWizardClick " + std::to_string(form.getTabHeight()));
    form.tabClickCheck(true, true, true);
    if (form.needResizeWizard) myResizeWizard(form, true);
    if (form.doDisplayRiderHello) form.settingsHelp.displayRiderHello(nullptr);
    (void)sender;
    // The page is not brought forward over a visible help or invite panel.
    if (page && !page->visible && !panelShown(form.groupRemote.pInvite) && !panelShown(form.settingsHelp.pHelp))
        form.showPanel(page);
}

void iWizardPicClick(TPedalzonF& form, ui::Control*) {
    const std::string link = state(form).iWizardPicLink;
    if (link.empty()) return;
    if (!isWebAddress(link)) {
        mlog::info("Refuse to open: " + link);
        return;
    }
    form.settingsHelp.requestURLinDefaultBrowser(link);
}

}  // namespace mainform::startpage
