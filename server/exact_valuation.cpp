#include "server/exact_valuation.h"

#include "dbm/fed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace server {

namespace {

// The whole part of a value is kept as high * unit + low.
constexpr int64_t unitDigits = 18;
constexpr int64_t unit = 1000000000000000000;

// A whole difference beyond this is only "far": no zone bound or delay
// compared with one comes near it.
constexpr int64_t far = unit;

// More whole digits than any finite double has.
constexpr int64_t mostWholeDigits = 400;

// An exponent beyond this moves every digit out of reach either way.
constexpr int64_t mostExponent = int64_t(1) << 40;

// Fraction digits past this change no double that a delay rounds to.
constexpr int64_t mostMeasuredZeros = 400;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int sign(int64_t v) { return (v > 0) - (v < 0); }

// Whole numbers in decimal digits without leading zeros ("" is 0).
int compareDigits(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int r = a.compare(b);
    return (r > 0) - (r < 0);
}

std::string plusOne(std::string digits)
{
    for (std::size_t k = digits.size(); k-- > 0;) {
        if (digits[k] != '9') {
            ++digits[k];
            return digits;
        }
        digits[k] = '0';
    }
    return "1" + digits;
}

// The digits must stand for a whole number above 0.
std::string minusOne(std::string digits)
{
    for (std::size_t k = digits.size(); k-- > 0;) {
        if (digits[k] != '0') {
            --digits[k];
            break;
        }
        digits[k] = '9';
    }
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string() : digits.substr(first);
}

}  // namespace

ExactValuation::ExactValuation(int32_t count) : values_(std::size_t(std::max(count, 1))) {}

bool ExactValuation::set(int32_t clock, std::string_view text)
{
    std::size_t p = 0;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    std::string mantissa;
    int64_t point = 0;  // digits of the mantissa before the point
    for (; p < text.size() && isDigit(text[p]); ++p, ++point) mantissa.push_back(text[p]);
    if (p < text.size() && text[p] == '.')
        for (++p; p < text.size() && isDigit(text[p]); ++p) mantissa.push_back(text[p]);
    if (mantissa.empty()) return false;
    int64_t exponent = 0;
    if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
        ++p;
        bool down = false;
        if (p < text.size() && (text[p] == '+' || text[p] == '-')) down = text[p++] == '-';
        if (p == text.size() || !isDigit(text[p])) return false;
        for (; p < text.size() && isDigit(text[p]); ++p)
            exponent = std::min(exponent * 10 + (text[p] - '0'), mostExponent);
        if (down) exponent = -exponent;
    }
    if (p != text.size()) return false;

    const std::size_t lead = std::min(mantissa.find_first_not_of('0'), mantissa.size());
    mantissa.erase(0, lead);
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    Value value;
    if (mantissa.empty()) {
        values_[std::size_t(clock)] = std::move(value);
        return true;
    }
    // The digits of the mantissa before the point of the value.
    const int64_t position = point + exponent - int64_t(lead);
    if (negative || position > mostWholeDigits) return false;
    const int64_t size = int64_t(mantissa.size());
    std::string whole;
    if (position >= size) {
        whole = mantissa + std::string(std::size_t(position - size), '0');
    } else if (position > 0) {
        whole = mantissa.substr(0, std::size_t(position));
        const std::string fraction = mantissa.substr(std::size_t(position));
        const std::size_t zeros = fraction.find_first_not_of('0');
        value.zeros = int64_t(zeros);
        value.digits = fraction.substr(zeros);
    } else {
        value.zeros = -position;
        value.digits = std::move(mantissa);
    }
    const std::size_t split = whole.size() > std::size_t(unitDigits) ? whole.size() - unitDigits : 0;
    value.high = whole.substr(0, split);
    value.low = split < whole.size() ? std::stoll(whole.substr(split)) : 0;
    values_[std::size_t(clock)] = std::move(value);
    return true;
}

void ExactValuation::setWhole(int32_t clock, int64_t value)
{
    Value& v = values_[std::size_t(clock)] = Value{};
    v.high = value >= unit ? std::to_string(value / unit) : std::string();
    v.low = value % unit;
}

