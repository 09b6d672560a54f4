// The rider page's personal and threshold fields: key filters, change marks, the exit
// checks of FTP, threshold pace, maximum heart rate, height and weight with the BMI, the
// zone questions and the riders' data in the power slots' speed models.

#include <cmath>
#include <string>

#include "core/MyLog.h"
#include "core/MyTranslate.h"
#include "core/Numbers.h"
#include "core/StringUtilsDate.h"
#include "mainform/connections/Connections.h"
#include "mainform/intake/SensorIntake.h"
#include "mainform/library/WorkoutLibrary.h"
#include "mainform/run/WorkoutRun.h"
#include "mainform/shell/PedalzonF.h"
#include "mainform/shell/ShellControls.h"
#include "model/Exercises.h"
#include "model/Rider.h"
#include "model/RiderList.h"
#include "model/RiderZones.h"
#include "model/UpdateLists.h"
#include "ride/Training.h"
#include "sensors/BluetoothLEPower.h"
#include "sensors/BluetoothLERPM.h"

namespace {

// Reads the text of a TextControl or ComboEdit. Any other control, or null, yields an empty
// string, and the exit checks treat that as an empty field.
std::string editText(const ui::Control* c) {
    if (const auto* t = dynamic_cast<const ui::TextControl*>(c)) return t->text;
    if (const auto* e = dynamic_cast<const ui::ComboEdit*>(c)) return e->text;
    return {};
}

// Writes only into a TextControl. For any other control type, or null, the call does nothing, so a
// ComboEdit keeps its text.
void setEditText(ui::Control* c, const std::string& text) {
    if (auto* t = dynamic_cast<ui::TextControl*>(c)) t->text = text;
}

bool nameIs(const ui::Control* c, const char* name) { return c && c->name == name; }

// True only when the name begins with prefix, since rfind at position 0 can match only there; null
// gives false.
bool startsWith(const ui::Control* c, const char* prefix) { return c && c->name.rfind(prefix, 0) == 0; }

// The rider (1 or 2) of a control by the digit after its field name.
int riderOf(const ui::Control* c, const char* prefix) {
    // A null control, and any character other than '2', count as rider 1. Example:
    // "eConnectionsFTP2" with prefix "eConnectionsFTP" (15 characters) has '2' at index 15, so it
    // is rider 2.
    if (!c) return 1;
    const std::size_t at = std::string(prefix).size();
    return c->name.size() > at && c->name[at] == '2' ? 2 : 1;
}

}  // namespace

