// The rider list section of the riders-and-devices file.
#include "model/RiderList.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Crypt.h"
#include "core/FormatSettings.h"
#include "core/MyLog.h"
#include "core/StringUtils.h"
#include "core/XMLUtils.h"
#include "model/PlatformZones.h"

namespace {

// ---- writing ----------------------------------------------------------------

std::string esc(const std::string& text) { return TStringUtils::replaceSpecialCharactersForXML(text); }

// Builds one line: `indent` spaces, then <name>value</name>, with no escaping done here. For
// example, (6, "ftp", "250") gives six spaces followed by <ftp>250</ftp>. Callers pass esc() text
// or digits.
std::string element(int indent, const std::string& name, const std::string& value) {
    std::string line(static_cast<size_t>(indent), ' ');
    line += '<';
    line += name;
    line += '>';
    line += value;
    line += "</";
    line += name;
    line += '>';
    return line;
}

// The reverse of RiderReader::secret, which decrypts with the same key.
std::string scramble(const std::string& value) { return Crypt::encrypt(value, Crypt::kTokenKey); }

// Writes each platform's tokens in platformTokenFileOrder, picking the fields of the block through
// the member pointers in its info. Empty values are left out. A lifetime is written only together
// with a bearer, so a rider without a bearer reads back a lifetime of 0.
void saveTokens(std::vector<std::string>& out, const TPlatformTokenBlock& block, const TFormatSettings& fs) {
    for (ETokenPlatform platform : platformTokenFileOrder()) {
        const TPlatformTokenInfo& info = platformTokenInfo(platform);
        // A null extraId means the platform has no extra id, and neither placement below writes
        // one.
        const std::string* extra = info.extraId ? &(block.*info.extraId) : nullptr;
        if (extra && info.extraIdBeforeRefreshToken && !extra->empty())
            out.push_back(element(6, info.extraIdElement, scramble(*extra)));
        const std::string& refresh = block.*info.refreshToken;
        if (!refresh.empty()) out.push_back(element(6, info.refreshTokenElement, scramble(refresh)));
        const std::string& bearer = block.*info.bearer;
        if (!bearer.empty()) {
            out.push_back(element(6, info.bearerElement, scramble(bearer)));
            out.push_back(
                element(6, info.lifetimeElement, TStringUtils::myDatetimeToStr(block.*info.lifetime, fs)));
        }
        // After the lifetime, or after the refresh token when no bearer is written.
        if (extra && !info.extraIdBeforeRefreshToken && !extra->empty())
            out.push_back(element(6, info.extraIdElement, scramble(*extra)));
    }
}

// Writes nothing for a null or empty list. Each zone gets its own element that repeats the list's
// source attribute; readZones takes the source from the first element only.
void saveZones(std::vector<std::string>& out, const char* name, const TRiderZoneList* zones) {
    if (!zones || zones->count() == 0) return;
    const std::string open = std::string("      <") + name + " source=\"" + esc(zones->source) + "\">";
    const std::string close = std::string("      </") + name + ">";
    for (const TRiderZone* zone : *zones) {
        out.push_back(open);
        out.push_back(element(8, "name", esc(zone->name)));
        // If either absolute bound is set, both absolute values are written and the relative pair
        // is dropped. For example, minAbs -1 and maxAbs 180 write -1 and 180, and reading back
        // gives min and max their default of -1.
        if (zone->minAbs >= 0 || zone->maxAbs >= 0) {
            out.push_back(element(8, "minAbs", std::to_string(zone->minAbs)));
            out.push_back(element(8, "maxAbs", std::to_string(zone->maxAbs)));
        } else {
            out.push_back(element(8, "min", std::to_string(zone->min)));
            out.push_back(element(8, "max", std::to_string(zone->max)));
        }
        out.push_back(close);
    }
}

// The rider is non-const because saving can move the second cadence sensor into the first slot, so
// saving changes the in-memory rider.
void saveRider(std::vector<std::string>& out, TRider& rider, const TFormatSettings& fs) {
    using TStringUtils::BoolToStr;
    using TStringUtils::myBoolToStr;
    auto text = [&out](const char* name, const std::string& value) {
        out.push_back(element(6, name, esc(value)));
    };
    auto number = [&out](const char* name, std::int64_t value) {
        out.push_back(element(6, name, std::to_string(value)));
    };

    out.emplace_back("    <PedalzonRider>");
    text("riderID", rider.riderID);
    if (!rider.dbID.empty()) text("dbID2", rider.dbID);
    // An unnamed rider is written with the placeholder name, so after a reload it is no longer
    // unnamed.
    text("name", rider.name.empty() ? std::string(model::kNamelessRider) : rider.name);
    text("email", rider.email);
    text("verifiedEmail", rider.verifiedEmail);
    text("bpmDeviceID", rider.bpmDeviceID);
    if (rider.rpmDeviceID.empty() && !rider.rpm2ndDeviceID.empty()) {
        // The second cadence sensor moves into the free first slot.
        rider.rpmDeviceID = rider.rpm2ndDeviceID;
        rider.rpm2ndDeviceID.clear();
        rider.rpmDevice = rider.rpm2ndDevice;
        rider.rpm2ndDevice = false;
        rider.updateDisplay = true;
    }
    text("rpmDeviceID", rider.rpmDeviceID);
    text("rpm2ndDeviceID", rider.rpm2ndDeviceID);
    text("powerDeviceID", rider.powerDeviceID);
    text("power2ndDeviceID", rider.power2ndDeviceID);
    text("trainerDeviceID", rider.trainerDeviceID);
    text("gender", rider.gender);
    text("currentPlan", rider.currentPlan);
    out.push_back(element(6, "wattAdjustModePre", BoolToStr(rider.wattAdjustMode)));
    out.push_back(element(6, "wattAdjustScopePre", BoolToStr(rider.wattAdjustScope)));
    text("displayConfig", rider.displayConfig);
    // Left out when 0 or negative; the reader then falls back to 0.
    if (rider.fitProductId > 0) number("fitProductId", rider.fitProductId);
    if (!rider.favorits.empty()) text("favorits", rider.favorits);
    text("lastSync", rider.lastSync);
    out.push_back(element(6, "allowSync", BoolToStr(rider.allowSync)));
    if (!rider.syncRider.empty()) text("syncRider", rider.syncRider);

    // Element names are the stem followed by the year's digits. Only positive counters are
    // written, and the reader fills the missing ones with 0.
    if (rider.achievementList) {
        for (const TRiderAchievement* a : *rider.achievementList) {
            const std::string year = std::to_string(a->year);
            const std::pair<const char*, std::int32_t> counters[] = {
                {"meter", a->meter},       {"meterAdd", a->meterAdd},
                {"duration", a->duration}, {"durationAdd", a->durationAdd},
                {"workouts", a->workouts}, {"workoutsAdd", a->workoutsAdd},
            };
            for (const auto& [stem, value] : counters)
                if (value > 0) number((std::string(stem) + year).c_str(), value);
        }
    }

    number("useTrainingDataPlatform", rider.useTrainingDataPlatform);
    number("downloadTrainingDataPlatform", rider.downloadTrainingDataPlatform);
    saveTokens(out, rider.tokenSnapshot(), fs);
    out.push_back(element(6, "creationDate", TStringUtils::myDatetimeToStr(rider.creationDate, fs)));
    text("typeStr", rider.typeStr);
    text("levelStr", rider.levelStr);
    text("distStr", rider.distStr);
    number("best5sec", rider.best5sec);
    number("best20sec", rider.best20sec);
    number("best1min", rider.best1min);
    number("best4min", rider.best4min);
    number("best5min", rider.best5min);
    number("best20min", rider.best20min);
    number("tpAccountPremium", rider.tpAccountPremium);
    out.push_back(element(6, "bpmDevice", myBoolToStr(rider.bpmDevice)));
    out.push_back(element(6, "rpmDevice", myBoolToStr(rider.rpmDevice)));
    out.push_back(element(6, "rpm2ndDevice", myBoolToStr(rider.rpm2ndDevice)));
    out.push_back(element(6, "powerDevice", myBoolToStr(rider.powerDevice)));
    out.push_back(element(6, "trainerDevice", myBoolToStr(rider.trainerDevice)));
    out.push_back(element(6, "autoLap", myBoolToStr(rider.autoLap)));
    // Written in the short date format only when set; the reader parses it with strToDate, not
    // with the datetime reader.
    if (rider.dateOfBirth > 0)
        out.push_back(
            element(6, "dateOfBirth", core::formatDateTime(fs.shortDateFormat, rider.dateOfBirth, fs)));

    // A parsed zones object takes precedence over the string kept from reading.
    const std::string zonesLine = rider.platformZones ? rider.platformZones->toStr() : rider.platformZonesStr;
    if (!zonesLine.empty()) text("platformZones", zonesLine);

    saveZones(out, "bpmZone", rider.bpmZones.get());
    saveZones(out, "pwrZone", rider.pwrZones.get());

    // The date is always written, but only positive values are. A 0 or negative value therefore
    // reads back as 0. Entries keep list order, which the dated lookups depend on.
    if (rider.riderDetailsList) {
        for (const TRiderDetails* d : *rider.riderDetailsList) {
            out.emplace_back("      <riderDetails>");
            out.push_back(element(8, "date", TStringUtils::myDatetimeToStr(d->date, fs)));
            const std::pair<const char*, std::int32_t> values[] = {
                {"maxBPM", d->maxBPM}, {"ftp", d->ftp}, {"weight", d->weight}, {"height", d->height}};
            for (const auto& [name, value] : values)
                if (value > 0) out.push_back(element(8, name, std::to_string(value)));
            out.emplace_back("      </riderDetails>");
        }
    }
    out.emplace_back("    </PedalzonRider>");
}

// ---- reading ----------------------------------------------------------------

// Reads the elements of one rider element; a value that does not convert is
// logged, takes its default and is noted as a problem.
class RiderReader {
public:
    // Keeps references only, so the node, the settings and the problem list must outlive the
    // reader.
    RiderReader(const TMyXMLNode& node, const TFormatSettings& fs, std::vector<std::string>& problems)
        : node_(node), fs_(fs), problems_(problems) {}

