#pragma once
// Connections page and rider setup: what the window shell calls and reads. The
// operations are hooks until the rider page lands.

#include "mainform/FormPart.h"

#include <atomic>
#include <cstdint>

class TRider;
class TRiderGrid;
class TTraining;
class TTrainingResult;

class Connections : public mainform::FormPart {
public:
    explicit Connections(TPedalzonF& form);

    // The periodic connection work, run by the tool timer tick.
    mainform::Hook<void(ui::Control* sender)> bleTimerTimer;
    mainform::Hook<void(ui::Control* sender, bool flag)> arrangeConnectionsPage;
    mainform::Hook<void(ui::Control* sender)> myResizeConnections;

    // ---- Buttons of the rider page
    mainform::Hook<void(ui::Control* sender)> btConnectionsBPM1ReconnectClick;
    mainform::Hook<void(ui::Control* sender)> btConnectionsDeleteRiderClick;
    mainform::Hook<void(ui::Control* button)> btConnectionsMore1Click;
    mainform::Hook<void(ui::Control* sender)> btConnectionsNewRiderClick;
    mainform::Hook<void(ui::Control* sender)> btConnectionsReconnectAllClick;
    mainform::Hook<void(ui::Control* sender)> btConnectionsSaveClick;
    mainform::Hook<void(ui::Control* sender)> btConnectionsSearchNewClick;
    mainform::Hook<void(ui::Control* sender)> btConnectionsSetupBackClick;
    mainform::Hook<void(ui::Control* sender)> inputFirstUserProfile;
    // Takes the device chosen in a slot's combo for that slot.
    mainform::Hook<void(ui::Control* combo)> eConnectionsBPM1ClosePopup;

    // ---- Devices and riders
    mainform::Hook<void()> continueReconnectAll;
    // May throw; the caller logs it.
    mainform::Hook<void(ui::Control* sender)> disconnectDevices;
    mainform::Hook<void()> FillConnectionsCombos;
    mainform::Hook<void()> fillDevicesGrid;
    mainform::Hook<void()> fillProfilesGrid;
    mainform::Hook<void()> fillSearchFoundsCombo;
    // Scope 0 power and heart rate, 1 power, 2 heart rate.
    mainform::Hook<void(TRider* rider, bool isRider1, int scope)> setDefaultRiderZones;

    // ---- State the shell reads and sets
    // 1: the next Search New starts without asking (and clears it).
    int searchNewQuestion = 0;

    // ---- Read by the page clicks
    // The number of riders in the riders list.
    mainform::Hook<int()> getRiderCount;

    // ---- Read by the question panel
    // The active riders of the riders list (not owned).
    TRider* rider1 = nullptr;
    TRider* rider2 = nullptr;
    // ---- Called by the ride display tick
    mainform::Hook<void(ui::Control* button, const std::string& caption)> animateButtonDots;
    mainform::Hook<void(std::int32_t row)> deleteDeviceOfGridRow;

    // ---- Sensor value percentage and zone colour
    // Writes a value's current, lap and total cells with the zone colours of the value
    // against its targets (power 0, cadence 1, heart rate 2). Any thread.
    void displaySensorValuePercent(TRiderGrid& grid, const TTraining* ride, const TTrainingResult& result,
                                   int column, std::int32_t curTarget, std::int32_t lapTarget);
    // The zone colour of a rounded percentage of the target.
    static std::uint32_t zoneColor(std::int64_t percent);
    // The group-session grid is shown (set by the group session on the UI thread).
    std::atomic<bool> groupSessionGridShown{false};
};
