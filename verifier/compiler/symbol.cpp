/*
 * Builds a tree of nodes that mirrors a model's scopes and types, then answers lookups and offset
 * queries on it. declareScope hands each symbol to declare, which picks a shape by type and calls
 * itself for elements, fields, parameters and locals; for a function the new node itself visits
 * the body and collects what its blocks declare. Nodes are linked in through addChild alone. A
 * parent owns its first child and each sibling owns the next, while the parent pointer is plain
 * and holds nothing.
 */
#include "verifier/compiler/symbol.h"

#include <iostream>
#include <utility>

#include "model/core/system.h"

using namespace ZEPH;

namespace {

// Drops a chain of siblings one by one, so that a scope of many thousand
// declarations does not destroy itself through as many nested calls.
void releaseChain(SymbolRef& head)
{
    // The next link is moved out before its node is dropped, so the node's destructor finds no
    // siblings left to release. The walk ends at a node that someone else also holds, and the rest
    // of the chain stays alive behind it.
    SymbolRef node = std::move(head);
    while (node && node->references() == 1) {
        SymbolRef after = std::move(node->next);
        node = std::move(after);
    }
}

// The type with the reference removed and its prefixes (const and the like)
// rebuilt around what is left.
type_t withoutReference(const type_t& type)
{
    // An empty or childless type has nothing to unwrap, and getChild(0) below would have no child
    // to return.
    if (type.empty() || type.getSize() == 0)
        return type;
    const node_kind_t kind = type.getKind();
    if (kind == REF)
        return type.getChild(0);
    if (type.isPrefix())
        return type_t::createPrefix(withoutReference(type.getChild(0)), kind, type.getPosition());
    if (kind == LABEL)
        return type_t::createLabel(withoutReference(type.getChild(0)), type.getLabel(0),
                                   type.getPosition());
    return type;
}

// The function node of a function type, through any wrapper.
type_t functionOf(type_t type)
{
    // When no function is found this ends at a childless or empty type, which is why declare
    // checks the size of the result before it takes a child.
    while (!type.empty() && type.getKind() != FUNCTION && type.getSize() > 0)
        type = type.getChild(0);
    return type;
}

// Guards the cast at the end of declare: a declaration is read as a varrec_t just when this holds.
// Processes and functions are refused first, since their data are other structures. A record needs
// one integer field, so a record of a clock and an int qualifies; other types with children are
// judged by their first child.
bool holdsIntegerData(const type_t& type)
{
    if (type.empty())
        return false;
    switch (type.getKind()) {
    case PROCESS:
    case PROCESS_SET:
    case INSTANCE:
    case FUNCTION:
    case LSC_INSTANCE:
        return false;
    default:
        break;
    }
    if (type.isIntegral())
        return true;
    if (type.getKind() == RECORD) {
        for (uint32_t i = 0; i < type.getSize(); ++i)
            if (holdsIntegerData(type.getChild(i)))
                return true;
        return false;
    }
    return type.getSize() > 0 && holdsIntegerData(type.getChild(0));
}

} // namespace

Symbol::~Symbol()
{
    releaseChain(next);
    // lastChild is a second reference to the chain's last node. Dropping it first lets that count
    // fall to one, so the loop in releaseChain can run to the end.
    lastChild = nullptr;
    releaseChain(firstChild);
}

// The returned pointer is borrowed: the node lives as long as the sibling chain that holds it.
Symbol* Symbol::addChild(const std::string& childName, const type_t& childType)
{
    SymbolRef child(new Symbol);
    child->name = childName;
    child->type = childType;
    child->parent = this;
    if (lastChild)
        lastChild->next = child;
    else
        firstChild = child;
    lastChild = child;
    return child.get();
}

