#ifndef KORVEN_VERIFIER_SYSTEM_VARIABLE_H
#define KORVEN_VERIFIER_SYSTEM_VARIABLE_H

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "verifier/system/expression.h"

class Location;
class System;

// Where a scalar variable keeps its value in a state: an integer cell, or a
// meta cell for a meta variable, whole, or the one bit of it that the mask
// names. A slot below 0 is no cell of a state.
struct StateCell
{
    int32_t slot = -1;
    uint32_t mask = 0;

    int32_t read(const int32_t* cells) const
    {
        return mask == 0 ? cells[slot] : (uint32_t(cells[slot]) & mask) != 0 ? 1 : 0;
    }
    void write(int32_t* cells, int32_t value) const
    {
        if (mask == 0)
            cells[slot] = value;
        else
            cells[slot] = int32_t(value != 0 ? uint32_t(cells[slot]) | mask
                                             : uint32_t(cells[slot]) & ~mask);
    }
};

// A named value of the compiled model. Reading one in a guard or property is
// evaluating it; updates and the initial state store through setValue, which
// refuses a value outside the range rather than storing it.
class Variable : public TrivialExpression
{
public:
    // Variables are never visited.
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override { return getValue(state); }
    bool isConstant() const override { return constant_; }

    virtual int32_t getValue(PublicState* state);
    // False when the value is refused; the state is then unchanged.
    virtual bool setValue(PublicState* state, int32_t value);
    bool addValue(PublicState* state, int32_t delta);
    // A cell block stands for many variables of the system's list.
    virtual bool isCellBlock() const { return false; }
    // The cell of the state that holds the value; none for a variable that
    // is not kept in a state's integer or meta cells.
    virtual StateCell getStateCell() const { return {}; }
    std::string getName() const { return name_; }
    virtual void describe(std::ostream& os) const;

    int32_t getIndex() const { return index_; }
    int32_t getInitialValue() const { return value_; }
    int32_t getMin() const { return min_; }
    int32_t getMax() const { return max_; }

protected:
    Variable(bool constant, int32_t value, int32_t min, int32_t max, std::string name);

    bool inRange(int32_t value) const { return value >= min_ && value <= max_; }

private:
    friend class System;
    // The position in the system's list; a variable always reads itself.
    void setIndex(int32_t index);

    int32_t index_ = 0;
    bool constant_;
    int32_t value_;
    int32_t min_;
    int32_t max_;
    std::string name_;
};

std::ostream& operator<<(std::ostream& os, const Variable& variable);

class ConstantVariable : public Variable
{
public:
    explicit ConstantVariable(int32_t value) : Variable(true, value, value, value, {}) {}

    void describe(std::ostream& os) const override;
};

// Evaluates to its clock index, which is what clock constraints and byte code
// need; the clock's value lives in the state's zone.
class ClockVariable : public Variable
{
public:
    ClockVariable(std::string name, int32_t clockIndex);

    int32_t getValue(PublicState*) override { return clockIndex_; }
    // Resets the clock; a negative value is refused.
    bool setValue(PublicState* state, int32_t value) override;
    void describe(std::ostream& os) const override;

    int32_t getClockIndex() const { return clockIndex_; }

private:
    int32_t clockIndex_;
};

// A bounded integer in the state's integer cells.
class StateVariable : public Variable
{
public:
    StateVariable(int32_t initial, int32_t min, int32_t max, std::string name, int32_t slot);

    int32_t getValue(PublicState* state) override;
    bool setValue(PublicState* state, int32_t value) override;
    void describe(std::ostream& os) const override;

    int32_t getSlot() const { return slot_; }
    StateCell getStateCell() const override { return {slot_, 0}; }

private:
    int32_t slot_;
};

// A bounded integer in the state's meta cells.
class MetaVariable : public Variable
{
public:
    MetaVariable(int32_t initial, int32_t min, int32_t max, std::string name, int32_t slot);

    int32_t getValue(PublicState* state) override;
    bool setValue(PublicState* state, int32_t value) override;
    void describe(std::ostream& os) const override;

    int32_t getSlot() const { return slot_; }
    StateCell getStateCell() const override { return {slot_, 0}; }

private:
    int32_t slot_;
};

