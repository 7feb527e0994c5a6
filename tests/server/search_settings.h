// Each extrapolation with each state representation, for the tests whose
// answers must hold under all of them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korven_test {

struct SearchSetting
{
    int extrapolation;
    int representation;
};

inline std::vector<SearchSetting> everySearchSetting()
{
    std::vector<SearchSetting> all;
    for (int extrapolation : {0, 1, 2, 3, 4})
        for (int representation : {0, 1, 2})
            all.push_back({extrapolation, representation});
    return all;
}

inline std::string searchSettingName(const ::testing::TestParamInfo<SearchSetting>& info)
{
    return "extrapolation" + std::to_string(info.param.extrapolation) + "_representation" +
           std::to_string(info.param.representation);
}

}  // namespace korven_test
