#pragma once

#include <optional>
#include <string>
#include <utility>

namespace fw {

// Expected failures are values: a result carries either its value or the message a window
// shows. Core code does not throw for them. Both types are [[nodiscard]]: a failure that no
// one looks at is a failure the user never hears of.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    static Result failure(std::string message) { return Result(std::move(message), 0); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    T& value() { return *m_value; }
    const T& value() const { return *m_value; }
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }
    const std::string& error() const { return m_error; }

private:
    Result(std::string message, int) : m_error(std::move(message)) {}
    std::optional<T> m_value;
    std::string m_error;
};

// A result without a value.
class [[nodiscard]] Status {
public:
    Status() = default;
    static Status failure(std::string message) { return Status(std::move(message)); }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return m_error; }

private:
    explicit Status(std::string message) : m_failed(true), m_error(std::move(message)) {}
    bool m_failed = false;
    std::string m_error;
};

} // namespace fw
