#include "verifier/lists/css.h"

#include "dbm/dbm.h"

#include "base/hash.h"
#include "base/page_blocks.h"
#include "verifier/system/exceptions.h"
#include "verifier/system/location.h"
#include "verifier/system/symbolic_state.h"
#include "verifier/system/system.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <new>
#include <type_traits>

CSS::CSS(System* system, bool compact, base::PageBlockStore& pageBlocks)
    : system_(system),
      nodes_(pageBlocks),
      processCount_(uint32_t(system->getProcessCount())),
      variableCount_(uint32_t(system->getComparedCellCount())),
      metaCount_(uint32_t(system->getIntegerCellCount() + system->getMetaCellCount()) -
                 variableCount_),
      table_(pageBlocks),
      colourCounts_{-1},
      discreteStorage_(storage::createDiscreteStorage(pageBlocks, 0, compact ? 1 : 0)),
      zoneStorage_(storage::createZoneStorage(pageBlocks, 0, compact ? 3 : 1)),
      scratch_(std::max(processCount_, metaCount_))
{
}

// The nodes, vectors and zones go with their pools, the zone indexes with
// the map.
CSS::~CSS() = default;

const int32_t* CSS::locationNumbers(const SymbolicState* state)
{
    return state == numbersOf_ ? scratch_.data() : readLocationNumbers(state);
}

const int32_t* CSS::readLocationNumbers(const SymbolicState* state)
{
    // A symbolic state reads its locations as a discrete state does: the
    // qualified call spares a virtual one per process on every lookup. An
    // override in SymbolicState would give the member another class.
    static_assert(std::is_same_v<decltype(&SymbolicState::getLocation),
                                 Location* (DiscreteState::*)(int32_t) const>);
    int32_t* numbers = scratch_.data();
    const uint32_t n = processCount_;
    for (uint32_t p = 0; p < n; ++p)
        numbers[p] = state->DiscreteState::getLocation(int32_t(p))->getNumber();
    numbersOf_ = state;
    return numbers;
}

// The mix step of the lookup2 hash over the two halves of the key.
[[gnu::always_inline]] inline uint32_t CSS::nodeHash(uint32_t locationsHash, uint32_t variablesHash)
{
    uint32_t a = locationsHash;
    uint32_t b = variablesHash;
    uint32_t c = 0;
    a = (a - b - c) ^ (c >> 13);
    b = (b - c - a) ^ (a << 8);
    c = (c - a - b) ^ (b >> 13);
    a = (a - b - c) ^ (c >> 12);
    b = (b - c - a) ^ (a << 16);
    c = (c - a - b) ^ (b >> 5);
    a = (a - b - c) ^ (c >> 3);
    b = (b - c - a) ^ (a << 10);
    c = (c - a - b) ^ (b >> 15);
    return c;
}

CSS::DiscreteKey CSS::makeKey(SymbolicState* state)
{
    // A pooled state may come back as another state: its numbers are read.
    const int32_t* numbers = readLocationNumbers(state);
    DiscreteKey key{base::hashBytes(numbers, processCount_ * 4, 0),
                    base::hashBytes(state->getVariables(), variableCount_ * 4, 0), state};
    // Mixed once here: the lookup and every store of the state read it.
    key.hash = nodeHash(key.locationsHash, key.variablesHash);
    return key;
}

bool CSS::matches(const ColourSet& search, const Node* node)
{
    return search.empty() || search.contains(node->colour & colourBits);
}

bool CSS::isMember(const ColourSet& members, const Node* node)
{
    return members.contains(node->colour & colourBits);
}

uint32_t CSS::newColour()
{
    colourCounts_.push_back(0);
    return uint32_t(colourCounts_.size() - 1);
}

