// Exact arithmetic for the few decisions that must not depend on the
// rounding of doubles: a number a client wrote in decimal, and where a value
// lies among multiples of it. Sizes stay small in practice (a few words);
// nothing here is on a hot path.
#ifndef KORVEN_BASE_EXACT_NUMBER_H
#define KORVEN_BASE_EXACT_NUMBER_H

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace base {

// A whole number >= 0 of any size.
class Natural
{
public:
    Natural() = default;
    explicit Natural(uint64_t value);

    bool isZero() const { return limbs_.empty(); }
    // The value, when it fits in 64 bits.
    std::optional<uint64_t> small() const;
    Natural& operator*=(uint32_t factor);
    Natural& operator*=(const Natural& factor);
    Natural& operator+=(uint32_t term);
    Natural& operator+=(const Natural& term);
    // This minus a smaller or equal number; a Bug otherwise.
    Natural& operator-=(const Natural& term);
    Natural& shiftLeft(uint32_t bits);
    static Natural powerOfTen(uint32_t exponent);

    // -1, 0 or 1 as a is below, equal to or above b.
    friend int compare(const Natural& a, const Natural& b);

private:
    void trim();

    // Least significant first, no zero limb at the top.
    std::vector<uint32_t> limbs_;
};

// A rational number >= 0, kept as a numerator over a positive denominator
// (not reduced).
class Ratio
{
public:
    // Zero.
    Ratio() : denominator_(1) {}
    // A Bug for a zero denominator.
    Ratio(uint64_t numerator, uint64_t denominator);
    // The exact value of a finite double >= 0; a Bug otherwise.
    static Ratio ofDouble(double value);
    // high - low for finite doubles with high >= low; a Bug otherwise.
    static Ratio difference(double high, double low);

    bool isZero() const { return numerator_.isZero(); }
    const Natural& numerator() const { return numerator_; }
    const Natural& denominator() const { return denominator_; }
    Ratio times(uint64_t factor) const;

    friend int compare(const Ratio& a, const Ratio& b);
    friend bool operator==(const Ratio& a, const Ratio& b) { return compare(a, b) == 0; }

private:
    friend class Decimal;
    Ratio(Natural numerator, Natural denominator);

    Natural numerator_;
    Natural denominator_;
};

// A number >= 0 as a client wrote it in decimal: its exact value, and the
// double nearest to it, which is what arithmetic in doubles works with.
class Decimal
{
public:
    // Zero.
    Decimal() = default;
    // An optional sign, digits with an optional point (at least one digit),
    // an optional exponent (e or E, optional sign, digits). Nothing else,
    // a value below 0, or one so far from 1 that no double comes near it
    // (beyond 10 to the power of +-400) is not one.
    static std::optional<Decimal> parse(std::string_view text);

    // The decimal whose value is exactly the double's (every finite double
    // is one); a Bug for a negative or non-finite value.
    static Decimal exactly(double value);

    double nearest() const { return nearest_; }
    const Ratio& exact() const { return exact_; }
    bool isZero() const { return exact_.isZero(); }

    friend bool operator==(const Decimal& a, const Decimal& b) { return a.exact_ == b.exact_; }

private:
    double nearest_ = 0;
    Ratio exact_;
};

// Buckets of one width laid end to end from an origin: bucket k holds the
// values from origin + k * width up to, not including, origin + (k + 1) *
// width. Which bucket a value falls in is decided exactly: the width is
// exact, and so is every double.
class BucketGrid
{
public:
    // The width is above 0 (a Bug otherwise); nearestWidth is the double
    // nearest to it.
    BucketGrid(double origin, Ratio width, double nearestWidth);
    BucketGrid(double origin, const Decimal& width) : BucketGrid(origin, width.exact(), width.nearest()) {}

    struct Place
    {
        // floor((value - origin) / width).
        uint64_t bucket;
        // The value is the bucket's lower edge.
        bool onEdge;
    };
    // For a finite value >= origin whose bucket a double counts exactly
    // (below 2^52 widths from the origin); a Bug otherwise.
    Place place(double value) const;

private:
    // Compares value - origin with k widths.
    int compareWithMultiple(const Ratio& offset, uint64_t k) const;

    // Compares an exact offset m * 2^e with k widths in 128 bits, when the
    // width's numerator and denominator fit in 64 bits each.
    int compareSmall(uint64_t m, int32_t e, uint64_t k) const;

    double origin_;
    Ratio width_;
    double nearestWidth_;
    // The width's numerator and denominator, when each fits in 64 bits:
    // the usual case, compared without allocating.
    bool small_ = false;
    uint64_t numerator_ = 0;
    uint64_t denominator_ = 1;
};

} // namespace base

#endif
