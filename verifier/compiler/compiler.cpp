/*
 * Sets a compilation up, computes values while compiling, and rewrites and classifies expressions
 * for the other compile steps. createSystem has to run first, since nearly everything else uses
 * the System, Program and analyser it makes. To compute a value, an Evaluation marks the program,
 * the expression's code is emitted and closed with halt, runWithoutState executes it on an
 * AbsentState, the result is read off the integer stack, and the Evaluation cuts the code off
 * again. Channel lists, IO declarations and select ranges get their numbers this way.
 */
#include "verifier/compiler/compiler.h"

#include <algorithm>
#include <string>

#include "verifier/compiler/program_expression.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/process.h"
#include "verifier/system/state.h"
#include "verifier/system/variable.h"

using namespace ZEPH;

namespace {


// Thrown by the absent state to stop a run at its first look at the state.
struct StateAccessed
{
};

// What a compile-time run sees in place of a state: every variable, clock
// or location it would read or change stops the run instead of reaching
// through a missing state.
class AbsentState final : public PublicState
{
public:
    int32_t* getVariables() override { refuse(); }
    const int32_t* getVariables() const override { refuse(); }
    int32_t* getMetaVariables() override { refuse(); }
    bool constrain(const dbm::difference_t*, uint32_t) override { refuse(); }
    bool satisfies(uint32_t, uint32_t, dbm::entry_t) override { refuse(); }
    void updateValue(uint32_t, int32_t) override { refuse(); }
    void updateClock(uint32_t, uint32_t) override { refuse(); }
    bool updateClockOffset(uint32_t, uint32_t, int32_t) override { refuse(); }
    Location* getLocation(int32_t) const override { refuse(); }
    System* getSystem() const override { refuse(); }
    void setClockValue(uint32_t, double) override { refuse(); }
    void getClockValue(uint32_t, double&) override { refuse(); }

private:
    // Being noreturn, it lets the overrides that return a pointer or a bool do without a return
    // statement.
    [[noreturn]] static void refuse() { throw StateAccessed(); }
};

// The exception carries the position of the expression, which compile turns into a CompileError at
// the same place.
[[noreturn]] void notComputable(const expr_t& expression)
{
    const position_t& at = expression.getPosition();
    throw CannotEvaluateExpression("$Must_be_computable_at_compile_time", at.start, at.end);
}

// Cuts the code and the variables added during one evaluation off again,
// on success and on failure alike, so that the marks of the program stay
// paired.
class Evaluation
{
public:
    // The mark taken here is also the address where the evaluated code begins, so the object has
    // to be made before anything is emitted.
    Evaluation(Program& program, System& system)
        : program_(program), system_(system), entry_(program.mark()),
          variables_(system.getVariableCount())
    {
    }
    // A copy would rewind the program a second time for a single mark.
    Evaluation(const Evaluation&) = delete;
    Evaluation& operator=(const Evaluation&) = delete;
    ~Evaluation()
    {
        program_.rewind(entry_);
        if (!keepVariables)
            system_.truncateVariables(variables_);
    }

    int32_t getEntry() const { return entry_; }

    // Set when the result is an address, whose cells may have been made during the evaluation and
    // must outlive it. The code is cut off all the same.
    bool keepVariables = false;

private:
    Program& program_;
    System& system_;
    int32_t entry_;
    int32_t variables_;
};

void setBit(std::vector<uint32_t>& set, int32_t channel)
{
    // Channel 37 is bit 5 of word 1. A negative channel wraps to a huge word here, and the test
    // below refuses it before the set is touched.
    const auto word = std::size_t(uint32_t(channel) / 32);
    if (channel < 0 || word >= set.size())
        throw Bug("Channel outside the channel set");
    set[word] |= uint32_t(1) << (uint32_t(channel) % 32);
}

} // namespace

Compiler::Compiler(TimedAutomataSystem* model, const CompilerSwitches& switches)
    : model_(model),
      switches_(switches),
      listing_(switches.listing && !switches.debugPrint ? new compile_dump::Listing : nullptr),
      cellBudget_(CellBudget::within(switches.memoryBudget))
{
}

Compiler::~Compiler()
{
    // The layout, the analyser and the program go before the System they were built around. A
    // caller that holds the SystemRef keeps the System itself alive.
    root_ = nullptr;
    analyser_ = nullptr;
    program_ = nullptr;
    system_ = nullptr;
}

SystemRef Compiler::createSystem()
{
    // The order matters: the Program is built on the System, and setCurrentScope passes the scope
    // on to the analyser, which therefore has to exist by then.
    system_ = new System;
    program_ = new Program(system_, switches_.seeds ? *switches_.seeds : ownSeeds_,
                           !switches_.optimiserDisabled, switches_.stop);
    analyser_ = new ExpressionAnalyser(*this);
    root_ = new Symbol;
    root_->declareScope(model_->getGlobals().frame);
    setCurrentScope(root_.get());
    return system_;
}

