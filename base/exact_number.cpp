/*
 * Does exact arithmetic on non-negative numbers to decide which bucket of a grid a double falls
 * into, where rounding could pick the wrong one. Natural holds a whole number of any size, Ratio a
 * quotient of two of them, and Decimal pairs an exact Ratio with its nearest double.
 * BucketGrid::place first tries plain doubles; near an edge it compares exactly, in 128-bit
 * integers when the width and offset allow it and in Ratios otherwise. Natural keeps its lowest
 * limb first and no zero limb at the top, which compare and small rely on.
 */
#include "base/exact_number.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/exceptions.h"

namespace base {

// ---------------------------------------------------------------- Natural

Natural::Natural(uint64_t value)
{
    limbs_ = {uint32_t(value), uint32_t(value >> 32)};
    trim();
}

// Two limbs always fit 64 bits, and since zero limbs at the top are trimmed, more than two mean
// 2^64 or above. Limbs 5 and 1 give 2^32 + 5 = 4294967301.
std::optional<uint64_t> Natural::small() const
{
    if (limbs_.size() > 2)
        return std::nullopt;
    uint64_t value = 0;
    for (size_t i = limbs_.size(); i-- > 0;)
        value = value << 32 | limbs_[i];
    return value;
}

void Natural::trim()
{
    while (!limbs_.empty() && limbs_.back() == 0)
        limbs_.pop_back();
}

Natural& Natural::operator*=(uint32_t factor)
{
    uint64_t carry = 0;
    for (uint32_t& limb : limbs_) {
        // At most (2^32 - 1)^2 + 2^32 - 1, which is below 2^64, so the carry is never lost.
        const uint64_t product = uint64_t(limb) * factor + carry;
        limb = uint32_t(product);
        carry = product >> 32;
    }
    if (carry != 0)
        limbs_.push_back(uint32_t(carry));
    // A factor of 0 leaves zero limbs, which must go.
    trim();
    return *this;
}

Natural& Natural::operator*=(const Natural& factor)
{
    if (isZero() || factor.isZero()) {
        limbs_.clear();
        return *this;
    }
    // Built apart from limbs_, which is still read for each row; this also lets a number be
    // multiplied by itself.
    std::vector<uint32_t> product(limbs_.size() + factor.limbs_.size(), 0);
    for (size_t i = 0; i < limbs_.size(); ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < factor.limbs_.size(); ++j) {
            // The largest possible sum is (2^32 - 1)^2 + 2 * (2^32 - 1) = 2^64 - 1, so it just
            // fits.
            const uint64_t sum = uint64_t(limbs_[i]) * factor.limbs_[j] + product[i + j] + carry;
            product[i + j] = uint32_t(sum);
            carry = sum >> 32;
        }
        // Earlier rows have not reached this limb, so the carry can be stored rather than added.
        product[i + factor.limbs_.size()] = uint32_t(carry);
    }
    limbs_ = std::move(product);
    trim();
    return *this;
}

Natural& Natural::operator+=(uint32_t term)
{
    return *this += Natural(term);
}

Natural& Natural::operator+=(const Natural& term)
{
    if (limbs_.size() < term.limbs_.size())
        limbs_.resize(term.limbs_.size(), 0);
    uint64_t carry = 0;
    for (size_t i = 0; i < limbs_.size(); ++i) {
        const uint64_t sum =
            uint64_t(limbs_[i]) + (i < term.limbs_.size() ? term.limbs_[i] : 0) + carry;
        limbs_[i] = uint32_t(sum);
        carry = sum >> 32;
    }
    if (carry != 0)
        limbs_.push_back(uint32_t(carry));
    return *this;
}

Natural& Natural::operator-=(const Natural& term)
{
    // Checked before any limb changes. It also means that no borrow is left after the top limb.
    if (compare(*this, term) < 0)
        throw Bug("Natural number below zero");
    int64_t borrow = 0;
    for (size_t i = 0; i < limbs_.size(); ++i) {
        int64_t difference =
            int64_t(limbs_[i]) - (i < term.limbs_.size() ? int64_t(term.limbs_[i]) : 0) - borrow;
        borrow = difference < 0 ? 1 : 0;
        // A negative difference takes 2^32 from the next limb: 0 - 1 becomes 0xFFFFFFFF with a
        // borrow of 1.
        limbs_[i] = uint32_t(difference + (borrow << 32));
    }
    trim();
    return *this;
}

