/*
 * Builds, copies, compares and rewrites expression trees made of shared, counted nodes. Nodes with
 * children come from build, which checks the child count against the kind before allocating;
 * leaves come from the constructor, and the factory then fills in value, symbol or type. The value
 * field does double duty: it is the child count for some kinds and plain data for others, so the
 * shape check, getSize and equal all depend on it. The copying operations start from clone, which
 * gives a node its own child array, and then replace handles in that array, leaving the source
 * tree untouched.
 */
#include "model/core/expression.h"

#include <boost/format.hpp>

#include <cassert>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

namespace ZEPH
{
    // The shared record behind a handle. The inherited count starts at 1, so the handle that
    // adopts a new record must not raise it again.
    struct expr_t::expr_data : detail::counted_t
    {
        position_t position;
        node_kind_t kind;
        // An integer lives in the low word, a double fills all 64 bits.
        uint64_t value;
        // Stays empty unless createIdentifier or one of the copying operations sets it; getSymbol
        // finds the symbol of a compound expression by descending instead.
        sym_t symbol;
        type_t type;
        // Length of sub, fixed at construction. Loops here run to nsub, while getSize recomputes
        // the number from kind and value; checkShape keeps the two equal.
        uint32_t nsub;
        // Null for leaves; may be a zero-length array. Declared last, so the
        // children go first (from the last to the first), then type and
        // symbol.
        std::unique_ptr<expr_t[]> sub;

        // A node without children, or with a child array of n empty handles.
        expr_data(const position_t& position, node_kind_t kind, uint64_t value, bool hasArray,
                  uint32_t n)
            : position(position), kind(kind), value(value), nsub(n),
              sub(hasArray ? new expr_t[n] : nullptr)
        {
        }
    };

    static uint64_t intBits(int32_t v)
    {
        // The cast to unsigned stops sign extension: -1 is stored as 0x00000000FFFFFFFF, so the
        // high word is 0 for each integer.
        return static_cast<uint32_t>(v);
    }

    static uint64_t doubleBits(double d)
    {
        uint64_t bits;
        // Copies the bit pattern without converting the number; reading the double through a
        // uint64_t pointer would break the aliasing rules.
        std::memcpy(&bits, &d, sizeof bits);
        return bits;
    }

    static uint32_t childrenOf(node_kind_t kind, int32_t value);

    // Every walk over a tree takes a node's children from its kind, so a
    // node whose child array does not have that length would lead the walks
    // past its end. Building one is a fault of the caller.
    static void checkShape(node_kind_t kind, int32_t value, uint32_t children)
    {
        // For example, an INLINE_IF with two children throws, since childrenOf gives 3. For LIST
        // the expected number is value itself, so value 3 needs three children.
        if (childrenOf(kind, value) != children)
            throw std::logic_error((boost::format("An expression of kind %1% cannot have %2% children") %
                                    static_cast<int32_t>(kind) % children)
                                       .str());
    }

    expr_t::expr_t() = default;

    expr_t::expr_t(node_kind_t kind, const position_t& pos)
    {
        // Value and child count are both 0 here, so leaves and count-valued kinds such as LIST
        // pass, while a kind of fixed arity such as NOT throws.
        checkShape(kind, 0, 0);
        // adopt is static and is merely reached through the member. It takes over the record's
        // initial count of 1, and the move assignment then releases the old null record, which
        // does nothing.
        data = data.adopt(new expr_data(pos, kind, 0, false, 0));
    }

    // Defaulted here rather than in the header because counted_ref changes the count and deletes
    // the record, which needs expr_data to be complete.
    expr_t::expr_t(const expr_t&) = default;
    expr_t& expr_t::operator=(const expr_t&) = default;
    expr_t::~expr_t() = default;

    // Like the other plain accessors, this dereferences the record, so the handle must not be
    // empty; getSize and getSymbol do accept an empty one.
    node_kind_t expr_t::getKind() const { return data->kind; }
    const position_t& expr_t::getPosition() const { return data->position; }

