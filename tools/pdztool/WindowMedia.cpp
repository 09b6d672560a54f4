// The media lines of a window scenario: the training video ("video") and the course video
// ("image") of the main window's media centre opened, played, paused and slowed down, and
// their state and time checked. Both players run on the scenario's clock; after each step
// the run waits until each player shows its due picture.

#include <cmath>
#include <cstdint>
#include <string>

#include "core/FormatSettings.h"
#include "core/Numbers.h"
#include "mainform/media/Media.h"
#include "mainform/shell/PedalzonF.h"
#include "media/MediaCenter.h"
#include "tools/pdztool/WindowRun.h"

namespace windowscenario {

namespace {

// Real time a settle gives the players to show their due pictures.
constexpr int kDueFrameWaitMs = 2000;

double number(const std::string& word) {
    double v = 0;
    core::tryStrToFloat(word, v, core::fileFormatSettings());
    return v;
}

media::IMediaCenter& centre(Run& run) {
    media::IMediaCenter* c = run.form().media.MyMediaCenter.get();
    if (!c) throw LineError("the window has no media centre");
    return *c;
}

bool isVideo(const std::string& which) { return which == "video"; }

// ---- Steps

const std::string kOpenUsage = "media open video|image FILE";
const std::string kPlayUsage = "media play|pause video|image";
const std::string kSpeedUsage = "media speed image F";

void runOpen(Run& run, const Step& s) {
    media::IMediaCenter& c = centre(run);
    const std::string file = run.paths().resolve(s.words[3]);
    bool opened = false;
    if (isVideo(s.words[2])) {
        c.setMediaControlMediaVideo();
        opened = c.setVideoFileWithStart(file, 0);
    } else {
        c.setMediaControlMediaImage();
        opened = c.setImageFile(file);
    }
    if (!opened) throw LineError("cannot open " + quoted(file));
    run.form().media.resizeMediaCenter();
    c.showMediaControl();
}

void runPlay(Run& run, const Step& s) {
    media::IMediaCenter& c = centre(run);
    const bool play = s.words[1] == "play";
    if (isVideo(s.words[2]))
        play ? c.playVideo() : c.pauseVideo();
    else
        play ? c.playImage() : c.pauseImage();
}

void runSpeed(Run& run, const Step& s) { centre(run).changeSpeedForImage(number(s.words[3])); }

// ---- Expectations

std::string stateOf(media::IMediaCenter& c, const std::string& which) {
    return isVideo(which) ? c.getVideoStateStrX() : c.getImageStateStrX();
}

void runExpectState(Run& run, const Step& s) {
    const std::string found = stateOf(centre(run), s.words[2]);
    if (found != s.words[3]) throw LineError("the " + s.words[2] + " player is " + found);
}

void runExpectTime(Run& run, const Step& s) {
    media::IMediaCenter& c = centre(run);
    const std::int64_t mediaTime = isVideo(s.words[2]) ? c.getVideoCurrentTime() : c.getImageCurrentTime();
    const double ms = static_cast<double>(mediaTime) / 10000.0;
    const double want = number(s.words[4]);
    const double tolerance = s.words.size() > 5 ? number(s.words[5]) : 0;
    if (std::abs(ms - want) > tolerance + 1e-9)
        throw LineError("the " + s.words[2] + " player is at " +
                        core::floatToStr(ms, core::fileFormatSettings()) + " ms");
}

// ---- Kinds

Line openLine() {
    Line line;
    line.pattern = {"media", "open"};
    line.usage = kOpenUsage;
    line.check = [](const Step& s, const Paths&) {
        need(s.words.size() == 4 && isOneOf(s.words[2], {"video", "image"}) && !s.words[3].empty(),
             kOpenUsage);
    };
    line.run = runOpen;
    return line;
}

Line playLine(const char* verb) {
    Line line;
    line.pattern = {"media", verb};
    line.usage = kPlayUsage;
    line.check = [](const Step& s, const Paths&) {
        need(s.words.size() == 3 && isOneOf(s.words[2], {"video", "image"}), kPlayUsage);
    };
    line.run = runPlay;
    return line;
}

Line speedLine() {
    Line line;
    line.pattern = {"media", "speed"};
    line.usage = kSpeedUsage;
    line.check = [](const Step& s, const Paths&) {
        need(s.words.size() == 4 && s.words[2] == "image" && isNumber(s.words[3]) && number(s.words[3]) > 0,
             kSpeedUsage);
    };
    line.run = runSpeed;
    return line;
}

const std::string kStateUsage = "expect media video|image PLAY|PAUSED|STOPPED";
const std::string kTimeUsage = "expect media video|image time MS [T]";

Line expectStateLine() {
    Line line;
    line.pattern = {"expect", "media"};
    line.usage = kStateUsage;
    line.retried = true;
    line.check = [](const Step& s, const Paths&) {
        need(s.words.size() == 4 && isOneOf(s.words[2], {"video", "image"}) &&
                 isOneOf(s.words[3], {"PLAY", "PAUSED", "STOPPED"}),
             kStateUsage);
    };
    line.run = runExpectState;
    return line;
}

Line expectTimeLine() {
    Line line;
    line.pattern = {"expect", "media", "*", "time"};
    line.usage = kTimeUsage;
    // The time follows the clock, which a retry would move on: checked once.
    line.check = [](const Step& s, const Paths&) {
        const auto& w = s.words;
        need((w.size() == 5 || w.size() == 6) && isOneOf(w[2], {"video", "image"}) && isNumber(w[4]) &&
                 number(w[4]) >= 0 && (w.size() == 5 || (isNumber(w[5]) && number(w[5]) >= 0)),
             kTimeUsage);
    };
    line.run = runExpectTime;
    return line;
}

// The players follow the scenario's clock, also with sound (a centre made later too).
void clockOnScenario(Run& run) {
    Media::centreClocksOnTick = true;
    if (media::IMediaCenter* c = run.form().media.MyMediaCenter.get()) c->setClockOnTick(true);
}

// Each playing player shows its due picture before the next step looks; the pictures it
// handed to the UI thread are put on the view.
void settlePlayers(Run& run) {
    TPedalzonF* form = nullptr;
    try {
        form = &run.form();
    } catch (const LineError&) {
        return;
    }
    media::IMediaCenter* c = form->media.MyMediaCenter.get();
    if (!c || (!c->isVideoPlaying() && !c->isImagePlaying())) return;
    c->waitForDueFrames(kDueFrameWaitMs);
    run.settle();
}

const bool registered[] = {registerLine(openLine()),        registerLine(playLine("play")),
                           registerLine(playLine("pause")), registerLine(speedLine()),
                           registerLine(expectStateLine()), registerLine(expectTimeLine()),
                           registerStart(clockOnScenario),  registerSettle(settlePlayers)};

}  // namespace

}  // namespace windowscenario