    // The label starts every problem text, for example "Rider R1 bpmZone: min: ...".
    void setLabel(const std::string& riderID) { label_ = riderID; }

    // Parser-decoded text; the default when the element is absent.
    std::string text(const std::string& name, const std::string& defaultValue = {}) const {
        // Not guarded, so any exception from the lookup reaches the caller. In read(), that drops
        // the whole rider.
        return node_.findStringProperty(name, defaultValue);
    }

    std::int32_t integer(const std::string& name, std::int32_t defaultValue) const {
        return guarded(name, defaultValue, [&] { return node_.findIntProperty(name, defaultValue); });
    }

    bool boolean(const std::string& name, bool defaultValue) const {
        return guarded(name, defaultValue, [&] { return node_.findBooleanProperty(name, defaultValue); });
    }

    // A bad value is noted and becomes 0.
    TDateTime dateTime(const std::string& name) const {
        return guarded(name, TDateTime(0), [&] { return node_.findDatetimeProperty(name, 0, fs_); });
    }

    // An absent element gives 0 without calling strToDate. A present one that fails to parse is
    // noted and also gives 0.
    TDateTime date(const std::string& name) const {
        return guarded(name, TDateTime(0), [&] {
            if (!node_.node.child(name.c_str())) return TDateTime(0);
            return core::strToDate(node_.findStringProperty(name, {}), fs_);
        });
    }

