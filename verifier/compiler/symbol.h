#ifndef KORVEN_VERIFIER_COMPILER_SYMBOL_H
#define KORVEN_VERIFIER_COMPILER_SYMBOL_H

#include <cstdint>
#include <ostream>
#include <string>

#include "base/object.h"
#include "model/core/expression.h"
#include "model/core/statement.h"
#include "model/core/symbol.h"
#include "model/core/type.h"

class Symbol;
using SymbolRef = base::ObjectRef<Symbol>;

// A node of the compiler's layout table: the map from the names of a checked
// model to the entries of the compiled system's variable list. The root
// stands for the global scope; below it hangs one node per declared name
// with storage, and below those the fields of a record, the element of an
// array, the object behind a reference, the levels, parameters and locals of
// a process and the result, parameters and locals of a function.
//
// The table makes the nodes from the model's scopes and types; the compiler
// fills in bounds, sizes and offsets. A node's entries are contiguous from
// its absolute index, the sum of its own offset and its ancestors'.
class Symbol : public base::Object, public ZEPH::AbstractStatementVisitor
{
public:
    Symbol() = default;
    ~Symbol() override;
    Symbol(const Symbol&) = delete;
    Symbol& operator=(const Symbol&) = delete;

    // Appends a node after the last child.
    Symbol* addChild(const std::string& name, const ZEPH::type_t& type);
    // The node, or subtree, of one declaration below this node; null for
    // void (which still appends a node, a function's "return value") and
    // for kinds without storage.
    Symbol* declare(const std::string& name, const ZEPH::type_t& type, void* data);
    // Declares every symbol of the scope in order, recording its position
    // and the symbol on the node made for it.
    void declareScope(const ZEPH::scope_t& scope);

    // The node of the model symbol among the children of this node, then of
    // each ancestor in turn; null when none has it.
    Symbol* find(const ZEPH::sym_t& symbol);
    // The first child whose id is the given one (a record field's index).
    Symbol* findChild(int32_t id) const;

    void setOffset(int32_t absolute);
    int32_t getOffset() const;

    // The node and its subtree, one line per node, children four blanks
    // further in; print(indent) writes to standard output and flushes.
    void print(const std::string& indent) const;
    void print(std::ostream& out, const std::string& indent) const;

    // While a function node is built: the symbols of each block and the
    // variable of each iteration become children of the function node.
    int32_t visitBlockStatement(ZEPH::BlockStatement& block) override;
    int32_t visitIterationStatement(ZEPH::IterationStatement& iteration) override;

    std::string name;
    ZEPH::type_t type;
    ZEPH::expr_t value;
    bool hasValue = false;
    bool isParameter = false;
    bool isReference = false;
    int32_t lower = 0;
    int32_t upper = 0;
    int32_t returnSlot = 0;
    int32_t size = 0;
    int32_t id = 0;
    ZEPH::sym_t symbol;
    int32_t offset = 0;
    void* data = nullptr;
    SymbolRef firstChild;
    SymbolRef lastChild;
    SymbolRef next;
    Symbol* parent = nullptr;
};

#endif
