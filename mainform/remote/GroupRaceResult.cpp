/*
 * Styles the group-session grid and turns a click on its top-left corner into a mailed CSV of the
 * grid. bindGroupGrid attaches the layout and click handlers; setGroupGridCorner puts the e-mail
 * picture into cell (0, 0), and the click acts only while that picture is there. A click finds the
 * receiver from the checked riders, writes the rows as ";"-separated lines into the trainings
 * folder under a name made from the date, then mails the file. The handlers capture the form by
 * reference, so the form must outlive the grid's handlers.
 */
#include "mainform/remote/GroupRaceResult.h"

#include <exception>

#include "core/Clock.h"
#include "core/FileUtilsPaths.h"
#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/StringUtilsDate.h"
#include "core/StringUtilsIds.h"
#include "forms/EmailUtils.h"
#include "mainform/remote/GroupSessions.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/Rider.h"
#include "ui/Control.h"

namespace groupsession {

namespace {

bool riderChecked(TPedalzonF& form, const char* box) {
    const ui::Control* c = form.findChild(box);
    // When an enableCheckBoxList exists and the box is found, its recorded state wins; otherwise
    // the control itself decides, even when it is null.
    if (form.enableCheckBoxList && c) return form.enableCheckBoxList->getCurrentState(c);
    return mainform::isCheckedBox(c);
}

}  // namespace

std::vector<std::string> raceResultLines(const ui::Grid& grid) {
    std::vector<std::string> lines;
    // The loops start at 0, so header rows are written too. Example: cells "Anna" and "12;3" give
    // "Anna;12,3".
    for (int row = 0; row < grid.rowCount(); ++row) {
        std::string line;
        for (int col = 0; col < grid.colCount(); ++col) {
            std::string text = grid.cellText(col, row);
            for (char& ch : text)
                if (ch == ';') ch = ',';
            line += (col ? ";" : "") + text;
        }
        lines.push_back(line);
    }
    return lines;
}

std::string raceResultFileName(const std::string& dateText) {
    std::string name = dateText;
    // Example: "a b:c" becomes "RACE_a_b-c.csv".
    for (char& ch : name) {
        if (ch == ' ') ch = '_';
        // A date separator of the format settings never makes a folder of the name.
        else if (ch == ':' || ch == '/' || ch == '\\') ch = '-';
    }
    return "RACE_" + name + ".csv";
}

std::string raceResultReceiver(TPedalzonF& form) {
    const TRider* r1 = form.workoutRun.rider1;
    const TRider* r2 = form.workoutRun.rider2;
    // Rider 1 is tried before rider 2. A checked rider without an e-mail falls through to the next
    // choice.
    if (riderChecked(form, "cbConnectionsRider1") && r1 && !r1->email.empty()) return r1->email;
    if (riderChecked(form, "cbConnectionsRider2") && r2 && !r2->email.empty()) return r2->email;
    return form.connections.getDefaultEmail();
}

void sgGroupSessionFixedCellClick(TPedalzonF& form, int col, int row) {
    auto* grid = dynamic_cast<ui::Grid*>(form.findChild("sgGroupSession"));
    // Only the corner cell reacts; other header cells return quietly.
    if (!grid || col != 0 || row != 0) return;
    const ui::GridCell* corner = grid->cellIf(0, 0);
    // The picture acts as the switch: setGroupGridCorner with withMail false removes it, and then
    // no mail is sent.
    if (!corner || !corner->bitmap) return;
    const std::string receiver = raceResultReceiver(form);
    // The date text is taken once, so the file name and the mail subject carry the same text.
    const std::string dateText = TStringUtils::myDatetimeToStr(core::Clock::now(), form.myShortFormatSettings);
    // The address is checked before writing, so an invalid address leaves no file behind.
    if (!TStringUtils::isValidEmailAddress(receiver)) {
        form.showInfo(receiver + " " + translation::get(3037, "is not a valid eMail-address"), mtInformation);
        return;
    }
    const auto* folder = form.findChildAs<ui::TextControl>("eConfigMyTrainingsDirectory");
    const std::string file =
        TFileUtils::adjustDir(folder ? folder->text : std::string()) + raceResultFileName(dateText);
    try {
        TFileUtils::writeFile2(file, raceResultLines(*grid));
    } catch (const std::exception& e) {
        mlog::info("Race result not written: " + std::string(e.what()));
        return;
    }
    TEMailUtils::sendEmail(receiver, "Pedalzon: " + of(form).qcode + " " + dateText,
                           translation::get(3156, "Attached you will find the result of a Group-Race in csv-Format."),
                           file, false, false, translation::get(2390, "mail send successfully:") + " " + receiver,
                           translation::get(2391, "mail can´t be sent to:") + " " + receiver, 0, 0,
                           TEMailUtils::settings.supportEmail);
}

void sgGroupSessionGetCellLayout(const TPedalzonF& form, ui::CellLayout& layout, unsigned state) {
    layout.stroke.thickness = 0;
    // Every cell loses its border; only fixed cells get the header font colour and a two-colour
    // gradient.
    if (!(state & ui::CellFixed)) return;
    layout.fontColor = form.gridHeaderFontColor;
    layout.fill.kind = ui::BrushKind::Gradient;
    layout.fill.color = form.gridHeaderColor;
    layout.fill.color2 = form.gridHeaderColor1;
}

void setGroupGridCorner(TPedalzonF& form, ui::Grid& grid, bool withMail) {
    grid.setCellBitmap(0, 0, withMail ? form.getFNCBitmap("Email") : nullptr);
    // The stretch flag follows withMail, but is set only when the grid has a cell (0, 0).
    if (ui::GridCell* corner = grid.rowCount() > 0 && grid.colCount() > 0 ? &grid.cell(0, 0) : nullptr)
        corner->controlStretched = withMail;
}

void bindGroupGrid(TPedalzonF& form) {
    auto* grid = dynamic_cast<ui::Grid*>(form.findChild("sgGroupSession"));
    if (!grid) return;
    grid->onGetCellLayout = [&form](ui::Grid*, int, int, ui::CellLayout& layout, unsigned state) {
        sgGroupSessionGetCellLayout(form, layout, state);
    };
    grid->onCellClick = [&form](ui::Grid* g, int col, int row) {
        // Clicks in data rows are ignored; fixed rows go to the corner handler, which then checks
        // for cell (0, 0).
        if (row < g->fixedRows) sgGroupSessionFixedCellClick(form, col, row);
    };
}

}  // namespace groupsession
