#include "verifier/compiler/expression_analyser.h"

#include <algorithm>
#include <functional>
#include <iostream>
#include <limits>

#include <boost/format.hpp>

#include "model/core/system.h"
#include "verifier/compiler/arithmetic.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/variable.h"

using namespace ZEPH;

namespace {

constexpr int64_t smallest = std::numeric_limits<int32_t>::min();
constexpr int64_t largest = std::numeric_limits<int32_t>::max();

// Bounds are computed in 64 bits and saturate to the 32-bit range, so that a
// bound past the largest integer does not wrap round and empty the range.
int32_t saturate(int64_t v) { return int32_t(std::clamp(v, smallest, largest)); }

interval_t between(int64_t lower, int64_t upper) { return {saturate(lower), saturate(upper)}; }

// The smallest and largest of the four corner values.
template <typename F>
interval_t corners(const interval_t& l, const interval_t& r, F f)
{
    const int64_t values[4] = {f(l.lower, r.lower), f(l.lower, r.upper), f(l.upper, r.lower),
                               f(l.upper, r.upper)};
    return between(*std::min_element(values, values + 4), *std::max_element(values, values + 4));
}

bool isZero(const interval_t& r) { return r.lower == 0 && r.upper == 0; }

bool crossesZero(const interval_t& r) { return r.lower < 0 && r.upper >= 0; }

// The effective counts of a shift, which uses the five low bits of its
// count; negative counts fail at run time and give no value.
interval_t shiftCounts(const interval_t& r)
{
    const int64_t lower = std::max<int64_t>(r.lower, 0);
    if (r.upper < lower || r.upper - lower >= 31 || (lower & 31) > (r.upper & 31))
        return {0, 31};
    return {int32_t(lower & 31), int32_t(r.upper & 31)};
}

interval_t bits(node_kind_t op, const interval_t& l, const interval_t& r)
{
    // Every operand fits in n + 1 bits two's complement, where n is the bit
    // length of the largest magnitude; so does the result.
    int64_t magnitude = 0;
    for (int64_t v : {int64_t(l.lower), int64_t(l.upper), int64_t(r.lower), int64_t(r.upper)})
        magnitude = std::max(magnitude, v < 0 ? -v : v);
    int n = 0;
    while (n < 40 && (magnitude >> n) != 0)
        ++n;
    const int64_t top = (int64_t(1) << n) - 1;
    const int64_t bottom = -(int64_t(1) << n);
    if (l.lower >= 0 && r.lower >= 0)
        return between(0, top);
    if (crossesZero(l) || crossesZero(r))
        return between(bottom, top);
    // Each operand is wholly negative or wholly not; at least one negative.
    const bool both = l.upper < 0 && r.upper < 0;
    switch (op) {
    case BIT_AND:
        return both ? between(bottom, 0) : between(0, top);
    case BIT_OR:
        return between(bottom, 0);
    default:
        return both ? between(0, top) : between(bottom, 0);
    }
}

node_kind_t operatorOf(node_kind_t assignment)
{
    switch (assignment) {
    case ASSIGN_PLUS: return PLUS;
    case ASSIGN_MINUS: return MINUS;
    case ASSIGN_DIV: return DIV;
    case ASSIGN_MOD: return MOD;
    case ASSIGN_MULT: return MULT;
    case ASSIGN_AND: return BIT_AND;
    case ASSIGN_OR: return BIT_OR;
    case ASSIGN_XOR: return BIT_XOR;
    case ASSIGN_LSHIFT: return BIT_LSHIFT;
    default: return BIT_RSHIFT;
    }
}

bool isAssignment(node_kind_t kind) { return kind >= ASSIGN && kind <= ASSIGN_RSHIFT; }

// A clock, or an array of them.
bool holdsClocks(type_t type)
{
    while (type.is(ARRAY))
        type = type.getSub();
    return type.is(CLOCK);
}

[[noreturn]] void unsupported(node_kind_t kind)
{
    throw Bug(boost::format("Expression not supported (%1%)") % int(kind));
}

[[noreturn]] void notImplemented()
{
    throw Bug(boost::format("Not Implemented: %1%") % "collectPossibleIndex");
}

Symbol* throughReferences(Symbol* node)
{
    while (node != nullptr && node->isReference)
        node = node->firstChild.get();
    return node;
}

} // namespace

ExpressionAnalyser::ExpressionAnalyser(CompilerServices& compiler)
    : compiler_(&compiler), functions_(std::make_shared<FunctionTable>())
{
}

ExpressionAnalyser::ExpressionAnalyser(CompilerServices& compiler,
                                       std::shared_ptr<FunctionTable> functions, ValueRanges values)
    : compiler_(&compiler), functions_(std::move(functions)), values_(std::move(values))
{
}

Symbol* ExpressionAnalyser::resolveSymbol(const expr_t& e)
{
    if (e.empty())
        return nullptr;
    switch (e.getKind()) {
    case ARRAY: {
        Symbol* array = throughReferences(resolveSymbol(e.getChild(0)));
        return array ? array->firstChild.get() : nullptr;
    }
    case DOT: {
        if (e.getChild(0).getKind() == FUNCALL)
            return nullptr;
        Symbol* record = throughReferences(resolveSymbol(e.getChild(0)));
        return record ? record->findChild(e.getIndex()) : nullptr;
    }
    default: {
        const sym_t symbol = e.getSymbol();
        if (scope_ == nullptr || symbol.empty())
            return nullptr;
        return scope_->find(symbol);
    }
    }
}

void ExpressionAnalyser::placesOfBinding(Symbol* reference, PlaceSet& places, ReferenceSet* unbound)
{
    if (!reference->isParameter && reference->value.empty() && unbound == nullptr)
        notImplemented();
    if (!reference->value.empty())
        collectPossibleIndex(reference->value, places, unbound);
    else if (unbound != nullptr)
        unbound->insert(reference);
}

void ExpressionAnalyser::collectPossibleIndex(const expr_t& e, PlaceSet& places)
{
    collectPossibleIndex(e, places, nullptr);
}

