/*
 * Tests the folder lookups and the Registry key store against a fake home. The fixture makes a
 * fresh folder per test, points HOME at its home subfolder and unsets XDG_CONFIG_HOME. Config
 * paths and the registry file therefore land inside it. Registry writes into the config folder,
 * and an iniPath value stored there redirects configFolder. That makes Registry and configFolder
 * depend on each other in these tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/Folders.h"
#include "platform/Registry.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using testsupport::EnvVar;

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid and test name keep concurrent runs and separate tests apart. remove_all first
        // clears what an aborted earlier run left behind.
        root_ = fs::temp_directory_path() / ("pdz_folders_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "home");
        home_ = std::make_unique<EnvVar>("HOME", (root_ / "home").string());
        // With XDG_CONFIG_HOME unset, config paths fall back to HOME, so nothing outside the
        // temporary folder is touched.
        xdg_ = std::make_unique<EnvVar>("XDG_CONFIG_HOME", std::nullopt);
    }
    void TearDown() override {
        // Restores the environment before deleting the folders, the reverse of SetUp.
        xdg_.reset();
        home_.reset();
        fs::remove_all(root_);
    }
    // Every expected folder in these tests ends in a slash, so this one does too.
    std::string home() const { return (root_ / "home").string() + "/"; }
    void writeUserDirs(const std::string& text) {
        fs::create_directories(root_ / "home/.config");
        // The temporary stream is flushed and closed at the end of the statement.
        std::ofstream(root_ / "home/.config/user-dirs.dirs") << text;
    }

    fs::path root_;
    std::unique_ptr<EnvVar> home_, xdg_;
};

TEST_F(FoldersTest, ConfigHomeFollowsXdgVariableElseHome) {
    EXPECT_EQ(platform::xdgConfigHome(), home() + ".config/");
    EXPECT_EQ(platform::configFolder(), home() + ".config/Pedalzon/");
    EXPECT_EQ(platform::Registry::defaultPath(), home() + ".config/Pedalzon/registry.ini");
    {
        // An absolute value wins and gains a trailing slash, and configFolder appends Pedalzon/ to
        // it.
        EnvVar xdg("XDG_CONFIG_HOME", (root_ / "cfg").string());
        EXPECT_EQ(platform::xdgConfigHome(), (root_ / "cfg").string() + "/");
        EXPECT_EQ(platform::configFolder(), (root_ / "cfg").string() + "/Pedalzon/");
    }
    {
        // A relative value is ignored, as the XDG rules ask.
        EnvVar xdg("XDG_CONFIG_HOME", "relative/cfg");
        EXPECT_EQ(platform::xdgConfigHome(), home() + ".config/");
    }
}

TEST_F(FoldersTest, ConfigFolderTakesRegistryIniPathWhenItExists) {
    // This Registry lives under the fixture's home, so its iniPath steers configFolder.
    platform::Registry reg;
    fs::create_directories(root_ / "elsewhere");
    ASSERT_TRUE(reg.writeString("iniPath", (root_ / "elsewhere").string()));
    // An existing iniPath folder replaces the default and gains a trailing slash.
    EXPECT_EQ(platform::configFolder(), (root_ / "elsewhere").string() + "/");
    // A folder that was removed since counts as no value.
    fs::remove_all(root_ / "elsewhere");
    EXPECT_EQ(platform::configFolder(), home() + ".config/Pedalzon/");
    // An empty value is stored successfully and likewise falls back to the default.
    ASSERT_TRUE(reg.writeString("iniPath", ""));
    EXPECT_EQ(platform::configFolder(), home() + ".config/Pedalzon/");
}

TEST_F(FoldersTest, DocumentsAndDownloadsFromUserDirs) {
    struct Case {
        const char* file;  // nullptr: no user-dirs.dirs
        std::string documents;
        std::string downloads;
    };
    // No file gives the defaults under HOME, and $HOME is expanded. Absolute values are kept,
    // while comments and leading blanks are skipped. Relative values are ignored, escaped quotes
    // are unescaped, and the last of two equal keys wins.
    const Case cases[] = {
        {nullptr, "Documents/", "Downloads/"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads2\"\n", "Dokumente/",
         "Downloads2/"},
        {"# comment\n  XDG_DOWNLOAD_DIR=\"/abs/dl\"\n", "Documents/", "/abs/dl/"},
        {"XDG_DOCUMENTS_DIR=\"relative\"\n", "Documents/", "Downloads/"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", "My \"Docs\"/", "Downloads/"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", "b/", "Downloads/"},
    };
    for (const auto& c : cases) {
        // Clears the previous case's file so cases do not leak into each other.
        fs::remove_all(root_ / "home/.config");
        if (c.file) writeUserDirs(c.file);
        // Expected values that start with a slash are absolute; the rest are taken relative to
        // home().
        auto full = [&](const std::string& s) { return s[0] == '/' ? s : home() + s; };
        EXPECT_EQ(platform::documentsFolder(), full(c.documents)) << (c.file ? c.file : "(none)");
        EXPECT_EQ(platform::downloadsFolder(), full(c.downloads)) << (c.file ? c.file : "(none)");
    }
}

TEST_F(FoldersTest, RuntimeFolderFallsBackToTemp) {
    {
        // XDG_RUNTIME_DIR wins when set. Otherwise TMPDIR is used, and /tmp when both are unset,
        // each with a trailing slash.
        EnvVar run("XDG_RUNTIME_DIR", "/run/user/4711");
        EXPECT_EQ(platform::runtimeFolder(), "/run/user/4711/");
    }
    {
        EnvVar run("XDG_RUNTIME_DIR", std::nullopt);
        EnvVar tmp("TMPDIR", (root_ / "tmp").string());
        EXPECT_EQ(platform::runtimeFolder(), (root_ / "tmp").string() + "/");
    }
    {
        EnvVar run("XDG_RUNTIME_DIR", std::nullopt);
        EnvVar tmp("TMPDIR", std::nullopt);
        EXPECT_EQ(platform::runtimeFolder(), "/tmp/");
    }
}

TEST_F(FoldersTest, ProgramFolderIsFolderOfExecutable) {
    std::string folder = platform::programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // canonical resolves the /proc/self/exe link, so the folder must be the real location of the
    // test binary.
    EXPECT_EQ(fs::canonical("/proc/self/exe").parent_path().string() + "/", folder);
}

TEST_F(FoldersTest, RegistryStoresValuesPrivately) {
    platform::Registry reg;
    // A key never written reads as no value, and readString then returns the given default.
    EXPECT_FALSE(reg.read("iniPath").has_value());
    EXPECT_EQ(reg.readString("iniPath", "def"), "def");
    ASSERT_TRUE(reg.writeString("iniPath", "/data/pdz"));
    ASSERT_TRUE(reg.writeString("other", "a=b"));
    ASSERT_TRUE(reg.writeString("iniPath", "/data/new"));
    // A fresh Registry reads from disk, so the overwrite must have been stored rather than held in
    // memory. The other key survives it.
    EXPECT_EQ(platform::Registry().readString("iniPath"), "/data/new");
    EXPECT_EQ(reg.readString("other"), "a=b");

    struct stat st {};
    ASSERT_EQ(::stat(reg.path().c_str(), &st), 0);
    // Only the permission bits are compared: owner read and write, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary copy is left beside the file.
    int files = 0;
    // Counts every entry in the registry's folder. A temporary copy left behind by a write would
    // raise it above one.
    for ([[maybe_unused]] auto& e : fs::directory_iterator(fs::path(reg.path()).parent_path())) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(FoldersTest, RegistryRefusesValuesItCannotStore) {
    platform::Registry reg;
    const std::pair<std::string, std::string> bad[] = {
        {"", "x"}, {"a=b", "x"}, {"a\nb", "x"}, {"key", "two\nlines"}, {"[section]", "x"}};
    // Empty names, names with = or a newline, bracketed names and values with a newline are all
    // refused.
    for (const auto& [name, value] : bad) EXPECT_FALSE(reg.writeString(name, value)) << name;
    // Because every write was refused, no file was ever created.
    EXPECT_FALSE(fs::exists(reg.path()));
}

TEST_F(FoldersTest, RegistryReadsHandWrittenFile) {
    fs::create_directories(root_ / "home/.config/Pedalzon");
    std::ofstream(root_ / "home/.config/Pedalzon/registry.ini")
        << "[Software\\Pedalzon]\r\n; note\r\niniPath=/x/y\r\nbroken line\r\niniPath=/second\r\n";
    EXPECT_EQ(platform::Registry().readString("iniPath"), "/x/y");
}

}  // namespace