void CSS::storeState(DiscreteKey& key, const dbm::zone_t* zone, uint32_t colour, Node* node)
{
    if (colour == 0 || colour >= colourCounts_.size())
        throw Bug("A state was stored under a colour the set did not hand out");
    SymbolicState* state = key.state;
    // The uncompared meta cells follow the compared ones.
    int32_t* meta = state->getVariables() + variableCount_;
    const uint32_t metaHash = base::hashBytes(meta, metaCount_ * 4, 0);
    const uint32_t zoneHash = storage::zoneHash(*zone);
    if (!key.known) {
        key.variables = discreteStorage_->store(state->getVariables(), variableCount_, key.variablesHash);
        key.locations = discreteStorage_->store(locationNumbers(state), processCount_, key.locationsHash);
        key.known = true;
    }
    node->variables = key.variables;
    node->locations = key.locations;
    // The uncompared meta cells are no part of the discrete state: nodes of
    // the same one may differ in them.
    node->meta = discreteStorage_->store(meta, metaCount_, metaHash);
    node->value = SymbolicState::evaluateValueFunction(state);
    node->zone = zoneStorage_->store(zone, zoneHash);
    node->colour = (node->colour & payloadFlag) | (colour & colourBits) | referencedFlag;
    node->hash = key.hash;
    node->spare = 0;
    const int32_t buckets = table_.getBucketCount();
    try {
        table_.insert(node);
    } catch (...) {
        // Nothing holds the node: its owner frees it.
        zoneStorage_->release(node->zone);
        throw;
    }
    ++colourCounts_[colour];
    ++held_;
    if (!indexes_.empty()) {
        try {
            indexStored(node, zone);
        } catch (const std::bad_alloc&) {
            // The state is stored; without its index its nodes are walked
            // in chain order, which is what the index stood for.
            dropIndex(node);
        }
    }
    vettedIndex_ = nullptr;
    // Doubling turns every chain round, and each index keeps its chain's
    // order.
    if (table_.getBucketCount() != buckets)
        for (auto& entry : indexes_)
            entry.second->reverseOrder();
}

// The new node heads its chain, so it is the first in its index's order.
void CSS::indexStored(Node* node, const dbm::zone_t* zone)
{
    ZoneIndex* index = indexOf(node);
    if (!index)
        return;
    if (zone->isEmpty() || zone->dimension() != index->dimension()) {
        dropIndex(node);
        return;
    }
    const uint32_t n = index->dimension();
    if (vettedIndex_ != index || !std::equal(vetted_.begin(), vetted_.end(), zone->matrix(), zone->matrix() + n * n))
        index->setIncomparable(false);
    node->spare = index->insert(node, index->frontKey(), zone->matrix()) + 1;
    // The bits were chosen from the zones of a smaller index.
    if (index->size() >= 8 * index->tunedSize())
        retune(*index);
}

ZoneIndex* CSS::indexOf(const Node* node)
{
    if (indexes_.empty())
        return nullptr;
    const auto found = indexes_.find(discreteId(node));
    return found == indexes_.end() ? nullptr : found->second.get();
}

const ZoneIndex* CSS::zoneIndex(const Node* node) const
{
    const auto found = indexes_.find(discreteId(node));
    return found == indexes_.end() ? nullptr : found->second.get();
}

void CSS::dropIndex(const Node* node)
{
    const auto found = indexes_.find(discreteId(node));
    if (found == indexes_.end())
        return;
    ZoneIndex& index = *found->second;
    for (uint32_t slot = 0; slot < index.slotLimit(); ++slot)
        if (void* item = index.item(slot))
            static_cast<Node*>(item)->spare = 0;
    if (vettedIndex_ == &index)
        vettedIndex_ = nullptr;
    indexes_.erase(found);
}

