// The code generator for expressions: every guard, invariant, update,
// function body, initialiser, compile-time value and property reaches the
// byte code through Compiler::compileExpression.
//
// Storage is addressed by cell: the code of an expression that denotes
// storage leaves the address of its first cell and the rule returns the
// layout node that tells the caller how many cells follow; the code of a
// value leaves the value. Ranges are never checked here: the writing and
// indexing instructions check them when the code runs.

#include <string>
#include <utility>
#include <vector>

#include "verifier/compiler/compiler.h"
#include "verifier/system/exceptions.h"

using namespace ZEPH;

namespace {

[[noreturn]] void cannotBuild() { throw Bug("$Cannot_build_expression"); }

bool isIntegral(const expr_t& e) { return e.getType().isIntegral(); }

// Comparisons that constrain clocks, whose code narrows zones.
bool isGuardLike(const expr_t& e)
{
    const type_t type = e.getType();
    return type.isGuard() && !type.isIntegral();
}

// A clock, a difference of clocks or a value computed from them.
bool measuresTime(const expr_t& e)
{
    const type_t type = e.getType();
    return isClockType(type) || type.is(DIFF) || isClockArithmetic(e) || isDoubleType(type);
}

int32_t negated(int32_t value) { return int32_t(0u - uint32_t(value)); }

} // namespace

Symbol* Compiler::compileExpression(const expr_t& e)
{
    const node_kind_t kind = e.getKind();
    switch (kind) {
    case AND:
    case OR:
        compileLogical(e);
        return nullptr;
    // A quantifier over clock comparisons is typed as a guard itself, yet
    // it is no single comparison: it is unrolled like any other.
    case FORALL:
    case EXISTS:
        compileQuantifier(e);
        return nullptr;
    case SUM:
        compileSum(e);
        return nullptr;
    default:
        break;
    }
    if (isGuardLike(e)) {
        compileClockConstraint(e);
        return nullptr;
    }

    switch (kind) {
    case COS:
    case SIN:
    case LOG:
    case EXP:
    case SQRT:
    case RANDOM:
        compileBuiltIn(e);
        return nullptr;
    case SYNC:
        compileValue(e.getChild(0));
        if (e.getSync() == SYNC_RECEIVE)
            emit(e, Opcode::uminus);
        return nullptr;
    case CONSTANT:
        emit(e, Opcode::push, e.getValue());
        return nullptr;
    case IDENTIFIER:
        return compileIdentifier(e);
    case ARRAY:
        return compileSubscript(e);
    case DOT:
        return compileField(e);
    case LIST:
        compileList(e);
        return nullptr;
    case INLINE_IF:
        return compileInlineIf(e);
    case FUNCALL:
        return compileCall(e);
    case COMMA:
        compileExpression(e.getChild(0));
        emit(e, Opcode::pop);
        return compileExpression(e.getChild(1));

    case PLUS:
        compileArithmetic(e, Opcode::plus, Opcode::opDoublePlus);
        return nullptr;
    case MINUS:
        compileArithmetic(e, Opcode::plus, Opcode::opDoubleMinus);
        return nullptr;
    case MULT:
        compileArithmetic(e, Opcode::mult, Opcode::opDoubleMul);
        return nullptr;
    case DIV:
        compileArithmetic(e, Opcode::div, Opcode::opDoubleDiv);
        return nullptr;
    case MOD:
    case BIT_AND:
    case BIT_OR:
    case BIT_XOR:
    case BIT_LSHIFT:
    case BIT_RSHIFT:
    case MIN:
    case MAX:
    case LT:
    case LE:
    case GE:
    case GT: {
        static constexpr struct
        {
            node_kind_t kind;
            Opcode opcode;
            bool negate;
        } integerOnly[] = {
            {MOD, Opcode::mod, false},    {BIT_AND, Opcode::band, false},
            {BIT_OR, Opcode::bor, false}, {BIT_XOR, Opcode::bxor, false},
            {BIT_LSHIFT, Opcode::blsh, false}, {BIT_RSHIFT, Opcode::brsh, false},
            {MIN, Opcode::min, false},    {MAX, Opcode::max, false},
            {LT, Opcode::lt, false},      {LE, Opcode::le, false},
            {GE, Opcode::lt, true},       {GT, Opcode::le, true},
        };
        for (const auto& rule : integerOnly) {
            if (rule.kind != kind)
                continue;
            compileValue(e.getChild(0));
            compileValue(e.getChild(1));
            emit(e, rule.opcode);
            if (rule.negate)
                emit(e, Opcode::not_);
        }
        return nullptr;
    }
    case UNARY_MINUS: {
        const expr_t& child = e.getChild(0);
        if (isIntegral(child)) {
            compileValue(child);
            emit(e, Opcode::uminus);
        } else {
            markNotSymbolic();
            compileRealValue(child);
            emit(e, Opcode::opDoubleNeg);
        }
        return nullptr;
    }
    case NOT:
        compileValue(e.getChild(0));
        emit(e, Opcode::not_);
        return nullptr;
    case EQ:
    case NEQ:
        compileEquality(e);
        return nullptr;

    case ASSIGN:
        return compileAssignment(e);
    case ASSIGN_PLUS:
    case ASSIGN_MINUS: {
        Symbol* target = compileReference(e.getChild(0));
        compileValue(e.getChild(1));
        if (kind == ASSIGN_MINUS)
            emit(e, Opcode::uminus);
        emit(e, Opcode::increment);
        return target;
    }
    case ASSIGN_DIV:
        return compileCompoundAssignment(e, Opcode::div);
    case ASSIGN_MOD:
        return compileCompoundAssignment(e, Opcode::mod);
    case ASSIGN_MULT:
        return compileCompoundAssignment(e, Opcode::mult);
    case ASSIGN_AND:
        return compileCompoundAssignment(e, Opcode::band);
    case ASSIGN_OR:
        return compileCompoundAssignment(e, Opcode::bor);
    case ASSIGN_XOR:
        return compileCompoundAssignment(e, Opcode::bxor);
    case ASSIGN_LSHIFT:
        return compileCompoundAssignment(e, Opcode::blsh);
    case ASSIGN_RSHIFT:
        return compileCompoundAssignment(e, Opcode::brsh);
    case PRE_INCREMENT:
        return compileIncrement(e, 1, true);
    case PRE_DECREMENT:
        return compileIncrement(e, -1, true);
    case POST_INCREMENT:
        return compileIncrement(e, 1, false);
    case POST_DECREMENT:
        return compileIncrement(e, -1, false);

    default:
        // The rate, the fraction, the query forms, the deadlock predicate,
        // a floating-point literal standing alone and every type kind.
        cannotBuild();
    }
}

