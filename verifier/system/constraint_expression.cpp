/*
 * Evaluates sums, clock bounds and single clock constraints as expression nodes, and turns a
 * federation of zones back into such nodes. A clock bound gets its clock index by evaluating its
 * operand in the same state, then reads the zone of a symbolic state or the clock values of a
 * concrete one; both give the same encoded form, so callers need not tell them apart. Federations
 * go the other way: the matrix entries worth keeping become constraint nodes, joined by "and"
 * within a zone and by "or" between zones, with matching text built alongside.
 */
#include "verifier/system/constraint_expression.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "dbm/dbm.h"
#include "dbm/fed.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/concrete_state.h"
#include "verifier/system/symbolic_state.h"

void SumExpr::addTerm(const ExpressionRef& term)
{
    terms_.push_front(term);
    trivial_ = trivial_ && term->isTrivial();
    // The sets are unions over the terms, so whoever asks the sum what it touches need not walk
    // the terms.
    reads_.insert(term->getReads().begin(), term->getReads().end());
    writes_.insert(term->getWrites().begin(), term->getWrites().end());
}

void SumExpr::accept(ExpressionVisitor& visitor)
{
    // Terms come before the sum itself, so a visitor has seen every part when it reaches the
    // whole.
    for (const ExpressionRef& term : terms_)
        term->accept(visitor);
    visitor.visitSum(*this);
}

ExpressionRef SumExpr::negate() { throw Bug("SumExpr cannot be negated."); }

int32_t SumExpr::evaluate(PublicState* state)
{
    // Added as unsigned because signed overflow is undefined: 2147483647 + 1 gives -2147483648
    // here.
    uint32_t sum = 0;
    for (const ExpressionRef& term : terms_)
        sum += uint32_t(term->evaluate(state));
    return int32_t(sum);
}

ClockSupExpr::ClockSupExpr(const ExpressionRef& operand, const ClockSet& clocks)
    : Expression(false), operand_(operand), clocks_(clocks)
{
    reads_ = operand->getReads();
}

void ClockSupExpr::accept(ExpressionVisitor& visitor) { visitor.visitClockSup(*this); }

ExpressionRef ClockSupExpr::negate() { throw Bug("ClockSupExpr cannot be negated."); }

namespace {

// The encoded bound (value, "<=") of a concrete clock value rounded to a
// whole number. Values beyond the range of bounds are cut to it, so that no
// conversion is undefined.
dbm::entry_t wholeBound(double value)
{
    constexpr double limit = dbm::INF_VALUE - 1;
    // NaN is tested first because clamp would let it through; it counts as 0.
    const double whole = std::isnan(value) ? 0.0 : std::clamp(value, -limit, limit);
    return dbm::boundLE(int32_t(whole));
}

double concreteValue(ConcreteState* state, int32_t clock)
{
    return state->getClockValues()->values[clock];
}

} // namespace

// Only symbolic and concrete states have clock bounds to report.
int32_t ClockSupExpr::evaluate(PublicState* state)
{
    const int32_t clock = operand_->evaluate(state);
    if (SymbolicState* symbolic = state->getSymbolicState())
        return symbolic->getZone().largestUpperEntry(uint32_t(clock));
    // Rounding up keeps the bound at or above the real value: 2.3 gives (3, "<="). The infimum
    // rounds down instead, to (2, "<=").
    if (ConcreteState* concrete = state->getConcreteState())
        return wholeBound(std::ceil(concreteValue(concrete, clock)));
    throw Bug("ClockIndexExp cannot be evaluated");
}

int32_t ClockInfExpr::evaluate(PublicState* state)
{
    const int32_t clock = getOperand()->evaluate(state);
    if (SymbolicState* symbolic = state->getSymbolicState()) {
        // The loosest bound on 0 - x: its value negated, its strictness kept.
        const dbm::entry_t e = symbolic->getZone().largestEntry(uint32_t(clock));
        const int32_t value = negateBoundValue(dbm::boundValue(e));
        // Packs the value above the low bit, which alone holds the strictness. For x > 3 the entry
        // on 0 - x has value -3, so the result has value 3 and the same low bit.
        return dbm::entry_t((uint32_t(value) << 1) | (uint32_t(e) & 1u));
    }
    if (ConcreteState* concrete = state->getConcreteState())
        return wholeBound(std::floor(concreteValue(concrete, clock)));
    throw Bug("ClockIndexExp cannot be evaluated");
}