ZoneIndex* CSS::buildIndex(const DiscreteKey& key)
{
    const ColourSet any;
    Iterator it{&any, find(key, any)};
    if (!it.node)
        return nullptr;
    std::vector<Node*> nodes;
    for (; it.node != nullptr; nextSameDiscrete(it))
        nodes.push_back(it.node);
    const uint32_t n = zoneStorage_->dimension(nodes.front()->zone);
    if (n < 2 || indexOf(nodes.front()))
        return nullptr;
    const size_t words = size_t(n) * n;
    std::vector<dbm::entry_t> matrices(nodes.size() * words);
    std::vector<const dbm::entry_t*> sample;
    dbm::zone_t zone(1);
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (zoneStorage_->retrieve(&zone, nodes[i]->zone) != n)
            return nullptr;
        std::copy_n(zone.matrix(), words, matrices.begin() + ptrdiff_t(i * words));
        sample.push_back(&matrices[i * words]);
    }
    auto index = std::make_unique<ZoneIndex>(n);
    index->chooseBits(sample);
    std::vector<ZoneIndex::Signature> signatures;
    signatures.reserve(sample.size());
    // The nodes name their slots only once the index is in the map: a node
    // with a slot and no index would be lost to removeNode.
    std::vector<uint32_t> slots(nodes.size());
    // The chain's head is the first: keys fall along the chain.
    for (size_t i = 0; i < nodes.size(); ++i)
        slots[i] = index->insert(nodes[i], -int32_t(i), sample[i]);
    // Whether no zone lies inside another: only pairs whose signatures
    // allow it are compared.
    for (const dbm::entry_t* m : sample)
        signatures.push_back(index->signatureOf(m));
    const auto subset = [](const ZoneIndex::Signature& a, const ZoneIndex::Signature& b) {
        return !(a[0] & ~b[0]) && !(a[1] & ~b[1]);
    };
    bool incomparable = true;
    for (size_t i = 0; incomparable && i < nodes.size(); ++i)
        for (size_t j = 0; incomparable && j < nodes.size(); ++j)
            incomparable = i == j || !subset(signatures[i], signatures[j]) ||
                           !dbm_includedIn(sample[i], sample[j], n);
    index->setIncomparable(incomparable);
    ZoneIndex* built = index.get();
    indexes_.emplace(discreteId(nodes.front()), std::move(index));
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i]->spare = slots[i] + 1;
    return built;
}

bool CSS::holdsEveryNode(const ColourSet& members) const
{
    int64_t held = 0;
    members.forEach([&](uint32_t colour) {
        if (colour != 0 && colour < colourCounts_.size())
            held += colourCounts_[colour];
    });
    return held == table_.getCount();
}

bool CSS::asksEveryNode(const ColourSet& search, const ColourSet& relate) const
{
    return !system_->getValueFunction() && (search.empty() || holdsEveryNode(search)) &&
           holdsEveryNode(relate);
}

void CSS::vet(const ZoneIndex* index, const dbm::zone_t& zone)
{
    vettedIndex_ = nullptr;
    vetted_.assign(zone.matrix(), zone.matrix() + size_t(index->dimension()) * index->dimension());
    vettedIndex_ = index;
}

void CSS::retune(ZoneIndex& index)
{
    const uint32_t n = index.dimension();
    const size_t words = size_t(n) * n;
    constexpr uint32_t sampleSize = 256;
    std::vector<uint32_t> live;
    for (uint32_t slot = 0; slot < index.slotLimit(); ++slot)
        if (index.item(slot))
            live.push_back(slot);
    const size_t step = std::max<size_t>(1, live.size() / sampleSize);
    std::vector<dbm::entry_t> matrices;
    dbm::zone_t zone(1);
    for (size_t i = 0; i < live.size(); i += step) {
        zoneStorage_->retrieve(&zone, static_cast<Node*>(index.item(live[i]))->zone);
        matrices.insert(matrices.end(), zone.matrix(), zone.matrix() + words);
    }
    std::vector<const dbm::entry_t*> sample;
    for (size_t i = 0; i < matrices.size(); i += words)
        sample.push_back(&matrices[i]);
    index.chooseBits(sample);
    // The sampled zones are decoded already; below 2 * sampleSize live
    // zones that is every one of them.
    for (size_t i = 0; i < live.size(); ++i) {
        if (i % step == 0) {
            index.sign(live[i], sample[i / step]);
            continue;
        }
        zoneStorage_->retrieve(&zone, static_cast<Node*>(index.item(live[i]))->zone);
        index.sign(live[i], zone.matrix());
    }
}

