// The engine's settings as the searches read them. The server's session
// keeps one block that "setOptions" writes; each model checker copies it
// by value when it is built, so a change reaches the search only through a
// new model checker.
#ifndef KORVEN_VERIFIER_CHECKER_COMMON_OPTIONS_H
#define KORVEN_VERIFIER_CHECKER_COMMON_OPTIONS_H

#include <cstdint>
#include <string>

#include "base/exact_number.h"

// The values of the options that choose a kind of search. Each is stored in
// the block as its 32-bit number, the number "setOptions" reads.

// How a search stores the zones of its states.
enum class Representation : int32_t {
    dbm = 0,
    compact = 1,
    underApproximation = 2, // bit-state hashing
    overApproximation = 3,  // convex hulls
};

// The order in which a search explores its waiting states. "setOptions"
// stores only the first three.
enum class SearchOrder : int32_t {
    breadthFirst = 0,
    depthFirst = 1,
    randomDepthFirst = 2,
    lowestCost = 3,     // by the lower bound of the cost still to come
    costDepthFirst = 4, // depth first, the successors sorted by cost
    targetDirected = 5, // by the estimated distance to the target
};

enum class TraceKind : int32_t {
    none = 0,
    some = 1,
    optimal = 2,
};

// What an optimal trace is optimal in.
enum class TraceCriterion : int32_t {
    none = 0,
    fastest = 1,
    slowest = 2,
    shortest = 3,
};

enum class Reduction : int32_t {
    none = 0,
    conservative = 1,
    aggressive = 2,
    extreme = 3,
};

// The extrapolation asked for; as the kind a compilation decides on,
// automatic means not decided yet.
enum class Extrapolation : int32_t {
    automatic = 0,
    none = 1,
    difference = 2,
    local = 3,
    lowerUpper = 4,
};

// The weights of the distance estimate that guides the target-directed
// order, and where its graph goes.
struct DistanceWeights
{
    int32_t edge = 3;        // per edge taken
    int32_t process = 1;     // per process that must move
    int32_t location = 0;    // per location of such a process
    int32_t edgeCount = 0;   // per edge of such a process
    bool clocks = false;     // clock guards count as well as integer ones
    int32_t cost = 0;        // added to the estimate at every step
    int32_t crossCost = 1;   // weight of the location's distance in it
    std::string mapFile;     // the distance graph is written here when not empty
};

// What the environment of the engine asks of the compiler and the searches.
// The process entry reads it once; no library reads the environment itself.
struct EnvironmentSwitches
{
    // The state a search stops at and each improvement of an optimal
    // trace's cost go to standard error; simulations write the last point
    // of every run into their tail log.
    bool dumpState = false;
    bool sweeplineDisabled = false;
    bool symmetryDisabled = false;
    // The listing of the first compiled model on standard output, after
    // which the engine ends.
    bool compileListing = false;
    // The layout, variables and code of every compilation on standard
    // error; wins over the listing.
    bool compileDebugPrint = false;
    // The byte code as emitted, without the peephole optimiser.
    bool optimiserDisabled = false;
    // Channel priorities order every pair of channels.
    bool fullPriorityOrder = false;
    DistanceWeights distance;
    // The bytes the engine may take for its work; 0: what the host allows.
    uint64_t memoryBudget = 0;
};

struct Options
{
    Representation representation = Representation::compact;
    SearchOrder order = SearchOrder::breadthFirst;
    TraceKind traceKind = TraceKind::none;
    TraceCriterion traceCriterion = TraceCriterion::none;
    Reduction reduction = Reduction::conservative;
    int32_t hashsize = 27;        // exponent of the passed list's hash table size
    bool reuse = false;
    bool progressEnabled = false; // "modelCheck" writes progress records
    bool smcparametric = true;
    bool coverage = false;
    bool sampleLog = false;
    bool modest = false;
    bool mitlDepth = false;
    Extrapolation extrapolation = Extrapolation::automatic;
    // Statistical parameters; zero until the entry point writes their defaults.
    double deltaMinus = 0.0;
    double deltaPlus = 0.0;
    double dt = 0.0;
    double alpha = 0.0;
    double beta = 0.0;
    double epsilon = 0.0;
    double u0 = 0.0;
    double u1 = 0.0;
    // As the client wrote it, so that bucket ends are decided exactly.
    base::Decimal bucketWidth;
    int32_t bucketCount = 0;
    int32_t resolution = 0;
    const char* sampleLogFile = nullptr;
    double samplingTime = 0.0;
    EnvironmentSwitches environment;
};

#endif
