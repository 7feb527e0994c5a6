// The engine's settings as the searches read them. The server keeps one
// process-wide block that "setOptions" writes; each model checker copies it
// by value when it is built, so a change reaches the search only through a
// new model checker.
#ifndef KORVEN_VERIFIER_CHECKER_COMMON_OPTIONS_H
#define KORVEN_VERIFIER_CHECKER_COMMON_OPTIONS_H

#include <cstdint>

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

#endif
