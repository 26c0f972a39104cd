#include "diag/diagnosis.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr double kOpenReading = 1e6; // a failed reading this high saw no path at all

// Union-find over the network's nodes, reset by the nodes it touched.
class Components {
public:
    explicit Components(int nodes) : parent_(nodes) {
        for (int i = 0; i < nodes; ++i)
            parent_[i] = i;
    }
    int find(int n) {
        while (parent_[n] != n) {
            parent_[n] = parent_[parent_[n]];
            n = parent_[n];
        }
        return n;
    }
    void join(int a, int b) {
        a = find(a), b = find(b);
        if (a == b) return;
        touch(a), touch(b);
        parent_[a] = b;
    }
    void reset() {
        for (int n : touched_)
            parent_[n] = n;
        touched_.clear();
    }
    const std::vector<int>& touched() const { return touched_; }

private:
    void touch(int n) { touched_.push_back(n); }
    std::vector<int> parent_;
    std::vector<int> touched_;
};

// A node's root as noted, or the node itself where nothing joined it.
int root_in(const std::unordered_map<int, int>& roots, int n) {
    const auto it = roots.find(n);
    return it == roots.end() ? n : it->second;
}

struct Link {
    int a, b;
    int relay = -1;   // -1: adapter resistor or wire
    bool brk = false; // the break contact of a changeover relay
    bool resistor = false;
};

// Every contact set of a relay: common, make side, break side (-1: none).
template <class F> void each_contact(const NetRelay& r, F f) {
    f(r.a, r.b, r.nc);
    for (const NetContact& c : r.more)
        f(c.a, c.b, c.nc);
}
bool changeover(const NetRelay& r) {
    return r.nc >= 0 || !r.more.empty();
}

int hkey(int relay, FaultMode mode) {
    return relay * 2 + (mode == FaultMode::Welded ? 1 : 0);
}
Hypothesis hyp(int key) {
    return {key / 2, key % 2 ? FaultMode::Welded : FaultMode::OpenOrHigh};
}

// What each reading says: the hypotheses that would make it fail upward (reading too high) or
// downward (too low), as flat lists.
struct Evidence {
    std::vector<std::uint32_t> upFirst, downFirst; // per reading, into up / down; +1 sentinel
    std::vector<int> up, down;
};

class ReadingModel {
public:
    explicit ReadingModel(const Network& net) : net_(net), uf_(net.nodes), commanded_(net.relays.size(), 0) {
        for (int i = 0; i < static_cast<int>(net.relays.size()); ++i)
            if (changeover(net.relays[i])) changeover_.push_back(i);
    }

    void evaluate(const RunRecord& run, const JudgedReading& r, std::vector<int>* up,
                  std::vector<int>* down) {
        closed_.clear();
        unknown_ = false;
        auto command = [&](int i) {
            if (i >= 0 && !commanded_[i]) {
                commanded_[i] = 1;
                closed_.push_back(i);
            }
        };
        for (const RelayId& id : closed_relays_of(run, r)) {
            const auto driven = net_.drives.find(relay_key(id));
            if (driven == net_.drives.end()) {
                const int i = net_.find(id);
                unknown_ = unknown_ || i < 0;
                command(i);
            } else {
                for (int i : driven->second)
                    command(i);
            }
        }
        std::sort(closed_.begin(), closed_.end());
        terminals(r);
        links(r.expect == PathExpect::Window);
        if (r.expect != PathExpect::Open) series(r.expect == PathExpect::Closed, up);
        if (r.expect != PathExpect::Closed)
            bridges(r.expect == PathExpect::Open, r.expect == PathExpect::Window || r.low < kOpenReading,
                    down);
        for (int i : closed_)
            commanded_[i] = 0;
    }