bool ExactValuation::setDouble(int32_t clock, double value)
{
    if (!std::isfinite(value)) return false;
    // Every double is a decimal of at most 1074 fraction digits.
    char text[1500];
    std::snprintf(text, sizeof text, "%.1080f", value);
    return set(clock, text);
}

bool ExactValuation::copy(int32_t to, int32_t from, int64_t offset)
{
    Value v = values_[std::size_t(from)];
    v.low += offset;
    while (v.low < 0 && !v.high.empty()) {
        v.high = minusOne(v.high);
        v.low += unit;
    }
    while (v.low >= unit) {
        v.high = plusOne(v.high);
        v.low -= unit;
    }
    if (v.low < 0) return false;
    values_[std::size_t(to)] = std::move(v);
    return true;
}

bool ExactValuation::isZero(int32_t clock) const
{
    const Value& v = values_[std::size_t(clock)];
    return v.high.empty() && v.low == 0 && v.digits.empty();
}

int64_t ExactValuation::wholeDifference(int32_t i, int32_t j) const
{
    const Value& a = values_[std::size_t(i)];
    const Value& b = values_[std::size_t(j)];
    if (a.high == b.high) return a.low - b.low;
    const int s = compareDigits(a.high, b.high);
    const Value& larger = s > 0 ? a : b;
    const Value& smaller = s > 0 ? b : a;
    const int64_t d = plusOne(smaller.high) == larger.high
                          ? std::min(far, unit + larger.low - smaller.low)
                          : far;
    return s * d;
}

int ExactValuation::compareFractions(int32_t i, int32_t j) const
{
    const Value& a = values_[std::size_t(i)];
    const Value& b = values_[std::size_t(j)];
    if (a.digits.empty() || b.digits.empty()) return int(!a.digits.empty()) - int(!b.digits.empty());
    if (a.zeros != b.zeros) return a.zeros < b.zeros ? 1 : -1;
    // A digit string that is a prefix of the other is the smaller fraction.
    return sign(a.digits.compare(b.digits));
}

int ExactValuation::compareDifference(int32_t i, int32_t j, int64_t c) const
{
    // x_i - x_j - c is that whole number plus a difference of fractions,
    // which lies strictly between -1 and 1.
    const int64_t whole = wholeDifference(i, j) - c;
    return whole != 0 ? sign(whole) : compareFractions(i, j);
}

bool ExactValuation::satisfies(int32_t i, int32_t j, dbm::entry_t bound) const
{
    if (dbm::isInfinite(bound)) return true;
    const int s = compareDifference(i, j, dbm::boundValue(bound));
    return dbm::isStrict(bound) ? s < 0 : s <= 0;
}

int ExactValuation::compare(const DelayEnd& a, const DelayEnd& b) const
{
    if (a.infinite || b.infinite) return int(a.infinite) - int(b.infinite);
    // (a.bound - x_a) - (b.bound - x_b) = x_b - x_a - (b.bound - a.bound)
    return compareDifference(b.clock, a.clock, b.bound - a.bound);
}

void ExactValuation::keepLater(DelayEnd& end, const DelayEnd& candidate) const
{
    const int s = compare(candidate, end);
    if (s > 0)
        end = candidate;
    else if (s == 0)
        end.strict = end.strict || candidate.strict;
}

void ExactValuation::keepEarlier(DelayEnd& end, const DelayEnd& candidate) const
{
    const int s = compare(candidate, end);
    if (s < 0)
        end = candidate;
    else if (s == 0)
        end.strict = end.strict || candidate.strict;
}

bool ExactValuation::between(const DelayEnd& lower, const DelayEnd& upper) const
{
    const int s = compare(lower, upper);
    return s < 0 || (s == 0 && !lower.strict && !upper.strict);
}

