/*
 * Builds and queries trees of shared type nodes. The factories allocate a node, fill its child
 * slots and then call measure, which derives the node's depth from the depths already stored in
 * its children, so trees are built from the leaves up. Queries such as is, strip and getSub step
 * through wrapper nodes by following child 0. The derivations rename and subst copy a tree node by
 * node and measure each copy, leaving the source as it was. Because nodes are shared between
 * handles, the code here writes to a node only while it is being built.
 */
#include "model/core/type.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ZEPH
{
    // One child slot of a node. The label sits in the slot rather than in the type, so the same
    // shared type node can appear under different names in different parents.
    struct type_child_t
    {
        std::string label;
        type_t type;
    };

    struct type_t::type_data : detail::counted_t
    {
        node_kind_t kind;
        position_t position;
        expr_t expr;
        uint32_t size;
        // Right as it stands for a node with no expression and no filled children. Once either is
        // set, measure has to run or the depth stays too small.
        uint32_t depth = 1;
        // Declared last, so the children go first (from the last to the
        // first, each its type before its label), then the expression.
        std::unique_ptr<type_child_t[]> children;

        // The child count is fixed here for the life of the node. With n of 0 the array pointer is
        // null, so access to children must be guarded by size.
        type_data(node_kind_t kind, const position_t& position, uint32_t n)
            : kind(kind), position(position), size(n), children(n ? new type_child_t[n] : nullptr)
        {
        }
    };

    // The longest chain of expression nodes from e down, where a binder
    // counts the type of its bound variable below it (its text shows that
    // type). Walked without recursion: it measures what the recursive
    // walks may not be handed.
    static uint32_t expressionDepth(const expr_t& e)
    {
        uint32_t deepest = 0;
        // Pending nodes, each with its level, the root being level 1. The pointers refer into the
        // tree of e, which must stay unchanged during the walk.
        std::vector<std::pair<const expr_t*, uint32_t>> open;
        if (!e.empty())
            open.emplace_back(&e, 1);
        while (!open.empty())
        {
            // Copies the entry out; a reference into the vector would dangle after the pop_back
            // that follows.
            auto [node, level] = open.back();
            open.pop_back();
            uint32_t reach = level;
            node_kind_t kind = node->getKind();
            // The variable's type hangs below the binder, so a binder at level 2 whose variable
            // has a type of depth 3 reaches level 5. The type's depth is read from its node, not
            // walked again.
            if ((kind == FORALL || kind == EXISTS || kind == SUM) && node->getSize() > 0)
            {
                sym_t bound = node->getChild(0).getSymbol();
                if (!bound.empty())
                    reach = level + bound.getType().getDepth();
            }
            deepest = std::max(deepest, reach);
            // Empty children are skipped here, so each entry popped from the stack can be queried
            // directly.
            for (uint32_t i = 0; i < node->getSize(); ++i)
                if (!node->getChild(i).empty())
                    open.emplace_back(&node->getChild(i), level + 1);
        }
        return deepest;
    }

    // Records the depth of a node once its children and expression are set.
    static void measure(type_t::type_data& node)
    {
        // Looks only one level down, since children must have been measured before they were
        // attached. An expression of depth 2 with children of depth 1 and 4 gives this node depth
        // 5.
        uint32_t deepest = expressionDepth(node.expr);
        for (uint32_t i = 0; i < node.size; ++i)
            deepest = std::max(deepest, node.children[i].type.getDepth());
        // Saturates at the maximum; wrapping round to 0 would make a very deep node look like an
        // empty type.
        node.depth = deepest == UINT32_MAX ? deepest : deepest + 1;
    }

    // Construction, copying and destruction are defined in this file because type_data is complete
    // only here; the header just declares it.
    type_t::type_t() = default;

    type_t::type_t(node_kind_t kind, const position_t& pos, uint32_t n)
        : data(decltype(data)::adopt(new type_data(kind, pos, n)))
    {
    }

    type_t::type_t(const type_t&) = default;
    type_t& type_t::operator=(const type_t&) = default;
    type_t::~type_t() = default;

    // An empty handle answers like a childless UNKNOWN node, which lets callers switch on the kind
    // or loop over the size without a null test. Only its depth, 0, differs from that of a real
    // node.
    node_kind_t type_t::getKind() const { return data ? data->kind : UNKNOWN; }
    bool type_t::isUnknown() const { return data == nullptr || data->kind == UNKNOWN; }
    uint32_t type_t::getSize() const { return data ? data->size : 0; }
    uint32_t type_t::getDepth() const { return data ? data->depth : 0; }

    type_t type_t::getChild(uint32_t i) const
    {
        // The handle must not be empty, and the index is checked only in builds with assertions
        // enabled.
        assert(i < data->size);
        return data->children[i].type;
    }

    // The reference points into the node, so it is valid only while some handle keeps that node
    // alive.
    const std::string& type_t::getLabel(uint32_t i) const
    {
        assert(i < data->size);
        return data->children[i].label;
    }

    // Unlike getKind and getSize, these two need a non-empty handle.
    expr_t type_t::getExpression() const { return data->expr; }
    position_t type_t::getPosition() const { return data->position; }

    bool type_t::operator<(const type_t& other) const
    {
        // Orders by node address, in step with operator==, so two separately built but identical
        // types are different keys. std::less guarantees a total order even for unrelated
        // pointers, but that order can vary between runs.
        return std::less<const type_data*>()(data.get(), other.data.get());
    }

    bool type_t::isPrefix(node_kind_t kind)
    {
        // Decides by exclusion: a kind neither listed nor inside the ranges below counts as a
        // prefix. A new or moved enumerator in node_kind_t can therefore change the answer, and
        // with it every look-through operation.
        switch (kind)
        {
        case RATE:
        case FRACTION:
        case ARRAY:
        case FORMULA:
        case BRANCHPOINT:
        case PROCESS:
        case PROCESS_SET:
        case INSTANCE:
        case FUNCTION:
        case LSC_INSTANCE:
            return false;
        default:
            return !((kind >= UNKNOWN && kind <= CONSTRAINT) || (kind >= TIOGRAPH && kind <= REF) ||
                     kind == TYPEDEF);
        }
    }

    bool type_t::isPrefix() const { return data != nullptr && isPrefix(data->kind); }

    // The wrappers that every look-through operation steps into. A wrapper
    // kind made without children ends the chain.
    static bool hasInner(const type_t& t)
    {
        return t.getSize() > 0;
    }

    bool type_t::is(node_kind_t kind) const
    {
        node_kind_t own = getKind();
        if (own == DOUBLE || own == DOUBLE_VALUE)
            return own == kind;
        // Tested before stepping inwards, so wrappers can be found too: for a REF around a RANGE
        // over INT, asking for REF, RANGE or INT gives true. It also makes an empty handle match
        // UNKNOWN.
        if (own == kind)
            return true;
        if (own == UNKNOWN)
            return false;
        if ((isPrefix() || own == RANGE || own == REF || own == LABEL) && hasInner(*this))
            return getChild(0).is(kind);
        return false;
    }

    type_t type_t::getSub() const { return getSub(0); }

    type_t type_t::getSub(uint32_t i) const
    {
        if (data == nullptr)
            return type_t();
        node_kind_t own = data->kind;
        // References and labels are dropped from the result, whereas a prefix is put back below.
        if (own == REF || own == LABEL)
            return hasInner(*this) ? getChild(0).getSub(i) : type_t();
        // A prefix around an array of INT yields that prefix around INT, so the qualifier carries
        // over to the element. The wrapper is a new node with a default position, so two calls
        // give handles that compare unequal. An index past the end yields the prefix around an
        // empty type.
        if (isPrefix())
            return hasInner(*this) ? createPrefix(getChild(0).getSub(i), own) : type_t();
        return i < data->size ? getChild(i) : type_t();
    }

    type_t type_t::getArraySize() const
    {
        if (data == nullptr)
            return type_t();
        if (data->kind == REF || data->kind == LABEL || isPrefix())
            return hasInner(*this) ? getChild(0).getArraySize() : type_t();
        // Child 1 is where createArray puts the size. The kind is not checked, so the caller must
        // know this is an array; a record would give its second field.
        return data->size > 1 ? getChild(1) : type_t();
    }

    uint32_t type_t::getRecordSize() const
    {
        if (data == nullptr)
            return 0;
        if ((data->kind == REF || data->kind == LABEL || isPrefix()) && hasInner(*this))
            return getChild(0).getRecordSize();
        return data->size;
    }

    std::string type_t::getRecordLabel(uint32_t i) const
    {
        if (data == nullptr)
            return std::string();
        if ((data->kind == REF || data->kind == LABEL || isPrefix()) && hasInner(*this))
            return getChild(0).getRecordLabel(i);
        return i < data->size ? data->children[i].label : std::string();
    }

    std::pair<expr_t, expr_t> type_t::getRange() const
    {
        if (data == nullptr)
            return {};
        // Children 1 and 2 are the holder nodes made by createRange. The outermost range wins if
        // ranges are nested.
        if (data->kind == RANGE && data->size >= 3)
            return {data->children[1].type.getExpression(), data->children[2].type.getExpression()};
        // Follows child 0 whatever the kind, so an array of a ranged type reports the range of its
        // element.
        return hasInner(*this) ? getChild(0).getRange() : std::pair<expr_t, expr_t>();
    }

    type_t type_t::strip() const
    {
        if (data == nullptr || data->kind == UNKNOWN)
            return *this;
        // A TYPEDEF is not a wrapper in this sense, so stripping stops there, as it does at arrays
        // and records. The result is the existing inner node, not a copy.
        if ((isPrefix() || data->kind == RANGE || data->kind == REF || data->kind == LABEL) && hasInner(*this))
            return getChild(0).strip();
        return *this;
    }

    type_t type_t::stripArray() const
    {
        type_t t = strip();
        // Strips again at each level because an element can have wrappers of its own: an array of
        // REF to an array of RANGE over INT ends at INT.
        while (t.getKind() == ARRAY && hasInner(t))
            t = t.getChild(0).strip();
        return t;
    }

    int32_t type_t::findLabel(const std::string& name) const
    {
        // The returned index counts the children of the stripped type, not of this node. With
        // duplicate labels the lowest index is returned.
        type_t t = strip();
        for (uint32_t i = 0; i < t.getSize(); ++i)
            if (t.getLabel(i) == name)
                return static_cast<int32_t>(i);
        return -1;
    }

    // Each test up to isFormula accepts whatever the one before it accepts, so a bool passes them
    // all. isProbability stands outside this chain and does not take a bool.
    bool type_t::isIntegral() const { return is(INT) || is(BOOL); }
    bool type_t::isInvariant() const { return is(INVARIANT) || isIntegral(); }
    bool type_t::isGuard() const { return is(GUARD) || isInvariant(); }
    bool type_t::isConstraint() const { return is(CONSTRAINT) || isGuard(); }
    bool type_t::isFormula() const { return is(FORMULA) || isConstraint(); }
    bool type_t::isProbability() const { return is(PROBABILITY) || is(INT); }

    // Whether every part of t is constant (or, with wantConstant unset, every
    // part is not): a record asks each field, a prefix or array its element.
    // Processes, instances and functions are neither.
    static bool constancy(const type_t& t, bool wantConstant)
    {
        switch (t.getKind())
        {
        case CONSTANT:
            // Settles the whole subtree; what lies under the wrapper is not examined.
            return wantConstant;
        case PROCESS:
        case INSTANCE:
        case FUNCTION:
        case LSC_INSTANCE:
            return false;
        case RECORD:
            // One field with the wrong answer decides for the record. A record without fields
            // passes both tests.
            for (uint32_t i = 0; i < t.getSize(); ++i)
                if (!constancy(t.getChild(i), wantConstant))
                    return false;
            return true;
        default:
            // A leaf reached without meeting CONSTANT is non-constant, and so is an empty handle.
            // For an array only the element is asked, not the size.
            return hasInner(t) ? constancy(t.getChild(0), wantConstant) : !wantConstant;
        }
    }

    bool type_t::isConstant() const { return constancy(*this, true); }
    // Not the negation of isConstant: a record with one constant and one plain field fails both
    // tests.
    bool type_t::isNonConstant() const { return constancy(*this, false); }

    type_t type_t::rename(const std::string& from, const std::string& to) const
    {
        if (data == nullptr)
            return type_t();
        // Copies the whole tree even if no label matches, so the result never compares equal to a
        // non-empty source.
        type_t copy(data->kind, data->position, data->size);
        copy.data->expr = data->expr;
        for (uint32_t i = 0; i < data->size; ++i)
        {
            copy.data->children[i].label = data->children[i].label;
            copy.data->children[i].type = data->children[i].type.rename(from, to);
        }
        // Only LABEL nodes are renamed, whose name is kept on child 0. Record fields, parameters
        // and typedef names equal to from stay as they are.
        if (data->kind == LABEL && data->size > 0 && copy.data->children[0].label == from)
            copy.data->children[0].label = to;
        measure(*copy.data);
        return copy;
    }

    type_t type_t::subst(const sym_t& symbol, const expr_t& expr) const
    {
        if (data == nullptr)
            return type_t();
        type_t copy(data->kind, data->position, data->size);
        for (uint32_t i = 0; i < data->size; ++i)
        {
            copy.data->children[i].label = data->children[i].label;
            // Recursing into the children also reaches range bounds, because these are expressions
            // held by child nodes of the range.
            copy.data->children[i].type = data->children[i].type.subst(symbol, expr);
        }
        if (!data->expr.empty())
            copy.data->expr = data->expr.subst(symbol, expr);
        // The depth cannot be taken over from the source, since the replacement may be deeper: if
        // a bound's expression grows from depth 1 to 3, its holder goes from 2 to 4.
        measure(*copy.data);
        return copy;
    }

    // ---------------------------------------------------------- factories

    type_t type_t::createPrimitive(node_kind_t kind, const position_t& pos)
    {
        // No call to measure is needed, as the preset depth of 1 fits a node with neither children
        // nor expression.
        return type_t(kind, pos, 0);
    }

    // The overloads taking start and end, here and below, only pack the two into a position_t; the
    // node is built just as in the position versions.
    type_t type_t::createPrimitive(node_kind_t kind, int32_t start, int32_t end)
    {
        return createPrimitive(kind, position_t(start, end));
    }

    type_t type_t::createPrefix(const type_t& type, node_kind_t kind, const position_t& pos)
    {
        type_t t(kind, pos, 1);
        // An empty type still fills the slot, so the size is 1 and look-through operations step in
        // and meet an empty handle.
        t.data->children[0].type = type;
        measure(*t.data);
        return t;
    }

    type_t type_t::createPrefix(const type_t& type, node_kind_t kind, int32_t start, int32_t end)
    {
        return createPrefix(type, kind, position_t(start, end));
    }

    type_t type_t::createLabel(const type_t& type, const std::string& name, const position_t& pos)
    {
        type_t t(LABEL, pos, 1);
        t.data->children[0].type = type;
        // The name goes on the child slot, where rename looks for it.
        t.data->children[0].label = name;
        measure(*t.data);
        return t;
    }

    type_t type_t::createLabel(const type_t& type, const std::string& name, int32_t start, int32_t end)
    {
        return createLabel(type, name, position_t(start, end));
    }

    type_t type_t::createRange(const type_t& base, const expr_t& lower, const expr_t& upper,
                               const position_t& pos)
    {
        type_t t(RANGE, pos, 3);
        t.data->children[0].type = base;
        // A child can only be a type, so each bound is carried by an UNKNOWN node that serves as
        // holder for the expression.
        t.data->children[1].type = type_t(UNKNOWN, pos, 0);
        t.data->children[1].type.data->expr = lower;
        // The holders must be measured before the range itself, which reads their stored depths.
        // With a base of depth 1 and bounds of depth 1 and 3, the holders get 2 and 4 and the
        // range gets 5.
        measure(*t.data->children[1].type.data);
        t.data->children[2].type = type_t(UNKNOWN, pos, 0);
        t.data->children[2].type.data->expr = upper;
        measure(*t.data->children[2].type.data);
        measure(*t.data);
        return t;
    }

    type_t type_t::createRange(const type_t& base, const expr_t& lower, const expr_t& upper,
                               int32_t start, int32_t end)
    {
        return createRange(base, lower, upper, position_t(start, end));
    }

    type_t type_t::createArray(const type_t& element, const type_t& size, const position_t& pos)
    {
        type_t t(ARRAY, pos, 2);
        // This order is relied on elsewhere: child 0 is the element that getSub, stripArray and
        // the constancy test follow, and child 1 is the size.
        t.data->children[0].type = element;
        t.data->children[1].type = size;
        measure(*t.data);
        return t;
    }

    type_t type_t::createArray(const type_t& element, const type_t& size, int32_t start, int32_t end)
    {
        return createArray(element, size, position_t(start, end));
    }

    type_t type_t::createRecord(const std::vector<type_t>& types, const std::vector<std::string>& names,
                                const position_t& pos)
    {
        type_t t(RECORD, pos, static_cast<uint32_t>(types.size()));
        for (size_t i = 0; i < types.size(); ++i)
        {
            t.data->children[i].type = types[i];
            // Names may be fewer than types, leaving the remaining fields with empty labels;
            // surplus names are ignored.
            if (i < names.size())
                t.data->children[i].label = names[i];
        }
        measure(*t.data);
        return t;
    }

    type_t type_t::createRecord(const std::vector<type_t>& types, const std::vector<std::string>& names,
                                int32_t start, int32_t end)
    {
        return createRecord(types, names, position_t(start, end));
    }

    type_t type_t::createFunction(const type_t& ret, const std::vector<type_t>& params,
                                  const std::vector<std::string>& names, const position_t& pos)
    {
        // The return type takes child 0, unlabelled, and parameter i goes to child i + 1. Two
        // parameters thus give three children, with the parameters at 1 and 2.
        type_t t(FUNCTION, pos, static_cast<uint32_t>(params.size() + 1));
        t.data->children[0].type = ret;
        for (size_t i = 0; i < params.size(); ++i)
        {
            t.data->children[i + 1].type = params[i];
            if (i < names.size())
                t.data->children[i + 1].label = names[i];
        }
        measure(*t.data);
        return t;
    }

    type_t type_t::createFunction(const type_t& ret, const std::vector<type_t>& params,
                                  const std::vector<std::string>& names, int32_t start, int32_t end)
    {
        return createFunction(ret, params, names, position_t(start, end));
    }

    type_t type_t::createTypeDef(const std::string& name, const type_t& type, const position_t& pos)
    {
        type_t t(TYPEDEF, pos, 1);
        t.data->children[0].type = type;
        // Stored like the name of a LABEL, but neither changed by rename nor looked through by
        // strip.
        t.data->children[0].label = name;
        measure(*t.data);
        return t;
    }

    type_t type_t::createTypeDef(const std::string& name, const type_t& type, int32_t start, int32_t end)
    {
        return createTypeDef(name, type, position_t(start, end));
    }

    type_t type_t::createScoped(node_kind_t kind, const scope_t& scope, const position_t& pos)
    {
        // Takes a snapshot: child i gets the type and name that symbol i has now, and symbols
        // added to the scope later do not appear in the type.
        uint32_t n = scope.getSize();
        type_t t(kind, pos, n);
        for (uint32_t i = 0; i < n; ++i)
        {
            sym_t symbol = scope.getSymbol(i);
            t.data->children[i].type = symbol.getType();
            t.data->children[i].label = symbol.getName();
        }
        measure(*t.data);
        return t;
    }

    type_t type_t::createProcess(const scope_t& scope, const position_t& pos)
    {
        return createScoped(PROCESS, scope, pos);
    }

    type_t type_t::createProcess(const scope_t& scope, int32_t start, int32_t end)
    {
        return createScoped(PROCESS, scope, position_t(start, end));
    }

    type_t type_t::createInstance(const scope_t& scope, const position_t& pos)
    {
        return createScoped(INSTANCE, scope, pos);
    }

    type_t type_t::createInstance(const scope_t& scope, int32_t start, int32_t end)
    {
        return createScoped(INSTANCE, scope, position_t(start, end));
    }

    type_t type_t::createLscInstance(const scope_t& scope, const position_t& pos)
    {
        return createScoped(LSC_INSTANCE, scope, pos);
    }

    type_t type_t::createLscInstance(const scope_t& scope, int32_t start, int32_t end)
    {
        return createScoped(LSC_INSTANCE, scope, position_t(start, end));
    }

    type_t type_t::createProcessSet(const type_t& instance, const position_t& pos)
    {
        // Counts the node's own children without looking through wrappers, so the caller should
        // pass the bare instance type. An empty handle gives 0, which keeps the loop from touching
        // its null data.
        uint32_t n = instance.getSize();
        type_t t(PROCESS_SET, pos, n);
        for (uint32_t i = 0; i < n; ++i)
        {
            // The child types are shared with the instance, not copied; only the slots are new.
            t.data->children[i].type = instance.data->children[i].type;
            t.data->children[i].label = instance.data->children[i].label;
        }
        measure(*t.data);
        return t;
    }

    type_t type_t::createProcessSet(const type_t& instance, int32_t start, int32_t end)
    {
        return createProcessSet(instance, position_t(start, end));
    }
}
