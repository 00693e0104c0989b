// What every test on the simulated machine shares: names for the rows of a table of cases, and
// the check at the end of a test that nothing taken from the machine is left open.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <winsim/machine.h>

// Names the rows of a parameterized test by their `name` field (letters, digits and '_'), so
// that a failing row is reported by its name.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        return info.param.name;
    }
};

// Fails the test for each object still open on the machine (a handle, key, COM object, GDI
// object, id list or heap block) that is not among `kept`, naming it.
inline void ExpectNothingOpenExcept(const std::vector<const void*>& kept)
{
    std::vector<std::string> left;
    for (const winsim::OpenObject& object : winsim::OpenObjects())
        if (std::find(kept.begin(), kept.end(), object.handle) == kept.end()) left.push_back(object.text);
    EXPECT_EQ(left, std::vector<std::string>{}) << "left open when the test ended";
}
