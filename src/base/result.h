// What every reader of outside data returns: the value it read, or one line saying why it could
// not. The line is written for the player ("map_t.dat: area01.fmf is damaged"); the caller adds
// the program's prefix and decides whether the game can go on.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace base {

// The reason a read failed, kept apart from a value of type std::string.
struct Failure {
    std::string message;
};

inline Failure Fail(std::string message) {
    return Failure{std::move(message)};
}

template <typename T>
class [[nodiscard]] Result {
   public:
    Result(T value) : content_(std::move(value)) {}
    Result(Failure failure) : content_(std::move(failure)) {}

    bool ok() const { return content_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only on success.
    T& value() & { return std::get<0>(content_); }
    const T& value() const& { return std::get<0>(content_); }
    T&& value() && { return std::get<0>(std::move(content_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    // Only on failure.
    const std::string& error() const { return std::get<1>(content_).message; }
    // Passes this failure on as another kind of result.
    Failure failure() const { return std::get<1>(content_); }

   private:
    std::variant<T, Failure> content_;
};

// An operation that yields nothing but can fail.
template <>
class [[nodiscard]] Result<void> {
   public:
    Result() = default;
    Result(Failure failure) : failed_(true), message_(std::move(failure.message)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return message_; }
    Failure failure() const { return Failure{message_}; }

   private:
    bool failed_ = false;
    std::string message_;
};

inline Result<void> Ok() {
    return {};
}

}  // namespace base
