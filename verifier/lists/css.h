// The colour state set: the one store of the symbolic states of a search,
// shared by all its lists. Each node holds one stored state with one zone in
// the compact form of the storages, and a colour that says to which of the
// lists' sets (a passed list, a waiting set, ...) the state belongs. A state
// is stored once however many lists look at it.
//
// Nodes are memory of the set, in pools of its own: a list allocates a node
// with room for its own payload behind it (allocateNode), hands it to
// storeState, and names it by the payload's address from then on. While a
// list holds that address (the referenced flag), removing the node from the
// set keeps its memory; the holder frees it when it lets go (endHold).
//
// A set that is dropped, or emptied while no list holds a node, gives back
// its nodes, vectors and zones pool by pool, and its large tables whole: a
// large search ends without a walk over what it stored, or a store into
// its tables.
#ifndef KORVEN_VERIFIER_LISTS_CSS_H
#define KORVEN_VERIFIER_LISTS_CSS_H

#include "base/object.h"
#include "dbm/fed.h"
#include "dbm/zone.h"
#include "verifier/lists/grouped_chains.h"
#include "verifier/lists/storage/discrete_storage.h"
#include "verifier/lists/storage/zone_storage.h"
#include "verifier/lists/zone_index.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

class SymbolicState;
class System;

class CSS : public base::Object
{
public:
    // A set of colours, asked for every node a walk meets: the first 64
    // colours are bits of one word, later ones (a sweep-line list hands out
    // two per level) a sorted list. Read as a search set, an empty set
    // matches every colour; read as a membership set, it matches none.
    class ColourSet
    {
    public:
        ColourSet() = default;
        ColourSet(std::initializer_list<uint32_t> colours)
        {
            for (uint32_t colour : colours)
                insert(colour);
        }
        void insert(uint32_t colour)
        {
            if (colour < 64) {
                low_ |= uint64_t(1) << colour;
                return;
            }
            const auto at = std::lower_bound(high_.begin(), high_.end(), colour);
            if (at == high_.end() || *at != colour)
                high_.insert(at, colour);
        }
        bool contains(uint32_t colour) const
        {
            if (colour < 64)
                return (low_ >> colour) & 1;
            return !high_.empty() && std::binary_search(high_.begin(), high_.end(), colour);
        }
        bool empty() const { return low_ == 0 && high_.empty(); }
        // Calls f with each colour, in ascending order.
        template <typename F>
        void forEach(F f) const
        {
            for (uint64_t bits = low_; bits != 0; bits &= bits - 1)
                f(uint32_t(__builtin_ctzll(bits)));
            for (uint32_t colour : high_)
                f(colour);
        }
        void clear()
        {
            low_ = 0;
            high_.clear();
        }

    private:
        uint64_t low_ = 0;
        std::vector<uint32_t> high_;
    };

    // The chain link, hash and spare word, then six words: 40 bytes on 64
    // bits. The spare word is 1 + the node's slot in the zone index of its
    // discrete state, 0 while that state has none.
    struct Node : ChainEntry
    {
        // Handles in the discrete storage: location numbers, compared cells
        // (the integer variables and the meta cells a later step may read)
        // and the other meta cells (0: none).
        uint32_t locations;
        uint32_t variables;
        uint32_t meta;
        // Handle in the zone storage.
        uint32_t zone;
        // The state's value when it was stored (0 without a value function).
        int32_t value;
        // Colour in bits 0-27, then the flags.
        uint32_t colour;
    };

    static constexpr uint32_t colourBits = 0x0FFFFFFFu;
    // A list holds the node's address.
    static constexpr uint32_t referencedFlag = 1u << 28;
    // Set by markNode; nothing here reads it.
    static constexpr uint32_t markFlag = 1u << 29;
    // The node has room for a payload behind it (payloadCapacity bytes).
    static constexpr uint32_t payloadFlag = 1u << 30;
    // Left to the lists.
    static constexpr uint32_t listFlag = 1u << 31;

