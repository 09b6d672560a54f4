#pragma once
// The workout model: a TExercise holds sequences (TSequence), a sequence holds
// legs (TLeg). TDisplayExerciseBase is the common base of everything shown in a
// workout list.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "core/StringLists.h"
#include "model/TranslationList.h"

// Course data of a sequence, owned by it.
class TGPXList;
class TGPXRawList;
class TGPXBounds;
class TRLVContent;
// The rider's speed model.
class TMySpeedCalculator;

// Intensity zone of a leg.
enum class TLegLevel : std::uint8_t { XS = 0, S, M, L, XL, XXL, XXXL };
// Difficulty of a workout.
enum class TExerciseLevel : std::uint8_t { BEGINNER = 0, ADVANCED, PRO, ALL };
// Kind of workout.
enum class TExerciseType : std::uint8_t { ENDURANCE = 0, SPEED, HIIT, POWER, RECOM, TEST, RACE, MISC };

class TLeg;
class TSequence;
class TExercise;

// A list of legs; owning inside a sequence, non-owning as a flattened view.
class TLegList : public core::ObjectList<TLeg> {
public:
    explicit TLegList(bool ownsObjects = true) : core::ObjectList<TLeg>(ownsObjects) {}
};

// The sequences of a workout, in ride order.
class TSequenceList : public core::ObjectList<TSequence> {
public:
    explicit TSequenceList(bool ownsObjects = true) : core::ObjectList<TSequence>(ownsObjects) {}
};

class TLeg {
public:
    TLeg() = default;
    virtual ~TLeg() = default;
    TLeg(const TLeg&) = delete;
    TLeg& operator=(const TLeg&) = delete;

    TLegLevel legLevel = TLegLevel::XS;
    std::int32_t rpm = 0;
    std::int32_t levelRatio = 0;
    std::int32_t levelRatioEnd = -1;
    std::int32_t levelResistance = -99;
    std::int32_t levelRatio5s = -1;
    std::int32_t levelRatio1m = -1;
    std::int32_t levelResistanceAlt1 = -99;
    std::int32_t levelResistanceAlt2 = -99;
    bool bpmDefault = false;
    std::int32_t bpmMin = 0;
    std::int32_t bpmMax = 0;
    std::int32_t duration = 0;
    std::int32_t targetMeter = -1;
    std::string position;
    std::string comment;
    std::string displayChange;
    TTranslationList positionTrans;
    TTranslationList commentTrans;

    // A copy of the targets, duration, position, comment and distance; no
    // displayChange, empty translation lists.
    std::unique_ptr<TLeg> copyLeg() const;
    // Level XS at 55 % for 900 s, every other target unset.
    void setStandardLeg();
    // The heart-rate target: mean of both bounds, or the one that is set, or -1.
    std::int32_t getBPM() const;
    // Takes a block "[5s/1m/alt1/alt2]" out of the comment into the four targets.
    void checkComment();

    std::string getLegLevelStr() const;
    std::string getLegLevelStrX() const;
    std::uint32_t getLegLevelColor() const;
    // Opaque and translucent colour of a level number; white for any other number.
    static std::uint32_t getLegLevelColorX(int index);
    static std::uint32_t getLegLevelColorY(int index);
    // Short text of a level ("XS" ... "XXXL"); "-" for any other value.
    static std::string legLevelStr(TLegLevel level);
};

// The course members are only declared here: constructor and destructor are
// defined where the course classes are complete.
class TSequence {
public:
    TSequence();
    virtual ~TSequence();
    TSequence(const TSequence&) = delete;
    TSequence& operator=(const TSequence&) = delete;

