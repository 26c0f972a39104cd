// The exported VISA calls: forwarded to a VISA library installed on the machine when there is
// one, else served by the built-in transports.
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "builtin.h"

namespace {

// Entry points of an external VISA library resolved with dlsym; while handle is null the built-in
// transports serve every call and all the pointers are null too.
struct Library {
    void* handle = nullptr;
    std::string path;
    ViStatus (*openDefaultRM)(ViSession*) = nullptr;
    ViStatus (*open)(ViSession, const char*, ViAccessMode, ViUInt32, ViSession*) = nullptr;
    ViStatus (*close)(ViObject) = nullptr;
    ViStatus (*setAttribute)(ViObject, ViAttr, ViAttrState) = nullptr;
    ViStatus (*getAttribute)(ViObject, ViAttr, void*) = nullptr;
    ViStatus (*setBuf)(ViSession, ViUInt16, ViUInt32) = nullptr;
    ViStatus (*flush)(ViSession, ViUInt16) = nullptr;
    ViStatus (*write)(ViSession, const unsigned char*, ViUInt32, ViUInt32*) = nullptr;
    ViStatus (*read)(ViSession, unsigned char*, ViUInt32, ViUInt32*) = nullptr;
    ViStatus (*statusDesc)(ViObject, ViStatus, char*) = nullptr;
};

// choice_mutex guards decided and library; the choice is made on the first exported call and kept
// until reset_backend.
std::mutex choice_mutex;
bool decided = false;
Library library; // handle null: built-in

// Resolves one symbol into a typed function pointer; false when the library lacks it.
template <typename F> bool bind(void* h, const char* name, F* f) {
    *f = reinterpret_cast<F>(dlsym(h, name));
    return *f != nullptr;
}

// A library missing any of the ten entry points is closed again and library is left as it was, so
// the caller can try the next candidate.
bool load(const std::string& path) {
    int flags = RTLD_NOW | RTLD_LOCAL;
#if !defined(__SANITIZE_ADDRESS__) && !defined(QVRLX_SANITIZE)
    // The library's own calls must reach its own viOpen and not the one of this layer.
    flags |= RTLD_DEEPBIND;
#endif
    // RTLD_NOW resolves every symbol at load time, so a library with unresolved symbols fails here
    // rather than at its first call; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* h = dlopen(path.c_str(), flags);
    if (!h) return false;
    Library lib;
    lib.handle = h;
    lib.path = path;
    bool ok = bind(h, "viOpenDefaultRM", &lib.openDefaultRM) && bind(h, "viOpen", &lib.open) &&
              bind(h, "viClose", &lib.close) && bind(h, "viSetAttribute", &lib.setAttribute) &&
              bind(h, "viGetAttribute", &lib.getAttribute) && bind(h, "viSetBuf", &lib.setBuf) &&
              bind(h, "viFlush", &lib.flush) && bind(h, "viWrite", &lib.write) &&
              bind(h, "viRead", &lib.read) && bind(h, "viStatusDesc", &lib.statusDesc);
    if (!ok) {
        dlclose(h);
        return false;
    }
    // library is replaced only once every pointer is bound, so a half-bound library is never used.
    library = lib;
    return true;
}

// QVRLX_VISA_LIBRARY names the library ("builtin" for none); otherwise the usual Linux VISA
// libraries are tried. The virtual bench always uses the built-in transports.
const Library& backend() {
    // The first caller decides while concurrent callers wait on the lock; every later call returns
    // the same choice without reading the environment again.
    std::lock_guard lock(choice_mutex);
    if (decided) return library;
    decided = true;
    const char* named = std::getenv("QVRLX_VISA_LIBRARY");
    // A named library that fails to load leaves the built-in transports in place; the default
    // candidates are not tried then.
    if (named && *named) {
        if (std::string(named) != "builtin") load(named);
        return library;
    }
    const char* bench = std::getenv("QVRLX_BENCH");
    // A non-empty QVRLX_BENCH skips the installed libraries without trying any.
    if (bench && *bench) return library;
    // The candidates are tried in this order and the first that loads with all ten symbols wins;
    // when none does, handle stays null and the built-in transports serve.
    for (const char* candidate : {"libvisa.so.0", "libvisa.so", "librsvisa.so", "libiovisa.so"})
        if (load(candidate)) break;
    return library;
}

} // namespace

