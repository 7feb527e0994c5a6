#pragma once

// The one reference-counting scheme behind the model's value handles
// (expressions, types, symbols, scopes).

#include <cstdint>

namespace ZEPH::detail
{
    // Base of a shared record: a plain count of the handles that hold it. A
    // record starts with one holder, the handle that made it.
    struct counted_t
    {
        int32_t count = 1;
    };

    // Destroys a record whose count has dropped to zero. The records of a
    // model hold handles of each other (an expression its children and type,
    // a type its children and bound expressions, a scope its parent), so
    // freeing one may free a chain of a million more. While one record is
    // being destroyed, the records it lets go of wait in a queue and are
    // destroyed one after the other, so a chain costs queue space instead
    // of stack.
    void retire(counted_t* record, void (*destroy)(counted_t*)) noexcept;

    // An intrusive counted handle of a Record derived from counted_t. Copying
    // adds a holder; destruction and assignment let go of the old record,
    // which is destroyed (through retire) when it has no holder left.
    // Assignment takes the new reference first, so a handle may be assigned
    // from itself or from a handle held inside its own record.
    template <class Record>
    class counted_ref
    {
    public:
        counted_ref() noexcept : record(nullptr) {}
        // Takes over the one reference of a new record.
        static counted_ref adopt(Record* fresh) noexcept
        {
            counted_ref ref;
            ref.record = fresh;
            return ref;
        }
        // Adds a holder to an existing record (or holds nothing for null).
        static counted_ref share(Record* existing) noexcept
        {
            if (existing != nullptr)
                ++existing->count;
            return adopt(existing);
        }

        counted_ref(const counted_ref& other) noexcept : record(other.record)
        {
            if (record != nullptr)
                ++record->count;
        }
        counted_ref(counted_ref&& other) noexcept : record(other.record) { other.record = nullptr; }
        counted_ref& operator=(const counted_ref& other) noexcept
        {
            Record* old = record;
            if (other.record != nullptr)
                ++other.record->count;
            record = other.record;
            release(old);
            return *this;
        }
        counted_ref& operator=(counted_ref&& other) noexcept
        {
            if (this != &other)
            {
                Record* old = record;
                record = other.record;
                other.record = nullptr;
                release(old);
            }
            return *this;
        }
        ~counted_ref() { release(record); }

        Record* get() const noexcept { return record; }
        Record* operator->() const noexcept { return record; }
        Record& operator*() const noexcept { return *record; }
        explicit operator bool() const noexcept { return record != nullptr; }
        bool operator==(const counted_ref& other) const noexcept { return record == other.record; }
        bool operator==(const Record* other) const noexcept { return record == other; }

    private:
        static void destroy(counted_t* dead) { delete static_cast<Record*>(dead); }
        static void release(Record* old) noexcept
        {
            if (old != nullptr && --old->count == 0)
                retire(old, &destroy);
        }

        Record* record;
    };
}
