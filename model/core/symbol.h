#pragma once

#include "model/core/counted.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace ZEPH
{
    class type_t;
    class scope_t;

    // Handle of a symbol record: a name, a type, untyped user data (the
    // declaration record hanging on the symbol, never owned) and the scope
    // that created it. Handles share and count the record and compare by
    // identity.
    class sym_t
    {
    public:
        struct symbol_data;

        sym_t();
        // A new record with count 1, owned by the given scope (which is not
        // counted); scope_t::addSymbol creates its symbols this way.
        sym_t(const scope_t& owner, const type_t& type, const std::string& name, void* data);
        sym_t(const sym_t&);
        sym_t& operator=(const sym_t&);
        ~sym_t();

        bool empty() const { return data == nullptr; }

        // The scope whose addSymbol created the symbol (or that moveTo or
        // remove handed it to); a null handle when it has none or when that
        // scope no longer exists.
        scope_t getScope() const;

        type_t getType() const;
        void setType(const type_t& type);

        void* getData();
        const void* getData() const;
        void setData(void* value);

        std::string getName() const;
        void setName(const std::string& name);

        bool operator==(const sym_t& o) const { return data == o.data; }
        bool operator!=(const sym_t& o) const { return data != o.data; }
        // Record address order: sets of symbols are ordered by identity.
        bool operator<(const sym_t& o) const;

    private:
        friend class scope_t;
        explicit sym_t(symbol_data* record);
        detail::counted_ref<symbol_data> data;
    };

    // Handle of a scope (a frame of symbols). Symbols are kept in the order
    // of adding and indexed by name; a name added twice resolves to the
    // later symbol. A nested scope keeps its parent alive.
    class scope_t
    {
    public:
        struct scope_data;

        scope_t();
        // A handle to an existing record, counting one more reference.
        explicit scope_t(scope_data* record);
        scope_t(const scope_t&);
        scope_t& operator=(const scope_t&);
        ~scope_t();

        static scope_t create();
        static scope_t createNested(const scope_t& parent);

        bool empty() const { return data == nullptr; }

        uint32_t getSize() const;
        sym_t getSymbol(uint32_t i) const;

        // Index of the visible symbol of that name in this scope only; -1.
        int32_t indexOf(const std::string& name) const;
        // First index holding that very symbol (linear scan); -1.
        int32_t indexOfSymbol(const sym_t& symbol) const;

        // Throws NoParentException for a root scope.
        scope_t getParent() const;

        // Creates a symbol owned by this scope, appends it and indexes its
        // name. No duplicate test: callers that must reject a second
        // definition ask indexOf first.
        sym_t addSymbol(const std::string& name, const type_t& type, void* data = nullptr);
        // Appends an existing symbol; its owning scope stays as it is.
        void add(const sym_t& symbol);
        void addAll(const scope_t& other);
        // Hands every symbol to the target (which becomes its owner) and
        // empties this scope.
        void moveTo(scope_t& target);
        // Rebuilds the scope without the symbol; every kept symbol becomes
        // owned by this scope.
        void remove(const sym_t& symbol);

        // Looks the name up here, then in the parents. On success stores the
        // symbol in out and returns true; otherwise out is left unchanged.
        bool resolve(const std::string& name, sym_t& out) const;

        bool operator==(const scope_t& o) const { return data == o.data; }
        bool operator!=(const scope_t& o) const { return data != o.data; }

    private:
        friend class sym_t;
        detail::counted_ref<scope_data> data;
    };

    // The long text of the symbol's type, a blank and the name.
    std::ostream& operator<<(std::ostream& os, const sym_t& symbol);
    // "{", the symbols' texts separated by ", ", "}".
    std::ostream& operator<<(std::ostream& os, const scope_t& scope);
}

// The value handles refer to each other; any of their headers gives them all.
#include "model/core/type.h"
#include "model/core/expression.h"
