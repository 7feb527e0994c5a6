#ifndef KORVEN_SERVER_OPTIONS_H
#define KORVEN_SERVER_OPTIONS_H

// The process-wide settings block, written by the entry point, "setOptions"
// and "getSystemInfo", and what "setOptions" and "getOptionsInfo" know of
// the options.

#include <cstddef>
#include <cstdint>

#include "verifier/checker/common/options.h"

namespace server {

// The block itself belongs to the searches that read it; the server only
// fills it.
using Options = ::Options;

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