Variable* Compiler::getVariable(int32_t index) { return system_->getVariable(index); }

bool Compiler::getConstantValue(int32_t index, int32_t& value)
{
    // On false the caller's value is left as it was, for an index out of range as for a variable
    // that is not constant.
    if (index < 0 || index >= system_->getVariableCount())
        return false;
    const VariableHandle variable = system_->variable(index);
    if (!variable.isConstant())
        return false;
    value = variable.getValue(nullptr);
    return true;
}

std::pair<Variable*, int32_t> Compiler::getVariableWithIndex(int32_t index)
{
    return {system_->getVariable(index), index};
}

void Compiler::setCurrentScope(Symbol* scope)
{
    scope_ = scope;
    analyser_->setScope(scope);
}

ExpressionRef Compiler::makeConstantExpression(int32_t value)
{
    // This code is not cut off again, because the expression returned runs it from its entry
    // whenever it is evaluated.
    const int32_t entry = program_->beginBlock();
    program_->emit(noText, Opcode::push, value);
    program_->emit(noText, Opcode::halt);
    return ProgramExpression::create(program_, entry, {}, {});
}

void Compiler::collectVariableValues(const VariableSet& indices, std::set<int32_t>& values)
{
    AbsentState none;
    for (int32_t index : indices) {
        try {
            // Constants answer without a state, while a variable that looks into the state ends
            // the collection. Values inserted before the failure stay in the set.
            values.insert(system_->variable(index).getValue(&none));
        } catch (const StateAccessed&) {
            throw CannotEvaluateExpression("$Must_be_computable_at_compile_time", noText.first,
                                           noText.second);
        }
    }
}

void Compiler::markNotSymbolic()
{
    // Inside a QueryScope the finding belongs to the query alone; outside one it becomes a flag of
    // the System.
    if (queryTraits_)
        queryTraits_->symbolic = false;
    else
        system_->setSymbolic(false);
}

void Compiler::markMaths()
{
    if (queryTraits_)
        queryTraits_->maths = true;
    else
        system_->setUsesMaths(true);
}

void Compiler::markCarriedReads(const VariableSet& reads)
{
    if (system_->getMetaCellCount() == 0)
        return;
    // The count is the highest meta cell read plus one, so reads of cells 1 and 4 give 5. A
    // variable for which metaCellOf gives -1 adds nothing.
    int32_t count = 0;
    for (int32_t index : reads)
        count = std::max(count, system_->metaCellOf(index) + 1);
    if (count == 0)
        return;
    if (queryTraits_)
        queryTraits_->metaCells = std::max(queryTraits_->metaCells, count);
    else
        system_->keepMetaCells(count);
}

void Compiler::emit(const expr_t& at, Opcode opcode, int32_t a, int32_t b)
{
    const position_t& position = at.getPosition();
    program_->emit({position.start, position.end}, opcode, a, b);
}

void Compiler::compileValue(const expr_t& expression)
{
    // For storage the code so far leaves only an address, which loadN exchanges for as many values
    // as the node has cells.
    if (Symbol* cells = compileExpression(expression))
        emit(expression, Opcode::loadN, cells->size);
}

Symbol* Compiler::compileReference(const expr_t& expression)
{
    Symbol* cells = compileExpression(expression);
    if (cells == nullptr)
        throw Bug("Expression does not evaluate to a reference");
    return cells;
}

void Compiler::compileClockBound(const expr_t& i, const expr_t& j, bool negate,
                                 const expr_t& bound, int32_t strict)
{
    // cexpr finds its operands in this order: first clock, second clock, bound. For an empty
    // operand 0 is pushed, so that there are three of them, and an empty bound needs no negation.
    for (const expr_t* operand : {&i, &j, &bound}) {
        if (operand->empty()) {
            program_->emit(noText, Opcode::push, 0);
            continue;
        }
        compileValue(*operand);
        if (operand == &bound && negate)
            program_->emit(noText, Opcode::uminus);
    }
    program_->emit(noText, Opcode::cexpr, strict);
}

// --------------------------------------------------- compile-time evaluation

int32_t Compiler::runWithoutState(const expr_t& expression, int32_t entry)
{
    AbsentState none;
    try {
        // The result is the index of the top of the integer stack, from which the callers read the
        // values.
        return program_->execute(&none, entry);
    } catch (const StateAccessed&) {
        notComputable(expression);
    }
}

