// From checked expressions to the verifier's expression trees: program
// expressions for whatever is integer or boolean arithmetic, difference
// constraints for what involves clocks, and the trees of guards,
// invariants, properties, formulas of timed temporal logic and gantt
// charts built from them.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/format.hpp>

#include "verifier/compiler/compile_dump.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/program_expression.h"
#include "verifier/system/constraint_expression.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"

using namespace ZEPH;

namespace {

// Bounds beyond this cannot be encoded with a strictness bit in a zone.
constexpr int64_t boundLimit = 1073741822;
// Zone closure adds two bounds, each a sum of at most (clocks - 1) of the
// model's constants; the sum must stay below this in magnitude.
constexpr int64_t closureLimit = int64_t(1) << 30;

// Being noreturn lets callers such as the default case of buildPredicate end without returning a
// value. The message carries the number of the node kind, and the error spans the position of the
// given expression.
[[noreturn]] void unsupported(const expr_t& at, node_kind_t kind)
{
    const position_t& position = at.getPosition();
    throw CompileError((boost::format("Operation %1% not supported.") % int32_t(kind)).str(),
                       position.start, position.end);
}

// The counters of an odometer over ranges whose first digit turns fastest;
// false once every combination was seen.
bool advance(std::vector<int32_t>& counter, const std::vector<int32_t>& lower,
             const std::vector<int32_t>& upper)
{
    // With lower {0,0} and upper {1,2} the counter runs {0,0}, {1,0}, {0,1}, {1,1}, {0,2}, {1,2}.
    // The three vectors must have the same length, and no range may be empty, which callers check
    // with Ranges::empty() first.
    for (std::size_t k = 0; k < counter.size(); ++k) {
        if (counter[k] < upper[k]) {
            ++counter[k];
            return true;
        }
        // A digit at its upper bound falls back to its lower one and the carry moves on to the
        // next digit. After the last combination every digit is therefore back at its lower bound
        // when false is returned.
        counter[k] = lower[k];
    }
    return false;
}

// Three parallel vectors: entry k of lower and upper is the inclusive range of symbols[k].
struct Ranges
{
    std::vector<sym_t> symbols;
    std::vector<int32_t> lower;
    std::vector<int32_t> upper;

    bool empty() const
    {
        // One symbol without values leaves no combination at all, whatever the other ranges are.
        for (std::size_t k = 0; k < symbols.size(); ++k)
            if (upper[k] < lower[k])
                return true;
        return false;
    }
};

} // namespace

// ------------------------------------------------------- program expressions

ExpressionRef Compiler::buildProgramExpression(const expr_t& e, bool asDouble)
{
    // The entry address is taken before any code is emitted, since it is where evaluation of the
    // finished expression starts. The block then holds the value's code, opDoubleRet for a double
    // result, and halt.
    const int32_t entry = program_->beginBlock();
    if (!asDouble) {
        compileValue(e);
    } else {
        const position_t& at = e.getPosition();
        if (e.getKind() == FRACTION) {
            // Both children must be compiled, in this order, before opRational2Double, which makes
            // one double from the two values.
            compileValue(e.getChild(0));
            compileValue(e.getChild(1));
            emit(e, Opcode::opRational2Double);
        } else if (isFloatingLiteral(e)) {
            markNotSymbolic();
            program_->emitDouble({at.start, at.end}, e.getDouble());
        } else {
            compileRealValue(e);
        }
        emit(e, Opcode::opDoubleRet);
    }
    emit(e, Opcode::halt);
    return finishProgramExpression(e, entry, true);
}

// Differs from buildProgramExpression in using compileExpression and in passing false at the end,
// so that a place the update merely designates is not counted among its reads.
ExpressionRef Compiler::buildUpdateExpression(const expr_t& e)
{
    const int32_t entry = program_->beginBlock();
    compileExpression(e);
    emit(e, Opcode::halt);
    return finishProgramExpression(e, entry, false);
}

// Shared tail of both builders: gathers what the expression reads and writes, marks the reads that
// carry a value in from before, and wraps the entry address with these sets. It runs after the
// code is emitted.
ExpressionRef Compiler::finishProgramExpression(const expr_t& e, int32_t entry,
                                                bool readsDesignated)
{
    VariableSet reads;
    VariableSet writes;
    analyser_->collectReads(e, reads);
    analyser_->collectWrites(e, writes);
    // A predicate that is just a variable reads that variable.
    if (readsDesignated) {
        PlaceSet places;
        // The places the expression may designate are added to the reads by cell, so for an
        // indexed array that means each element the index may select.
        analyser_->collectPossibleIndex(e, places);
        ExpressionAnalyser::addCells(places, reads);
        markCarriedReads(reads);
    } else if (system_->getMetaCellCount() > 0) {
        // An update that writes a cell before it reads it carries nothing
        // in through that cell. Every cell it names is laid out by now.
        VariableSet carried;
        // The carried set serves only the marking. The expression created below still gets the
        // full read set, including cells that are written before they are read.
        analyser_->collectCarriedReads(e, carried);
        markCarriedReads(carried);
    }
    if (listing_)
        compile_dump::writeExpressionLine(listing_->expressions, entry, reads, writes,
                                          e.toString());
    return ProgramExpression::create(program_, entry, reads, writes);
}

