// One switch module in the virtual chassis: its sub-units and relays, the wiring of its
// self-test adapter, its faults, and the resistance the DMM sees between the adapter's terminals.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "models.h"
#include "resistor_card.h"
#include "solver.h"

namespace qvbench {

enum class FaultKind { None, Welded, Open, High };
struct Fault {
    FaultKind kind = FaultKind::None;
    double ohms = 0.0; // extra contact resistance of a High fault
};

struct Layout {
    int type, rows, columns;
};

struct ModuleSpec {
    const HwModel* hw = nullptr;
    std::string resource, serial, revision;
    int dcs = 1;              // daughter cards (KORA); 1 otherwise
    std::vector<Layout> subs; // empty: the model's default sizes
};

// The default sub-units of a model with `dcs` daughter cards.
std::vector<Layout> default_layout(const HwModel& hw, int dcs);

class Module {
public:
    explicit Module(const ModuleSpec& setup);

    const HwModel& hw() const { return *hw_; }
    const std::string& resource() const { return resource_; }
    std::string card_id() const;
    int sub_count() const { return static_cast<int>(subs_.size()); }
    const Layout& sub(int s) const { return subs_[s - 1].layout; }
    int dcs() const { return dcs_; }
    // Rows addressable as isolation relays (daughter_card, row); 0 = the module has none.
    int isolation_rows() const;
    bool has_isolation_relays() const { return isolation_rows() > 0; }

    // Faults; the place must be valid (checked by the caller against the sizes above).
    void set_crosspoint_fault(int s, int row, int column, Fault f);
    void set_channel_fault(int s, int channel, Fault f);
    void set_isolation_fault(int dc, int row, Fault f);
    void set_attached(bool attached) { attached_ = attached; }
    // The isolation-path resistors of a KORA adapter, per bus (0: the only, A or back-plane bus;
    // 1: the B or front-panel bus): their nominal value (0 when the adapter has no such bus),
    // and a value of their own as built (every resistor of that bus alike).
    static constexpr double kIsolationTolerance = 0.01; // 1 % parts
    double isolation_nominal(int bus) const;
    void set_isolation_ohms(int bus, double ohms);
    // The resistor channel of sub-unit s, or nullptr when s is none.
    ResistorChannel* resistor(int s);

    // Driver operations; each returns a QVSW status.
    int clear_card();
    int clear_sub(int s);
    int sub_attribute(int s, int code, int* value) const;
    int set_crosspoint(int s, int row, int column, int state);
    int get_crosspoint(int s, int row, int column, int* state) const;
    int set_channel(int s, int channel, int state);
    int get_channel(int s, int channel, int* state) const;
    int channel_pattern(int s, std::vector<unsigned>* words) const;
    int operate_switch(int s, int function, int segment, int number, int action, int* state);
    int res_set(int s, int mode, double ohms);
    int res_get(int s, double* ohms) const;
    int res_info(int s, double* minOhms, double* maxOhms, double* percent, double* ohms) const;
    int cal_read(int s, int store, int offset, int count, double* values) const;
    int cal_write(int s, int store, int offset, int count, const double* values);
    int cal_date_read(int s, int store, int* year, int* day, int* interval) const;
    int cal_date_write(int s, int store, int interval);
    int cal_point(int s, int index);

    // Resistance between the DMM terminals of the self-test adapter.
    double reading();

private:
    struct Relay {
        int a = 0, b = 0, nc = -1; // contacts: a-b when energised, a-nc at rest (changeover)
        double ohms = 0.05;
        Fault fault;
        bool set = false; // commanded state
        bool energised() const {
            return fault.kind == FaultKind::Welded || (set && fault.kind != FaultKind::Open);
        }
        double contact() const { return ohms + (fault.kind == FaultKind::High ? fault.ohms : 0.0); }
    };
    struct Sub {
        Layout layout;
        int first = 0, count = 0; // its relays
    };

    int node(int count = 1);
    int add_relay(int a, int b, int nc = -1);
    void refresh(int relay);
    void set_relay(int relay, bool state);
    bool kora() const;
    int row_node(int dc, int row) const { return rowBase_ + (dc - 1) * rows_ + (row - 1); }
    int xpoint(int s, int row, int column) const;
    void track_crosspoint(int column, int row, int delta);
    bool iso_closed(int k) const;
    int check_channel_sub(int s, int channel) const;
    int check_resistor_sub(int s) const;
    void add_edge(int a, int b, double ohms);
    void build_tributary_table();
    double tributary_reading() const;
    double resistor_reading() const;

    const HwModel* hw_;
    std::string resource_, serial_, revision_;
    std::vector<Sub> subs_;
    int dcs_ = 1, rows_ = 1, dcColumns_ = 0;
    int nodes_ = 2; // 0 = DMM HI, 1 = DMM LO
    double contactOhms_ = 0.05, idOhms_ = 0.0;
    bool attached_ = true;

    std::vector<Relay> relays_;
    std::vector<int> live_, livePos_; // relays that may conduct (energised, or changeover)

    // Matrices: the node of each row and column line; columns 1 and 2 of each bank are wired
    // to the DMM terminals (plain matrices), or those of the daughter card carrying the adapter.
    int rowBase_ = 0, colBase_ = 0;
    std::vector<int> alias_;
    // KORA: isolation relays (dc, row), their auto/manual state, closed crosspoints per row and
    // per first two columns of each daughter card (where the adapter sits).
    std::vector<Relay> iso_;
    std::vector<int> isoManual_, rowClosed_, col12_;
    int adapterDc_ = 1;
    // Multiplexers: the common of each bank; the adapter serves the bank addressed last.
    std::vector<int> common_;
    int activeBank_ = 1;

    // The star of isolation-path resistors of each bus, in adapter_ (KM-992) or busNet_.
    struct Star {
        bool inAdapter = false;
        std::size_t first = 0, count = 0;
        double nominal = 0.0;
    };
    std::array<Star, 2> stars_{};
    std::vector<Conductor> adapter_; // always wired
    std::vector<Conductor> busNet_;  // wired when the adapter sits on DC1 (KORA Y bus)
    std::vector<Conductor> edges_;
    NetworkSolver solver_;
    int dynHi_ = -1, dynLo_ = -1;

    std::map<int, ResistorChannel> resistors_; // by sub-unit
    int activeResistor_ = 0;
    std::map<std::vector<int>, double> tributary_; // closed channels -> nominal
};

} // namespace qvbench