void CSS::retrieveDiscrete(const Node* node, SymbolicState* state)
{
    numbersOf_ = nullptr;
    discreteStorage_->retrieve(scratch_.data(), node->locations);
    LocationTable& locations = system_->getLocationTable();
    for (uint32_t p = 0; p < processCount_; ++p)
        state->setLocation(int32_t(p), &locationAt(locations, scratch_[p]));
    discreteStorage_->retrieve(state->getVariables(), node->variables);
    // A node whose meta variables were dropped has none to give; the pooled
    // state would otherwise keep another state's values.
    int32_t* meta = state->getVariables() + variableCount_;
    if (node->meta != 0)
        discreteStorage_->retrieve(meta, node->meta);
    else
        std::fill_n(meta, metaCount_, 0);
}

void CSS::retrieveState(void* address, SymbolicState* state)
{
    const Node* node = nodeAt(address);
    retrieveDiscrete(node, state);
    dbm::zone_t zone(1);
    zoneStorage_->retrieve(&zone, node->zone);
    state->getZone().assignZone(zone);
    state->onRestore();
}

void CSS::retrieveState(void* address, SymbolicState* state, const dbm::entry_t* zone, uint32_t n)
{
    retrieveDiscrete(nodeAt(address), state);
    state->getZone().assignZone(dbm::zone_t(zone, n));
    state->onRestore();
}

CSS::Node* CSS::find(const DiscreteKey& key, const ColourSet& search)
{
    const int32_t* numbers = nullptr;
    for (ChainEntry* e = table_.first(key.hash); e != nullptr; e = GroupedChains::nextOfHash(e)) {
        Node* node = static_cast<Node*>(e);
        if (!matches(search, node))
            continue;
        if (!numbers)
            numbers = locationNumbers(key.state);
        if (discreteStorage_->equals(numbers, processCount_, node->locations) &&
            discreteStorage_->equals(key.state->getVariables(), variableCount_, node->variables))
            return node;
    }
    return nullptr;
}

void CSS::nextSameDiscrete(Iterator& it) const
{
    const Node* from = it.node;
    Node* node = static_cast<Node*>(GroupedChains::nextOfHash(from));
    while (node != nullptr &&
           !(node->locations == from->locations && node->variables == from->variables && matches(*it.set, node)))
        node = static_cast<Node*>(GroupedChains::nextOfHash(node));
    it.node = node;
}

CSS::Iterator CSS::firstInColours(const ColourSet& search) const
{
    for (int32_t b = 0; b < table_.getBucketCount(); ++b) {
        for (ChainEntry* e = table_.bucket(b); e != nullptr; e = e->next.entry()) {
            if (matches(search, static_cast<Node*>(e)))
                return {&search, static_cast<Node*>(e)};
        }
    }
    return {&search, nullptr};
}

void CSS::nextInColours(Iterator& it) const
{
    for (ChainEntry* e = it.node->next.entry(); e != nullptr; e = e->next.entry()) {
        if (matches(*it.set, static_cast<Node*>(e))) {
            it.node = static_cast<Node*>(e);
            return;
        }
    }
    for (int32_t b = table_.bucketOf(it.node->hash) + 1; b < table_.getBucketCount(); ++b) {
        for (ChainEntry* e = table_.bucket(b); e != nullptr; e = e->next.entry()) {
            if (matches(*it.set, static_cast<Node*>(e))) {
                it.node = static_cast<Node*>(e);
                return;
            }
        }
    }
    it.node = nullptr;
}

void CSS::releaseHandles(Node* node)
{
    discreteStorage_->release(node->variables);
    discreteStorage_->release(node->meta);
    discreteStorage_->release(node->locations);
    zoneStorage_->release(node->zone);
}