Natural& Natural::shiftLeft(uint32_t bits)
{
    // Inserting low words into zero would leave zero limbs and break the trimmed form.
    if (isZero())
        return *this;
    const uint32_t words = bits / 32;
    const uint32_t rest = bits % 32;
    // A shift by 37 is one whole word and 5 bits. With no odd bits the loop must be skipped, as
    // shifting a 32-bit limb by 32 is undefined.
    if (rest != 0) {
        uint32_t carry = 0;
        for (uint32_t& limb : limbs_) {
            const uint32_t next = limb >> (32 - rest);
            limb = (limb << rest) | carry;
            carry = next;
        }
        if (carry != 0)
            limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), words, 0);
    return *this;
}

// 10^9 is the largest power of ten in 32 bits, so the exponent goes in steps of nine: 20 takes two
// of them and a last factor of 100.
Natural Natural::powerOfTen(uint32_t exponent)
{
    Natural power(1);
    for (; exponent >= 9; exponent -= 9)
        power *= 1000000000u;
    uint32_t last = 1;
    for (; exponent > 0; --exponent)
        last *= 10;
    return power *= last;
}

int compare(const Natural& a, const Natural& b)
{
    // With no zero limbs at the top, the number with more limbs is the larger.
    if (a.limbs_.size() != b.limbs_.size())
        return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (size_t i = a.limbs_.size(); i-- > 0;)
        if (a.limbs_[i] != b.limbs_[i])
            return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
}

// ------------------------------------------------------------------ Ratio

namespace {

// A finite double as sign, a whole significand and a power of two.
struct Binary
{
    bool negative;
    uint64_t significand;
    int32_t exponent;
};

Binary binaryOf(double value)
{
    if (!std::isfinite(value))
        throw Bug("An exact value of a double that is not finite");
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    return {value < 0, uint64_t(std::ldexp(fraction, 53)), exponent - 53};
}

} // namespace

// The quotient is kept as given, not reduced to lowest terms.
Ratio::Ratio(Natural numerator, Natural denominator)
    : numerator_(std::move(numerator)), denominator_(std::move(denominator))
{
    if (denominator_.isZero())
        throw Bug("A ratio with a zero denominator");
}

Ratio::Ratio(uint64_t numerator, uint64_t denominator)
    : Ratio(Natural(numerator), Natural(denominator))
{
}

Ratio Ratio::ofDouble(double value)
{
    if (value < 0)
        throw Bug("An exact value of a negative double");
    return difference(value, 0);
}

Ratio Ratio::difference(double high, double low)
{
    // Written as a negation so that NaN fails here too; infinities are caught in binaryOf.
    if (!(high >= low))
        throw Bug("An exact difference below zero");
    const Binary h = binaryOf(high);
    const Binary l = binaryOf(low);
    // Both over the smaller power of two; a zero takes the other's.
    const int32_t exponent = h.significand == 0   ? l.exponent
                             : l.significand == 0 ? h.exponent
                                                  : std::min(h.exponent, l.exponent);
    Natural a(h.significand);
    Natural b(l.significand);
    if (h.significand != 0)
        a.shiftLeft(uint32_t(h.exponent - exponent));
    if (l.significand != 0)
        b.shiftLeft(uint32_t(l.exponent - exponent));
    Natural numerator;
    // Works on magnitudes: two non-negative values subtract, a negative low adds, and two negative
    // ones subtract the other way round. A negative high with a non-negative low cannot pass the
    // check above.
    if (!h.negative && !l.negative)
        numerator = std::move(a -= b);
    else if (!h.negative)
        numerator = std::move(a += b);
    else
        numerator = std::move(b -= a);
    Natural denominator(1);
    if (exponent >= 0)
        numerator.shiftLeft(uint32_t(exponent));
    else
        denominator.shiftLeft(uint32_t(-exponent));
    return Ratio(std::move(numerator), std::move(denominator));
}

