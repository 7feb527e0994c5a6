// What a search costs, counted so that a budget means the same time on any
// model.
#ifndef KORVEN_VERIFIER_CHECKER_SEARCH_WORK_H
#define KORVEN_VERIFIER_CHECKER_SEARCH_WORK_H

#include <cstdint>

// The work of a search in explored states: each state it expanded, and one
// more for every 128 zones its list compared. States alone undercount a
// search whose zones pile up in a few discrete states, as those of a clock
// that grows by rounds do: each new zone is compared with every one before
// it, and past a few thousand such states the comparisons take many times
// the time of the states themselves. 128 comparisons take about as long as
// exploring a state does.
inline int64_t searchWork(int64_t states, uint64_t comparisons)
{
    return states + int64_t(comparisons / 128);
}

#endif
