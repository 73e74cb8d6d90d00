// The download paths against a real content server (nginx on 127.0.0.1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "crypto/EncryptUtil.h"
#include "download/DownLoadFile.h"
#include "download/DownloadTestSupport.h"
#include "download/MultiDownloader.h"
#include "support/NginxServer.h"
#include "support/TempDir.h"

namespace GameFramework {
namespace {

using citadel::testing::NginxServer;
using citadel::testing::Pattern;
using citadel::testing::TempDir;
using citadel::testing::WaitFor;
namespace fs = std::filesystem;

// Serves the folder `site` through nginx and downloads into the separate folder `local`, so a
// served file and its copy can be compared under the same name.
class NginxDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip leaves SetUp before `server` is created. The test body is then not run, but
        // TearDown still is, so TearDown must not use `server`.
        if (!NginxServer::Available()) GTEST_SKIP() << "nginx is not installed (scripts/install-deps.sh)";
        DownLoadFile::Reset();
        MultiDownloader::Reset();
        DownLoadFile::StartDownThreader();
        server = std::make_unique<NginxServer>(site.path());
        ASSERT_TRUE(server->Running()) << server->Error();
    }
    void TearDown() override {
        DownLoadFile::Reset();
        MultiDownloader::Reset();
    }
    // Downloads one path to a file under `local` and returns the final status. An earlier download
    // is stopped first, and a file already there is left in place, which is how the tests bring
    // about a resumed download.
    int Fetch(const std::string& path, const std::string& file) {
        DownLoadFile::Stop();
        EXPECT_TRUE(DownLoadFile::DownLoad(server->Url(path), local / file, 0));
        // A WebLoader failure passes through 4 (the error) on its way to 3.
        EXPECT_TRUE(WaitFor([] {
            const int status = DownLoadFile::downStatus;
            return status == DownLoadFile::STATUS_FINISHED || status == DownLoadFile::STATUS_ENDED;
        }));
        return DownLoadFile::downStatus;
    }
    static std::string Md5(const std::string& file) { return Core::Utilities::EncryptUtil::GetfileMD5(file); }

    // Members are destroyed in reverse order, so the server goes before the folder it serves from.
    TempDir site;
    TempDir local;
    std::unique_ptr<NginxServer> server;
};

TEST_F(NginxDownloadTest, AFreshAPartialAndACompleteFileAllEndByteIdentical) {
    const std::string content = Pattern(5 << 20);
    const std::string served = site.Write("update/big.bin", content);
    EXPECT_EQ(Fetch("/update/big.bin", "fresh.bin"), DownLoadFile::STATUS_FINISHED) << DownLoadFile::downError();
    EXPECT_EQ(Md5(local / "fresh.bin"), Md5(served));

    // The first 1234567 of 5242880 bytes, taken from the real content, so only the other 4008313
    // are needed. A download that appended at the wrong place would change the checksum.
    local.Write("partial.bin", content.substr(0, 1234567));
    EXPECT_EQ(Fetch("/update/big.bin", "partial.bin"), DownLoadFile::STATUS_FINISHED) << DownLoadFile::downError();
    EXPECT_EQ(Md5(local / "partial.bin"), Md5(served));

    // The whole file is present: nginx answers 416 and the download ends at once.
    EXPECT_EQ(Fetch("/update/big.bin", "partial.bin"), DownLoadFile::STATUS_FINISHED) << DownLoadFile::downError();
    // The total must be the full length of the file even though this answer delivered none of its
    // content.
    EXPECT_EQ(DownLoadFile::totalSize.load(), static_cast<std::int64_t>(content.size()));
}

TEST_F(NginxDownloadTest, ABatchOfSplitDownloadsArrivesWhole) {
    auto cfg = std::make_shared<MultiDownloader::Settings>();
    cfg->ChunkCount = 4;
    cfg->ParallelDownload = true;
    std::vector<std::string> contents;
    for (int i = 0; i < 20; ++i) {
        // Sizes run from 50000 to 200461 bytes and most do not divide evenly by four, so the last
        // part differs in length. Each file has its own seed, so parts joined wrongly or files
        // swapped would show up.
        contents.push_back(Pattern(50000 + static_cast<std::size_t>(i) * 7919, static_cast<unsigned>(i)));
        site.Write("b/" + std::to_string(i) + ".respak", contents.back());
    }
    int done = 0;
    for (int i = 0; i < 20; ++i) {
        MultiDownloader::Download(server->Url("/b/" + std::to_string(i) + ".respak"), local / ("b/" + std::to_string(i)),
                                  [&](int, std::string error) {
                                      // Runs inside Update() on the test's own thread, so `done`
                                      // needs no lock.
                                      EXPECT_EQ(error, "");
                                      ++done;
                                  },
                                  cfg);
    }
    ASSERT_TRUE(WaitFor([&] {
        MultiDownloader::Update();
        return done == 20;
    }));
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(local.Read("b/" + std::to_string(i)) == contents[static_cast<std::size_t>(i)]);
}

TEST_F(NginxDownloadTest, AnUpdateArchiveIsDownloadedAndUnpackedIntoTheCache) {
    site.Write("stage/ui/main.respak", Pattern(200000, 5));
    site.Write("stage/version.txt", "1.2.3");
    // Zipping from inside "stage" stores names such as ui/main.respak without the leading folder,
    // which is why they appear directly under "cache" later.
    ASSERT_EQ(std::system(("cd " + site / "stage" + " && zip -qr ../update.zip . >/dev/null").c_str()), 0);
    EXPECT_EQ(Fetch("/update.zip", "update.zip"), DownLoadFile::STATUS_FINISHED) << DownLoadFile::downError();
    ASSERT_EQ(DownLoadFile::StartDecompress(local / "update.zip", local / "cache", 0, 0, true), 0);
    // Progress is handed over at the start of a frame and no engine runs here, so the plain
    // WaitFor would not be enough. A length above 0 is required because two zeros would compare as
    // equal.
    ASSERT_TRUE(citadel::testing::WaitForSeen([] {
        return DownLoadFile::compressFileSize > 0 && DownLoadFile::decompressSize == DownLoadFile::compressFileSize;
    }));
    EXPECT_EQ(local.Read("cache/version.txt"), "1.2.3");
    EXPECT_TRUE(local.Read("cache/ui/main.respak") == Pattern(200000, 5));
}

}  // namespace
}  // namespace GameFramework
