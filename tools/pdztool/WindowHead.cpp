// The head lines of a window scenario: the home, the program's settings, its riders and files
// and the run's servers prepared before the window starts.

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "tools/pdztool/WindowRun.h"

namespace fs = std::filesystem;

namespace windowscenario {

namespace {

// The file or folder tree gets `time` as its modification time.
void stampTree(const std::string& path, TDateTime time) {
    // Whole milliseconds: a day fraction is never exact.
    const long long ms = std::llround(core::localDateTimeToUnix(time) * 1000.0);
    // utimensat takes two times, access then modification, and both get the same instant; e.g. ms
    // = 5123 gives tv_sec 5 and tv_nsec 123000000.
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(ms / 1000);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // AT_SYMLINK_NOFOLLOW stamps a link itself, not its target, and a failing stamp is ignored.
    const auto one = [&](const fs::path& p) { ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW); };
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable tree from throwing: the walk just
    // stops at the first error.
    if (fs::is_directory(path, ec)) {
        for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            one(it->path());
    }
    // The root is stamped after its contents, and also when it is a plain file rather than a
    // folder.
    one(path);
}

// The paths a source word names (a glob; a plain path names itself).
std::vector<std::string> sources(const Paths& paths, const std::string& word) {
    // Sources go through resolve, while destinations go through inHome (see copyInto).
    const std::string pattern = paths.resolve(word);
    std::vector<std::string> found;
    glob_t g{};
    // A non-zero glob return leaves found empty, which ends in "no file". GLOB_NOSORT plus the
    // std::sort below gives a byte order of full paths, so copies into a folder run in a fixed
    // order.
    if (::glob(pattern.c_str(), GLOB_NOSORT, nullptr, &g) == 0)
        for (std::size_t i = 0; i < g.gl_pathc; ++i) found.emplace_back(g.gl_pathv[i]);
    ::globfree(&g);
    if (found.empty()) throw LineError("no file " + word);
    std::sort(found.begin(), found.end());
    return found;
}

// copy SRC... DEST: DEST ending in "/" is a folder the sources go into; else the one source
// becomes DEST. Returns what was written.
std::vector<std::string> copyInto(const Paths& paths, const std::vector<std::string>& words) {
    const std::string& destWord = words.back();
    // E.g. "copy a.gpx b.gpx out/" writes home/out/a.gpx and home/out/b.gpx. "copy a.gpx x.gpx"
    // makes a.gpx become x.gpx, and "copy *.gpx x.gpx" with two matches throws below.
    const bool intoFolder = destWord.back() == '/';
    const std::string dest = paths.inHome(destWord);
    std::vector<std::string> from;
    // words[0] is the verb and the last word the destination; each word between may expand to
    // several paths.
    for (std::size_t i = 1; i + 1 < words.size(); ++i)
        for (const std::string& s : sources(paths, words[i])) from.push_back(s);
    if (!intoFolder && from.size() != 1) throw LineError(destWord + " is no folder (end it with /) for " +
                                                         std::to_string(from.size()) + " sources");
    std::vector<std::string> written;
    std::error_code ec;
    for (const std::string& src : from) {
        const fs::path target = intoFolder ? fs::path(dest) / fs::path(src).filename() : fs::path(dest);
        // Only the copy's error is checked, because ec is reused; a folder that could not be made
        // shows up as the copy failing.
        fs::create_directories(target.parent_path(), ec);
        // recursive copies a source folder's whole tree; overwrite_existing replaces files already
        // there.
        fs::copy(src, target,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec) throw LineError("cannot copy " + src + " to " + target.string() + ": " + ec.message());
        written.push_back(target.string());
    }
    return written;
}

void checkCopy(const Step& s, const Paths& paths) {
    // Needs at least one source and a destination.
    need(s.words.size() >= 3, "copy SRC... DEST");
    // inHome is called only for its check of the destination word; its result is discarded.
    paths.inHome(s.words.back());
}

Line headLine(std::vector<std::string> pattern, std::size_t words, std::string usage,
              std::function<void(const Step&, const Paths&)> check, std::function<void(Head&, const Step&)> runHead) {
    Line line;
    line.pattern = std::move(pattern);
    line.words = words;
    line.place = Place::Head;
    // Head lines run before the window starts, through runHead with the Head rather than a Run.
    line.usage = std::move(usage);
    line.check = std::move(check);
    line.runHead = std::move(runHead);
    return line;
}

// "start 2025-12-09 09:00" or "start \"2025-12-09 09:00\"".
std::string startText(const Step& s) {
    std::string text;
    // Joining words 1 onward with single spaces makes the two-word form and the quoted one-word
    // form give the same text.
    for (std::size_t i = 1; i < s.words.size(); ++i) text += (i > 1 ? " " : "") + s.words[i];
    return text;
}

void runSeed(Head& head, const Step& s) {
    // Each top-level entry of the folder is copied into the home and stamped; the folder itself is
    // not.
    const std::string dir = head.paths().resolve(s.words[1]);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw LineError("no folder " + dir);
    // A failing directory read sets ec and ends the loop; ec is then reused for each copy.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const fs::path target = fs::path(head.paths().home) / entry.path().filename();
        fs::copy(entry.path(), target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec) throw LineError("cannot copy " + entry.path().string() + ": " + ec.message());
        head.stamp(target.string());
    }
}