// ---------------------------------------------------------------- predicates

ExpressionRef Compiler::buildPredicate(const expr_t& e, const ExpressionRef& deadlock)
{
    // An integral expression becomes one program as a whole, even if its top node is a conjunction
    // or a quantifier. The cases below thus handle only expressions of other types, such as those
    // involving clocks.
    if (e.getType().isIntegral())
        return buildProgramExpression(e, false);
    const node_kind_t kind = e.getKind();
    switch (kind) {
    case AND: {
        // The right operand is built first, so its program blocks and any clock rates it records
        // come before those of the left. The disjunction below goes left to right. Swapping either
        // order changes the layout of the program.
        const ExpressionRef right = buildPredicate(e.getChild(1), deadlock);
        const ExpressionRef left = buildPredicate(e.getChild(0), deadlock);
        return makeConjunction(left, right);
    }
    case OR: {
        const ExpressionRef left = buildPredicate(e.getChild(0), deadlock);
        const ExpressionRef right = buildPredicate(e.getChild(1), deadlock);
        return new OrExpr(left, right);
    }
    case LT:
    case LE:
    case EQ:
    case NEQ:
    case GE:
    case GT:
        return normaliseConstraint(e);
    case NOT:
        return buildPredicate(e.getChild(0), deadlock)->negate();
    case FORALL:
    case EXISTS:
    case SUM:
        return unrollBinder(e, deadlock);
    case DEADLOCK:
        // Guards, invariants, gantt charts and formulas have no deadlock
        // predicate to stand in; a query naming it there is refused.
        if (!deadlock)
            unsupported(e, kind);
        // The caller's node itself is returned, so several mentions of the predicate in one query
        // share it.
        return deadlock;
    default:
        unsupported(e, kind);
    }
}

// Expands a quantifier or sum by building its body once for each value of the bound symbol, with
// the value substituted. An empty range gives the neutral constant: 1 for FORALL, 0 for EXISTS and
// SUM.
ExpressionRef Compiler::unrollBinder(const expr_t& e, const ExpressionRef& deadlock)
{
    const node_kind_t kind = e.getKind();
    const auto [lower, upper] = binderRange(e);
    if (upper < lower)
        return makeConstantExpression(kind == FORALL ? 1 : 0);
    const sym_t symbol = e.getChild(0).getSymbol();
    const expr_t& body = e.getChild(1);
    if (kind == SUM) {
        SumExpr* sum = new SumExpr;
        // The reference takes hold of the node before any term is built, because building a term
        // can throw.
        ExpressionRef result = sum;
        for (int64_t v = lower; v <= upper; ++v)
            sum->addTerm(buildPredicate(::substituteSymbol(body, symbol, int32_t(v)), deadlock));
        return result;
    }
    ExpressionRef result = buildPredicate(::substituteSymbol(body, symbol, lower), deadlock);
    // The loop variable is 64 bits wide so that stepping past an upper bound of 2147483647 does
    // not overflow. The result nests to the left: for values 0 to 2 a FORALL gives (b0 && b1) &&
    // b2.
    for (int64_t v = int64_t(lower) + 1; v <= upper; ++v) {
        const ExpressionRef next =
            buildPredicate(::substituteSymbol(body, symbol, int32_t(v)), deadlock);
        result = kind == FORALL ? makeConjunction(result, next) : new OrExpr(result, next);
    }
    return result;
}

// ------------------------------------------------------ clock constraints

