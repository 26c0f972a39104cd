/*
 * Turns bench JSON text into a Chassis of Module objects plus a checked "dmms" list, refusing the
 * whole bench at the first problem. parse_bench scans the raw text for nesting depth, parses it
 * with nlohmann::json, then builds each module through parse_module. That resolves the model, lays
 * out sub-units, builds the Module, applies isolation resistor values and then faults in list
 * order. Every check reports through fail, which throws a BenchError with a located message such
 * as "modules[2].faults[0].row: ...". parse_bench alone catches it and returns the text, so the
 * output Chassis is written only when everything passed.
 */
#include "bench_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include <fmt/format.h>

#include "qvsw/qvsw.h"

namespace qvbench {

namespace {

using nlohmann::json;

// Carries a located message from fail to the catch in parse_bench.
struct BenchError {
    std::string text;
};

[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw BenchError{path + ": " + what};
}

// Any key not listed is an error, so a misspelt key is reported instead of being ignored.
void only_keys(const json& object, const std::string& path, std::initializer_list<const char*> keys) {
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (const char* k : keys)
            known = known || key == k;
        if (!known) fail(path, fmt::format("unknown key \"{}\"", key));
    }
}

// The run of a sequence the bench stands in for: QVRLX_BENCH_RUN, from 1; 1 when unset or not a
// whole number of at least 1.
int bench_run_number() {
    const char* text = std::getenv("QVRLX_BENCH_RUN");
    if (!text || !*text) return 1;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // The whole text must be a number from 1 to 1000000: "3" gives 3, while "3x", "0" or "-2" give
    // 1.
    return *end == '\0' && n >= 1 && n <= 1000000 ? static_cast<int>(n) : 1;
}

// Reads key as an int within lo..hi. A JSON number like 4.0 is accepted as 4, but 4.5, NaN or
// infinity fail. The key must exist, because a missing one throws from at.
int whole_number(const json& object, const std::string& path, const char* key, int lo, int hi) {
    const json& v = object.at(key);
    std::string place = path + "." + key;
    if (!v.is_number()) fail(place, "must be a number");
    double d = v.get<double>();
    if (!std::isfinite(d) || d != std::floor(d))
        fail(place, fmt::format("{} is not a whole number", v.dump()));
    if (d < lo || d > hi) fail(place, fmt::format("{} is outside {}..{}", v.dump(), lo, hi));
    return static_cast<int>(d);
}

// A null fallback makes the key required; otherwise an absent key yields the fallback unchecked. A
// present value must be a nonempty string no longer than maxLength.
std::string text(const json& object, const std::string& path, const char* key, std::size_t maxLength,
                 const char* fallback) {
    if (!object.contains(key)) {
        if (fallback == nullptr) fail(path, fmt::format("\"{}\" is missing", key));
        return fallback;
    }
    const json& v = object.at(key);
    std::string place = path + "." + key;
    if (!v.is_string()) fail(place, "must be a text");
    std::string s = v.get<std::string>();
    if (s.empty() || s.size() > maxLength)
        fail(place, fmt::format("must be 1 to {} characters long", maxLength));
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == ',')
            fail(place, "must not hold control characters or commas");
    return s;
}

bool is_kora(Family f) {
    return f == Family::Kora || f == Family::KoraDual || f == Family::Kora992;
}

