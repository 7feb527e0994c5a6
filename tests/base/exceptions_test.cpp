/*
 * Checks the exception classes by what a catcher sees: the message, its limit of 255 characters
 * and the two further texts a SuccessorException carries. The printf-style constructors are
 * compared with finished strings, while SuccessorException gets conversion signs that must come
 * out untouched. The later tests also copy and rethrow an exception and pass null texts.
 */
#include "base/exceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Exceptions, FormatsPrintfStyle)
{
    SystemException e("Location %s.%s has unbounded delay but no positive rate.", "P", "l");
    EXPECT_STREQ(e.what(), "Location P.l has unbounded delay but no positive rate.");
    RuntimeException r("Invalid theta+delta = %g", 0.25);
    EXPECT_STREQ(r.what(), "Invalid theta+delta = 0.25");
    InvalidOptionsException o("%d%%", 5);
    EXPECT_STREQ(o.what(), "5%");
}

TEST(Exceptions, MessageIsCutAt255Characters)
{
    struct Case { std::size_t length; std::size_t expected; };
    // The lengths lie on both sides of the limit: 255 stays whole, 256 loses one character and 300
    // loses 45.
    for (Case c : {Case{254, 254}, Case{255, 255}, Case{256, 255}, Case{300, 255}}) {
        std::string text(c.length, 'x');
        RuntimeException e("%s", text.c_str());
        EXPECT_EQ(std::string(e.what()), std::string(c.expected, 'x')) << c.length;
        SuccessorException s("state", "chan", text.c_str());
        EXPECT_EQ(std::string(s.what()).size(), c.expected) << c.length;
    }
}

TEST(Exceptions, CaughtAsStandardException)
{
    try {
        throw SystemException("$Property_cannot_be_checked_on_this_system");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "$Property_cannot_be_checked_on_this_system");
    }
}

TEST(SuccessorException, MessageIsTakenLiterally)
{
    // Read as a format, %d and %s would fetch arguments nobody passed, and %% would shrink to one
    // sign.
    SuccessorException e("x := 100%d", "c%s", "$Combinatorial_explosion_caused_overflow %d%s%%");
    EXPECT_STREQ(e.what(), "$Combinatorial_explosion_caused_overflow %d%s%%");
    EXPECT_EQ(e.firstText(), "x := 100%d");
    EXPECT_EQ(e.secondText(), "c%s");
}

TEST(SuccessorException, TextsSurviveCopiesDuringThrow)
{
    auto raise = [] {
        std::string state(1000, 's'); // longer than any small-string buffer
        // The string dies when the throw leaves this lambda, so the exception must own its text,
        // not keep the pointer.
        SuccessorException local(state.c_str(), "chan", "$Combinatorial_explosion_caused_overflow");
        throw local; // copied into the exception object
    };
    try {
        try {
            raise();
        } catch (const SuccessorException& e) { // copied again, then rethrown by copy
            SuccessorException copy = e;
            copy = e;
            throw copy;
        }
    } catch (const RuntimeException& e) {
        // The reference cast throws std::bad_cast if the rethrown object had been sliced to its
        // base.
        auto& s = dynamic_cast<const SuccessorException&>(e);
        EXPECT_EQ(s.firstText(), std::string(1000, 's'));
        EXPECT_EQ(s.secondText(), "chan");
        EXPECT_STREQ(s.what(), "$Combinatorial_explosion_caused_overflow");
    }
}

TEST(SuccessorException, NullTextsBecomeEmpty)
{
    SuccessorException e(nullptr, nullptr, nullptr);
    EXPECT_STREQ(e.what(), "");
    EXPECT_EQ(e.firstText(), "");
}

} // namespace