    // The number of children a node of the kind has, given its value field
    // (which counts them for the n-ary kinds).
    static uint32_t childrenOf(node_kind_t kind, int32_t value)
    {
        switch (kind)
        {
        case RATE:
        case NOT:
        case COS:
        case SIN:
        case LOG:
        case EXP:
        case SQRT:
        case RANDOM:
        case EF:
        case EG:
        case AF:
        case AG:
        case AG_STAR:
        case EF_STAR:
        case PMAX:
        case CONTROL:
        case EF_CONTROL:
        case CONTROL_TOPT_0:
        case IMPLEMENTATION:
        case SPECIFICATION:
        case SCENARIO:
        case POST_INCREMENT:
        case PRE_INCREMENT:
        case POST_DECREMENT:
        case PRE_DECREMENT:
        case UNARY_MINUS:
        case DOT:
        case SYNC:
        case MITL_FORMULA:
        case MITL_NEXT:
        case MITL_ATOM:
            return 1;
        case TIO_COMPOSITION:
        case TIO_CONJUNCTION:
        case SIMULATE:
        case SIMULATE_REACH:
        case TIO_STRUCT_COMPOSITION:
        case LIST:
        case FUNCALL:
            // The value is the count for these kinds, so changing it without resizing the child
            // array would make getSize disagree with nsub.
            return static_cast<uint32_t>(value);
        case CONTROL_TOPT_2:
        case INLINE_IF:
            return 3;
        case PROBA_BOX_GE:
        case PROBA_DIAMOND_GE:
        case PROBA_BOX:
        case PROBA_DIAMOND:
        case MITL_RELEASE:
        case MITL_UNTIL:
            return 4;
        case PROBA_EXP:
            return 5;
        case PROBA_CMP:
            return 8;
        case PATH_BOX:
        case PATH_DIAMOND:
        case IDENTIFIER:
        case CONSTANT:
        case DEADLOCK:
            return 0;
        default:
            // Numbers outside the range 0 to MITL_ATOM count as leaves, so the constructor accepts
            // them and build accepts them only with no children.
            if (kind < 0 || kind > MITL_ATOM)
                return 0;
            // Reached only by kinds without a case above, so a listed kind keeps its own arity
            // even if it lies within this range.
            if (kind >= DOUBLE && kind <= LSC_INSTANCE)
                return 0;
            // Every remaining kind is binary. A new kind of another arity needs its own case
            // above, or checkShape will demand two children for it.
            return 2;
        }
    }

    uint32_t expr_t::getSize() const
    {
        return data == nullptr ? 0 : childrenOf(data->kind, getValue());
    }

    type_t expr_t::getType() const { return data->type; }
    // Const applies to the handle alone: the type is written into the shared node, so a tree that
    // shares this node sees the change too.
    void expr_t::setType(const type_t& type) const { data->type = type; }
    int32_t expr_t::getValue() const { return static_cast<int32_t>(static_cast<uint32_t>(data->value)); }
    int32_t expr_t::getIndex() const { return getValue(); }
    int32_t expr_t::getSync() const { return getValue(); }

    double expr_t::getDouble() const
    {
        double d;
        // Reinterprets all 64 bits, so the result is meaningful only for a node whose value was
        // written by doubleBits; an integer constant is not converted.
        std::memcpy(&d, &data->value, sizeof d);
        return d;
    }

    expr_t& expr_t::getChild(uint32_t i) const
    {
        // Checked only in builds with assertions enabled. A leaf has nsub 0, so no index is valid
        // for it.
        assert(i < data->nsub);
        // The reference points into the node's own array: it lives as long as the node, and
        // assigning through it replaces the child for all holders of the node.
        return data->sub[i];
    }

