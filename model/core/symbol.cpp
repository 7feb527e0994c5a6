/*
 * Keeps named, typed symbols in scopes that can nest, and looks names up from the inner scope
 * outwards. sym_t and scope_t are counted handles, so copying one shares its record. A scope holds
 * its symbols and its parent by counted links, while a symbol finds its scope through the scope's
 * liveness record. Moving and removing symbols go through the same add as new ones, which keeps
 * the name index in step with the vector. Most members follow the handle untested and must not be
 * called on a null one.
 */
#include "model/core/symbol.h"

#include "model/core/exceptions.h"

#include <functional>
#include <utility>
#include <map>
#include <vector>

namespace ZEPH
{
    // A symbol's link to its owning scope must not keep that scope alive
    // (the scope holds the symbol, so a counted link would make a cycle),
    // yet getScope must never hand out a dead scope. Each scope therefore
    // owns a small counted liveness record that outlives it for as long as
    // some symbol still points at it.
    struct scope_life_t : detail::counted_t
    {
        scope_t::scope_data* scope;

        explicit scope_life_t(scope_t::scope_data* scope) : scope(scope) {}
    };

    using life_ref = detail::counted_ref<scope_life_t>;

    struct sym_t::symbol_data : detail::counted_t
    {
        life_ref owner;
        type_t type;
        void* userData;
        std::string name;

        symbol_data(life_ref owner, const type_t& type, void* userData, const std::string& name)
            : owner(std::move(owner)), type(type), userData(userData), name(name)
        {
        }
    };

    struct scope_t::scope_data : detail::counted_t
    {
        bool hasParent;
        // Counted, so that a nested scope can always walk its parents.
        detail::counted_ref<scope_data> parent;
        std::vector<sym_t> symbols;
        std::map<std::string, int32_t> index;
        life_ref life;

        scope_data(bool hasParent, detail::counted_ref<scope_data> parent)
            : hasParent(hasParent), parent(std::move(parent)),
              life(life_ref::adopt(new scope_life_t(this)))
        {
        }

        ~scope_data()
        {
            index.clear();
            // The symbols in vector order; the parent after them.
            for (sym_t& symbol : symbols)
                symbol = sym_t();
            // Symbols held elsewhere live on after the scope; from here on their getScope answers
            // a null handle.
            life->scope = nullptr;
        }
    };

    // ------------------------------------------------------------- sym_t

    sym_t::sym_t() = default;

    sym_t::sym_t(symbol_data* record) : data(decltype(data)::share(record)) {}

    sym_t::sym_t(const scope_t& owner, const type_t& type, const std::string& name, void* user)
        : data(decltype(data)::adopt(
              new symbol_data(owner.data ? owner.data->life : life_ref(), type, user, name)))
    {
    }

    sym_t::sym_t(const sym_t&) = default;
    sym_t& sym_t::operator=(const sym_t&) = default;
    sym_t::~sym_t() = default;

    scope_t sym_t::getScope() const
    {
        if (!data->owner || data->owner->scope == nullptr)
            return scope_t();
        return scope_t(data->owner->scope);
    }

    type_t sym_t::getType() const { return data->type; }
    void sym_t::setType(const type_t& type) { data->type = type; }
    void* sym_t::getData() { return data->userData; }
    const void* sym_t::getData() const { return data->userData; }
    void sym_t::setData(void* value) { data->userData = value; }
    std::string sym_t::getName() const { return data->name; }
    // Changes the record but not the index of a scope holding the symbol: there it stays listed
    // under the name it had when added, until remove rebuilds that index.
    void sym_t::setName(const std::string& name) { data->name = name; }

    bool sym_t::operator<(const sym_t& other) const
    {
        // std::less orders unrelated addresses consistently, which the built-in comparison does
        // not promise.
        return std::less<const symbol_data*>()(data.get(), other.data.get());
    }

    // ----------------------------------------------------------- scope_t

    static void setOwner(sym_t::symbol_data* record, const life_ref& life)
    {
        record->owner = life;
    }

    scope_t::scope_t() = default;

    scope_t::scope_t(scope_data* record) : data(decltype(data)::share(record)) {}

    scope_t::scope_t(const scope_t&) = default;
    scope_t& scope_t::operator=(const scope_t&) = default;
    scope_t::~scope_t() = default;

