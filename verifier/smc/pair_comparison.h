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
#include <vector>

#include "verifier/smc/statistical_checker.h"

// How the bound of the two formulas is cut into prefixes: bucket i covers
// the prefix up to (i + 1) * width, the last one up to last when it is set:
// a run has nothing past its bound.
struct ComparisonBuckets
{
    int32_t count = 1;
    double width = 0;
    // The bound itself, which the last bucket judges: count times the
    // width may reach past it (a width that does not divide the bound, or
    // the rounding of equal parts), and a run that held all through its
    // bound must hold in every bucket. 0 for count times the width.
    double last = 0;
};

// The buckets over a bound shared by both formulas. A width above 0 fixes
// the width, else `bars` fixes the count, 200 when it is 0 (and `bars` is
// then set to 200). Raises RuntimeException, naming the count, when the
// buckets would number more than maxHistogramBuckets.
ComparisonBuckets overTimeBuckets(double bound, double widthRequest, int32_t& bars);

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

    // The formula held within the bucket's prefix: an eventually formula
    // was satisfied by then, an always formula not yet violated.
    bool holdsWithin(const PairSide& side, double prefix) const;

    std::vector<Bucket> buckets_;
    double width_;
    // The prefix of the last bucket.
    double last_;
    // The agreement test: its success is a pair that agrees.
    SequentialTest agreement_;
    // How far both odds lines move per disagreeing pair.
    double slope_;
};

#endif
