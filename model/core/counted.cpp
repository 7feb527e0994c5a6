#include "model/core/counted.h"

#include <vector>

namespace ZEPH::detail
{
    namespace
    {
        struct dead_t
        {
            counted_t* record;
            void (*destroy)(counted_t*);
        };

        // Never destroyed: handles in static storage may let go of their
        // records while the program exits, after any other static is gone.
        std::vector<dead_t>& queue()
        {
            static auto* dead = new std::vector<dead_t>();
            return *dead;
        }

        bool destroying = false;
    }

    void retire(counted_t* record, void (*destroy)(counted_t*)) noexcept
    {
        if (destroying)
        {
            try
            {
                queue().push_back({record, destroy});
                return;
            }
            catch (...)
            {
                // No memory for the queue: destroy it here, on the stack.
            }
            destroy(record);
            return;
        }
        destroying = true;
        destroy(record);
        std::vector<dead_t>& dead = queue();
        while (!dead.empty())
        {
            dead_t next = dead.back();
            dead.pop_back();
            next.destroy(next.record);
        }
        destroying = false;
    }
}