void ExpressionAnalyser::collectPossibleIndex(const expr_t& e, PlaceSet& places,
                                              ReferenceSet* unbound)
{
    if (e.empty())
        return;
    const node_kind_t kind = e.getKind();
    switch (kind) {
    case IDENTIFIER: {
        Symbol* node = resolveSymbol(e);
        if (node == nullptr)
            return;
        if (node->isReference)
            placesOfBinding(node, places, unbound);
        else
            places.emplace(node, node->getOffset());
        return;
    }
    case ARRAY: {
        const interval_t index = getRange(e.getChild(1));
        PlaceSet arrays;
        collectPossibleIndex(e.getChild(0), arrays, unbound);
        for (const auto& [array, base] : arrays) {
            Symbol* element = array->firstChild.get();
            if (element == nullptr)
                continue;
            const int64_t from = std::max(index.lower, array->lower);
            const int64_t to = std::min(index.upper, array->upper);
            for (int64_t k = from; k <= to; ++k)
                places.emplace(element, saturate(base + (k - array->lower) * element->size));
        }
        return;
    }
    case DOT: {
        PlaceSet records;
        collectPossibleIndex(e.getChild(0), records, unbound);
        for (const auto& [record, base] : records) {
            Symbol* field = record->findChild(e.getIndex());
            if (field == nullptr)
                continue;
            if (field->isReference)
                placesOfBinding(field, places, unbound);
            else
                places.emplace(field, base + field->offset);
        }
        return;
    }
    case PRE_INCREMENT:
    case PRE_DECREMENT:
        collectPossibleIndex(e.getChild(0), places, unbound);
        return;
    case INLINE_IF:
        collectPossibleIndex(e.getChild(1), places, unbound);
        collectPossibleIndex(e.getChild(2), places, unbound);
        return;
    case COMMA:
        collectPossibleIndex(e.getChild(1), places, unbound);
        return;
    case CONSTANT:
    case POST_INCREMENT:
    case POST_DECREMENT:
    case UNARY_MINUS:
    case LIST:
    case SYNC:
    case DEADLOCK:
    case FUNCALL:
    case DOUBLE:
    case SCENARIO:
        return;
    default:
        if (isAssignment(kind)) {
            collectPossibleIndex(e.getChild(0), places, unbound);
            return;
        }
        if ((kind >= PLUS && kind <= GT) || (kind >= NOT && kind <= RANDOM) ||
            (kind >= EF && kind <= LEADS_TO))
            return;
        unsupported(kind);
    }
}

interval_t ExpressionAnalyser::getRange(const type_t& type)
{
    switch (type.getKind()) {
    case CONSTANT:
    case ARRAY:
    case LABEL:
    case REF:
    case URGENT:
    case COMMITTED:
    case META:
        if (type.getSize() > 0)
            return getRange(type.getChild(0));
        break;
    case BOOL:
    case LOCATION:
        return {0, 1};
    case RANGE: {
        const auto [lower, upper] = type.getRange();
        const int32_t low = compiler_->evaluateConstant(lower);
        return {low, compiler_->evaluateConstant(upper)};
    }
    default:
        break;
    }
    throw UndefinedRangeException("ExpressionAnalyser::getRange(type_t): " + type.toString());
}

interval_t ExpressionAnalyser::getDeclaredRange(const expr_t& e)
{
    Symbol* node = resolveSymbol(e);
    if (node == nullptr)
        return getRange(e.getType());
    if (const auto held = values_.find(node); held != values_.end())
        return held->second;
    if (!node->isParameter) {
        if (!node->type.is(CONSTANT))
            return getRange(node->type);
        PlaceSet places;
        collectPossibleIndex(e, places);
        interval_t range;
        for (const auto& place : places) {
            int32_t v = 0;
            if (!compiler_->getConstantValue(place.second, v))
                return rangeOfUnplacedConstant(node);
            range.lower = std::min(range.lower, v);
            range.upper = std::max(range.upper, v);
        }
        return range;
    }
    if (node->isReference && !node->value.empty()) {
        if (Symbol* bound = resolveSymbol(node->value))
            return getRange(bound->type);
    }
    if (!node->value.empty())
        return getRange(node->value);
    return getRange(node->type);
}

interval_t ExpressionAnalyser::rangeOfUnplacedConstant(Symbol* node)
{
    // A constant of a function body is given its value on each entry to
    // its block, so its cells hold none to read here: its initialiser says
    // what it may be.
    if (!node->value.empty() && node->value.getType().isIntegral()) {
        try {
            return getRange(node->value);
        } catch (const UndefinedRangeException&) {
            // The declared range holds all the same.
        }
    }
    return getRange(node->type);
}

interval_t ExpressionAnalyser::truthRange(const expr_t& condition)
{
    const interval_t r = getRange(condition);
    return {r.contains(0) ? 0 : 1, isZero(r) ? 0 : 1};
}

interval_t ExpressionAnalyser::getRange(const expr_t& e)
{
    const node_kind_t kind = e.getKind();
    switch (kind) {
    case NOT: {
        const interval_t r = getRange(e.getChild(0));
        return {isZero(r) ? 1 : 0, r.contains(0) ? 1 : 0};
    }
    case SUM: {
        const sym_t variable = e.getChild(0).getSymbol();
        const auto [first, last] = variable.getType().getRange();
        const int32_t lower = compiler_->evaluateConstant(first);
        const int32_t upper = compiler_->evaluateConstant(last);
        interval_t total;
        for (int64_t v = lower; v <= upper; ++v) {
            const interval_t r =
                getRange(compiler_->substituteSymbol(e.getChild(1), variable, int32_t(v)));
            total = v == lower ? r
                               : between(int64_t(total.lower) + r.lower,
                                         int64_t(total.upper) + r.upper);
        }
        return total;
    }
    case ASSIGN:
        return getDeclaredRange(e.getChild(0)).intersect(getRange(e.getChild(1)));
    case IDENTIFIER:
    case ARRAY:
    case DOT:
        return getDeclaredRange(e);
    case CONSTANT:
        return {e.getValue(), e.getValue()};
    case POST_INCREMENT:
    case POST_DECREMENT:
        return getRange(e.getChild(0));
    case PRE_INCREMENT: {
        const interval_t d = getDeclaredRange(e.getChild(0));
        return between(int64_t(d.lower) + 1, d.upper);
    }
    case PRE_DECREMENT: {
        const interval_t d = getDeclaredRange(e.getChild(0));
        return between(d.lower, int64_t(d.upper) - 1);
    }
    case UNARY_MINUS: {
        const interval_t r = getRange(e.getChild(0));
        return between(-int64_t(r.upper), -int64_t(r.lower));
    }
    case INLINE_IF: {
        const interval_t truth = truthRange(e.getChild(0));
        if (truth.lower == 1)
            return getRange(e.getChild(1));
        if (truth.upper == 0)
            return getRange(e.getChild(2));
        return getRange(e.getChild(1)).join(getRange(e.getChild(2)));
    }
    case COMMA:
        return getRange(e.getChild(1));
    case FUNCALL:
        return getRange(e.getType());
    default:
        break;
    }
    if ((kind >= PLUS && kind <= MAX) || (kind >= LT && kind <= GT))
        return rangeOfBinary(e.getChild(0), kind, e.getChild(1));
    if (kind > ASSIGN && kind <= ASSIGN_RSHIFT)
        return getDeclaredRange(e.getChild(0))
            .intersect(rangeOfBinary(e.getChild(0), operatorOf(kind), e.getChild(1)));
    throw UndefinedRangeException("getRange: " + e.toString());
}