    // Of the reading evaluated last: the relays commanded (network order), whether some of them
    // are not in the network, and where the DMM terminals were, with the bus wired or not.
    const std::vector<int>& closed() const { return closed_; }
    bool unknown_relays() const { return unknown_; }
    std::int64_t terminals_key() const {
        return (static_cast<std::int64_t>(hi_) * net_.nodes + lo_) * 2 + (adapterCard_ == 1 ? 1 : 0);
    }

private:
    // Where the DMM terminals are for this reading.
    void terminals(const JudgedReading& r) {
        hi_ = 0, lo_ = 1;
        if (net_.terminals == TerminalRule::AddressedBank) {
            // The bench and the module start on the first bank until another is addressed.
            const int b = r.addressed_sub >= 1 ? r.addressed_sub : 1;
            if (b <= static_cast<int>(net_.commons.size())) hi_ = net_.commons[b - 1];
        } else if (net_.terminals == TerminalRule::KoraAdapter) {
            int lowest = 0;
            std::vector<int> reach(2 * net_.cards + 2, 0);
            for (int i : closed_) {
                const RelayId& id = net_.relays[i].id;
                if (id.role == RelayRole::Crosspoint && id.column <= 2 && id.bank >= 1 &&
                    id.bank <= net_.cards)
                    reach[2 * id.bank + id.column - 1] = 1;
            }
            for (int d = 1; d <= net_.cards && !lowest; ++d)
                if (reach[2 * d] && reach[2 * d + 1]) lowest = d;
            if (lowest) adapterCard_ = lowest;
            hi_ = net_.column_base + (adapterCard_ - 1) * net_.card_columns;
            lo_ = hi_ + 1;
        }
    }

    void links(bool window) {
        links_.clear();
        for (int i : closed_)
            each_contact(net_.relays[i], [&](int a, int b, int) {
                links_.push_back({a, b, i, false, false});
            });
        for (int i : changeover_)
            if (!commanded_[i])
                each_contact(net_.relays[i], [&](int a, int, int nc) {
                    if (nc >= 0) links_.push_back({a, nc, i, true, false});
                });
        for (const NetEdge& e : net_.adapter)
            links_.push_back({e.a, e.b, -1, false, !e.wire});
        if (net_.terminals != TerminalRule::KoraAdapter || adapterCard_ == 1)
            for (const NetEdge& e : net_.bus)
                links_.push_back({e.a, e.b, -1, false, !e.wire});
        // A window with no path through the module reads the adapter's own resistor across the
        // terminals (its identification).
        if (window && !connected(false, nullptr)) links_.push_back({hi_, lo_, -1, false, true});
    }

    // Whether the terminals are joined; `without`: the contacts of one relay (make or break,
    // all its contact sets) left out.
    bool connected(bool contactsOnly, const Link* without) {
        uf_.reset();
        for (const Link& l : links_)
            if (!(without && l.relay == without->relay && l.brk == without->brk) &&
                !(contactsOnly && l.resistor))
                uf_.join(l.a, l.b);
        return uf_.find(hi_) == uf_.find(lo_);
    }

    // Relays whose contact every path between the terminals runs through: open (or high) they
    // make the reading fail upward; a break contact there fails it when its relay is welded.
    void series(bool closedPath, std::vector<int>* up) {
        bool contactsOnly = closedPath && connected(true, nullptr);
        if (!contactsOnly && !connected(false, nullptr)) return;
        // Only contacts on the terminals' side can cut them apart.
        const int live = uf_.find(hi_);
        tried_.clear();
        for (const Link& l : links_) {
            if (l.relay < 0 || uf_.find(l.a) != live) continue;
            const int key = hkey(l.relay, l.brk ? FaultMode::Welded : FaultMode::OpenOrHigh);
            if (std::find(tried_.begin(), tried_.end(), key) != tried_.end()) continue;
            tried_.push_back(key);
        }
        for (int key : tried_) {
            const Link without{0, 0, hyp(key).relay, hyp(key).mode == FaultMode::Welded, false};
            if (!connected(contactsOnly, &without)) up->push_back(key);
        }
    }