// Wires each rider-page field of both riders to its key filter, change mark and exit check, plus
// the profile grid and the answers to the zone and profile questions. Controls are found by name
// and a missing one is skipped, so this must run after the form's controls exist.
void WorkoutRun::bindRiderFields() {
    eConnectionsFTP1Exit = [this](ui::Control*) { ftpExit(1); };
    eConnectionsFTP2Exit = [this](ui::Control*) { ftpExit(2); };
    eConnectionsMaxBPM1Exit = [this](ui::Control*) { maxBPMExit(1); };
    eConnectionsMaxBPM2Exit = [this](ui::Control*) { maxBPMExit(2); };
    processProfile = [this](std::int32_t row, std::int32_t col) { processProfileImpl(row, col); };
    // One pass per rider: ns is the suffix appended to each field name, and r is the rider number
    // captured by the exit handlers.
    for (const char* n : {"1", "2"}) {
        const std::string ns = n;
        const int r = ns == "1" ? 1 : 2;
        // The key code argument is ignored. Only the character goes to the filter, which may set
        // it to zero to drop the keystroke.
        auto key = [this](ui::Control* s, std::uint16_t&, char32_t& ch, ui::ShiftState) { riderFieldKeyDown(s, ch); };
        // All edit fields of both riders share this one change handler, which tells them apart by
        // the sender's name.
        auto change = [this](ui::Control* s) { eConnectionsRider1Change(s); };
        for (const char* name : {"eConnectionsRider", "eConnectionsFTP", "eConnectionsTPace", "eConnectionsMaxBPM",
                                 "eConnectionsHeight", "eConnectionsWeight"})
            if (auto* e = form.findChildAs<ui::Edit>(name + ns)) {
                e->onChange = change;
                e->onKeyDown = key;
            }
        // Email edits only mark the page as changed. On exit the typed address is compared with
        // the stored one.
        if (auto* e = form.findChildAs<ui::Edit>("eConnectionsEmail" + ns)) {
            e->onChange = [this](ui::Control* s) { eConnectionsEmail1Change(s); };
            e->onKeyDown = key;
            e->onExit = [this, r](ui::Control* s) { eConnectionsEmailExit(r, s); };
        }
        // The birthday picker reuses the email change handler, so it too only enables saving.
        if (auto* d = form.findChildAs<ui::DateEdit>("eConnectionsBirthday" + ns))
            d->onChange = [this](ui::Control* s) { eConnectionsEmail1Change(s); };
        if (ui::Control* c = form.findChild("eConnectionsRider" + ns))
            c->onExit = [this, r](ui::Control*) { riderNameExit(r); };
        if (ui::Control* c = form.findChild("eConnectionsFTP" + ns)) c->onExit = [this, r](ui::Control*) { ftpExit(r); };
        if (ui::Control* c = form.findChild("eConnectionsTPace" + ns))
            c->onExit = [this, r](ui::Control*) { tPaceExit(r); };
        if (ui::Control* c = form.findChild("eConnectionsMaxBPM" + ns))
            c->onExit = [this, r](ui::Control*) { maxBPMExit(r); };
        // A rider's height and weight share one exit, which recomputes that rider's BMI from both
        // fields.
        for (const char* name : {"eConnectionsHeight", "eConnectionsWeight"})
            if (ui::Control* c = form.findChild(name + ns))
                c->onExit = [this](ui::Control* s) { eConnectionsHeight1Exit(s); };
        // A '%' in a name is replaced by the rider digit, so "eConnectionsRPM%II" becomes
        // "eConnectionsRPM1II"; other names get the digit appended.
        for (const char* name : {"eConnectionsBPM", "eConnectionsRPM", "eConnectionsRPM%II", "eConnectionsPower",
                                 "eConnectionsTrainer"}) {
            std::string full = name;
            if (const auto p = full.find('%'); p != std::string::npos) full.replace(p, 1, ns);
            else full += ns;
            if (ui::Control* c = form.findChild(full)) {
                c->onKeyDown = key;
                // The prefix test matches both the plain and the II RPM field, so both get the
                // gear-switch exit.
                if (full.rfind("eConnectionsRPM", 0) == 0) c->onExit = [this](ui::Control* s) { eConnectionsRPMExit(s); };
            }
        }
    }
    if (auto* grid = form.findChildAs<ui::Grid>("sgProfiles"))
        grid->onCellClick = [this](ui::Grid* g, int col, int row) { sgProfilesCellClick(g, col, row); };
    // Follow-ups 121-124 are the zone questions that maxBPMExit and ftpExit ask; a Yes drops the
    // matching zones through dropRiderZones.
    for (int followUp : {121, 122, 123, 124})
        form.registerAnswer({followUp}, mainform::Answer::Yes, [this](ui::Control*, int n) { dropRiderZones(n); });
    // Both answers to question 7 go to deleteProfileAnswer, with the choice as its argument.
    form.registerAnswer({7}, mainform::Answer::Yes, [this](ui::Control*, int) { deleteProfileAnswer(true); });
    form.registerAnswer({7}, mainform::Answer::No, [this](ui::Control*, int) { deleteProfileAnswer(false); });
}

// ---- Key filters and change marks

