#pragma once

#include "model/core/counted.h"
#include "model/core/node_kind.h"
#include "model/core/position.h"
// Default arguments below need type_t complete.
#include "model/core/type.h"

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

namespace ZEPH
{
    class type_t;
    class sym_t;
    class scope_t;

    // Handle of an expression node. Nodes are shared and counted, and stay
    // mutable: setType and writes through getChild change the one node every
    // holder sees (the type checker types trees in place). A node has
    // exactly getSize() children; the factories and the constructor throw
    // std::logic_error for a number of children that does not fit the kind.
    class expr_t
    {
    public:
        struct expr_data;

        expr_t();
        // A new node with value 0, no symbol, no type and no children.
        expr_t(node_kind_t kind, const position_t& pos);
        expr_t(const expr_t&);
        expr_t& operator=(const expr_t&);
        ~expr_t();

        bool empty() const { return data == nullptr; }

        node_kind_t getKind() const;
        const position_t& getPosition() const;
        uint32_t getSize() const;  // 0 for an empty handle
        type_t getType() const;
        void setType(const type_t& type) const;
        int32_t getValue() const;  // the low word of the value field
        int32_t getIndex() const;  // field index of a DOT node
        int32_t getSync() const;   // direction of a SYNC node (sync_direction_t)
        double getDouble() const;  // the double of a DOUBLE node
        expr_t& getChild(uint32_t i) const;
        expr_t& getChildRef(uint32_t i) const;
        expr_t getChildCopy(uint32_t i) const;

        // The symbol the expression denotes: an identifier's own; the target
        // of an assignment, subscript, prefix increment, field selection,
        // synchronisation or call; the first branch of a conditional; the
        // right side of a comma; otherwise (x++ included) none.
        sym_t getSymbol() const;
        sym_t findSymbol() const;  // same as getSymbol

        bool operator==(const expr_t& o) const { return data == o.data; }
        bool operator<(const expr_t& o) const;

        // Structural equality: kinds, values, symbols (identity) and children;
        // types and positions are ignored.
        bool equal(const expr_t& other) const;
        expr_t clone() const;     // new node sharing the children
        expr_t deepCopy() const;  // copy of the whole tree
        expr_t renameSymbol(const sym_t& from, const sym_t& to) const;
        // Deep copy whose symbols are resolved again by name in first, then
        // (when not found and second is not empty) in second.
        expr_t rebindSymbols(const scope_t& first, const scope_t& second) const;
        // Copy in which identifiers of the symbol become the replacement
        // (shared). Nodes with children are new, leaves are shared.
        expr_t subst(const sym_t& symbol, const expr_t& replacement) const;

        // Symbol collection and side-effect tests over the tree.
        void collectLvalueSymbols(std::set<sym_t>& symbols) const;
        void collectChangedSymbols(std::set<sym_t>& symbols) const;
        void collectReadSymbols(std::set<sym_t>& symbols) const;
        bool hasSideEffect() const;
        bool denotesAnyOf(const std::set<sym_t>& symbols) const;
        bool changesAnyOf(const std::set<sym_t>& symbols) const;
        bool dependsOnAnyOf(const std::set<sym_t>& symbols) const;

        int32_t getPrecedence() const;
        // The expression in the modelling language; with assignFlag an
        // assignment is written " := ". Throws std::runtime_error for kinds
        // without a text.
        std::string toString(bool assignFlag = false) const;
        // The text of a query as its user would write it: as toString, but
        // a binder names its type as declared, "forall (i : id_t) ...".
        std::string toQueryText() const;

        static expr_t createConstant(int32_t value, const position_t& pos = position_t());
        static expr_t createConstant(int32_t value, int32_t start, int32_t end);
        static expr_t createDouble(double value, const position_t& pos = position_t());
        static expr_t createDouble(double value, int32_t start, int32_t end);
        static expr_t createIdentifier(const sym_t& symbol, const position_t& pos = position_t());
        static expr_t createIdentifier(const sym_t& symbol, int32_t start, int32_t end);
        static expr_t createNary(node_kind_t kind, const std::vector<expr_t>& children,
                                 const position_t& pos = position_t(), const type_t& type = type_t());
        static expr_t createNary(node_kind_t kind, const std::vector<expr_t>& children,
                                 int32_t start, int32_t end, const type_t& type = type_t());
        static expr_t createUnary(node_kind_t kind, const expr_t& child,
                                  const position_t& pos = position_t(), const type_t& type = type_t());
        static expr_t createUnary(node_kind_t kind, const expr_t& child,
                                  int32_t start, int32_t end, const type_t& type = type_t());
        static expr_t createBinary(node_kind_t kind, const expr_t& left, const expr_t& right,
                                   const position_t& pos = position_t(), const type_t& type = type_t());
        static expr_t createBinary(node_kind_t kind, const expr_t& left, const expr_t& right,
                                   int32_t start, int32_t end, const type_t& type = type_t());
        static expr_t createTernary(node_kind_t kind, const expr_t& first, const expr_t& second,
                                    const expr_t& third, const position_t& pos = position_t(),
                                    const type_t& type = type_t());
        static expr_t createTernary(node_kind_t kind, const expr_t& first, const expr_t& second,
                                    const expr_t& third, int32_t start, int32_t end,
                                    const type_t& type = type_t());
        static expr_t createDot(const expr_t& record, int32_t index,
                                const position_t& pos = position_t(), const type_t& type = type_t());
        static expr_t createDot(const expr_t& record, int32_t index, int32_t start, int32_t end,
                                const type_t& type = type_t());
        static expr_t createSync(const expr_t& channel, int32_t direction, const position_t& pos = position_t());
        static expr_t createSync(const expr_t& channel, int32_t direction, int32_t start, int32_t end);
        static expr_t createDeadlock(const position_t& pos = position_t());
        static expr_t createDeadlock(int32_t start, int32_t end);

    private:
        static expr_t build(node_kind_t kind, const std::vector<expr_t>& children, int32_t value,
                            const position_t& pos, const type_t& type);
        detail::counted_ref<expr_data> data;
    };

    // Writes toString() without the assignment flag.
    std::ostream& operator<<(std::ostream& os, const expr_t& expr);

    // Precedence of a kind (higher binds tighter); throws std::runtime_error
    // "Strange expression" for kinds that have none.
    int32_t precedenceOf(node_kind_t kind);
    // Appends the text of a non-empty expression to the buffer.
    void printExpression(const expr_t& expr, bool assignFlag, std::string& buffer);
    // Appends the bound prefix of a probability or simulate query ("#<=",
    // "<=" or "x<=") for its bound-kind child.
    void printBound(const expr_t& boundKind, std::string& buffer);
}

#include "model/core/symbol.h"
