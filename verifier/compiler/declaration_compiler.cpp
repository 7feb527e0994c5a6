// The cells of declarations: every name that holds data at run time takes
// consecutive variables of the System, described by its layout node.
// Bounds of arrays and ranges are constant expressions of the model,
// evaluated while compiling.

#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "verifier/compiler/compiler.h"
#include "verifier/system/exceptions.h"

using namespace ZEPH;

namespace {

constexpr int32_t smallest = std::numeric_limits<int32_t>::min();
constexpr int32_t largest = std::numeric_limits<int32_t>::max();

[[noreturn]] void refuseType(const type_t& type, const char* message)
{
    const position_t at = type.getPosition();
    throw CompileError(message, at.start, at.end);
}

// Cells are numbered in 32 bits: a declaration with more could never be
// held, and is refused before any of its cells is made.
int32_t cellCount(int64_t cells)
{
    if (cells > largest)
        throw std::bad_alloc();
    return int32_t(cells);
}

constexpr uint64_t most = std::numeric_limits<uint64_t>::max();

uint64_t saturatingAdd(uint64_t a, uint64_t b) { return a > most - b ? most : a + b; }

uint64_t saturatingMultiply(uint64_t a, uint64_t b)
{
    return a != 0 && b > most / a ? most : a * b;
}

// An entry of the symmetry record and of the symmetry stage's copy of it.
static_assert(CellBudget::recordEntryBytes == 2 * sizeof(ScalarsetCell));
// A value's element of the symmetry record and of the stage's copy, and
// its place in the arrangement.
static_assert(CellBudget::recordValueBytes == 2 * sizeof(ScalarsetElement) + sizeof(int32_t));

} // namespace

// An array may have no element, but not fewer. A negative size is the
// model's fault, found here where its constants are known.
std::pair<int32_t, int32_t> Compiler::arrayBounds(const type_t& array)
{
    const auto [lower, upper] = evaluateRange(array.getArraySize());
    if (upper - lower + 1 < 0)
        refuseType(array, "$Invalid_array_size");
    return {lower, int32_t(upper)};
}

uint64_t Compiler::scalarsetRecordBytes(const type_t& type, bool laidOut)
{
    CountedScalarset* counted = nullptr;
    for (CountedScalarset& c : countedScalarsets_)
        if (sameScalarset(c.type, type))
            counted = &c;
    const uint64_t perValue = (counted == nullptr ? CellBudget::recordValueBytes : 0) +
        (laidOut && (counted == nullptr || !counted->laidOut) ? CellBudget::collectionValueBytes : 0);
    if (perValue == 0)
        return 0;
    const auto [lower, upper] = evaluateRange(type);
    if (counted == nullptr)
        counted = &countedScalarsets_.emplace_back(CountedScalarset{type});
    counted->laidOut = counted->laidOut || laidOut;
    const int64_t size = upper - lower + 1;
    return size > 0 ? saturatingMultiply(uint64_t(size), perValue) : 0;
}

