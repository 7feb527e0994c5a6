#pragma once

#include "model/core/system.h"
#include "model/parser/system_builder.h"
#include "tests/model/parser/located_errors.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// A system filled through a system builder, with its errors in the text form
// a client sees, so a test can compare messages and positions at once.
class BuiltSystem : public ::testing::Test
{
protected:
    ZEPH::TimedAutomataSystem system;
    ZEPH::SystemBuilder builder{&system};

    std::vector<std::string> located() const
    {
        return locatedErrors(system);
    }
};
