#pragma once
// The text of one configuration or XML attribute seen as a value: converts the text to bool, int,
// unsigned int and float and stores those types back as text. Every configuration and settings file
// of the program is read with these rules.
//
// The whole text must convert: no blanks are skipped and nothing may follow the number. Numbers are
// read and written without the locale. A failed conversion raises a domain error and leaves the
// text as it was.
//
// The conversions are inline on purpose: the core library's configuration stores and XML trees use
// them, while ConfigAttribute.cpp declares a config value and so stands on those stores. Keeping the
// conversions here keeps the libraries free of a cycle.
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include "base/Error.h"

namespace velko::fenwix {

class ConfigAttribute {
public:
    ConfigAttribute() = default;
    explicit ConfigAttribute(std::string text) : m_text(std::move(text)) {}

    const std::string& text() const { return m_text; }
    const char* c_str() const { return m_text.c_str(); }

    // Exactly "true" or "1", "false" or "0".
    explicit operator bool() const
    {
        if (m_text == "true" || m_text == "1")
            return true;
        if (m_text == "false" || m_text == "0")
            return false;
        throw_domain_error(VELKO_HERE, "Cannot convert value to bool");
    }

    explicit operator int() const
    {
        std::int32_t value = 0;
        if (!read_number(value))
            throw_domain_error(VELKO_HERE, "Cannot convert value to Int");
        return value;
    }

    // A negative text fails rather than wrapping round to a huge count.
    explicit operator unsigned int() const
    {
        std::uint32_t value = 0;
        if (!read_number(value))
            throw_domain_error(VELKO_HERE, "Cannot convert value to UInt");
        return value;
    }

    // Decimal forms with an optional exponent; "inf", "nan" and hexadecimal forms are not numbers here.
    explicit operator float() const
    {
        float value = 0.0f;
        if (!read_float(value))
            throw_domain_error(VELKO_HERE, "Cannot convert value to float");
        return value;
    }
    // The same reading without raising (nor reporting): false, the value untouched, when the text is
    // not a number. For readers that raise errors of their own.
    bool read_float(float& value) const { return read_number(value); }

    // "true" or "false".
    void assign_bool(bool value) { m_text = value ? "true" : "false"; }

    ConfigAttribute& operator=(std::int32_t value)
    {
        write_number(value);
        return *this;
    }
    ConfigAttribute& operator=(std::uint32_t value)
    {
        write_number(value);
        return *this;
    }
    // General notation with 7 significant digits: 0.25 gives "0.25", 1.0 gives "1".
    ConfigAttribute& operator=(float value)
    {
        write_number(value);
        return *this;
    }

private:
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    // A single leading "+" is accepted, as the stream conversions accept it.
    template <class T>
    bool read_number(T& value) const
    {
        const char* first = m_text.data();
        const char* const last = first + m_text.size();
        const char* start = first;
        if (first != last && *first == '+')
            start = ++first;
        else if (first != last && *first == '-')
            ++start;
        if (start == last || !(is_digit(*start) || *start == '.'))
            return false;
        T result{};
        std::from_chars_result read;
        if constexpr (std::is_same_v<T, float>)
            read = std::from_chars(first, last, result, std::chars_format::general);
        else
            read = std::from_chars(first, last, result, 10);
        if (read.ec != std::errc() || read.ptr != last)
            return false;
        value = result;
        return true;
    }

    template <class T>
    void write_number(T value)
    {
        char buffer[48];
        std::to_chars_result written;
        if constexpr (std::is_same_v<T, float>)
            written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
        else
            written = std::to_chars(buffer, buffer + sizeof buffer, value);
        if (written.ec != std::errc())
            throw_domain_error(VELKO_HERE, "Cannot convert value to string");
        m_text.assign(buffer, written.ptr);
    }

    std::string m_text;
};

} // namespace velko::fenwix
