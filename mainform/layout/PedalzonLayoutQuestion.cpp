// Place and size of the in-window question panel and its parts.

#include <algorithm>
#include <set>

#include "core/MyLog.h"
#include "mainform/layout/LayoutSupport.h"
#include "mainform/shell/PedalzonF.h"

using namespace mainform::layout;

namespace {

// Follow-ups whose questions show three answer buttons.
const std::set<int>& threeButtonFollowUps() {
    // Membership in this set decides between three-gap and two-gap spacing for the yes and no
    // buttons.
    static const std::set<int> numbers{1,  21, 25, 26, 31, 36, 39,  41,  42,  45,  51,  53,  55,  57,  58,
                                       61, 73, 87, 89, 90, 94, 100, 103, 104, 105, 107, 108, 133, 135, 137};
    return numbers;
}

// This follow-up gets two wide buttons instead of thirds.
constexpr int kPhoneModeNotice = 99;
constexpr int kGpxWarmUpQuestion = 55;

}  // namespace

void TPedalzonF::resizeQuestion() {
    auto* memo = findChild("lQuestion");
    auto* input = findChild("eQuestion");
    auto* yes = findChild("btQuestionYes");
    auto* no = findChild("btQuestionNo");
    auto* ok = findChild("btQuestionOK");
    auto* tip = findChild("btQuestionTip");
    const float menuWidth = menuCurrentWidth();
    pQuestion->setPosition(menuWidth, pQuestion->y);
    // Over the background, the panel is 60% of the layout width and centred. Otherwise it spans
    // from the menu's right edge to the layout's right edge, level with the exercise panel's top.
    if (rBackground->visible) {
        const float width = 0.6f * xwidth;
        pQuestion->setBounds((rBackground->width - width) / 2, (rBackground->height - pQuestion->height) / 2, width,
                             pQuestion->height);
    } else {
        pQuestion->setBounds(menuWidth, pExercise->y, xwidth - menuWidth, pQuestion->height);
    }
    pQuestion->bringToFront();

    const float panelWidth = pQuestion->width;
    const float panelHeight = pQuestion->height;
    // The memo fills the width less 12 and the height above the buttons less 10. Its top sits at a
    // fifth of the height left over.
    memo->setSize(panelWidth - 12, panelHeight - yes->height - memo->y - 10);
    memo->setPosition(memo->x, (panelHeight - (memo->height + yes->height)) / 5);
    // The tip button is 100 wide at the top right, 10 in from each edge.
    tip->setBounds(panelWidth - 100 - 10, 10, 100, tip->height);

    // Example: a 600-wide panel gives buttons 160 wide, or 270 for the phone-mode notice.
    const float buttonWidth = modalFollowUpYes == kPhoneModeNotice ? (panelWidth - 60) / 2 : (panelWidth - 120) / 3;
    for (ui::Control* b : {yes, no, ok}) b->setSize(buttonWidth, b->height);
    const bool three = threeButtonFollowUps().count(modalFollowUpYes) > 0;
    // Three buttons leave four equal gaps and two leave three. At 600 wide and 160 buttons, yes
    // sits at 30 or about 93.3, and no mirrors it from the right.
    const float yesLeft = three ? (panelWidth - 3 * buttonWidth) / 4 : (panelWidth - 2 * buttonWidth) / 3;
    yes->setPosition(yesLeft, yes->y);
    no->setPosition(panelWidth - yesLeft - buttonWidth, no->y);
    ok->setPosition((panelWidth - buttonWidth) / 2, ok->y);
    placeQuestionButtons();

    // The input field's share of the memo width depends on the follow-up; 80% unless one of the
    // listed numbers applies.
    float share = 0.8f;
    if (modalFollowUpYes == 73) share = 0.7f;
    else if (modalFollowUpYes == 36 || modalFollowUpYes == 37) share = 0.75f;
    const float inputWidth = memo->width * share;
    input->setBounds(memo->x + (memo->width - inputWidth) / 2, input->y, inputWidth, input->height);
    mlog::info("ResizeQuestion (" + std::to_string(modalFollowUpYes) + "/" + num(panelWidth) + "/" + num(yes->x) + "/" +
               num(yes->width) + "): " + num(panelWidth) + "*" + num(pQuestion->height) + " " + num(pQuestion->x) +
               "*" + num(pQuestion->y));
}

