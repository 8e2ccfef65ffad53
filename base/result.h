// A value or an error: how expected failures travel in this code base. The error is a plain
// text (Error) unless a caller needs a richer one.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace base {

struct Error {
  std::string text;
};

template <class T, class E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // The error: an Error's text, any other error type whole.
  const auto& error() const {
    if constexpr (std::is_same_v<E, Error>) {
      return std::get<1>(state_).text;
    } else {
      return std::get<1>(state_);
    }
  }

  // The error whole, to hand on as the failure of a result of another value:
  // `if (!read) return read.failure();`
  const E& failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// Success without a value.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace base
