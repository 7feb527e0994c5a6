#ifndef KORVEN_BASE_EXCEPTIONS_H
#define KORVEN_BASE_EXCEPTIONS_H

#include <cstdarg>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include <boost/format/format_fwd.hpp>

// Internal misuse: an operation called where the design says it never is,
// or data the engine made itself found broken. A logic error: the command
// loop ends the engine on it.
class Bug : public std::logic_error
{
public:
    explicit Bug(const std::string& message) : std::logic_error(message) {}
    // Lets a thrower build the message from a format and its arguments in one
    // expression.
    explicit Bug(const boost::format& message);
};

// The verifier's own exceptions. They end a model-checking or simulation
// request; the command loop catches them as std::exception and answers with
// the message.

// Root of the family: a printf-style message kept in a fixed buffer, cut to
// its first 255 characters.
class KorvenException : public std::exception
{
public:
    static constexpr int bufferSize = 256;

    const char* what() const noexcept override { return message_; }

protected:
    KorvenException() noexcept { message_[0] = '\0'; }
    // Formats with the runtime's printf conventions.
    void format(const char* fmt, va_list args) noexcept;
    // Takes the text as it is: no conversion is applied to it.
    void setText(std::string_view text) noexcept;

private:
    char message_[bufferSize];
};

#define KORVEN_PRINTF_FORMAT __attribute__((format(printf, 2, 3)))

// Raised while a model checker or a simulation is set up or run.
class SystemException : public KorvenException
{
public:
    explicit SystemException(const char* fmt, ...) noexcept KORVEN_PRINTF_FORMAT;
};

// Raised while a check runs.
class RuntimeException : public KorvenException
{
public:
    explicit RuntimeException(const char* fmt, ...) noexcept KORVEN_PRINTF_FORMAT;

protected:
    struct Literal {};
    RuntimeException(Literal, const char* text) noexcept { setText(text ? text : ""); }
};

// An option combination the verifier cannot honour.
class InvalidOptionsException : public KorvenException
{
public:
    explicit InvalidOptionsException(const char* fmt, ...) noexcept KORVEN_PRINTF_FORMAT;
};

#undef KORVEN_PRINTF_FORMAT

// A successor that could not be computed. The message is used literally (a
// percent sign stays); the two texts describe the failing successor (the state
// and the channel) and travel beside the message, not in it.
class SuccessorException : public RuntimeException
{
public:
    SuccessorException(const char* first, const char* second, const char* message);

    const std::string& firstText() const noexcept { return first_; }
    const std::string& secondText() const noexcept { return second_; }

private:
    std::string first_;
    std::string second_;
};

#endif
