// Runs one multi-connection download and never returns: the test that
// starts it kills the process mid-way to check that a later download
// resumes from the progress saved on disk.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/http/SegmentedDownload.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    citadel::http::DownloadSettings settings;
    settings.ChunkCount = std::atoi(argv[3]);
    settings.ParallelDownload = true;
    auto download = citadel::http::SegmentedDownload::Create(settings);
    download->Start(argv[1], argv[2]);
    while (true) std::this_thread::sleep_for(std::chrono::seconds(1));
}
