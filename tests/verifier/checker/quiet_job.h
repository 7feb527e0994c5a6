// A job for tests that drive the model checker directly: no progress output,
// and errors are left to the verdict the test reads.
#pragma once

#include <string>

#include "verifier/checker/job.h"

class QuietJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override {}
    void reportError(const std::string&) override {}
};