bool WorkoutRun::riderFieldAccepts(const ui::Control* sender, char32_t ch) const {
    // A zero character always passes. Each field family allows its own set: height also takes '"'
    // and space for feet-and-inch entry, pace takes ':', FTP and maximum heart rate take digits
    // only, and unknown fields accept everything.
    if (ch == 0) return true;
    const bool digit = ch >= U'0' && ch <= U'9';
    if (startsWith(sender, "eConnectionsHeight")) return digit || ch == U',' || ch == U'.' || ch == U'"' || ch == U' ';
    if (startsWith(sender, "eConnectionsWeight")) return digit || ch == U',' || ch == U'.';
    if (startsWith(sender, "eConnectionsTPace")) return digit || ch == U':';
    if (startsWith(sender, "eConnectionsFTP") || startsWith(sender, "eConnectionsMaxBPM")) return digit;
    if (nameIs(sender, "eConnectionsSetupTrainerVirtualShifter")) return digit || ch == U'/';
    return true;
}

void WorkoutRun::riderFieldKeyDown(ui::Control* sender, char32_t& keyChar) {
    // Setting the character to 0 drops the keystroke.
    if (!riderFieldAccepts(sender, keyChar)) keyChar = 0;
    // The virtual shifter field is only filtered. Typing in it neither enables saving nor sets a
    // change mark.
    if (nameIs(sender, "eConnectionsSetupTrainerVirtualShifter")) return;
    form.sensorIntake.enableConnectionsSave();
    // Threshold pace shares ftpN and its change mark with FTP, because tPaceExit writes the pace
    // in seconds into ftpN.
    if (startsWith(sender, "eConnectionsTPace") || startsWith(sender, "eConnectionsFTP"))
        (riderOf(sender, startsWith(sender, "eConnectionsFTP") ? "eConnectionsFTP" : "eConnectionsTPace") == 1
             ? ftp1Changed
             : ftp2Changed) = true;
    else if (startsWith(sender, "eConnectionsMaxBPM"))
        (riderOf(sender, "eConnectionsMaxBPM") == 1 ? bpm1Changed : bpm2Changed) = true;
}

void WorkoutRun::eConnectionsRider1Change(ui::Control* sender) {
    // Skipped while inDisplayRider is set, so filling the page neither enables saving nor sets
    // change marks.
    if (form.sensorIntake.inDisplayRider) return;
    form.sensorIntake.enableConnectionsSave();
    if (nameIs(sender, "eConnectionsMaxBPM1")) bpm1Changed = true;
    else if (nameIs(sender, "eConnectionsMaxBPM2")) bpm2Changed = true;
    else if (nameIs(sender, "eConnectionsFTP1")) ftp1Changed = true;
    else if (nameIs(sender, "eConnectionsFTP2")) ftp2Changed = true;
    // Any edit of a rider field pushes the riders' weight, height, type and threshold into the
    // power sensors' speed models.
    setSpeedCalculatorRider();
}

void WorkoutRun::eConnectionsEmail1Change(ui::Control*) {
    if (!form.sensorIntake.inDisplayRider) form.sensorIntake.enableConnectionsSave();
}

