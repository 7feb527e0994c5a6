/*
 * Implements the kinds of variable that expressions read and write. Variables kept in a state hold
 * only a slot, a word and mask, or a clock index, and work on the PublicState passed in, so one
 * object serves many states; a static variable keeps its value in itself. A setter that refuses a
 * value returns false and writes nothing, while an operation that a kind does not support throws
 * Bug. Block variables stand for whole arrays: they compute the place of cell k from the start of
 * the block, and makeCell() builds a single variable for the same cell.
 */
#include "verifier/system/variable.h"

#include <cstdint>
#include <utility>

#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/state.h"

Variable::Variable(bool constant, int32_t value, int32_t min, int32_t max, std::string name)
    : constant_(constant), value_(value), min_(min), max_(max), name_(std::move(name))
{
}

// A variable is itself an expression that reads one variable, so its own index joins its read set.
void Variable::setIndex(int32_t index)
{
    index_ = index;
    reads_.insert(index);
}

// Ignores the state, which suits kinds whose value is fixed at construction; kinds stored in a
// state override it.
int32_t Variable::getValue(PublicState*) { return value_; }

bool Variable::setValue(PublicState*, int32_t)
{
    throw Bug("Variable::setValue() should never be called.");
}

// Works through the kind's own getValue() and setValue(), so the range check there also covers the
// sum, and a refusal is passed on as false. At 5 in a range of 0 to 5, adding 1 asks for 6 and
// leaves the variable at 5.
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

// Clocks are not cells of the state's arrays, so the write goes through updateValue() with the
// clock index. A negative value is refused before the state is touched.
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

// The cast selects the const overload of getVariables(), so that a read does not take the path
// setValue() uses for writing.
int32_t StateVariable::getValue(PublicState* state)
{
    return static_cast<const PublicState*>(state)->getVariables()[slot_];
}

// Callers have to look at the result: outside min to max the cell keeps its old value, and false
// is the only sign of it.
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

// Yields exactly 0 or 1 whatever the bit's position; the masked word itself would be 8 for bit 3.
// The unsigned cast lets bit 31 be handled like the others.
int32_t readBit(const int32_t* cells, int32_t word, uint32_t mask)
{
    return (uint32_t(cells[word]) & mask) != 0 ? 1 : 0;
}

// Changes one bit and keeps the other 31, which may belong to other variables. Any non-zero value
// sets the bit, so writing 2 reads back as 1.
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

// The bit must lie in 0 to 31, since a wider shift is undefined. The mask is computed once here,
// so that reads and writes need no shift.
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

// Derived from the state rather than stored: the value is 1 exactly while the process is at this
// very Location object, compared by address.
int32_t LocationVariable::getValue(PublicState* state)
{
    return state->getLocation(process_) == location_ ? 1 : 0;
}

// Urgent is tested first and wins if both hold. For a location that is neither, the field stays
// empty, as in "7:location::P.a".
void LocationVariable::describe(std::ostream& os) const
{
    os << getIndex() << ":location:";
    if (location_->isUrgent())
        os << "urgent";
    else if (location_->isCommitted())
        os << "committed";
    os << ":" << getName();
}

// The range's lower end serves both as the initial value and as the first current one.
StaticVariable::StaticVariable(int32_t min, int32_t max, std::string name)
    : Variable(false, min, min, max, std::move(name)), current_(min)
{
}

// The value is kept in the object and the state is ignored, so a write is seen through whichever
// state is used next, and copying or restoring a state does not bring an old value back.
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

CellBlockVariable::CellBlockVariable(bool constant, int32_t value, int32_t min, int32_t max,
                                     std::string name,
                                     std::vector<std::pair<int32_t, int32_t>> dimensions)
    : Variable(constant, value, min, max, std::move(name)), dimensions_(std::move(dimensions)),
      count_(1)
{
    // Each pair is a lower bound and a length, and the product of the lengths is the number of
    // cells. Lengths 2 and 3 give 6, no dimensions give a single cell, and one zero length gives
    // none.
    for (const auto& dimension : dimensions_)
        count_ *= dimension.second;
}

// Only single cells have values, so callers go through cellValue() and setCellValue() with a cell
// number.
int32_t CellBlockVariable::getValue(PublicState*)
{
    throw Bug("A cell block has no value of its own");
}

