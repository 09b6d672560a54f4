/*
 * Checks two things the shell depends on. The first is the Hook wrapper, which tells the caller
 * whether a callable was set instead of calling an empty one. The second is the headless main
 * window from ShellFormFixture, which must contain the named controls with the expected kinds. A
 * void hook returns a bool saying whether it ran, and a hook with a result returns an optional
 * that is empty while nothing is assigned.
 */
#include <gtest/gtest.h>

#include <string>

#include "mainform/shell/Hook.h"
#include "tests/mainform/shell/ShellFormFixture.h"

namespace {

TEST(HookTest, EmptyHooksAreSkipped) {
    mainform::Hook<void(int)> step;
    // An unassigned void hook runs nothing and returns false; once assigned it returns true and
    // passes the argument through, so got becomes 5.
    EXPECT_FALSE(step(1));
    int got = 0;
    step = [&](int v) { got = v; };
    EXPECT_TRUE(step(5));
    EXPECT_EQ(got, 5);

    mainform::Hook<bool(bool)> check;
    // A step that needs the result of an empty hook does not run yet.
    EXPECT_FALSE(check(true).has_value());
    check = [](bool v) { return !v; };
    ASSERT_TRUE(check(true).has_value());
    // The optional carries the callable's own result, here the negation: true gives false and
    // false gives true.
    EXPECT_FALSE(*check(true));
    EXPECT_TRUE(*check(false));

    mainform::Hook<std::string()> text;
    // value_or supplies the fallback only while the hook is empty; once assigned, "Run" is
    // returned.
    EXPECT_EQ(text().value_or("none"), "none");
    text = [] { return std::string("Run"); };
    EXPECT_EQ(text().value_or("none"), "Run");
}

TEST_F(ShellFormFixture, FormHasTheControlsTheShellUses) {
    const struct {
        const char* name;
        ui::Kind kind;
    } controls[] = {
        {"TabControl", ui::Kind::TabControl}, {"tiEditor", ui::Kind::TabItem},
        {"tiPlayer", ui::Kind::TabItem},      {"tiTrainings", ui::Kind::TabItem},
        {"tiCompressedView", ui::Kind::TabItem}, {"sgPlayList", ui::Kind::Grid},
        {"pWorkouts", ui::Kind::Panel},       {"iExercisesUp", ui::Kind::Image},
        {"iExercisesDown", ui::Kind::Image},  {"tbPlayVolume", ui::Kind::TrackBar},
        {"mMediaInfo", ui::Kind::Memo},       {"sgPlayFiles", ui::Kind::Grid},
        {"mNextInfoT", ui::Kind::Memo},       {"cbConfigLanguage", ui::Kind::ComboBox},
    };
    // Each control is looked up by name and must have exactly the listed kind; the name is
    // streamed into the failure message.
    for (const auto& c : controls) {
        const ui::Control* found = form->findChild(c.name);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(found->kind(), c.kind) << c.name;
    }
    // Two riders times four kinds give eight pairs; for example "1DoubleUp" names rRider1DoubleUp
    // and btRider1DoubleUp, and the button must be a direct child of its box.
    for (const char* rider : {"1", "2"}) {
        for (const char* kind : {"Up", "Down", "DoubleUp", "DoubleDown"}) {
            const std::string suffix = std::string(rider) + kind;
            const ui::Control* box = form->findChild("rRider" + suffix);
            const ui::Control* button = form->findChild("btRider" + suffix);
            ASSERT_NE(box, nullptr) << suffix;
            ASSERT_NE(button, nullptr) << suffix;
            EXPECT_EQ(button->parent(), box) << suffix;
        }
    }
    // These two only have to exist; their kind is not checked.
    for (const char* name : {"mNextInfo", "btPlayer_DisplayAudioInfo"}) EXPECT_NE(form->findChild(name), nullptr);
}

}  // namespace