    expr_t& expr_t::getChildRef(uint32_t i) const { return getChild(i); }
    // Returns a second handle of the same child node, not a new node; it stays usable after the
    // parent is gone.
    expr_t expr_t::getChildCopy(uint32_t i) const { return getChild(i); }

    sym_t expr_t::getSymbol() const
    {
        if (data == nullptr)
            return sym_t();
        switch (data->kind)
        {
        case IDENTIFIER:
            return data->symbol;
        case ASSIGN:
        case ASSIGN_PLUS:
        case ASSIGN_MINUS:
        case ASSIGN_DIV:
        case ASSIGN_MOD:
        case ASSIGN_MULT:
        case ASSIGN_AND:
        case ASSIGN_OR:
        case ASSIGN_XOR:
        case ASSIGN_LSHIFT:
        case ASSIGN_RSHIFT:
        case SCENARIO:
        case ARRAY:
        case PRE_INCREMENT:
        case PRE_DECREMENT:
        case DOT:
        case SYNC:
        case FUNCALL:
            // Descends through first children until an identifier or a kind without a symbol: for
            // a[i] := 3 it goes from ASSIGN to ARRAY to the identifier a.
            return data->nsub > 0 ? data->sub[0].getSymbol() : sym_t();
        case INLINE_IF:
        case COMMA:
            // Child 0 of a conditional is its condition, so child 1 is the first branch; for a
            // comma, child 1 is the right operand.
            return data->nsub > 1 ? data->sub[1].getSymbol() : sym_t();
        default:
            return sym_t();
        }
    }

    sym_t expr_t::findSymbol() const { return getSymbol(); }

    bool expr_t::operator<(const expr_t& other) const
    {
        if (data == nullptr || other.data == nullptr)
            return false;
        // std::less orders unrelated pointers consistently, which the built-in < does not promise.
        // The order follows addresses, so it can differ between runs and says nothing about
        // content.
        return std::less<const expr_data*>()(data.get(), other.data.get());
    }

    bool expr_t::equal(const expr_t& other) const
    {
        // Also settles two empty handles as equal, and skips the walk for shared subtrees.
        if (data == other.data)
            return true;
        if (data == nullptr || other.data == nullptr)
            return false;
        // The stored lengths, which the factories keep equal to getSize().
        uint32_t n = data->nsub;
        // Equal lengths must be established first, since the loop below indexes both child arrays
        // with one bound.
        if (n != other.data->nsub || data->kind != other.data->kind)
            return false;
        // Doubles are compared as numbers, not bits: 0.0 equals -0.0, and a NaN equals only its
        // own node through the shortcut above. The integer test would see just the low word.
        if (data->kind == DOUBLE ? getDouble() != other.getDouble() : getValue() != other.getValue())
            return false;
        if (data->symbol != other.data->symbol)
            return false;
        for (uint32_t i = 0; i < n; ++i)
            if (!data->sub[i].equal(other.data->sub[i]))
                return false;
        return true;
    }

    expr_t expr_t::clone() const
    {
        if (data == nullptr)
            return expr_t();
        expr_t copy;
        // Passes on whether an array exists, so a leaf stays without one and an empty list keeps
        // its zero-length array.
        copy.data = data.adopt(new expr_data(data->position, data->kind, data->value,
                                             data->sub != nullptr, data->nsub));
        copy.data->type = data->type;
        copy.data->symbol = data->symbol;
        for (uint32_t i = 0; i < data->nsub; ++i)
            copy.data->sub[i] = data->sub[i];
        return copy;
    }

    expr_t expr_t::deepCopy() const
    {
        if (data == nullptr)
            return expr_t();
        expr_t copy = clone();
        // Replaces handles in the clone's own array, so the source keeps its children. A node
        // reachable by two paths is copied once for each; symbols and types remain shared.
        // Recursion goes as deep as the tree.
        for (uint32_t i = 0; i < copy.data->nsub; ++i)
            copy.data->sub[i] = copy.data->sub[i].deepCopy();
        return copy;
    }