bool CellBlockVariable::setValue(PublicState*, int32_t)
{
    throw Bug("A cell block has no value of its own");
}

// Splits k into indices from the last dimension to the first, so the last index varies fastest.
// For the dimensions {0, 2} and {1, 3}, k = 4 gives 1 + 4 % 3 = 2, then k = 1 and 0 + 1 % 2 = 1,
// hence "name[1][2]". The lengths must not be zero, as they divide k.
std::string CellBlockVariable::nameOf(const std::string& name,
                                      const std::vector<std::pair<int32_t, int32_t>>& dimensions,
                                      int32_t k)
{
    std::vector<int32_t> indices(dimensions.size());
    for (std::size_t d = dimensions.size(); d-- > 0;) {
        const auto [lower, length] = dimensions[d];
        indices[d] = lower + k % length;
        k /= length;
    }
    std::string text = name;
    for (int32_t index : indices)
        text += "[" + std::to_string(index) + "]";
    return text;
}

std::string CellBlockVariable::cellName(int32_t k) const
{
    // Constants have no names.
    if (getName().empty())
        return {};
    return nameOf(getName(), dimensions_, k);
}

// Describes the first cell for the whole block. An empty block writes nothing, since it has no
// cell 0 and its zero length could not divide a cell number.
void CellBlockVariable::describe(std::ostream& os) const
{
    if (count_ > 0)
        describeCell(os, 0);
}

IntegerBlockVariable::IntegerBlockVariable(std::string name,
                                           std::vector<std::pair<int32_t, int32_t>> dimensions,
                                           int32_t min, int32_t max, std::vector<int32_t> initial,
                                           int32_t fill, int32_t slot, bool meta)
    : CellBlockVariable(false, fill, min, max, std::move(name), std::move(dimensions)),
      initial_(std::move(initial)), slot_(slot), meta_(meta)
{
    // An empty list is accepted here, with fill kept as the block's initial value; a list that is
    // given must have one entry per cell.
    if (!initial_.empty() && int32_t(initial_.size()) != getCount())
        throw Bug("A cell block's initial values do not match its cells");
}

int32_t IntegerBlockVariable::cellValue(PublicState* state, int32_t k) const
{
    // Meta cells and ordinary cells sit in separate arrays, so the same slot number means
    // different cells in the two.
    if (meta_)
        return state->getMetaVariables()[slot_ + k];
    return static_cast<const PublicState*>(state)->getVariables()[slot_ + k];
}

bool IntegerBlockVariable::setCellValue(PublicState* state, int32_t k, int32_t value) const
{
    // One range serves the whole block, so each cell is checked against the same bounds, and a
    // refused value leaves its cell unchanged.
    if (!inRange(value))
        return false;
    (meta_ ? state->getMetaVariables() : state->getVariables())[slot_ + k] = value;
    return true;
}

// Cells take consecutive indices and consecutive slots: in a block with index 10 and slot 4, cell
// 2 shows as index 12 and slot 6.
void IntegerBlockVariable::describeCell(std::ostream& os, int32_t k) const
{
    os << getIndex() + k << (meta_ ? ":meta:" : ":var:") << getMin() << ":" << getMax() << ":"
       << cellInitialValue(k) << ":" << slot_ + k << ":" << cellName(k);
}

// The caller owns the new variable. It refers to the same slot as cell k, so writes through either
// are seen by both, but its index is not set here.
Variable* IntegerBlockVariable::makeCell(int32_t k) const
{
    if (meta_)
        return new MetaVariable(cellInitialValue(k), getMin(), getMax(), cellName(k), slot_ + k);
    return new StateVariable(cellInitialValue(k), getMin(), getMax(), cellName(k), slot_ + k);
}

BitBlockVariable::BitBlockVariable(std::string name,
                                   std::vector<std::pair<int32_t, int32_t>> dimensions,
                                   std::vector<bool> initial, int32_t word, bool meta)
    : CellBlockVariable(false, 0, 0, 1, std::move(name), std::move(dimensions)),
      initial_(std::move(initial)), word_(word), meta_(meta)
{
    // Unlike an integer block, a bit block has no fill value to fall back on, so the list must
    // always match the cell count.
    if (int32_t(initial_.size()) != getCount())
        throw Bug("A cell block's initial values do not match its cells");
}

