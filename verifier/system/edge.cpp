#include "verifier/system/edge.h"

#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/system.h"

void Edge::accept(ModelVisitor& visitor) { visitor.visitEdge(*this); }

void Edge::setGuard(const ExpressionRef& integerGuard, const ExpressionRef& guard,
                    const std::string& text)
{
    integerGuard_ = integerGuard;
    guard_ = guard;
    guardText_ = text;
}

void Edge::setSync(const ExpressionRef& sync, const ChannelValues& values, const std::string& text)
{
    sync_ = sync;
    channelValues_ = values;
    syncText_ = text;
}

void Edge::setAssignment(const ExpressionRef& assignment, const std::string& text)
{
    assignment_ = assignment;
    assignmentText_ = text;
}

void Edge::setProbability(const ExpressionRef& probability, const std::string& text)
{
    probability_ = probability;
    probabilityText_ = text;
}

VariableSet Edge::getReads() const
{
    VariableSet reads;
    for (const ExpressionRef* e : {&guard_, &integerGuard_, &sync_, &assignment_})
        if (*e)
            reads.insert((*e)->getReads().begin(), (*e)->getReads().end());
    return reads;
}

VariableSet Edge::getWrites() const
{
    return assignment_ ? assignment_->getWrites() : VariableSet();
}

CopyOffsets Edge::getCopyOffsets() const
{
    CopyOffsets all;
    for (const OffsetCopy& copy : offsetCopies_)
        all.add(copy.offsets);
    return all;
}

VariableSet Edge::getClockWrites() const
{
    VariableSet writes = getWrites();
    writes.insert(clockWrites_.begin(), clockWrites_.end());
    return writes;
}

void Edge::computeClockUse(const System& system)
{
    clockUse_.assign(std::size_t(system.getClockCount() + 31) / 32, 0);
    for (const VariableSet& variables : {getReads(), getWrites()})
        for (int32_t clock : system.getClockIndices(variables))
            clockUse_[std::size_t(clock) / 32] |= 1u << (clock % 32);
}

void Edge::writeText(std::ostream& os, int32_t indentation) const
{
    for (int32_t i = 0; i < indentation; ++i)
        os << '\t';
    const std::string& process = process_->getName();
    os << process << "." << source_->getName() << "->" << process << "." << target_->getName()
       << " { " << guardText_ << ", " << syncText_ << ", " << assignmentText_ << " }";
}

void Edge::print(std::ostream&) const { throw Bug("Edge::print() should NOT be used !!"); }

void Edge::writeIds(std::ostream& os) const
{
    for (int32_t number : modelEdgeNumbers_)
        os << process_->getIndex() << " " << number + 1 << "\n";
}