interval_t ExpressionAnalyser::rangeOfBinary(const expr_t& left, node_kind_t op,
                                             const expr_t& right)
{
    const interval_t l = getRange(left);
    const interval_t r = getRange(right);
    const int64_t a = l.lower, b = l.upper, c = r.lower, d = r.upper;
    switch (op) {
    case PLUS:
        return between(a + c, b + d);
    case MINUS:
        return between(a - d, b - c);
    case MULT:
        return corners(l, r, [](int64_t x, int64_t y) { return x * y; });
    case DIV: {
        // Divisors nearest to 0 on each side, skipping 0 itself.
        int64_t u = c, t = d;
        if (c * d <= 0) {
            if (c == 0) {
                u = 1;
                t = d == 0 ? -1 : d;
            } else if (d == 0) {
                t = -1;
            } else {
                u = -1;
                t = 1;
            }
        }
        const int64_t values[4] = {a / u, a / t, b / u, b / t};
        int64_t low = *std::min_element(values, values + 4);
        const int64_t high = *std::max_element(values, values + 4);
        // The smallest integer by -1 wraps to itself at run time.
        if (high > largest)
            low = smallest;
        return between(low, high);
    }
    case MOD: {
        if (a == b && c == d && c != 0)
            return interval_t(arithmetic::mod(int32_t(a), int32_t(c)));
        const int64_t k = std::max(c < 0 ? -c : c, d < 0 ? -d : d);
        return between(std::min<int64_t>(std::max(a, -k), 0), std::max<int64_t>(std::min(k, b), 0));
    }
    case BIT_AND:
    case BIT_OR:
    case BIT_XOR:
        return bits(op, l, r);
    case BIT_LSHIFT: {
        const interval_t counts = shiftCounts(r);
        return corners(l, counts, [](int64_t x, int64_t k) { return x * (int64_t(1) << k); });
    }
    case BIT_RSHIFT: {
        const interval_t counts = shiftCounts(r);
        return corners(l, counts, [](int64_t x, int64_t k) { return x >> k; });
    }
    case AND:
        return {!l.contains(0) && !r.contains(0) ? 1 : 0, !isZero(l) && !isZero(r) ? 1 : 0};
    case OR:
        return {l.contains(0) && r.contains(0) ? 0 : 1, !isZero(l) || !isZero(r) ? 1 : 0};
    case MIN:
        return between(std::min(a, c), std::min(b, d));
    case MAX:
        return between(std::max(a, c), std::max(b, d));
    case LT:
        return {b < c ? 1 : 0, a < d ? 1 : 0};
    case LE:
        return {b <= c ? 1 : 0, a <= d ? 1 : 0};
    case EQ:
        return {l.join(r).size() <= 1 ? 1 : 0, l.intersect(r).isEmpty() ? 0 : 1};
    case NEQ:
        return {l.intersect(r).isEmpty() ? 1 : 0, l.join(r).size() > 1 ? 1 : 0};
    case GE:
        return {a >= d ? 1 : 0, b >= c ? 1 : 0};
    case GT:
        return {a > d ? 1 : 0, b > c ? 1 : 0};
    default:
        throw UndefinedRangeException("rangeOfBinary: " + left.toString() + " " +
                                      right.toString());
    }
}

void ExpressionAnalyser::addCells(const PlaceSet& places, VariableSet& cells)
{
    for (const auto& [node, index] : places)
        for (int32_t k = 0; k < node->size; ++k)
            cells.insert(index + k);
}

void ExpressionAnalyser::addReadCells(const expr_t& e, VariableSet& reads, ReferenceSet* through)
{
    PlaceSet places;
    collectPossibleIndex(e, places, through);
    addCells(places, reads);
}

void ExpressionAnalyser::collectReads(const expr_t& e, VariableSet& reads, ReferenceSet* through)
{
    if (e.empty())
        return;
    const node_kind_t kind = e.getKind();
    auto readValue = [&](const expr_t& x) {
        collectReads(x, reads, through);
        addReadCells(x, reads, through);
    };
    auto readAll = [&] {
        for (uint32_t i = 0; i < e.getSize(); ++i)
            readValue(e.getChild(i));
    };
    switch (kind) {
    case RATE:
    case NOT:
    case UNARY_MINUS:
    case POST_INCREMENT:
    case PRE_INCREMENT:
    case POST_DECREMENT:
    case PRE_DECREMENT:
        readValue(e.getChild(0));
        return;
    case FORALL:
    case EXISTS:
    case SUM:
        // The body's value is read for every value of the bound variable.
        readValue(e.getChild(1));
        return;
    case COS:
    case SIN:
    case LOG:
    case EXP:
    case SQRT:
    case RANDOM:
    case LIST:
        readAll();
        return;
    case IDENTIFIER:
    case CONSTANT:
    case DOUBLE:
        return;
    case ARRAY:
        collectReads(e.getChild(0), reads, through);
        readValue(e.getChild(1));
        return;
    case DOT:
    case SYNC:
        collectReads(e.getChild(0), reads, through);
        return;
    case INLINE_IF:
        readValue(e.getChild(0));
        collectReads(e.getChild(1), reads, through);
        collectReads(e.getChild(2), reads, through);
        return;
    case COMMA:
        collectReads(e.getChild(0), reads, through);
        collectReads(e.getChild(1), reads, through);
        return;
    case FUNCALL: {
        const expr_t& function = e.getChild(0);
        Symbol* callee = function.getKind() != DOT ? resolveSymbol(function) : nullptr;
        const FunctionEffects* effects = callEffects(callee, e);
        Symbol* parameter =
            callee != nullptr && callee->firstChild ? callee->firstChild->next.get() : nullptr;
        for (uint32_t i = 1; i < e.getSize(); ++i, parameter = parameter ? parameter->next.get() : nullptr) {
            const expr_t& argument = e.getChild(i);
            // What a reference argument denotes is read only where the
            // body reads through the parameter; its indices always are.
            if (effects != nullptr && parameter != nullptr && parameter->isReference &&
                effects->readReferences.count(parameter) == 0)
                collectReads(argument, reads, through);
            else
                readValue(argument);
        }
        if (effects != nullptr)
            reads.insert(effects->reads.begin(), effects->reads.end());
        return;
    }
    default:
        break;
    }
    if ((kind >= PLUS && kind <= GT)) {
        readValue(e.getChild(0));
        readValue(e.getChild(1));
        return;
    }
    if (isAssignment(kind)) {
        // A compound assignment reads its target's value first.
        if (kind == ASSIGN)
            collectReads(e.getChild(0), reads, through);
        else
            readValue(e.getChild(0));
        readValue(e.getChild(1));
        return;
    }
    try {
        std::cerr << e.toString() << std::endl;
    } catch (const std::runtime_error&) {
        // A kind without a text: the message below names it.
    }
    unsupported(kind);
}

void CellAccesses::read(const VariableSet& cells, const ReferenceSet& references)
{
    for (int32_t cell : cells)
        if (written.count(cell) == 0)
            carried.insert(cell);
    for (const Symbol* reference : references)
        if (writtenReferences.count(reference) == 0)
            carriedReferences.insert(reference);
}

void CellAccesses::write(const VariableSet& cells, const ReferenceSet& references)
{
    written.insert(cells.begin(), cells.end());
    writtenReferences.insert(references.begin(), references.end());
}

