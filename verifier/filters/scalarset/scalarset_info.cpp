/*
 * Records which clocks, variables and processes belong to which value of a scalar type while a
 * model is laid out. enterArray() opens a level, pushIndex() says which of its entries is being
 * laid out, the add methods file items under that index at the open scalarset levels, and
 * leaveArray() moves what was collected into the scalarset's elements. Level k uses index k of the
 * path, so opens, pushes, pops and closes must nest.
 */
#include "verifier/filters/scalarset/scalarset_info.h"

#include "verifier/system/compiler_services.h"
#include "verifier/system/exceptions.h"

using namespace ZEPH;

namespace {

ScalarsetCell cellOf(const Variable* variable)
{
    const StateCell cell = variable->getStateCell();
    if (cell.slot < 0)
        throw Bug("A variable of the scalarset record has no cell of the state");
    return {variable->getIndex(), cell};
}

bool isWrapper(const type_t& type)
{
    const node_kind_t kind = type.getKind();
    return kind == REF || kind == CONSTANT || kind == META;
}

} // namespace

bool sameScalarset(const type_t& a, const type_t& b)
{
    // Peels one wrapper per call, first from a and then from b, so a constant reference to S
    // matches plain S.
    if (isWrapper(a))
        return sameScalarset(a.getChild(0), b);
    if (isWrapper(b))
        return sameScalarset(a, b.getChild(0));
    return a.getKind() == LABEL && b.getKind() == LABEL && a.getLabel(0) == b.getLabel(0);
}

ScalarsetInfo::ScalarsetInfo(CompilerServices& compiler) : compiler_(&compiler) {}

// New entries go into a std::list, so the reference stays valid as more are added; contexts_ keeps
// such pointers while levels are open.
Scalarset& ScalarsetInfo::findScalarset(const type_t& type)
{
    for (Scalarset& scalarset : scalarsets_)
        if (sameScalarset(scalarset.type, type))
            return scalarset;
    const auto [lower, upper] = compiler_->evaluateRange(type);
    Scalarset scalarset;
    scalarset.type = type;
    // The type checker refuses an empty scalar type; should one pass, it
    // has no value to lay out.
    const int64_t size = upper - lower + 1;
    // Bounds 0 and 3 give four elements, numbered 0 to 3.
    scalarset.size = size > 0 ? int32_t(size) : 0;
    scalarset.elements.resize(std::size_t(scalarset.size));
    for (int32_t i = 0; i < scalarset.size; ++i)
        scalarset.elements[std::size_t(i)].index = i;
    scalarsets_.push_back(std::move(scalarset));
    return scalarsets_.back();
}

void ScalarsetInfo::enterArray(const type_t& indexType)
{
    contexts_.push_back(indexType.is(SCALAR) ? &findScalarset(indexType) : nullptr);
    collections_.emplace_back();
    if (contexts_.back() != nullptr)
        ++openScalarsets_;
}

template <typename Add>
void ScalarsetInfo::addToOpenLevels(Add add)
{
    // Checked before the early return, so a missing index is reported even when no scalarset level
    // is open.
    if (indexPath_.size() < collections_.size())
        throw Bug("A level of the scalarset record has no index");
    if (openScalarsets_ == 0)
        return;
    // With an array over a scalarset at index 2 around a plain array at index 5, the path is 2, 5
    // and only level 0 files the item, under element 2.
    for (std::size_t k = 0; k < collections_.size(); ++k) {
        if (contexts_[k] == nullptr)
            continue;
        const int32_t index = indexPath_[k];
        auto [entry, made] = collections_[k].try_emplace(index);
        if (made)
            entry->second.index = index;
        add(entry->second);
    }
}

void ScalarsetInfo::addVariable(const type_t& type, const ScalarsetCell& variable)
{
    // The two records are independent: the variable may hold a value of a scalarset, and it may
    // also belong to an element at each open scalarset level.
    if (type.is(SCALAR))
        findScalarset(type).data.push_back(variable);
    addToOpenLevels([&](ScalarsetElement& e) { e.variables.push_back(variable); });
}

void ScalarsetInfo::addMetaVariable(const type_t& type, const ScalarsetCell& variable)
{
    if (type.is(SCALAR))
        findScalarset(type).metadata.push_back(variable);
    addToOpenLevels([&](ScalarsetElement& e) { e.metaVariables.push_back(variable); });
}

void ScalarsetInfo::addVariable(const type_t& type, const Variable* variable)
{
    addVariable(type, cellOf(variable));
}

void ScalarsetInfo::addMetaVariable(const type_t& type, const Variable* variable)
{
    addMetaVariable(type, cellOf(variable));
}

void ScalarsetInfo::addClock(int32_t clock)
{
    addToOpenLevels([&](ScalarsetElement& e) { e.clocks.push_back(clock); });
}

void ScalarsetInfo::addProcess(int32_t process)
{
    addToOpenLevels([&](ScalarsetElement& e) { e.locations.push_back(process); });
}

void ScalarsetInfo::leaveArray()
{
    if (contexts_.empty())
        throw Bug("No level of the scalarset record is open");
    if (Scalarset* scalarset = contexts_.back()) {
        for (auto& [index, collected] : collections_.back()) {
            if (index < 0 || index >= scalarset->size)
                throw Bug("Index outside its scalarset");
            ScalarsetElement& element = scalarset->elements[std::size_t(index)];
            const auto append = [](auto& to, const auto& from) {
                to.insert(to.end(), from.begin(), from.end());
            };
            // Appended and not assigned, since several arrays can be indexed by one scalarset;
            // within each list the order of laying out is kept.
            append(element.locations, collected.locations);
            append(element.clocks, collected.clocks);
            append(element.variables, collected.variables);
            append(element.metaVariables, collected.metaVariables);
        }
    }
    // Must precede the pops, as it still reads the innermost context.
    if (contexts_.back() != nullptr)
        --openScalarsets_;
    contexts_.pop_back();
    collections_.pop_back();
}
