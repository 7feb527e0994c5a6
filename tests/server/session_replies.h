// The output of a client session played through the command loop in this
// process (`session`), cut into the replies of its commands.
#ifndef KORVEN_TESTS_SERVER_SESSION_REPLIES_H
#define KORVEN_TESTS_SERVER_SESSION_REPLIES_H

#include "query_letters.h"

#include <sstream>
#include <string>
#include <vector>

namespace korven_test {

// The replies of one session, split before each "ok" or "error" line that
// starts one.
inline std::vector<std::string> replies(const std::string& output)
{
    std::vector<std::string> found;
    std::istringstream in(output);
    std::string current;
    for (std::string line; std::getline(in, line);) {
        // A trace's lines are never "ok" or "error" alone: each is a list of
        // numbers, a name or a dot.
        if ((line == "ok" || line == "error") && !current.empty()) {
            found.push_back(current);
            current.clear();
        }
        current += line + "\n";
    }
    found.push_back(current);
    return found;
}

}  // namespace korven_test

#endif
