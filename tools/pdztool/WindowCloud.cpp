// The cloud store's head lines of a window scenario: which store the window uses and the
// rows it holds before the window starts.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mainform/cloud/CloudStorePart.h"
#include "mainform/cloud/ContentCloud.h"
#include "mainform/shell/PedalzonF.h"
#include "online/cloud/CloudStore.h"
#include "tools/pdztool/WindowRun.h"
#include "ui/App.h"

namespace fs = std::filesystem;
namespace oc = online::cloud;

namespace windowscenario {

namespace {

// The store file of the home: the setting "CloudSQLiteFile" when a `cloud store` line gave
// one, else the program's default beside its data.
std::string storeFile(Head& head) { return head.programDataFolder() + "PedalzonCloud.db"; }

// cloud store sqlite:FILE | postgresql://USER@HOST:PORT/DB
void runStore(Head& head, const Step& s) {
    oc::CloudStoreConfig c;
    if (!oc::parseStoreUri(s.words[2], c)) throw LineError("no store " + s.words[2]);
    head.set("CloudStore", c.kind);
    if (c.kind == "sqlite") {
        head.set("CloudSQLiteFile", head.paths().inHome(c.sqliteFile));
        return;
    }
    head.set("CloudHost", c.host);
    head.set("CloudPort", std::to_string(c.port));
    head.set("CloudDatabase", c.database);
    head.set("CloudUser", c.user);
}

// cloud load CSV: rows written before the start; a row without an owner is the running
// user's (the SQLite store's default login).
void runLoad(Head& head, const Step& s) {
    const std::string file = head.paths().resolve(s.words[2]);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw LineError("no file " + file);
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const auto first = line.find(',');
        if (first != std::string::npos && line.compare(first, 2, ",,") == 0)
            line.insert(first + 1, oc::systemUserName());
        out += line + "\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    fs::create_directories(head.programDataFolder(), ec);
    std::string error;
    if (oc::loadCloudCsv(storeFile(head), out, error) < 0) throw LineError("cloud load: " + error);
}

Line cloudLine(const char* verb, std::string usage, std::function<void(Head&, const Step&)> run) {
    Line line;
    line.pattern = {"cloud", verb};
    line.words = 3;
    line.place = Place::Head;
    line.usage = std::move(usage);
    line.check = [verb = std::string(verb), usage = line.usage](const Step& s, const Paths&) {
        oc::CloudStoreConfig c;
        need(s.words.size() == 3 && (verb != "store" || oc::parseStoreUri(s.words[2], c)), usage);
    };
    line.runHead = std::move(run);
    return line;
}

// Before each step the cloud components' requests in flight are answered: their answers run
// on the window's thread, as the window's own events do.
void settleCloud(Run& run) {
    TPedalzonF* form = nullptr;
    try {
        form = &run.form();
    } catch (const LineError&) {
        return;
    }
    for (int round = 0; round < 20; ++round) {
        CloudStorePart* part = form->contentCloud.cloudStorePart.get();
        if (!part) return;
        part->waitIdle();
        if (ui::App::instance().pendingCount() == 0) return;
        run.settle();
    }
}

const bool registered[] = {
    registerSettle(settleCloud),
    registerLine(cloudLine("store", "cloud store sqlite:FILE|postgresql://USER@HOST:PORT/DB", runStore)),
    registerLine(cloudLine("load", "cloud load CSV", runLoad)),
};

}  // namespace

}  // namespace windowscenario