// One element of a packed boolean array: bit (element mod 32) of an integer
// cell. Any non-zero value sets the bit.
class StateBitVariable : public Variable
{
public:
    StateBitVariable(std::string name, int32_t bit, bool initial, int32_t word);

    int32_t getValue(PublicState* state) override;
    bool setValue(PublicState* state, int32_t value) override;
    void describe(std::ostream& os) const override;

    uint32_t getMask() const { return mask_; }
    int32_t getWord() const { return word_; }
    StateCell getStateCell() const override { return {word_, mask_}; }

private:
    uint32_t mask_;
    int32_t word_;
};

// A packed boolean element in a meta cell.
class MetaBitVariable : public Variable
{
public:
    MetaBitVariable(std::string name, int32_t bit, bool initial, int32_t word);

    int32_t getValue(PublicState* state) override;
    bool setValue(PublicState* state, int32_t value) override;
    void describe(std::ostream& os) const override;

    uint32_t getMask() const { return mask_; }
    int32_t getWord() const { return word_; }
    StateCell getStateCell() const override { return {word_, mask_}; }

private:
    uint32_t mask_;
    int32_t word_;
};

// True in exactly the states whose process is in the location.
class LocationVariable : public Variable
{
public:
    LocationVariable(std::string name, int32_t process, const Location* location);

    int32_t getValue(PublicState* state) override;
    void describe(std::ostream& os) const override;

    int32_t getProcess() const { return process_; }
    const Location* getLocation() const { return location_; }

private:
    int32_t process_;
    const Location* location_;
};

// A value of the system rather than of a state: every state reads the same
// value, and a write through any state is seen by all.
class StaticVariable : public Variable
{
public:
    StaticVariable(int32_t min, int32_t max, std::string name);

    int32_t getValue(PublicState*) override { return current_; }
    bool setValue(PublicState* state, int32_t value) override;
    void describe(std::ostream& os) const override;

private:
    int32_t current_;
};

// The cells of an array of one scalar kind: consecutive variables of the
// system's list, the last index of the array varying fastest, for which one
// object stands at every cell's place in the list: a million objects, each
// far larger than the cell it names, would make such an array unaffordable.
// The system makes a cell an object of its own (as it would have been laid
// out alone) only when it is asked for by itself. The block's index is its
// first cell's; cells are counted from 0 within it.
class CellBlockVariable : public Variable
{
public:
    bool isCellBlock() const override { return true; }
    // A block has no value of its own: Bug.
    int32_t getValue(PublicState* state) override;
    bool setValue(PublicState* state, int32_t value) override;
    void describe(std::ostream& os) const override;

    int32_t getCount() const { return count_; }
    // Cell k as "name[i][j]"; empty for a block without a name.
    std::string cellName(int32_t k) const;
    // Cell k of an array of the dimensions named name, as "name[i][j]".
    static std::string nameOf(const std::string& name,
                              const std::vector<std::pair<int32_t, int32_t>>& dimensions,
                              int32_t k);
    virtual int32_t cellInitialValue(int32_t k) const = 0;
    virtual int32_t cellMin(int32_t) const { return getMin(); }
    virtual int32_t cellMax(int32_t) const { return getMax(); }
    virtual int32_t cellValue(PublicState* state, int32_t k) const = 0;
    // False when the value is refused; the state is then unchanged.
    virtual bool setCellValue(PublicState* state, int32_t k, int32_t value) const = 0;
    // The description of cell k, as its own object would give it.
    virtual void describeCell(std::ostream& os, int32_t k) const = 0;
    // Cell k's own object, not yet in the system.
    virtual Variable* makeCell(int32_t k) const = 0;
    // The integer cell of the state that holds cell k whole, where the byte
    // code reads and writes it in place; -1 when there is none.
    virtual int32_t integerSlot(int32_t) const { return -1; }
    // The cell of the state (integer or meta, as the block's) that holds
    // cell k; none for constants.
    virtual StateCell cellOf(int32_t) const { return {}; }

protected:
    // Per dimension, outermost first: the first index and the length.
    CellBlockVariable(bool constant, int32_t value, int32_t min, int32_t max, std::string name,
                      std::vector<std::pair<int32_t, int32_t>> dimensions);

