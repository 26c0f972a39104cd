// Resistance between two nodes of a resistor network: nodal analysis on the part of the
// network that joins them.
#pragma once

#include <vector>

namespace qvbench {

struct Conductor {
    int a, b;
    double ohms; // > 0
};

class NetworkSolver {
public:
    // Resistance between nodes hi and lo (node numbers below nodeCount); 1e99 when no path
    // joins them. Buffers are kept between calls, so a reading allocates nothing once warm.
    double resistance(const std::vector<Conductor>& edges, int hi, int lo, int nodeCount);

private:
    std::vector<int> local_; // node -> local index, valid when stamp_ matches
    std::vector<unsigned> stamp_;
    unsigned generation_ = 0;
    std::vector<int> degree_, offset_, adjacency_, queue_;
    std::vector<char> alive_;
    std::vector<int> index_; // local -> row of the system, -1 = not in it
    std::vector<double> matrix_, rhs_;
};

} // namespace qvbench