    std::string name;
    std::string comment;
    TTranslationList nameTrans;
    TTranslationList commentTrans;
    std::int32_t loops = 1;
    std::int32_t gpxOffset = 0;
    std::int32_t minGpxStepDur = 0;
    std::int32_t maxGpxStepDur = -1;
    TLegList legList{true};
    std::unique_ptr<TGPXList> gpxList;
    std::unique_ptr<TGPXRawList> gpxRawList;
    std::string gpxFilename;
    bool skipFirstLeg = false;
    bool skipLastLeg = false;
    bool gpxDisplayAllPoints = false;
    double maxLat = 0;
    double minLat = 0;
    double maxLon = 0;
    double minLon = 0;
    std::unique_ptr<TGPXBounds> gpxBounds;
    std::unique_ptr<TRLVContent> rlvContent;

    // Durations in seconds (with loops and skips; one pass).
    std::int32_t getDuration() const;
    std::int32_t getDurationWithoutLoop() const;

    // Reads the course file into the course lists.
    bool readGPX(std::int32_t exerciseDur, float rectWidth, bool osMap, TMySpeedCalculator* speedCalc,
                 const std::string& sportType, bool ignoreDuration, std::int32_t smoothFactor);
};

class TDisplayExerciseBase {
public:
    virtual ~TDisplayExerciseBase() = default;

    // Duration of the workout in seconds.
    virtual std::int32_t getDuration() = 0;

    std::string name;
    std::string plan;
    std::string code;
    std::string comment;
    std::string description;
    std::string author;
    std::string image;
    std::string group;
    std::string sportType;
    std::string filename;
    std::string workoutStruct;
    bool containsVideo = false;
    bool containsAudio = false;
    bool bpmErg = false;
    std::int32_t np = 0;
    std::int32_t tss = 0;
    std::int32_t durationNP = 0;
    std::int32_t platformSource = 0;
    TExerciseLevel exerciseLevel = TExerciseLevel::BEGINNER;
    TExerciseType exerciseType = TExerciseType::ENDURANCE;

    std::string getExerciseLevelStr() const;
    std::string getExerciseLevelStrTrans() const;
    std::string getExerciseTypeStr() const;
    std::string getExerciseTypeStrTrans() const;
    std::string getExerciseTypeStrToStore() const;
    // The same texts for a value; "-" for a value outside the enumeration.
    static std::string exerciseLevelStr(TExerciseLevel level);
    static std::string exerciseTypeStr(TExerciseType type);
    static std::string exerciseTypeStrToStore(TExerciseType type);

    // Normalized power and training stress from workoutStruct.
    std::int32_t calcNP(std::int32_t ftp);
    std::int32_t calcTSS(std::int32_t ftp);
    // sportType is exactly a bike sport; one with altitude.
    bool isBike() const;
    bool hasAltitude() const;
};

class TExercise : public TDisplayExerciseBase {
public:
    TExercise();
    ~TExercise() override;
    TExercise(const TExercise&) = delete;
    TExercise& operator=(const TExercise&) = delete;

    std::string playlist;
    std::string nameSuffix;
    std::string originalCode;
    std::string originalComment;
    std::string plannedDate;
    std::string originalFilename;
    std::string tmpDescription;
    TTranslationList nameTrans;
    TTranslationList commentTrans;
    TTranslationList descriptionTrans;
    TTranslationList planTrans;
    TSequenceList sequenceList{true};
    std::int32_t maxLevelRatioDisplay = 100;
    std::int32_t nrInFile = 0;
    std::int32_t versionNr = 6;
    std::int32_t smoothFactor = 0;
    std::string startImage;
    TDateTime lastUpdate = 0;
    bool ratioExercise = false;
    bool freeAfter = false;
    bool avoidFree = false;
    bool addWarmUpCoolDownToGPX = false;
    bool importedExercise = false;
    bool sendOnlyRatio100Results = false;
    std::string sendResultTo;
    std::string leaderboard;
    // Set by the reader when the file could not be read to its end: the workout
    // holds only what was read and saveAs refuses to write it.
    bool incomplete = false;

    // The folder of `filename` with its final separator; empty without a file.
    std::string getDirectory() const;

    // ---- Workout file ----
    // Writes the workout to `filename` (other workouts of the same file are kept).
    void saveAs(const std::string& appPath, const std::string& programData,
                const std::string& externalDevice1, const std::string& externalDevice2);

