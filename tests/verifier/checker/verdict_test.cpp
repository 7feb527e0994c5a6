// The letter of every combination of what a search found, how exact its
// states are and what its list approximates, for each kind of property.
#include <gtest/gtest.h>

#include <string>

#include "verifier/checker/job.h"
#include "verifier/checker/verdict.h"

namespace {

std::string letterOf(int32_t result)
{
    switch (result) {
    case JobResult::HOLDS: return "T";
    case JobResult::MAY_HOLD: return "M";
    case JobResult::MAY_NOT_HOLD: return "N";
    case JobResult::DOES_NOT_HOLD: return "F";
    default: return "?";
    }
}

// The letter of a search that looks for a witness: found, then not found.
struct Row
{
    bool exact;
    Approximation approximation;
    bool confirmed;
    const char* found;
    const char* notFound;
};

const Row rows[] = {
    // A find is real when nothing may have added it; finding nothing is
    // conclusive when nothing may have dropped a state.
    {true, Approximation::none, false, "T", "F"},
    {true, Approximation::none, true, "T", "F"},
    {true, Approximation::under, false, "T", "N"},
    {true, Approximation::under, true, "T", "N"},
    // The hull's find needs its trace rebuilt.
    {true, Approximation::over, false, "M", "F"},
    {true, Approximation::over, true, "T", "F"},
    {true, Approximation::overNarrowed, false, "M", "N"},
    {true, Approximation::overNarrowed, true, "T", "N"},
    // An inexact abstraction: no find is real, a rebuilt trace neither.
    {false, Approximation::none, false, "M", "F"},
    {false, Approximation::none, true, "M", "F"},
    {false, Approximation::under, false, "M", "N"},
    {false, Approximation::under, true, "M", "N"},
    {false, Approximation::over, false, "M", "F"},
    {false, Approximation::over, true, "M", "F"},
    {false, Approximation::overNarrowed, false, "M", "N"},
    {false, Approximation::overNarrowed, true, "M", "N"},
};

// The universal kinds look for a counter-example: their letter is turned
// round.
std::string turned(const std::string& letter)
{
    return letter == "T" ? "F" : letter == "F" ? "T" : letter == "M" ? "N" : "M";
}

} // namespace

TEST(Verdict, EveryOutcomeOfEveryKind)
{
    const struct
    {
        int32_t kind;
        bool universal;
    } kinds[] = {
        {PropertyKind::AG, true},
        {PropertyKind::EF, false},
        {PropertyKind::EG, false},
        {PropertyKind::AF, true},
        {PropertyKind::LEADS_TO, true},
        {PropertyKind::AG_STAR, true},
        {PropertyKind::EF_STAR, false},
        {PropertyKind::PROBA_BOX_GE, false},
        {PropertyKind::PROBA_DIAMOND_GE, false},
        {PropertyKind::PROBA_BOX, false},
        {PropertyKind::PROBA_DIAMOND, false},
        {PropertyKind::PROBA_CMP, false},
        {PropertyKind::PROBA_EXP, false},
        {PropertyKind::SIMULATE, false},
        {PropertyKind::SIMULATE_REACH, false},
        {PropertyKind::SUP, false},
        {PropertyKind::INF, false},
        {PropertyKind::SCENARIO, true},
        {PropertyKind::MITL, false},
    };
    for (const auto& k : kinds) {
        for (const Row& r : rows) {
            for (bool found : {true, false}) {
                SearchOutcome outcome;
                outcome.found = found;
                outcome.exact = r.exact;
                outcome.approximation = r.approximation;
                outcome.confirmed = r.confirmed;
                const std::string witness = found ? r.found : r.notFound;
                EXPECT_EQ(letterOf(resultOf(verdictOf(outcome, k.kind))),
                          k.universal ? turned(witness) : witness)
                    << "kind " << k.kind << ", found " << found << ", exact " << r.exact
                    << ", approximation " << int(r.approximation) << ", confirmed "
                    << r.confirmed;
            }
        }
    }
}
