// pdztool media probe|frames: what a media file holds, and the pictures a player shows on a
// clock of its own (position, media time and the colour at the picture's centre).

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "media/AVPlayer.h"
#include "media/MediaProbe.h"
#include "media/MediaTime.h"
#include "media/PlayList.h"
#include "tools/pdztool/Command.h"
#include "ui/App.h"

namespace pdztool {

namespace {

// Formats with a fixed number of decimals, for example fixed(2.5, 3) gives "2.500".
std::string fixed(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// Eight upper-case hex digits with zero padding, so a colour always prints at the same width.
std::string hexColour(ui::Color c) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", c);
    return text;
}

// Takes exactly one FILE. Prints the format, the duration and one line per stream. Size and fps
// are added only for "video" streams, and rate and channels only for "audio"; other kinds print
// just kind and codec.
int probe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1) {
        err << "usage: pdztool media probe FILE\n";
        return kUsage;
    }
    const media::ProbeResult info = media::probeMedia(args[0]);
    if (!info.ok) {
        err << "pdztool media probe: Can´t open media file: " << args[0] << ": " << info.error << "\n";
        return kFailed;
    }
    out << "format: " << info.format << "\n";
    out << "duration: " << fixed(info.duration, 3) << "\n";
    for (const media::StreamInfo& s : info.streams) {
        out << s.kind << ": " << s.codec;
        if (s.kind == "video") out << " " << s.width << "x" << s.height << " " << fixed(s.fps, 3) << " fps";
        if (s.kind == "audio") out << " " << s.sampleRate << " Hz " << s.channels << " channels";
        out << "\n";
    }
    return kOk;
}

int frames(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string file;
    // Minus one means no seek; values below minus one are refused by the check after parsing.
    double seek = -1;
    double speed = 1;
    int step = 40;
    // Each option takes the next argument as its value. The first argument not starting with "--"
    // is FILE. A bad number, a second file or an unknown option throws and ends parsing.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        try {
            if (a == "--seek" && hasValue) seek = std::stod(args[++i]);
            else if (a == "--speed" && hasValue) speed = std::stod(args[++i]);
            else if (a == "--step" && hasValue) step = std::stoi(args[++i]);
            else if (file.empty() && a.rfind("--", 0) != 0) file = a;
            else throw std::invalid_argument(a);
        } catch (const std::exception&) {
            // Clearing file makes the check below print usage instead of running with a partly
            // parsed command line.
            file.clear();
            break;
        }
    }
    // A zero or negative step, a seek below minus one, or a speed that gives under one hundredth
    // are usage errors.
    if (file.empty() || step <= 0 || seek < -1 || media::speedHundredths(speed) < 1) {
        err << "usage: pdztool media frames FILE [--seek S] [--speed F] [--step MS]\n";
        return kUsage;
    }
    ui::App::instance().attachUiThread();
    core::FakeClock clock;
    // The lock guards shown and colour, which onPicture writes and report reads.
    std::mutex mutex;
    std::size_t shown = 0;
    ui::Color colour = 0;
    std::string failure;
    {
        // The player lives in this block, so it is destroyed before the final runPending.
        media::AVPlayer player("Image", false, nullptr);
        player.setTickClock(true);
        player.onPicture = [&](const ui::BitmapPtr& picture, double) {
            std::lock_guard lock(mutex);
            ++shown;
            // Samples the centre pixel, for example pixel(320, 180) for a 640x360 picture.
            colour = picture->pixel(picture->width() / 2, picture->height() / 2);
        };
        player.onFailure = [&](const std::string& reason) { failure = reason; };
        if (!player.open(file)) {
            // Runs queued UI work before printing, so a failure reason delivered there is set in
            // failure.
            ui::App::instance().runPending();
            err << "pdztool media frames: Can´t open media file: " << file << ": " << failure << "\n";
            return kFailed;
        }
        if (seek >= 0) player.seek(seek);
        player.setSpeedHundredths(media::speedHundredths(speed));
        std::size_t printed = 0;
        // Prints only when a picture arrived since the last report, so a wait that brings no new
        // picture adds no line.
        auto report = [&] {
            std::lock_guard lock(mutex);
            if (shown == printed) return;
            printed = shown;
            out << fixed(player.position(), 3) << " " << player.currentTime() << " " << hexColour(colour) << "\n";
        };
        // The first picture must arrive within 5000 before play starts; report then prints the
        // starting frame.
        if (!player.waitForDueFrame(5000)) {
            err << "pdztool media frames: no picture\n";
            return kFailed;
        }
        report();
        player.play();
        // Far enough for the whole file at the slowest speed.
        const double limit = (player.duration() + 1) * 1000.0 * speed * 100.0 / 10.0 + 1000;
        // Each turn advances the clock by step ms and waits for the due frame. The loop ends at
        // the limit or as soon as the player leaves PLAY, for example at the end of the file.
        for (double t = 0; t < limit && player.state() == media::PlayerState::PLAY; t += step) {
            clock.advanceMs(step);
            if (!player.waitForDueFrame(5000)) {
                err << "pdztool media frames: the player did not catch up at " << fixed(player.position(), 3) << "\n";
                return kFailed;
            }
            report();
        }
        player.close();
    }
    ui::App::instance().runPending();
    return kOk;
}

