// The C interface over the backend: handle 0 (simulation) short-cuts, argument checks and the
// backend found at first use.
#include "qvsw/qvsw.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include "qvsw/backend.h"

namespace {

// The directory this library was loaded from, so the bench backend is found beside it.
std::string own_directory() {
    // dladdr on one of this library's own functions finds the file it was loaded from. On failure
    // the empty result leaves the bench library name bare for dlopen's usual search.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&qvsw_init), &info) == 0 || info.dli_fname == nullptr) return {};
    std::string path = info.dli_fname;
    auto slash = path.rfind('/');
    // The trailing slash is kept so a file name can be appended. For example,
    // "/opt/q/lib/libqvsw.so" gives "/opt/q/lib/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

qvsw::Backend* load_backend() {
    // An explicit backend library wins; otherwise the virtual bench when a bench is named.
    std::string library;
    // QVSW_BACKEND takes precedence over QVRLX_BENCH. An empty value counts as unset for both.
    if (const char* b = std::getenv("QVSW_BACKEND"); b != nullptr && *b != '\0') {
        library = b;
    } else if (const char* bench = std::getenv("QVRLX_BENCH"); bench != nullptr && *bench != '\0') {
        library = own_directory() + "libqvbench.so";
    } else {
        return nullptr;
    }
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call. RTLD_GLOBAL lets
    // libraries loaded afterwards use this library's symbols.
    void* lib = dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL);
    // Retries with the bare file name so the loader's search path applies. For example,
    // "/opt/q/lib/libqvbench.so" is retried as "libqvbench.so".
    if (lib == nullptr && library.find('/') != std::string::npos)
        lib = dlopen(library.substr(library.rfind('/') + 1).c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (lib == nullptr) return nullptr;
    auto entry = reinterpret_cast<qvsw_backend_fn>(dlsym(lib, "qvsw_backend"));
    // The library handle stays open, because the returned backend object belongs to the library.
    return entry == nullptr ? nullptr : entry();
}

qvsw::Backend* backend() {
    // The local static runs load_backend once, on the first call. A nullptr result is kept as
    // well, so setting the variables later changes nothing.
    static qvsw::Backend* instance = load_backend();
    return instance;
}

// Runs `op` on the backend for a real handle; handle 0 succeeds with nothing done.
template <typename Op> int call(int handle, Op op) {
    // Handle 0 returns before any backend lookup, so simulation works with no backend present.
    if (handle == 0) return QVSW_SUCCESS;
    qvsw::Backend* b = backend();
    // With no backend, every nonzero handle is treated as one that is not open.
    if (b == nullptr) return QVSW_ERR_BAD_HANDLE;
    return op(*b);
}

// Clears an out value so callers see 0 when the backend does not set it, or when handle 0 skips
// the backend.
void zero(int* p) {
    if (p != nullptr) *p = 0;
}

} // namespace

// Lets messages.cpp reach the same single backend instance. It may trigger the first load.
qvsw::Backend* qvsw_loaded_backend() {
    return backend();
}

extern "C" {

int qvsw_findResources(int* count) {
    if (count == nullptr) return QVSW_ERR_NULL_POINTER;
    *count = 0;
    qvsw::Backend* b = backend();
    // No backend means no modules, which is not an error here, unlike in qvsw_init.
    if (b == nullptr) return QVSW_SUCCESS; // no driver: no modules
    // A backend that loaded but cannot serve reports QVSW_ERR_BENCH while *count stays 0.
    if (!b->load_error().empty()) return QVSW_ERR_BENCH;
    *count = static_cast<int>(b->resources().size());
    return QVSW_SUCCESS;
}

int qvsw_getResourceName(int index, char* name, int size) {
    // A size of 0 or less is reported as a null pointer, since no terminator would fit.
    if (name == nullptr || size <= 0) return QVSW_ERR_NULL_POINTER;
    name[0] = '\0';
    qvsw::Backend* b = backend();
    if (b == nullptr) return QVSW_ERR_BAD_INDEX;
    // The list is fetched again on each call, and index is checked against that fresh list.
    auto list = b->resources();
    if (index < 0 || index >= static_cast<int>(list.size())) return QVSW_ERR_BAD_INDEX;
    // Copies at most size - 1 characters and terminates them, so a longer name is cut.
    std::strncpy(name, list[index].c_str(), static_cast<std::size_t>(size) - 1);
    name[size - 1] = '\0';
    return QVSW_SUCCESS;
}

int qvsw_init(const char* resource, int /*idQuery*/, int reset, int* handle) {
    if (resource == nullptr || handle == nullptr) return QVSW_ERR_NULL_POINTER;
    *handle = 0;
    qvsw::Backend* b = backend();
    // Here a missing backend is QVSW_ERR_NO_DRIVER, not the QVSW_ERR_BAD_HANDLE that call() gives.
    if (b == nullptr) return QVSW_ERR_NO_DRIVER;
    if (!b->load_error().empty()) return QVSW_ERR_BENCH;
    return b->open(resource, reset, handle);
}

int qvsw_close(int handle) {
    return call(handle, [&](qvsw::Backend& b) { return b.close(handle); });
}
int qvsw_reset(int handle) {
    return call(handle, [&](qvsw::Backend& b) { return b.reset(handle); });
}

int qvsw_getCardId(int handle, char* id) {
    if (id == nullptr) return QVSW_ERR_NULL_POINTER;
    // Emptied first, so handle 0 and failures leave empty text. Text from a successful call is cut
    // at QVSW_CARD_ID_LEN - 1 characters.
    id[0] = '\0';
    return call(handle, [&](qvsw::Backend& b) {
        std::string text;
        int status = b.card_id(handle, &text);
        if (status == QVSW_SUCCESS) {
            std::strncpy(id, text.c_str(), QVSW_CARD_ID_LEN - 1);
            id[QVSW_CARD_ID_LEN - 1] = '\0';
        }
        return status;
    });
}

int qvsw_getSubCounts(int handle, int* inputSubUnits, int* outputSubUnits) {
    if (inputSubUnits == nullptr || outputSubUnits == nullptr) return QVSW_ERR_NULL_POINTER;
    // Both counts become 0 before the call, which is what handle 0 reports.
    zero(inputSubUnits), zero(outputSubUnits);
    return call(handle,
                [&](qvsw::Backend& b) { return b.sub_counts(handle, inputSubUnits, outputSubUnits); });
}

int qvsw_getSubInfo(int handle, int subUnit, int out, int* type, int* rows, int* columns) {
    if (type == nullptr || rows == nullptr || columns == nullptr) return QVSW_ERR_NULL_POINTER;
    zero(type), zero(rows), zero(columns);
    return call(handle, [&](qvsw::Backend& b) {
        // out is checked only for a real handle, so handle 0 succeeds whatever out is.
        return out != 1 ? QVSW_ERR_BAD_SUBUNIT : b.sub_info(handle, subUnit, type, rows, columns);
    });
}

int qvsw_getSubAttribute(int handle, int subUnit, int out, int code, int* value) {
    if (value == nullptr) return QVSW_ERR_NULL_POINTER;
    zero(value);
    return call(handle, [&](qvsw::Backend& b) {
        return out != 1 ? QVSW_ERR_BAD_SUBUNIT : b.sub_attribute(handle, subUnit, code, value);
    });
}

int qvsw_clearCard(int handle) {
    return call(handle, [&](qvsw::Backend& b) { return b.clear_card(handle); });
}
int qvsw_clearSub(int handle, int subUnit) {
    return call(handle, [&](qvsw::Backend& b) { return b.clear_sub(handle, subUnit); });
}

int qvsw_setCrosspointState(int handle, int subUnit, int row, int column, int state) {
    return call(handle,
                [&](qvsw::Backend& b) { return b.set_crosspoint(handle, subUnit, row, column, state); });
}
int qvsw_getCrosspointState(int handle, int subUnit, int row, int column, int* state) {
    if (state == nullptr) return QVSW_ERR_NULL_POINTER;
    zero(state);
    return call(handle,
                [&](qvsw::Backend& b) { return b.get_crosspoint(handle, subUnit, row, column, state); });
}

int qvsw_setChannelState(int handle, int subUnit, int channel, int state) {
    return call(handle, [&](qvsw::Backend& b) { return b.set_channel(handle, subUnit, channel, state); });
}
int qvsw_getChannelState(int handle, int subUnit, int channel, int* state) {
    if (state == nullptr) return QVSW_ERR_NULL_POINTER;
    zero(state);
    return call(handle, [&](qvsw::Backend& b) { return b.get_channel(handle, subUnit, channel, state); });
}

int qvsw_getChannelPattern(int handle, int subUnit, uint32_t* pattern) {
    if (pattern == nullptr) return QVSW_ERR_NULL_POINTER;
    // Only the first word is cleared, which is all that handle 0 or a failure writes.
    pattern[0] = 0;
    return call(handle, [&](qvsw::Backend& b) {
        std::vector<std::uint32_t> words;
        int status = b.channel_pattern(handle, subUnit, &words);
        // Copies every word the backend gives. For example, 40 channels give (40 + 31) / 32 = 2
        // words, 8 bytes, so the caller's buffer must follow that size rule.
        if (status == QVSW_SUCCESS) std::memcpy(pattern, words.data(), words.size() * sizeof(std::uint32_t));
        return status;
    });
}

int qvsw_operateSwitch(int handle, int subUnit, int switchFunction, int segment, int switchNumber,
                       int subSwitch, int action, int* state) {
    if (state == nullptr) return QVSW_ERR_NULL_POINTER;
    zero(state);
    return call(handle, [&](qvsw::Backend& b) {
        return b.operate_switch(handle, subUnit, switchFunction, segment, switchNumber, subSwitch, action,
                                state);
    });
}

int qvsw_resSetResistance(int handle, int subUnit, int mode, double ohms) {
    return call(handle, [&](qvsw::Backend& b) { return b.res_set(handle, subUnit, mode, ohms); });
}
int qvsw_resGetResistance(int handle, int subUnit, double* ohms) {
    if (ohms == nullptr) return QVSW_ERR_NULL_POINTER;
    *ohms = 0.0;
    return call(handle, [&](qvsw::Backend& b) { return b.res_get(handle, subUnit, ohms); });
}
int qvsw_resGetInfo(int handle, int subUnit, double* minOhms, double* maxOhms, double* accuracyPercent,
                    double* accuracyOhms) {
    if (minOhms == nullptr || maxOhms == nullptr || accuracyPercent == nullptr || accuracyOhms == nullptr)
        return QVSW_ERR_NULL_POINTER;
    *minOhms = *maxOhms = *accuracyPercent = *accuracyOhms = 0.0;
    return call(handle, [&](qvsw::Backend& b) {
        return b.res_info(handle, subUnit, minOhms, maxOhms, accuracyPercent, accuracyOhms);
    });
}

int qvsw_readCalibrationFP(int handle, int subUnit, int store, int offset, int count, double* values) {
    // values is left untouched before the call. Checks on store, offset and count are left to the
    // backend.
    if (values == nullptr) return QVSW_ERR_NULL_POINTER;
    return call(handle,
                [&](qvsw::Backend& b) { return b.cal_read(handle, subUnit, store, offset, count, values); });
}
int qvsw_writeCalibrationFP(int handle, int subUnit, int store, int offset, int count, const double* values) {
    if (values == nullptr) return QVSW_ERR_NULL_POINTER;
    return call(handle,
                [&](qvsw::Backend& b) { return b.cal_write(handle, subUnit, store, offset, count, values); });
}
int qvsw_readCalibrationDate(int handle, int subUnit, int store, int* year, int* day, int* interval) {
    if (year == nullptr || day == nullptr || interval == nullptr) return QVSW_ERR_NULL_POINTER;
    zero(year), zero(day), zero(interval);
    return call(handle, [&](qvsw::Backend& b) {
        return b.cal_date_read(handle, subUnit, store, year, day, interval);
    });
}
int qvsw_writeCalibrationDate(int handle, int subUnit, int store, int interval) {
    // Per the interface, the backend records the current date itself, and only the interval is
    // passed on.
    return call(handle, [&](qvsw::Backend& b) { return b.cal_date_write(handle, subUnit, store, interval); });
}
int qvsw_setCalibrationPoint(int handle, int subUnit, int index) {
    // The backend checks index and returns QVSW_ERR_BAD_CAL_POINT past the last point.
    return call(handle, [&](qvsw::Backend& b) { return b.cal_point(handle, subUnit, index); });
}

} // extern "C"
