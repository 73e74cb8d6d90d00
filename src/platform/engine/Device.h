// The machine the client runs on, as reports describe it: a stable
// identifier, the model and system names, memory, network addresses, and
// the text clipboard.
//
// The identifier is made once (128 random bits as 32 lower-case hex digits)
// and kept in the default settings store under "citadel.device_id", so it
// stays the same across runs until the settings are wiped. A headless host
// has no shared clipboard: the clipboard is the process's own.
// Main thread only, except NetworkAddresses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace citadel::engine {

struct NetworkAddress {
    std::string interfaceName;
    bool ipv6 = false;
    std::string address;  // text form ("192.168.1.20", "fe80::1")
};

class Device {
public:
    static std::string id();
    // The maker's product name when the system tells it, else "Linux PC".
    static std::string model();
    // "Linux <kernel release>".
    static std::string operatingSystem();
    // Physical memory in MiB (0 when unknown).
    static std::int64_t memoryMegabytes();

    // Every unicast address of every interface, in the order the system
    // lists them (interfaces that are down included). Any thread.
    static std::vector<NetworkAddress> NetworkAddresses();
    // Whether the system has IPv6 at all.
    static bool SupportsIpv6();
    // Replaces the system's list (and IPv6 support) until reset with
    // nullopt: for checking address choices on a known machine layout.
    static void OverrideNetwork(std::optional<std::vector<NetworkAddress>> addresses, bool ipv6 = true);

    static std::string clipboardText();
    static void SetClipboardText(std::string text);
};

}  // namespace citadel::engine
