// Forwards the NI-DMM calls to the library found at run time.
#include "nidmm/nidmm.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// Holds the eleven entry points resolved from one library. load fills a local copy and assigns it
// only when every symbol binds, so one non-null member means all are set; path is empty while
// nothing is loaded.
struct Library {
    std::string path;
    decltype(&niDMM_init) init = nullptr;
    decltype(&niDMM_GetAttributeViString) getString = nullptr;
    decltype(&niDMM_GetAttributeViReal64) getReal = nullptr;
    decltype(&niDMM_SetAttributeViReal64) setReal = nullptr;
    decltype(&niDMM_SetAttributeViInt32) setInt = nullptr;
    decltype(&niDMM_ConfigureMeasurement) configure = nullptr;
    decltype(&niDMM_ConfigureMeasurementAbsolute) configureAbsolute = nullptr;
    decltype(&niDMM_Read) read = nullptr;
    decltype(&niDMM_Abort) abort = nullptr;
    decltype(&niDMM_close) close = nullptr;
    decltype(&niDMM_error_message) errorMessage = nullptr;
};

// Returns the directory, with its trailing slash, of the binary that holds this niDMM_init, found
// through dladdr. When that fails it returns an empty string, and the bench library name is then
// passed to dlopen bare, to be found on the search path.
std::string own_directory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&niDMM_init), &info) == 0 || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

template <typename F> bool bind(void* h, const char* name, F* f) {
    *f = reinterpret_cast<F>(dlsym(h, name));
    return *f != nullptr;
}

bool load(const std::string& path, Library* lib) {
    // RTLD_NOW resolves every dependency at load, so a broken library fails here rather than at
    // its first call.
    int flags = RTLD_NOW | RTLD_LOCAL;
#if !defined(__SANITIZE_ADDRESS__) && !defined(QVRLX_SANITIZE)
    flags |= RTLD_DEEPBIND; // its own calls stay inside it
#endif
    void* h = dlopen(path.c_str(), flags);
    if (!h) return false;
    Library l;
    l.path = path;
    if (!(bind(h, "niDMM_init", &l.init) && bind(h, "niDMM_GetAttributeViString", &l.getString) &&
          bind(h, "niDMM_GetAttributeViReal64", &l.getReal) &&
          bind(h, "niDMM_SetAttributeViReal64", &l.setReal) &&
          bind(h, "niDMM_SetAttributeViInt32", &l.setInt) &&
          bind(h, "niDMM_ConfigureMeasurement", &l.configure) &&
          bind(h, "niDMM_ConfigureMeasurementAbsolute", &l.configureAbsolute) &&
          bind(h, "niDMM_Read", &l.read) && bind(h, "niDMM_Abort", &l.abort) &&
          bind(h, "niDMM_close", &l.close) && bind(h, "niDMM_error_message", &l.errorMessage))) {
        // A library lacking any symbol is closed and lib left untouched, so the next candidate
        // starts from a clean state.
        dlclose(h);
        return false;
    }
    *lib = l;
    return true;
}

const Library& library() {
    static Library lib;
    static std::once_flag once;
    // The search runs once per process, even with concurrent first calls; a failed search is not
    // retried, so a library installed later goes unseen until the process restarts.
    std::call_once(once, [] {
        const char* named = std::getenv("QVRLX_NIDMM_LIBRARY");
        // A named library is the only one tried: if it fails to load, the standard names are
        // skipped and every call reports NIDMM_ERROR_NOT_INSTALLED.
        if (named && *named) {
            load(named, &lib);
            return;
        }
        const char* bench = std::getenv("QVRLX_BENCH");
        if (bench && *bench) {
            // The same holds in bench mode: only the bench library next to this binary is tried.
            load(own_directory() + "libqvnidmmbench.so", &lib);
            return;
        }
        // Tries the unversioned name first, then the versioned ones; the first that loads with all
        // symbols wins.
        for (const char* candidate : {"libnidmm.so", "libnidmm.so.1", "libnidmm.so.23"})
            if (load(candidate, &lib)) return;
    });
    return lib;
}

} // namespace

namespace qvnidmm {
const char* library_path() {
    return library().path.c_str();
}
} // namespace qvnidmm

#define NIDMM_EXPORT extern "C" __attribute__((visibility("default")))
// Expands into a whole function body: it fetches the library, loading it on first use, and calls
// the member, or returns NIDMM_ERROR_NOT_INSTALLED. Checking one member suffices because load sets
// all of them or none.
#define FORWARD(member, ...)                                                                                 \
    const Library& lib = library();                                                                          \
    return lib.member ? lib.member(__VA_ARGS__) : NIDMM_ERROR_NOT_INSTALLED

NIDMM_EXPORT ViStatus32 niDMM_init(const char* resource, std::uint16_t idQuery, std::uint16_t reset,
                                   ViSession32* vi) {
    // Clears the handle before forwarding, so any failure, including a missing library, leaves 0
    // in it.
    if (vi) *vi = 0;
    FORWARD(init, resource, idQuery, reset, vi);
}
NIDMM_EXPORT ViStatus32 niDMM_GetAttributeViString(ViSession32 vi, const char* channel,
                                                   std::int32_t attribute, std::int32_t size, char* value) {
    FORWARD(getString, vi, channel, attribute, size, value);
}
NIDMM_EXPORT ViStatus32 niDMM_GetAttributeViReal64(ViSession32 vi, const char* channel,
                                                   std::int32_t attribute, double* value) {
    FORWARD(getReal, vi, channel, attribute, value);
}
NIDMM_EXPORT ViStatus32 niDMM_SetAttributeViReal64(ViSession32 vi, const char* channel,
                                                   std::int32_t attribute, double value) {
    FORWARD(setReal, vi, channel, attribute, value);
}
NIDMM_EXPORT ViStatus32 niDMM_SetAttributeViInt32(ViSession32 vi, const char* channel, std::int32_t attribute,
                                                  std::int32_t value) {
    FORWARD(setInt, vi, channel, attribute, value);
}
NIDMM_EXPORT ViStatus32 niDMM_ConfigureMeasurement(ViSession32 vi, std::int32_t function, double range,
                                                   double resolution) {
    FORWARD(configure, vi, function, range, resolution);
}
NIDMM_EXPORT ViStatus32 niDMM_ConfigureMeasurementAbsolute(ViSession32 vi, std::int32_t function,
                                                           double range, double resolution) {
    FORWARD(configureAbsolute, vi, function, range, resolution);
}
NIDMM_EXPORT ViStatus32 niDMM_Read(ViSession32 vi, std::int32_t maxTimeMs, double* reading) {
    FORWARD(read, vi, maxTimeMs, reading);
}
NIDMM_EXPORT ViStatus32 niDMM_Abort(ViSession32 vi) {
    FORWARD(abort, vi);
}
NIDMM_EXPORT ViStatus32 niDMM_close(ViSession32 vi) {
    FORWARD(close, vi);
}
NIDMM_EXPORT ViStatus32 niDMM_error_message(ViSession32 vi, ViStatus32 status, char* text) {
    const Library& lib = library();
    if (lib.errorMessage) return lib.errorMessage(vi, status, text);
    if (!text) return NIDMM_ERROR_UNKNOWN_STATUS;
    // Without a library only the not-installed code is described; any other status returns
    // NIDMM_ERROR_UNKNOWN_STATUS and leaves text unwritten.
    if (status != NIDMM_ERROR_NOT_INSTALLED) return NIDMM_ERROR_UNKNOWN_STATUS;
    std::snprintf(text, 256, "NI-DMM is not installed (libnidmm.so was not found)");
    return 0;
}