ExpressionRef Compiler::normaliseConstraint(const expr_t& e)
{
    const node_kind_t kind = e.getKind();
    const type_t type = e.getType();
    const position_t& at = e.getPosition();
    switch (kind) {
    case NEQ: {
        // a != b is a < b || a > b.
        const expr_t& a = e.getChild(0);
        const expr_t& b = e.getChild(1);
        // The new nodes keep the type of the original, so a clock comparison passes through
        // buildPredicate and comes back here as LT and GT. Both operands are compiled twice. No
        // deadlock predicate is needed, since comparisons do not use one.
        const expr_t rewritten =
            expr_t::createBinary(OR, expr_t::createBinary(LT, a, b, at, type),
                                 expr_t::createBinary(GT, a, b, at, type), at, type);
        return buildPredicate(rewritten, nullptr);
    }
    case EQ: {
        // A rate equation must be caught before the rewriting below, which would split it into two
        // inequalities instead of recording a rate.
        if (type.is(INVARIANT_WITH_RATE))
            return compileClockRate(e);
        const expr_t& a = e.getChild(0);
        const expr_t& b = e.getChild(1);
        const expr_t rewritten =
            expr_t::createBinary(AND, expr_t::createBinary(LE, a, b, at, type),
                                 expr_t::createBinary(GE, a, b, at, type), at, type);
        return buildPredicate(rewritten, nullptr);
    }
    case LT:
    case LE:
    case GE:
    case GT:
        break;
    default:
        throw Bug("Cannot normalise constraint of this kind");
    }

    // Both sides of the comparison are gathered into one triple of two clocks and a bound, any of
    // which may stay empty.
    ConstraintTriple triple;
    splitClockConstraint(triple, e.getChild(0), true);
    splitClockConstraint(triple, e.getChild(1), false);
    requireBoundClocks(triple, e);
    // first - second OP bound; a lower bound is turned around into an upper.
    if (kind == GE || kind == GT) {
        // Exchanging the clocks and negating the bound keeps the meaning: x - y >= 5 becomes y - x
        // <= -5, and x > 3 becomes 0 - x < -3. An empty bound counts as 0 and needs no negation.
        // Strictness is unaffected, so it can be read from the original kind.
        std::swap(triple.first, triple.second);
        if (!triple.bound.empty())
            triple.bound = expr_t::createUnary(UNARY_MINUS, triple.bound);
    }
    const bool strict = kind == LT || kind == GT;

    VariableSet reads;
    // Compiles one side of the difference. The cells the clock expression may designate go into
    // the side's own set, for its clock indices, and also into the shared reads, together with
    // whatever its index expressions read. A missing clock becomes the constant 0 and leaves its
    // set empty.
    auto clockSide = [&](const expr_t& clock, VariableSet& cells) -> ExpressionRef {
        if (clock.empty())
            return makeConstantExpression(0);
        PlaceSet places;
        analyser_->collectPossibleIndex(clock, places);
        ExpressionAnalyser::addCells(places, cells);
        analyser_->collectReads(clock, reads);
        reads.insert(cells.begin(), cells.end());
        return buildProgramExpression(clock, false);
    };
    VariableSet leftCells;
    VariableSet rightCells;
    const ExpressionRef left = clockSide(triple.first, leftCells);
    const ExpressionRef right = clockSide(triple.second, rightCells);

    ExpressionRef bound;
    interval_t range(0, 0);
    if (triple.bound.empty()) {
        bound = makeConstantExpression(0);
    } else {
        bound = buildProgramExpression(triple.bound, false);
        // The range is taken after the bound was turned around, so it describes the value that is
        // stored in the constraint.
        range = analyser_->getRange(triple.bound);
        reads.insert(bound->getReads().begin(), bound->getReads().end());
    }
    // A missing bound has the range 0 to 0 and passes whatever the number of clocks.
    checkClockConstant(range, e);

    return new ClockExpr(ClockConstraint(left, right, bound, strict,
                                         system_->getClockIndices(leftCells),
                                         system_->getClockIndices(rightCells), range.lower,
                                         range.upper, reads));
}

// Handles an equation between a clock's rate and a value, written either way round. The rate is
// recorded on the current location as a side effect, and the equation itself is replaced by a
// constant.
ExpressionRef Compiler::compileClockRate(const expr_t& e)
{
    const bool rateOnLeft = e.getChild(0).getType().is(RATE);
    const expr_t& rate = e.getChild(rateOnLeft ? 0 : 1);
    const expr_t& value = e.getChild(rateOnLeft ? 1 : 0);
    const expr_t& clock = rate.getChild(0);
    // A cost rate is the location's cost, set apart by the type checker.
    if (!clock.getType().is(COST)) {
        // A rate is a property of the location whose invariant holds it: in
        // a query there is none.
        if (currentLocation_ == nullptr)
            unsupported(e, RATE);
        // The value is compiled to yield a double even if its type is integer; the flag passed to
        // addClockRate tells whether the type was double to begin with.
        const ExpressionRef rateProgram = buildProgramExpression(value, true);
        const ExpressionRef clockProgram = buildProgramExpression(clock, false);
        currentLocation_->addClockRate(clockProgram, rateProgram,
                                       value.getType().is(DOUBLE_VALUE));
    }
    // The constant 1 is true, so the equation places no restriction of its own on the conjunction
    // it stands in.
    return makeConstantExpression(1);
}

