// Statements of user function bodies and the visitors that walk them.
//
// Statements are not shared: a block owns the statements pushed into it, a
// compound statement owns its sub-statements, and a function record owns its
// body block, each through a std::unique_ptr.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/core/system.h"

namespace ZEPH {

class StatementVisitor;

class Statement
{
public:
    virtual ~Statement() = default;
    virtual int32_t accept(StatementVisitor& visitor) = 0;
    /// True when every path through the statement ends in a return.
    virtual bool returns() = 0;
    /// Source text; every line it starts is indented by `prefix`.
    virtual std::string toString(const std::string& prefix) const = 0;

protected:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

class EmptyStatement : public Statement
{
public:
    EmptyStatement() = default;
    int32_t accept(StatementVisitor& visitor) override;
    bool returns() override;
    std::string toString(const std::string& prefix) const override;
};

class ExprStatement : public Statement
{
public:
    expr_t expression;

    explicit ExprStatement(expr_t expression);
    int32_t accept(StatementVisitor& visitor) override;
    bool returns() override;
    std::string toString(const std::string& prefix) const override;
};

class AssertStatement : public Statement
{
public:
    expr_t condition;

    explicit AssertStatement(expr_t condition);
    int32_t accept(StatementVisitor& visitor) override;
    bool returns() override;
    std::string toString(const std::string& prefix) const override;
};

class ForStatement : public Statement
{
public:
    expr_t init;  ///< any of the three may be empty
    expr_t condition;
    expr_t step;
    std::unique_ptr<Statement> body;

    ForStatement(expr_t init, expr_t condition, expr_t step, std::unique_ptr<Statement> body);
    int32_t accept(StatementVisitor& visitor) override;
    bool returns() override;
    std::string toString(const std::string& prefix) const override;
};

/// A loop that binds `symbol` to each value of its type in turn. The body is
/// stored by its creator once it has been read; it is null until then.
class IterationStatement : public Statement
{
public:
    scope_t scope;  ///< the scope that holds the bound symbol
    sym_t symbol;
    std::unique_ptr<Statement> body;

    IterationStatement(sym_t symbol, scope_t scope, std::unique_ptr<Statement> body);
    int32_t accept(StatementVisitor& visitor) override;
    bool returns() override;
    std::string toString(const std::string& prefix) const override;
};

class WhileStatement : public Statement
{
public:
    expr_t condition;
    std::unique_ptr<Statement> body;

    WhileStatement(expr_t condition, std::unique_ptr<Statement> body);
    int32_t accept(StatementVisitor& visitor) override;
    bool returns() override;
    std::string toString(const std::string& prefix) const override;
};

class DoWhileStatement : public Statement
{
public:
    std::unique_ptr<Statement> body;
    expr_t condition;

    DoWhileStatement(std::unique_ptr<Statement> body, expr_t condition);
    int32_t accept(StatementVisitor& visitor) override;
    bool returns() override;
    std::string toString(const std::string& prefix) const override;
};

/// A block: its local symbols' scope and the statements it owns. The
/// declarations part is left empty (local variables live in the function
/// record); its frame stays null.
class BlockStatement : public Statement, public declarations_t
{
public:
    using iterator = std::vector<std::unique_ptr<Statement>>::iterator;
    using const_iterator = std::vector<std::unique_ptr<Statement>>::const_iterator;

    explicit BlockStatement(scope_t scope);
    ~BlockStatement() override;

    int32_t accept(StatementVisitor& visitor) override;
    bool returns() override;
    std::string toString(const std::string& prefix) const override;

    /// Appends the statement.
    void push(std::unique_ptr<Statement> statement);
    /// Removes the last statement and hands it to the caller. Not on an empty block.
    std::unique_ptr<Statement> pop();
    /// The last statement. Not on an empty block.
    Statement* back();
    bool empty() const { return statements.empty(); }

    iterator begin() { return statements.begin(); }
    iterator end() { return statements.end(); }
    const_iterator begin() const { return statements.begin(); }
    const_iterator end() const { return statements.end(); }

    std::vector<std::unique_ptr<Statement>> statements;
    scope_t scope;  ///< the block's local symbols
};

class SwitchStatement : public BlockStatement
{
public:
    expr_t expression;

    SwitchStatement(scope_t scope, expr_t expression);
    int32_t accept(StatementVisitor& visitor) override;
    bool returns() override;
    std::string toString(const std::string& prefix) const override;
};

class CaseStatement : public BlockStatement
{
public:
    expr_t expression;

    CaseStatement(scope_t scope, expr_t expression);
    int32_t accept(StatementVisitor& visitor) override;
    bool returns() override;
    std::string toString(const std::string& prefix) const override;
};

class DefaultStatement : public BlockStatement
{
public:
    explicit DefaultStatement(scope_t scope);
    int32_t accept(StatementVisitor& visitor) override;
    bool returns() override;
};

class IfStatement : public Statement
{
public:
    expr_t condition;
    std::unique_ptr<Statement> thenBranch;
    std::unique_ptr<Statement> elseBranch;  ///< null when there is none

