// The one chassis of the process, its sessions, and the qvsw backend over it.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include <sys/stat.h>

#include "bench_file.h"
#include "qvsw/backend.h"
#include "qvsw/qvsw.h"
#include "switchbench/bench.h"

namespace qvbench {

namespace {

// The process-wide chassis behind both the qvsw backend and the qvbench free functions. Every
// caller in this file takes `mutex` before it reads or changes any member, so the backend and the
// DMM side always see one consistent set of modules, sessions and relay states.
class Bench {
public:
    // A function-local static, so the first call from either side builds it, and the QVRLX_BENCH
    // load in the constructor runs once per process.
    static Bench& instance() {
        static Bench bench;
        return bench;
    }

    // Recursive, so a thread that already holds the lock can enter another locking entry point
    // without blocking on itself.
    std::recursive_mutex mutex;
    Chassis chassis;
    std::string error;
    bool loaded = false;
    // Keys come from nextHandle, which only grows, so the map's last entry is always the newest
    // session still open; wired_module relies on this order.
    std::map<int, int> sessions; // handle -> module index
    // Handles are never reused within the process, even across reloads. A handle issued for a
    // replaced chassis therefore matches nothing once sessions is cleared.
    int nextHandle = 1;
    // Index of the module opened most recently. It is kept after that session closes, is -1 before
    // any open, and is reset by each load_text.
    int lastOpened = -1;

    // Parses into a fresh Chassis, so a failed parse never leaves a half-built bench. On success
    // or failure every session ends and lastOpened resets. On failure the chassis is emptied and
    // the origin is prefixed: origin "b.json" with "modules: must be a list" gives "b.json:
    // modules: must be a list". An empty origin leaves the text as parse_bench wrote it.
    std::string load_text(const std::string& text, const std::string& origin) {
        Chassis fresh;
        std::string e = parse_bench(text, &fresh);
        sessions.clear();
        lastOpened = -1;
        if (!e.empty()) {
            error = origin.empty() ? e : origin + ": " + e;
            chassis = Chassis{};
            loaded = false;
            return error;
        }
        chassis = std::move(fresh);
        error.clear();
        loaded = true;
        return {};
    }

    std::string load(const std::string& pathOrDemo) {
        // The demo passes an empty origin, so its errors carry no prefix.
        if (pathOrDemo == "demo") return load_text(demo_bench_text(), "");
        // Only a regular file: a FIFO would block the open, a directory reads as nothing.
        struct stat st {};
        const bool found = ::stat(pathOrDemo.c_str(), &st) == 0;
        // errno is saved at once, before any later call can change it. Only ELOOP gets its own
        // wording; every other stat failure reads "cannot be read".
        const int e = errno;
        std::string problem;
        if (!found)
            problem = e == ELOOP ? "is a loop of symbolic links" : "cannot be read";
        else if (S_ISDIR(st.st_mode))
            problem = "is a directory";
        else if (!S_ISREG(st.st_mode))
            problem = "is not a regular file";
        std::ifstream in;
        // The file is opened only when stat found a regular file.
        if (problem.empty()) in.open(pathOrDemo, std::ios::binary);
        // A stat problem and a failed open both end here, the same way a parse failure does:
        // sessions end, the chassis is emptied, and the message is prefixed with the path.
        if (!problem.empty() || !in) {
            sessions.clear();
            chassis = Chassis{};
            loaded = false;
            return error = pathOrDemo + ": " + (problem.empty() ? "cannot be read" : problem);
        }
        std::ostringstream text;
        text << in.rdbuf();
        // The path becomes the origin, so parse errors name the file they came from.
        return load_text(text.str(), pathOrDemo);
    }

    Module* module_of(int handle) {
        auto it = sessions.find(handle);
        // Null for a handle that was never issued, has been closed, or was dropped by a reload.
        return it == sessions.end() ? nullptr : chassis.modules[it->second].get();
    }