void SimpleConstraintExpr::accept(ExpressionVisitor& visitor) { visitor.visitSimpleConstraint(*this); }

ExpressionRef SimpleConstraintExpr::negate()
{
    // One subtraction negates the value and flips the strictness. Value 5 with low bit 1 is
    // encoded as 11; 1 - 11 is -10, which is value -5 with low bit 0. The clocks must be swapped
    // along with it, as the next line does.
    const dbm::entry_t complement = dbm::entry_t(1u - uint32_t(constraint_.bound));
    return new SimpleConstraintExpr({constraint_.j, constraint_.i, complement});
}

int32_t SimpleConstraintExpr::evaluate(PublicState* state)
{
    return state->constrain(&constraint_, 1) ? 1 : 0;
}

namespace {

// The text of one kept constraint of a zone's minimal description.
std::string constraintText(const dbm::ClockAccessor& clocks, uint32_t i, uint32_t j,
                           dbm::entry_t raw)
{
    const int32_t c = dbm::boundValue(raw);
    const bool strict = dbm::isStrict(raw);
    // Row 0 bounds 0 - x_j, so it reads as a lower bound on x_j with the sign turned: value -3,
    // not strict, gives "x>=3". The negation is done in 64 bits so that the smallest 32-bit value
    // cannot overflow.
    if (i == 0)
        return clocks.getClockName(j) + (strict ? ">" : ">=") + std::to_string(-int64_t(c));
    std::string text = clocks.getClockName(i);
    if (j != 0)
        text += "-" + clocks.getClockName(j);
    return text + (strict ? "<" : "<=") + std::to_string(c);
}

} // namespace

ExpressionRef federationToGuard(const dbm::fed_t& federation, const dbm::fed_t& context,
                                const dbm::ClockAccessor& clocks, std::string* text)
{
    if (text)
        text->clear();
    ExpressionRef result;
    const uint32_t d = federation.dimension();
    const uint32_t words = dbm::bitWords(d * d);
    // Small dimensions use the stack buffer and save an allocation; larger ones use the heap,
    // which the unique_ptr frees on the early return too.
    constexpr uint32_t stackWords = 64;
    dbm::clockBits onStack[stackWords];
    std::unique_ptr<dbm::clockBits[]> onHeap;
    dbm::clockBits* bits = onStack;
    if (words > stackWords) {
        onHeap.reset(new dbm::clockBits[words]);
        bits = onHeap.get();
    }
    for (const dbm::zone_t& zone : federation) {
        const dbm::entry_t* m = zone.matrix();
        // The buffer serves every zone in turn and starts uninitialised, so bits left from before
        // would keep wrong constraints.
        for (uint32_t w = 0; w < words; ++w)
            bits[w] = 0;
        uint32_t count = dbm_findNeededConstraints(m, d, bits);
        dbm_dropImpliedLowerBounds(m, d, bits, count);
        ExpressionRef conjunction;
        std::string zoneText;
        for (uint32_t i = 0; i < d; ++i) {
            for (uint32_t j = 0; j < d; ++j) {
                const dbm::entry_t raw = m[i * d + j];
                // An entry must pass two tests: it belongs to the reduced description of the zone,
                // and the context reaches beyond it. One that the context already meets would add
                // nothing to the guard.
                if (!dbm::testBit(bits, i * d + j) || !context.exceedsEntry(i, j, raw))
                    continue;
                if (text) {
                    if (!zoneText.empty())
                        zoneText += " && ";
                    zoneText += constraintText(clocks, i, j, raw);
                }
                ExpressionRef constraint = new SimpleConstraintExpr({i, j, raw});
                conjunction = conjunction ? makeConjunction(conjunction, constraint) : constraint;
            }
        }
        // With nothing kept, this zone covers the whole context and makes the disjunction true, so
        // the zones handled before it no longer matter and their text is dropped.
        if (!conjunction) {
            if (text)
                text->clear();
            return nullptr;
        }
        // Must run before result is updated, since result tells whether this is the first zone.
        // Two zones give text such as "(x>=3 && y<5)||(x-y<=2)".
        if (text)
            *text += (result ? "||(" : "(") + zoneText + ")";
        result = result ? ExpressionRef(new OrExpr(result, conjunction)) : conjunction;
    }
    return result;
}