    IfStatement(expr_t condition, std::unique_ptr<Statement> thenBranch,
                std::unique_ptr<Statement> elseBranch = nullptr);
    int32_t accept(StatementVisitor& visitor) override;
    bool returns() override;
    std::string toString(const std::string& prefix) const override;
};

class BreakStatement : public Statement
{
public:
    BreakStatement() = default;
    int32_t accept(StatementVisitor& visitor) override;
    bool returns() override;
    std::string toString(const std::string& prefix) const override;
};

class ContinueStatement : public Statement
{
public:
    ContinueStatement() = default;
    int32_t accept(StatementVisitor& visitor) override;
    bool returns() override;
    std::string toString(const std::string& prefix) const override;
};

class ReturnStatement : public Statement
{
public:
    expr_t value;  ///< empty for a return without value

    ReturnStatement() = default;
    explicit ReturnStatement(expr_t value);
    int32_t accept(StatementVisitor& visitor) override;
    bool returns() override;
    std::string toString(const std::string& prefix) const override;
};

class StatementVisitor
{
public:
    virtual ~StatementVisitor() = default;
    virtual int32_t visitEmptyStatement(EmptyStatement& stat) = 0;
    virtual int32_t visitExprStatement(ExprStatement& stat) = 0;
    virtual int32_t visitAssertStatement(AssertStatement& stat) = 0;
    virtual int32_t visitForStatement(ForStatement& stat) = 0;
    virtual int32_t visitIterationStatement(IterationStatement& stat) = 0;
    virtual int32_t visitWhileStatement(WhileStatement& stat) = 0;
    virtual int32_t visitDoWhileStatement(DoWhileStatement& stat) = 0;
    virtual int32_t visitBlockStatement(BlockStatement& stat) = 0;
    virtual int32_t visitSwitchStatement(SwitchStatement& stat) = 0;
    virtual int32_t visitCaseStatement(CaseStatement& stat) = 0;
    virtual int32_t visitDefaultStatement(DefaultStatement& stat) = 0;
    virtual int32_t visitIfStatement(IfStatement& stat) = 0;
    virtual int32_t visitBreakStatement(BreakStatement& stat) = 0;
    virtual int32_t visitContinueStatement(ContinueStatement& stat) = 0;
    virtual int32_t visitReturnStatement(ReturnStatement& stat) = 0;
};

/// Default visits: leaves go to visitStatement, loops visit their body,
/// blocks their statements, switch/case/default go to visitBlockStatement.
class AbstractStatementVisitor : public StatementVisitor
{
public:
    int32_t visitEmptyStatement(EmptyStatement& stat) override;
    int32_t visitExprStatement(ExprStatement& stat) override;
    int32_t visitAssertStatement(AssertStatement& stat) override;
    int32_t visitForStatement(ForStatement& stat) override;
    int32_t visitIterationStatement(IterationStatement& stat) override;
    int32_t visitWhileStatement(WhileStatement& stat) override;
    int32_t visitDoWhileStatement(DoWhileStatement& stat) override;
    int32_t visitBlockStatement(BlockStatement& stat) override;
    int32_t visitSwitchStatement(SwitchStatement& stat) override;
    int32_t visitCaseStatement(CaseStatement& stat) override;
    int32_t visitDefaultStatement(DefaultStatement& stat) override;
    int32_t visitIfStatement(IfStatement& stat) override;
    int32_t visitBreakStatement(BreakStatement& stat) override;
    int32_t visitContinueStatement(ContinueStatement& stat) override;
    int32_t visitReturnStatement(ReturnStatement& stat) override;
    virtual int32_t visitStatement(Statement& stat);
};

/// Hands every expression of a statement tree to visitExpression, empty
/// expressions included.
class ExpressionVisitor : public AbstractStatementVisitor
{
public:
    int32_t visitExprStatement(ExprStatement& stat) override;
    int32_t visitAssertStatement(AssertStatement& stat) override;
    int32_t visitForStatement(ForStatement& stat) override;
    int32_t visitWhileStatement(WhileStatement& stat) override;
    int32_t visitDoWhileStatement(DoWhileStatement& stat) override;
    int32_t visitBlockStatement(BlockStatement& stat) override;
    int32_t visitSwitchStatement(SwitchStatement& stat) override;
    int32_t visitCaseStatement(CaseStatement& stat) override;
    int32_t visitDefaultStatement(DefaultStatement& stat) override;
    int32_t visitIfStatement(IfStatement& stat) override;
    int32_t visitReturnStatement(ReturnStatement& stat) override;
    virtual void visitExpression(expr_t expr) = 0;
};

/// Adds to a caller's set every symbol the visited statements may write.
class CollectChangesVisitor : public ExpressionVisitor
{
public:
    explicit CollectChangesVisitor(std::set<sym_t>& changes) : changes(&changes) {}
    void visitExpression(expr_t expr) override;

private:
    std::set<sym_t>* changes;
};

/// Adds to a caller's set every symbol the visited statements may read.
class CollectDependenciesVisitor : public ExpressionVisitor
{
public:
    explicit CollectDependenciesVisitor(std::set<sym_t>& dependencies)
        : dependencies(&dependencies)
    {}
    void visitExpression(expr_t expr) override;

private:
    std::set<sym_t>* dependencies;
};

}  // namespace ZEPH
