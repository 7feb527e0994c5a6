#include "server/simulation_input.h"

#include "server/protocol.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace server {

namespace {

constexpr const char* badInteger = "Bad integer value";
constexpr const char* badReal = "Bad real value";

// The next character without taking it; EOF at the end of input.
int peek()
{
    std::streambuf* buf = std::cin.rdbuf();
    const int c = buf ? buf->sgetc() : EOF;
    if (c == EOF) std::cin.setstate(std::ios::eofbit);
    return c;
}

void take()
{
    std::cin.rdbuf()->sbumpc();
}

bool isBlank(int c)
{
    return c != EOF && std::isspace(static_cast<unsigned char>(c));
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

void skipBlanks()
{
    while (isBlank(peek())) take();
}

// Every line of a state text begins with white space, a number or an end
// mark; a line that begins with anything else is not part of it.
bool beginsForeignLine(int c)
{
    return c != EOF && !isBlank(c) && !isDigit(c) && c != '+' && c != '-' && c != '.';
}

// The input buffer keeps the character taken last, so that it can be
// looked at again; nothing taken yet is the start of a line too.
bool atLineStart()
{
    std::streambuf* buf = std::cin.rdbuf();
    if (!buf || buf->sungetc() == EOF) return true;
    return buf->sbumpc() == '\n';
}

// A number ends at white space or at the end of input: "1\0 0" or "2.5junk"
// is not a number followed by something that is skipped.
void endOfNumber(const char* bad)
{
    const int c = peek();
    if (c != EOF && !isBlank(c)) throw ProtocolError("%s", bad);
}

// Adds one digit, false when the value leaves 64 bits.
bool addDigit(uint64_t& magnitude, int digit)
{
    constexpr uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max()) + 1;
    if (magnitude > (limit - uint64_t(digit)) / 10) return false;
    magnitude = magnitude * 10 + uint64_t(digit);
    return true;
}

bool signedValue(bool negative, uint64_t magnitude, int64_t& value)
{
    constexpr uint64_t largest = uint64_t(std::numeric_limits<int64_t>::max());
    if (!negative && magnitude > largest) return false;
    value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}

}  // namespace

int64_t readInteger()
{
    skipBlanks();
    bool negative = false;
    int c = peek();
    if (c == '+' || c == '-') {
        negative = c == '-';
        take();
        c = peek();
    }
    if (!isDigit(c)) throw ProtocolError("%s", badInteger);
    uint64_t magnitude = 0;
    bool fits = true;
    for (; isDigit(c); c = peek()) {
        fits = fits && addDigit(magnitude, c - '0');
        take();
    }
    int64_t value = 0;
    if (!fits || !signedValue(negative, magnitude, value)) throw ProtocolError("%s", badInteger);
    endOfNumber(badInteger);
    return value;
}

std::string readRealText()
{
    skipBlanks();
    std::string text;
    auto keep = [&text](int c) {
        text.push_back(static_cast<char>(c));
        take();
    };
    int c = peek();
    if (c == '+' || c == '-') {
        keep(c);
        c = peek();
    }
    bool digits = false;
    for (; isDigit(c); c = peek()) {
        keep(c);
        digits = true;
    }
    if (c == '.') {
        keep(c);
        for (c = peek(); isDigit(c); c = peek()) {
            keep(c);
            digits = true;
        }
    }
    if (!digits) {
        // A point with no digits is no number; on a line of its own it is
        // the end mark of the command's input, which must be left for the
        // reader that skips to it, or that reader would skip the next
        // command's input as well.
        if (!text.empty() && text.back() == '.') std::cin.rdbuf()->sputbackc('.');
        throw ProtocolError("%s", badReal);
    }
    if (c == 'e' || c == 'E') {
        keep(c);
        c = peek();
        if (c == '+' || c == '-') {
            keep(c);
            c = peek();
        }
        if (!isDigit(c)) throw ProtocolError("%s", badReal);
        for (; isDigit(c); c = peek()) keep(c);
    }
    endOfNumber(badReal);
    return text;
}

double readReal()
{
    return std::strtod(readRealText().c_str(), nullptr);
}

bool atForeignLine()
{
    return beginsForeignLine(peek()) && atLineStart();
}

bool skipPastEndMark()
{
    if (atForeignLine()) return false;
    bool dot = false;
    for (int c = peek(); c != EOF; c = peek()) {
        take();
        if (dot && c == '\n') return true;
        dot = c == '.';
        if (c == '\n' && beginsForeignLine(peek())) return false;
    }
    return false;
}

void skipToEndMark()
{
    if (!skipPastEndMark()) throw ProtocolError("%s", badInteger);
}

bool parseInteger(const char*& at, int64_t& value)
{
    const char* p = at;
    while (isBlank(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!isDigit(static_cast<unsigned char>(*p))) return false;
    uint64_t magnitude = 0;
    for (; isDigit(static_cast<unsigned char>(*p)); ++p)
        if (!addDigit(magnitude, *p - '0')) return false;
    if (*p != '\0' && !isBlank(static_cast<unsigned char>(*p))) return false;
    if (!signedValue(negative, magnitude, value)) return false;
    at = p;
    return true;
}

bool onlyBlanks(const char* at)
{
    while (isBlank(static_cast<unsigned char>(*at))) ++at;
    return *at == '\0';
}

}  // namespace server
