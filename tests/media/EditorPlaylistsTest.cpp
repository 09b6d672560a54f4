// The editor's arithmetic between legs and the two playlists.

#include "media/EditorPlaylists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/Exercises.h"

namespace {

// The leg defaults to level S with rpm 0.
TLeg* addLeg(TSequence& seq, int duration, TLegLevel level = TLegLevel::S, int rpm = 0) {
    auto* leg = new TLeg();
    leg->duration = duration;
    leg->legLevel = level;
    leg->rpm = rpm;
    seq.legList.add(leg);
    return leg;
}

// One sequence with the given loop count and one leg per duration.
std::unique_ptr<TExercise> workout(const std::vector<int>& durations, int loops = 1) {
    auto ex = std::make_unique<TExercise>();
    auto* seq = new TSequence();
    seq->loops = loops;
    for (int d : durations) addLeg(*seq, d);
    ex->sequenceList.add(seq);
    return ex;
}

void fill(TPlayList& list, const std::vector<double>& durations, int bpm = 0) {
    // Names use the current count, so each file name differs. Every entry starts at 0 with its
    // duration equal to its maximum duration.
    for (double d : durations) list.addEntry("/m/song" + std::to_string(list.count()) + ".mp3", 0, d, d, bpm);
}

TEST(EditorPlaylists, PlayListData) {
    TPlayList list;
    fill(list, {300, 400.5});
    list.addPause(20);
    // 300 + 400.5 + 20 = 720.5. The pause counts toward the duration but not toward
    // getNotPauseCount.
    EXPECT_DOUBLE_EQ(list.getDuration(), 720.5);
    EXPECT_EQ(list.getNotPauseCount(), 2);
    EXPECT_TRUE(list.last()->isPause());
    EXPECT_EQ(list.last()->filename, "Pause.p");
}

TEST(EditorPlaylists, AdjustStartContinuesTheFile) {
    TPlayList two;
    two.addEntry("/v/a.mp4", 0, 600, 3600);
    two.addPause(60);
    two.addEntry("/v/a.mp4", 0, 1800, 3600);
    int index = 2;
    // With true the call only reports whether an adjustment applies and leaves startPos at 0. With
    // false it moves the second a.mp4 entry to start at 600, where the first one ended, and
    // shortens it to 1800 − 600 = 1200.
    EXPECT_TRUE(editor::adjustPlaylistStart(two, index, true));
    EXPECT_EQ(two[2]->startPos, 0);
    EXPECT_TRUE(editor::adjustPlaylistStart(two, index, false));
    EXPECT_EQ(two[2]->startPos, 600);
    EXPECT_EQ(two[2]->duration, 1200);
    // Now it continues: nothing to do.
    EXPECT_FALSE(editor::adjustPlaylistStart(two, index, true));
    // A pause entry, an index beyond the list (the last), an empty list.
    index = 1;
    EXPECT_FALSE(editor::adjustPlaylistStart(two, index, true));
    // An index past the end is clamped to the last entry, 2, and written back through the
    // reference.
    index = 9;
    EXPECT_FALSE(editor::adjustPlaylistStart(two, index, true));
    EXPECT_EQ(index, 2);
    TPlayList empty;
    EXPECT_FALSE(editor::adjustPlaylistStart(empty, index, false));
}

TEST(EditorPlaylists, PlaylistTwoEntryToAPlaylistOneEnd) {
    TPlayList one;
    fill(one, {300, 400});
    struct Case {
        bool down;
        double maxDuration;
        bool applies;
        double duration;
    };
    // Playlist one ends at 300 and 700. Down shortens the 500 s entry to the previous end, 300,
    // which any maximum duration allows. Up lengthens it to the next end, 700, only when the
    // maximum is at least 700. Otherwise it stays at 500. An index of -1 is turned into 0.
    for (const Case& c : std::vector<Case>{{true, 600, true, 300},
                                           {true, 200, false, 500},
                                           {false, 700, true, 700},
                                           {false, 699, false, 500}}) {
        TPlayList two;
        two.addEntry("/v/a.mp4", 0, 500, c.maxDuration);
        int index = -1;
        EXPECT_EQ(editor::setPlaylistToNextEnd(two, one, index, c.down, true), c.applies);
        EXPECT_EQ(index, 0);
        EXPECT_EQ(editor::setPlaylistToNextEnd(two, one, index, c.down, false), c.applies);
        EXPECT_EQ(two[0]->duration, c.duration) << c.down << " " << c.maxDuration;
    }
    TPlayList none;
    TPlayList two;
    two.addEntry("/v/a.mp4", 0, 500, 900);
    int index = 0;
    // An empty playlist one offers no end to move to.
    EXPECT_FALSE(editor::setPlaylistToNextEnd(two, none, index, true, false));
}

TEST(EditorPlaylists, LegEndToAPlaylistEnd) {
    TPlayList one;
    fill(one, {300, 400});
    TPlayList two;
    struct Case {
        std::vector<int> legs;
        int row;
        bool down;
        int duration;
    };
    // The last bool again means check (true) or apply (false). A 240 s leg becomes 300 and ends
    // with the first song. Leg 2 of {300, 200} starts at 300 and becomes 400, ending at 700. Row 9
    // is clamped to the last row, 2, and written back, which legList[row - 1] then reads.
    for (const Case& c : std::vector<Case>{{{240}, 1, true, 300}, {{240}, 1, false, 300}, {{300, 200}, 2, false, 400},
                                           {{300, 200}, 9, true, 400}}) {
        auto ex = workout(c.legs);
        int row = c.row;
        EXPECT_TRUE(editor::alignLegToPlaylistEnd(*ex, one, two, row, 1, c.down, true));
        EXPECT_TRUE(editor::alignLegToPlaylistEnd(*ex, one, two, row, 1, c.down, false));
        EXPECT_EQ(ex->sequenceList[0]->legList[row - 1]->duration, c.duration);
    }
    // Already at the end: down has nothing to do.
    auto ex = workout({300});
    int row = 1;
    EXPECT_FALSE(editor::alignLegToPlaylistEnd(*ex, one, two, row, 1, true, true));
    // Two loops keep the buttons off.
    auto looped = workout({240}, 2);
    // With 2 passed alongside a two-loop workout, both check and apply refuse, and the leg keeps
    // 240.
    EXPECT_FALSE(editor::alignLegToPlaylistEnd(*looped, one, two, row, 2, false, true));
    EXPECT_FALSE(editor::alignLegToPlaylistEnd(*looped, one, two, row, 2, true, false));
    EXPECT_EQ(looped->sequenceList[0]->legList[0]->duration, 240);
    // Playlist 2 stands in for an empty playlist 1.
    auto alone = workout({100});
    // Arguments are swapped: the empty list is passed first and playlist one second. The 100 s leg
    // still grows to the 300 s end.
    EXPECT_TRUE(editor::alignLegToPlaylistEnd(*alone, two, one, row, 1, true, false));
    EXPECT_EQ(alone->sequenceList[0]->legList[0]->duration, 300);
}

TEST(EditorPlaylists, FillLegsToThePlaylist) {
    TPlayList one;
    // Songs of 300 s at 90 bpm and 400 s at 120 bpm end at 300 and 700.
    one.addEntry("/m/a.mp3", 0, 300, 300, 90);
    one.addEntry("/m/b.mp3", 0, 400, 400, 120);
    TPlayList two;
    {
        auto ex = workout({500});
        editor::EditorPosition pos;
        pos.startFrom(*ex);
        // A 500 s workout gets one 200 s leg to reach 700. Its rpm, 120, is the bpm of the song
        // playing at its end, and the planned duration becomes 700.
        EXPECT_EQ(editor::fillLegsToPlaylist(*ex, pos, one, two), 1);
        const TSequence& seq = *ex->sequenceList[0];
        ASSERT_EQ(seq.legList.count(), 2);
        EXPECT_EQ(seq.legList[1]->duration, 200);
        EXPECT_EQ(seq.legList[1]->rpm, 120);
        EXPECT_EQ(pos.exerciseDurationPlanned, 700);
    }
    {
        auto ex = workout({300});
        const auto legs = editor::legsToFillPlaylist(*ex, one, two);
        ASSERT_EQ(legs.size(), 1u);
        EXPECT_EQ(legs[0].duration, 400);
    }
    {
        auto ex = workout({100});
        const auto legs = editor::legsToFillPlaylist(*ex, one, two);
        ASSERT_EQ(legs.size(), 2u);
        // From 100 s, the first new leg reaches the first song's end at 300 with its 90 bpm. The
        // second covers the 400 s song.
        EXPECT_EQ(legs[0].duration, 200);
        EXPECT_EQ(legs[0].rpm, 90);
        EXPECT_EQ(legs[1].duration, 400);
    }
    // Nothing ends at or beyond the workout: nothing is added.
    auto longer = workout({800});
    EXPECT_TRUE(editor::legsToFillPlaylist(*longer, one, two).empty());
}

TEST(EditorPlaylists, TypedStartAndDuration) {
    struct Case {
        double start, duration, max;
        bool ok;
        const char* error;
        double newStart;
    };
    // 240 + 180 = 420 s exceeds 300, and newStart 120 = 300 − 180 would fit. With 380 s, the
    // duration alone is longer than the maximum, so no start is offered. An end of exactly the
    // maximum is accepted.
    for (const Case& c : std::vector<Case>{
             {240, 180, 300, false, "StartPos+Duration 0:07:00,0 longer as max duration (0:05:00)", 120},
             {0, 400, 300, false, "Duration 0:06:40,0 longer as max duration (0:05:00)", -1},
             {400, 10, 300, false, "StartPos later as max duration (0:05:00)", -1},
             {200, 380, 300, false, "StartPos+Duration 0:09:40,0 longer as max duration (0:05:00)", -1},
             {100, 200, 300, true, "", -1}}) {
        const auto check = editor::checkStartDuration(c.start, c.duration, c.max);
        EXPECT_EQ(check.ok, c.ok);
        EXPECT_EQ(check.error, c.error);
        EXPECT_EQ(check.newStart, c.newStart);
    }
}

TEST(EditorPlaylists, MetronomeCadences) {
    struct Case {
        int rpm, cadence;
    };
    // Rounds to the nearest multiple of 5 within 50..110: 52 gives 50, 53 gives 55, 57 gives 55,
    // 58 gives 60. Values above 110 give 110, and 0 or less gives 0.
    for (const Case& c : std::vector<Case>{{0, 0},   {-3, 0},  {1, 50},   {52, 50},   {53, 55},  {57, 55},
                                           {58, 60}, {87, 85}, {88, 90},  {102, 100}, {103, 105}, {107, 105},
                                           {108, 110}, {140, 110}}) {
        EXPECT_EQ(editor::metronomeCadence(c.rpm), c.cadence) << c.rpm;
    }
}

TEST(EditorPlaylists, MetronomePlaylist) {
    auto ex = std::make_unique<TExercise>();
    auto* seq = new TSequence();
    addLeg(*seq, 720, TLegLevel::S, 87);
    addLeg(*seq, 90, TLegLevel::S, 0);
    ex->sequenceList.add(seq);
    const std::string folder = editor::metronomeFolder("/data");
    const char sep = std::filesystem::path::preferred_separator;
    EXPECT_EQ(folder, std::string("/data") + sep + "downloads" + sep + "media" + sep + "freeMedia" + sep + "metronome");
    TPlayList one;
    editor::fillPlaylistWithMetronome(*ex, one, folder);
    // The leg's rpm is overwritten with the cadence that was actually used.
    EXPECT_EQ(seq->legList[0]->rpm, 85);
    ASSERT_EQ(one.count(), 4);
    const std::string file = folder + sep + "085-bpm-Pedalzon.mp3";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(one[i]->filename, file);
        EXPECT_EQ(one[i]->maxDuration, 300);
        EXPECT_EQ(one[i]->bpm, 85);
    }
    EXPECT_EQ(one[0]->duration, 300);
    EXPECT_EQ(one[1]->duration, 300);
    // The 720 s leg is covered by 300 s pieces of the 85 bpm file: 300 + 300 + 120. The rpm-0 leg
    // becomes a 90 s pause whose maximum of 86400 s is one day.
    EXPECT_EQ(one[2]->duration, 120);
    EXPECT_TRUE(one[3]->isPause());
    EXPECT_EQ(one[3]->duration, 90);
    EXPECT_EQ(one[3]->maxDuration, 86400);
}

