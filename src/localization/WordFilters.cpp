#include "diagnostics/Logger.h"
#include "localization/ForbidString.h"
#include "localization/SensitiveString.h"
#include "localization/WordLists.h"
#include "platform/engine/Utf16.h"

namespace GameFramework {
namespace {

// A finished fetch unregisters the tick; a new request must bring it back
// even when the manager still lists it with isValid cleared (it would be
// dropped in the next pass otherwise).
void Rearm(Common::Utils::Tick& tick) {
    tick.isValid = true;
    if (!Common::Utils::TickManager::GetIns().IsRegister(&tick)) tick.Register();
}

}  // namespace

void ForbidString::ReqForbidConfig(const std::string& url) {
    _www.Start(url);
    Rearm(*this);
}

bool ForbidString::ParseList(const std::string& text) {
    std::string error;
    auto parsed = ForbidPatterns::Compile(ParseForbidLines(text), &error);
    if (!parsed) {
        Logger::LogError("forbidden word list rejected, the previous one stays: {0}", error);
        return false;
    }
    forbidArray = std::move(parsed);
    return true;
}

bool ForbidString::IsForbid(const std::string& str) const { return forbidArray && forbidArray->IsForbid(str); }

std::string ForbidString::Replace(const std::string& str) const {
    return forbidArray ? forbidArray->Replace(str) : str;
}

void ForbidString::Update(float) {
    bool failed = false;
    const auto body = _www.Poll(failed);
    if (!body) return;
    if (!failed) ParseList(*body);
    Common::Utils::TickManager::GetIns().UnRegister(this);
}

void SensitiveString::ReqSensitiveConfig(const std::string& url) {
    _www.Start(url);
    Rearm(*this);
}

bool SensitiveString::InitSensitiveString(const std::string& text) {
    auto words = std::make_shared<std::vector<std::string>>(SplitWordListLines(text));
    std::size_t longest = 0;
    for (const auto& w : *words) longest = std::max(longest, citadel::engine::Utf16Length(w));
    _masker = std::make_shared<const SensitiveMasker>(*words);
    _longestWord = longest;
    strArray = std::move(words);
    return true;
}

std::string SensitiveString::Replace(const std::string& str) {
    if (!strArray) return str;
    // The table grows while any word is at least as long as it; words are
    // met in list order, but only the longest decides the final size.
    while (_longestWord >= static_cast<std::size_t>(starArrayCount)) starArrayCount = 2 * starArrayCount + 1;
    return _masker->Mask(str);
}

void SensitiveString::Update(float) {
    bool failed = false;
    const auto body = _www.Poll(failed);
    if (!body) return;
    if (!failed) InitSensitiveString(*body);
    Common::Utils::TickManager::GetIns().UnRegister(this);
}

}  // namespace GameFramework