    // What the lists look a state up by: the hashes of its location numbers
    // and of its compared cells. The other meta cells are not part of it.
    //
    // Once a lookup has met a node of the same discrete state, or a store
    // has stored the state, the key also carries the discrete storage's
    // handles of its locations and variables (known): equal vectors have
    // one handle there, and a handle stays good until the storage is
    // cleared, whatever becomes of the node it was read from, so later
    // stores of the state take them instead of storing the vectors again.
    struct DiscreteKey
    {
        uint32_t locationsHash;
        uint32_t variablesHash;
        SymbolicState* state;
        // The hash of the nodes of the discrete state, mixed from the two.
        uint32_t hash = 0;
        uint32_t locations = 0;
        uint32_t variables = 0;
        bool known = false;

        // The node holds the key's discrete state.
        void takeHandles(const Node& node)
        {
            locations = node.locations;
            variables = node.variables;
            known = true;
        }
    };

    // A position among the nodes whose colours the set matches; a null node
    // is the end.
    struct Iterator
    {
        const ColourSet* set;
        Node* node;
    };

    // Compact: integer vectors packed and zones kept as minimal graphs. The
    // nodes, the table and the storages take their page blocks from the
    // store, which outlives the set.
    CSS(System* system, bool compact, base::PageBlockStore& pageBlocks);
    // Frees every node still in the set, held by a list or not.
    ~CSS() override;
    CSS(const CSS&) = delete;
    CSS& operator=(const CSS&) = delete;

    // The key of a state of the system.
    DiscreteKey makeKey(SymbolicState* state);

    // 1, 2, 3, ...
    uint32_t newColour();
    // The nodes of the colour; -1 for colour 0.
    int32_t getColourCount(uint32_t colour) const { return colourCounts_[colour]; }

    // Stores the key's state with the zone (one zone of the state's
    // federation) under the colour in the node, which becomes referenced.
    // The key then knows the handles of its discrete state.
    void storeState(DiscreteKey& key, const dbm::zone_t* zone, uint32_t colour, Node* node);
    // Rebuilds the state's locations, variables, meta variables and zone;
    // its trace words stay.
    void retrieveState(void* address, SymbolicState* state);
    // The same with the node's zone given as its matrix, of dimension n.
    void retrieveState(void* address, SymbolicState* state, const dbm::entry_t* zone, uint32_t n);

    // The newest node of the key's discrete state with a colour the search
    // set matches, or null.
    Node* find(const DiscreteKey& key, const ColourSet& search);
    // The next such node of the same discrete state.
    void nextSameDiscrete(Iterator& it) const;
    Iterator firstInColours(const ColourSet& search) const;
    void nextInColours(Iterator& it) const;

    // Takes the node out of the set and releases what it stored.
    void removeNode(Node* node);
    // Colour 0 removes the node.
    void setColour(Node* node, uint32_t colour);
    // Every node of a colour in the membership set gets the colour (0:
    // removed). Removing every node of a large set while no list holds one
    // empties the set at once and gives its pools back.
    void recolour(const ColourSet& members, uint32_t colour);
    // The fewest nodes a set empties at once: below, removing them one by
    // one costs less than clearing the storages' tables.
    static constexpr int32_t wholeDropNodes = 4096;
    // A list that holds that many nodes lets go of them all and drops the
    // nodes of its colours, without naming the nodes: when its holds are
    // all there are and its colours all the set has, the set is emptied at
    // once (true). Otherwise nothing changes (false), and the list lets go
    // of its nodes and removes them one by one.
    bool dropWholeIfHeldBy(const ColourSet& members, int64_t holds) noexcept;
    void markNode(void* address);
    void dropMetaVariables(void* address);