// The entries of both playlists of a playlist file, names resolved against the folders.
int playlist(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Each option takes the next argument, and the first argument without "--" is the file.
    // Anything else clears file and ends the loop, which leads to the usage message.
    std::string file, app, data, dev1, dev2;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--app" && hasValue) app = args[++i];
        else if (a == "--data" && hasValue) data = args[++i];
        else if (a == "--dev1" && hasValue) dev1 = args[++i];
        else if (a == "--dev2" && hasValue) dev2 = args[++i];
        else if (file.empty() && !a.starts_with("--")) file = a;
        else file.clear(), i = args.size();
    }
    if (file.empty()) {
        err << "usage: pdztool media playlist FILE.pdzp [--app D --data D --dev1 D --dev2 D]\n";
        return kUsage;
    }
    // Adds a trailing slash unless the folder is empty or already has one, so "a/b" becomes "a/b/"
    // and "" stays "".
    const auto dir = [](const std::string& d) { return d.empty() || d.ends_with("/") ? d : d + "/"; };
    TPlayList first;
    // open fills first and returns the second playlist, with names resolved in "EN". A non-empty
    // readResult on first means the file could not be read.
    const std::unique_ptr<TPlayList> second = first.open(file, dir(app), dir(data), dir(dev1), dir(dev2), "EN");
    if (!first.readResult.empty()) {
        err << "pdztool media playlist: " << file << ": " << first.readResult << "\n";
        return kFailed;
    }
    if (!first.info.empty()) out << "info: " << first.info.first()->translation << "\n";
    int nr = 1;
    for (const TPlayList* list : {&first, second.get()}) {
        // One line per playlist with its entry count and total duration to one decimal, then one
        // indented line per entry.
        out << "playlist " << nr++ << ": " << list->count() << " entries, " << fixed(list->getDuration(), 1) << " s\n";
        for (const TPlayEntry* e : *list)
            out << "  " << e->filename << " start " << fixed(e->startPos, 1) << " duration " << fixed(e->duration, 1)
                << " of " << fixed(e->maxDuration, 1) << " bpm " << e->bpm << "\n";
    }
    return kOk;
}

const bool registeredPlaylist = registerCommand(
    {"media playlist", "media playlist FILE.pdzp [--app D --data D --dev1 D --dev2 D]", &playlist});
const bool registeredProbe = registerCommand({"media probe", "media probe FILE", &probe});
const bool registeredFrames =
    registerCommand({"media frames", "media frames FILE [--seek S] [--speed F] [--step MS]", &frames});

}  // namespace

}  // namespace pdztool