    // Contacts that are open now and would join the terminals (an open path) or add a path
    // beside the resistors the reading runs through (a window, or an open reading whose low
    // limit sits below the adapter resistors the terminals already reach): welded make contacts,
    // and break contacts of relays that never energise.
    void bridges(bool openPath, bool resistive, std::vector<int>* down) {
        connected(false, nullptr);
        const int hiRoot = uf_.find(hi_), loRoot = uf_.find(lo_);
        if (hiRoot == loRoot) {
            if (!resistive) return; // conducts where nothing should: nothing more to say
            openPath = false;
        } else if (!openPath) {
            return;
        }
        // Roots in the full graph, then the contacts-only roots for the window case.
        nodes_.clear();
        nodes_.push_back(hi_);
        nodes_.push_back(lo_);
        for (int n : uf_.touched())
            nodes_.push_back(n);
        std::sort(nodes_.begin(), nodes_.end());
        nodes_.erase(std::unique(nodes_.begin(), nodes_.end()), nodes_.end());
        fullRoot_.clear();
        for (int n : nodes_)
            fullRoot_[n] = uf_.find(n);
        auto root = [&](int n) { return root_in(fullRoot_, n); };
        if (!openPath) {
            connected(true, nullptr);
            contactRoot_.clear();
            for (int n : nodes_)
                contactRoot_[n] = uf_.find(n);
        }
        auto contactRoot = [&](int n) { return root_in(contactRoot_, n); };
        auto joins = [&](int a, int b) {
            if (a < 0 || b < 0) return false;
            const int ra = root(a), rb = root(b);
            if (openPath) return (ra == hiRoot && rb == loRoot) || (ra == loRoot && rb == hiRoot);
            return ra == hiRoot && rb == hiRoot && contactRoot(a) != contactRoot(b);
        };
        seen_.clear();
        for (int n : nodes_) {
            if (root(n) != hiRoot && root(n) != loRoot) continue;
            if (n >= static_cast<int>(net_.incident.size())) continue;
            for (int i : net_.incident[n]) {
                if (!seen_.insert(i).second) continue;
                const NetRelay& rel = net_.relays[i];
                const bool moves = changeover(rel), welded = !commanded_[i];
                bool found = false;
                each_contact(rel, [&](int a, int b, int nc) {
                    const int to = welded ? b : nc;
                    if (!found && joins(a, to) && (!moves || still_joins(i, welded, a, to, openPath)))
                        found = true;
                });
                if (found) down->push_back(hkey(i, welded ? FaultMode::Welded : FaultMode::OpenOrHigh));
            }
        }
    }

    // A changeover relay moves all its contacts at once: the contact a-b joins the reading only
    // if, with the relay's other contacts in that position too, a and b still reach both sides
    // (an open path) or the conducting part apart by contacts (a window).
    bool still_joins(int relay, bool welded, int a, int b, bool openPath) {
        auto faulted = [&](bool contactsOnly) {
            uf_.reset();
            for (const Link& l : links_)
                if (l.relay != relay && !(contactsOnly && l.resistor)) uf_.join(l.a, l.b);
            each_contact(net_.relays[relay], [&](int ca, int cb, int cnc) {
                const int to = welded ? cb : cnc;
                if (to >= 0 && !(ca == a && to == b)) uf_.join(ca, to);
            });
        };
        faulted(false);
        const int h = uf_.find(hi_), l = uf_.find(lo_), ra = uf_.find(a), rb = uf_.find(b);
        if (openPath) return (ra == h && rb == l) || (ra == l && rb == h);
        if (h != l || ra != h || rb != h) return false;
        faulted(true);
        return uf_.find(a) != uf_.find(b);
    }

    const Network& net_;
    Components uf_;
    std::vector<char> commanded_;
    std::vector<int> closed_, changeover_, nodes_, tried_;
    std::vector<Link> links_;
    std::unordered_map<int, int> fullRoot_, contactRoot_;
    std::unordered_set<int> seen_;
    int hi_ = 0, lo_ = 1, adapterCard_ = 1;
    bool unknown_ = false;
};

enum class Direction : std::uint8_t { None, Up, Down };

Direction failed_direction(const JudgedReading& r) {
    if (r.passed) return Direction::None;
    if (r.expect == PathExpect::Closed) return Direction::Up;
    if (r.expect == PathExpect::Open) return Direction::Down;
    return r.reading > r.high ? Direction::Up : Direction::Down;
}

