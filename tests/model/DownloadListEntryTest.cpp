/*
 * Tests the file-list entry that writeDownloadListEntry builds for one exercise. `Folders` creates
 * a temp tree in which "{programData}" paths resolve under data/, and files are written there with
 * known sizes, so the reported sizes are predictable. Output is either appended to a line vector
 * or, when the vector pointer is null, placed on the clipboard. The results are compared with
 * fixture text or with an inline expected string.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "core/StringUtils.h"
#include "model/DownloadListEntry.h"
#include "model/Exercises.h"
#include "tests/support/TestSupport.h"
#include "BuildPaths.h"

namespace {

const std::string kFixtures = std::string(PEDALZON_TEST_DATA) + "/workouts/entry/";

// Each line ends with "\n" so the joined output can be compared byte for byte with a fixture file.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

TLeg* addLeg(TSequence* seq, int duration, int ratio) {
    auto* leg = new TLeg();
    leg->duration = duration;
    leg->levelRatio = ratio;
    seq->legList.add(leg);
    return leg;
}

struct Folders {
    testsupport::TempDir dir;
    TDownloadEntryFolders f;
    Folders() {
        f.appPath = dir.dir() + "app/";
        f.appPathRef = dir.dir() + "data/";
    }
    // Writes `size` bytes under data/ and returns the path, which is what the entry reports as the
    // file size.
    std::string data(const std::string& rel, std::size_t size) const {
        return dir.write("data/" + rel, std::string(size, 'x'));
    }
};

TEST(DownloadListEntry, PlanWorkoutWithKayakImagesAndOneCourse) {
    Folders folders;
    auto e = std::make_unique<TExercise>();
    e->name = "W05 Tempo";
    e->code = "k5000";
    e->plan = "FTP";
    e->author = "A & B";
    e->description = "two <hard> parts";
    e->bpmErg = true;
    e->exerciseLevel = TExerciseLevel::ADVANCED;
    e->exerciseType = TExerciseType::POWER;
    e->startImage = "{programData}\\Images\\start.jpg";  // missing: size -1
    e->filename = folders.data("Plans/FTP/W05W1.pdzx", 1234);
    folders.data("GPX/lake.gpx.zip", 2000);
    // Both sequences point to the same zipped course, but the legs differ, 80 and 90.
    for (int i = 0; i < 2; ++i) {
        auto* seq = new TSequence();
        seq->gpxFilename = "{programData}\\GPX\\lake.gpx.zip";
        addLeg(seq, 600, 80 + 10 * i);
        e->sequenceList.add(seq);
    }
    std::vector<std::string> lines = {"before"};
    // Output is appended, so the existing "before" line must stay first.
    writeDownloadListEntry(&lines, *e, {}, folders.f, true, 0);
    ASSERT_EQ(lines.front(), "before");
    lines.erase(lines.begin());
    EXPECT_EQ(joined(lines), testsupport::readFile(kFixtures + "plan-kayak.txt"));
}

TEST(DownloadListEntry, VideoWorkoutWithPlaylistMedia) {
    Folders folders;
    auto e = std::make_unique<TExercise>();
    e->name = "Ride";
    e->code = "video";
    e->sportType = "Run";
    e->playlist = "Ride.pdzp";
    e->startImage = "{programData}\\myExercises\\Tempo\\start.png";
    e->filename = folders.data("myExercises/Tempo/Ride.pdzx", 10);
    folders.data("myExercises/Tempo/Ride.pdzp", 20);
    folders.data("myExercises/Tempo/start.png", 30);
    folders.data("downloads/media/freeMedia/song.mp3", 4000);
    folders.data("videos/ride.mp4", 50000);
    folders.data("videos/ride.mp4.gpx.zip", 60);
    folders.data("videos/ride.mp4.gpx", 61);  // the zipped course is found first
    folders.data("videos/ride.jpg", 70);
    folders.data("videos/ride.en.txt", 5);
    folders.data("videos/ride.de.txt", 5);
    auto* seq = new TSequence();
    addLeg(seq, 300, 100);
    e->sequenceList.add(seq);

    TDownloadEntryMedia media;
    media.playList1 = {"Pause.p", "{programData}\\downloads\\media\\freeMedia\\song.mp3",
                       "{programData}\\videos\\ride.mp4"};
    media.playList2 = {"{programData}\\videos\\ride.mp4", "Pause.p"};
    // Only the video names report a known duration, 95. Every other medium returns -1.
    media.knownMediaDuration = [](const std::string& name) {
        return name.find(".mp4") != std::string::npos ? 95 : -1;
    };
    std::vector<std::string> lines;
    // A fixed time is passed so that the output can match the fixture exactly.
    writeDownloadListEntry(&lines, *e, media, folders.f, true, core::encodeDateTime(2025, 3, 1, 10, 30, 0, 0));
    EXPECT_EQ(joined(lines), testsupport::readFile(kFixtures + "video-playlist.txt"));

    // Without workout files the workout and playlist lines are left out.
    std::vector<std::string> upload;
    writeDownloadListEntry(&upload, *e, media, folders.f, false, core::encodeDateTime(2025, 3, 1, 10, 30, 0, 0));
    const std::string text = joined(upload);
    EXPECT_EQ(text.find("Ride.pdzx\" size"), std::string::npos);
    EXPECT_EQ(text.find("Ride.pdzp"), std::string::npos);
    EXPECT_NE(text.find("start.png\" size=\"30\""), std::string::npos);
    // Without workout files, exactly two lines drop out: the .pdzx and the .pdzp. The start image
    // is still listed with its size.
    EXPECT_EQ(upload.size(), lines.size() - 2);
}

// Stores whatever is set, so the test can read back the text the entry produced.
class FakeClipboard : public core::ClipboardService {
public:
    std::string text = "old";
    std::string getText() override { return text; }
    void setText(const std::string& t) override { text = t; }
};

TEST(DownloadListEntry, PausesOnlyAndClipboard) {
    Folders folders;
    TExercise e;
    e.name = "Empty";
    e.playlist = "x.pdzp";
    TDownloadEntryMedia media;
    media.playList1 = {"Pause.p", "Pause.p"};
    FakeClipboard clipboard;
    // The service is reset right after the call so that no later code writes to this local object
    // after it is gone.
    core::setClipboardService(&clipboard);
    writeDownloadListEntry(nullptr, e, media, folders.f, true, 0);
    core::setClipboardService(nullptr);
    // Missing files report size -1. A playlist of only pauses still counts as playlist-1 content.
    // Clipboard text has no trailing newline.
    const std::string expected =
        "    <entry>\n"
        "      <name>Empty</name>\n"
        "      <group></group>\n"
        "      <filename></filename>\n"
        "      <code></code>\n"
        "      <sportType>Road</sportType>\n"
        "      <duration>0</duration>\n"
        "      <exerciseLevel>BEGINNER</exerciseLevel>\n"
        "      <exerciseType>ENDURANCE</exerciseType>\n"
        "      <workoutStruct>abs</workoutStruct>\n"
        "      <author></author>\n"
        "      <image></image>\n"
        "      <hasPlaylist1Content>true</hasPlaylist1Content>\n"
        "      <hasPlaylist2Content>false</hasPlaylist2Content>\n"
        "      <hasGPXData>false</hasGPXData>\n"
        "      <filelist>\n"
        "        <file lastUpdate=\"2018-01-01 00:00\" name=\"\" size=\"-1\"/>\n"
        "        <file lastUpdate=\"2018-01-01 00:00\" name=\"x.pdzp\" size=\"-1\"/>\n"
        "      </filelist>\n"
        "    </entry>";
    EXPECT_EQ(clipboard.text, expected);
}

}  // namespace