    // The length of the last dimension: a row.
    int32_t rowLength() const { return dimensions_.empty() ? 1 : dimensions_.back().second; }

private:
    std::vector<std::pair<int32_t, int32_t>> dimensions_;
    int32_t count_;
};

// Bounded integers (or scalars) in consecutive integer or meta cells of the
// state, with one range. Integer cells are read and written in place by the
// byte code, which takes their range from the block.
class IntegerBlockVariable : public CellBlockVariable
{
public:
    // Cell k starts at initial[k], or at fill when initial is empty.
    IntegerBlockVariable(std::string name, std::vector<std::pair<int32_t, int32_t>> dimensions,
                         int32_t min, int32_t max, std::vector<int32_t> initial, int32_t fill,
                         int32_t slot, bool meta);

    int32_t cellInitialValue(int32_t k) const override
    {
        return initial_.empty() ? getInitialValue() : initial_[std::size_t(k)];
    }
    int32_t cellValue(PublicState* state, int32_t k) const override;
    bool setCellValue(PublicState* state, int32_t k, int32_t value) const override;
    void describeCell(std::ostream& os, int32_t k) const override;
    Variable* makeCell(int32_t k) const override;
    int32_t integerSlot(int32_t k) const override { return meta_ ? -1 : slot_ + k; }
    StateCell cellOf(int32_t k) const override { return {slot_ + k, 0}; }

    bool isMeta() const { return meta_; }

private:
    std::vector<int32_t> initial_;
    int32_t slot_;
    bool meta_;
};

// Booleans packed into the integer or meta cells of the state, each row of
// the last dimension from a cell of its own, 32 elements to a cell: element
// j of a row is bit j mod 32 of the row's cell j / 32.
class BitBlockVariable : public CellBlockVariable
{
public:
    BitBlockVariable(std::string name, std::vector<std::pair<int32_t, int32_t>> dimensions,
                     std::vector<bool> initial, int32_t word, bool meta);

    // The cells a block of the dimensions takes.
    static int32_t wordCount(const std::vector<std::pair<int32_t, int32_t>>& dimensions);

    int32_t cellInitialValue(int32_t k) const override { return initial_[std::size_t(k)] ? 1 : 0; }
    int32_t cellValue(PublicState* state, int32_t k) const override;
    bool setCellValue(PublicState* state, int32_t k, int32_t value) const override;
    void describeCell(std::ostream& os, int32_t k) const override;
    Variable* makeCell(int32_t k) const override;
    StateCell cellOf(int32_t k) const override { return {wordOf(k), maskOf(k)}; }

    bool isMeta() const { return meta_; }

private:
    int32_t wordOf(int32_t k) const;
    uint32_t maskOf(int32_t k) const;

    std::vector<bool> initial_;
    int32_t word_;
    bool meta_;
};

// Constants: the values of a constant array, or the numbers of the channels
// of an array of channels, consecutive from the first. Like any constant,
// they have no name.
class ConstantBlockVariable : public CellBlockVariable
{
public:
    ConstantBlockVariable(std::vector<std::pair<int32_t, int32_t>> dimensions,
                          std::vector<int32_t> values);
    ConstantBlockVariable(std::vector<std::pair<int32_t, int32_t>> dimensions, int32_t first);

    int32_t cellInitialValue(int32_t k) const override
    {
        return values_.empty() ? first_ + k : values_[std::size_t(k)];
    }
    int32_t cellMin(int32_t k) const override { return cellInitialValue(k); }
    int32_t cellMax(int32_t k) const override { return cellInitialValue(k); }
    int32_t cellValue(PublicState*, int32_t k) const override { return cellInitialValue(k); }
    // Bug, as for any constant.
    bool setCellValue(PublicState* state, int32_t k, int32_t value) const override;
    void describeCell(std::ostream& os, int32_t k) const override;
    Variable* makeCell(int32_t k) const override;

private:
    std::vector<int32_t> values_;
    int32_t first_ = 0;
};

// Adds 1 to its variable each time it is evaluated and yields 0; the system
// runs one after every transition to count the search depth.
class IncrementVariable : public TrivialExpression
{
public:
    explicit IncrementVariable(Variable* variable) : variable_(variable) {}

    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override;

    Variable* getVariable() const { return variable_; }

private:
    Variable* variable_;
};

#endif
