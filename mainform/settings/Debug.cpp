// The debug page: the players' state lines ("Check") and the page's layout.

#include <algorithm>
#include <cmath>

#include "core/MyLog.h"
#include "core/StringUtilsDate.h"
#include "mainform/media/Media.h"
#include "mainform/settings/SupportMail.h"
#include "mainform/shell/PedalzonF.h"
#include "media/MediaCenter.h"

namespace mainform::support {

std::string playerStateLine(const std::string& stateWord, const std::string& stateText, std::int64_t position,
                            std::int64_t duration, const std::string& file) {
    return stateWord + " " + stateText + "  " + TStringUtils::IntToStrFormated(position) + "/" +
           TStringUtils::IntToStrFormated(duration) + " " + file;
}

void btDebugCheckClick(TPedalzonF& form) {
    media::IMediaCenter* mc = form.media.MyMediaCenter.get();
    const Media& m = form.media;
    if (auto* label = form.findChildAs<ui::TextControl>("lDebugPlayerVideo")) {
        // A player that holds a file and does not play stands paused.
        const bool paused = mc && !mc->getVideoFile().empty() && !mc->isVideoPlaying();
        const std::string word = paused             ? "Pause "
                                 : m.displayVideo   ? "Video "
                                 : m.displayAudio   ? "Audio "
                                 : m.displayImage   ? "Image "
                                                    : "Nothing ";
        label->setText(mc ? playerStateLine(word, mc->getVideoStateStrX(), mc->getVideoCurrentTime(),
                                            std::llround(mc->getVideoDuration()), mc->getVideoFile())
                          : word);
    }
    if (auto* label = form.findChildAs<ui::TextControl>("lDebugPlayerImage")) {
        const bool paused = mc && !mc->getImageFile().empty() && !mc->isImagePlaying();
        const std::string word = paused ? "Pause " : m.displayVideo2 ? "Video " : m.displayImage2 ? "Image " : "Nothing ";
        label->setText(mc ? playerStateLine(word, mc->getImageStateStrX(), mc->getImageCurrentTime(),
                                            std::llround(mc->getImageDuration()), mc->getImageFile())
                          : word);
    }
}

void myResizeDebug(TPedalzonF& form) {
    ui::Control* page = form.pDebug;
    if (!page) return;
    if (!page->visible) {
        form.needResizeDebug = true;
        return;
    }
    ui::Control* memo = page->findChild("mDebug");
    ui::Control* autoScroll = page->findChild("cbDebugAutoScroll");
    // The remote-log row stays below the memo.
    float bottom = page->height - 3;
    ui::Control* remoteButton = page->findChild("btRemoteLogs");
    if (remoteButton && remoteButton->visible) {
        remoteButton->y = page->height - remoteButton->height - 8;
        if (ui::Control* remoteLabel = page->findChild("lRemoteLogs"))
            remoteLabel->y = remoteButton->y + (remoteButton->height - remoteLabel->height) / 2;
        bottom = remoteButton->y - 8;
    }
    if (memo) memo->setBounds(5, 48, page->width - 10, bottom - 48);
    float left = page->width - 5;
    if (autoScroll) {
        autoScroll->x = (memo ? memo->x + memo->width : page->width - 5) - autoScroll->width;
        left = autoScroll->x;
    }
    // Controls to the left of the check box, right to left: the maintainer buttons when
    // shown, then "Check".
    for (const char* name : {"btAdjustExercises", "btRecalcElevation", "btDebugCheck"}) {
        ui::Control* c = page->findChild(name);
        if (!c || !c->visible || c->parent() != page) continue;
        c->x = left - 10 - c->width;
        left = c->x;
    }
    for (const auto& [labelName, buttonName] :
         {std::pair{"lDebugPlayerVideo", "btDebugPlayVideo"}, {"lDebugPlayerImage", "btDebugPlayImage"}}) {
        ui::Control* label = page->findChild(labelName);
        ui::Control* button = page->findChild(buttonName);
        const float buttonWidth = button ? button->width : 0;
        if (label) label->width = std::max(0.0f, left - buttonWidth - 10 - 10 - label->x);
        if (button && label) button->x = label->x + label->width + 10;
    }
    form.needResizeDebug = false;
}

void installDebug(TPedalzonF& form) {
    form.settingsHelp.myResizeDebug = [&form] { myResizeDebug(form); };
    if (ui::Control* check = form.findChild("btDebugCheck"))
        check->onClick = [&form](ui::Control*) { btDebugCheckClick(form); };
}

}  // namespace mainform::support