void CSS::removeNode(Node* node)
{
    ++singleSteps_;
    --colourCounts_[node->colour & colourBits];
    table_.remove(node);
    if (node->spare) {
        const auto found = indexes_.find(discreteId(node));
        found->second->remove(node->spare - 1);
        node->spare = 0;
        if (found->second->size() == 0) {
            if (vettedIndex_ == found->second.get())
                vettedIndex_ = nullptr;
            indexes_.erase(found);
        }
    }
    releaseHandles(node);
    if (node->colour & referencedFlag)
        node->colour &= ~colourBits;
    else
        freeNode(node);
}

void CSS::dropAll() noexcept
{
    table_.clear();
    indexes_.clear();
    vettedIndex_ = nullptr;
    std::fill(colourCounts_.begin() + 1, colourCounts_.end(), 0);
    discreteStorage_->clear();
    discreteStorage_->allocator().reset();
    zoneStorage_->clear();
    static_cast<storage::AbstractZoneStorage&>(*zoneStorage_).allocator().reset();
    nodes_.reset();
}

bool CSS::dropWholeIfHeldBy(const ColourSet& members, int64_t holds) noexcept
{
    if (held_ != holds || table_.getCount() < wholeDropNodes || !holdsEveryNode(members))
        return false;
    held_ = 0;
    dropAll();
    return true;
}

void CSS::setColour(Node* node, uint32_t colour)
{
    if (colour == 0) {
        removeNode(node);
        return;
    }
    if (colour >= colourCounts_.size())
        throw Bug("A node was given a colour the set did not hand out");
    const uint32_t old = node->colour & colourBits;
    if (colour == old)
        return;
    --colourCounts_[old];
    ++colourCounts_[colour];
    node->colour = (node->colour & ~colourBits) | colour;
}

void CSS::recolour(const ColourSet& members, uint32_t colour)
{
    if (members.empty())
        return;
    if (colour >= colourCounts_.size())
        throw Bug("Nodes were given a colour the set did not hand out");
    // A set emptied before has no node to look for in its buckets, however
    // many it grew.
    if (table_.getCount() == 0)
        return;
    // Every node goes and nobody holds one: nothing needs to be looked at.
    if (colour == 0 && dropWholeIfHeldBy(members, 0))
        return;
    for (int32_t b = 0; b < table_.getBucketCount(); ++b) {
        ChainEntry* e = table_.bucket(b);
        while (e != nullptr) {
            Node* node = static_cast<Node*>(e);
            e = e->next.entry();
            if (isMember(members, node))
                setColour(node, colour);
        }
    }
}

void CSS::markNode(void* address) { nodeAt(address)->colour |= markFlag; }

void CSS::dropMetaVariables(void* address)
{
    Node* node = nodeAt(address);
    discreteStorage_->release(node->meta);
    node->meta = 0;
}

bool CSS::relationWithNode(const dbm::fed_t* federation, int32_t value, const Node* node)
{
    for (const dbm::zone_t& z : *federation) {
        if (node->value > value)
            continue;
        if (zoneStorage_->includes(&z, node->zone))
            return true;
    }
    return false;
}

bool CSS::memberCovers(const dbm::fed_t* federation, int32_t value, const Node* node)
{
    if (value > node->value)
        return false;
    for (const dbm::zone_t& z : *federation) {
        ++comparisons_;
        const dbm::relation_t r = zoneStorage_->relation(&z, node->zone);
        if (r < dbm::DIFFERENT || r > dbm::EQUAL)
            throw Bug("Invalid relation in CSS::relateBucket");
        if (r == dbm::SUPERSET || r == dbm::EQUAL)
            return true;
    }
    return false;
}

