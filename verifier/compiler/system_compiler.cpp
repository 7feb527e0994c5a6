// The layout of a checked model into the System: priorities of channels.
#include <cstdlib>
#include <string>
#include <vector>

#include "verifier/compiler/compiler.h"
#include "verifier/system/channel.h"
#include "verifier/system/exceptions.h"

using namespace ZEPH;

namespace {

bool hasBit(const std::vector<uint32_t>& set, int32_t n)
{
    return (set[std::size_t(n) / 32] >> (uint32_t(n) % 32) & 1) != 0;
}

} // namespace

void Compiler::compilePriorities() { compilePriorities(switches_.fullPriorityOrder); }

void Compiler::compilePriorities(bool forceFullOrder)
{
    const int32_t channels = system_->getChannels().count();
    system_->setHasPriorities(true);
    system_->resizeChannelPriorities(channels);
    std::vector<uint32_t> mentioned(std::size_t(channels) / 32 + 1, 0);

    // A '<' puts the group of channels before it below the group after it;
    // ',' joins a channel to the group. Only neighbouring groups are related
    // here, checking the relation closes it.
    const std::list<chanprio_t>& declarations = model_->getChanPriorities();
    for (const chanprio_t& declaration : declarations) {
        std::vector<int32_t> previous;
        std::vector<int32_t> current;
        collectChannels(declaration.head, current, mentioned);
        for (const auto& [separator, entry] : declaration.tail) {
            if (separator == '<') {
                system_->addChannelPriority(current, previous);
                previous = std::move(current);
                current.clear();
            }
            collectChannels(entry, current, mentioned);
        }
        system_->addChannelPriority(current, previous);
    }

    if (forceFullOrder) {
        if (declarations.size() > 1)
            throw CompileError("$Priority_declaration_must_be_on_single_line", noText.first, noText.second);
        if (!hasBit(mentioned, 0)) {
            // The channels no declaration names go below the first group.
            // Without a declaration (process priorities only) that group is
            // empty and relates nothing.
            std::vector<int32_t> first;
            if (!declarations.empty())
                collectChannels(declarations.front().head, first, mentioned);
            system_->addChannelPriority(first, {0});
            mentioned[0] |= 1;
        }
    }
    if (hasBit(mentioned, 0)) {
        std::vector<bool> named(std::size_t(channels) + 1);
        for (int32_t n = 0; n <= channels; ++n)
            named[std::size_t(n)] = hasBit(mentioned, n);
        system_->addDefaultChannelPriority(named);
    }
    std::string message;
    if (!system_->checkChannelPriorities(message))
        throw CompileError(message, noText.first, noText.second);
    // A client's model that is not totally ordered is its own fault, not
    // the engine's.
    if (forceFullOrder && !system_->hasTotalPriorityOrder())
        throw CompileError("Priority-order not total", noText.first, noText.second);
}