std::vector<Layout> parse_subunits(const json& m, const std::string& path, const HwModel& hw, int dcs) {
    // The file can only confirm the model's types and change rows and columns; it starts from the
    // model's defaults.
    std::vector<Layout> layout = default_layout(hw, dcs);
    if (!m.contains("subunits")) return layout;
    const json& list = m.at("subunits");
    std::string place = path + ".subunits";
    if (!list.is_array()) fail(place, "must be a list");
    // A plain KORA module may carry further matrix sub-units after its daughter-card matrix.
    const bool more = hw.family == Family::Kora && list.size() > layout.size() && list.size() <= 16;
    if (more) layout.resize(list.size(), layout[0]);
    if (list.size() != layout.size() && !more)
        fail(place, fmt::format("{} has {} sub-unit(s), {} given", hw.code, layout.size(), list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& s = list[i];
        std::string at = fmt::format("{}[{}]", place, i);
        if (!s.is_object()) fail(at, "must be an object");
        only_keys(s, at, {"type", "rows", "columns"});
        Layout& l = layout[i];
        // "type" can only restate the model's type. Any other value fails.
        if (s.contains("type") && whole_number(s, at, "type", 0, 8) != l.type)
            fail(at + ".type", fmt::format("sub-unit {} of {} is of type {}", i + 1, hw.code, l.type));
        if (s.contains("rows")) l.rows = whole_number(s, at, "rows", 1, 64);
        if (s.contains("columns")) l.columns = whole_number(s, at, "columns", 1, 4096);
        if (l.type != QVSW_TYPE_MATRIX && l.rows != 1) fail(at + ".rows", "a channel sub-unit has 1 row");
        if (l.type == QVSW_TYPE_RESISTOR && l.columns != 1)
            fail(at + ".columns", "a resistor sub-unit has 1 channel");
        // Example: 64 rows x 1024 columns is exactly 65536 and passes; 64 x 1025 fails.
        if (static_cast<long>(l.rows) * l.columns > 65536)
            fail(at,
                 fmt::format("{} x {} crosspoints is more than the bench models (65536)", l.rows, l.columns));
    }
    // The first matrix's columns must split evenly across the daughter cards: 3 cards with 24
    // columns pass, 25 fail. For the other KORA families, each later sub-unit needs rows x cards
    // columns, so 8 rows and 3 cards need 24.
    if (is_kora(hw.family)) {
        if (layout[0].columns % dcs != 0)
            fail(place + "[0].columns",
                 fmt::format("{} is not a multiple of the {} daughter cards", layout[0].columns, dcs));
        for (std::size_t i = 1; i < layout.size() && hw.family != Family::Kora; ++i)
            if (layout[i].columns != layout[0].rows * dcs)
                fail(fmt::format("{}[{}].columns", place, i),
                     fmt::format("must be rows x daughter cards = {}", layout[0].rows * dcs));
    }
    return layout;
}

// Parses one fault and attaches it to the module. Resistor fault kinds are handed off whole.
// Otherwise the fault is "welded", "open" or "high", and it names exactly one of three places: an
// isolation relay, a matrix crosspoint or a channel relay.
void parse_fault(const json& f, const std::string& at, Module& module) {
    if (!f.is_object()) fail(at, "must be an object");
    only_keys(f, at,
              {"kind", "ohms", "ohms_per_run", "subunit", "row", "column", "channel", "daughter_card"});
    if (!f.contains("kind")) fail(at, "\"kind\" is missing");
    const json& k = f.at("kind");
    // fail is passed along so those errors use the same path format and reach the same catch.
    if (is_resistor_fault_kind(k)) return parse_resistor_fault(f, at, module, fail);
    Fault fault;
    if (k == "welded")
        fault.kind = FaultKind::Welded;
    else if (k == "open")
        fault.kind = FaultKind::Open;
    else if (k == "high")
        fault.kind = FaultKind::High;
    else
        fail(at + ".kind", fmt::format("{} is not \"welded\", \"open\" or \"high\"", k.dump()));
    if (fault.kind == FaultKind::High) {
        if (!f.contains("ohms")) fail(at, "a high fault needs \"ohms\"");
        const json& o = f.at("ohms");
        if (!o.is_number() || !std::isfinite(o.get<double>()) || o.get<double>() <= 0.0 ||
            o.get<double>() > 1e9)
            fail(at + ".ohms", fmt::format("{} is not a resistance above 0 and up to 1e9", o.dump()));
        fault.ohms = o.get<double>();
        if (f.contains("ohms_per_run")) {
            // A contact that wears: the fault grows with each run of a sequence, numbered by
            // QVRLX_BENCH_RUN from 1, so the history sees the drift a real relay would show.
            const json& g = f.at("ohms_per_run");
            if (!g.is_number() || !std::isfinite(g.get<double>()) || g.get<double>() < 0.0 ||
                g.get<double>() > 1e6)
                fail(at + ".ohms_per_run", fmt::format("{} is not a resistance of 0 up to 1e6", g.dump()));
            // Example: ohms 2, ohms_per_run 0.5 and QVRLX_BENCH_RUN=5 give 2 + 0.5 x 4 = 4 ohms.
            // With run 1, or no variable, the value stays 2.
            fault.ohms += g.get<double>() * (bench_run_number() - 1);
        }
    } else if (f.contains("ohms") || f.contains("ohms_per_run")) {
        fail(at + (f.contains("ohms") ? ".ohms" : ".ohms_per_run"), "only a high fault has ohms");
    }

    auto need = [&](const char* key, const char* why) {
        if (!f.contains(key)) fail(at, fmt::format("\"{}\" is missing ({})", key, why));
    };
    auto forbid = [&](const char* key, const char* why) {
        if (f.contains(key)) fail(at + "." + key, why);
    };
    // The daughter_card form is checked first and forbids the sub-unit keys, so the forms never
    // mix.
    if (f.contains("daughter_card")) {
        forbid("subunit", "an isolation relay is named by daughter_card and row");
        forbid("column", "an isolation relay is named by daughter_card and row");
        forbid("channel", "an isolation relay is named by daughter_card and row");
        need("row", "an isolation relay is named by daughter_card and row");
        if (!module.has_isolation_relays())
            fail(at + ".daughter_card", fmt::format("{} has no isolation relays", module.hw().code));
        // Cards are bounded by this module's own count, which the file's "daughter_cards" may have
        // changed.
        int dc = whole_number(f, at, "daughter_card", 1, module.dcs());
        int row = whole_number(f, at, "row", 1, module.isolation_rows());
        module.set_isolation_fault(dc, row, fault);
        return;
    }
    if (!f.contains("subunit"))
        fail(at, "give subunit with row and column, subunit with channel, or daughter_card with row");
    int s = whole_number(f, at, "subunit", 1, module.sub_count());
    const Layout& l = module.sub(s);
    // Either row or column selects the crosspoint form, and from then on both are required.
    if (f.contains("column") || f.contains("row")) {
        forbid("channel", "give either row and column or channel");
        need("row", "a crosspoint is named by row and column");
        need("column", "a crosspoint is named by row and column");
        if (l.type != QVSW_TYPE_MATRIX)
            fail(at + ".subunit", fmt::format("sub-unit {} is no matrix; name a channel", s));
        int row = whole_number(f, at, "row", 1, l.rows);
        int column = whole_number(f, at, "column", 1, l.columns);
        module.set_crosspoint_fault(s, row, column, fault);
        return;
    }
    // What remains is the channel form. A channel sub-unit's columns give its channel count.
    need("channel", "a channel relay is named by subunit and channel");
    if (l.type == QVSW_TYPE_MATRIX)
        fail(at + ".subunit", fmt::format("sub-unit {} is a matrix; name a row and column", s));
    int channel = whole_number(f, at, "channel", 1, l.columns);
    module.set_channel_fault(s, channel, fault);
}

// The adapter's isolation-path resistors as built: a number for the first bus, or a list of one
// value per bus. Each lies within the resistors' tolerance; a value outside it is a faulty
// adapter, which the adapter check is there to find, not a module to test.
void parse_isolation_ohms(const json& v, const std::string& path, Module& module) {
    const std::string place = path + ".isolation_ohms";
    // Isolation values apply only to KORA modules; any other family fails here.
    if (!is_kora(module.hw().family)) fail(place, fmt::format("{} is no KORA module", module.hw().code));
    // A single number becomes a one-entry list and so applies to bus 0.
    const json list = v.is_array() ? v : json::array({v});
    // A second bus is allowed only when the module reports a nonzero nominal value for bus 1.
    const std::size_t buses = module.isolation_nominal(1) > 0.0 ? 2 : 1;
    if (list.empty() || list.size() > buses)
        fail(place, fmt::format("give a number or a list of 1 to {} numbers, one per bus", buses));
    for (std::size_t bus = 0; bus < list.size(); ++bus) {
        const std::string at = v.is_array() ? fmt::format("{}[{}]", place, bus) : place;
        if (!list[bus].is_number()) fail(at, "must be a number");
        const double ohms = list[bus].get<double>(),
                     nominal = module.isolation_nominal(static_cast<int>(bus));
        // The window is the nominal value plus or minus kIsolationTolerance as a fraction. A
        // nominal of 1000 with a tolerance of 0.05 would allow 950 to 1050.
        const double lo = nominal * (1.0 - Module::kIsolationTolerance),
                     hi = nominal * (1.0 + Module::kIsolationTolerance);
        if (!std::isfinite(ohms) || ohms < lo || ohms > hi)
            fail(at,
                 fmt::format("{} is outside the adapter's tolerance {:g}..{:g}", list[bus].dump(), lo, hi));
        module.set_isolation_ohms(static_cast<int>(bus), ohms);
    }
}

// The model as the module reports it ("KM-247-2"), as users copy it: the rows of sub-unit 1
// tell the models of one report apart.
const HwModel* model_as_reported(const json& m, const std::string& path, const std::string& model) {
    // Used only when the model is no catalogue code. When several catalogue models report the same
    // text and the file gives a numeric rows for sub-unit 1, candidates with other rows are
    // dropped. If exactly one remains it is used. Otherwise the error lists every candidate, and
    // it suggests giving rows only while some candidate is still left.
    std::vector<const HwModel*> found = models_reporting(model);
    if (found.empty()) fail(path + ".model", fmt::format("unknown model \"{}\"", model));
    const json* subs = m.contains("subunits") ? &m.at("subunits") : nullptr;
    if (found.size() > 1 && subs && subs->is_array() && !subs->empty() && subs->at(0).is_object() &&
        subs->at(0).contains("rows") && subs->at(0).at("rows").is_number()) {
        const double rows = subs->at(0).at("rows").get<double>();
        std::erase_if(found, [rows](const HwModel* hw) { return hw->rows != rows; });
    }
    if (found.size() == 1) return found[0];
    std::string codes;
    for (const HwModel* hw : models_reporting(model))
        codes += (codes.empty() ? "" : ", ") + std::string(hw->code);
    fail(path + ".model", fmt::format("\"{}\" is reported by {}; give the catalogue code{}", model, codes,
                                      found.empty() ? "" : " or the rows of sub-unit 1"));
}

// Order matters here. The hardware model must be known before daughter cards and layout. The
// Module must exist before isolation_ohms and faults, because those are checked against its layout
// and isolation relays.
std::unique_ptr<Module> parse_module(const json& m, const std::string& path) {
    if (!m.is_object()) fail(path, "must be an object");
    only_keys(m, path,
              {"resource", "model", "serial", "revision", "subunits", "daughter_cards", "isolation_ohms",
               "faults"});
    ModuleSpec setup;
    setup.resource = text(m, path, "resource", kMaxResourceLength, nullptr);
    std::string model = text(m, path, "model", 19, nullptr);
    // The catalogue code is tried first, then the model as the module reports it.
    setup.hw = find_model(model);
    if (setup.hw == nullptr) setup.hw = model_as_reported(m, path, model);
    setup.serial = text(m, path, "serial", 15, "100000");
    setup.revision = text(m, path, "revision", 15, "1.0");
    // A KORA module defaults to 2 daughter cards and any other to 1.
    setup.dcs = is_kora(setup.hw->family) ? 2 : 1;
    if (m.contains("daughter_cards")) {
        if (!is_kora(setup.hw->family))
            fail(path + ".daughter_cards", fmt::format("{} is no KORA module", setup.hw->code));
        setup.dcs = whole_number(m, path, "daughter_cards", 1, 32);
    }
    setup.subs = parse_subunits(m, path, *setup.hw, setup.dcs);
    auto module = std::make_unique<Module>(setup);
    if (m.contains("isolation_ohms")) parse_isolation_ohms(m.at("isolation_ohms"), path, *module);
    if (m.contains("faults")) {
        const json& faults = m.at("faults");
        if (!faults.is_array()) fail(path + ".faults", "must be a list");
        for (std::size_t i = 0; i < faults.size(); ++i)
            parse_fault(faults[i], fmt::format("{}.faults[{}]", path, i), *module);
    }
    return module;
}

} // namespace

