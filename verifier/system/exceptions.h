#ifndef KORVEN_VERIFIER_SYSTEM_EXCEPTIONS_H
#define KORVEN_VERIFIER_SYSTEM_EXCEPTIONS_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/exceptions.h"

// The verifier's failure reports. Bug (of the base library) is a logic
// error: the command loop ends the engine on it. The others are runtime
// errors and become error replies.

// A limit of the verifier hit while a model is being built.
class RuntimeError : public std::runtime_error
{
public:
    explicit RuntimeError(const std::string& message) : std::runtime_error(message) {}
};

// A start and end offset into the model text.
using TextRange = std::pair<int32_t, int32_t>;

// The range that names no particular text.
inline constexpr TextRange noText{0, 2147483647};

// A model element that cannot be compiled for the verifier.
class CompileError : public std::runtime_error
{
public:
    CompileError(const std::string& message, int32_t start, int32_t end)
        : std::runtime_error(message), start_(start), end_(end)
    {
    }

    TextRange getPosition() const { return {start_, end_}; }

private:
    int32_t start_;
    int32_t end_;
};

// Byte code or an expression that cannot be evaluated; the range delimits the
// source text of the failing part.
class CannotEvaluateExpression : public std::runtime_error
{
public:
    CannotEvaluateExpression(const std::string& message, int32_t start, int32_t end)
        : std::runtime_error(message), start_(start), end_(end)
    {
    }

    TextRange getPosition() const { return {start_, end_}; }

private:
    int32_t start_;
    int32_t end_;
};

// The initial state violates an invariant.
class InitialStateUndefinedException : public std::runtime_error
{
public:
    InitialStateUndefinedException() : std::runtime_error("The initial state is undefined") {}
};

#endif
