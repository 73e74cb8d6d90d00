// Signed content end to end: a content tree packaged and signed by the
// packaging library, served on 127.0.0.1, its catalogue files fetched over
// HTTP and read by the catalogue, its bundle fetched by the loader.
#include <gtest/gtest.h>

#include <filesystem>

#include "assets/BundleLoader.h"
#include "assets/BundleManager.h"
#include "assets/SignedContent.h"
#include "crypto/Base64.h"
#include "crypto/ContentSignature.h"
#include "crypto/pack/ContentPackage.h"
#include "crypto/pack/ContentSigning.h"
#include "platform/http/HttpClient.h"
#include "support/HttpTestServer.h"
#include "support/LogCapture.h"
#include "support/ScopedLimits.h"
#include "BundleFixture.h"

namespace GameFramework {
namespace {

using citadel::testing::ScopedBuildSetting;
namespace fs = std::filesystem;

// Builds a two-bundle content tree, signs it, serves it over a local HTTP server and drives the
// real download and load path against it. The fixture does the building, signing and serving; each
// test then sets a public key as a build setting, downloads the catalogue with its manifest and
// signature, and either loads a bundle or checks a file directly. Tampering is done by placing a
// changed body over a served path or by rewriting a file on disk. The key has to be set before the
// catalogue is read, and the catalogue read before a bundle is checked against it.
constexpr std::uint32_t kVersion = 3;
const std::string kCatalogue = citadel::crypto::REMOTE_CATALOGUE_NAME;

class SignedContentTest : public testing::BundleFixture {
protected:
    void SetUp() override {
        // The order matters: the content is written before it is packaged, the server tree is
        // signed after it exists, and the URLs in ResetManager are taken once the server is
        // serving.
        BundleFixture::SetUp();
        dir.Write("content/UI/Main/main.txt", "signed text");
        dir.Write("content/UI/Other/other.txt", "other text");
        citadel::crypto::PackageOptions options;
        options.content = dir / "content";
        options.out = dir / "package";
        options.server = dir / "server";
        options.version = kVersion;
        citadel::crypto::BuildPackage(options);
        publicKey = citadel::crypto::GenerateContentKey(dir / "keys/content.pem");
        citadel::crypto::SignServerTree(dir / "server", kCatalogue, dir / "keys/content.pem");
        server.ServeFolder(dir.path() / "server");
        ResetManager();
    }
    // A fresh bundle manager (every record gone) on the same content server.
    void ResetManager() {
        BundleManager::ResetForTests();
        BundleLoader::Config().remoteBundleUrl = server.Url("/");
        // The backup is a subfolder of the same server, so a test can replace its files and count
        // its requests apart from those of the main address.
        BundleLoader::Config().remoteBundleUrl_backup = server.Url("backup/");
    }
    void TearDown() override {
        // The manager is reset while the server is still up, and the base fixture is torn down
        // last, the reverse of SetUp.
        BundleManager::ResetForTests();
        server.Stop();
        BundleFixture::TearDown();
    }

    // The catalogue and the files beside it, downloaded into the data
    // folder as the scripts do; then read by the catalogue.
    bool FetchAndReadCatalogue() {
        // The three files are fetched one after another, and a failed fetch does not end the loop:
        // the verdict is left to InitRemoteBundleVersion, which then meets whatever is on disk.
        const std::string local = dir / "data/catalogue/" + kCatalogue;
        for (const std::string suffix : {"", citadel::crypto::MANIFEST_SUFFIX, citadel::crypto::SIGNATURE_SUFFIX}) {
            citadel::http::RequestOptions options;
            options.url = server.Url(kCatalogue + suffix);
            options.sink = citadel::http::BodySink::File;
            options.filePath = local + suffix;
            auto request = citadel::http::HttpClient::Shared().Start(options);
            request.Wait(std::chrono::seconds(10));
            // Without this, a copy left by an earlier call could stand in for the file that failed
            // to arrive.
            if (!request.Succeeded()) fs::remove(local + suffix);
        }
        return BundleCfg::InitRemoteBundleVersion(kVersion, local);
    }

    // The folder b_3 carries kVersion as a literal, as do the request paths and the catalogue text
    // in the tests below, so changing the constant means changing them too.
    std::string ServedBundle() const { return dir.Read("server/b_3/ui/main.respak"); }