void Compiler::checkClockConstant(const interval_t& range, const expr_t& at)
{
    // Widening before taking the absolute value matters, because the negation of -2147483648 does
    // not fit in 32 bits.
    const int64_t magnitude = std::max(std::abs(int64_t(range.lower)), std::abs(int64_t(range.upper)));
    // Over only the reference clock no sum arises.
    const int64_t paths = 2 * std::max<int64_t>(system_->getClockCount() - 1, 0);
    if (range.lower < -boundLimit || range.upper > boundLimit || paths * magnitude >= closureLimit) {
        const position_t& position = at.getPosition();
        throw CompileError("$Out_of_range_clock_constraint", position.start, position.end);
    }
}

// Applies the limits for constraint constants to a plain value, judged by the range the analyser
// finds for it.
void Compiler::checkClockValue(const expr_t& value, const expr_t& at)
{
    // A value without a known range (a quantifier, a comparison of
    // channels) is a truth value, never a large constant.
    interval_t range(0, 0);
    try {
        // If this throws UndefinedRangeException, the range stays 0 to 0 and the check passes.
        // Other exceptions go on to the caller.
        range = analyser_->getRange(value);
    } catch (const UndefinedRangeException&) {
    }
    checkClockConstant(range, at);
}

// ------------------------------------------------------------ sup and inf

ExpressionRef Compiler::buildClockSupExpr(const expr_t& e)
{
    // Which clock is meant may depend on an index known only at evaluation, so the node gets the
    // indices of all clocks the expression may designate along with the program that selects one.
    PlaceSet places;
    analyser_->collectPossibleIndex(e, places);
    VariableSet cells;
    ExpressionAnalyser::addCells(places, cells);
    const ExpressionRef operand = buildProgramExpression(e, false);
    return new ClockSupExpr(operand, system_->getClockIndices(cells));
}

ExpressionRef Compiler::buildClockInfExpr(const expr_t& e)
{
    // Gathers the candidate clocks in the same way as buildClockSupExpr; only the node type
    // differs.
    PlaceSet places;
    analyser_->collectPossibleIndex(e, places);
    VariableSet cells;
    ExpressionAnalyser::addCells(places, cells);
    const ExpressionRef operand = buildProgramExpression(e, false);
    return new ClockInfExpr(operand, system_->getClockIndices(cells));
}

void Compiler::compileProgressMeasures(const std::list<progressrec_t>& records)
{
    for (const progressrec_t& record : records) {
        // The reference stays null for a record without a guard and is passed on like that.
        ExpressionRef guard;
        if (!record.guard.empty())
            guard = buildProgramExpression(record.guard, false);
        const ExpressionRef measure = buildProgramExpression(record.measure, false);
        system_->addProgressMeasure(guard, measure);
    }
}

// ------------------------------------------------------------------ MITL

MitlExprRef Compiler::buildMitlFormula(const expr_t& formula)
{
    switch (formula.getKind()) {
    case MITL_UNTIL:
    case MITL_RELEASE: {
        // The operands are children 0 and 3, with the time bounds between them as children 1 and
        // 2. The bounds must be constant, as they are evaluated here and stored as numbers.
        const MitlExprRef left = buildMitlFormula(formula.getChild(0));
        const MitlExprRef right = buildMitlFormula(formula.getChild(3));
        const double lower = evaluateConstant(formula.getChild(1));
        const double upper = evaluateConstant(formula.getChild(2));
        if (formula.getKind() == MITL_UNTIL)
            return new MitlUntil(left, right, lower, upper, 0);
        return new MitlRelease(left, right, lower, upper, 0);
    }
    case MITL_CONJ: {
        const MitlExprRef left = buildMitlFormula(formula.getChild(0));
        const MitlExprRef right = buildMitlFormula(formula.getChild(1));
        return new MitlConj(left, right);
    }
    case MITL_DISJ: {
        const MitlExprRef left = buildMitlFormula(formula.getChild(0));
        const MitlExprRef right = buildMitlFormula(formula.getChild(1));
        return new MitlDisj(left, right);
    }
    case MITL_NEXT:
        return new MitlNext(buildMitlFormula(formula.getChild(0)));
    case MITL_ATOM: {
        const expr_t& proposition = formula.getChild(0);
        // The atom keeps the source proposition beside its compiled predicate. Passing no deadlock
        // predicate makes a formula that names deadlock fail with a compile error.
        return new MitlAtom(buildPredicate(proposition, nullptr), proposition);
    }
    default:
        throw Bug("Not an MITL formula");
    }
}