// Readings whose limits the step set from one of its idle readings: the contacts that already
// conducted then are part of what they expect. A welded contact among them fails none of them
// downward, and commanding it adds no path: wherever its opening would fail the reading upward,
// so does its being welded.
class Rebase {
public:
    // Reading i's lists are the last ones in `ev`.
    void apply(const RunRecord& run, std::size_t i, Evidence& ev) {
        const JudgedReading& r = run.readings[i];
        if (r.baseline == 0 || r.baseline > i) return;
        const std::size_t b = r.baseline - 1;
        if (run.readings[b].step != r.step) return;
        if (b != base_) {
            base_ = b;
            before_.assign(ev.down.begin() + ev.downFirst[b], ev.down.begin() + ev.downFirst[b + 1]);
            std::sort(before_.begin(), before_.end());
        }
        auto already = [&](int key) { return std::binary_search(before_.begin(), before_.end(), key); };
        ev.down.erase(std::remove_if(ev.down.begin() + ev.downFirst[i], ev.down.end(), already),
                      ev.down.end());
        const std::size_t upEnd = ev.up.size();
        for (std::size_t k = ev.upFirst[i]; k < upEnd; ++k) {
            const Hypothesis h = hyp(ev.up[k]);
            if (h.mode == FaultMode::OpenOrHigh && already(hkey(h.relay, FaultMode::Welded)))
                ev.up.push_back(hkey(h.relay, FaultMode::Welded));
        }
    }

private:
    std::size_t base_ = std::numeric_limits<std::size_t>::max();
    std::vector<int> before_;
};

// Two readings of a step, at the same terminals, whose commands differ in one relay only: had it
// been welded the module would have been the same for both. Readings that differ clearly show it
// switched.
class SwitchEvidence {
public:
    SwitchEvidence(std::size_t relays, const DiagnosisLimits& limits)
        : switched_(relays, 0), limits_(limits) {}

    // `terminals` < 0: the reading cannot be compared (relays commanded outside the network).
    void add(const JudgedReading& r, const std::vector<int>& closed, std::int64_t terminals) {
        if (have_ && terminals >= 0 && r.step == step_ && terminals == terminals_) {
            const int relay = only_difference(closed);
            if (relay >= 0 && differ(r.reading, reading_)) switched_[relay] = 1;
        }
        have_ = true;
        step_ = r.step;
        terminals_ = terminals;
        reading_ = r.reading;
        closed_ = closed;
    }
    bool switched(int relay) const { return switched_[relay] != 0; }

private:
    // The one relay commanded in one list and not the other; -1 when none or more.
    int only_difference(const std::vector<int>& closed) const {
        const std::size_t a = closed.size(), b = closed_.size();
        if (a != b + 1 && b != a + 1) return -1;
        const std::vector<int>& longer = a > b ? closed : closed_;
        const std::vector<int>& shorter = a > b ? closed_ : closed;
        const auto m = std::mismatch(shorter.begin(), shorter.end(), longer.begin());
        const int relay = *m.second;
        return std::equal(m.first, shorter.end(), m.second + 1) ? relay : -1;
    }
    bool differ(double a, double b) const {
        if (!(a >= 0) || !(b >= 0)) return false;
        const double high = std::max(a, b), low = std::min(a, b);
        if (low >= kOpenReading) return false;
        return high - low > std::max(limits_.switch_floor, limits_.switch_share * high);
    }

    std::vector<char> switched_;
    const DiagnosisLimits& limits_;
    bool have_ = false;
    std::uint32_t step_ = 0;
    std::int64_t terminals_ = 0;
    double reading_ = 0;
    std::vector<int> closed_;
};

bool contains(const std::vector<int>& list, std::uint32_t first, std::uint32_t last, int key) {
    return std::find(list.begin() + first, list.begin() + last, key) != list.begin() + last;
}

struct Check {
    const RunRecord& run;
    const Evidence& ev;
    std::vector<std::size_t> failures;