void runRiders(Head& head, const Step& s) {
    const std::string file = head.paths().resolve(s.words[1]);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw LineError("no file " + file);
    const std::string folder = head.programDataFolder();
    fs::create_directories(folder, ec);
    // The folder string is joined without a separator, so the target name follows it directly.
    const std::string target = folder + "Pedalzon.pzcc";
    fs::copy_file(file, target, fs::copy_options::overwrite_existing, ec);
    if (ec) throw LineError("cannot copy " + file + " to " + target + ": " + ec.message());
    // Riders and devices are private to the user, as the program writes them.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, ec);
    head.stamp(target);
}

Line seedLine() {
    Line line = headLine({"seed"}, 2, "seed DIR", {}, runSeed);
    line.first = true;
    return line;
}

Line serveTilesLine() {
    Line line = headLine({"serve", "*", "tiles"}, 3, "serve NAME tiles", {},
                         [](Head& head, const Step& s) { head.serve(s.words[1], head.mapTiles()); });
    line.namesValue = true;
    return line;
}

Line copyLine() {
    // In the head, each written path gets head.stamp.
    Line line = headLine({"copy"}, 0, "copy SRC... DEST", checkCopy, [](Head& head, const Step& s) {
        for (const std::string& p : copyInto(head.paths(), s.words)) head.stamp(p);
    });
    // Place::Both lets copy also run after the window has started; there the copies get the
    // scenario clock's current time through stampTree.
    line.place = Place::Both;
    line.run = [](Run& run, const Step& s) {
        for (const std::string& p : copyInto(run.paths(), s.words)) stampTree(p, core::Clock::now());
    };
    return line;
}

const bool registered[] = {
    registerLine(headLine({"size"}, 2, "size WxH",
                          [](const Step& s, const Paths&) {
                              int w = 0, h = 0;
                              // The check only validates the size, so the run's parseSize below
                              // can ignore its result.
                              need(parseSize(s.words[1], w, h), "size WxH (320x200 to 7680x4320)");
                          },
                          [](Head& head, const Step& s) {
                              int w = 0, h = 0;
                              parseSize(s.words[1], w, h);
                              head.setSize(w, h);
                          })),
    registerLine(headLine({"real-time"}, 0, "real-time",
                          [](const Step& s, const Paths&) { need(s.words.size() == 1, "real-time"); },
                          [](Head& head, const Step&) { head.setRealTime(); })),
    registerLine(headLine({"start"}, 0, "start YYYY-MM-DD HH:MM",
                          [](const Step& s, const Paths&) {
                              double t = 0;
                              // A bad date or time is rejected at check time, and the run parses
                              // the same text again into t.
                              need(parseStart(startText(s), t), "start YYYY-MM-DD HH:MM");
                          },
                          [](Head& head, const Step& s) {
                              double t = 0;
                              parseStart(startText(s), t);
                              head.setStart(t);
                          })),
    registerLine(seedLine()),
    registerLine(headLine({"riders"}, 0, "riders FILE",
                          [](const Step& s, const Paths&) { need(s.words.size() == 2, "riders FILE"); }, runRiders)),
    registerLine(headLine({"set"}, 0, "set KEY VALUE",
                          [](const Step& s, const Paths&) {
                              // Exactly three words, so a VALUE with spaces has to be quoted as
                              // one word; an empty KEY is refused.
                              need(s.words.size() == 3 && !s.words[1].empty(), "set KEY VALUE");
                          },
                          [](Head& head, const Step& s) { head.set(s.words[1], s.words[2]); })),
    registerLine(serveTilesLine()),
    registerLine(copyLine()),
};

}  // namespace

// Shared with the runner: the head's stamp.
void stampPath(const std::string& path, TDateTime time) { stampTree(path, time); }

}  // namespace windowscenario
