#ifndef KORVEN_SERVER_OPTIONS_H
#define KORVEN_SERVER_OPTIONS_H

// The engine's settings. One process-wide block is written by the entry
// point, "setOptions" and "getSystemInfo"; each model checker copies it by
// value when it is built, so a change reaches the search only through a new
// model checker.

#include <cstddef>
#include <cstdint>

namespace server {

struct Options
{
    int32_t representation = 1;   // 0 DBM, 1 compact, 2 under-, 3 over-approximation
    int32_t order = 0;            // 0 breadth first, 1 depth first, 2 random depth first
    int32_t traceKind = 0;        // 0 none, 1 some, 2 optimal
    int32_t traceCriterion = 0;   // 0 none, 3 shortest, 1 fastest
    int32_t reduction = 1;        // 0 none, 1 conservative, 2 aggressive, 3 extreme
    int32_t hashsize = 27;        // exponent of the passed list's hash table size
    bool reuse = false;
    bool progressEnabled = false; // "modelCheck" writes progress records
    bool smcparametric = true;
    bool coverage = false;
    bool sampleLog = false;
    bool modest = false;
    bool mitlDepth = false;
    int32_t extrapolation = 0;    // 0 automatic, 1 none, 2 difference, 3 local, 4 lowerUpper
    // Statistical parameters; zero until the entry point writes their defaults.
    double deltaMinus = 0.0;
    double deltaPlus = 0.0;
    double dt = 0.0;
    double alpha = 0.0;
    double beta = 0.0;
    double epsilon = 0.0;
    double u0 = 0.0;
    double u1 = 0.0;
    double bucketWidth = 0.0;
    int32_t bucketCount = 0;
    int32_t resolution = 0;
    const char* sampleLogFile = nullptr;
    double samplingTime = 0.0;
};

// The process-wide options block.
extern Options options;

// Output format of zones in the simulator's replies (0 or 1); not part of
// the block, so model checkers do not copy it.
extern int32_t zoneFormat;

// Writes the defaults of the statistical parameters into `block`.
void writeStatisticalDefaults(Options& block);

// Numbers of the options that "setOptions" knows.
enum class Option {
    order = 0,
    reduction = 1,
    representation = 2,
    reuse = 3,
    trace = 4,
    extrapolation = 5,
    zoneFormat = 6,
    hashsize = 7,
    statistical = 8,
    smcparametric = 9,
    modest = 10,
};

struct OptionRow
{
    const char* name;
    Option number;
};

// The option whose name equals the first `length` characters of `name`
// exactly, or null.
const OptionRow* lookupOption(const char* name, std::size_t length);

// The XML description of the options returned by "getOptionsInfo".
const char* optionsDescription();

}  // namespace server

#endif