Ratio Ratio::times(uint64_t factor) const
{
    Ratio product = *this;
    product.numerator_ *= Natural(factor);
    return product;
}

// Multiplies crosswise; denominators are never zero or negative, so the order is kept without
// dividing.
int compare(const Ratio& a, const Ratio& b)
{
    Natural left = a.numerator_;
    left *= b.denominator_;
    Natural right = b.numerator_;
    right *= a.denominator_;
    return compare(left, right);
}

// ---------------------------------------------------------------- Decimal

std::optional<Decimal> Decimal::parse(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::string digits;
    int64_t fractionDigits = 0;
    auto isDigit = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    for (; isDigit(i); ++i)
        digits += text[i];
    if (i < text.size() && text[i] == '.') {
        for (++i; isDigit(i); ++i) {
            digits += text[i];
            ++fractionDigits;
        }
    }
    if (digits.empty())
        return std::nullopt;
    // Saturated: an exponent this large is out of reach either way.
    constexpr int64_t exponentCap = 1000000;
    int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool below = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            below = text[i++] == '-';
        if (!isDigit(i))
            return std::nullopt;
        // Capping at each step also keeps a long run of digits from overflowing exponent.
        for (; isDigit(i); ++i)
            exponent = std::min(exponentCap, exponent * 10 + (text[i] - '0'));
        if (below)
            exponent = -exponent;
    }
    if (i != text.size())
        return std::nullopt;

    // Zero is settled before sign and range, so "-0" and "0e999999" are accepted while other
    // negative numbers are not.
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return Decimal();
    if (negative)
        return std::nullopt;
    digits.erase(0, first);
    // "0.0125" leaves digits 125 with scale -4 and order -1: it lies from 10^-2 up to below 10^-1.
    const int64_t scale = exponent - fractionDigits;
    // The value lies below 10^order and at or above 10^(order - 1).
    const int64_t order = int64_t(digits.size()) + scale;
    constexpr int64_t reach = 400;
    // Tested before any power of ten is built, so "1e1000000" does not produce a number of a
    // million digits.
    if (order > reach || order < 1 - reach)
        return std::nullopt;

    Natural numerator;
    // Nine digits fit a 32-bit limb. The last chunk may be shorter, so shift follows its length:
    // "1234567890123" takes 123456789, then multiplies by 10^4 and adds 123.
    for (size_t at = 0; at < digits.size(); at += 9) {
        const std::string chunk = digits.substr(at, 9);
        uint32_t shift = 1;
        for (size_t k = 0; k < chunk.size(); ++k)
            shift *= 10;
        numerator *= shift;
        numerator += uint32_t(std::stoul(chunk));
    }
    Natural denominator(1);
    if (scale >= 0)
        numerator *= Natural::powerOfTen(uint32_t(scale));
    else
        denominator = Natural::powerOfTen(uint32_t(-scale));

    Decimal decimal;
    decimal.exact_ = Ratio(std::move(numerator), std::move(denominator));
    // strtod needs a terminating null, which a string_view need not have, hence the copy.
    decimal.nearest_ = std::strtod(std::string(text).c_str(), nullptr);
    return decimal;
}

// Keeps the double's own value: 0.1 here is slightly above one tenth, while parse("0.1") gives
// exactly 1/10. A negative value throws from ofDouble.
Decimal Decimal::exactly(double value)
{
    Decimal decimal;
    decimal.exact_ = Ratio::ofDouble(value);
    decimal.nearest_ = value;
    return decimal;
}

// ------------------------------------------------------------- BucketGrid

BucketGrid::BucketGrid(double origin, Ratio width, double nearestWidth)
    : origin_(origin), width_(std::move(width)), nearestWidth_(nearestWidth)
{
    if (width_.isZero() || !(nearestWidth_ > 0))
        throw Bug("Buckets without a width");
    const std::optional<uint64_t> numerator = width_.numerator().small();
    const std::optional<uint64_t> denominator = width_.denominator().small();
    // With both parts in 64 bits, place can compare in 128-bit integers without building Naturals.
    if (numerator && denominator) {
        small_ = true;
        numerator_ = *numerator;
        denominator_ = *denominator;
    }
}

