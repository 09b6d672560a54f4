#pragma once
// Makes a folder the working folder while it lives (a window started without prepared start
// folders writes its settings there); restores the previous one afterwards.

#include <filesystem>
#include <string>

namespace uiqttest {

class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path old_;
};

}  // namespace uiqttest