int32_t CSS::relateAndEliminate(dbm::fed_t* federation, int32_t value, Node* node, bool removable)
{
    federation->unshare();
    dbm::fed_rep_t* rep = federation->header();
    dbm::fed_node_t** link = &rep->first;
    while (*link != nullptr) {
        dbm::fed_node_t* member = *link;
        ++comparisons_;
        // Whether the last member covers a node that stays is not needed: it
        // would only end the walk, which ends anyway. Equal zones and a member
        // inside the node go the same way unless the node's value is above
        // the member's.
        const dbm::relation_t r =
            !removable && member->next == nullptr
                ? (zoneStorage_->includes(&member->zone, node->zone) ? dbm::SUBSET : dbm::DIFFERENT)
            : value >= node->value ? zoneStorage_->relationUpToEquality(&member->zone, node->zone)
                                   : zoneStorage_->relation(&member->zone, node->zone);
        bool covered;
        switch (r) {
        case dbm::DIFFERENT:
            covered = false;
            break;
        case dbm::SUPERSET:
            if (node->value >= value)
                return 1;
            covered = false;
            break;
        case dbm::SUBSET:
            covered = value >= node->value;
            break;
        case dbm::EQUAL:
            if (value < node->value)
                return 1;
            covered = true;
            break;
        default:
            throw Bug("Invalid relation in CSS::relateAndEliminate");
        }
        if (covered) {
            *link = member->next;
            dbm::fed_t::freeNode(member);
            --rep->size;
        } else {
            link = &member->next;
        }
    }
    return rep->size == 0 ? 2 : 0;
}

bool CSS::relateOne(Node* node, dbm::fed_t* federation, int32_t value, const ColourSet& removable,
                    const ColourSet& relate)
{
    if (isMember(relate, node)) {
        // Without removable colours no node goes, so whether a last
        // member covers one is not asked.
        const int32_t r = relateAndEliminate(federation, value, node, !removable.empty());
        if (r == 1 && isMember(removable, node))
            removeNode(node);
        else if (r == 2)
            return true;
    } else if (memberCovers(federation, value, node)) {
        // A stored state that a new one covers is not needed any more.
        removeNode(node);
    }
    return false;
}

// The walk's outcome for a lone member depends on its order only when a
// node holds the member: the walk may remove nodes inside the member on its
// way to the first such node. Without one, each node inside the member goes
// or stays on its own; with one, and no node inside the member ahead of it
// in the chain, the member is dropped and nothing else changes.
int32_t CSS::relateThroughIndex(ZoneIndex& index, uint64_t discrete, dbm::fed_t* federation, int32_t value,
                                const ColourSet& removable, const ColourSet& relate, const ColourSet& search)
{
    const dbm::zone_t& zone = federation->front();
    if (zone.isEmpty() || zone.dimension() != index.dimension())
        return -1;
    const ZoneIndex::Signature signature = index.signatureOf(zone.matrix());
    const auto covers = [&](void* item) {
        const Node* node = static_cast<const Node*>(item);
        if (!matches(search, node) || !isMember(relate, node) || value < node->value)
            return false;
        ++comparisons_;
        return zoneStorage_->includes(&zone, node->zone);
    };
    const Node* cover = static_cast<const Node*>(index.findAbove(signature, covers));
    // Among zones none of which holds another, a node inside the member is
    // the cover itself.
    if (cover && index.incomparable()) {
        federation->clear();
        return 1;
    }
    hits_.clear();
    index.collectBelow(signature, hits_);
    if (cover) {
        // Keys fall along the chain: the walk meets the larger ones first.
        const int32_t coverKey = index.key(cover->spare - 1);
        for (const ZoneIndex::Hit& hit : hits_) {
            const Node* node = static_cast<const Node*>(hit.item);
            if (hit.key <= coverKey || !matches(search, node))
                continue;
            ++comparisons_;
            const dbm::relation_t r = zoneStorage_->relation(&zone, node->zone);
            if (r == dbm::SUPERSET || r == dbm::EQUAL)
                return -1;
        }
        federation->clear();
        return 1;
    }
    for (const ZoneIndex::Hit& hit : hits_) {
        Node* node = static_cast<Node*>(hit.item);
        if (matches(search, node) && relateOne(node, federation, value, removable, relate))
            return 1;
    }
    // Nothing holds the member and what lay inside it went: stored next, it
    // keeps the index free of zones inside others.
    const auto still = indexes_.find(discrete);
    if (still != indexes_.end() && still->second.get() == &index && asksEveryNode(search, relate) &&
        holdsEveryNode(removable))
        vet(&index, zone);
    return 0;
}

