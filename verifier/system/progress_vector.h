// The progress value of a state: one integer per progress measure of the
// model, in the system's order of measures. The sweep-line lists group their
// stored states by it and compare two values component by component to tell
// whether a state lies at, ahead of or behind the sweep line.

#ifndef KORVEN_VERIFIER_SYSTEM_PROGRESS_VECTOR_H
#define KORVEN_VERIFIER_SYSTEM_PROGRESS_VECTOR_H

#include "verifier/system/expression.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

class ProgressVector
{
public:
    // The component of a measure whose guard is false, and of every
    // component of the lowest level; a measure of this value or less cannot
    // be told from it.
    static constexpr int32_t bottom = -1073741823;

    ProgressVector() = default;
    // Component j is expression j on the state.
    ProgressVector(PublicState* state, const std::vector<ExpressionRef>& expressions)
    {
        evaluate(state, expressions);
    }

    // Re-evaluates in place; storage of the same length is reused, so a list
    // that keeps one vector for its lookups allocates nothing per state.
    void evaluate(PublicState* state, const std::vector<ExpressionRef>& expressions)
    {
        values_.resize(expressions.size());
        for (std::size_t j = 0; j < expressions.size(); ++j)
            values_[j] = expressions[j]->evaluate(state);
    }

    ProgressVector copy() const { return *this; }

    // As long as the expression list, every component bottom.
    static ProgressVector bottomLike(const std::vector<ExpressionRef>& expressions)
    {
        ProgressVector v;
        v.values_.assign(expressions.size(), bottom);
        return v;
    }

    void increment()
    {
        for (int32_t& value : values_)
            ++value;
    }

    // The comparisons walk the length of their first operand: the vectors of
    // one list all have the same length.
    static bool allGreaterOrEqual(const ProgressVector& a, const ProgressVector& b)
    {
        for (std::size_t j = 0; j < a.values_.size(); ++j) {
            if (a.values_[j] < b.values_[j])
                return false;
        }
        return true;
    }

    static bool allGreater(const ProgressVector& a, const ProgressVector& b)
    {
        for (std::size_t j = 0; j < a.values_.size(); ++j) {
            if (a.values_[j] <= b.values_[j])
                return false;
        }
        return true;
    }

    static bool differs(const ProgressVector& a, const ProgressVector& b)
    {
        for (std::size_t j = 0; j < a.values_.size(); ++j) {
            if (a.values_[j] != b.values_[j])
                return true;
        }
        return false;
    }

    // "(3 -1 7)"; "()" when empty.
    static std::ostream& print(std::ostream& os, const ProgressVector& v)
    {
        os << '(';
        for (std::size_t j = 0; j < v.values_.size(); ++j)
            os << (j == 0 ? "" : " ") << v.values_[j];
        return os << ')';
    }

    std::size_t size() const { return values_.size(); }
    int32_t operator[](std::size_t j) const { return values_[j]; }

private:
    std::vector<int32_t> values_;
};

#endif