    // ---- Durations, ride order and load figures ----
    std::int32_t getDuration() override;
    std::int32_t getDurationExt() const;
    std::int32_t getLegCount() const;
    // Non-owning lists of the legs in ride order (and reversed).
    TLegList getAllLegs() const;
    TLegList getAllLegsReverse() const;
    void setWorkoutStruct();

    // ---- Queries ----
    bool isEmpty() const;
    bool isK3possible() const;
    bool containsLoops() const;
    bool containsGPXParts() const;
    bool containsStructuredParts() const;
    std::int32_t containsExternalGPXParts() const;
    std::string getExternalGPXPart() const;
    bool containsTargetDistance() const;
    bool hasRPMInfos() const;
    bool containsLevelResistanceAlt() const;
    bool containsLevelResistanceAltForAllLegs() const;
    bool containsLevelResistanceAltForAllLegsOnlyAlt1() const;
    std::int32_t getMaxLegCommentRows() const;
    // sportType in lower case is a bike sport.
    bool isBike() const;
    std::int32_t getMaxRPM() const;
    std::int32_t getMaxLevelRatio() const;
    std::int32_t getMaxWatt(std::int32_t ftp, std::int32_t ftpS, std::int32_t ftpM) const;
    std::int32_t getMaxBPM(std::int32_t maxBPM) const;
    void autoSetExerciseType();
    std::string toDebugString() const;

    // ---- Workout code ----
    std::string checkForCode(const std::string& codeFilename, const std::string& appPath,
                             const std::string& programData, const std::string& externalDevice1,
                             const std::string& externalDevice2);

    // ---- Courses ----
    bool readGPXData(float rectWidth, bool allowOsMap, TMySpeedCalculator* speedCalc, bool ignoreDuration,
                     std::int32_t smoothFactor);
    std::string getGPXInfoStr(const TFormatSettings& myFormatSettings, const std::string& language,
                              std::int32_t startSeq, std::int32_t firstSeqGPX, bool withAltitude);
    bool isRatioExercise() const;
    void fillForGPXExercise(float rectWidth, const std::string& filename, bool allowOsMap,
                            TMySpeedCalculator* speedCalc, std::int32_t smoothFactor);
    void addforGPXExercise(float rectWidth, const std::string& filename, bool allowOsMap,
                           TMySpeedCalculator* speedCalc, std::int32_t smoothFactor);
};

// A list of workouts. Not sorted by itself: sort it with `Comparer`.
class TExerciseList : public core::ObjectList<TExercise> {
public:
    explicit TExerciseList(bool ownObjects);

    // Folder of the file (both files set), then name; ordinal.
    static int compareExercises(const TExercise* a, const TExercise* b);
    Compare Comparer;

    // Stable sort that stays defined for comparers that are not strict orders.
    void sort(const Compare& compare);

    // The empty free-training workout; the caller owns it.
    static std::unique_ptr<TExercise> createEmptyExerciseX(bool isRun, const std::string& sportType);
    // The same, inserted at position 0 of this list.
    TExercise* createEmptyExercise(bool isRun, const std::string& sportType);

    // Appends every workout of a workout file that passes the sport filter.
    // False only when the file was invalid and deleted.
    bool read(const std::string& filename, const std::string& language, const std::string& appPath,
              const std::string& programData, const std::string& externalDevice1,
              const std::string& externalDevice2, const std::string& sportType);

    // Sets the library group of every workout from its folder or plan.
    void workGroup(const std::string& path);
};

// List entries of any workout kind. Not sorted by itself: sort it with `Comparer`.
class TDisplayExerciseBaseList : public core::ObjectList<TDisplayExerciseBase> {
public:
    explicit TDisplayExerciseBaseList(bool ownObjects);

    // By name; ordinal.
    static int compareNames(const TDisplayExerciseBase* a, const TDisplayExerciseBase* b);
    Compare Comparer;

    void sort(const Compare& compare);
};
