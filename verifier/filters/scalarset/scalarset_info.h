#ifndef KORVEN_VERIFIER_FILTERS_SCALARSET_SCALARSET_INFO_H
#define KORVEN_VERIFIER_FILTERS_SCALARSET_SCALARSET_INFO_H

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "model/core/type.h"
#include "verifier/system/variable.h"

class CompilerServices;

// A variable that the record names, by its number in the System's variable
// list (which orders the variables) and the cell of the state that holds
// it: an integer cell, or a meta cell in the lists of meta variables. The
// cells of an array laid out as one block have no object each to point at,
// and a record of a million cells must cost little more than the cells.
struct ScalarsetCell
{
    int32_t index = 0;
    StateCell cell;

    int32_t read(const int32_t* cells) const { return cell.read(cells); }
    void write(int32_t* cells, int32_t value) const { cell.write(cells, value); }
    bool operator==(const ScalarsetCell& other) const
    {
        return index == other.index && cell.slot == other.cell.slot &&
               cell.mask == other.cell.mask;
    }
};

// What was laid out for one value of a scalarset: the processes (by their
// position in the System), state and meta variables and clocks that an
// array or process set indexed by the scalarset made for that value.
struct ScalarsetElement
{
    int32_t index = 0;
    std::vector<int32_t> locations;
    std::vector<ScalarsetCell> variables;
    std::vector<ScalarsetCell> metaVariables;
    std::vector<int32_t> clocks;
};

// A scalar type of the model. The k-th entry of a list of one element
// corresponds to the k-th entry of the same list of every other element:
// the same declaration laid out for another value. Symmetry reduction
// permutes the elements by that correspondence.
struct Scalarset
{
    int32_t size = 0;
    ZEPH::type_t type;
    // The variables whose values are elements of this scalarset.
    std::vector<ScalarsetCell> data;
    std::vector<ScalarsetCell> metadata;
    // Exactly size entries, entry i for the value i.
    std::vector<ScalarsetElement> elements;
};

// Whether two types name the same declared scalar type: const, meta and
// reference are looked through, then both must be named types of one name.
bool sameScalarset(const ZEPH::type_t& a, const ZEPH::type_t& b);

// Filled by the compiler while it lays the model out: which state belongs
// to which scalarset value. The compiler opens a level for every array and
// every process-set parameter it lays out, whether or not its index type is
// a scalarset, and notes each clock, variable and process it creates.
// Variables are noted by their number and cell, which stay valid as long
// as the System does.
class ScalarsetInfo
{
public:
    // The compiler evaluates the bounds of scalar types.
    explicit ScalarsetInfo(CompilerServices& compiler);

    bool isEmpty() const { return scalarsets_.empty(); }
    // Whether a level indexed by a scalarset is open: what is laid out now
    // belongs to one of its elements.
    bool isCollecting() const { return openScalarsets_ > 0; }
    // How many of the open levels are indexed by a scalarset: each keeps an
    // entry for whatever is laid out now.
    int32_t getCollectingLevels() const { return openScalarsets_; }

    void enterArray(const ZEPH::type_t& indexType);
    // Hands what the innermost level collected to its scalarset's elements;
    // a level not indexed by a scalarset forgets it.
    void leaveArray();
    void pushIndex(int32_t index) { indexPath_.push_back(index); }
    void popIndex() { indexPath_.pop_back(); }

    void addVariable(const ZEPH::type_t& type, const ScalarsetCell& variable);
    void addMetaVariable(const ZEPH::type_t& type, const ScalarsetCell& variable);
    // The variable by its object, which must be kept in a cell of the state
    // (Bug otherwise).
    void addVariable(const ZEPH::type_t& type, const Variable* variable);
    void addMetaVariable(const ZEPH::type_t& type, const Variable* variable);
    void addClock(int32_t clock);
    void addProcess(int32_t process);

    // The scalarset of the scalar type, made on first use.
    Scalarset& findScalarset(const ZEPH::type_t& type);

    // In the order the scalarsets were first met; entries never move.
    const std::list<Scalarset>& getScalarsets() const { return scalarsets_; }

private:
    // The element of every open level indexed by a scalarset, made on first
    // use; what the other levels would collect is forgotten when they close.
    template <typename Add>
    void addToOpenLevels(Add add);

    std::vector<int32_t> indexPath_;
    std::vector<Scalarset*> contexts_;
    std::vector<std::map<int32_t, ScalarsetElement>> collections_;
    std::list<Scalarset> scalarsets_;
    CompilerServices* compiler_;
    int32_t openScalarsets_ = 0;
};

#endif
