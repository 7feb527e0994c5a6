#ifndef KORVEN_VERIFIER_SYSTEM_EXPRESSION_H
#define KORVEN_VERIFIER_SYSTEM_EXPRESSION_H

#include <cstdint>
#include <set>

#include "base/object.h"

class PublicState;
class ExpressionVisitor;
class Expression;

using ExpressionRef = base::ObjectRef<Expression>;
// Indices into the system's variable list.
using VariableSet = std::set<int32_t>;

// What compiling a query's expressions found out about their code that the
// query's search must know: whether a zone can follow it (no arithmetic
// over real values), whether it calls the real functions, and the meta
// cells it reads, as a count from the first (System::compareMetaCells).
struct CodeTraits
{
    bool symbolic = true;
    bool maths = false;
    int32_t metaCells = 0;

    void add(const CodeTraits& other)
    {
        symbolic = symbolic && other.symbolic;
        maths = maths || other.maths;
        metaCells = metaCells > other.metaCells ? metaCells : other.metaCells;
    }
};

// A guard, invariant, update, clock-rate condition or property as the
// verifier holds it. Trees share sub-expressions through counted handles.
//
// evaluate returns the integer value; a condition is non-zero when it holds.
// On a state with a zone a condition over clocks narrows the zone to where it
// holds and answers whether anything is left; on a concrete state it only
// tests. CannotEvaluateExpression from byte code passes through unchanged.
class Expression : public base::Object
{
public:
    // Hands the expression to the visitor; composites first hand over their
    // operands, in operand order.
    virtual void accept(ExpressionVisitor& visitor) = 0;
    // An expression true exactly where this one is false.
    virtual ExpressionRef negate() = 0;
    virtual int32_t evaluate(PublicState* state) = 0;
    // True when the value cannot change from state to state.
    virtual bool isConstant() const { return false; }

    // The connectives a timed evaluation splits into their operands; read
    // from a field because a type test costs a string comparison per call.
    enum class Connective : uint8_t { none, both, either };

    // True when evaluation never narrows a zone and simply yields a value.
    bool isTrivial() const { return trivial_; }
    Connective getConnective() const { return connective_; }
    const VariableSet& getReads() const { return reads_; }
    const VariableSet& getWrites() const { return writes_; }

protected:
    explicit Expression(bool trivial, Connective connective = Connective::none)
        : trivial_(trivial), connective_(connective)
    {
    }

    bool trivial_;
    Connective connective_;
    VariableSet reads_;
    VariableSet writes_;
};

// The branch of expressions whose evaluation never narrows a zone; negating
// one wraps it in a NotExpression.
class TrivialExpression : public Expression
{
public:
    ExpressionRef negate() override;

protected:
    TrivialExpression() : Expression(true) {}
};

class Constant : public TrivialExpression
{
public:
    explicit Constant(int32_t value) : value_(value) {}

    void accept(ExpressionVisitor& visitor) override;
    // The state is not looked at and may be null.
    int32_t evaluate(PublicState*) override { return value_; }
    bool isConstant() const override { return true; }

    int32_t getValue() const { return value_; }

private:
    int32_t value_;
};

// Leaves its value in the state's floating-point result and returns 0.
class DoubleConstant : public TrivialExpression
{
public:
    explicit DoubleConstant(double value) : value_(value) {}

    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override;
    bool isConstant() const override { return true; }

    double getValue() const { return value_; }

private:
    double value_;
};

// Logical negation of a trivial operand; negating it again gives back the
// operand itself.
class NotExpression : public TrivialExpression
{
public:
    // Throws Bug when the operand is not trivial.
    explicit NotExpression(const ExpressionRef& operand);

    void accept(ExpressionVisitor& visitor) override;
    ExpressionRef negate() override { return operand_; }
    int32_t evaluate(PublicState* state) override;

    const ExpressionRef& getOperand() const { return operand_; }

private:
    ExpressionRef operand_;
};

// left * right, wrapping around modulo 2^32.
class Product : public TrivialExpression
{
public:
    // Throws Bug when an operand is not trivial.
    Product(const ExpressionRef& left, const ExpressionRef& right);

    void accept(ExpressionVisitor& visitor) override;
    int32_t evaluate(PublicState* state) override;

    const ExpressionRef& getLeft() const { return left_; }
    const ExpressionRef& getRight() const { return right_; }

private:
    ExpressionRef left_;
    ExpressionRef right_;
};

// Evaluates first for its effect, then answers second's value.
class CommaExpression : public TrivialExpression
{
public:
    // Throws Bug when an operand is not trivial.
    CommaExpression(const ExpressionRef& first, const ExpressionRef& second);

    void accept(ExpressionVisitor& visitor) override;
    int32_t evaluate(PublicState* state) override;

    const ExpressionRef& getFirst() const { return first_; }
    const ExpressionRef& getSecond() const { return second_; }

private:
    ExpressionRef first_;
    ExpressionRef second_;
};

class DeadlockExpr;
class NotDeadlockExpr;
class ClockExpr;
class AndExpr;
class OrExpr;
class SumExpr;
class SimpleConstraintExpr;
class ClockSupExpr;

// Visitor over expression trees; every visit does nothing unless overridden.
// Composites are visited after their operands.
class ExpressionVisitor
{
public:
    virtual ~ExpressionVisitor() = default;

    virtual void visitProduct(Product&) {}
    virtual void visitComma(CommaExpression&) {}
    virtual void visitConstant(Constant&) {}
    virtual void visitNot(NotExpression&) {}
    virtual void visitDeadlock(DeadlockExpr&) {}
    virtual void visitNotDeadlock(NotDeadlockExpr&) {}
    virtual void visitClock(ClockExpr&) {}
    virtual void visitAnd(AndExpr&) {}
    virtual void visitOr(OrExpr&) {}
    virtual void visitSum(SumExpr&) {}
    virtual void visitSimpleConstraint(SimpleConstraintExpr&) {}
    // Both clock-bound queries, the infimum through its base.
    virtual void visitClockSup(ClockSupExpr&) {}
    // No expression dispatches here; a caller that holds a bound query may
    // hand it over directly.
    virtual void visitClockBound(ClockSupExpr&) {}
};

class System;
class Process;
class Location;
class Edge;

// Visitor over the compiled model. The model is walked in post-order: a
// process visits its locations, then its edges, then itself; the system its
// processes, then itself.
class ModelVisitor
{
public:
    virtual ~ModelVisitor() = default;

    virtual void visitSystem(System&) {}
    virtual void visitProcess(Process&) {}
    virtual void visitLocation(Location&) {}
    virtual void visitEdge(Edge&) {}
};

class ModelElement
{
public:
    virtual ~ModelElement() = default;

    virtual void accept(ModelVisitor& visitor) = 0;
};

#endif
