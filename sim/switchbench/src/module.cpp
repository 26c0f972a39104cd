/*
 * Simulates one switch module as a resistor network, so that a DMM reading across terminal nodes 0
 * and 1 follows the relays the program sets. The constructor lays out sub-units, hands out node
 * numbers and wires relays, adapter conductors and KORA isolation paths per family. After that,
 * the QVSW-style calls validate their arguments, change relay states and return status codes.
 * refresh keeps live_, the relays that can currently conduct, in step with every state or fault
 * change, and reading() turns live_, the closed isolation relays and the adapter nets into edges
 * for solver_. KORA modules also count closed crosspoints per card row and per card column 1 and
 * 2, which drive the automatic isolation relays and where the adapter sits; resistor cards hand
 * their work to ResistorChannel.
 */
#include "module.h"

#include <algorithm>
#include <cmath>

#include "formc_adapter.h"
#include "qvsw/qvsw.h"

namespace qvbench {

namespace {

// Returned for an open circuit; resistor_reading also treats any resistance at or above it as
// open.
constexpr double kOpenReading = 1e99;
constexpr double kLeadOhms = 0.001;     // resistor card cable
constexpr double kHardWiredOhms = 0.01; // KORA rows wired to the Y bus without isolation relays
// Multiplexer adapter resistors, picked by bank parity in the constructor: odd banks take index 1,
// even banks index 0.
constexpr double kMuxOhms[2] = {47.0, 100.0};

// Isolation-path resistors of the KORA adapters: the middle of the default windows.
double bus_ohms(int poles) {
    return poles == 1 ? 64.0 : 100.0;
}
constexpr double kDualBusBOhms = 47.5;
// Uncommitted adapters: one resistor per contact, Form C: one per resting contact.
double uncommitted_ohms(int poles) {
    return poles == 1 ? 100.0 : 66.67;
}
constexpr double kFormCOhms = 200.0;

// Sub-unit types the channel calls accept; matrix and resistor sub-units are refused with
// QVSW_ERR_WRONG_TYPE.
bool is_channel_type(int type) {
    return type == QVSW_TYPE_UNCOMMITTED || type == QVSW_TYPE_MUX || type == QVSW_TYPE_MUX_MULTI ||
           type == QVSW_TYPE_DIGITAL;
}

} // namespace

// Sub-unit list used when the bench gives no sizes. For KORA the one matrix spans all daughter
// cards: KM-247-2-x8 with 3 cards gives 8 rows by 22 x 3 = 66 columns.
std::vector<Layout> default_layout(const HwModel& hw, int dcs) {
    switch (hw.family) {
    case Family::Uncommitted:
    case Family::FormC:
        return {{QVSW_TYPE_UNCOMMITTED, 1, hw.columns}};
    case Family::Digital:
        return {{QVSW_TYPE_DIGITAL, 1, hw.columns}};
    case Family::Matrix:
        return std::vector<Layout>(hw.banks, {QVSW_TYPE_MATRIX, hw.rows, hw.columns});
    case Family::Kora:
        return {{QVSW_TYPE_MATRIX, hw.rows, hw.columns * dcs}};
    case Family::KoraDual:
    case Family::Kora992:
        // The dual-bus and KM-992 models add two channel sub-units of rows x cards channels each,
        // one per bus, in the order set_isolation_fault maps bus rows onto.
        return {{QVSW_TYPE_MATRIX, hw.rows, hw.columns * dcs},
                {QVSW_TYPE_UNCOMMITTED, 1, hw.rows * dcs},
                {QVSW_TYPE_UNCOMMITTED, 1, hw.rows * dcs}};
    case Family::Mux:
        return std::vector<Layout>(hw.banks, {QVSW_TYPE_MUX, 1, hw.columns});
    case Family::Tributary:
        return std::vector<Layout>(5, {QVSW_TYPE_UNCOMMITTED, 1, hw.columns});
    // One single-channel resistor sub-unit per channel. When the variant has a routing sub-unit,
    // the list is cut, or padded with one-channel uncommitted fillers, so that the routing
    // sub-unit lands at number routingSub. E.g. 6 channels with routingSub 8: sub-units 1-6 are
    // resistors, 7 is a filler and 8 is the routing sub-unit with 18 channels, 3 per resistor
    // channel.
    case Family::Resistor: {
        const ResistorVariant* v = resistor_variant(hw.variant);
        std::vector<Layout> subs(v->channels, {QVSW_TYPE_RESISTOR, 1, 1});
        if (v->routingSub > 0) {
            subs.resize(v->routingSub - 1, {QVSW_TYPE_UNCOMMITTED, 1, 1});
            subs.push_back({QVSW_TYPE_UNCOMMITTED, 1, 3 * v->channels});
        }
        return subs;
    }
    }
    return {};
}

Module::Module(const ModuleSpec& setup)
    : hw_(setup.hw), resource_(setup.resource), serial_(setup.serial), revision_(setup.revision),
      dcs_(setup.dcs) {
    // Bench sizes replace the default layout wholesale. The layout must hold at least one
    // sub-unit, since rows_ is read from the first.
    std::vector<Layout> layout = setup.subs.empty() ? default_layout(*hw_, dcs_) : setup.subs;
    // 0.05 ohm per pole, so a 2-pole relay has 0.1 ohm; it is applied to every relay once wiring
    // is done.
    contactOhms_ = 0.05 * hw_->poles;
    idOhms_ = hw_->adapterKOhm * 1000.0;
    // Tributary and resistor modules get no identification resistor whatever the catalogue says,
    // so a detached reading of them is open.
    if (hw_->family == Family::Tributary || hw_->family == Family::Resistor) idOhms_ = 0.0;
    for (const auto& l : layout)
        subs_.push_back({l, 0, 0});
    rows_ = subs_[0].layout.rows;

    // Records where a sub-unit's relays start and how many it owns. The wire callback must add
    // exactly one relay per index k, keeping relays first..first+count-1 contiguous; xpoint,
    // set_channel and clear_sub rely on this. Resistor sub-units own none.
    auto add_sub_relays = [&](int s, auto wire) {
        Sub& sub = subs_[s - 1];
        sub.first = static_cast<int>(relays_.size());
        int n =
            sub.layout.type == QVSW_TYPE_MATRIX ? sub.layout.rows * sub.layout.columns : sub.layout.columns;
        if (sub.layout.type == QVSW_TYPE_RESISTOR) n = 0;
        for (int k = 1; k <= n; ++k)
            wire(k);
        sub.count = n;
    };
    // Fills a channel slot with a relay from node 0 to itself, which refresh never makes live, so
    // it never reaches the network.
    auto isolated = [&](int) { add_relay(0, 0); };

    switch (hw_->family) {
    case Family::Uncommitted:
        add_sub_relays(1, [&](int) {
            // Each channel joins terminal 0 to a private node that the adapter resistor returns to
            // terminal 1, so closing the channel puts that resistor across the terminals.
            int far = node();
            add_relay(0, far);
            adapter_.push_back({far, 1, uncommitted_ohms(hw_->poles)});
        });
        break;
    case Family::FormC:
        add_sub_relays(1, [&](int) {
            int rest = node();
            // Common on terminal 0, the energised contact straight to terminal 1 and a resting
            // contact on a new node that the adapter ties back to terminal 1. A released relay
            // therefore reads through the adapter resistor, and an energised one reads straight
            // across.
            add_relay(0, 1, rest);
            adapter_.push_back({rest, 1, kFormCOhms});
        });
        break;
    case Family::Digital:
    case Family::Tributary:
        for (int s = 1; s <= sub_count(); ++s)
            add_sub_relays(s, isolated);
        if (hw_->family == Family::Tributary) build_tributary_table();
        break;
    case Family::Matrix: {
        std::vector<int> terminals;
        for (int s = 1; s <= sub_count(); ++s) {
            const Layout& l = sub(s);
            // Each bank gets its own row and column nodes. Relay k joins row (k-1)/columns and
            // column (k-1)%columns, so in a 4 x 12 bank k = 14 is row 2, column 2.
            int rows = node(l.rows), cols = node(l.columns);
            add_sub_relays(s,
                           [&](int k) { add_relay(rows + (k - 1) / l.columns, cols + (k - 1) % l.columns); });
            // Matrix banks with fewer than two columns get no terminal aliasing.
            if (l.type == QVSW_TYPE_MATRIX && l.columns >= 2) terminals.push_back(cols);
        }
        // Columns 1 and 2 of every bank go to the DMM terminals: the tests clear all banks but
        // the one under test.
        alias_.resize(nodes_);
        // Identity map first, so only the first two column nodes of each listed bank are
        // redirected to the terminals.
        for (int n = 0; n < nodes_; ++n)
            alias_[n] = n;
        for (int cols : terminals)
            alias_[cols] = 0, alias_[cols + 1] = 1;
        break;
    }
    case Family::Kora:
    case Family::KoraDual:
    case Family::Kora992: {
        const Layout& m = sub(1);
        // Columns per daughter card: 66 columns over 3 cards gives 22 each. Every card has its own
        // block of row nodes starting at rowBase_.
        dcColumns_ = m.columns / dcs_;
        rowBase_ = node(dcs_ * rows_);
        colBase_ = node(m.columns);
        add_sub_relays(1, [&](int k) {
            int row = (k - 1) / m.columns + 1, column = (k - 1) % m.columns + 1;
            // A crosspoint joins the row node of the card that owns its column: with 22 columns
            // per card, column 30 is on card 2.
            add_relay(row_node((column - 1) / dcColumns_ + 1, row), colBase_ + column - 1);
        });
        // Row counters are indexed like iso_, (card - 1) x rows + row - 1; column counters hold
        // two per card, for columns 1 and 2.
        rowClosed_.assign(dcs_ * rows_, 0);
        col12_.assign(2 * dcs_, 0);
        double busOhms = bus_ohms(hw_->poles);
        // Records a bus's isolation resistors in stars_[index] (which net holds them, the first
        // conductor, rows - 1 conductors, the nominal ohms). It then adds one conductor from each
        // bus line but the last to the last line; set_isolation_ohms later rewrites exactly these.
        auto star = [&](std::vector<Conductor>& net, int index, int bus, double ohms) {
            stars_[index] = {&net == &adapter_, net.size(), static_cast<std::size_t>(rows_ - 1), ohms};
            for (int y = 1; y < rows_; ++y)
                net.push_back({bus + y - 1, bus + rows_ - 1, ohms});
        };
        if (hw_->family == Family::Kora) {
            int bus = node(rows_);
            for (int dc = 1; dc <= dcs_; ++dc)
                for (int y = 1; y <= rows_; ++y) {
                    // Variant 1 has no isolation relays: each card row is tied to its bus line by
                    // a fixed adapter conductor, present in every reading.
                    if (hw_->variant == 1) {
                        adapter_.push_back({row_node(dc, y), bus + y - 1, kHardWiredOhms});
                    } else {
                        // Isolation relays stay outside relays_, so they are never in live_;
                        // reading adds them through iso_closed.
                        Relay r;
                        r.a = row_node(dc, y), r.b = bus + y - 1, r.ohms = contactOhms_;
                        iso_.push_back(r);
                    }
                }
            // -1 marks an isolation relay as automatic; operate_switch stores 1 or 0 to force it.
            isoManual_.assign(iso_.size(), -1);
            star(busNet_, 0, bus, busOhms);
            for (int s = 2; s <= sub_count(); ++s) // further matrices, not wired to the adapter
                add_sub_relays(s, isolated);
        } else {
            // Two buses reached through the channels of sub-units 2 and 3, channel
            // (dc - 1) * rows + row joining that row of that daughter card to its bus line.
            for (int s = 2; s <= 3; ++s) {
                // Each of sub-units 2 and 3 gets its own set of bus lines.
                int bus = node(rows_);
                add_sub_relays(s, [&](int k) {
                    // With 8 rows, channel 11 is card 2, row 3.
                    int dc = (k - 1) / rows_ + 1, y = (k - 1) % rows_ + 1;
                    // Channels past the built cards, possible when the bench sizes the sub-unit
                    // larger, keep their slot with a placeholder relay.
                    if (dc > dcs_) return add_relay(0, 0), void();
                    add_relay(row_node(dc, y), bus + y - 1);
                });
                // Only the dual-bus model's second bus has its own nominal. KM-992 stars go into
                // adapter_ and so count in every reading; the others go into busNet_, which
                // reading adds only while the adapter is on card 1.
                double ohms = hw_->family == Family::KoraDual && s == 3 ? kDualBusBOhms : busOhms;
                star(hw_->family == Family::Kora992 ? adapter_ : busNet_, s - 2, bus, ohms);
            }
        }
        break;
    }
    case Family::Mux:
        for (int s = 1; s <= sub_count(); ++s) {
            // The bank's common node; reading makes the active bank's common terminal 0.
            int common = node();
            common_.push_back(common);
            // Bank 1 takes kMuxOhms[1] and bank 2 takes kMuxOhms[0], alternating from there.
            double ohms = kMuxOhms[s % 2];
            add_sub_relays(s, [&](int) {
                int far = node();
                add_relay(common, far);
                adapter_.push_back({far, 1, ohms});
            });
        }
        break;
    case Family::Resistor: {
        for (int s = 1; s <= sub_count(); ++s) {
            if (sub(s).type != QVSW_TYPE_RESISTOR) {
                add_sub_relays(s, isolated);
                continue;
            }
            // A resistor sub-unit owns no relays; first still records the current relay count and
            // count stays 0.
            subs_[s - 1].first = static_cast<int>(relays_.size());
            resistors_.emplace(s, ResistorChannel(hw_->variant));
        }
        break;
    }
    }
    // Every relay and isolation relay gets the per-pole contact resistance, overwriting any ohms
    // set while wiring.
    for (auto& r : relays_)
        r.ohms = contactOhms_;
    for (auto& r : iso_)
        r.ohms = contactOhms_;
    // livePos_ must be sized to the final relay count before refresh runs. Each relay starts
    // outside live_ and is added if it can conduct at rest.
    livePos_.assign(relays_.size(), -1);
    for (int i = 0; i < static_cast<int>(relays_.size()); ++i)
        refresh(i);
}

// Hands out count consecutive node numbers and returns the first; nodes_ is the node count reading
// passes to the solver.
int Module::node(int count) {
    int first = nodes_;
    nodes_ += count;
    return first;
}

// Appends a relay and returns its index. An nc at or above 0 names a resting contact, which keeps
// the relay live in refresh while released.
int Module::add_relay(int a, int b, int nc) {
    Relay r;
    r.a = a, r.b = b, r.nc = nc;
    relays_.push_back(r);
    return static_cast<int>(relays_.size()) - 1;
}

// Keeps live_ as an unordered list of relays that can conduct: distinct ends and either energised
// or with a resting contact. Removal swaps the last entry into the gap: with live_ = [3, 7, 9],
// removing 3 leaves [9, 7] and livePos_[9] = 0. Must follow every change to a relay's state or
// fault.
void Module::refresh(int i) {
    const Relay& r = relays_[i];
    bool live = r.a != r.b && (r.energised() || r.nc >= 0);
    if (live && livePos_[i] < 0) {
        livePos_[i] = static_cast<int>(live_.size());
        live_.push_back(i);
    } else if (!live && livePos_[i] >= 0) {
        int pos = livePos_[i], last = live_.back();
        live_[pos] = last;
        livePos_[last] = pos;
        live_.pop_back();
        livePos_[i] = -1;
    }
}

bool Module::kora() const {
    return hw_->family == Family::Kora || hw_->family == Family::KoraDual || hw_->family == Family::Kora992;
}

// Rows of isolation switches per card: plain KORA only when it has isolation relays, while
// dual-bus and KM-992 count both buses, twice the rows.
int Module::isolation_rows() const {
    if (hw_->family == Family::Kora) return iso_.empty() ? 0 : rows_;
    if (hw_->family == Family::KoraDual || hw_->family == Family::Kora992) return 2 * rows_;
    return 0;
}

// The maker name is padded with spaces, or cut, to QVSW_MAKER_FIELD_LEN - 1 characters, then
// followed by the reported model, serial and revision, comma separated.
std::string Module::card_id() const {
    std::string maker = "Quorvel Vuzuruziro";
    maker.resize(QVSW_MAKER_FIELD_LEN - 1, ' ');
    return maker + "," + reported_model(*hw_) + "," + serial_ + "," + revision_;
}

// Row-major index from the sub-unit's first relay; callers must pass a matrix sub-unit and an
// in-range row and column.
int Module::xpoint(int s, int row, int column) const {
    const Sub& sub = subs_[s - 1];
    return sub.first + (row - 1) * sub.layout.columns + (column - 1);
}

void Module::set_crosspoint_fault(int s, int row, int column, Fault f) {
    // The fault lives on the relay, and refresh re-decides whether the relay conducts.
    int i = xpoint(s, row, column);
    relays_[i].fault = f;
    refresh(i);
}

void Module::set_channel_fault(int s, int channel, Fault f) {
    // On a resistor sub-unit the fault replaces the channel's previous state: welded shorts it,
    // open opens it, high adds f.ohms of drift, and any other kind clears all three.
    if (ResistorChannel* r = resistor(s)) {
        r->set_shorted(f.kind == FaultKind::Welded);
        r->set_open(f.kind == FaultKind::Open);
        r->set_drift(f.kind == FaultKind::High ? f.ohms : 0.0);
        return;
    }
    int i = subs_[s - 1].first + channel - 1;
    relays_[i].fault = f;
    refresh(i);
}

void Module::set_isolation_fault(int dc, int row, Fault f) {
    if (hw_->family == Family::Kora) {
        // Plain KORA: iso_closed reads the fault on each call, so no refresh is needed.
        iso_[(dc - 1) * rows_ + row - 1].fault = f;
        return;
    }
    // Dual bus and KM-992: rows beyond the card's own are the second bus.
    int s = row <= rows_ ? 2 : 3;
    // With 8 rows, card 2 row 11 is sub-unit 3, channel 8 + 3 = 11.
    set_channel_fault(s, (dc - 1) * rows_ + (row - 1) % rows_ + 1, f);
}

void Module::set_relay(int i, bool state) {
    relays_[i].set = state;
    refresh(i);
}

void Module::track_crosspoint(int column, int row, int delta) {
    // Counts closed crosspoints per card row, which drive the automatic isolation relays, and per
    // card column 1 and 2. With 22 columns per card, column 24 is card 2, x = 2.
    int dc = (column - 1) / dcColumns_ + 1, x = (column - 1) % dcColumns_ + 1;
    rowClosed_[(dc - 1) * rows_ + row - 1] += delta;
    if (x <= 2) col12_[2 * (dc - 1) + x - 1] += delta;
    // The adapter sits on the lowest card whose columns 1 and 2 both reach a row; it stays
    // where it was while no card shows that.
    for (int d = 1; d <= dcs_; ++d)
        if (col12_[2 * (d - 1)] > 0 && col12_[2 * (d - 1) + 1] > 0) {
            adapterDc_ = d;
            break;
        }
}

// Releases every set relay of the sub-unit. Clearing KORA sub-unit 1 also returns the isolation
// relays to automatic and zeroes the counters, but adapterDc_ keeps its value. Clearing a
// multiplexer bank makes it the active bank.
int Module::clear_sub(int s) {
    if (s < 1 || s > sub_count()) return QVSW_ERR_BAD_SUBUNIT;
    const Sub& sub = subs_[s - 1];
    for (int i = sub.first; i < sub.first + sub.count; ++i)
        if (relays_[i].set) set_relay(i, false);
    if (kora() && s == 1) {
        std::fill(isoManual_.begin(), isoManual_.end(), -1);
        std::fill(rowClosed_.begin(), rowClosed_.end(), 0);
        std::fill(col12_.begin(), col12_.end(), 0);
    }
    if (hw_->family == Family::Mux) activeBank_ = s;
    if (ResistorChannel* r = resistor(s)) r->clear();
    return QVSW_SUCCESS;
}

int Module::clear_card() {
    // Saves the active multiplexer bank because the loop would leave it at the last sub-unit.
    int bank = activeBank_;
    for (int s = 1; s <= sub_count(); ++s)
        clear_sub(s);
    activeBank_ = bank;
    return QVSW_SUCCESS;
}

// Only the daughter-card attribute exists: the card count on KORA sub-unit 1 and 0 everywhere
// else.
int Module::sub_attribute(int s, int code, int* value) const {
    if (s < 1 || s > sub_count()) return QVSW_ERR_BAD_SUBUNIT;
    if (code != QVSW_ATTR_DAUGHTER_CARDS) return QVSW_ERR_BAD_ATTRIBUTE;
    *value = kora() && s == 1 ? dcs_ : 0;
    return QVSW_SUCCESS;
}

int Module::set_crosspoint(int s, int row, int column, int state) {
    if (s < 1 || s > sub_count()) return QVSW_ERR_BAD_SUBUNIT;
    const Layout& l = sub(s);
    if (l.type != QVSW_TYPE_MATRIX) return QVSW_ERR_WRONG_TYPE;
    if (row < 1 || row > l.rows) return QVSW_ERR_BAD_ROW;
    if (column < 1 || column > l.columns) return QVSW_ERR_BAD_COLUMN;
    if (state != 0 && state != 1) return QVSW_ERR_BAD_STATE;
    int i = xpoint(s, row, column);
    // An unchanged state returns early, so track_crosspoint never counts the same closure twice.
    if (relays_[i].set == (state == 1)) return QVSW_SUCCESS;
    set_relay(i, state == 1);
    if (kora() && s == 1) track_crosspoint(column, row, state == 1 ? 1 : -1);
    return QVSW_SUCCESS;
}

int Module::get_crosspoint(int s, int row, int column, int* state) const {
    if (s < 1 || s > sub_count()) return QVSW_ERR_BAD_SUBUNIT;
    const Layout& l = sub(s);
    if (l.type != QVSW_TYPE_MATRIX) return QVSW_ERR_WRONG_TYPE;
    if (row < 1 || row > l.rows) return QVSW_ERR_BAD_ROW;
    if (column < 1 || column > l.columns) return QVSW_ERR_BAD_COLUMN;
    *state = relays_[xpoint(s, row, column)].set ? 1 : 0;
    return QVSW_SUCCESS;
}

int Module::check_channel_sub(int s, int channel) const {
    if (s < 1 || s > sub_count()) return QVSW_ERR_BAD_SUBUNIT;
    if (!is_channel_type(sub(s).type)) return QVSW_ERR_WRONG_TYPE;
    if (channel < 1 || channel > sub(s).columns) return QVSW_ERR_BAD_CHANNEL;
    return QVSW_SUCCESS;
}

int Module::set_channel(int s, int channel, int state) {
    if (int status = check_channel_sub(s, channel); status != QVSW_SUCCESS) return status;
    if (state != 0 && state != 1) return QVSW_ERR_BAD_STATE;
    set_relay(subs_[s - 1].first + channel - 1, state == 1);
    // Operating a channel on a multiplexer makes its bank the one reading measures.
    if (hw_->family == Family::Mux) activeBank_ = s;
    return QVSW_SUCCESS;
}

int Module::get_channel(int s, int channel, int* state) const {
    if (int status = check_channel_sub(s, channel); status != QVSW_SUCCESS) return status;
    *state = relays_[subs_[s - 1].first + channel - 1].set ? 1 : 0;
    return QVSW_SUCCESS;
}

// Packs states 32 per word, channel c + 1 in bit c % 32 of word c / 32: 50 channels give 2 words,
// and channel 33 is bit 0 of word 1. Checking channel 1 validates the sub-unit, so one with no
// channels fails with QVSW_ERR_BAD_CHANNEL.
int Module::channel_pattern(int s, std::vector<unsigned>* words) const {
    if (int status = check_channel_sub(s, 1); status != QVSW_SUCCESS) return status;
    const Sub& sub = subs_[s - 1];
    words->assign((sub.layout.columns + 31) / 32, 0u);
    for (int c = 0; c < sub.layout.columns; ++c)
        if (relays_[sub.first + c].set) (*words)[c / 32] |= 1u << (c % 32);
    return QVSW_SUCCESS;
}

// Welded and open faults override everything; k is (card - 1) x rows + row - 1.
bool Module::iso_closed(int k) const {
    const Relay& r = iso_[k];
    if (r.fault.kind == FaultKind::Welded) return true;
    if (r.fault.kind == FaultKind::Open) return false;
    // Automatic unless operated: closed while a crosspoint of its row on its card is closed.
    return isoManual_[k] < 0 ? rowClosed_[k] > 0 : isoManual_[k] == 1;
}

// Daughter-card view of KORA sub-unit 1, where segment is the card. A crosspoint number counts
// row-major inside the card: with 22 columns per card, segment 2 number 25 is row 2, column 22 + 3
// = 25. Every action reports the resulting state.
int Module::operate_switch(int s, int function, int segment, int number, int action, int* state) {
    if (!kora()) return QVSW_ERR_WRONG_TYPE;
    if (s != 1) return QVSW_ERR_BAD_SUBUNIT;
    if (segment < 1 || segment > dcs_) return QVSW_ERR_BAD_SEGMENT;
    if (action < QVSW_ACTION_OPEN || action > QVSW_ACTION_READ) return QVSW_ERR_BAD_ACTION;
    if (function == QVSW_SWITCH_SEGMENT_XPOINT) {
        if (number < 1 || number > rows_ * dcColumns_) return QVSW_ERR_BAD_SWITCH;
        int row = (number - 1) / dcColumns_ + 1,
            column = (segment - 1) * dcColumns_ + (number - 1) % dcColumns_ + 1;
        if (action != QVSW_ACTION_READ) set_crosspoint(1, row, column, action == QVSW_ACTION_CLOSE ? 1 : 0);
        return get_crosspoint(1, row, column, state);
    }
    // Isolation switches exist only on plain KORA with isolation relays; elsewhere the call falls
    // through to QVSW_ERR_BAD_FUNCTION. Opening or closing one makes it manual until sub-unit 1 is
    // cleared.
    if (function == QVSW_SWITCH_ISOLATION && !iso_.empty()) {
        if (number < 1 || number > rows_) return QVSW_ERR_BAD_SWITCH;
        int k = (segment - 1) * rows_ + number - 1;
        if (action != QVSW_ACTION_READ) isoManual_[k] = action == QVSW_ACTION_CLOSE ? 1 : 0;
        *state = iso_closed(k) ? 1 : 0;
        return QVSW_SUCCESS;
    }
    return QVSW_ERR_BAD_FUNCTION;
}

// The nominal that star recorded for that bus, or 0 for an index outside stars_.
double Module::isolation_nominal(int bus) const {
    return bus >= 0 && bus < static_cast<int>(stars_.size()) ? stars_[bus].nominal : 0.0;
}

void Module::set_isolation_ohms(int bus, double ohms) {
    // Buses without a positive nominal are left alone; otherwise every conductor of the bus's star
    // takes the built value.
    if (isolation_nominal(bus) <= 0.0) return;
    const Star& star = stars_[bus];
    std::vector<Conductor>& net = star.inAdapter ? adapter_ : busNet_;
    for (std::size_t i = star.first; i < star.first + star.count; ++i)
        net[i].ohms = ohms;
}

ResistorChannel* Module::resistor(int s) {
    auto it = resistors_.find(s);
    return it == resistors_.end() ? nullptr : &it->second;
}

// Checks the range first, then gives QVSW_ERR_WRONG_TYPE for sub-units without a ResistorChannel.
int Module::check_resistor_sub(int s) const {
    if (s < 1 || s > sub_count()) return QVSW_ERR_BAD_SUBUNIT;
    return resistors_.count(s) == 1 ? QVSW_SUCCESS : QVSW_ERR_WRONG_TYPE;
}

int Module::res_set(int s, int mode, double ohms) {
    if (int status = check_resistor_sub(s); status != QVSW_SUCCESS) return status;
    int status = resistors_.at(s).set(mode, ohms);
    // A successful set makes this channel the one resistor_reading measures, as does cal_point
    // below.
    if (status == QVSW_SUCCESS) activeResistor_ = s;
    return status;
}

int Module::res_get(int s, double* ohms) const {
    if (int status = check_resistor_sub(s); status != QVSW_SUCCESS) return status;
    return resistors_.at(s).get(ohms);
}

int Module::res_info(int s, double* minOhms, double* maxOhms, double* percent, double* ohms) const {
    if (int status = check_resistor_sub(s); status != QVSW_SUCCESS) return status;
    return resistors_.at(s).info(minOhms, maxOhms, percent, ohms);
}

int Module::cal_read(int s, int store, int offset, int count, double* values) const {
    if (int status = check_resistor_sub(s); status != QVSW_SUCCESS) return status;
    return resistors_.at(s).cal_read(store, offset, count, values);
}

int Module::cal_write(int s, int store, int offset, int count, const double* values) {
    if (int status = check_resistor_sub(s); status != QVSW_SUCCESS) return status;
    return resistors_.at(s).cal_write(store, offset, count, values);
}

int Module::cal_date_read(int s, int store, int* year, int* day, int* interval) const {
    if (int status = check_resistor_sub(s); status != QVSW_SUCCESS) return status;
    return resistors_.at(s).cal_date_read(store, year, day, interval);
}

int Module::cal_date_write(int s, int store, int interval) {
    if (int status = check_resistor_sub(s); status != QVSW_SUCCESS) return status;
    return resistors_.at(s).cal_date_write(store, interval);
}

int Module::cal_point(int s, int index) {
    if (int status = check_resistor_sub(s); status != QVSW_SUCCESS) return status;
    int status = resistors_.at(s).cal_point(index);
    if (status == QVSW_SUCCESS) activeResistor_ = s;
    return status;
}

void Module::add_edge(int a, int b, double ohms) {
    // Maps nodes onto solver nodes: the active KORA card's columns 1 and 2, or the active mux
    // common, become terminals 0 and 1; matrix terminal aliases come next; any other node keeps
    // its number.
    auto terminal = [&](int n) {
        if (n == dynHi_) return 0;
        if (n == dynLo_) return 1;
        return n < static_cast<int>(alias_.size()) ? alias_[n] : n;
    };
    edges_.push_back({terminal(a), terminal(b), ohms});
}

double Module::reading() {
    // The network is rebuilt on every call. A detached adapter leaves only its identification
    // resistor across the terminals, or an open reading when the model has none.
    const bool detached = !attached_ || (hw_->family == Family::FormC && formc_adapter_detached());
    if (detached) return idOhms_ > 0.0 ? idOhms_ : kOpenReading;
    if (hw_->family == Family::Tributary) return tributary_reading();
    if (hw_->family == Family::Resistor) return resistor_reading();
    dynHi_ = dynLo_ = -1;
    // The adapter sits on columns 1 and 2 of card adapterDc_: with 22 columns per card and
    // adapterDc_ = 2, terminal 0 is column 23's node.
    if (kora()) {
        dynHi_ = colBase_ + (adapterDc_ - 1) * dcColumns_;
        dynLo_ = dynHi_ + 1;
    } else if (hw_->family == Family::Mux && activeBank_ <= static_cast<int>(common_.size())) {
        dynHi_ = common_[activeBank_ - 1];
    }
    edges_.clear();
    for (int i : live_) {
        const Relay& r = relays_[i];
        // An energised relay conducts through its closed contact; a released live relay conducts
        // through its resting contact.
        if (r.energised())
            add_edge(r.a, r.b, r.contact());
        else
            add_edge(r.a, r.nc, r.ohms);
    }
    for (int k = 0; k < static_cast<int>(iso_.size()); ++k)
        if (iso_closed(k)) add_edge(iso_[k].a, iso_[k].b, iso_[k].contact());
    for (const auto& e : adapter_)
        add_edge(e.a, e.b, e.ohms);
    // The bus stars held in busNet_ count only while the adapter sits on card 1.
    if (adapterDc_ == 1)
        for (const auto& e : busNet_)
            add_edge(e.a, e.b, e.ohms);
    // The identification resistor is always in parallel across the terminals.
    if (idOhms_ > 0.0) edges_.push_back({0, 1, idOhms_});
    return solver_.resistance(edges_, 0, 1, nodes_);
}

// Only the channel last set or put at a calibration point is measured. When the variant routes
// through a routing sub-unit and the channel is not at a calibration point, channel 3c - 2 there
// must be energised (channel 2 needs routing channel 4). The cable's lead resistance is added to
// finite readings.
double Module::resistor_reading() const {
    if (activeResistor_ == 0) return kOpenReading;
    const ResistorVariant* v = resistor_variant(hw_->variant);
    const ResistorChannel& r = resistors_.at(activeResistor_);
    if (v->routingSub > 0 && !r.at_point()) {
        const Sub& routing = subs_[v->routingSub - 1];
        int channel = 3 * activeResistor_ - 2;
        if (channel > routing.count || !relays_[routing.first + channel - 1].energised()) return kOpenReading;
    }
    const double ohms = r.resistance();
    return ohms >= kOpenReading ? kOpenReading : ohms + kLeadOhms;
}

} // namespace qvbench
