#ifndef KORVEN_SERVER_SIMULATION_INPUT_H
#define KORVEN_SERVER_SIMULATION_INPUT_H

// Reading the states and transitions that the simulator commands receive.
// Numbers are separated by any white space, line breaks included; each read
// leaves the character after its number in the input. A command that fails
// skips the rest of its input by its layout before it answers, so that none
// of it reaches the command loop as commands. A reader that meets the end of
// input fails at once rather than wait for more.
//
// Every line of a state text begins with white space, a number or an end
// mark. A line that begins with anything else (a command the client sent
// after a state it cut short, a word where a number must stand) ends the
// state text: no skip reads past its start, and the command loop answers it
// and the commands after it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace server {

// Skips white space, then reads an integer (optional sign, digits), which
// ends at white space or the end of input. No digits, anything else right
// after them, the end of input, or a value beyond 64 bits: ProtocolError
// "Bad integer value".
int64_t readInteger();

// Skips white space, then reads a decimal real number (optional sign,
// digits with an optional point and exponent), which ends at white space
// or the end of input. Anything else, or the end of input first:
// ProtocolError "Bad real value". A number too large for a double
// reads as an infinity, which callers refuse as they refuse any value out of
// range.
double readReal();
// The same number as the text that was read, for a reader that needs its
// exact value.
std::string readRealText();

// Reads the input up to and including the next "." that is directly
// followed by a line feed. The end of input or a line that cannot be part of
// a state first: ProtocolError "Bad integer value" (the state was cut
// short).
void skipToEndMark();

// As skipToEndMark, for a command that failed and leaves nothing of its
// state text to the next commands: false at the end of input or before a
// line that cannot be part of a state, never an error.
bool skipPastEndMark();

// True when the input stands at the start of a line that cannot be part of
// a state text.
bool atForeignLine();

// Parses an integer from the text at `at`, moving `at` past it. False,
// leaving `at`, when the text (after white space) does not start with one
// that ends at white space or at the end of the text; a value beyond 64
// bits is not one.
bool parseInteger(const char*& at, int64_t& value);

// True when only white space is left from `at` on.
bool onlyBlanks(const char* at);

}  // namespace server

#endif
