#pragma once
// The versions the content server publishes in its version file (program, beta, help, download
// list, start pages) next to the ones installed here. The numbers are read and written under
// one lock: the update thread raises them while the library read waits on them.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/ConfigUtils.h"

class TProgramVersion {
public:
    TProgramVersion() = default;

    std::string programVersion;
    std::string programDate;
    std::string currentVersion;
    std::string betaProgramVersion;
    std::string betaProgramDate;
    // getVersionString uses the translated text once the translations are loaded.
    bool translationsLoaded = false;

    // Reads the downloaded copy (filename1) and the installed one (filename2), takes the newer
    // and returns getVersionString.
    std::string read(const std::string& filename1, const std::string& filename2, const std::string& language);
    // The seven values of one file's lines.
    static std::unique_ptr<TConfigList> extractVersionInfo(const std::vector<std::string>& list,
                                                           const std::string& language);
    bool hasNewerVersion(bool compareBuildCharacter) const;
    static bool hasNewerOrEqualVersionX(const std::string& filename1Version, const std::string& filename2Version,
                                        bool compareBuildCharacter);
    std::string getVersionString() const;

    // ---- The numbers (any thread)
    int helpVersion() const;
    int currentHelpVersion() const;
    int downloadVersion() const;
    int currentDownloadVersion() const;
    int startPageVersion() const;
    int currentStartPageVersion() const;
    void setHelpVersion(int value);
    void setCurrentHelpVersion(int value);
    void setDownloadVersion(int value);
    void setCurrentDownloadVersion(int value);
    void setStartPageVersion(int value);
    void setCurrentStartPageVersion(int value);
    // True when the two download-list versions are equal (read together).
    bool downloadVersionsEqual() const;

private:
    mutable std::mutex mutex_;
    int helpVersion_ = 0;
    int currentHelpVersion_ = 0;
    int downloadVersion_ = 0;
    int currentDownloadVersion_ = 0;
    int startPageVersion_ = 0;
    int currentStartPageVersion_ = 0;
};
