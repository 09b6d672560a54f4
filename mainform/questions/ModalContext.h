#pragma once
// The context a question hands to its answer: an object (a reference to a rider, device or
// control, or an object the context owns) and a text. The context travels with its
// request, so an answer always acts on its own question's object.

#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/FileLists.h"
#include "core/IntegerUtils.h"
#include "ride/TrainingUpload.h"

class TDevice;
class TRider;
namespace ui {
class Control;
}

using TTextList = std::vector<std::string>;

// References are not owned; the owned kinds are freed with the context (when it is
// replaced or cleared) unless a row takes them over.
using TModalObject = std::variant<std::monostate, TRider*, TDevice*, ui::Control*, std::unique_ptr<TTextList>,
                                  std::unique_ptr<TIntegerList>, std::unique_ptr<TFileInfoList>,
                                  std::unique_ptr<TTrainingUpload>, std::unique_ptr<TInteger>>;

struct TModalContext {
    TModalObject object;
    std::string text;
};

namespace mainform {

// Name of a kind in log lines.
template <class T>
constexpr const char* modalKindName() {
    if constexpr (std::is_same_v<T, TRider>) return "rider";
    else if constexpr (std::is_same_v<T, TDevice>) return "device";
    else if constexpr (std::is_same_v<T, ui::Control>) return "control";
    else if constexpr (std::is_same_v<T, TTextList>) return "text list";
    else if constexpr (std::is_same_v<T, TIntegerList>) return "integer list";
    else if constexpr (std::is_same_v<T, TFileInfoList>) return "file list";
    else if constexpr (std::is_same_v<T, TTrainingUpload>) return "upload job";
    else if constexpr (std::is_same_v<T, TInteger>) return "integer";
    else static_assert(sizeof(T) == 0, "not a kind of question context");
}

// Name of the kind an object holds ("none" when empty).
const char* modalObjectKind(const TModalObject& object);

// The referenced or owned object as T; null when the object is empty or of another kind.
template <class T>
T* modalObjectAs(const TModalObject& object) {
    if constexpr (std::is_same_v<T, TRider> || std::is_same_v<T, TDevice> || std::is_same_v<T, ui::Control>) {
        const auto* p = std::get_if<T*>(&object);
        return p ? *p : nullptr;
    } else {
        const auto* p = std::get_if<std::unique_ptr<T>>(&object);
        return p ? p->get() : nullptr;
    }
}

// As modalObjectAs; an empty object or one of another kind also writes one log line naming
// the follow-up number, so the row can skip its work on the object.
template <class T>
T* checkedModalObject(const TModalObject& object, int followUp);

// Hands an owned object over to the caller and leaves the object empty; nothing (and the
// object unchanged) for another kind.
template <class T>
std::unique_ptr<T> takeModalObject(TModalObject& object) {
    auto* p = std::get_if<std::unique_ptr<T>>(&object);
    if (!p) return nullptr;
    std::unique_ptr<T> taken = std::move(*p);
    object = std::monostate{};
    return taken;
}

// Writes the line of a failed checked read.
void logWrongModalObject(const TModalObject& object, const char* expected, int followUp);

template <class T>
T* checkedModalObject(const TModalObject& object, int followUp) {
    T* p = modalObjectAs<T>(object);
    if (!p) logWrongModalObject(object, modalKindName<T>(), followUp);
    return p;
}

}  // namespace mainform
