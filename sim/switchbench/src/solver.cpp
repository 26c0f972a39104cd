/*
 * Computes the resistance between two nodes of a conductor list. Node numbers are mapped to a
 * compact local range, edges are gathered into a compressed adjacency list, and only the part
 * reachable from hi is kept. Dead-end branches are then stripped, and the nodal equations are
 * solved by Gaussian elimination. Every scratch vector is a member reused across calls; a
 * generation stamp resets the local numbering without clearing local_ each time.
 */
#include "solver.h"

#include <cmath>

namespace qvbench {

namespace {
constexpr double kOpenReading = 1e99;
}

double NetworkSolver::resistance(const std::vector<Conductor>& edges, int hi, int lo, int nodeCount) {
    // The same node on both sides reads a short.
    if (hi == lo) return 0.0;
    // Every node number used must be below nodeCount; the buffers only grow, and clearing the
    // stamps makes a restart of generation_ safe.
    if (static_cast<int>(local_.size()) < nodeCount) {
        local_.resize(nodeCount);
        stamp_.assign(nodeCount, 0);
        generation_ = 0;
    }
    // After the unsigned counter wraps, all stamps are zeroed so no stamp left from an earlier
    // call can match.
    if (++generation_ == 0) { // wrapped: forget every old stamp
        stamp_.assign(stamp_.size(), 0);
        generation_ = 1;
    }
    int count = 0;
    auto local = [&](int node) {
        if (stamp_[node] != generation_) {
            stamp_[node] = generation_;
            local_[node] = count++;
        }
        return local_[node];
    };
    // hi and lo are numbered first (0 and 1), so they exist locally even when no edge touches
    // them.
    const int h = local(hi), l = local(lo);
    for (const auto& e : edges)
        local(e.a), local(e.b);

    // Adjacency (edge indices per node), compressed.
    degree_.assign(count, 0);
    for (const auto& e : edges)
        if (e.a != e.b) ++degree_[local_[e.a]], ++degree_[local_[e.b]];
    offset_.assign(count + 1, 0);
    for (int i = 0; i < count; ++i)
        offset_[i + 1] = offset_[i] + degree_[i];
    adjacency_.resize(offset_[count]);
    // queue_ serves here as each node's fill counter before the search reuses it.
    queue_.assign(count, 0); // fill positions
    for (int i = 0; i < static_cast<int>(edges.size()); ++i) {
        const auto& e = edges[i];
        if (e.a == e.b) continue;
        int a = local_[e.a], b = local_[e.b];
        adjacency_[offset_[a] + queue_[a]++] = i;
        adjacency_[offset_[b] + queue_[b]++] = i;
    }
    auto other = [&](int edge, int node) {
        int a = local_[edges[edge].a];
        return a == node ? local_[edges[edge].b] : a;
    };

    // The part reachable from hi; no path to lo means open.
    alive_.assign(count, 0);
    int head = 0, tail = 0;
    queue_[tail++] = h;
    alive_[h] = 1;
    while (head < tail) {
        int n = queue_[head++];
        for (int k = offset_[n]; k < offset_[n + 1]; ++k) {
            int m = other(adjacency_[k], n);
            if (!alive_[m]) alive_[m] = 1, queue_[tail++] = m;
        }
    }
    // lo not reachable from hi: the reading is open.
    if (!alive_[l]) return kOpenReading;

    // Dead ends carry no current: strip nodes joined by a single conductor, repeatedly.
    for (int i = 0; i < count; ++i)
        degree_[i] = alive_[i] ? degree_[i] : 0;
    head = tail = 0;
    for (int i = 0; i < count; ++i)
        if (alive_[i] && i != h && i != l && degree_[i] <= 1) queue_[tail++] = i;
    while (head < tail) {
        int n = queue_[head++];
        if (!alive_[n]) continue;
        alive_[n] = 0;
        for (int k = offset_[n]; k < offset_[n + 1]; ++k) {
            int m = other(adjacency_[k], n);
            if (alive_[m] && m != h && m != l && --degree_[m] == 1) queue_[tail++] = m;
        }
    }

    // Nodal equations with lo as ground and 1 A into hi: the voltage at hi is the resistance.
    index_.assign(count, -1);
    int size = 0;
    for (int i = 0; i < count; ++i)
        if (alive_[i] && i != l) index_[i] = size++;
    matrix_.assign(static_cast<std::size_t>(size) * size, 0.0);
    rhs_.assign(size, 0.0);
    auto at = [&](int r, int c) -> double& { return matrix_[static_cast<std::size_t>(r) * size + c]; };
    for (const auto& e : edges) {
        int a = local_[e.a], b = local_[e.b];
        if (a == b || !alive_[a] || !alive_[b]) continue;
        double g = 1.0 / e.ohms;
        int ra = index_[a], rb = index_[b];
        if (ra >= 0) at(ra, ra) += g;
        if (rb >= 0) at(rb, rb) += g;
        if (ra >= 0 && rb >= 0) at(ra, rb) -= g, at(rb, ra) -= g;
    }
    // With 1 A injected at hi and lo at 0 V, the voltage solved at hi equals the resistance in
    // ohms.
    rhs_[index_[h]] = 1.0;
    // Symmetric positive definite: elimination without pivoting is stable.
    for (int k = 0; k < size; ++k) {
        double pivot = at(k, k);
        // A non-positive pivot means part of the system has no path to ground; it reads open.
        if (pivot <= 0.0) return kOpenReading;
        for (int r = k + 1; r < size; ++r) {
            double f = at(r, k);
            if (f == 0.0) continue;
            f /= pivot;
            for (int c = k; c < size; ++c)
                at(r, c) -= f * at(k, c);
            rhs_[r] -= f * rhs_[k];
        }
    }
    // Back substitution; afterwards rhs_ holds the node voltages.
    for (int k = size - 1; k >= 0; --k) {
        double sum = rhs_[k];
        for (int c = k + 1; c < size; ++c)
            sum -= at(k, c) * rhs_[c];
        rhs_[k] = sum / at(k, k);
    }
    double r = rhs_[index_[h]];
    return std::isfinite(r) ? r : kOpenReading;
}

} // namespace qvbench
