#ifndef KORVEN_VERIFIER_FILTERS_SCALARSET_SCALARSET_INFO_H
#define KORVEN_VERIFIER_FILTERS_SCALARSET_SCALARSET_INFO_H

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "model/core/type.h"

class CompilerServices;
class Variable;

// What was laid out for one value of a scalarset: the processes (by their
// position in the System), state and meta variables and clocks that an
// array or process set indexed by the scalarset made for that value.
struct ScalarsetElement
{
    int32_t index = 0;
    std::vector<int32_t> locations;
    std::vector<Variable*> variables;
    std::vector<Variable*> metaVariables;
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
    std::vector<Variable*> data;
    std::vector<Variable*> metadata;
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
// Variables point into the System, which must outlive the records.
class ScalarsetInfo
{
public:
    // The compiler evaluates the bounds of scalar types.
    explicit ScalarsetInfo(CompilerServices& compiler);

    bool isEmpty() const { return scalarsets_.empty(); }
    // Whether a level indexed by a scalarset is open: what is laid out now
    // belongs to one of its elements.
    bool isCollecting() const
    {
        for (const Scalarset* context : contexts_)
            if (context != nullptr)
                return true;
        return false;
    }

    void enterArray(const ZEPH::type_t& indexType);
    // Hands what the innermost level collected to its scalarset's elements;
    // a level not indexed by a scalarset forgets it.
    void leaveArray();
    void pushIndex(int32_t index) { indexPath_.push_back(index); }
    void popIndex() { indexPath_.pop_back(); }

    void addVariable(const ZEPH::type_t& type, Variable* variable);
    void addMetaVariable(const ZEPH::type_t& type, Variable* variable);
    void addClock(int32_t clock);
    void addProcess(int32_t process);

    // The scalarset of the scalar type, made on first use.
    Scalarset& findScalarset(const ZEPH::type_t& type);

    // In the order the scalarsets were first met; entries never move.
    const std::list<Scalarset>& getScalarsets() const { return scalarsets_; }

private:
    // The element of every open level, made on first use.
    template <typename Add>
    void addToOpenLevels(Add add);

    std::vector<int32_t> indexPath_;
    std::vector<Scalarset*> contexts_;
    std::vector<std::map<int32_t, ScalarsetElement>> collections_;
    std::list<Scalarset> scalarsets_;
    CompilerServices* compiler_;
};

#endif