void Compiler::compileLoaded(const expr_t& e)
{
    if (Symbol* cells = compileExpression(e))
        emit(e, Opcode::loadN, cells->size);
}

// ------------------------------------------------------------- operators

void Compiler::compileArithmetic(const expr_t& e, Opcode integral, Opcode floating)
{
    const expr_t& a = e.getChild(0);
    const expr_t& b = e.getChild(1);
    if (isIntegral(a) && isIntegral(b)) {
        compileValue(a);
        compileValue(b);
        // There is no subtraction: the subtrahend is negated and added.
        if (e.getKind() == MINUS)
            emit(e, Opcode::uminus);
        emit(e, integral);
        return;
    }
    markNotSymbolic();
    compileRealValue(a);
    compileRealValue(b);
    emit(e, floating);
}

// Leaves the value on the double stack. A clock's cell is read for the
// clock's value; every other value over clocks is computed as a double by
// its own code, whatever its shape, so that no caller has to know which
// shapes leave a cell and which a number.
void Compiler::compileRealValue(const expr_t& x)
{
    if (isFloatingLiteral(x)) {
        const position_t& at = x.getPosition();
        program_->emitDouble({at.start, at.end}, x.getDouble());
    } else if (isIntegral(x)) {
        compileValue(x);
        emit(x, Opcode::opInt2Double);
    } else if (isClockReference(x)) {
        compileValue(x);
        emit(x, Opcode::opDoubleLoad);
    } else if (measuresTime(x)) {
        if (compileExpression(x) != nullptr)
            throw Bug("A value over clocks compiled to storage");
    } else {
        cannotBuild();
    }
}

void Compiler::compileEquality(const expr_t& e)
{
    const expr_t& a = e.getChild(0);
    const expr_t& b = e.getChild(1);
    if (measuresTime(a) || measuresTime(b)) {
        // A clock that differs from a bound is no conjunction of bounds and
        // has no code here; the model is at fault, not the compiler.
        const position_t& at = e.getPosition();
        throw CompileError("Cannot normalise " + e.toString(true), at.start, at.end);
    }
    if (isIntegral(a) || a.getType().is(SCALAR)) {
        compileValue(a);
        compileValue(b);
        emit(e, Opcode::eq);
    } else {
        // Arrays and records compare cell by cell.
        Symbol* cells = compileReference(a);
        compileReference(b);
        emit(e, Opcode::compareN, cells->size);
    }
    if (e.getKind() == NEQ)
        emit(e, Opcode::not_);
}

