#ifndef KORVEN_VERIFIER_SMC_CONCRETE_TRANS_H
#define KORVEN_VERIFIER_SMC_CONCRETE_TRANS_H

#include <cstdint>
#include <memory>

#include "base/pipeline.h"
#include "base/random.h"
#include "verifier/smc/concrete_delay.h"
#include "verifier/smc/simu_error.h"
#include "verifier/system/concrete_state.h"

class Edge;

// The second stage of a step of a random run: the process that the delay
// chose takes one of its enabled edges, drawn uniformly or by the weights
// of a probabilistic branch point, and every other process that can
// receive on the edge's channel joins it. The state is then handed to the
// run's query or value stage.
//
// Every buffer of a step is sized once, by start, from the model: a step
// allocates nothing.
class ConcreteTrans : public pipeline::AbstractFilter<ConcreteSuccessor, ConcreteState>,
                      private SimuError
{
public:
    // The time step of the settings is the delay's alone. Its random
    // generator takes the next seed of the sequence.
    ConcreteTrans(System& system, const RunSettings& settings, base::SeedSequence& seeds)
        : SimuError(system, settings.result), coverage_(settings.coverage), random_(seeds)
    {
    }
    ~ConcreteTrans() override = default;
    ConcreteTrans(const ConcreteTrans&) = delete;
    ConcreteTrans& operator=(const ConcreteTrans&) = delete;

    // Sizes the buffers by the system's processes, locations and channels.
    void start() override;
    // One transition; false when a fault of the model was reported or the
    // next stage answered false.
    bool put(ConcreteSuccessor* successor) override;

    // The checker's side of the stage.
    using SimuError::setAborted;
    using SimuError::setTimeLockFlag;
    // Counts the transitions taken in the run.
    void setStepCounter(int32_t* counter) { stepCounter_ = counter; }
    // Set when the run is complete on its time bound: a process there must
    // move and has nothing to take.
    void setStuckFlag(bool* stuck) { stuck_ = stuck; }
    // The delay stage's remembered-delay flags (ConcreteDelay::getCandidateValid).
    void setCandidateValid(uint8_t* valid) { candidateValid_ = valid; }

private:
    struct Branch
    {
        int32_t group;
        Edge* edge;
    };

    // Drops the candidates that no process in a committed location
    // receives.
    void keepSendsToCommitted();
    // Draws the edge of the mover among the candidates and leaves it in the
    // transition with its synchronisation in sync; false when none is left.
    bool choose(ConcreteState& state, int32_t& sync);
    // Replaces the drawn edge of a branch group by one of the group drawn by
    // the weights; false when the weights sum to 0.
    bool drawBranch(ConcreteState& state, int32_t group);
    // Joins the receivers of the channel to the transition; the process
    // that could receive on two edges at once, which breaks input
    // determinism, or -1.
    int32_t joinReceivers(ConcreteState& state, int32_t mover, int32_t channel, int32_t& length);
    // A draw in [0, total).
    int64_t drawBelow(int64_t total);
    // Whether the bucket holds an edge of the process's branch group
    // already: a branch point receives once, through its first edge.
    bool inBucket(int32_t channel, int32_t process, int32_t group) const;
    // The edge of the receiver's branch point drawn by the weights; null
    // when they sum to 0.
    Edge* drawReceiverBranch(ConcreteState& state, Edge& first);

    int32_t* stepCounter_ = nullptr;
    bool* stuck_ = nullptr;
    bool coverage_;
    uint8_t* candidateValid_ = nullptr;
    int32_t processCount_ = 0;
    int32_t channelCount_ = 0;
    int32_t largestFanOut_ = 0;
    // Receivers of channel c are bucketStart_[c] .. bucketFill_[c] of the pool.
    std::unique_ptr<Edge*[]> receiverPool_;
    std::unique_ptr<int32_t[]> bucketStart_;
    std::unique_ptr<int32_t[]> bucketFill_;
    std::unique_ptr<Edge*[]> transition_;
    std::unique_ptr<Edge*[]> candidates_;
    std::unique_ptr<int32_t[]> candidateSyncs_;
    // The mover's branch-point edges and their weights, one per outgoing
    // edge at most, and the processes that joined a transition.
    std::unique_ptr<Branch[]> branches_;
    std::unique_ptr<int32_t[]> weights_;
    std::unique_ptr<uint8_t[]> joined_;
    int32_t branchCount_ = 0;
    int32_t candidateCount_ = 0;
    base::RandomGenerator random_;
};

#endif