void CellAccesses::then(const CellAccesses& next)
{
    read(next.carried, next.carriedReferences);
    write(next.written, next.writtenReferences);
}

CellAccesses CellAccesses::either(const CellAccesses& one, const CellAccesses& other)
{
    CellAccesses both;
    both.carried = one.carried;
    both.carried.insert(other.carried.begin(), other.carried.end());
    both.carriedReferences = one.carriedReferences;
    both.carriedReferences.insert(other.carriedReferences.begin(), other.carriedReferences.end());
    for (int32_t cell : one.written)
        if (other.written.count(cell) != 0)
            both.written.insert(cell);
    for (const Symbol* reference : one.writtenReferences)
        if (other.writtenReferences.count(reference) != 0)
            both.writtenReferences.insert(reference);
    return both;
}

namespace {

// Whether a statement may leave a loop or its function other than by its
// end: such a loop is not walked iteration by iteration.
class JumpFinder : public ZEPH::AbstractStatementVisitor
{
public:
    int32_t visitBreakStatement(BreakStatement&) override { return jump(); }
    int32_t visitContinueStatement(ContinueStatement&) override { return jump(); }
    int32_t visitReturnStatement(ReturnStatement&) override { return jump(); }
    bool found() const { return found_; }

private:
    int32_t jump()
    {
        found_ = true;
        return 0;
    }

    bool found_ = false;
};

bool mayJump(Statement& statement)
{
    JumpFinder finder;
    statement.accept(finder);
    return finder.found();
}

// Hands every expression of a statement to a function.
class EveryExpression : public ZEPH::ExpressionVisitor
{
public:
    explicit EveryExpression(std::function<void(const expr_t&)> visit) : visit_(std::move(visit)) {}
    void visitExpression(expr_t expression) override
    {
        if (!expression.empty())
            visit_(expression);
    }
private:
    std::function<void(const expr_t&)> visit_;
};

// A loop that takes more turns than this, or whose turns are not known at
// the call, is walked once as a body that may run any number of times; so
// is every loop once a body's walk has taken this many expressions.
constexpr int32_t mostTurns = 64;
constexpr int32_t mostExpressions = 4096;

} // namespace

// Walks a function body for one call, in the order it runs: what it reads
// and writes goes to the call's effects, a loop whose turns are known at
// the call is walked turn by turn, a branch whose condition is known is
// taken or skipped, and one that depends on the state is walked both ways,
// its writes sure where both make them. The integer parameters and local
// variables hold the values the walk knows at each point, in the
// analyser's value ranges.
class FunctionBodyWalk : public ZEPH::StatementVisitor
{
public:
    FunctionBodyWalk(ExpressionAnalyser& analyser, Symbol* function,
                     ExpressionAnalyser::FunctionEffects& effects)
        : analyser_(&analyser), function_(function), effects_(&effects)
    {
    }

    void finish()
    {
        effects_->accesses = std::move(accesses_);
        effects_->clockWrites = std::move(clockWrites_);
    }

    int32_t visitEmptyStatement(EmptyStatement&) override { return 0; }
    int32_t visitExprStatement(ExprStatement& statement) override
    {
        expression(statement.expression);
        return 0;
    }
    int32_t visitAssertStatement(AssertStatement& statement) override
    {
        expression(statement.condition);
        return 0;
    }
    int32_t visitBreakStatement(BreakStatement&) override { return 0; }
    int32_t visitContinueStatement(ContinueStatement&) override { return 0; }
    int32_t visitReturnStatement(ReturnStatement& statement) override
    {
        expression(statement.value);
        returned_ = true;
        return 0;
    }

    int32_t visitBlockStatement(BlockStatement& block) override
    {
        // The block's local variables take their initial values first.
        if (!block.scope.empty())
            for (uint32_t i = 0; i < block.scope.getSize(); ++i) {
                const sym_t local = block.scope.getSymbol(i);
                // The parameters, which have no record, hold their call's
                // values.
                const auto* record = static_cast<const varrec_t*>(local.getData());
                if (record == nullptr)
                    continue;
                Symbol* node = function_->find(local);
                if (record->expr.empty()) {
                    forget(node);
                    continue;
                }
                expression(record->expr);
                hold(node, [&] { return analyser_->getRange(record->expr); });
            }
        for (const std::unique_ptr<Statement>& statement : block) {
            // A part that may not run may be entered past a return (at a
            // case of a switch).
            if (returned_ && !maybe_)
                break;
            statement->accept(*this);
        }
        return 0;
    }

    // A switch may enter any of its cases: walked as a block that may run,
    // without the values its statements give.
    int32_t visitSwitchStatement(SwitchStatement& statement) override
    {
        expression(statement.expression);
        opaque(statement, [&] {
            const bool frozen = frozen_;
            frozen_ = true;
            visitBlockStatement(statement);
            frozen_ = frozen;
        });
        return 0;
    }
    int32_t visitCaseStatement(CaseStatement& statement) override
    {
        expression(statement.expression);
        return visitBlockStatement(statement);
    }
    int32_t visitDefaultStatement(DefaultStatement& statement) override
    {
        return visitBlockStatement(statement);
    }

    int32_t visitIfStatement(IfStatement& statement) override
    {
        const std::optional<bool> taken = decide(statement.condition);
        expression(statement.condition);
        if (taken == true) {
            statement.thenBranch->accept(*this);
        } else if (taken == false) {
            if (statement.elseBranch != nullptr)
                statement.elseBranch->accept(*this);
        } else {
            Statement* otherwise = statement.elseBranch.get();
            fork([&] { statement.thenBranch->accept(*this); },
                 [&] {
                     if (otherwise != nullptr)
                         otherwise->accept(*this);
                 });
        }
        return 0;
    }

    int32_t visitForStatement(ForStatement& statement) override
    {
        expression(statement.init);
        loop(statement, *statement.body, [&] {
            return turns([&]() -> std::optional<bool> {
                const std::optional<bool> on = statement.condition.empty() ? std::optional<bool>(true)
                                                                           : decide(statement.condition);
                expression(statement.condition);
                if (on != true)
                    return on;
                statement.body->accept(*this);
                expression(statement.step);
                return true;
            });
        }, [&] {
            statement.body->accept(*this);
            expression(statement.step);
            expression(statement.condition);
        }, statement.condition);
        return 0;
    }

    int32_t visitWhileStatement(WhileStatement& statement) override
    {
        loop(statement, *statement.body, [&] {
            return turns([&]() -> std::optional<bool> {
                const std::optional<bool> on = decide(statement.condition);
                expression(statement.condition);
                if (on != true)
                    return on;
                statement.body->accept(*this);
                return true;
            });
        }, [&] {
            statement.body->accept(*this);
            expression(statement.condition);
        }, statement.condition);
        return 0;
    }

    int32_t visitDoWhileStatement(DoWhileStatement& statement) override
    {
        loop(statement, *statement.body, [&] {
            return turns([&]() -> std::optional<bool> {
                statement.body->accept(*this);
                const std::optional<bool> on = decide(statement.condition);
                expression(statement.condition);
                return on;
            });
        }, [&] {
            statement.body->accept(*this);
            expression(statement.condition);
        }, expr_t());
        return 0;
    }

