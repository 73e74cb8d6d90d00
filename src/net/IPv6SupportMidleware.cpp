/*
 * Decides whether a server address is used as IPv4 or IPv6. GetIPv6 answers with the host, "&&"
 * and a kind; ChooseFromAnswer splits that answer, and GetIPType joins the two and falls back to
 * the given address as IPv4 on an exception.
 */
#include "net/IPv6SupportMidleware.h"

#include <arpa/inet.h>
#include <exception>
#include <netinet/in.h>

#include "diagnostics/Logger.h"

namespace GameFramework::Net {

std::string IPv6SupportMidleware::GetIPv6(const std::string& mHost, const std::string&) {
    in6_addr v6{};
    // inet_pton only parses the text and looks no name up, so a host name is answered with "ipv4".
    const bool literal6 = ::inet_pton(AF_INET6, mHost.c_str(), &v6) == 1;
    return mHost + (literal6 ? "&&ipv6" : "&&ipv4");
}

void IPv6SupportMidleware::ChooseFromAnswer(const std::string& answer, const std::string& serverIp,
                                           std::string& newServerIp, AddressFamily& mIPType) {
    newServerIp = serverIp;
    mIPType = AddressFamily::IPv4;
    const auto split = answer.find("&&");
    if (split == std::string::npos) return;
    std::string kind = answer.substr(split + 2);
    // Further parts are cut off: "host&&ipv6&&x" splits at 4, leaves "ipv6&&x", and is shortened
    // to "ipv6".
    if (const auto more = kind.find("&&"); more != std::string::npos) kind.resize(more);
    if (kind == "ipv6") {
        newServerIp = answer.substr(0, split);
        mIPType = AddressFamily::IPv6;
    }
}

void IPv6SupportMidleware::GetIPType(const std::string& serverIp, const std::string& serverPorts,
                                     std::string& newServerIp, AddressFamily& mIPType) {
    newServerIp = serverIp;
    mIPType = AddressFamily::IPv4;
    try {
        ChooseFromAnswer(GetIPv6(serverIp, serverPorts), serverIp, newServerIp, mIPType);
    } catch (const std::exception& e) {
        // Set again because the outputs may have been changed before the exception.
        newServerIp = serverIp;
        mIPType = AddressFamily::IPv4;
        Logger::LogError(std::string("GetIPv6 error:") + e.what());
    }
}

}  // namespace GameFramework::Net
