// libFuzzer entry over client sessions (see session.h): an internal fault,
// an exception that leaves the command loop, a broken reply or a
// contradicting letter aborts, so that the fuzzer keeps the input; crashes
// and sanitizer reports it finds by itself.
#include "session.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const fuzz::Outcome outcome =
        fuzz::playCase(std::string_view(reinterpret_cast<const char*>(data), size));
    if (outcome.status != 0) {
        std::fprintf(stderr, "status %d %s\n%s\n", outcome.status, outcome.fault.c_str(),
                     outcome.output.substr(outcome.output.size() > 600 ? outcome.output.size() - 600 : 0).c_str());
        std::abort();
    }
    if (!outcome.findings.empty()) {
        for (const std::string& finding : outcome.findings) std::fprintf(stderr, "%s\n", finding.c_str());
        std::abort();
    }
    return 0;
}
