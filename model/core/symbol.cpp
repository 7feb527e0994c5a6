#include "model/core/symbol.h"

#include "model/core/exceptions.h"

#include <functional>
#include <map>
#include <vector>

namespace ZEPH
{
    // A symbol's link to its owning scope must not keep that scope alive
    // (the scope holds the symbol, so a counted link would make a cycle),
    // yet getScope must never hand out a dead scope. Each scope therefore
    // owns a small counted liveness record that outlives it for as long as
    // some symbol still points at it.
    struct scope_life_t
    {
        int32_t count;
        scope_t::scope_data* scope;
    };

    static scope_life_t* retain(scope_life_t* life)
    {
        if (life != nullptr)
            ++life->count;
        return life;
    }

    static void release(scope_life_t* life)
    {
        if (life != nullptr && --life->count == 0)
            delete life;
    }

    struct sym_t::symbol_data
    {
        int32_t count;
        scope_life_t* owner;
        type_t type;
        void* userData;
        std::string name;
    };

    struct scope_t::scope_data
    {
        int32_t count;
        bool hasParent;
        // Counted, so that a nested scope can always walk its parents.
        scope_data* parent;
        std::vector<sym_t> symbols;
        std::map<std::string, int32_t> index;
        scope_life_t* life;
    };

    // ------------------------------------------------------------- sym_t

    static void releaseSymbol(sym_t::symbol_data* record)
    {
        if (record != nullptr && --record->count == 0)
        {
            release(record->owner);
            delete record;
        }
    }

    sym_t::sym_t() : data(nullptr) {}

    sym_t::sym_t(symbol_data* record) : data(record)
    {
        if (data != nullptr)
            ++data->count;
    }

    sym_t::sym_t(const scope_t& owner, const type_t& type, const std::string& name, void* user)
        : data(new symbol_data{1, owner.data ? retain(owner.data->life) : nullptr, type, user, name})
    {
    }

    sym_t::sym_t(const sym_t& other) : data(other.data)
    {
        if (data != nullptr)
            ++data->count;
    }

    sym_t& sym_t::operator=(const sym_t& other)
    {
        symbol_data* old = data;
        if (other.data != nullptr)
            ++other.data->count;
        data = other.data;
        releaseSymbol(old);
        return *this;
    }

    sym_t::~sym_t() { releaseSymbol(data); }

    scope_t sym_t::getScope() const
    {
        if (data->owner == nullptr || data->owner->scope == nullptr)
            return scope_t();
        return scope_t(data->owner->scope);
    }

    type_t sym_t::getType() const { return data->type; }
    void sym_t::setType(const type_t& type) { data->type = type; }
    void* sym_t::getData() { return data->userData; }
    const void* sym_t::getData() const { return data->userData; }
    void sym_t::setData(void* value) { data->userData = value; }
    std::string sym_t::getName() const { return data->name; }
    void sym_t::setName(const std::string& name) { data->name = name; }

    bool sym_t::operator<(const sym_t& other) const
    {
        return std::less<const symbol_data*>()(data, other.data);
    }

    // ----------------------------------------------------------- scope_t

    static void setOwner(sym_t::symbol_data* record, scope_life_t* life)
    {
        if (record->owner == life)
            return;
        release(record->owner);
        record->owner = retain(life);
    }

    static void destroyScope(scope_t::scope_data* record)
    {
        while (record != nullptr && --record->count == 0)
        {
            record->index.clear();
            for (sym_t& symbol : record->symbols)
                symbol = sym_t();
            record->symbols.clear();
            record->life->scope = nullptr;
            release(record->life);
            scope_t::scope_data* parent = record->parent;
            delete record;
            // Releasing the parent iteratively keeps long chains off the stack.
            record = parent;
        }
    }

    scope_t::scope_t() : data(nullptr) {}

    scope_t::scope_t(scope_data* record) : data(record)
    {
        if (data != nullptr)
            ++data->count;
    }

    scope_t::scope_t(const scope_t& other) : data(other.data)
    {
        if (data != nullptr)
            ++data->count;
    }

    scope_t& scope_t::operator=(const scope_t& other)
    {
        scope_data* old = data;
        if (other.data != nullptr)
            ++other.data->count;
        data = other.data;
        destroyScope(old);
        return *this;
    }

    scope_t::~scope_t() { destroyScope(data); }

    scope_t scope_t::create()
    {
        scope_t result;
        result.data = new scope_data{1, false, nullptr, {}, {}, nullptr};
        result.data->life = new scope_life_t{1, result.data};
        return result;
    }

    scope_t scope_t::createNested(const scope_t& parent)
    {
        scope_t result;
        result.data = new scope_data{1, true, parent.data, {}, {}, nullptr};
        result.data->life = new scope_life_t{1, result.data};
        if (parent.data != nullptr)
            ++parent.data->count;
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
        return scope_t(data->parent);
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
        sym_t::symbol_data* record = symbol.data;
        int32_t position = static_cast<int32_t>(data->symbols.size());
        data->symbols.push_back(symbol);
        if (!record->name.empty())
            data->index[record->name] = position;
    }

    void scope_t::addAll(const scope_t& other)
    {
        // Indexing keeps adding to this scope safe when other is this scope.
        uint32_t n = other.getSize();
        for (uint32_t i = 0; i < n; ++i)
            add(other.data->symbols[i]);
    }

    void scope_t::moveTo(scope_t& target)
    {
        if (target.data == data)
            return;  // moving a scope into itself would only empty it
        for (sym_t& symbol : data->symbols)
        {
            target.add(symbol);
            setOwner(symbol.data, target.data->life);
        }
        for (sym_t& symbol : data->symbols)
            symbol = sym_t();
        data->symbols.clear();
        data->index.clear();
    }

    void scope_t::remove(const sym_t& symbol)
    {
        std::vector<sym_t> copy = data->symbols;
        sym_t removed = symbol;  // the argument may refer into the vector
        for (sym_t& s : data->symbols)
            s = sym_t();
        data->symbols.clear();
        data->index.clear();
        for (sym_t& s : copy)
        {
            if (s == removed)
                continue;
            add(s);
            setOwner(s.data, data->life);
        }
    }

    bool scope_t::resolve(const std::string& name, sym_t& out) const
    {
        for (const scope_data* scope = data; scope != nullptr; scope = scope->parent)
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
