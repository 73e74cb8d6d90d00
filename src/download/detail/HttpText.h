// Failure texts and answer details shared by the single-file loaders.
#pragma once

#include <cstdint>
#include <string>

#include "platform/http/HttpRequest.h"

namespace GameFramework::detail {

// "--<kind>--" followed, when there is one, by the failure's type and
// message ("citadel.http.WebException---HTTP 404"), then a line break.
std::string FailureText(const std::string& step, const std::string& detail = {});
std::string TransferFailureText(const citadel::http::HttpRequest& request);

// The transfer was refused for its size or for the disk's free-space
// reserve (its partial file is to be removed).
bool IsLimitFailure(const citadel::http::HttpRequest& request);

// The options every update download shares: its byte limit and the disk
// reserve from the storage limits.
void ApplyDownloadLimits(citadel::http::RequestOptions& options);

// A 416 answer to a range from `resumePoint` that says the file is exactly
// that long ("bytes */<resumePoint>"): the file is already complete.
bool IsCompleteRangeAnswer(const citadel::http::HttpRequest& request, std::int64_t resumePoint);

}  // namespace GameFramework::detail
