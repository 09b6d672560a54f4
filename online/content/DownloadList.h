#pragma once
// The content server's download list: the offers it lists, which of their files this computer
// still needs, and the filters, order and groups the downloads page and the workout library ask
// for. The document is read as lines, so its line layout is part of the format.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/FormatSettings.h"
#include "model/DisplayExercises.h"

// Offers in file order or sorted. The offers are shared: a list that does not own them hands
// them on (the library's display groups take them) and only forgets them when cleared.
class TDownloadExerciseList : public std::vector<std::shared_ptr<TDownloadExercise>> {
public:
    explicit TDownloadExerciseList(bool ownObjects = false) : ownObjects(ownObjects) {}
    bool ownObjects;

    using Compare = std::function<int(const TDownloadExercise*, const TDownloadExercise*)>;
    // Folder of the workout file, then name, then duration, then group (exact texts).
    static int compareEntries(const TDownloadExercise* a, const TDownloadExercise* b);
    Compare Comparer = compareEntries;
    void sort(const Compare& compare);
};

// The scheme and host of the default content server from the "DefaultContentServer" setting
// ("scheme://host[:port]/"); both empty for an empty or unusable setting.
struct ContentServer {
    std::string httpSuffix;  // "http:" or "https:"
    std::string host;        // "host" or "host:port"
};
ContentServer contentServerOf(const std::string& setting);

class TDownloadList {
public:
    // The arguments of one read.
    struct ReadArgs {
        std::string filename;
        std::string appPath;
        std::string programData;
        std::string externalDevice1;
        std::string externalDevice2;
        std::string httpSuffix;
        // Host (and port) of the default content server; empty: offers get no address.
        std::string contentHost;
        std::string downloadURL;
        std::string code;
        std::string sportType;
        // The document text instead of the file.
        std::optional<std::string> xmlStream;
        // Markers of the languages not chosen; not consulted by the reader.
        std::optional<std::vector<std::string>> ignoreList;
        // Stored name -> time downloaded; read and extended. Null switches off the file checks.
        std::map<std::string, std::string>* downloadedFiles = nullptr;
        std::string language;
        int downloadTypeE = 0;
        int downloadTypeM = 0;
        TFormatSettings myFormatSettings = defaultFormatSettings();
        bool hideVideo = false;
        bool filterExisting = false;
        bool sort = false;
        int filterMode = 0;
        int exerciseMode = 0;
        bool clearList = false;
        bool smallUpdates = false;

        static TFormatSettings defaultFormatSettings();
    };

    std::int32_t versionNr = 0;
    TDownloadExerciseList downloadExerciseList{false};
    bool clearList = false;

    // Appends the offers of one document; 0, or -1 when it cannot be read (offers appended
    // before a failure stay).
    int read(const ReadArgs& args);
    void doClearList();
    // Rewrites every offer's group into the short name the downloads grid shows.
    void workGroup();
    static std::string workGroupString(const std::string& value);
    // The first offer of that code; null when none.
    std::shared_ptr<TDownloadExercise> getForCode(const std::string& code) const;
    bool contains(const std::string& filename) const;

    // The 52 items of the workout-type filter, in order.
    static std::vector<std::string> exerciseTypeItems();

private:
    // Removes a flagged offer that has an unflagged twin (same workout file apart from the
    // media words); the reader flags none.
    void secondCheck();
};

namespace downloadlist {

// "Kayak", ... for a sport type: a media file whose raw name holds one of them is skipped
// for that sport.
const std::vector<std::string>& sportSkipWords(const std::string& sportType);
// The workout-type filter of the downloads page for a resolved workout file name.
bool passesExerciseMode(const std::string& filename, int exerciseMode);
// The media filter (1 to 4) for an offer.
bool passesFilterMode(const TDownloadExercise& offer, int filterMode);
// The sport rule: false when the offer's sport does not go with the asked one.
bool passesSport(const std::string& askedSport, const std::string& offerSport);

}  // namespace downloadlist
