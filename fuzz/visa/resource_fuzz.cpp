// Resource names as the operator types them: a parsed resource within the grammar's limits, or a
// reason, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qvvisa::Resource r;
    std::string why;
    if (!qvvisa::parse_resource(text, &r, &why)) {
        if (why.empty()) std::abort(); // a refusal always says why
        return 0;
    }
    using qvvisa::ResourceKind;
    const bool sound =
        r.board >= 0 && r.board <= 255 &&
        (r.kind != ResourceKind::TcpSocket || (r.port >= 1 && r.port <= 65535)) &&
        (r.kind != ResourceKind::Gpib || (r.primary >= 0 && r.primary <= 30 && r.secondary <= 30)) &&
        (r.kind != ResourceKind::Usb || (r.vendor <= 0xFFFF && r.product <= 0xFFFF)) &&
        (r.kind != ResourceKind::Serial || !r.path.empty()) &&
        ((r.kind != ResourceKind::TcpSocket && r.kind != ResourceKind::Vxi11) || !r.host.empty());
    if (!sound) std::abort();
    return 0;
}