// Arrays and objects nested deeper than this are refused before parsing: copying or freeing
// such a tree recurses once per level, and a hostile file must not overflow the stack.
constexpr int kMaxNesting = 64;

// The byte at which `text` nests deeper than kMaxNesting, or npos.
std::size_t too_deep_at(const std::string& text) {
    // Counts brackets outside JSON strings; a backslash makes the next character skip, so an
    // escaped quote does not end a string. In "[\"[[\"]" only the outer bracket counts. Returns
    // the index of the first bracket that opens level 65.
    int depth = 0;
    bool quoted = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string::npos;
}

// A "dmms" entry: an object; an emulator of a model the bench has, on a port a socket can have.
void check_dmm_entry(const json& e, const std::string& path) {
    // Checks two things and leaves other keys, such as "nidmm", alone. The emulator name is
    // compared upper-cased, so "34401a" passes; a non-string emulator becomes empty and fails. The
    // port is checked only for resources of the form TCPIP...::host::port::SOCKET; every other
    // resource passes as written.
    if (!e.is_object()) fail(path, "must be an object");
    if (e.contains("emulator")) {
        static const char* const models[] = {"34401A", "34410A", "34460A", "34461A", "34465A",
                                             "34470A", "2000",   "2010",   "2015"};
        std::string model = e.at("emulator").is_string() ? e.at("emulator").get<std::string>() : "";
        for (char& c : model)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::none_of(std::begin(models), std::end(models), [&](const char* m) { return model == m; }))
            fail(path + ".emulator",
                 "not 34401A, 34410A, 34460A, 34461A, 34465A, 34470A, 2000, 2010 or 2015");
    }
    if (!e.contains("resource") || !e.at("resource").is_string()) return;
    // TCPIP[board]::host::port::SOCKET
    const std::string r = e.at("resource").get<std::string>();
    const auto socket = r.rfind("::SOCKET");
    if (r.rfind("TCPIP", 0) != 0 || socket == std::string::npos || socket + 8 != r.size()) return;
    const auto before = r.rfind("::", socket - 1);
    const std::string port = before == std::string::npos ? "" : r.substr(before + 2, socket - before - 2);
    long value = 0;
    // At most six digits keeps stol in range. "070000" is six digits but 70000 is above 65535, so
    // it fails.
    const bool digits = !port.empty() && port.size() <= 6 &&
                        std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) value = std::stol(port);
    if (!digits || value < 1 || value > 65535)
        fail(path + ".resource", fmt::format("the port \"{}\" is not a number from 1 to 65535", port));
}

