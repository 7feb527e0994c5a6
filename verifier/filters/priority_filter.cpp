/*
 * Decides which transitions of one state may fire under the model's channel and process
 * priorities. Successors arrive one at a time, and put() queues only the interned transition and
 * its rank; an empty transition marks the end of the state and brings the state from which the
 * survivors are copied. The constructor has chosen between sorting by one 64-bit key and comparing
 * pair by pair, and the zone's dimension then decides whether a higher transition blocks outright
 * or only where its guards hold. Disabling conditions and their conjunctions are cached across
 * states until start() clears them.
 */
#include "verifier/filters/priority_filter.h"

#include <algorithm>

#include "verifier/checker/common/filter_configuration.h"
#include "verifier/system/channel.h"
#include "verifier/system/clock_expression.h"
#include "verifier/system/edge.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

namespace {

struct Rank
{
    int32_t channel;
    uint32_t level;
    bool broadcast;
};

// The channel of the transition and the level that ranks it, in the state.
Rank rankOf(SymbolicState* state, Transition t)
{
    System* system = state->getSystem();
    const auto levelOf = [system](const Edge* e) {
        return uint32_t(system->getProcess(e->getSource()->getProcessIndex())->getPriority());
    };
    // Both -3 and 3 give channel 3, but only a positive value can count as a broadcast; 0 stays
    // channel 0.
    const int32_t value = t[0]->getSync()->evaluate(state);
    const int32_t channel = value < 0 ? -value : value;
    const ChannelTable& channels = system->getChannels();
    // The count itself is still a valid index, hence > and not >=; the check must come before the
    // lookup in the table.
    if (channel > channels.count())
        throw Bug("Synchronisation on a channel outside the channel table");
    const bool broadcast = value > 0 && channels.get(channel).broadcast;
    uint32_t level = levelOf(t[0]);
    if (!broadcast) {
        // The edges end at a null pointer; t[0] was counted above, so the walk starts at the
        // second edge.
        for (Transition e = t + 1; *e; ++e)
            level = std::max(level, levelOf(*e));
    }
    return Rank{channel, level, broadcast};
}

// Whether channel a has priority over channel b; a system without channel
// priorities orders none.
bool channelAbove(const System& system, int32_t a, int32_t b)
{
    const int32_t width = system.getChannelPriorityEntries();
    if (width == 0)
        return false;
    // The system is asked only about indices inside its matrix: with a width of 4, channel 4 is
    // already outside.
    if (a >= width || b >= width)
        throw Bug("Channel outside the channel priorities");
    return system.hasChannelPriority(a, b);
}

} // namespace

// Answers the same question as PriorityFilter::higher(), but works the ranks out anew from the
// state and asks the system directly, so a change to the order must be made in both.
bool higherPriority(SymbolicState* state, Transition a, Transition b)
{
    if (equalTransitions(a, b))
        return false;
    const Rank ra = rankOf(state, a);
    const Rank rb = rankOf(state, b);
    const System& system = *state->getSystem();
    if (channelAbove(system, ra.channel, rb.channel))
        return true;
    // The reverse direction must be tested too, or a higher process level could win against a
    // higher channel. Levels decide only when neither channel is above the other.
    if (channelAbove(system, rb.channel, ra.channel))
        return false;
    return ra.level > rb.level;
}

PriorityFilter::PriorityFilter(const System& system)
{
    queue.reserve(128);
    pairwise = !system.hasTotalPriorityOrder();
    width = uint32_t(system.getChannelPriorityEntries());
    matrix.assign(std::size_t(width) * width, 0);
    rank.assign(width, 0);
    // Each pair with a above b adds one to rank[b]: if 2 is above 1 and 0, and 1 is above 0,
    // channels 0, 1 and 2 get ranks 2, 1 and 0. Such counts reproduce the order only when it is
    // total, so the keys built from them are used only if pairwise is false.
    for (uint32_t a = 0; a < width; ++a)
        for (uint32_t b = 0; b < width; ++b)
            if (system.hasChannelPriority(int32_t(a), int32_t(b))) {
                matrix[std::size_t(a) * width + b] = 1;
                ++rank[b];
            }
}

void PriorityFilter::start()
{
    queue.clear();
    queuedBroadcast = false;
    disabledConditions.clear();
    conjunctions.clear();
}

