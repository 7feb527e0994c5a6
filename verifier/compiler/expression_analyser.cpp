#include "verifier/compiler/expression_analyser.h"

#include <algorithm>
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
    if (const auto bound = values_.find(node); bound != values_.end())
        return bound->second;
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
        const FunctionEffects* effects = functionEffects(callee);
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

namespace {

// Hands every expression of a function body to the analyser: what it reads
// (the value of a statement's whole expression too, a returned name or a
// condition that is a single name, unless it only assigns) and the clocks
// it assigns.
class BodyEffects : public ZEPH::ExpressionVisitor
{
public:
    BodyEffects(ExpressionAnalyser& analyser, ExpressionAnalyser::FunctionEffects& effects)
        : analyser_(&analyser), effects_(&effects)
    {
    }

    void visitExpression(expr_t expression) override
    {
        if (expression.empty())
            return;
        analyser_->collectReads(expression, effects_->reads, &effects_->readReferences);
        analyser_->collectClockEffects(expression, effects_->clockWrites, branches_ == 0 && !returned_);
        analyser_->collectChangedParameters(expression, effects_->changedParameters);
        const node_kind_t kind = expression.getKind();
        if (isAssignment(kind) || kind == PRE_INCREMENT || kind == PRE_DECREMENT)
            return;
        PlaceSet places;
        analyser_->collectPossibleIndex(expression, places, &effects_->readReferences);
        ExpressionAnalyser::addCells(places, effects_->reads);
    }

    // What a branch, a loop's body or a statement after a return makes
    // may not be made.
    int32_t visitIfStatement(IfStatement& statement) override
    {
        return branch([&] { return ExpressionVisitor::visitIfStatement(statement); });
    }
    int32_t visitForStatement(ForStatement& statement) override
    {
        return branch([&] { return ExpressionVisitor::visitForStatement(statement); });
    }
    int32_t visitIterationStatement(IterationStatement& statement) override
    {
        return branch([&] { return ExpressionVisitor::visitIterationStatement(statement); });
    }
    int32_t visitWhileStatement(WhileStatement& statement) override
    {
        return branch([&] { return ExpressionVisitor::visitWhileStatement(statement); });
    }
    int32_t visitDoWhileStatement(DoWhileStatement& statement) override
    {
        return branch([&] { return ExpressionVisitor::visitDoWhileStatement(statement); });
    }
    int32_t visitReturnStatement(ReturnStatement& statement) override
    {
        ExpressionVisitor::visitReturnStatement(statement);
        returned_ = true;
        return 0;
    }

private:
    template <typename Visit>
    int32_t branch(Visit visit)
    {
        ++branches_;
        visit();
        --branches_;
        return 0;
    }

    ExpressionAnalyser* analyser_;
    ExpressionAnalyser::FunctionEffects* effects_;
    int32_t branches_ = 0;
    bool returned_ = false;
};

} // namespace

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
        BodyEffects visitor(inner, effects);
        record->body->accept(visitor);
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
    const FunctionEffects* body = functionEffects(callee);
    if (body == nullptr)
        return values;
    uint32_t argument = 1;
    for (Symbol* p = callee->firstChild ? callee->firstChild->next.get() : nullptr;
         p != nullptr && argument < call.getSize(); p = p->next.get(), ++argument) {
        if (p->isReference || body->changedParameters.count(p) != 0)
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

void ExpressionAnalyser::collectChangedParameters(const expr_t& e, std::set<const Symbol*>& changed)
{
    if (e.empty())
        return;
    const auto mark = [&](expr_t target) {
        while (target.getKind() == ARRAY || target.getKind() == DOT)
            target = target.getChild(0);
        if (target.getKind() != IDENTIFIER)
            return;
        Symbol* node = resolveSymbol(target);
        if (node != nullptr && node->isParameter && !node->isReference)
            changed.insert(node);
    };
    const node_kind_t kind = e.getKind();
    for (uint32_t i = 0; i < e.getSize(); ++i)
        collectChangedParameters(e.getChild(i), changed);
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
    VariableSet written;
    collectCarriedReads(e, written, reads);
}

void ExpressionAnalyser::collectCarriedReads(const expr_t& e, VariableSet& written,
                                             VariableSet& reads)
{
    if (e.empty())
        return;
    if (e.getKind() == COMMA) {
        collectCarriedReads(e.getChild(0), written, reads);
        collectWrites(e.getChild(0), written);
        collectCarriedReads(e.getChild(1), written, reads);
        return;
    }
    // Within one part every read may come first, those of the functions it
    // calls too.
    VariableSet all;
    collectReads(e, all);
    for (int32_t cell : all)
        if (written.count(cell) == 0)
            reads.insert(cell);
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
        const FunctionEffects* called = functionEffects(callee);
        if (called == nullptr || called->clockWrites.empty())
            return;
        // Which elements an integer parameter indexes is what the call
        // passes: c[i] of a call with 2 is c[2], as on the edge.
        if (const ValueRanges values = argumentRanges(callee, e); !values.empty())
            called = functionEffects(callee, values);
        if (called == nullptr)
            return;
        std::vector<Symbol*> parameters;
        for (Symbol* p = callee->firstChild ? callee->firstChild->next.get() : nullptr; p != nullptr;
             p = p->next.get())
            parameters.push_back(p);
        // A parameter stands for the places of its argument, which may in
        // turn be reference parameters of the function in scope.
        const auto bind = [&](const ReferenceSet& references, VariableSet& cells, ReferenceSet& left) {
            for (const Symbol* reference : references) {
                const auto at = std::find(parameters.begin(), parameters.end(), reference);
                const uint32_t argument = uint32_t(at - parameters.begin()) + 1;
                if (at == parameters.end() || argument >= e.getSize())
                    left.insert(reference);
                else
                    placesOf(e.getChild(argument), cells, left);
            }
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
