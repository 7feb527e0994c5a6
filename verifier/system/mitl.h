#ifndef KORVEN_VERIFIER_SYSTEM_MITL_H
#define KORVEN_VERIFIER_SYSTEM_MITL_H

#include <cstdint>
#include <ostream>
#include <vector>

#include "model/core/expression.h"
#include "verifier/system/expression.h"

class MitlExpr;
class MitlAtom;
class MitlConj;
class MitlDisj;
class MitlUntil;
class MitlRelease;
class MitlNext;
class MitlTrue;
class MitlFalse;

using MitlExprRef = base::ObjectRef<MitlExpr>;

// Rewrites formulas along a run; each visit receives its own handle to the
// formula.
class MitlVisitor
{
public:
    virtual void visitConj(const base::ObjectRef<MitlConj>& formula) = 0;
    virtual void visitDisj(const base::ObjectRef<MitlDisj>& formula) = 0;
    virtual void visitUntil(const base::ObjectRef<MitlUntil>& formula) = 0;
    virtual void visitRelease(const base::ObjectRef<MitlRelease>& formula) = 0;
    virtual void visitAtom(const base::ObjectRef<MitlAtom>& formula) = 0;
    virtual void visitNext(const base::ObjectRef<MitlNext>& formula) = 0;
    virtual void visitTrue(const base::ObjectRef<MitlTrue>& formula) = 0;
    virtual void visitFalse(const base::ObjectRef<MitlFalse>& formula) = 0;

protected:
    // Visitors are not owned through this interface.
    ~MitlVisitor() = default;
};

// A formula of timed temporal logic. It travels through the same handles as
// other properties but is never evaluated on a state: a monitor decides its
// truth along a run, so evaluation answers 0, negation the formula itself,
// and expression visitors (the extrapolation analysis among them) do not see
// it.
class MitlExpr : public Expression
{
public:
    void accept(ExpressionVisitor&) override {}
    ExpressionRef negate() override { return ExpressionRef(this); }
    int32_t evaluate(PublicState*) override { return 0; }
    bool isConstant() const override { return false; }

    // Appends the propositions of the atoms, left to right, duplicates kept.
    virtual void collectAtoms(std::vector<ExpressionRef>& atoms) = 0;
    virtual bool isTrue() const { return false; }
    virtual bool isFalse() const { return false; }
    virtual void acceptMitl(MitlVisitor& visitor) = 0;
    // Whether a next operator occurs anywhere in the formula.
    virtual bool hasNext() const = 0;
    // A formula reads nothing itself, and the model analysis must not take
    // an empty set for an answer: throws Bug.
    const VariableSet& getReads() const;
    virtual void print(std::ostream& os) const = 0;

    int32_t getDepth() const { return depth_; }

protected:
    MitlExpr(bool trivial, int32_t depth) : Expression(trivial), depth_(depth)
    {
    }

private:
    int32_t depth_;
};

std::ostream& operator<<(std::ostream& os, const MitlExpr& formula);

class MitlAtom : public MitlExpr
{
public:
    MitlAtom(const ExpressionRef& proposition, const ZEPH::expr_t& source);

    void collectAtoms(std::vector<ExpressionRef>& atoms) override;
    void acceptMitl(MitlVisitor& visitor) override;
    bool hasNext() const override { return false; }
    void print(std::ostream& os) const override;

    const ExpressionRef& getProposition() const { return proposition_; }
    const ZEPH::expr_t& getSource() const { return source_; }

private:
    ExpressionRef proposition_;
    ZEPH::expr_t source_;
};

// The common shape of the binary connectives.
class MitlBinary : public MitlExpr
{
public:
    void collectAtoms(std::vector<ExpressionRef>& atoms) override;
    bool hasNext() const override;

    const MitlExprRef& getLeft() const { return left_; }
    const MitlExprRef& getRight() const { return right_; }

protected:
    MitlBinary(const MitlExprRef& left, const MitlExprRef& right);

    MitlExprRef left_;
    MitlExprRef right_;
};

class MitlConj : public MitlBinary
{
public:
    MitlConj(const MitlExprRef& left, const MitlExprRef& right)
        : MitlBinary(left, right)
    {
    }

    void acceptMitl(MitlVisitor& visitor) override;
    void print(std::ostream& os) const override;
};

class MitlDisj : public MitlBinary
{
public:
    MitlDisj(const MitlExprRef& left, const MitlExprRef& right)
        : MitlBinary(left, right)
    {
    }

    void acceptMitl(MitlVisitor& visitor) override;
    void print(std::ostream& os) const override;
};

// Until and release over an interval relative to now.
class MitlBounded : public MitlBinary
{
public:
    double getLower() const { return lower_; }
    double getUpper() const { return upper_; }
    int32_t getStar() const { return star_; }

protected:
    MitlBounded(const MitlExprRef& left, const MitlExprRef& right, double lower, double upper,
                int32_t star)
        : MitlBinary(left, right), lower_(lower), upper_(upper), star_(star)
    {
    }
    void printBounded(std::ostream& os, char op) const;

private:
    double lower_;
    double upper_;
    int32_t star_;
};

// The right operand holds within the interval, the left one until then.
class MitlUntil : public MitlBounded
{
public:
    MitlUntil(const MitlExprRef& left, const MitlExprRef& right, double lower, double upper,
              int32_t star)
        : MitlBounded(left, right, lower, upper, star)
    {
    }

    void acceptMitl(MitlVisitor& visitor) override;
    void print(std::ostream& os) const override { printBounded(os, 'U'); }
};

// The right operand holds within the interval unless the left one has
// released it.
class MitlRelease : public MitlBounded
{
public:
    MitlRelease(const MitlExprRef& left, const MitlExprRef& right, double lower, double upper,
                int32_t star)
        : MitlBounded(left, right, lower, upper, star)
    {
    }

    void acceptMitl(MitlVisitor& visitor) override;
    void print(std::ostream& os) const override { printBounded(os, 'R'); }
};

class MitlNext : public MitlExpr
{
public:
    explicit MitlNext(const MitlExprRef& operand);

    void collectAtoms(std::vector<ExpressionRef>& atoms) override;
    void acceptMitl(MitlVisitor& visitor) override;
    bool hasNext() const override { return true; }
    void print(std::ostream& os) const override;

    const MitlExprRef& getOperand() const { return operand_; }

private:
    MitlExprRef operand_;
};

class MitlTrue : public MitlExpr
{
public:
    MitlTrue() : MitlExpr(true, 0) {}

    void collectAtoms(std::vector<ExpressionRef>&) override {}
    bool isTrue() const override { return true; }
    void acceptMitl(MitlVisitor& visitor) override;
    bool hasNext() const override { return false; }
    void print(std::ostream& os) const override { os << "(true)"; }
};

class MitlFalse : public MitlExpr
{
public:
    MitlFalse() : MitlExpr(true, 0) {}

    void collectAtoms(std::vector<ExpressionRef>&) override {}
    bool isFalse() const override { return true; }
    void acceptMitl(MitlVisitor& visitor) override;
    bool hasNext() const override { return false; }
    void print(std::ostream& os) const override { os << "(false)"; }
};

#endif