// The result is 0 or 1 either way. The second operand's code is jumped over
// when the first decides: a 0 of && stays as the result, and || works on
// the negations so that a decided 1 is left as 0 and negated at the end.
void Compiler::compileLogical(const expr_t& e)
{
    const bool disjunction = e.getKind() == OR;
    compileLoaded(e.getChild(0));
    if (disjunction)
        emit(e, Opcode::not_);
    emit(e, Opcode::copy);
    const int32_t jump = program_->beginBlock();
    emit(e, Opcode::jmpz, 0);
    compileLoaded(e.getChild(1));
    if (disjunction)
        emit(e, Opcode::not_);
    emit(e, Opcode::and_);
    program_->patch(jump + 1, program_->beginBlock());
    if (disjunction)
        emit(e, Opcode::not_);
}

// ------------------------------------------------------------ assignments

// [a j d]: clock a takes clock j's value plus d. The edge's clock effects
// keep the range of d, by which the searches carry a's constants back to j.
void Compiler::compileClockOffset(const expr_t& e, const ClockOffset& parts)
{
    checkClockConstant(analyser_->offsetRange(parts.offset), e);
    system_->setClockCopies(true);
    compileValue(parts.clock);
    compileValue(parts.offset);
    if (parts.subtracted)
        emit(e, Opcode::uminus);
    emit(e, Opcode::clockCopyOffset);
}

Symbol* Compiler::compileAssignment(const expr_t& e)
{
    const expr_t& target = e.getChild(0);
    const expr_t& value = e.getChild(1);
    Symbol* cells = compileReference(target);
    const type_t type = target.getType();
    if (type.is(INT) || type.is(SCALAR) || type.is(CLOCK)) {
        if (isFloatingLiteral(value)) {
            markNotSymbolic();
            const position_t& at = value.getPosition();
            program_->emitDouble({at.start, at.end}, value.getDouble());
            emit(e, Opcode::opDoubleStore);
        } else if (ClockOffset parts; type.is(CLOCK) && splitClockOffset(value, parts)) {
            compileClockOffset(e, parts);
        } else if (measuresTime(value) && !isClockReference(value)) {
            markNotSymbolic();
            compileRealValue(value);
            emit(e, Opcode::opDoubleStore);
        } else {
            compileValue(value);
            if (isClockReference(value)) {
                system_->setClockCopies(true);
                emit(e, Opcode::clockCopy);
            } else {
                if (type.is(CLOCK))
                    checkClockValue(value, e);
                emit(e, Opcode::store);
            }
        }
    } else if (type.is(BOOL)) {
        compileValue(value);
        if (e.getType().is(BOOL)) {
            emit(e, Opcode::not_);
            emit(e, Opcode::not_);
        }
        emit(e, Opcode::store);
    } else if (type.is(RECORD) || type.is(ARRAY)) {
        if (compileExpression(value) != nullptr) {
            type_t element = type;
            while (element.is(ARRAY))
                element = element.getSub();
            if (element.is(CLOCK)) {
                system_->setClockCopies(true);
                emit(e, Opcode::clockCopyN, cells->size);
            } else {
                emit(e, Opcode::assignN, cells->size);
            }
        } else {
            emit(e, Opcode::storeN, cells->size);
        }
    } else {
        throw Bug("Not supported");
    }
    return cells;
}

Symbol* Compiler::compileCompoundAssignment(const expr_t& e, Opcode opcode)
{
    const expr_t& target = e.getChild(0);
    Symbol* cells = compileReference(target);
    emit(e, Opcode::copy);
    emit(e, Opcode::load);
    compileValue(e.getChild(1));
    emit(e, opcode);
    if (target.getType().is(BOOL)) {
        emit(e, Opcode::not_);
        emit(e, Opcode::not_);
    }
    emit(e, Opcode::store);
    return cells;
}

Symbol* Compiler::compileIncrement(const expr_t& e, int32_t step, bool prefix)
{
    Symbol* cells = compileReference(e.getChild(0));
    emit(e, Opcode::copy);
    emit(e, Opcode::load);
    if (!prefix) {
        // The old value goes below the address and stays as the result.
        emit(e, Opcode::swap);
        emit(e, Opcode::copy);
        emit(e, Opcode::load);
    }
    emit(e, Opcode::push, step);
    emit(e, Opcode::plus);
    emit(e, Opcode::store);
    if (prefix)
        return cells;
    emit(e, Opcode::pop);
    return nullptr;
}

// ---------------------------------------------------------------- storage

