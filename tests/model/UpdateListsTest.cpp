/*
 * Tests the queues that collect pending UI changes until the UI thread drains and applies them:
 * TUpdateLabelList for label text with hint, colour and style, and TEnableCheckBoxList for check
 * and enable state, each keeping one merged entry per control. Reads of a control's present state
 * go through a model::ControlAccess, here FakeAccess, which can be made to throw. FakeControl
 * objects stand in for controls by pointer cast, and the drain tests apply taken entries to them
 * by hand. TDisableDuringTraining and TTrainingDisplayCache are checked for their
 * disable-and-restore and reset rules.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model/UpdateLists.h"

namespace {

// Stand-in for the controls: the lists only pass their pointers on.
struct FakeControl {
    // Kind only matters to controlText, which returns "" for Image.
    enum class Kind { Label, Edit, Image, CheckBox };
    Kind kind = Kind::Label;
    std::string text;
    bool checked = false;
    bool enabled = true;
};

// Each ui::Control pointer in these tests comes from here and is only ever turned back into a
// FakeControl through fakeOf.
ui::Control* asControl(FakeControl& fake) { return reinterpret_cast<ui::Control*>(&fake); }
const FakeControl& fakeOf(const ui::Control* control) {
    return *reinterpret_cast<const FakeControl*>(control);
}
FakeControl& fakeOf(ui::Control* control) { return *reinterpret_cast<FakeControl*>(control); }

class FakeAccess : public model::ControlAccess {
public:
    // The throw comes before the lock, so failReads needs no mutex. The lock matches the one the
    // draining thread takes when it writes text in the threaded test.
    std::string controlText(const ui::Control* control) const override {
        if (failReads) throw std::runtime_error("control gone");
        std::lock_guard<std::mutex> lock(mutex);
        const FakeControl& fake = fakeOf(control);
        return fake.kind == FakeControl::Kind::Image ? std::string() : fake.text;
    }
    bool isChecked(const ui::Control* control) const override {
        if (failReads) throw std::runtime_error("control gone");
        return fakeOf(control).checked;
    }
    // Enable state is never made to fail, so TDisableDuringTraining always sees the real value.
    bool isEnabled(const ui::Control* control) const override { return fakeOf(control).enabled; }
    void setEnabled(ui::Control* control, bool enabled) override { fakeOf(control).enabled = enabled; }

    // When set, text and checked reads throw, which shows how the lists handle a control that can
    // no longer be read.
    bool failReads = false;
    mutable std::mutex mutex;  // guards the fake texts in the threaded test
};

constexpr TAlphaColor kRed = 0xFFFF0000;
constexpr TAlphaColor kBlue = 0xFF0000FF;

}  // namespace

TEST(UpdateLabelListTest, QueueingMergesIntoTheControlsEntry) {
    FakeControl label;
    FakeControl other;
    ui::Control* a = asControl(label);
    ui::Control* b = asControl(other);
    using Step = std::function<void(TUpdateLabelList&)>;
    struct Case {
        const char* label;
        std::vector<Step> steps;
        std::vector<TUpdateLabel> expected;
    };
    // Fields are in TUpdateLabel order: control, text, hint, styleLookup, style, colour, setColor,
    // setStyle. A later call always replaces text and hint. Colour and style are replaced only by
    // a call that sets them; otherwise the earlier ones and their flags stay, and kStyleFontColor
    // means no colour was set. An entry keeps its first position even when updated, and a null
    // control is ignored.
    const std::vector<Case> cases = {
        {"A then B",
         {[&](auto& l) { l.addNewElement(a, "A"); }, [&](auto& l) { l.addNewElement(a, "B"); }},
         {{a, "B", "", "", 0, model::kStyleFontColor, false, false}}},
        {"colour kept by a plain change",
         {[&](auto& l) { l.addNewElementWithColor(a, "A", kRed); },
          [&](auto& l) { l.addNewElement(a, "B"); }},
         {{a, "B", "", "", 0, kRed, true, false}}},
        {"hint replaced by empty hint",
         {[&](auto& l) { l.addNewElementAndHint(a, "A", "tip"); }, [&](auto& l) { l.addNewElement(a, "B"); }},
         {{a, "B", "", "", 0, model::kStyleFontColor, false, false}}},
        {"style kept, colour added",
         {[&](auto& l) { l.addNewElementWithStyle(a, "A", "LabelBold", fsBold); },
          [&](auto& l) { l.addNewElementWithColorAndHint(a, "B", "tip", kBlue); }},
         {{a, "B", "tip", "LabelBold", fsBold, kBlue, true, true}}},
        {"style replaced",
         {[&](auto& l) { l.addNewElementWithStyle(a, "A", "LabelBold", fsBold); },
          [&](auto& l) { l.addNewElementWithStyle(a, "B", "LabelItalic", fsItalic | fsUnderline); }},
         {{a, "B", "", "LabelItalic", fsItalic | fsUnderline, model::kStyleFontColor, false, true}}},
        {"flags off leave colour and style",
         {[&](auto& l) { l.addNewElementWithColorX(a, "A", "h", "S", kRed, fsStrikeOut, true, true); },
          [&](auto& l) { l.addNewElementWithColorX(a, "B", "h2", "T", kBlue, fsBold, false, false); }},
         {{a, "B", "h2", "S", fsStrikeOut, kRed, true, true}}},
        {"one entry per control, in queueing order",
         {[&](auto& l) { l.addNewElement(b, "b1"); }, [&](auto& l) { l.addNewElement(a, "a1"); },
          [&](auto& l) { l.addNewElement(b, "b2"); }},
         {{b, "b2", "", "", 0, model::kStyleFontColor, false, false},
          {a, "a1", "", "", 0, model::kStyleFontColor, false, false}}},
        {"no control", {[&](auto& l) { l.addNewElement(nullptr, "A"); }}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TUpdateLabelList list;
        for (const Step& step : c.steps) step(list);
        const std::vector<TUpdateLabel> entries = list.entries();
        ASSERT_EQ(entries.size(), c.expected.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const TUpdateLabel& got = entries[i];
            const TUpdateLabel& want = c.expected[i];
            EXPECT_EQ(got.controlElement, want.controlElement);
            EXPECT_EQ(got.text, want.text);
            EXPECT_EQ(got.hint, want.hint);
            EXPECT_EQ(got.styleLookup, want.styleLookup);
            EXPECT_EQ(got.style, want.style);
            EXPECT_EQ(got.color, want.color);
            EXPECT_EQ(got.setColor, want.setColor);
            EXPECT_EQ(got.setStyle, want.setStyle);
        }
    }
}

TEST(UpdateLabelListTest, CurrentTextIsTheQueuedTextElseTheControlsOwn) {
    FakeAccess access;
    FakeControl label{FakeControl::Kind::Label, "label text"};
    FakeControl edit{FakeControl::Kind::Edit, "typed"};
    FakeControl image{FakeControl::Kind::Image, "ignored"};
    TUpdateLabelList list(&access);

    // With nothing queued, the control's own text is read through the access, and null gives "".
    EXPECT_EQ(list.getCurrentText(asControl(label)), "label text");
    EXPECT_EQ(list.getCurrentText(asControl(edit)), "typed");
    EXPECT_EQ(list.getCurrentText(asControl(image)), "");
    EXPECT_EQ(list.getCurrentText(nullptr), "");

    list.addNewElement(asControl(label), "queued");
    EXPECT_EQ(list.getCurrentText(asControl(label)), "queued");

    // The queued text is returned without reading the control, so a failing read only matters for
    // the edit, and the exception ends up as "".
    access.failReads = true;
    EXPECT_EQ(list.getCurrentText(asControl(label)), "queued");
    EXPECT_EQ(list.getCurrentText(asControl(edit)), "");

    TUpdateLabelList withoutAccess;
    // With no access object, an unqueued control reads as "".
    EXPECT_EQ(withoutAccess.getCurrentText(asControl(label)), "");
}

TEST(UpdateLabelListTest, DrainTakesEverythingAndPutBackMergesNewerChanges) {
    FakeControl c1, c2, c3;
    ui::Control* a = asControl(c1);
    ui::Control* b = asControl(c2);
    ui::Control* c = asControl(c3);
    TUpdateLabelList list;
    list.addNewElementWithColor(a, "a1", kRed);
    list.addNewElement(b, "b1");
    list.addNewElement(c, "c1");

    // drain hands out every entry in queueing order and leaves the list empty.
    std::vector<TUpdateLabel> taken = list.drain();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].controlElement, a);
    EXPECT_EQ(taken[2].controlElement, c);
    EXPECT_EQ(list.count(), 0);

    // Held back while the tick applied the others; meanwhile a and b changed.
    list.addNewElementAndHint(b, "b2", "new hint");
    list.addNewElement(a, "a2");
    // Entries put back come first in their given order. A change queued since the drain merges
    // into that front position: text "a2" wins and red stays because a2 set no colour. Controls
    // queued only after the drain follow.
    list.putBack({taken[0], taken[2]});

    const std::vector<TUpdateLabel> entries = list.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].controlElement, a);
    EXPECT_EQ(entries[0].text, "a2");
    EXPECT_EQ(entries[0].color, kRed);  // the newer change set no colour
    EXPECT_TRUE(entries[0].setColor);
    EXPECT_EQ(entries[1].controlElement, c);
    EXPECT_EQ(entries[1].text, "c1");
    EXPECT_EQ(entries[2].controlElement, b);
    EXPECT_EQ(entries[2].hint, "new hint");

    // clear also empties the list, and a drain of an empty list returns an empty vector.
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.drain().empty());
}

TEST(EnableCheckBoxListTest, QueueingRulesAndMerge) {
    FakeControl box;
    ui::Control* a = asControl(box);
    using Step = std::function<void(TEnableCheckBoxList&)>;
    struct Case {
        const char* label;
        std::vector<Step> steps;
        bool checked;
        bool enabled;
    };
    // A plain add means checked and enabled. Checked always forces enabled, whatever was asked,
    // and a later change overwrites the single entry.
    const std::vector<Case> cases = {
        {"addNewElement", {[&](auto& l) { l.addNewElement(a); }}, true, true},
        {"unchecked", {[&](auto& l) { l.addNewElementUnchecked(a); }}, false, true},
        {"status false", {[&](auto& l) { l.addNewElementStatus(a, false); }}, false, true},
        {"checked is always enabled", {[&](auto& l) { l.addNewElementStatus2(a, true, false); }}, true, true},
        {"unchecked and disabled", {[&](auto& l) { l.addNewElementStatus2(a, false, false); }}, false, false},
        {"second change updates the entry",
         {[&](auto& l) { l.addNewElement(a); }, [&](auto& l) { l.addNewElementStatus2(a, false, false); }},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TEnableCheckBoxList list;
        for (const Step& step : c.steps) step(list);
        const std::vector<TEnableCheckBox> entries = list.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].controlElement, a);
        EXPECT_EQ(entries[0].isChecked, c.checked);
        EXPECT_EQ(entries[0].isEnabled, c.enabled);
    }

    TEnableCheckBoxList list;
    // A null control is not queued.
    list.addNewElement(nullptr);
    EXPECT_EQ(list.count(), 0);
}

TEST(EnableCheckBoxListTest, CurrentStateAndDrain) {
    FakeAccess access;
    FakeControl checkedBox{FakeControl::Kind::CheckBox, "", true};
    FakeControl plainBox{FakeControl::Kind::CheckBox, "", false};
    TEnableCheckBoxList list(&access);

    // Queued states win over the control's own, until a drain removes them and the control is read
    // again.
    EXPECT_FALSE(list.getCurrentState(nullptr));
    EXPECT_TRUE(list.getCurrentState(asControl(checkedBox)));
    EXPECT_FALSE(list.getCurrentState(asControl(plainBox)));

    list.addNewElementUnchecked(asControl(checkedBox));
    list.addNewElement(asControl(plainBox));
    EXPECT_FALSE(list.getCurrentState(asControl(checkedBox)));
    EXPECT_TRUE(list.getCurrentState(asControl(plainBox)));

    const std::vector<TEnableCheckBox> taken = list.drain();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].controlElement, asControl(checkedBox));
    EXPECT_EQ(taken[1].controlElement, asControl(plainBox));
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.getCurrentState(asControl(checkedBox)));

    access.failReads = true;
    // A failing read gives false.
    EXPECT_FALSE(list.getCurrentState(asControl(checkedBox)));
}

TEST(DisableDuringTrainingTest, ControlsDisabledBeforeStayDisabled) {
    FakeAccess access;
    FakeControl first, second, third;
    second.enabled = false;
    TDisableDuringTraining list(&access);
    list.add(asControl(first));
    list.add(asControl(second));
    list.add(asControl(third));

    // Controls already disabled are dropped from the list, so enableAllAndClear only re-enables
    // what disableAll turned off.
    list.disableAll();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.items(0), asControl(first));
    EXPECT_EQ(list.items(1), asControl(third));
    EXPECT_FALSE(first.enabled);
    EXPECT_FALSE(third.enabled);

    list.enableAllAndClear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(first.enabled);
    EXPECT_FALSE(second.enabled);
    EXPECT_TRUE(third.enabled);
}

TEST(TrainingDisplayCacheTest, EmptyCacheResetsComparedValuesOnly) {
    TTrainingDisplayCache cache;
    EXPECT_FALSE(cache.processDisplay);
    cache.weight = 70;
    cache.ftp = 250;
    cache.maxBPM = 185;
    cache.lastRow = 5;
    cache.minMaxDiffWatt = 10;
    cache.minMaxDiffBPM = 11;
    cache.minMaxDiffRPM = 12;
    cache.processDisplay = true;
    // emptyCache sets lastRow to 0 and the six compared values to -1, but leaves processDisplay
    // alone.
    cache.emptyCache();
    EXPECT_EQ(cache.lastRow, 0);
    for (int value : {cache.weight, cache.ftp, cache.maxBPM, cache.minMaxDiffWatt, cache.minMaxDiffBPM,
                      cache.minMaxDiffRPM}) {
        EXPECT_EQ(value, -1);
    }
    EXPECT_TRUE(cache.processDisplay);
}

// Several threads queue while the UI thread drains and applies: every control
// ends with the last text its writer queued, and no drain holds a control twice.
TEST(UpdateLabelListTest, ThreadConcurrencyWritersAndDrainingUiThread) {
    // Each writer owns one control, so the last queued text per control is known: "w-1999".
    constexpr int kWriters = 4;
    constexpr int kChanges = 2000;
    FakeAccess access;
    std::vector<FakeControl> controls(kWriters);
    TUpdateLabelList list(&access);
    TEnableCheckBoxList boxes(&access);
    std::atomic<int> running{kWriters};
    std::atomic<bool> duplicate{false};

    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            ui::Control* control = asControl(controls[static_cast<std::size_t>(w)]);
            for (int i = 0; i < kChanges; ++i) {
                list.addNewElementWithColor(control, std::to_string(w) + "-" + std::to_string(i),
                                            static_cast<TAlphaColor>(i));
                // The status alternates and ends on i = 1999, which is odd, so every box must end
                // unchecked.
                boxes.addNewElementStatus(control, i % 2 == 0);
                (void)list.getCurrentText(control);
            }
            // running drops only after a writer's last queue, and the drain after join collects
            // anything still pending.
            --running;
        });
    }
    // A control met twice in one drain sets duplicate. Text is written under the access mutex,
    // because writers read it through getCurrentText at the same time.
    const auto applyAll = [&] {
        std::vector<TUpdateLabel> taken = list.drain();
        std::set<const ui::Control*> seen;
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
            if (!seen.insert(it->controlElement).second) duplicate = true;
            std::lock_guard<std::mutex> lock(access.mutex);
            fakeOf(it->controlElement).text = it->text;
        }
        // Check states are applied the same way, from their own drain.
        for (const TEnableCheckBox& entry : boxes.drain())
            fakeOf(entry.controlElement).checked = entry.isChecked;
    };
    while (running > 0) applyAll();
    // Joining before the last drain means no writer can queue after it, so the final checks see
    // every change.
    for (std::thread& t : writers) t.join();
    applyAll();

    EXPECT_FALSE(duplicate);
    for (int w = 0; w < kWriters; ++w) {
        EXPECT_EQ(controls[static_cast<std::size_t>(w)].text,
                  std::to_string(w) + "-" + std::to_string(kChanges - 1));
        EXPECT_FALSE(controls[static_cast<std::size_t>(w)].checked);
    }
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(boxes.count(), 0);
}
