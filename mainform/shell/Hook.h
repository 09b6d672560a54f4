#pragma once
// A call into a part of the main window whose subsystem has not landed yet: a
// std::function that is skipped while empty. Void hooks return whether they ran; hooks
// with a result return it, or nothing while empty (so a step that needs the result does
// not run yet). The subsystem fills the hook, or replaces it with a method of that name.

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace mainform {

template <class Signature>
class Hook;

template <class R, class... Args>
class Hook<R(Args...)> : public std::function<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;
    using Function::Function;
    using Function::operator=;
    Hook() = default;

    auto operator()(Args... args) const {
        if constexpr (std::is_void_v<R>) {
            if (!*this) return false;
            Function::operator()(std::forward<Args>(args)...);
            return true;
        } else {
            using Result = std::optional<std::remove_cvref_t<R>>;
            if (!*this) return Result{};
            return Result{Function::operator()(std::forward<Args>(args)...)};
        }
    }
};

}  // namespace mainform
