// The debug page: the players' state lines ("Check") and the page's layout.

#include <algorithm>
#include <cmath>

#include "core/MyLog.h"
#include "core/StringUtilsDate.h"
#include "mainform/media/Media.h"
#include "mainform/settings/SupportMail.h"
#include "core/PerformanceInfo.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ToolTimer.h"
#include "media/MediaCenter.h"

namespace mainform::support {

// The word already ends in a space, so word and state text stand two spaces apart, followed by
// position/duration and the file.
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
        // Pause wins over the display flags, checked video, audio, image in that order; without a
        // media center only the word is shown.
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
        // The second player has no audio case and reads the second set of display flags.
        const std::string word = paused ? "Pause " : m.displayVideo2 ? "Video " : m.displayImage2 ? "Image " : "Nothing ";
        label->setText(mc ? playerStateLine(word, mc->getImageStateStrX(), mc->getImageCurrentTime(),
                                            std::llround(mc->getImageDuration()), mc->getImageFile())
                          : word);
    }
}

void getVideoSettingsInfo(TPedalzonF& form) {
    media::IMediaCenter* mc = form.media.MyMediaCenter.get();
    // Logs nothing unless performance info exists, the log level is above 0 and a media center is
    // present.
    if (!form.performanceInfo || mlog::infoLevel.load() <= 0 || !mc) return;
    auto word = [](bool b) { return std::string(b ? "true" : "false"); };
    const Media& m = form.media;
    // Paused: a player that holds a file and does not play.
    const bool pause = !mc->getVideoFile().empty() && !mc->isVideoPlaying();
    const bool pause2 = !mc->getImageFile().empty() && !mc->isImagePlaying();
    const ui::Control* view = form.findChild("mediaView");
    // Three space-separated groups: the first player's image/video/pause/playing flags, the second
    // player's, then the media view's visibility and which media the control shows.
    mlog::info("current Video-Settings: " + word(m.displayImage) + "/" + word(m.displayVideo) + "/" + word(pause) + "/" +
               word(mc->isVideoPlaying()) + " " + word(m.displayImage2) + "/" + word(m.displayVideo2) + "/" +
               word(pause2) + "/" + word(mc->isImagePlaying()) + " " + word(view && view->visible) + "/" +
               word(mc->isMediaControlMediaVideo()) + "/" + word(mc->isMediaControlMediaImage()));
    // A missing tool timer is logged as interval 0.
    mlog::info("Timer-Interval: " + std::to_string(form.toolTimer ? form.toolTimer->interval.load() : 0));
    mlog::info(form.performanceInfo->getOutput(form.myFormatSettings));
}

void myResizeDebug(TPedalzonF& form) {
    ui::Control* page = form.pDebug;
    if (!page) return;
    // A hidden page is only marked; the flag is cleared once a layout pass completes.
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
        // With page height 400 and button height 30, the button lands at 362, the memo's bottom at
        // 354 and, from y 48, its height at 306.
        remoteButton->y = page->height - remoteButton->height - 8;
        if (ui::Control* remoteLabel = page->findChild("lRemoteLogs"))
            remoteLabel->y = remoteButton->y + (remoteButton->height - remoteLabel->height) / 2;
        bottom = remoteButton->y - 8;
    }
    if (memo) memo->setBounds(5, 48, page->width - 10, bottom - 48);
    float left = page->width - 5;
    if (autoScroll) {
        // The check box's right edge meets the memo's right edge, or 5 from the page's edge
        // without a memo.
        autoScroll->x = (memo ? memo->x + memo->width : page->width - 5) - autoScroll->width;
        left = autoScroll->x;
    }
    // Controls to the left of the check box, right to left: the maintainer buttons when
    // shown, then "Check".
    for (const char* name : {"btAdjustExercises", "btRecalcElevation", "btDebugCheck"}) {
        ui::Control* c = page->findChild(name);
        // Only visible buttons placed directly on the page take part; each sits 10 left of the
        // previous one.
        if (!c || !c->visible || c->parent() != page) continue;
        c->x = left - 10 - c->width;
        left = c->x;
    }
    for (const auto& [labelName, buttonName] :
         {std::pair{"lDebugPlayerVideo", "btDebugPlayVideo"}, {"lDebugPlayerImage", "btDebugPlayImage"}}) {
        ui::Control* label = page->findChild(labelName);
        ui::Control* button = page->findChild(buttonName);
        const float buttonWidth = button ? button->width : 0;
        // Each label stretches to 20 plus its button's width left of the last placed control,
        // never below 0, and the button follows 10 after it.
        if (label) label->width = std::max(0.0f, left - buttonWidth - 10 - 10 - label->x);
        if (button && label) button->x = label->x + label->width + 10;
    }
    form.needResizeDebug = false;
}

void installDebug(TPedalzonF& form) {
    // The lambdas keep a reference to form, which must outlive the helper and the buttons.
    form.settingsHelp.myResizeDebug = [&form] { myResizeDebug(form); };
    form.settingsHelp.getVideoSettingsInfo = [&form] { getVideoSettingsInfo(form); };
    if (ui::Control* check = form.findChild("btDebugCheck"))
        check->onClick = [&form](ui::Control*) { btDebugCheckClick(form); };
    if (ui::Control* video = form.findChild("btDebugPlayVideo"))
        video->onClick = [&form](ui::Control*) { form.media.replayVideo(false); };
    if (ui::Control* image = form.findChild("btDebugPlayImage"))
        image->onClick = [&form](ui::Control*) { form.media.replayImage(false); };
}

}  // namespace mainform::support
