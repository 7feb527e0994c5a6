#ifndef KORVEN_SERVER_STANDARD_INPUT_H
#define KORVEN_SERVER_STANDARD_INPUT_H

// The commands' input, read straight from standard input through a buffer
// the engine owns: it knows when nothing is buffered, and only then waits
// on the descriptor, watching the client's end of the replies meanwhile. An
// engine waiting for its next command would otherwise never learn that
// nobody reads its replies any more; to the commands, that reads as the end
// of input.

#include <cstddef>
#include <streambuf>

namespace server {

class StandardInput : public std::streambuf
{
public:
    StandardInput();
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

protected:
    int_type underflow() override;

private:
    static constexpr std::size_t capacity = std::size_t(1) << 16;
    // The first character keeps the last one of the previous read, so that
    // a reader may put back the character it took last.
    char buffer_[1 + capacity];
};

}  // namespace server

#endif
