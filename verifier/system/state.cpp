#include "verifier/system/state.h"

#include <cstring>

#include "base/words.h"
#include "verifier/system/system.h"

namespace {

uint32_t* words(int32_t* values) { return reinterpret_cast<uint32_t*>(values); }

} // namespace

IntArray::IntArray(int32_t count) : count_(count), values_(new int32_t[count]) {}

IntArray::IntArray(const IntArray& other) : IntArray(other.count_)
{
    base::copyWords(words(values_.get()), words(other.values_.get()), uint32_t(count_));
}

IntArray& IntArray::operator=(const IntArray& other)
{
    if (this != &other)
        base::copyWords(words(values_.get()), words(other.values_.get()), uint32_t(count_));
    return *this;
}

bool IntArray::operator==(const IntArray& other) const
{
    return base::equalWords(words(values_.get()), words(other.values_.get()), uint32_t(count_));
}

DiscreteState::DiscreteState(System* system, int32_t processCount, int32_t variableCount,
                             int32_t metaCount)
    : system_(system), locations_(new Location*[processCount]()), processCount_(processCount),
      variables_(variableCount), metaVariables_(metaCount)
{
    base::fillWords(words(variables_.getValues()), uint32_t(variableCount), 0);
    base::fillWords(words(metaVariables_.getValues()), uint32_t(metaCount), 0);
}

DiscreteState::DiscreteState(System* system)
    : DiscreteState(system, system->getProcessCount(), system->getIntegerCellCount(),
                    system->getMetaCellCount())
{
}

DiscreteState::DiscreteState(const DiscreteState& other)
    : PublicState(other), system_(other.system_), locations_(new Location*[other.processCount_]),
      processCount_(other.processCount_), variables_(other.variables_),
      metaVariables_(other.metaVariables_)
{
    std::memcpy(locations_, other.locations_, sizeof(Location*) * std::size_t(processCount_));
}

DiscreteState::~DiscreteState() { delete[] locations_; }
