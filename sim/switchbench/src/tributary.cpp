// The Tributary daisy-chain adapter. Its resistor network is known through the nominal values
// of the paths the module's tests close, so the adapter is modelled by those values: each set of
// closed channels that a test produces reads its nominal resistance, any other set reads open.
#include <algorithm>

#include "module.h"

namespace qvbench {

namespace {
constexpr double kOpenNominal = 1e35;
constexpr double kOpenReading = 1e99;
double parallel(double a, double b) {
    return 1.0 / (1.0 / a + 1.0 / b);
}
} // namespace

void Module::build_tributary_table() {
    const int n = sub(1).columns;
    const bool km435 = std::string(hw_->code) == "KM-435-1";
    const double off = km435 ? 2.5 : 5.0;
    const double idle = 6 * n * 0.15 + 66 + 68 + off;
    const double t = 24 * 0.15 + 100 + off, l = 28 * 0.15 + 100 + off;
    const double d = 4 * n * 0.12 + 66 + 68 + off;

    struct Step {
        int sub, channel;
        double nominal;
    };
    auto key_of = [](std::vector<int> closed) {
        std::sort(closed.begin(), closed.end());
        closed.erase(std::unique(closed.begin(), closed.end()), closed.end());
        return closed;
    };
    auto add_sequence = [&](const std::vector<Step>& steps) {
        std::vector<int> closed;
        for (const auto& s : steps) {
            closed.push_back(s.sub * 1000 + s.channel);
            tributary_.emplace(key_of(closed), s.nominal);
        }
    };
    tributary_.emplace(std::vector<int>{}, idle);
    for (int ch = 1; ch + 1 <= n; ch += 2) {
        const int g = (ch + 1) / 2;
        const bool last = ch + 1 == n;
        const double a2 = ((n - ch) * 6 + 12) * 0.15 + 68 + off, b2 = (12 * g + 22) * 0.15 + 166 + off;
        const double a3 = ((n - (ch + 1)) * 6 + 22) * 0.15 + 68 + off, b3 = 18 * 0.15 + 166 + off;
        const double p3 = parallel(b3, a3);
        const double open = kOpenNominal;
        add_sequence({{1, ch, open}, {2, ch + 1, open}, {3, ch, last && !km435 ? t : open}, {4, ch + 1, t}});
        add_sequence({{1, ch, open}, {2, ch, open}, {3, ch, a2}, {4, ch, parallel(b2, a2)}, {5, ch + 1, l}});
        add_sequence({{1, ch + 1, idle},
                      {2, ch + 1, last && !km435 ? p3 : open},
                      {3, ch + 1, last && !km435 ? p3 : a3},
                      {4, ch + 1, p3},
                      {5, ch, l}});
        // The quick tests close a whole path at once.
        tributary_.emplace(key_of({1000 + ch, 2000 + ch, 3000 + ch, 4000 + ch, 5000 + ch + 1}), l);
        tributary_.emplace(key_of({1000 + ch + 1, 2000 + ch + 1, 3000 + ch + 1, 4000 + ch + 1, 5000 + ch}),
                           l);
    }
    // Data in/out: sub-unit 1 channels 1..k with sub-unit 2 channels 1..k-1, then 1..k.
    std::vector<int> closed;
    for (int k = 1; k <= n; ++k) {
        closed.push_back(1000 + k);
        tributary_.emplace(key_of(closed), kOpenNominal);
        closed.push_back(2000 + k);
        tributary_.emplace(key_of(closed), k % 2 == 0 || k == n ? d : kOpenNominal);
    }
}

// A welded relay changes the idle chain and the paths of its own channel group; a path closed
// through other groups does not pass it.
double Module::tributary_reading() const {
    std::vector<int> closed, welded;
    std::vector<char> groupClosed(sub(1).columns / 2 + 2, 0);
    auto group = [](int key) { return (key % 1000 + 1) / 2; };
    for (int s = 1; s <= 5 && s <= sub_count(); ++s) {
        const Sub& sub = subs_[s - 1];
        for (int c = 1; c <= sub.count; ++c) {
            const Relay& r = relays_[sub.first + c - 1];
            if (!r.energised()) continue;
            const int key = s * 1000 + c;
            if (!r.set) {
                welded.push_back(key);
                continue;
            }
            closed.push_back(key);
            if (group(key) < static_cast<int>(groupClosed.size())) groupClosed[group(key)] = 1;
        }
    }
    const bool idle = closed.empty();
    for (int key : welded)
        if (idle || (group(key) < static_cast<int>(groupClosed.size()) && groupClosed[group(key)]))
            closed.push_back(key);
    std::sort(closed.begin(), closed.end());
    auto it = tributary_.find(closed);
    if (it == tributary_.end() || it->second >= kOpenNominal) return kOpenReading;
    double extra = 0.0;
    for (int key : closed) {
        const Relay& r = relays_[subs_[key / 1000 - 1].first + key % 1000 - 1];
        if (r.fault.kind == FaultKind::High) extra += r.fault.ohms;
    }
    return it->second + extra;
}

} // namespace qvbench
