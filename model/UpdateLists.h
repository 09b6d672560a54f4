#pragma once
// User-interface changes queued on behalf of the main window: label texts and
// check-box states that any thread may queue and the UI thread applies, the
// controls disabled during a workout, and the ride result page's display cache.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ui {
class Control;
}

using TAlphaColor = std::uint32_t;

// Font style set, one bit per style.
using TFontStyles = std::uint8_t;
enum TFontStyle : TFontStyles {
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};

namespace model {

// Opaque black: the font colour of the control's style.
inline constexpr TAlphaColor kStyleFontColor = 0xFF000000;

// What the lists ask of the controls they refer to. The UI layer answers, on
// the UI thread.
class ControlAccess {
public:
    virtual ~ControlAccess() = default;
    // The control's own text: the text of a label, button, corner button or
    // check box, or of an edit field (combo edits included); empty for others.
    virtual std::string controlText(const ui::Control* control) const = 0;
    virtual bool isChecked(const ui::Control* checkBox) const = 0;
    virtual bool isEnabled(const ui::Control* control) const = 0;
    virtual void setEnabled(ui::Control* control, bool enabled) = 0;
};

}  // namespace model

// One queued change of one control.
struct TUpdateLabel {
    ui::Control* controlElement = nullptr;       // not owned
    std::string text;                            // always applied
    std::string hint;                            // applied when not empty
    std::string styleLookup;                     // applied with setStyle
    TFontStyles style = 0;                       // applied with setStyle
    TAlphaColor color = model::kStyleFontColor;  // applied with setColor
    bool setColor = false;
    bool setStyle = false;
};

// Queued text changes, at most one entry per control. Any thread queues and
// reads; the UI thread drains and applies. Each operation holds the list's lock.
class TUpdateLabelList {
public:
    explicit TUpdateLabelList(model::ControlAccess* controls = nullptr) : controls_(controls) {}
    TUpdateLabelList(const TUpdateLabelList&) = delete;
    TUpdateLabelList& operator=(const TUpdateLabelList&) = delete;

    void setControlAccess(model::ControlAccess* controls) { controls_ = controls; }

    void addNewElement(ui::Control* controlElement, const std::string& text);
    void addNewElementWithStyle(ui::Control* controlElement, const std::string& text,
                                const std::string& stylelookup, TFontStyles style);
    void addNewElementAndHint(ui::Control* controlElement, const std::string& text, const std::string& hint);
    void addNewElementWithColor(ui::Control* controlElement, const std::string& text, TAlphaColor color);
    void addNewElementWithColorAndHint(ui::Control* controlElement, const std::string& text,
                                       const std::string& hint, TAlphaColor color);
    // Updates the control's entry (text and hint always, colour and style only
    // when their flag is set) or appends a new one. A null control is ignored.
    void addNewElementWithColorX(ui::Control* controlElement, const std::string& text,
                                 const std::string& hint, const std::string& styleLookUp, TAlphaColor color,
                                 TFontStyles style, bool setColor, bool setStyle);

    // The queued text of the control, else its own text; empty for no control.
    std::string getCurrentText(const ui::Control* controlElement) const;

    // UI thread: takes every entry out, in list order (the tick applies them
    // from the last to the first).
    std::vector<TUpdateLabel> drain();
    // UI thread: returns entries that were held back by the tick. They go
    // before the entries queued since; a newer entry for the same control is
    // merged into the held one as if it had been queued after it.
    void putBack(std::vector<TUpdateLabel> entries);
    void clear();

    int count() const;
    std::vector<TUpdateLabel> entries() const;

private:
    static void merge(TUpdateLabel& entry, const std::string& text, const std::string& hint,
                      const std::string& styleLookUp, TAlphaColor color, TFontStyles style, bool setColor,
                      bool setStyle);

    mutable std::mutex mutex_;
    std::vector<TUpdateLabel> entries_;
    std::atomic<model::ControlAccess*> controls_;
};

// One queued change of one check box.
struct TEnableCheckBox {
    ui::Control* controlElement = nullptr;  // the check box, not owned
    bool isChecked = false;
    bool isEnabled = false;
};

// Queued check-box changes, at most one entry per check box; locking as in
// TUpdateLabelList.
class TEnableCheckBoxList {
public:
    explicit TEnableCheckBoxList(model::ControlAccess* controls = nullptr) : controls_(controls) {}
    TEnableCheckBoxList(const TEnableCheckBoxList&) = delete;
    TEnableCheckBoxList& operator=(const TEnableCheckBoxList&) = delete;

    void setControlAccess(model::ControlAccess* controls) { controls_ = controls; }

    void addNewElement(ui::Control* controlElement);
    void addNewElementUnchecked(ui::Control* controlElement);
    void addNewElementStatus(ui::Control* controlElement, bool status);
    // A checked box is always queued enabled. A null control is ignored.
    void addNewElementStatus2(ui::Control* controlElement, bool status, bool enabled);

    // The queued checked state of the box, else its own; false for no box.
    bool getCurrentState(const ui::Control* controlElement) const;

    // UI thread: takes every entry out, in list order.
    std::vector<TEnableCheckBox> drain();
    void clear();

    int count() const;
    std::vector<TEnableCheckBox> entries() const;

private:
    mutable std::mutex mutex_;
    std::vector<TEnableCheckBox> entries_;
    std::atomic<model::ControlAccess*> controls_;
};

// Controls disabled while a workout runs (not owned); UI thread only.
class TDisableDuringTraining {
public:
    explicit TDisableDuringTraining(model::ControlAccess* controls = nullptr) : controls_(controls) {}

    void setControlAccess(model::ControlAccess* controls) { controls_ = controls; }

    void add(ui::Control* control) { list_.push_back(control); }
    int count() const { return static_cast<int>(list_.size()); }
    ui::Control* items(int index) const { return list_.at(static_cast<std::size_t>(index)); }

    // Disables the enabled controls; already disabled ones leave the list, so
    // they stay disabled after enableAllAndClear.
    void disableAll();
    // Enables the listed controls and empties the list.
    void enableAllAndClear();

private:
    model::ControlAccess* controls_;
    std::vector<ui::Control*> list_;
};

// What the ride result page compared on its last run; -1 = not yet known.
class TTrainingDisplayCache {
public:
    // lastRow 0, the compared values -1; processDisplay is kept.
    void emptyCache();

    std::int32_t weight = 0;
    std::int32_t ftp = 0;
    std::int32_t maxBPM = 0;
    std::int32_t lastRow = 0;  // index of the last lap row shown; 0 without laps
    std::int32_t minMaxDiffWatt = 0;
    std::int32_t minMaxDiffBPM = 0;
    std::int32_t minMaxDiffRPM = 0;
    bool processDisplay = false;
};
