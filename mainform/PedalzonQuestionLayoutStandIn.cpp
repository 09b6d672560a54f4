// The question panel's place and size until the main layout pass provides resizeQuestion
// and setQuestionMemoHeight: centred over the background at 0.6 of the width, else beside
// the side menu; buttons on one line below the memo. The page checks of the layout pass
// (course tab, browser, video chat) come with it.

#include <algorithm>
#include <set>

#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/Numbers.h"
#include "mainform/DialogueInternal.h"
#include "mainform/PedalzonF.h"

namespace {

// Floats for the log are formatted with the file format settings, not the display ones.
std::string num(float v) { return core::floatToStr(v, core::fileFormatSettings()); }

// True for the follow-up numbers whose question shows three buttons in a row; every other number
// gets the two-button spacing.
bool threeButtonLayout(int followUp) {
    static const std::set<int> numbers = {1,  21, 25, 26, 31, 36, 39, 41, 42,  45,  51,  53,  55,  57,  58,
                                          61, 73, 87, 89, 90, 94, 100, 103, 104, 105, 107, 108, 133, 135, 137};
    return numbers.count(followUp) > 0;
}

void placeQuestionButtons(TPedalzonF& form) {
    // The button row keeps the memo's top distance from the bottom edge. Example: panel 250, memo
    // y 10, button 30 gives top 207.
    const float top = form.pQuestion->height - form.lQuestion->y - form.btQuestionYes->height - 3;
    for (ui::Control* b : {static_cast<ui::Control*>(form.btQuestionYes), static_cast<ui::Control*>(form.btQuestionNo),
                           static_cast<ui::Control*>(form.btQuestionOK)})
        b->setPosition(b->x, top);
}

}  // namespace

namespace mainform::dialogue {

void standInResizeQuestion(TPedalzonF& form) {
    ui::Control& panel = *form.pQuestion;
    ui::Memo& memo = *form.lQuestion;
    // The menu width comes from settingsHelp, else from pMenu's width, else 0.
    const float menuWidth = form.settingsHelp.getCurrentWidth().value_or(form.pMenu ? form.pMenu->width : 0);
    if (form.rBackground->visible) {
        const float width = 0.6f * form.xwidth;
        panel.setBounds((form.rBackground->width - width) / 2, (form.rBackground->height - panel.height) / 2, width,
                        panel.height);
    } else {
        panel.setBounds(menuWidth, form.pExercise ? form.pExercise->y : 0, form.xwidth - menuWidth, panel.height);
    }
    panel.bringToFront();
    const float pw = panel.width;
    const float yesHeight = form.btQuestionYes->height;
    memo.setSize(pw - 12, panel.height - yesHeight - memo.y - 10);
    // The memo's top is a fifth of the spare height. Example: panel 250, memo 180, Yes 30 gives
    // top 8.
    memo.setPosition(memo.x, (panel.height - (memo.height + yesHeight)) / 5);
    form.btQuestionTip->setBounds(pw - 100 - 10, 10, 100, form.btQuestionTip->height);
    const int followUp = form.modalFollowUpYes;
    // Example: a panel 600 wide gives buttons 270 wide for follow-up 99 and 160 wide otherwise.
    const float bw = followUp == 99 ? (pw - 60) / 2 : (pw - 120) / 3;
    // The gaps are equal: four for three buttons, three for two. No mirrors Yes on the right, and
    // OK is centred. Example: pw 600, bw 160 gives 30 for three buttons and about 93.3 for two.
    const float yesLeft = threeButtonLayout(followUp) ? (pw - 3 * bw) / 4 : (pw - 2 * bw) / 3;
    form.btQuestionYes->setBounds(yesLeft, form.btQuestionYes->y, bw, yesHeight);
    form.btQuestionNo->setBounds(pw - yesLeft - bw, form.btQuestionNo->y, bw, form.btQuestionNo->height);
    form.btQuestionOK->setBounds((pw - bw) / 2, form.btQuestionOK->y, bw, form.btQuestionOK->height);
    placeQuestionButtons(form);
    // The entry field takes 0.7, 0.75 or 0.8 of the memo width and is centred under it.
    const float share = followUp == 73 ? 0.7f : (followUp == 36 || followUp == 37) ? 0.75f : 0.8f;
    const float fieldWidth = memo.width * share;
    form.eQuestion->setBounds(memo.x + (memo.width - fieldWidth) / 2, form.eQuestion->y, fieldWidth,
                              form.eQuestion->height);
    mlog::info("ResizeQuestion (" + std::to_string(followUp) + "/" + num(pw) + "/" + num(yesLeft) + "/" + num(bw) +
               "): " + num(pw) + "*" + num(panel.height) + " " + num(panel.x) + "*" + num(panel.y));
}

void standInSetQuestionMemoHeight(TPedalzonF& form, bool fullSize, bool /*checkPage*/) {
    ui::Control& panel = *form.pQuestion;
    ui::Memo& memo = *form.lQuestion;
    const float yesHeight = form.btQuestionYes->height;
    if (fullSize) {
        // At full size all pages are hidden, and the flag makes a later normal-size call show the
        // active menu panel again.
        panel.setSize(panel.width, form.xheight);
        form.hidePanel(nullptr);
        form.questionDlgHasFullSize = true;
        mlog::info("setQuestionMemoHeight fullsize " + num(panel.height));
    } else {
        if (form.questionDlgHasFullSize) form.showPanel(activeMenuPanel(form));
        // The text height comes from rideDisplay, else from the memo's content plus 10.
        const float textHeight = form.rideDisplay.getMemoTextHeight(memo).value_or(memo.contentHeight() + 10);
        float needed = std::max(textHeight + yesHeight + memo.y + 10, 250.0f);
        if (form.pExercise) needed = std::max(needed, form.pExercise->height);
        // The cap comes last, so it wins over the 250 and exercise-height minimums. Example:
        // xheight 800 caps at 600, and text 400 with Yes 30 and memo y 10 needs 450.
        needed = std::min(needed, 0.75f * form.xheight);
        panel.setSize(panel.width, needed);
        form.questionDlgHasFullSize = false;
        mlog::info("setQuestionMemoHeight not fullsize " + num(panel.height));
    }
    // The memo is fitted to the new panel height the same way standInResizeQuestion does it.
    memo.setSize(memo.width, panel.height - yesHeight - memo.y - 10);
    memo.setPosition(memo.x, (panel.height - (memo.height + yesHeight)) / 5);
    placeQuestionButtons(form);
}

}  // namespace mainform::dialogue
