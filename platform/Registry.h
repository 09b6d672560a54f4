#pragma once
// Per-user key/value store of the program: one "name=value" line per value in
// the file "registry.ini" of the user's configuration folder.

#include <map>
#include <optional>
#include <string>

namespace platform {

class Registry {
public:
    // Uses the file at defaultPath().
    Registry();
    explicit Registry(std::string filePath);

    // $XDG_CONFIG_HOME/Pedalzon/registry.ini, else ~/.config/Pedalzon/registry.ini.
    static std::string defaultPath();

    const std::string& path() const { return path_; }

    // The stored value, or none when the file or the name is missing.
    std::optional<std::string> read(const std::string& name) const;
    std::string readString(const std::string& name, const std::string& defaultValue = "") const;

    // Stores the value (replacing an older one) and rewrites the file through a
    // temporary name. Returns false when the name or value cannot be stored (empty
    // name, "=" in the name, a line break) or the file cannot be written.
    bool writeString(const std::string& name, const std::string& value);

private:
    std::map<std::string, std::string> load() const;

    std::string path_;
};

}  // namespace platform
