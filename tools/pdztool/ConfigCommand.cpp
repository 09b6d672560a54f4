// pdztool config get|set FILE KEY [VALUE]: reads or changes one entry of a
// settings file. Sections the settings store does not manage (devices, riders)
// are written back unchanged.

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/ConfigUtils.h"
#include "core/FormatSettings.h"
#include "tools/pdztool/Command.h"

namespace {

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

bool isConfigOpen(const std::string& line) { return lower(trimmed(line)) == "<pedalzonconfig>"; }
bool isConfigClose(const std::string& line) { return lower(trimmed(line)) == "</pedalzonconfig>"; }
bool isConfigEmpty(const std::string& line) {
    std::string t = lower(trimmed(line));
    return t == "<pedalzonconfig/>" || t == "<pedalzonconfig />";
}

// The lines of the file's other sections, copied as they stand.
class KeptSections : public TConfigFileSection {
public:
    void save(std::vector<std::string>& myFile, const TFormatSettings&) override {
        myFile.insert(myFile.end(), lines.begin(), lines.end());
    }
    std::vector<std::string> lines;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The lines of a settings file outside its declaration, its root element's
// opening and closing lines and its configuration sections.
std::vector<std::string> otherSectionLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string body = text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text;
    std::istringstream in(body);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && trimmed(lines.back()).empty()) lines.pop_back();
    std::vector<std::string> kept;
    bool rootSeen = false;
    bool inConfig = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string t = trimmed(lines[i]);
        if (inConfig) {
            if (isConfigClose(lines[i])) inConfig = false;
            continue;
        }
        if (isConfigOpen(lines[i])) {
            inConfig = true;
            continue;
        }
        if (isConfigEmpty(lines[i])) continue;
        if (!rootSeen) {
            if (t.rfind("<?", 0) == 0 || t.rfind("<!--", 0) == 0 || t.empty()) continue;
            rootSeen = true;  // the root element's opening line
            continue;
        }
        if (i + 1 == lines.size()) continue;  // the root element's closing line
        kept.push_back(lines[i]);
    }
    return kept;
}

// The root's children other than configuration sections, printed in a fixed form.
std::string otherSectionsPrinted(const std::string& text) {
    pugi::xml_document doc;
    if (!doc.load_string(text.c_str())) return "(unreadable)";
    std::ostringstream out;
    for (pugi::xml_node child : doc.document_element().children()) {
        if (child.type() == pugi::node_element && lower(child.name()) == "pedalzonconfig") continue;
        child.print(out, "", pugi::format_raw);
    }
    return out.str();
}

int runConfig(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const bool get = args.size() == 3 && args[0] == "get";
    const bool set = args.size() == 4 && args[0] == "set";
    if (!get && !set) {
        err << "usage: pdztool config get FILE KEY\n       pdztool config set FILE KEY VALUE\n";
        return pdztool::kUsage;
    }
    const std::string& file = args[1];
    const std::string& key = args[2];
    const bool exists = std::filesystem::exists(file);

    TConfigList list;
    if (exists || get) {
        try {
            list.read(file);
        } catch (const std::exception& e) {
            err << "pdztool config: " << e.what() << "\n";
            return pdztool::kFailed;
        }
    }

    if (get) {
        const TConfigEntry* entry = list.getEntry(key);
        if (!entry) {
            err << "pdztool config: no entry " << key << " in " << file << "\n";
            return pdztool::kNotFound;
        }
        out << entry->value << "\n";
        return pdztool::kOk;
    }

    KeptSections kept;
    if (exists) {
        // Another kind of document is refused before its layout is looked at.
        try {
            TConfigList::checkWritableOver(file);
        } catch (const std::exception& e) {
            err << "pdztool config: " << e.what() << "\n";
            return pdztool::kFailed;
        }
        // Read after list.read: a damaged file has been replaced by its backup by now.
        const std::string original = readFile(file);
        kept.lines = otherSectionLines(original);
        list.getEntry(key, true)->value = args[3];
        std::string rebuilt;
        for (const auto& l : list.buildLines(&kept, nullptr, core::fileFormatSettings())) rebuilt += l + "\n";
        if (otherSectionsPrinted(rebuilt) != otherSectionsPrinted(original)) {
            err << "pdztool config: the layout of " << file
                << " is not one element per line; its other sections would not be kept, nothing written\n";
            return pdztool::kFailed;
        }
    } else {
        list.getEntry(key, true)->value = args[3];
    }
    list.saveAs(file, &kept, nullptr, core::fileFormatSettings());
    return pdztool::kOk;
}

const bool registered = pdztool::registerCommand(
    {"config", "config get FILE KEY\n  pdztool config set FILE KEY VALUE", &runConfig});

}  // namespace
