/*
 * Fills the fixed message buffers: the variadic constructors pass their argument list to one
 * shared formatter, while literal text is copied without passing through it.
 */
#include "base/exceptions.h"

#include <cstdio>
#include <cstring>

#include <boost/format.hpp>

Bug::Bug(const boost::format& message) : std::logic_error(message.str()) {}

void KorvenException::format(const char* fmt, va_list args) noexcept
{
    // A negative result is an encoding error that may leave the buffer partly written, so the
    // message becomes empty.
    if (std::vsnprintf(message_, sizeof message_, fmt, args) < 0)
        message_[0] = '\0';
}

void KorvenException::setText(std::string_view text) noexcept
{
    std::size_t n = text.size();
    // Keeps one byte for the terminator: 300 characters become 255, with the zero at index 255.
    if (n > sizeof message_ - 1)
        n = sizeof message_ - 1;
    std::memcpy(message_, text.data(), n);
    message_[n] = '\0';
}

SystemException::SystemException(const char* fmt, ...) noexcept
{
    va_list args;
    va_start(args, fmt);
    format(fmt, args);
    va_end(args);
}

RuntimeException::RuntimeException(const char* fmt, ...) noexcept
{
    va_list args;
    va_start(args, fmt);
    format(fmt, args);
    va_end(args);
}

InvalidOptionsException::InvalidOptionsException(const char* fmt, ...) noexcept
{
    va_list args;
    va_start(args, fmt);
    format(fmt, args);
    va_end(args);
}

// A std::string must not be built from null, so null becomes empty text.
SuccessorException::SuccessorException(const char* first, const char* second,
                                       const char* message)
    : RuntimeException(Literal{}, message)
    , first_(first ? first : "")
    , second_(second ? second : "")
{
}
