/*
 * Gives the nodes of a timed temporal formula their depth, traversal and text form. Each node
 * answers a visitor with the callback for its own kind, so the visitor needs no casts, while
 * collecting atoms and printing recurse through the operands. Depth is fixed in the constructors
 * from the operands, which must therefore exist before their parent.
 */
#include "verifier/system/mitl.h"

#include <algorithm>

#include "verifier/system/exceptions.h"

const VariableSet& MitlExpr::getReads() const
{
    throw Bug("getReads should not be called on MitlExpressions");
}

std::ostream& operator<<(std::ostream& os, const MitlExpr& formula)
{
    formula.print(os);
    return os;
}

// An atom has depth 1, whereas the constants true and false have depth 0. The proposition is what
// collectAtoms hands out; print uses the source.
MitlAtom::MitlAtom(const ExpressionRef& proposition, const ZEPH::expr_t& source)
    : MitlExpr(proposition->isTrivial(), 1), proposition_(proposition), source_(source)
{
}

void MitlAtom::collectAtoms(std::vector<ExpressionRef>& atoms) { atoms.push_back(proposition_); }

void MitlAtom::acceptMitl(MitlVisitor& visitor) { visitor.visitAtom(this); }

void MitlAtom::print(std::ostream& os) const { os << source_.toString(); }

// An atom joined with a conjunction of two atoms gets depth max(1, 2) + 1 = 3.
MitlBinary::MitlBinary(const MitlExprRef& left, const MitlExprRef& right)
    : MitlExpr(false, std::max(left->getDepth(), right->getDepth()) + 1), left_(left),
      right_(right)
{
}

void MitlBinary::collectAtoms(std::vector<ExpressionRef>& atoms)
{
    left_->collectAtoms(atoms);
    right_->collectAtoms(atoms);
}

bool MitlBinary::hasNext() const { return left_->hasNext() || right_->hasNext(); }

void MitlConj::acceptMitl(MitlVisitor& visitor) { visitor.visitConj(this); }

void MitlConj::print(std::ostream& os) const
{
    os << '(' << *left_ << "/\\" << *right_ << ')';
}

void MitlDisj::acceptMitl(MitlVisitor& visitor) { visitor.visitDisj(this); }

void MitlDisj::print(std::ostream& os) const
{
    os << '(' << *left_ << "\\/" << *right_ << ')';
}

// With operands a and b, bounds 2 and 5 and op U this prints (aU[2;5]b), or (aU[2;5]*b) when star_
// is not zero.
void MitlBounded::printBounded(std::ostream& os, char op) const
{
    os << '(' << *left_ << op << '[' << lower_ << ';' << upper_ << ']';
    if (star_ != 0)
        os << '*';
    os << *right_ << ')';
}

void MitlUntil::acceptMitl(MitlVisitor& visitor) { visitor.visitUntil(this); }

void MitlRelease::acceptMitl(MitlVisitor& visitor) { visitor.visitRelease(this); }

MitlNext::MitlNext(const MitlExprRef& operand)
    : MitlExpr(false, operand->getDepth() + 1), operand_(operand)
{
}

void MitlNext::collectAtoms(std::vector<ExpressionRef>& atoms) { operand_->collectAtoms(atoms); }

void MitlNext::acceptMitl(MitlVisitor& visitor) { visitor.visitNext(this); }

void MitlNext::print(std::ostream& os) const { os << "(X " << *operand_ << ')'; }

void MitlTrue::acceptMitl(MitlVisitor& visitor) { visitor.visitTrue(this); }

void MitlFalse::acceptMitl(MitlVisitor& visitor) { visitor.visitFalse(this); }