Compiler::Footprint Compiler::footprint(const Symbol* node, bool inBlock, bool blocks,
                                       int32_t levels)
{
    const type_t& type = node->type;
    if (node->isReference)
        return {CellBudget::objectBytes, 0};
    if (type.is(CLOCK))
        return {CellBudget::objectBytes, 1};
    if (type.is(CHANNEL))
        return {CellBudget::channelBytes + (inBlock ? 0 : CellBudget::objectBytes), 0};
    if (type.is(INT) || type.is(SCALAR) || type.is(BOOL)) {
        if (type.is(CONSTANT))
            return {inBlock ? CellBudget::constantCellBytes : CellBudget::objectBytes, 0};
        // The symmetry record keeps an entry for a cell of a scalar type, and
        // one for each level indexed by a scalar set that encloses the cell.
        const uint64_t entries = blocks ? uint64_t(levels) + (type.is(SCALAR) ? 1 : 0) : 0;
        const uint64_t record = entries * CellBudget::recordEntryBytes;
        const uint64_t values = blocks && type.is(SCALAR) ? scalarsetRecordBytes(type, false) : 0;
        if (!inBlock)
            return {CellBudget::objectBytes + record, 0, values};
        if (type.is(BOOL))
            return {CellBudget::bitCellBytes + record, 0, values};
        return {CellBudget::integerCellBytes + record, 0, values};
    }
    Footprint sum;
    if (type.is(RECORD)) {
        for (const Symbol* field = node->firstChild.get(); field != nullptr; field = field->next.get()) {
            const Footprint f = footprint(field, false, blocks, levels);
            sum.bytes = saturatingAdd(sum.bytes, f.bytes);
            sum.clocks = saturatingAdd(sum.clocks, f.clocks);
            sum.once = saturatingAdd(sum.once, f.once);
        }
        return sum;
    }
    if (type.is(ARRAY) && node->firstChild) {
        const auto [lower, upper] = arrayBounds(type);
        const int64_t count = int64_t(upper) - lower + 1;
        if (count == 0)
            return sum;
        const bool byScalarset = type.getArraySize().is(SCALAR);
        const uint64_t values =
            blocks && byScalarset ? scalarsetRecordBytes(type.getArraySize(), true) : 0;
        const Footprint element =
            footprint(node->firstChild.get(), blocks, blocks, levels + (byScalarset ? 1 : 0));
        return {saturatingMultiply(uint64_t(count), element.bytes),
                saturatingMultiply(uint64_t(count), element.clocks),
                saturatingAdd(values, element.once)};
    }
    return sum;
}

void Compiler::reserveCells(const Symbol* node, bool blocks)
{
    // What is laid out inside a process set over a scalar set belongs to
    // the open levels too.
    const Footprint f =
        footprint(node, false, blocks, blocks ? scalarsets_.getCollectingLevels() : 0);
    cellBudget_.reserve(saturatingAdd(f.bytes, f.once), f.clocks);
}

void Compiler::compileDeclaration(const std::string& prefix, Symbol* node)
{
    // Static cells have an object each.
    reserveCells(node, false);
    compileStaticCells(prefix, node);
}

void Compiler::compileStaticCells(const std::string& prefix, Symbol* node)
{
    // Names are built whole, however long: two long names cut to the same
    // length would stand for two variables in the variable list and dumps.
    const std::string name = prefix + node->name;
    node->setOffset(system_->getVariableCount());
    const type_t& type = node->type;
    if (node->isReference) {
        // The one cell holds the address of the referenced cells.
        system_->addStaticVariable(name, 0, largest);
        computeSize(node->firstChild.get());
    } else if (type.is(ARRAY)) {
        std::tie(node->lower, node->upper) = arrayBounds(type);
        for (int64_t i = node->lower; i <= node->upper; ++i)
            compileStaticCells(name + "[" + std::to_string(i) + "]", node->firstChild.get());
    } else if (type.is(RECORD)) {
        for (Symbol* field = node->firstChild.get(); field != nullptr; field = field->next.get())
            compileStaticCells(name + ".", field);
    } else if (type.is(INT) || type.is(SCALAR)) {
        int32_t lower = smallest;
        int64_t upper = largest;
        if (!type.getRange().first.empty()) {
            std::tie(lower, upper) = evaluateRange(type);
            if (upper < lower)
                refuseType(type, "$Upper_bound_must_be_larger_than_lower_bound");
        }
        system_->addStaticVariable(name, lower, int32_t(upper));
    } else if (type.is(BOOL)) {
        system_->addStaticVariable(name, 0, 1);
    } else if (type.is(CLOCK)) {
        refuseType(type, "$Clock_type_not_allowed,_please_use_a_reference");
    } else if (type.is(CHANNEL)) {
        refuseType(type, "$Channel_type_not_allowed,_please_use_a_reference");
    } else {
        throw Bug("Cannot add variable");
    }
    node->size = system_->getVariableCount() - node->getOffset();
}

