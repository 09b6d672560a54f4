#pragma once
// Which files the library's workouts and playlists refer to, and in which storage folders a
// copy of each lies: the base of the storage page's clean-up check.

#include <string>
#include <unordered_map>
#include <vector>

#include "core/StringLists.h"

class TFileUsage {
public:
    // Stored form (placeholders, "\"); for a missing file the name as given.
    std::string originalFilename;
    // The folder holding a copy in the program folder, the program-data folder and the two
    // alternate paths; empty where there is none.
    std::string appPath;
    std::string appPathRef;
    std::string externalDevice1;
    std::string externalDevice2;
    // For a missing file: the workout or playlist naming it.
    std::string foundIn;
    // References of an existing file (1 or more); negative for a missing one.
    int useageCounter = 0;

    // The folders of the copies to remove for a download target (0 standard path, 1 and 2
    // the alternate paths) so that one copy remains; for a missing entry its own folder.
    std::vector<std::string> getDuplicateDirs(int downloadTarget) const;
};

class TFileUsageList : public core::ObjectList<TFileUsage> {
public:
    TFileUsageList() : core::ObjectList<TFileUsage>(true) {}

    // Counts one reference to an existing file.
    void countEntry(const std::string& filename, const std::string& appPath, const std::string& appPathRef,
                    const std::string& externalDevice1, const std::string& externalDevice2);
    // Reports a missing file (each further report lowers the counter).
    void addNotExistingFile(const std::string& filename, const std::string& foundIn);
    // True when an entry with a positive counter has the file's name and names its folder.
    bool isFileUsed(const std::string& fullFilename) const;
    // Keeps the missing entries and those with copies in two or more places.
    void removeNonDuplicates();
    // Orders by originalFilename (plain character order).
    void sortByName();

private:
    TFileUsage* find(const std::string& originalFilename) const;
    void index(TFileUsage* entry);
    void rebuildIndex();
    std::unordered_map<std::string, TFileUsage*> byName_;
    // File name without folder -> entries holding a copy under that name.
    std::unordered_multimap<std::string, TFileUsage*> byBareName_;
};
