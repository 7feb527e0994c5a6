/*
 * Carries out the transition of a random step once a delay has picked the process to move. start
 * sizes the buffers from the model and must run before the first put. put scans the enabled edges
 * into the mover's candidates and per-channel buckets of receivers, draws one candidate and joins
 * its receivers. It then sets locations, applies updates, tests invariants and calls the next
 * stage. The drawing helpers read the buffers that the scan filled, so they are valid only after
 * it.
 */
#include "verifier/smc/concrete_trans.h"

#include <algorithm>
#include <vector>

#include "verifier/system/channel.h"
#include "verifier/system/edge.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/system.h"

namespace {

int32_t syncValue(Edge& edge, PublicState* state)
{
    // Zero means no synchronisation, a positive value sends on that channel, and a negative one
    // receives on the channel of its absolute value.
    Expression* sync = edge.getSync().get();
    return sync ? sync->evaluate(state) : 0;
}

// Whether the edge may receive at all, so that other processes' edges that
// only send or stay silent need no guard test.
bool mayReceive(const Edge& edge)
{
    const ChannelValues& values = edge.getChannelValues();
    // Looking at the first value alone relies on the values being in ascending order.
    return !values.empty() && *values.begin() < 0;
}

} // namespace

void ConcreteTrans::start()
{
    processCount_ = system_->getProcessCount();
    channelCount_ = system_->getChannels().count();
    largestFanOut_ = 0;
    // A channel's bucket holds, for every process, as many receivers as
    // the location of that process with the most receiving edges on it.
    std::vector<int32_t> room(std::size_t(channelCount_) + 1, 0);
    std::vector<int32_t> largest(std::size_t(channelCount_) + 1);
    std::vector<int32_t> count(std::size_t(channelCount_) + 1);
    for (int32_t p = 0; p < processCount_; ++p) {
        Process& process = *system_->getProcess(p);
        std::fill(largest.begin(), largest.end(), 0);
        for (int32_t l = 0; l < process.getLocationCount(); ++l) {
            const std::vector<EdgeRef>& edges = process.getOutgoingEdges(l);
            largestFanOut_ = std::max(largestFanOut_, int32_t(edges.size()));
            std::fill(count.begin(), count.end(), 0);
            // A process is in one location at a time, so the maximum over its locations is enough
            // room: with 2 receiving edges on a channel in one location and 3 in another, it adds
            // 3, not 5.
            for (const EdgeRef& edge : edges)
                for (int32_t value : edge->getChannelValues())
                    if (value < 0 && -value <= channelCount_)
                        ++count[std::size_t(-value)];
            for (std::size_t c = 1; c < count.size(); ++c)
                largest[c] = std::max(largest[c], count[c]);
        }
        for (std::size_t c = 1; c < room.size(); ++c)
            room[c] += largest[c];
    }
    // The extra entry past the last channel lets bucketStart_[c + 1] serve as the end of every
    // bucket c. Room for 2 and 3 receivers on channels 1 and 2 gives the starts 0, 0, 2, 5.
    bucketStart_.reset(new int32_t[std::size_t(channelCount_) + 2]);
    bucketFill_.reset(new int32_t[std::size_t(channelCount_) + 1]);
    int32_t total = 0;
    for (int32_t c = 0; c <= channelCount_; ++c) {
        bucketStart_[c] = total;
        total += room[std::size_t(c)];
    }
    bucketStart_[channelCount_ + 1] = total;
    receiverPool_.reset(new Edge*[std::size_t(std::max(total, 1))]);
    // Holds at most one edge per process, plus the closing null.
    transition_.reset(new Edge*[std::size_t(std::max(processCount_ + 1, 3))]);
    const std::size_t fanOut = std::size_t(std::max(largestFanOut_, 1));
    candidates_.reset(new Edge*[fanOut]);
    candidateSyncs_.reset(new int32_t[fanOut]);
    branches_.reset(new Branch[fanOut]);
    weights_.reset(new int32_t[fanOut]);
    // The parentheses zero the marks; joinReceivers expects them clear on entry and leaves them
    // clear.
    joined_.reset(new uint8_t[std::size_t(std::max(processCount_, 1))]());
}