int32_t Compiler::evaluateConstant(const expr_t& expression)
{
    Evaluation evaluation(*program_, *system_);
    compileValue(expression);
    emit(expression, Opcode::halt);
    // The value has to be read before another run reuses the integer stack; the Evaluation cuts
    // the code off only on return.
    const int32_t top = runWithoutState(expression, evaluation.getEntry());
    return program_->getIntegerStack()[top];
}

bool Compiler::evaluateValues(const expr_t& expression, std::vector<int32_t>& values,
                              bool asReference)
{
    Evaluation evaluation(*program_, *system_);
    Symbol* cells = compileExpression(expression);
    if (cells != nullptr && !asReference)
        emit(expression, Opcode::loadN, cells->size);
    emit(expression, Opcode::halt);
    const int32_t top = runWithoutState(expression, evaluation.getEntry());
    const int32_t* stack = program_->getIntegerStack();
    // The values lie at indices 1 to top: a top of 3 copies stack[1] to stack[3], and a top of 0
    // adds nothing.
    values.insert(values.begin(), stack + 1, stack + 1 + top);
    // Set only after the run has succeeded, so a failed evaluation drops its variables even when a
    // reference was asked for.
    evaluation.keepVariables = asReference && cells != nullptr;
    return evaluation.keepVariables;
}

void Compiler::collectChannels(const expr_t& entry, std::vector<int32_t>& channels,
                               std::vector<uint32_t>& set)
{
    if (entry.empty()) {
        setBit(set, 0);
        channels.push_back(0);
        return;
    }
    std::vector<int32_t> values;
    evaluateValues(entry, values, false);
    if (values.empty())
        throw Bug("Channel entry without a value");
    // Only the first value is used: the channels of an array are numbered consecutively from it,
    // and the type tells how many there are.
    cellEnumeration(values.front(), entry.getType(), channels, set);
}

// Walks the array type depth first and returns the number after the last channel used, from which
// the next element continues. A 2 by 3 array starting at 5 yields 5 to 10 and returns 11.
int32_t Compiler::cellEnumeration(int32_t channel, const type_t& type,
                                  std::vector<int32_t>& channels, std::vector<uint32_t>& set)
{
    if (!type.is(ARRAY)) {
        setBit(set, channel);
        channels.push_back(channel);
        return channel + 1;
    }
    const auto [lower, upper] = arrayBounds(type);
    const type_t element = type.getSub();
    // The index has 64 bits, so an upper bound at the end of the int range cannot overflow it. An
    // array without elements adds no channel.
    for (int64_t index = lower; index <= upper; ++index)
        channel = cellEnumeration(channel, element, channels, set);
    return channel;
}

void Compiler::compileIODeclarations(const std::list<iorec_t>& declarations)
{
    for (const iorec_t& declaration : declarations) {
        // Rebuilds the name compileProcess gave the instance, the argument values in parentheses,
        // as in "P(1,2)". The processes must therefore be laid out before this runs.
        std::string name = declaration.instanceName;
        if (!declaration.param.empty()) {
            name += '(';
            for (std::size_t k = 0; k < declaration.param.size(); ++k) {
                if (k > 0)
                    name += ',';
                name += std::to_string(evaluateConstant(declaration.param[k]));
            }
            name += ')';
        }
        Process* process = system_->findProcess(name);
        // A declaration that names no process of the System is passed over without an error.
        if (process == nullptr)
            continue;
        for (const expr_t& channel : declaration.inputs)
            process->addInputChannel(evaluateConstant(channel));
        for (const expr_t& channel : declaration.outputs)
            process->addOutputChannel(evaluateConstant(channel));
        for (const expr_t& channel : declaration.csp)
            process->addCspChannel(evaluateConstant(channel));
    }
}

// ------------------------------------------------------ select expansion

expr_t Compiler::substituteSymbol(const expr_t& expression, const sym_t& symbol, int32_t value)
{
    return ::substituteSymbol(expression, symbol, value);
}