std::string parse_bench(const std::string& text, Chassis* chassis) {
    // The depth scan runs before parsing, so a deep tree is never built. The byte is reported
    // counting from 1.
    if (const auto at = too_deep_at(text); at != std::string::npos)
        return fmt::format("bench: nested more than {} levels deep at byte {}", kMaxNesting, at + 1);
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        return fmt::format("malformed JSON at byte {}: {}", e.byte, e.what());
    } catch (const json::exception& e) { // a number too large for a double, ...
        return fmt::format("malformed JSON: {}", e.what());
    }
    try {
        if (!doc.is_object()) fail("bench", "must be an object with \"modules\" and \"dmms\"");
        only_keys(doc, "bench", {"modules", "dmms"});
        if (!doc.contains("modules")) fail("bench", "\"modules\" is missing");
        const json& modules = doc.at("modules");
        if (!modules.is_array()) fail("modules", "must be a list");
        // A count check against kMaxModules, made before any module is built.
        if (modules.size() > kMaxModules)
            fail("modules",
                 fmt::format("{} modules given, a chassis holds at most {}", modules.size(), kMaxModules));
        Chassis result;
        for (std::size_t i = 0; i < modules.size(); ++i) {
            std::string path = fmt::format("modules[{}]", i);
            auto module = parse_module(modules[i], path);
            // Each module is compared with every earlier one, and the error names the first holder
            // of the resource.
            for (std::size_t j = 0; j < result.modules.size(); ++j)
                if (result.modules[j]->resource() == module->resource())
                    fail(path + ".resource",
                         fmt::format("\"{}\" is already used by modules[{}]", module->resource(), j));
            result.modules.push_back(std::move(module));
        }
        if (doc.contains("dmms")) {
            if (!doc.at("dmms").is_array()) fail("dmms", "must be a list");
            const json& dmms = doc.at("dmms");
            for (std::size_t i = 0; i < dmms.size(); ++i)
                check_dmm_entry(dmms[i], fmt::format("dmms[{}]", i));
            // Stored as written once checked, so keys this file does not check reach the DMM side
            // unchanged.
            result.dmms = dmms;
        }
        *chassis = std::move(result);
        return {};
    } catch (const BenchError& e) {
        return e.text;
    } catch (const json::exception& e) {
        // A json exception thrown by at or get on a value of the wrong type surfaces here,
        // prefixed with "bench: ".
        return std::string("bench: ") + e.what();
    }
}