bool PriorityFilter::higher(const Pending& a, const Pending& b) const
{
    // Interned transitions: the same array exactly when equal.
    if (a.transition == b.transition)
        return false;
    // The indices need no check here, because put() refuses a channel at or beyond width before it
    // queues the transition.
    if (width != 0) {
        const std::size_t ab = std::size_t(a.channel) * width + std::size_t(b.channel);
        const std::size_t ba = std::size_t(b.channel) * width + std::size_t(a.channel);
        if (matrix[ab])
            return true;
        if (matrix[ba])
            return false;
    }
    return a.level > b.level;
}

const ExpressionRef& PriorityFilter::disabled(const Pending& t)
{
    // From a committed state a broadcast whose emitter is not committed
    // goes only where a committed receiver takes part.
    const bool committedReceivers =
        t.broadcast && committedSource && !t.transition[0]->getSource()->isCommitted();
    // Interned transitions are arrays of pointers: their two low bits are free.
    static_assert(alignof(Edge*) >= 4);
    // Bit 0 holds the broadcast flag and bit 1 the committed-receiver case. Both depend on the
    // state, so one transition may need a separate condition for each combination.
    const uintptr_t key = reinterpret_cast<uintptr_t>(t.transition) | uintptr_t(t.broadcast) |
                          (committedReceivers ? 2 : 0);
    auto found = disabledConditions.find(key);
    if (found != disabledConditions.end())
        return found->second;
    ExpressionRef condition = t.transition[0]->getGuard()->negate();
    if (!t.broadcast) {
        // A plain synchronisation fails as soon as one participant's guard fails, so the negations
        // are joined by or: guards g0 and g1 give "not g0 or not g1".
        for (Transition e = t.transition + 1; *e; ++e)
            condition = new OrExpr(condition, (*e)->getGuard()->negate());
    } else if (committedReceivers) {
        // Here the broadcast is also off when all committed receivers are off together, so their
        // negations are joined by and before the emitter's is added with or. Receivers in other
        // locations do not count.
        ExpressionRef unheard;
        for (Transition e = t.transition + 1; *e; ++e) {
            if ((*e)->getSource()->isCommitted()) {
                const ExpressionRef off = (*e)->getGuard()->negate();
                unheard = unheard ? makeConjunction(unheard, off) : off;
            }
        }
        if (unheard)
            condition = new OrExpr(condition, unheard);
    }
    // Later insertions into an unordered_map leave references to its elements valid, so a caller
    // may hold the result while more conditions are added.
    return disabledConditions.emplace(key, condition).first->second;
}

ExpressionRef PriorityFilter::conjoin(const ExpressionRef& a, const ExpressionRef& b)
{
    const Operands key{a.get(), b.get()};
    auto found = conjunctions.find(key);
    if (found != conjunctions.end())
        return found->second.result;
    // Emptying the table does not disturb results already given out, because this method returns
    // them by value where disabled() returns a reference.
    if (conjunctions.size() >= maxConjunctions)
        conjunctions.clear();
    ExpressionRef result = makeConjunction(a, b);
    conjunctions.emplace(key, Conjunction{a, b, result});
    return result;
}

// The state is handed over, so callers clone it first when they need it again. They ignore the
// next stage's answer: a refused successor does not stop the remaining ones.
bool PriorityFilter::emit(PooledState state, Transition transition,
                          const ExpressionRef& condition)
{
    Successor successor{std::move(state), transition, condition};
    return next->put(&successor);
}

