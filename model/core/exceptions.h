#pragma once

#include <boost/format/format_fwd.hpp>
#include <exception>
#include <stdexcept>
#include <string>

namespace ZEPH
{
    // A fault in a model: the message is a message key ("$..."), with its
    // arguments already filled in.
    class TypeException : public std::runtime_error
    {
    public:
        explicit TypeException(const std::string& message) : std::runtime_error(message) {}
        explicit TypeException(const boost::format& message);
    };

    // A builder was asked for an operation it does not implement.
    class NotSupportedException : public std::exception
    {
    public:
        explicit NotSupportedException(const char* message) : message(message) {}
        const char* what() const noexcept override { return message.c_str(); }

    private:
        std::string message;
    };

    // The outermost scope was asked for its parent.
    class NoParentException : public std::exception
    {
    };
}
