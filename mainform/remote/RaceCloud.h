#pragma once
// The race operations of the cloud gateway on the event component: finding events by pass
// code, reading an event with its categories, runs and athletes, the next-run poll, the
// organizer's run preparation and the athletes' result times; and the component's answer
// handlers, which route every answer by the request state it was made in.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "forms/RaceEvent.h"
#include "mainform/cloud/MyCloudHelper.h"

class TPedalzonF;

// What the event answers are handed to (the event form).
class TRaceEventSink {
public:
    virtual ~TRaceEventSink() = default;
    // Lines "id|name|date|lanes"; null when the lookup failed.
    virtual void displayEventQueryResult(const std::vector<std::string>* list) = 0;
    virtual void openEventStep2() = 0;
    virtual void errorOpenEventStep2(const std::string& detail) = 0;
    // The next run's id as decimal text, "|" and the last refresh time.
    virtual void processNextRunIDResponse(const std::string& text) = 0;
    virtual void prepareRace(bool success) = 0;
    // The event being read (none: the answers are dropped).
    virtual TRaceEvent* openRaceEvent() = 0;
    virtual std::int64_t openEventID() const = 0;
};

class TRaceCloud {
public:
    TRaceCloud(TMyCloudHelper& helper, TPedalzonF& form);
    TRaceCloud(const TRaceCloud&) = delete;
    TRaceCloud& operator=(const TRaceCloud&) = delete;

    TMyCloudHelper& helper;
    TPedalzonF& form;
    TRaceEventSink* sink = nullptr;

    // The role the event is opened with (-1: asked), whether the read is a refresh, and when.
    int eventTmpRole = -1;
    bool eventTmpFromRefresh = false;
    TDateTime eventTmpRefreshDate = 0;

    // Binds the event component's answers to the handlers below.
    void bindHandlers();
    void unbindHandlers();

    // ---- Operations (UI thread; getNextRunID also from the lane-wait thread)
    void connect();
    void getCloudRaceEvents(const std::string& password);
    static std::unique_ptr<std::vector<std::string>> processEventQueryResult(const online::cloud::CloudResult& result,
                                                                             const std::vector<online::cloud::CloudRow>& rows);
    // Starts reading an event into a new record; the answers fill it.
    std::unique_ptr<TRaceEvent> openCloudRaceEvent(const std::string& id);
    void setEventValues(TRaceEvent& raceEvent, const std::vector<online::cloud::CloudRow>& rows);
    void prepareRequestCloudRaceEvent(std::int64_t id);
    void getNextRunID();
    void resetNextRaceID(std::int64_t id);
    // The organizer's run list is shown: the event table's metadata is loaded ahead.
    void preparePrepareRace();
    // Writes the chosen run as the event's next run (after its group session was created).
    void writeNextRunID(std::int64_t eventId, std::int64_t runId);
    // A ride has a result to store: selects the athlete table and loads its metadata.
    void requestAthleteResultWrite();

    // ---- Answers of the event component
    void csEventTablesRequestTestTokensResult(const online::cloud::CloudResult& result);
    void csEventTablesAccessDenied(const online::cloud::CloudResult& result);
    void csEventTablesConnected();
    void csEventTablesGetMetaData(const online::cloud::CloudResult& result);
    void csEventTablesQuery(const online::cloud::CloudResult& result);
    void csEventTablesUpdate(const online::cloud::CloudResult& result);

private:
    TCSEventTable state() const { return helper.curEventTable; }
    void setState(TCSEventTable s) { helper.curEventTable = s; }
    online::cloud::TCloudDataStore& store() { return helper.csEventTables; }
    void selectAndLoad(const std::string& table);
    void showConnectError(const std::string& detail);
};

// The state's name as the log writes it.
std::string eventTableStateName(TCSEventTable state);
