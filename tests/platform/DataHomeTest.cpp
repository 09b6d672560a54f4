/*
 * Checks that xdgDataHome uses XDG_DATA_HOME, with a trailing slash, only when it is absolute.
 * When it is unset, empty or relative, the result is HOME plus .local/share/.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Folders.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::EnvVar;

TEST(DataHomeTest, XdgVariableWhenAbsoluteElseLocalShareOfHome) {
    EnvVar home("HOME", "/home/anna");
    const struct {
        std::optional<std::string> value;
        const char* expected;
    } cases[] = {
        {std::nullopt, "/home/anna/.local/share/"},
        {"", "/home/anna/.local/share/"},
        {"relative/data", "/home/anna/.local/share/"},
        {"/data/anna", "/data/anna/"},
        {"/data/anna/", "/data/anna/"},
    };
    for (const auto& c : cases) {
        EnvVar data("XDG_DATA_HOME", c.value);
        // The streamed text names the failing case, with (unset) for a missing variable.
        EXPECT_EQ(platform::xdgDataHome(), c.expected) << c.value.value_or("(unset)");
    }
}

}  // namespace
