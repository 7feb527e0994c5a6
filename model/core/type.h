#pragma once

#include "model/core/counted.h"
#include "model/core/node_kind.h"
#include "model/core/position.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace ZEPH
{
    class expr_t;
    class sym_t;
    class scope_t;

    // Handle of a type node: a kind, a position, an optional expression (the
    // bound holders of a range carry their bound there) and labelled
    // children. Qualifiers such as const are wrapper nodes ("prefixes")
    // around the type they qualify. Nodes are shared and counted; the
    // operations that derive one type from another make new nodes. An empty
    // handle is the unknown type.
    class type_t
    {
    public:
        struct type_data;

        type_t();
        // A new node with n children, each with an empty label and type.
        type_t(node_kind_t kind, const position_t& pos, uint32_t n);
        type_t(const type_t&);
        type_t& operator=(const type_t&);
        ~type_t();

        bool empty() const { return data == nullptr; }

        node_kind_t getKind() const;  // UNKNOWN for an empty handle
        bool isUnknown() const;
        uint32_t getSize() const;     // children of this node, no look-through
        // The longest chain of nodes from this one down (0 for an empty
        // type), counting the expressions of bound holders and the types of
        // the variables their binders bind: how deep a walk over the type,
        // printing included, can go.
        uint32_t getDepth() const;
        type_t getChild(uint32_t i) const;
        const std::string& getLabel(uint32_t i) const;
        expr_t getExpression() const;
        position_t getPosition() const;

        bool operator==(const type_t& o) const { return data == o.data; }
        bool operator!=(const type_t& o) const { return data != o.data; }
        bool operator<(const type_t& o) const;

        // Whether this node (false for an empty handle) or a node of the given
        // kind is a prefix, a wrapper that the look-through operations step
        // into.
        bool isPrefix() const;
        static bool isPrefix(node_kind_t kind);

        // Kind test looking through prefixes, ranges, references and labels
        // (a double or computed-double node answers for itself alone).
        bool is(node_kind_t kind) const;

        // Element type of an array (or child i, e.g. a record field), seen
        // through references and labels; a prefix looked through is applied
        // again to the result.
        type_t getSub() const;
        type_t getSub(uint32_t i) const;
        type_t getArraySize() const;
        uint32_t getRecordSize() const;
        std::string getRecordLabel(uint32_t i) const;
        // (lower, upper) bound expressions of the range on the chain of
        // first children.
        std::pair<expr_t, expr_t> getRange() const;

        type_t strip() const;       // without prefixes, ranges, references, labels
        type_t stripArray() const;  // strip, then down through array elements
        int32_t findLabel(const std::string& name) const;

        bool isIntegral() const;    // int or bool
        bool isInvariant() const;   // ... or invariant
        bool isGuard() const;       // ... or guard
        bool isConstraint() const;  // ... or constraint
        bool isFormula() const;     // ... or formula
        bool isProbability() const; // probability or int
        bool isConstant() const;
        bool isNonConstant() const;

        // Copy in which the labels of LABEL nodes equal to from become to.
        type_t rename(const std::string& from, const std::string& to) const;
        // Copy in which the symbol is replaced in every attached expression.
        type_t subst(const sym_t& symbol, const expr_t& expr) const;

        std::string toString() const;       // long, bracketed text
        std::string toShortString() const;  // declaration-like text

        static type_t createPrimitive(node_kind_t kind, const position_t& pos = position_t());
        static type_t createPrimitive(node_kind_t kind, int32_t start, int32_t end);
        static type_t createPrefix(const type_t& type, node_kind_t kind, const position_t& pos = position_t());
        static type_t createPrefix(const type_t& type, node_kind_t kind, int32_t start, int32_t end);
        static type_t createLabel(const type_t& type, const std::string& name, const position_t& pos);
        static type_t createLabel(const type_t& type, const std::string& name, int32_t start, int32_t end);
        static type_t createRange(const type_t& base, const expr_t& lower, const expr_t& upper,
                                  const position_t& pos);
        static type_t createRange(const type_t& base, const expr_t& lower, const expr_t& upper,
                                  int32_t start, int32_t end);
        static type_t createArray(const type_t& element, const type_t& size, const position_t& pos);
        static type_t createArray(const type_t& element, const type_t& size, int32_t start, int32_t end);
        static type_t createRecord(const std::vector<type_t>& types, const std::vector<std::string>& names,
                                   const position_t& pos);
        static type_t createRecord(const std::vector<type_t>& types, const std::vector<std::string>& names,
                                   int32_t start, int32_t end);
        static type_t createFunction(const type_t& ret, const std::vector<type_t>& params,
                                     const std::vector<std::string>& names, const position_t& pos);
        static type_t createFunction(const type_t& ret, const std::vector<type_t>& params,
                                     const std::vector<std::string>& names, int32_t start, int32_t end);
        static type_t createTypeDef(const std::string& name, const type_t& type, const position_t& pos);
        static type_t createTypeDef(const std::string& name, const type_t& type, int32_t start, int32_t end);
        static type_t createProcess(const scope_t& scope, const position_t& pos);
        static type_t createProcess(const scope_t& scope, int32_t start, int32_t end);
        static type_t createInstance(const scope_t& scope, const position_t& pos);
        static type_t createInstance(const scope_t& scope, int32_t start, int32_t end);
        static type_t createLscInstance(const scope_t& scope, const position_t& pos);
        static type_t createLscInstance(const scope_t& scope, int32_t start, int32_t end);
        static type_t createProcessSet(const type_t& instance, const position_t& pos);
        static type_t createProcessSet(const type_t& instance, int32_t start, int32_t end);

    private:
        static type_t createScoped(node_kind_t kind, const scope_t& scope, const position_t& pos);
        detail::counted_ref<type_data> data;
    };

    // Writes the long text.
    std::ostream& operator<<(std::ostream& os, const type_t& type);
}

#include "model/core/symbol.h"
#include "model/core/expression.h"
