// Which symbols an expression reads, writes or denotes as a storage place.
// Calls of user functions are summarised by the function's record (its
// changes and depends sets, filled by the type checker).
#include <algorithm>

#include "model/core/expression.h"
#include "model/core/system.h"

namespace ZEPH {

namespace {

bool isAssignment(node_kind_t kind)
{
    return kind >= ASSIGN && kind <= ASSIGN_RSHIFT;
}

// The record of the user function a call invokes, or null when the callee
// is not a function with a record.
const funrec_t* calledFunction(const expr_t& call, sym_t& function)
{
    function = call.getChild(0).getSymbol();
    if (function.empty() || !function.getType().is(FUNCTION)) {
        return nullptr;
    }
    return static_cast<const funrec_t*>(function.getData());
}

bool intersects(const std::set<sym_t>& a, const std::set<sym_t>& b)
{
    for (const sym_t& s : a) {
        if (b.count(s) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

void expr_t::collectLvalueSymbols(std::set<sym_t>& symbols) const
{
    expr_t e = *this;
    while (!e.empty()) {
        switch (e.getKind()) {
        case IDENTIFIER:
            symbols.insert(e.getSymbol());
            return;
        case ARRAY:
        case PRE_INCREMENT:
        case PRE_DECREMENT:
        case DOT:
        case SYNC:
            e = e.getChildCopy(0);
            break;
        case INLINE_IF:
            e.getChild(1).collectLvalueSymbols(symbols);
            e = e.getChildCopy(2);
            break;
        case COMMA:
            e = e.getChildCopy(1);
            break;
        default:
            if (!isAssignment(e.getKind())) {
                return;
            }
            e = e.getChildCopy(0);
            break;
        }
    }
}

void expr_t::collectChangedSymbols(std::set<sym_t>& symbols) const
{
    if (empty()) {
        return;
    }
    for (uint32_t i = 0; i < getSize(); ++i) {
        getChild(i).collectChangedSymbols(symbols);
    }
    const node_kind_t kind = getKind();
    if (isAssignment(kind) || (kind >= POST_INCREMENT && kind <= PRE_DECREMENT)) {
        getChild(0).collectLvalueSymbols(symbols);
    } else if (kind == FUNCALL) {
        sym_t function;
        const funrec_t* record = calledFunction(*this, function);
        if (record == nullptr) {
            return;
        }
        symbols.insert(record->changes.begin(), record->changes.end());
        // Arguments passed to non-constant reference parameters are changed
        // too; child 0 of the function type is its return type and child 0
        // of the call the callee, so parameter i pairs with argument i.
        type_t type = function.getType();
        const uint32_t n = std::min(type.getSize(), getSize());
        for (uint32_t i = 1; i < n; ++i) {
            type_t parameter = type.getChild(i);
            if (parameter.is(REF) && !parameter.isConstant()) {
                getChild(i).collectLvalueSymbols(symbols);
            }
        }
    }
}

void expr_t::collectReadSymbols(std::set<sym_t>& symbols) const
{
    if (empty()) {
        return;
    }
    for (uint32_t i = 0; i < getSize(); ++i) {
        getChild(i).collectReadSymbols(symbols);
    }
    const node_kind_t kind = getKind();
    if (kind == IDENTIFIER) {
        symbols.insert(getSymbol());
    } else if (kind == FUNCALL) {
        sym_t function;
        if (const funrec_t* record = calledFunction(*this, function)) {
            symbols.insert(record->depends.begin(), record->depends.end());
        }
    }
}

bool expr_t::hasSideEffect() const
{
    std::set<sym_t> changed;
    collectChangedSymbols(changed);
    return !changed.empty();
}

bool expr_t::denotesAnyOf(const std::set<sym_t>& symbols) const
{
    std::set<sym_t> own;
    collectLvalueSymbols(own);
    return intersects(own, symbols);
}

bool expr_t::changesAnyOf(const std::set<sym_t>& symbols) const
{
    std::set<sym_t> own;
    collectChangedSymbols(own);
    return intersects(own, symbols);
}

bool expr_t::dependsOnAnyOf(const std::set<sym_t>& symbols) const
{
    std::set<sym_t> own;
    collectReadSymbols(own);
    return intersects(own, symbols);
}

}  // namespace ZEPH