    scope_t scope_t::create()
    {
        scope_t result;
        result.data = decltype(data)::adopt(new scope_data(false, {}));
        return result;
    }

    scope_t scope_t::createNested(const scope_t& parent)
    {
        scope_t result;
        // A null parent handle still sets hasParent: getParent then returns a null handle instead
        // of throwing, and resolve ends its walk there.
        result.data = decltype(data)::adopt(new scope_data(true, parent.data));
        return result;
    }

    uint32_t scope_t::getSize() const { return static_cast<uint32_t>(data->symbols.size()); }

    sym_t scope_t::getSymbol(uint32_t i) const { return data->symbols[i]; }

    int32_t scope_t::indexOf(const std::string& name) const
    {
        auto it = data->index.find(name);
        return it == data->index.end() ? -1 : it->second;
    }

    int32_t scope_t::indexOfSymbol(const sym_t& symbol) const
    {
        for (size_t i = 0; i < data->symbols.size(); ++i)
            if (data->symbols[i] == symbol)
                return static_cast<int32_t>(i);
        return -1;
    }

    scope_t scope_t::getParent() const
    {
        if (!data->hasParent)
            throw NoParentException();
        return scope_t(data->parent.get());
    }

    sym_t scope_t::addSymbol(const std::string& name, const type_t& type, void* user)
    {
        sym_t symbol(*this, type, name, user);
        add(symbol);
        return symbol;
    }

    void scope_t::add(const sym_t& symbol)
    {
        // symbol may refer into this very vector, which push_back can move.
        sym_t::symbol_data* record = symbol.data.get();
        // The size before the append is the index the new symbol gets: in a scope of 3 it lands at
        // position 3.
        int32_t position = static_cast<int32_t>(data->symbols.size());
        data->symbols.push_back(symbol);
        // Overwrites an earlier entry of the same name, so the newest symbol is found; the older
        // one stays in the vector, reachable by index. Unnamed symbols get no entry.
        if (!record->name.empty())
            data->index[record->name] = position;
    }

    void scope_t::addAll(const scope_t& other)
    {
        // Indexing keeps adding to this scope safe when other is this scope.
        uint32_t n = other.getSize();
        // n was read before the first append, so a scope of 2 added to itself ends with 4 symbols
        // instead of growing without end.
        for (uint32_t i = 0; i < n; ++i)
            add(other.data->symbols[i]);
    }

    void scope_t::moveTo(scope_t& target)
    {
        if (target.data == data)
            return;  // moving a scope into itself would only empty it
        for (sym_t& symbol : data->symbols)
        {
            // Appended behind the target's own symbols, so a moved name hides an equal one already
            // there. The target holds the record before this scope lets go of it below.
            target.add(symbol);
            setOwner(symbol.data.get(), target.data->life);
        }
        for (sym_t& symbol : data->symbols)
            symbol = sym_t();
        data->symbols.clear();
        data->index.clear();
    }

    void scope_t::remove(const sym_t& symbol)
    {
        // The copy keeps the records alive while the scope is emptied and rebuilt. Rebuilding
        // renumbers the index and uncovers hidden names: with x at 0 and 2, removing the later x
        // makes the name resolve to 0 again.
        std::vector<sym_t> copy = data->symbols;
        sym_t removed = symbol;  // the argument may refer into the vector
        for (sym_t& s : data->symbols)
            s = sym_t();
        data->symbols.clear();
        data->index.clear();
        for (sym_t& s : copy)
        {
            // Compared by identity, so another symbol of the same name stays. The removed symbol
            // keeps its link to this scope as owner.
            if (s == removed)
                continue;
            add(s);
            setOwner(s.data.get(), data->life);
        }
    }

    bool scope_t::resolve(const std::string& name, sym_t& out) const
    {
        // The first scope that has the name wins, so an inner symbol hides an outer one. Plain
        // pointers suffice for the walk, since each record keeps its parent counted.
        for (const scope_data* scope = data.get(); scope != nullptr; scope = scope->parent.get())
        {
            auto it = scope->index.find(name);
            if (it != scope->index.end())
            {
                out = scope->symbols[it->second];
                return true;
            }
            if (!scope->hasParent)
                return false;
        }
        return false;
    }
}