    // A scrambled value in plain text; empty when absent.
    std::string secret(const std::string& name, const std::string& scrambledDefault = {}) const {
        const std::string scrambled = text(name, scrambledDefault);
        if (scrambled.empty()) return {};
        std::string plain = Crypt::decrypt(scrambled, Crypt::kTokenKey);
        if (plain.empty()) note(name, "can´t unscramble " + core::maskSecret(scrambled));
        return plain;
    }

    // Logs the problem and also collects it for the text that read() returns.
    void note(const std::string& name, const std::string& message) const {
        std::string problem = "Rider " + label_ + ": " + name + ": " + message;
        mlog::error(problem);
        problems_.push_back(std::move(problem));
    }

private:
    // Catches only std::exception and its subclasses; anything else goes up to the caller.
    template <class T, class Fn>
    T guarded(const std::string& name, T defaultValue, Fn&& read) const {
        try {
            return read();
        } catch (const std::exception& e) {
            note(name, e.what());
            return defaultValue;
        }
    }

    const TMyXMLNode& node_;
    const TFormatSettings& fs_;
    std::vector<std::string>& problems_;
    std::string label_;
};

// Child elements named exactly `name`, in document order.
TMyXMLNodeList childrenNamed(const TMyXMLNode& node, const std::string& name) {
    // Keeps only the results of findNodes whose name matches exactly, in the order returned.
    TMyXMLNodeList result;
    for (TMyXMLNode& child : node.findNodes(name))
        if (child.getName() == name) result.push_back(std::move(child));
    return result;
}

std::unique_ptr<TRiderZoneList> readZones(const TMyXMLNode& riderNode, const std::string& name,
                                          const TFormatSettings& fs, std::vector<std::string>& problems,
                                          const std::string& label) {
    // No element gives a null list, so a rider without zones keeps a null pointer rather than an
    // empty list.
    TMyXMLNodeList blocks = childrenNamed(riderNode, name);
    if (blocks.empty()) return nullptr;
    auto zones = std::make_unique<TRiderZoneList>(true);
    zones->source = blocks.front().findStringAttr("source", "");
    for (const TMyXMLNode& block : blocks) {
        RiderReader reader(block, fs, problems);
        // Notes from a zone element carry the rider ID and the zone kind, for example "R1
        // pwrZone".
        reader.setLabel(label + " " + name);
        auto zone = std::make_unique<TRiderZone>();
        zone->name = reader.text("name");
        zone->min = reader.integer("min", -1);
        zone->max = reader.integer("max", -1);
        zone->minAbs = reader.integer("minAbs", -1);
        zone->maxAbs = reader.integer("maxAbs", -1);
        zones->add(zone.release());
    }
    return zones;
}

std::unique_ptr<TRider> readRider(const TMyXMLNode& node, const TFormatSettings& fs,
                                  bool wattAdjustModeDefault, std::vector<std::string>& problems) {
    RiderReader r(node, fs, problems);
    auto rider = std::make_unique<TRider>();
    // Created before anything else, so every rider read from the file has a details list, even one
    // with no riderDetails elements.
    rider->riderDetailsList = std::make_unique<TRiderDetailsList>(true);
    rider->riderID = r.text("riderID");
    // The label is set only after riderID is read; text() never notes, so no problem can miss the
    // label.
    r.setLabel(rider->riderID);

    rider->dbID = r.text("dbID2");
    rider->name = r.text("name");
    rider->email = r.text("email");
    rider->verifiedEmail = r.text("verifiedEmail");
    rider->bpmDeviceID = r.text("bpmDeviceID");
    rider->rpmDeviceID = r.text("rpmDeviceID");
    rider->rpm2ndDeviceID = r.text("rpm2ndDeviceID");
    rider->powerDeviceID = r.text("powerDeviceID");
    rider->power2ndDeviceID = r.text("power2ndDeviceID");
    rider->trainerDeviceID = r.text("trainerDeviceID");
    rider->gender = r.text("gender");
    rider->currentPlan = r.text("currentPlan");

    rider->wattAdjustMode = r.boolean("wattAdjustModePre", wattAdjustModeDefault);
    // When the scope element is absent, it follows the mode just read, not the caller's default.
    rider->wattAdjustScope = r.boolean("wattAdjustScopePre", rider->wattAdjustMode);
    rider->displayConfig = r.text("displayConfig");
    rider->fitProductId = r.integer("fitProductId", 0);
    rider->favorits = r.text("favorits");
    rider->lastSync = r.text("lastSync");
    rider->allowSync = r.boolean("allowSync", true);
    rider->syncRider = r.text("syncRider");

    // Reads counters only for the years already in the achievement list; elements for any other
    // year are ignored.
    for (TRiderAchievement* a : *rider->achievementList) {
        const std::string year = std::to_string(a->year);
        a->meter = r.integer("meter" + year, 0);
        a->meterAdd = r.integer("meterAdd" + year, 0);
        a->duration = r.integer("duration" + year, 0);
        a->durationAdd = r.integer("durationAdd" + year, 0);
        a->workouts = r.integer("workouts" + year, 0);
        a->workoutsAdd = r.integer("workoutsAdd" + year, 0);
    }

    rider->useTrainingDataPlatform = r.integer("useTrainingDataPlatform", -1);
    rider->downloadTrainingDataPlatform = r.integer("downloadTrainingDataPlatform", -1);

    {
        // The braces end `tokens` before the rest of the rider is read. Four passes fill refresh
        // tokens, bearers, extra ids and lifetimes, in that order.
        auto tokens = rider->tokens();
        for (const TPlatformTokenInfo& info : platformTokenTable()) {
            // The legacy element's text serves as the scrambled fallback when the current
            // refresh-token element is absent.
            const std::string legacy =
                info.legacyRefreshTokenElement ? r.text(info.legacyRefreshTokenElement) : std::string();
            tokens.get()->*info.refreshToken = r.secret(info.refreshTokenElement, legacy);
        }
        for (const TPlatformTokenInfo& info : platformTokenTable())
            tokens.get()->*info.bearer = r.secret(info.bearerElement);
        for (const TPlatformTokenInfo& info : platformTokenTable())
            if (info.extraId) tokens.get()->*info.extraId = r.secret(info.extraIdElement);
        for (const TPlatformTokenInfo& info : platformTokenTable())
            tokens.get()->*info.lifetime = r.dateTime(info.lifetimeElement);
    }

    rider->creationDate = r.dateTime("creationDate");
    rider->dateOfBirth = r.date("dateOfBirth");
    rider->typeStr = r.text("typeStr", "Road");
    rider->levelStr = r.text("levelStr", "Beginner");
    rider->distStr = r.text("distStr", "Short");
    rider->best5sec = r.integer("best5sec", -1);
    rider->best20sec = r.integer("best20sec", -1);
    rider->best1min = r.integer("best1min", -1);
    rider->best4min = r.integer("best4min", -1);
    rider->best5min = r.integer("best5min", -1);
    rider->best20min = r.integer("best20min", -1);
    rider->tpAccountPremium = r.integer("tpAccountPremium", -1);
    rider->autoLap = r.boolean("autoLap", true);

    // A use flag means something only while its slot holds a device.
    rider->bpmDevice = !rider->bpmDeviceID.empty() && r.boolean("bpmDevice", false);
    rider->rpmDevice = !rider->rpmDeviceID.empty() && r.boolean("rpmDevice", false);
    rider->rpm2ndDevice = !rider->rpm2ndDeviceID.empty() && r.boolean("rpm2ndDevice", false);
    // The power flag may be on when either of the two power slots holds a device.
    rider->powerDevice = (!rider->powerDeviceID.empty() || !rider->power2ndDeviceID.empty()) &&
                         r.boolean("powerDevice", false);
    rider->trainerDevice = !rider->trainerDeviceID.empty() && r.boolean("trainerDevice", false);

    rider->platformZonesStr = r.text("platformZones");
    rider->bpmZones = readZones(node, "bpmZone", fs, problems, rider->riderID);
    rider->pwrZones = readZones(node, "pwrZone", fs, problems, rider->riderID);

    // Entries are appended in file order. save writes them in list order, which keeps the
    // chronological order that the lookups need.
    for (const TMyXMLNode& block : childrenNamed(node, "riderDetails")) {
        RiderReader d(block, fs, problems);
        d.setLabel(rider->riderID + " riderDetails");
        auto details = std::make_unique<TRiderDetails>();
        details->date = d.dateTime("date");
        details->maxBPM = d.integer("maxBPM", 0);
        details->ftp = d.integer("ftp", 0);
        details->weight = d.integer("weight", 0);
        details->height = d.integer("height", 0);
        rider->riderDetailsList->add(details.release());
    }
    return rider;
}

// Joins at most three problems with "; " and counts the rest. For example, five problems give
// three texts followed by "; (2 more)" and the file name.
std::string problemText(const std::vector<std::string>& problems, const std::string& filename) {
    constexpr size_t kShown = 3;
    std::string text;
    for (size_t i = 0; i < problems.size() && i < kShown; ++i) {
        if (i > 0) text += "; ";
        text += problems[i];
    }
    if (problems.size() > kShown) text += "; (" + std::to_string(problems.size() - kShown) + " more)";
    return text + ": Can´t read all info for " + filename;
}

}  // namespace

