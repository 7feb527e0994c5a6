#include "verifier/system/variable.h"

#include <utility>

#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/state.h"

Variable::Variable(bool constant, int32_t value, int32_t min, int32_t max, std::string name)
    : constant_(constant), value_(value), min_(min), max_(max), name_(std::move(name))
{
}

void Variable::setIndex(int32_t index)
{
    index_ = index;
    reads_.insert(index);
}

int32_t Variable::getValue(PublicState*) { return value_; }

bool Variable::setValue(PublicState*, int32_t)
{
    throw Bug("Variable::setValue() should never be called.");
}

bool Variable::addValue(PublicState* state, int32_t delta)
{
    // Summed without signed overflow, which would be undefined.
    return setValue(state, int32_t(uint32_t(getValue(state)) + uint32_t(delta)));
}

void Variable::describe(std::ostream& os) const { os << index_ << ":unknown\n"; }

std::ostream& operator<<(std::ostream& os, const Variable& variable)
{
    variable.describe(os);
    return os;
}

void ConstantVariable::describe(std::ostream& os) const
{
    os << getIndex() << ":const:" << getInitialValue();
}

ClockVariable::ClockVariable(std::string name, int32_t clockIndex)
    : Variable(true, 0, 0, 1073741823, std::move(name)), clockIndex_(clockIndex)
{
}

bool ClockVariable::setValue(PublicState* state, int32_t value)
{
    if (value < 0)
        return false;
    state->updateValue(uint32_t(clockIndex_), value);
    return true;
}

void ClockVariable::describe(std::ostream& os) const
{
    os << getIndex() << ":clock:" << clockIndex_ << ":" << getName();
}

StateVariable::StateVariable(int32_t initial, int32_t min, int32_t max, std::string name,
                             int32_t slot)
    : Variable(false, initial, min, max, std::move(name)), slot_(slot)
{
}

int32_t StateVariable::getValue(PublicState* state)
{
    return static_cast<const PublicState*>(state)->getVariables()[slot_];
}

bool StateVariable::setValue(PublicState* state, int32_t value)
{
    if (!inRange(value))
        return false;
    state->getVariables()[slot_] = value;
    return true;
}

void StateVariable::describe(std::ostream& os) const
{
    os << getIndex() << ":var:" << getMin() << ":" << getMax() << ":" << getInitialValue() << ":"
       << slot_ << ":" << getName();
}

MetaVariable::MetaVariable(int32_t initial, int32_t min, int32_t max, std::string name,
                           int32_t slot)
    : Variable(false, initial, min, max, std::move(name)), slot_(slot)
{
}

int32_t MetaVariable::getValue(PublicState* state) { return state->getMetaVariables()[slot_]; }

bool MetaVariable::setValue(PublicState* state, int32_t value)
{
    if (!inRange(value))
        return false;
    state->getMetaVariables()[slot_] = value;
    return true;
}

void MetaVariable::describe(std::ostream& os) const
{
    os << getIndex() << ":meta:" << getMin() << ":" << getMax() << ":" << getInitialValue() << ":"
       << slot_ << ":" << getName();
}

namespace {

int32_t readBit(const int32_t* cells, int32_t word, uint32_t mask)
{
    return (uint32_t(cells[word]) & mask) != 0 ? 1 : 0;
}

void writeBit(int32_t* cells, int32_t word, uint32_t mask, int32_t value)
{
    const uint32_t cell = uint32_t(cells[word]);
    cells[word] = int32_t(value != 0 ? cell | mask : cell & ~mask);
}

void describeBit(std::ostream& os, int32_t index, const char* kind, int32_t initial,
                 int32_t word, const std::string& name)
{
    os << index << kind << 0 << ":" << 1 << ":" << initial << ":" << word << ":" << name;
}

} // namespace

StateBitVariable::StateBitVariable(std::string name, int32_t bit, bool initial, int32_t word)
    : Variable(false, initial ? 1 : 0, 0, 1, std::move(name)), mask_(1u << bit), word_(word)
{
}

