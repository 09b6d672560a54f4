#pragma once
// The zones page: for rider 1 and rider 2 the power (or pace) zones and the heart-rate zones,
// each a table of up to seven rows the rider can rename, bound, add, delete and reset. Typing
// marks a table changed; leaving a bound field applies the rows as the rider's individual
// zones; leaving the tab saves them (the main window calls the save handlers).

#include <array>
#include <cstdint>
#include <string>

#include "ui/Control.h"

class TRider;

// What the page needs of the main window.
class TZonesHost {
public:
    virtual ~TZonesHost() = default;
    // "Save Connections": writes the riders-and-devices file.
    virtual void saveConnections() = 0;
    // Asks whether the platform's zones (power or heart rate) replace the table; the answer
    // comes back through displayZones.
    virtual void askPlatformZones(TRider* rider, bool power, const std::string& question) = 0;
};

namespace zones {

// A pace in seconds per kilometre as the page shows it: "m:ss" per kilometre, or per mile
// without metric units.
std::string paceText(std::int32_t secondsPerKm, bool metric);
// A typed pace back in seconds per kilometre: "m:ss", or seconds alone (then `text` is
// rewritten as "m:ss"); empty gives -1. A text that does not convert gives -1, is logged and
// kept as typed.
std::int32_t readPace(std::string& text, bool metric);

// The visible rows of a table with `count` zones.
struct RowStates {
    bool addEnabled = false;
    // Index 1..7.
    std::array<bool, 8> rowShown{};
    std::array<bool, 8> deleteShown{};
    std::array<bool, 8> upperShown{};
};
RowStates rowStates(int count);

}  // namespace zones

class TfZones : public ui::Form {
public:
    explicit TfZones(const std::string& formFile);

    struct Row {
        ui::Control* swatch = nullptr;
        ui::Edit* name = nullptr;
        ui::Edit* from = nullptr;  // rows 2..7
        ui::Control* dash = nullptr;
        ui::Edit* upper = nullptr;  // rows 1..6; watt or heart rate
        ui::Edit* pace = nullptr;   // rows 1..6 of the power table
        ui::Image* del = nullptr;
    };
    struct Table {
        bool power = true;
        ui::Control* names = nullptr;
        ui::Control* values = nullptr;
        ui::Label* title = nullptr;
        ui::Image* add = nullptr;
        ui::Image* reset = nullptr;
        std::array<Row, 8> rows{};  // 1..7
    };
    struct Panel {
        ui::Control* user = nullptr;
        ui::Label* profileName = nullptr;
        ui::Image* save = nullptr;
        Table pwr;
        Table bpm;
    };

    TZonesHost* mainForm = nullptr;
    TRider* rider1 = nullptr;
    TRider* rider2 = nullptr;
    bool metricSystem = true;
    bool rider1PWRChanged = false;
    bool rider1BPMChanged = false;
    bool rider2PWRChanged = false;
    bool rider2BPMChanged = false;
    float xwidth = 0;
    float xheight = 0;
    std::array<Panel, 2> panels{};

    void init(TZonesHost* host, bool metric);
    void translate() {}
    void displayZones(TRider* rider, bool isRider1, bool resetSaveButton, float xwidthV, float xheightV);
    std::int32_t getPace(ui::Edit* edit);

    // Handlers (rider 1 and rider 2 alike; the sender names the rider and the row).
    void zoneKeyUp(ui::Control* sender);
    void boundExit(ui::Control* sender);
    void btZonesAddClick(ui::Control* sender);
    void btZonesDeleteClick(ui::Control* sender);
    void btZonesSave1Click(ui::Control* sender) { applyZones(true, sender); }
    void btZonesSave2Click(ui::Control* sender) { applyZones(false, sender); }
    void btResetZonesClick(ui::Control* sender);

private:
    void bindPanel(int r);
    void fillPower(int r, TRider& rider);
    void fillBPM(int r, TRider& rider);
    void applyRowStates(Table& t, int count, bool runner);
    void arrangeZoneRows(float height);
    void layoutPage();
    void layoutCommon();
    void updateSaveButton(bool isRider1);
    void applyZones(bool isRider1, ui::Control* sender);
    void deleteRow(int r, Table& t, int d);
    bool& changedFlag(int r, bool power);
    // The rider (0 or 1), the table and the row a control of the page belongs to.
    bool locate(const ui::Control* c, int& r, Table*& t, int& row);
};