    int32_t visitIterationStatement(IterationStatement& statement) override
    {
        Symbol* variable = function_->find(statement.symbol);
        ZEPH::interval_t values;
        try {
            values = analyser_->getRange(statement.symbol.getType());
        } catch (const UndefinedRangeException&) {
            values = {1, 0};
        }
        const bool known = variable != nullptr && values.lower <= values.upper &&
                           int64_t(values.upper) - values.lower < mostTurns;
        loop(statement, *statement.body, [&] {
            if (!known)
                return false;
            for (int64_t v = values.lower; v <= values.upper; ++v) {
                if (spent_ >= mostExpressions)
                    return false;
                analyser_->values_[variable] = {int32_t(v), int32_t(v)};
                statement.body->accept(*this);
            }
            forget(variable);
            return true;
        }, [&] { statement.body->accept(*this); }, expr_t(), variable);
        return 0;
    }

private:
    using ValueRanges = ExpressionAnalyser::ValueRanges;

    // What a walk of one part of the body leaves.
    struct Branch
    {
        CellAccesses accesses;
        ClockWrites clockWrites;
        ValueRanges values;
        bool returned = false;
        bool mayHaveReturned = false;
    };

    bool sure() const { return !maybe_ && !mayHaveReturned_; }

    // A local variable or an integer parameter of the body passed by
    // value: the walk follows its value.
    bool followed(Symbol* node) const
    {
        if (node == nullptr || node->parent != function_ || node->isReference || node->firstChild ||
            node->type.is(CONSTANT) || !node->type.isIntegral())
            return false;
        try {
            analyser_->getRange(node->type);
            return true;
        } catch (const UndefinedRangeException&) {
            return false;
        }
    }

    void forget(Symbol* node) { analyser_->values_.erase(node); }

    template <typename Range>
    void hold(Symbol* node, Range range)
    {
        if (!followed(node))
            return;
        if (frozen_) {
            forget(node);
            return;
        }
        try {
            const ZEPH::interval_t value = analyser_->getRange(node->type).intersect(range());
            if (value.lower <= value.upper)
                analyser_->values_[node] = value;
            else
                forget(node);
        } catch (const UndefinedRangeException&) {
            forget(node);
        }
    }

    // Whether the condition holds, when the values known say so.
    std::optional<bool> decide(const expr_t& condition)
    {
        if (condition.empty())
            return std::nullopt;
        std::set<const Symbol*> changed;
        analyser_->collectAssignedNames(condition, changed);
        for (const Symbol* node : changed)
            if (followed(const_cast<Symbol*>(node)))
                return std::nullopt;
        try {
            const ZEPH::interval_t truth = analyser_->truthRange(condition);
            if (truth.lower == 1)
                return true;
            if (truth.upper == 0)
                return false;
        } catch (const UndefinedRangeException&) {
            // Nothing known.
        }
        return std::nullopt;
    }

    void expression(const expr_t& e)
    {
        if (e.empty())
            return;
        if (e.getKind() == COMMA) {
            expression(e.getChild(0));
            expression(e.getChild(1));
            return;
        }
        ++spent_;
        std::set<const Symbol*> changed;
        analyser_->collectAssignedNames(e, changed);
        const node_kind_t kind = e.getKind();
        const bool assigns = isAssignment(kind) || kind == POST_INCREMENT || kind == PRE_INCREMENT ||
                             kind == POST_DECREMENT || kind == PRE_DECREMENT;
        // One variable followed, assigned as the whole expression, from
        // values the expression leaves as they are.
        Symbol* target = assigns && e.getChild(0).getKind() == IDENTIFIER
                             ? analyser_->resolveSymbol(e.getChild(0))
                             : nullptr;
        if (target != nullptr && (!followed(target) || changed.size() != 1 || changed.count(target) == 0))
            target = nullptr;
        if (target == nullptr)
            forgetAll(changed);
        analyser_->collectReads(e, effects_->reads, &effects_->readReferences);
        analyser_->collectAccesses(e, accesses_, sure());
        if (!assigns) {
            // The value of a returned name or of a condition that is one.
            PlaceSet places;
            analyser_->collectPossibleIndex(e, places, &effects_->readReferences);
            ExpressionAnalyser::addCells(places, effects_->reads);
            analyser_->readPlaces(e, accesses_);
        }
        analyser_->collectClockEffects(e, clockWrites_, sure());
        if (target == nullptr) {
            forgetAll(changed);
            return;
        }
        hold(target, [&]() -> ZEPH::interval_t {
            switch (kind) {
            case ASSIGN: return analyser_->getRange(e.getChild(1));
            case POST_INCREMENT:
            case PRE_INCREMENT: return analyser_->rangeOfBinary(e.getChild(0), PLUS, constant(1));
            case POST_DECREMENT:
            case PRE_DECREMENT: return analyser_->rangeOfBinary(e.getChild(0), MINUS, constant(1));
            default: return analyser_->rangeOfBinary(e.getChild(0), operatorOf(kind), e.getChild(1));
            }
        });
    }

    static expr_t constant(int32_t value) { return expr_t::createConstant(value); }

    void forgetAll(const std::set<const Symbol*>& changed)
    {
        for (const Symbol* node : changed)
            analyser_->values_.erase(node);
    }

    Branch walk(const std::function<void()>& part)
    {
        Branch was{std::move(accesses_), std::move(clockWrites_), analyser_->values_, returned_,
                   mayHaveReturned_};
        accesses_ = {};
        clockWrites_ = {};
        returned_ = false;
        part();
        Branch made{std::move(accesses_), std::move(clockWrites_), analyser_->values_, returned_,
                    mayHaveReturned_};
        accesses_ = std::move(was.accesses);
        clockWrites_ = std::move(was.clockWrites);
        analyser_->values_ = std::move(was.values);
        returned_ = was.returned;
        mayHaveReturned_ = was.mayHaveReturned;
        return made;
    }

    // The clocks a part surely sets, each one known clock or reference
    // parameter, before anything it does reads what may be that clock: a
    // value it had before the part no longer counts.
    static void overwritten(const ClockWrites& writes, VariableSet& clocks, ReferenceSet& references)
    {
        VariableSet sources;
        bool throughReferences = false;
        for (const ClockWrite& write : writes) {
            sources.insert(write.sources.begin(), write.sources.end());
            throughReferences = throughReferences || !write.sourceReferences.empty();
            if (!write.sure || write.targets.size() + write.targetReferences.size() != 1 ||
                throughReferences)
                continue;
            if (write.targets.size() == 1 && sources.count(*write.targets.begin()) == 0)
                clocks.insert(*write.targets.begin());
            else if (write.targetReferences.size() == 1 && sources.empty())
                references.insert(*write.targetReferences.begin());
        }
    }

