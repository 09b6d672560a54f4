#pragma once
// Workout codes: the known codes with the names they belong to, the code file
// that keeps them ("name|code" per line) and the drawing of new unique codes.

#include <string>

#include "core/StringLists.h"

// The code file in the program-data folder.
inline constexpr const char* kExerciseCodesFilename = "myExerciseCodes.txt";

class TMyCode {
public:
    TMyCode() = default;
    TMyCode(std::string pname, std::string pcode) : name(std::move(pname)), code(std::move(pcode)) {}

    std::string name;  // workout file relative to its media folder, or a caller's name
    std::string code;  // lower case
};

class TMyCodeList : public core::ObjectList<TMyCode> {
public:
    explicit TMyCodeList(bool ownObjects);

    // Ordinal order of the names by UTF-16 code units, a name before every
    // longer one that begins with it.
    static int compareByName(const TMyCode* a, const TMyCode* b);

    // Appends the entries of a code file; lines without "|" are passed over.
    void readList(const std::string& filename);
    // Sorts the list by name and writes the code file (through a temporary file).
    void writeList(const std::string& filename);
    // The code of a workout file, looked up by the part of its name after the
    // media folder word; drawn (never starting with "q", "x" or "y", never a
    // code already listed) and appended when there is none. Raises
    // std::invalid_argument for codeLen below 1 and std::runtime_error when
    // every code of that length is taken.
    std::string getCode(const std::string& filename, int codeLen);
    // A new code firstChar + codeLen - 1 drawn characters, unique in the list,
    // appended under `name`. Raises as getCode.
    std::string getCouponCode(const std::string& firstChar, const std::string& name, int codeLen);

    // The name under which getCode looks a workout file up.
    static std::string codeName(const std::string& filename);

    Compare Comparer;
};
