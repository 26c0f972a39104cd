// The Tributary daisy-chain modules and their self-test adapter as the diagnosis sees them.
//
// Sub-units 1, 2 and 5 switch each channel with a pair of relays that always move together: one
// relay here, named by its first K number. Their contacts are changeovers along the chain: every
// path the adapter offers through a channel group (channels 2g-1 and 2g) passes each of the
// group's six relays, through the make contact where the path closes it and the break contact
// where it does not, so a relay in the wrong position breaks the path. Sub-units 3 and 4 select a
// channel through trees of changeover relays (the module's relay-name table gives the relays each
// channel energises); tree 3 starts at DMM HI, tree 4 reaches LO through the adapter's 100 ohm.
// The adapter's 66 ohm from HI and 68 ohm to LO end the chain, whose idle loop passes every
// group at rest; the data in/out path runs from group to group while each is closed whole.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "diag/wiring.h"
#include "switch/init_matrix.h"

namespace {

// A group's relays, in the order every path passes them.
enum Role { First1, Second1, First2, Second2, First5, Second5, kRoles };
using Roles = unsigned; // bit per Role: the relays a path closes
constexpr Roles bit(Role r) {
    return 1u << r;
}

// The K numbers of a channel's relay-name entry ("K125, K123"; "none" for a tree at rest).
std::vector<int> k_numbers(int sub, int channel) {
    std::vector<int> out;
    if (sub < 1 || sub > TRIB_SUBS || channel < 1 || channel > TRIB_CHANNELS) return out;
    const char* text = tributary[0].relayName[sub][channel];
    const std::string_view s(text, strnlen(text, TRIB_TEXT));
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == 'K' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9')
            out.push_back(std::atoi(std::string(s.substr(i + 1, 6)).c_str()));
    return out;
}

class TributaryWiring {
public:
    TributaryWiring(Network& net, int channels) : net_(net), channels_(channels) {}

    void wire() {
        n66_ = node(), n68_ = node();
        const int tree4 = node();
        net_.adapter.push_back({0, n66_, false});
        net_.adapter.push_back({n68_, 1, false});
        net_.adapter.push_back({tree4, 1, false});
        x3_ = node(channels_ + 1);
        x4_ = node(channels_ + 1);
        for (int s : {1, 2, 5})
            for (int ch = 1; ch <= channels_; ++ch) {
                RelayId id = place(RelayRole::Chain, s, 1, ch);
                const auto k = k_numbers(s, ch);
                id.k = k.empty() ? 0 : k.front();
                unit_[s][ch] = add(id);
            }
        tree(3, 0, x3_);
        tree(4, tree4, x4_);
        const int groups = channels_ / 2;
        int idle = n66_, data = n66_;
        for (int g = 1; g <= groups; ++g) {
            const int nextIdle = g == groups ? n68_ : node();
            const int nextData = g == groups ? n68_ : node();
            group(g, idle, nextIdle, data, nextData);
            idle = nextIdle, data = nextData;
        }
        // A relay of the table no path passes keeps a contact of its own.
        for (auto& r : net_.relays)
            if (r.a < 0) r.a = node(), r.b = node();
    }

private:
    int node(int count = 1) {
        const int first = net_.nodes;
        net_.nodes += count;
        return first;
    }
    static RelayId place(RelayRole role, int sub, int row, int column) {
        RelayId id;
        id.role = role;
        id.sub = id.bank = static_cast<std::int16_t>(sub);
        id.row = static_cast<std::int16_t>(row);
        id.column = static_cast<std::int16_t>(column);
        return id;
    }
    int add(const RelayId& id) {
        const int i = static_cast<int>(net_.relays.size());
        net_.index[relay_key(id)] = i;
        net_.relays.push_back({id, -1, -1, -1, {}});
        return i;
    }
    // A contact set of relay r: common a, make b, break nc (-1: none).
    void contact(int r, int a, int b, int nc = -1) {
        NetRelay& rel = net_.relays[r];
        if (rel.a < 0)
            rel.a = a, rel.b = b, rel.nc = nc;
        else
            rel.more.push_back({a, b, nc});
    }

