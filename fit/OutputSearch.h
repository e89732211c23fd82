#pragma once

#include <vector>

class SampleColumns;

// With the inputs given, decides whether some whole outputs keep every sample within a
// deviation, knot by knot, and rebuilds such outputs when there are some.
class OutputSearch {
public:
    // inputs strictly rising within the columns' grid, covering every sample.
    OutputSearch(const SampleColumns &columns, const std::vector<int> &inputs);

    // Deviation in 0.1 % units. On true, outputs() holds outputs within it.
    bool feasible(double deviation);

    const std::vector<int> &outputs() const { return m_outputs; }

private:
    bool rebuild();
    bool reaches(int knot, int fromY, int toY) const;
    // Of the outputs reachable at a knot that pass the test, the nearest the data there.
    template <typename Test>
    int pick(int knot, Test &&allowed) const;

    const SampleColumns &m_columns;
    std::vector<int> m_inputs;
    int m_ySpan = 0;
    double m_deviation = 0.0;
    std::vector<std::vector<char>> m_reach;  // per knot, per output
    std::vector<int> m_outputs;
};