double ExactValuation::measure(const DelayEnd& end) const
{
    if (end.infinite) return std::numeric_limits<double>::infinity();
    const Value& v = values_[std::size_t(end.clock)];
    if (!v.high.empty())  // far below every delay a window holds
        return double(end.bound) - std::strtod(v.high.c_str(), nullptr) * double(unit);
    const int64_t whole = end.bound - v.low;
    if (v.digits.empty()) return double(whole);
    if (v.zeros > mostMeasuredZeros) return whole != 0 ? double(whole) : -0.0;
    // whole - fraction, written out for the exact rounding of strtod.
    std::string text;
    if (whole >= 1) {
        text = std::to_string(whole - 1) + "." + std::string(std::size_t(v.zeros), '9');
        for (std::size_t k = 0; k + 1 < v.digits.size(); ++k) text.push_back(char('9' - (v.digits[k] - '0')));
        text.push_back(char('0' + 10 - (v.digits.back() - '0')));
    } else {
        text = "-" + std::to_string(-whole) + "." + std::string(std::size_t(v.zeros), '0') + v.digits;
    }
    return std::strtod(text.c_str(), nullptr);
}

bool ExactValuation::restrictTo(dbm::fed_t& zone) const
{
    constexpr int64_t limit = dbm::INF_VALUE >> 1;
    const int32_t n = std::min(count(), int32_t(zone.dimension()));
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            if (i == j || compareDifference(i, j, limit) >= 0) continue;
            dbm::entry_t bound;
            if (compareDifference(i, j, -limit) < 0) {
                bound = dbm::boundLS(-int32_t(limit));
            } else {
                const int fractions = compareFractions(i, j);
                const int64_t floor = wholeDifference(i, j) - (fractions < 0 ? 1 : 0);
                bound = fractions == 0 ? dbm::boundLE(int32_t(floor)) : dbm::boundLS(int32_t(floor + 1));
            }
            if (!zone.restrictEntry(uint32_t(i), uint32_t(j), bound)) return false;
        }
    }
    return !zone.isEmpty();
}

bool ExactValuation::span(const dbm::entry_t* m, uint32_t n, DelayEnd& lower, DelayEnd& upper) const
{
    lower = DelayEnd{};
    upper = DelayEnd{0, 0, true, true};
    for (uint32_t i = 1; i < n; ++i) {
        const dbm::entry_t below = m[i * n];  // x_i <= c: until x_i reaches c
        if (!dbm::isInfinite(below))
            keepEarlier(upper, DelayEnd{dbm::boundValue(below), int32_t(i), false, dbm::isStrict(below)});
        const dbm::entry_t above = m[i];  // -x_i <= c: from when x_i reaches -c
        if (!dbm::isInfinite(above))
            keepLater(lower, DelayEnd{-int64_t(dbm::boundValue(above)), int32_t(i), false, dbm::isStrict(above)});
        // Time moves every clock alike: a difference holds at every delay or at none.
        for (uint32_t j = 1; j < n; ++j)
            if (j != i && !satisfies(int32_t(i), int32_t(j), m[i * n + j])) return false;
    }
    return between(lower, upper);
}

bool ExactValuation::window(const dbm::fed_t& zone, DelayEnd& lower, DelayEnd& upper) const
{
    const uint32_t n = std::min(uint32_t(count()), zone.dimension());
    std::vector<std::pair<DelayEnd, DelayEnd>> spans;
    spans.reserve(zone.size());
    for (const dbm::zone_t& member : zone) {
        DelayEnd from, to;
        if (span(member.matrix(), n, from, to)) spans.emplace_back(from, to);
    }
    if (spans.empty()) return false;
    lower = spans.front().first;
    for (const auto& s : spans) {
        const int c = compare(s.first, lower);
        if (c < 0 || (c == 0 && !s.first.strict)) lower = s.first;
    }
    // The stretch covered so far runs from lower to upper. A member joins it
    // when it shares a delay with it and reaches beyond; where the window
    // opens just after its start, every member that opens there shares the
    // delays just after it.
    upper = lower;
    for (bool grown = true; grown && !upper.infinite;) {
        grown = false;
        for (const auto& [from, to] : spans) {
            const int start = compare(from, upper);
            const bool shares = start < 0 || (start == 0 && !from.strict && !upper.strict) ||
                                (lower.strict && compare(from, lower) == 0);
            if (!shares) continue;
            const int end = compare(to, upper);
            if (end > 0 || (end == 0 && !to.strict && upper.strict)) {
                upper = to;
                grown = true;
            }
        }
    }
    return true;
}

}  // namespace server