    // Remote_Only keeps a stored copy from answering the load. The callback holds a reference to
    // calls, so the caller's counter has to outlive the load.
    BundleInfoPtr Load(const std::string& path, int& calls) {
        BundleCfg::SetBundleLoadType(path, Remote_Only);
        BundleManager::LoadBundleAsync(path, [&calls](BundleInfoPtr) { ++calls; });
        return BundleManager::GetBundleInfo(path, false);
    }

    std::string publicKey;
    citadel::testing::HttpTestServer server;
};

TEST_F(SignedContentTest, TheRightKeyLoadsTheSignedBundle) {
    ScopedBuildSetting key("content_public_key", publicKey);
    // Capturing starts before the catalogue is read, because the first of the two expected
    // messages comes from that step.
    citadel::testing::LogCapture log;
    ASSERT_TRUE(FetchAndReadCatalogue());
    EXPECT_EQ(BundleCfg::GetBundleVersion("ui/main"), kVersion);
    int calls = 0;
    const auto info = Load("UI/Main", calls);
    ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
    ASSERT_TRUE(info->IsLoaded());
    EXPECT_EQ(info->GetAsset()->text(), "signed text");
    EXPECT_TRUE(log.Contains("content verified: the catalogue of version 3 with 2 bundles"));
    EXPECT_TRUE(log.Contains("content verified: ui/main matches its signed SHA-256"));
}

TEST_F(SignedContentTest, ATamperedCatalogueAWrongKeyOrAMissingSignatureIsRefused) {
    const std::string otherKey = citadel::crypto::GenerateContentKey(dir / "keys/other.pem");
    std::string raised = dir.Read("server/" + kCatalogue);
    // Both texts are 9 characters long, so only the version digit changes, from 3 to 9, and the
    // catalogue stays readable. Its refusal therefore comes from the signature check and not from
    // a parsing error.
    raised.replace(raised.find("ui/main:3"), 9, "ui/main:9");
    struct Case {
        const char* name;
        std::string key;
        std::function<void()> tamper;
        bool applied;
    };
    // The same key as a DER public key (what a PEM file's body holds).
    const std::string der = citadel::crypto::Base64Encode(std::string("\x30\x2a\x30\x05\x06\x03\x2b\x65\x70\x03\x21\x00", 12) +
                                                          *citadel::crypto::Base64Decode(publicKey));
    // The tamper functions run later, inside the loop, and capture locals by reference. The
    // manifest case only appends a line: the original lines stay correct, yet the whole file must
    // be refused.
    const Case cases[] = {
        {"the right key", publicKey, [] {}, true},
        {"the right key, DER form", der, [] {}, true},
        {"a wrong key", otherKey, [] {}, false},
        {"a tampered catalogue", publicKey, [&] { server.Put("/" + kCatalogue, raised); }, false},
        {"a tampered manifest", publicKey,
         [&] { server.Put("/" + kCatalogue + ".sha256", dir.Read("server/" + kCatalogue + ".sha256") + "x:1:00\n"); },
         false},
        {"no signature", publicKey, [&] { server.Put("/" + kCatalogue + ".sig", ""); }, false},
        {"no key configured: unsigned, as before", "", [&] { server.Put("/" + kCatalogue + ".sig", ""); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the version applied by the previous case; otherwise a refused catalogue could
        // still report 3 where 0 is expected.
        BundleCfg::ResetForTests();
        // Drops the bodies placed by the previous case, so that the signed files of the served
        // folder are seen again before this case tampers with one.
        server.Remove("/" + kCatalogue);
        server.Remove("/" + kCatalogue + ".sha256");
        server.Remove("/" + kCatalogue + ".sig");
        c.tamper();
        ScopedBuildSetting key("content_public_key", c.key);
        EXPECT_EQ(FetchAndReadCatalogue(), c.applied);
        EXPECT_EQ(BundleCfg::GetBundleVersion("ui/main"), c.applied ? kVersion : 0u);
    }
}

TEST_F(SignedContentTest, ATamperedBundleIsRetriedThenFetchedFromTheBackupAndNeverLoaded) {
    ScopedBuildSetting key("content_public_key", publicKey);
    ASSERT_TRUE(FetchAndReadCatalogue());
    std::string tampered = ServedBundle();
    const auto at = tampered.find("signed text");
    ASSERT_NE(at, std::string::npos);
    tampered[at] = 'S';  // same size, still a well-formed bundle
    server.Put("/b_3/ui/main.respak", tampered);
    // Both addresses give the changed bundle, so no fetch can succeed and the load has to end in
    // its error state.
    server.Put("/backup/b_3/ui/main.respak", tampered);
    citadel::testing::LogCapture log;
    int calls = 0;
    const auto info = Load("UI/Main", calls);
    ASSERT_TRUE(StepUntil([&] { return info->InLoadErrorTime(); }));
    EXPECT_FALSE(info->IsLoaded());
    EXPECT_TRUE(log.Contains("ui/main does not match its signed SHA-256"));
    // The main address is asked 6 times, the first try and five more, and the backup once: 7
    // refused downloads before the error state.
    EXPECT_EQ(server.RequestCount("/b_3/ui/main.respak"), 6u);
    EXPECT_EQ(server.RequestCount("/backup/b_3/ui/main.respak"), 1u);
    // A refused download must leave neither a stored file nor a cached version, or a later load
    // could pick it up.
    EXPECT_FALSE(fs::exists(AssetConst::GetBundleCachePath("ui/main")));
    EXPECT_EQ(BundleCfg::GetCacheBundleVersion("ui/main"), 0u);

    // A stored copy changed on disk is passed over and fetched again.
    server.Remove("/b_3/ui/main.respak");
    // Clears the failed record. The backup still holds the tampered bundle, so the good copy can
    // only come from the main address.
    ResetManager();
    int again = 0;
    const auto fresh = Load("UI/Main", again);
    ASSERT_TRUE(StepUntil([&] { return again == 1; }));
    ASSERT_TRUE(fresh->IsLoaded());
    // Forgets the loaded bundle, so the next load has to look at the file on disk.
    ResetManager();
    const std::string stored = AssetConst::GetBundleCachePath("ui/main");
    std::string bytes = dir.Read(fs::relative(stored, dir.path()).string());
    bytes[bytes.find("signed text")] = 'S';
    dir.Write(fs::relative(stored, dir.path()).string(), bytes);
    // The Load helper would set Remote_Only and never consult the stored copy, so this load is
    // started by hand.
    BundleCfg::SetBundleLoadType("ui/main", Cache_Priority);
    const std::size_t before = server.RequestCount("/b_3/ui/main.respak");
    int third = 0;
    BundleManager::LoadBundleAsync("UI/Main", [&third](BundleInfoPtr) { ++third; });
    const auto reloaded = BundleManager::GetBundleInfo("UI/Main", false);
    ASSERT_TRUE(StepUntil([&] { return third == 1; }));
    ASSERT_TRUE(reloaded->IsLoaded());
    EXPECT_EQ(reloaded->GetAsset()->text(), "signed text");
    // The path was requested earlier too, hence the difference: one more request shows that the
    // stored copy was rejected and that the first new download was accepted.
    EXPECT_EQ(server.RequestCount("/b_3/ui/main.respak"), before + 1);
}

// A copy checked once and then changed is checked again, even when the
// change keeps its size and modification time (a download renamed over it
// or a rewrite within one tick of the file clock).
TEST_F(SignedContentTest, AFileChangedAfterItsCheckIsCheckedAgain) {
    ScopedBuildSetting key("content_public_key", publicKey);
    ASSERT_TRUE(FetchAndReadCatalogue());
    const std::string good = ServedBundle();
    std::string tampered = good;
    // Changing the case of one letter keeps the size equal, so size cannot reveal the change in
    // any case below.
    tampered[tampered.find("signed text")] = 'S';
    struct Case {
        const char* name;
        std::string first;
        std::string second;
        bool renamed;
    };
    const Case cases[] = {
        {"a good copy rewritten in place", good, tampered, false},
        {"a tampered copy replaced by a good download", tampered, good, true},
        {"a good copy replaced by a tampered one", good, tampered, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Write("copy/main.respak", c.first);
        std::string why;
        // The first check gives the verifier a verdict it might remember; the second must not
        // repeat it for the new bytes.
        EXPECT_EQ(SignedContent::VerifyBundleFile("ui/main", file, why), c.first == good);
        const auto stamp = fs::last_write_time(file);
        if (c.renamed) {
            fs::rename(dir.Write("copy/main.respak.new", c.second), file);
        } else {
            dir.Write("copy/main.respak", c.second);
        }
        // Puts back the time read after the first check, so size and modification time both match
        // the file already checked.
        fs::last_write_time(file, stamp);
        EXPECT_EQ(SignedContent::VerifyBundleFile("ui/main", file, why), c.second == good) << why;
    }
}

}  // namespace
}  // namespace GameFramework