int32_t StateBitVariable::getValue(PublicState* state)
{
    return readBit(state->getVariables(), word_, mask_);
}

bool StateBitVariable::setValue(PublicState* state, int32_t value)
{
    writeBit(state->getVariables(), word_, mask_, value);
    return true;
}

void StateBitVariable::describe(std::ostream& os) const
{
    describeBit(os, getIndex(), ":var:", getInitialValue(), word_, getName());
}

MetaBitVariable::MetaBitVariable(std::string name, int32_t bit, bool initial, int32_t word)
    : Variable(false, initial ? 1 : 0, 0, 1, std::move(name)), mask_(1u << bit), word_(word)
{
}

int32_t MetaBitVariable::getValue(PublicState* state)
{
    return readBit(state->getMetaVariables(), word_, mask_);
}

bool MetaBitVariable::setValue(PublicState* state, int32_t value)
{
    writeBit(state->getMetaVariables(), word_, mask_, value);
    return true;
}

void MetaBitVariable::describe(std::ostream& os) const
{
    describeBit(os, getIndex(), ":meta:", getInitialValue(), word_, getName());
}

LocationVariable::LocationVariable(std::string name, int32_t process, const Location* location)
    : Variable(false, 0, 0, 1, std::move(name)), process_(process), location_(location)
{
}

int32_t LocationVariable::getValue(PublicState* state)
{
    return state->getLocation(process_) == location_ ? 1 : 0;
}

void LocationVariable::describe(std::ostream& os) const
{
    os << getIndex() << ":location:";
    if (location_->isUrgent())
        os << "urgent";
    else if (location_->isCommitted())
        os << "committed";
    os << ":" << getName();
}

StaticVariable::StaticVariable(int32_t min, int32_t max, std::string name)
    : Variable(false, min, min, max, std::move(name)), current_(min)
{
}

bool StaticVariable::setValue(PublicState*, int32_t value)
{
    if (!inRange(value))
        return false;
    current_ = value;
    return true;
}

void StaticVariable::describe(std::ostream& os) const
{
    os << getIndex() << ":static:" << getMin() << ":" << getMax() << ":" << getName();
}

CellBlockVariable::CellBlockVariable(std::string name,
                                     std::vector<std::pair<int32_t, int32_t>> dimensions,
                                     int32_t min, int32_t max, std::vector<int32_t> initial,
                                     int32_t fill, int32_t slot)
    : Variable(false, fill, min, max, std::move(name)), dimensions_(std::move(dimensions)),
      initial_(std::move(initial)), count_(1), slot_(slot)
{
    for (const auto& dimension : dimensions_)
        count_ *= dimension.second;
    if (!initial_.empty() && int32_t(initial_.size()) != count_)
        throw Bug("A cell block's initial values do not match its cells");
}

int32_t CellBlockVariable::getValue(PublicState*)
{
    throw Bug("A cell block has no value of its own");
}

bool CellBlockVariable::setValue(PublicState*, int32_t)
{
    throw Bug("A cell block has no value of its own");
}

std::string CellBlockVariable::cellName(int32_t k) const
{
    std::vector<int32_t> indices(dimensions_.size());
    for (std::size_t d = dimensions_.size(); d-- > 0;) {
        const auto [lower, length] = dimensions_[d];
        indices[d] = lower + k % length;
        k /= length;
    }
    std::string text = getName();
    for (int32_t index : indices)
        text += "[" + std::to_string(index) + "]";
    return text;
}

void CellBlockVariable::describeCell(std::ostream& os, int32_t k) const
{
    os << getIndex() + k << ":var:" << getMin() << ":" << getMax() << ":" << cellInitialValue(k)
       << ":" << slot_ + k << ":" << cellName(k);
}

void CellBlockVariable::describe(std::ostream& os) const { describeCell(os, 0); }

int32_t IncrementVariable::evaluate(PublicState* state)
{
    variable_->addValue(state, 1);
    return 0;
}