bool CSS::relateBucket(DiscreteKey& key, dbm::fed_t* federation, const ColourSet& removable,
                       const ColourSet& relate, const ColourSet& search)
{
    vettedIndex_ = nullptr;
    const int32_t value = SymbolicState::evaluateValueFunction(key.state);
    Iterator it{&search, find(key, search)};
    if (it.node == nullptr)
        return false;
    // Read before the walk may remove the node.
    key.takeHandles(*it.node);
    // Every node of an indexed discrete state has its slot: a node without
    // one spares the lookup.
    if (ZoneIndex* index = it.node->spare != 0 ? indexOf(it.node) : nullptr; index && !federation->isEmpty()) {
        if (federation->size() == 1) {
            const int32_t r =
                relateThroughIndex(*index, discreteId(it.node), federation, value, removable, relate, search);
            if (r >= 0)
                return r == 1;
        }
        // Nodes related to no member change nothing: only the index's hits
        // are visited, in the order of the chain.
        hits_.clear();
        bool indexed = true;
        for (const dbm::zone_t& z : *federation) {
            if (z.isEmpty() || z.dimension() != index->dimension()) {
                indexed = false;
                break;
            }
            index->collect(z.matrix(), hits_);
        }
        if (indexed) {
            // Most new zones lie inside the first hit: the hits are taken
            // from a heap, largest key first, rather than all sorted.
            const auto later = [](const ZoneIndex::Hit& a, const ZoneIndex::Hit& b) { return a.key < b.key; };
            std::make_heap(hits_.begin(), hits_.end(), later);
            void* previous = nullptr;
            for (auto end = hits_.end(); end != hits_.begin(); --end) {
                std::pop_heap(hits_.begin(), end, later);
                Node* node = static_cast<Node*>((end - 1)->item);
                // Two members may both hit a node.
                if (node == previous)
                    continue;
                previous = node;
                if (matches(search, node) && relateOne(node, federation, value, removable, relate))
                    return true;
            }
            return false;
        }
    }
    uint32_t walked = 0;
    bool emptied = false;
    while (it.node != nullptr) {
        Node* node = it.node;
        nextSameDiscrete(it);
        ++walked;
        if (relateOne(node, federation, value, removable, relate)) {
            emptied = true;
            break;
        }
    }
    if (walked >= indexThreshold) {
        ZoneIndex* index = buildIndex(key);
        // The member left was asked of every node, and those inside it went.
        if (index && !emptied && federation->size() == 1 && asksEveryNode(search, relate) &&
            holdsEveryNode(removable) && !federation->front().isEmpty() &&
            federation->front().dimension() == index->dimension())
            vet(index, federation->front());
    }
    return emptied;
}

void CSS::convexUnion(dbm::fed_t* federation, void* address)
{
    const Node* node = nodeAt(address);
    federation->hullAll();
    dbm::zone_t hull(federation->dimension());
    if (federation->isEmpty()) {
        // The hull of nothing and the stored zone is the stored zone.
        zoneStorage_->retrieve(&hull, node->zone);
    } else {
        hull = federation->front();
        zoneStorage_->convexUnion(&hull, node->zone);
    }
    federation->assignZone(hull);
}

bool CSS::containsNode(const DiscreteKey& key, void* address)
{
    const Node* wanted = nodeAt(address);
    const ColourSet any;
    Iterator it{&any, find(key, any)};
    for (; it.node != nullptr; nextSameDiscrete(it)) {
        if (it.node == wanted)
            return true;
    }
    return false;
}