    // One of two parts, which the state decides.
    void fork(const std::function<void()>& one, const std::function<void()>& other)
    {
        Branch a = walk(one);
        Branch b = walk(other);
        accesses_.then(CellAccesses::either(a.accesses, b.accesses));
        if (sure()) {
            // A clock both parts surely set keeps no value of its own.
            VariableSet clocksA, clocksB;
            ReferenceSet referencesA, referencesB;
            overwritten(a.clockWrites, clocksA, referencesA);
            overwritten(b.clockWrites, clocksB, referencesB);
            for (int32_t clock : clocksA)
                if (clocksB.count(clock) != 0) {
                    ClockWrite set;
                    set.targets = {clock};
                    clockWrites_.push_back(std::move(set));
                }
            for (const Symbol* reference : referencesA)
                if (referencesB.count(reference) != 0) {
                    ClockWrite set;
                    set.targetReferences = {reference};
                    clockWrites_.push_back(std::move(set));
                }
        }
        for (Branch* part : {&a, &b})
            for (ClockWrite& write : part->clockWrites) {
                write.sure = false;
                clockWrites_.push_back(std::move(write));
            }
        if (a.returned && !b.returned) {
            analyser_->values_ = std::move(b.values);
        } else if (b.returned && !a.returned) {
            analyser_->values_ = std::move(a.values);
        } else {
            ValueRanges joined;
            for (const auto& [node, range] : a.values)
                if (const auto other = b.values.find(node); other != b.values.end())
                    joined.emplace(node, range.join(other->second));
            analyser_->values_ = std::move(joined);
        }
        mayHaveReturned_ = mayHaveReturned_ || a.mayHaveReturned || b.mayHaveReturned || a.returned ||
                           b.returned;
        returned_ = a.returned && b.returned;
    }

    // A part that may run or not, any number of times, none of whose
    // writes is sure.
    void opaque(Statement& statement, const std::function<void()>& part, Symbol* variable = nullptr)
    {
        std::set<const Symbol*> changed;
        EveryExpression collect([&](const expr_t& e) { analyser_->collectAssignedNames(e, changed); });
        statement.accept(collect);
        if (variable != nullptr)
            changed.insert(variable);
        forgetAll(changed);
        const bool maybe = maybe_;
        fork(
            [&] {
                maybe_ = true;
                part();
                maybe_ = maybe;
            },
            [] {});
        forgetAll(changed);
    }

    // A loop walked turn by turn where it can be, else once as a body that
    // may run any number of times.
    template <typename Unrolled>
    void loop(Statement& statement, Statement& body, Unrolled unrolled,
              const std::function<void()>& turn, const expr_t& condition, Symbol* variable = nullptr)
    {
        if (returned_)
            return;
        if (!mayJump(body)) {
            CellAccesses accesses = accesses_;
            const std::size_t writes = clockWrites_.size();
            const ValueRanges values = analyser_->values_;
            if (unrolled())
                return;
            accesses_ = std::move(accesses);
            clockWrites_.resize(writes);
            analyser_->values_ = values;
        }
        // The condition is tested at least once before the body runs, with
        // what the loop may have changed.
        opaque(statement, [&] {
            expression(condition);
            turn();
        }, variable);
        if (!condition.empty())
            expression(condition);
    }

    // The turns of a loop whose turn says whether it ran, until the
    // condition is false; no when a turn cannot say or there are too many.
    template <typename Turn>
    bool turns(Turn turn)
    {
        for (int32_t made = 0; made <= mostTurns; ++made) {
            if (spent_ >= mostExpressions)
                return false;
            const std::optional<bool> on = turn();
            if (!on)
                return false;
            if (!*on)
                return true;
        }
        return false;
    }

    ExpressionAnalyser* analyser_;
    Symbol* function_;
    ExpressionAnalyser::FunctionEffects* effects_;
    CellAccesses accesses_;
    ClockWrites clockWrites_;
    int32_t spent_ = 0;
    // Inside a part that may not run.
    bool maybe_ = false;
    // The values of the statements walked are not kept.
    bool frozen_ = false;
    bool returned_ = false;
    bool mayHaveReturned_ = false;
};

const ExpressionAnalyser::FunctionEffects* ExpressionAnalyser::functionEffects(Symbol* function)
{
    return functionEffects(function, {});
}

const ExpressionAnalyser::FunctionEffects* ExpressionAnalyser::functionEffects(Symbol* function,
                                                                              const ValueRanges& values)
{
    if (function == nullptr || function->data == nullptr)
        return nullptr;
    auto* record = static_cast<funrec_t*>(function->data);
    if (!record->body)
        return nullptr;
    // A body's entries resolve in the function's own scope, whatever the
    // call, so each body is walked once for each set of values its integer
    // parameters are held to; a chain of functions that call the one
    // before twice would otherwise be walked exponentially often.
    FunctionTable::Key key{function, function->getOffset(), {}};
    for (const auto& [parameter, range] : values)
        std::get<2>(key).emplace_back(parameter, range.lower, range.upper);
    if (auto done = functions_->done.find(key); done != functions_->done.end())
        return &done->second;
    // A call of a function in its own body, which the checker refuses, is
    // taken as a call of a function without one: the body's walk under way
    // collects what it does.
    if (!functions_->running.insert(key).second)
        return nullptr;
    FunctionEffects effects;
    try {
        ExpressionAnalyser inner(*compiler_, functions_, values);
        inner.setScope(function);
        FunctionBodyWalk walk(inner, function, effects);
        record->body->accept(walk);
        walk.finish();
    } catch (...) {
        functions_->running.erase(key);
        throw;
    }
    functions_->running.erase(key);
    return &functions_->done.emplace(std::move(key), std::move(effects)).first->second;
}

ExpressionAnalyser::ValueRanges ExpressionAnalyser::argumentRanges(Symbol* callee, const expr_t& call)
{
    ValueRanges values;
    if (callee == nullptr)
        return values;
    uint32_t argument = 1;
    for (Symbol* p = callee->firstChild ? callee->firstChild->next.get() : nullptr;
         p != nullptr && argument < call.getSize(); p = p->next.get(), ++argument) {
        if (p->isReference)
            continue;
        try {
            const interval_t declared = getRange(p->type);
            const interval_t given = declared.intersect(getRange(call.getChild(argument)));
            // An argument out of the parameter's range fails at run time.
            if (given != declared && given.lower <= given.upper)
                values.emplace(p, given);
        } catch (const UndefinedRangeException&) {
            // Not an integer: nothing to hold it to.
        }
    }
    return values;
}

const ExpressionAnalyser::FunctionEffects* ExpressionAnalyser::callEffects(Symbol* callee,
                                                                          const expr_t& call)
{
    if (callee == nullptr || callee->data == nullptr || !static_cast<funrec_t*>(callee->data)->body)
        return nullptr;
    const ValueRanges values = argumentRanges(callee, call);
    return values.empty() ? functionEffects(callee) : functionEffects(callee, values);
}

