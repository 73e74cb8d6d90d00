// A WAV file of 32-bit float samples written as they come; the header's
// sizes are settled when the writer closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace citadel::audio {

class WavWriter {
public:
    // nullptr, with the reason in `error`, when the file cannot be made.
    static std::unique_ptr<WavWriter> Create(const std::string& path, int channels, int sampleRate,
                                             std::string* error = nullptr);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Appends `frames` interleaved frames. False when the disk refuses them.
    bool Write(const float* samples, std::size_t frames);
    // Finishes the file; later writes are refused. Called by the destructor.
    void Close();

    std::int64_t framesWritten() const { return _frames; }
    const std::string& path() const { return _path; }

    struct File;

private:
    WavWriter(std::string path, std::unique_ptr<File> file);
    std::string _path;
    std::unique_ptr<File> _file;
    std::int64_t _frames = 0;
};

}  // namespace citadel::audio
