#pragma once
// The fitness-test form: for rider 1 and rider 2 the best powers over 5 s to 20 min with the
// threshold, critical power, anaerobic work capacity and VO²max derived from them and a table
// of heart-rate and power ranges; the heart-rate table of the second tab; the do-it-yourself
// diagnostic and the power profile of one rider. One grid and one memo serve every view.

#include <array>
#include <cstdint>
#include <string>

#include "core/FormatSettings.h"
#include "ui/Control.h"

class TRider;
class TLeg;

class TFBPM : public ui::Form {
public:
    explicit TFBPM(const std::string& formFile);

    // ---- Controls
    ui::Label* lBPMZones1 = nullptr;
    ui::Label* lBPMZones2 = nullptr;
    ui::Control* pBPM = nullptr;
    ui::Label* lBPMTitle1 = nullptr;
    ui::Label* lBPMTitle2 = nullptr;
    std::array<ui::Label*, 2> lBPMRider{};
    // Captions and fields in the order 5 s, 20 s, 1 min, 4 min, 5 min, 20 min.
    std::array<ui::Label*, 6> captions{};
    std::array<std::array<ui::Edit*, 6>, 2> fields{};
    std::array<ui::Label*, 2> lBPMFTP{}, lBPMCP{}, lBPMAWC{}, lBPMVO2MAX{};
    std::array<ui::Button*, 2> btBPMProfile{}, btBPMDIY{};
    ui::Grid* sgBPM = nullptr;
    ui::Memo* mBPM = nullptr;

    // ---- Fields
    TRider* rider1 = nullptr;
    TRider* rider2 = nullptr;
    bool rider1Active = false;
    bool rider2Active = false;
    TLeg* curLeg = nullptr;
    bool metricSystem = true;
    TFormatSettings myFormatSettings = core::fileFormatSettings();
    // The rider page's FTP fields and its save button (the main window's).
    ui::Edit* eFTP1 = nullptr;
    ui::Edit* eFTP2 = nullptr;
    ui::Control* btSave = nullptr;
    float xwidth = 0;
    float tabHeight = 0;
    float tabWidth = 0;

    // Builds the power-ranges page (forceBPM false) or the heart-rate table; -1 for a size
    // skips the steps that depend on it.
    void processBPMForm(ui::Control* sender, bool rider1ActiveV, bool rider2ActiveV, TRider* rider1V, TRider* rider2V,
                        float tabWidthV, float tabHeightV, TLeg* curLegV, bool forceBPM);
    // Restyles the grid and highlights the rows of a heart-rate range (-1: none).
    void tiBPMTextColor(bool beginUpdate, std::int32_t bpmMin, std::int32_t bpmMax);
    void translate();
    void setFontSize(float size);

    // Handlers.
    void bestExit(ui::Control* sender);
    void eBPM5s1Change(ui::Control* sender);
    void btBPMDIY1Click(ui::Control* sender);
    void btBPMProfile1Click(ui::Control* sender);
    void btBPMShowBPMClick(ui::Control* sender);
    void sgBPMGetCellLayout(int col, int row, ui::CellLayout& layout, unsigned state);
    void btBPMProfile1MouseEnter(ui::Control* sender);
    void btBPMProfile1MouseLeave(ui::Control* sender);

private:
    void powerRangesPage();
    void heartRateTable();
    void riderBlock(int n, TRider& rider, std::int32_t ftp, std::int32_t& threshold);
    void setChange(int n, bool attached);
    // The rider (0, 1) and the value (0..5) of an input field; false for other controls.
    bool locateField(const ui::Control* c, int& n, int& k) const;
    // Column 4 of the power ranges, column 0 of the profile: words wrap.
    int wrapColumn_ = -1;
};
