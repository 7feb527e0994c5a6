#pragma once

// Model texts the tests write into a document, escaped so the reader sees
// them as written.

#include <string>
#include <string_view>

namespace korven_test {

inline std::string xmlEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace korven_test
