#ifndef KORVEN_SERVER_OPTIONS_H
#define KORVEN_SERVER_OPTIONS_H

// What "setOptions" and "getOptionsInfo" know of the options. The settings
// block they write is the session's.

#include <cstddef>
#include <cstdint>

#include "verifier/checker/common/options.h"

namespace server {

// The block itself belongs to the searches that read it; the server's
// session holds one and fills it.
using Options = ::Options;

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
