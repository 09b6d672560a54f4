#pragma once
// The group grid's looks and its corner click: header cells in the header colours, and for
// sessions of a distance workout the grid mailed as a race result (a ";" separated file).

#include <string>
#include <vector>

class TPedalzonF;
namespace ui {
class Grid;
struct CellLayout;
}  // namespace ui

namespace groupsession {

// One line per grid row, the header included: the cells joined by ";", a ";" in a cell
// written as ",".
std::vector<std::string> raceResultLines(const ui::Grid& grid);
// "RACE_" + the date text with " " as "_" and ":" (and a "/" or a backslash) as "-" + ".csv".
std::string raceResultFileName(const std::string& dateText);
// The receiver of the result: a checked rider's e-mail, else the default address.
std::string raceResultReceiver(TPedalzonF& form);
// The corner cell (0, 0) while it holds its picture: writes the file and mails it.
void sgGroupSessionFixedCellClick(TPedalzonF& form, int col, int row);
void sgGroupSessionGetCellLayout(const TPedalzonF& form, ui::CellLayout& layout, unsigned state);
// The corner picture of a distance workout's grid, or none.
void setGroupGridCorner(TPedalzonF& form, ui::Grid& grid, bool withMail);
void bindGroupGrid(TPedalzonF& form);

}  // namespace groupsession
