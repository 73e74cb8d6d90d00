// The target files that a single-file download is writing right now, so that
// two downloads (of any of the loaders) never write one file at once.
#pragma once

#include <string>

namespace GameFramework::detail {

// Claims `path` for one writer; false when another holds it.
bool ClaimFile(const std::string& path);
void ReleaseFile(const std::string& path);

// The saved validator (ETag or Last-Modified of the first answer) of a
// partly downloaded file, kept beside it as "<file>.validator" so that a
// later download - also in a later run - resumes only the same version.
std::string ReadValidator(const std::string& path);
void WriteValidator(const std::string& path, const std::string& validator);
void RemoveValidator(const std::string& path);

// Removes a download refused for its size or the disk reserve: the file and
// its validator (what arrived is never resumed).
void RemovePartialDownload(const std::string& path);

}  // namespace GameFramework::detail