namespace qvvisa {

// Returns the path as it was given to dlopen, e.g. "libvisa.so.0", or "built-in"; the returned
// pointer refers to library's string, which reset_backend replaces.
const char* backend_name() {
    const Library& lib = backend();
    return lib.handle ? lib.path.c_str() : "built-in";
}

// Makes the next exported call choose again and re-read the environment; the old handle is dropped
// without dlclose.
void reset_backend() {
    std::lock_guard lock(choice_mutex);
    decided = false;
    library = Library{}; // a loaded library stays mapped: sessions of it may still be open
}

} // namespace qvvisa

using namespace qvvisa;

extern "C" {

// Each export asks backend() and passes its arguments unchanged to the external library, or to the
// matching builtin function; a session number comes from the side that opened it.
__attribute__((visibility("default"))) ViStatus viOpenDefaultRM(ViSession* rm) {
    const Library& lib = backend();
    return lib.handle ? lib.openDefaultRM(rm) : builtin::open_default_rm(rm);
}

__attribute__((visibility("default"))) ViStatus viOpen(ViSession rm, const char* resource, ViAccessMode mode,
                                                       ViUInt32 openTimeout, ViSession* vi) {
    const Library& lib = backend();
    // The built-in open takes no access mode; mode reaches only an external library.
    return lib.handle ? lib.open(rm, resource, mode, openTimeout, vi)
                      : builtin::open(rm, resource, openTimeout, vi);
}

__attribute__((visibility("default"))) ViStatus viClose(ViObject vi) {
    const Library& lib = backend();
    return lib.handle ? lib.close(vi) : builtin::close(vi);
}

__attribute__((visibility("default"))) ViStatus viSetAttribute(ViObject vi, ViAttr attribute,
                                                               ViAttrState value) {
    const Library& lib = backend();
    return lib.handle ? lib.setAttribute(vi, attribute, value) : builtin::set_attribute(vi, attribute, value);
}

__attribute__((visibility("default"))) ViStatus viGetAttribute(ViObject vi, ViAttr attribute, void* value) {
    const Library& lib = backend();
    return lib.handle ? lib.getAttribute(vi, attribute, value) : builtin::get_attribute(vi, attribute, value);
}

__attribute__((visibility("default"))) ViStatus viSetBuf(ViSession vi, ViUInt16 mask, ViUInt32 size) {
    const Library& lib = backend();
    return lib.handle ? lib.setBuf(vi, mask, size) : builtin::set_buf(vi, mask, size);
}

__attribute__((visibility("default"))) ViStatus viFlush(ViSession vi, ViUInt16 mask) {
    const Library& lib = backend();
    return lib.handle ? lib.flush(vi, mask) : builtin::flush(vi, mask);
}

__attribute__((visibility("default"))) ViStatus viWrite(ViSession vi, const unsigned char* buffer,
                                                        ViUInt32 count, ViUInt32* written) {
    const Library& lib = backend();
    return lib.handle ? lib.write(vi, buffer, count, written) : builtin::write(vi, buffer, count, written);
}

__attribute__((visibility("default"))) ViStatus viRead(ViSession vi, unsigned char* buffer, ViUInt32 count,
                                                       ViUInt32* got) {
    const Library& lib = backend();
    return lib.handle ? lib.read(vi, buffer, count, got) : builtin::read(vi, buffer, count, got);
}

__attribute__((visibility("default"))) ViStatus viStatusDesc(ViObject vi, ViStatus status,
                                                             char* description) {
    const Library& lib = backend();
    // The built-in description needs no session, so vi is passed on only to an external library.
    return lib.handle ? lib.statusDesc(vi, status, description) : builtin::status_desc(status, description);
}

} // extern "C"
