/*
 * Builds the failure texts of the single-file loaders, fills in their storage limits and
 * recognises two special outcomes of a request: a refusal by those limits, and a range answer
 * meaning that nothing is left to fetch.
 */
#include "download/detail/HttpText.h"

#include <charconv>

#include "platform/engine/StorageLimits.h"

namespace GameFramework::detail {

using citadel::http::ErrorKind;
using citadel::http::HttpRequest;

std::string FailureText(const std::string& step, const std::string& detail) {
    if (detail.empty()) return step;
    return step + "citadel.http.WebException---" + detail + "\n";
}

std::string TransferFailureText(const HttpRequest& request) {
    const ErrorKind kind = request.Kind();
    return FailureText("--" + std::string(citadel::http::ErrorKindName(kind)) + "--", request.Error());
}

bool IsLimitFailure(const HttpRequest& request) {
    return request.Kind() == ErrorKind::TooLarge || request.Kind() == ErrorKind::NoSpace;
}

void ApplyDownloadLimits(citadel::http::RequestOptions& options) {
    options.maxBytes = citadel::engine::StorageLimits::DownloadMaxBytes();
    options.keepFreeBytes = citadel::engine::StorageLimits::FreeSpaceReserve();
}

bool IsCompleteRangeAnswer(const HttpRequest& request, std::int64_t resumePoint) {
    if (request.Status() != 416 || resumePoint <= 0) return false;
    const std::string range = request.Header("content-range");
    const auto star = range.find("*/");
    if (star == std::string::npos) return false;
    std::int64_t total = -1;
    const char* begin = range.data() + star + 2;
    const char* end = range.data() + range.size();
    const auto [ptr, ec] = std::from_chars(begin, end, total);
    // The number must run to the end of the header, so "500x" is rejected although 500 parses.
    return ec == std::errc() && ptr == end && total == resumePoint;
}

}  // namespace GameFramework::detail
