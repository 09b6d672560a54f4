// The download-list reader: entries, files still needed, the filters and the groups.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "online/content/DownloadList.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::LogCapture;
using testsupport::TempDir;

// Builds one file element of a filelist. Attributes appear only when given, always in the order
// size, lastUpdate, duration, and the name is placed as is, so callers write &amp; themselves.
// Sizes and durations use dots between thousands: the entry test reads "3.500.000" as 3500000.
std::string fileLine(const std::string& name, const std::string& lastUpdate = "", const std::string& size = "",
                     const std::string& duration = "") {
    std::string line = "<file name=\"" + name + "\"";
    if (!size.empty()) line += " size=\"" + size + "\"";
    if (!lastUpdate.empty()) line += " lastUpdate=\"" + lastUpdate + "\"";
    if (!duration.empty()) line += " duration=\"" + duration + "\"";
    return line + "/>";
}

// Child lines of one entry and the lines inside its filelist, kept apart so document can wrap the
// second in a filelist element.
struct Entry {
    std::vector<std::string> children;
    std::vector<std::string> files;
};

// Makes a Road workout whose pdzx lives under exercises\folder. Index 2 of children is the
// sportType line, which VideoCollectionBySport overwrites. Extra lines come after the defaults, so
// an extra name, sportType or duration follows the default one. The pdzx is always the first file,
// dated 2023-01-01, so it is necessary file 0 whenever it must be fetched.
Entry workout(const std::string& code, const std::string& folder, std::vector<std::string> files = {},
              std::vector<std::string> extra = {}) {
    Entry e;
    e.children = {"<name>Workout " + code + "</name>", "<code>" + code + "</code>", "<sportType>Road</sportType>",
                  "<filename>{programData}\\downloads\\exercises\\" + folder + "\\" + code + ".pdzx</filename>",
                  "<group>downloads\\exercises\\" + folder + "\\</group>", "<duration>3600</duration>"};
    e.children.insert(e.children.end(), extra.begin(), extra.end());
    e.files = {fileLine("{programData}\\downloads\\exercises\\" + folder + "\\" + code + ".pdzx",
                        "2023-01-01 00:00", "12.000")};
    e.files.insert(e.files.end(), files.begin(), files.end());
    return e;
}

// Wraps the entries in a list document. The root line can be swapped to test a missing or
// non-numeric version, and every entry gets a filelist, even an empty one.
std::string document(const std::vector<Entry>& entries, const std::string& root = "<PedalzonDownloadlist version=\"57\">") {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Pedalzon>\n" + root + "\n";
    for (const Entry& e : entries) {
        text += "  <entry>\n";
        for (const std::string& c : e.children) text += "    " + c + "\n";
        text += "    <filelist>\n";
        for (const std::string& f : e.files) text += "      " + f + "\n";
        text += "    </filelist>\n  </entry>\n";
    }
    return text + "</PedalzonDownloadlist>\n</Pedalzon>\n";
}

// Each test gets a fresh temporary folder, times table, list and log capture.
class DownloadListRead : public ::testing::Test {
protected:
    TempDir dir{"dlst"};
    std::map<std::string, std::string> times;
    TDownloadList list;
    LogCapture log;

    // Arguments with the list file inside programData, the external devices left unset and the
    // fixture's times table, so read both checks recorded download times and can add to them.
    TDownloadList::ReadArgs args() {
        TDownloadList::ReadArgs a;
        a.filename = dir.file("data/downloads/Pedalzon.dlst.xml");
        a.appPath = dir.dir() + "app/";
        a.programData = dir.dir() + "data/";
        a.httpSuffix = "http:";
        a.contentHost = "127.0.0.1:8080";
        a.sportType = "Road";
        a.language = "EN";
        a.downloadedFiles = &times;
        return a;
    }
    // Writes the document and reads it into the same list without clearing it, so looping tests
    // call doClearList first.
    int read(const std::vector<Entry>& entries, TDownloadList::ReadArgs a) {
        dir.write("data/downloads/Pedalzon.dlst.xml", document(entries));
        return list.read(a);
    }
    int read(const std::vector<Entry>& entries) { return read(entries, args()); }
    // Makes a file of the program-data folder from a stored name.
    void have(const std::string& rel) { dir.write("data/" + rel, "x"); }
    // Codes of the offers in list order, after read's filtering.
    std::vector<std::string> codes() const {
        std::vector<std::string> out;
        for (const auto& o : list.downloadExerciseList) out.push_back(o->code);
        return out;
    }
    // Uses at, so asking for an offer that was dropped fails the test with an exception instead of
    // reading past the end.
    std::vector<std::string> needed(int offer = 0) const {
        std::vector<std::string> out;
        for (const TNecessaryFile* f : list.downloadExerciseList.at(offer)->necessaryFileList)
            out.push_back(f->filename);
        return out;
    }
};

