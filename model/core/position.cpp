/*
 * Keeps a position-sorted table of line starts and looks entries up by binary search; add guards
 * the order that find relies on.
 */
#include "model/core/position.h"

#include <iostream>
#include <stdexcept>

namespace ZEPH
{
    void textpos_table_t::add(uint32_t position, uint32_t offset, uint32_t line, std::string path)
    {
        // Equal positions pass. A smaller one throws before anything is stored.
        if (!entries.empty() && entries.back().position > position)
            throw std::logic_error("Positions must be monotonically increasing");
        entries.push_back(textpos_t{position, offset, line, std::move(path)});
    }

    const textpos_t& textpos_table_t::find(uint32_t position) const
    {
        return find(position, 0, entries.size());
    }

    const textpos_t& textpos_table_t::find(uint32_t position, size_t lo, size_t hi) const
    {
        if (entries.empty())
            throw std::logic_error("No positions have been added");
        // The answer stays within [lo, hi). With positions 0, 10, 20 and a query of 15, mid 1
        // moves lo to 1, then mid 2 moves hi to 2, leaving entry 1. Among equal positions the last
        // one wins.
        while (lo + 1 < hi)
        {
            size_t mid = (lo + hi) / 2;
            if (position < entries[mid].position)
                hi = mid;
            else
                lo = mid;
        }
        return entries[lo];
    }

    void textpos_table_t::dump() const
    {
        // Debugging output: standard output is the protocol channel.
        for (const textpos_t& e : entries)
            std::cerr << e.position << " " << e.offset << " " << e.line << " " << e.path << std::endl;
    }
}
