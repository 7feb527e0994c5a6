// User functions: their static frames, the code of their statements and the
// calls that enter them.
//
// A function has no data frame. Its entry constant, its result-address cell
// and the cells of its parameters, locals and iteration variables are made
// once, as variables of the System; a call writes the arguments into the
// parameter cells and the address of its own result cells into the
// result-address cell. Only the return address and the saved frame pointer
// live on the integer stack.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/core/statement.h"
#include "verifier/compiler/compiler.h"
#include "verifier/system/exceptions.h"

using namespace ZEPH;

namespace {

constexpr int32_t smallest = std::numeric_limits<int32_t>::min();
constexpr int32_t largest = std::numeric_limits<int32_t>::max();

int32_t negated(int32_t value) { return int32_t(0u - uint32_t(value)); }

bool isVoid(const Symbol* result) { return result->type.empty() || result->type.is(VOID_TYPE); }

// Restores the scope a body was compiled in, also when its code fails.
class ScopeGuard
{
public:
    ScopeGuard(Compiler& compiler, Symbol* scope)
        : compiler_(compiler), saved_(compiler.getCurrentScope())
    {
        compiler.setCurrentScope(scope);
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
    ~ScopeGuard() { compiler_.setCurrentScope(saved_); }

private:
    Compiler& compiler_;
    Symbol* saved_;
};

} // namespace

bool Compiler::isEmptyRange(const type_t& type)
{
    const auto [lowerBound, upperBound] = type.getRange();
    return !lowerBound.empty() && evaluateConstant(upperBound) < evaluateConstant(lowerBound);
}

void Compiler::compileFunction(Symbol* function)
{
    const int32_t entry = program_->beginBlock();
    system_->addConstant(entry);
    function->returnSlot = system_->getVariableCount();
    system_->addStaticVariable("return", smallest, largest);
    // Cells are named after the function, so that the locals of two
    // functions stay apart in the variable list.
    const std::string prefix = function->name + ".";
    Symbol* result = function->firstChild.get();
    if (result == nullptr)
        throw Bug("Function without a result node");
    const type_t type = function->type.strip();
    uint32_t parameters = type.getSize() > 0 ? type.getSize() - 1 : 0;
    for (Symbol* child = result->next.get(); child != nullptr; child = child->next.get()) {
        if (child->data == nullptr) {
            child->isParameter = true;
            // An iteration over an empty range compiles to nothing, so its
            // variable, whose range is empty, needs no cell.
            if (parameters == 0 && isEmptyRange(child->type)) {
                child->setOffset(system_->getVariableCount());
                child->size = 0;
                continue;
            }
        }
        if (parameters > 0)
            --parameters;
        compileDeclaration(prefix, child);
    }
    const auto* record = static_cast<const funrec_t*>(function->data);
    if (record != nullptr && record->body != nullptr) {
        ScopeGuard scope(*this, function);
        record->body->accept(*this);
    }
    if (isVoid(result))
        program_->emit(noText, Opcode::return_);
}

// ------------------------------------------------------------------ calls

// Every argument is computed before any parameter cell is written, so that
// an argument that calls the same function finds its parameters as they
// were; the result-address cell is set again after each argument for the
// same reason.
Symbol* Compiler::compileCall(const expr_t& e)
{
    const expr_t& callee = e.getChild(0);
    Symbol* function = compileReference(callee);
    Symbol* result = function->firstChild.get();
    if (result == nullptr)
        throw Bug("Function without a result node");
    const bool returnsValue = !isVoid(result);
    const int32_t cells = system_->getVariableCount();
    // Below it the function's base address, which the call consumes.
    auto pointResultAddress = [&] {
        emit(e, Opcode::push, 1);
        emit(e, Opcode::plus);
        emit(e, Opcode::push, cells);
        emit(e, Opcode::store);
        emit(e, Opcode::pop);
    };
    if (returnsValue) {
        compileDeclaration("return ", result);
        emit(e, Opcode::copy);
        pointResultAddress();
    }

    const uint32_t count = e.getSize() - 1;
    std::vector<Symbol*> parameters;
    std::vector<Symbol*> arguments;
    Symbol* parameter = result->next.get();
    for (uint32_t k = 0; k < count; ++k, parameter = parameter->next.get()) {
        if (parameter == nullptr)
            throw Bug("More arguments than parameters");
        const expr_t& argument = e.getChild(k + 1);
        compileReference(callee);
        emit(argument, Opcode::push, parameter->offset);
        emit(argument, Opcode::plus);
        // An int variable passed to a bool value parameter is loaded and
        // made 0 or 1 like an int value, instead of being copied into a
        // cell whose range refuses it.
        const bool toBool = parameter->type.is(BOOL) && !argument.getType().is(BOOL);
        Symbol* storage = nullptr;
        if (toBool && !parameter->isReference)
            compileValue(argument);
        else
            storage = compileExpression(argument);
        if (returnsValue) {
            compileReference(callee);
            pointResultAddress();
        }
        if (storage == nullptr && toBool) {
            emit(argument, Opcode::not_);
            emit(argument, Opcode::not_);
        }
        parameters.push_back(parameter);
        arguments.push_back(storage);
    }

    for (uint32_t k = count; k-- > 0;) {
        const expr_t& argument = e.getChild(k + 1);
        Symbol* p = parameters[k];
        if (p->isReference && arguments[k] != nullptr) {
            emit(argument, Opcode::store);
        } else if (p->isReference) {
            // A value passed by reference lives in a cell of its own call
            // site.
            const int32_t cell = system_->getVariableCount();
            system_->addStaticVariable("", smallest, largest);
            emit(argument, Opcode::push, cell);
            emit(argument, Opcode::swap);
            emit(argument, Opcode::store);
            emit(argument, Opcode::store);
        } else if (arguments[k] != nullptr) {
            emit(argument, Opcode::assignN, p->size);
        } else {
            emit(argument, Opcode::store);
        }
        emit(argument, Opcode::pop);
    }
    emit(e, Opcode::call);
    if (!returnsValue) {
        emit(e, Opcode::push, 0);
        return nullptr;
    }
    emit(e, Opcode::push, cells);
    return result;
}

// ------------------------------------------------------------- statements

int32_t Compiler::compileCondition(const expr_t& condition)
{
    compileValue(condition);
    const int32_t jump = program_->beginBlock();
    emit(condition, Opcode::jmpz, 0);
    return jump;
}

int32_t Compiler::visitEmptyStatement(EmptyStatement&) { return 0; }

int32_t Compiler::visitExprStatement(ExprStatement& statement)
{
    if (statement.expression.empty())
        return 0;
    compileExpression(statement.expression);
    emit(statement.expression, Opcode::pop);
    return 0;
}

int32_t Compiler::visitAssertStatement(AssertStatement& statement)
{
    compileValue(statement.condition);
    emit(statement.condition, Opcode::assert);
    return 0;
}

// A missing init or step is no code; a missing condition never leaves the
// loop, which then ends only by a return.
int32_t Compiler::visitForStatement(ForStatement& statement)
{
    if (!statement.init.empty()) {
        compileExpression(statement.init);
        emit(statement.init, Opcode::pop);
    }
    const int32_t head = program_->beginBlock();
    const bool tested = !statement.condition.empty();
    const int32_t exit = tested ? compileCondition(statement.condition) : 0;
    statement.body->accept(*this);
    if (!statement.step.empty()) {
        compileExpression(statement.step);
        emit(statement.step, Opcode::pop);
        emit(statement.step, Opcode::jmp, head);
    } else if (tested) {
        emit(statement.condition, Opcode::jmp, head);
    } else {
        program_->emit(noText, Opcode::jmp, head);
    }
    if (tested)
        program_->patch(exit + 1, program_->beginBlock());
    return 0;
}

// The counter's address stays on the stack while the body runs; the test
// follows the body, so the body runs once for each value of the range.
int32_t Compiler::visitIterationStatement(IterationStatement& statement)
{
    const auto [lowerBound, upperBound] = statement.symbol.getType().getRange();
    const int32_t lower = evaluateConstant(lowerBound);
    const int32_t upper = evaluateConstant(upperBound);
    if (upper < lower)
        return 0;
    Symbol* counter = scope_->find(statement.symbol);
    if (counter == nullptr)
        throw Bug("No cells for " + statement.symbol.getName());
    const int32_t address = counter->getOffset();
    program_->emit(noText, Opcode::push, address);
    program_->emit(noText, Opcode::push, lower);
    program_->emit(noText, Opcode::store);
    const int32_t body = program_->beginBlock();
    statement.body->accept(*this);
    program_->emit(noText, Opcode::load);
    program_->emit(noText, Opcode::push, negated(upper));
    program_->emit(noText, Opcode::plus);
    const int32_t exit = program_->beginBlock();
    program_->emit(noText, Opcode::jmpz, 0);
    program_->emit(noText, Opcode::push, address);
    program_->emit(noText, Opcode::push, 1);
    program_->emit(noText, Opcode::increment);
    program_->emit(noText, Opcode::jmp, body);
    program_->patch(exit + 1, program_->beginBlock());
    return 0;
}

int32_t Compiler::visitWhileStatement(WhileStatement& statement)
{
    const int32_t head = program_->beginBlock();
    const int32_t exit = compileCondition(statement.condition);
    statement.body->accept(*this);
    emit(statement.condition, Opcode::jmp, head);
    program_->patch(exit + 1, program_->beginBlock());
    return 0;
}

int32_t Compiler::visitDoWhileStatement(DoWhileStatement& statement)
{
    const int32_t head = program_->beginBlock();
    statement.body->accept(*this);
    compileValue(statement.condition);
    emit(statement.condition, Opcode::not_);
    emit(statement.condition, Opcode::jmpz, head);
    return 0;
}

// The locals with integer or boolean cells take their initial values each
// time the block is entered; the others keep what they hold.
int32_t Compiler::visitBlockStatement(BlockStatement& block)
{
    for (uint32_t i = 0; i < block.scope.getSize(); ++i) {
        Symbol* node = scope_->find(block.scope.getSymbol(i));
        if (node == nullptr || !node->hasValue)
            continue;
        const expr_t initialiser = node->value.empty() ? defaultInitialiser(node) : node->value;
        emit(initialiser, Opcode::push, node->getOffset());
        if (Symbol* cells = compileExpression(initialiser))
            emit(initialiser, Opcode::loadN, cells->size);
        if (node->type.is(BOOL) && !initialiser.getType().is(BOOL)) {
            emit(initialiser, Opcode::not_);
            emit(initialiser, Opcode::not_);
        }
        emit(initialiser, Opcode::storeN, node->size);
        emit(initialiser, Opcode::pop);
    }
    for (auto& statement : block.statements)
        statement->accept(*this);
    return 0;
}

// The grammar builds none of these.
int32_t Compiler::visitSwitchStatement(SwitchStatement&) { throw Bug("Not implemented"); }
int32_t Compiler::visitCaseStatement(CaseStatement&) { throw Bug("Not implemented"); }
int32_t Compiler::visitDefaultStatement(DefaultStatement&) { throw Bug("Not implemented"); }
int32_t Compiler::visitBreakStatement(BreakStatement&) { throw Bug("Not implemented"); }
int32_t Compiler::visitContinueStatement(ContinueStatement&) { throw Bug("Not implemented"); }

int32_t Compiler::visitIfStatement(IfStatement& statement)
{
    const int32_t overThen = compileCondition(statement.condition);
    statement.thenBranch->accept(*this);
    if (statement.elseBranch == nullptr) {
        program_->patch(overThen + 1, program_->beginBlock());
        return 0;
    }
    const int32_t overElse = program_->beginBlock();
    emit(statement.condition, Opcode::jmp, 0);
    program_->patch(overThen + 1, program_->beginBlock());
    statement.elseBranch->accept(*this);
    program_->patch(overElse + 1, program_->beginBlock());
    return 0;
}

int32_t Compiler::visitReturnStatement(ReturnStatement& statement)
{
    const expr_t& value = statement.value;
    if (!value.empty()) {
        emit(value, Opcode::lid, scope_->returnSlot);
        const Symbol* result = scope_->firstChild.get();
        if (result != nullptr && result->type.is(BOOL) && !value.getType().is(BOOL)) {
            // An int returned from a bool function arrives as 0 or 1, as it
            // does when passed to a bool parameter, instead of failing on
            // the result cell's range.
            compileValue(value);
            emit(value, Opcode::not_);
            emit(value, Opcode::not_);
            emit(value, Opcode::store);
        } else if (Symbol* cells = compileExpression(value)) {
            emit(value, Opcode::assignN, cells->size);
        } else {
            emit(value, Opcode::store);
        }
    }
    program_->emit(noText, Opcode::return_);
    return 0;
}
