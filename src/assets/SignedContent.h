// The client's side of signed content. When the build settings name a
// public key (content_public_key), a remote catalogue is applied only when
// the manifest and signature beside it (<catalogue>.sha256, <catalogue>.sig;
// see crypto/ContentSignature.h) verify and agree with it, and a downloaded
// bundle is stored or opened only when its SHA-256 is the manifest's. Without
// a key nothing is checked, as before, and the start-up line says so.
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace GameFramework {

struct ParsedCatalogue;

class SignedContent {
public:
    // A public key is configured.
    static bool Enabled();
    // Logs whether content is verified or unsigned (once per launch).
    static void LogState();

    // The lines of the catalogue at `path` (as FileTool.ReadAllLines gives
    // them); when signing is on, only when its signature verifies. nullopt
    // with `why` set otherwise. The verified manifest waits for `Accept`.
    static std::optional<std::vector<std::string>> ReadCatalogue(const std::string& path, std::string& why);
    // When signing is on: whether the manifest read with the catalogue names
    // every bundle of `catalogue` at its version; if so it becomes the
    // manifest downloads are checked against. True when signing is off.
    static bool Accept(const ParsedCatalogue& catalogue, std::string& why);

    // Whether `file` holds the signed bytes of `bundlePath`: always when
    // signing is off; otherwise its SHA-256 must be the accepted manifest's.
    static bool VerifyBundleFile(const std::string& bundlePath, const std::string& file, std::string& why);

    static void ResetForTests();
};

}  // namespace GameFramework
