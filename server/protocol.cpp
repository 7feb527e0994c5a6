#include "server/protocol.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <new>

namespace server {

ProtocolError::ProtocolError(const char* format, ...) noexcept
{
    va_list args;
    va_start(args, format);
    this->format(format, args);
    va_end(args);
}

namespace {

int nextChar(std::istream& in)
{
    std::streambuf* buf = in.rdbuf();
    int c = buf ? buf->sbumpc() : EOF;
    if (c == EOF) in.setstate(std::ios::eofbit);
    return c;
}

}  // namespace

bool inputEnded()
{
    // Only the end of input (or a broken stream) counts: a handler whose
    // formatted read failed leaves the fail flag behind, but the client's
    // next command is still there to be read.
    std::streambuf* buf = std::cin.rdbuf();
    if (std::cin.eof() || std::cin.bad() || !buf || buf->sgetc() == EOF) {
        std::cin.setstate(std::ios::eofbit);
        return true;
    }
    return false;
}

void readLine(std::string& line, std::size_t limit)
{
    line.clear();
    for (int c = nextChar(std::cin); c != EOF && c != '\n'; c = nextChar(std::cin))
        if (line.size() < limit) line.push_back(static_cast<char>(c));
}

bool readBlock(std::ostream& out)
{
    // A stream that cannot grow refuses characters without a word; once it
    // has refused one the block is lost, but the rest of it is still read,
    // so that none of its lines is taken for a command.
    bool lost = false;
    auto append = [&](char c) {
        if (!lost && !out.put(c)) lost = true;
    };
    auto finish = [&](bool ended) {
        if (lost) throw std::bad_alloc();
        return ended;
    };
    // A window of the last three characters (carriage returns left out); the
    // block ends when it reads newline, dot, newline. Starting the window at
    // the block's first character means a dot line only ends the block after
    // some newline of the block itself.
    char window[3];
    int filled = 0;
    for (;;) {
        int c = nextChar(std::cin);
        if (c == EOF) return finish(false);
        if (c == '\r') continue;
        if (filled < 3) {
            window[filled++] = static_cast<char>(c);
        } else {
            append(window[0]);
            window[0] = window[1];
            window[1] = window[2];
            window[2] = static_cast<char>(c);
        }
        if (filled == 3 && window[0] == '\n' && window[1] == '.' && window[2] == '\n') {
            append('\n');
            return finish(true);
        }
    }
}

void writeDotDoubled(std::string_view text)
{
    std::size_t from = 0;
    for (std::size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.', from)) {
        std::cout.write(text.data() + from, static_cast<std::streamsize>(dot + 1 - from));
        std::cout.put('.');
        from = dot + 1;
    }
    std::cout.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
}

void writeErrorBody(std::string_view text)
{
    writeDotDoubled(text);
    std::cout << ".\n";
}

}  // namespace server