// Records the calls; fails as often as told.
class RecordingMedia : public editor::MediaServices {
public:
    int failures = 0;
    std::vector<bool> longFlags;
    bool autoFillPlaylist(TPlayList& playlist, const TLegList& legs, int contentType, bool atBegin,
                          const std::string& sportType, bool, bool longWorkout) override {
        EXPECT_EQ(contentType, 0);
        EXPECT_FALSE(atBegin);
        EXPECT_EQ(sportType, "Road");
        longFlags.push_back(longWorkout);
        // Fails while the counter is still positive and decrements it on every call, so failures =
        // 1 fails only the first call.
        if (failures-- > 0) return false;
        for (const TLeg* leg : legs) playlist.addEntry("/m/x.mp3", 0, leg->duration, leg->duration);
        return true;
    }
};

TEST(EditorPlaylists, AutomaticMusic) {
    struct Case {
        int duration, failures;
        std::vector<bool> longFlags;
        bool ok;
    };
    // A 7300 s workout is asked for long music at once. A 3600 s one is asked without, and after
    // one failure it is asked again with the long flag. Two failures end in false. On success the
    // playlist name is the workout file with .pdzp.
    for (const Case& c : std::vector<Case>{{7300, 0, {true}, true},
                                           {3600, 0, {false}, true},
                                           {3600, 1, {false, true}, true},
                                           {3600, 2, {false, true}, false}}) {
        auto ex = workout({c.duration});
        ex->sportType = "Road";
        ex->name = "W";
        ex->filename = "/w/a.pdzx";
        RecordingMedia media;
        media.failures = c.failures;
        TPlayList one;
        editor::EditorLog log;
        EXPECT_EQ(editor::autoFillMusic(media, *ex, one, log), c.ok);
        EXPECT_EQ(media.longFlags, c.longFlags);
        EXPECT_EQ(ex->containsAudio, c.ok);
        EXPECT_EQ(ex->playlist, c.ok ? "/w/a.pdzp" : "");
        EXPECT_EQ(log.back(), c.ok ? "autoFillPlaylist: successful" : "Not enough songs for W /w/a.pdzx");
    }
}

