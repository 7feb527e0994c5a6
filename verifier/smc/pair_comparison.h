// The sequential tests that compare the probabilities of two bounded path
// formulas from pairs of runs, one run per formula. Every prefix of the
// bound (a bucket) keeps its own pair of tests: whether the two formulas
// agree almost always, and otherwise Wald's test on the odds with which the
// first holds where the second fails. The decision is a pure function of
// the stream of pairs, so the tests take the outcomes of the runs, not the
// runs.
#ifndef KORVEN_VERIFIER_SMC_PAIR_COMPARISON_H
#define KORVEN_VERIFIER_SMC_PAIR_COMPARISON_H

#include <cstdint>
#include <optional>
#include <vector>

#include "base/exact_number.h"

#include "verifier/smc/statistical_checker.h"

// How the bound of the two formulas is cut into prefixes: bucket i covers
// the prefix up to (i + 1) * width, the last one up to the bound itself: a
// run has nothing past its bound, while count times the width reaches past
// it (a width that does not divide the bound, or equal parts that divide it,
// whose last end is the bound). Where a run's time lies among the ends is
// decided exactly, as the client's width and the bound are exact: the end
// of 75 buckets of 0.68 is 51, no more.
class ComparisonBuckets
{
public:
    // One bucket, the whole bound.
    ComparisonBuckets() = default;
    // count buckets of the given width over the bound, which the first
    // count - 1 of them do not pass.
    ComparisonBuckets(int32_t count, const base::Ratio& width, double nearestWidth, int32_t bound);

    int32_t count = 1;
    // The double nearest to the width, the step of the plot.
    double width = 0;

    // The first bucket whose end is at or past the time (count when none
    // is): an eventually formula that held by then holds from it on.
    int32_t firstEndingFrom(double time) const;
    // How many buckets end at or before the time: an always formula that
    // was not broken up to then holds in them.
    int32_t endingBy(double time) const;

private:
    int32_t bound_ = 0;
    // None when the width is 0: every bucket ends on the bound, 0.
    std::optional<base::BucketGrid> grid_;
};

// The buckets over a bound shared by both formulas. A width above 0 fixes
// the width, else `bars` fixes the count, 200 when it is 0 (and `bars` is
// then set to 200). Raises RuntimeException, naming the count, when the
// buckets would number more than maxHistogramBuckets.
ComparisonBuckets overTimeBuckets(int32_t bound, const base::Decimal& widthRequest, int32_t& bars);

// What one run of a pair found, seen from its formula.
struct PairSide
{
    // The formula held on the run: for an always formula, it was never
    // violated.
    bool holds;
    // When the run ended: when its eventually predicate first held, or when
    // it passed its bound; its bound when it had nothing left to do.
    double duration;
    bool always;
};

class PairComparison
{
public:
    enum State : int32_t {
        UNDECIDED = 0,
        // The formulas disagree too often to be taken as equal; the odds
        // test goes on.
        DIFFERENT = 1,
        ALIKE = 2,
        GREATER = 3,
        LESS = 4,
    };

    struct Parameters
    {
        // The indifference region of the agreement test, whose hypotheses
        // are agreement with probability 1 - deltaPlus and with probability
        // 1 - deltaPlus - deltaMinus.
        double deltaMinus;
        double deltaPlus;
        double alpha;
        double beta;
        // The odds ratios below which the first formula is taken as less
        // probable, and above which as more probable.
        double u0;
        double u1;
    };

    // Raises RuntimeException for parameters the tests cannot work with,
    // the first failing one in the order of the fields. Returns the
    // agreement test.
    static SequentialTest checkParameters(const Parameters& parameters);
    // Checks the parameters first.
    PairComparison(const Parameters& parameters, ComparisonBuckets buckets);

    // Feeds one pair to every bucket not yet decided; true when all are.
    bool addPair(const PairSide& first, const PairSide& second);

    int32_t bucketCount() const { return int32_t(buckets_.size()); }
    State state(int32_t bucket) const { return buckets_[bucket].state; }
    // The comparison holds: the last bucket found the formulas alike or the
    // first more probable.
    bool holds() const;
    // The curve's coding of a decided bucket: 1 greater, 0.5 alike, 0 less.
    // Raises Bug "Incomplete stats" for a bucket without a decision.
    double value(int32_t bucket) const;
    std::vector<double> curve() const;

private:
    struct Bucket
    {
        // Disagreeing pairs in which the first formula held.
        int32_t favour = 0;
        // The odds test's acceptance lines, which move up with every
        // disagreeing pair.
        double lower;
        double upper;
        // Log-likelihood ratio of the agreement test.
        double agreement = 0;
        State state = UNDECIDED;
    };

    // The buckets whose prefix the formula held within, from the first up
    // to but not including the second: an eventually formula was satisfied
    // by the prefix's end, an always formula not violated up to it.
    std::pair<int32_t, int32_t> heldWithin(const PairSide& side) const;

    std::vector<Bucket> buckets_;
    ComparisonBuckets cut_;
    // The agreement test: its success is a pair that agrees.
    SequentialTest agreement_;
    // How far both odds lines move per disagreeing pair.
    double slope_;
};

#endif