void TRiderList::save(std::vector<std::string>& myFile, const TFormatSettings& myFormatSettings) {
    myFile.emplace_back("  <PedalzonRiderList>");
    for (TRider* rider : *this) {
        // Empty riders are not written; read() drops them as well.
        if (rider->isEmpty()) continue;
        saveRider(myFile, *rider, myFormatSettings);
    }
    myFile.emplace_back("  </PedalzonRiderList>");
}

// Returns an empty string on success and error text otherwise. Riders read before a failing one
// stay in the list.
std::string TRiderList::read(const std::string& filename, const std::string& appPathRef,
                             const TFormatSettings& myFormatSettings, bool wattAdjustModeDefault) {
    changedPlatformToken = false;
    TXMLUtils xml;
    try {
        xml.loadFromFile(filename);
    } catch (const std::exception& e) {
        return std::string(e.what()) + ": Can´t read info for " + filename;
    }
    if (!xml.documentElement) return "no document element: Can´t read info for " + filename;

    TMyXMLNodeList lists = xml.documentElement->findNodes("PedalzonRiderList");
    // Zero or several rider lists read nothing and still report no error.
    if (lists.size() != 1) return {};

    std::vector<std::string> problems;
    std::vector<std::string> seenIDs;
    for (const TMyXMLNode& riderNode : lists.front().findNodes("PedalzonRider")) {
        try {
            std::unique_ptr<TRider> rider =
                readRider(riderNode, myFormatSettings, wattAdjustModeDefault, problems);
            const std::string& id = rider->riderID;
            // A repeated ID is only logged, and the rider is still added. Empty IDs are never
            // checked against seenIDs.
            if (!id.empty() && TStringUtils::listContainsString(seenIDs, id)) {
                mlog::info("Same Rider-ID twice " + id);
            } else {
                seenIDs.push_back(id);
            }
            // Emptiness is checked after the ID bookkeeping, so an empty rider's ID still goes
            // into seenIDs.
            if (rider->isEmpty()) continue;
            // The raw pointer is taken before release; the list owns the rider from add() on.
            TRider* kept = rider.get();
            add(rider.release());

            const std::string planFile = TRiderPlan::riderPlanFilename(appPathRef, kept->riderID);
            std::error_code ec;
            // The error_code overload turns a filesystem error into "no plan file" instead of an
            // exception.
            if (!planFile.empty() && std::filesystem::is_regular_file(planFile, ec)) {
                kept->riderPlan = std::make_unique<TRiderPlan>();
                kept->riderPlan->readXML(planFile, myFormatSettings);
            }
        } catch (const std::exception& e) {
            std::string problem = std::string("Can´t read rider: ") + e.what();
            mlog::error(problem);
            problems.push_back(std::move(problem));
        }
    }
    return problems.empty() ? std::string() : problemText(problems, filename);
}

