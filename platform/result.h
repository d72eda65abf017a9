#pragma once
// Result<T>: what an operation that may fail gives back, its value or the
// error that says why, in one object (in the manner of C++23's std::expected,
// which the C++20 library here lacks). The reason travels with the failure
// it belongs to: there is no "last error" to ask afterwards, so a reason can
// never be read again by a later, unrelated failure.
//
//   Result<std::string> Read(const std::string& path);   // the bytes, or why not
//   Result<void> Write(const std::string& path, ...);    // nothing, or why not
//
//   if (auto text = Read(path)) Use(*text);
//   else Tell(text.error().message);
//   return MakeError(path + ": " + std::strerror(errno));  // a failure
//   return {};                                             // Result<void>: done
//
// Where the reason goes: the one that shows the failure hands it on with its
// message (an error box carries it, IUiServices::FileErrorBox), so it is told
// with that failure and with no other.
//
// A result is [[nodiscard]]: dropping one unread drops a failure unseen.
// Reading the value of a failure, or the error of a success, is a fault of
// the caller; it throws BadResultAccess (naming the error where there is one)
// rather than reading what is not there.
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace pulsebook {

// Why an operation failed, in the words a user reads. The file layer's begin
// with the file: "/w/a.sbs: Permission denied".
struct Error {
    std::string message;

    friend bool operator==(const Error&, const Error&) = default;
};

// The failure a Result is made from, as std::unexpected: `return Unexpected(e);`.
template <class E>
class Unexpected {
public:
    explicit Unexpected(E error) : error_(std::move(error)) {}
    const E& error() const& { return error_; }
    E&& error() && { return std::move(error_); }

private:
    E error_;
};
template <class E>
Unexpected(E) -> Unexpected<E>;

// The usual failure: an Error of `message`.
inline Unexpected<Error> MakeError(std::string message) { return Unexpected(Error{std::move(message)}); }

class BadResultAccess : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

namespace result_detail {

template <class T>
inline constexpr bool kIsUnexpected = false;
template <class E>
inline constexpr bool kIsUnexpected<Unexpected<E>> = true;

template <class E>
[[noreturn]] void ThrowNoValue(const E& error) {
    if constexpr (std::is_same_v<E, Error>)
        throw BadResultAccess("the value of a failed result was read: " + error.message);
    else
        throw BadResultAccess("the value of a failed result was read");
}

[[noreturn]] inline void ThrowNoError() { throw BadResultAccess("the error of a successful result was read"); }

}  // namespace result_detail

template <class T, class E = Error>
class [[nodiscard]] Result {
    static_assert(!std::is_reference_v<T> && !std::is_same_v<std::remove_cv_t<T>, E>,
                  "a result holds a value or an error of another type");

public:
    using value_type = T;
    using error_type = E;

    Result() requires std::is_default_constructible_v<T> : state_(std::in_place_index<0>) {}
    // A value, from anything a T is made of (`return text;`). The constraint
    // keeps Result itself out, so copies and moves are never taken here.
    template <class U = T>
    requires(std::is_constructible_v<T, U&&> && !result_detail::kIsUnexpected<std::remove_cvref_t<U>> &&
             !std::is_same_v<std::remove_cvref_t<U>, Result>)
        // NOLINTNEXTLINE(bugprone-forwarding-reference-overload): the constraint above
        explicit(!std::is_convertible_v<U&&, T>) Result(U&& value)
        : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <class G>
    requires std::is_constructible_v<E, G&&> Result(Unexpected<G> failure)
        : state_(std::in_place_index<1>, std::move(failure).error()) {}

    bool has_value() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    T& value() & {
        Check();
        return *std::get_if<0>(&state_);
    }
    const T& value() const& {
        Check();
        return *std::get_if<0>(&state_);
    }
    T&& value() && {
        Check();
        return std::move(*std::get_if<0>(&state_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    template <class U>
    T value_or(U&& fallback) const& {
        return has_value() ? *std::get_if<0>(&state_) : static_cast<T>(std::forward<U>(fallback));
    }
    template <class U>
    T value_or(U&& fallback) && {
        return has_value() ? std::move(*std::get_if<0>(&state_)) : static_cast<T>(std::forward<U>(fallback));
    }

    const E& error() const& {
        if (has_value()) result_detail::ThrowNoError();
        return *std::get_if<1>(&state_);
    }
    E&& error() && {
        if (has_value()) result_detail::ThrowNoError();
        return std::move(*std::get_if<1>(&state_));
    }

    // Equal to a value when it holds one equal to it, as std::expected.
    template <class U>
    requires(!result_detail::kIsUnexpected<U> && !std::is_same_v<U, Result>) friend bool operator==(
        const Result& result, const U& value) {
        return result.has_value() && *std::get_if<0>(&result.state_) == value;
    }

private:
    void Check() const {
        if (!has_value()) result_detail::ThrowNoValue(*std::get_if<1>(&state_));
    }

    std::variant<T, E> state_;
};

// Success with nothing to give, or the error.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    using value_type = void;
    using error_type = E;

    Result() = default;
    template <class G>
    requires std::is_constructible_v<E, G&&> Result(Unexpected<G> failure)
        : error_(std::in_place_index<1>, std::move(failure).error()) {}

    bool has_value() const noexcept { return error_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }
    void value() const {
        if (!has_value()) result_detail::ThrowNoValue(*std::get_if<1>(&error_));
    }

    const E& error() const& {
        if (has_value()) result_detail::ThrowNoError();
        return *std::get_if<1>(&error_);
    }
    E&& error() && {
        if (has_value()) result_detail::ThrowNoError();
        return std::move(*std::get_if<1>(&error_));
    }

private:
    std::variant<std::monostate, E> error_;
};

}  // namespace pulsebook