namespace {

__extension__ typedef unsigned __int128 Wide;

// Zero has length 0 and is handled apart, since __builtin_clzll is undefined for 0; 2^64 has
// length 65.
int bitLength(Wide x)
{
    const uint64_t high = uint64_t(x >> 64);
    const uint64_t low = uint64_t(x);
    if (high != 0)
        return 128 - __builtin_clzll(high);
    return low != 0 ? 64 - __builtin_clzll(low) : 0;
}

// The sign of a * 2^shift - b, for a and b below 2^120.
int compareShifted(Wide a, int32_t shift, Wide b)
{
    if (shift >= 0) {
        if (a == 0)
            return b == 0 ? 0 : -1;
        // Then a * 2^shift is at least 2^127, beyond b.
        if (shift >= 128 - bitLength(a))
            return 1;
        a <<= shift;
    } else {
        // For a negative shift b moves up instead of a moving down, which would lose bits: a = 3,
        // shift = -1, b = 1 compares 3 with 2.
        if (b == 0)
            return a == 0 ? 0 : 1;
        if (-shift >= 128 - bitLength(b))
            return -1;
        b <<= -shift;
    }
    return a < b ? -1 : a > b ? 1 : 0;
}

} // namespace

int BucketGrid::compareSmall(uint64_t m, int32_t e, uint64_t k) const
{
    // m * 2^e against k * numerator / denominator: m below 2^53, k below
    // 2^53 (the quotient is below 2^52), so both products fit in 117 bits.
    return compareShifted(Wide(m) * denominator_, e, Wide(k) * numerator_);
}

int BucketGrid::compareWithMultiple(const Ratio& offset, uint64_t k) const
{
    return compare(offset, width_.times(k));
}

// Returns the number of whole widths between origin and value, and whether value lies exactly on
// that bucket's lower edge. With origin 0 and width 1/10, 0.5 gives 5 and true; 0.3 gives 2 and
// false, as the double 0.3 is just below 3/10.
BucketGrid::Place BucketGrid::place(double value) const
{
    const double quotient = (value - origin_) / nearestWidth_;
    // The negated tests also reject NaN. The bound keeps k + 1 within the range compareSmall
    // counts on.
    if (!(value >= origin_) || !(quotient < 0x1p52))
        throw Bug("A value outside the buckets");
    // The quotient in doubles is within a few roundings of the exact one,
    // far less than 2^-40 of it: when no whole number lies within that
    // much of it, its floor is the exact floor. Only values on or near an
    // edge need exact arithmetic.
    const double low = quotient * (1 - 0x1p-40);
    const double high = quotient * (1 + 0x1p-40);
    // The last test matters for a quotient of 0, where low and high are both 0: the floors agree,
    // yet the value may be on an edge.
    if (std::floor(low) == std::floor(high) && std::floor(high) != high)
        return {uint64_t(quotient), false};

    uint64_t k = uint64_t(quotient);
    // The offset is exact in a double when the subtraction loses nothing
    // (Knuth's two-sum leaves no error).
    const double offset = value - origin_;
    const double back = offset + origin_;
    // Origin -1e-30 and value 1 give offset 1 and lost 1e-30, so that offset cannot be used and
    // the Ratio path takes over.
    const double lost = (value - back) + ((back - offset) - origin_);
    if (small_ && lost == 0 && std::isfinite(offset)) {
        const Binary b = binaryOf(offset);
        // k comes from a rounded quotient and may be off near an edge; the two loops move it until
        // k widths are at most the offset and k + 1 widths exceed it.
        while (k > 0 && compareSmall(b.significand, b.exponent, k) < 0)
            --k;
        while (compareSmall(b.significand, b.exponent, k + 1) >= 0)
            ++k;
        return {k, compareSmall(b.significand, b.exponent, k) == 0};
    }

    // Same correction as above, on the difference taken exactly from the two doubles.
    const Ratio exactOffset = Ratio::difference(value, origin_);
    while (k > 0 && compareWithMultiple(exactOffset, k) < 0)
        --k;
    while (compareWithMultiple(exactOffset, k + 1) >= 0)
        ++k;
    return {k, compareWithMultiple(exactOffset, k) == 0};
}

} // namespace base