// ---- sections kept unchanged --------------------------------------------------

namespace {

// Lowers ASCII letters only; every other byte is copied unchanged.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Strips spaces and tabs only, not carriage returns or other whitespace.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

size_t countOccurrences(std::string_view haystack, std::string_view needle) {
    size_t n = 0;
    // Advancing by one counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t pos = haystack.find(needle); pos != std::string_view::npos;
         pos = haystack.find(needle, pos + 1))
        ++n;
    return n;
}

}  // namespace

// Cuts one element named `name` out of the file text, line by line and case-insensitively for
// ASCII. If the element is absent, the result is an empty section, not nullopt. Any layout it
// cannot take apart, such as a second occurrence, nesting, text before the tag or a tag that does
// not end its line, gives nullopt.
std::optional<model::TKeptSection> model::TKeptSection::fromFileText(std::string_view text,
                                                                     std::string_view name) {
    // The three leading bytes, when present, are dropped before the text is split into lines.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string_view> fileLines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A trailing '\r' is removed, so files with CRLF line ends match in the same way. A final
        // newline adds no empty line, because the loop stops once the text is empty.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        fileLines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }

    const std::string open = "<" + lowerAscii(name);
    const std::string close = "</" + lowerAscii(name) + ">";
    TKeptSection section;
    int found = 0;
    bool inside = false;
    for (std::string_view line : fileLines) {
        const std::string lower = lowerAscii(line);
        if (!inside) {
            // Counting the open tag only when it is followed by '>', ' ' or '/' keeps a longer
            // name with the same start from matching. For the name Foo, "<foo>", "<foo x" and
            // "<foo/>" match, but "<foobar>" does not.
            const size_t opens = countOccurrences(lower, open + ">") + countOccurrences(lower, open + " ") +
                                 countOccurrences(lower, open + "/");
            if (opens == 0) continue;
            const std::string t(trimmed(lower));
            // Rejects more than one opening on a line, or an opening that does not start the
            // trimmed line.
            if (opens > 1 || t.rfind(open, 0) != 0) return std::nullopt;
            ++found;
            section.lines.emplace_back(line);
            // Self-closing means the line ends in "/>" and that '>' is the only one on the line.
            const bool selfClosing =
                t.size() >= 2 && t.compare(t.size() - 2, 2, "/>") == 0 && t.find('>') == t.size() - 1;
            if (selfClosing) continue;
            // A one-line element must end with its close tag, with nothing after it.
            if (t.find(close) != std::string::npos) {
                if (t.size() < close.size() || t.compare(t.size() - close.size(), close.size(), close) != 0)
                    return std::nullopt;
                continue;
            }
            // An opening that spans lines must end the line, with no other '>' before the end.
            if (t.back() != '>' || t.find('>') != t.size() - 1) return std::nullopt;
            inside = true;
            continue;
        }
        // Checks only '>' and ' ' after the name; a self-closing element of the same name inside
        // is not caught here.
        if (lower.find(open + ">") != std::string::npos || lower.find(open + " ") != std::string::npos)
            return std::nullopt;  // nested element of the same name
        // Lines are kept verbatim, with their original case and indentation, not the lowered copy.
        section.lines.emplace_back(line);
        if (lower.find(close) != std::string::npos) {
            // The close tag must stand alone on its line, apart from spaces and tabs.
            if (trimmed(lower) != close) return std::nullopt;
            inside = false;
        }
    }
    // An element left open at the end of the file, or found twice, gives nullopt.
    if (inside || found > 1) return std::nullopt;
    return section;
}

// Writes the kept lines back unchanged; the format settings are not used.
void model::TKeptSection::save(std::vector<std::string>& myFile, const TFormatSettings&) {
    myFile.insert(myFile.end(), lines.begin(), lines.end());
}
