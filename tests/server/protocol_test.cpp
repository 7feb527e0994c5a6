#include "server/protocol.h"

#include "io_capture.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

TEST(ReadBlock, ReadsUpToTheDotLineThatFollowsANewline)
{
    struct Case {
        const char* name;
        std::string input;
        bool ended;          // ended by its dot line
        std::string block;   // what was appended
        std::string rest;    // what stays in standard input
    };
    const Case cases[] = {
        {"plain lines", "a\nb\n.\nnext\n", true, "a\nb\n", "next\n"},
        {"empty block", "\n.\nnext\n", true, "\n", "next\n"},
        {"carriage returns dropped", "a\r\nb\r\n.\r\nnext", true, "a\nb\n", "next"},
        {"carriage return inside a line", "a\rb\n.\n", true, "ab\n", ""},
        {"two dots stay two dots", "..\n.\n", true, "..\n", ""},
        {"dot inside lines", "x.y\n.z\nz.\n.\n", true, "x.y\n.z\nz.\n", ""},
        {"dot line first is block text", ".\nv\n.\n", true, ".\nv\n", ""},
        {"dot line with blank is text", "a\n. \n.\n", true, "a\n. \n", ""},
        {"last dot without newline", "a\n.", false, "", ""},
        {"end of input inside the block", "abc\ndef\n", false, "abc\nd", ""},
        {"nothing at all", "", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IoCapture io(c.input);
        std::ostringstream block("prefix:", std::ios::ate);
        EXPECT_EQ(server::readBlock(block), c.ended);
        EXPECT_EQ(block.str(), "prefix:" + c.block);
        EXPECT_EQ(io.rest(), c.rest);
    }
}

// A stream buffer that holds a fixed number of characters, as a string
// stream does once no more memory can be had.
class FullBuffer : public std::streambuf
{
public:
    explicit FullBuffer(std::size_t room) : room(room) {}
    std::string text;

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()) || text.size() == room)
            return traits_type::eof();
        text.push_back(traits_type::to_char_type(c));
        return c;
    }

private:
    std::size_t room;
};

TEST(ReadBlock, ExhaustedMemoryDropsTheWholeBlock)
{
    struct Case {
        const char* name;
        std::string input;
        std::size_t room;
        std::string rest;
    };
    const Case cases[] = {
        {"refused inside the block", "abcdef\nghi\n.\nnext\n", 3, "next\n"},
        {"refused at the closing newline", "abc\n.\nnext\n", 3, "next\n"},
        {"refused, then end of input", "abcdef\n", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IoCapture io(c.input);
        FullBuffer buffer(c.room);
        std::ostream block(&buffer);
        EXPECT_THROW(server::readBlock(block), std::bad_alloc);
        EXPECT_EQ(io.rest(), c.rest);
    }
    // Exactly enough room is no fault.
    IoCapture io("abc\n.\n");
    FullBuffer buffer(4);
    std::ostream block(&buffer);
    EXPECT_TRUE(server::readBlock(block));
    EXPECT_EQ(buffer.text, "abc\n");
}

TEST(ReadLine, KeepsTheLimitAndDropsTheRestOfTheLine)
{
    struct Case { std::string input; std::size_t limit; std::string line; std::string rest; };
    const Case cases[] = {
        {"abc\nnext", 99, "abc", "next"},
        {"abc", 99, "abc", ""},
        {"a\r\n", 99, "a\r", ""},
        {"\n", 99, "", ""},
        {"", 99, "", ""},
        {"abcdef\nnext", 3, "abc", "next"},
        {"abc\nnext", 3, "abc", "next"},
        {std::string(150, 'x') + "\nq", 99, std::string(99, 'x'), "q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        IoCapture io(c.input);
        std::string line = "stale";
        server::readLine(line, c.limit);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(io.rest(), c.rest);
    }
}

TEST(Framing, DoublesEveryDotAndClosesErrorBodies)
{
    struct Case { std::string text; std::string doubled; };
    const Case cases[] = {
        {"", ""},
        {".", ".."},
        {"...", "......"},
        {"a.b.", "a..b.."},
        {"no dots\n", "no dots\n"},
        {std::string("nul\0.x", 6), std::string("nul\0..x", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        {
            IoCapture io("");
            server::writeDotDoubled(c.text);
            EXPECT_EQ(io.output(), c.doubled);
        }
        IoCapture io("");
        server::writeErrorBody(c.text);
        EXPECT_EQ(io.output(), c.doubled + ".\n");
    }
}

// Client text passed as an argument is never read as a format, and both
// messages are cut to 255 characters.
TEST(ErrorMessages, AreBoundedAndTakeClientTextVerbatim)
{
    EXPECT_STREQ(server::ProtocolError("%s: Unknown command", "%n%s%x").what(),
                 "%n%s%x: Unknown command");
    EXPECT_STREQ(server::ProtocolError("No system received").what(), "No system received");
    EXPECT_STREQ(server::ProtocolError("%d of %d", 3, 4).what(), "3 of 4");

    std::string longText(400, 'q');
    EXPECT_EQ(std::string(server::ProtocolError("%s", longText.c_str()).what()), std::string(255, 'q'));
    EXPECT_EQ(std::string(server::ProtocolError("%s!", std::string(254, 'q').c_str()).what()),
              std::string(254, 'q') + "!");
    EXPECT_EQ(std::string(server::InputError(longText).what()), std::string(255, 'q'));
    EXPECT_STREQ(server::InputError("$syntax_error: %s").what(), "$syntax_error: %s");
    EXPECT_STREQ(server::InputError("").what(), "");
}

}  // namespace