void ExpressionAnalyser::bindReference(Symbol* callee, const expr_t& call, const Symbol* reference,
                                       VariableSet& cells, ReferenceSet& left)
{
    uint32_t argument = 1;
    for (Symbol* p = callee->firstChild ? callee->firstChild->next.get() : nullptr; p != nullptr;
         p = p->next.get(), ++argument)
        if (p == reference) {
            if (argument < call.getSize())
                placesOf(call.getChild(argument), cells, left);
            else
                left.insert(reference);
            return;
        }
    left.insert(reference);
}

void ExpressionAnalyser::collectAssignedNames(const expr_t& e, std::set<const Symbol*>& changed)
{
    if (e.empty())
        return;
    const auto mark = [&](expr_t target) {
        while (target.getKind() == ARRAY || target.getKind() == DOT)
            target = target.getChild(0);
        if (target.getKind() != IDENTIFIER)
            return;
        Symbol* node = resolveSymbol(target);
        if (node != nullptr && !node->isReference)
            changed.insert(node);
    };
    const node_kind_t kind = e.getKind();
    for (uint32_t i = 0; i < e.getSize(); ++i)
        collectAssignedNames(e.getChild(i), changed);
    if (isAssignment(kind) || kind == POST_INCREMENT || kind == PRE_INCREMENT ||
        kind == POST_DECREMENT || kind == PRE_DECREMENT) {
        mark(e.getChild(0));
    } else if (kind == FUNCALL) {
        Symbol* callee = e.getChild(0).getKind() != DOT ? resolveSymbol(e.getChild(0)) : nullptr;
        Symbol* p = callee != nullptr && callee->firstChild ? callee->firstChild->next.get() : nullptr;
        for (uint32_t i = 1; i < e.getSize(); ++i, p = p ? p->next.get() : nullptr)
            if (p == nullptr || p->isReference)
                mark(e.getChild(i));
    }
}

void ExpressionAnalyser::collectCarriedReads(const expr_t& e, VariableSet& reads)
{
    CellAccesses accesses;
    collectAccesses(e, accesses);
    reads.insert(accesses.carried.begin(), accesses.carried.end());
}

void ExpressionAnalyser::readPlaces(const expr_t& e, CellAccesses& accesses)
{
    PlaceSet places;
    ReferenceSet references;
    collectPossibleIndex(e, places, &references);
    VariableSet cells;
    addCells(places, cells);
    accesses.read(cells, references);
}

void ExpressionAnalyser::readValue(const expr_t& e, CellAccesses& accesses, bool sure)
{
    collectAccesses(e, accesses, sure);
    readPlaces(e, accesses);
}

void ExpressionAnalyser::writeTarget(const expr_t& target, CellAccesses& accesses, bool sure)
{
    if (!sure)
        return;
    PlaceSet places;
    ReferenceSet references;
    collectPossibleIndex(target, places, &references);
    if (places.size() == 1 && references.empty()) {
        VariableSet cells;
        addCells(places, cells);
        accesses.write(cells, {});
    } else if (places.empty() && references.size() == 1 && target.getKind() == IDENTIFIER) {
        accesses.write({}, references);
    }
}

void ExpressionAnalyser::collectAccesses(const expr_t& e, CellAccesses& accesses, bool sure)
{
    if (e.empty())
        return;
    const node_kind_t kind = e.getKind();
    switch (kind) {
    case RATE:
    case NOT:
    case UNARY_MINUS:
        readValue(e.getChild(0), accesses, sure);
        return;
    case POST_INCREMENT:
    case PRE_INCREMENT:
    case POST_DECREMENT:
    case PRE_DECREMENT:
        readValue(e.getChild(0), accesses, sure);
        writeTarget(e.getChild(0), accesses, sure);
        return;
    case FORALL:
    case EXISTS:
    case SUM:
        // The body is made for every value of the bound variable, or none.
        readValue(e.getChild(1), accesses, false);
        return;
    case COS:
    case SIN:
    case LOG:
    case EXP:
    case SQRT:
    case RANDOM:
    case LIST:
        for (uint32_t i = 0; i < e.getSize(); ++i)
            readValue(e.getChild(i), accesses, sure);
        return;
    case IDENTIFIER:
    case CONSTANT:
    case DOUBLE:
        return;
    case ARRAY:
        collectAccesses(e.getChild(0), accesses, sure);
        readValue(e.getChild(1), accesses, sure);
        return;
    case DOT:
    case SYNC:
        collectAccesses(e.getChild(0), accesses, sure);
        return;
    case INLINE_IF: {
        readValue(e.getChild(0), accesses, sure);
        CellAccesses one, other;
        collectAccesses(e.getChild(1), one, sure);
        collectAccesses(e.getChild(2), other, sure);
        accesses.then(CellAccesses::either(one, other));
        return;
    }
    case COMMA:
        collectAccesses(e.getChild(0), accesses, sure);
        collectAccesses(e.getChild(1), accesses, sure);
        return;
    case AND:
    case OR:
        // The right operand is evaluated only on the left one's value.
        readValue(e.getChild(0), accesses, sure);
        readValue(e.getChild(1), accesses, false);
        return;
    case FUNCALL: {
        const expr_t& function = e.getChild(0);
        Symbol* callee = function.getKind() != DOT ? resolveSymbol(function) : nullptr;
        const FunctionEffects* effects = callEffects(callee, e);
        Symbol* parameter =
            callee != nullptr && callee->firstChild ? callee->firstChild->next.get() : nullptr;
        for (uint32_t i = 1; i < e.getSize(); ++i, parameter = parameter ? parameter->next.get() : nullptr) {
            // What a reference argument denotes is read where the body
            // reads through the parameter; its indices before the call.
            if (effects != nullptr && parameter != nullptr && parameter->isReference)
                collectAccesses(e.getChild(i), accesses, sure);
            else
                readValue(e.getChild(i), accesses, sure);
        }
        if (effects == nullptr)
            return;
        VariableSet cells = effects->accesses.carried;
        ReferenceSet references;
        for (const Symbol* reference : effects->accesses.carriedReferences)
            bindReference(callee, e, reference, cells, references);
        accesses.read(cells, references);
        if (!sure)
            return;
        accesses.write(effects->accesses.written, {});
        // Written through a reference parameter: the argument's cell, when
        // it is one.
        uint32_t argument = 1;
        for (Symbol* p = callee->firstChild ? callee->firstChild->next.get() : nullptr; p != nullptr && argument < e.getSize(); p = p->next.get(), ++argument)
            if (effects->accesses.writtenReferences.count(p) != 0)
                writeTarget(e.getChild(argument), accesses, true);
        return;
    }
    default:
        break;
    }
    if (kind >= PLUS && kind <= GT) {
        readValue(e.getChild(0), accesses, sure);
        readValue(e.getChild(1), accesses, sure);
        return;
    }
    if (isAssignment(kind)) {
        // A compound assignment reads its target's value first.
        if (kind == ASSIGN)
            collectAccesses(e.getChild(0), accesses, sure);
        else
            readValue(e.getChild(0), accesses, sure);
        readValue(e.getChild(1), accesses, sure);
        writeTarget(e.getChild(0), accesses, sure);
        return;
    }
    unsupported(kind);
}

