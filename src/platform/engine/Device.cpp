/*
 * Answers questions about the host from Linux sources: sysfs and procfs files, uname, sysinfo and
 * getifaddrs. The identifier alone is kept, through the settings store; the rest is asked for anew
 * on each call. The two network queries first look at one mutex-guarded override and go to the
 * system only when no override list is set. A source that cannot be read yields a plain fallback
 * value.
 */
#include "platform/engine/Device.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <fstream>
#include <mutex>
#include <random>

#include "platform/engine/SettingsStore.h"

namespace citadel::engine {
namespace {

constexpr const char* kIdKey = "citadel.device_id";

// ipv6 counts only while addresses holds a list. An empty list is still an override and stands for
// a machine without addresses.
struct NetworkOverride {
    std::mutex mutex;
    std::optional<std::vector<NetworkAddress>> addresses;
    bool ipv6 = true;
};

NetworkOverride& Override() {
    static NetworkOverride state;
    return state;
}

std::string& Clipboard() {
    static std::string text;
    return text;
}

// Each of the 8 draws gives its low 16 bits, lowest nibble first, so 8 x 4 makes the 32 digits
// Device::id checks for. A draw ending in 0x12ab appends "ba21".
std::string NewIdentifier() {
    std::random_device entropy;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 8; ++i) {
        unsigned value = entropy();
        for (int nibble = 0; nibble < 4; ++nibble) {
            id += kHex[value & 0xF];
            value >>= 4;
        }
    }
    return id;
}

// A file that cannot be opened gives an empty string, which model() turns into its fallback.
std::string FirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

// Gives nothing for entries without an address and for other families, such as the AF_PACKET
// entries getifaddrs also lists on Linux.
std::optional<NetworkAddress> ToAddress(const ifaddrs& entry) {
    if (!entry.ifa_addr) return std::nullopt;
    // The IPv6 text size is the larger one, so the buffer fits both families.
    char text[INET6_ADDRSTRLEN] = {};
    NetworkAddress address;
    address.interfaceName = entry.ifa_name ? entry.ifa_name : "";
    if (entry.ifa_addr->sa_family == AF_INET) {
        const auto* in4 = reinterpret_cast<const sockaddr_in*>(entry.ifa_addr);
        if (!inet_ntop(AF_INET, &in4->sin_addr, text, sizeof text)) return std::nullopt;
    } else if (entry.ifa_addr->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry.ifa_addr);
        if (!inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text)) return std::nullopt;
        address.ipv6 = true;
    } else {
        return std::nullopt;
    }
    address.address = text;
    return address;
}

}  // namespace

std::string Device::id() {
    SettingsStore& settings = SettingsStore::Default();
    std::string id = settings.GetString(kIdKey);
    // A missing identifier or one of another length is replaced and stored, so the next call finds
    // the new one.
    if (id.size() == 32) return id;
    id = NewIdentifier();
    settings.SetString(kIdKey, id);
    return id;
}

std::string Device::model() {
    const std::string product = FirstLine("/sys/class/dmi/id/product_name");
    return product.empty() ? "Linux PC" : product;
}

std::string Device::operatingSystem() {
    utsname name{};
    if (uname(&name) != 0) return "Linux";
    return std::string(name.sysname) + " " + name.release;
}

std::int64_t Device::memoryMegabytes() {
    struct sysinfo info{};
    if (sysinfo(&info) != 0) return 0;
    // Widened before multiplying, since totalram counts units of mem_unit bytes: 2097152 units of
    // 4096 bytes give 8192.
    return static_cast<std::int64_t>(info.totalram) * info.mem_unit / (1024 * 1024);
}

std::vector<NetworkAddress> Device::NetworkAddresses() {
    {
        // The list is copied out under the lock, which ends with this block, so the system query
        // below runs without it.
        std::lock_guard lock(Override().mutex);
        if (Override().addresses) return *Override().addresses;
    }
    std::vector<NetworkAddress> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
        if (auto address = ToAddress(*entry)) addresses.push_back(std::move(*address));
    freeifaddrs(list);
    return addresses;
}

bool Device::SupportsIpv6() {
    {
        std::lock_guard lock(Override().mutex);
        if (Override().addresses) return Override().ipv6;
    }
    // The kernel provides this file only with IPv6 support loaded, so opening it is the whole
    // test.
    std::ifstream probe("/proc/net/if_inet6");
    return probe.good();
}

void Device::OverrideNetwork(std::optional<std::vector<NetworkAddress>> addresses, bool ipv6) {
    // Both fields change under one lock, so a query never pairs a new list with an old flag.
    std::lock_guard lock(Override().mutex);
    Override().addresses = std::move(addresses);
    Override().ipv6 = ipv6;
}

std::string Device::clipboardText() { return Clipboard(); }
void Device::SetClipboardText(std::string text) { Clipboard() = std::move(text); }

}  // namespace citadel::engine