bool ConcreteTrans::put(ConcreteSuccessor* successor)
{
    const int32_t mover = successor->process;
    if (mover < 0)
        return true;
    ConcreteState& state = *successor->state;
    // Resetting each fill position to its bucket's start empties the buckets without touching the
    // pool.
    std::copy_n(bucketStart_.get(), channelCount_ + 1, bucketFill_.get());
    branchCount_ = 0;
    candidateCount_ = 0;

    for (int32_t q = 0; q < processCount_; ++q) {
        const std::vector<EdgeRef>& edges =
            system_->getProcess(q)->getOutgoingEdges(state.getLocation(q)->getTemplateNumber());
        for (const EdgeRef& reference : edges) {
            Edge& edge = *reference;
            if (q != mover && !mayReceive(edge))
                continue;
            if (!edge.evaluateIntegerGuard(&state))
                continue;
            const int32_t sync = syncValue(edge, &state);
            if (q != mover) {
                if (sync < 0) {
                    const int32_t c = -sync;
                    // Checked before writing, since a full bucket would spill into the next
                    // channel's.
                    if (c > channelCount_ || bucketFill_[c] == bucketStart_[c + 1])
                        throw Bug("Receiving edge outside the receivers of its channel");
                    if (!inBucket(c, q, edge.getBranchNumber()))
                        receiverPool_[bucketFill_[c]++] = &edge;
                }
                continue;
            }
            // Every enabled edge of a branch group is kept for the weighted draw, but only the
            // first becomes a candidate. Two plain edges and a group of three thus give three
            // candidates, each with a chance of one third.
            const int32_t group = edge.getBranchNumber();
            if (group != 0) {
                bool seen = false;
                for (int32_t b = 0; b < branchCount_ && !seen; ++b)
                    seen = branches_[b].group == group;
                branches_[branchCount_++] = {group, &edge};
                if (seen)
                    continue; // the group is drawn through its first edge
            }
            // The mover never starts a step with a receiving edge.
            if (sync >= 0) {
                candidates_[candidateCount_] = &edge;
                candidateSyncs_[candidateCount_++] = sync;
            }
        }
    }

    // In a committed state a process outside the committed locations is
    // forced to move only to take a committed receiver along.
    if (successor->mustFire && !state.getLocation(mover)->isCommitted() &&
        state.inCommittedLocation())
        keepSendsToCommitted();

    int32_t length = 0;
    int32_t sync = 0;
    // sync is meaningful only when this returns true.
    const bool chosen = choose(state, sync);
    if (successor->place == BoundPlace::past) {
        // Drawn to the end, receivers' branches too, and not taken.
        length = 1;
        if (chosen && sync > 0)
            joinReceivers(state, mover, sync, length);
        return true;
    }
    if (chosen) {
        length = 1;
        if (sync > 0) {
            // The conflict is found before any location or variable changes, so the report sees
            // the state from before the transition.
            const int32_t culprit = joinReceivers(state, mover, sync, length);
            if (culprit >= 0) {
                reportInputDeterminism(state, culprit);
                return false;
            }
        }
        // applyUpdates and the reports get no length, so null marks the end of the list.
        transition_[length] = nullptr;
        Transition transition = transition_.get();
        for (int32_t k = 0; k < length; ++k) {
            Edge& edge = *transition[k];
            const int32_t process = edge.getSource()->getProcessIndex();
            // Every process that takes part loses its remembered delay, not just the mover.
            if (candidateValid_)
                candidateValid_[process] = 0;
            state.setLocation(process, edge.getTarget());
        }
        // Runs once for the whole transition, with the mover's edge first and all target locations
        // already set.
        system_->applyUpdates(&state, transition);
        if (coverage_) {
            for (int32_t k = 0; k < length; ++k) {
                Edge& edge = *transition[k];
                edge.setVisitCount(edge.getVisitCount() + 1);
                edge.getTarget()->setEntryCount(edge.getTarget()->getEntryCount() + 1);
            }
        }
        if (stepCounter_)
            ++*stepCounter_;
    } else {
        if (candidateValid_)
            candidateValid_[mover] = 0;
        if (successor->mustFire) {
            // On its bound the run needs no more time: it is complete.
            if (successor->place == BoundPlace::on) {
                // The run ends here without passing the state to the next stage, and true tells
                // that no fault occurred.
                if (stuck_)
                    *stuck_ = true;
                return true;
            }
            reportTimeLock(state, -1);
            return false;
        }
        // choose may have left a rejected edge in this slot; the invariant report must see an
        // empty transition.
        transition_[0] = nullptr;
    }

    // All processes are tested, even those that did not move, because an update can break
    // another's invariant. The test also runs when no edge was taken.
    for (int32_t p = 0; p < processCount_; ++p) {
        if (state.getLocation(p)->getInvariant()->evaluate(&state) == 0) {
            reportModelSanity(state, transition_.get(), p);
            return false;
        }
    }
    return next->put(&state);
}