    expr_t expr_t::renameSymbol(const sym_t& from, const sym_t& to) const
    {
        if (data == nullptr)
            return expr_t();
        expr_t copy = clone();
        // Only the symbol changes; the node keeps the type it had under the old one.
        if (copy.data->symbol == from)
            copy.data->symbol = to;
        for (uint32_t i = 0; i < copy.data->nsub; ++i)
            copy.data->sub[i] = copy.data->sub[i].renameSymbol(from, to);
        return copy;
    }

    expr_t expr_t::rebindSymbols(const scope_t& first, const scope_t& second) const
    {
        if (data == nullptr)
            return expr_t();
        expr_t copy = clone();
        if (!data->symbol.empty())
        {
            std::string name = data->symbol.getName();
            sym_t found;
            // The second scope is asked only if the first is empty or does not know the name. Its
            // answer is not tested, so with no match in either, the node receives found as it then
            // stands.
            if (!(!first.empty() && first.resolve(name, found)) && !second.empty())
                second.resolve(name, found);
            copy.data->symbol = found;
        }
        for (uint32_t i = 0; i < copy.data->nsub; ++i)
            copy.data->sub[i] = copy.data->sub[i].rebindSymbols(first, second);
        return copy;
    }

    expr_t expr_t::subst(const sym_t& symbol, const expr_t& replacement) const
    {
        if (data == nullptr)
            return expr_t();
        // Returns the replacement's own node, so the position and type of the identifier give way
        // to those of the replacement.
        if (data->kind == IDENTIFIER && data->symbol == symbol)
            return replacement;
        if (getSize() == 0)
            return *this;
        expr_t copy = clone();
        // The replacement itself is not searched, so replacing x by x + 1 ends: x * x becomes (x +
        // 1) * (x + 1), with both operands the same node.
        for (uint32_t i = 0; i < copy.data->nsub; ++i)
            copy.data->sub[i] = data->sub[i].subst(symbol, replacement);
        return copy;
    }

    // ---------------------------------------------------------- factories

    expr_t expr_t::createConstant(int32_t value, const position_t& pos)
    {
        expr_t e(CONSTANT, pos);
        e.data->value = intBits(value);
        e.data->type = type_t::createPrimitive(INT);
        return e;
    }

    expr_t expr_t::createConstant(int32_t value, int32_t start, int32_t end)
    {
        return createConstant(value, position_t(start, end));
    }

    expr_t expr_t::createDouble(double value, const position_t& pos)
    {
        expr_t e(DOUBLE, pos);
        e.data->value = doubleBits(value);
        e.data->type = type_t::createPrimitive(DOUBLE);
        return e;
    }

    expr_t expr_t::createDouble(double value, int32_t start, int32_t end)
    {
        return createDouble(value, position_t(start, end));
    }

    expr_t expr_t::createIdentifier(const sym_t& symbol, const position_t& pos)
    {
        expr_t e(IDENTIFIER, pos);
        e.data->symbol = symbol;
        // An empty symbol is allowed and yields an identifier without a type.
        if (!symbol.empty())
            e.data->type = symbol.getType();
        return e;
    }

    expr_t expr_t::createIdentifier(const sym_t& symbol, int32_t start, int32_t end)
    {
        return createIdentifier(symbol, position_t(start, end));
    }

    // A node with the given children whose value field is value; refuses a
    // count that does not fit the kind before anything is built.
    expr_t expr_t::build(node_kind_t kind, const std::vector<expr_t>& children, int32_t value,
                         const position_t& pos, const type_t& type)
    {
        uint32_t n = static_cast<uint32_t>(children.size());
        checkShape(kind, value, n);
        expr_t e;
        // Always asks for an array, even for n = 0, so a LIST without children holds a zero-length
        // array rather than null.
        e.data = e.data.adopt(new expr_data(pos, kind, intBits(value), true, n));
        e.data->type = type;
        for (uint32_t i = 0; i < n; ++i)
            e.data->sub[i] = children[i];
        return e;
    }

