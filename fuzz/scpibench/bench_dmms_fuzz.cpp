// The "dmms" list of a bench file from anywhere: each SCPI instrument entry is read or refused
// with its place named, and every DMM of a loaded bench answers a reading, through the bench's
// plug-in DMM and, for the NI-DMM entries, through the stand-in NI-DMM library.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scpibench/bench_entry.h"
#include "switchbench/bench.h"

extern "C" {
// The plug-in DMM calls and the NI-DMM library calls are declared here with C linkage, so this
// target calls the same entry points the program links against.
int init_DMM_custom(const char* resource, char* id, int* session);
int read_DMM_custom(int session, double* ohms);
int close_DMM_custom(int session);
std::int32_t niDMM_init(const char* resource, std::uint16_t idQuery, std::uint16_t reset, std::uint32_t* vi);
std::int32_t niDMM_GetAttributeViString(std::uint32_t vi, const char*, std::int32_t attribute,
                                        std::int32_t size, char* value);
std::int32_t niDMM_Read(std::uint32_t vi, std::int32_t maxTime, double* reading);
std::int32_t niDMM_close(std::uint32_t vi);
void qvnidmm_bench_clear_log();
}

namespace {

// Opens the plug-in DMM as "bench" plus the list index, for example index 2 gives "bench2"; a
// failed open returns before any read, and a successful one is always closed.
void plugin_reads(std::size_t dmm) {
    char id[100] = "";
    int session = 0;
    if (init_DMM_custom(("bench" + std::to_string(dmm)).c_str(), id, &session) != 0) return;
    double ohms = 0;
    read_DMM_custom(session, &ohms);
    close_DMM_custom(session);
}

// Only an object with an "nidmm" key and a string "resource" is opened; the checks come first
// because nlohmann's at() and get<std::string>() throw on a missing key or a non-string value.
void nidmm_reads(const nlohmann::json& e) {
    if (!e.is_object() || !e.contains("nidmm") || !e.contains("resource") || !e.at("resource").is_string())
        return;
    std::uint32_t vi = 0;
    if (niDMM_init(e.at("resource").get<std::string>().c_str(), 1, 1, &vi) != 0) return;
    char model[256] = "";
    niDMM_GetAttributeViString(vi, "", 1050512, sizeof model, model);
    double reading = 0;
    niDMM_Read(vi, -1, &reading);
    niDMM_close(vi);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qvnidmm_bench_clear_log();
    // A non-empty result from load_text is a load error, so only a bench that loaded goes on to
    // the readings.
    if (!qvbench::load_text(text).empty()) return 0;
    const nlohmann::json dmms = qvbench::dmms();
    // At most the first 64 entries are driven, which bounds the work done for each input.
    for (std::size_t i = 0; i < dmms.size() && i < 64; ++i) {
        qvbench::dmm_reading(static_cast<int>(i));
        plugin_reads(i);
        nidmm_reads(dmms[i]);
        // Entries that are not emulator entries get only the three reading paths above.
        if (!qvscpi::is_emulator_entry(dmms[i])) continue;
        qvscpi::EmulatorEntry entry;
        const std::string why = qvscpi::read_emulator_entry(dmms[i], i, &entry);
        if (!why.empty()) {
            // rfind at position 0 is a prefix test: entry 3's refusal must start with "dmms[3]".
            if (why.rfind("dmms[" + std::to_string(i) + "]", 0) != 0) std::abort();
            continue;
        }
        // The negated comparison also rejects a NaN timeScale, which would pass a plain "< 0"
        // test.
        if (entry.resource.empty() || !(entry.timeScale >= 0)) std::abort();
        // The lambda captures the index by value, so this instrument's readings come from the
        // bench reading of the same DMM.
        qvscpi::ScpiDmm dmm(entry.model, [i] { return qvbench::dmm_reading(static_cast<int>(i)); });
        dmm.execute("*RST;:CONF:FRES 200,MAX;:READ?");
    }
    return 0;
}