    bool predicts(std::size_t r, int key, Direction d) const {
        return d == Direction::Up ? contains(ev.up, ev.upFirst[r], ev.upFirst[r + 1], key)
                                  : contains(ev.down, ev.downFirst[r], ev.downFirst[r + 1], key);
    }
    bool explains(std::size_t f, int key) const {
        return predicts(f, key, failed_direction(run.readings[f]));
    }
    // The smallest extra contact resistance that the upward failures a relay explains call for;
    // infinite when one of them read open.
    double rise(int key, const std::vector<std::size_t>& explained) const {
        double least = 0;
        for (std::size_t f : explained) {
            const JudgedReading& r = run.readings[f];
            if (failed_direction(r) != Direction::Up) continue;
            if (r.reading >= kOpenReading) return std::numeric_limits<double>::infinity();
            least = std::max(least, r.reading - r.high);
        }
        (void)key;
        return least;
    }
};

} // namespace

DiagnosisResult diagnose(const RunRecord& run, const Network& net, const DiagnosisLimits& limits) {
    DiagnosisResult out;
    const std::size_t n = run.readings.size();
    Evidence ev;
    ev.upFirst.reserve(n + 1);
    ev.downFirst.reserve(n + 1);
    SwitchEvidence switches(net.relays.size(), limits);
    {
        ReadingModel model(net);
        Rebase rebase;
        for (std::size_t i = 0; i < n; ++i) {
            const JudgedReading& r = run.readings[i];
            ev.upFirst.push_back(static_cast<std::uint32_t>(ev.up.size()));
            ev.downFirst.push_back(static_cast<std::uint32_t>(ev.down.size()));
            model.evaluate(run, r, &ev.up, &ev.down);
            rebase.apply(run, i, ev);
            switches.add(r, model.closed(), model.unknown_relays() ? -1 : model.terminals_key());
        }
        ev.upFirst.push_back(static_cast<std::uint32_t>(ev.up.size()));
        ev.downFirst.push_back(static_cast<std::uint32_t>(ev.down.size()));
    }
    Check check{run, ev, {}};
    for (std::size_t i = 0; i < n; ++i)
        if (!run.readings[i].passed) check.failures.push_back(i);
    out.failures = !check.failures.empty();

    // Every hypothesis a verdict speaks of, with the passed readings that would have failed.
    std::unordered_map<int, std::vector<std::pair<std::uint32_t, Direction>>> contradicted;
    std::vector<char> tested(net.relays.size(), 0);
    for (std::size_t i = 0; i < n; ++i) {
        auto note = [&](const std::vector<int>& list, std::uint32_t a, std::uint32_t b, Direction d) {
            for (std::uint32_t k = a; k < b; ++k) {
                tested[list[k] / 2] = 1;
                if (run.readings[i].passed)
                    contradicted[list[k]].push_back({static_cast<std::uint32_t>(i), d});
            }
        };
        note(ev.up, ev.upFirst[i], ev.upFirst[i + 1], Direction::Up);
        note(ev.down, ev.downFirst[i], ev.downFirst[i + 1], Direction::Down);
    }
    // A hypothesis stands against the passed readings when none of them would have failed under
    // it; a high contact may pass a reading that holds the rise its failures call for.
    auto stands = [&](int key, const std::vector<std::size_t>& explained) {
        if (hyp(key).mode == FaultMode::Welded && switches.switched(hyp(key).relay)) return false;
        const auto it = contradicted.find(key);
        if (it == contradicted.end()) return true;
        const double rise = hyp(key).mode == FaultMode::OpenOrHigh ? check.rise(key, explained)
                                                                   : std::numeric_limits<double>::infinity();
        for (const auto& [r, d] : it->second) {
            if (d == Direction::Up && run.readings[r].reading >= rise) continue;
            if (d == Direction::Down && hyp(key).mode == FaultMode::OpenOrHigh &&
                rise != std::numeric_limits<double>::infinity())
                continue; // a high contact leaves the break contact alone
            return false;
        }
        return true;
    };
    auto explained_by = [&](int key) {
        std::vector<std::size_t> e;
        for (std::size_t f : check.failures)
            if (check.explains(f, key)) e.push_back(f);
        return e;
    };

    if (out.failures) {
        const std::size_t f0 = check.failures.front();
        std::vector<int> first;
        const auto& list0 = failed_direction(run.readings[f0]) == Direction::Up ? ev.up : ev.down;
        const auto& first0 = failed_direction(run.readings[f0]) == Direction::Up ? ev.upFirst : ev.downFirst;
        first.assign(list0.begin() + first0[f0], list0.begin() + first0[f0 + 1]);
        std::sort(first.begin(), first.end());
        first.erase(std::unique(first.begin(), first.end()), first.end());
        // Single faults: explain every failure and stand against every pass.
        for (int key : first) {
            const auto e = explained_by(key);
            if (e.size() == check.failures.size() && stands(key, e)) out.explanations.push_back({hyp(key)});
        }
        // Pairs: each failure explained by one of the two, each standing on its own.
        if (out.explanations.empty()) {
            std::unordered_map<int, std::vector<std::size_t>> pool;
            for (std::size_t f : check.failures) {
                const bool upward = failed_direction(run.readings[f]) == Direction::Up;
                const auto& list = upward ? ev.up : ev.down;
                const auto& firsts = upward ? ev.upFirst : ev.downFirst;
                for (std::uint32_t k = firsts[f]; k < firsts[f + 1]; ++k)
                    pool.try_emplace(list[k]);
            }
            std::vector<int> standing;
            for (auto& [key, e] : pool) {
                e = explained_by(key);
                if (stands(key, e)) standing.push_back(key);
            }
            std::sort(standing.begin(), standing.end());
            for (int a : first) {
                if (!pool.count(a) || !std::binary_search(standing.begin(), standing.end(), a)) continue;
                const auto& ea = pool[a];
                for (int b : standing) {
                    if (b <= a && std::binary_search(first.begin(), first.end(), b)) continue;
                    if (b == a) continue;
                    const auto& eb = pool[b];
                    std::size_t covered = 0;
                    for (std::size_t f : check.failures)
                        if (std::binary_search(ea.begin(), ea.end(), f) ||
                            std::binary_search(eb.begin(), eb.end(), f))
                            ++covered;
                    if (covered == check.failures.size()) out.explanations.push_back({hyp(a), hyp(b)});
                    if (out.explanations.size() >= limits.max_explanations) break;
                }
                if (out.explanations.size() >= limits.max_explanations) break;
            }
        }
    }
    out.explained = !out.failures || !out.explanations.empty();

    // Classes: faulty when every explanation names it, suspect when some do, functional when a
    // verdict spoke of it and none names it, unverified when no verdict could tell.
    std::unordered_map<int, int> named; // relay -> explanations naming it
    std::unordered_map<int, FaultMode> modeOf;
    for (const auto& e : out.explanations)
        for (const Hypothesis& h : e) {
            ++named[h.relay];
            modeOf[h.relay] = h.mode;
        }
    out.relays.reserve(net.relays.size());
    for (int i = 0; i < static_cast<int>(net.relays.size()); ++i) {
        RelayDiagnosis d;
        d.relay = net.relays[i].id;
        const auto it = named.find(i);
        if (it != named.end()) {
            const bool all = it->second == static_cast<int>(out.explanations.size());
            d.cls = all ? DiagClass::Faulty : DiagClass::Suspect;
            d.group = all ? 0 : 1;
            const int key = hkey(i, modeOf[i]);
            const auto e = explained_by(key);
            for (std::size_t f : e)
                if (d.evidence.size() < limits.max_evidence)
                    d.evidence.push_back(static_cast<std::uint32_t>(f));
            if (modeOf[i] == FaultMode::Welded) {
                d.fault = RelayClass::StuckClosed;
            } else {
                bool open = false, upward = false;
                for (std::size_t f : e) {
                    const JudgedReading& r = run.readings[f];
                    if (failed_direction(r) != Direction::Up) {
                        open = true;
                        continue;
                    }
                    upward = true;
                    const double limit = r.expect == PathExpect::Window ? r.high : r.high;
                    if (r.reading >= kOpenReading ||
                        (limits.isolation > 0 && r.reading >= limit + limits.isolation))
                        open = true;
                }
                d.fault = open || !upward ? RelayClass::StuckOpen : RelayClass::HighContact;
            }
        } else if (tested[i]) {
            d.cls = DiagClass::Functional;
            d.fault = RelayClass::Functional;
        }
        out.relays.push_back(std::move(d));
    }
    return out;
}
