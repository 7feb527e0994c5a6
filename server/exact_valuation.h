#ifndef KORVEN_SERVER_EXACT_VALUATION_H
#define KORVEN_SERVER_EXACT_VALUATION_H

// The clock values of a concrete state as the client wrote them. A value is
// a decimal text with finitely many digits, and every clock constraint of a
// model has whole constants, so whether a constraint holds, and how long
// until it starts or stops holding, follows exactly from the whole parts of
// the values and the order of their fractions. A double near 1000 is off by
// up to 1.1e-13 and one near 10^6 by 1.2e-10: decided on doubles, the same
// state passes one test and fails the next, which no tolerance mends.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbm/constraints.h"

namespace dbm {
class fed_t;
}

namespace server {

// A delay measured from the valuation: until clock `clock` reaches the whole
// number `bound` (bound - x_clock), the reference clock giving the whole
// number itself; or no end at all. `strict` tells whether a window excludes
// the end.
struct DelayEnd
{
    int64_t bound = 0;
    int32_t clock = 0;
    bool infinite = false;
    bool strict = false;
};

class ExactValuation
{
public:
    // Every clock 0; the reference clock is clock 0.
    explicit ExactValuation(int32_t count);

    int32_t count() const { return int32_t(values_.size()); }

    // Sets the clock to the value of a decimal text (optional sign, digits
    // with an optional point, optional exponent). False, changing nothing,
    // when the text is no such number, or its value is negative or beyond
    // every double.
    bool set(int32_t clock, std::string_view text);
    void setWhole(int32_t clock, int64_t value);
    // The exact value of the double; false, changing nothing, as for set.
    bool setDouble(int32_t clock, double value);
    // Clock `to` takes clock `from`'s value plus the offset; false, changing
    // nothing, when that is negative.
    bool copy(int32_t to, int32_t from, int64_t offset = 0);

    bool isZero(int32_t clock) const;

    // The sign of x_i - x_j - c.
    int compareDifference(int32_t i, int32_t j, int64_t c) const;
    // Whether x_i - x_j is within the bound.
    bool satisfies(int32_t i, int32_t j, dbm::entry_t bound) const;
    // The sign of a - b, ends with no end being equal and above all others;
    // strictness plays no part.
    int compare(const DelayEnd& a, const DelayEnd& b) const;
    // The double nearest to the delay; an infinity for no end.
    double measure(const DelayEnd& end) const;

    // Narrows a window by one more end: the later of two lower ends, the
    // earlier of two upper ends, open when they are equal and either is.
    void keepLater(DelayEnd& end, const DelayEnd& candidate) const;
    void keepEarlier(DelayEnd& end, const DelayEnd& candidate) const;
    // Whether some delay lies between the two ends.
    bool between(const DelayEnd& lower, const DelayEnd& upper) const;

    // Restricts the zone to the valuations no constraint with whole constants
    // tells from this one: every difference of two clocks is the whole number
    // it is, or lies strictly between the two around it. A difference too
    // large for a zone bound keeps only a bound that holds. False when
    // nothing is left.
    bool restrictTo(dbm::fed_t& zone) const;

    // The delays d after which the valuation, every clock advanced by d, lies
    // in some member of the zone, as far as it gets by passing from one
    // member into another that shares a valuation with it: from the least
    // such delay to the end of that stretch. False when no delay reaches the
    // zone.
    bool window(const dbm::fed_t& zone, DelayEnd& lower, DelayEnd& upper) const;

private:
    // A value: whole = high * 10^18 + low, and the fraction is `zeros` zero
    // digits after the point, then `digits` (empty for a whole value; its
    // first and last digit are not 0). Values from a double or a text stay
    // below 10^310, so `high` is short, and almost always empty.
    struct Value
    {
        std::string high;
        int64_t low = 0;
        int64_t zeros = 0;
        std::string digits;
    };

    // Whole part of x_i - x_j, clamped to a magnitude far beyond every bound.
    int64_t wholeDifference(int32_t i, int32_t j) const;
    // The sign of frac(x_i) - frac(x_j).
    int compareFractions(int32_t i, int32_t j) const;
    // The delays after which the valuation lies in the zone of the matrix;
    // false when there are none.
    bool span(const dbm::entry_t* m, uint32_t n, DelayEnd& lower, DelayEnd& upper) const;

    std::vector<Value> values_;
};

}  // namespace server

#endif
