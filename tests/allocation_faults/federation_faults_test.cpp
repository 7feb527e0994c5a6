// A federation operation that runs out of memory at any of its allocations
// throws std::bad_alloc and leaves every federation it touched holding each
// of its records once: a header's share count is the number of handles on
// it, a list holds as many nodes as its header says, a federation that
// shared the header keeps its value, and nothing taken is kept once the
// federations go. The operations that only share, copy or add keep every
// valuation of their operand too.
//
// Before the operation, the federations' and the zones' pools are emptied
// with every allocation refused, so that each record the operation takes
// is an allocation the hook sees (in a build whose pools hand out records
// from the heap, each one is anyway); the operation's allocations are then
// refused from the first, the second, and so on, until it runs through.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <new>
#include <string>
#include <vector>

#include "allocation_hook.h"
#include "dbm/dbm.h"
#include "dbm/fed.h"
#include "dbm/zone.h"
#include "tests/case_name.h"
#include "tests/dbm/fed_test_support.h"

namespace {

using dbm::entry_t;
using dbm::fed_node_t;
using dbm::fed_rep_t;
using dbm::fed_t;
using dbm::zone_rep_t;
using dbm::zone_t;
using fedtest::le;
using fedtest::lt;
using fedtest::zoneOf;

constexpr uint32_t dim = 3;

// The records taken from the pools while every allocation is refused, linked
// through their own first words, until they go back.
class EmptiedPools
{
public:
    EmptiedPools()
    {
        allocation_hook::set({true, 0, 1});
        try {
            for (;;)
                headers_ = fed_t::allocateHeader(1, 0, reinterpret_cast<fed_node_t*>(headers_));
        } catch (const std::bad_alloc&) {
        }
        try {
            for (;;)
                nodes_ = fed_t::allocateNode(nodes_);
        } catch (const std::bad_alloc&) {
        }
        try {
            for (;;) {
                zone_rep_t* block = dbm::allocateZoneRep(dim);
                block->next = blocks_;
                blocks_ = block;
            }
        } catch (const std::bad_alloc&) {
        }
        allocation_hook::disarm();
    }
    EmptiedPools(const EmptiedPools&) = delete;
    EmptiedPools& operator=(const EmptiedPools&) = delete;
    ~EmptiedPools()
    {
        while (headers_) {
            fed_rep_t* next = reinterpret_cast<fed_rep_t*>(headers_->first);
            headers_->first = nullptr;
            fed_t::freeHeader(headers_);
            headers_ = next;
        }
        fed_t::freeNodes(nodes_);
        while (blocks_) {
            zone_rep_t* next = blocks_->next;
            blocks_->hash = dim;
            dbm::freeZoneRep(blocks_);
            blocks_ = next;
        }
    }

private:
    fed_rep_t* headers_ = nullptr;
    fed_node_t* nodes_ = nullptr;
    zone_rep_t* blocks_ = nullptr;
};

// Three members, two of which overlap, and a fourth zone that overlaps all.
zone_t first() { return zoneOf(dim, {{1, 0, le(4)}, {2, 0, le(4)}}); }
zone_t second() { return zoneOf(dim, {{0, 1, le(-2)}, {1, 0, lt(7)}, {2, 1, le(1)}}); }
zone_t third() { return zoneOf(dim, {{0, 2, lt(-6)}, {2, 0, le(9)}}); }
zone_t across() { return zoneOf(dim, {{0, 1, le(-3)}, {1, 0, le(8)}, {0, 2, le(-1)}}); }

fed_t operand() { return fedtest::fedOf(dim, {first(), second(), third()}); }

// The member list is as long as the header says, every member has its
// dimension, and the share count is the number of handles given.
void expectWhole(const fed_t& f, uint32_t handles, const char* which)
{
    SCOPED_TRACE(which);
    EXPECT_EQ(f.header()->shareCount, handles);
    uint32_t count = 0;
    for (const zone_t& z : f) {
        ++count;
        EXPECT_EQ(z.dimension(), f.dimension());
    }
    EXPECT_EQ(count, f.size());
}

bool sameValuations(const fed_t& a, const fed_t& b)
{
    return a.dimension() == b.dimension() && a.compareExact(b) == dbm::EQUAL;
}

// What the operations are handed besides the operand, made before memory
// runs out.
struct Arguments
{
    zone_t zone = across();
    fed_t pair = fedtest::fedOf(dim, {across(), third()});
    fed_t other = fedtest::fedOf(dim, {across(), zoneOf(dim, {{1, 0, le(1)}})});
};

struct Operation
{
    const char* name;
    std::function<void(fed_t&, const Arguments&)> apply;
    // Memory running out leaves every valuation the operand had in it (a
    // union may have added some of its part by then).
    bool keepsValuations;
};

void PrintTo(const Operation& op, std::ostream* out) { *out << op.name; }

class FederationOutOfMemory : public ::testing::TestWithParam<Operation>
{
};

TEST_P(FederationOutOfMemory, LeavesEachRecordHeldOnce)
{
    const Operation& op = GetParam();
    const Arguments args;
    const fed_t original = operand();
    // What the operation makes with all the memory it wants.
    fed_t expected = operand();
    op.apply(expected, args);

    dbm::releaseZonePools();
    const std::size_t held = dbm::zonePoolBytes();
    for (uint64_t at = 1;; ++at) {
        SCOPED_TRACE("allocation " + std::to_string(at));
        ASSERT_LT(at, 1000u) << "the operation never runs through";
        allocation_hook::Seen seen;
        {
            fed_t a = operand();
            fed_t b = a;
            bool exhausted = false;
            {
                const EmptiedPools emptied;
                allocation_hook::set({true, 0, at});
                try {
                    op.apply(a, args);
                } catch (const std::bad_alloc&) {
                    exhausted = true;
                }
                seen = allocation_hook::disarm();
            }
            EXPECT_EQ(exhausted, seen.refused > 0);
            const uint32_t sharing = a.header() == b.header() ? 2 : 1;
            expectWhole(a, sharing, "the operand");
            expectWhole(b, sharing, "the federation that shared it");
            EXPECT_TRUE(sameValuations(b, original)) << "the federation that shared the operand changed";
            if (exhausted && op.keepsValuations) {
                EXPECT_TRUE(original.includedIn(a)) << "valuations were lost";
            }
            if (!exhausted) {
                EXPECT_TRUE(sameValuations(a, expected));
            }
        }
        dbm::releaseZonePools();
        EXPECT_LE(dbm::zonePoolBytes(), held) << "records stay taken";
        if (HasFailure() || seen.refused == 0)
            break;
    }
}

// A zone that shares its block and is given a new one for every entry keeps
// its share until the new block is had.
TEST(ZoneOutOfMemory, KeepsItsShareWhenNoBlockCanBeHad)
{
    const zone_t original = across();
    zone_t z = original;
    const int32_t values[dim] = {0, 1, 2};
    {
        const EmptiedPools emptied;
        allocation_hook::set({true, 0, 1});
        EXPECT_THROW(z.setStrictlyAbove(values), std::bad_alloc);
        allocation_hook::disarm();
    }
    EXPECT_TRUE(z.sameRepresentation(original));
    EXPECT_EQ(original.representation()->count, 2u);
}

using Args = const Arguments&;

const Operation operations[] = {
    {"unshare", [](fed_t& f, Args) { f.unshare(); }, true},
    {"reset", [](fed_t& f, Args) { f.reset(dim + 1); }, true},
    {"clear", [](fed_t& f, Args) { f.clear(); }, true},
    {"assignZone", [](fed_t& f, Args a) { f.assignZone(a.zone); }, true},
    {"assignZone of a member", [](fed_t& f, Args) { f.assignZone(f.front()); }, true},
    {"assignMatrix", [](fed_t& f, Args a) { f.assignMatrix(a.zone.matrix()); }, true},
    {"assignMatrix of a member", [](fed_t& f, Args) { f.assignMatrix(f.front().matrix()); }, true},
    {"setOrigin", [](fed_t& f, Args) { f.setOrigin(); }, true},
    {"uniteWithZone", [](fed_t& f, Args a) { f.uniteWithZone(a.zone); }, true},
    {"uniteWithMatrix", [](fed_t& f, Args a) { f.uniteWithMatrix(a.zone.matrix()); }, true},
    {"uniteWith", [](fed_t& f, Args a) { f.uniteWith(a.other); }, true},
    {"uniteWithStrict", [](fed_t& f, Args) { f.uniteWithStrict(); }, true},
    {"reduceByGroups", [](fed_t& f, Args) { f.unshare(); fed_t::reduceByGroups(f); }, true},
    {"a member less a zone", [](fed_t& f, Args a) { f = dbm::subtractZones(f.front(), a.zone); }, true},
    {"hullAll", [](fed_t& f, Args) { f.hullAll(); }, false},
    {"delay", [](fed_t& f, Args) { f.delay(); }, false},
    {"intersectZoneReduced", [](fed_t& f, Args a) { f.intersectZoneReduced(a.zone); }, false},
    {"intersectWith", [](fed_t& f, Args a) { f.intersectWith(a.pair); }, false},
    {"subtractZone", [](fed_t& f, Args a) { f.subtractZone(a.zone); }, false},
    {"subtract", [](fed_t& f, Args a) { f.subtract(a.pair); }, false},
};

INSTANTIATE_TEST_SUITE_P(Operations, FederationOutOfMemory, ::testing::ValuesIn(operations),
                         korven_test::namedBy(&Operation::name));

} // namespace
