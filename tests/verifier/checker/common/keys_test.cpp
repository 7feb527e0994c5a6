#include "verifier/checker/common/keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The words after "verifier:" of every key the search stages send or act on.
const char* const spellings[] = {
    "MINCOST", "EXPRESSION", "JOB", "STATISTICS", "SYSTEM", "TRACESTORE", "COLOR_STATE_SET", "STATE_ORDER", "PASSEDSIZE",
    "PRUNING", "PRIORITYFUNCTION", "TARGET_ORDER", "SPACEOPT", "EXPRESSION_INFO",
    "EXTRAPOLATE_LU", "SCALARSET_INFO", "SILENT", "REDUCE", "REUSE", "REUSE_KEYS", "INFCOST",
    "SUPCOST", "RECORD_SOURCE", "TAVLO_DRIFT", "ACTIVEPROC", "RANDOMISE", "EXTRAPOLATOR_FILTER",
    "TURN_ACTION", "EDGESELECTOR", "PRUNE_SATISFYING_STATES", "REMAINING", "RUNBOUND",
};

TEST(ConfigurationKeys, TheTableHoldsEachSpellingOnceUnderItsOwnPointer)
{
    auto table = keys::verifierKeys();
    ASSERT_EQ(table.size(), 32u);
    ASSERT_EQ(std::size(spellings), 32u);

    std::set<const char*> pointers(table.begin(), table.end());
    EXPECT_EQ(pointers.size(), 32u);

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
    EXPECT_EQ(keys::findKey("verifier:MINCOST"), keys::MINCOST);
    EXPECT_EQ(keys::findKey("verifier:RUNBOUND"), keys::RUNBOUND);
}

TEST(ConfigurationKeys, TextsThatAreNoKeyAreNotFound)
{
    for (const char* text : {"", "verifier:", "verifier:MINCOS", "verifier:MINCOSTS",
                             "verifier:mincost", "MINCOST", "base:EXACT_RELATIONS"})
        EXPECT_EQ(keys::findKey(text), nullptr) << text;
}

TEST(ConfigurationKeys, TheStorageKeyIsFoundButIsNoVerifierKey)
{
    EXPECT_EQ(keys::findKey(std::string("base:EXACT_RELATION")), keys::EXACT_RELATION);
    for (const char* key : keys::verifierKeys())
        EXPECT_NE(key, static_cast<const char*>(keys::EXACT_RELATION));
}

} // namespace
