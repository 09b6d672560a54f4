#pragma once
// The workout library's entries: one TDisplayExercise per workout code gathering up to four
// media variants, each a workout on disk (TExercise) or a download offer (TDownloadExercise),
// and the rules of the library that need no controls (groups, entry keys, row texts).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "model/Exercises.h"

class TRiderPlan;

enum class TDisplayExerciseType {
    NONE_DISPLAY_EXERCISE_TYPE = 0,
    DISPLAY_EXERCISE_TYPE_AUDIO = 1,
    DISPLAY_EXERCISE_TYPE_BOTH = 2,
    DISPLAY_EXERCISE_TYPE_VIDEO = 3,
    DISPLAY_EXERCISE_TYPE_EXERCISE_ONLY = 4,
};

// One file a download offer still has to fetch.
class TNecessaryFile {
public:
    std::string filename;
    std::string ftpFilename;
    std::string originalFilename;
    std::string info;
    std::string group;
    std::int64_t filesize = 0;
    TDateTime lastUpdate = 0;
    std::int32_t duration = -1;

    // From the download list's texts: the size with "." as thousands separator (empty: -1),
    // the last update as "YYYY-MM-DD hh:mm" (any other length: 0). A size that is no whole
    // number or a 16-character text that is no date throws EConvertError.
    static TNecessaryFile* create(const std::string& filename, const std::string& ftpFilename,
                                  const std::string& originalFilename, const std::string& filesize,
                                  const std::string& lastUpdate, std::int32_t duration,
                                  const TFormatSettings& myFormatSettings);
};

class TNecessaryFileList : public core::ObjectList<TNecessaryFile> {
public:
    explicit TNecessaryFileList(bool ownObjects = true) : core::ObjectList<TNecessaryFile>(ownObjects) {}
    // Removes (and frees) every file of that name.
    void removeFile(const std::string& filename);
    // Sum of the file sizes (sizes below 0 count as 0).
    std::int64_t getSize() const;

    // By kind of file (workout, playlist, zip, image, media list first, in this order).
    static int compareKind(const TNecessaryFile* a, const TNecessaryFile* b);
    // By group, then info (exact texts).
    static int compareInfo(const TNecessaryFile* a, const TNecessaryFile* b);
    Compare Comparer = compareKind;
    Compare ComparerInfo = compareInfo;
    void sort(const Compare& compare);
};

// A workout offered by the download list (data only here).
class TDownloadExercise : public TDisplayExerciseBase {
public:
    TDownloadExercise();
    // A media collection ("video", "music", "metro"): its files' durations above 0 summed;
    // any other offer: duration.
    std::int32_t getDuration() override;
    // Bytes still to fetch (sizes above 0).
    std::int64_t getFileSize() const;
    // uploaded when set, else the latest last update of the files; 0 for none.
    TDateTime getLastUpdate() const;

    std::string pdzxFilename;
    std::string pdzpFilename;
    std::string gpxFilename;
    std::string workoutfilename;
    std::unique_ptr<std::vector<std::string>> pdzxContent;
    std::unique_ptr<std::vector<std::string>> pdzpContent;
    std::unique_ptr<std::vector<std::string>> gpxContent;
    std::string startImage;
    std::unique_ptr<std::vector<std::string>> playlist;
    TDateTime uploaded = 0;
    std::int32_t duration = 0;
    bool statusNew = false;
    bool doSecondCheck = false;
    TNecessaryFileList necessaryFileList{true};
    bool hasPlaylist1Content = false;
    bool hasPlaylist2Content = false;
    bool hasGPXData = false;
};

using TDisplayExercisePtr = std::shared_ptr<TDisplayExerciseBase>;

// The variants of one workout code. A variant stays alive while the workout is current
// (the form holds it too), so the slots share ownership.
class TDisplayExercise {
public:
    std::string code;
    std::string image;
    std::string plan;
    TDisplayExercisePtr audioExercise;
    TDisplayExercisePtr videoExercise;
    TDisplayExercisePtr audioVideoExercise;
    TDisplayExercisePtr exerciseOnly;

    int getCount() const;
    int getDownloadCount() const;
    bool hasVideoEntry() const;
    bool hasAudioEntry() const;
    TDisplayExercisePtr getHighestExerciseType() const;
    TDisplayExercisePtr getCurrentExerciseType(TDisplayExerciseType currType, int forPlay) const;
    void removeFile(const TDownloadExercise* downloadExercise, const std::string& filename);
    void removeExercise(const TDisplayExerciseBase* exerciseBase);

    // The slot a variant's media flags select.
    TDisplayExercisePtr& slotFor(const TDisplayExerciseBase& entry);
};

bool isLocalExercise(const TDisplayExerciseBase* entry);
bool isDownloadExercise(const TDisplayExerciseBase* entry);

class TDisplayExerciseList : public core::ObjectList<TDisplayExercise> {
public:
    explicit TDisplayExerciseList(bool ownObjects = true);

    // The library's order: planned dates, local before offers, Free/Test/Standard/My
    // groups, then names ignoring case.
    static int compareEntries(const TDisplayExercise* a, const TDisplayExercise* b);
    Compare Comparer;
    void sort(const Compare& compare);

    // Files a workout or offer into the group of its code; the list owns it from now on.
    void addEntry(TDisplayExercisePtr entry);
    // "<index>-B/-V/-A/-E" of the variant whose file is `filename`; empty when none.
    std::string searchForFilename(const std::string& filename) const;
    void removeFiles(const TDownloadExercise* downloadExercise);
    TDisplayExercisePtr getNextPlanExercise(const TRiderPlan* riderPlan) const;
    int getVersionLower6Count(bool onlyRatioExercise) const;
};

namespace library {

// The group of a workout lying directly in the user's folder: "My" plus the suffix its
// file name (without folder) selects.
std::string myFolderGroup(const std::string& fileName, const std::string& code);

// Decoded library entry key: "<index>" or "<index>-<suffix>".
struct EntryKey {
    bool valid = false;
    int index = -1;
    std::string suffix;  // "" for a plain index
    bool suppressAudio = false;
    bool suppressVideo = false;
};
EntryKey decodeEntryKey(const std::string& key);
// The entry's slot for a key's suffix (null for an unknown suffix).
TDisplayExercisePtr slotForSuffix(const TDisplayExercise& entry, const std::string& suffix);

// Column 9 of a grid row: "/C:n" by the entry's media plus "P:X/" (local) or "D:X/".
std::string contentCode(const TDisplayExercise& entry, const TDisplayExerciseBase* variant);
// Name of the content icon for the variant's media (without the style suffix).
std::string contentIconName(const TDisplayExerciseBase& variant);

}  // namespace library