Symbol* Compiler::compileIdentifier(const expr_t& e)
{
    Symbol* node = scope_->find(e.getSymbol());
    if (node == nullptr)
        throw Bug("No cells for " + e.getSymbol().getName());
    emit(e, Opcode::push, node->getOffset());
    if (node->isReference) {
        // The cell holds the address of the argument.
        emit(e, Opcode::load);
        node = node->firstChild.get();
    }
    return node;
}

Symbol* Compiler::compileSubscript(const expr_t& e)
{
    Symbol* array = compileReference(e.getChild(0));
    compileValue(e.getChild(1));
    emit(e, Opcode::push, negated(array->lower));
    emit(e, Opcode::plus);
    Symbol* element = array->firstChild.get();
    const int64_t count = int64_t(array->upper) - array->lower + 1;
    emit(e, Opcode::array, int32_t(count), element->size);
    return element;
}

Symbol* Compiler::compileField(const expr_t& e)
{
    Symbol* record = compileReference(e.getChild(0));
    Symbol* field = record->findChild(e.getIndex());
    if (field == nullptr)
        throw Bug("No cells for field " + std::to_string(e.getIndex()));
    emit(e, Opcode::push, field->offset);
    emit(e, Opcode::plus);
    if (field->isReference) {
        emit(e, Opcode::load);
        field = field->firstChild.get();
    }
    return field;
}

// Leaves the values of all elements in layout order; nested lists add
// theirs in place.
void Compiler::compileList(const expr_t& e)
{
    const type_t type = e.getType();
    if (type.is(ARRAY)) {
        const auto [lower, upper] = arrayBounds(type);
        const int64_t count = int64_t(upper) - lower + 1;
        if (count != int64_t(e.getSize())) {
            const position_t& at = e.getPosition();
            throw CompileError("$Wrong_number_of_elements_in_array_initialiser", at.start, at.end);
        }
    }
    for (uint32_t i = 0; i < e.getSize(); ++i)
        compileLoaded(e.getChild(i));
}

// Three words are reserved after the first branch: a jump over the second
// branch, and room for a load when only the first branch is storage.
Symbol* Compiler::compileInlineIf(const expr_t& e)
{
    if (!isIntegral(e) && !isClockReference(e) && measuresTime(e)) {
        compileRealChoice(e);
        return nullptr;
    }
    compileValue(e.getChild(0));
    const int32_t jump = program_->beginBlock();
    emit(e, Opcode::jmpz, 0);
    Symbol* first = compileExpression(e.getChild(1));
    const position_t& at = e.getPosition();
    const int32_t reserved = program_->reserve({at.start, at.end}, 3);
    program_->patch(jump + 1, program_->beginBlock());
    Symbol* second = compileExpression(e.getChild(2));
    if (second != nullptr && first == nullptr)
        emit(e, Opcode::load);
    const int32_t end = program_->beginBlock();
    if (first != nullptr && second == nullptr) {
        program_->patchOpcode(reserved, Opcode::load);
        program_->patchOpcode(reserved + 1, Opcode::jmp);
        program_->patch(reserved + 2, end);
        return nullptr;
    }
    program_->patchOpcode(reserved, Opcode::jmp);
    program_->patch(reserved + 1, end);
    program_->patchOpcode(reserved + 2, Opcode::nop);
    return first;
}

// A choice that is no clock's cell is a number: a clock in one branch and
// arithmetic in the other would otherwise leave a cell on one path and a
// double on the other.
void Compiler::compileRealChoice(const expr_t& e)
{
    compileValue(e.getChild(0));
    const int32_t second = program_->beginBlock();
    emit(e, Opcode::jmpz, 0);
    compileRealValue(e.getChild(1));
    const int32_t over = program_->beginBlock();
    emit(e, Opcode::jmp, 0);
    program_->patch(second + 1, program_->beginBlock());
    compileRealValue(e.getChild(2));
    program_->patch(over + 1, program_->beginBlock());
}

// ------------------------------------------------------------- binders

// The bound variable's range; every value of it gives one instance of the
// body, compiled with the variable replaced by the value.
std::pair<int32_t, int32_t> Compiler::binderRange(const expr_t& e)
{
    const auto [lowerBound, upperBound] = e.getChild(0).getSymbol().getType().getRange();
    return {evaluateConstant(lowerBound), evaluateConstant(upperBound)};
}