    expr_t expr_t::createNary(node_kind_t kind, const std::vector<expr_t>& children,
                              const position_t& pos, const type_t& type)
    {
        // Three children give value 3, which childrenOf returns for LIST. A fixed-arity kind is
        // accepted too if the count fits, but then carries the count as its value, which equal
        // compares.
        return build(kind, children, static_cast<int32_t>(children.size()), pos, type);
    }

    expr_t expr_t::createNary(node_kind_t kind, const std::vector<expr_t>& children,
                              int32_t start, int32_t end, const type_t& type)
    {
        return createNary(kind, children, position_t(start, end), type);
    }

    // The fixed-arity factories share the n-ary layout; their value field is
    // 0 or the node's own value instead of the count.

    expr_t expr_t::createUnary(node_kind_t kind, const expr_t& child, const position_t& pos,
                               const type_t& type)
    {
        // With value 0, a count-valued kind such as FUNCALL expects no children and is refused
        // here; such nodes must come from createNary.
        return build(kind, {child}, 0, pos, type);
    }

    expr_t expr_t::createUnary(node_kind_t kind, const expr_t& child, int32_t start, int32_t end,
                               const type_t& type)
    {
        return createUnary(kind, child, position_t(start, end), type);
    }

    expr_t expr_t::createBinary(node_kind_t kind, const expr_t& left, const expr_t& right,
                                const position_t& pos, const type_t& type)
    {
        return build(kind, {left, right}, 0, pos, type);
    }

    expr_t expr_t::createBinary(node_kind_t kind, const expr_t& left, const expr_t& right,
                                int32_t start, int32_t end, const type_t& type)
    {
        return createBinary(kind, left, right, position_t(start, end), type);
    }

    expr_t expr_t::createTernary(node_kind_t kind, const expr_t& first, const expr_t& second,
                                 const expr_t& third, const position_t& pos, const type_t& type)
    {
        // Of the kinds in childrenOf, only INLINE_IF and CONTROL_TOPT_2 take three children;
        // others throw.
        return build(kind, {first, second, third}, 0, pos, type);
    }

    expr_t expr_t::createTernary(node_kind_t kind, const expr_t& first, const expr_t& second,
                                 const expr_t& third, int32_t start, int32_t end, const type_t& type)
    {
        return createTernary(kind, first, second, third, position_t(start, end), type);
    }

    expr_t expr_t::createDot(const expr_t& record, int32_t index, const position_t& pos,
                             const type_t& type)
    {
        // DOT has one child whatever its value, so the index is free to use the field. equal
        // therefore tells two fields of the same record apart.
        return build(DOT, {record}, index, pos, type);
    }

    expr_t expr_t::createDot(const expr_t& record, int32_t index, int32_t start, int32_t end,
                             const type_t& type)
    {
        return createDot(record, index, position_t(start, end), type);
    }

    expr_t expr_t::createSync(const expr_t& channel, int32_t direction, const position_t& pos)
    {
        // The direction goes into the value field, where getSync reads it; the node starts with an
        // empty type.
        return build(SYNC, {channel}, direction, pos, type_t());
    }

    expr_t expr_t::createSync(const expr_t& channel, int32_t direction, int32_t start, int32_t end)
    {
        return createSync(channel, direction, position_t(start, end));
    }

    expr_t expr_t::createDeadlock(const position_t& pos)
    {
        expr_t e(DEADLOCK, pos);
        // Typed at once, like the number constants, since it has no children from which a type
        // could be derived.
        e.data->type = type_t::createPrimitive(CONSTRAINT);
        return e;
    }

    expr_t expr_t::createDeadlock(int32_t start, int32_t end)
    {
        return createDeadlock(position_t(start, end));
    }
}