    // Whether the stored zone covers some member of the federation: includes
    // it, and the node's value is not above the given value.
    bool relationWithNode(const dbm::fed_t* federation, int32_t value, const Node* node);
    // Removes the members the node covers. 1 as soon as a member covers the
    // node (members removed before stay removed), 2 when no member is left,
    // else 0. A caller that reads 1 only to remove the node says whether it
    // may (removable): when not, 1 and 0 mean the same for the last member,
    // which is then only tested for inclusion.
    int32_t relateAndEliminate(dbm::fed_t* federation, int32_t value, Node* node,
                               bool removable = true);
    // Relates the federation with every node of the key's discrete state that
    // the search set matches: nodes of the relate set through
    // relateAndEliminate, the covered ones removed when the removable set
    // has their colour; other nodes are removed when a member covers them.
    // True only when the federation became empty. The key knows its
    // handles when some node of its discrete state matched the search set.
    bool relateBucket(DiscreteKey& key, dbm::fed_t* federation, const ColourSet& removable,
                      const ColourSet& relate, const ColourSet& search);
    // The federation becomes the convex hull of its members and the node's
    // zone. The node is not changed.
    void convexUnion(dbm::fed_t* federation, void* address);
    // Whether the node is one of the nodes of the key's discrete state.
    bool containsNode(const DiscreteKey& key, void* address);

    // The most payload bytes a node has room for. Nodes come in two sizes
    // only, so that the colour word can tell which one a node has.
    static constexpr std::size_t payloadCapacity = 16;
    // Bytes a node with that payload takes from the set's pool.
    static constexpr std::size_t nodeBytes(std::size_t payloadBytes)
    {
        return sizeof(Node) + (payloadBytes == 0 ? 0 : payloadCapacity);
    }
    // Node memory with payloadBytes behind the node for the list; freed by
    // removeNode (not referenced), endHold, freeNode or the set's
    // destruction.
    Node* allocateNode(std::size_t payloadBytes);
    // Frees a node that storeState did not take.
    void freeNode(Node* node) noexcept;
    static void* payloadOf(Node* node) { return node + 1; }
    static Node* nodeAt(void* address) { return static_cast<Node*>(address) - 1; }
    // A list lets go of the node: a removed one is freed, one still in the
    // set is no longer referenced.
    void endHold(Node* node) noexcept;
    // Nodes that lists hold, in the set or removed from it.
    int64_t heldCount() const { return held_; }
    // Nodes removed or let go of one at a time since the set was made: the
    // work that dropping a whole set spares.
    uint64_t singleSteps() const { return singleSteps_; }

