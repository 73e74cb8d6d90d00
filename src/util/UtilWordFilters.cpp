// Util's word-filter entry points. The filters are made with make_shared
// rather than Tick::New: a filter only needs its tick while a fetch is in
// flight, and its request registers it then.
#include <cstddef>

#include "localization/ForbidString.h"
#include "localization/SensitiveString.h"
#include "util/Util.h"

using GameFramework::ForbidString;
using GameFramework::SensitiveString;

std::vector<std::shared_ptr<ForbidString>> Util::forbidList;
std::shared_ptr<SensitiveString> Util::sensitiveStr;

namespace {

// Scripts pass any number; a negative index names no list.
ForbidString* ForbidAt(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= Util::forbidList.size()) return nullptr;
    return Util::forbidList[static_cast<std::size_t>(index)].get();
}

SensitiveString& SensitiveFilter() {
    if (!Util::sensitiveStr) Util::sensitiveStr = std::make_shared<SensitiveString>();
    return *Util::sensitiveStr;
}

}  // namespace

void Util::ReqForbidConfig(const std::string& url, int index) {
    ForbidString* filter = ForbidAt(index);
    if (!filter) {
        forbidList.push_back(std::make_shared<ForbidString>());
        filter = forbidList.back().get();
    }
    filter->ReqForbidConfig(url);
}

bool Util::IsForbidConfigInit(int index) {
    const ForbidString* filter = ForbidAt(index);
    return filter && filter->IsForbidConfigInit();
}

bool Util::IsStringForbid(const std::string& str, int index) {
    const ForbidString* filter = ForbidAt(index);
    return filter && filter->IsForbid(str);
}

void Util::ReqSensitiveConfig(const std::string& url) { SensitiveFilter().ReqSensitiveConfig(url); }

bool Util::InitSensitiveString(const std::string& text) { return SensitiveFilter().InitSensitiveString(text); }

bool Util::IsSensitiveConfigInit() { return sensitiveStr && sensitiveStr->IsSensitiveConfigInit(); }

std::string Util::ReplaceSensitiveString(const std::string& str) {
    return sensitiveStr ? sensitiveStr->Replace(str) : str;
}