TEST_F(DownloadListRead, EntryFieldsAndAddresses) {
    Entry e = workout("w1", "Road\\Beginner\\Short",
                      {fileLine("{programData}\\downloads\\media\\freeMedia\\Clip &amp; Co.mp4", "", "3.500.000", "1.200"),
                       fileLine("{programData}\\downloads\\media\\freeMedia\\clip &amp; co.MP4x"),
                       fileLine("{programData}\\downloads\\media\\freeMedia\\Song.mp3"),
                       fileLine("{programData}\\downloads\\media\\freeMedia\\Pic.png"),
                       "<other line/>"},
                      {"<author>A &amp; B</author>", "<comment>plain</comment>", "<comment.EN>english</comment.EN>",
                       "<exerciseLevel>advanced</exerciseLevel>", "<exerciseType>MISC</exerciseType>",
                       "<hasPlaylist1Content>true</hasPlaylist1Content>", "<hasPlaylist2Content>True</hasPlaylist2Content>",
                       "<workoutStruct>a&amp;b</workoutStruct>", "<unknown>x</unknown>"});
    // The expectations show that author is unescaped but workoutStruct keeps &amp;. For language
    // EN, comment.EN replaces comment. MISC maps to ENDURANCE, only lower-case "true" sets a
    // playlist flag, and unknown children are ignored.
    ASSERT_EQ(read({e}), 0);
    EXPECT_EQ(list.versionNr, 57);
    ASSERT_EQ(list.downloadExerciseList.size(), 1u);
    const TDownloadExercise& o = *list.downloadExerciseList[0];
    EXPECT_EQ(o.author, "A & B");
    EXPECT_EQ(o.comment, "english");
    EXPECT_EQ(o.workoutStruct, "a&amp;b");
    EXPECT_EQ(o.exerciseLevel, TExerciseLevel::ADVANCED);
    EXPECT_EQ(o.exerciseType, TExerciseType::ENDURANCE);
    EXPECT_TRUE(o.hasPlaylist1Content);
    EXPECT_FALSE(o.hasPlaylist2Content);
    EXPECT_EQ(o.duration, 3600);
    EXPECT_EQ(o.filename, dir.dir() + "data/downloads/exercises/Road/Beginner/Short/w1.pdzx");
    EXPECT_EQ(o.pdzxFilename, o.filename);
    EXPECT_TRUE(o.statusNew);
    // The mp4 sets containsVideo and the mp3 sets containsAudio. The png becomes the start image
    // with its stored name unchanged, and the playlist holds only the unescaped mp4 and mp3 names.
    EXPECT_TRUE(o.containsVideo);
    EXPECT_TRUE(o.containsAudio);
    EXPECT_EQ(o.startImage, "{programData}\\downloads\\media\\freeMedia\\Pic.png");
    ASSERT_TRUE(o.playlist);
    EXPECT_EQ(*o.playlist, (std::vector<std::string>{"Clip & Co.mp4", "Song.mp3"}));
    // There are five necessary files: the pdzx and the four file elements, with "<other line/>"
    // not counted.
    ASSERT_EQ(o.necessaryFileList.count(), 5);
    const TNecessaryFile& clip = *o.necessaryFileList[1];
    // The address is httpSuffix, "//", contentHost and the path after {programData}, with forward
    // slashes and &amp; unescaped, while originalFilename keeps the stored text.
    EXPECT_EQ(clip.ftpFilename, "http://127.0.0.1:8080/downloads/media/freeMedia/Clip & Co.mp4");
    EXPECT_EQ(clip.originalFilename, "{programData}\\downloads\\media\\freeMedia\\Clip &amp; Co.mp4");
    EXPECT_EQ(clip.filesize, 3500000);
    EXPECT_EQ(clip.duration, 1200);
    // With no lastUpdate attribute the file is dated 2018-01-01 00:00.
    EXPECT_EQ(core::formatDateTime("yyyy-mm-dd hh:nn", clip.lastUpdate, core::fileFormatSettings()), "2018-01-01 00:00");
}

