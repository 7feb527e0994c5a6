/*
 * Implements a tree of statement nodes that print themselves, tell whether they end in a return,
 * and dispatch to visitors. accept hands the concrete node to the visit method for its kind, and
 * the visits of compound nodes call accept on the children, so a walk alternates between node and
 * visitor. AbstractStatementVisitor supplies the default walk, and ExpressionVisitor adds a
 * visitExpression call for the expressions it meets. The two collectors turn those calls into
 * additions to a set that belongs to their caller.
 */
#include "model/core/statement.h"

#include <utility>

namespace ZEPH {

namespace {

// One nesting level. Compound statements append it to their own prefix when they print their
// children.
const char* const indent = "    ";

std::string text(const expr_t& e)
{
    return e.toString(false);
}

// Prints a child that may be null, such as a loop body that has not been stored yet, as nothing.
std::string text(const std::unique_ptr<Statement>& s, const std::string& prefix)
{
    return s == nullptr ? std::string() : s->toString(prefix);
}

}  // namespace

// ---------------------------------------------------------------- leaves

int32_t EmptyStatement::accept(StatementVisitor& visitor)
{
    return visitor.visitEmptyStatement(*this);
}

bool EmptyStatement::returns()
{
    return false;
}

// The prefix is dropped too, so inside a block this statement shows up as a blank line.
std::string EmptyStatement::toString(const std::string&) const
{
    return "";
}

ExprStatement::ExprStatement(expr_t expression) : expression(expression) {}

int32_t ExprStatement::accept(StatementVisitor& visitor)
{
    return visitor.visitExprStatement(*this);
}

bool ExprStatement::returns()
{
    return false;
}

std::string ExprStatement::toString(const std::string& prefix) const
{
    return prefix + text(expression) + ";";
}

AssertStatement::AssertStatement(expr_t condition) : condition(condition) {}

int32_t AssertStatement::accept(StatementVisitor& visitor)
{
    return visitor.visitAssertStatement(*this);
}

bool AssertStatement::returns()
{
    return false;
}

std::string AssertStatement::toString(const std::string& prefix) const
{
    return prefix + "assert(" + text(condition) + ");";
}

int32_t BreakStatement::accept(StatementVisitor& visitor)
{
    return visitor.visitBreakStatement(*this);
}

bool BreakStatement::returns()
{
    return false;
}

std::string BreakStatement::toString(const std::string& prefix) const
{
    return prefix + "break;";
}

int32_t ContinueStatement::accept(StatementVisitor& visitor)
{
    return visitor.visitContinueStatement(*this);
}

bool ContinueStatement::returns()
{
    return false;
}

std::string ContinueStatement::toString(const std::string& prefix) const
{
    return prefix + "continue;";
}

ReturnStatement::ReturnStatement(expr_t value) : value(value) {}

int32_t ReturnStatement::accept(StatementVisitor& visitor)
{
    return visitor.visitReturnStatement(*this);
}

// The only leaf that answers true. Blocks, if statements and do-while loops derive their answer
// from it.
bool ReturnStatement::returns()
{
    return true;
}

std::string ReturnStatement::toString(const std::string& prefix) const
{
    return prefix + "return " + text(value) + ";";
}

// ---------------------------------------------------------------- loops

ForStatement::ForStatement(expr_t init, expr_t condition, expr_t step,
                           std::unique_ptr<Statement> body)
    : init(init), condition(condition), step(step), body(std::move(body))
{}


int32_t ForStatement::accept(StatementVisitor& visitor)
{
    return visitor.visitForStatement(*this);
}

// The condition can fail before the first pass, so a return inside the body guarantees nothing.
bool ForStatement::returns()
{
    return false;
}

std::string ForStatement::toString(const std::string& prefix) const
{
    return prefix + "for (" + text(init) + "; " + text(condition) + "; " + text(step) + ")\n{\n" +
           text(body, prefix + indent) + "}";
}

IterationStatement::IterationStatement(sym_t symbol, scope_t scope, std::unique_ptr<Statement> body)
    : scope(scope), symbol(symbol), body(std::move(body))
{}


int32_t IterationStatement::accept(StatementVisitor& visitor)
{
    return visitor.visitIterationStatement(*this);
}

// There is no guarantee of a pass through the body here either, so the body is not asked.
bool IterationStatement::returns()
{
    return false;
}

std::string IterationStatement::toString(const std::string& prefix) const
{
    // The name of the type the symbol ranges over: the label below its
    // outermost wrapper.
    std::string label;
    type_t type = symbol.getType();
    // Both sizes are tested before a child or label is fetched. A type without that depth leaves
    // the label empty.
    if (type.getSize() > 0) {
        type_t inner = type.getChild(0);
        if (inner.getSize() > 0) {
            label = inner.getLabel(0);
        }
    }
    return prefix + "for (" + symbol.getName() + " : " + label + ")\n{\n" +
           text(body, prefix + indent) + "}";
}

WhileStatement::WhileStatement(expr_t condition, std::unique_ptr<Statement> body)
    : condition(condition), body(std::move(body))
{}


int32_t WhileStatement::accept(StatementVisitor& visitor)
{
    return visitor.visitWhileStatement(*this);
}

// As with the for loop, the body may be skipped altogether.
bool WhileStatement::returns()
{
    return false;
}

std::string WhileStatement::toString(const std::string& prefix) const
{
    // A block body ends each of its statements with a newline, which puts the closing brace on its
    // own line: condition "c" over a block holding a break gives "while(c)", "{", "    break;" and
    // "}" on four lines.
    return prefix + "while(" + text(condition) + ")\n" + prefix + "{\n" +
           text(body, prefix + indent) + prefix + "}";
}

DoWhileStatement::DoWhileStatement(std::unique_ptr<Statement> body, expr_t condition)
    : body(std::move(body)), condition(condition)
{}


int32_t DoWhileStatement::accept(StatementVisitor& visitor)
{
    return visitor.visitDoWhileStatement(*this);
}

// Needs a body that is already set, whereas toString also accepts a null one.
bool DoWhileStatement::returns()
{
    // The body runs at least once.
    return body->returns();
}

std::string DoWhileStatement::toString(const std::string& prefix) const
{
    return prefix + "do {\n" + text(body, prefix + indent) + prefix + "} while (" +
           text(condition) + ");";
}

// ---------------------------------------------------------------- blocks

BlockStatement::BlockStatement(scope_t scope) : scope(scope) {}

// Members are destroyed in reverse order of declaration, so without this loop scope, declared
// after statements, would be released first. The loop also fixes the order among the statements,
// which std::vector does not promise.
BlockStatement::~BlockStatement()
{
    // From the last to the first, before the scope goes.
    while (!statements.empty()) {
        statements.pop_back();
    }
}

int32_t BlockStatement::accept(StatementVisitor& visitor)
{
    return visitor.visitBlockStatement(*this);
}

// Only the last statement counts: a return followed by an expression statement answers false. The
// emptiness test must come first, as back() on an empty vector is undefined.
bool BlockStatement::returns()
{
    return !statements.empty() && statements.back()->returns();
}

// Writes the statements alone, each followed by a newline. Braces are left to whoever prints the
// block, such as funrec_t::toString or an enclosing loop.
std::string BlockStatement::toString(const std::string& prefix) const
{
    std::string result;
    for (const std::unique_ptr<Statement>& s : statements) {
        result += s->toString(prefix);
        result += "\n";
    }
    return result;
}

void BlockStatement::push(std::unique_ptr<Statement> statement)
{
    statements.push_back(std::move(statement));
}

std::unique_ptr<Statement> BlockStatement::pop()
{
    // Ownership moves out first, so pop_back destroys only an emptied slot. In the opposite order
    // the statement itself would be destroyed.
    std::unique_ptr<Statement> s = std::move(statements.back());
    statements.pop_back();
    return s;
}

// The pointer is borrowed: the block remains the owner, and the pointer ends with the statement's
// stay in the block unless pop hands it on.
Statement* BlockStatement::back()
{
    return statements.back().get();
}

SwitchStatement::SwitchStatement(scope_t scope, expr_t expression)
    : BlockStatement(scope), expression(expression)
{}

int32_t SwitchStatement::accept(StatementVisitor& visitor)
{
    return visitor.visitSwitchStatement(*this);
}

// Replaces the block rule inherited from BlockStatement, so a return at the end of the last case
// does not make the switch count as returning.
bool SwitchStatement::returns()
{
    return false;
}

std::string SwitchStatement::toString(const std::string& prefix) const
{
    // The qualified call prints the contained statements through the block version. An unqualified
    // call would come back to this override and never end.
    return prefix + "switch(" + text(expression) + ")\n" + prefix + "{\n" +
           BlockStatement::toString(prefix + indent) + prefix + "}";
}

CaseStatement::CaseStatement(scope_t scope, expr_t expression)
    : BlockStatement(scope), expression(expression)
{}

int32_t CaseStatement::accept(StatementVisitor& visitor)
{
    return visitor.visitCaseStatement(*this);
}

// Overrides the block rule as SwitchStatement does: a case that ends in a return still answers
// false.
bool CaseStatement::returns()
{
    return false;
}

std::string CaseStatement::toString(const std::string& prefix) const
{
    // A case has no braces of its own; its statements sit one level deeper than the label.
    return prefix + "case " + text(expression) + ":\n" + BlockStatement::toString(prefix + indent);
}

DefaultStatement::DefaultStatement(scope_t scope) : BlockStatement(scope) {}

int32_t DefaultStatement::accept(StatementVisitor& visitor)
{
    return visitor.visitDefaultStatement(*this);
}

bool DefaultStatement::returns()
{
    return false;
}

// ---------------------------------------------------------------- if

IfStatement::IfStatement(expr_t condition, std::unique_ptr<Statement> thenBranch,
                         std::unique_ptr<Statement> elseBranch)
    : condition(condition), thenBranch(std::move(thenBranch)), elseBranch(std::move(elseBranch))
{}

int32_t IfStatement::accept(StatementVisitor& visitor)
{
    return visitor.visitIfStatement(*this);
}

// Without an else, control can pass the statement by when the condition is false, so both branches
// have to exist and return. Testing elseBranch first also protects the call made on it.
bool IfStatement::returns()
{
    return elseBranch != nullptr && thenBranch->returns() && elseBranch->returns();
}

std::string IfStatement::toString(const std::string& prefix) const
{
    std::string result = prefix + "if (" + text(condition) + ")\n" + prefix + "{\n" +
                         text(thenBranch, prefix + indent) + prefix + "}";
    if (elseBranch != nullptr) {
        result += "else {\n" + text(elseBranch, prefix + indent) + prefix + "}";
    }
    return result;
}

// ---------------------------------------------------------------- visitors

int32_t AbstractStatementVisitor::visitStatement(Statement&)
{
    return 0;
}

int32_t AbstractStatementVisitor::visitEmptyStatement(EmptyStatement& stat)
{
    return visitStatement(stat);
}

int32_t AbstractStatementVisitor::visitExprStatement(ExprStatement& stat)
{
    return visitStatement(stat);
}

int32_t AbstractStatementVisitor::visitAssertStatement(AssertStatement& stat)
{
    return visitStatement(stat);
}

int32_t AbstractStatementVisitor::visitBreakStatement(BreakStatement& stat)
{
    return visitStatement(stat);
}

int32_t AbstractStatementVisitor::visitContinueStatement(ContinueStatement& stat)
{
    return visitStatement(stat);
}

int32_t AbstractStatementVisitor::visitReturnStatement(ReturnStatement& stat)
{
    return visitStatement(stat);
}

// The loop's result is its body's result. The default loop visits dereference the body, so it must
// be stored before a visitor is sent through the tree.
int32_t AbstractStatementVisitor::visitForStatement(ForStatement& stat)
{
    return stat.body->accept(*this);
}

// The body starts out null for this kind of loop, so the walk has to wait until its creator has
// filled it in.
int32_t AbstractStatementVisitor::visitIterationStatement(IterationStatement& stat)
{
    return stat.body->accept(*this);
}

int32_t AbstractStatementVisitor::visitWhileStatement(WhileStatement& stat)
{
    return stat.body->accept(*this);
}

int32_t AbstractStatementVisitor::visitDoWhileStatement(DoWhileStatement& stat)
{
    return stat.body->accept(*this);
}

int32_t AbstractStatementVisitor::visitBlockStatement(BlockStatement& stat)
{
    // Each statement overwrites the result of the one before, so the last one decides; an empty
    // block gives 0. No result stops the walk early.
    int32_t result = 0;
    for (const std::unique_ptr<Statement>& s : stat) {
        result = s->accept(*this);
    }
    return result;
}

// Goes through the virtual visitBlockStatement, so a subclass that overrides it also changes how
// switch, case and default are walked.
int32_t AbstractStatementVisitor::visitSwitchStatement(SwitchStatement& stat)
{
    return visitBlockStatement(stat);
}

int32_t AbstractStatementVisitor::visitCaseStatement(CaseStatement& stat)
{
    return visitBlockStatement(stat);
}

int32_t AbstractStatementVisitor::visitDefaultStatement(DefaultStatement& stat)
{
    return visitBlockStatement(stat);
}

int32_t AbstractStatementVisitor::visitIfStatement(IfStatement& stat)
{
    // Both branches are visited, and the else result, if there is one, replaces that of the then
    // branch.
    int32_t result = stat.thenBranch->accept(*this);
    if (stat.elseBranch != nullptr) {
        result = stat.elseBranch->accept(*this);
    }
    return result;
}

// The work happens in visitExpression, and the value returned here is a constant 0. Visits of this
// class that pass a result on take it from the body or block they walk.
int32_t ExpressionVisitor::visitExprStatement(ExprStatement& stat)
{
    visitExpression(stat.expression);
    return 0;
}

int32_t ExpressionVisitor::visitAssertStatement(AssertStatement& stat)
{
    visitExpression(stat.condition);
    return 0;
}

int32_t ExpressionVisitor::visitReturnStatement(ReturnStatement& stat)
{
    visitExpression(stat.value);
    return 0;
}

// Visits each part once in the order it is written, so the step comes before the body although it
// runs after it. IterationStatement holds no expression of its own and keeps the inherited visit.
int32_t ExpressionVisitor::visitForStatement(ForStatement& stat)
{
    visitExpression(stat.init);
    visitExpression(stat.condition);
    visitExpression(stat.step);
    return stat.body->accept(*this);
}

int32_t ExpressionVisitor::visitWhileStatement(WhileStatement& stat)
{
    visitExpression(stat.condition);
    return stat.body->accept(*this);
}

// The condition is reported ahead of the body, against the order of execution. The set-filling
// collectors do not depend on that order.
int32_t ExpressionVisitor::visitDoWhileStatement(DoWhileStatement& stat)
{
    visitExpression(stat.condition);
    return stat.body->accept(*this);
}

int32_t ExpressionVisitor::visitIfStatement(IfStatement& stat)
{
    visitExpression(stat.condition);
    stat.thenBranch->accept(*this);
    if (stat.elseBranch != nullptr) {
        stat.elseBranch->accept(*this);
    }
    return 0;
}

int32_t ExpressionVisitor::visitBlockStatement(BlockStatement& stat)
{
    // Initialisers of the block's local variables come before its statements.
    scope_t scope = stat.scope;
    // An empty scope is skipped before its size is read.
    if (!scope.empty()) {
        for (uint32_t i = 0; i < scope.getSize(); ++i) {
            sym_t s = scope.getSymbol(i);
            // Symbols without data are passed over. Data found here is read as a varrec_t, and the
            // cast from void* cannot check that, so symbols in a block scope must carry either
            // that record or nothing. An empty initialiser is still handed on.
            if (void* d = s.getData()) {
                visitExpression(static_cast<varrec_t*>(d)->expr);
            }
        }
    }
    for (const std::unique_ptr<Statement>& s : stat) {
        s->accept(*this);
    }
    return 0;
}

// The selector goes first, then the block walk, which brings in the initialisers of the switch
// scope as well as the cases.
int32_t ExpressionVisitor::visitSwitchStatement(SwitchStatement& stat)
{
    visitExpression(stat.expression);
    return visitBlockStatement(stat);
}

// The case label is reported like any other expression, so symbols in it reach the collectors too.
int32_t ExpressionVisitor::visitCaseStatement(CaseStatement& stat)
{
    visitExpression(stat.expression);
    return visitBlockStatement(stat);
}

int32_t ExpressionVisitor::visitDefaultStatement(DefaultStatement& stat)
{
    return visitBlockStatement(stat);
}

// Adds to the set without clearing it, so one set can gather the results of several walks. It is
// held by pointer and must outlive the visitor.
void CollectChangesVisitor::visitExpression(expr_t expr)
{
    expr.collectChangedSymbols(*changes);
}

// Works like CollectChangesVisitor, but asks the expression for the symbols it reads. A symbol
// read many times is stored once, since the target is a std::set.
void CollectDependenciesVisitor::visitExpression(expr_t expr)
{
    expr.collectReadSymbols(*dependencies);
}

}  // namespace ZEPH
