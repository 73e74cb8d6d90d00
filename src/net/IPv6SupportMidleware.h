// The address-family chooser. The platform's answer for a host is
// "address&&kind"; here it is the host itself with "ipv6" for an IPv6
// literal and "ipv4" for everything else.
#pragma once

#include <string>

#include "net/Socket.h"

namespace GameFramework::Net {

class IPv6SupportMidleware {
public:
    static std::string GetIPv6(const std::string& mHost, const std::string& mPort);
    // newServerIp = serverIp and IPv4 unless the answer's second part is
    // "ipv6", which selects its first part and IPv6. A failure inside is
    // logged as "GetIPv6 error:..." and the defaults stand.
    static void GetIPType(const std::string& serverIp, const std::string& serverPorts, std::string& newServerIp,
                          AddressFamily& mIPType);
    // The choice GetIPType makes from a platform answer ("address&&kind").
    static void ChooseFromAnswer(const std::string& answer, const std::string& serverIp, std::string& newServerIp,
                                 AddressFamily& mIPType);
};

}  // namespace GameFramework::Net
