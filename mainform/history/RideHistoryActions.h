#pragma once
// The actions on the ride shown on the result page: delete, share picture and sharing,
// to-download (copy or mail), upload, the hand-overs of the FIT and TCX files, the CSV export
// and the edits of the header fields.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Bitmap.h"

class RideHistory;
class TPedalzonF;
class TTraining;

namespace ui {
class Control;
}

namespace mainform::results {

// The first ".pdzt" of a ride file name (any case) replaced by `ext`; empty without one.
std::string siblingOf(const std::string& rideFile, const std::string& ext);

// The platform bit of a platform name typed into the rider-name field (lower-cased, whole
// text); 0 for any other text.
std::int64_t platformBitOfName(const std::string& text);

// The page a platform code opens: its address from the web addresses ("TR.de" for Tredict
// in German) and the platform's path; empty for an unknown code.
std::string platformPage(const std::string& code, const std::string& language);

// Sizes of the share picture's pieces.
struct ShareLayout {
    int workoutWidth = 0, workoutHeight = 0;
    int graphWidth = 0, graphHeight = 0;
    int bpmWidth = 0, bpmHeight = 0;
    int wattWidth = 0, wattHeight = 0;
    int mapBand = 0;  // map height incl. its 5 px gap; 0 without map
    int width() const { return workoutWidth; }
    int height() const { return workoutHeight + graphHeight + mapBand + 5; }
};
// Scales the shots as the share picture needs them (a level shot of width 0 is not visible).
// mapWidth/mapHeight 0: no map.
ShareLayout shareLayout(int workoutW, int workoutH, int graphW, int graphH, int bpmW, int bpmH, int wattW, int wattH,
                        int mapW = 0, int mapH = 0);

// A copy in which every fully transparent black pixel is opaque white.
ui::Bitmap makeTransparentWhite(const ui::Bitmap& bitmap);

// The picture with the title band below: both text images scaled down when they do not fit
// beside each other (their widths + 10), the title at the bottom left, the other at the
// bottom right, on white.
ui::Bitmap addTitleBand(const ui::Bitmap& picture, const ui::Bitmap& title, const ui::Bitmap& powered);

// A text image: bold 20 px in 0xFF0000FF on a transparent bitmap sized to the text, with
// transparent pixels made white.
ui::Bitmap textImage(const std::string& text);

// A new remote name for a shared picture: upper-case GUID without braces + ".jpeg".
std::string shareRemoteName();

// Percent-encoding of a text for a query value.
std::string urlEncode(const std::string& text);

class RideActions {
public:
    RideActions(TPedalzonF& form, RideHistory& history);

    void bindControls();
    void registerAnswers();

    // The ride an action works on: rider 1's or rider 2's by their choice, else the loaded ride.
    std::shared_ptr<TTraining> chosenRide() const;

    void btTrainingsDeleteClick(ui::Control* sender);
    void deleteLoadedTraining(const std::string& filename);
    void btTrainingsShareClick(ui::Control* sender);
    void btTrainingsToDownloadClick(ui::Control* sender);
    void btTrainingsUploadClick(ui::Control* sender);
    void exportTrainingCSV();

    // Hand-overs: the ride's FIT (Garmin Connect) or TCX (Polar Flow) file copied to the
    // downloads folder, the ride marked, the import page offered.
    void uploadTrainingGarmin(const std::shared_ptr<TTraining>& ride);
    void uploadTrainingPolar(const std::shared_ptr<TTraining>& ride);
    // The user's downloads folder: the first of handoverFolders.
    std::string downloadsFolder() const;
    // Folders the Garmin hand-over tries, in order (injectable); the first is the downloads folder.
    std::function<std::vector<std::string>()> handoverFolders;
    // The file handed over last (the source, not the copy): what the browser's drag area offers.
    std::string dragDropFileName;

    // Header edits.
    void armSave();
    void eTrainingsRiderNameExit(ui::Control* sender);

    // Share picture: title band (unless untitled) and save to shareScreenshotFilename.
    void saveShareScreenshot(bool untitled);
    void shareSocial(const std::string& file, const std::string& title, const std::string& homeText);
    // Renders a control into a bitmap (injectable; default: the screenshot renderer).
    std::function<ui::Bitmap(ui::Control& control)> shot;

private:
    void storeLoadedFirst(const char* sender);
    void setUploadIcon(const std::string& code);
    std::string riderNameFor(const TTraining& ride) const;

    TPedalzonF& form_;
    RideHistory& history_;
};

}  // namespace mainform::results