// The reader's language is DE, and each case's lines come after the default "Workout w1" name
// line. Of the base and DE lines, whichever is read later sets the name. An EN variant is ignored,
// leaving the default.
TEST_F(DownloadListRead, LanguageVariantLaterLineWins) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"<name>Base</name>", "<name.DE>Deutsch</name.DE>"}, "Deutsch"},
        {{"<name.DE>Deutsch</name.DE>", "<name>Base</name>"}, "Base"},
        {{"<name.EN>English</name.EN>"}, "Workout w1"},
    };
    for (const auto& [lines, expected] : cases) {
        list.doClearList();
        Entry e = workout("w1", "Road", {}, lines);
        auto a = args();
        a.language = "DE";
        ASSERT_EQ(read({e}, a), 0);
        ASSERT_EQ(list.downloadExerciseList.size(), 1u);
        EXPECT_EQ(list.downloadExerciseList[0]->name, expected);
    }
}

// Each case has one media file on disk next to the recorded pdzx and checks which last-update
// times come out as necessary files. A file is needed when its lastUpdate is after the recorded
// time, and with no lastUpdate it is not needed. With smallUpdates, an mp4 recorded before
// 2023-08-01 00:00 is needed again with that time, and one recorded at it is not. An mp3 ignores
// smallUpdates. An mp4 both changed and short of that time appears twice.
TEST_F(DownloadListRead, WhichFilesAreNeeded) {
    const std::string media = "downloads/media/freeMedia/";
    const std::string stored = "{programData}\\downloads\\media\\freeMedia\\";
    struct Case {
        std::string what;
        std::string file;
        std::string lastUpdate;
        std::string recorded;  // "" none
        bool small;
        std::vector<std::string> neededUpdates;
    };
    const std::vector<Case> cases = {
        {"downloaded 1 May, changed 1 June", "a.png", "2023-06-01 00:00", "2023-05-01 00:00", false, {"2023-06-01 00:00"}},
        {"no last update", "a.png", "", "2023-05-01 00:00", false, {}},
        {"small update one minute early", "v.mp4", "", "2023-07-31 23:59", true, {"2023-08-01 00:00"}},
        {"small update at the day", "v.mp4", "", "2023-08-01 00:00", true, {}},
        {"small updates off", "v.mp4", "", "2023-07-31 23:59", false, {}},
        {"small update and changed", "v.mp4", "2023-07-01 00:00", "2023-06-01 00:00", true,
         {"2023-07-01 00:00", "2023-08-01 00:00"}},
        {"not a media kind", "a.mp3", "", "2020-01-01 00:00", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.doClearList();
        times.clear();
        have(media + c.file);
        have("downloads/exercises/Road/w1.pdzx");
        // The pdzx was recorded after its 2023-01-01 lastUpdate, so it is never needed and only
        // the media file can show up.
        times["{programData}\\downloads\\exercises\\Road\\w1.pdzx"] = "2023-02-01 00:00";
        if (!c.recorded.empty()) times[stored + c.file] = c.recorded;
        auto a = args();
        a.smallUpdates = c.small;
        Entry e = workout("w1", "Road", {fileLine(stored + c.file, c.lastUpdate)});
        ASSERT_EQ(read({e}, a), 0);
        std::vector<std::string> got;
        for (const auto& o : list.downloadExerciseList)
            for (const TNecessaryFile* f : o->necessaryFileList)
                got.push_back(core::formatDateTime("yyyy-mm-dd hh:nn", f->lastUpdate, core::fileFormatSettings()));
        EXPECT_EQ(got, c.neededUpdates);
        // Every file exists on disk, so an offer with something to fetch is an update, not new.
        if (!got.empty()) EXPECT_FALSE(list.downloadExerciseList[0]->statusNew);
        // Removes the created files so the next case starts with an empty programData.
        std::filesystem::remove_all(dir.file("data"));
    }
}

TEST_F(DownloadListRead, ExistingFileWithoutTimeIsRecorded) {
    have("downloads/exercises/Road/w1.pdzx");
    Entry e = workout("w1", "Road", {fileLine("{programData}\\downloads\\exercises\\Road\\w1.png")});
    ASSERT_EQ(read({e}), 0);
    // The pdzx is on disk but has no recorded time, so read logs it and records 2018-08-01 00:00
    // for it in the times table.
    EXPECT_TRUE(log.contains("never downloaded? {programData}\\downloads\\exercises\\Road\\w1.pdzx"));
    EXPECT_EQ(times["{programData}\\downloads\\exercises\\Road\\w1.pdzx"], "2018-08-01 00:00");
    // Recorded as downloaded before its last change: fetched again, with the missing picture.
    EXPECT_EQ(needed(), (std::vector<std::string>{dir.dir() + "data/downloads/exercises/Road/w1.pdzx",
                                                  dir.dir() + "data/downloads/exercises/Road/w1.png"}));
    EXPECT_FALSE(list.downloadExerciseList[0]->statusNew);
}

// Without a times table no file is checked, so the offer has no necessary files. With
// filterExisting set it is then dropped, as nothing is left to fetch.
TEST_F(DownloadListRead, WithoutTimesTableNoFileChecks) {
    for (bool filterExisting : {false, true}) {
        SCOPED_TRACE(filterExisting);
        list.doClearList();
        auto a = args();
        a.downloadedFiles = nullptr;
        a.filterExisting = filterExisting;
        ASSERT_EQ(read({workout("w1", "Road")}, a), 0);
        EXPECT_EQ(list.downloadExerciseList.size(), filterExisting ? 0u : 1u);
        if (!filterExisting) EXPECT_EQ(list.downloadExerciseList[0]->necessaryFileList.count(), 0);
    }
}

// Seven entries each meet one drop rule, and the kept codes come out in entry order since nothing
// sorts. The done entry's pdzx is on disk and recorded after its update, and it is missing from
// every case. The video entry lists an mp4 under media and is kept only when its code is asked.
// The pf entry has its recorded pdzx and a missing pdzf.
TEST_F(DownloadListRead, DropRules) {
    have("downloads/exercises/Road/done.pdzx");
    times["{programData}\\downloads\\exercises\\Road\\done.pdzx"] = "2024-01-01 00:00";
    Entry media = workout("video", "Road", {fileLine("{programData}\\downloads\\media\\v.mp4")});
    // The extra sportType comes after the default Road line, so this entry counts as Run, and all1
    // counts as All.
    Entry run = workout("run1", "Road", {}, {"<sportType>Run</sportType>"});
    Entry all = workout("all1", "Road", {}, {"<sportType>All</sportType>"});
    Entry done = workout("done", "Road");
    Entry pdzfOnly = workout("pf", "Road");
    have("downloads/exercises/Road/pf.pdzx");
    times["{programData}\\downloads\\exercises\\Road\\pf.pdzx"] = "2024-01-01 00:00";
    pdzfOnly.files.push_back(fileLine("{programData}\\downloads\\media\\freeMedia\\freeMedia.pdzf"));
    Entry videoContent = workout("hv", "Road", {}, {"<hasPlaylist2Content>true</hasPlaylist2Content>"});
    Entry audio = workout("au", "Road", {fileLine("{programData}\\downloads\\media\\s.mp3")});
    struct Case {
        std::string what;
        std::function<void(TDownloadList::ReadArgs&)> set;
        std::vector<std::string> kept;
    };
    // filterExisting drops pf, whose only missing file is the pdzf. An asked code keeps only that
    // code and overrides filterMode. All offers stay for any rider sport. filterMode 2 keeps the
    // offer with an mp3. filterMode 4 and hideVideo both drop hv, which declares playlist 2
    // content.
    const std::vector<Case> cases = {
        {"plain", [](auto&) {}, {"all1", "pf", "hv", "au"}},
        {"only the media list to fetch", [](auto& a) { a.filterExisting = true; }, {"all1", "hv", "au"}},
        {"asked code", [](auto& a) { a.code = "hv"; }, {"hv"}},
        {"asked video", [](auto& a) { a.code = "video"; }, {"video"}},
        {"rider runs", [](auto& a) { a.sportType = "Run"; }, {"run1", "all1"}},
        {"all sports", [](auto& a) { a.sportType = "All"; }, {"run1", "all1", "pf", "hv", "au"}},
        {"audio only", [](auto& a) { a.filterMode = 2; }, {"au"}},
        {"audio only ignored for a code", [](auto& a) { a.filterMode = 2; a.code = "all1"; }, {"all1"}},
        {"workout only", [](auto& a) { a.filterMode = 4; }, {"all1", "pf", "au"}},
        {"hide video", [](auto& a) { a.hideVideo = true; }, {"all1", "pf", "au"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.doClearList();
        auto a = args();
        c.set(a);
        ASSERT_EQ(read({media, run, all, done, pdzfOnly, videoContent, audio}, a), 0);
        EXPECT_EQ(codes(), c.kept);
    }
}

// Two entries share the code "video" and read keeps one offer for them. With the code asked, the
// mp4 files are picked by media folder against the rider's sport. Road gets the Road and Climb
// clips, Run gets only the Run clip, and Yoga, a sport with no folder, gets all three.
TEST_F(DownloadListRead, VideoCollectionBySport) {
    Entry video = workout("video", "Road",
                          {fileLine("{programData}\\downloads\\media\\Road\\a.mp4", "", "", "300"),
                           fileLine("{programData}\\downloads\\media\\Run\\b.mp4", "", "", "200"),
                           fileLine("{programData}\\downloads\\media\\Climb\\c.mp4", "", "", "120")});
    Entry second = video;
    struct Case {
        std::string sport;
        std::vector<std::string> files;
    };
    for (const Case& c : std::vector<Case>{{"Road", {"a.mp4", "c.mp4"}}, {"Run", {"b.mp4"}}, {"Yoga", {"a.mp4", "b.mp4", "c.mp4"}}}) {
        SCOPED_TRACE(c.sport);
        list.doClearList();
        auto a = args();
        a.code = "video";
        a.sportType = c.sport;
        // Index 2 is the default sportType line, and All keeps the offer for each sport tried.
        video.children[2] = "<sportType>All</sportType>";
        second.children[2] = video.children[2];
        ASSERT_EQ(read({video, second}, a), 0);
        ASSERT_EQ(list.downloadExerciseList.size(), 1u);
        std::vector<std::string> got;
        for (const TNecessaryFile* f : list.downloadExerciseList[0]->necessaryFileList)
            if (f->filename.find(".mp4") != std::string::npos) got.push_back(TFileUtils::removePath(f->filename));
        EXPECT_EQ(got, c.files);
        // getForCode returns the very shared pointer stored in the list.
        EXPECT_EQ(list.getForCode("video"), list.downloadExerciseList[0]);
    }
}

// The exercise folder decides which offers a mode keeps. Mode 0 keeps all, and the Misc and GPX
// offers stay in every mode. The cases pair mode 3 with MTB Beginner, 10 with Road Beginner Short,
// 14 with Road Advanced Short and 23 with Tri Advanced Long. Modes 1, 2 and 30 match none of these
// folders.
TEST_F(DownloadListRead, WorkoutTypeModes) {
    const std::vector<Entry> entries = {workout("common", "Misc"), workout("gpx", "Road\\GPX"),
                                        workout("mtbB", "MTB\\Beginner"), workout("roadAS", "Road\\Advanced\\Short"),
                                        workout("roadBS", "Road\\Beginner\\Short"), workout("triAL", "Tri\\Advanced\\Long"),
                                        workout("triAM", "Tri\\Advanced\\Mid")};
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {
        {0, {"common", "gpx", "mtbB", "roadAS", "roadBS", "triAL", "triAM"}},
        {1, {"common", "gpx"}},
        {2, {"common", "gpx"}},
        {3, {"common", "gpx", "mtbB"}},
        {10, {"common", "gpx", "roadBS"}},
        {14, {"common", "gpx", "roadAS"}},
        {23, {"common", "gpx", "triAL"}},
        {30, {"common", "gpx"}},
    };
    for (const auto& [mode, kept] : cases) {
        SCOPED_TRACE(mode);
        list.doClearList();
        auto a = args();
        a.exerciseMode = mode;
        ASSERT_EQ(read(entries, a), 0);
        EXPECT_EQ(codes(), kept);
    }
    // The table of workout-type names has 52 entries, and entry 4 is the MTB beginner short one.
    EXPECT_EQ(TDownloadList::exerciseTypeItems().size(), 52u);
    EXPECT_EQ(TDownloadList::exerciseTypeItems()[4], "MTB-Beginner (Short)");
}

// A missing or non-numeric root version leaves versionNr at -1 yet reads the entries with result
// 0. A trailing entry without a filelist, a non-numeric duration, a size with a comma or an
// impossible date each make read return -1 and log the failure, while the good entry stays. An
// empty file returns -1 without touching versionNr or logging a failure.
TEST_F(DownloadListRead, FailuresAndVersion) {
    struct Case {
        std::string what;
        std::string text;
        int result;
        int version;
        std::vector<std::string> kept;
        std::string logged;
    };
    const Entry good = workout("ok", "Road");
    Entry noFilelist = workout("nf", "Road");
    Entry badDuration = workout("bd", "Road", {}, {"<duration>x</duration>"});
    Entry badSize = workout("bs", "Road", {fileLine("{programData}\\a.png", "", "1,5")});
    Entry badDate = workout("bt", "Road", {fileLine("{programData}\\a.png", "2023-13-45 99:99")});
    std::string cut = document({good});
    // The text after the closing root opens an entry with a name and code but never reaches a
    // filelist.
    cut += "<entry>\n<name>x</name>\n<code>cut</code>\n";
    const std::vector<Case> cases = {
        {"no root tag", document({good}, "<Other>"), 0, -1, {"ok"}, ""},
        {"root not numeric", document({good}, "<PedalzonDownloadlist version=\"x1\">"), 0, -1, {"ok"}, ""},
        {"no filelist", cut, -1, 57, {"ok"}, "Can´t read download list for "},
        {"duration x", document({good, badDuration}), -1, 57, {"ok"}, "Can´t read download list for "},
        {"size not a number", document({good, badSize}), -1, 57, {"ok"}, "Can´t read download list for "},
        {"date not valid", document({good, badDate}), -1, 57, {"ok"}, "Can´t read download list for "},
        {"empty file", "", -1, 0, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.doClearList();
        // Reset so the empty-file case shows that read leaves the version alone.
        list.versionNr = 0;
        dir.write("data/downloads/Pedalzon.dlst.xml", c.text);
        log.lines();
        EXPECT_EQ(list.read(args()), c.result);
        EXPECT_EQ(list.versionNr, c.version);
        EXPECT_EQ(codes(), c.kept);
        const std::string text = log.text();
        if (!c.logged.empty()) EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        // Every read, even a failing one, logs the source it reads from.
        EXPECT_NE(text.find("Read Download-List from "), std::string::npos);
    }
}

TEST_F(DownloadListRead, StreamsAndArchives) {
    auto a = args();
    // xmlStream is optional, so an empty string still counts as a stream, and read skips it with
    // -1.
    a.xmlStream = std::string();
    EXPECT_EQ(list.read(a), -1);
    EXPECT_TRUE(log.contains("Skip empty stream"));

    // A stream of several lines is joined (", nil" lines dropped) and split again per element.
    std::string oneLine;
    // Indentation is stripped so the document becomes one line with elements back to back.
    for (const std::string& l : core::splitTextLines(document({workout("s1", "Road")})))
        oneLine += l.substr(l.find_first_not_of(' '));
    // The line is cut at character 40 with a ", nil" line between the halves. read drops that line
    // and joins the rest, so the entry still reads, and filterExisting keeps it because its pdzx
    // is missing.
    a.xmlStream = oneLine.substr(0, 40) + "\n, nil\n" + oneLine.substr(40);
    a.filterExisting = true;
    ASSERT_EQ(list.read(a), 0);
    EXPECT_EQ(codes(), (std::vector<std::string>{"s1"}));
    list.doClearList();

    // With the stream reset, read goes back to filename, here an archive that was never written.
    // It returns -1 without logging either a failure or a success line.
    a.xmlStream.reset();
    a.filename = dir.file("data/downloads/Pedalzon.dlst.zip");
    log.lines();
    EXPECT_EQ(list.read(a), -1);
    const std::string text = log.text();
    EXPECT_EQ(text.find("Can´t"), std::string::npos) << text;
    EXPECT_EQ(text.find("Readed Download-List"), std::string::npos) << text;
}

TEST_F(DownloadListRead, WindowsCodePageList) {
    // The name is written in single-byte code-page bytes, not UTF-8, and read converts it. The
    // literal is split because "\xdfe" would be taken as one hex escape.
    std::string text = document({workout("w1", "Road", {}, {"<name>Stra\xdf" "e \xfc" "ber Berg</name>"})});
    dir.write("data/downloads/Pedalzon.dlst.xml", text);
    ASSERT_EQ(list.read(args()), 0);
    ASSERT_EQ(list.downloadExerciseList.size(), 1u);
    EXPECT_EQ(list.downloadExerciseList[0]->name, "Straße über Berg");
}

// With downloadTypeE 2 and downloadTypeM 1, the pdzx is placed on device 2 and new media on device
// 1, even though that folder does not exist. have.mp3 lies on device 2 with a recorded time in
// 2030, so it is not needed.
TEST_F(DownloadListRead, MissingRootsAndDevices) {
    auto a = args();
    a.externalDevice1 = dir.dir() + "nowhere/";
    a.externalDevice2 = dir.dir() + "ext2/";
    a.downloadTypeE = 2;
    a.downloadTypeM = 1;
    dir.write("ext2/downloads/media/have.mp3", "x");
    times["{programData}\\downloads\\media\\have.mp3"] = "2030-01-01 00:00";
    Entry e = workout("w1", "Road", {fileLine("{programData}\\downloads\\media\\have.mp3"),
                                     fileLine("{programData}\\downloads\\media\\new.mp3")});
    ASSERT_EQ(read({e}, a), 0);
    EXPECT_EQ(needed(), (std::vector<std::string>{dir.dir() + "ext2/downloads/exercises/Road/w1.pdzx",
                                                  dir.dir() + "nowhere/downloads/media/new.mp3"}));
    EXPECT_TRUE(list.downloadExerciseList[0]->containsAudio);
}

TEST_F(DownloadListRead, AddressesOfTheServers) {
    struct Case {
        std::string downloadURL;
        std::string host;
        std::string address;
    };
    // An empty downloadURL builds the address from httpSuffix and contentHost. A downloadURL
    // replaces both, and the relative path is appended directly after its trailing slash. With
    // neither, the address is empty.
    for (const Case& c : std::vector<Case>{{"", "127.0.0.1:8080", "http://127.0.0.1:8080/downloads/exercises/Road/w1.pdzx"},
                                           {"https://dav.test/share/", "127.0.0.1:8080",
                                            "https://dav.test/share/downloads/exercises/Road/w1.pdzx"},
                                           {"", "", ""}}) {
        SCOPED_TRACE(c.downloadURL + c.host);
        list.doClearList();
        auto a = args();
        a.downloadURL = c.downloadURL;
        a.contentHost = c.host;
        ASSERT_EQ(read({workout("w1", "Road")}, a), 0);
        EXPECT_EQ(list.downloadExerciseList[0]->necessaryFileList[0]->ftpFilename, c.address);
    }
    // contentServerOf splits a server URL into the scheme with its colon and the host with its
    // port, dropping the slashes. An empty URL gives an empty host.
    const ContentServer s = contentServerOf("http://127.0.0.1:4711/");
    EXPECT_EQ(s.httpSuffix, "http:");
    EXPECT_EQ(s.host, "127.0.0.1:4711");
    EXPECT_EQ(contentServerOf("https://cdn.test/").host, "cdn.test");
    EXPECT_EQ(contentServerOf("").host, "");
}

// workGroup turns stored group folders into display names. It drops downloads\exercises, the
// folder shared by every offer, the freeMedia and noMedia words and a trailing backslash, while
// GPX is kept. A non-empty plan is used instead of the folder, and with a single offer nothing
// shared is removed.
TEST(DownloadListGroups, WorkGroup) {
    struct Case {
        std::string what;
        std::vector<std::pair<std::string, std::string>> groupsAndPlans;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"common prefix removed",
         {{"downloads\\exercises\\Road\\Beginner\\", ""}, {"downloads\\exercises\\Road\\Advanced\\", ""}},
         {"Beginner", "Advanced"}},
        {"GPX kept", {{"downloads\\exercises\\GPX\\Alps\\", ""}, {"downloads\\exercises\\GPX\\Dolomites\\", ""}},
         {"GPX\\Alps", "GPX\\Dolomites"}},
        {"media words",
         {{"downloads\\exercises\\freeMedia\\Road\\A\\", ""}, {"downloads\\exercises\\noMedia\\Road\\B", ""}},
         {"A", "B"}},
        {"plans take their plan", {{"downloads\\exercises\\Road\\X\\", "My Plan"}, {"downloads\\exercises\\Tri\\", ""}},
         {"My Plan", "Tri"}},
        {"single offer", {{"downloads\\exercises\\Road\\X\\", ""}}, {"Road\\X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDownloadList list;
        for (const auto& [group, plan] : c.groupsAndPlans) {
            auto o = std::make_shared<TDownloadExercise>();
            o->group = group;
            o->plan = plan;
            list.downloadExerciseList.push_back(o);
        }
        list.workGroup();
        std::vector<std::string> got;
        for (const auto& o : list.downloadExerciseList) got.push_back(o->group);
        EXPECT_EQ(got, c.expected);
    }
    // The part after downloads/media/ is kept and written with backslashes, and a path without
    // that folder is only converted.
    EXPECT_EQ(TDownloadList::workGroupString("C:/x/downloads/media/freeMedia/Road"), "freeMedia\\Road");
    EXPECT_EQ(TDownloadList::workGroupString("a/b"), "a\\b");
}

// Sorting goes by folder first, then name with upper case before lower, then duration, then group.
// So everything in /d/a precedes A in /d/b, B10a and B10h come before B20g, and B comes before b.
TEST(DownloadListGroups, SortLookupAndClear) {
    TDownloadList list;
    const auto add = [&list](const std::string& file, const std::string& name, int duration, const std::string& group) {
        auto o = std::make_shared<TDownloadExercise>();
        o->filename = file;
        o->name = name;
        o->duration = duration;
        o->group = group;
        o->code = name + std::to_string(duration) + group;
        list.downloadExerciseList.push_back(o);
    };
    add("/d/b/x.pdzx", "A", 10, "g");
    add("/d/a/x.pdzx", "b", 10, "g");
    add("/d/a/y.pdzx", "B", 20, "g");
    add("/d/a/z.pdzx", "B", 10, "h");
    add("/d/a/w.pdzx", "B", 10, "a");
    list.downloadExerciseList.sort(list.downloadExerciseList.Comparer);
    std::vector<std::string> got;
    for (const auto& o : list.downloadExerciseList) got.push_back(o->code);
    EXPECT_EQ(got, (std::vector<std::string>{"B10a", "B10h", "B20g", "b10g", "A10g"}));
    // contains matches the filename and getForCode matches the code, both case-sensitively, and an
    // unknown code gives nullptr.
    EXPECT_TRUE(list.contains("/d/a/y.pdzx"));
    EXPECT_FALSE(list.contains("/d/a/Y.pdzx"));
    EXPECT_EQ(list.getForCode("B20g")->filename, "/d/a/y.pdzx");
    EXPECT_EQ(list.getForCode("b20g"), nullptr);
    // The weak pointer expiring shows the list held the last reference, so doClearList releases
    // the offers.
    std::weak_ptr<TDownloadExercise> kept = list.downloadExerciseList[0];
    list.doClearList();
    EXPECT_TRUE(list.downloadExerciseList.empty());
    EXPECT_TRUE(kept.expired());
}

}  // namespace