void ConcreteTrans::keepSendsToCommitted()
{
    // Compacts in place: kept never passes j, so no unread entry is overwritten. Silent edges go
    // too, so synchronisations 0, 2, 3 with a committed receiver on channel 2 alone leave one
    // candidate.
    int32_t kept = 0;
    for (int32_t j = 0; j < candidateCount_; ++j) {
        const int32_t channel = candidateSyncs_[j];
        bool committedReceiver = false;
        if (channel > 0 && channel <= channelCount_)
            for (int32_t k = bucketStart_[channel]; k < bucketFill_[channel]; ++k)
                committedReceiver |= receiverPool_[k]->getSource()->isCommitted();
        if (committedReceiver) {
            candidates_[kept] = candidates_[j];
            candidateSyncs_[kept++] = channel;
        }
    }
    candidateCount_ = kept;
}

bool ConcreteTrans::choose(ConcreteState& state, int32_t& sync)
{
    while (candidateCount_ > 0) {
        const int32_t j = int32_t(random_.uniformInt(uint32_t(candidateCount_ - 1)));
        transition_[0] = candidates_[j];
        sync = candidateSyncs_[j];
        // For a branch group, drawBranch may replace the edge in the transition, while sync stays
        // that of the group's first edge.
        const int32_t group = candidates_[j]->getBranchNumber();
        if (group == 0 || drawBranch(state, group))
            return true;
        // Weights of 0 all round: the branch point cannot be left.
        --candidateCount_;
        // The last candidate fills the gap, so the next draw is again uniform over those left.
        candidates_[j] = candidates_[candidateCount_];
        candidateSyncs_[j] = candidateSyncs_[candidateCount_];
    }
    return false;
}

bool ConcreteTrans::drawBranch(ConcreteState& state, int32_t group)
{
    // Weights are meant to be non-negative; a negative one counts as 0, so
    // that it can neither be drawn nor cancel the weight of another edge.
    int64_t total = 0;
    for (int32_t b = 0; b < branchCount_; ++b) {
        weights_[b] = 0;
        if (branches_[b].group != group)
            continue;
        weights_[b] = std::max(branches_[b].edge->getProbability()->evaluate(&state), 0);
        total += weights_[b];
    }
    if (total == 0)
        return false;
    // Weights 1, 0, 3 give a total of 4: a draw of 0 takes the first edge, and 1 to 3 take the
    // third. The strict comparison below keeps weight 0, and so edges of other groups, from being
    // picked.
    const int64_t drawn = drawBelow(total);
    int64_t running = 0;
    for (int32_t b = 0; b < branchCount_; ++b) {
        running += weights_[b];
        if (running > drawn) {
            transition_[0] = branches_[b].edge;
            break;
        }
    }
    return true;
}