    // The module wired to a DMM: the one the bench file names for it, else the module under test.
    Module* wired_module(int dmm) {
        // With no modules, no DMM is wired to anything, and dmm_reading reports kOpen.
        if (chassis.modules.empty()) return nullptr;
        const auto& dmms = chassis.dmms;
        // If "module" names a resource the chassis lacks, or is not a string, the rule below for
        // the module under test applies instead of an error.
        if (dmm >= 0 && dmm < static_cast<int>(dmms.size()) && dmms[dmm].is_object() &&
            dmms[dmm].contains("module") && dmms[dmm]["module"].is_string())
            for (auto& m : chassis.modules)
                if (m->resource() == dmms[dmm]["module"].get<std::string>()) return m.get();
        // The body returns on the first pass, so this picks only the last map entry: the highest,
        // newest handle still open.
        for (auto it = sessions.rbegin(); it != sessions.rend(); ++it) // newest open session
            return chassis.modules[it->second].get();
        // With no open session, this falls back to the module opened last, even if it has since
        // closed. Example: open index 2 and then close it, and index 2 is still chosen. Before any
        // open, the first module is chosen.
        return chassis.modules[lastOpened >= 0 ? lastOpened : 0].get();
    }

private:
    Bench() {
        // An unset or empty variable leaves the chassis unloaded with an empty error.
        // load_from_environment later turns this into a message.
        if (const char* env = std::getenv("QVRLX_BENCH"); env != nullptr && *env != '\0') load(env);
    }
};

// Adapts the qvsw backend interface onto the shared Bench. Each method locks the bench mutex and
// answers with the status codes from qvsw.h.
class BenchBackend final : public qvsw::Backend {
public:
    std::string load_error() override {
        auto& b = Bench::instance();
        std::lock_guard lock(b.mutex);
        return b.error;
    }
    std::vector<std::string> resources() override {
        auto& b = Bench::instance();
        std::lock_guard lock(b.mutex);
        std::vector<std::string> list;
        // Listed in chassis order, the same order module_resource indexes.
        for (const auto& m : b.chassis.modules)
            list.push_back(m->resource());
        return list;
    }
    // Matches the exact resource text. The same module may be opened several times, each open with
    // its own handle, up to 1000 open sessions across all modules.
    int open(const char* resource, int reset, int* session) override {
        auto& b = Bench::instance();
        std::lock_guard lock(b.mutex);
        for (int i = 0; i < static_cast<int>(b.chassis.modules.size()); ++i) {
            if (b.chassis.modules[i]->resource() != resource) continue;
            if (b.sessions.size() >= 1000) return QVSW_ERR_SESSIONS;
            *session = b.nextHandle++;
            b.sessions[*session] = i;
            b.lastOpened = i;
            // With reset, every relay clears on open. Without it, relay states from earlier
            // sessions stay in place.
            if (reset) b.chassis.modules[i]->clear_card();
            return QVSW_SUCCESS;
        }
        return QVSW_ERR_NO_RESOURCE;
    }
    int close(int s) override {
        auto& b = Bench::instance();
        std::lock_guard lock(b.mutex);
        // erase returns 1 only for a live handle, so closing the same handle twice returns
        // QVSW_ERR_BAD_HANDLE the second time.
        return b.sessions.erase(s) == 1 ? QVSW_SUCCESS : QVSW_ERR_BAD_HANDLE;
    }
    int reset(int s) override {
        return with(s, [](Module& m) { return m.clear_card(); });
    }
    int card_id(int s, std::string* id) override {
        return with(s, [&](Module& m) { return *id = m.card_id(), QVSW_SUCCESS; });
    }
    int sub_counts(int s, int* inputs, int* outputs) override {
        // The input count is always 0. Every sub-unit a bench module has is counted as an output.
        return with(s, [&](Module& m) { return *inputs = 0, *outputs = m.sub_count(), QVSW_SUCCESS; });
    }
    int sub_info(int s, int sub, int* type, int* rows, int* columns) override {
        return with(s, [&](Module& m) {
            // Sub-units are numbered from 1 to sub_count.
            if (sub < 1 || sub > m.sub_count()) return QVSW_ERR_BAD_SUBUNIT;
            const Layout& l = m.sub(sub);
            *type = l.type, *rows = l.rows, *columns = l.columns;
            return QVSW_SUCCESS;
        });
    }
    int sub_attribute(int s, int sub, int code, int* value) override {
        return with(s, [&](Module& m) { return m.sub_attribute(sub, code, value); });
    }
    int clear_card(int s) override {
        return with(s, [](Module& m) { return m.clear_card(); });
    }
    int clear_sub(int s, int sub) override {
        return with(s, [&](Module& m) { return m.clear_sub(sub); });
    }
    int set_crosspoint(int s, int sub, int row, int column, int state) override {
        return with(s, [&](Module& m) { return m.set_crosspoint(sub, row, column, state); });
    }
    int get_crosspoint(int s, int sub, int row, int column, int* state) override {
        return with(s, [&](Module& m) { return m.get_crosspoint(sub, row, column, state); });
    }
    int set_channel(int s, int sub, int channel, int state) override {
        return with(s, [&](Module& m) { return m.set_channel(sub, channel, state); });
    }
    int get_channel(int s, int sub, int channel, int* state) override {
        return with(s, [&](Module& m) { return m.get_channel(sub, channel, state); });
    }
    int channel_pattern(int s, int sub, std::vector<std::uint32_t>* words) override {
        return with(s, [&](Module& m) {
            std::vector<unsigned> w;
            int status = m.channel_pattern(sub, &w);
            // The words are copied out whatever status the module returned.
            words->assign(w.begin(), w.end());
            return status;
        });
    }
    // subSwitch is accepted but not passed on; the module's operate_switch takes no such argument.
    int operate_switch(int s, int sub, int function, int segment, int number, int /*subSwitch*/, int action,
                       int* state) override {
        return with(
            s, [&](Module& m) { return m.operate_switch(sub, function, segment, number, action, state); });
    }
    int res_set(int s, int sub, int mode, double ohms) override {
        return with(s, [&](Module& m) { return m.res_set(sub, mode, ohms); });
    }
    int res_get(int s, int sub, double* ohms) override {
        return with(s, [&](Module& m) { return m.res_get(sub, ohms); });
    }
    int res_info(int s, int sub, double* minOhms, double* maxOhms, double* percent, double* ohms) override {
        return with(s, [&](Module& m) { return m.res_info(sub, minOhms, maxOhms, percent, ohms); });
    }
    int cal_read(int s, int sub, int store, int offset, int count, double* values) override {
        return with(s, [&](Module& m) { return m.cal_read(sub, store, offset, count, values); });
    }
    int cal_write(int s, int sub, int store, int offset, int count, const double* values) override {
        return with(s, [&](Module& m) { return m.cal_write(sub, store, offset, count, values); });
    }
    int cal_date_read(int s, int sub, int store, int* year, int* day, int* interval) override {
        return with(s, [&](Module& m) { return m.cal_date_read(sub, store, year, day, interval); });
    }
    int cal_date_write(int s, int sub, int store, int interval) override {
        return with(s, [&](Module& m) { return m.cal_date_write(sub, store, interval); });
    }
    int cal_point(int s, int sub, int index) override {
        return with(s, [&](Module& m) { return m.cal_point(sub, index); });
    }

private:
    // Resolves the handle and runs op while still holding the lock, so a concurrent load cannot
    // replace the module mid-call. An unknown handle returns QVSW_ERR_BAD_HANDLE without running
    // op.
    template <typename Op> int with(int session, Op op) {
        auto& b = Bench::instance();
        std::lock_guard lock(b.mutex);
        Module* m = b.module_of(session);
        return m == nullptr ? QVSW_ERR_BAD_HANDLE : op(*m);
    }
};

} // namespace

// The wiring is resolved at every call, so the reading follows the relays set through qvsw up to
// this moment and whichever session is newest.
double dmm_reading(int dmmNumber) {
    auto& b = Bench::instance();
    std::lock_guard lock(b.mutex);
    Module* m = b.wired_module(dmmNumber);
    return m == nullptr ? kOpen : m->reading();
}

// Reads the environment at most once per loaded state. A bench that is loaded, or an earlier
// failure recorded in error, is returned as it stands without a retry.
std::string load_from_environment() {
    auto& b = Bench::instance();
    std::lock_guard lock(b.mutex);
    // A chassis already in place (from QVRLX_BENCH at first use, or loaded by a test or tool)
    // stays, with its sessions and relay states.
    if (b.loaded || !b.error.empty()) return b.error;
    const char* env = std::getenv("QVRLX_BENCH");
    // Stored in error, so later calls return this message through the early return above.
    if (env == nullptr || *env == '\0') return b.error = "QVRLX_BENCH is not set";
    return b.load(env);
}

std::string load(const std::string& pathOrDemo) {
    auto& b = Bench::instance();
    std::lock_guard lock(b.mutex);
    return b.load(pathOrDemo);
}

std::string load_text(const std::string& json, const std::string& origin) {
    auto& b = Bench::instance();
    std::lock_guard lock(b.mutex);
    // The header's default origin "bench" maps to an empty origin, so a default call adds no
    // prefix to parse_bench's message.
    return b.load_text(json, origin == "bench" ? "" : origin);
}

std::string error() {
    auto& b = Bench::instance();
    std::lock_guard lock(b.mutex);
    return b.error;
}

bool loaded() {
    auto& b = Bench::instance();
    std::lock_guard lock(b.mutex);
    return b.loaded;
}

nlohmann::json dmms() {
    auto& b = Bench::instance();
    std::lock_guard lock(b.mutex);
    // Returns a copy, taken under the lock.
    return b.chassis.dmms;
}

int module_count() {
    auto& b = Bench::instance();
    std::lock_guard lock(b.mutex);
    return static_cast<int>(b.chassis.modules.size());
}

std::string module_resource(int index) {
    auto& b = Bench::instance();
    std::lock_guard lock(b.mutex);
    // An index out of range gives an empty string instead of failing.
    if (index < 0 || index >= static_cast<int>(b.chassis.modules.size())) return {};
    return b.chassis.modules[index]->resource();
}

void set_adapter_attached(const std::string& resource, bool attached) {
    auto& b = Bench::instance();
    std::lock_guard lock(b.mutex);
    // Applies to each module with that resource. parse_bench refuses duplicate resources, so at
    // most one matches.
    for (auto& m : b.chassis.modules)
        if (m->resource() == resource) m->set_attached(attached);
}

} // namespace qvbench

// C-linkage entry point through which qvsw reaches this backend: one static instance for the
// process.
extern "C" qvsw::Backend* qvsw_backend() {
    static qvbench::BenchBackend backend;
    return &backend;
}
