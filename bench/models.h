// Generated models, and the job that counts explored states, shared by the
// benchmarks of whole searches.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "verifier/checker/job.h"

namespace bench_support {

// Fischer's mutual exclusion protocol with n processes, each with a clock
// of its own: req must be left within 2, cs entered only after more than 2
// in wait.
inline std::string fischer(int32_t n)
{
    return "const int N = " + std::to_string(n) +
           ";\ntypedef int[1,N] id_t;\nint[0,N] id;\n"
           "process P(const id_t pid) {\n"
           "  clock x;\n"
           "  state A, req { x <= 2 }, wait, cs;\n"
           "  init A;\n"
           "  trans A -> req { guard id == 0; assign x = 0; },\n"
           "        req -> wait { assign x = 0, id = pid; },\n"
           "        wait -> req { guard id == 0; assign x = 0; },\n"
           "        wait -> cs { guard x > 2 && id == pid; },\n"
           "        cs -> A { assign id = 0; };\n"
           "}\nsystem P;\n";
}

// Counts the states a search reports; an error the search reports ends the
// benchmark.
class CountingJob : public AbstractJob
{
public:
    using AbstractJob::AbstractJob;
    void tick() override { ++ticks; }
    void reportError(const std::string& message) override { throw std::runtime_error(message); }
    int64_t ticks = 0;
};

} // namespace bench_support
