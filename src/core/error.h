#pragma once

#include <QString>

#include <cstring>
#include <optional>
#include <utility>
#include <variant>

namespace lumisnap {

// Each error enumeration of the program specialises this with a domain name and one
// user-facing message per case, so that any of them can travel inside an Error.
template <typename E> struct ErrorTraits;

template <typename E>
concept ErrorEnum = requires(E e)
{
    {
        ErrorTraits<E>::domain
        } -> std::convertible_to<const char *>;
    {
        ErrorTraits<E>::message(e)
        } -> std::convertible_to<QString>;
};

// A failure as the user sees it: either a case of one of the program's error enumerations,
// or an error of the system (a file write, an X request) passed on with its own description.
class Error {
public:
    template <ErrorEnum E>
    Error(E e) // NOLINT(google-explicit-constructor): errors convert implicitly, like enum cases
        : m_domain(ErrorTraits<E>::domain), m_code(static_cast<int>(e)), m_message(ErrorTraits<E>::message(e))
    {
    }

    static Error system(QString description)
    {
        Error error;
        error.m_message = std::move(description);
        return error;
    }

    QString message() const { return m_message; }
    bool isSystemError() const { return m_domain == nullptr; }

    // The case of E this error holds, if it holds one.
    template <ErrorEnum E> std::optional<E> as() const
    {
        if (m_domain && std::strcmp(m_domain, ErrorTraits<E>::domain) == 0)
            return static_cast<E>(m_code);
        return std::nullopt;
    }

    template <ErrorEnum E> bool is(E e) const { return as<E>() == e; }

    friend bool operator==(const Error &a, const Error &b)
    {
        if (a.isSystemError() || b.isSystemError())
            return a.isSystemError() && b.isSystemError() && a.m_message == b.m_message;
        return std::strcmp(a.m_domain, b.m_domain) == 0 && a.m_code == b.m_code;
    }

private:
    Error() = default;

    const char *m_domain = nullptr; // null for system errors
    int m_code = 0;
    QString m_message;
};

// The value of an operation that can fail, or the Error it failed with.
template <typename T> class Expected {
public:
    Expected(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Expected(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}
    template <ErrorEnum E> Expected(E e) : Expected(Error(e)) {}

    bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T &value() & { return std::get<0>(m_state); }
    const T &value() const & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }

    const Error &error() const { return std::get<1>(m_state); }

private:
    std::variant<T, Error> m_state;
};

// Success carries no value.
template <> class Expected<void> {
public:
    Expected() = default;
    Expected(Error error) : m_error(std::move(error)) {}
    template <ErrorEnum E> Expected(E e) : Expected(Error(e)) {}

    bool hasValue() const { return !m_error.has_value(); }
    explicit operator bool() const { return hasValue(); }
    const Error &error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

} // namespace lumisnap