// ---- node memory -------------------------------------------------------------------------

namespace {

// The first and the largest block of nodes.
constexpr std::size_t firstNodeBlock = std::size_t(64) << 10;
constexpr std::size_t largestNodeBlock = std::size_t(16) << 20;

static_assert(CSS::nodeBytes(0) % 8 == 0 && CSS::nodeBytes(1) % 8 == 0,
              "nodes stay 8-byte aligned one after the other");

} // namespace

CSS::NodePool::NodePool(base::PageBlockStore& pageBlocks)
    : pageBlocks_(pageBlocks), nextBlockBytes_(firstNodeBlock)
{
}

CSS::NodePool::~NodePool()
{
    for (const Block& block : blocks_)
        giveBack(block, block.bytes);
}

void CSS::NodePool::giveBack(const Block& block, std::size_t used) noexcept
{
    // Poisoned nodes may lie in it, and the block goes to other owners.
    ASAN_UNPOISON_MEMORY_REGION(block.memory, block.bytes);
    pageBlocks_.give(block.memory, block.bytes, used);
}

void* CSS::NodePool::allocate(bool payload)
{
    if (void* node = free_[payload]) {
        free_[payload] = *static_cast<void**>(node);
        return node;
    }
    const std::size_t bytes = nodeBytes(payload ? 1 : 0);
    if (std::size_t(end_ - bump_) >= bytes) {
        void* node = bump_;
        bump_ += bytes;
        return node;
    }
    return allocateInNewBlock(bytes);
}

void* CSS::NodePool::allocateInNewBlock(std::size_t bytes)
{
    blocks_.reserve(blocks_.size() + 1);
    const std::size_t size = nextBlockBytes_;
    void* memory = pageBlocks_.take(size);
    blocks_.push_back({static_cast<char*>(memory), size});
    nextBlockBytes_ = std::min(2 * nextBlockBytes_, largestNodeBlock);
    // What the last block has left is too little for a node of this size;
    // a node of the other size may not fit either, and is not worth a list.
    bump_ = static_cast<char*>(memory) + bytes;
    end_ = static_cast<char*>(memory) + size;
    return memory;
}

void CSS::NodePool::deallocate(void* node, bool payload) noexcept
{
    *static_cast<void**>(node) = free_[payload];
    free_[payload] = node;
}

void CSS::NodePool::reset() noexcept
{
    free_[0] = free_[1] = nullptr;
    if (blocks_.empty())
        return;
    // The newest block stays, its pages touched, for the set that starts
    // again; the others go.
    const Block newest = blocks_.back();
    blocks_.pop_back();
    for (const Block& block : blocks_)
        giveBack(block, block.bytes);
    blocks_.assign(1, newest);
    bump_ = newest.memory;
    end_ = newest.memory + newest.bytes;
}

CSS::Node* CSS::allocateNode(std::size_t payloadBytes)
{
    if (payloadBytes > payloadCapacity)
        throw Bug("A node was asked for with more payload than a node has room for");
    const bool payload = payloadBytes != 0;
    void* memory = nodes_.allocate(payload);
    ASAN_UNPOISON_MEMORY_REGION(memory, nodeBytes(payloadBytes));
    Node* node = static_cast<Node*>(memory);
    node->colour = payload ? payloadFlag : 0;
    return node;
}

void CSS::freeNode(Node* node) noexcept
{
    const bool payload = (node->colour & payloadFlag) != 0;
    nodes_.deallocate(node, payload);
    // A sanitizer build still catches a node used once freed; the pool
    // keeps its free list in the first word.
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(node) + 8, nodeBytes(payload ? 1 : 0) - 8);
}

void CSS::endHold(Node* node) noexcept
{
    ++singleSteps_;
    --held_;
    if ((node->colour & colourBits) == 0)
        freeNode(node);
    else
        node->colour &= ~referencedFlag;
}