void Compiler::expandSelect(const edgerec_t& edge, std::vector<edgerec_t>& edges)
{
    const uint32_t names = edge.select.getSize();
    if (names == 0) {
        edges.push_back(edge);
        return;
    }
    std::vector<sym_t> symbols(names);
    std::vector<int32_t> lower(names);
    std::vector<int32_t> upper(names);
    for (uint32_t k = 0; k < names; ++k) {
        symbols[k] = edge.select.getSymbol(k);
        // The bounds are evaluated once, in the current scope, before any copy is made.
        const auto [lowerBound, upperBound] = symbols[k].getType().getRange();
        lower[k] = evaluateConstant(lowerBound);
        upper[k] = evaluateConstant(upperBound);
    }
    // An empty range leaves no value to select, so no edge at all.
    for (uint32_t k = 0; k < names; ++k)
        if (upper[k] < lower[k])
            return;
    // Counts through the combinations like an odometer whose first name turns fastest: two names
    // over 0..1 give (0,0), (1,0), (0,1), (1,1).
    std::vector<int32_t> counter = lower;
    for (;;) {
        // Each round starts from the template edge, because a copy already substituted no longer
        // holds the identifiers to replace. The copy keeps its select list.
        edgerec_t copy = edge;
        for (uint32_t k = 0; k < names; ++k) {
            copy.guard = ::substituteSymbol(copy.guard, symbols[k], counter[k]);
            copy.sync = ::substituteSymbol(copy.sync, symbols[k], counter[k]);
            copy.assign = ::substituteSymbol(copy.assign, symbols[k], counter[k]);
            copy.prob = ::substituteSymbol(copy.prob, symbols[k], counter[k]);
        }
        edges.push_back(std::move(copy));
        uint32_t k = 0;
        // Names at their upper bound go back to the lower one and carry to the next; when all of
        // them wrap, every combination is done. Testing before the increment keeps a counter from
        // passing its bound.
        while (k < names && counter[k] == upper[k]) {
            counter[k] = lower[k];
            ++k;
        }
        if (k == names)
            return;
        ++counter[k];
    }
}

expr_t substituteSymbol(const expr_t& expression, const sym_t& symbol, int32_t value)
{
    if (expression.empty())
        return expression;
    // The constant takes over the identifier's position, so that later messages still point into
    // the model's text.
    if (expression.getKind() == IDENTIFIER && expression.getSymbol() == symbol)
        return expr_t::createConstant(value, expression.getPosition());
    if (expression.getSize() == 0)
        return expression;
    expr_t copy = expression.clone();
    // Children are read from the original and written to the clone, which leaves the template
    // edge's expression fit for the next select value.
    for (uint32_t i = 0; i < copy.getSize(); ++i)
        copy.getChildRef(i) = substituteSymbol(expression.getChild(i), symbol, value);
    return copy;
}

// ------------------------------------------------------------ clock tests

bool isDoubleType(const type_t& type) { return type.is(DOUBLE); }

bool isClockType(const type_t& type) { return type.is(CLOCK); }

// The code of these leaves a clock's cell, as compileExpression leaves
// any storage: a choice between two clocks, or the clock a comma ends with
// or an assignment writes, is storage as much as the clock named.
bool isClockReference(const expr_t& expression)
{
    if (!isClockType(expression.getType()))
        return false;
    switch (expression.getKind()) {
    case ARRAY:
    case DOT:
    case ASSIGN:
        return true;
    // With clocks x and y, "b ? x : y" designates a clock, but "b ? x : y + 1" does not, since one
    // branch is a computed value.
    case INLINE_IF:
        return isClockReference(expression.getChild(1)) && isClockReference(expression.getChild(2));
    case COMMA:
        return isClockReference(expression.getChild(1));
    default:
        return expression.getSize() == 0;
    }
}

bool isClockArithmetic(const expr_t& expression)
{
    const type_t type = expression.getType();
    // "x + 1" counts, having two children and no cell of its own. A clock-typed node with a single
    // child does not count.
    if (isClockType(type))
        return expression.getSize() >= 2 && !isClockReference(expression);
    return type.is(DOUBLE_VALUE) || type.is(DIFF);
}

bool isFloatingLiteral(const expr_t& expression) { return expression.getKind() == DOUBLE; }

// Splits a clock plus or minus an integer: "x - 3" gives x, 3 and true, "3 + x" gives x, 3 and
// false. "3 - x" is refused, as it is no offset from a clock. On false the parts are left
// unchanged.
bool splitClockOffset(const expr_t& value, ClockOffset& parts)
{
    const node_kind_t kind = value.getKind();
    if (!isClockType(value.getType()) || (kind != PLUS && kind != MINUS) || value.getSize() != 2)
        return false;
    const expr_t& a = value.getChild(0);
    const expr_t& b = value.getChild(1);
    if (isClockReference(a) && b.getType().isIntegral())
        parts = {a, b, kind == MINUS};
    else if (kind == PLUS && a.getType().isIntegral() && isClockReference(b))
        parts = {b, a, false};
    else
        return false;
    return true;
}

bool containsNonZeroClockReset(ExpressionAnalyser& analyser, const expr_t& expression)
{
    ClockWrites effects;
    analyser.collectClockEffects(expression, effects);
    // One write flagged as possibly nonzero is enough; an expression without clock writes gives
    // false.
    return std::any_of(effects.begin(), effects.end(), [](const ClockWrite& w) { return w.nonZero; });
}

bool containsNonZeroClockReset(Compiler& compiler, const expr_t& expression)
{
    // setCurrentScope moves the analyser along with the compiler, so the ranges are judged in the
    // compiler's current scope.
    return containsNonZeroClockReset(compiler.getAnalyser(), expression);
}
