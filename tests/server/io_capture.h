#ifndef KORVEN_TESTS_SERVER_IO_CAPTURE_H
#define KORVEN_TESTS_SERVER_IO_CAPTURE_H


#include <iostream>
#include <sstream>
#include <string>

// Feeds a fixed text to standard input and collects standard output for the
// lifetime of the object.
class IoCapture
{
public:
    explicit IoCapture(const std::string& input) : in(input)
    {
        oldIn = std::cin.rdbuf(in.rdbuf());
        oldOut = std::cout.rdbuf(out.rdbuf());
        std::cin.clear();
    }
    ~IoCapture()
    {
        std::cin.rdbuf(oldIn);
        std::cout.rdbuf(oldOut);
        std::cin.clear();
    }
    IoCapture(const IoCapture&) = delete;
    IoCapture& operator=(const IoCapture&) = delete;

    std::string output() const { return out.str(); }
    // What standard input still holds.
    std::string rest() const { return in.str().substr(static_cast<std::size_t>(in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in))); }

private:
    std::istringstream in;
    std::ostringstream out;
    std::streambuf* oldIn;
    std::streambuf* oldOut;
};

#endif
