#pragma once
// The texts of the current language on the main window's controls: an ordered table of
// assignments (control, property, id, English default) and the few composed texts.
// Controls that do not exist are skipped silently.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/Control.h"

namespace mainform {

enum class TranslationProp { Text, Hint, Item, HeaderCell };

struct DisplayTranslationEntry {
    int step;             // position in the sequence (composed steps run after the rows of their step)
    const char* control;  // control name
    TranslationProp prop;
    int index;  // item index or header column; -1 otherwise
    std::int32_t id;
    const char* prefix;  // leading blanks that belong to the label
    const char* english;
};

// Every plain assignment, in order.
const std::vector<DisplayTranslationEntry>& displayTranslationTable();

// What the sequence needs from the main window and the other parts of the program.
struct DisplayTranslationContext {
    std::function<std::string(std::int32_t id, const std::string& english)> get;
    std::function<std::string(std::int32_t id, bool metric)> getUnit;
    // The form's values for this pass (its style, unit system, event and program folder).
    bool darkStyle = true;
    bool fireOS = false;
    bool metricUnits = true;
    std::string eventInfo;
    std::string programFolder;  // with a trailing separator
    int downloadFilter = 0;  // the stored download filter (0..4)
    // Optional hooks of other parts (skipped when empty).
    std::function<void(ui::ComboBox& box, float size)> doSizeComboBoxItems;
    std::function<void()> btHelpChooseChange;
    std::function<void()> btDownloadsUpdateFilterChange;
    std::function<void()> translateInviteForm;
    std::function<void()> translateBPMForm;
    std::function<void(const std::string& tutorialFolder)> translateHelpForm;
    std::function<void(const std::string& question)> setAppRaterText;
    // Sensor location names: power/cadence/trainer table (17) and heart-rate table (7).
    std::function<void(const std::vector<std::string>& locations,
                       const std::vector<std::string>& hrLocations)>
        setSensorLocations;
};

// Context with translation::get / getUnit and the default handlers for the help chooser
// and the download filter caption working on `root`.
DisplayTranslationContext defaultDisplayTranslationContext(ui::Control& root);

// Runs the whole sequence on the tree below `root`.
void applyDisplayTranslations(ui::Control& root, const DisplayTranslationContext& ctx);

// The caption of the event button for an active event text ("name-lane").
std::string eventButtonCaption(const std::string& eventInfo, bool buttonVisible,
                               const std::function<std::string(std::int32_t, const std::string&)>& get);

}  // namespace mainform
