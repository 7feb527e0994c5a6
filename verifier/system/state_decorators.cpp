#include "verifier/system/state_decorators.h"

#include "base/words.h"
#include "verifier/system/concrete_state.h"
#include "verifier/system/edge.h"
#include "verifier/system/location.h"
#include "verifier/system/process.h"
#include "verifier/system/system.h"

namespace {

// The casts only change signedness, which the aliasing rules permit. A negative count would turn
// into a huge unsigned one.
void copyCells(int32_t* to, const int32_t* from, int32_t count)
{
    base::copyWords(reinterpret_cast<uint32_t*>(to), reinterpret_cast<const uint32_t*>(from),
                    uint32_t(count));
}

} // namespace

SimulatingStateDecorator::SimulatingStateDecorator(DiscreteState& state, int32_t* variables,
                                                   int32_t* metaVariables)
    : ConstStateDecorator(&state), variables_(variables), metaVariables_(metaVariables)
{
    PublicState& view = state;
    copyCells(variables_, view.getVariables(), state.getVariableVector().getCount());
    copyCells(metaVariables_, view.getMetaVariables(), state.getMetaVector().getCount());
}

ModestState::ModestState(PublicState* inner, int32_t* buffer, int32_t count)
    : StateDecorator(inner), count_(count), buffer_(buffer)
{
    copyCells(buffer_, inner_->getVariables(), count_);
}

// Without this call the buffered writes are lost. All count_ cells are copied, so a cell changed
// directly in the wrapped state since construction goes back to its buffered value.
void ModestState::commit() { copyCells(inner_->getVariables(), buffer_, count_); }

bool StepBackRecorder::constrain(const dbm::difference_t* constraints, uint32_t n)
{
    constraints_.insert(constraints_.end(), constraints, constraints + n);
    // Nothing is intersected here, so contradictory constraints also yield true.
    return true;
}

void StepBackRecorder::updateValue(uint32_t clock, int32_t value)
{
    resets_.push_back({int32_t(clock), value});
}

void StepBackRecorder::updateClock(uint32_t i, uint32_t j)
{
    // Copying a clock onto itself changes nothing and leaves no entry.
    if (i != j)
        record(int32_t(i), int32_t(j));
}

bool StepBackRecorder::updateClockOffset(uint32_t i, uint32_t j, int32_t offset)
{
    // Clock 0 is the reference and stays at 0, so the new value is the offset itself: (3, 0, 5) is
    // stored as {3, 5}, and a negative offset is refused with nothing recorded.
    if (j == 0) {
        if (offset < 0)
            return false;
        resets_.push_back({int32_t(i), offset});
    } else {
        // The source is negated: (3, 2, -1) becomes {3, -2, -1}. Here i may equal j, since adding
        // an offset to a clock does change it.
        resets_.push_back({int32_t(i), -int32_t(j), offset});
    }
    return true;
}

// Plain copies alone pass through this virtual method; value resets and offset copies are appended
// directly.
void StepBackRecorder::record(int32_t a, int32_t b) { resets_.push_back({a, -b}); }

ResetIndicator::ResetIndicator(DiscreteState& state, int32_t* variables, int32_t* metaVariables,
                               ClockValues* clocks)
    : SimulatingStateDecorator(state, variables, metaVariables), clocks_(clocks)
{
}

void ResetIndicator::updateValue(uint32_t clock, int32_t value)
{
    clocks_->values[clock] = double(value);
}

void ResetIndicator::updateClock(uint32_t i, uint32_t j)
{
    clocks_->values[i] = clocks_->values[j];
}

bool ResetIndicator::updateClockOffset(uint32_t i, uint32_t j, int32_t offset)
{
    const double value = clocks_->values[j] + double(offset);
    // Tested before the write, so a refusal keeps clock i: 2.5 with offset -3 gives -0.5 and
    // false, while exactly 0 is accepted.
    if (value < 0.0)
        return false;
    clocks_->values[i] = value;
    return true;
}

ConstraintRecorder::ConstraintRecorder(DiscreteState& state,
                                       std::vector<dbm::difference_t>& output)
    : ConstStateDecorator(&state), variables_(state.getVariables()),
      metaVariables_(state.getMetaVariables()), output_(&output)
{
}

bool ConstraintRecorder::constrain(const dbm::difference_t* constraints, uint32_t n)
{
    output_->insert(output_->end(), constraints, constraints + n);
    return true;
}

void ConstraintRecorder::collectInvariants(DiscreteState& state,
                                           std::vector<dbm::difference_t>& output,
                                           const char* mask, int32_t group)
{
    ConstraintRecorder recorder(state, output);
    System* system = state.getSystem();
    for (int32_t p = 0; p < state.getProcessCount(); ++p) {
        const bool selected = mask != nullptr ? mask[p] != 0
                                              : group < 0 || system->getProcess(p)->getGroup() == group;
        // Read before the selection is tested, so unselected processes need a location too.
        const ExpressionRef& invariant = state.getLocation(p)->getInvariant();
        if (selected && invariant)
            invariant->evaluate(&recorder);
    }
}

namespace {

// An edge without a synchronisation expression synchronises on nothing.
int32_t syncValue(Edge& edge, PublicState* state)
{
    return edge.getSync() ? edge.getSync()->evaluate(state) : 0;
}

} // namespace

void ConstraintRecorder::collectSourceInvariants(DiscreteState& state,
                                                 std::vector<dbm::difference_t>& output,
                                                 Transition transition)
{
    ConstraintRecorder recorder(state, output);
    for (int32_t k = 0; transition[k] != nullptr; ++k) {
        Edge& edge = *transition[k];
        const ExpressionRef& invariant = edge.getSource()->getInvariant();
        // A negative synchronisation value marks a receiving edge, whose invariant is left out; 0,
        // as for an edge without synchronisation, counts.
        if (invariant && syncValue(edge, &recorder) >= 0)
            invariant->evaluate(&recorder);
    }
}

void ConstraintRecorder::collectGuards(DiscreteState& state,
                                       std::vector<dbm::difference_t>& output,
                                       Transition transition)
{
    ConstraintRecorder recorder(state, output);
    for (int32_t k = 0; transition[k] != nullptr; ++k)
        transition[k]->evaluateGuard(&recorder);
}
