// The instrument search behind the "Find" action and --list-instruments. Every candidate is asked
// *IDN? over its own link on a thread of its own, and the search returns at its time-out with
// whatever answered: an instrument that never answers (or a discovery that hangs) costs nothing.
#include <lxi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "builtin.h"
#include "transport.h"

namespace qvvisa {

namespace {

struct Search {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::string> found; // resource -> identification
    int running = 0;
};

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

// *IDN? over the VISA calls of this layer (an installed VISA library, or the built-in links).
std::string identify(const std::string& resource, unsigned timeoutMs) {
    ViSession rm = VI_NULL, vi = VI_NULL;
    if (viOpenDefaultRM(&rm) != VI_SUCCESS) return {};
    std::string reply;
    if (viOpen(rm, resource.c_str(), 0, timeoutMs, &vi) == VI_SUCCESS) {
        viSetAttribute(vi, VI_ATTR_TMO_VALUE, timeoutMs);
        static const unsigned char query[] = "*IDN?\n";
        ViUInt32 n = 0;
        if (viWrite(vi, query, sizeof query - 1, &n) == VI_SUCCESS) {
            reply.resize(256);
            if (viRead(vi, reinterpret_cast<unsigned char*>(reply.data()), 256, &n) >= 0)
                reply.resize(n);
            else
                reply.clear();
        }
    }
    viClose(rm);
    return trimmed(reply);
}

std::vector<std::string> serial_adapters() {
    std::vector<std::string> list;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0)
            list.push_back("ASRL" + entry.path().string() + "::INSTR");
    }
    return list;
}

// liblxi reports through plain callbacks: they write into the search running at the time.
std::mutex lxi_mutex;
std::shared_ptr<Search> lxi_search;
bool lxi_busy = false;

void add_found(const std::string& resource, const std::string& id) {
    std::lock_guard lock(lxi_mutex);
    if (!lxi_search) return;
    std::lock_guard l(lxi_search->mutex);
    lxi_search->found.emplace(resource, trimmed(id));
    lxi_search->changed.notify_all();
}

void on_broadcast(const char*, const char*) {}

void on_device(const char* address, const char* id) {
    if (address) add_found(std::string("TCPIP0::") + address + "::inst0::INSTR", id ? id : "");
}

void on_service(const char* address, const char* id, const char* service, int port) {
    if (!address || !service) return;
    const std::string s = service;
    std::string resource;
    if (s.find("hislip") != std::string::npos)
        resource = std::string("TCPIP0::") + address + "::hislip0" +
                   (port == 4880 ? "" : "," + std::to_string(port)) + "::INSTR";
    else if (s.find("vxi-11") != std::string::npos)
        resource = std::string("TCPIP0::") + address + "::inst0::INSTR";
    else if (s.find("scpi-raw") != std::string::npos)
        resource = std::string("TCPIP0::") + address + "::" + std::to_string(port) + "::SOCKET";
    if (!resource.empty()) add_found(resource, id ? id : "");
}

// VXI-11 broadcast and mDNS through liblxi, on a thread that may outlive the search.
void discover_lan(const std::shared_ptr<Search>& search, unsigned timeoutMs) {
    {
        std::lock_guard lock(lxi_mutex);
        if (lxi_busy) return; // an earlier search is still waiting on the network
        lxi_busy = true;
        lxi_search = search;
    }
    {
        std::lock_guard l(search->mutex);
        ++search->running;
    }
    std::thread([search, timeoutMs] {
        static std::once_flag once;
        std::call_once(once, [] { lxi_init(); });
        lxi_info_t info{on_broadcast, on_device, on_service};
        const int each = static_cast<int>(std::max(100u, timeoutMs / 2));
        lxi_discover(&info, each, DISCOVER_VXI11);
        lxi_discover(&info, each, DISCOVER_MDNS);
        {
            std::lock_guard lock(lxi_mutex);
            lxi_busy = false;
            lxi_search.reset();
        }
        std::lock_guard l(search->mutex);
        --search->running;
        search->changed.notify_all();
    }).detach();
}

int order(const std::string& resource) {
    for (const auto& [prefix, rank] :
         {std::pair{"TCPIP", 0}, std::pair{"ASRL", 1}, std::pair{"USB", 2}, std::pair{"GPIB", 3}})
        if (resource.rfind(prefix, 0) == 0) return rank;
    return 4;
}

} // namespace

std::vector<FoundInstrument> find_instruments(unsigned timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto search = std::make_shared<Search>();
    discover_lan(search, timeoutMs);
    std::vector<std::string> candidates = bench_resources();
    for (auto* more : {serial_adapters, usbtmc_resources})
        for (auto& r : more())
            candidates.push_back(std::move(r));
    for (const std::string& resource : candidates) {
        {
            std::lock_guard l(search->mutex);
            ++search->running;
        }
        std::thread([search, resource, timeoutMs] {
            // leaves room for the reply to arrive before the search ends
            std::string id = identify(resource, timeoutMs * 3 / 4);
            std::lock_guard l(search->mutex);
            if (!id.empty()) search->found.emplace(resource, id);
            --search->running;
            search->changed.notify_all();
        }).detach();
    }
    std::unique_lock lock(search->mutex);
    search->changed.wait_until(lock, deadline, [&] { return search->running == 0; });
    std::vector<FoundInstrument> list;
    for (const auto& [resource, id] : search->found)
        list.push_back({resource, id});
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return order(a.resource) < order(b.resource); });
    return list;
}

} // namespace qvvisa