struct ClimbLeg {
    TLegLevel level;
    int duration;
};

std::unique_ptr<TExercise> climbWorkout(const std::vector<ClimbLeg>& legs) {
    auto ex = std::make_unique<TExercise>();
    auto* seq = new TSequence();
    seq->name = "Seq 1";
    for (const ClimbLeg& l : legs) addLeg(*seq, l.duration, l.level);
    ex->sequenceList.add(seq);
    return ex;
}

// Lists each sequence as level+duration per leg, plus any GPX file and offset, and then each entry
// of playlist two as file start/duration.
std::string describe(const TExercise& ex, const TPlayList& two) {
    std::string out;
    for (const TSequence* s : ex.sequenceList) {
        out += s->name + ":";
        for (const TLeg* l : s->legList) out += " " + TLeg::legLevelStr(l->legLevel) + std::to_string(l->duration);
        if (!s->gpxFilename.empty()) out += " @" + s->gpxFilename + "+" + std::to_string(s->gpxOffset);
        out += "\n";
    }
    for (const TPlayEntry* e : two)
        out += e->filename + " " + std::to_string(static_cast<int>(e->startPos)) + "/" +
               std::to_string(static_cast<int>(e->duration)) + "\n";
    return out;
}

TEST(EditorPlaylists, VideoForTheWholeWorkout) {
    struct Case {
        double video, workout;
        std::vector<double> durations;
    };
    // The video repeats until the workout is covered, and the last copy is cut short: 5 over 2
    // gives 2, 2, 1. A video longer than the workout gives a single entry of the workout's length.
    // A zero or negative video length, or a zero workout, adds nothing and keeps the old list.
    const Case cases[] = {
        {2, 5, {2, 2, 1}},
        {2, 4, {2, 2}},
        {300, 120, {120}},
        {2.5, 5.5, {2.5, 2.5, 0.5}},
        {0, 5, {}},
        {-1, 5, {}},
        {2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.video) + " over " + std::to_string(c.workout));
        TPlayList list;
        fill(list, {100});  // what was there before goes
        const int added = editor::fillWithVideo(list, "/m/v.mp4", c.video, c.workout);
        EXPECT_EQ(added, static_cast<int>(c.durations.size()));
        if (c.durations.empty()) {
            EXPECT_EQ(list.count(), 1);  // nothing to fill: the playlist stays
            continue;
        }
        std::vector<double> got;
        for (const TPlayEntry* e : list) {
            got.push_back(e->duration);
            EXPECT_EQ(e->filename, "/m/v.mp4");
            EXPECT_DOUBLE_EQ(e->startPos, 0);
            EXPECT_DOUBLE_EQ(e->maxDuration, c.video);
        }
        EXPECT_EQ(got, c.durations);
        EXPECT_TRUE(list.containsVideo);
        EXPECT_DOUBLE_EQ(list.getDuration(), c.workout);
    }
}