void TPedalzonF::setQuestionMemoHeight(bool fullSize, bool checkPage) {
    auto* memo = find<ui::Memo>(*this, "lQuestion");
    auto* yes = findChild("btQuestionYes");
    if (fullSize) {
        // Full size hides every panel. The flag makes the next non-full call show the active panel
        // again.
        pQuestion->setSize(pQuestion->width, xheight);
        hidePanel(nullptr);
        questionDlgHasFullSize = true;
        mlog::info("setQuestionMemoHeight fullsize " + num(pQuestion->height));
    } else {
        if (questionDlgHasFullSize) showPanel(getActivePanel());
        float height = 0;
        // The text height plus the buttons is raised to at least 250 and the exercise panel's
        // height, then capped at 75% of xheight. The cap is applied last, so xheight 300 gives
        // 225.
        if (maximized) {
            height = std::max(rideDisplay.getMemoTextHeight(*memo) + yes->height + memo->y + 10, 250.0f);
            height = std::max(height, pExercise->height);
            height = std::min(height, 0.75f * xheight);
        } else {
            // The client height is divided by the vertical scale to turn it into layout units.
            height = clientHeight() / layout->scaleY;
        }
        pQuestion->setSize(pQuestion->width, height);
        if (checkPage) {
            const float bottom = pQuestion->y + pQuestion->height;
            if (modalFollowUpYes == kGpxWarmUpQuestion) {
                const ui::Control* gpx = findChild("tiGPX");
                // For the GPX warm-up question, the panel may reach only the exercise panel's
                // bottom plus the GPX tab's height.
                const float limit = pExercise->y + pExercise->height + (gpx ? gpx->height : 0);
                mlog::info("CheckGPXHeight: " + num(bottom) + " " + num(limit));
                if (bottom > limit) {
                    pQuestion->setSize(pQuestion->width, limit - pQuestion->y);
                    resizeQuestionDlgSize = true;
                }
            } else {
                // Keep an embedded page usable: end the panel at the page's bottom when it
                // reaches less than 100 below it.
                auto fitToPage = [&](const char* viewName, const char* tabName, const char* logText) {
                    const ui::Control* view = findChild(viewName);
                    const ui::Control* tab = findChild(tabName);
                    if (!view || !tab || !TabControl->visible || TabControl->activeTab() != tab) return;
                    const float pageBottom = pQuestion->y + pQuestion->height;
                    const float limit = TabControl->y + tab->height + view->y;
                    mlog::info(std::string(logText) + num(pageBottom) + " " + num(limit));
                    // The panel is cut only when it overshoots the page by less than 100, and it
                    // is never cut below 100 high.
                    if (pageBottom > limit && limit > pageBottom - 100) {
                        pQuestion->setSize(pQuestion->width, std::max(limit - pQuestion->y, 100.0f));
                        resizeQuestionDlgSize = true;
                    }
                };
                fitToPage("browser", "tiBrowser", "CheckBrowserHeight: ");
                fitToPage("videoChat", "tiVideoChat", "CheckVideoChatHeight: ");
            }
        }
        questionDlgHasFullSize = false;
        mlog::info("setQuestionMemoHeight not fullsize " + num(pQuestion->height));
    }
    // Memo and buttons are laid out again after every height change, full size or not.
    memo->setSize(memo->width, pQuestion->height - yes->height - memo->y - 10);
    memo->setPosition(memo->x, (pQuestion->height - (memo->height + yes->height)) / 5);
    placeQuestionButtons();
}

void TPedalzonF::placeQuestionButtons() {
    auto* memo = findChild("lQuestion");
    auto* yes = findChild("btQuestionYes");
    // The buttons' top leaves the same distance below them as the memo's top margin, plus 3.
    const float buttonTop = pQuestion->height - memo->y - yes->height - 3;
    for (const char* name : {"btQuestionYes", "btQuestionNo", "btQuestionOK"}) {
        ui::Control* b = findChild(name);
        b->setPosition(b->x, buttonTop);
    }
}