std::optional<Place> ExpressionAnalyser::getUniqueCell(const expr_t& e)
{
    PlaceSet places;
    collectPossibleIndex(e, places);
    if (places.size() == 1)
        return *places.begin();
    return std::nullopt;
}

void ExpressionAnalyser::collectWrites(const expr_t& e, VariableSet& writes)
{
    if (e.empty())
        return;
    const node_kind_t kind = e.getKind();
    auto uniqueCell = [&](const expr_t& target) {
        if (const auto place = getUniqueCell(target))
            addCells({*place}, writes);
    };
    switch (kind) {
    case AND:
    case OR:
        collectWrites(e.getChild(0), writes);
        return;
    case RATE:
    case NOT:
    case UNARY_MINUS:
    case DOT:
    case SYNC:
        collectWrites(e.getChild(0), writes);
        return;
    case FORALL:
    case EXISTS:
    case SUM:
        collectWrites(e.getChild(1), writes);
        return;
    case COS:
    case SIN:
    case LOG:
    case EXP:
    case SQRT:
    case RANDOM:
    case IDENTIFIER:
    case CONSTANT:
    case FUNCALL:
    case DOUBLE:
        return;
    case ARRAY:
    case COMMA:
        collectWrites(e.getChild(0), writes);
        collectWrites(e.getChild(1), writes);
        return;
    case POST_INCREMENT:
    case PRE_INCREMENT:
    case POST_DECREMENT:
    case PRE_DECREMENT:
        collectWrites(e.getChild(0), writes);
        uniqueCell(e.getChild(0));
        return;
    case INLINE_IF: {
        collectWrites(e.getChild(0), writes);
        VariableSet first;
        VariableSet second;
        collectWrites(e.getChild(1), first);
        collectWrites(e.getChild(2), second);
        for (int32_t cell : first)
            if (second.count(cell) != 0)
                writes.insert(cell);
        return;
    }
    default:
        break;
    }
    if (kind >= PLUS && kind <= GT) {
        collectWrites(e.getChild(0), writes);
        collectWrites(e.getChild(1), writes);
        return;
    }
    if (isAssignment(kind)) {
        collectWrites(e.getChild(0), writes);
        collectWrites(e.getChild(1), writes);
        uniqueCell(e.getChild(0));
        return;
    }
    unsupported(kind);
}

bool ExpressionAnalyser::nonZeroValue(const expr_t& value)
{
    const type_t type = value.getType();
    if (isDoubleType(type) || type.is(DOUBLE_VALUE))
        return true;
    // A copy that adds to the clock it reads sets a value of its own.
    if (ClockOffset parts; splitClockOffset(value, parts)) {
        try {
            const interval_t range = getRange(parts.offset);
            return range.lower != 0 || range.upper != 0;
        } catch (const UndefinedRangeException&) {
            return true;
        }
    }
    if (isClockType(type))
        return false;
    // The analyser knows no range for some checked values (a quantifier, a
    // comparison of channels); such a value may be anything.
    try {
        return getRange(value).upper > 0;
    } catch (const UndefinedRangeException&) {
        return true;
    }
}

interval_t ExpressionAnalyser::offsetRange(const expr_t& offset)
{
    try {
        return getRange(offset);
    } catch (const UndefinedRangeException&) {
        return {0, 1};
    }
}

void ExpressionAnalyser::placesOf(const expr_t& argument, VariableSet& cells, ReferenceSet& references)
{
    PlaceSet places;
    collectPossibleIndex(argument, places, &references);
    addCells(places, cells);
}

void ExpressionAnalyser::collectClockEffects(const expr_t& e, ClockWrites& effects, bool sure)
{
    if (e.empty())
        return;
    const node_kind_t kind = e.getKind();
    for (uint32_t i = kind == FUNCALL ? 1 : 0; i < e.getSize(); ++i) {
        // What a branch or a short-circuited operand writes may not be.
        const bool branch = (kind == INLINE_IF && i > 0) || ((kind == AND || kind == OR) && i > 0);
        collectClockEffects(e.getChild(i), effects, sure && !branch);
    }
    if (kind == FUNCALL) {
        const expr_t& function = e.getChild(0);
        Symbol* callee = function.getKind() != DOT ? resolveSymbol(function) : nullptr;
        // Which elements an integer parameter indexes is what the call
        // passes: c[i] of a call with 2 is c[2], as on the edge.
        const FunctionEffects* called = callEffects(callee, e);
        if (called == nullptr)
            return;
        const auto bind = [&](const ReferenceSet& references, VariableSet& cells, ReferenceSet& left) {
            for (const Symbol* reference : references)
                bindReference(callee, e, reference, cells, left);
        };
        for (const ClockWrite& write : called->clockWrites) {
            ClockWrite bound = write;
            bound.sure = sure && write.sure;
            bound.targetReferences.clear();
            bound.sourceReferences.clear();
            bind(write.targetReferences, bound.targets, bound.targetReferences);
            bind(write.sourceReferences, bound.sources, bound.sourceReferences);
            effects.push_back(std::move(bound));
        }
        return;
    }
    const bool assigns = isAssignment(kind) || kind == POST_INCREMENT || kind == PRE_INCREMENT ||
                         kind == POST_DECREMENT || kind == PRE_DECREMENT;
    if (!assigns || !holdsClocks(e.getChild(0).getType()))
        return;
    ClockWrite write;
    write.sure = sure;
    placesOf(e.getChild(0), write.targets, write.targetReferences);
    if (kind != ASSIGN) {
        // Clock arithmetic in place, which no zone follows.
        write.nonZero = true;
    } else if (const expr_t& value = e.getChild(1); isClockReference(value) ||
                                                     (!isClockType(value.getType()) &&
                                                      holdsClocks(value.getType()))) {
        // A clock, or arrays and records of clocks copied cell by cell.
        placesOf(value, write.sources, write.sourceReferences);
    } else if (ClockOffset parts; splitClockOffset(value, parts)) {
        placesOf(parts.clock, write.sources, write.sourceReferences);
        const interval_t range = offsetRange(parts.offset);
        write.offsets = parts.subtracted ? CopyOffsets{saturate(-int64_t(range.upper)), saturate(-int64_t(range.lower))}
                                         : CopyOffsets{range.lower, range.upper};
        write.nonZero = nonZeroValue(value);
    } else {
        write.nonZero = nonZeroValue(value);
    }
    effects.push_back(std::move(write));
}

void ExpressionAnalyser::collectClockWrites(const expr_t& e, VariableSet& writes,
                                            ReferenceSet* unbound)
{
    ClockWrites effects;
    collectClockEffects(e, effects);
    for (const ClockWrite& write : effects) {
        writes.insert(write.targets.begin(), write.targets.end());
        if (unbound != nullptr)
            unbound->insert(write.targetReferences.begin(), write.targetReferences.end());
    }
}