TEST(EditorPlaylists, StrengthClimb) {
    using L = TLegLevel;
    const std::string video = "/media/gpx/climb.mp4";
    {
        auto ex = climbWorkout({{L::S, 300}, {L::XL, 120}, {L::S, 60}, {L::XL, 120}, {L::S, 300}});
        TPlayList two;
        editor::EditorPosition pos;
        editor::EditorLog log;
        ASSERT_TRUE(editor::generateStrengthClimb(*ex, two, video, 600, pos, log));
        // Each hard leg gets its own sequence with the video's GPX file at a running offset, 0 and
        // then 120, and a matching video piece. The easy legs in between become pauses of the same
        // length. Afterwards the position is on the first leg with its full 300 s left.
        EXPECT_EQ(describe(*ex, two),
                  "Seq 1: S300\nSeq 2: XL120 @/media/gpx/climb.mp4.gpx.zip+0\nSeq 3: S60\n"
                  "Seq 4: XL120 @/media/gpx/climb.mp4.gpx.zip+120\nSeq 5: S300\n"
                  "Pause.p 0/300\n/media/gpx/climb.mp4 0/120\nPause.p 0/60\n/media/gpx/climb.mp4 120/120\n"
                  "Pause.p 0/300\n");
        EXPECT_EQ(log.front(), "generateStrengthClimb start");
        EXPECT_EQ(log.back(), "generateStrengthClimb finished");
        EXPECT_EQ(pos.curSeqNr, 0);
        EXPECT_EQ(pos.curLegNr, 0);
        EXPECT_EQ(pos.legDurationRest, 300);
    }
    {
        // Two hard legs share an entry; the video ends within the second.
        auto ex = climbWorkout({{L::S, 60}, {L::L, 400}, {L::XXL, 300}, {L::M, 60}, {L::XL, 100}});
        TPlayList two;
        editor::EditorPosition pos;
        editor::EditorLog log;
        ASSERT_TRUE(editor::generateStrengthClimb(*ex, two, video, 600, pos, log));
        // L400 and XXL300 are consecutive hard legs and share one sequence. Together they need 700
        // s of a 600 s video, so the piece is cut to 600 and the last 100 s become a pause. With
        // the video used up, M60 and the later XL100 get only pauses and no GPX.
        EXPECT_EQ(describe(*ex, two),
                  "Seq 1: S60\nSeq 2: L400 XXL300 @/media/gpx/climb.mp4.gpx.zip+0\nSeq 3: M60\nSeq 4: XL100\n"
                  "Pause.p 0/60\n/media/gpx/climb.mp4 0/600\nPause.p 0/100\nPause.p 0/60\nPause.p 0/100\n");
        EXPECT_NE(std::find(log.begin(), log.end(), "generateStrengthClimb setDur to 600 and addPause in XL"),
                  log.end());
    }
    {
        // Starting hard: the empty first sequence goes, the ride starts on the first hard leg.
        auto ex = climbWorkout({{L::XL, 120}, {L::S, 60}, {L::XL, 120}, {L::S, 60}});
        TPlayList two;
        editor::EditorPosition pos;
        editor::EditorLog log;
        ASSERT_TRUE(editor::generateStrengthClimb(*ex, two, video, 600, pos, log));
        EXPECT_EQ(describe(*ex, two),
                  "Seq 1: XL120 @/media/gpx/climb.mp4.gpx.zip+0\nSeq 2: S60\n"
                  "Seq 3: XL120 @/media/gpx/climb.mp4.gpx.zip+120\nSeq 4: S60\n"
                  "/media/gpx/climb.mp4 0/120\nPause.p 0/60\n/media/gpx/climb.mp4 120/120\nPause.p 0/60\n");
        // No easy leg comes first, so no leading sequence is left. The position points at the
        // first XL leg.
        EXPECT_EQ(pos.curSeqNr, 0);
        EXPECT_EQ(pos.curLegNr, 0);
        EXPECT_EQ(editor::currentLeg(*ex, pos)->duration, 120);
    }
    {
        // An unknown video length changes nothing.
        auto ex = climbWorkout({{L::S, 300}, {L::XL, 120}});
        TPlayList two;
        editor::EditorPosition pos;
        editor::EditorLog log;
        EXPECT_FALSE(editor::generateStrengthClimb(*ex, two, video, -1, pos, log));
        EXPECT_EQ(ex->sequenceList[0]->legList.count(), 2);
        EXPECT_TRUE(two.empty());
    }
    // The first pair of lists wins: 2 rather than 3. The second pair is used only when the first
    // has no match, and no match anywhere gives -1.
    EXPECT_EQ(editor::knownMediaDuration("/a.mp4", {"/b.mp4", "/a.mp4"}, {1, 2}, {"/a.mp4"}, {3}), 2);
    EXPECT_EQ(editor::knownMediaDuration("/a.mp4", {}, {}, {"/a.mp4"}, {3}), 3);
    EXPECT_EQ(editor::knownMediaDuration("/c.mp4", {}, {}, {"/a.mp4"}, {3}), -1);
}

}  // namespace