    // A selection tree: each level's relay sends the common to the channels that energise it
    // (make) or to the others (break); a relay every remaining channel energises is a plain make
    // contact on their way.
    void tree(int sub, int common, int lines) {
        std::vector<std::vector<int>> names(channels_ + 1);
        std::set<int> all;
        for (int ch = 1; ch <= channels_; ++ch) {
            names[ch] = k_numbers(sub, ch);
            all.insert(names[ch].begin(), names[ch].end());
        }
        // Each relay sits at the channel whose path it ends (the shortest name holding it).
        std::set<std::uint64_t> taken;
        std::unordered_map<int, int> relayOf;
        for (int k : all) {
            int at = 0;
            for (int ch = 1; ch <= channels_; ++ch)
                if (std::count(names[ch].begin(), names[ch].end(), k) &&
                    (!at || names[ch].size() < names[at].size()))
                    at = ch;
            RelayId id = place(RelayRole::Channel, sub, 1, at);
            while (!taken.insert(relay_key(id)).second)
                ++id.row;
            id.k = k;
            relayOf[k] = add(id);
        }
        for (int ch = 1; ch <= channels_; ++ch) {
            auto& d = net_.drives[relay_key(place(RelayRole::Chain, sub, 1, ch))];
            for (int k : names[ch])
                d.push_back(relayOf[k]);
        }
        std::vector<int> channels;
        for (int ch = 1; ch <= channels_; ++ch)
            channels.push_back(ch);
        branch(common, channels, {}, names, relayOf, lines);
    }
    void branch(int at, const std::vector<int>& channels, std::set<int> used,
                const std::vector<std::vector<int>>& names, std::unordered_map<int, int>& relayOf,
                int lines) {
        if (channels.empty()) return;
        auto energises = [&](int ch, int k) { return std::count(names[ch].begin(), names[ch].end(), k) > 0; };
        for (int k : names[channels.front()]) {
            if (used.count(k)) continue;
            if (!std::all_of(channels.begin(), channels.end(), [&](int ch) { return energises(ch, k); }))
                continue;
            const int next = node();
            contact(relayOf[k], at, next);
            at = next;
            used.insert(k);
        }
        if (channels.size() == 1) {
            net_.adapter.push_back({at, lines + channels.front(), true});
            return;
        }
        // The relay that splits the channels most evenly (the larger share; the lower K on a tie).
        int best = 0;
        std::size_t share = 0;
        for (int ch : channels)
            for (int k : names[ch]) {
                if (used.count(k)) continue;
                const auto n = static_cast<std::size_t>(
                    std::count_if(channels.begin(), channels.end(), [&](int c) { return energises(c, k); }));
                if (n < channels.size() && (n > share || (n == share && k < best))) best = k, share = n;
            }
        if (!best) return; // channels no relay tells apart: none of them is reached
        std::vector<int> made, rest;
        for (int ch : channels)
            (energises(ch, best) ? made : rest).push_back(ch);
        const int makeSide = node(), restSide = node();
        contact(relayOf[best], at, makeSide, restSide);
        used.insert(best);
        branch(makeSide, made, used, names, relayOf, lines);
        branch(restSide, rest, used, names, relayOf, lines);
    }

    // The paths from one entry node through group g: each closes the relays of `closes` (the
    // rest of the group at rest) and ends at its exit.
    struct Path {
        Roles closes;
        int exit;
    };
    void paths(int entry, const int (&relays)[kRoles], std::vector<Path> ps, int level = 0) {
        if (level == kRoles) {
            net_.adapter.push_back({entry, ps.front().exit, true});
            return;
        }
        std::vector<Path> made, rest;
        for (const Path& p : ps)
            (p.closes & bit(static_cast<Role>(level)) ? made : rest).push_back(p);
        const int makeSide = node(), restSide = rest.empty() ? -1 : node();
        contact(relays[level], entry, makeSide, restSide);
        if (!made.empty()) paths(makeSide, relays, made, level + 1);
        if (!rest.empty()) paths(restSide, relays, rest, level + 1);
    }
    // A chain of contacts: each relay closed (make) or at rest (break).
    int chain(int from, const int (&relays)[kRoles], Roles closes, Roles passes) {
        for (int r = 0; r < kRoles; ++r) {
            if (!(passes & bit(static_cast<Role>(r)))) continue;
            const int next = node();
            if (closes & bit(static_cast<Role>(r)))
                contact(relays[r], from, next);
            else
                contact(relays[r], from, node(), next);
            from = next;
        }
        return from;
    }

    void group(int g, int idleIn, int idleOut, int dataIn, int dataOut) {
        const int c = 2 * g - 1, e = 2 * g;
        const int relays[kRoles] = {unit_[1][c], unit_[1][e], unit_[2][c],
                                    unit_[2][e], unit_[5][c], unit_[5][e]};
        const Roles all = (1u << kRoles) - 1;
        const Roles rxC = bit(First1) | bit(First2), rxE = bit(Second1) | bit(Second2);
        // From tree 3 on the first channel: to tree 4 on the second (test 1), to the chain's end
        // (test 2), looped back to tree 4 on the same channel (test 2, loopback closed).
        paths(x3_ + c, relays,
              {{bit(First1) | bit(Second2), x4_ + e}, {rxC, n68_}, {rxC | bit(Second5), x4_ + c}});
        paths(x3_ + e, relays, {{rxE, n68_}, {rxE | bit(First5), x4_ + e}});
        // From the chain's start: to tree 4 on a channel closed on both sides; with only the
        // second channel's first relay closed the chain goes on through this group alone.
        std::vector<Path> start{{rxC, x4_ + c}, {rxE, x4_ + e}, {bit(Second1), n68_}};
        if (g == 1) start.push_back({rxC | rxE, dataOut});
        paths(n66_, relays, start);
        if (g > 1) {
            // Data in/out: back to the end while the group rests, on to the next group when it
            // is closed whole.
            const int on = node();
            contact(relays[First1], dataIn, on, n68_);
            const int out = chain(on, relays, rxC | rxE, all & ~bit(First1));
            net_.adapter.push_back({out, dataOut, true});
        }
        // The idle loop: every relay at rest but the second channel's first one, which the
        // chain does not pass.
        const int out = chain(idleIn, relays, 0, all & ~bit(Second1));
        net_.adapter.push_back({out, idleOut, true});
    }

    Network& net_;
    int channels_;
    int n66_ = 0, n68_ = 0, x3_ = 0, x4_ = 0;
    int unit_[TRIB_SUBS + 1][TRIB_CHANNELS + 1] = {};
};

} // namespace

void wire_tributary(Network& net, int channels) {
    if (channels < 2 || channels % 2 != 0 || channels > TRIB_CHANNELS) return;
    TributaryWiring(net, channels).wire();
}