void WorkoutRun::eConnectionsEmailExit(int r, ui::Control* sender) {
    TRider* rider = r == 1 ? form.connections.rider1 : form.connections.rider2;
    if (!rider) return;
    auto lower = [](std::string s) {
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    // The addresses are compared case-insensitively. A different address sets syncPlatformTokens;
    // the same one, even in other letter case, clears it.
    rider->syncPlatformTokens = lower(rider->email) != lower(editText(sender));
}

void WorkoutRun::eConnectionsRPMExit(ui::Control* sender) {
    if (!sender) return;
    // The sender's name picks the RPM sensor slot. Any name other than the first three falls to
    // rider 2's II slot.
    auto& slot = sender->name == "eConnectionsRPM1"     ? form.sensorIntake.rpm1BLEDevice
                 : sender->name == "eConnectionsRPM1II" ? form.sensorIntake.rpm1IIBLEDevice
                 : sender->name == "eConnectionsRPM2"   ? form.sensorIntake.rpm2BLEDevice
                                                        : form.sensorIntake.rpm2IIBLEDevice;
    // Nothing is set when the slot holds no sensor.
    if (auto sensor = slot.load()) {
        std::string text = editText(sender);
        for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Gear switching is on when the field contains "switch" in any letter case.
        sensor->switchGear = text.find("switch") != std::string::npos;
    }
}

// ---- Exit checks

namespace {
// The editor's leg grid shows targets computed from the riders' threshold values.
void refreshEditorWatts(TPedalzonF& form) { form.workoutEditor.refreshEditor(false, true, false, false, true); }
}  // namespace

// Checks rider r's FTP field on leaving it. A non-number, or a bike value outside
// kMinFtpWatts..kMaxFtpWatts, shows an error and restores the previous value. Otherwise the value
// becomes ftpN (-1 when empty), goes to the rider's running ride, and the editor's targets are
// refreshed.
void WorkoutRun::ftpExit(int r) {
    (r == 1 ? ftp1Changed : ftp2Changed) = false;
    std::int32_t& ftp = r == 1 ? ftp1 : ftp2;
    const std::int32_t old = ftp;
    ui::Control* edit = form.findChild("eConnectionsFTP" + std::to_string(r));
    const std::string text = editText(edit);
    const std::string field = "FTP (Rider " + std::to_string(r) + "): \"" + text + "\" ";
    // A refused entry leaves the threshold as it was.
    const auto keepOld = [&] { setEditText(edit, old > 0 ? std::to_string(old) : std::string()); };
    if (!TStringUtils::isIntNumberOrEmpty(text)) {
        form.showInfo(field + translation::get(2106, "is not a number, please correct this."), mtError);
        // keepOld writes back the previous threshold, or empties the field when that threshold was
        // unknown (0 or less).
        keepOld();
        return;
    }
    // A runner's field holds the threshold pace in seconds; a bike threshold is watts.
    const auto* type = form.findChildAs<ui::ComboBox>("cbConnectionsRiderType" + std::to_string(r));
    // Item 7 of the rider-type box marks a runner, whose value is a pace and skips the watt range
    // check.
    const bool runner = type && type->itemIndex() == 7;
    // Empty means unknown and is stored as -1; a failed parse also yields -1.
    const std::int32_t value = text.empty() ? -1 : TStringUtils::myStrToInt(text, -1);
    if (!text.empty() && !runner && (value < kMinFtpWatts || value > kMaxFtpWatts)) {
        form.showInfo(field + translation::get(9710, "is outside") + " " + std::to_string(kMinFtpWatts) + "-" +
                          std::to_string(kMaxFtpWatts) + " W, " + translation::get(9711, "please correct this."),
                      mtError);
        keepOld();
        return;
    }
    ftp = value;
    // The running ride takes the new threshold only for a non-empty entry on a rider whose
    // training is set. Clearing the field leaves the ride's value as it was.
    if (!text.empty() && (r == 1 ? trainingRider1Set : trainingRider2Set))
        if (auto ride = (r == 1 ? trainingRider1 : trainingRider2).load()) ride->ftp = ftp;
    form.sensorIntake.enableConnectionsSave();
    refreshEditorWatts(form);
    TRider* rider = r == 1 ? form.connections.rider1 : form.connections.rider2;
    // The zone question is asked only when the value changed and the rider has power zones; answer
    // 123 or 124 drops them.
    if (ftp != old && rider && rider->pwrZones && rider->pwrZones->count() > 0)
        form.showQuestion(translation::get(3139, "Would you input your") + " " + translation::get(1824, "Power-Zones") +
                              " " + translation::get(3140, "new again?"),
                          r == 1 ? 123 : 124, 0);
}

// Refuses a blank rider name. After trimming control and space characters, an empty name brings an
// error, and the stored name is put back when it was real (neither empty nor the nameless
// placeholder). Does nothing while inDisplayRider is set.
void WorkoutRun::riderNameExit(int r) {
    if (form.sensorIntake.inDisplayRider) return;
    ui::Control* edit = form.findChild("eConnectionsRider" + std::to_string(r));
    std::string text = editText(edit);
    const auto blank = [](unsigned char ch) { return ch <= ' '; };
    while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
    while (!text.empty() && blank(static_cast<unsigned char>(text.front()))) text.erase(0, 1);
    // Any non-blank name is accepted as typed; the trimmed copy is not written back.
    if (!text.empty()) return;
    const TRider* rider = r == 1 ? form.connections.rider1 : form.connections.rider2;
    const bool hadName = rider && !rider->name.empty() && rider->name != model::kNamelessRider;
    form.showInfo("Rider " + std::to_string(r) + ": " +
                      translation::get(9712, "Please enter a name, a rider without a name can not be told apart."),
                  mtError);
    if (hadName) setEditText(edit, rider->name);
}

// Unlike ftpExit, a non-number here empties the field and sets the maximum heart rate to unknown
// (-1) instead of keeping the old value.
void WorkoutRun::maxBPMExit(int r) {
    (r == 1 ? bpm1Changed : bpm2Changed) = false;
    std::int32_t& maxBPM = r == 1 ? maxBPM1 : maxBPM2;
    const std::int32_t old = maxBPM;
    ui::Control* edit = form.findChild("eConnectionsMaxBPM" + std::to_string(r));
    const std::string text = editText(edit);
    if (!TStringUtils::isIntNumberOrEmpty(text)) {
        form.showInfo("MaxBPM (Rider " + std::to_string(r) + "): \"" + text + "\" " +
                          translation::get(2106, "is not a number, please correct this."),
                      mtError);
        setEditText(edit, "");
        maxBPM = -1;
        return;
    }
    maxBPM = text.empty() ? -1 : TStringUtils::myStrToInt(text, -1);
    // For a rider with a training set, the ride takes the value even when it is -1, and a grid
    // showing heart rate marks its first row as changed.
    if (r == 1 ? trainingRider1Set : trainingRider2Set) {
        if (auto ride = (r == 1 ? trainingRider1 : trainingRider2).load()) ride->maxBPM = maxBPM;
        TRiderGrid& grid = r == 1 ? riderGrid1 : riderGrid2;
        if (grid.hasBPM) grid.hasRow1Changes = true;
    }
    refreshEditorWatts(form);
    TRider* rider = r == 1 ? form.connections.rider1 : form.connections.rider2;
    // Answer 121 or 122 to this question drops the rider's heart-rate zones.
    if (maxBPM != old && rider && rider->bpmZones && rider->bpmZones->count() > 0)
        form.showQuestion(translation::get(3139, "Would you input your") + " " +
                              translation::get(1825, "Heartrate-Zones") + " " + translation::get(3140, "new again?"),
                          r == 1 ? 121 : 122, 0);
}

// Reads a threshold pace, given as "m:ss" or as plain seconds, into ftpN and mirrors the seconds
// into the FTP field. Example: "4:30" gives 4*60+30 = 270. A plain "270" is also 270, and the pace
// field is then rewritten by getInMinSecs.
void WorkoutRun::tPaceExit(int r) {
    (r == 1 ? ftp1Changed : ftp2Changed) = false;
    std::int32_t& ftp = r == 1 ? ftp1 : ftp2;
    const std::string ns = std::to_string(r);
    ui::Control* pace = form.findChild("eConnectionsTPace" + ns);
    ui::Control* ftpEdit = form.findChild("eConnectionsFTP" + ns);
    const std::string text = editText(pace);
    if (!TStringUtils::isDurationOrEmpty(text)) {
        form.showInfo("T-Pace (Rider " + ns + "): \"" + text + "\" " +
                          translation::get(2531, "is not a duration, please correct this."),
                      mtError);
        // An invalid duration resets the field to "0:00" and the pace to unknown.
        setEditText(pace, "0:00");
        ftp = -1;
        return;
    }
    // Rider 1's imperial entry is a pace per mile.
    const bool perMile = r == 1 && !form.metricSystem;
    if (text.empty()) {
        ftp = -1;
    } else {
        std::int32_t value = 0;
        const auto colon = text.find(':');
        if (colon == std::string::npos) {
            value = TStringUtils::myStrToInt(text, 0);
            setEditText(pace, TStringUtils::getInMinSecs(value));
        } else {
            value = TStringUtils::myStrToInt(text.substr(0, colon), 0) * 60 +
                    TStringUtils::myStrToInt(text.substr(colon + 1), 0);
        }
        // Example: 8:00 per mile is 480 s, and 480 / 1.60973 = 298.19, rounded half-even to 298 s
        // per km.
        if (perMile) value = static_cast<std::int32_t>(core::roundHalfEven(value / 1.60973));
        // The FTP field and ftpN then hold the same number of seconds.
        setEditText(ftpEdit, std::to_string(value));
        ftp = value;
        if (r == 1 ? trainingRider1Set : trainingRider2Set)
            if (auto ride = (r == 1 ? trainingRider1 : trainingRider2).load()) ride->ftp = ftp;
    }
    form.sensorIntake.enableConnectionsSave();
    refreshEditorWatts(form);
}

// Returns an empty string unless both height (mm) and weight (tenths of kg) are positive. Example:
// 1800 and 750 give 75 / 1.8² = 23.148, shown as "23.1" with the normal-weight class. The classes
// break at 18.5, 25, 30, 35 and 40.
std::string WorkoutRun::bmiText(std::int32_t heightMM, std::int32_t weightTenths) const {
    if (heightMM <= 0 || weightTenths <= 0) return {};
    const double metres = heightMM / 1000.0;
    const double bmi = (weightTenths / 10.0) / (metres * metres);
    std::string cls;
    if (bmi < 18.5) cls = translation::get(1441, "(underweight, WHO [2008])");
    else if (bmi < 25) cls = translation::get(1442, "(normal weight, WHO [2008])");
    else if (bmi < 30) cls = translation::get(1443, "(overweight, WHO [2008])");
    else if (bmi < 35) cls = translation::get(1444, "(very overweight (Adipositas Grad I), WHO [2008])");
    else if (bmi < 40) cls = translation::get(1445, "(very strong overweight (Adipositas Grad II), WHO [2008])");
    else cls = translation::get(1446, "(extremely overweight (Adipositas Grad III), WHO [2008])");
    // One rounding to one decimal (a first rounding to four digits would give 23.15 -> 23.2).
    return core::floatToStrFixed(bmi, 15, 1, form.myFormatSettings) + " " + cls;
}

// Shared exit of the height and weight fields. A height first loses its spaces, and an entry with
// '"' is converted: 5" 11 becomes "5.11", and 5.11 × 30.54 = 156.06 is written back as 156. Then
// both fields of the sender's rider are read and the BMI label is updated.
void WorkoutRun::eConnectionsHeight1Exit(ui::Control* sender) {
    if (!sender) return;
    const bool height = startsWith(sender, "eConnectionsHeight");
    if (height) {
        std::string text = editText(sender);
        if (text.find(' ') != std::string::npos) {
            std::erase(text, ' ');
            setEditText(sender, text);
        }
        if (text.find('"') != std::string::npos) {
            std::replace(text.begin(), text.end(), '"', '.');
            try {
                // Feet and inches read as a decimal number, by the factor the form uses.
                const double value = core::strToFloat(text, form.myFormatSettings);
                setEditText(sender, std::to_string(static_cast<std::int64_t>(core::roundHalfEven(value * 30.54))));
            } catch (const std::exception&) {
                form.showInfo(translation::getUnit(1155, form.metricSystem) + "/" +
                                  translation::get(1156, "Weight (kg)") + " " +
                                  translation::get(2061, " is not a number, please input a numeric value."),
                              mtError);
                return;
            }
        }
    }
    // Only the two rider-1 field names select rider 1; any other sender is taken as rider 2.
    const bool first = nameIs(sender, "eConnectionsHeight1") || nameIs(sender, "eConnectionsWeight1");
    const std::string ns = first ? "1" : "2";
    // A metric height is scaled by 10 and an imperial one by 25.4 into the millimetres bmiText
    // expects, and the weight by 10 into tenths.
    const std::int32_t h = TStringUtils::myStrToIntWithFactor(editText(form.findChild("eConnectionsHeight" + ns)), 0,
                                                              form.metricSystem ? 10.0f : 25.4f, form.myFormatSettings);
    const std::int32_t w = TStringUtils::myStrToIntWithFactor(editText(form.findChild("eConnectionsWeight" + ns)), 0,
                                                              10.0f, form.myFormatSettings);
    const std::string bmi = bmiText(h, w);
    // With a missing height or weight, the label keeps its previous text.
    if (bmi.empty()) return;
    ui::Control* label = form.findChild("lConnectionsBMI" + ns);
    // When the form has an updateLabelList, the text is queued there; otherwise it is set on the
    // label at once.
    if (form.updateLabelList) form.updateLabelList->addNewElement(label, bmi);
    else mainform::setTextOf(label, bmi);
}

// Yes-answer to the zone questions: 121 and 123 are rider 1, 122 and 124 rider 2; 121/122 drop
// heart-rate zones, 123/124 drop power zones.
void WorkoutRun::dropRiderZones(int followUp) {
    TRider* rider = followUp == 121 || followUp == 123 ? form.connections.rider1 : form.connections.rider2;
    if (!rider) return;
    if (followUp == 121 || followUp == 122) rider->bpmZones.reset();
    else rider->pwrZones.reset();
}

// ---- Speed models of the power slots

void WorkoutRun::setSpeedCalculatorRider() {
    SensorIntake& in = form.sensorIntake;
    const TExercise* exercise = form.workoutLibrary.exercise.get();
    const bool mtbWorkout = exercise && exercise->filename.find("\\MTB\\") != std::string::npos;
    // Pairs each power slot with its rider, so both of a rider's slots get the same model.
    struct Entry {
        std::atomic<std::shared_ptr<TBluetoothLEPower>>* slot;
        int rider;
    };
    const Entry entries[] = {{&in.power1BLEDevice, 1}, {&in.power1IIBLEDevice, 1}, {&in.power2BLEDevice, 2},
                             {&in.power2IIBLEDevice, 2}};
    const TDateTime now = core::Clock::now();
    for (const Entry& e : entries) {
        // Empty slots and riders that are not loaded are skipped.
        auto sensor = e.slot->load();
        const TRider* rider = e.rider == 1 ? form.connections.rider1 : form.connections.rider2;
        if (!sensor || !rider) continue;
        bool isRoad = rider->typeStr == "Road";
        bool isTri = rider->typeStr == "Triathlon";
        bool isMTB = rider->typeStr == "MTB";
        if (mtbWorkout) {
            mlog::info("Overwrite Rider-" + std::to_string(e.rider) + "-Type with MTB for more realistic results");
            isRoad = isTri = false;
            isMTB = true;
        }
        // Weight and height are taken as of now, together with that rider's current threshold
        // ftpN.
        sensor->setSpeedCalculatorRider(rider->getWeight(now), rider->getHeight(now), isRoad, isTri, isMTB,
                                        e.rider == 1 ? ftp1 : ftp2);
    }
}
