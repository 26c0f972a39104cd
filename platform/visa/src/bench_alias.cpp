// The virtual bench's SCPI instruments answer under the resources its bench file gives them;
// the emulator library (beside this one) starts them and says where each one listens.
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "builtin.h"

namespace qvvisa {

namespace {

using resolve_fn = int (*)(const char* resource, char* live, int size);
using list_fn = int (*)(char* resources, int size);

std::string own_directory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&bench_alias), &info) == 0 || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void* emulators() {
    static void* h = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        h = dlopen((own_directory() + "libqvscpibench.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!h) h = dlopen("libqvscpibench.so", RTLD_NOW | RTLD_GLOBAL);
    });
    return h;
}

resolve_fn resolver() {
    void* h = emulators();
    return h ? reinterpret_cast<resolve_fn>(dlsym(h, "qvscpi_bench_resource")) : nullptr;
}

} // namespace

int bench_alias(const std::string& resource, std::string* live) {
    const char* bench = std::getenv("QVRLX_BENCH");
    if (!bench || !*bench) return 0;
    resolve_fn fn = resolver();
    if (!fn) return 0;
    char buffer[256] = "";
    int known = fn(resource.c_str(), buffer, sizeof buffer);
    if (known != 0) *live = buffer;
    return known;
}

std::vector<std::string> bench_resources() {
    const char* bench = std::getenv("QVRLX_BENCH");
    void* h = bench && *bench ? emulators() : nullptr;
    auto fn = h ? reinterpret_cast<list_fn>(dlsym(h, "qvscpi_bench_resources")) : nullptr;
    if (!fn) return {};
    std::string text(16384, '\0');
    if (fn(text.data(), static_cast<int>(text.size())) <= 0) return {};
    text.resize(text.find('\0'));
    std::vector<std::string> list;
    for (std::size_t at = 0, nl; at < text.size(); at = nl + 1) {
        nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        if (nl > at) list.push_back(text.substr(at, nl - at));
    }
    return list;
}

} // namespace qvvisa