Symbol* Symbol::declare(const std::string& declaredName, const type_t& declaredType, void* declaration)
{
    Symbol* node = nullptr;
    if (declaredType.is(REF)) {
        // A reference becomes two nodes of the same name, the reference and below it the object it
        // stands for. The inner one gets no declaration and therefore no initial value.
        node = addChild(declaredName, declaredType);
        node->isReference = true;
        node->declare(declaredName, withoutReference(declaredType), nullptr);
    } else if (declaredType.is(INT) || declaredType.is(BOOL) || declaredType.is(CLOCK) ||
               declaredType.is(CHANNEL) || declaredType.is(LOCATION) ||
               declaredType.is(SCALAR) || declaredType.is(COST)) {
        node = addChild(declaredName, declaredType);
    } else if (declaredType.is(ARRAY)) {
        node = addChild(declaredName, declaredType);
        // The element receives the array's own declaration, so for integer data it carries the
        // same initialiser expression as the array.
        node->declare("", declaredType.getSub(), declaration);
    } else if (declaredType.is(RECORD)) {
        node = addChild(declaredName, declaredType);
        for (uint32_t i = 0; i < declaredType.getRecordSize(); ++i)
            if (Symbol* field = node->declare(declaredType.getRecordLabel(i),
                                              declaredType.getSub(i), nullptr))
                field->id = int32_t(i);
    } else if (declaredType.is(PROCESS) || declaredType.is(PROCESS_SET)) {
        node = addChild(declaredName, declaredType);
        node->data = declaration;
        const auto* instance = static_cast<const instantiation_t*>(declaration);
        if (instance == nullptr)
            return node;
        Symbol* level = node;
        // Each unbound parameter adds one nested level, and parameters and locals hang from the
        // deepest. With unbound 2 the chain is node, level 1, level 2, and find called from there
        // climbs back through all three.
        for (int32_t k = 0; k < instance->unbound; ++k) {
            level = level->addChild(declaredName, declaredType);
            level->data = declaration;
        }
        const automaton_t* templ = instance->templ;
        for (uint32_t i = 0; i < instance->parameters.getSize(); ++i) {
            sym_t parameter = instance->parameters.getSymbol(i);
            Symbol* p = level->declare(parameter.getName(), parameter.getType(),
                                       parameter.getData());
            if (p == nullptr)
                continue;
            // The id is the position in the template's frame, not in the parameter list; a
            // parameter that the frame lacks gets 0.
            const int32_t position = templ ? templ->frame.indexOfSymbol(parameter) : -1;
            p->id = position < 0 ? 0 : position;
            p->symbol = parameter;
            p->isParameter = true;
            p->hasValue = true;
            auto bound = instance->mapping.find(parameter);
            // This replaces whatever value declare took from the parameter's own data. A parameter
            // without an argument keeps hasValue set but has an empty expression.
            p->value = bound == instance->mapping.end() ? expr_t() : bound->second;
        }
        if (templ) {
            // The first templ->unbound entries of the frame are skipped, yet ids stay frame
            // positions: with unbound 2 and five entries, the locals get ids 2, 3 and 4.
            for (uint32_t j = uint32_t(templ->unbound); j < templ->frame.getSize(); ++j) {
                sym_t local = templ->frame.getSymbol(j);
                if (Symbol* s = level->declare(local.getName(), local.getType(), local.getData())) {
                    s->id = int32_t(j);
                    s->symbol = local;
                    s->isParameter = false;
                }
            }
        }
        return node;
    } else if (declaredType.is(FUNCTION)) {
        node = addChild(declaredName, declaredType);
        node->data = declaration;
        const type_t function = functionOf(declaredType);
        node->declare("return value", function.getSize() > 0 ? function.getChild(0) : type_t(),
                      nullptr);
        auto* record = static_cast<funrec_t*>(declaration);
        if (record != nullptr && record->body)
            record->body->accept(*node);
        return node;
    } else if (declaredType.is(VOID_TYPE)) {
        addChild(declaredName, declaredType);
        return nullptr;
    } else {
        return nullptr;
    }

    node->data = declaration;
    // Both tests matter: fields and referenced objects arrive with null data, and clocks or
    // channels carry data but no integer initialiser to keep.
    if (declaration != nullptr && holdsIntegerData(declaredType)) {
        node->hasValue = true;
        node->value = static_cast<varrec_t*>(declaration)->expr;
    }
    return node;
}

void Symbol::declareScope(const scope_t& scope)
{
    for (uint32_t i = 0; i < scope.getSize(); ++i) {
        sym_t s = scope.getSymbol(i);
        // Symbols without a returned node still use up a position, so ids can have gaps: if the
        // second of three symbols has no storage, the others get 0 and 2.
        if (Symbol* node = declare(s.getName(), s.getType(), s.getData())) {
            node->id = int32_t(i);
            node->symbol = s;
        }
    }
}

int32_t Symbol::visitBlockStatement(BlockStatement& block)
{
    // Nested blocks all declare into this same node, so two locals of one name become siblings.
    // They are told apart by symbol, which is what find compares.
    declareScope(block.scope);
    return AbstractStatementVisitor::visitBlockStatement(block);
}

int32_t Symbol::visitIterationStatement(IterationStatement& iteration)
{
    if (Symbol* node = declare(iteration.symbol.getName(), iteration.symbol.getType(), nullptr))
        node->symbol = iteration.symbol;
    return AbstractStatementVisitor::visitIterationStatement(iteration);
}

Symbol* Symbol::find(const sym_t& wanted)
{
    for (Symbol* level = this; level != nullptr; level = level->parent)
        for (Symbol* child = level->firstChild.get(); child != nullptr; child = child->next.get())
            if (child->symbol == wanted)
                return child;
    return nullptr;
}

Symbol* Symbol::findChild(int32_t wanted) const
{
    for (Symbol* child = firstChild.get(); child != nullptr; child = child->next.get())
        if (child->id == wanted)
            return child;
    return nullptr;
}

void Symbol::setOffset(int32_t absolute)
{
    // Only the distance to the parent is stored, so the parent must be placed first. Under a
    // parent at 10, setOffset(13) stores 3; moving the parent to 20 later carries this node to 23.
    offset = absolute - (parent ? parent->getOffset() : 0);
}

int32_t Symbol::getOffset() const
{
    int32_t absolute = 0;
    for (const Symbol* node = this; node != nullptr; node = node->parent)
        absolute += node->offset;
    return absolute;
}

void Symbol::print(const std::string& indent) const
{
    print(std::cout, indent);
}

void Symbol::print(std::ostream& out, const std::string& indent) const
{
    // Size and offset are printed as unsigned, so a stored -1 shows as 4294967295.
    out << indent << "name: '" << name << "', array: " << lower << " to " << upper
        << ", size: " << uint32_t(size) << ", offset: " << uint32_t(offset)
        << ", ref: " << (isReference ? 1 : 0) << ", type: " << type.toString() << std::endl;
    for (Symbol* child = firstChild.get(); child != nullptr; child = child->next.get())
        child->print(out, indent + "    ");
}
