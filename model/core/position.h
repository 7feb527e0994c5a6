#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZEPH
{
    // Extent of an expression or type in the running position of the
    // scanner. The default stands for "no particular place".
    struct position_t
    {
        int32_t start;
        int32_t end;

        position_t() : start(0), end(2147483647) {}
        position_t(int32_t s, int32_t e) : start(s), end(e) {}

        bool operator==(const position_t&) const = default;
    };

    // One entry of the position table: where a line of a text part begins.
    struct textpos_t
    {
        uint32_t position;  // running position of the line's first character
        uint32_t offset;    // that character's offset within its text part
        uint32_t line;      // line number within the text part, from 1
        std::string path;   // element path of the text part, may be empty
    };

    // Maps running positions back to text part, line and column. Entries are
    // kept in non-decreasing position order.
    class textpos_table_t
    {
    public:
        // Appends an entry. Throws std::logic_error "Positions must be
        // monotonically increasing" (table unchanged) when position is below
        // the last entry's.
        void add(uint32_t position, uint32_t offset, uint32_t line, std::string path);

        // The last entry whose position is not above the given one (the first
        // entry when the position precedes all). Throws std::logic_error "No
        // positions have been added" on an empty table.
        const textpos_t& find(uint32_t position) const;

        // The same search restricted to the entries [lo, hi); lo < hi <= size().
        const textpos_t& find(uint32_t position, size_t lo, size_t hi) const;

        // Writes every entry as "position offset line path" to standard error.
        void dump() const;

        size_t size() const { return entries.size(); }

    private:
        std::vector<textpos_t> entries;
    };
}
