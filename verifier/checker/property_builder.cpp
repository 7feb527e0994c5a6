#include "verifier/checker/property_builder.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/format.hpp>

#include "model/core/exceptions.h"
#include "model/core/symbol.h"
#include "model/parser/parser.h"
#include "verifier/system/channel.h"

using namespace ZEPH;

namespace {

// The record kind of a root node kind; -1 for a root that is no property
// the verifier checks.
int32_t kindOf(node_kind_t root)
{
    switch (root) {
    case AG: return PropertyKind::AG;
    case EF: return PropertyKind::EF;
    case EG: return PropertyKind::EG;
    case AF: return PropertyKind::AF;
    case LEADS_TO: return PropertyKind::LEADS_TO;
    case AG_STAR: return PropertyKind::AG_STAR;
    case EF_STAR: return PropertyKind::EF_STAR;
    case PROBA_BOX_GE: return PropertyKind::PROBA_BOX_GE;
    case PROBA_DIAMOND_GE: return PropertyKind::PROBA_DIAMOND_GE;
    case PROBA_BOX: return PropertyKind::PROBA_BOX;
    case PROBA_DIAMOND: return PropertyKind::PROBA_DIAMOND;
    case PROBA_CMP: return PropertyKind::PROBA_CMP;
    case PROBA_EXP: return PropertyKind::PROBA_EXP;
    case SIMULATE: return PropertyKind::SIMULATE;
    case SIMULATE_REACH: return PropertyKind::SIMULATE_REACH;
    case SUP_VAR: return PropertyKind::SUP;
    case INF_VAR: return PropertyKind::INF;
    case SCENARIO:
    case LMIN_LMAX: return PropertyKind::SCENARIO;
    case MITL_FORMULA: return PropertyKind::MITL;
    default: return -1;
    }
}

// The kinds decided on random concrete runs. Those runs join every enabled
// receiver as on a broadcast channel and know no priorities, so models
// outside that are refused.
bool decidedOnRandomRuns(int32_t kind)
{
    return (kind >= PropertyKind::PROBA_BOX_GE && kind <= PropertyKind::SIMULATE_REACH) ||
           kind == PropertyKind::MITL;
}

// The first channel that is not a broadcast channel, or none.
const Channel* firstHandshakeChannel(const System* compiled)
{
    if (!compiled)
        return nullptr;
    const ChannelTable& channels = compiled->getChannels();
    for (int32_t c = 1; c <= channels.count(); ++c)
        if (!channels.get(c).broadcast)
            return &channels.get(c);
    return nullptr;
}

}  // namespace

bool containsDeadlock(const expr_t& expression)
{
    // Children are pushed last first, so the walk is depth first in order.
    std::vector<const expr_t*> pending{&expression};
    while (!pending.empty()) {
        const expr_t& e = *pending.back();
        pending.pop_back();
        if (e.empty())
            continue;
        if (e.getKind() == DEADLOCK)
            return true;
        for (uint32_t i = e.getSize(); i-- > 0;)
            pending.push_back(&e.getChild(i));
    }
    return false;
}

PropertyBuilder::PropertyBuilder(TimedAutomataSystem* model, SystemRef compiled)
    : StatementBuilder(model), checker_(model, false), compiled_(std::move(compiled))
{
}

PropertyBuilder::~PropertyBuilder() = default;

int PropertyBuilder::parse(const char* text)
{
    properties_.clear();
    return parsePropertyText(text, this);
}

int PropertyBuilder::parse(FILE* file)
{
    properties_.clear();
    return parsePropertyFile(file, this);
}

const PropertyRecord* PropertyBuilder::getFirstProperty() const
{
    return properties_.empty() ? nullptr : &properties_.front();
}

void PropertyBuilder::property()
{
    const expr_t expression = fragments[0];
    fragments.pop();

    checker_.checkProperty(expression);
    // Also an error of an earlier property of the same query: the caller
    // rejects the query on the first error anyway.
    if (system->hasErrors())
        return;

    const node_kind_t root = expression.getKind();
    if (system->hasPriorityDeclaration() || system->hasGuardedBroadcastReceivers()) {
        if (root == EF_STAR || root == AG_STAR || root == SCENARIO || root == LMIN_LMAX)
            throw TypeException("$Cannot_handle_this_formula_for_models_with_priorities_or_"
                                "guarded_broadcast_receivers");
        if (containsDeadlock(expression))
            throw TypeException("$Cannot_handle_deadlock_predicate_for_models_with_priorities_"
                                "or_guarded_broadcast_receivers");
    }
    if (root != EF && root != AG && containsDeadlock(expression))
        throw TypeException("$Cannot_handle_this_deadlock_predicate");

    // The record goes in before the refusals below; the error they leave in
    // the model keeps the caller from using it.
    PropertyRecord& record = properties_.emplace_back();
    record.line = int32_t(system->findPosition(uint32_t(start)).line);
    record.index = int32_t(properties_.size()) - 1;
    record.expression = expression;

    const int32_t kind = kindOf(root);
    if (kind < 0)
        throw TypeException("$Invalid_property_type");
    record.kind = kind;
    if (decidedOnRandomRuns(kind)) {
        if (system->hasPriorityDeclaration())
            throw TypeException("Priorities are not supported");
        // A user who wrote a handshake needs to know which one stands in
        // the way, and why.
        if (const Channel* handshake = firstHandshakeChannel(compiled_.get()))
            throw TypeException("All channels must be broadcast: " + handshake->name +
                                " is a handshake channel, and statistical checking needs "
                                "broadcast channels");
    }
    if (system->getSyncKind() == ZEPH::SyncKind::csp && system->hasPriorityDeclaration())
        throw TypeException("CSP synchronization is not implemented with priorities.");
}

void PropertyBuilder::scenario(const char* name)
{
    sym_t symbol;
    if (!resolve(name, symbol))
        throw std::runtime_error((boost::format("$No_such_scenario: %1%") % name).str());
    if (symbol.getType().getKind() != LSC_INSTANCE)
        throw std::runtime_error(
            (boost::format("$Not_a_LSC_template: %1%") % symbol.getName()).str());
}

varrec_t* PropertyBuilder::addVariable(type_t, const std::string&, expr_t)
{
    throw NotSupportedException("addVariable is not supported");
}

bool PropertyBuilder::addFunction(type_t, const std::string&)
{
    throw NotSupportedException("addFunction is not supported");
}
