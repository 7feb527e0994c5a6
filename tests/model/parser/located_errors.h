#pragma once

#include "model/core/system.h"

#include <sstream>
#include <string>
#include <vector>

// Every error of the system in the text a client sees: "message in path at
// line L column C to line L column C", so that a test compares messages and
// positions at once.
inline std::vector<std::string> locatedErrors(const ZEPH::TimedAutomataSystem& system)
{
    std::vector<std::string> all;
    for (const auto& d : system.getErrors())
    {
        std::ostringstream out;
        out << d;
        all.push_back(out.str());
    }
    return all;
}
