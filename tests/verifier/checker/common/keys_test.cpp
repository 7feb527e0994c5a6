#include "verifier/checker/common/keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The words after "verifier:" of every key the search stages send or act on.
const char* const spellings[] = {
    "SYSTEM", "TRACESTORE", "SPACEOPT",
};

TEST(ConfigurationKeys, TheTableHoldsEachSpellingOnceUnderItsOwnPointer)
{
    auto table = keys::verifierKeys();
    ASSERT_EQ(table.size(), std::size(spellings));

    std::set<const char*> pointers(table.begin(), table.end());
    EXPECT_EQ(pointers.size(), std::size(spellings));

    std::set<std::string> texts(table.begin(), table.end());
    for (const char* word : spellings)
        EXPECT_EQ(texts.count(std::string("verifier:") + word), 1u) << word;
}

TEST(ConfigurationKeys, LookingATextUpGivesTheTablePointerEveryTime)
{
    for (const char* key : keys::verifierKeys()) {
        // A copy of the text has another address; the look-up answers the
        // table's, the one stages compare with.
        const std::string copy = key;
        const char* first = keys::findKey(copy);
        EXPECT_EQ(first, key) << copy;
        EXPECT_EQ(keys::findKey(copy), first) << copy;
    }
    EXPECT_EQ(keys::findKey("verifier:SYSTEM"), keys::SYSTEM);
    EXPECT_EQ(keys::findKey("verifier:SPACEOPT"), keys::SPACEOPT);
}

TEST(ConfigurationKeys, TextsThatAreNoKeyAreNotFound)
{
    // Settings that stages now take typed are no keys any more.
    for (const char* text : {"", "verifier:", "verifier:SYSTE", "verifier:SYSTEMS",
                             "verifier:system", "SYSTEM", "verifier:JOB", "verifier:PRUNING", "verifier:SCALARSET_INFO",
                             "base:EXACT_RELATION"})
        EXPECT_EQ(keys::findKey(text), nullptr) << text;
}

} // namespace