// The instances before the last jump out on a deciding value; the last
// instance's value is the result as it is, so that a quantifier used as a
// value keeps it.
void Compiler::compileQuantifier(const expr_t& e)
{
    const bool existential = e.getKind() == EXISTS;
    const auto [lower, upper] = binderRange(e);
    if (upper < lower) {
        emit(e, Opcode::push, existential ? 0 : 1);
        return;
    }
    const sym_t symbol = e.getChild(0).getSymbol();
    const expr_t& body = e.getChild(1);
    std::vector<int32_t> exits;
    for (int64_t v = lower; v < upper; ++v) {
        compileLoaded(::substituteSymbol(body, symbol, int32_t(v)));
        if (existential)
            emit(e, Opcode::not_);
        exits.push_back(program_->beginBlock());
        emit(e, Opcode::jmpz, 0);
    }
    compileLoaded(::substituteSymbol(body, symbol, upper));
    const int32_t over = program_->beginBlock();
    emit(e, Opcode::jmp, 0);
    const int32_t decided = program_->beginBlock();
    emit(e, Opcode::push, existential ? 1 : 0);
    for (int32_t exit : exits)
        program_->patch(exit + 1, decided);
    program_->patch(over + 1, program_->beginBlock());
}

void Compiler::compileSum(const expr_t& e)
{
    const sym_t symbol = e.getChild(0).getSymbol();
    const expr_t& body = e.getChild(1);
    const bool integral = isIntegral(body);
    if (integral)
        emit(e, Opcode::push, 0);
    else
        program_->emitDouble({e.getPosition().start, e.getPosition().end}, 0.0);
    const auto [lower, upper] = binderRange(e);
    for (int64_t v = lower; v <= upper; ++v) {
        const expr_t instance = ::substituteSymbol(body, symbol, int32_t(v));
        if (integral) {
            compileLoaded(instance);
            emit(e, Opcode::plus);
            continue;
        }
        compileRealValue(instance);
        emit(e, Opcode::opDoublePlus);
    }
}

// --------------------------------------------------- built-in functions

void Compiler::compileBuiltIn(const expr_t& e)
{
    static constexpr struct
    {
        node_kind_t kind;
        Opcode opcode;
    } functions[] = {
        {COS, Opcode::opDoubleCos}, {SIN, Opcode::opDoubleSin},
        {LOG, Opcode::opDoubleLog}, {EXP, Opcode::opDoubleExp},
        {SQRT, Opcode::opDoubleSqrt}, {RANDOM, Opcode::opDoubleRandom},
    };
    markMaths();
    markNotSymbolic();
    compileRealValue(e.getChild(0));
    for (const auto& function : functions)
        if (function.kind == e.getKind())
            emit(e, function.opcode);
}

// ------------------------------------------------------ clock constraints

void Compiler::compileClockConstraint(const expr_t& e)
{
    ConstraintTriple t;
    splitClockConstraint(t, e.getChild(0), true);
    splitClockConstraint(t, e.getChild(1), false);
    requireBoundClocks(t, e);
    switch (e.getKind()) {
    case LT:
    case LE:
        compileClockBound(t.first, t.second, false, t.bound, e.getKind() == LT);
        break;
    case GE:
    case GT:
        // x >= c is 0 - x <= -c.
        compileClockBound(t.second, t.first, true, t.bound, e.getKind() == GT);
        break;
    case EQ:
        compileClockBound(t.first, t.second, false, t.bound, 0);
        compileClockBound(t.second, t.first, true, t.bound, 0);
        emit(e, Opcode::and_);
        break;
    default:
        throw Bug("Cannot normalise " + e.toString(true));
    }
}

void requireBoundClocks(const ConstraintTriple& triple, const expr_t& constraint)
{
    for (const expr_t* clock : {&triple.first, &triple.second}) {
        if (clock->empty() || isClockReference(*clock))
            continue;
        const position_t& at = constraint.getPosition();
        throw CompileError("Cannot normalise " + constraint.toString(true), at.start, at.end);
    }
}

void splitClockConstraint(ConstraintTriple& triple, const expr_t& term, bool positive)
{
    if (term.getType().is(INT)) {
        const type_t integer = type_t::createPrimitive(INT);
        const position_t anywhere(0, 2147483647);
        if (triple.bound.empty())
            triple.bound =
                positive ? expr_t::createUnary(UNARY_MINUS, term, anywhere, integer) : term;
        else
            triple.bound = expr_t::createBinary(positive ? MINUS : PLUS, triple.bound, term,
                                                anywhere, integer);
        return;
    }
    switch (term.getKind()) {
    case PLUS:
        splitClockConstraint(triple, term.getChild(0), positive);
        splitClockConstraint(triple, term.getChild(1), positive);
        break;
    case MINUS:
        splitClockConstraint(triple, term.getChild(0), positive);
        splitClockConstraint(triple, term.getChild(1), !positive);
        break;
    default:
        (positive ? triple.first : triple.second) = term;
        break;
    }
}
