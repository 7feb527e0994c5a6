#ifndef KORVEN_SERVER_PROTOCOL_H
#define KORVEN_SERVER_PROTOCOL_H

// Framing of the command protocol on standard input and output.
//
// A reply is a status line ("ok" or "error", written by the command loop for
// errors), then one or more bodies in which every "." is written as "..",
// each closed by the end mark: a single "." and a newline that follows the
// body directly. Input blocks are raw lines ended by a line holding a single
// dot; their dots are not doubled.

#include "base/exceptions.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace server {

// The fault of a command or its input. The message is formatted with a
// bounded printf: text that came from the client must be passed as an
// argument ("%s"), never as the format. Longer text is cut at 255 characters.
class ProtocolError : public KorvenException
{
public:
    explicit ProtocolError(const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));
};

// The fault of a received property, carrying its first error verbatim (cut
// at 255 characters).
class InputError : public KorvenException
{
public:
    explicit InputError(std::string_view text) noexcept { setText(text); }
};

// True when standard input is at its end (waits for input otherwise).
bool inputEnded();

// Reads one line from standard input up to "\n", which is consumed and not
// stored. Only the first `limit` characters are kept; the rest of a longer
// line is read and dropped. A carriage return stays part of the line. At the
// end of input the line holds what was read, possibly nothing.
void readLine(std::string& line, std::size_t limit);

// Reads one input block from standard input and appends it, including the
// newline of its last line, to `out`; carriage returns are dropped. The
// block ends at a dot line that follows a newline of the block. Returns false
// when standard input ends or fails first; what was read stays in `out`.
// When `out` refuses a character (its memory is exhausted) the rest of the
// block is read and dropped and std::bad_alloc is thrown: no block is ever
// handed on cut short.
bool readBlock(std::ostream& out);

// Writes `text` to standard output with every "." doubled.
void writeDotDoubled(std::string_view text);

// Writes `text` dot-doubled, then the end mark ".\n".
void writeErrorBody(std::string_view text);

}  // namespace server

#endif