// Six modules and ten DMM entries. No entry names a "module", so every DMM measures the module
// under test. Only the first two entries are SOCKET resources, and their ports pass the port
// check; the others take forms it skips.
const char* demo_bench_text() {
    return R"({
  "modules": [
    {"resource": "PXI0::10::INSTR", "model": "KM-247-2-x8", "serial": "472001", "revision": "2.1",
     "daughter_cards": 3},
    {"resource": "PXI0::11::INSTR", "model": "KM-957-1-x4", "serial": "957114", "revision": "1.3"},
    {"resource": "PXI0::12::INSTR", "model": "KM-101-1", "serial": "101052", "revision": "1.0"},
    {"resource": "PXI0::13::INSTR", "model": "KM-241-2", "serial": "241236", "revision": "1.2"},
    {"resource": "PXI0::14::INSTR", "model": "KM-379-1", "serial": "379008", "revision": "1.0"},
    {"resource": "PXI0::15::INSTR", "model": "KM-958-3", "serial": "958317", "revision": "1.1"}
  ],
  "dmms": [
    {"emulator": "34401A", "resource": "TCPIP0::127.0.0.1::5025::SOCKET"},
    {"emulator": "34410A", "resource": "TCPIP0::127.0.0.1::5026::SOCKET"},
    {"emulator": "2015", "resource": "ASRL1::INSTR"},
    {"nidmm": "4070", "resource": "Dev1"},
    {"emulator": "34401A", "resource": "TCPIP0::127.0.0.1::inst0::INSTR"},
    {"emulator": "34410A", "resource": "TCPIP0::127.0.0.1::hislip0::INSTR"},
    {"emulator": "34460A", "resource": "TCPIP0::127.0.0.2::inst0::INSTR"},
    {"emulator": "34461A", "resource": "TCPIP0::127.0.0.3::hislip0::INSTR"},
    {"emulator": "34465A", "resource": "TCPIP0::127.0.0.4::hislip0::INSTR"},
    {"emulator": "34470A", "resource": "TCPIP0::127.0.0.5::inst0::INSTR"}
  ]
})";
}

} // namespace qvbench