// ----------------------------------------------------------- gantt charts

namespace {

// The range of each symbol of the scope.
Ranges rangesOf(Compiler& compiler, const scope_t& scope)
{
    // Bounds are evaluated at compile time, so they have to be constant expressions.
    Ranges ranges;
    for (uint32_t k = 0; k < scope.getSize(); ++k) {
        const sym_t symbol = scope.getSymbol(k);
        const auto [lowerBound, upperBound] = symbol.getType().getRange();
        ranges.symbols.push_back(symbol);
        ranges.lower.push_back(compiler.evaluateConstant(lowerBound));
        ranges.upper.push_back(compiler.evaluateConstant(upperBound));
    }
    return ranges;
}

expr_t substituteAll(const expr_t& e, const Ranges& ranges, const std::vector<int32_t>& values)
{
    // Works on a copy, one symbol after the other; values[k] replaces symbols[k], so values must
    // be as long as the symbol list.
    expr_t result = e;
    for (std::size_t k = 0; k < ranges.symbols.size(); ++k)
        result = substituteSymbol(result, ranges.symbols[k], values[k]);
    return result;
}

} // namespace

// Works in two passes. The first turns each parameterised chart into one copy per combination of
// parameter values; the second compiles the resulting charts and expands the parameters of their
// single mappings.
void Compiler::compileGanttCharts(const std::list<ganttrec_t>& charts)
{
    std::vector<ganttrec_t> expanded;
    for (const ganttrec_t& chart : charts) {
        if (chart.parameters.getSize() == 0) {
            expanded.push_back(chart);
            continue;
        }
        const Ranges ranges = rangesOf(*this, chart.parameters);
        // Like a select, a parameter without values stands for no chart.
        if (ranges.empty())
            continue;
        // The first combination consists of the lower bounds and is used before advance is called,
        // hence the do loop. It relies on the test for empty ranges above.
        std::vector<int32_t> values = ranges.lower;
        do {
            ganttrec_t copy;
            copy.name = chart.name + '(';
            // The values become part of the name: a chart G with parameters 0..1 and 0..2 yields
            // G(0,0), G(1,0), G(0,1) and so on.
            for (std::size_t k = 0; k < values.size(); ++k)
                copy.name += (k > 0 ? "," : "") + std::to_string(values[k]);
            copy.name += ')';
            for (const ganttmap_t& mapping : chart.mapping) {
                // The copy keeps the mapping's own parameters, whose symbols are still open in
                // both expressions; they are replaced in the second pass.
                ganttmap_t substituted = mapping;
                substituted.predicate = substituteAll(mapping.predicate, ranges, values);
                substituted.mapping = substituteAll(mapping.mapping, ranges, values);
                copy.mapping.push_back(std::move(substituted));
            }
            expanded.push_back(std::move(copy));
        } while (advance(values, ranges.lower, ranges.upper));
    }

    // Numbers follow the expanded list without gaps: G(0), G(1) and a plain H get 0, 1 and 2. A
    // chart dropped for an empty range uses up no number.
    int32_t number = 0;
    for (const ganttrec_t& chart : expanded) {
        GanttChart compiled;
        compiled.name = chart.name;
        // Compiles one condition and colour and appends them to the current chart. The colour's
        // program is emitted before the condition's, though the stored pair has the condition
        // first.
        auto addPair = [&](const expr_t& predicate, const expr_t& colour) {
            const ExpressionRef colourProgram = buildProgramExpression(colour, false);
            const ExpressionRef condition = buildPredicate(predicate, nullptr);
            compiled.mappings.push_back({condition, colourProgram});
        };
        for (const ganttmap_t& mapping : chart.mapping) {
            if (mapping.parameters.getSize() == 0) {
                addPair(mapping.predicate, mapping.mapping);
                continue;
            }
            const Ranges ranges = rangesOf(*this, mapping.parameters);
            // Only this mapping is left out; the chart is still added, even if no mapping remains.
            if (ranges.empty())
                continue;
            std::vector<int32_t> values = ranges.lower;
            do {
                // Each combination adds a pair of its own, in the order advance produces, so a
                // mapping over 0..2 contributes three.
                addPair(substituteAll(mapping.predicate, ranges, values),
                        substituteAll(mapping.mapping, ranges, values));
            } while (advance(values, ranges.lower, ranges.upper));
        }
        compiled.number = number++;
        system_->addGanttChart(std::move(compiled));
    }
}
