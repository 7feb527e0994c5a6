// Client sessions through the command loop, and the first line of each
// modelCheck reply, for the tests that compare answers.
#pragma once

#include "server/commands.h"
#include "server/session.h"

#include "io_capture.h"

#include <sstream>
#include <string>
#include <vector>

namespace korven_test {

// Everything the engine writes for the input, greeting included.
inline std::string session(const std::string& input)
{
    IoCapture io(input);
    server::Session engine;
    server::runCommandLoop(engine);
    return io.output();
}

// The first line of each modelCheck reply in `replies`: the letter, or
// `errorMark` and the message; it stops at the first reply of another form.
inline std::vector<std::string> replyLetters(const std::string& replies,
                                             const std::string& errorMark = "error ")
{
    std::istringstream out(replies);
    std::vector<std::string> found;
    for (std::string line; std::getline(out, line);) {
        if (line == "error") {
            std::getline(out, line);
            found.push_back(errorMark + line);
            continue;
        }
        if (line != "ok" || !std::getline(out, line))
            break;
        found.push_back(line);
        while (std::getline(out, line) && line != ".") {
        }
        std::getline(out, line); // the trace line
    }
    return found;
}

// The prelude (options, a model) and then each query checked: the first
// line of each query's reply, the letter, or "error " and the message. Empty
// when the prelude was answered otherwise than alone.
inline std::vector<std::string> queryLetters(const std::string& prelude,
                                             const std::vector<std::string>& queries)
{
    const std::string head = session(prelude);
    std::string input = prelude;
    for (const std::string& q : queries)
        input += "modelCheck\n" + q + "\n.\n";
    const std::string output = session(input);
    if (output.compare(0, head.size(), head) != 0)
        return {};
    return replyLetters(output.substr(head.size()));
}

}  // namespace korven_test
