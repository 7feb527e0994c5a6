#pragma once

// Names for the cases of parameterised tests. Without a name generator a
// case is known by its number only, and test discovery would name it after
// the printed bytes of its parameter struct, pointers included, which change
// from build to build. A case is named by its number and a label made of the
// letters and digits of one of its texts, so that the name stays the same
// between builds, says which case it is, and stays unique.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace korven_test
{
    // "<index>_<words of label>", words being the runs of ASCII letters and
    // digits of label joined by '_', cut at about forty characters.
    inline std::string caseName(std::size_t index, std::string_view label)
    {
        std::string name = std::to_string(index);
        bool gap = true;
        for (char c : label) {
            const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!word) {
                gap = true;
                continue;
            }
            if (name.size() >= 40)
                break;
            if (gap)
                name += '_';
            name += c;
            gap = false;
        }
        return name;
    }

    inline std::string_view labelText(const char* text) { return text ? text : ""; }
    inline std::string_view labelText(const std::string& text) { return text; }

    // Name generator labelling each case by one of its text fields:
    //   INSTANTIATE_TEST_SUITE_P(Kinds, SomeTest, Values(...), namedBy(&SomeCase::text));
    template <typename Case, typename Field>
    auto namedBy(Field Case::*field)
    {
        return [field](const ::testing::TestParamInfo<Case>& info) {
            return caseName(info.index, labelText(info.param.*field));
        };
    }

    // Name generator labelling each case by a text made from it.
    template <typename Case, typename Label>
    auto namedBy(Label label)
    {
        return [label = std::move(label)](const ::testing::TestParamInfo<Case>& info) {
            return caseName(info.index, label(info.param));
        };
    }
}