int64_t ConcreteTrans::drawBelow(int64_t total)
{
    // Needs a positive total, which both callers check. A total of exactly 2^32 still fits, as
    // total - 1 is UINT32_MAX.
    if (total <= int64_t(UINT32_MAX) + 1)
        return random_.uniformInt(uint32_t(total - 1));
    // Weights whose sum passes 32 bits: two words, reduced to the range.
    const uint64_t high = random_.uniformInt(UINT32_MAX);
    // Drawing the high word in its own statement fixes the order of the two draws.
    const uint64_t wide = (high << 32) | random_.uniformInt(UINT32_MAX);
    return int64_t(wide % uint64_t(total));
}

int32_t ConcreteTrans::joinReceivers(ConcreteState& state, int32_t mover, int32_t channel,
                                     int32_t& length)
{
    joined_[mover] = 1;
    int32_t culprit = -1;
    for (int32_t k = bucketStart_[channel]; k < bucketFill_[channel]; ++k) {
        Edge* edge = receiverPool_[k];
        const int32_t process = edge->getSource()->getProcessIndex();
        // A branch group fills one slot in the bucket, so a second hit means a separate receiving
        // edge of the same process.
        if (joined_[process]) {
            culprit = process;
            break;
        }
        // Marked before the branch draw, so a process whose weights are all 0 still counts if it
        // has another receiving edge.
        joined_[process] = 1;
        if (edge->getBranchNumber() != 0) {
            edge = drawReceiverBranch(state, *edge);
            if (!edge)
                continue; // weights of 0 all round: it cannot receive
        }
        // With no receiver the length stays 1, and the sender moves alone.
        transition_[length++] = edge;
    }
    // The marks are per step: clear exactly those set.
    joined_[mover] = 0;
    for (int32_t k = bucketStart_[channel]; k < bucketFill_[channel]; ++k)
        joined_[receiverPool_[k]->getSource()->getProcessIndex()] = 0;
    return culprit;
}

bool ConcreteTrans::inBucket(int32_t channel, int32_t process, int32_t group) const
{
    // Plain edges are never merged: two from one process must both reach joinReceivers to be
    // detected.
    if (group == 0)
        return false;
    for (int32_t k = bucketStart_[channel]; k < bucketFill_[channel]; ++k)
        if (receiverPool_[k]->getBranchNumber() == group &&
            receiverPool_[k]->getSource()->getProcessIndex() == process)
            return true;
    return false;
}

Edge* ConcreteTrans::drawReceiverBranch(ConcreteState& state, Edge& first)
{
    // The edges of a branch point share the guard and synchronisation of
    // the edge into it, so all of them are enabled with the first.
    const int32_t group = first.getBranchNumber();
    const std::vector<EdgeRef>& edges =
        system_->getProcess(first.getSource()->getProcessIndex())
            ->getOutgoingEdges(first.getSource()->getTemplateNumber());
    int64_t total = 0;
    for (const EdgeRef& edge : edges)
        if (edge->getBranchNumber() == group)
            total += std::max(edge->getProbability()->evaluate(&state), 0);
    if (total == 0)
        return nullptr;
    // The weights are evaluated again below instead of stored, so both passes must see the same
    // state; no update is applied between them.
    const int64_t drawn = drawBelow(total);
    int64_t running = 0;
    for (const EdgeRef& edge : edges) {
        if (edge->getBranchNumber() != group)
            continue;
        running += std::max(edge->getProbability()->evaluate(&state), 0);
        if (running > drawn)
            return edge.get();
    }
    // Reached only if the second pass summed to no more than the draw, which equal weights in both
    // passes rule out.
    return &first;
}