bool PriorityFilter::put(Successor* successor)
{
    if (!successor)
        return true;
    try {
        if (successor->transition[0]) {
            // The queue outlives this successor, and higher() and disabled() identify transitions
            // by address, so the interned array is stored and not the one passed in.
            const Transition t =
                successor->state->DiscreteState::getSystem()->internTransition(successor->transition);
            const Rank r = rankOf(successor->state.get(), t);
            if (width != 0 && uint32_t(r.channel) >= width)
                throw Bug("Channel outside the channel priorities");
            // Smaller keys sort first: the channel rank fills the upper 32 bits and the inverted
            // level the lower. Rank 1 with level 5 gives 0x1FFFFFFFA, and with level 6 gives
            // 0x1FFFFFFF9, which comes ahead.
            const uint64_t key = (uint64_t(width != 0 ? rank[std::size_t(r.channel)] : 0) << 32) |
                                 uint64_t(~r.level);
            queue.push_back(Pending{t, r.channel, r.level, r.broadcast, key});
            queuedBroadcast = queuedBroadcast || r.broadcast;
            return true;
        }
        PooledState& source = successor->state;
        // Dimension 1 leaves only the reference clock, so there is no zone to divide and a higher
        // transition blocks a lower one entirely.
        const bool clocks = source->getZone().dimension() > 1;
        committedSource = clocks && queuedBroadcast && source->inCommittedLocation(-1);
        queuedBroadcast = false;
        if (pairwise) {
            if (clocks)
                pairwiseWithClocks(source);
            else
                pairwiseWithoutClocks(source);
        } else {
            // Under a total order the keys sort as the priority order does.
            std::sort(queue.begin(), queue.end(),
                      [](const Pending& a, const Pending& b) { return a.key < b.key; });
            if (clocks)
                sortedWithClocks(source);
            else
                sortedWithoutClocks(source);
        }
    } catch (...) {
        // The next state must not see this one's transitions.
        queue.clear();
        throw;
    }
    queue.clear();
    // The null goes out even when nothing was queued or nothing survived.
    next->put(nullptr);
    return true;
}

void PriorityFilter::sortedWithoutClocks(PooledState& source)
{
    if (queue.empty())
        return;
    // The top's class is all that fires; its last member takes the source.
    std::size_t end = 1;
    while (end < queue.size() && queue[end].key == queue[0].key)
        ++end;
    // Keys 4, 4, 9 give end 2: the first transition gets a clone, the second the source, and the
    // one with key 9 is dropped.
    for (std::size_t k = 0; k + 1 < end; ++k)
        emit(PooledState(source->clone()), queue[k].transition, {});
    emit(std::move(source), queue[end - 1].transition, {});
}

void PriorityFilter::sortedWithClocks(PooledState& source)
{
    ExpressionRef blocked;
    ExpressionRef current;
    const std::size_t n = queue.size();
    for (std::size_t first = 0; first < n;) {
        std::size_t end = first + 1;
        while (end < n && queue[end].key == queue[first].key)
            ++end;
        // Members of one class do not block each other, so a class's condition joins blocked only
        // when the next class starts. The source already carries the cuts of earlier classes and
        // needs only the latest one; if nothing of it remains, no lower class can fire either.
        if (current) {
            blocked = blocked ? conjoin(blocked, current) : current;
            // Cuts the source down to where the higher classes are disabled.
            if (current->evaluate(source.get()) == 0)
                return;
            current = ExpressionRef();
        }
        for (std::size_t k = first; k < end; ++k) {
            const ExpressionRef& off = disabled(queue[k]);
            current = current ? conjoin(current, off) : off;
            if (k + 1 == n) {
                // The source as it stands is the last copy's content.
                emit(std::move(source), queue[k].transition, blocked);
            } else {
                emit(PooledState(source->clone()), queue[k].transition, blocked);
            }
        }
        first = end;
    }
}

void PriorityFilter::pairwiseWithoutClocks(PooledState& source)
{
    Transition held = nullptr;
    // Each survivor waits in held until the next is found, so that the last can take the source:
    // of three survivors, only two need a clone.
    for (const Pending& ti : queue) {
        bool dominated = false;
        for (const Pending& tj : queue) {
            if (higher(tj, ti)) {
                dominated = true;
                break;
            }
        }
        if (dominated)
            continue;
        if (held)
            emit(PooledState(source->clone()), held, {});
        held = ti.transition;
    }
    if (held)
        emit(std::move(source), held, {});
}

void PriorityFilter::pairwiseWithClocks(PooledState& source)
{
    for (const Pending& ti : queue) {
        // A fresh copy is needed each time, since evaluating the block narrows it for this
        // transition's own set of higher ones and the source must stay whole for the next.
        PooledState copy(source->clone());
        ExpressionRef block;
        for (const Pending& tj : queue) {
            if (higher(tj, ti)) {
                const ExpressionRef& off = disabled(tj);
                block = block ? conjoin(block, off) : off;
            }
        }
        if (block && block->evaluate(copy.get()) == 0)
            continue;
        emit(std::move(copy), ti.transition, block);
    }
}

pipeline::Connectable* createPriorityFilter(FilterConfiguration*, const char*,
                                            const StageSetup& setup)
{
    // The constructor copies the channel priorities, so they must be settled in the system before
    // the stage is made.
    return new PriorityFilter(setup.requireSystem());
}
