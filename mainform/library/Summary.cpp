// The speed model and the course summary of the workout being opened.
#include <cctype>
#include <string>

#include "core/Clock.h"
#include "core/MyTranslate.h"
#include "mainform/display/DisplayUnits.h"
#include "mainform/library/Sort.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/shell/PedalzonF.h"
#include "model/Rider.h"
#include "model/SpeedCalculator.h"

namespace workoutlibrary {

namespace {

// The number a figure of the summary starts with, in the program's number format.
double figureValue(const std::string& text, const TFormatSettings& fs) {
    // Builds a plain number from the text's front: thousand separators are dropped, the decimal
    // separator becomes '.', digits and a leading minus are kept, and the first other character
    // ends the number. With "," for thousands and "." for decimals, "1,234.5 km" gives "1234.5"
    // and so 1234.5.
    std::string number;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // When both separators are the same, this branch is skipped and the separator is read as
        // the decimal point.
        if (!fs.thousandSeparator.empty() && text.compare(i, fs.thousandSeparator.size(), fs.thousandSeparator) == 0 &&
            fs.thousandSeparator != fs.decimalSeparator) {
            // One less than the separator's length, because the loop's ++i moves past its last
            // character.
            i += fs.thousandSeparator.size() - 1;
            continue;
        }
        if (!fs.decimalSeparator.empty() && text.compare(i, fs.decimalSeparator.size(), fs.decimalSeparator) == 0) {
            number += '.';
            i += fs.decimalSeparator.size() - 1;
            continue;
        }
        const char c = text[i];
        // A minus counts only before any digit, so "12-3" stops at "12".
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && number.empty())) number += c;
        else break;
    }
    try {
        // An empty number, or one std::stod cannot read (such as a lone "-"), yields 0.
        return number.empty() ? 0.0 : std::stod(number);
    } catch (const std::exception&) {
        return 0.0;
    }
}

// Replaces the figure after `marker` (old piece: blank, figure, suffix) by the new piece.
template <class NewPiece>
void convertFigure(std::string& line, const std::string& marker, const std::string& suffix,
                   const TFormatSettings& fs, NewPiece newPiece) {
    // The figure runs from just after the marker to the next blank or the line's end. The old
    // piece (blank, figure, suffix) is then searched from the line's start, and its first match is
    // replaced.
    const std::size_t at = line.find(marker);
    if (at == std::string::npos) return;
    const std::size_t start = at + marker.size();
    // find returns npos when no blank follows, and std::min turns that into the line's end.
    const std::size_t end = std::min(line.find(' ', start), line.size());
    const std::string text = line.substr(start, end - start);
    const std::string old = " " + text + suffix;
    const std::size_t where = line.find(old);
    // Without the expected suffix after the figure, the line stays as it is.
    if (where == std::string::npos) return;
    line.replace(where, old.size(), newPiece(figureValue(text, fs)));
}

}  // namespace

// Uses rider 1 and ftp1 when rider 1 is set, else rider 2 and ftp2.
std::unique_ptr<TMySpeedCalculator> createSpeedCalculator(WorkoutLibrary& library) {
    TPedalzonF& form = library.form;
    const TRider* rider = form.workoutRun.rider1 ? form.workoutRun.rider1 : form.workoutRun.rider2;
    const int ftp = form.workoutRun.rider1 ? form.workoutRun.ftp1 : form.workoutRun.ftp2;
    auto calculator = std::make_unique<TMySpeedCalculator>();
    if (!rider) {
        // With no rider, fixed values are passed with only the road flag set.
        calculator->setRider(750, 1800, true, false, false, 150);
        return calculator;
    }
    bool road = rider->typeStr == "Road";
    bool tri = rider->typeStr == "Triathlon";
    bool mtb = rider->typeStr == "MTB";
    if (library.exercise) {
        std::string file = library.exercise->filename;
        // Slashes become backslashes so that both separator styles match the "\MTB\" test below.
        for (char& c : file)
            if (c == '/') c = '\\';
        // A workout file under an MTB folder overrides the rider's type: only the mtb flag is left
        // set.
        if (file.find("\\MTB\\") != std::string::npos) {
            road = tri = false;
            mtb = true;
        }
    }
    // Weight and height are taken as the rider's values at the current clock time.
    const TDateTime now = core::Clock::now();
    calculator->setRider(rider->getWeight(now), rider->getHeight(now), road, tri, mtb, ftp);
    return calculator;
}

std::string getGpxSummaryText(WorkoutLibrary& library, const std::string& input) {
    const TPedalzonF& form = library.form;
    // In metric mode the text is returned unchanged; otherwise metre and kilometre figures are
    // rewritten in the display units.
    if (form.metricSystem) return input;
    const TFormatSettings& fs = form.myFormatSettings;
    const std::string unit = translation::getUnit(1706, false);
    std::string line = input;
    const std::string starts = translation::get(6027, "Starts on") + " ";
    const std::string forText = " " + translation::get(6028, "for") + " ";
    // The start height and the distance are converted only when the line holds both markers.
    if (line.find(starts) != std::string::npos && line.find(forText) != std::string::npos) {
        convertFigure(line, starts, " ", fs,
                      [&](double m) { return " " + mainform::getHeightValue(static_cast<float>(m), false) + unit + " "; });
        // "for 12.5 km" has the figure "12.5", so " 12.5 km" is replaced by a blank and the
        // distance text for 12500 m.
        convertFigure(line, forText, " km", fs,
                      [&](double km) { return " " + mainform::getDistanceWithUnit(km * 1000, false, fs); });
    }
    // Ascent, descent, minimum and maximum are each written as "label: figure m"; every one found
    // is converted with the same height piece.
    const std::string asc = translation::get(6030, "Altitude difference (asc)") + ": ";
    if (line.find(asc) != std::string::npos) {
        const auto height = [&](double m) {
            return " " + mainform::getHeightValue(static_cast<float>(m), false) + " " + unit + " ";
        };
        convertFigure(line, asc, " m", fs, height);
        // These labels follow a blank and end with ": ", so they match only within the altitude
        // line.
        for (const auto& [id, text] : {std::pair{6031, "(desc)"}, std::pair{6032, "min height"}, std::pair{6033, "max"}})
            convertFigure(line, " " + translation::get(id, text) + ": ", " m", fs, height);
    }
    return line;
}

// Applies the single-line conversion to each line, keeping their order.
std::vector<std::string> getGpxSummaryLines(WorkoutLibrary& library, const std::vector<std::string>& lines) {
    if (library.form.metricSystem) return lines;
    std::vector<std::string> out;
    for (const std::string& l : lines) out.push_back(getGpxSummaryText(library, l));
    return out;
}

}  // namespace workoutlibrary