void Compiler::computeSize(Symbol* node)
{
    const type_t& type = node->type;
    if (node->isReference) {
        computeSize(node->firstChild.get());
        node->size = 1;
    } else if (type.is(RECORD)) {
        node->size = 0;
        for (Symbol* field = node->firstChild.get(); field != nullptr; field = field->next.get()) {
            computeSize(field);
            field->offset = node->size;
            node->size = cellCount(int64_t(node->size) + field->size);
        }
    } else if (type.is(ARRAY)) {
        Symbol* element = node->firstChild.get();
        computeSize(element);
        std::tie(node->lower, node->upper) = arrayBounds(type);
        node->offset = 0;
        node->size = cellCount((int64_t(node->upper) - node->lower + 1) * element->size);
    } else if (type.is(PROCESS_SET)) {
        // One level of nodes per free parameter of the instantiation; the
        // process layout sizes them. The free parameters come first; the
        // template's, bound by the instantiation, follow and need no range.
        const auto* instance = static_cast<const instantiation_t*>(node->data);
        const uint32_t count = instance != nullptr ? uint32_t(instance->unbound) : 0;
        Symbol* level = node;
        for (uint32_t i = 0; i < count && level != nullptr; ++i) {
            const auto [lowerBound, upperBound] =
                instance->parameters.getSymbol(i).getType().getRange();
            level->lower = evaluateConstant(lowerBound);
            level->upper = evaluateConstant(upperBound);
            level = level->firstChild.get();
        }
    } else if (!node->firstChild) {
        node->size = 1;
    }
}

expr_t Compiler::defaultInitialiser(Symbol* node)
{
    const type_t& type = node->type;
    if (type.is(INT) || type.is(SCALAR)) {
        int32_t value = 0;
        const auto [lowerBound, upperBound] = type.getRange();
        if (!lowerBound.empty())
            value = defaultIntegerValue(evaluateConstant(lowerBound), evaluateConstant(upperBound));
        return expr_t::createConstant(value);
    }
    std::vector<expr_t> elements;
    if (type.is(RECORD)) {
        for (Symbol* field = node->firstChild.get(); field != nullptr; field = field->next.get())
            elements.push_back(defaultInitialiser(field));
        return expr_t::createNary(LIST, elements);
    }
    if (type.is(ARRAY)) {
        const expr_t element = defaultInitialiser(node->firstChild.get());
        elements.assign(std::size_t(int64_t(node->upper) - node->lower + 1), element);
        return expr_t::createNary(LIST, elements);
    }
    return expr_t::createConstant(0);
}

void Compiler::computeInitialValues(Symbol* node)
{
    initialValues_.clear();
    initialValueCursor_ = 0;
    // A list of defaults would take an element and code per cell, which a
    // large array cannot afford.
    defaultInitialValues_ = node->value.empty() && !node->isReference;
    if (defaultInitialValues_)
        return;
    expr_t initialiser = node->value;
    if (initialiser.empty())
        initialiser = defaultInitialiser(node);
    std::vector<int32_t> values;
    const bool cells = evaluateValues(initialiser, values, node->isReference);
    const position_t at = initialiser.getPosition();
    if (node->isReference && !cells) {
        // A reference bound to a computed value refers to constants that
        // hold it.
        const int32_t first = system_->getVariableCount();
        for (int32_t value : values)
            system_->addConstant(value);
        values.assign(1, first);
    }
    for (int32_t value : values)
        initialValues_.push_back({value, at.start, at.end});
}

Compiler::InitialValue Compiler::nextInitialValue(int32_t byDefault)
{
    if (defaultInitialValues_)
        return {byDefault, 0, 0};
    if (initialValueCursor_ >= initialValues_.size())
        throw Bug("No initial value left");
    return initialValues_[initialValueCursor_++];
}