// Each row, meaning a run of the last dimension, starts on a fresh word. Dimensions of lengths 3
// and 40 give 3 rows of (40 + 31) / 32 = 2 words, 6 in all, although 120 bits would fit in 4. The
// product is taken in 64 bits, but the result must fit in 32.
int32_t BitBlockVariable::wordCount(const std::vector<std::pair<int32_t, int32_t>>& dimensions)
{
    if (dimensions.empty())
        return 1;
    int64_t rows = 1;
    for (std::size_t d = 0; d + 1 < dimensions.size(); ++d)
        rows *= dimensions[d].second;
    return int32_t(rows * ((int64_t(dimensions.back().second) + 31) / 32));
}

// Must keep the layout that wordCount() reserves. With rows of 40, cell 75 is in row 1 at position
// 35, so its word is word_ + 1 * 2 + 35 / 32 = word_ + 3.
int32_t BitBlockVariable::wordOf(int32_t k) const
{
    const int32_t length = rowLength();
    return word_ + (k / length) * ((length + 31) / 32) + (k % length) / 32;
}

// Counts from the start of the row, not of the block, because rows begin on new words: cell 75
// with rows of 40 is at position 35, so bit 3 and mask 8.
uint32_t BitBlockVariable::maskOf(int32_t k) const
{
    return 1u << ((k % rowLength()) % 32);
}

int32_t BitBlockVariable::cellValue(PublicState* state, int32_t k) const
{
    const int32_t* cells = meta_ ? state->getMetaVariables() : state->getVariables();
    return readBit(cells, wordOf(k), maskOf(k));
}

bool BitBlockVariable::setCellValue(PublicState* state, int32_t k, int32_t value) const
{
    writeBit(meta_ ? state->getMetaVariables() : state->getVariables(), wordOf(k), maskOf(k),
             value);
    return true;
}

void BitBlockVariable::describeCell(std::ostream& os, int32_t k) const
{
    describeBit(os, getIndex() + k, meta_ ? ":meta:" : ":var:", cellInitialValue(k), wordOf(k),
                cellName(k));
}

// Repeats the arithmetic of maskOf() because the single-bit variables take a bit number and build
// the mask themselves. The caller owns the result, which shares its bit with cell k.
Variable* BitBlockVariable::makeCell(int32_t k) const
{
    const int32_t bit = (k % rowLength()) % 32;
    if (meta_)
        return new MetaBitVariable(cellName(k), bit, initial_[std::size_t(k)], wordOf(k));
    return new StateBitVariable(cellName(k), bit, initial_[std::size_t(k)], wordOf(k));
}

ConstantBlockVariable::ConstantBlockVariable(std::vector<std::pair<int32_t, int32_t>> dimensions,
                                             std::vector<int32_t> values)
    : CellBlockVariable(true, 0, INT32_MIN, INT32_MAX, {}, std::move(dimensions)),
      values_(std::move(values))
{
    if (int32_t(values_.size()) != getCount())
        throw Bug("A cell block's initial values do not match its cells");
}

// Takes only a first value instead of a list, so there is no size to check against the cell count.
ConstantBlockVariable::ConstantBlockVariable(std::vector<std::pair<int32_t, int32_t>> dimensions,
                                             int32_t first)
    : CellBlockVariable(true, 0, INT32_MIN, INT32_MAX, {}, std::move(dimensions)),
      first_(first)
{
}

bool ConstantBlockVariable::setCellValue(PublicState*, int32_t, int32_t) const
{
    throw Bug("Variable::setValue() should never be called.");
}

void ConstantBlockVariable::describeCell(std::ostream& os, int32_t k) const
{
    os << getIndex() + k << ":const:" << cellInitialValue(k);
}

Variable* ConstantBlockVariable::makeCell(int32_t k) const
{
    return new ConstantVariable(cellInitialValue(k));
}

// Evaluated for its effect: the new value goes through the variable's own setValue(), and the
// expression itself yields 0.
int32_t IncrementVariable::evaluate(PublicState* state)
{
    variable_->addValue(state, 1);
    return 0;
}
