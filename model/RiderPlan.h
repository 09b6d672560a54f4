#pragma once
// A rider's training plan: the plan's name, when it was started and the
// workouts of it the rider has done, kept in an XML file per rider.

#include <cstdint>
#include <string>

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "core/StringLists.h"

// One done workout.
class TRiderPlanDoneEntry {
public:
    std::string exerciseCode;
    std::string exerciseFilename;
    TDateTime doneAt = 0;  // 0 for a workout marked done by hand
    std::int32_t planDuration = 0;
    std::int32_t doneDuration = 0;
};

// The done workouts in the order they were first recorded; owns its entries.
class TRiderPlanDoneList : public core::ObjectList<TRiderPlanDoneEntry> {
public:
    TRiderPlanDoneList() : core::ObjectList<TRiderPlanDoneEntry>(true) {}
};

class TRiderPlan {
public:
    TRiderPlan() = default;
    TRiderPlan(const TRiderPlan&) = delete;
    TRiderPlan& operator=(const TRiderPlan&) = delete;

    // Sets the rider, the plan's name and activatedAt (now); the done list and
    // lastUpdate stay as they are.
    void createNewRiderPlan(const std::string& riderId, const std::string& plan);
    // Records a done workout: overwrites the first entry with the same code (or,
    // for an empty code, the same file name), else appends one. lastUpdate := now.
    void addDoneExercise(const std::string& exerciseCode, const std::string& exerciseFilename,
                         std::int32_t planDuration, std::int32_t doneDuration, TDateTime doneAt);
    // Removes the last entry with this code; nothing for an empty code.
    void removeDoneExercise(const std::string& exerciseCode);

    // Writes the plan file (through a temporary file). A failure, or a name
    // holding NUL or a ".." folder step, is logged and nothing is written.
    void writeXML(const std::string& filename, const TFormatSettings& myFormatSettings);
    // Reads the plan file into this plan (the done list is appended to). A file
    // that cannot be read, or a name holding NUL or a ".." folder step, is
    // logged and the plan stays as it was.
    void readXML(const std::string& filename, const TFormatSettings& myFormatSettings);

    // The plan file of a rider: appPathRef + "RiderPlan_" + riderId + ".pzrp".
    // Empty (and logged) when the id could name a file outside appPathRef
    // itself: "." or "..", or an id holding "/", "\" or NUL.
    static std::string riderPlanFilename(const std::string& appPathRef, const std::string& riderId);

    std::string riderID;
    std::string plan;
    TDateTime activatedAt = 0;
    TDateTime lastUpdate = 0;
    TRiderPlanDoneList doneList;
};