    int32_t nodeCount() const { return table_.getCount(); }
    // A discrete state gets a zone index once a walk over its nodes meets
    // this many.
    static constexpr uint32_t indexThreshold = 32;
    // The zone index of the node's discrete state, or null.
    const ZoneIndex* zoneIndex(const Node* node) const;
    uint32_t zoneIndexCount() const { return uint32_t(indexes_.size()); }
    // Zone relations asked by the walks over the nodes of a discrete state.
    uint64_t comparisonCount() const { return comparisons_; }
    storage::DiscreteStorage& discreteStorage() const { return *discreteStorage_; }
    storage::ZoneStorage& zoneStorage() const { return *zoneStorage_; }

private:
    // The state's location numbers, in scratch memory: read from the state,
    // or, for the state whose numbers the scratch holds since its key was
    // made, the numbers read then. A key's state does not change while the
    // key is used.
    const int32_t* locationNumbers(const SymbolicState* state);
    const int32_t* readLocationNumbers(const SymbolicState* state);
    void retrieveDiscrete(const Node* node, SymbolicState* state);
    static uint32_t nodeHash(uint32_t locationsHash, uint32_t variablesHash);
    static bool matches(const ColourSet& search, const Node* node);
    static bool isMember(const ColourSet& members, const Node* node);
    // Whether some member covers the stored zone.
    bool memberCovers(const dbm::fed_t* federation, int32_t value, const Node* node);
    void releaseHandles(Node* node);
    // Forgets every node, vector and zone and gives the pools back; no list
    // may hold a node.
    void dropAll() noexcept;
    // The body of relateBucket for one node; true when the federation
    // became empty.
    bool relateOne(Node* node, dbm::fed_t* federation, int32_t value, const ColourSet& removable,
                   const ColourSet& relate);
    // relateBucket for a federation of one member through the index of the
    // discrete state (its id): 1 when the member was covered (the federation
    // is then empty), 0 when it stays (the nodes inside it that the walk
    // removes are removed), -1 when the walk in the chain's order must
    // decide.
    int32_t relateThroughIndex(ZoneIndex& index, uint64_t discrete, dbm::fed_t* federation, int32_t value,
                               const ColourSet& removable, const ColourSet& relate, const ColourSet& search);
    // Whether every node of the set matches the search set and is a member
    // of the relate set, and states have no value: a walk then relates a
    // member with every zone it could hold or lie in.
    bool asksEveryNode(const ColourSet& search, const ColourSet& relate) const;
    bool holdsEveryNode(const ColourSet& members) const;
    // The zone, which no node of the index relates with, is the next one
    // the index may take without losing its word that no zone lies inside
    // another.
    void vet(const ZoneIndex* index, const dbm::zone_t& zone);
    static uint64_t discreteId(const Node* node) { return uint64_t(node->locations) << 32 | node->variables; }
    ZoneIndex* indexOf(const Node* node);
    // Indexes every node of the discrete state of the key, in chain order;
    // the new index, or null.
    ZoneIndex* buildIndex(const DiscreteKey& key);
    // New bits from the index's zones as it is now; every node signed again.
    void retune(ZoneIndex& index);
    void dropIndex(const Node* node);
    void indexStored(Node* node, const dbm::zone_t* zone);

    // Memory of nodes of the two sizes: page blocks, each twice the last up
    // to a largest size, so that a small search keeps little address space
    // and a large one few blocks; freed nodes on a list per size.
    class NodePool
    {
    public:
        explicit NodePool(base::PageBlockStore& pageBlocks);
        NodePool(const NodePool&) = delete;
        NodePool& operator=(const NodePool&) = delete;
        ~NodePool();

        void* allocate(bool payload);
        // Never allocates.
        void deallocate(void* node, bool payload) noexcept;
        // Forgets every node: keeps the newest block, empty, and gives the
        // others back.
        void reset() noexcept;
        std::size_t blockCount() const { return blocks_.size(); }

    private:
        struct Block
        {
            char* memory;
            std::size_t bytes;
        };
        void* allocateInNewBlock(std::size_t bytes);
        // `used`: the bytes from the start of the block that may have been
        // touched.
        void giveBack(const Block& block, std::size_t used) noexcept;

        base::PageBlockStore& pageBlocks_;
        std::vector<Block> blocks_;
        char* bump_ = nullptr;
        char* end_ = nullptr;
        void* free_[2] = {nullptr, nullptr};
        std::size_t nextBlockBytes_;
    };

    System* system_;
    NodePool nodes_;
    int64_t held_ = 0;
    uint64_t singleSteps_ = 0;
    uint32_t processCount_;
    uint32_t variableCount_;
    uint32_t metaCount_;
    GroupedChains table_;
    std::vector<int32_t> colourCounts_;
    base::ObjectRef<storage::DiscreteStorage> discreteStorage_;
    base::ObjectRef<storage::ZoneStorage> zoneStorage_;
    std::vector<int32_t> scratch_;
    // The state whose location numbers scratch_ holds, or null.
    const SymbolicState* numbersOf_ = nullptr;
    // Zone indexes of the discrete states with many nodes, by the handles
    // of their locations and variables.
    std::unordered_map<uint64_t, std::unique_ptr<ZoneIndex>> indexes_;
    std::vector<ZoneIndex::Hit> hits_;
    // The vetted zone and its index (null: none). Any store ends it.
    const ZoneIndex* vettedIndex_ = nullptr;
    std::vector<dbm::entry_t> vetted_;
    uint64_t comparisons_ = 0;
};

#endif
